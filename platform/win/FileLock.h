#pragma once
// An exclusive lock between processes (and stations sharing a folder) around the
// read-modify-write of a file that is replaced by rename.
//
// The data file itself cannot carry the lock, because every atomic save puts a new
// file in its place; the lock is an OFD write lock on a sidecar file beside it,
// ".<name>.lock", created on first use and never removed. OFD locks belong to the open
// file description, so two threads of one process exclude each other too, and the
// kernel drops the lock when a holder dies. When the sidecar is deleted while a
// process waits on it, the waiter notices and locks the new sidecar instead.

#include "win/UniqueFd.h"

#include <filesystem>

namespace sa::win {

// The sidecar lock file used for `file`.
std::filesystem::path sidecarLockPath(const std::filesystem::path& file);

class SidecarLock {
public:
    // Blocks until the lock on `file`'s sidecar is held. Throws std::system_error when
    // the sidecar cannot be created or locked.
    explicit SidecarLock(const std::filesystem::path& file);
    SidecarLock(const SidecarLock&) = delete;
    SidecarLock& operator=(const SidecarLock&) = delete;

private:
    // Closing the last descriptor of the description drops the lock.
    UniqueFd m_fd;
};

}  // namespace sa::win
