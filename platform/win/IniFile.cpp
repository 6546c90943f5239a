/*
 * Reads and edits INI files while leaving the bytes of untouched lines as they were.
 * IniDocument::parse splits the bytes into lines, parseLine classifies each one, and reindex
 * builds the index that lookups go through. The index holds line numbers, so an edit that shifts
 * lines has to rebuild it. IniFile keeps no content: a read loads the file afresh, and a write
 * goes through update(), which reads, edits and replaces the file, under the sidecar lock when
 * that option is set.
 */
#include "win/IniFile.h"

#include "win/AtomicFile.h"
#include "win/Cp1252.h"
#include "win/FileLock.h"
#include "win/WinText.h"

#include <cerrno>
#include <limits>

namespace fs = std::filesystem;

namespace sa::win {
namespace {

const std::string_view kBom = "\xEF\xBB\xBF";

// UTF-8 of a line of a file marked as UTF-8; bytes that are no valid UTF-8 read as 1252.
std::string decodeLenient(std::string_view bytes) {
    if (isValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    std::size_t pos = 0;
    // Good stretches are copied and only the bad bytes are converted: C3 B1 20 F1 reads as "ñ ñ",
    // the first from UTF-8 and the second from 1252.
    while (pos < bytes.size()) {
        std::size_t start = pos;
        char32_t cp;
        if (decodeUtf8(bytes, pos, cp)) {
            out.append(bytes.substr(start, pos - start));
        } else {
            appendUtf8(out, cp1252::toUnicode(static_cast<unsigned char>(bytes[pos])));
            ++pos;
        }
    }
    return out;
}

std::string unquote(std::string_view value) {
    // One matching pair is removed, so blanks inside quotes survive the trimming done by
    // parseLine. A lone quote stays, as does a pair of different quotes; "" becomes an empty
    // value.
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == '"' || value.front() == '\''))
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Refuses names that parseLine would read back differently: "]" ends a header, "=" ends a key, and
// a leading "[" or ";" turns the line into a header or a comment. An empty section name is
// allowed, since "[]" reads back as one; an empty key is not, since its line would be ignored.
void checkNames(std::string_view section, std::string_view key) {
    std::string_view s = trimBlanks(section);
    if (hasLineBreak(section) || s.find(']') != std::string_view::npos)
        throw IniError("invalid INI section name \"" + std::string(section) + "\"");
    std::string_view k = trimBlanks(key);
    if (k.empty() || hasLineBreak(key) || k.find('=') != std::string_view::npos ||
        k.front() == '[' || k.front() == ';')
        throw IniError("invalid INI key name \"" + std::string(key) + "\"");
}

}  // namespace

std::optional<std::int32_t> parseIniInteger(std::string_view text) {
    text = trimBlanks(text);
    bool negative = false;
    // The sign comes before the base prefix, so "-$10" is -16. A sign or prefix with nothing after
    // it is no number.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // The check after each digit keeps the magnitude within 32 bits, so the next step, at most
        // 0xFFFFFFFF * 16 + 15, cannot overflow 64 bits however long the text is.
        magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (magnitude > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (base == 16) {
        // Hexadecimal text is a bit pattern: $FFFFFFFF is -1.
        auto bits = static_cast<std::uint32_t>(magnitude);
        auto value = static_cast<std::int32_t>(bits);
        // Negated as unsigned, because the lowest 32-bit value has no positive counterpart:
        // "-$80000000" stays -2147483648 without signed overflow.
        return negative ? static_cast<std::int32_t>(0u - bits) : value;
    }
    // The loop lets decimals up to 4294967295 through, so the signed range is checked here:
    // "-2147483648" is accepted and "2147483648" is not.
    std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// ---------------------------------------------------------------------------
// IniDocument

IniDocument::IniDocument(Encoding encoding, Unmappable unmappable)
    : m_encoding(encoding), m_unmappable(unmappable), m_crlf(encoding == Encoding::Windows1252) {}

IniDocument IniDocument::parse(std::string_view bytes, Encoding encoding, Unmappable unmappable) {
    const bool bom = encoding == Encoding::Utf8 && bytes.substr(0, kBom.size()) == kBom;
    // A file without the mark that is not UTF-8 as a whole was written in Windows-1252
    // (an old program's settings): it is read and written as 1252 throughout, so that no
    // line is taken for UTF-8 because its 1252 bytes happen to form UTF-8, and no UTF-8
    // bytes are written into it.
    if (encoding == Encoding::Utf8 && !bom && !isValidUtf8(bytes))
        encoding = Encoding::Windows1252;
    IniDocument doc(encoding, unmappable);
    if (bom) {
        doc.m_bom = true;
        bytes.remove_prefix(kBom.size());
    }
    // An empty file, or one holding just the mark, keeps the line break style that the constructor
    // chose for the encoding.
    if (bytes.empty())
        return doc;
    std::size_t firstBreak = bytes.find('\n');
    // The first break sets the style for lines added later. It must be known before the loop,
    // because parseLine copies it into each line.
    if (firstBreak != std::string_view::npos)
        doc.m_crlf = firstBreak > 0 && bytes[firstBreak - 1] == '\r';
    doc.m_finalBreak = bytes.back() == '\n';
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view raw = bytes.substr(start, end - start);
        bool crlf = doc.m_crlf;
        // A last line without a break takes the document's style, which bytes() uses if another
        // line is added after it. A "\r" at its end stays part of its text.
        if (end < bytes.size()) {
            crlf = !raw.empty() && raw.back() == '\r';
            if (crlf)
                raw.remove_suffix(1);
        }
        doc.m_lines.push_back(doc.parseLine(std::string(raw)));
        doc.m_lines.back().crlf = crlf;
        // After an unterminated last line this passes the end and stops the loop. "a\n" gives one
        // line and not a second empty one; m_finalBreak remembers the break.
        start = end + 1;
    }
    doc.reindex();
    return doc;
}

void IniDocument::reindex() {
    m_index.clear();
    SectionIndex* current = nullptr;  // the section being read, when it is a first one
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Line::Kind::Section) {
            if (current != nullptr)
                current->range.end = i;
            const auto [it, first] =
                m_index.try_emplace(line.folded, SectionIndex{Range{i, i + 1}, i + 1, {}});
            // Keys under a repeated header are left out of the index, as are keys before the first
            // header, so lookups do not see them.
            current = first ? &it->second : nullptr;
        } else if (current != nullptr && line.kind == Line::Kind::Key) {
            // A repeated key keeps its first line, but the insertion point still moves past the
            // repetition.
            current->keys.try_emplace(line.folded, i);
            current->afterLastKey = i + 1;
        }
    }
    if (current != nullptr)
        current->range.end = m_lines.size();
}

