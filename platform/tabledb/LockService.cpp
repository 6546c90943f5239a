/*
 * Takes and gives back one-byte locks on a folder's sidecar file, counting the holders within a
 * session. A folder in any spelling is reduced to its canonical key, which finds the Sidecar with
 * its descriptor and counts. acquire settles conflicts inside the session from the counts and asks
 * the system only for the first holder of a byte; release clears the system's lock when the last
 * one goes. Each successful acquire therefore needs one release with the same offset and mode. No
 * mutex guards the maps, so calls on one service must not overlap.
 */
#include "tabledb/LockService.h"

#include "tabledb/Database.h"
#include "tabledb/Errors.h"
#include "tabledb/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sa::tabledb {
namespace detail {
namespace {

// The header has its own copy of the name; the build stops if the two ever differ, since stations
// using different files would not see each other's locks.
static_assert(std::string_view(kLockFileName) == Database::kLockFileName);

// With the marker at 0, table offsets run from 1 to 2^40 - 1: tableOffset adds 1 to a remainder of
// at most 2^40 - 2.
constexpr std::int64_t kTableSpace = std::int64_t(1) << 40;
constexpr std::int64_t kRowStart = std::int64_t(1) << 40;
// The largest row offset is kRowStart + kRowSpace - 1 = 2^62 - 1, just below networkStationOffset.
constexpr std::int64_t kRowSpace = (std::int64_t(1) << 62) - kRowStart;

// Passing an earlier result as `hash` continues it: hashing "A" and then "B" from there equals
// hashing "AB". rowOffset relies on this.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = 14695981039346656037ull) {
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Opens the folder's sidecar. With `create` a failure throws; without it an empty descriptor is
// returned and the caller must test for it.
win::UniqueFd openSidecar(const QString& folder, bool create) {
    if (!QFileInfo(folder).isDir())
        throw NotFoundError(QStringLiteral("the folder %1 does not exist").arg(folder));
    std::string path = sidecarPath(folder);
    if (create) {
        // Made writable by the folder's group whatever the umask: stations of other
        // users sharing the folder through its group lock rows in it too.
        win::UniqueFd fd(
            ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        // O_EXCL lets this open succeed only for the process that makes the file, so only the
        // maker, who owns it, changes its mode.
        if (fd) {
            struct stat st {};
            // With a umask of 022 the file starts as 0644 and becomes 0664. A failure here is
            // ignored, as the descriptor serves this process either way.
            if (::fstat(fd.get(), &st) == 0)
                ::fchmod(fd.get(), (st.st_mode & 07777) | 0660);
            return fd;
        }
        // EEXIST is the ordinary case of a sidecar that is already there; the plain open below
        // takes it.
        if (errno != EEXIST)
            throw Error(ErrorCode::Io,
                        QStringLiteral("cannot open the lock file of %1: %2")
                            .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    }
    win::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd && create)
        throw Error(ErrorCode::Io, QStringLiteral("cannot open the lock file of %1: %2")
                                       .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    return fd;
}

}  // namespace

std::string sidecarPath(const QString& folder) {
    return QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(kLockFileName)))
        .toStdString();
}

bool setLock(int fd, std::int64_t offset, short type) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = 1;
    // The system refuses OFD lock calls with EINVAL unless l_pid is 0.
    fl.l_pid = 0;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno == EINTR)
            continue;
        // Both codes mean that another descriptor holds a conflicting lock. That is an answer, not
        // a failure; other errors throw.
        if (errno == EAGAIN || errno == EACCES)
            return false;
        throw Error(ErrorCode::Io, QStringLiteral("cannot lock the lock file: %1")
                                       .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
}

// canonicalFilePath is empty for a path that does not exist, hence the fallback to the cleaned
// absolute path, in which links are not resolved.
std::string folderKey(const QString& folder) {
    QString canonical = QFileInfo(folder).canonicalFilePath();
    return (canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical)
        .toStdString();
}

