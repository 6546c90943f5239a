/*
 * Reads, edits and writes the text form of a registry hive. Parsing turns lines into a tree of
 * keys held in maps under folded names, and writing walks that tree in map order, so equal trees
 * with equal spellings give equal text. Lookups go through findKey, which never adds anything,
 * while changes that may add keys go through ensureKey; both split paths with keyNames, where the
 * bounds are enforced. RegistryHiveFile ties this to disk: load tolerates a missing or damaged
 * file, and update reads, edits and writes back under one lock.
 */
#include "win/RegistryHive.h"

#include "win/AtomicFile.h"
#include "win/FileLock.h"
#include "win/WinText.h"

#include <cstdio>
#include <iostream>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

namespace sa::win {
namespace {

// Compared with the whole trimmed line in parse and written first by text, so changing it makes
// existing hive files count as damaged.
const std::string_view kHeader = "StoreSuite registry hive 1";

// Quotes a text so that it stays on one line, which the line-based format depends on. Each escape
// made here must have its counterpart in unescape, or a written value could not be read back.
std::string escape(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        // Without the cast, the bytes of non-ASCII UTF-8 characters could be negative where char
        // is signed, pass the "< 0x20" test and be escaped. As unsigned they are 0x80 or more and
        // are copied unchanged.
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    // Byte 0x1B becomes the four characters \x1B, so the buffer has room to spare
                    // for the terminating zero.
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02X", c);
                    out += hex;
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

// Gives 0 to 15, or -1 for a character that is no hex digit; callers must test for the -1 before
// using the result in arithmetic.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted text at the start of `in`; advances `in` past it.
std::optional<std::string> unescape(std::string_view& in) {
    // `in` changes only on success, so a caller that gets nothing still holds the whole line. What
    // follows the closing quote is left for the caller to judge.
    if (in.empty() || in.front() != '"')
        return std::nullopt;
    std::string out;
    std::size_t i = 1;
    while (i < in.size()) {
        char c = in[i++];
        if (c == '"') {
            in.remove_prefix(i);
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character has nothing to escape, and the closing quote is
        // missing as well.
        if (i >= in.size())
            return std::nullopt;
        char e = in[i++];
        switch (e) {
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                // Exactly two digits are taken, and the length is tested before either is read.
                // For \x1B the byte is 1 * 16 + 11 = 27.
                if (i + 2 > in.size() || hexDigit(in[i]) < 0 || hexDigit(in[i + 1]) < 0)
                    return std::nullopt;
                out += static_cast<char>(hexDigit(in[i]) * 16 + hexDigit(in[i + 1]));
                i += 2;
                break;
            }
            default:
                // An unknown escape fails the whole text rather than being kept as typed, so the
                // line is reported as a problem.
                return std::nullopt;
        }
    }
    return std::nullopt;
}

// Reads bare hex digits in either case, with no sign or "0x" prefix; "1F" gives 1 * 16 + 15 = 31.
// The digit limit is also the overflow guard: callers pass at most 16, which is what 64 bits hold.
std::optional<std::uint64_t> parseHex(std::string_view text, std::size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits)
        return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) {
        int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        n = n * 16 + static_cast<unsigned>(d);
    }
    return n;
}

// Picks the value type from the prefix, a bare quote meaning String. Anything left over after the
// data makes the whole value unreadable, so a half-understood line never yields a value.
std::optional<RegistryValue> parseData(std::string_view data) {
    // Consumes the prefix when it matches and leaves `data` alone otherwise, so the tests below
    // can follow one another on the same view.
    auto startsWith = [&](std::string_view prefix) {
        if (data.substr(0, prefix.size()) != prefix)
            return false;
        data.remove_prefix(prefix.size());
        return true;
    };
    if (!data.empty() && data.front() == '"') {
        auto text = unescape(data);
        if (!text || !trimBlanks(data).empty())
            return std::nullopt;
        return RegistryValue::string(*text);
    }
    if (startsWith("expand:")) {
        auto text = unescape(data);
        if (!text || !trimBlanks(data).empty())
            return std::nullopt;
        return RegistryValue::expandString(*text);
    }
    if (startsWith("dword:")) {
        auto n = parseHex(trimBlanks(data), 8);
        if (!n)
            return std::nullopt;
        // At most 8 digits were accepted, so the cast to 32 bits loses nothing.
        return RegistryValue::dword(static_cast<std::uint32_t>(*n));
    }
    if (startsWith("qword:")) {
        auto n = parseHex(trimBlanks(data), 16);
        if (!n)
            return std::nullopt;
        return RegistryValue::qword(*n);
    }
    if (startsWith("hex:")) {
        std::string bytes;
        // With nothing after "hex:" the loop does not run and the result is an empty binary value,
        // which is also how formatData writes one.
        data = trimBlanks(data);
        while (!data.empty()) {
            std::size_t comma = data.find(',');
            // Without a comma, `comma` is npos and substr takes the rest as the last item. An
            // empty item, as in "01,,20", is refused by parseHex.
            std::string_view item = trimBlanks(data.substr(0, comma));
            auto n = parseHex(item, 2);
            if (!n)
                return std::nullopt;
            bytes += static_cast<char>(*n);
            if (comma == std::string_view::npos)
                break;
            data.remove_prefix(comma + 1);
            if (trimBlanks(data).empty())
                return std::nullopt;  // a trailing comma
        }
        return RegistryValue::binary(bytes);
    }
    return std::nullopt;
}

// Writes the form that parseData reads; the two must change together, or values would be lost when
// the file is next loaded.
std::string formatData(const RegistryValue& v) {
    char buffer[32];
    switch (v.type) {
        case RegistryType::String:
            return escape(v.text);
        case RegistryType::ExpandString:
            return "expand:" + escape(v.text);
        case RegistryType::DWord:
            // `number` is a 64-bit field that anyone can set, so only its low 32 bits are written:
            // 0x100000001 comes out as 00000001. Without the mask, parseData's 8-digit limit would
            // still apply to whatever was printed.
            std::snprintf(buffer, sizeof buffer, "dword:%08X",
                          static_cast<unsigned>(v.number & 0xFFFFFFFFu));
            return buffer;
        case RegistryType::QWord:
            std::snprintf(buffer, sizeof buffer, "qword:%016llX",
                          static_cast<unsigned long long>(v.number));
            return buffer;
        case RegistryType::Binary: {
            std::string out = "hex:";
            for (std::size_t i = 0; i < v.bytes.size(); ++i) {
                std::snprintf(buffer, sizeof buffer, "%s%02X", i ? "," : "",
                              static_cast<unsigned char>(v.bytes[i]));
                out += buffer;
            }
            return out;
        }
    }
    // Reached only when `type` holds a number outside the enumeration; the value is then written
    // as an empty String.
    return "\"\"";
}

// A hive is read again on every access, so the same damage would otherwise be reported each time.
// The set lasts as long as the process and is keyed by path alone, so later, different damage to
// the same file is not reported. The mutex covers the printing too, which keeps two warnings from
// mixing.
void warnOnce(const fs::path& file, const std::vector<std::string>& problems) {
    static std::mutex mutex;
    static std::set<std::string> warned;
    std::lock_guard<std::mutex> guard(mutex);
    if (!warned.insert(file.string()).second)
        return;
    std::cerr << "registry: the hive " << file.string() << " is damaged; what can be read is used";
    for (std::size_t i = 0; i < problems.size() && i < 5; ++i)
        std::cerr << "\n  " << problems[i];
    std::cerr << std::endl;
}

}  // namespace

