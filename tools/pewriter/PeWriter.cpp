/*
 * Collects resources in memory and lays them out as a resource-only PE image. add and setVersion
 * fill m_items, and build sorts these into a tree of types, names and languages. It then goes
 * through the tree twice: first to measure the directories, data entries and names, then to write
 * them with one running offset per region. Both passes must count alike, or the regions would
 * overlap. write stores the result of build, which leaves the items untouched and can be called
 * again.
 */
#include "pewriter/PeWriter.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "pe/PeUtf16.h"
#include "win/AtomicFile.h"

namespace sa::pewriter {
namespace {

constexpr std::uint32_t kSectionRva = 0x1000;
constexpr std::uint32_t kSectionOffset = 0x200;
constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionAlignment = 0x1000;
constexpr std::uint32_t kSubdirectory = 0x80000000u;

// A byte buffer written at given positions, low byte first. It must have its final size
// beforehand, because u8, u16 and u32 do not extend it.
struct Out {
    std::string data;
    void u8(std::size_t at, std::uint8_t v) { data[at] = static_cast<char>(v); }
    void u16(std::size_t at, std::uint16_t v) {
        u8(at, v & 0xFF);
        u8(at + 1, v >> 8);
    }
    void u32(std::size_t at, std::uint32_t v) {
        u16(at, v & 0xFFFF);
        u16(at + 2, v >> 16);
    }
    void raw(std::size_t at, const std::string& bytes) { data.replace(at, bytes.size(), bytes); }
};

std::uint32_t alignUp(std::uint32_t value, std::uint32_t alignment) {
    // Rounds up to a multiple: with an alignment of 0x200, 0x201 becomes 0x400, while 0x200 and 0
    // stay as they are.
    return (value + alignment - 1) / alignment * alignment;
}

std::string upper(const std::string& text) {
    std::string out = text;
    // Folds ASCII letters alone; the bytes of accented UTF-8 characters pass through unchanged.
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

// Directory order: names (upper-cased, ordinal) before numbers (ascending).
struct IdOrder {
    // The order also decides identity in the maps: names that differ just in ASCII case are one
    // key, and in build the later item takes its place. Sorting names first matches the directory
    // header, which counts named entries before numbered ones.
    bool operator()(const sa::pe::ResourceId& a, const sa::pe::ResourceId& b) const {
        if (a.isNumber() != b.isNumber())
            return !a.isNumber();
        if (a.isNumber())
            return a.number() < b.number();
        return sa::pe::utf8ToUtf16le(upper(a.name())) < sa::pe::utf8ToUtf16le(upper(b.name()));
    }
};

using Languages = std::map<std::uint16_t, const std::string*>;
using Names = std::map<sa::pe::ResourceId, Languages, IdOrder>;
using Types = std::map<sa::pe::ResourceId, Names, IdOrder>;

std::uint32_t directorySize(std::size_t entries) {
    // A directory is a 16-byte header plus 8 bytes per entry, so one with a single entry takes 24.
    return 16 + 8 * static_cast<std::uint32_t>(entries);
}

// Writes a directory header at `at` for the ids in order; returns where its first
// entry goes.
std::size_t writeDirectory(Out& out, std::size_t at, std::size_t named, std::size_t numbered) {
    out.u16(at + 12, static_cast<std::uint16_t>(named));
    out.u16(at + 14, static_cast<std::uint16_t>(numbered));
    return at + 16;
}

}  // namespace

void PeWriter::add(const sa::pe::ResourceId& type, const sa::pe::ResourceId& name,
                   std::string bytes, std::uint16_t language) {
    // A replaced item keeps its place in the list, and the default language takes part in the
    // match like any other.
    for (auto& item : m_items) {
        if (item.type == type && item.name == name && item.language == language) {
            item.bytes = std::move(bytes);
            return;
        }
    }
    m_items.push_back({type, name, language, std::move(bytes)});
}

void PeWriter::setVersion(const sa::pe::VersionInfo& version, std::uint16_t language) {
    add(sa::pe::ResourceType::Version, 1, sa::pe::buildVersionInfo(version), language);
}

std::string PeWriter::build() const {
    Types types;
    // The tree points into m_items rather than copying the bytes, which holds because build does
    // not change the list.
    for (const auto& item : m_items)
        types[item.type][item.name][item.language] = &item.bytes;

    // Sizes of the pieces of the resource section, in their order.
    std::size_t leaves = 0, nameDirs = 0;
    std::uint32_t dirBytes = directorySize(types.size());
    std::uint32_t nameBytes = 0;
    // Must mirror writeName: a 2-byte length plus the upper-cased UTF-16 text. A name used under
    // two types is counted twice, as it is also written twice.
    auto nameSize = [](const sa::pe::ResourceId& id) {
        return id.isNumber()
                   ? 0u
                   : 2u +
                         static_cast<std::uint32_t>(sa::pe::utf8ToUtf16le(upper(id.name())).size());
    };
    for (const auto& [type, names] : types) {
        dirBytes += directorySize(names.size());
        nameBytes += nameSize(type);
        for (const auto& [name, languages] : names) {
            dirBytes += directorySize(languages.size());
            nameBytes += nameSize(name);
            ++nameDirs;
            leaves += languages.size();
        }
    }
    // With one numbered resource of one byte, three directories of 24 bytes put the data entry at
    // 72, the names at 88 and, as there are none, the data at 88 too. The section then fills one
    // 0x200 block.
    const std::uint32_t entriesAt = dirBytes;
    const std::uint32_t namesAt = entriesAt + 16 * static_cast<std::uint32_t>(leaves);
    std::uint32_t dataAt = alignUp(namesAt + nameBytes, 8);
    std::uint32_t size = dataAt;
    for (const auto& item : m_items)
        size = alignUp(size, 8) + static_cast<std::uint32_t>(item.bytes.size());
    const std::uint32_t virtualSize = std::max<std::uint32_t>(size, 1);
    const std::uint32_t rawSize = alignUp(virtualSize, kFileAlignment);

    Out section;
    section.data.assign(rawSize, '\0');
    // The root directory sits at 0, so the first free place for another is right after it. Later
    // ones are handed out as the loops reach them, each type followed by the language directories
    // of its names.
    std::uint32_t nextDir = directorySize(types.size());
    std::uint32_t nextEntry = entriesAt;
    std::uint32_t nextName = namesAt;
    std::uint32_t nextData = dataAt;
    auto writeName = [&](const sa::pe::ResourceId& id) {
        std::string wide = sa::pe::utf8ToUtf16le(upper(id.name()));
        std::uint32_t at = nextName;
        section.u16(at, static_cast<std::uint16_t>(wide.size() / 2));
        section.raw(at + 2, wide);
        nextName += 2 + static_cast<std::uint32_t>(wide.size());
        // In the id field of an entry, the high bit says that the rest is the offset of a name. In
        // the second field the same bit marks a subdirectory.
        return kSubdirectory | at;
    };
    auto idField = [&](const sa::pe::ResourceId& id) {
        // Call this once per entry: for a named id it writes the text and moves `nextName` on.
        return id.isNumber() ? static_cast<std::uint32_t>(id.number()) : writeName(id);
    };
    auto countNamed = [](const auto& map) {
        return static_cast<std::size_t>(std::count_if(
            map.begin(), map.end(), [](const auto& e) { return !e.first.isNumber(); }));
    };

    std::size_t typeEntry =
        writeDirectory(section, 0, countNamed(types), types.size() - countNamed(types));
    for (const auto& [type, names] : types) {
        std::uint32_t namesDir = nextDir;
        nextDir += directorySize(names.size());
        section.u32(typeEntry, idField(type));
        section.u32(typeEntry + 4, kSubdirectory | namesDir);
        typeEntry += 8;
        std::size_t nameEntry =
            writeDirectory(section, namesDir, countNamed(names), names.size() - countNamed(names));
        for (const auto& [name, languages] : names) {
            std::uint32_t languagesDir = nextDir;
            nextDir += directorySize(languages.size());
            section.u32(nameEntry, idField(name));
            section.u32(nameEntry + 4, kSubdirectory | languagesDir);
            nameEntry += 8;
            std::size_t languageEntry = writeDirectory(section, languagesDir, 0, languages.size());
            for (const auto& [language, bytes] : languages) {
                section.u32(languageEntry, language);
                // Without the high bit the offset leads to a data entry, which ends the descent at
                // the language level.
                section.u32(languageEntry + 4, nextEntry);
                languageEntry += 8;
                nextData = alignUp(nextData, 8);
                // Here an address relative to the image is needed, unlike the offsets in the
                // directories, which count from the start of the section.
                section.u32(nextEntry, kSectionRva + nextData);
                section.u32(nextEntry + 4, static_cast<std::uint32_t>(bytes->size()));
                // The code page field of the data entry. It is a label; the bytes are copied as
                // given.
                section.u32(nextEntry + 8, 1252);
                nextEntry += 16;
                section.raw(nextData, *bytes);
                nextData += static_cast<std::uint32_t>(bytes->size());
            }
        }
    }

    Out image;
    image.data.assign(kSectionOffset, '\0');
    image.raw(0, "MZ");
    image.u32(0x3C, 0x40);
    // The length is explicit because a plain literal would stop at the first zero.
    image.raw(0x40, std::string("PE\0\0", 4));
    // COFF header: i386, one section, a PE32 optional header of 224 bytes, an
    // executable image for 32-bit machines.
    image.u16(0x44, 0x14C);
    image.u16(0x46, 1);
    image.u16(0x54, 224);
    image.u16(0x56, 0x0102);
    const std::size_t opt = 0x58;
    image.u16(opt + 0, 0x10B);
    image.u32(opt + 8, rawSize);
    image.u32(opt + 24, kSectionRva);
    image.u32(opt + 28, 0x400000);
    image.u32(opt + 32, kSectionAlignment);
    image.u32(opt + 36, kFileAlignment);
    image.u16(opt + 40, 4);
    image.u16(opt + 48, 4);
    // The memory size of the image: one page for the headers plus the section in whole pages,
    // 0x2000 for a small one.
    image.u32(opt + 56, kSectionRva + alignUp(virtualSize, kSectionAlignment));
    image.u32(opt + 60, kSectionOffset);
    image.u16(opt + 68, 2);
    image.u32(opt + 72, 0x100000);
    image.u32(opt + 76, 0x1000);
    image.u32(opt + 80, 0x100000);
    image.u32(opt + 84, 0x1000);
    image.u32(opt + 92, 16);
    // Entry 2 of the 16 data directories is the resource one. They start at offset 96, and 96 + 16
    // * 8 gives the 224 bytes declared above.
    image.u32(opt + 96 + 2 * 8, kSectionRva);
    image.u32(opt + 96 + 2 * 8 + 4, size);
    const std::size_t table = opt + 224;
    image.raw(table, std::string(".rsrc\0\0\0", 8));
    image.u32(table + 8, virtualSize);
    image.u32(table + 12, kSectionRva);
    image.u32(table + 16, rawSize);
    image.u32(table + 20, kSectionOffset);
    // Marks the section as initialized data that can be read, with neither the write nor the
    // execute bit.
    image.u32(table + 36, 0x40000040);
    return image.data + section.data;
}

void PeWriter::write(const std::filesystem::path& file) const {
    // The image is complete in memory before the file is touched, so an exception in build leaves
    // an existing file as it was.
    sa::win::writeFileAtomically(file, build());
}

}  // namespace sa::pewriter
