/*
 * Reads and writes version blocks, which are nested nodes: a 6-byte header with length, value
 * length and type, then a UTF-16 key, a value and children, aligned to 4 bytes. For reading,
 * readNode turns the bytes into a tree of Node values, and parseVersionInfo copies the parts it
 * knows into a VersionInfo and passes over the rest. Writing runs from the inside out, since
 * makeNode needs finished children before it can fill in a length. makeVersionInfo prepares a
 * VersionInfo that buildVersionInfo can write.
 */
#include "pe/VersionInfo.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "pe/PeBytes.h"
#include "pe/PeUtf16.h"

namespace sa::pe {
namespace {

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
constexpr std::uint64_t align4(std::uint64_t n) {
    return (n + 3) & ~std::uint64_t(3);
}
// Thirteen 32-bit fields, the same ones that buildVersionInfo writes and parseVersionInfo reads.
constexpr std::size_t kFixedSize = 52;

bool equalNoCase(std::string_view a, std::string_view b) {
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return up(x) == up(y); });
}

// ---- reading ----

struct Node {
    std::string key;
    std::uint16_t type = 0;
    // A view into the block being read, so the tree must not outlive those bytes; the key is a
    // decoded copy.
    std::string_view value;
    std::vector<Node> children;
};

// Which nodes hold children: the root, its "StringFileInfo" and "VarFileInfo", and
// the string tables under "StringFileInfo". Strings and "Translation" are leaves.
bool isContainer(int depth, std::string_view parentKey, std::string_view key) {
    if (depth == 0)
        return true;
    if (depth == 1)
        return key == "StringFileInfo" || key == "VarFileInfo";
    return depth == 2 && parentKey == "StringFileInfo";
}

// Reads the node at `at`, which must end by `limit`.
Node readNode(const ByteReader& r, std::uint64_t at, std::uint64_t limit, int depth,
              std::string_view parentKey) {
    const std::uint16_t length = r.u16(at);
    // The three header fields alone take 6 bytes. Refusing less also means that the loop over
    // children below moves forward with every child.
    if (length < 6)
        throw Malformed("version block: a node shorter than its header");
    const std::uint64_t end = at + length;
    if (end > limit)
        throw Malformed("version block cut short (a node claims " + std::to_string(length) +
                        " bytes, " + std::to_string(limit - at) + " remain)");
    Node out;
    const std::uint16_t valueLength = r.u16(at + 2);
    out.type = r.u16(at + 4);
    std::uint64_t p = at + 6;
    for (;; p += 2) {
        // The search stops at the end of this node, so a NUL in a neighbouring node cannot close
        // the key.
        if (p + 2 > end)
            throw Malformed("version block: a key without its terminating NUL");
        if (r.u16(p) == 0)
            break;
    }
    out.key = utf16leToUtf8(r.bytes(at + 6, p - (at + 6)));
    // Alignment can step past a node that ends right after its key. With a one-letter key at
    // offset 0 and a length of 10, align4(10) is 12; without the cap, end - valueStart would wrap
    // to a huge number.
    const std::uint64_t valueStart = std::min<std::uint64_t>(align4(p + 2), end);
    // Some writers count a text value in bytes rather than characters: never let
    // the value run past its node.
    const std::uint64_t valueSize =
        std::min<std::uint64_t>(out.type == 1 ? 2ull * valueLength : valueLength, end - valueStart);
    out.value = r.bytes(valueStart, valueSize);
    // Nothing at depth 3 is a container, so the recursion ends after four levels however the bytes
    // are nested. Bytes after the value of a leaf are ignored.
    if (!isContainer(depth, parentKey, out.key))
        return out;
    // Fewer than 6 bytes cannot hold another header, so such a remainder is passed over as
    // padding.
    for (std::uint64_t c = align4(valueStart + valueSize); c + 6 <= end;) {
        const std::uint16_t childLength = r.u16(c);
        if (childLength == 0)
            break;  // zero padding up to the parent's end
        // The end of this node is the child's limit, so a child cannot reach beyond its parent.
        out.children.push_back(readNode(r, c, end, depth + 1, out.key));
        c = align4(c + childLength);
    }
    return out;
}

