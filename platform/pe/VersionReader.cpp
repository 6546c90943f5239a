/*
 * Tells an ELF file from a PE image by its first bytes and fetches the raw version block from
 * whichever it is. An ELF file is read piece by piece, going from header to section table to
 * section names to the wanted section; a PE image is loaded whole and asked for its version
 * resource. The string look-up rests on the parsed block, which rests on the raw block. A block
 * that is not there travels up that chain as nullopt, while damage and read errors travel as
 * exceptions.
 */
#include "pe/VersionReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pe/PeBytes.h"
#include "pe/PeResources.h"
#include "win/UniqueFd.h"

namespace sa::pe {
namespace {

// Reads ranges of a file by offset, so that a large ELF file is never read whole.
class FileRanges {
public:
    explicit FileRanges(const std::filesystem::path& file) : m_name(file.string()) {
        m_fd.reset(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        if (!m_fd)
            throw FileError("cannot open " + m_name + ": " + std::strerror(errno));
        struct stat st {};
        if (::fstat(m_fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            throw FileError("not a regular file: " + m_name);
        m_size = static_cast<std::uint64_t>(st.st_size);
    }
    FileRanges(const FileRanges&) = delete;
    FileRanges& operator=(const FileRanges&) = delete;

    std::uint64_t size() const { return m_size; }
    const std::string& name() const { return m_name; }
    // The bounds are tested by subtraction because at + length could wrap for 64-bit values taken
    // from a file. With 100 bytes, at 90 and length 20, 20 > 10 throws. The test comes before the
    // buffer is made, so a false length cannot ask for more memory than the file's size.
    std::string read(std::uint64_t at, std::uint64_t length) const {
        if (at > m_size || length > m_size - at)
            throw Malformed(m_name + ": ELF file cut short");
        std::string out(length, '\0');
        std::uint64_t done = 0;
        // pread may return less than asked, so the loop goes on from done. A return of 0 means the
        // file has become shorter since fstat; treating it as an error also keeps the loop from
        // spinning.
        while (done < length) {
            ssize_t n = ::pread(m_fd.get(), out.data() + done, length - done, off_t(at + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw FileError("cannot read " + m_name);
            done += std::uint64_t(n);
        }
        return out;
    }

private:
    std::string m_name;
    win::UniqueFd m_fd;
    std::uint64_t m_size = 0;
};

// The section header fields used here, widened so that 32-bit and 64-bit files share the code that
// follows.
struct ElfSection {
    std::uint32_t name;
    std::uint32_t type;
    std::uint64_t offset;
    std::uint64_t size;
    std::uint32_t link;
};

// A section of this type takes up no bytes in the file, so its offset and size must not be used
// for a read.
constexpr std::uint32_t kShtNobits = 8;
constexpr std::uint16_t kShnXindex = 0xFFFF;

std::optional<std::string> elfSection(const FileRanges& f, std::string_view wanted) {
    // A 64-bit header takes 64 bytes and a 32-bit one 52, so a file shorter than 64 bytes can
    // still hold the latter. Below 52 bytes the read throws Malformed.
    const std::string ident = f.read(0, 64 <= f.size() ? 64 : 52);
    const ByteReader h(ident, "ELF header");
    const unsigned char cls = static_cast<unsigned char>(ident[4]);
    if (static_cast<unsigned char>(ident[5]) != 1)
        throw NotAnImage(f.name() + ": big-endian ELF files are not supported");
    const bool is64 = cls == 2;
    if (!is64 && cls != 1)
        throw Malformed(f.name() + ": unknown ELF class");
    const std::uint64_t shoff = is64 ? h.u64(0x28) : h.u32(0x20);
    const std::uint16_t shentsize = h.u16(is64 ? 0x3A : 0x2E);
    std::uint64_t shnum = h.u16(is64 ? 0x3C : 0x30);
    std::uint64_t shstrndx = h.u16(is64 ? 0x3E : 0x32);
    const std::uint16_t wantEntSize = is64 ? 64 : 40;
    if (shoff == 0)
        return std::nullopt;  // no section table
    if (shentsize < wantEntSize)
        throw Malformed(f.name() + ": ELF section headers too small");
    // Steps by the entry size the file states but reads only the part known here, so larger
    // entries are accepted.
    auto section = [&](std::uint64_t i) {
        const std::string raw = f.read(shoff + i * shentsize, wantEntSize);
        const ByteReader s(raw, "ELF section header");
        return is64 ? ElfSection{s.u32(0), s.u32(4), s.u64(0x18), s.u64(0x20), s.u32(0x28)}
                    : ElfSection{s.u32(0), s.u32(4), s.u32(0x10), s.u32(0x14), s.u32(0x18)};
    };
    // Many sections: the real count and string-table index sit in section 0.
    if (shnum == 0 || shstrndx == kShnXindex) {
        // This must come before the bounds check, which needs the real values.
        const ElfSection zero = section(0);
        if (shnum == 0)
            shnum = zero.size;
        if (shstrndx == kShnXindex)
            shstrndx = zero.link;
    }
    // Caps the loop below at the headers the file has room for: 6,400 bytes hold at most 100 of 64
    // bytes. A count still 0 fails the second test, as no index is below it.
    if (shnum > f.size() / wantEntSize || shstrndx >= shnum)
        throw Malformed(f.name() + ": ELF section table out of bounds");
    const ElfSection strtab = section(shstrndx);
    const std::string names =
        strtab.type == kShtNobits ? std::string() : f.read(strtab.offset, strtab.size);
    for (std::uint64_t i = 0; i < shnum; ++i) {
        const ElfSection s = section(i);
        // A name that starts outside the table or lacks its NUL only rules out that section; the
        // search goes on.
        if (s.name >= names.size())
            continue;
        const std::size_t endOfName = names.find('\0', s.name);
        if (endOfName == std::string::npos)
            continue;
        if (std::string_view(names).substr(s.name, endOfName - s.name) != wanted)
            continue;
        if (s.type == kShtNobits)
            return std::nullopt;
        return f.read(s.offset, s.size);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> readVersionBlock(const std::filesystem::path& file) {
    std::string magic;
    {
        FileRanges f(file);
        // Asking for no more than the file holds lets an empty or tiny file end as NotAnImage
        // instead of Malformed.
        magic = f.read(0, std::min<std::uint64_t>(f.size(), 4));
        if (magic == std::string_view("\x7F"
                                      "ELF",
                                      4))
            return elfSection(f, ".verinfo");
    }
    if (magic.size() >= 2 && magic.compare(0, 2, "MZ") == 0) {
        const PeImage image = PeImage::load(file);
        std::optional<std::string_view> block = image.find(ResourceType::Version, 1);
        if (!block) {
            const std::vector<ResourceId> names = image.names(ResourceType::Version);
            if (!names.empty())
                block = image.find(ResourceType::Version, names.front());
        }
        if (!block)
            return std::nullopt;
        // Copied out because a string_view does not own its bytes and image ends with this scope.
        return std::string(*block);
    }
    throw NotAnImage(file.string() + ": neither a PE image nor an ELF file");
}

std::optional<VersionInfo> readFileVersion(const std::filesystem::path& file) {
    const std::optional<std::string> block = readVersionBlock(file);
    if (!block)
        return std::nullopt;
    // The parser sees only bytes, so the path is added here, with the exception type kept for
    // callers.
    try {
        return parseVersionInfo(*block);
    } catch (const Malformed& e) {
        throw Malformed(file.string() + ": " + e.what());
    }
}

std::optional<std::string> readVersionString(const std::filesystem::path& file,
                                             std::string_view block, std::string_view key) {
    const std::optional<VersionInfo> info = readFileVersion(file);
    return info ? info->string(block, key) : std::nullopt;
}

}  // namespace sa::pe
