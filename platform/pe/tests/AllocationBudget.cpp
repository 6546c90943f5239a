/*
 * Replaces global operator new and delete with forms that count the bytes in use, and lets a
 * budget put a limit on that count. The replaced forms all go through one allocate and one
 * release, which keeps the count balanced even for blocks made before a budget was armed. The
 * counters are shared by the whole process, so other threads' allocations count too, and arming a
 * second budget overwrites the first.
 */
#include "AllocationBudget.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// Each block carries its size in a header of one maximal alignment, so that delete
// can count what it returns whatever form of delete the caller uses.
constexpr std::size_t kHeader = alignof(std::max_align_t);
// No count can exceed this value, so being disarmed needs no flag of its own.
constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

std::atomic<std::size_t> g_inUse{0};
std::atomic<std::size_t> g_base{0};
std::atomic<std::size_t> g_peak{0};
std::atomic<std::size_t> g_limit{kUnlimited};
std::atomic<bool> g_refused{false};

// The size is counted before it is checked, so threads cannot pass the limit together; each
// failure takes it back. With a limit of 1,100 and 1,000 in use, 100 bytes pass and 101 are
// refused.
void* allocate(std::size_t size) noexcept {
    const std::size_t now = g_inUse.fetch_add(size) + size;
    if (now > g_limit.load()) {
        g_inUse.fetch_sub(size);
        g_refused = true;
        g_limit = kUnlimited;
        return nullptr;
    }
    std::size_t peak = g_peak.load();
    // A failed exchange reloads peak, so the loop ends once this total is stored or a higher one
    // is found.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    // Without this test size + kHeader could wrap and malloc would return a tiny block.
    void* block = size > kUnlimited - kHeader ? nullptr : std::malloc(size + kHeader);
    if (!block) {
        g_inUse.fetch_sub(size);
        return nullptr;
    }
    *static_cast<std::size_t*>(block) = size;
    return static_cast<char*>(block) + kHeader;
}

void release(void* p) noexcept {
    if (!p)
        return;
    char* block = static_cast<char*>(p) - kHeader;
    g_inUse.fetch_sub(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

void* allocateOrThrow(std::size_t size) {
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return allocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}

namespace sa::pe::test {

AllocationBudget::AllocationBudget(std::size_t bytes) {
    const std::size_t now = g_inUse.load();
    g_base = now;
    g_peak = now;
    g_refused = false;
    // Set last, once the other counters are ready; a sum that would wrap becomes no limit.
    g_limit = bytes > kUnlimited - now ? kUnlimited : now + bytes;
}

AllocationBudget::~AllocationBudget() {
    g_limit = kUnlimited;
}

bool AllocationBudget::refused() const {
    return g_refused;
}

std::size_t AllocationBudget::peak() const {
    return g_peak.load() - g_base.load();
}

}  // namespace sa::pe::test
