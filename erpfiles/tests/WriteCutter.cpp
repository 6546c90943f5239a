#include "WriteCutter.h"

// No <unistd.h> nor <cstdio> here: they may declare pwrite under another name
// (pwrite64) or rename with other attributes, and this file defines those names itself.
#include <dlfcn.h>
#include <sys/types.h>

#include <atomic>
#include <cstdlib>
#include <string>

extern "C" ssize_t readlink(const char* path, char* buffer, size_t size);

namespace {

std::atomic<long> g_writes{0};
std::atomic<long> g_dieAt{0};
std::atomic<bool> g_before{false};
// Set before the writes to watch begin, read only afterwards.
std::string g_folder;

bool below(const std::string& path) {
    return g_folder.empty() || path.rfind(g_folder, 0) == 0;
}

bool belowFd(int fd) {
    if (g_folder.empty())
        return true;
    char link[64] = "/proc/self/fd/";
    std::string number = std::to_string(fd);
    number.copy(link + 14, number.size());
    link[14 + number.size()] = 0;
    char target[4096];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    return n > 0 && below(std::string(target, static_cast<std::size_t>(n)));
}

using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);

PwriteFn next(const char* name) {
    auto found = reinterpret_cast<PwriteFn>(::dlsym(RTLD_NEXT, name));
    if (found == nullptr)
        std::abort();
    return found;
}

// One more write or rename about to be made (before) or made: the end of the process
// when it is the chosen one.
void count(bool before) {
    if (before != g_before.load())
        return;
    const long made = before ? g_writes.load() + 1 : g_writes.load();
    const long dieAt = g_dieAt.load();
    if (dieAt != 0 && made >= dieAt)
        std::_Exit(0);
}

ssize_t counted(PwriteFn real, int fd, const void* buffer, size_t length, off_t offset) {
    const bool watched = belowFd(fd);
    if (watched)
        count(true);
    ssize_t done = real(fd, buffer, length, offset);
    if (watched) {
        ++g_writes;
        count(false);
    }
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
    const bool watched = to != nullptr && below(to);
    if (watched)
        count(true);
    int done = real(from, to);
    if (watched) {
        ++g_writes;
        count(false);
    }
    return done;
}

namespace erptest {

void dieAfterWrites(long n) {
    g_before = false;
    g_dieAt = n == 0 ? 0 : g_writes.load() + n;
}

void dieBeforeWrites(long n) {
    g_before = true;
    g_dieAt = n == 0 ? 0 : g_writes.load() + n;
}

void countOnlyBelow(const std::string& folder) {
    g_folder = folder;
}

long writesMade() {
    return g_writes.load();
}

}  // namespace erptest
