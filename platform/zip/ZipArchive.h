#pragma once
// ZIP archives through libzip: a reader that lists an archive's members and extracts
// one named member into a folder, and a writer of a whole archive from files.
//
// Extraction is safe by construction: the member is asked for by name, and only a
// plain file name qualifies (no "/", "\", no "." or "..", not empty), so nothing lands
// outside the folder given. The member is read whole, written to a temporary file in
// the folder (".<name>.XXXXXX", created exclusively), flushed and renamed over
// "<folder>/<name>": a reader of that name sees the old file or the new one, never a
// half-written one. The rename replaces the directory entry itself, so a symbolic
// or hard link standing there is replaced, never written through.
//
// The writer stores the members under the names given, compressed with deflate, into
// a temporary file beside the archive and renames it into place when complete.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/Error.h"

struct zip;  // libzip's archive

namespace sa::zip {

// A failure of the archive or of a file written from it; the text names the file.
class Error : public sa::Error {
public:
    using sa::Error::Error;
};

// True for a name that extraction accepts (see above).
bool isPlainFileName(std::string_view name);

class ZipReader {
public:
    // Opens the archive for reading; throws Error when it is missing or no ZIP.
    explicit ZipReader(const std::filesystem::path& archive);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // The members' names, in the archive's order.
    std::vector<std::string> names() const;
    bool contains(std::string_view name) const;
    // Extracts the member `name` (a plain file name) as `folder / name` with the given
    // permission bits. Throws Error when the name is not plain, the member is missing
    // or damaged, or the file cannot be written (the old file then stays).
    void extract(std::string_view name, const std::filesystem::path& folder,
                 std::filesystem::perms permissions = std::filesystem::perms(0644)) const;

private:
    std::filesystem::path m_path;
    ::zip* m_archive = nullptr;
};

// Writes an archive of the files given, each as (member name, source file). Throws
// Error when a source cannot be read or the archive cannot be written; an archive
// already there then stays as it was.
void writeZip(const std::filesystem::path& archive,
              const std::vector<std::pair<std::string, std::filesystem::path>>& members);

}  // namespace sa::zip
