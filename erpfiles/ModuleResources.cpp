/*
 * Loads one resource as an owned string, then reads fields in sequence through a shared offset
 * that moves only when a read succeeds.
 */
#include "erpfiles/ModuleResources.h"

#include "pe/PeResources.h"

namespace sa::erpfiles {

std::optional<std::string> readModuleResource(const std::string& module, int id) {
    try {
        sa::pe::PeImage image = sa::pe::PeImage::load(module);
        auto bytes = image.find(sa::pe::ResourceType::RcData, id);
        if (!bytes)
            return std::nullopt;
        return std::string(*bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool ResourceReader::int16(short& value) {
    if (m_at > m_bytes.size() || m_bytes.size() - m_at < 2)
        return false;
    // Bytes FE FF combine to 0xFFFE, which the cast turns into -2.
    value = static_cast<short>(static_cast<unsigned char>(m_bytes[m_at]) |
                               (static_cast<unsigned char>(m_bytes[m_at + 1]) << 8));
    m_at += 2;
    return true;
}

bool ResourceReader::bytes(std::size_t count, std::string_view& out) {
    // The first test keeps the subtraction from wrapping; m_at + count could wrap for a huge
    // count.
    if (m_at > m_bytes.size() || m_bytes.size() - m_at < count)
        return false;
    // The view points into the caller's bytes, which must outlive it.
    out = m_bytes.substr(m_at, count);
    m_at += count;
    return true;
}

bool ResourceReader::text(std::string_view& out) {
    std::size_t end = m_bytes.find('\0', m_at);
    if (end == std::string_view::npos)
        return false;
    out = m_bytes.substr(m_at, end - m_at);
    // Skips the terminator too, so an empty text still advances by one.
    m_at = end + 1;
    return true;
}

}  // namespace sa::erpfiles