// Ends the text at its first zero unit, which drops the terminator and anything that a too large
// value length took in behind it. A text without a NUL is kept whole.
std::string textValue(std::string_view utf16) {
    std::size_t units = utf16.size() / 2;
    for (std::size_t i = 0; i < units; ++i)
        if (utf16[2 * i] == 0 && utf16[2 * i + 1] == 0) {
            units = i;
            break;
        }
    return utf16leToUtf8(utf16.substr(0, 2 * units));
}

// ---- writing ----

void putU16(std::string& out, std::uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}
void putU32(std::string& out, std::uint32_t v) {
    putU16(out, std::uint16_t(v & 0xFFFF));
    putU16(out, std::uint16_t(v >> 16));
}
void pad4(std::string& out) {
    while (out.size() % 4)
        out += '\0';
}

// Builds one complete node, header included. The caller passes valueLength because its unit
// depends on the type: UTF-16 units for text, bytes for binary values.
std::string makeNode(std::string_view key, std::uint16_t type, std::string_view value,
                     std::uint16_t valueLength, const std::vector<std::string>& children) {
    std::string out;
    // Holds the place of the length, which is known only once the children are in; it is filled in
    // at the end.
    putU16(out, 0);
    putU16(out, valueLength);
    putU16(out, type);
    out += utf8ToUtf16le(key);
    putU16(out, 0);
    pad4(out);
    out += value;
    for (const std::string& child : children) {
        // Padding inside a child was counted from the child's own start. Starting it at a multiple
        // of 4 keeps that padding right in the parent as well, and so in the whole block.
        pad4(out);
        out += child;
    }
    // The length field has 16 bits and would wrap beyond this. Since a parent contains its
    // children, the limit holds for the whole block too.
    if (out.size() > 0xFFFF)
        throw std::length_error("version block node longer than 65535 bytes");
    out[0] = char(out.size() & 0xFF);
    out[1] = char(out.size() >> 8);
    return out;
}

}  // namespace

// Takes one to four decimal numbers separated by dots. Parts that are not given keep the value
// they have in a new VersionNumber.
VersionNumber VersionNumber::parse(std::string_view text) {
    VersionNumber v;
    std::size_t part = 0;
    std::size_t pos = 0;
    while (true) {
        // Tested before the next part is read, so "1.2.3.4." throws although nothing follows its
        // last dot.
        if (part == 4)
            throw std::invalid_argument("version has more than four parts: " + std::string(text));
        const std::size_t dot = std::min(text.find('.', pos), text.size());
        const std::string_view digits = text.substr(pos, dot - pos);
        unsigned value = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // from_chars reads "1a" as 1 and stops at the letter, so its end must be compared too.
        // Empty parts, as in "1..2" or "1.", are refused as well.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
            value > 0xFFFF)
            throw std::invalid_argument("not a version number: " + std::string(text));
        v.parts[part++] = static_cast<std::uint16_t>(value);
        if (dot == text.size())
            return v;
        pos = dot + 1;
    }
}

std::string VersionNumber::toString() const {
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
           std::to_string(parts[2]) + "." + std::to_string(parts[3]);
}

std::optional<std::string> VersionInfo::string(std::string_view block, std::string_view key) const {
    // Several tables may carry the same block name, so a matching table without the key does not
    // end the search.
    for (const StringTable& table : stringTables) {
        if (!equalNoCase(table.block, block))
            continue;
        for (const auto& [k, v] : table.strings)
            if (equalNoCase(k, key))
                return v;
    }
    return std::nullopt;
}

