/*
 * Checks the version block in both directions, from VersionInfo to bytes and back, against a block
 * laid out by hand. Comparing each direction with fixed bytes catches an error that builder and
 * parser share, which the round trip alone would miss. Cut or inconsistent blocks must give
 * Malformed, and a bad version number std::invalid_argument.
 */
#include <gtest/gtest.h>

#include "HandBytes.h"
#include "pe/VersionInfo.h"

using namespace sa::pe;
using sa::pe::test::handVersionBlock;

namespace {

// Describes the same content as handVersionBlock("2.60"), so a change to one needs the same change
// to the other.
VersionInfo handVersionInfo() {
    VersionInfo info;
    FixedFileInfo fixed;
    fixed.fileVersion = VersionNumber::parse("2.6");
    fixed.productVersion = VersionNumber::parse("2.6");
    info.fixed = fixed;
    // The table key is the translation pair in hex: language 080A, then code page 04E4 (1252).
    info.stringTables.push_back({"080A04E4", {{"ProductVersion", "2.60"}}});
    info.translations.emplace_back(0x080A, 0x04E4);
    return info;
}

}  // namespace

TEST(VersionBlock, BuilderWritesTheBytesLaidOutByHand) {
    EXPECT_EQ(buildVersionInfo(handVersionInfo()), handVersionBlock("2.60"));
}

TEST(VersionBlock, ParserReadsTheBlockLaidOutByHand) {
    const VersionInfo info = parseVersionInfo(handVersionBlock("3.00"));
    ASSERT_TRUE(info.fixed);
    // The "3.00" passed above goes into the ProductVersion string, while the fixed file version
    // stays 2.6.
    EXPECT_EQ(info.fixed->fileVersion.toString(), "2.6.0.0");
    EXPECT_EQ(info.string("080A04E4", "ProductVersion"), "3.00");
    EXPECT_EQ(info.string("080a04e4", "productversion"), "3.00");
    EXPECT_EQ(info.string("040904E4", "ProductVersion"), std::nullopt);
    EXPECT_EQ(info.string("080A04E4", "FileVersion"), std::nullopt);
    ASSERT_EQ(info.translations.size(), 1u);
    EXPECT_EQ(info.translations[0], std::make_pair(std::uint16_t(0x080A), std::uint16_t(0x04E4)));
}

TEST(VersionBlock, QueryPathsWithSingleOrDoubledBackslashesFindTheSameString) {
    const VersionInfo info = parseVersionInfo(handVersionBlock("3.10"));
    // A path must reach a single string: one that stops at the table, the translations or the root
    // gives nothing.
    struct Case {
        const char* path;
        std::optional<std::string> expected;
    } cases[] = {
        {"\\StringFileInfo\\080A04E4\\ProductVersion", "3.10"},
        {"\\\\StringFileInfo\\\\080A04E4\\\\ProductVersion", "3.10"},
        {"\\StringFileInfo\\080A04E4", std::nullopt},
        {"\\VarFileInfo\\Translation", std::nullopt},
        {"\\", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(info.query(c.path), c.expected) << c.path;
}

TEST(VersionBlock, BuildThenParseGivesBackEveryFieldIncludingNonAsciiText) {
    VersionStrings strings;
    strings.companyName = "Tolvane";
    strings.fileDescription = "Módulo de versión ñ €";
    strings.originalFilename = "libErpFiles.so";
    strings.productName = "Mercalo";
    const VersionInfo info =
        makeVersionInfo(VersionNumber::parse("3.1.2.65535"), VersionNumber::parse("3.1"), strings,
                        FixedFileInfo::kTypeDll);
    const VersionInfo back = parseVersionInfo(buildVersionInfo(info));
    EXPECT_EQ(back, info);
    // The test sets no version texts, so makeVersionInfo derives both from the numbers and writes
    // "3.1" with four parts.
    EXPECT_EQ(back.string("080A04E4", "FileVersion"), "3.1.2.65535");
    EXPECT_EQ(back.string("080A04E4", "ProductVersion"), "3.1.0.0");
    EXPECT_EQ(back.string("080A04E4", "FileDescription"), "Módulo de versión ñ €");
    EXPECT_EQ(back.fixed->fileType, FixedFileInfo::kTypeDll);
}

TEST(VersionBlock, EveryCutOfTheBlockIsReportedAsMalformedNeverReadPast) {
    const std::string block = handVersionBlock("2.60");
    for (std::size_t n = 0; n < block.size(); ++n)
        EXPECT_THROW(parseVersionInfo(std::string_view(block).substr(0, n)), Malformed) << n;
}

TEST(VersionBlock, BrokenStructuresAreMalformed) {
    std::string shortNode = handVersionBlock("2.60");
    shortNode[0] = 4;  // a root shorter than its own header
    shortNode[1] = 0;
    std::string noNul = test::Bytes().u16(12).u16(0).u16(0).wide("VS_V", false).data;
    // The 6 header bytes, 8 of text and 2 of terminator make 16, so only the key is wrong.
    std::string wrongRoot = test::Bytes().u16(16).u16(0).u16(0).wide("ABCD").data;
    std::string childTooLong = handVersionBlock("2.60");
    // The root's 6-byte header, 32-byte key, 2 bytes of padding and 52-byte fixed part put this
    // length field at 92. The new low byte makes it at least 255, but only 268 - 92 = 176 bytes
    // remain.
    childTooLong[92] = char(0xFF);  // StringFileInfo claims more than the root holds
    for (const std::string& bytes : {shortNode, noNul, wrongRoot, childTooLong})
        EXPECT_THROW(parseVersionInfo(bytes), Malformed);
}

TEST(VersionNumber, ParsesOneToFourPartsAndRefusesAnythingElse) {
    EXPECT_EQ(VersionNumber::parse("3").toString(), "3.0.0.0");
    EXPECT_EQ(VersionNumber::parse("1.2.3.4").toString(), "1.2.3.4");
    EXPECT_EQ(VersionNumber::parse("1.2.3.4").high(), 0x00010002u);
    EXPECT_EQ(VersionNumber::parse("1.2.3.4").low(), 0x00030004u);
    // "65536" is one more than a 16-bit part can hold, and "1.2." has an empty last part.
    for (const char* bad : {"", "1..2", "1.2.3.4.5", "65536", "a.b", "1.2.", "-1"})
        EXPECT_THROW(VersionNumber::parse(bad), std::invalid_argument) << bad;
}