IniDocument::Line IniDocument::parseLine(std::string raw) const {
    Line line;
    line.crlf = m_crlf;
    std::string text =
        m_encoding == Encoding::Windows1252 ? cp1252::toUtf8(raw) : decodeLenient(raw);
    // Moved only after the text has been decoded from it; the views below point into text, not
    // into raw.
    line.raw = std::move(raw);
    std::string_view t = trimBlanks(text);
    if (t.empty() || t.front() == ';')
        return line;
    if (t.front() == '[') {
        std::size_t close = t.find(']');
        if (close == std::string_view::npos)
            return line;  // malformed header: kept, ignored
        line.kind = Line::Kind::Section;
        // Whatever follows the bracket is not part of the name, but it stays in raw and so in the
        // file.
        line.name = std::string(trimBlanks(t.substr(1, close - 1)));
    } else {
        // The first "=" divides the line: "a=b=c" is key "a" with value "b=c".
        std::size_t eq = t.find('=');
        if (eq == std::string_view::npos)
            return line;
        std::string_view name = trimBlanks(t.substr(0, eq));
        if (name.empty())
            return line;
        line.kind = Line::Kind::Key;
        line.name = std::string(name);
        // Quotes are kept here and removed when the value is read.
        line.value = std::string(trimBlanks(t.substr(eq + 1)));
    }
    // Lookups fold the name they are given in the same way, so upper and lower case match while
    // name keeps the file's spelling.
    line.folded = foldCase(line.name);
    return line;
}

std::string IniDocument::bytes() const {
    std::string out;
    if (m_bom)
        out += kBom;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        out += m_lines[i].raw;
        // Lines before the last one always need a break; the last one gets it only if the document
        // ends in one.
        if (i + 1 < m_lines.size() || m_finalBreak)
            out += m_lines[i].crlf ? "\r\n" : "\n";
    }
    return out;
}

// Gives text in the document's encoding. What cannot be held either throws or becomes "?", as
// m_unmappable says. setValue calls this before it touches the lines, so a throw leaves the
// document unchanged.
std::string IniDocument::encode(std::string_view utf8) const {
    if (m_encoding == Encoding::Utf8) {
        if (isValidUtf8(utf8))
            return std::string(utf8);
        if (m_unmappable == Unmappable::Fail)
            throw IniEncodingError("text for an INI file is not valid UTF-8");
        std::string out;
        std::size_t pos = 0;
        while (pos < utf8.size()) {
            std::size_t start = pos;
            char32_t cp;
            if (decodeUtf8(utf8, pos, cp)) {
                out.append(utf8.substr(start, pos - start));
            } else {
                out += '?';
                ++pos;
            }
        }
        return out;
    }
    cp1252::Encoded e = cp1252::fromUtf8(utf8);
    if (e.unmappable != 0 && m_unmappable == Unmappable::Fail)
        throw IniEncodingError("\"" + std::string(utf8) +
                               "\" holds a character that Windows-1252 cannot hold");
    return std::move(e.bytes);
}

