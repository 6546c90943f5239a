/*
 * Checks PeWriter from two sides: the first test writes a file and reads it back through the PE
 * and version readers, the second compares bytes of the built image with fixed header offsets.
 */
#include "pewriter/PeWriter.h"

#include <gtest/gtest.h>

#include "pe/VersionReader.h"
#include "testsupport/TestSupport.h"

namespace {

TEST(PeWriter, ImagesItWritesGiveBackEveryResourceAndTheVersion) {
    sa::pewriter::PeWriter writer;
    // The explicit length keeps the zero bytes inside and at the end of the data.
    writer.add(sa::pe::ResourceType::RcData, 32235, std::string("\x02\x00uno\0", 6));
    writer.add(sa::pe::ResourceType::RcData, 7, "siete");
    writer.add(sa::pe::ResourceType::RcData, "Tablas", "con nombre");
    // The number 10 is the same type as RcData, so this replaces "siete". The next resource
    // differs in language alone and must live beside it.
    writer.add(10, 7, "reemplazado");
    writer.add(sa::pe::ResourceType::RcData, 7, "en inglés", 0x0409);
    sa::pe::VersionStrings strings;
    strings.productName = "ERP";
    strings.productVersion = "3.00";
    writer.setVersion(
        sa::pe::makeVersionInfo(sa::pe::VersionNumber::parse("3.0.0.12"), std::nullopt, strings));
    sa::test::TempDir dir("pe");
    writer.write(dir / "ErpWin.exe");

    auto image = sa::pe::PeImage::load(dir / "ErpWin.exe");
    EXPECT_EQ(image.find(sa::pe::ResourceType::RcData, 32235).value(),
              std::string("\x02\x00uno\0", 6));
    EXPECT_EQ(image.find(sa::pe::ResourceType::RcData, 7, 0x080A).value(), "reemplazado");
    EXPECT_EQ(image.find(sa::pe::ResourceType::RcData, 7, 0x0409).value(), "en inglés");
    // Found in capitals because the writer stores names upper-cased.
    EXPECT_EQ(image.find(sa::pe::ResourceType::RcData, "TABLAS").value(), "con nombre");
    EXPECT_FALSE(image.find(sa::pe::ResourceType::RcData, 8).has_value());
    EXPECT_EQ(sa::pe::readVersionString(dir / "ErpWin.exe", "080A04E4", "ProductVersion"), "3.00");
    EXPECT_EQ(sa::pe::readFileVersion(dir / "ErpWin.exe")->fixed->fileVersion.toString(),
              "3.0.0.12");
}

TEST(PeWriter, TheHeadersAreThoseOfAPe32ImageWithOneResourceSection) {
    sa::pewriter::PeWriter writer;
    writer.add(sa::pe::ResourceType::RcData, 1, "x");
    std::string bytes = writer.build();
    // One block of headers and one of section, 0x200 each. The assertion also keeps the substr
    // calls below within the string.
    ASSERT_GE(bytes.size(), 0x400u);
    EXPECT_EQ(bytes.substr(0, 2), "MZ");
    EXPECT_EQ(bytes.substr(0x3C, 4), std::string("\x40\0\0\0", 4));
    EXPECT_EQ(bytes.substr(0x40, 4), std::string("PE\0\0", 4));
    EXPECT_EQ(bytes.substr(0x44, 4), std::string("\x4C\x01\x01\x00", 4)) << "i386, one section";
    EXPECT_EQ(bytes.substr(0x58, 2), std::string("\x0B\x01", 2)) << "PE32";
    EXPECT_EQ(bytes.substr(0x138, 8), std::string(".rsrc\0\0\0", 8));
    EXPECT_EQ(bytes.size() % 0x200, 0u);
    // The root directory: no named type, one numbered (RCDATA) pointing at a subdirectory.
    EXPECT_EQ(bytes.substr(0x200 + 12, 4), std::string("\0\0\x01\0", 4));
    EXPECT_EQ(bytes.substr(0x200 + 16, 4), std::string("\x0A\0\0\0", 4));
    // The top byte of the entry's second field carries the subdirectory bit. The cast matters
    // where char is signed, since 0x80 would read as negative.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0x200 + 23]), 0x80);
}

}  // namespace
