#pragma once
// Writes a whole buffer at a place in a file, going on after short writes and
// interruptions; false when the file refuses part of it. The redo records of the index
// files and of the ERP link write themselves whole, at the start of their file.

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace sa::erpfiles {

inline bool pwriteAll(int fd, const char* bytes, std::size_t length, off_t at = 0) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd, bytes + done, length - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace sa::erpfiles
