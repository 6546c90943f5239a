/*
 * Opens ZIP archives through libzip, checks them before a reader extracts anything, and tells the
 * writer which store files to leave out. A reader gets a handle from openArchive and a list from
 * checkedMembers; the later checks take the paths in that list as already normalised.
 * registryMember returns a pointer into the list and checkExpansion recognises the registry copy
 * by that same pointer, so the list must stay in place while they are used. settlePassword leaves
 * its result in the handle as the default password, so it must run before encrypted members are
 * opened without one. Refusals are thrown as BackupError.
 */
#include "respaldo/ZipRespaldo.h"

#include "tabledb/Database.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>

namespace sa::storeadmin::respaldo_detail {
namespace {

std::string upper(std::string text) {
    // The parameter is unsigned char because toupper is undefined for negative values, which the
    // bytes of a UTF-8 letter are where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool endsWith(const std::string& text, const std::string& end) {
    // The size test comes first: without it the subtraction would wrap for a text shorter than the
    // ending.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A member's name as a file system that ignores case sees it.
std::string folded(const std::string& path) {
    return QString::fromUtf8(path.c_str()).toCaseFolded().toStdString();
}

BackupError invalid(const QString& archive, const QString& why) {
    return BackupError(BackupFailure::Invalid, QStringLiteral("Error al cargar el respaldo."),
                       archive + QStringLiteral(": ") + why);
}

}  // namespace

QString zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text is copied into the QString before zip_error_fini, because the string belongs to the
    // error object.
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// Judges the last path part, so the rules hold in subfolders too: "Imagenes/fotos.ZIP" is left
// out. Only the registry copy's name depends on the place: "TIENDAS.DAT" is left out at the top,
// but "Envio/Tiendas.DAT" is kept. The length test asks for at least one character between the
// leading dot and ".lock".
bool isLeftOut(const std::string& relative) {
    const auto slash = relative.rfind('/');
    const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    const std::string big = upper(name);
    if (endsWith(big, ".LCK") || endsWith(big, ".NET") || endsWith(big, ".ZIP"))
        return true;
    // The lock sidecars (the tables' and the ".<file>.lock" of a file saved by
    // rename) and SQLite's own files belong to the live store only.
    if (name == "tablas.locks" ||
        (name.size() > 6 && name.front() == '.' && endsWith(name, ".lock")) ||
        endsWith(name, "-journal") || endsWith(name, "-wal") || endsWith(name, "-shm"))
        return true;
    // The registry copy of the archive replaces a file of that name at the top.
    return slash == std::string::npos && big == upper(kMiembroRegistro);
}

ZipHandle openArchive(const QString& archive) {
    int code = 0;
    // ZIP_CHECKCONS makes libzip compare the local headers with the central directory, so an
    // archive whose two descriptions disagree is refused here.
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (z == nullptr)
        throw invalid(archive, zipErrorText(code));
    return ZipHandle(z);
}

std::vector<Member> checkedMembers(zip_t* archive, const QString& name) {
    std::vector<Member> members;
    // Names compared without regard to case: two members that differ only in case
    // would be one file on a share that ignores case, and which one the store then
    // reads would depend on the order of extraction.
    std::set<std::string> seen;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        // A name is UTF-8 when the entry's language flag says so, else code page 437, as
        // the ZIP format has it (old archivers write the console's code page); libzip
        // hands it over as UTF-8 either way.
        if (zip_stat_index(archive, index, ZIP_FL_ENC_STRICT, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME))
            throw invalid(name, QStringLiteral("unreadable entry %1").arg(i));
        std::string raw = st.name;
        const QString shown = QString::fromUtf8(raw.c_str());
        if (raw.empty())
            throw invalid(name, QStringLiteral("empty member name"));
        // Backslashes become separators before any test, so that "..\fuera.txt" splits into ".."
        // and "fuera.txt", and "\raiz.txt" is seen as absolute.
        std::replace(raw.begin(), raw.end(), '\\', '/');
        if (raw.front() == '/' || (raw.size() >= 2 && raw[1] == ':'))
            throw invalid(name, QStringLiteral("absolute member ") + shown);
        Member m;
        m.index = index;
        // Read from the raw name, because the loop below drops the trailing slash.
        m.directory = raw.back() == '/';
        std::string path;
        std::size_t start = 0;
        // Rebuilds the path from its useful parts: "./ok.txt" becomes "ok.txt". The <= lets the
        // empty part after a trailing slash be visited and dropped. A ".." is refused wherever it
        // stands, even in "a/../b", rather than resolved.
        while (start <= raw.size()) {
            auto end = raw.find('/', start);
            if (end == std::string::npos)
                end = raw.size();
            const std::string part = raw.substr(start, end - start);
            if (part == "..")
                throw invalid(name, QStringLiteral("member outside the folder ") + shown);
            if (!part.empty() && part != ".")
                path += (path.empty() ? "" : "/") + part;
            start = end + 1;
        }
        if (path.empty()) {
            if (m.directory)
                continue;  // "./" says nothing
            throw invalid(name, QStringLiteral("member without a name ") + shown);
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // The high 16 bits hold a Unix mode only when the entry says it was made on Unix. A mode
        // without file type bits (type 0) is accepted.
        if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            const unsigned mode = attributes >> 16;
            const unsigned type = mode & S_IFMT;
            if (type == S_IFLNK)
                throw invalid(name, QStringLiteral("link member ") + shown);
            if (type != 0 && type != S_IFREG && type != S_IFDIR)
                throw invalid(name, QStringLiteral("special file member ") + shown);
            // The permission bits are not taken: an extracted file gets the
            // installation's modes, never the archive's.
            if (type == S_IFDIR)
                m.directory = true;
        }
        // Folders are entered too, so a file "a" and a folder "a/" collide, as does a folder
        // listed twice.
        if (!seen.insert(folded(path)).second)
            throw invalid(name, QStringLiteral("member twice ") + shown);
        m.path = path;
        m.encrypted =
            (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        m.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        m.compressed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        members.push_back(std::move(m));
    }
    // A file may not stand where another member needs a folder.
    for (const Member& m : members) {
        if (m.directory)
            continue;
        // The second pass needs the complete set, since the folder's member may come after the
        // file. With "ok.txt" and "Ok.txt/dentro.txt", the search for "ok.txt/" lands on
        // "ok.txt/dentro.txt", which has that prefix. The slash keeps "ok.txt2" from matching.
        const std::string folder = folded(m.path) + "/";
        const auto it = seen.lower_bound(folder);
        if (it != seen.end() && it->compare(0, folder.size(), folder) == 0)
            throw invalid(name, QStringLiteral("member both file and folder ") +
                                    QString::fromStdString(m.path));
    }
    return members;
}

const Member* registryMember(const std::vector<Member>& members) {
    const std::string wanted = upper(kMiembroRegistro);
    for (const Member& m : members)
        if (!m.directory && upper(m.path) == wanted)
            return &m;
    return nullptr;
}

void checkExpansion(const std::vector<const Member*>& members, const Member* registry,
                    const QString& name) {
    for (const Member* m : members) {
        if (m->directory)
            continue;
        const QString shown = QString::fromStdString(m->path);
        // Compares addresses, so `registry` must point to the same Member object as the entry in
        // `members`.
        const zip_uint64_t bound = m == registry ? kMaxRegistryBytes : kMaxMemberBytes;
        if (m->size > bound)
            throw invalid(name, QStringLiteral("member %1 expands to %2 bytes, more than %3")
                                    .arg(shown)
                                    .arg(m->size)
                                    .arg(bound));
        const auto slash = m->path.rfind('/');
        const bool database = m->path.compare(slash == std::string::npos ? 0 : slash + 1,
                                              std::string::npos, tabledb::Database::kFileName) == 0;
        // The quotient is rounded down, so a member is refused from 201 times upwards. The max
        // keeps a stored size of 0 from dividing by zero.
        if (!database && m->size > kExpansionFloor &&
            m->size / std::max<zip_uint64_t>(m->compressed, 1) > kMaxExpansion)
            throw invalid(name, QStringLiteral("member %1 expands %2 times")
                                    .arg(shown)
                                    .arg(m->size / std::max<zip_uint64_t>(m->compressed, 1)));
    }
}

void requireFreeSpace(const QString& folder, zip_uint64_t bytes, const QString& text) {
    // Room for the files and for the file system's own blocks beside them.
    const zip_uint64_t needed = bytes + bytes / 64 + (zip_uint64_t(8) << 20);
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        throw BackupError(BackupFailure::Failed, text,
                          folder + QStringLiteral(": ") + QString::fromUtf8(std::strerror(errno)));
    // f_bavail counts the blocks open to ordinary users, without those reserved for root, in units
    // of f_frsize.
    const zip_uint64_t free = static_cast<zip_uint64_t>(st.f_bavail) * st.f_frsize;
    if (free < needed)
        throw BackupError(
            BackupFailure::Failed, text,
            QStringLiteral("%1: %2 bytes free, %3 needed").arg(folder).arg(free).arg(needed));
}

void settlePassword(zip_t* archive, const std::vector<Member>& members,
                    const PasswordSource& source) {
    // Only the first encrypted file is tried; its password then serves the whole archive.
    const auto first = std::find_if(members.begin(), members.end(),
                                    [](const Member& m) { return m.encrypted && !m.directory; });
    if (first == members.end())
        return;
    for (int attempt = 0; attempt < kPasswordAttempts; ++attempt) {
        // An empty source counts as a cancelled request.
        const std::optional<QString> password = source ? source(attempt) : std::nullopt;
        if (!password)
            throw BackupError(
                BackupFailure::NoPassword,
                QStringLiteral("Es necesario introducir la contraseña para extraer el respaldo."));
        const QByteArray bytes = password->toUtf8();
        ZipFileHandle file(zip_fopen_index_encrypted(archive, first->index, 0, bytes.constData()));
        if (file) {
            zip_set_default_password(archive, bytes.constData());
            return;
        }
        // The code is read before the error is cleared for the next attempt. Anything but a wrong
        // password ends the loop, since asking again could not help.
        const int code = zip_error_code_zip(zip_get_error(archive));
        zip_error_clear(archive);
        if (code != ZIP_ER_WRONGPASSWD)
            throw BackupError(BackupFailure::Invalid,
                              QStringLiteral("Error al cargar el respaldo."), zipErrorText(code));
    }
    throw BackupError(BackupFailure::WrongPassword, QStringLiteral("Contraseña incorrecto."));
}

}  // namespace sa::storeadmin::respaldo_detail
