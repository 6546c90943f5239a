/*
 * Goes through the shared folders that exist, each root first and then what lies under it, and
 * adds the group bits a folder or regular file lacks. share() settles one path and tells whether
 * its mode changed, which gives the walk its count; a run that changes nothing reports nothing. A
 * failure ends the step with an InstallError, and modes changed before it stay changed.
 */
#include "mkinstall/SharingStep.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace sa::install {
namespace {

constexpr mode_t kFolderBits = S_ISGID | S_IRWXG;
constexpr mode_t kFileBits = S_IRGRP | S_IWGRP;

// Adds the group bits that `path`'s kind calls for; true when its mode changed.
bool share(const fs::path& path) {
    struct stat st {};
    // lstat reads a link itself, so a link matches neither kind below and keeps bits at 0.
    if (::lstat(path.c_str(), &st) != 0)
        throw InstallError("cannot read the mode of " + path.string() + ": " +
                           std::strerror(errno));
    mode_t bits = 0;
    if (S_ISDIR(st.st_mode))
        bits = kFolderBits;
    else if (S_ISREG(st.st_mode))
        bits = kFileBits;
    const mode_t mode = st.st_mode & 07777;
    // A folder at 0755 lacks setgid and group write and becomes 02775; a file at 0644 becomes
    // 0664, and one already at 0664 is not touched.
    if (bits == 0 || (mode & bits) == bits)
        return false;
    if (::chmod(path.c_str(), mode | bits) != 0)
        throw InstallError("cannot share " + path.string() +
                           " with its group: " + std::strerror(errno));
    return true;
}

}  // namespace

void shareFolders(const Options& o, Report& report) {
    int changed = 0;
    for (const char* shared : kSharedFolders) {
        const fs::path root = o.target / shared;
        if (fs::is_symlink(root) || !fs::is_directory(root))
            continue;
        changed += share(root) ? 1 : 0;
        std::error_code ec;
        // The iterator follows no link to a folder; a link itself is left alone.
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            changed += share(it->path()) ? 1 : 0;
        if (ec)
            throw InstallError("cannot walk " + root.string() + ": " + ec.message());
    }
    if (changed > 0)
        report.lines.push_back("bin/Tiendas, erp/datos01, web/: " + std::to_string(changed) +
                               " folders and files shared with their group (setgid, g+rw)");
}

}  // namespace sa::install
