#include "HandBytes.h"

namespace sa::pe::test {

Bytes& Bytes::u8(std::uint8_t v) {
    data += char(v);
    return *this;
}
Bytes& Bytes::u16(std::uint16_t v) {
    return u8(v & 0xFF).u8(v >> 8);
}
Bytes& Bytes::u32(std::uint32_t v) {
    return u16(v & 0xFFFF).u16(v >> 16);
}
Bytes& Bytes::wide(const std::string& ascii, bool nul) {
    for (char c : ascii)
        u16(static_cast<unsigned char>(c));
    if (nul)
        u16(0);
    return *this;
}
Bytes& Bytes::raw(const std::string& bytes) {
    data += bytes;
    return *this;
}
Bytes& Bytes::zeros(std::size_t n) {
    data.append(n, '\0');
    return *this;
}
Bytes& Bytes::padTo(std::size_t size) {
    return zeros(size - data.size());
}

std::string handVersionBlock(const std::string& productVersion) {
    Bytes b;
    // VS_VERSION_INFO: 6 + 32 (key) + 2 (pad) + 52 (fixed) = 92; + StringFileInfo
    // (106) = 198; pad to 200; + VarFileInfo (68) = 268.
    b.u16(268).u16(52).u16(0).wide("VS_VERSION_INFO").zeros(2);
    b.u32(0xFEEF04BD).u32(0x00010000);
    b.u32(0x00020006).u32(0x00000000);  // file version 2.6.0.0
    b.u32(0x00020006).u32(0x00000000);  // product version 2.6.0.0
    b.u32(0x3F).u32(0).u32(0x00040004).u32(1).u32(0).u32(0).u32(0);
    // StringFileInfo at 92: 6 + 30 (key) = 36; + table (70) = 106.
    b.u16(106).u16(0).u16(1).wide("StringFileInfo");
    // String table at 128: 6 + 18 (key) = 24; + string (46) = 70.
    b.u16(70).u16(0).u16(1).wide("080A04E4");
    // String at 152: 6 + 30 (key) = 36; + 10 (four characters and NUL) = 46.
    b.u16(46).u16(5).u16(1).wide("ProductVersion").wide(productVersion);
    b.zeros(2);  // 198 -> 200
    // VarFileInfo at 200: 6 + 24 (key) + 2 (pad) = 32; + Translation (36) = 68.
    b.u16(68).u16(0).u16(1).wide("VarFileInfo").zeros(2);
    // Translation at 232: 6 + 24 (key) + 2 (pad) = 32; + 4 (value) = 36.
    b.u16(36).u16(4).u16(0).wide("Translation").zeros(2).u16(0x080A).u16(0x04E4);
    return b.data;
}

std::string handPeImage(const std::string& versionBlock) {
    Bytes b;
    // DOS header: "MZ", e_lfanew = 0x40.
    b.raw("MZ").padTo(0x3C).u32(0x40);
    // PE signature and COFF header: i386, one section, optional header of 224 bytes.
    b.raw(std::string("PE\0\0", 4));
    b.u16(0x14C).u16(1).u32(0).u32(0).u32(0).u16(224).u16(0x0102);
    // Optional header (PE32) at 0x58: magic, then zeros up to NumberOfRvaAndSizes at
    // +92 (= 16), then 16 directories of which the third is the resource table.
    const std::size_t opt = b.size();
    b.u16(0x10B).padTo(opt + 92).u32(16);
    b.u32(0).u32(0).u32(0).u32(0);  // export, import
    b.u32(0x1000).u32(0xE8 + 268);  // resources: RVA 0x1000, 500 bytes
    b.padTo(opt + 224);
    // Section table at 0x138: ".rsrc", virtual size 500, RVA 0x1000, raw size 0x200
    // at file offset 0x200.
    b.raw(std::string(".rsrc\0\0\0", 8)).u32(0xE8 + 268).u32(0x1000).u32(0x200).u32(0x200);
    b.u32(0).u32(0).u16(0).u16(0).u32(0x40000040);
    b.padTo(0x200);

    // Resource section; offsets below are from its start.
    const std::size_t r = b.size();
    auto dir = [&](std::uint16_t named, std::uint16_t ids) {
        b.u32(0).u32(0).u16(0).u16(0).u16(named).u16(ids);
    };
    const std::uint32_t sub = 0x80000000;
    dir(0, 2);                          // 0x00 types
    b.u32(10).u32(sub | 0x20);          //      RCDATA -> 0x20
    b.u32(16).u32(sub | 0x40);          //      VERSION -> 0x40
    dir(1, 1);                          // 0x20 RCDATA names
    b.u32(sub | 0xD0).u32(sub | 0x58);  //      "TABLAS" -> 0x58
    b.u32(7).u32(sub | 0x70);           //      7 -> 0x70
    dir(0, 1);                          // 0x40 VERSION names
    b.u32(1).u32(sub | 0x88);           //      1 -> 0x88
    dir(0, 1);                          // 0x58 languages of "TABLAS"
    b.u32(0x080A).u32(0xA0);
    dir(0, 1);  // 0x70 languages of 7
    b.u32(0x080A).u32(0xB0);
    dir(0, 1);  // 0x88 languages of VERSION 1
    b.u32(0x080A).u32(0xC0);
    b.u32(0x1000 + 0xE0).u32(4).u32(1252).u32(0);  // 0xA0 data entries: RVA, size,
    b.u32(0x1000 + 0xE4).u32(3).u32(1252).u32(0);  //      code page, reserved
    b.u32(0x1000 + 0xE8).u32(static_cast<std::uint32_t>(versionBlock.size())).u32(1252).u32(0);
    b.u16(6).wide("TABLAS", false).zeros(2);  // 0xD0 name, padded to 0xE0
    b.raw("hola");                            // 0xE0
    b.raw("\x01\x02\x03").zeros(1);           // 0xE4
    b.raw(versionBlock);                      // 0xE8
    b.padTo(r + 0x200);
    return b.data;
}

}  // namespace sa::pe::test
