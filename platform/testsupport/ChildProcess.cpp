/*
 * Starts a program with its standard input and output on pipes, exchanges lines with it and
 * collects its exit status; it also runs a function in forked copies of the test process. Output
 * collects in m_buffer until readLine finds a whole line. wait and kill9 both reap the child and
 * set m_reaped, which prevents a second waitpid or kill on a pid that the system may have reused.
 */
#include "testsupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace sa::test {

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments) {
    int in[2], out[2];
    // O_CLOEXEC keeps these ends out of other programs started later. A stray copy of the write
    // end would keep the child's input open after closeInput.
    if (::pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make pipes");
    sa::win::UniqueFd inRead(in[0]), inWrite(in[1]);
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make pipes");
    sa::win::UniqueFd outRead(out[0]), outWrite(out[1]);
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // The pointers refer to the strings in `all`, which therefore must be complete before this
    // loop and live until the exec.
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid < 0)
        throw std::runtime_error("cannot fork");
    // dup2 makes descriptors 0 and 1 without the close-on-exec flag, so they survive execv while
    // the original ends close. Exit code 127 tells that the program could not be started.
    if (m_pid == 0) {
        ::dup2(inRead.get(), 0);
        ::dup2(outWrite.get(), 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // The child's ends close here; this process keeps the other two.
    m_in = std::move(inWrite);
    m_out = std::move(outRead);
}

ChildProcess::~ChildProcess() {
    // The end of input comes first, so that a program waiting for it can finish within the 2 s
    // before SIGKILL.
    closeInput();
    if (!m_reaped) {
        if (!wait(std::chrono::milliseconds(2000)))
            kill9();
    }
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::size_t end = m_buffer.find('\n');
        if (end != std::string::npos) {
            std::string line = m_buffer.substr(0, end);
            // What follows the line break stays for the next call: from "a\nb" this returns "a"
            // and keeps "b".
            m_buffer.erase(0, end + 1);
            return line;
        }
        // Computed anew in each round, so output that arrives in pieces does not extend the total
        // wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd pfd{m_out.get(), POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[256];
        const ssize_t n = ::read(m_out.get(), chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt;
        m_buffer.append(chunk, std::size_t(n));
    }
}

void ChildProcess::writeLine(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] ssize_t n = ::write(m_in.get(), text.data(), text.size());
}

void ChildProcess::closeInput() {
    m_in.reset();
}

void ChildProcess::kill9() {
    if (m_reaped)
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_reaped = true;
    // The same form that wait gives a child ended by a signal: 128 + 9 = 137.
    m_status = 128 + SIGKILL;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (m_reaped)
            return m_status;
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_reaped = true;
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return m_status;
        }
        if (done < 0)
            return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void runInChildren(int count, const std::function<void(int)>& work) {
    std::vector<pid_t> pids;
    for (int i = 0; i < count; ++i) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::alarm(20);
            // An exception must not leave the copy, or it would go on running the parent's tests.
            try {
                work(i);
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        pids.push_back(pid);
    }
    // Waiting starts after the last fork, so the copies can run side by side.
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }
}

}  // namespace sa::test
