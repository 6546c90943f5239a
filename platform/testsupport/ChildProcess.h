#pragma once
// A helper program started by a test with fork/exec, its standard input and output
// on pipes: the test reads its lines with a bounded wait, ends its input, kills it.
// The destructor always leaves no child behind.

#include <sys/types.h>
#include "win/UniqueFd.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sa::test {

class ChildProcess {
public:
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // The next line of its output without the line break; nothing when none comes in
    // time or the output ends.
    std::optional<std::string> readLine(
        std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    void writeLine(const std::string& line);
    // Ends its input (the helpers take that as the sign to end).
    void closeInput();
    // Kills it with SIGKILL and reaps it.
    void kill9();
    // Waits for it to end: its exit status, or nothing when it is still running after
    // `timeout`.
    std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

private:
    pid_t m_pid = -1;
    sa::win::UniqueFd m_in;   // the child's standard input
    sa::win::UniqueFd m_out;  // the child's standard output
    std::string m_buffer;
    bool m_reaped = false;
    int m_status = 0;
};

// Runs `work(i)` in `count` forked copies of this process at once and waits for them
// all. A copy that throws fails with exit code 3; a copy that hangs is ended by its
// 20 s alarm; either fails the calling test. The copies never run the parent's exit
// handlers. Fork before taking any lock the copies must not share.
void runInChildren(int count, const std::function<void(int)>& work);

}  // namespace sa::test
