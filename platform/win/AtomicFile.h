#pragma once
// Whole-file reads and atomic whole-file writes.
//
// A write goes to a temporary file in the same folder (".<name>.XXXXXX"), is flushed
// to disk and then renamed over the target, so a reader sees either the old file or
// the new one, never a half-written file. An existing target keeps its permissions; a
// new one gets 0666 less the process's umask. A symbolic link is followed: the file it
// names is replaced and the link stays.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace sa::win {

// Writes `bytes` as the whole content of `file`. Throws std::system_error naming the
// file when it cannot; the target is then left as it was.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// The whole content of `file`, or nothing with `error` set (ENOENT when it is missing).
std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::error_code& error);

}  // namespace sa::win
