/*
 * Reads version blocks from files on disk: hand-built PE images, a sample shared library and the
 * running test program. The tests separate three outcomes. A readable file without the block or
 * the string answers nothing, a file of unknown kind or with damaged content throws, and a path
 * that cannot be read as a file gives FileError.
 */
#include <gtest/gtest.h>

#include "HandBytes.h"
#include "pe/VersionReader.h"
#include "testsupport/TestSupport.h"

using namespace sa::pe;
using sa::pe::test::handPeImage;
using sa::pe::test::handVersionBlock;

TEST(VersionReader, ReadsTheProductVersionOfAPeImageBuiltByHand) {
    sa::test::TempDir dir;
    sa::test::writeFile(dir / "ErpWin.exe", handPeImage(handVersionBlock("3.00")));
    EXPECT_EQ(readVersionString(dir / "ErpWin.exe", "080A04E4", "ProductVersion"), "3.00");
    EXPECT_EQ(readVersionString(dir / "ErpWin.exe", "080A04E4", "FileVersion"), std::nullopt);
}

TEST(VersionReader, ReadsTheVersionBlockOfOneOfOurOwnSharedLibraries) {
    const std::optional<VersionInfo> info = readFileVersion(PE_SAMPLE_LIBRARY);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->string("080A04E4", "FileVersion"), "1.2.3.4");
    EXPECT_EQ(info->string("080A04E4", "ProductVersion"), "1.2.3.4");
    EXPECT_EQ(info->string("080A04E4", "ProductName"), "StoreSuite");
    EXPECT_EQ(info->string("080A04E4", "FileDescription"), "Muestra de versión");
    EXPECT_EQ(info->string("080A04E4", "OriginalFilename"), "libpe_verinfo_sample.so");
    EXPECT_EQ(info->fixed->fileType, FixedFileInfo::kTypeDll);
}

TEST(VersionReader, ReadsTheVersionBlockOfOurOwnRunningProgram) {
    // The link /proc/self/exe leads to this test program, so the expected text must match the
    // version its build embeds.
    EXPECT_EQ(readVersionString("/proc/self/exe", "080A04E4", "FileVersion"), "2.0.0.7");
}

TEST(VersionReader, FilesWithoutAVersionBlockAnswerNothing) {
    sa::test::TempDir dir;
    // A PE image whose only version resource is missing: rename its type to 17.
    std::string image = handPeImage(handVersionBlock("3.00"));
    // This byte is the type number of the root's second entry; 17 replaces 16, the version type.
    // The tree stays well formed, so the answer is nothing and not an error.
    image[0x200 + 0x18] = 17;
    sa::test::writeFile(dir / "sin-version.exe", image);
    EXPECT_EQ(readFileVersion(dir / "sin-version.exe"), std::nullopt);
    // An ELF file without ".verinfo": the C library.
    EXPECT_EQ(readFileVersion("/bin/true"), std::nullopt);
}

TEST(VersionReader, FilesOfNoKnownKindAndDamagedBlocksGiveClearErrors) {
    sa::test::TempDir dir;
    sa::test::writeFile(dir / "texto.exe", "esto no es un programa");
    sa::test::writeFile(dir / "vacio.exe", "");
    // The literal is split because \x7FE would be read as one hex escape. Six bytes keep the ELF
    // magic but end inside the header, so the file counts as damaged, not as unknown.
    sa::test::writeFile(dir / "corto.so", std::string("\x7F"
                                                      "ELF\x02\x01",
                                                      6));
    // A PE image whose version block claims 268 bytes but whose resource says 100.
    std::string cut = handPeImage(handVersionBlock("3.00"));
    // 268 is 0x010C, stored as 0C 01, so both low bytes of the size must change to make 100.
    cut[0x200 + 0xC4] = 100;
    cut[0x200 + 0xC5] = 0;
    sa::test::writeFile(dir / "cortado.exe", cut);
    EXPECT_THROW(readFileVersion(dir / "texto.exe"), NotAnImage);
    EXPECT_THROW(readFileVersion(dir / "vacio.exe"), NotAnImage);
    EXPECT_THROW(readFileVersion(dir / "corto.so"), Malformed);
    EXPECT_THROW(readFileVersion(dir / "cortado.exe"), Malformed);
    EXPECT_THROW(readFileVersion(dir / "no-existe.exe"), FileError);
    EXPECT_THROW(readFileVersion(dir.path()), FileError);
}
