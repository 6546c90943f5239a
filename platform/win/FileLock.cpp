/*
 * Takes an exclusive lock on a hidden file beside the data file and keeps it for the life of the
 * object. The constructor opens the sidecar, waits for the lock, then makes sure the path still
 * names the file it locked, and starts again from the open if not.
 */
#include "win/FileLock.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace sa::win {

fs::path sidecarLockPath(const fs::path& file) {
    return file.parent_path() / ("." + file.filename().string() + ".lock");
}

SidecarLock::SidecarLock(const fs::path& file) {
    fs::path lockFile = sidecarLockPath(file);
    for (;;) {
        UniqueFd fd(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
        if (!fd)
            throw std::system_error(errno, std::generic_category(),
                                    "cannot open the lock file " + lockFile.string());
        // Zeroed start and length cover the whole file, and OFD locks require the process id field
        // to be 0.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        int rc;
        do {
            rc = ::fcntl(fd.get(), F_OFD_SETLKW, &lock);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            const int error = errno;
            throw std::system_error(error, std::generic_category(),
                                    "cannot lock " + lockFile.string());
        }
        // The sidecar may have been removed and made anew while this process waited.
        struct stat held {
        }, named{};
        // Device and inode together identify a file. On a mismatch, or when the path is gone, fd
        // closes at the end of the pass, which drops the useless lock, and the next open creates
        // the sidecar if needed.
        if (::fstat(fd.get(), &held) == 0 && ::stat(lockFile.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            m_fd = std::move(fd);
            return;
        }
    }
}

}  // namespace sa::win
