#pragma once
// Path helpers that stand in for the Windows forms of a path.
//
// - The program folder is the folder of the running executable (/proc/self/exe).
// - A path that is stored or received (settings, records, messages) may carry "\"
//   separators; it is normalised to "/" when read. Where code appends or tests a
//   trailing separator, it uses "/".
// - A file name that different parts of the system spell in different cases
//   ("Tienda.ini", "TIENDA.INI") is resolved without regard to case by one helper, so
//   all of them reach the one file that exists.
// - A fixed-width path field holds the path, its trailing "/" and a NUL; the check
//   says whether they fit, and the caller raises its own error when they do not.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sa::win {

// The folder of the running executable.
std::filesystem::path programDir();

// `path` with every "\" turned into "/".
std::string toSlashes(std::string_view path);
// `path` ending in exactly one "/" (an empty path stays empty).
std::string withTrailingSlash(std::string_view path);
// `path` without trailing "/" (the root "/" stays).
std::string withoutTrailingSlash(std::string_view path);

// The existing entry whose path matches `path` component by component without regard
// to case. A component spelt exactly as on disk wins; among several entries that
// differ only in case, the first in byte order. Nothing when no such entry exists.
std::optional<std::filesystem::path> findNoCase(const std::filesystem::path& path);
// The path to use for a file spelt in several cases: the existing entry when one
// matches, else `path` with its folder resolved when the folder exists, else `path`.
std::filesystem::path resolveNoCase(const std::filesystem::path& path);

// Whether `path` (bytes as they will be stored), a trailing "/" unless it has one,
// and a terminating NUL fit in a field of `width` bytes.
bool fitsPathField(std::string_view path, std::size_t width);

}  // namespace sa::win
