#pragma once
// The index page cache's notice queue (an inotify descriptor) read through an io_uring
// instance, so that taking in the notices needs no system call.
//
// The kernel reads the queue for us: a multishot read on the descriptor, into buffers
// we hand it in a ring, posts each batch of notices as a completion in memory shared
// with this process. The read runs when the queue is woken up (a notice queued), which
// happens inside the writer's system call, before it returns: the wakeup queues work
// on the thread that armed the ring, and that thread runs it on its next way back from
// the kernel to user space. A thread learns that another process finished a write only
// through a system call of its own (the wait for a lock, a pipe, a child), and its
// return from that call has posted the notices first; its own writes' notices are
// posted when the write returns. So a look by the arming thread finds every notice
// queued before its last return from the kernel: it hands them over in order and
// answers Delivered, or answers Quiet when there were none.
//
// Kernels without the multishot read (before 6.7) get a multishot poll instead: a
// completion then only says that the queue was woken up, and the look answers
// ReadQueue (the caller reads the queue until it is empty) or Quiet. Wherever the
// proof does not hold the look answers ReadQueue, so the caller reads the queue as it
// would without the ring: when the kernel gives no io_uring or refuses it (io_uring
// disabled, a container's filter), after any failure, and when the ring could not keep
// up (its buffers or its completions ran out while nobody looked: the read ends, the
// look arms it again and answers ReadQueue). The ring belongs to the arming thread:
// another thread's look hands over what the ring holds and answers ReadQueue, but the
// kernel may be moving a notice from the queue into the ring on the arming thread at
// that very moment, so no other thread may rely on a ring in reading mode (the index
// page cache gives each thread a queue and a ring of its own).
//
// A forked child must not look at the parent's ring (its memory is shared with the
// parent and the kernel works for the parent's thread): it destroys its copy, which
// only unmaps and closes the child's handles, and arms one of its own.
//
// Internal to ErpFiles. Not thread-safe: one object is used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "win/UniqueFd.h"

struct io_uring_cqe;
struct io_uring_params;
struct io_uring_sqe;

namespace sa::erpfiles {

class NoticeRing {
public:
    enum class Look {
        Quiet,      // nothing was queued since the last look
        Delivered,  // what was queued since the last look was handed over
        ReadQueue,  // what the ring had was handed over; read the queue until empty
    };
    // Receives notices as the descriptor's read gives them (whole notices).
    using Sink = void (*)(void* context, const char* bytes, std::size_t length);

    // A ring reading `fd` (a queue just made, with nothing queued yet), armed by the
    // calling thread; null when the kernel cannot give one.
    static std::unique_ptr<NoticeRing> arm(int fd);
    ~NoticeRing();
    NoticeRing(const NoticeRing&) = delete;
    NoticeRing& operator=(const NoticeRing&) = delete;

    Look look(Sink sink, void* context);
    // Whether the kernel reads the queue for us (else it only tells that it was woken).
    bool delivers() const { return m_reads; }
    // False after a failure: every look then answers ReadQueue.
    bool usable() const { return m_usable; }

private:
    NoticeRing(int ringFd, int watchedFd);
    bool mapRings(const io_uring_params& params);
    bool provideBuffers();
    bool submit(bool read);
    // Hands over the notices of every completion in the ring and gives their buffers
    // back: whether there was any completion, whether one ended the read or poll, and
    // whether one ended it with an error.
    void take(Sink sink, void* context, bool& any, bool& ended, bool& failed);
    void giveBack(std::uint16_t buffer);
    bool owned() const;

    sa::win::UniqueFd m_ring;
    int m_fd;
    std::uint64_t m_owner;  // the arming thread
    bool m_reads = false;
    bool m_usable = false;
    // The read or poll ended (seen by another thread): the arming thread arms it again.
    bool m_armAgain = false;
    void* m_sqMap = nullptr;
    std::size_t m_sqMapLength = 0;
    void* m_cqMap = nullptr;
    std::size_t m_cqMapLength = 0;
    void* m_sqeMap = nullptr;
    std::size_t m_sqeMapLength = 0;
    unsigned* m_sqTail = nullptr;
    unsigned* m_sqMask = nullptr;
    unsigned* m_sqArray = nullptr;
    unsigned* m_sqFlags = nullptr;
    unsigned* m_cqHead = nullptr;
    unsigned* m_cqTail = nullptr;
    unsigned* m_cqMask = nullptr;
    io_uring_cqe* m_cqes = nullptr;
    io_uring_sqe* m_sqes = nullptr;
    // The ring of buffers handed to the kernel and the buffers themselves.
    void* m_bufferRing = nullptr;
    std::size_t m_bufferRingLength = 0;
    char* m_buffers = nullptr;
    std::size_t m_buffersLength = 0;
    std::uint16_t m_bufferTail = 0;
};

}  // namespace sa::erpfiles