// The fields that do not belong to the type keep their defaults in all these factories. The
// defaulted operator== compares every field, so a stray number in a String would make two equal
// texts differ.
RegistryValue RegistryValue::string(std::string_view text) {
    RegistryValue v;
    v.type = RegistryType::String;
    v.text = std::string(text);
    return v;
}

RegistryValue RegistryValue::expandString(std::string_view text) {
    RegistryValue v = string(text);
    v.type = RegistryType::ExpandString;
    return v;
}

RegistryValue RegistryValue::dword(std::uint32_t number) {
    RegistryValue v;
    v.type = RegistryType::DWord;
    v.number = number;
    return v;
}

RegistryValue RegistryValue::qword(std::uint64_t number) {
    RegistryValue v;
    v.type = RegistryType::QWord;
    v.number = number;
    return v;
}

RegistryValue RegistryValue::binary(std::string_view bytes) {
    RegistryValue v;
    v.type = RegistryType::Binary;
    v.bytes = std::string(bytes);
    return v;
}

// Copies only the non-empty names, so "\Software\\Tolvane\" becomes "Software\Tolvane" and a path
// of backslashes alone becomes empty. Spelling is kept and no bounds are checked here.
std::string normalizeKeyPath(std::string_view path) {
    std::string out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start) {
            if (!out.empty())
                out += '\\';
            out.append(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

// ---------------------------------------------------------------------------
// RegistryHive

RegistryHive RegistryHive::parse(std::string_view text, std::vector<std::string>* problems) {
    RegistryHive hive;
    auto problem = [&](std::size_t line, const std::string& what) {
        if (problems)
            problems->push_back("line " + std::to_string(line) + ": " + what);
    };
    bool headerSeen = false;
    // Points into hive's maps. Inserting into a std::map does not move its other elements, so the
    // pointer stays good while keys are added.
    Key* currentKey = nullptr;  // the key of the lines below, once one is open
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = trimBlanks(text.substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        if (line.empty() || line.front() == ';')
            continue;
        if (!headerSeen) {
            headerSeen = true;
            if (line == kHeader)
                continue;
            // Falls through on purpose: the line may be a key or a value whose header was lost, so
            // it is still read as one.
            problem(lineNumber, "not a registry hive header");
        }
        if (line.front() == '[') {
            // This also catches a lone "[", for which size() - 2 below would wrap around.
            if (line.back() != ']') {
                problem(lineNumber, "a key line without \"]\"");
                // Closing the open key keeps the values under an unreadable key line from landing
                // in the key before it; they are reported as outside any key instead.
                currentKey = nullptr;
                continue;
            }
            currentKey = nullptr;
            try {
                if (!normalizeKeyPath(line.substr(1, line.size() - 2)).empty())
                    currentKey = &hive.ensureKey(line.substr(1, line.size() - 2));
                else
                    problem(lineNumber, "an empty key path");
            } catch (const RegistryError& e) {
                problem(lineNumber, e.what());
            }
            continue;
        }
        std::string name;
        if (line.front() == '@') {
            // "@" leaves `name` empty, the name under which a key's default value is stored.
            line.remove_prefix(1);
        } else if (auto quoted = unescape(line)) {
            name = *quoted;
        } else {
            problem(lineNumber, "unreadable line");
            continue;
        }
        line = trimBlanks(line);
        if (line.empty() || line.front() != '=') {
            problem(lineNumber, "a value without \"=\"");
            continue;
        }
        auto value = parseData(trimBlanks(line.substr(1)));
        if (!value) {
            problem(lineNumber, "unreadable value data");
            continue;
        }
        if (!currentKey) {
            problem(lineNumber, "a value outside any key");
            continue;
        }
        // Keyed by the folded name, so "Ruta" and "RUTA" meet in one entry where case folding
        // makes them equal.
        auto [it, added] = currentKey->values.try_emplace(foldCase(name));
        if (added)
            it->second.name = std::move(name);
        it->second.value = std::move(*value);
    }
    return hive;
}

std::string RegistryHive::text() const {
    std::string out(kHeader);
    out += '\n';
    std::string path;
    // The root gets no line of its own; its direct subkeys start with an empty path.
    for (const auto& [folded, sub] : m_root.subKeys)
        writeKey(sub, path, out);
    return out;
}

// `path` is one buffer shared by the whole recursion: each call appends its own name and must cut
// it off again before returning. Inside "Software" the length is 8; the subkey "Classes" makes it
// "Software\Classes", and the final resize brings it back to 8 for the next sibling.
void RegistryHive::writeKey(const Key& key, std::string& path, std::string& out) {
    const std::size_t parent = path.size();
    if (parent)
        path += '\\';
    path += key.name;
    out += "\n[" + path + "]\n";
    // Values go before subkeys because a value line belongs to the last key opened; after a
    // subkey's line they would be read back as that subkey's.
    for (const auto& [vf, named] : key.values) {
        out += named.name.empty() ? std::string("@") : escape(named.name);
        out += '=';
        out += formatData(named.value);
        out += '\n';
    }
    for (const auto& [folded, sub] : key.subKeys)
        writeKey(sub, path, out);
    path.resize(parent);
}

namespace {

// The names of a key path, without the empty ones of a leading, trailing or doubled
// "\"; refused beyond the registry's bounds.
std::vector<std::string_view> keyNames(std::string_view path) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start) {
            const std::string_view name = path.substr(start, end - start);
            // Characters, not bytes: the continuation bytes of UTF-8 are not counted.
            std::size_t characters = 0;
            // "ñ" is the bytes C3 B1; B1 has the continuation pattern 10xxxxxx, so the pair counts
            // as one character.
            for (char c : name)
                characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            if (characters > RegistryHive::kMaxKeyNameLength)
                throw RegistryError("a registry key name longer than " +
                                    std::to_string(RegistryHive::kMaxKeyNameLength) +
                                    " characters");
            // Tested before adding, so the 512th name is accepted and the 513th throws.
            if (names.size() == RegistryHive::kMaxKeyDepth)
                throw RegistryError("a registry key path deeper than " +
                                    std::to_string(RegistryHive::kMaxKeyDepth) + " keys");
            names.push_back(name);
        }
        start = end + 1;
    }
    return names;
}

}  // namespace

