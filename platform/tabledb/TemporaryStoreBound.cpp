/*
 * Caps the bytes that SQLite's temporary files may take while a TemporaryStoreBound is alive on a
 * thread. A wrapper around the default VFS is registered once as the new default; its xOpen puts a
 * counting layer over a temporary file when the opening thread has a bound, and hands other files
 * straight to the base VFS. Each counted file shares the bound's state, charges it as writes
 * extend the file and gives bytes back on truncate or close. A write that would pass the limit
 * fails with SQLITE_FULL and marks the bound exceeded. Bounds nest, so they must end in reverse
 * order.
 */
#include "tabledb/Database.h"
#include "tabledb/Sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>

namespace sa::tabledb {

// The bound a thread has set, shared with the temporary files opened under it, which
// may outlive it (a connection keeps its temporary database until it closes).
struct detail::TemporaryBoundState {
    long long limit = 0;
    // The sum of the sizes of the open files charged to this bound, so it falls again as they
    // shrink or close.
    long long used = 0;
    bool active = true;
    // Set by a refused write and not cleared afterwards, even when files shrink later.
    bool exceeded = false;
};

namespace {

using BoundState = detail::TemporaryBoundState;

// Null while the thread has no bound.
thread_local std::shared_ptr<BoundState> tCurrentBound;

sqlite3_vfs* gBase = nullptr;
// SQLite keeps the pointer it gets at registration, so this object has to live as long as the
// library is in use.
sqlite3_vfs gVfs;

// A temporary file opened under a bound: our methods first, the base VFS's file after.
struct BoundedFile {
    // Must stay first: SQLite knows the file only as a sqlite3_file pointer, and bounded() casts
    // that same address back.
    sqlite3_file header;
    // A pointer to a shared_ptr, because SQLite hands over raw memory in which no constructor or
    // destructor runs.
    std::shared_ptr<BoundState>* state;  // owned
    sqlite3_int64 size;                  // the bytes it holds as far as the bound goes
    sqlite3_file* base() {
        return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(this) + kBaseOffset);
    }
    // Rounds the size of the three members up to a multiple of 16 to keep the base VFS's file
    // aligned. With 8-byte pointers that is (24 + 15) / 16 * 16 = 32.
    static constexpr std::size_t kBaseOffset =
        (sizeof(sqlite3_file) + sizeof(void*) + sizeof(sqlite3_int64) + 15) / 16 * 16;
};

BoundedFile* bounded(sqlite3_file* f) {
    return reinterpret_cast<BoundedFile*>(f);
}

// Accounts a file growing to `end` bytes; false when that passes the bound.
bool grow(BoundedFile* f, sqlite3_int64 end) {
    if (end <= f->size)
        return true;
    BoundState& s = **f->state;
    // Only the extension is charged, any gap included: a 4096-byte file written with 4096 bytes at
    // offset 8192 ends at 12288 and costs 8192 more.
    const long long more = end - f->size;
    // Reaching the limit exactly is allowed. With a limit of 10000 and 8192 used, 4096 more would
    // make 12288, so the growth is refused and neither count changes.
    if (s.active && s.used + more > s.limit) {
        s.exceeded = true;
        return false;
    }
    s.used += more;
    f->size = end;
    return true;
}

void shrink(BoundedFile* f, sqlite3_int64 end) {
    if (end >= f->size)
        return;
    (*f->state)->used -= f->size - end;
    f->size = end;
}

int xClose(sqlite3_file* file) {
    BoundedFile* f = bounded(file);
    const int rc = f->base()->pMethods ? f->base()->pMethods->xClose(f->base()) : SQLITE_OK;
    // Gives back the file's whole charge. It has to come before the delete, because shrink()
    // reaches the bound through f->state.
    shrink(f, 0);
    delete f->state;
    f->state = nullptr;
    return rc;
}
int xRead(sqlite3_file* f, void* to, int amount, sqlite3_int64 offset) {
    return bounded(f)->base()->pMethods->xRead(bounded(f)->base(), to, amount, offset);
}
int xWrite(sqlite3_file* file, const void* from, int amount, sqlite3_int64 offset) {
    BoundedFile* f = bounded(file);
    // Charged before the base write, so that refused data never reaches the base file.
    if (!grow(f, offset + amount))
        return SQLITE_FULL;
    return f->base()->pMethods->xWrite(f->base(), from, amount, offset);
}
int xTruncate(sqlite3_file* file, sqlite3_int64 size) {
    BoundedFile* f = bounded(file);
    // The bytes are given back only once the base file has really been cut.
    const int rc = f->base()->pMethods->xTruncate(f->base(), size);
    if (rc == SQLITE_OK)
        shrink(f, size);
    return rc;
}
int xSync(sqlite3_file* f, int flags) {
    return bounded(f)->base()->pMethods->xSync(bounded(f)->base(), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return bounded(f)->base()->pMethods->xFileSize(bounded(f)->base(), size);
}
int xLock(sqlite3_file* f, int level) {
    return bounded(f)->base()->pMethods->xLock(bounded(f)->base(), level);
}
int xUnlock(sqlite3_file* f, int level) {
    return bounded(f)->base()->pMethods->xUnlock(bounded(f)->base(), level);
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return bounded(f)->base()->pMethods->xCheckReservedLock(bounded(f)->base(), out);
}
// SQLITE_NOTFOUND is the usual answer to an operation a VFS does not handle, so SQLite simply goes
// on without the hint.
int xFileControl(sqlite3_file* f, int op, void* arg) {
    // A size hint would make the file grow behind the bound's back.
    if (op == SQLITE_FCNTL_SIZE_HINT || op == SQLITE_FCNTL_CHUNK_SIZE)
        return SQLITE_NOTFOUND;
    return bounded(f)->base()->pMethods->xFileControl(bounded(f)->base(), op, arg);
}
int xSectorSize(sqlite3_file* f) {
    return bounded(f)->base()->pMethods->xSectorSize(bounded(f)->base());
}
int xDeviceCharacteristics(sqlite3_file* f) {
    return bounded(f)->base()->pMethods->xDeviceCharacteristics(bounded(f)->base());
}

// Version 1: a temporary file maps no memory and shares nothing.
const sqlite3_io_methods kMethods = {1,
                                     xClose,
                                     xRead,
                                     xWrite,
                                     xTruncate,
                                     xSync,
                                     xFileSize,
                                     xLock,
                                     xUnlock,
                                     xCheckReservedLock,
                                     xFileControl,
                                     xSectorSize,
                                     xDeviceCharacteristics,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};

// The main database, its rollback journal and its WAL are opened with other flags and are
// therefore not counted.
constexpr int kTemporary = SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL |
                           SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL;

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    const std::shared_ptr<BoundState>& current = tCurrentBound;
    if (!current || !(flags & kTemporary))
        // Any other file is the base VFS's own object, with its own methods.
        return gBase->xOpen(gBase, name, file, flags, outFlags);
    auto* f = bounded(file);
    // Stays null until the base file is open, so that after a failure SQLite does not call our
    // xClose on a file without a state.
    f->header.pMethods = nullptr;
    f->state = nullptr;
    f->size = 0;
    const int rc = gBase->xOpen(gBase, name, f->base(), flags, outFlags);
    if (rc != SQLITE_OK) {
        // SQLite closes a file that failed to open only when its methods are set.
        if (f->base()->pMethods)
            f->base()->pMethods->xClose(f->base());
        return rc;
    }
    // A copy of the thread's pointer: the file stays charged to this bound even after the thread
    // has moved on to another.
    f->state = new std::shared_ptr<BoundState>(current);
    f->header.pMethods = &kMethods;
    return SQLITE_OK;
}

int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return gBase->xDelete(gBase, name, syncDir);
}
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return gBase->xAccess(gBase, name, flags, out);
}
int xFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return gBase->xFullPathname(gBase, name, size, out);
}
void* xDlOpen(sqlite3_vfs*, const char* name) {
    return gBase->xDlOpen(gBase, name);
}
void xDlError(sqlite3_vfs*, int size, char* out) {
    gBase->xDlError(gBase, size, out);
}
// Returns the symbol as a pointer to a function that takes and returns nothing, which is why the
// declaration wraps around the parameters.
void (*xDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return gBase->xDlSym(gBase, handle, symbol);
}
void xDlClose(sqlite3_vfs*, void* handle) {
    gBase->xDlClose(gBase, handle);
}
int xRandomness(sqlite3_vfs*, int size, char* out) {
    return gBase->xRandomness(gBase, size, out);
}
int xSleep(sqlite3_vfs*, int micro) {
    return gBase->xSleep(gBase, micro);
}
int xCurrentTime(sqlite3_vfs*, double* now) {
    return gBase->xCurrentTime(gBase, now);
}
int xGetLastError(sqlite3_vfs*, int size, char* out) {
    return gBase->xGetLastError ? gBase->xGetLastError(gBase, size, out) : 0;
}
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
    return gBase->xCurrentTimeInt64(gBase, now);
}
int xSetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
    return gBase->xSetSystemCall(gBase, name, call);
}
sqlite3_syscall_ptr xGetSystemCall(sqlite3_vfs*, const char* name) {
    return gBase->xGetSystemCall(gBase, name);
}
const char* xNextSystemCall(sqlite3_vfs*, const char* name) {
    return gBase->xNextSystemCall(gBase, name);
}

}  // namespace

