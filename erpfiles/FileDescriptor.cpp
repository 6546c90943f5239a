#include "erpfiles/FileDescriptor.h"

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <unistd.h>

namespace sa::erpfiles {
namespace {

// The byte whose lock stands for the share mode of an open: beyond any record offset
// (records are addressed by a 32-bit number times a 16-bit length).
constexpr long long kShareSentinel = INT64_MAX - 1;

}  // namespace

Descriptor::Descriptor(int fd, bool canRead, bool canWrite)
    : m_fd(fd), m_canRead(canRead), m_canWrite(canWrite) {}

Descriptor::~Descriptor() {
    close();
}

int Descriptor::close() {
    if (m_fd < 0)
        return 0;
    int fd = m_fd;
    m_fd = -1;
    m_locks.clear();
    // A close interrupted by a signal has closed the descriptor all the same on Linux.
    if (::close(fd) != 0 && errno != EINTR)
        return errno;
    return 0;
}

namespace {

// Moves `length` bytes at `position` with pread or pwrite, retrying interrupted and
// short transfers. Answers what was moved, or -1 (with `err`) when nothing was.
template <typename Transfer>
ssize_t transferAll(Transfer transfer, long long& position, size_t length, int& err) {
    size_t done = 0;
    while (done < length) {
        ssize_t n = transfer(done, static_cast<off_t>(position + static_cast<long long>(done)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            position += static_cast<long long>(done);
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    position += static_cast<long long>(done);
    return static_cast<ssize_t>(done);
}

}  // namespace

ssize_t Descriptor::read(void* buffer, size_t length, int& err) {
    char* bytes = static_cast<char*>(buffer);
    return transferAll(
        [&](size_t done, off_t at) { return ::pread(m_fd, bytes + done, length - done, at); },
        m_position, length, err);
}

ssize_t Descriptor::write(const void* buffer, size_t length, int& err) {
    const char* bytes = static_cast<const char*>(buffer);
    return transferAll(
        [&](size_t done, off_t at) { return ::pwrite(m_fd, bytes + done, length - done, at); },
        m_position, length, err);
}

int Descriptor::setLock(short type, long long offset, long long length, bool wait, int& err) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    for (;;) {
        if (::fcntl(m_fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        err = errno;
        return -1;
    }
}

Descriptor::Range* Descriptor::find(long long offset, long long length) {
    for (Range& range : m_locks)
        if (range.offset == offset && range.length == length)
            return &range;
    return nullptr;
}

LockResult Descriptor::lock(long long offset, long long length, bool wait, int& err) {
    if (Range* held = find(offset, length)) {
        ++held->count;
        return LockResult::Granted;
    }
    if (m_fd < 0) {
        err = EBADF;
        return LockResult::Failed;
    }
    if (length <= 0) {
        // A file whose records have no length locks nothing, as an empty range would.
        m_locks.push_back({offset, length, 1});
        return LockResult::Granted;
    }
    if (setLock(m_canWrite ? F_WRLCK : F_RDLCK, offset, length, wait, err) != 0)
        return (err == EAGAIN || err == EACCES) ? LockResult::Conflict : LockResult::Failed;
    m_locks.push_back({offset, length, 1});
    return LockResult::Granted;
}

bool Descriptor::unlock(long long offset, long long length, int& err) {
    if (Range* held = find(offset, length)) {
        if (--held->count > 0)
            return true;
        *held = m_locks.back();
        m_locks.pop_back();
    }
    if (m_fd < 0) {
        err = EBADF;
        return false;
    }
    if (length <= 0)
        return true;
    if (setLock(F_UNLCK, offset, length, false, err) != 0)
        return false;
    // Ranges of other objects that overlapped this one lost their lock with it.
    for (const Range& range : m_locks) {
        if (range.offset < offset + length && offset < range.offset + range.length) {
            int ignored = 0;
            setLock(m_canWrite ? F_WRLCK : F_RDLCK, range.offset, range.length, false, ignored);
        }
    }
    return true;
}

LockResult Descriptor::takeShareLock(bool exclusive, int& err) {
    if (exclusive ? !m_canWrite : !m_canRead)
        return LockResult::Failed;
    if (setLock(exclusive ? F_WRLCK : F_RDLCK, kShareSentinel, 1, false, err) == 0)
        return LockResult::Granted;
    return (err == EAGAIN || err == EACCES) ? LockResult::Conflict : LockResult::Failed;
}

}  // namespace sa::erpfiles
