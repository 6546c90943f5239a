/*
 * Builds a store's backup as a zip archive, and reads back the comment, member list and encryption
 * state of an existing one. A backup first gathers its sources, with databases replaced by
 * snapshots in a temporary folder, then queues them in libzip, and the data is read and written
 * only when the archive is closed. Progress and cancel callbacks share one state object during
 * that close. A file that cannot be read is reported and skipped, while a failure of the archive
 * itself or a cancel throws BackupError.
 */
#include "respaldo/Respaldo.h"

#include "respaldo/ZipRespaldo.h"
#include "tabledb/TableDb.h"
#include "win/UniqueFd.h"
#include "zip/ZipArchive.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace sa::storeadmin {

using namespace respaldo_detail;

// The failure kind travels beside the text so that a caller can tell a cancel from a real error.
BackupError::BackupError(BackupFailure failure, const QString& text, const QString& detail)
    : sa::UserError(text.toStdString(), std::nullopt, detail.toStdString()), m_failure(failure) {}

namespace {

// The date in the short format of the program's locale (the system's, Spanish where
// the system names no language) with `separator` between its parts.
QString shortDate(const QDate& date, QChar separator) {
    // Each character that is not a letter or digit is replaced one for one, so 31/12/2024 with '_'
    // becomes 31_12_2024. This keeps slashes out of file names.
    QString text = QLocale().toString(date, QLocale::ShortFormat);
    for (QChar& c : text)
        if (!c.isLetterOrNumber())
            c = separator;
    return text;
}

// A consistent copy of the database of `folder` in `file`, as one commit left it
// whatever other stations write meanwhile.
void snapshot(tabledb::Session& session, const QString& folder, const QString& file) {
    try {
        tabledb::Database(session, folder).snapshotTo(file);
    } catch (const tabledb::Error& e) {
        throw BackupError(BackupFailure::Failed, QStringLiteral("Error al crear el respaldo."),
                          QString::fromUtf8(e.what()));
    }
}

// The registry copy: the TIENDAS table with only the store's own row, vacuumed so
// that no other store's row stays in the file's free pages.
bool registryCopy(tabledb::Session& session, tabledb::Database& registry, int key,
                  const QString& file) {
    try {
        registry.exportTable(QStringLiteral("TIENDAS"), file);
        tabledb::Database copy = tabledb::Database::openFile(session, file, false);
        // The NULL test is needed because in SQL a comparison with NULL is not true, so a row
        // without a key would survive the first condition.
        tabledb::Query remove(copy, QStringLiteral("DELETE FROM TIENDAS WHERE CVE_TIENDA <> :k "
                                                   "OR CVE_TIENDA IS NULL"));
        remove.bind(QStringLiteral("k"), key);
        remove.exec();
        tabledb::Query(copy, QStringLiteral("VACUUM")).exec();
        return true;
    } catch (const sa::Error&) {
        // A half-made copy may still hold other stores' rows, so it is removed; the backup then
        // goes on without a registry copy.
        QFile::remove(file);
        return false;
    }
}

// One archive member: the name it gets inside the zip and the file its bytes come from. The two
// differ for databases, whose bytes come from a snapshot.
struct Source {
    std::string member;
    QString file;
    zip_uint64_t size = 0;
};

// Progress and cancel requests of libzip while it writes the archive.
struct WriteState {
    // Both pointers refer to objects owned by BackupStore, which must stay alive and unchanged
    // until zip_close returns. Entry i of ends belongs to entry i of sources.
    const BackupProgress* progress = nullptr;
    const std::vector<Source>* sources = nullptr;
    std::vector<double> ends;  // fraction of the work done when each member is written
    bool cancelled = false;
};

// Once a cancel is recorded, the caller's function is not asked again. The percentage is
// truncated, so 0.999 shows as 99; the final 100 comes from BackupStore.
void onProgress(zip_t*, double done, void* data) {
    auto* state = static_cast<WriteState*>(data);
    if (state->cancelled || !*state->progress)
        return;
    // Finds the first member whose end is not below done. With ends 0.25 and 1.0, a done of 0.5
    // gives the second member at 50. The min keeps a value past the last end on the last member.
    const auto it = std::lower_bound(state->ends.begin(), state->ends.end(), done);
    const std::size_t i =
        std::min<std::size_t>(it - state->ends.begin(), state->sources->size() - 1);
    if (!(*state->progress)(QString::fromStdString((*state->sources)[i].member),
                            static_cast<int>(done * 100)))
        state->cancelled = true;
}

// libzip polls this while closing; a nonzero answer makes zip_close fail without producing the
// archive.
int onCancel(zip_t*, void* data) {
    return static_cast<WriteState*>(data)->cancelled ? 1 : 0;
}

// Tries a real open, because libzip opens queued files only while closing, where one unreadable
// file would fail the whole archive.
bool readable(const QString& file) {
    const sa::win::UniqueFd fd(::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC));
    return fd.get() >= 0;
}

}  // namespace

