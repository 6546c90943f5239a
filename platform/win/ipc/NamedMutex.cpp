/*
 * Builds a mutex between processes from a lock on a file in the user's runtime folder. tryLock
 * opens the file and asks for the lock without waiting; from then on the open descriptor in m_fd
 * stands for the lock, and unlock or the destructor gives it up by closing it. The file stays
 * behind and means nothing by itself: only a lock on it counts.
 */
#include "NamedMutex.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "IpcError.h"
#include "RuntimeDir.h"

namespace sa::win {
namespace {

void checkName(const std::string& name) {
    // The explicit length 2 keeps the NUL in the set of refused characters. A "/" would lead out
    // of the runtime folder, and a NUL would cut the path short at open().
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\0", 2)) != std::string::npos)
        throw std::invalid_argument("not a valid mutex name: \"" + name + "\"");
}

struct flock wholeFile(short type) {
    // Zeroed l_start and l_len cover the file from its start to its end, however long, and the OFD
    // commands require l_pid to be 0.
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

}  // namespace

std::filesystem::path NamedMutex::lockFile(const std::string& name) {
    checkName(name);
    return userRuntimeDir() / ("mutex-" + name);
}

NamedMutex::NamedMutex(std::string name) : m_name(std::move(name)) {
    checkName(m_name);
}

NamedMutex::~NamedMutex() {
    unlock();
}

bool NamedMutex::tryLock() {
    // Locks are not counted: after two calls a single unlock() frees the mutex.
    if (m_fd >= 0)
        return true;
    const std::filesystem::path file = lockFile(m_name);
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw IpcError("cannot open the mutex file " + file.string() + ": " + std::strerror(errno),
                       errno);
    struct flock lock = wholeFile(F_WRLCK);
    // An OFD lock belongs to this one open(), so a second NamedMutex of the same name conflicts
    // even within one process.
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        // Saved first, because close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (error == EAGAIN || error == EACCES)
            return false;
        throw IpcError("cannot lock the mutex file " + file.string() + ": " + std::strerror(error),
                       error);
    }
    m_fd = fd;
    return true;
}

void NamedMutex::unlock() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool NamedMutex::isHeld(const std::string& name) {
    const std::filesystem::path file = lockFile(name);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;  // never created: nobody holds it
    struct flock lock = wholeFile(F_WRLCK);
    const int rc = ::fcntl(fd, F_OFD_GETLK, &lock);
    const int error = errno;
    ::close(fd);
    if (rc != 0)
        throw IpcError("cannot test the mutex file " + file.string() + ": " + std::strerror(error),
                       error);
    // The kernel sets F_UNLCK when the write lock could have been placed. The answer is a snapshot
    // and may be out of date on return.
    return lock.l_type != F_UNLCK;
}

}  // namespace sa::win
