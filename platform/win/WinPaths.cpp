/*
 * Turns path text into the forms the file system and fixed-width fields need. The trailing-slash
 * and field-width helpers work on text alone and know only "/", so text with backslashes goes
 * through toSlashes first. The lookup without regard to case reads the disk, going down one
 * component at a time and comparing names through foldCase; resolveNoCase builds on it to give a
 * usable path even when nothing matches.
 */
#include "win/WinPaths.h"

#include "win/WinText.h"

#include <algorithm>
#include <vector>

namespace fs = std::filesystem;

namespace sa::win {

fs::path programDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

std::string toSlashes(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string withTrailingSlash(std::string_view path) {
    std::string out = withoutTrailingSlash(path);
    // The root "/" comes back still ending in "/" and gets no second one, while "a//" is cut to
    // "a" and then becomes "a/".
    if (!path.empty() && (out.empty() || out.back() != '/'))
        out += '/';
    return out;
}

std::string withoutTrailingSlash(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return std::string(path);
}

std::optional<fs::path> findNoCase(const fs::path& path) {
    std::error_code ec;
    if (path.empty())
        return std::nullopt;
    // symlink_status does not follow the last link, so a link whose target is gone still counts as
    // an existing entry.
    if (fs::exists(fs::symlink_status(path, ec)))
        return path;
    fs::path current = path.has_root_path() ? path.root_path() : fs::path();
    for (const fs::path& part : path.relative_path()) {
        if (part.empty() || part == ".") {
            continue;
        }
        fs::path exact = current / part;
        // A directory listing never yields "..", so that component is taken as it stands instead
        // of being searched for.
        if (part == ".." || fs::exists(fs::symlink_status(exact, ec))) {
            current = exact;
            continue;
        }
        std::string wanted = foldCase(part.string());
        std::vector<std::string> matches;
        fs::directory_iterator it(current.empty() ? fs::path(".") : current, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (foldCase(name) == wanted)
                matches.push_back(name);
        }
        if (matches.empty())
            return std::nullopt;
        // Listing order is unspecified, so the smallest name is taken: of "Tienda.ini" and
        // "TIENDA.INI" the second wins, because "I" (0x49) sorts before "i" (0x69).
        current /= *std::min_element(matches.begin(), matches.end());
    }
    return current;
}

fs::path resolveNoCase(const fs::path& path) {
    if (auto found = findNoCase(path))
        return *found;
    if (path.has_parent_path() && path.has_filename())
        if (auto folder = findNoCase(path.parent_path()))
            return *folder / path.filename();
    return path;
}

bool fitsPathField(std::string_view path, std::size_t width) {
    // "/srv" needs 4 bytes, the NUL and the added "/", so 6; "/srv/" needs 6 as well.
    std::size_t needed = path.size() + 1;  // NUL
    if (path.empty() || path.back() != '/')
        ++needed;
    return needed <= width;
}

}  // namespace sa::win
