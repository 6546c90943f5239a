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
    zip_uint64_t size = 0;
    unsigned mode = 0;  // permission bits from the external attributes, 0 when none
};

// Opens an archive for reading; BackupError(Invalid) "Error al cargar el respaldo."
// when it is missing or no ZIP.
ZipHandle openArchive(const QString& archive);
// Every member, checked (Respaldo.h); one unsafe name refuses the archive with
// BackupError(Invalid).
std::vector<Member> checkedMembers(zip_t* archive, const QString& name);
// The member Tiendas.DAT at the top (any case), or nullptr.
const Member* registryMember(const std::vector<Member>& members);
// Asks `source` for the password until the first encrypted member opens with it and
// makes it the archive's default password. Nothing when no member is encrypted.
void settlePassword(zip_t* archive, const std::vector<Member>& members,
                    const PasswordSource& source);

}  // namespace sa::storeadmin::respaldo_detail
