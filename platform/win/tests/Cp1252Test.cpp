/*
 * Checks the Windows-1252 conversions in both directions, for single bytes and for whole strings.
 * One test sends all 256 byte values to UTF-8 and back, one compares chosen bytes with fixed code
 * points and UTF-8 forms, and one feeds in text that has no exact 1252 form and checks the
 * replacement, the count and the position reported.
 */
#include "win/Cp1252.h"

#include <gtest/gtest.h>

namespace cp = sa::win::cp1252;

TEST(Cp1252, EveryByteRoundTripsThroughUtf8) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // The five undefined bytes are in here too, so the exact way back succeeds only if they map to
    // something that maps back to them.
    std::string utf8 = cp::toUtf8(all);
    auto back = cp::fromUtf8Exact(utf8);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

TEST(Cp1252, MapsBytesToTheirCodePoints) {
    struct Case {
        unsigned char byte;
        char32_t codePoint;
        const char* utf8;
    };
    // Worked out from the Windows-1252 code chart; the five undefined bytes map to the
    // C1 control of the same number.
    const Case cases[] = {
        {0x41, U'A', "A"},          {0x80, 0x20AC, "\xE2\x82\xAC"},
        {0x81, 0x0081, "\xC2\x81"}, {0x8D, 0x008D, "\xC2\x8D"},
        {0x8F, 0x008F, "\xC2\x8F"}, {0x90, 0x0090, "\xC2\x90"},
        {0x9D, 0x009D, "\xC2\x9D"}, {0x8A, 0x0160, "\xC5\xA0"},
        {0x9F, 0x0178, "\xC5\xB8"}, {0x96, 0x2013, "\xE2\x80\x93"},
        {0xA0, 0x00A0, "\xC2\xA0"}, {0xE9, 0x00E9, "\xC3\xA9"},
        {0xF1, 0x00F1, "\xC3\xB1"}, {0xFF, 0x00FF, "\xC3\xBF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp::toUnicode(c.byte), c.codePoint) << int(c.byte);
        EXPECT_EQ(cp::fromUnicode(c.codePoint), c.byte) << int(c.byte);
        EXPECT_EQ(cp::toUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << int(c.byte);
    }
}

TEST(Cp1252, ReportsCharactersWithoutAByte) {
    struct Case {
        const char* utf8;
        const char* replaced;
        std::size_t unmappable;
        // Counted in bytes of the UTF-8 input, not in characters: in the last case "á" takes two
        // bytes, so the emoji after it is reported at 2. npos means that nothing was lost.
        std::size_t first;
    };
    const Case cases[] = {
        {"Electr\xC3\xB3nico", "Electr\xF3nico", 0, std::string::npos},
        {"a\xE2\x82\xAC", "a\x80", 0, std::string::npos},
        {"x\xE6\x97\xA5y", "x?y", 1, 1},  // U+65E5 has no byte
        {"\xC2\x80", "?", 1, 0},          // U+0080: byte 0x80 is the euro sign
        {"ok\xFF\xFEz", "ok??z", 2, 2},   // invalid UTF-8: one per bad byte
        {"\xC3\xA1\xF0\x9F\x98\x80", "\xE1?", 1, 2},
    };
    for (const Case& c : cases) {
        cp::Encoded e = cp::fromUtf8(c.utf8);
        EXPECT_EQ(e.bytes, c.replaced) << c.utf8;
        EXPECT_EQ(e.unmappable, c.unmappable) << c.utf8;
        EXPECT_EQ(e.firstUnmappable, c.first) << c.utf8;
        // The exact form must give a value just when the replacing form counts no loss.
        EXPECT_EQ(cp::fromUtf8Exact(c.utf8).has_value(), c.unmappable == 0) << c.utf8;
    }
    // The replacement stands for a character, not a byte: three input bytes give one "_".
    EXPECT_EQ(cp::fromUtf8("\xE6\x97\xA5", '_').bytes, "_");
}