// Returns the root for an empty path and null as soon as one name is missing.
const RegistryHive::Key* RegistryHive::findKey(std::string_view path) const {
    std::vector<std::string_view> names;
    try {
        names = keyNames(path);
    } catch (const RegistryError&) {
        return nullptr;  // beyond the bounds: no such key can exist
    }
    const Key* key = &m_root;
    for (std::string_view name : names) {
        auto it = key->subKeys.find(foldCase(name));
        if (it == key->subKeys.end())
            return nullptr;
        key = &it->second;
    }
    return key;
}

RegistryHive::Key& RegistryHive::ensureKey(std::string_view path) {
    // The whole path is checked before the first key is added, so a refused path leaves no parents
    // behind.
    const std::vector<std::string_view> names = keyNames(path);
    if (names.empty())
        throw RegistryError("a value needs a key below the root");
    Key* key = &m_root;
    for (std::string_view name : names) {
        auto [it, added] = key->subKeys.try_emplace(foldCase(name));
        if (added)
            it->second.name = std::string(name);
        key = &it->second;
    }
    return *key;
}

bool RegistryHive::keyExists(std::string_view path) const {
    return findKey(path) != nullptr;
}

void RegistryHive::createKey(std::string_view path) {
    // An empty path is skipped because ensureKey throws for it.
    if (!normalizeKeyPath(path).empty())
        ensureKey(path);
}

