#include "erpfiles/NoticeRing.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <linux/io_uring.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sa::erpfiles {

namespace {

// The multishot read (Linux 6.7); the installed headers may be older than it.
constexpr std::uint8_t kOpReadMultishot = 49;
#ifdef IORING_OP_READ_MULTISHOT
static_assert(IORING_OP_READ_MULTISHOT == kOpReadMultishot);
#endif

// Buffers for the notices: one per batch the kernel reads, each room for a notice
// with the longest name. Notices that find no buffer end the read (the look then arms
// it again and the caller reads the queue).
constexpr unsigned kBuffers = 64;
constexpr std::size_t kBufferSize = 512;
constexpr std::uint16_t kBufferGroup = 1;
// Room for the completions of many batches between two looks.
constexpr unsigned kCompletions = 128;
constexpr std::uint64_t kTag = 0x4e4f54494345ull;

// One entry of the ring of buffers, as the kernel reads it (struct io_uring_buf); the
// ring's tail is the last field of its first entry. (The kernel header declares the
// ring with a flexible array that C++ lays out differently.)
struct BufferEntry {
    std::uint64_t address;
    std::uint32_t length;
    std::uint16_t id;
    std::uint16_t tail;
};
static_assert(sizeof(BufferEntry) == 16);

// A number of each thread of the process, never given twice.
std::atomic<std::uint64_t> g_threads{0};

std::uint64_t threadNumber() {
    thread_local const std::uint64_t number = ++g_threads;
    return number;
}

int ringSetup(unsigned entries, io_uring_params* params) {
    return static_cast<int>(::syscall(__NR_io_uring_setup, entries, params));
}

int ringEnter(int ring, unsigned submit, unsigned flags) {
    for (;;) {
        int done = static_cast<int>(
            ::syscall(__NR_io_uring_enter, ring, submit, 0u, flags, nullptr, std::size_t{0}));
        if (done >= 0 || errno != EINTR)
            return done;
    }
}

int ringRegister(int ring, unsigned opcode, void* argument, unsigned count) {
    return static_cast<int>(::syscall(__NR_io_uring_register, ring, opcode, argument, count));
}

unsigned loadAcquire(const unsigned* at) {
    return __atomic_load_n(at, __ATOMIC_ACQUIRE);
}

void storeRelease(unsigned* at, unsigned value) {
    __atomic_store_n(at, value, __ATOMIC_RELEASE);
}

void* mapShared(int ring, std::size_t length, unsigned long long offset) {
    void* at = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring,
                      static_cast<off_t>(offset));
    return at == MAP_FAILED ? nullptr : at;
}

void* mapPrivate(std::size_t length) {
    void* at = ::mmap(nullptr, length, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return at == MAP_FAILED ? nullptr : at;
}

}  // namespace

std::unique_ptr<NoticeRing> NoticeRing::arm(int fd) {
    if (fd < 0)
        return nullptr;
    // Without COOP_TASKRUN the kernel would interrupt the arming thread's sleeps to
    // post completions at once; the proof needs them only at its next return to user
    // space, which happens all the same.
    io_uring_params params{};
    params.flags = IORING_SETUP_CQSIZE | IORING_SETUP_COOP_TASKRUN;
    params.cq_entries = kCompletions;
    int ring = ringSetup(2, &params);
    if (ring < 0 && errno == EINVAL) {
        params = io_uring_params{};
        params.flags = IORING_SETUP_CQSIZE;
        params.cq_entries = kCompletions;
        ring = ringSetup(2, &params);
    }
    if (ring < 0)
        return nullptr;
    std::unique_ptr<NoticeRing> armed(new NoticeRing(ring, fd));
    if (!armed->mapRings(params))
        return nullptr;
    // The read where the kernel has it and takes buffers from a ring, else the poll.
    bool reads = armed->provideBuffers() && armed->submit(true);
    if (reads) {
        // A kernel that does not know the read ends it at once with an error.
        bool any = false, ended = false, failed = false;
        armed->take(nullptr, nullptr, any, ended, failed);
        reads = !ended;
    }
    if (!reads && !armed->submit(false))
        return nullptr;
    armed->m_reads = reads;
    armed->m_usable = true;
    return armed;
}

