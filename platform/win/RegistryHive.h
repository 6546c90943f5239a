#pragma once
// The registry, kept as one text file per hive.
//
// Windows keeps its registry in hives: HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, ... .
// Here each hive is a UTF-8 text file, read on every access and written atomically
// under the inter-process lock of FileLock.h, so that two processes never lose each
// other's values. Key paths are the Windows paths ("Software\Tolvane\StoreAdmin"),
// with "\" between names; names of keys and values are compared without regard to
// case and keep the spelling they were created with. A leading or doubled "\" is
// ignored. Creating a key creates its parents.
//
// Format of a hive file (close to a .reg export, so it can be read and edited by hand):
//
//     StoreSuite registry hive 1
//     ; comment
//     [Software\Tolvane\StoreAdmin\General]
//     "ERPSYNC"=dword:00000001
//     "Texto"="a \"quoted\" word, a \\ backslash"
//     @="the key's default value"
//     "Ruta"=expand:"%HOME%/x"
//     "Datos"=hex:01,ff,20
//     "Grande"=qword:0000000000000010
//
// The first line names the format. Each "[path]" line opens a key (a key with no
// values is a line of its own); the value lines below it belong to it. Texts are
// quoted; inside them "\\", "\"", "\n", "\r", "\t" and "\xHH" (other control bytes)
// are escapes. Keys are written parent first, the subkeys of a key in the order of
// their folded names.
//
// The keys are kept as a tree, each key holding its own name only, so that a deep path
// costs what its text does. As in the registry this stands in for, a key's name holds
// at most 255 characters and a path at most 512 names: a longer name or a deeper path
// is refused (a line of a file naming one is a problem, skipped).
//
// A damaged file (no header, a line that is none of the above) never stops a reader:
// every line that can be read is used and the rest is reported as a problem. Before a
// write replaces a damaged file, its bytes are kept as "<file>.damaged".

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include "error/Error.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sa::win {

class RegistryError : public sa::Error {
public:
    using sa::Error::Error;
};

enum class RegistryType { String, ExpandString, DWord, QWord, Binary };

struct RegistryValue {
    RegistryType type = RegistryType::String;
    std::string text;          // String, ExpandString (UTF-8)
    std::uint64_t number = 0;  // DWord (32 bits), QWord
    std::string bytes;         // Binary

    static RegistryValue string(std::string_view text);
    static RegistryValue expandString(std::string_view text);
    static RegistryValue dword(std::uint32_t number);
    static RegistryValue qword(std::uint64_t number);
    static RegistryValue binary(std::string_view bytes);
    bool operator==(const RegistryValue&) const = default;
};

// The canonical form of a key path: names joined by single "\", no leading or
// trailing "\".
std::string normalizeKeyPath(std::string_view path);

class RegistryHive {
public:
    static constexpr std::size_t kMaxKeyNameLength = 255;  // characters
    static constexpr std::size_t kMaxKeyDepth = 512;       // names in a path

    // Parses a hive file. Lines that cannot be read are skipped and described in
    // `problems` ("line 7: ...") when given.
    static RegistryHive parse(std::string_view text, std::vector<std::string>* problems = nullptr);
    std::string text() const;

    bool keyExists(std::string_view path) const;
    // Creates the key and its parents; the root (empty path) always exists. Throws
    // RegistryError for a name or a path beyond the bounds above.
    void createKey(std::string_view path);
    // Deletes the key with its subkeys and values; false when it did not exist.
    bool deleteKey(std::string_view path);
    // Names of the direct subkeys and of the values of a key, as spelt when created.
    std::vector<std::string> subKeyNames(std::string_view path) const;
    std::vector<std::string> valueNames(std::string_view path) const;

    // The value, or nothing when the key or the value is missing. The default value of
    // a key has the empty name.
    std::optional<RegistryValue> value(std::string_view path, std::string_view name) const;
    // Sets a value, creating its key (as createKey does).
    void setValue(std::string_view path, std::string_view name, const RegistryValue& value);
    bool deleteValue(std::string_view path, std::string_view name);

private:
    struct NamedValue {
        std::string name;
        RegistryValue value;
    };
    struct Key {
        std::string name;                          // as spelt
        std::map<std::string, NamedValue> values;  // by folded name
        std::map<std::string, Key> subKeys;        // by folded name
    };
    const Key* findKey(std::string_view path) const;
    Key* findKey(std::string_view path) {
        return const_cast<Key*>(std::as_const(*this).findKey(path));
    }
    Key& ensureKey(std::string_view path);
    static void writeKey(const Key& key, std::string& path, std::string& out);

    Key m_root;  // holds no values; a hive file has no line for it
};

// One hive file on disk.
class RegistryHiveFile {
public:
    explicit RegistryHiveFile(std::filesystem::path file);
    const std::filesystem::path& path() const { return m_path; }

    // The hive as it is now: empty when the file is missing or cannot be read; what
    // can be read of a damaged file (its problems are written once to stderr).
    RegistryHive load() const;
    // A locked read-modify-write; the folder is created when missing. Throws
    // RegistryError when the file cannot be written or exists and cannot be read.
    void update(const std::function<void(RegistryHive&)>& edit);

private:
    std::filesystem::path m_path;
};

}  // namespace sa::win