bool RegistryHive::deleteKey(std::string_view path) {
    const std::string normal = normalizeKeyPath(path);
    const std::size_t last = normal.rfind('\\');
    if (normal.empty())
        return false;
    // Looks up the parent, since erasing needs the map that holds the key. The subkeys and values
    // live inside the erased element and go with it.
    Key* parent = last == std::string::npos ? &m_root : findKey(normal.substr(0, last));
    // For a key directly below the root `last` is npos, and npos + 1 wraps to 0, so the whole path
    // is taken as the name.
    return parent && parent->subKeys.erase(foldCase(normal.substr(last + 1))) > 0;
}

std::vector<std::string> RegistryHive::subKeyNames(std::string_view path) const {
    std::vector<std::string> names;
    if (const Key* key = findKey(path))
        for (const auto& [folded, sub] : key->subKeys)
            names.push_back(sub.name);
    return names;
}

std::vector<std::string> RegistryHive::valueNames(std::string_view path) const {
    std::vector<std::string> names;
    if (const Key* key = findKey(path))
        for (const auto& [folded, named] : key->values)
            names.push_back(named.name);
    return names;
}

std::optional<RegistryValue> RegistryHive::value(std::string_view path,
                                                 std::string_view name) const {
    const Key* key = findKey(path);
    if (!key)
        return std::nullopt;
    auto it = key->values.find(foldCase(name));
    if (it == key->values.end())
        return std::nullopt;
    return it->second.value;
}

