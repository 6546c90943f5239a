/*
 * Stands in front of the C library's path-taking file functions and aborts the process when a call
 * touches a path that the current watch rules out. The constructor stores resolved path lists in
 * one process-wide state and then switches the watch on; the destructor switches it off. Each
 * wrapper at the bottom passes its path to `check`, which resolves it and compares it with those
 * lists, and then forwards to the next definition of the same name, looked up once. While no watch
 * is active the wrappers only forward. The state has no lock, so a watch has to be set up and
 * ended while other threads make no file calls.
 */
#include "FuzzWatch.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <utime.h>

#include <stdlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fs = std::filesystem;

namespace sa::fuzz {
namespace {

// Outlives each FileWatch, so the constructor has to empty the lists before it fills them. The
// paths in it are absolute with their links already followed, which lets `inside` compare plain
// text.
struct State {
    bool active = false;
    std::vector<std::string> writable;
    std::vector<std::string> unreadable;
    std::string findings;  // where libFuzzer writes what it found: the working folder
};

// libFuzzer writes a finding into the working folder, from its signal handler when an
// input runs past its time, while the watch is on: those files are its own.
bool isFinding(const std::string& path, const std::string& folder) {
    // The file must lie directly in the folder: with folder "/work", "/work/crash-1" has its last
    // slash at 5, the folder's length, and passes, while "/work/sub/crash-1" has it at 9 and does
    // not.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || path.compare(0, slash, folder) != 0 || slash != folder.size())
        return false;
    const std::string name = path.substr(slash + 1);
    // `rfind` with position 0 can only match at the start, so this tests for a prefix and does not
    // search the rest of the name.
    for (const char* prefix : {"crash-", "timeout-", "oom-", "leak-", "slow-unit-"})
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// Built on first use, so a wrapper called from another file's static initialiser still finds a
// valid state, with `active` false.
State& state() {
    static State s;
    return s;
}

// Set while the watch itself works, so that its own calls are not watched.
thread_local bool tBusy = false;

// Compares whole path parts. With place "/tmp/in", "/tmp/in/x" is inside because character 7 is a
// slash, but "/tmp/input" is not, as character 7 is "p". The root needs its own case, since its
// slash is already part of the place.
bool inside(const std::string& path, const std::string& place) {
    return path == place ||
           (path.size() > place.size() && path.compare(0, place.size(), place) == 0 &&
            (place == "/" || path[place.size()] == '/'));
}

// The folder a relative path starts from.
std::string startOf(int dirfd) {
    char buffer[PATH_MAX + 1];
    if (dirfd == AT_FDCWD)
        return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
    // On Linux this entry is a link to whatever the descriptor has open, so reading it turns the
    // descriptor back into a path.
    const std::string link = "/proc/self/fd/" + std::to_string(dirfd);
    const ssize_t n = ::readlink(link.c_str(), buffer, PATH_MAX);
    // `readlink` does not terminate what it writes, so the string is built from the returned
    // length.
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string("/");
}

// The path as the kernel resolves it: every link followed but the last when `last`
// is false; parts that do not exist are taken as written.
std::string resolve(const std::string& start, const std::string& path, bool last, int depth = 0) {
    // `current` holds the part resolved so far and has no links left to follow, so each step needs
    // to look only at the one name it adds. An absolute path ignores `start`; an empty path comes
    // back as `start` itself, which for a descriptor is the file it has open.
    std::string current = path.empty() || path[0] != '/' ? start : std::string("/");
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(at, end - at);
        // When the last part ends at path.size(), this moves `at` one past it and the loop stops.
        at = end + 1;
        const bool isLast = path.find_first_not_of('/', end) == std::string::npos;
        if (part.empty() || part == ".")
            continue;
        // Applied to the resolved folder, not to the text: if "l" links to "/d/e", then "l/../x"
        // gives "/d/x". At the root, ".." stays at the root.
        if (part == "..") {
            const std::size_t slash = current.rfind('/');
            current = slash == 0 || slash == std::string::npos ? "/" : current.substr(0, slash);
            continue;
        }
        const std::string next = current == "/" ? "/" + part : current + "/" + part;
        struct stat st {};
        // The depth limit ends a link that leads back to itself: from depth 40 on, a link is kept
        // as an ordinary name. A failed `lstat` also lands there, which is how files about to be
        // created get a path.
        if ((!isLast || last) && depth < 40 && ::lstat(next.c_str(), &st) == 0 &&
            S_ISLNK(st.st_mode)) {
            char target[PATH_MAX + 1];
            const ssize_t n = ::readlink(next.c_str(), target, PATH_MAX);
            if (n > 0) {
                // A relative target starts from the folder that holds the link, which is `current`
                // and not `next`. The links inside the target are followed to the end, since the
                // caller has already decided to go through this one.
                current = resolve(current, std::string(target, static_cast<std::size_t>(n)), true,
                                  depth + 1);
                continue;
            }
        }
        current = next;
    }
    return current;
}

// Runs with `tBusy` still set by `check`, so file calls made on this thread by a handler for the
// abort signal go through unchecked instead of ending up here again.
[[noreturn]] void caught(const char* call, const char* what, const std::string& path) {
    std::fprintf(stderr, "FileWatch: %s %s %s\n", call, what, path.c_str());
    std::abort();
}

// Checks a call on `path`: `writes` when it changes something there, `follows` when it
// goes through a link that the path ends in.
void check(const char* call, int dirfd, const char* path, bool writes, bool follows) {
    State& s = state();
    // A null path is not judged here; the wrapper still hands it to the real function.
    if (!s.active || tBusy || path == nullptr)
        return;
    tBusy = true;
    const std::string where = resolve(startOf(dirfd), path, follows);
    // Comes before the writable test and applies to reads and writes alike, so an unreadable file
    // inside a writable folder still aborts.
    for (const std::string& p : s.unreadable)
        if (inside(where, p))
            caught(call, "reached a file it may not read:", where);
    // Example: with "/tmp/w" writable and also the working folder, opening "../x" for writing
    // resolves to "/tmp/x", which is neither inside "/tmp/w" nor a finding, so it aborts.
    if (writes) {
        bool allowed = false;
        for (const std::string& p : s.writable)
            allowed = allowed || inside(where, p);
        allowed = allowed || isFinding(where, s.findings);
        if (!allowed)
            caught(call, "wrote outside the paths given:", where);
    }
    tBusy = false;
}

// RTLD_NEXT searches the objects loaded after this one; a plain lookup of the name could return
// the wrapper itself and recurse without end. `F` must match the real signature exactly, as the
// cast checks nothing.
template <class F>
F next(const char* name) {
    void* f = ::dlsym(RTLD_NEXT, name);
    if (f == nullptr) {
        std::fprintf(stderr, "FileWatch: no %s\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(f);
}

// O_RDONLY is zero and has no bit to test, so a call counts as a read when none of these flags is
// set.
bool writesFlags(int flags) {
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

// With O_CREAT and O_EXCL together the kernel refuses a path that ends in a link instead of going
// through it, so the link itself is the path to check.
bool followsFlags(int flags) {
    return (flags & O_NOFOLLOW) == 0 && !((flags & O_CREAT) && (flags & O_EXCL));
}

// The caller passes a mode only with these flags, and reading an argument that was not passed is
// undefined. O_TMPFILE shares a bit with O_DIRECTORY, so the whole mask is compared; otherwise
// opening a plain directory would seem to carry a mode.
mode_t modeOf(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE
               ? static_cast<mode_t>(va_arg(args, int))
               : 0;
}

// "r" and "rb" only read; "r+" writes because of the plus sign.
bool writesMode(const char* mode) {
    return mode != nullptr && std::strpbrk(mode, "wa+") != nullptr;
}

}  // namespace

FileWatch::FileWatch(const std::vector<fs::path>& writable,
                     const std::vector<fs::path>& unreadable) {
    State& s = state();
    tBusy = true;
    s.writable.clear();
    s.unreadable.clear();
    // Links are followed once, here, so a link changed later does not move an allowed place. The
    // start "/" has no effect because the paths are made absolute first.
    for (const fs::path& p : writable)
        s.writable.push_back(resolve("/", fs::absolute(p).string(), true));
    for (const fs::path& p : unreadable)
        s.unreadable.push_back(resolve("/", fs::absolute(p).string(), true));
    // Fixed at construction: a later `chdir` changes where relative paths start, but not where
    // findings are accepted.
    s.findings = resolve("/", startOf(AT_FDCWD), true);
    tBusy = false;
    // Set last, so that no call is checked against half-filled lists.
    s.active = true;
}

FileWatch::~FileWatch() {
    state().active = false;
}

}  // namespace sa::fuzz

using sa::fuzz::check;

extern "C" {

// The mode is passed on even when the caller gave none; it is then 0, and the real function
// ignores it. The check comes before the real call, so a forbidden open has no effect on the disk.
int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = sa::fuzz::modeOf(flags, args);
    va_end(args);
    check("open", AT_FDCWD, path, sa::fuzz::writesFlags(flags), sa::fuzz::followsFlags(flags));
    static const auto real = sa::fuzz::next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

// Wrappers are found by symbol name, so a program that calls this variant would bypass the one for
// `open`. The other 64 variants exist for the same reason.
int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = sa::fuzz::modeOf(flags, args);
    va_end(args);
    check("open64", AT_FDCWD, path, sa::fuzz::writesFlags(flags), sa::fuzz::followsFlags(flags));
    static const auto real = sa::fuzz::next<int (*)(const char*, int, ...)>("open64");
    return real(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = sa::fuzz::modeOf(flags, args);
    va_end(args);
    check("openat", dirfd, path, sa::fuzz::writesFlags(flags), sa::fuzz::followsFlags(flags));
    static const auto real = sa::fuzz::next<int (*)(int, const char*, int, ...)>("openat");
    return real(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = sa::fuzz::modeOf(flags, args);
    va_end(args);
    check("openat64", dirfd, path, sa::fuzz::writesFlags(flags), sa::fuzz::followsFlags(flags));
    static const auto real = sa::fuzz::next<int (*)(int, const char*, int, ...)>("openat64");
    return real(dirfd, path, flags, mode);
}

// Equals an open with O_WRONLY, O_CREAT and O_TRUNC, so it writes and goes through a final link.
int creat(const char* path, mode_t mode) {
    check("creat", AT_FDCWD, path, true, true);
    static const auto real = sa::fuzz::next<int (*)(const char*, mode_t)>("creat");
    return real(path, mode);
}

int creat64(const char* path, mode_t mode) {
    check("creat64", AT_FDCWD, path, true, true);
    static const auto real = sa::fuzz::next<int (*)(const char*, mode_t)>("creat64");
    return real(path, mode);
}

// Needs its own wrapper because the C library opens the file internally, without coming back
// through the `open` defined here.
FILE* fopen(const char* path, const char* mode) {
    check("fopen", AT_FDCWD, path, sa::fuzz::writesMode(mode), true);
    static const auto real = sa::fuzz::next<FILE* (*)(const char*, const char*)>("fopen");
    return real(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
    check("fopen64", AT_FDCWD, path, sa::fuzz::writesMode(mode), true);
    static const auto real = sa::fuzz::next<FILE* (*)(const char*, const char*)>("fopen64");
    return real(path, mode);
}

// `noexcept` matches the C library's own declaration, here and below. An exception leaving
// `check`, such as a failed allocation, would therefore end the program.
int mkdir(const char* path, mode_t mode) noexcept {
    check("mkdir", AT_FDCWD, path, true, false);
    static const auto real = sa::fuzz::next<int (*)(const char*, mode_t)>("mkdir");
    return real(path, mode);
}

int mkdirat(int dirfd, const char* path, mode_t mode) noexcept {
    check("mkdirat", dirfd, path, true, false);
    static const auto real = sa::fuzz::next<int (*)(int, const char*, mode_t)>("mkdirat");
    return real(dirfd, path, mode);
}

// Both ends count as writes, since the old name disappears and the new one may replace a file.
// Both are checked before anything moves. Rename acts on a final link itself, so neither is
// followed.
int rename(const char* from, const char* to) noexcept {
    check("rename", AT_FDCWD, from, true, false);
    check("rename", AT_FDCWD, to, true, false);
    static const auto real = sa::fuzz::next<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

int renameat(int fromfd, const char* from, int tofd, const char* to) noexcept {
    check("renameat", fromfd, from, true, false);
    check("renameat", tofd, to, true, false);
    static const auto real =
        sa::fuzz::next<int (*)(int, const char*, int, const char*)>("renameat");
    return real(fromfd, from, tofd, to);
}

int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned flags) noexcept {
    check("renameat2", fromfd, from, true, false);
    check("renameat2", tofd, to, true, false);
    static const auto real =
        sa::fuzz::next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return real(fromfd, from, tofd, to, flags);
}

// The source is checked as a read: it keeps its name and contents, but an unreadable file must not
// gain a second name under which it could be opened.
int link(const char* from, const char* to) noexcept {
    check("link", AT_FDCWD, from, false, false);
    check("link", AT_FDCWD, to, true, false);
    static const auto real = sa::fuzz::next<int (*)(const char*, const char*)>("link");
    return real(from, to);
}

int linkat(int fromfd, const char* from, int tofd, const char* to, int flags) noexcept {
    check("linkat", fromfd, from, false, (flags & AT_SYMLINK_FOLLOW) != 0);
    check("linkat", tofd, to, true, false);
    static const auto real =
        sa::fuzz::next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return real(fromfd, from, tofd, to, flags);
}

// The target is only stored as text and nothing there is touched, so it is not checked. A later
// open through the link is resolved to the target and checked then.
int symlink(const char* target, const char* path) noexcept {
    check("symlink", AT_FDCWD, path, true, false);
    static const auto real = sa::fuzz::next<int (*)(const char*, const char*)>("symlink");
    return real(target, path);
}

int symlinkat(const char* target, int dirfd, const char* path) noexcept {
    check("symlinkat", dirfd, path, true, false);
    static const auto real = sa::fuzz::next<int (*)(const char*, int, const char*)>("symlinkat");
    return real(target, dirfd, path);
}

// Removes the link and not what it points to, so a writable folder may drop a link that leads
// outside it.
int unlink(const char* path) noexcept {
    check("unlink", AT_FDCWD, path, true, false);
    static const auto real = sa::fuzz::next<int (*)(const char*)>("unlink");
    return real(path);
}

int unlinkat(int dirfd, const char* path, int flags) noexcept {
    check("unlinkat", dirfd, path, true, false);
    static const auto real = sa::fuzz::next<int (*)(int, const char*, int)>("unlinkat");
    return real(dirfd, path, flags);
}

int rmdir(const char* path) noexcept {
    check("rmdir", AT_FDCWD, path, true, false);
    static const auto real = sa::fuzz::next<int (*)(const char*)>("rmdir");
    return real(path);
}

int remove(const char* path) noexcept {
    check("remove", AT_FDCWD, path, true, false);
    static const auto real = sa::fuzz::next<int (*)(const char*)>("remove");
    return real(path);
}

// Changes the file behind a final link, so the link is followed: one inside a writable folder that
// points outside is caught.
int truncate(const char* path, off_t size) noexcept {
    check("truncate", AT_FDCWD, path, true, true);
    static const auto real = sa::fuzz::next<int (*)(const char*, off_t)>("truncate");
    return real(path, size);
}

int chmod(const char* path, mode_t mode) noexcept {
    check("chmod", AT_FDCWD, path, true, true);
    static const auto real = sa::fuzz::next<int (*)(const char*, mode_t)>("chmod");
    return real(path, mode);
}

int fchmodat(int dirfd, const char* path, mode_t mode, int flags) noexcept {
    check("fchmodat", dirfd, path, true, (flags & AT_SYMLINK_NOFOLLOW) == 0);
    static const auto real = sa::fuzz::next<int (*)(int, const char*, mode_t, int)>("fchmodat");
    return real(dirfd, path, mode, flags);
}

int chown(const char* path, uid_t owner, gid_t group) noexcept {
    check("chown", AT_FDCWD, path, true, true);
    static const auto real = sa::fuzz::next<int (*)(const char*, uid_t, gid_t)>("chown");
    return real(path, owner, group);
}

// Differs from `chown` in changing the link itself, hence no following.
int lchown(const char* path, uid_t owner, gid_t group) noexcept {
    check("lchown", AT_FDCWD, path, true, false);
    static const auto real = sa::fuzz::next<int (*)(const char*, uid_t, gid_t)>("lchown");
    return real(path, owner, group);
}

int fchownat(int dirfd, const char* path, uid_t owner, gid_t group, int flags) noexcept {
    check("fchownat", dirfd, path, true, (flags & AT_SYMLINK_NOFOLLOW) == 0);
    static const auto real =
        sa::fuzz::next<int (*)(int, const char*, uid_t, gid_t, int)>("fchownat");
    return real(dirfd, path, owner, group, flags);
}

// The flag decides whether the times of the link or of its target change, and the checked path has
// to follow the same choice.
int utimensat(int dirfd, const char* path, const struct timespec times[2], int flags) noexcept {
    check("utimensat", dirfd, path, true, (flags & AT_SYMLINK_NOFOLLOW) == 0);
    static const auto real =
        sa::fuzz::next<int (*)(int, const char*, const struct timespec*, int)>("utimensat");
    return real(dirfd, path, times, flags);
}

int utimes(const char* path, const struct timeval times[2]) noexcept {
    check("utimes", AT_FDCWD, path, true, true);
    static const auto real = sa::fuzz::next<int (*)(const char*, const struct timeval*)>("utimes");
    return real(path, times);
}

int utime(const char* path, const struct utimbuf* times) noexcept {
    check("utime", AT_FDCWD, path, true, true);
    static const auto real = sa::fuzz::next<int (*)(const char*, const struct utimbuf*)>("utime");
    return real(path, times);
}

int mknod(const char* path, mode_t mode, dev_t dev) noexcept {
    check("mknod", AT_FDCWD, path, true, false);
    static const auto real = sa::fuzz::next<int (*)(const char*, mode_t, dev_t)>("mknod");
    return real(path, mode, dev);
}

int mknodat(int dirfd, const char* path, mode_t mode, dev_t dev) noexcept {
    check("mknodat", dirfd, path, true, false);
    static const auto real = sa::fuzz::next<int (*)(int, const char*, mode_t, dev_t)>("mknodat");
    return real(dirfd, path, mode, dev);
}

// The pattern is checked with its X's still in place, since the real function fills them in
// afterwards. For a place that is a folder, the letters chosen for the file name make no
// difference. The file is created exclusively, so a final link is not followed.
int mkstemp(char* pattern) {
    check("mkstemp", AT_FDCWD, pattern, true, false);
    static const auto real = sa::fuzz::next<int (*)(char*)>("mkstemp");
    return real(pattern);
}

int mkostemp(char* pattern, int flags) {
    check("mkostemp", AT_FDCWD, pattern, true, false);
    static const auto real = sa::fuzz::next<int (*)(char*, int)>("mkostemp");
    return real(pattern, flags);
}

int mkstemps(char* pattern, int suffix) {
    check("mkstemps", AT_FDCWD, pattern, true, false);
    static const auto real = sa::fuzz::next<int (*)(char*, int)>("mkstemps");
    return real(pattern, suffix);
}

int mkostemps(char* pattern, int suffix, int flags) {
    check("mkostemps", AT_FDCWD, pattern, true, false);
    static const auto real = sa::fuzz::next<int (*)(char*, int, int)>("mkostemps");
    return real(pattern, suffix, flags);
}

// Returns the real function's pointer, which is the caller's own buffer with the name filled in,
// or null on failure.
char* mkdtemp(char* pattern) noexcept {
    check("mkdtemp", AT_FDCWD, pattern, true, false);
    static const auto real = sa::fuzz::next<char* (*)(char*)>("mkdtemp");
    return real(pattern);
}

}  // extern "C"
