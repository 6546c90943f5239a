#include "ErpTestSupport.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace erptest {

BoxRecorder::BoxRecorder() {
    ZubSetHostCallback(&BoxRecorder::callback, this);
}

// Leaves no callback at all rather than the one before, so recorders are meant to live one at a
// time.
BoxRecorder::~BoxRecorder() {
    ZubSetHostCallback(nullptr, nullptr);
}

int BoxRecorder::callback(ZubHostRequest* request, void* context) {
    auto* self = static_cast<BoxRecorder*>(context);
    if (request->kind == ZUB_HOST_LOGIN) {
        self->loginsAsked.push_back(request->text ? request->text : "");
        if (self->logins.empty())
            return 0;
        // The answer is copied out before it is erased; a reference would dangle after the erase.
        auto answer = self->logins.front();
        self->logins.erase(self->logins.begin());
        if (!answer)
            return 0;
        std::snprintf(request->user, static_cast<std::size_t>(request->capacity), "%s",
                      answer->first.c_str());
        std::snprintf(request->password, static_cast<std::size_t>(request->capacity), "%s",
                      answer->second.c_str());
        return 1;
    }
    if (request->kind != ZUB_HOST_BOX)
        return 0;
    self->m_boxes.push_back({request->text ? request->text : "",
                             request->caption ? request->caption : "", request->flags});
    return self->answer;
}

void writeRecords(const std::filesystem::path& file, int records, int length) {
    std::string bytes;
    // The letters wrap after 26 records, so record 26 is filled with A again, like record 0.
    for (int r = 0; r < records; ++r)
        bytes.append(static_cast<size_t>(length), static_cast<char>('A' + r % 26));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

short lockSeenByOthers(const std::filesystem::path& file, long long offset, long long length,
                       short wanted) {
    int fd = ::open(file.c_str(), wanted == F_RDLCK ? O_RDONLY : O_RDWR);
    if (fd < 0)
        throw std::runtime_error("cannot open " + file.string());
    // Zeroed at the start because the F_OFD commands require l_pid to be 0.
    struct flock fl {};
    fl.l_type = wanted;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    // The kernel overwrites l_type: F_UNLCK when the range is free, otherwise the type of the lock
    // in the way. An OFD probe belongs to its own descriptor, so locks held by this same process
    // count too, which a plain F_GETLK would not show.
    int rc = ::fcntl(fd, F_OFD_GETLK, &fl);
    ::close(fd);
    if (rc != 0)
        throw std::runtime_error("cannot probe the locks of " + file.string());
    return fl.l_type;
}

namespace {

// False on a timeout, an error or a closed pipe. A signal restarts the wait with the full timeout.
bool readByte(int fd, char& byte, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (rc <= 0)
        return false;
    return ::read(fd, &byte, 1) == 1;
}

}  // namespace

std::string controlLayout(const std::vector<ControlField>& fields) {
    std::string out;
    auto put16 = [&](short v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    put16(static_cast<short>(fields.size()));
    for (const ControlField& f : fields) {
        out += f.name;
        // The first zero ends the name and the other two are empty texts. A field thus takes its
        // name plus 15 bytes, so a single field CCLIE gives 2 + 5 + 15 = 22.
        out += std::string(3, '\0');
        put16(f.type);
        put16(0);
        put16(f.length);
        out += std::string(6, '\0');
    }
    return out;
}

// The child works on its own copy of the parent's memory, so what a step changes in captured
// variables stays there; only its true or false comes back.
Station::Station(std::vector<std::function<bool()>> steps) {
    int down[2], up[2];
    if (::pipe(down) != 0 || ::pipe(up) != 0)
        throw std::runtime_error("cannot make the station's pipes");
    m_pid = ::fork();
    if (m_pid < 0)
        throw std::runtime_error("cannot start the second station");
    if (m_pid == 0) {
        ::close(down[1]);
        ::close(up[0]);
        for (auto& step : steps) {
            char go = 0;
            // A closed pipe means the parent wants no more steps, which counts as a normal end.
            if (::read(down[0], &go, 1) != 1)
                ::_exit(0);
            // Set to failure first, so a step that throws is reported as failed.
            char done = '0';
            try {
                done = step() ? '1' : '0';
            } catch (...) {
            }
            if (::write(up[1], &done, 1) != 1)
                ::_exit(1);
        }
        char go = 0;
        // After the last step the child waits for the pipe to close, which keeps its open files
        // and locks alive until the parent lets go.
        while (::read(down[0], &go, 1) == 1) {
        }
        // Never run the parent's exit handlers (the file manager, gtest) in the child.
        ::_exit(0);
    }
    ::close(down[0]);
    ::close(up[1]);
    m_toChild = down[1];
    m_fromChild = up[0];
}

Station::~Station() {
    join();
}

void Station::start() {
    char go = 'g';
    if (::write(m_toChild, &go, 1) != 1)
        throw std::runtime_error("the second station is gone");
}

bool Station::finished(int timeoutMs) {
    char done = 0;
    return readByte(m_fromChild, done, timeoutMs) && done == '1';
}

bool Station::step(int timeoutMs) {
    start();
    return finished(timeoutMs);
}

void Station::kill() {
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    ::close(m_toChild);
    ::close(m_fromChild);
    // Marks the child as reaped, so the join in the destructor does not close the pipes or wait
    // again.
    m_pid = -1;
}

// Closing the pipe tells the child to leave. It gets 5 seconds, looked at every 5 milliseconds,
// and is then killed, which gives false.
bool Station::join() {
    if (m_pid <= 0)
        return true;
    ::close(m_toChild);
    ::close(m_fromChild);
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    pid_t rc;
    while ((rc = ::waitpid(m_pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (rc == 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
    return rc > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace erptest