QString BackupComment(int key, const QString& name, const QString& folder, const QDate& date) {
    // Qt numbers days from Monday = 1 to Sunday = 7, so the modulo turns Sunday into index 0 and
    // leaves Wednesday at 3, "Miercoles".
    static const char* const kDias[] = {"Domingo", "Lunes",   "Martes", "Miercoles",
                                        "Jueves",  "Viernes", "Sabado"};
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("Fecha de respaldo : ") +
           QString::fromLatin1(kDias[date.dayOfWeek() % 7]) + QLatin1Char(' ') +
           shortDate(date, QLatin1Char('/')) + QStringLiteral(" , ") + crlf +
           QStringLiteral("Respaldo de las tablas de : ") + crlf +
           QStringLiteral("Clave de Tienda = ") + QString::number(key) + QStringLiteral(" , ") +
           crlf + QStringLiteral("Nombre de la Tienda = ") + name + QStringLiteral(" , ") + crlf +
           QStringLiteral("Ruta de la Tienda = ") + folder + QStringLiteral(" .");
}

// Key 7 on 31/12/2024 gives Tienda_7_31_12_2024.zip where the locale writes the date that way; the
// order of the parts follows the locale.
QString DefaultBackupFileName(int key, const QDate& date) {
    return QStringLiteral("Tienda_") + QString::number(key) + QLatin1Char('_') +
           shortDate(date, QLatin1Char('_')) + QStringLiteral(".zip");
}

QString BackupFolder(const QString& storeFolder) {
    const QString folder = QDir(storeFolder).filePath(QString::fromLatin1(kCarpetaRespaldo));
    // mkpath also succeeds when the folder already exists, so repeated calls are harmless.
    if (!QDir().mkpath(folder))
        throw BackupError(BackupFailure::Failed, QStringLiteral("No puedo crear el directorio ") +
                                                     QDir::toNativeSeparators(storeFolder) +
                                                     QDir::separator() +
                                                     QString::fromLatin1(kCarpetaRespaldo));
    return folder;
}

