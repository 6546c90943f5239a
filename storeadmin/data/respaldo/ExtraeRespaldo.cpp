#include "respaldo/Respaldo.h"

#include "respaldo/ZipRespaldo.h"
#include "tabledb/LockService.h"
#include "tabledb/Sqlite.h"
#include "tabledb/TableDb.h"
#include "win/UniqueFd.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace sa::storeadmin {

using namespace respaldo_detail;

namespace {

const QString kCargar = QStringLiteral("Error al cargar el respaldo.");

BackupError failed(const QString& text, const QString& what) {
    return BackupError(BackupFailure::Failed, text,
                       what + QStringLiteral(": ") + QString::fromUtf8(std::strerror(errno)));
}

// Opens a member with the archive's password; a wrong one (a later member under
// another password) ends the work as a wrong password.
ZipFileHandle openMember(zip_t* archive, const Member& m) {
    ZipFileHandle file(zip_fopen_index(archive, m.index, 0));
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(archive));
        if (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD)
            throw BackupError(BackupFailure::WrongPassword,
                              QStringLiteral("Contraseña incorrecto."));
        throw BackupError(
            BackupFailure::Invalid, kCargar,
            QString::fromStdString(m.path) + QStringLiteral(": ") + zipErrorText(code));
    }
    return file;
}

// Reads a member through to its end, so that libzip checks its CRC, and hands each
// block to `sink`; the whole must have the size the directory gives, and reading
// stops as soon as the member gives more.
template <typename Sink>
void readMember(zip_t* archive, const Member& m, Sink&& sink) {
    ZipFileHandle file = openMember(archive, m);
    std::vector<char> buffer(1 << 20);
    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
        if (n < 0)
            throw BackupError(BackupFailure::Invalid, kCargar,
                              QString::fromStdString(m.path) + QStringLiteral(": ") +
                                  QString::fromUtf8(zip_file_strerror(file.get())));
        if (n == 0)
            break;
        total += static_cast<zip_uint64_t>(n);
        if (total > m.size)
            throw BackupError(
                BackupFailure::Invalid, kCargar,
                QString::fromStdString(m.path) + QStringLiteral(" gives more than its size"));
        sink(buffer.data(), static_cast<std::size_t>(n));
    }
    if (total != m.size)
        throw BackupError(BackupFailure::Invalid, kCargar,
                          QString::fromStdString(m.path) + QStringLiteral(" is cut short"));
}

// The registry copy, written block by block into `file` (which replaces an earlier one
// only when commit() is called); `text` is the failure's text.
class RegistryCopyFile {
public:
    RegistryCopyFile(const QString& file, const QString& text) : m_out(file), m_text(text) {
        if (!m_out.open(QIODevice::WriteOnly))
            fail();
    }
    void write(const char* data, std::size_t n) {
        if (m_out.write(data, static_cast<qint64>(n)) != static_cast<qint64>(n))
            fail();
    }
    void commit() {
        if (!m_out.commit())
            fail();
    }

private:
    [[noreturn]] void fail() {
        throw BackupError(BackupFailure::Failed, m_text,
                          m_out.fileName() + QStringLiteral(": ") + m_out.errorString());
    }
    QSaveFile m_out;
    QString m_text;
};

// The umask, read without changing it (setting it back and forth would give another
// thread's new files the wrong modes meanwhile).
mode_t currentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
            if (line.startsWith("Umask:"))
                return static_cast<mode_t>(line.mid(6).trimmed().toUInt(nullptr, 8));
    return 022;
}

// Every database of the extracted tree must pass SQLite's quick check.
void verifyDatabase(const fs::path& file) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(db, &sqlite3_close);
    if (rc == SQLITE_OK)
        tabledb::detail::registerCollations(db);  // the indexes name the layer's collation
    sqlite3_stmt* stmt = nullptr;
    bool ok = rc == SQLITE_OK &&
              sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) == SQLITE_OK &&
              sqlite3_step(stmt) == SQLITE_ROW &&
              std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "ok") == 0;
    const QString why =
        QString::fromUtf8(stmt != nullptr && sqlite3_column_text(stmt, 0) != nullptr
                              ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                              : sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    if (!ok)
        throw BackupError(
            BackupFailure::Invalid, kCargar,
            QFile::decodeName(file.c_str()) + QStringLiteral(" fails its check: ") + why);
}

