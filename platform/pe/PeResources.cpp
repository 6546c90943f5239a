/*
 * Turns the bytes of a PE file into a flat list of resource entries and answers lookups over it.
 * PeImage::load reads the file and passes its bytes to fromBytes, which moves them into a shared
 * buffer and lets parse walk the headers, the section table and the resource tree. The entries are
 * views into that buffer. Lookups scan the list in order, so the first match wins. Parsing errors
 * pass back through load, which puts the file path in front of the message.
 */
#include "pe/PeResources.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <set>

#include "pe/PeBytes.h"
#include "pe/PeUtf16.h"

namespace sa::pe {
namespace {

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return upperAscii(x) == upperAscii(y);
           });
}

struct Section {
    std::uint32_t virtualAddress;
    std::uint32_t virtualSize;
    std::uint32_t rawSize;
    std::uint32_t rawOffset;
};

constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr int kResourceDirectoryIndex = 2;

}  // namespace

// Values outside 0 to 65535 throw here; a bare cast would wrap, so that 65537 would quietly name
// resource 1.
ResourceId::ResourceId(int number) {
    if (number < 0 || number > 0xFFFF)
        throw std::out_of_range("resource number out of range: " + std::to_string(number));
    m_id = static_cast<std::uint16_t>(number);
}

ResourceId::ResourceId(std::string name)
    : m_id(std::make_shared<const std::string>(std::move(name))) {}

bool ResourceId::operator==(const ResourceId& other) const {
    if (isNumber() != other.isNumber())
        return false;
    if (isNumber())
        return number() == other.number();
    // Entries of one image share the text of a name; comparing it with itself would
    // walk it all.
    return std::get<Name>(m_id) == std::get<Name>(other.m_id) || equalNoCase(name(), other.name());
}

// Number 16 gives "#16", and so does a resource whose name is the text "#16", so the result cannot
// serve as a unique key.
std::string ResourceId::toString() const {
    return isNumber() ? "#" + std::to_string(number()) : name();
}

PeImage PeImage::load(const std::filesystem::path& file) {
    std::string bytes;
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            throw FileError("cannot open " + file.string());
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad())
            throw FileError("cannot read " + file.string());
    } catch (const std::bad_alloc&) {
        // The string grows while the file is read, so memory can run out here, before the handler
        // in fromBytes is in place.
        throw TooLarge(file.string() + ": not enough memory to read the image");
    }
    // Each kind is caught and thrown again as the same type, so callers can still tell them apart
    // once the path has been added.
    try {
        return fromBytes(std::move(bytes));
    } catch (const NotAnImage& e) {
        throw NotAnImage(file.string() + ": " + e.what());
    } catch (const Malformed& e) {
        throw Malformed(file.string() + ": " + e.what());
    } catch (const TooLarge& e) {
        throw TooLarge(file.string() + ": " + e.what());
    }
}

PeImage PeImage::fromBytes(std::string bytes) {
    try {
        PeImage image;
        // The bytes must be in their shared buffer before parse runs, because the entries it makes
        // point into that buffer.
        image.m_bytes = std::make_shared<const std::string>(std::move(bytes));
        image.parse();
        return image;
    } catch (const std::bad_alloc&) {
        throw TooLarge("not enough memory to read the image");
    }
}

