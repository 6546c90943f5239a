#pragma once
// Little helpers for laying out bytes by hand in the tests: each call appends exactly
// the bytes it names, so the expected layouts read like the format's tables.

#include <cstdint>
#include <string>

namespace sa::pe::test {

struct Bytes {
    std::string data;
    Bytes& u8(std::uint8_t v);
    Bytes& u16(std::uint16_t v);
    Bytes& u32(std::uint32_t v);
    // ASCII text as UTF-16LE, followed by a NUL unit when `nul`.
    Bytes& wide(const std::string& ascii, bool nul = true);
    Bytes& raw(const std::string& bytes);
    Bytes& zeros(std::size_t n);
    // Zero bytes up to the given absolute size.
    Bytes& padTo(std::size_t size);
    std::size_t size() const { return data.size(); }
};

// The hand-made version block of the tests: fixed info 2.6.0.0, one string table
// "080A04E4" with "ProductVersion" = `productVersion` (four characters), and the
// translation 0x080A/0x04E4. 268 bytes.
std::string handVersionBlock(const std::string& productVersion);

// A PE32 image of 1024 bytes with one section ".rsrc" at RVA 0x1000, file offset
// 0x200, holding: RCDATA "TABLAS" = "hola", RCDATA 7 = 01 02 03, VERSION 1 =
// `versionBlock` (at most 268 bytes), all in language 0x080A.
std::string handPeImage(const std::string& versionBlock);

}  // namespace sa::pe::test