// Takes a path such as "\StringFileInfo\040904B0\FileVersion". Empty parts are skipped, so
// leading, doubled or trailing backslashes make no difference, but exactly three parts must
// remain.
std::optional<std::string> VersionInfo::query(std::string_view path) const {
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        const std::size_t next = std::min(path.find('\\', pos), path.size());
        if (next > pos)
            parts.push_back(path.substr(pos, next - pos));
        pos = next + 1;
    }
    if (parts.size() != 3 || !equalNoCase(parts[0], "StringFileInfo"))
        return std::nullopt;
    return string(parts[1], parts[2]);
}

VersionInfo parseVersionInfo(std::string_view bytes) {
    const ByteReader r(bytes, "version block");
    // The root may be shorter than the buffer; bytes after its end are ignored.
    const Node root = readNode(r, 0, bytes.size(), 0, {});
    if (root.key != "VS_VERSION_INFO")
        throw Malformed("not a version block (root key \"" + root.key + "\")");
    VersionInfo info;
    // Fixed info of another size or with another signature is no error: it is left unset and the
    // strings are still read.
    if (root.value.size() == kFixedSize) {
        const ByteReader f(root.value, "fixed file info");
        if (f.u32(0) == FixedFileInfo::kSignature) {
            auto version = [&](std::uint64_t at) {
                // A version is stored as two 32-bit words, the high one first: 0x00010002 and
                // 0x00030004 give 1.2.3.4.
                const std::uint32_t hi = f.u32(at), lo = f.u32(at + 4);
                return VersionNumber{{std::uint16_t(hi >> 16), std::uint16_t(hi & 0xFFFF),
                                      std::uint16_t(lo >> 16), std::uint16_t(lo & 0xFFFF)}};
            };
            FixedFileInfo fixed;
            fixed.structVersion = f.u32(4);
            fixed.fileVersion = version(8);
            fixed.productVersion = version(16);
            fixed.fileFlagsMask = f.u32(24);
            fixed.fileFlags = f.u32(28);
            fixed.fileOs = f.u32(32);
            fixed.fileType = f.u32(36);
            fixed.fileSubtype = f.u32(40);
            // The high half of the date comes first, unlike the little-endian order within each
            // half.
            fixed.fileDate = (std::uint64_t(f.u32(44)) << 32) | f.u32(48);
            info.fixed = fixed;
        }
    }
    for (const Node& group : root.children) {
        if (group.key == "StringFileInfo") {
            for (const Node& table : group.children) {
                StringTable out{table.key, {}};
                for (const Node& entry : table.children)
                    out.strings.emplace_back(entry.key, textValue(entry.value));
                info.stringTables.push_back(std::move(out));
            }
        } else if (group.key == "VarFileInfo") {
            for (const Node& var : group.children) {
                if (var.key != "Translation")
                    continue;
                const ByteReader v(var.value, "translation");
                // A pair takes 4 bytes, language first and then code page; a shorter remainder is
                // dropped.
                for (std::uint64_t at = 0; at + 4 <= v.size(); at += 4)
                    info.translations.emplace_back(v.u16(at), v.u16(at + 2));
            }
        }
    }
    return info;
}

