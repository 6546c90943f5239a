/*
 * Maps a file of the user's runtime folder as shared memory and guards it with OFD locks on
 * separate ranges. The constructor takes the guard byte, decides whether the block starts afresh
 * or is joined, registers on the users byte, drops the guard and maps the file. From then on read,
 * write and update work on m_view under a DataLock. Closing m_fd ends the registration, so the
 * descriptor stays open as long as the object lives.
 */
#include "winipc/NamedSharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "win/RuntimeDir.h"

namespace sa::win {
namespace {

// Lock ranges: the data from 0 up to kGuard, then one byte each for the guard and the
// users. Locks may lie past the end of a file; these never touch its bytes.
constexpr off_t kGuard = off_t(1) << 40;
constexpr off_t kUsers = kGuard + 1;

// Retries on EINTR because a signal can interrupt the waiting F_OFD_SETLKW. The zeroed struct
// leaves l_pid at 0, which OFD commands require.
int lockRange(int fd, int command, short type, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    int rc;
    do {
        rc = ::fcntl(fd, command, &lock);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// Asks whether a write lock on the users byte would be refused; the read lock of one other opener
// is enough for that. Call it only under the guard, or the answer can be outdated at once.
bool othersUse(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kUsers;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return true;  // cannot tell: do not reset a block someone may use
    return lock.l_type != F_UNLCK;
}

std::string errorText(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

}  // namespace

// Holds the data lock of one object: the threads' mutex, then the OFD lock.
class NamedSharedMemory::DataLock {
public:
    // The OFD lock belongs to the open file description, which all threads using this object
    // share, so it cannot keep them apart. The mutex does; m_guard is declared first so that it is
    // taken first and released last.
    DataLock(const NamedSharedMemory& m, short type) : m_guard(m.m_threads), m_fd(m.m_fd.get()) {
        if (lockRange(m_fd, F_OFD_SETLKW, type, 0, kGuard) != 0)
            throw IpcError(errorText("cannot lock shared memory \"" + m.m_name + "\"", errno),
                           errno);
    }
    ~DataLock() { lockRange(m_fd, F_OFD_SETLK, F_UNLCK, 0, kGuard); }
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;

private:
    std::lock_guard<std::mutex> m_guard;
    int m_fd;  // the block's descriptor, not owned
};

std::filesystem::path NamedSharedMemory::blockFile(const std::string& name) {
    if (name.empty() || name.find_first_of(std::string("/\0", 2)) != std::string::npos ||
        name == "." || name == "..")
        throw std::invalid_argument("not a valid shared memory name: \"" + name + "\"");
    return userRuntimeDir() / ("shm-" + name);
}

NamedSharedMemory::NamedSharedMemory(std::string name, std::size_t size)
    : m_name(std::move(name)), m_size(size) {
    if (size == 0)
        throw std::invalid_argument("a shared memory block needs at least one byte");
    const std::filesystem::path file = blockFile(m_name);
    // Every failure closes the file again and reports the system error.
    auto closeFile = [&] { m_fd.reset(); };
    auto failCreate = [&](const std::string& what, int code) {
        closeFile();
        throw SharedMemoryCreateError(errorText(what + " \"" + m_name + "\"", code), code);
    };
    auto failMap = [&](const std::string& what, int code) {
        closeFile();
        throw SharedMemoryMapError(errorText(what + " \"" + m_name + "\"", code), code);
    };

    m_fd.reset(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!m_fd)
        failCreate("cannot open shared memory", errno);
    struct stat st {};
    if (::fstat(m_fd.get(), &st) != 0)
        failCreate("cannot examine shared memory", errno);
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        failCreate("not a shared memory file of this user:", EACCES);
    if ((st.st_mode & 077) != 0 && ::fchmod(m_fd.get(), 0600) != 0)
        failCreate("cannot protect shared memory", errno);

    if (lockRange(m_fd.get(), F_OFD_SETLKW, F_WRLCK, kGuard, 1) != 0)
        failCreate("cannot lock shared memory", errno);
    // A leftover file of 4096 bytes asked for with size 100 is cut to 0 first; cutting it straight
    // to 100 would keep its first 100 old bytes.
    if (!othersUse(m_fd.get())) {
        // First user: the block starts afresh, zero-filled, with this size.
        if (::ftruncate(m_fd.get(), 0) != 0 || ::ftruncate(m_fd.get(), off_t(size)) != 0)
            failCreate("cannot size shared memory", errno);
    } else {
        // Asked again because another opener may have resized the file while this one waited for
        // the guard.
        if (::fstat(m_fd.get(), &st) != 0)
            failCreate("cannot examine shared memory", errno);
        if (std::uint64_t(st.st_size) < size)
            failMap("the block holds " + std::to_string(st.st_size) + " bytes, " +
                        std::to_string(size) + " were asked, in shared memory",
                    EINVAL);
    }
    // Registering must come before the guard is released, or the next opener would find no user
    // and empty the block. A read lock lets several users hold the byte together.
    if (lockRange(m_fd.get(), F_OFD_SETLK, F_RDLCK, kUsers, 1) != 0)
        failCreate("cannot register with shared memory", errno);
    lockRange(m_fd.get(), F_OFD_SETLK, F_UNLCK, kGuard, 1);

    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd.get(), 0);
    if (view == MAP_FAILED)
        failMap("cannot map shared memory", errno);
    m_view = static_cast<unsigned char*>(view);
}

NamedSharedMemory::~NamedSharedMemory() {
    if (m_view)
        ::munmap(m_view, m_size);
}

std::string NamedSharedMemory::read(std::size_t offset, std::size_t length) const {
    // Subtracting instead of adding avoids overflow: with 100 bytes mapped, offset 90 allows
    // length 10 but not 11, and offset 100 allows only length 0.
    if (offset > m_size || length > m_size - offset)
        throw std::out_of_range("shared memory read outside \"" + m_name + "\"");
    DataLock lock(*this, F_RDLCK);
    return std::string(reinterpret_cast<const char*>(m_view) + offset, length);
}

void NamedSharedMemory::write(std::size_t offset, std::string_view bytes) {
    if (offset > m_size || bytes.size() > m_size - offset)
        throw std::out_of_range("shared memory write outside \"" + m_name + "\"");
    DataLock lock(*this, F_WRLCK);
    std::memcpy(m_view + offset, bytes.data(), bytes.size());
}

// The callback must not call read, write or update on this object, because m_threads is not
// recursive. If it throws, the lock is released but the changes already made stay.
void NamedSharedMemory::update(
    const std::function<void(unsigned char* view, std::size_t size)>& edit) {
    DataLock lock(*this, F_WRLCK);
    edit(m_view, m_size);
}

}  // namespace sa::win
