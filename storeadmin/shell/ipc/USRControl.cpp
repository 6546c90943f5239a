/*
 * Marks one numbered user as active by holding a locked control file on disk. Lock creates or
 * opens the file, takes a write lock and keeps the descriptor, and Unlock deletes the file and
 * closes that descriptor. A descriptor below zero means nothing is held. Folder, file name and
 * number together form the path, and Unlock deletes by the path in force at that moment, so these
 * three have to stay the same between the two calls.
 */
#include "USRControl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "WinPaths.h"

namespace sa::storeadmin {
namespace {

const QString kDefaultFileName = QStringLiteral("USRControl");

// How often Lock starts over when the file it locked was deleted by a releasing
// holder in the meantime.
constexpr int kAttempts = 3;

bool exists(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0;
}

}  // namespace

TUSRControl::TUSRControl(QObject* owner) : QObject(owner) {
    m_fileName = kDefaultFileName;
    SetPathName(QString());
}

TUSRControl::~TUSRControl() {
    // A component destroyed while holding leaves the file to the next holder, as a
    // process that ends does.
    if (m_fd >= 0)
        ::close(m_fd);
}

void TUSRControl::SetId(int id) {
    m_id = id < 0 ? 0 : id;
    rebuild();
}

void TUSRControl::SetFileName(const QString& name) {
    m_fileName = name.isEmpty() ? kDefaultFileName : name;
    rebuild();
}

void TUSRControl::SetPathName(const QString& path) {
    const std::string folder =
        path.isEmpty() ? sa::win::programDir().string() : sa::win::toSlashes(path.toStdString());
    m_pathName = QString::fromStdString(sa::win::withTrailingSlash(folder));
    rebuild();
}

// With folder "/x/", the default file name and number 7, the user file is "/x/USRControl7.ctl" and
// the counting pattern is "/x/USRControl*.ctl", which matches any number.
void TUSRControl::rebuild() {
    m_userFile = m_pathName + m_fileName + QString::number(m_id) + QStringLiteral(".ctl");
    m_countUsers = m_pathName + m_fileName + QStringLiteral("*.ctl");
}

void TUSRControl::fire(const Event& event) {
    if (event)
        event(*this);
}

bool TUSRControl::Lock() {
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_userFile);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (!exists(path)) {
            // Without O_EXCL, losing a creation race to another process is no error. A failed
            // creation raises its event, and the next check still goes on if someone else has made
            // the file by then.
            const int created = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (created < 0)
                fire(OnNoFileControl);
            else
                ::close(created);
        }
        if (!exists(path))
            return false;
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                continue;  // deleted by a releasing holder just now
            fire(OnNoFileAccess);
            return false;
        }
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // The lock belongs to this open description rather than to the process, so a second
        // component in the same process is refused too. The call does not wait, and the zeroed
        // start and length cover the whole file.
        if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            ::close(fd);
            fire(OnNoFileAccess);
            return false;
        }
        struct stat held {
        }, named{};
        // The path may have been deleted, and even created anew, between open and lock. Matching
        // device and inode numbers show that the lock is on the file the path still names;
        // otherwise two holders could each lock a different file.
        if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            m_fd = fd;
            return true;
        }
        ::close(fd);  // the file was released and deleted while it was being locked
    }
    fire(OnNoFileAccess);
    return false;
}

bool TUSRControl::Unlock() {
    if (m_fd < 0) {
        fire(OnNoFileLock);
        return false;
    }
    // Deleting while the lock is still held keeps a newcomer from locking this file just before
    // its name goes. The lock is released even when the deletion fails.
    const bool deleted = ::unlink(QFile::encodeName(m_userFile).constData()) == 0;
    ::close(m_fd);
    m_fd = -1;
    if (!deleted)
        fire(OnNoFileUnlock);
    return deleted;
}

}  // namespace sa::storeadmin
