#pragma once
// Data resources of the ERP program read as a data file, and a reader that walks
// their little-endian records without ever stepping past their end.
//
// Internal to ErpFiles.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sa::erpfiles {

// The bytes of data resource `id` (RCDATA) of the PE image `module`; nothing when the
// module is missing or no PE image, or has no such resource.
std::optional<std::string> readModuleResource(const std::string& module, int id);

class ResourceReader {
public:
    explicit ResourceReader(std::string_view bytes) : m_bytes(bytes) {}
    bool int16(short& value);
    bool bytes(std::size_t count, std::string_view& out);
    // A 0-terminated text (without its terminator).
    bool text(std::string_view& out);
    std::size_t offset() const { return m_at; }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

}  // namespace sa::erpfiles
