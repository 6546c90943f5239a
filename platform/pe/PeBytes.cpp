/*
 * Bounds-checks a range, then reads it. Wider numbers are put together from narrower reads, low
 * half first, so the result does not depend on the host's byte order.
 */
#include "pe/PeBytes.h"

namespace sa::pe {

void ByteReader::check(std::uint64_t at, std::uint64_t length) const {
    // Comparing length with what is left after at, instead of adding the two, keeps a huge length
    // from wrapping to a small sum. The first test keeps the subtraction from going below zero.
    if (at > m_bytes.size() || length > m_bytes.size() - at)
        throw Malformed(std::string(m_what) + " cut short (needs " + std::to_string(length) +
                        " bytes at offset " + std::to_string(at) + ", has " +
                        std::to_string(m_bytes.size()) + ")");
}

std::uint16_t ByteReader::u16(std::uint64_t at) const {
    check(at, 2);
    auto b = [&](int i) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(m_bytes[at + i]));
    };
    return static_cast<std::uint16_t>(b(0) | (b(1) << 8));
}

std::uint32_t ByteReader::u32(std::uint64_t at) const {
    check(at, 4);
    return std::uint32_t(u16(at)) | (std::uint32_t(u16(at + 2)) << 16);
}

std::uint64_t ByteReader::u64(std::uint64_t at) const {
    check(at, 8);
    return std::uint64_t(u32(at)) | (std::uint64_t(u32(at + 4)) << 32);
}

std::string_view ByteReader::bytes(std::uint64_t at, std::uint64_t length) const {
    check(at, length);
    return m_bytes.substr(at, length);
}

}  // namespace sa::pe