// Leaves out what is not there: without fixed info the root has an empty value, and an empty list
// of tables or translations gives no group at all.
std::string buildVersionInfo(const VersionInfo& info) {
    std::string fixed;
    if (info.fixed) {
        const FixedFileInfo& f = *info.fixed;
        // The order must match the offsets that parseVersionInfo reads, and the total must stay at
        // kFixedSize, or the fixed info would be passed over on reading.
        putU32(fixed, FixedFileInfo::kSignature);
        putU32(fixed, f.structVersion);
        putU32(fixed, f.fileVersion.high());
        putU32(fixed, f.fileVersion.low());
        putU32(fixed, f.productVersion.high());
        putU32(fixed, f.productVersion.low());
        putU32(fixed, f.fileFlagsMask);
        putU32(fixed, f.fileFlags);
        putU32(fixed, f.fileOs);
        putU32(fixed, f.fileType);
        putU32(fixed, f.fileSubtype);
        putU32(fixed, std::uint32_t(f.fileDate >> 32));
        putU32(fixed, std::uint32_t(f.fileDate & 0xFFFFFFFF));
    }
    std::vector<std::string> groups;
    if (!info.stringTables.empty()) {
        std::vector<std::string> tables;
        for (const StringTable& table : info.stringTables) {
            std::vector<std::string> strings;
            for (const auto& [key, value] : table.strings) {
                std::string text = utf8ToUtf16le(value);
                text += std::string(2, '\0');
                // The length counts units with the NUL, so "1.0" gives 4. The cast cannot lose
                // bits in a finished block, because makeNode refuses a node with a text that long.
                strings.push_back(
                    makeNode(key, 1, text, static_cast<std::uint16_t>(text.size() / 2), {}));
            }
            tables.push_back(makeNode(table.block, 1, {}, 0, strings));
        }
        groups.push_back(makeNode("StringFileInfo", 1, {}, 0, tables));
    }
    if (!info.translations.empty()) {
        std::string pairs;
        for (const auto& [language, codePage] : info.translations) {
            putU16(pairs, language);
            putU16(pairs, codePage);
        }
        groups.push_back(makeNode(
            "VarFileInfo", 1, {}, 0,
            {makeNode("Translation", 0, pairs, static_cast<std::uint16_t>(pairs.size()), {})}));
    }
    return makeNode("VS_VERSION_INFO", 0, fixed, static_cast<std::uint16_t>(fixed.size()), groups);
}

VersionInfo makeVersionInfo(const VersionNumber& fileVersion,
                            const std::optional<VersionNumber>& productVersion,
                            const VersionStrings& strings, std::uint32_t fileType,
                            std::string_view block) {
    VersionInfo info;
    FixedFileInfo fixed;
    fixed.fileVersion = fileVersion;
    fixed.productVersion = productVersion.value_or(fileVersion);
    fixed.fileType = fileType;
    info.fixed = fixed;
    const std::string fileText =
        strings.fileVersion.empty() ? fileVersion.toString() : strings.fileVersion;
    // A given text wins, then the product version number, then the file version text. If only the
    // file text "1.2 beta" is given, the product text is "1.2 beta" too, while the fixed info
    // keeps the plain numbers.
    const std::string productText = !strings.productVersion.empty() ? strings.productVersion
                                    : productVersion                ? productVersion->toString()
                                                                    : fileText;
    StringTable table{std::string(block), {}};
    // An empty text adds no entry, so looking it up gives nullopt and not an empty string.
    auto add = [&](const char* key, const std::string& value) {
        if (!value.empty())
            table.strings.emplace_back(key, value);
    };
    add("CompanyName", strings.companyName);
    add("FileDescription", strings.fileDescription);
    add("FileVersion", fileText);
    add("InternalName", strings.internalName);
    add("OriginalFilename", strings.originalFilename);
    add("ProductName", strings.productName);
    add("ProductVersion", productText);
    info.stringTables.push_back(std::move(table));
    unsigned long code = 0;
    // The table's name is its language and code page in hex, so the translation is taken from it
    // and the two agree: "040904B0" gives 0x0409 and 0x04B0.
    auto [end, ec] = std::from_chars(block.data(), block.data() + block.size(), code, 16);
    // from_chars stops at the first character that is no hex digit, so "0409ZZZZ" fails the end
    // test. Exactly 8 digits also keep the value within 32 bits.
    if (block.size() != 8 || ec != std::errc() || end != block.data() + block.size())
        throw std::invalid_argument("string table block is not 8 hex digits: " +
                                    std::string(block));
    info.translations.emplace_back(std::uint16_t(code >> 16), std::uint16_t(code & 0xFFFF));
    return info;
}

}  // namespace sa::pe