const IniDocument::SectionIndex* IniDocument::findSection(std::string_view section) const {
    const auto it = m_index.find(foldCase(trimBlanks(section)));
    return it == m_index.end() ? nullptr : &it->second;
}

std::optional<std::size_t> IniDocument::findKey(const SectionIndex& section,
                                                std::string_view key) const {
    const auto it = section.keys.find(foldCase(trimBlanks(key)));
    if (it == section.keys.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::string> IniDocument::value(std::string_view section,
                                              std::string_view key) const {
    const SectionIndex* found = findSection(section);
    if (found == nullptr)
        return std::nullopt;
    auto index = findKey(*found, key);
    if (!index)
        return std::nullopt;
    return unquote(m_lines[*index].value);
}

bool IniDocument::hasSection(std::string_view section) const {
    return findSection(section) != nullptr;
}

bool IniDocument::hasKey(std::string_view section, std::string_view key) const {
    const SectionIndex* found = findSection(section);
    return found != nullptr && findKey(*found, key).has_value();
}

std::vector<std::string> IniDocument::sectionNames() const {
    std::vector<std::string> names;
    // Walking the lines rather than the index gives the names in file order and with the spelling
    // of their first header.
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        // A section's first line of its name is the one the index holds.
        if (line.kind == Line::Kind::Section && m_index.at(line.folded).range.header == i)
            names.push_back(line.name);
    }
    return names;
}

std::vector<std::string> IniDocument::keyNames(std::string_view section) const {
    std::vector<std::string> names;
    for (const auto& entry : entries(section))
        names.push_back(entry.first);
    return names;
}

std::vector<std::pair<std::string, std::string>> IniDocument::entries(
    std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    const SectionIndex* found = findSection(section);
    if (found == nullptr)
        return out;
    // Covers the first section of that name only. Its key lines are all in the index, so at()
    // finds each of them.
    for (std::size_t i = found->range.header + 1; i < found->range.end; ++i) {
        const Line& line = m_lines[i];
        // A key's first line of its name in the section is the one the index holds.
        if (line.kind == Line::Kind::Key && found->keys.at(line.folded) == i)
            out.emplace_back(line.name, unquote(line.value));
    }
    return out;
}

void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value) {
    checkNames(section, key);
    if (hasLineBreak(value))
        throw IniError("an INI value cannot hold a line break (key \"" + std::string(key) + "\")");
    std::string_view trimmedKey = trimBlanks(key);
    const std::string folded = foldCase(trimBlanks(section));
    if (const auto found = m_index.find(folded); found != m_index.end()) {
        SectionIndex& index = found->second;
        if (auto at = findKey(index, key)) {
            // The key keeps its line and the spelling it has in the file: its name, and
            // so the index, stay as they are.
            Line& line = m_lines[*at];
            // The file's spelling wins: setting "ALTO" to 2 over "Alto=1" writes "Alto=2". The
            // comparison is with the whole line, so "Alto = 1" set to 1 is rewritten as "Alto=1".
            std::string raw = encode(line.name + "=" + std::string(value));
            if (raw != line.raw) {
                bool crlf = line.crlf;
                // parseLine gives the line the document's break style, so the line's own style is
                // put back afterwards.
                m_lines[*at] = parseLine(std::move(raw));
                m_lines[*at].crlf = crlf;
            }
            return;
        }
        // Right after the last key, so blank lines and comments that close the section stay below
        // the new one.
        const std::size_t at = index.afterLastKey;
        Line line = parseLine(encode(std::string(trimmedKey) + "=" + std::string(value)));
        // Copied before the line is moved into the list, since the index needs it afterwards.
        const std::string keyFolded = line.folded;
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
        if (at == m_lines.size() - 1) {
            // Added at the end of the file: only its own section grows.
            m_finalBreak = true;
            index.range.end = m_lines.size();
            index.afterLastKey = at + 1;
            index.keys.emplace(keyFolded, at);
        } else {
            // An insertion in the middle shifts the line numbers after it. The rebuild clears the
            // map, so index must not be used after this call.
            reindex();
        }
        return;
    }
    // Both lines are encoded before the document changes, so a failure cannot leave a header
    // without its key.
    Line header = parseLine(encode("[" + std::string(trimBlanks(section)) + "]"));
    Line line = parseLine(encode(std::string(trimmedKey) + "=" + std::string(value)));
    const std::size_t at = m_lines.size();
    SectionIndex index{Range{at, at + 2}, at + 2, {}};
    index.keys.emplace(line.folded, at + 1);
    m_lines.push_back(std::move(header));
    m_lines.push_back(std::move(line));
    m_finalBreak = true;
    // The section that ended the file now ends at the new header, as its range says
    // already; the new one is indexed as its header line reads.
    m_index.emplace(m_lines[at].folded, std::move(index));
}