void PeImage::parse() {
    const ByteReader r(*m_bytes, "PE image");
    // 0x5A4D is "MZ" read as a little-endian number. The DOS header takes 0x40 bytes, and its last
    // field, at 0x3C, holds the offset of the PE signature.
    if (r.size() < 0x40 || r.u16(0) != 0x5A4D)
        throw NotAnImage("not a PE image (no MZ header)");
    const std::uint32_t pe = r.u32(0x3C);
    // The sum is done in 64 bits so that an offset near 4 GiB cannot wrap and pass. An offset
    // outside the file is reported as NotAnImage; without this test bytes would throw Malformed.
    if (static_cast<std::uint64_t>(pe) + 4 > r.size() ||
        r.bytes(pe, 4) != std::string_view("PE\0\0", 4))
        throw NotAnImage("not a PE image (no PE signature)");
    // The COFF header follows the 4-byte signature and is 20 bytes long, with the section count at
    // 2 and the size of the optional header at 16. The optional header comes right after it.
    const std::uint64_t coff = std::uint64_t(pe) + 4;
    const std::uint16_t sectionCount = r.u16(coff + 2);
    const std::uint16_t optionalSize = r.u16(coff + 16);
    const std::uint64_t opt = coff + 20;
    const std::uint16_t magic = r.u16(opt);
    std::uint64_t dirCountAt = 0;
    // PE32 (0x10B) and PE32+ (0x20B) differ in the width of some fields, which moves the directory
    // count from offset 92 to 108.
    if (magic == 0x10B)
        dirCountAt = 92;
    else if (magic == 0x20B)
        dirCountAt = 108;
    else
        throw NotAnImage("not a PE image (unknown optional header magic)");
    if (dirCountAt + 4 > optionalSize)
        throw Malformed("optional header cut short");
    const std::uint32_t dirCount = r.u32(opt + dirCountAt);
    const std::uint64_t dirs = opt + dirCountAt + 4;
    std::vector<Section> sections;
    // The table begins where the declared size of the optional header ends, whatever its magic. A
    // section header takes 40 bytes.
    const std::uint64_t table = opt + optionalSize;
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
        const std::uint64_t s = table + 40ull * i;
        sections.push_back({r.u32(s + 12), r.u32(s + 8), r.u32(s + 16), r.u32(s + 20)});
    }
    // The resource directory must be counted and also lie inside the optional header: index 2
    // needs a dirCount of at least 3 and 24 bytes after dirs.
    if (dirCount <= kResourceDirectoryIndex ||
        dirs + 8ull * (kResourceDirectoryIndex + 1) > opt + optionalSize)
        return;  // no resource directory: an image without resources
    const std::uint32_t rsrcRva = r.u32(dirs + 8 * kResourceDirectoryIndex);
    const std::uint32_t rsrcSize = r.u32(dirs + 8 * kResourceDirectoryIndex + 4);
    if (rsrcRva == 0 || rsrcSize == 0)
        return;

    // Maps an address of the loaded image to the file, with the number of bytes of
    // raw data available from there within its section.
    auto toFile = [&](std::uint32_t rva, std::uint32_t length) -> std::uint64_t {
        for (const Section& s : sections) {
            // Raw data may be longer than the virtual size because of file alignment, or shorter
            // when the tail is zero-filled on loading, so the larger of the two decides whether
            // the address belongs to this section.
            const std::uint64_t extent = std::max(s.virtualSize, s.rawSize);
            if (rva >= s.virtualAddress && rva - std::uint64_t(s.virtualAddress) < extent) {
                const std::uint64_t within = rva - s.virtualAddress;
                // An address can belong to the section and still have no bytes in the file. With a
                // rawSize of 0x200 and within at 0x1F0, a length of 0x10 just fits and 0x11
                // throws.
                if (within + length > s.rawSize)
                    throw Malformed("resource data lies beyond its section's raw data");
                const std::uint64_t at = std::uint64_t(s.rawOffset) + within;
                // The section's own offset and size have not been compared with the file until
                // now.
                r.check(at, length);
                return at;
            }
        }
        throw Malformed("resource address outside every section");
    };

    // Offsets inside the tree count from root. Only the 16-byte header of the root directory is
    // checked here; later reads are checked against the whole file, not against rsrcSize.
    const std::uint64_t root = toFile(rsrcRva, 16);
    // Each name is decoded once per place in the file and then shared; the places
    // together may not hold more than the file, which no real image comes near.
    std::map<std::uint32_t, ResourceId> namesByField;
    std::uint64_t nameBytes = 0;
    auto readName = [&](std::uint32_t field) -> ResourceId {
        // With the high bit clear the field is a number in its low 16 bits; with it set, the other
        // bits are the offset of a UTF-16 string that starts with its length in units.
        if (!(field & kHighBit))
            return ResourceId(static_cast<std::uint16_t>(field & 0xFFFF));
        if (auto known = namesByField.find(field); known != namesByField.end())
            return known->second;
        const std::uint64_t at = root + (field & ~kHighBit);
        const std::uint64_t length = 2ull * r.u16(at);
        // The total grows before the name is decoded, so the limit stops the work in time. In a
        // 1000-byte file, two names of 600 bytes at different offsets reach 1200 and throw, while
        // a repeated field returned above and adds nothing.
        nameBytes += length;
        if (nameBytes > r.size())
            throw Malformed("resource names overlap each other");
        return namesByField.emplace(field, ResourceId(utf16leToUtf8(r.bytes(at + 2, length))))
            .first->second;
    };
    struct Dir {
        std::uint64_t at;
        std::uint64_t entries;
    };
    // A real tree reaches each directory once; refusing a second visit keeps a
    // crafted file from multiplying its entries through shared subdirectories.
    std::set<std::uint64_t> visited;
    auto readDir = [&](std::uint64_t at) -> Dir {
        if (!visited.insert(at).second)
            throw Malformed("resource tree: a directory is reached twice");
        // Named and numbered entries are counted separately but form one run of 8-byte entries
        // after the 16-byte header.
        const std::uint64_t count = std::uint64_t(r.u16(at + 12)) + r.u16(at + 14);
        r.check(at + 16, count * 8);
        return {at + 16, count};
    };
    // Each level's entries must point at a subdirectory (first two levels) or a data
    // entry (third level); a pointer of the wrong kind is a broken tree.
    auto child = [&](std::uint32_t field, bool wantDirectory) -> std::uint64_t {
        if (bool(field & kHighBit) != wantDirectory)
            throw Malformed(wantDirectory ? "resource tree: data entry where a directory belongs"
                                          : "resource tree deeper than three levels");
        return root + (field & ~kHighBit);
    };

    const Dir types = readDir(root);
    for (std::uint64_t t = 0; t < types.entries; ++t) {
        const std::uint64_t te = types.at + 8 * t;
        ResourceId type = readName(r.u32(te));
        const Dir names = readDir(child(r.u32(te + 4), true));
        for (std::uint64_t n = 0; n < names.entries; ++n) {
            const std::uint64_t ne = names.at + 8 * n;
            ResourceId name = readName(r.u32(ne));
            const Dir langs = readDir(child(r.u32(ne + 4), true));
            for (std::uint64_t l = 0; l < langs.entries; ++l) {
                const std::uint64_t le = langs.at + 8 * l;
                const std::uint16_t language = static_cast<std::uint16_t>(r.u32(le) & 0xFFFF);
                const std::uint64_t data = child(r.u32(le + 4), false);
                const std::uint32_t dataRva = r.u32(data);
                const std::uint32_t dataSize = r.u32(data + 4);
                const std::uint32_t codePage = r.u32(data + 8);
                // A data entry holds an address of the loaded image, not an offset from root, so
                // it must go through toFile. An empty resource skips that, and its address is
                // never looked at.
                const std::uint64_t at = dataSize == 0 ? 0 : toFile(dataRva, dataSize);
                // The test comes before the push, so exactly kMaxResources entries are accepted
                // and the next leaf throws.
                if (m_entries.size() == kMaxResources)
                    throw TooLarge("more than " + std::to_string(kMaxResources) +
                                   " resources in the image");
                m_entries.push_back({type, name, language, codePage, r.bytes(at, dataSize)});
            }
        }
    }
}

std::optional<std::string_view> PeImage::find(const ResourceId& type,
                                              const ResourceId& name) const {
    for (const ResourceEntry& e : m_entries)
        if (e.type == type && e.name == name)
            return e.bytes;
    return std::nullopt;
}

std::optional<std::string_view> PeImage::find(const ResourceId& type, const ResourceId& name,
                                              std::uint16_t language) const {
    for (const ResourceEntry& e : m_entries)
        if (e.type == type && e.name == name && e.language == language)
            return e.bytes;
    return std::nullopt;
}

// A name present in several languages is listed once. Names that differ only in ASCII case count
// as the same, and the first spelling is kept.
std::vector<ResourceId> PeImage::names(const ResourceId& type) const {
    std::vector<ResourceId> out;
    for (const ResourceEntry& e : m_entries)
        if (e.type == type && std::find(out.begin(), out.end(), e.name) == out.end())
            out.push_back(e.name);
    return out;
}

std::optional<std::string_view> EmbeddedResources::find(const ResourceId& type,
                                                        const ResourceId& name) const {
    // When two items share a type and name, the one given first to the constructor is found.
    for (const Item& item : m_items)
        if (item.type == type && item.name == name)
            return item.bytes;
    return std::nullopt;
}

}  // namespace sa::pe
