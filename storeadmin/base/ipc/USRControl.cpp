#include "ipc/USRControl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "win/WinPaths.h"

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

// A component destroyed while holding leaves the file to the next holder, as a
// process that ends does: the lock goes with the descriptor.
TUSRControl::~TUSRControl() = default;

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

void TUSRControl::rebuild() {
    m_userFile = m_pathName + m_fileName + QString::number(m_id) + QStringLiteral(".ctl");
    m_countUsers = m_pathName + m_fileName + QStringLiteral("*.ctl");
}

void TUSRControl::fire(const Event& event) {
    if (event)
        event(*this);
}

bool TUSRControl::Lock() {
    // A second lock by the same holder fails: what it guards is already running here.
    if (m_fd)
        return false;
    const QByteArray path = QFile::encodeName(m_userFile);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (!exists(path)) {
            const sa::win::UniqueFd created(
                ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
            if (!created)
                fire(OnNoFileControl);
        }
        if (!exists(path))
            return false;
        sa::win::UniqueFd fd(::open(path.constData(), O_RDWR | O_CLOEXEC));
        if (!fd) {
            if (errno == ENOENT)
                continue;  // deleted by a releasing holder just now
            fire(OnNoFileAccess);
            return false;
        }
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd.get(), F_OFD_SETLK, &lock) != 0) {
            fd.reset();
            fire(OnNoFileAccess);
            return false;
        }
        struct stat held {
        }, named{};
        if (::fstat(fd.get(), &held) == 0 && ::stat(path.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            m_fd = std::move(fd);
            return true;
        }
        // The file was released and deleted while it was being locked: try again.
    }
    fire(OnNoFileAccess);
    return false;
}

bool TUSRControl::Unlock() {
    if (!m_fd) {
        fire(OnNoFileLock);
        return false;
    }
    const bool deleted = ::unlink(QFile::encodeName(m_userFile).constData()) == 0;
    m_fd.reset();
    if (!deleted)
        fire(OnNoFileUnlock);
    return deleted;
}

}  // namespace sa::storeadmin
