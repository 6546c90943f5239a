#pragma once
// VS_VERSIONINFO blocks: the version resource of a Windows image, and the bytes that
// our own ELF files carry in their ".verinfo" section.
//
// Layout (all little-endian, every node aligned to 4 bytes from the block's start):
// a node is wLength (whole node), wValueLength, wType (1 text, 0 binary), a
// NUL-terminated UTF-16 key, padding to 4, the value, padding to 4, then the child
// nodes each padded to 4. The root "VS_VERSION_INFO" holds a 52-byte
// VS_FIXEDFILEINFO; its children are "StringFileInfo" (string tables keyed by
// language and code page in 8 hex digits, e.g. "080A04E4", holding "ProductVersion",
// "FileVersion", ...) and "VarFileInfo" (the "Translation" pairs).
//
// parseVersionInfo never reads outside the bytes given and throws Malformed for a
// block cut short; buildVersionInfo writes the same layout the resource compiler
// does, so build-then-parse gives back what went in.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pe/PeError.h"

namespace sa::pe {

// A version a.b.c.d as in VS_FIXEDFILEINFO (each part 0..65535).
struct VersionNumber {
    std::array<std::uint16_t, 4> parts{};
    // "2.0.1" -> 2.0.1.0; throws std::invalid_argument for anything but 1 to 4
    // dot-separated numbers up to 65535.
    static VersionNumber parse(std::string_view text);
    std::uint32_t high() const { return (std::uint32_t(parts[0]) << 16) | parts[1]; }
    std::uint32_t low() const { return (std::uint32_t(parts[2]) << 16) | parts[3]; }
    std::string toString() const;
    bool operator==(const VersionNumber&) const = default;
};

struct FixedFileInfo {
    static constexpr std::uint32_t kSignature = 0xFEEF04BD;
    static constexpr std::uint32_t kOsNtWindows32 = 0x00040004;
    static constexpr std::uint32_t kTypeApp = 1;
    static constexpr std::uint32_t kTypeDll = 2;

    VersionNumber fileVersion;
    VersionNumber productVersion;
    std::uint32_t structVersion = 0x00010000;
    std::uint32_t fileFlagsMask = 0x3F;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOs = kOsNtWindows32;
    std::uint32_t fileType = kTypeApp;
    std::uint32_t fileSubtype = 0;
    std::uint64_t fileDate = 0;
    bool operator==(const FixedFileInfo&) const = default;
};

struct StringTable {
    std::string block;  // language and code page, e.g. "080A04E4"
    std::vector<std::pair<std::string, std::string>> strings;  // key, value (UTF-8), in order
    bool operator==(const StringTable&) const = default;
};

struct VersionInfo {
    // The block that the system's version look-ups use: Spanish (Mexico), code page 1252.
    static constexpr std::string_view kDefaultBlock = "080A04E4";

    std::optional<FixedFileInfo> fixed;
    std::vector<StringTable> stringTables;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;  // language, code page

    // The value of a key in a string table; block and key compare without regard to
    // ASCII case. nullopt when either is missing.
    std::optional<std::string> string(std::string_view block, std::string_view key) const;
    // A look-up by path as the Windows API takes it: "\StringFileInfo\<block>\<key>".
    // Repeated backslashes count as one. Other paths give nullopt.
    std::optional<std::string> query(std::string_view path) const;
    bool operator==(const VersionInfo&) const = default;
};

// Reads one VS_VERSIONINFO block from the start of the bytes (bytes after the
// block's wLength are ignored). Throws Malformed.
VersionInfo parseVersionInfo(std::string_view bytes);

// Writes a VS_VERSIONINFO block. Nodes without content are left out: no fixed info
// gives a value length of 0, no string tables no "StringFileInfo", no translations
// no "VarFileInfo".
std::string buildVersionInfo(const VersionInfo& info);

// The usual block for one of our files: fixed info with the file version (product
// version the same unless given) and a string table in kDefaultBlock holding, in
// this order, those of CompanyName, FileDescription, FileVersion, InternalName,
// OriginalFilename, ProductName, ProductVersion that are not empty, with the
// matching translation.
struct VersionStrings {
    std::string companyName;
    std::string fileDescription;
    std::string fileVersion;  // text; defaults to the file version number
    std::string internalName;
    std::string originalFilename;
    std::string productName;
    std::string productVersion;  // text; defaults to fileVersion
};
VersionInfo makeVersionInfo(const VersionNumber& fileVersion,
                            const std::optional<VersionNumber>& productVersion,
                            const VersionStrings& strings,
                            std::uint32_t fileType = FixedFileInfo::kTypeApp,
                            std::string_view block = VersionInfo::kDefaultBlock);

}  // namespace sa::pe