namespace detail {

void installTemporaryStoreBound() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Looked up before ours becomes the default; afterwards the same call would return gVfs
        // and every forwarded call would end up in itself.
        gBase = sqlite3_vfs_find(nullptr);
        if (gBase == nullptr)
            return;
        gVfs = sqlite3_vfs{};
        // Not above the base's version, whose later methods may not exist, nor above 3, the newest
        // version filled in below.
        gVfs.iVersion = std::min(gBase->iVersion, 3);
        // SQLite allocates this many bytes per file, which must hold our header and the base VFS's
        // file behind it.
        gVfs.szOsFile = static_cast<int>(BoundedFile::kBaseOffset) + std::max(gBase->szOsFile, 0);
        gVfs.mxPathname = gBase->mxPathname;
        gVfs.zName = "sa-bounded-temporaries";
        gVfs.xOpen = xOpen;
        gVfs.xDelete = xDelete;
        gVfs.xAccess = xAccess;
        gVfs.xFullPathname = xFullPathname;
        gVfs.xDlOpen = xDlOpen;
        gVfs.xDlError = xDlError;
        gVfs.xDlSym = xDlSym;
        gVfs.xDlClose = xDlClose;
        gVfs.xRandomness = xRandomness;
        gVfs.xSleep = xSleep;
        gVfs.xCurrentTime = xCurrentTime;
        gVfs.xGetLastError = xGetLastError;
        if (gVfs.iVersion >= 2)
            gVfs.xCurrentTimeInt64 = xCurrentTimeInt64;
        if (gVfs.iVersion >= 3) {
            gVfs.xSetSystemCall = xSetSystemCall;
            gVfs.xGetSystemCall = xGetSystemCall;
            gVfs.xNextSystemCall = xNextSystemCall;
        }
        // Every connection opened from now on goes through it; without a bound on the
        // thread it hands each file to the base VFS untouched.
        if (sqlite3_vfs_register(&gVfs, 1) != SQLITE_OK)
            gBase = nullptr;
    });
}

}  // namespace detail

// Starts a bound with its own count and keeps the earlier one for the destructor to restore.
// Inside a bound of 1000 with 600 used, asking for 500 gives min(500, 1000 - 600) = 400.
TemporaryStoreBound::TemporaryStoreBound(long long bytes) : m_previous(tCurrentBound) {
    detail::installTemporaryStoreBound();
    auto state = std::make_shared<BoundState>();
    state->limit = bytes;
    // A bound already in force that is tighter stays.
    if (m_previous && m_previous->active)
        state->limit = std::min(bytes, m_previous->limit - m_previous->used);
    tCurrentBound = state;
    m_state = std::move(state);
}

TemporaryStoreBound::~TemporaryStoreBound() {
    // Files opened under this bound may still be open and share the state; from here on they are
    // counted but no longer refused.
    m_state->active = false;
    tCurrentBound = m_previous;
}

// Covers the files opened under this very bound; a refusal under a nested one is recorded in that
// one's state.
bool TemporaryStoreBound::exceeded() const {
    return m_state->exceeded;
}

}  // namespace sa::tabledb
