#pragma once
// Resources of a Windows PE image, and the one interface through which the rest of
// the system reaches resources, whether they sit in a PE file or are compiled into
// one of our own modules.
//
// PeImage reads a whole PE32 or PE32+ file into memory, checks the "MZ" and "PE\0\0"
// signatures, maps the resource data directory through the section table and walks
// the three levels of the resource tree (type, name, language) once, keeping one
// entry per leaf. Every offset is checked against the bytes actually present: a file
// that is cut short, loops, or points outside itself gives Malformed, a file that is
// no PE image gives NotAnImage; nothing is ever read outside the buffer. Resource
// names compare without regard to ASCII case, as Windows upper-cases them.
//
// Memory stays in proportion to the file: a name is decoded once per place in the
// file and its text is shared by every entry that carries it, the names decoded add
// up to no more UTF-16 bytes than the file holds (a name may be reached from several
// entries, but distinct names never overlap in a real image), and at most
// kMaxResources leaves are kept (real images have a few hundred). Past either limit
// the image is Malformed or TooLarge, and a failure to allocate is TooLarge too: no
// std::bad_alloc leaves the reader.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pe/PeError.h"

namespace sa::pe {

// A resource type or name: a number, or a text (UTF-8). Copies share the text.
class ResourceId {
public:
    ResourceId(std::uint16_t number) : m_id(number) {}
    ResourceId(int number);
    ResourceId(std::string name);
    ResourceId(const char* name) : ResourceId(std::string(name)) {}

    bool isNumber() const { return std::holds_alternative<std::uint16_t>(m_id); }
    std::uint16_t number() const { return std::get<std::uint16_t>(m_id); }
    const std::string& name() const { return *std::get<Name>(m_id); }
    // Numbers equal numbers; names equal names without regard to ASCII case.
    bool operator==(const ResourceId& other) const;
    std::string toString() const;

private:
    using Name = std::shared_ptr<const std::string>;
    std::variant<std::uint16_t, Name> m_id;
};

// The predefined resource types that the system uses.
namespace ResourceType {
inline constexpr std::uint16_t String = 6;
inline constexpr std::uint16_t RcData = 10;
inline constexpr std::uint16_t Version = 16;
}  // namespace ResourceType

// Anything that answers for resources by type and name.
class ResourceSet {
public:
    virtual ~ResourceSet() = default;
    // The bytes of the resource, in the first language present; nullopt when there
    // is no such resource. The view lives as long as the set.
    virtual std::optional<std::string_view> find(const ResourceId& type,
                                                 const ResourceId& name) const = 0;
};

struct ResourceEntry {
    ResourceId type;
    ResourceId name;
    std::uint16_t language = 0;
    std::uint32_t codePage = 0;
    std::string_view bytes;
};

class PeImage : public ResourceSet {
public:
    // The most leaves of the resource tree an image may have.
    static constexpr std::size_t kMaxResources = 16384;

    // Reads and checks the file; throws FileError, NotAnImage, Malformed or TooLarge.
    static PeImage load(const std::filesystem::path& file);
    // Checks an image held in memory; throws NotAnImage, Malformed or TooLarge.
    static PeImage fromBytes(std::string bytes);

    std::optional<std::string_view> find(const ResourceId& type,
                                         const ResourceId& name) const override;
    // The resource in one language; nullopt when it is not there in that language.
    std::optional<std::string_view> find(const ResourceId& type, const ResourceId& name,
                                         std::uint16_t language) const;
    // Every resource of the image in the order of the resource tree.
    const std::vector<ResourceEntry>& entries() const { return m_entries; }
    // The names of every resource of one type, in tree order, without repeats.
    std::vector<ResourceId> names(const ResourceId& type) const;

private:
    PeImage() = default;
    void parse();

    // Shared so that the entries' views survive moves of the image.
    std::shared_ptr<const std::string> m_bytes;
    std::vector<ResourceEntry> m_entries;
};

// Resources compiled into a module as constant byte arrays.
class EmbeddedResources : public ResourceSet {
public:
    struct Item {
        ResourceId type;
        ResourceId name;
        std::string_view bytes;
    };
    explicit EmbeddedResources(std::vector<Item> items) : m_items(std::move(items)) {}
    std::optional<std::string_view> find(const ResourceId& type,
                                         const ResourceId& name) const override;

private:
    std::vector<Item> m_items;
};

}  // namespace sa::pe