// The folder the archive is extracted into, beside the target; removed again unless
// it was exchanged with the target (and then it holds the old contents, removed too).
class Staging {
public:
    explicit Staging(const fs::path& target) {
        const fs::path parent = target.parent_path();
        std::string prefix(1, '.');  // appended piece by piece: GCC 12 misreads "." + s
        prefix += target.filename().string();
        prefix += ".restaurando-";
        // What a restore stopped by force left behind; nobody else writes there, since
        // restoring a store needs its control flag.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(parent, ec))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                fs::remove_all(entry.path(), ec);
        std::string pattern = (parent / (prefix + "XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw failed(QStringLiteral("La restauración no pudo completarse."),
                         QFile::decodeName(parent.c_str()));
        m_path = pattern;
    }
    ~Staging() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// A file comes out with the installation's modes, as the program makes its files
// (0666 less the umask), whatever bits the archive gives it; a database is also
// writable by the folder's group, as the table database makes it (stations of other
// users share a store folder through its group).
void writeMemberFile(zip_t* archive, const Member& m, const fs::path& file,
                     const std::function<void(std::size_t)>& advance) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    sa::win::UniqueFd fd(
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        throw failed(QStringLiteral("La restauración no pudo completarse."),
                     QFile::decodeName(file.c_str()));
    struct stat st {};
    if (file.filename() == tabledb::Database::kFileName && ::fstat(fd.get(), &st) == 0)
        ::fchmod(fd.get(), (st.st_mode & 07777) | 0660);
    readMember(archive, m, [&](const char* data, std::size_t n) {
        while (n > 0) {
            const ssize_t w = ::write(fd.get(), data, n);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                throw failed(QStringLiteral("La restauración no pudo completarse."),
                             QFile::decodeName(file.c_str()));
            data += w;
            n -= static_cast<std::size_t>(w);
            advance(static_cast<std::size_t>(w));
        }
    });
    if (::fdatasync(fd.get()) != 0 || fd.close() != 0)
        throw failed(QStringLiteral("La restauración no pudo completarse."),
                     QFile::decodeName(file.c_str()));
}

// The backups kept in the store folder (its Respaldo folder above all) are left out of
// every backup, so the archive cannot bring them back: they are linked into the new
// contents before these take the old ones' place (copied where the file system has
// no hard links), so that restoring a store never takes its backups away. A member
// of the archive of the same name wins. Nothing else of the old contents is kept:
// the lock sidecars and SQLite's side files belong to the old database.
void keepBackups(const fs::path& target, const fs::path& staging) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(target, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_symlink() || !it->is_regular_file())
            continue;
        const fs::path relative = it->path().lexically_relative(target);
        const std::string name = relative.filename().string();
        if (name.size() < 4 || QString::fromStdString(name.substr(name.size() - 4))
                                       .compare(QStringLiteral(".zip"), Qt::CaseInsensitive) != 0)
            continue;
        const fs::path kept = staging / relative;
        std::error_code copia;
        if (fs::exists(fs::symlink_status(kept, copia)))
            continue;
        fs::create_directories(kept.parent_path(), copia);
        if (::link(it->path().c_str(), kept.c_str()) == 0)
            continue;
        if (!fs::copy_file(it->path(), kept, copia))
            throw BackupError(BackupFailure::Failed,
                              QStringLiteral("La restauración no pudo completarse."),
                              QFile::decodeName(it->path().c_str()) + QStringLiteral(": ") +
                                  QString::fromStdString(copia.message()));
    }
    if (ec)
        throw BackupError(BackupFailure::Failed,
                          QStringLiteral("La restauración no pudo completarse."),
                          QFile::decodeName(target.c_str()) + QStringLiteral(": ") +
                              QString::fromStdString(ec.message()));
}

void syncFolder(const fs::path& folder) {
    const sa::win::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

}  // namespace

