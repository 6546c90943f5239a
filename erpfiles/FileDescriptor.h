#pragma once
// One open OS file shared by the file objects of this process that work on it.
//
// Objects on the same file in compatible modes hold one descriptor, as the ERP's
// objects shared one Windows handle: they share its file position (kept here, so a
// record read is one pread) and its locks. Locks are OFD byte-range locks, which
// belong to the descriptor: every range taken by any object is counted here, and the
// kernel's lock is released only when the last object lets go of it. A descriptor
// that still carries a lock is never closed while an object uses it.
//
// The descriptor is opened read-write whenever the file allows it, so that record
// locks are write locks; on a descriptor that can only read, locks are read locks.
// Share modes are an OFD lock on one sentinel byte far beyond any record: an
// exclusive open takes it for writing, every other open for reading.
//
// Internal to ErpFiles.

#include <vector>

#include <sys/types.h>

namespace sa::erpfiles {

enum class LockResult { Granted, Conflict, Failed };

class Descriptor {
public:
    Descriptor(int fd, bool canRead, bool canWrite);
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    bool canRead() const { return m_canRead; }
    bool canWrite() const { return m_canWrite; }
    long long position() const { return m_position; }
    void setPosition(long long position) { m_position = position; }

    // Closes the OS file; 0 or the errno of the failure.
    int close();

    // Transfer at the shared position, which moves by the bytes transferred. -1 with
    // err set on an OS failure.
    ssize_t read(void* buffer, size_t length, int& err);
    ssize_t write(const void* buffer, size_t length, int& err);

    // Takes the range for one more object. With wait, a conflict waits in the kernel
    // until the range is free; any other failure answers Failed with err set.
    LockResult lock(long long offset, long long length, bool wait, int& err);
    // One object lets go of the range; the kernel lock goes with the last one.
    bool unlock(long long offset, long long length, int& err);
    bool hasLocks() const { return !m_locks.empty(); }

    // The share-mode lock of an open: Granted, Conflict with another open, or Failed
    // when the file system cannot lock (then share modes are not enforced).
    LockResult takeShareLock(bool exclusive, int& err);

private:
    int setLock(short type, long long offset, long long length, bool wait, int& err);

    int m_fd;
    bool m_canRead;
    bool m_canWrite;
    long long m_position = 0;
    // The ranges locked and how many objects hold each. A descriptor holds a few at a
    // time (a reservation, a record lock): a short list is searched.
    struct Range {
        long long offset;
        long long length;
        int count;
    };
    std::vector<Range> m_locks;
    Range* find(long long offset, long long length);
};

}  // namespace sa::erpfiles