NoticeRing::NoticeRing(int ringFd, int watchedFd)
    : m_ring(ringFd), m_fd(watchedFd), m_owner(threadNumber()) {}

NoticeRing::~NoticeRing() {
    // Closing the ring ends the read and the poll, and lets go of the buffers; they are
    // unmapped (never handed to the heap) only afterwards.
    m_ring.close();
    if (m_sqeMap != nullptr)
        ::munmap(m_sqeMap, m_sqeMapLength);
    if (m_cqMap != nullptr && m_cqMap != m_sqMap)
        ::munmap(m_cqMap, m_cqMapLength);
    if (m_sqMap != nullptr)
        ::munmap(m_sqMap, m_sqMapLength);
    if (m_bufferRing != nullptr)
        ::munmap(m_bufferRing, m_bufferRingLength);
    if (m_buffers != nullptr)
        ::munmap(m_buffers, m_buffersLength);
}

bool NoticeRing::mapRings(const io_uring_params& params) {
    m_sqMapLength = params.sq_off.array + params.sq_entries * sizeof(unsigned);
    m_cqMapLength = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
    const bool single = (params.features & IORING_FEAT_SINGLE_MMAP) != 0;
    if (single) {
        m_sqMapLength = std::max(m_sqMapLength, m_cqMapLength);
        m_cqMapLength = m_sqMapLength;
    }
    m_sqMap = mapShared(m_ring.get(), m_sqMapLength, IORING_OFF_SQ_RING);
    if (m_sqMap == nullptr)
        return false;
    m_cqMap = single ? m_sqMap : mapShared(m_ring.get(), m_cqMapLength, IORING_OFF_CQ_RING);
    if (m_cqMap == nullptr)
        return false;
    m_sqeMapLength = params.sq_entries * sizeof(io_uring_sqe);
    m_sqeMap = mapShared(m_ring.get(), m_sqeMapLength, IORING_OFF_SQES);
    if (m_sqeMap == nullptr)
        return false;
    char* s = static_cast<char*>(m_sqMap);
    char* c = static_cast<char*>(m_cqMap);
    m_sqTail = reinterpret_cast<unsigned*>(s + params.sq_off.tail);
    m_sqMask = reinterpret_cast<unsigned*>(s + params.sq_off.ring_mask);
    m_sqArray = reinterpret_cast<unsigned*>(s + params.sq_off.array);
    m_sqFlags = reinterpret_cast<unsigned*>(s + params.sq_off.flags);
    m_cqHead = reinterpret_cast<unsigned*>(c + params.cq_off.head);
    m_cqTail = reinterpret_cast<unsigned*>(c + params.cq_off.tail);
    m_cqMask = reinterpret_cast<unsigned*>(c + params.cq_off.ring_mask);
    m_cqes = reinterpret_cast<io_uring_cqe*>(c + params.cq_off.cqes);
    m_sqes = static_cast<io_uring_sqe*>(m_sqeMap);
    return true;
}

bool NoticeRing::provideBuffers() {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    m_bufferRingLength = std::max(page, kBuffers * sizeof(BufferEntry));
    m_bufferRing = mapPrivate(m_bufferRingLength);
    m_buffersLength = kBuffers * kBufferSize;
    m_buffers = static_cast<char*>(mapPrivate(m_buffersLength));
    if (m_bufferRing == nullptr || m_buffers == nullptr)
        return false;
    io_uring_buf_reg reg{};
    reg.ring_addr = reinterpret_cast<std::uintptr_t>(m_bufferRing);
    reg.ring_entries = kBuffers;
    reg.bgid = kBufferGroup;
    if (ringRegister(m_ring.get(), IORING_REGISTER_PBUF_RING, &reg, 1) != 0)
        return false;
    for (unsigned id = 0; id < kBuffers; ++id)
        giveBack(static_cast<std::uint16_t>(id));
    return true;
}

void NoticeRing::giveBack(std::uint16_t buffer) {
    auto* entries = static_cast<BufferEntry*>(m_bufferRing);
    BufferEntry& entry = entries[m_bufferTail & (kBuffers - 1)];
    entry.address = reinterpret_cast<std::uintptr_t>(m_buffers + buffer * kBufferSize);
    entry.length = static_cast<std::uint32_t>(kBufferSize);
    entry.id = buffer;
    ++m_bufferTail;
    __atomic_store_n(&entries[0].tail, m_bufferTail, __ATOMIC_RELEASE);
}

