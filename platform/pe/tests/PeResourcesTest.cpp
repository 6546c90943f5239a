/*
 * Looks up resources in a small PE image by type, name or number, and language, and checks that
 * damaged images are refused. The PeImage tests start from one hand-built image and either query
 * it or overwrite bytes at known offsets. Input that is no PE image must give NotAnImage, a broken
 * resource tree Malformed. The last test runs the same lookups on a set built from plain entries.
 */
#include <gtest/gtest.h>

#include "HandBytes.h"
#include "pe/PeResources.h"
#include "testsupport/TestSupport.h"

using namespace sa::pe;
using sa::pe::test::handPeImage;
using sa::pe::test::handVersionBlock;

TEST(PeImage, FindsDataResourcesByNumberAndByNameWithoutRegardToCase) {
    const PeImage image = PeImage::fromBytes(handPeImage(handVersionBlock("3.00")));
    EXPECT_EQ(image.find(ResourceType::RcData, "TABLAS"), "hola");
    EXPECT_EQ(image.find(ResourceType::RcData, "tablas"), "hola");
    EXPECT_EQ(image.find(ResourceType::RcData, 7), std::string_view("\x01\x02\x03", 3));
    EXPECT_EQ(image.find(ResourceType::RcData, 7, 0x080A), std::string_view("\x01\x02\x03", 3));
    // A language given explicitly must match: 7 exists only under 0x080A, so 0x0409 finds nothing
    // instead of falling back.
    EXPECT_EQ(image.find(ResourceType::RcData, 7, 0x0409), std::nullopt);
    EXPECT_EQ(image.find(ResourceType::RcData, 8), std::nullopt);
    EXPECT_EQ(image.find(ResourceType::Version, 1), handVersionBlock("3.00"));
    ASSERT_EQ(image.names(ResourceType::RcData).size(), 2u);
    EXPECT_EQ(image.names(ResourceType::RcData)[0], ResourceId("TABLAS"));
    EXPECT_EQ(image.entries().size(), 3u);
    EXPECT_EQ(image.entries()[0].codePage, 1252u);
}

TEST(PeImage, ViewsStayValidAfterTheImageIsMoved) {
    PeImage first = PeImage::fromBytes(handPeImage(handVersionBlock("3.00")));
    // Taken before the move, so second must keep the bytes at the same address or this view would
    // dangle.
    std::string_view hola = *first.find(ResourceType::RcData, "TABLAS");
    PeImage second = std::move(first);
    EXPECT_EQ(hola, "hola");
    EXPECT_EQ(second.find(ResourceType::RcData, "TABLAS"), "hola");
}

TEST(PeImage, LoadsFromAFile) {
    sa::test::TempDir dir;
    sa::test::writeFile(dir / "ErpWin.exe", handPeImage(handVersionBlock("3.00")));
    EXPECT_EQ(PeImage::load(dir / "ErpWin.exe").find(ResourceType::RcData, 7)->size(), 3u);
    EXPECT_THROW(PeImage::load(dir / "missing.exe"), FileError);
}

TEST(PeImage, FilesThatAreNoPeImageAreRefusedAsSuch) {
    std::string badMagic = handPeImage(handVersionBlock("3.00"));
    // With the PE header at 0x40, the 4-byte signature and the 20-byte file header put this field
    // at 0x58.
    badMagic[0x58] = 0x0C;  // optional header magic neither PE32 nor PE32+
    std::string farSignature = handPeImage(handVersionBlock("3.00"));
    // The little-endian bytes F0 FF give the offset 0xFFF0, or 65520, in a file of about 1 KB.
    farSignature[0x3C] = char(0xF0);  // e_lfanew beyond the file
    farSignature[0x3D] = char(0xFF);
    // In the "MZ" case the bytes at 0x3C are all 'x', so the header offset reads 0x78787878, far
    // past the 102 bytes.
    for (const std::string& bytes :
         {std::string(), std::string("hello, world"), std::string("MZ") + std::string(100, 'x'),
          badMagic, farSignature})
        EXPECT_THROW(PeImage::fromBytes(bytes), NotAnImage);
}

TEST(PeImage, EveryCutOfTheImageIsRefusedNeverReadPast) {
    const std::string image = handPeImage(handVersionBlock("3.00"));
    // The resource data ends at 0x200 + 0xE8 + 268; any shorter file lacks a part.
    for (std::size_t n = 0; n < 0x200 + 0xE8 + 268; ++n) {
        // EXPECT_THROW takes a single type, but a cut may end in the headers or in the resources,
        // so either error passes here.
        try {
            PeImage::fromBytes(image.substr(0, n));
            ADD_FAILURE() << "a cut at " << n << " was accepted";
        } catch (const NotAnImage&) {
        } catch (const Malformed&) {
        }
    }
}

TEST(PeImage, BrokenResourceTreesAreMalformed) {
    const std::string good = handPeImage(handVersionBlock("3.00"));
    auto patch = [&](std::size_t at, std::uint32_t value) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xFF);
        return bytes;
    };
    // File offset of the resource section. A directory is a 16-byte header plus 8-byte entries, so
    // the root's first entry keeps its offset field at 0x14 and, with two entries, the next
    // directory starts at 0x20. The high bit of an offset field marks a subdirectory.
    const std::size_t r = 0x200;
    const std::string cases[] = {
        patch(r + 0x14, 0x80000000),       // RCDATA points back at the root
        patch(r + 0x6C, 0x80000088),       // a language entry points at a directory
        patch(r + 0x34, 0x000000A0),       // a name entry points at a data entry
        patch(r + 0xA0, 0x00500000),       // data outside every section
        patch(r + 0xA4, 0x00001000),       // data longer than the section's raw data
        patch(r + 0x20 + 12, 0x7FFF7FFF),  // far more entries than the section holds
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_THROW(PeImage::fromBytes(cases[i]), Malformed) << "case " << i;
    }
}

TEST(EmbeddedResources, AnswersThroughTheSameInterface) {
    static const unsigned char table[] = {1, 2, 3, 4};
    // The explicit length 4 is needed because the table has no terminating NUL.
    const EmbeddedResources set(
        {{ResourceType::RcData, 5, std::string_view(reinterpret_cast<const char*>(table), 4)},
         {ResourceType::String, "ERRORES", "abc"}});
    const ResourceSet& any = set;
    EXPECT_EQ(any.find(ResourceType::RcData, 5)->size(), 4u);
    EXPECT_EQ(any.find(ResourceType::String, "errores"), "abc");
    EXPECT_EQ(any.find(ResourceType::RcData, 6), std::nullopt);
}
