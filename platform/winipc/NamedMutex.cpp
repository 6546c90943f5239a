/*
 * Locks a file of the user's runtime folder, one per mutex name, without ever waiting. tryLock
 * keeps the locked descriptor in m_fd, so holding the mutex and holding that descriptor are one
 * state, and unlock only has to close it. isHeld asks the kernel through a descriptor of its own.
 */
#include "winipc/NamedMutex.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "win/RuntimeDir.h"
#include "winipc/IpcError.h"

namespace sa::win {
namespace {

void checkName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\0", 2)) != std::string::npos)
        throw std::invalid_argument("not a valid mutex name: \"" + name + "\"");
}

// The length stays 0, which means to the end of the file however far, so even an empty lock file
// is covered. OFD commands also need l_pid to be 0, which the zeroed struct gives.
struct flock wholeFile(short type) {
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
    if (m_fd)
        return true;
    const std::filesystem::path file = lockFile(m_name);
    UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd)
        throw IpcError("cannot open the mutex file " + file.string() + ": " + std::strerror(errno),
                       errno);
    struct flock lock = wholeFile(F_WRLCK);
    if (::fcntl(fd.get(), F_OFD_SETLK, &lock) != 0) {
        const int error = errno;
        if (error == EAGAIN || error == EACCES)
            return false;
        throw IpcError("cannot lock the mutex file " + file.string() + ": " + std::strerror(error),
                       error);
    }
    // Only a locked descriptor gets here; after a refusal fd closes itself and m_fd stays empty.
    m_fd = std::move(fd);
    return true;
}

void NamedMutex::unlock() {
    m_fd.reset();
}

bool NamedMutex::isHeld(const std::string& name) {
    const std::filesystem::path file = lockFile(name);
    const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd)
        return false;  // never created: nobody holds it
    struct flock lock = wholeFile(F_WRLCK);
    const int rc = ::fcntl(fd.get(), F_OFD_GETLK, &lock);
    const int error = errno;
    if (rc != 0)
        throw IpcError("cannot test the mutex file " + file.string() + ": " + std::strerror(error),
                       error);
    // The kernel sets l_type to F_UNLCK when the write lock could be placed; otherwise it
    // describes the lock in the way.
    return lock.l_type != F_UNLCK;
}

}  // namespace sa::win
