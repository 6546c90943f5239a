#pragma once
// INI files with the semantics of the Windows profile functions.
//
// `IniDocument` is a parsed file held in memory; `IniFile` reads and writes one file
// on disk through it. What holds:
// - Sections and keys are found without regard to case (ASCII and the letters of
//   Windows-1252). The first section of a name and its first key of a name count;
//   later duplicates are kept and never read.
// - Names and values are trimmed of blanks; a value wrapped in a matching pair of
//   double or single quotes is read without them.
// - Every line that is not the key being changed is written back byte for byte:
//   comments (";"), blank lines, duplicates, and malformed lines (a "[" without "]",
//   text without "=") are kept and ignored. Each line keeps its line ending (CRLF or
//   LF; added lines take the first line's); a UTF-8 byte-order mark and a missing
//   final line break are kept.
// - A changed key keeps its line and its spelling; a new key goes after the last key
//   of its section; a new section goes at the end of the file.
// - Booleans are written "1"/"0" and read as a non-zero integer; integers are decimal
//   text (read also as "$1F" or "0x1F" hexadecimal); text that is no number reads as
//   the default.
// - Each file has one encoding, UTF-8 (our own files) or Windows-1252 (the ERP's),
//   decided once for the whole file. Names and values cross the interface as UTF-8.
//   A file opened as UTF-8 whose bytes are not valid UTF-8 as a whole (an old
//   program's file, written in 1252) is read and written as Windows-1252, every line
//   of it; only a file that starts with the UTF-8 byte-order mark stays UTF-8, its
//   stray bytes read as 1252 characters. Writing a character that has no 1252 byte
//   into a 1252 file throws IniEncodingError, or writes '?' when the file's options
//   say so.
// - Names holding a line break, a key holding "=" or starting with "[" or ";", a
//   section name holding "]", and values holding a line break are refused with
//   IniError: written, they would change the file's structure.
//
// IniFile goes to the disk on every call, as the profile functions do, so it always
// sees what other processes wrote. A missing or unreadable file reads as empty. A
// write creates the file (not its folder), rereads it under an inter-process lock,
// changes it and saves it atomically, so writers in several processes or stations
// never lose each other's keys. A write that changes nothing writes nothing. An
// IniFile object is not meant to be shared between threads without a lock; two
// objects on one file in two threads are fine.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include "error/Error.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sa::win {

enum class Encoding { Utf8, Windows1252 };
// What a write does with a character that the file's encoding cannot hold.
enum class Unmappable { Fail, Replace };

class IniError : public sa::Error {
public:
    using sa::Error::Error;
};
class IniEncodingError : public IniError {
public:
    using IniError::IniError;
};

// Parses the integer text of an INI value: optional sign, decimal, or hexadecimal
// after "$" or "0x". Nothing for other text or a value outside 32 bits.
std::optional<std::int32_t> parseIniInteger(std::string_view text);

class IniDocument {
public:
    explicit IniDocument(Encoding encoding = Encoding::Utf8,
                         Unmappable unmappable = Unmappable::Fail);
    static IniDocument parse(std::string_view bytes, Encoding encoding,
                             Unmappable unmappable = Unmappable::Fail);
    // The file's bytes.
    std::string bytes() const;

    Encoding encoding() const { return m_encoding; }
    // The line break of lines this document adds: kept from the parsed text; for a
    // new document CRLF for Windows-1252, LF for UTF-8, unless set here.
    void setCrLf(bool crlf) { m_crlf = crlf; }
    bool empty() const { return m_lines.empty(); }

    // The value, trimmed and unquoted; nothing when the key or section is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    bool hasSection(std::string_view section) const;
    bool hasKey(std::string_view section, std::string_view key) const;
    // Section names in file order, each once, as first spelt.
    std::vector<std::string> sectionNames() const;
    // Key names of a section in file order, each once, as first spelt.
    std::vector<std::string> keyNames(std::string_view section) const;
    // Keys and values of a section, as `keyNames` and `value` give them.
    std::vector<std::pair<std::string, std::string>> entries(std::string_view section) const;

    // Sets a key, adding it (and its section) when missing.
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    // Removes a key / a section with all its lines; false when it was not there.
    bool removeKey(std::string_view section, std::string_view key);
    bool removeSection(std::string_view section);

private:
    struct Line {
        enum class Kind { Other, Section, Key };
        std::string raw;  // the bytes of the line, in the file's encoding, without break
        Kind kind = Kind::Other;
        std::string name;    // section or key name, UTF-8, trimmed
        std::string folded;  // `name` folded for comparison
        std::string value;   // key value, UTF-8, trimmed, quotes kept
        bool crlf = false;   // the line ends in CR LF (else LF)
    };
    struct Range {
        std::size_t header;  // index of the section line
        std::size_t end;     // one past its last line
    };

    // Where the first section of each name stands, and the first key of each name in
    // it, so that a lookup costs the same whatever the file holds. Kept up to date by
    // every change: a line added at the end extends it, any other insertion or removal
    // builds it again.
    struct SectionIndex {
        Range range;
        std::size_t afterLastKey;                           // where a new key of the section goes
        std::unordered_map<std::string, std::size_t> keys;  // folded name -> line
    };

    Line parseLine(std::string raw) const;
    std::string encode(std::string_view utf8) const;
    const SectionIndex* findSection(std::string_view section) const;
    std::optional<std::size_t> findKey(const SectionIndex& section, std::string_view key) const;
    void reindex();

    Encoding m_encoding;
    Unmappable m_unmappable;
    std::vector<Line> m_lines;
    std::unordered_map<std::string, SectionIndex> m_index;  // folded section name
    bool m_crlf;
    bool m_bom = false;
    bool m_finalBreak = true;
};

class IniFile {
public:
    struct Options {
        Encoding encoding = Encoding::Utf8;
        Unmappable unmappable = Unmappable::Fail;
        // Take the inter-process lock around every write (see FileLock.h). Turn off only
        // for files that a single process writes and whose folder has no room for the
        // sidecar lock file.
        bool lockWrites = true;
    };

    explicit IniFile(std::filesystem::path file);
    IniFile(std::filesystem::path file, Options options);

    const std::filesystem::path& path() const { return m_path; }
    const Options& options() const { return m_options; }
    bool exists() const;

    // The file as it is now; empty when missing or unreadable.
    IniDocument load() const;

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue = {}) const;
    std::int32_t readInteger(std::string_view section, std::string_view key,
                             std::int32_t defaultValue) const;
    bool readBool(std::string_view section, std::string_view key, bool defaultValue) const;
    bool sectionExists(std::string_view section) const;
    bool valueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> readSections() const;
    std::vector<std::string> readSection(std::string_view section) const;
    std::vector<std::pair<std::string, std::string>> readSectionValues(
        std::string_view section) const;

    // Writes throw IniError (or IniEncodingError) and leave the file as it was when
    // they cannot be done, also when the file exists but cannot be read.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, std::int64_t value);
    void writeBool(std::string_view section, std::string_view key, bool value);
    void deleteKey(std::string_view section, std::string_view key);
    void eraseSection(std::string_view section);

    // Several changes in one locked read-modify-write (a counter's increment, a group
    // of keys that belong together). `edit` may read the document too.
    void update(const std::function<void(IniDocument&)>& edit);

private:
    std::filesystem::path m_path;
    Options m_options;
};

}  // namespace sa::win