BackupReport BackupStore(tabledb::Session& session, tabledb::Database& registry,
                         const BackupRequest& request, const BackupProgress& progress) {
    BackupReport report;
    // Holds the registry copy and the snapshots. It must outlive zip_close, which reads them, and
    // it is deleted when the function is left, by return or by exception.
    QTemporaryDir work(QDir::temp().filePath(QStringLiteral("respaldo-XXXXXX")));
    if (!work.isValid())
        throw BackupError(BackupFailure::Failed, QStringLiteral("Error al crear el respaldo."),
                          QStringLiteral("no temporary folder: ") + work.errorString());

    // What goes in: the registry copy first, then the store's files in name order.
    std::vector<Source> sources;
    const QString copy = work.filePath(QString::fromLatin1(kMiembroRegistro));
    // A failed registry copy does not stop the backup; it shows only in report.registryCopy and is
    // not listed in report.failed.
    if (registryCopy(session, registry, request.storeKey, copy)) {
        sources.push_back({kMiembroRegistro, copy, 0});
        report.registryCopy = true;
    }
    const fs::path root = QFile::encodeName(request.storeFolder).toStdString();
    std::vector<std::string> files;
    std::error_code ec;
    // The error_code overloads end the walk instead of throwing. Permission errors are not
    // skipped, so a subfolder that cannot be opened sets ec as well.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it->is_symlink() || !it->is_regular_file())
            continue;  // links are never followed nor stored
        // Paths relative to the store folder, with forward slashes, serve both as the filter's
        // input and as member names: root/a/b.dat becomes a/b.dat.
        const std::string relative = it->path().lexically_relative(root).generic_string();
        if (!isLeftOut(relative))
            files.push_back(relative);
    }
    // Checked after the loop so that a list cut short by an error is not taken for the full one.
    if (ec)
        throw BackupError(
            BackupFailure::Failed, QStringLiteral("Error al crear el respaldo."),
            request.storeFolder + QStringLiteral(": ") + QString::fromStdString(ec.message()));
    // Directory iteration has no defined order; sorting by bytes makes the member order
    // repeatable.
    std::sort(files.begin(), files.end());
    int snapshots = 0;
    for (const std::string& relative : files) {
        const QString file = QFile::decodeName((root / relative).c_str());
        const QString member = QString::fromStdString(relative);
        // Stands outside the try block below, so that a cancel ends the backup rather than
        // counting as one failed file.
        if (progress && !progress(member, 0))
            throw BackupError(BackupFailure::Cancelled, QStringLiteral("Respaldo cancelado."));
        QString stored = file;
        // A database may be in use, so its snapshot is stored under the original member name. The
        // counter keeps snapshots from different subfolders apart.
        if (fs::path(relative).filename() == tabledb::Database::kFileName) {
            stored = work.filePath(QStringLiteral("snapshot-%1.sqlite").arg(++snapshots));
            try {
                snapshot(session, QFileInfo(file).absolutePath(), stored);
            } catch (const sa::Error&) {
                report.failed << member;
                continue;
            }
        } else if (!readable(file)) {
            report.failed << member;
            continue;
        }
        sources.push_back({relative, stored, 0});
    }

    int code = 0;
    const QByteArray target = QFile::encodeName(request.archive);
    // ZIP_TRUNCATE ignores what an existing file at this path holds; the new content is written at
    // zip_close.
    ZipHandle archive(zip_open(target.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive)
        throw BackupError(BackupFailure::Failed, QStringLiteral("Error al crear el respaldo."),
                          request.archive + QStringLiteral(": ") + zipErrorText(code));
    const QByteArray comment =
        BackupComment(request.storeKey, request.storeName, request.storeFolder, request.date)
            .toUtf8();
    zip_set_archive_comment(archive.get(), comment.constData(),
                            static_cast<zip_uint16_t>(comment.size()));
    const QByteArray password = request.password.toUtf8();
    WriteState state;
    state.progress = &progress;
    state.sources = &sources;
    double total = 0;
    for (Source& s : sources) {
        // Sizes are taken here, once the snapshots exist, and serve only to weigh progress.
        s.size = static_cast<zip_uint64_t>(QFileInfo(s.file).size());
        // The extra 1 gives empty files some weight and keeps the total above zero. Sizes 99 and
        // 299 weigh 100 and 300 of 400, so their ends are 0.25 and 1.0.
        total += static_cast<double>(s.size) + 1;
    }
    double done = 0;
    for (const Source& s : sources) {
        done += static_cast<double>(s.size) + 1;
        state.ends.push_back(done / total);
        zip_source_t* source =
            zip_source_file(archive.get(), QFile::encodeName(s.file).constData(), 0, -1);
        // On success the archive owns the source; on failure it is still ours and has to be freed.
        // With ZIP_FL_OVERWRITE, a repeated member name replaces the earlier entry instead of
        // failing.
        const zip_int64_t index = source == nullptr
                                      ? -1
                                      : zip_file_add(archive.get(), s.member.c_str(), source,
                                                     ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            if (source != nullptr)
                zip_source_free(source);
            throw BackupError(BackupFailure::Failed, QStringLiteral("Error al crear el respaldo."),
                              QString::fromStdString(s.member) + QStringLiteral(": ") +
                                  QString::fromUtf8(zip_strerror(archive.get())));
        }
        const auto i = static_cast<zip_uint64_t>(index);
        zip_set_file_compression(archive.get(), i, ZIP_CM_DEFLATE, 6);
        // An empty password means no encryption. Otherwise only the file contents are encrypted:
        // member names and the archive comment stay readable without the password.
        if (!password.isEmpty() &&
            zip_file_set_encryption(archive.get(), i, ZIP_EM_AES_256, password.constData()) != 0)
            throw BackupError(BackupFailure::Failed, QStringLiteral("Error al crear el respaldo."),
                              QString::fromUtf8(zip_strerror(archive.get())));
        // Filled before any data is written; it holds true for the caller because a failed close
        // throws and the report is never returned.
        report.stored << QString::fromStdString(s.member);
    }
    // The first number is the smallest advance, half a percent, between two progress calls. No
    // cleanup function is passed because state lives on this stack frame.
    zip_register_progress_callback_with_state(archive.get(), 0.005, &onProgress, nullptr, &state);
    zip_register_cancel_callback_with_state(archive.get(), &onCancel, nullptr, &state);
    // All reading, compressing and writing happens here. A cancel also makes the call fail, so the
    // flag is tested first to tell it from an error.
    if (zip_close(archive.get()) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(archive.get()));
        if (state.cancelled)
            throw BackupError(BackupFailure::Cancelled, QStringLiteral("Respaldo cancelado."));
        throw BackupError(BackupFailure::Failed, QStringLiteral("Error al crear el respaldo."),
                          request.archive + QStringLiteral(": ") + why);
    }
    // A successful zip_close has already freed the handle, so the wrapper must give it up or it
    // would be disposed of twice. After a failed close the wrapper keeps it.
    archive.release();  // closed: the archive is written
    // The return value is ignored, since the archive is complete and can no longer be cancelled.
    if (progress)
        progress(QString(), 100);
    return report;
}

