#pragma once
// A writer of data-only PE images: a PE32 file with one ".rsrc" section and no code,
// whose resources Windows tools and our PE reader (platform/pe) read like those of any
// program. It stands in for the ERP program, whose resources the ERP libraries read.
//
// Layout: a DOS header whose e_lfanew is 0x40; the "PE\0\0" signature; a COFF header
// for i386 with one section; a PE32 optional header (image base 0x400000, sections
// aligned to 0x1000 in memory and 0x200 in the file) whose resource directory names
// the section; the section ".rsrc" at RVA 0x1000 and file offset 0x200. Inside it the
// resource tree in its three levels (type, name, language), each directory listing
// named entries first (names upper-cased, in order) and then numbered ones
// (ascending), followed by the data entries, the names (length-prefixed UTF-16) and
// the data, each piece aligned to 8 bytes. The bytes not named here are zero.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pe/PeResources.h"
#include "pe/VersionInfo.h"

namespace sa::pewriter {

inline constexpr std::uint16_t kSpanishMexico = 0x080A;

class PeWriter {
public:
    // Adds a resource (a later one of the same type, name and language replaces it).
    void add(const sa::pe::ResourceId& type, const sa::pe::ResourceId& name, std::string bytes,
             std::uint16_t language = kSpanishMexico);
    // Adds the version block as resource VERSION 1.
    void setVersion(const sa::pe::VersionInfo& version, std::uint16_t language = kSpanishMexico);

    // The bytes of the image.
    std::string build() const;
    // Writes the image atomically (temporary file, then rename).
    void write(const std::filesystem::path& file) const;

private:
    struct Item {
        sa::pe::ResourceId type;
        sa::pe::ResourceId name;
        std::uint16_t language;
        std::string bytes;
    };
    std::vector<Item> m_items;
};

}  // namespace sa::pewriter