RegistryCopy IdentificaRespaldo(const QString& archive, const QString& workFolder,
                                const PasswordSource& password) {
    ZipHandle z = openArchive(archive);
    const std::vector<Member> members = checkedMembers(z.get(), archive);
    const Member* registry = registryMember(members);
    if (registry == nullptr)
        throw BackupError(BackupFailure::Invalid, QStringLiteral("El respaldo no es válido."));
    checkExpansion({registry}, registry, archive);
    if (!QDir().mkpath(workFolder))
        throw BackupError(BackupFailure::Failed,
                          QStringLiteral("No se pudo crear el directorio temporal."), workFolder);
    const QString cannotWrite =
        QStringLiteral("No se puede crear ") +
        QDir::toNativeSeparators(QDir(workFolder).filePath(QStringLiteral("Tiendas.dat")));
    requireFreeSpace(workFolder, registry->size, cannotWrite);
    settlePassword(z.get(), {*registry}, password);
    RegistryCopy copy;
    copy.file = QDir(workFolder).filePath(QStringLiteral("tiendas.dat"));
    {
        RegistryCopyFile out(copy.file, cannotWrite);
        readMember(z.get(), *registry,
                   [&](const char* data, std::size_t n) { out.write(data, n); });
        out.commit();
    }
    try {
        tabledb::Session session(QStringLiteral("Reinstalar"));
        tabledb::Database db = tabledb::Database::openFile(session, copy.file);
        tabledb::Table tiendas(db, QStringLiteral("TIENDAS"));
        tiendas.open();
        for (bool more = tiendas.first(); more && !tiendas.eof(); more = tiendas.next()) {
            if (!(tiendas.field(QStringLiteral("TRADUCIDO")).asString() > QStringLiteral("0")))
                continue;
            copy.key = static_cast<int>(tiendas.field(QStringLiteral("CVE_TIENDA")).asInteger());
            copy.name = tiendas.field(QStringLiteral("NOMBRE_TIENDA")).asString();
            copy.empty = false;
            break;
        }
    } catch (const sa::Error& e) {
        throw BackupError(BackupFailure::Invalid, QStringLiteral("El respaldo no es válido."),
                          QString::fromUtf8(e.what()));
    }
    return copy;
}

