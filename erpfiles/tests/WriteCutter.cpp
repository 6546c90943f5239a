#include "WriteCutter.h"

// No <unistd.h> nor <cstdio> here: they may declare pwrite under another name
// (pwrite64) or rename with other attributes, and this file defines those names itself.
#include <dlfcn.h>
#include <sys/types.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<long> g_writes{0};
std::atomic<long> g_dieAt{0};

using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);

PwriteFn next(const char* name) {
    auto found = reinterpret_cast<PwriteFn>(::dlsym(RTLD_NEXT, name));
    if (found == nullptr)
        std::abort();
    return found;
}

// One more write or rename made: the end of the process when it was the chosen one.
void count() {
    long made = ++g_writes;
    long dieAt = g_dieAt.load();
    if (dieAt != 0 && made >= dieAt)
        std::_Exit(0);
}

ssize_t counted(PwriteFn real, int fd, const void* buffer, size_t length, off_t offset) {
    ssize_t done = real(fd, buffer, length, offset);
    count();
    return done;
}

}  // namespace

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t length, off_t offset) {
    static const PwriteFn real = next("pwrite");
    return counted(real, fd, buffer, length, offset);
}

extern "C" ssize_t pwrite64(int fd, const void* buffer, size_t length, off_t offset) {
    static const PwriteFn real = next("pwrite64");
    return counted(real, fd, buffer, length, offset);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    using RenameFn = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<RenameFn>(::dlsym(RTLD_NEXT, "rename"));
    if (real == nullptr)
        std::abort();
    int done = real(from, to);
    count();
    return done;
}

namespace erptest {

void dieAfterWrites(long n) {
    g_dieAt = n == 0 ? 0 : g_writes.load() + n;
}

long writesMade() {
    return g_writes.load();
}

}  // namespace erptest
