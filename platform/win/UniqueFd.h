#pragma once
// UniqueFd: the one owner of a POSIX file descriptor. It closes the descriptor when it
// goes (or is reset or assigned), so a descriptor kept by a class or a function never
// leaks on an early return or an exception, and is never closed twice. Moving hands
// the descriptor over; -1 means none. A writer that must know whether the last
// write-back succeeded closes it with close(), which answers close()'s own result.

namespace sa::win {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const noexcept { return m_fd; }
    bool valid() const noexcept { return m_fd >= 0; }
    explicit operator bool() const noexcept { return valid(); }

    // Gives the descriptor up without closing it.
    int release() noexcept;
    // Closes the descriptor held, if any, and holds `fd` instead.
    void reset(int fd = -1) noexcept;
    // Closes the descriptor now: 0, or -1 with errno set (nothing held: 0).
    int close() noexcept;

private:
    int m_fd = -1;
};

}  // namespace sa::win