// Two names may fall on the same byte. They then exclude each other needlessly, but a real
// conflict is still seen.
std::int64_t LockService::tableOffset(const QString& table) {
    std::string name = "T:" + table.toUpper().toStdString();
    return 1 + static_cast<std::int64_t>(fnv1a(name) % static_cast<std::uint64_t>(kTableSpace - 1));
}

// The separator keeps table and key apart: table "AB" with key "C" would otherwise hash like table
// "A" with key "BC".
std::int64_t LockService::rowOffset(const QString& table, const std::string& key) {
    std::uint64_t hash = fnv1a(key, fnv1a(table.toUpper().toStdString() + '\x1f'));
    return kRowStart + static_cast<std::int64_t>(hash % static_cast<std::uint64_t>(kRowSpace));
}

LockService::Sidecar& LockService::sidecar(const QString& folder) {
    std::string key = folderKey(folder);
    auto it = m_files.find(key);
    if (it != m_files.end())
        return it->second;
    // The entry goes into the map only once the sidecar is open, so a throw leaves no half-made
    // one behind.
    Sidecar s;
    s.folder = QString::fromStdString(key);
    s.path = sidecarPath(s.folder);
    s.fd = openSidecar(s.folder, true);
    return m_files.emplace(std::move(key), std::move(s)).first->second;
}

bool LockService::acquire(Sidecar& s, std::int64_t offset, Mode mode, const LockRetries& retries) {
    if (s.holders.empty()) {
        // A folder removed and made again (a store restored in place) has a new
        // sidecar; locks on the old one would guard nothing, so an idle descriptor
        // follows the file that now stands there. A descriptor with locks on it keeps
        // its file: those locks are what other stations see. So only the first lock
        // taken on an idle descriptor pays for the check.
        struct stat held {
        }, current{};
        const bool same = ::fstat(s.fd.get(), &held) == 0 &&
                          ::stat(s.path.c_str(), &current) == 0 && held.st_dev == current.st_dev &&
                          held.st_ino == current.st_ino;
        if (!same)
            s.fd = openSidecar(s.folder, true);
    }
    // Locks on one descriptor do not conflict with each other: a second request would simply
    // convert the lock held. The counts must therefore decide between holders of the same session.
    // An exclusive lock is not re-entrant; a second request for it is refused at once, without
    // retries.
    Sidecar::Holders& h = s.holders[offset];
    if (mode == Mode::Shared) {
        if (h.exclusive > 0)
            return false;
        if (h.shared > 0) {
            ++h.shared;
            return true;
        }
    } else if (h.shared > 0 || h.exclusive > 0) {
        return false;
    }
    const short type = mode == Mode::Shared ? F_RDLCK : F_WRLCK;
    // At least one try is made even for a count of 0 or less, and the wait falls between tries
    // only: 15 tries at 100 ms wait at most 1.4 s in all.
    const int attempts = std::max(1, retries.attempts);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(retries.wait);
        if (setLock(s.fd.get(), offset, type)) {
            (mode == Mode::Shared ? h.shared : h.exclusive) = 1;
            return true;
        }
    }
    // operator[] above made an entry with zero counts. Left in place, it would make holders look
    // non-empty and switch off the check of the file at the top.
    if (h.shared == 0 && h.exclusive == 0)
        s.holders.erase(offset);
    return false;
}

void LockService::release(Sidecar& s, std::int64_t offset, Mode mode) {
    auto h = s.holders.find(offset);
    if (h == s.holders.end())
        return;
    int& count = mode == Mode::Shared ? h->second.shared : h->second.exclusive;
    if (count > 0)
        --count;
    if (h->second.shared == 0 && h->second.exclusive == 0) {
        setLock(s.fd.get(), offset, F_UNLCK);
        s.holders.erase(h);
    }
}

bool LockService::acquire(const QString& folder, std::int64_t offset, Mode mode,
                          const LockRetries& retries) {
    return acquire(sidecar(folder), offset, mode, retries);
}

void LockService::release(const QString& folder, std::int64_t offset, Mode mode) {
    auto it = m_files.find(folderKey(folder));
    if (it != m_files.end())
        release(it->second, offset, mode);
}

}  // namespace detail

}  // namespace sa::tabledb
