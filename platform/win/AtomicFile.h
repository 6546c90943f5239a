#pragma once
// Whole-file reads and atomic whole-file writes.
//
// A write goes to a temporary file in the same folder (".<name>.XXXXXX"), is flushed
// to disk and then renamed over the target, so a reader sees either the old file or
// the new one, never a half-written file. An existing target keeps its permissions; a
// new one gets 0666 less the process's umask. A symbolic link is followed: the file it
// names is replaced and the link stays.

#include "win/UniqueFd.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace sa::win {

// A file written in pieces and put in place whole, as writeFileAtomically does: the
// pieces go to the temporary file, commit() flushes it and renames it over the target.
// A writer destroyed before commit() (or failing) removes its temporary file and
// leaves the target as it was. Failures throw std::system_error naming the file.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::filesystem::path& file);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view bytes);
    void commit();

    // Removes the temporary files that writers of `file` left behind when their process
    // died before commit() or destruction. Only for a file that no other process writes
    // at the same time: its writer would lose its temporary file and fail.
    static void removeLeftovers(const std::filesystem::path& file);

private:
    [[noreturn]] void failAndDrop(int error, const char* what);

    std::filesystem::path m_file;
    std::string m_temporary;  // empty once put in place or dropped
    UniqueFd m_fd;
    unsigned m_mode = 0;
};

// Writes `bytes` as the whole content of `file`. Throws std::system_error naming the
// file when it cannot; the target is then left as it was.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// The whole content of `file`, or nothing with `error` set (ENOENT when it is missing).
std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::error_code& error);

}  // namespace sa::win
