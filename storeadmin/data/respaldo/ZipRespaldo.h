#pragma once
// Internal to the respaldo module: the libzip handles and the checks shared by the
// backup writer and the readers (Respaldo.h describes the archive layout).

#include "respaldo/Respaldo.h"

#include <zip.h>

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace sa::storeadmin::respaldo_detail {

struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileClose>;

// libzip's text for an error code.
QString zipErrorText(int code);

// True for the files a backup leaves out, by their path relative to the store
// folder ("/" separators).
bool isLeftOut(const std::string& relative);

// A member of an archive being read, with its name made safe.
struct Member {
    zip_uint64_t index = 0;
    std::string path;  // relative, "/" separators, no "." or ".." parts
    bool directory = false;
    bool encrypted = false;
    zip_uint64_t size = 0;        // expanded, as the directory gives it
    zip_uint64_t compressed = 0;  // as stored
};

// How far a member may expand. The registry copy holds one row of one table; the
// store's files are far below the general bound. Above a mebibyte, a member may not
// expand more than kMaxExpansion times, except a database: its free pages are zeros
// (SQLite erases what it deletes) and deflate without end; a database is checked by
// SQLite once extracted instead. Whatever the directory says, reading a member
// stops as soon as it gives more bytes than its expanded size.
inline constexpr zip_uint64_t kMaxRegistryBytes = zip_uint64_t(16) << 20;
inline constexpr zip_uint64_t kMaxMemberBytes = zip_uint64_t(16) << 30;
inline constexpr zip_uint64_t kMaxExpansion = 200;
inline constexpr zip_uint64_t kExpansionFloor = zip_uint64_t(1) << 20;

// Opens an archive for reading; BackupError(Invalid) "Error al cargar el respaldo."
// when it is missing or no ZIP.
ZipHandle openArchive(const QString& archive);
// Every member, checked (Respaldo.h); one unsafe name refuses the archive with
// BackupError(Invalid).
std::vector<Member> checkedMembers(zip_t* archive, const QString& name);
// The member Tiendas.DAT at the top (any case), or nullptr.
const Member* registryMember(const std::vector<Member>& members);
// Refuses the archive with BackupError(Invalid) when one of `members` expands past
// its bound (above); `registry` is the registry copy, or nullptr.
void checkExpansion(const std::vector<const Member*>& members, const Member* registry,
                    const QString& name);
// Fails with BackupError(Failed, `text`) unless the file system of `folder` has
// `bytes` free for this user, and some room to spare.
void requireFreeSpace(const QString& folder, zip_uint64_t bytes, const QString& text);
// Asks `source` for the password until the first encrypted member opens with it and
// makes it the archive's default password. Nothing when no member is encrypted.
void settlePassword(zip_t* archive, const std::vector<Member>& members,
                    const PasswordSource& source);

}  // namespace sa::storeadmin::respaldo_detail