// Needs no password, since it reads only the comment and the directory of the archive.
BackupContents InspectBackup(const QString& archive) {
    ZipHandle z = openArchive(archive);
    BackupContents contents;
    int length = 0;
    if (const char* comment = zip_get_archive_comment(z.get(), &length, ZIP_FL_ENC_GUESS))
        contents.comment = QString::fromUtf8(comment, length);
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // An entry without readable details is left out of the member list, which can then be
        // shorter than the entry count.
        if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0)
            continue;
        const QString name = QString::fromUtf8(st.name);
        contents.members << name;
        // libzip fills a field only when its valid bit is set, so the bit is tested first. One
        // encrypted member is enough to mark the whole archive.
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            contents.encrypted = true;
        if (name.compare(QString::fromLatin1(kMiembroRegistro), Qt::CaseInsensitive) == 0)
            contents.hasRegistryCopy = true;
    }
    return contents;
}

// Returns -1 for an archive that cannot be read, which keeps it distinct from 0 for one without
// members.
int BackupMemberCount(const QString& archive) {
    try {
        return static_cast<int>(
            sa::zip::ZipReader(QFile::encodeName(archive).toStdString()).names().size());
    } catch (const sa::Error&) {
        return -1;
    }
}

}  // namespace sa::storeadmin