bool NoticeRing::submit(bool read) {
    const unsigned tail = *m_sqTail;
    const unsigned slot = tail & *m_sqMask;
    io_uring_sqe& sqe = m_sqes[slot];
    std::memset(&sqe, 0, sizeof sqe);
    sqe.fd = m_fd;
    sqe.user_data = kTag;
    if (read) {
        sqe.opcode = kOpReadMultishot;
        sqe.flags = IOSQE_BUFFER_SELECT;
        sqe.buf_group = kBufferGroup;
    } else {
        sqe.opcode = IORING_OP_POLL_ADD;
        std::uint32_t events = POLLIN;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        // The kernel reads the 32-bit mask as two swapped halves on big-endian machines.
        events = (events << 16) | (events >> 16);
#endif
        sqe.poll32_events = events;
        sqe.len = IORING_POLL_ADD_MULTI;
    }
    m_sqArray[slot] = slot;
    storeRelease(m_sqTail, tail + 1);
    return ringEnter(m_ring.get(), 1, 0) == 1;
}

bool NoticeRing::owned() const {
    return threadNumber() == m_owner;
}

void NoticeRing::take(Sink sink, void* context, bool& any, bool& ended, bool& failed) {
    unsigned head = *m_cqHead;
    const unsigned tail = loadAcquire(m_cqTail);
    for (; head != tail; ++head) {
        const io_uring_cqe& cqe = m_cqes[head & *m_cqMask];
        any = true;
        if (cqe.flags & IORING_CQE_F_BUFFER) {
            const auto buffer = static_cast<std::uint16_t>(cqe.flags >> IORING_CQE_BUFFER_SHIFT);
            if (cqe.res > 0 && sink != nullptr)
                sink(context, m_buffers + buffer * kBufferSize,
                     std::min(static_cast<std::size_t>(cqe.res), kBufferSize));
            giveBack(buffer);
        }
        if ((cqe.flags & IORING_CQE_F_MORE) == 0) {
            ended = true;
            // A read that found no buffer ends with ENOBUFS and a poll that found the
            // ring full with the events: both are armed again. Any other error (a
            // kernel that does not know the operation, a cancel) ends the ring.
            if (cqe.res < 0 && cqe.res != -ENOBUFS)
                failed = true;
        }
    }
    storeRelease(m_cqHead, head);
}

NoticeRing::Look NoticeRing::look(Sink sink, void* context) {
    if (!m_usable)
        return Look::ReadQueue;
    // What the ring holds is handed over whoever looks: the kernel took it from the
    // queue.
    bool any = false, ended = false, failed = false;
    take(sink, context, any, ended, failed);
    if (loadAcquire(m_sqFlags) & IORING_SQ_CQ_OVERFLOW) {
        // Completions that found the ring full wait in the kernel, the one that ended
        // the read or poll among them: entering the ring moves them in.
        ended = true;
        const bool moved = ringEnter(m_ring.get(), 0, IORING_ENTER_GETEVENTS) >= 0;
        take(sink, context, any, ended, failed);
        if (!moved || (loadAcquire(m_sqFlags) & IORING_SQ_CQ_OVERFLOW) != 0)
            failed = true;
    }
    if (failed) {
        m_usable = false;
        return Look::ReadQueue;
    }
    if (ended)
        m_armAgain = true;
    if (!owned())
        return Look::ReadQueue;
    if (m_armAgain) {
        // Notices may wait in the queue: the ring is armed again (a read takes what
        // it finds at once) and the caller reads the rest.
        m_armAgain = false;
        bool again = false;
        if (!submit(m_reads)) {
            m_usable = false;
            return Look::ReadQueue;
        }
        take(sink, context, any, again, failed);
        if (again || failed)
            m_usable = false;
        return Look::ReadQueue;
    }
    if (!any)
        return Look::Quiet;
    return m_reads ? Look::Delivered : Look::ReadQueue;
}

}  // namespace sa::erpfiles