RestoreReport ExtraeRespaldo(tabledb::Session& session, const RestoreRequest& request,
                             const PasswordSource& password, const BackupProgress& progress) {
    (void)session;  // the restore opens no database: the target must be closed everywhere
    RestoreReport report;
    // A store folder is always absolute: an empty or relative one (a path of another
    // system) would resolve against the working folder, which is nobody's store.
    if (request.targetFolder.trimmed().isEmpty() || QDir::isRelativePath(request.targetFolder))
        throw BackupError(BackupFailure::Failed,
                          QStringLiteral("La restauración no pudo completarse."),
                          request.targetFolder + QStringLiteral(": no absolute target folder"));
    const fs::path target =
        fs::absolute(QFile::encodeName(QDir::cleanPath(request.targetFolder)).toStdString());
    const QString targetText = QFile::decodeName(target.c_str());
    std::error_code ec;
    const bool exists = fs::exists(fs::symlink_status(target, ec));
    if (exists && (fs::is_symlink(fs::symlink_status(target, ec)) || !fs::is_directory(target, ec)))
        throw BackupError(BackupFailure::Failed,
                          QStringLiteral("La restauración no pudo completarse."),
                          targetText + QStringLiteral(" is no folder"));
    const auto inUse = [&] {
        if (exists && tabledb::InUseMarker::isInUse(targetText))
            throw BackupError(BackupFailure::InUse, QStringLiteral("La tienda está en uso."),
                              targetText);
    };
    inUse();

    // Everything is checked before anything is written: the names, how far each
    // member expands, and the room the new contents take beside the target.
    ZipHandle z = openArchive(request.archive);
    const std::vector<Member> members = checkedMembers(z.get(), request.archive);
    const Member* registry = registryMember(members);
    std::vector<const Member*> all;
    zip_uint64_t contents = 0;
    for (const Member& m : members) {
        all.push_back(&m);
        if (&m != registry && !m.directory)
            contents += m.size;
    }
    const QString cannotRestore = QStringLiteral("La restauración no pudo completarse.");
    requireFreeSpace(QFile::decodeName(target.parent_path().c_str()), contents, cannotRestore);
    checkExpansion(all, registry, request.archive);
    settlePassword(z.get(), members, password);

    // The registry copy goes to its folder beside the restore, and replaces an earlier
    // one only once the restore is done.
    std::optional<RegistryCopyFile> registryCopy;
    if (!request.registryCopyFolder.isEmpty() && registry != nullptr) {
        if (!QDir().mkpath(request.registryCopyFolder))
            throw BackupError(BackupFailure::Failed,
                              QStringLiteral("No se pudo crear el directorio temporal."),
                              request.registryCopyFolder);
        report.registryCopy =
            QDir(request.registryCopyFolder).filePath(QStringLiteral("tiendas.dat"));
        const QString cannotWrite = QStringLiteral("No se puede crear ") + report.registryCopy;
        requireFreeSpace(request.registryCopyFolder, registry->size, cannotWrite);
        registryCopy.emplace(report.registryCopy, cannotWrite);
    }

    Staging staging(target);
    double total = 1;
    for (const Member& m : members)
        total += static_cast<double>(m.size);
    double done = 0;
    for (const Member& m : members) {
        const QString name = QString::fromStdString(m.path);
        if (progress && !progress(name, static_cast<int>(done * 100 / total)))
            throw BackupError(BackupFailure::Cancelled,
                              QStringLiteral("La restauración no pudo completarse."));
        if (&m == registry) {
            // Read through in any case: its CRC is checked with the rest.
            readMember(z.get(), m, [&](const char* data, std::size_t n) {
                if (registryCopy)
                    registryCopy->write(data, n);
            });
            done += static_cast<double>(m.size);
            continue;
        }
        const fs::path file = staging.path() / m.path;
        if (m.directory) {
            fs::create_directories(file, ec);
            if (ec)
                throw BackupError(BackupFailure::Failed,
                                  QStringLiteral("La restauración no pudo completarse."),
                                  QString::fromStdString(ec.message()));
            continue;
        }
        std::size_t sinceReport = 0;
        writeMemberFile(z.get(), m, file, [&](std::size_t n) {
            done += static_cast<double>(n);
            sinceReport += n;
            if (sinceReport >= (8u << 20) && progress) {
                sinceReport = 0;
                if (!progress(name, static_cast<int>(done * 100 / total)))
                    throw BackupError(BackupFailure::Cancelled,
                                      QStringLiteral("La restauración no pudo completarse."));
            }
        });
        report.extracted << name;
        if (file.filename() == tabledb::Database::kFileName)
            verifyDatabase(file);
    }
    if (exists)
        keepBackups(target, staging.path());
    // Folders of the tree are synced, so that after the exchange the files are there.
    for (auto it = fs::recursive_directory_iterator(staging.path(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory() && !it->is_symlink())
            syncFolder(it->path());
    syncFolder(staging.path());

    // The new folder takes the target's permissions (a store folder is shared by
    // the stations' group, setgid) before it takes its place.
    struct stat st;
    if (exists && ::stat(target.c_str(), &st) == 0) {
        ::chmod(staging.path().c_str(), st.st_mode & 07777);
        if (::chown(staging.path().c_str(), static_cast<uid_t>(-1), st.st_gid) != 0) {
            // Another group cannot be given: the folder keeps ours.
        }
    } else {
        mode_t mode = 0777 & ~currentUmask();
        if (::stat(target.parent_path().c_str(), &st) == 0 && (st.st_mode & S_ISGID))
            mode |= S_ISGID;
        ::chmod(staging.path().c_str(), mode);
    }

    if (progress && !progress(QString(), 100))
        throw BackupError(BackupFailure::Cancelled,
                          QStringLiteral("La restauración no pudo completarse."));
    inUse();
    if (exists) {
        if (::renameat2(AT_FDCWD, staging.path().c_str(), AT_FDCWD, target.c_str(),
                        RENAME_EXCHANGE) != 0) {
            if (errno != EINVAL && errno != ENOSYS)
                throw failed(QStringLiteral("La restauración no pudo completarse."), targetText);
            // A file system without the exchange (some network shares): the old folder
            // steps aside for the new one and comes back if the new one cannot enter.
            const fs::path aside = staging.path().string() + ".old";
            if (::rename(target.c_str(), aside.c_str()) != 0)
                throw failed(QStringLiteral("La restauración no pudo completarse."), targetText);
            if (::rename(staging.path().c_str(), target.c_str()) != 0) {
                const int error = errno;
                ::rename(aside.c_str(), target.c_str());
                errno = error;
                throw failed(QStringLiteral("La restauración no pudo completarse."), targetText);
            }
            fs::rename(aside, staging.path(), ec);
        }
        // The staging folder now holds the old contents; the Staging object removes them.
    } else if (::rename(staging.path().c_str(), target.c_str()) != 0) {
        throw failed(QStringLiteral("La restauración no pudo completarse."), targetText);
    }
    syncFolder(target.parent_path());

    if (registryCopy)
        registryCopy->commit();
    return report;
}

}  // namespace sa::storeadmin
