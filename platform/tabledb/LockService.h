#pragma once
// Locks between stations and between sessions: OFD locks (F_OFD_SETLK) on the
// sidecar file `tablas.locks` beside a folder's database.
//
// Layout of the sidecar's lock space (the file itself stays empty; locks lie beyond
// its end):
//   byte 0                      the store-in-use marker
//   1 .. 2^40                   one byte per table name (shared while a table is
//                               open, exclusive for an exclusive open)
//   2^40 .. 2^62                one byte per row (exclusive while the row is in edit)
//   2^62                        network stations: shared while a station that reaches
//                               the folder over the network has the database open
//   2^62 + 1 .. 2^62 + 4        waiting writers: shared while a station waits for the
//                               database file to write into it, the further bytes as
//                               its wait grows (Sqlite.h, BusyWait)
// Offsets of tables and rows come from a 64-bit FNV-1a hash of the table name in
// upper case and, for rows, of the key values.
//
// Each session opens its own descriptor of a sidecar, so two sessions of one process
// exclude each other as two stations do. Within a session the locks are counted:
// several open tables share one shared lock, and a lock is given back when its last
// holder lets go. A process that dies loses its locks with its descriptors.

#include "win/UniqueFd.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace sa::tabledb {

class Session;

// How long a lock is waited for: `attempts` non-blocking tries with `wait` between
// them (the engine's sessions made 15 tries, 100 ms apart).
struct LockRetries {
    int attempts = 15;
    std::chrono::milliseconds wait{100};
};

// While it lives, the store folder counts as "in use by a station". A program that
// holds a store open keeps one.
class InUseMarker {
public:
    InUseMarker(Session& session, const QString& folder);
    ~InUseMarker();
    InUseMarker(const InUseMarker&) = delete;
    InUseMarker& operator=(const InUseMarker&) = delete;

    // True when any session of any process holds the marker of `folder` (this
    // process's own markers included): a non-blocking exclusive lock fails.
    static bool isInUse(const QString& folder);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The store folder held so that nobody else uses it: the in-use marker taken
// exclusively, in one non-blocking try. While it lives no station can open the store
// (InUseMarker waits, then fails), and InUseMarker::isInUse answers true elsewhere.
class ExclusiveUse {
public:
    // Nothing when any session of any process holds the folder's marker, or when the
    // folder cannot carry a lock sidecar.
    static std::unique_ptr<ExclusiveUse> tryTake(Session& session, const QString& folder);
    ~ExclusiveUse();
    ExclusiveUse(const ExclusiveUse&) = delete;
    ExclusiveUse& operator=(const ExclusiveUse&) = delete;

    const QString& folder() const;

private:
    struct State;
    explicit ExclusiveUse(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

namespace detail {

inline constexpr const char* kLockFileName = "tablas.locks";  // Database::kLockFileName

class LockService {
public:
    enum class Mode { Shared, Exclusive };

    LockService() = default;
    LockService(const LockService&) = delete;
    LockService& operator=(const LockService&) = delete;

    static std::int64_t markerOffset() { return 0; }
    static std::int64_t networkStationOffset() { return std::int64_t(1) << 62; }
    static std::int64_t waitingWriterOffset() { return (std::int64_t(1) << 62) + 1; }
    static std::int64_t tableOffset(const QString& table);
    static std::int64_t rowOffset(const QString& table, const std::string& key);

    // One folder's sidecar as this session holds it: the descriptor and the counted
    // locks taken on it. An entry is never removed, so a reference to it stays valid
    // as long as the service: a database keeps the one of its folder and locks through
    // it, without working out the folder's canonical path on every lock.
    struct Sidecar {
        struct Holders {
            int shared = 0;
            int exclusive = 0;
        };
        QString folder;    // the folder's canonical form
        std::string path;  // the sidecar in that folder
        win::UniqueFd fd;
        std::map<std::int64_t, Holders> holders;
    };

    // The folder's sidecar, opened (made when missing) the first time the session
    // names the folder, under any spelling of it.
    Sidecar& sidecar(const QString& folder);

    // Takes the lock with the given retries; false when it stays held elsewhere (or
    // by another holder of this session that excludes it).
    bool acquire(Sidecar& sidecar, std::int64_t offset, Mode mode, const LockRetries& retries);
    void release(Sidecar& sidecar, std::int64_t offset, Mode mode);
    // The same by folder, which resolves the folder on each call.
    bool acquire(const QString& folder, std::int64_t offset, Mode mode, const LockRetries& retries);
    void release(const QString& folder, std::int64_t offset, Mode mode);

private:
    std::map<std::string, Sidecar> m_files;
};

// Canonical form of a folder, the key under which its sidecar is known.
std::string folderKey(const QString& folder);
// The path of a folder's lock sidecar.
std::string sidecarPath(const QString& folder);
// Sets or clears one byte's lock without blocking; false when another holder conflicts.
bool setLock(int fd, std::int64_t offset, short type);

}  // namespace detail
}  // namespace sa::tabledb