bool IniDocument::removeKey(std::string_view section, std::string_view key) {
    const SectionIndex* found = findSection(section);
    if (found == nullptr)
        return false;
    auto index = findKey(*found, key);
    if (!index)
        return false;
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*index));
    // The lines below have moved up, and a later repetition of the removed key in this section now
    // becomes the one that lookups find.
    reindex();
    return true;
}

bool IniDocument::removeSection(std::string_view section) {
    const SectionIndex* found = findSection(section);
    if (found == nullptr)
        return false;
    // Comments and blank lines up to the next header go with the section. If a later section has
    // the same name, the rebuilt index holds that one.
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(found->range.header),
                  m_lines.begin() + static_cast<std::ptrdiff_t>(found->range.end));
    reindex();
    return true;
}

// ---------------------------------------------------------------------------
// IniFile

IniFile::IniFile(fs::path file) : IniFile(std::move(file), Options{}) {}

IniFile::IniFile(fs::path file, Options options) : m_path(std::move(file)), m_options(options) {}

bool IniFile::exists() const {
    std::error_code ec;
    return fs::is_regular_file(m_path, ec);
}

IniDocument IniFile::load() const {
    std::error_code ec;
    auto bytes = readWholeFile(m_path, ec);
    // Any failure to read gives an empty document, so readers fall back to their defaults;
    // update() is stricter.
    if (!bytes)
        return IniDocument(m_options.encoding, m_options.unmappable);
    return IniDocument::parse(*bytes, m_options.encoding, m_options.unmappable);
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    auto value = load().value(section, key);
    // A key that is present with an empty value gives an empty string, not the default.
    return value ? *value : std::string(defaultValue);
}

std::int32_t IniFile::readInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const {
    auto value = load().value(section, key);
    if (!value)
        return defaultValue;
    // The default stands in for text that is no integer as well as for a missing key.
    return parseIniInteger(*value).value_or(defaultValue);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // Any integer but 0 is true. A word such as "True" is no integer and gives the default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::sectionExists(std::string_view section) const {
    return load().hasSection(section);
}

bool IniFile::valueExists(std::string_view section, std::string_view key) const {
    return load().hasKey(section, key);
}

std::vector<std::string> IniFile::readSections() const {
    return load().sectionNames();
}

std::vector<std::string> IniFile::readSection(std::string_view section) const {
    return load().keyNames(section);
}

std::vector<std::pair<std::string, std::string>> IniFile::readSectionValues(
    std::string_view section) const {
    return load().entries(section);
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    update([&](IniDocument& doc) { doc.setValue(section, key, value); });
}

void IniFile::writeInteger(std::string_view section, std::string_view key, std::int64_t value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void IniFile::deleteKey(std::string_view section, std::string_view key) {
    // Whether the key existed is not reported; if it did not, the bytes stay equal and update()
    // writes nothing.
    update([&](IniDocument& doc) { doc.removeKey(section, key); });
}

void IniFile::eraseSection(std::string_view section) {
    update([&](IniDocument& doc) { doc.removeSection(section); });
}

void IniFile::update(const std::function<void(IniDocument&)>& edit) {
    try {
        std::optional<SidecarLock> lock;
        // Taken before the read and held until after the rename, so no change by another holder of
        // the lock can fall in between and be lost.
        if (m_options.lockWrites)
            lock.emplace(m_path);
        std::error_code ec;
        auto before = readWholeFile(m_path, ec);
        // Only a missing file counts as empty. Going on after another error would replace content
        // that could not be read with little more than the new edit.
        if (!before && ec != std::errc::no_such_file_or_directory)
            throw IniError("cannot read " + m_path.string() + ": " + ec.message());
        IniDocument doc =
            before ? IniDocument::parse(*before, m_options.encoding, m_options.unmappable)
                   : IniDocument(m_options.encoding, m_options.unmappable);
        edit(doc);
        std::string after = doc.bytes();
        // Without a change the file is not replaced, and an edit that adds nothing does not create
        // a missing file.
        if (before ? after == *before : doc.empty())
            return;
        writeFileAtomically(m_path, after);
    } catch (const std::system_error& e) {
        // Lock and write failures reach callers as IniError, like the read failure above.
        throw IniError(e.what());
    }
}

}  // namespace sa::win
