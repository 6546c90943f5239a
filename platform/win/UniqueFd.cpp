#include "win/UniqueFd.h"

#include <unistd.h>

namespace sa::win {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other)
        reset(other.release());
    return *this;
}

int UniqueFd::release() noexcept {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void UniqueFd::reset(int fd) noexcept {
    if (m_fd >= 0 && m_fd != fd)
        ::close(m_fd);
    m_fd = fd;
}

int UniqueFd::close() noexcept {
    const int fd = release();
    // POSIX leaves the descriptor's state after EINTR unspecified; Linux has always
    // released it, so it is never closed a second time.
    return fd >= 0 ? ::close(fd) : 0;
}

}  // namespace sa::win