void RegistryHive::setValue(std::string_view path, std::string_view name,
                            const RegistryValue& value) {
    // An empty path throws here, which keeps the root free of values that text would not write.
    Key& key = ensureKey(path);
    auto [it, added] = key.values.try_emplace(foldCase(name));
    if (added)
        it->second.name = std::string(name);
    it->second.value = value;
}

bool RegistryHive::deleteValue(std::string_view path, std::string_view name) {
    Key* key = findKey(path);
    return key && key->values.erase(foldCase(name)) > 0;
}

// ---------------------------------------------------------------------------
// RegistryHiveFile

RegistryHiveFile::RegistryHiveFile(fs::path file) : m_path(std::move(file)) {}

RegistryHive RegistryHiveFile::load() const {
    std::error_code ec;
    auto bytes = readWholeFile(m_path, ec);
    // Any read failure ends here, not only a missing file; update must tell the two apart.
    if (!bytes)
        return RegistryHive();
    std::vector<std::string> problems;
    RegistryHive hive = RegistryHive::parse(*bytes, &problems);
    if (!problems.empty())
        warnOnce(m_path, problems);
    return hive;
}

// The lock is held from before the read until after the write, so no other locked update can come
// between them. If `edit` throws, nothing has been written yet.
void RegistryHiveFile::update(const std::function<void(RegistryHive&)>& edit) {
    try {
        std::error_code ec;
        fs::create_directories(m_path.parent_path(), ec);
        SidecarLock lock(m_path);
        auto before = readWholeFile(m_path, ec);
        // Starting from an empty hive is right only when there is no file; after any other read
        // error the write would replace contents that were never seen.
        if (!before && ec != std::errc::no_such_file_or_directory)
            throw RegistryError("cannot read the registry hive " + m_path.string() + ": " +
                                ec.message());
        std::vector<std::string> problems;
        RegistryHive hive = before ? RegistryHive::parse(*before, &problems) : RegistryHive();
        edit(hive);
        std::string after = hive.text();
        // Compares bytes, so an unchanged hive is not rewritten and an edit that leaves a missing
        // hive empty creates no file. A file with comments or other layout differs from the
        // canonical text and is rewritten without them.
        if (before ? after == *before : after == RegistryHive().text())
            return;
        if (!problems.empty()) {
            fs::path kept = m_path;
            kept += ".damaged";
            // Comes before the hive is replaced, so an exception here leaves the damaged original
            // in place. `before` has a value, as problems arise only from parsing it.
            writeFileAtomically(kept, *before);
            std::cerr << "registry: the damaged hive " << m_path.string() << " was kept as "
                      << kept.string() << " and written anew" << std::endl;
        }
        writeFileAtomically(m_path, after);
    } catch (const std::system_error& e) {
        throw RegistryError(e.what());
    }
}

}  // namespace sa::win
