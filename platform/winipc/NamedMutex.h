#pragma once
// Named mutexes between the processes of one user, in place of Windows named mutexes.
//
// A mutex is an OFD write lock on the file "mutex-<name>" in the user's runtime
// folder. The kernel drops the lock with the last descriptor of its open file
// description, so a holder that dies (even by SIGKILL) releases it. Whether a mutex
// is held is asked with F_OFD_GETLK, which never takes it: a program that only needs
// to know whether another one runs does not disturb it. The files are never deleted:
// deleting a lock file while another process opens it would let two holders lock two
// different files. Locks of two objects in one process exclude each other as well.

#include <filesystem>
#include <string>
#include "win/UniqueFd.h"

namespace sa::win {

class NamedMutex {
public:
    // Names are non-empty and hold no "/" or NUL; std::invalid_argument otherwise.
    explicit NamedMutex(std::string name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Takes the mutex without waiting; true when this object holds it now (also when
    // it already did), false when another holder has it. Throws IpcError when the
    // lock file cannot be opened.
    bool tryLock();
    // Releases it; nothing when not held.
    void unlock();
    bool isLocked() const { return m_fd.valid(); }
    const std::string& name() const { return m_name; }

    // Whether any open file description (another process, or another object of this
    // one) holds the mutex. Never takes it, never creates its file.
    static bool isHeld(const std::string& name);
    static std::filesystem::path lockFile(const std::string& name);

private:
    std::string m_name;
    UniqueFd m_fd;  // the locked file while the mutex is held
};

}  // namespace sa::win
