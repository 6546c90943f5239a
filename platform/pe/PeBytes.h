#pragma once
// Bounds-checked little-endian reads from a byte buffer: every read outside the
// buffer throws Malformed naming what was being read, so parsers never over-read.

#include <cstdint>
#include <string>
#include <string_view>

#include "pe/PeError.h"

namespace sa::pe {

class ByteReader {
public:
    ByteReader(std::string_view bytes, const char* what) : m_bytes(bytes), m_what(what) {}

    std::uint64_t size() const { return m_bytes.size(); }
    // Throws Malformed unless [at, at + length) lies inside the buffer.
    void check(std::uint64_t at, std::uint64_t length) const;
    std::uint16_t u16(std::uint64_t at) const;
    std::uint32_t u32(std::uint64_t at) const;
    std::uint64_t u64(std::uint64_t at) const;
    std::string_view bytes(std::uint64_t at, std::uint64_t length) const;

private:
    std::string_view m_bytes;
    const char* m_what;
};

}  // namespace sa::pe
