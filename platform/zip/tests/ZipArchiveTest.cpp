/*
 * Tests writing and extracting ZIP archives on real files in temporary folders. Archives come from
 * writeZip() where the round trip is under test, and from rawZip() where the member names or
 * contents must bypass it.
 */
#include <gtest/gtest.h>

#include <zip.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/TestSupport.h"
#include "zip/ZipArchive.h"

namespace fs = std::filesystem;
using sa::test::readFile;
using sa::test::TempDir;
using sa::test::writeFile;
using sa::zip::ZipReader;

namespace {

// An archive written member by member with libzip itself, names taken as they are.
void rawZip(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& m) {
    // The ASSERT macros return from this helper alone; the calling test goes on after a failure.
    int code = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, bytes] : m) {
        // The last argument 0 leaves the bytes with the caller. libzip reads them in zip_close,
        // which works because `bytes` refers into `m` and not to a copy.
        zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

}  // namespace

// One member holds a zero byte, and the other, at 200000 bytes, is larger than the 64 KiB read
// buffer, so the copy loop runs more than once. The explicit mode 0755 is checked on the extracted
// file.
TEST(ZipArchive, WrittenFilesComeBackUnderTheirNames) {
    TempDir dir("zip");
    writeFile(dir / "a.bin", std::string("uno\0dos", 7));
    writeFile(dir / "b.bin", std::string(200000, 'x'));
    sa::zip::writeZip(dir / "p.zip", {{"libUno.so", dir / "a.bin"}, {"libDos.so", dir / "b.bin"}});

    ZipReader reader(dir / "p.zip");
    EXPECT_EQ(reader.names(), (std::vector<std::string>{"libUno.so", "libDos.so"}));
    EXPECT_TRUE(reader.contains("libDos.so"));
    EXPECT_FALSE(reader.contains("libTres.so"));
    fs::create_directories(dir / "out");
    reader.extract("libUno.so", dir / "out", fs::perms(0755));
    reader.extract("libDos.so", dir / "out");
    EXPECT_EQ(readFile(dir / "out/libUno.so"), std::string("uno\0dos", 7));
    EXPECT_EQ(readFile(dir / "out/libDos.so"), std::string(200000, 'x'));
    EXPECT_EQ(fs::status(dir / "out/libUno.so").permissions() & fs::perms::all, fs::perms(0755));
    // Nothing but the two files: no temporary file left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 2);
}

// The first four names are really in the archive, so a lookup alone would have found them and the
// name check has to stop them. The empty name and the one with a backslash are not members.
TEST(ZipArchive, NamesThatLeaveTheFolderAreRefusedWithNothingWritten) {
    TempDir dir("zip");
    rawZip(dir / "p.zip",
           {{"../fuera.so", "x"}, {"/abs.so", "y"}, {"sub/dentro.so", "z"}, {"..", "w"}});
    fs::create_directories(dir / "out");
    ZipReader reader(dir / "p.zip");
    for (const char* name : {"../fuera.so", "/abs.so", "sub/dentro.so", "..", "", "a\\b"})
        EXPECT_THROW(reader.extract(name, dir / "out"), sa::zip::Error) << name;
    // "../fuera.so" taken from `out` would land here.
    EXPECT_FALSE(fs::exists(dir / "fuera.so"));
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

// Covers a missing archive, a file that is no ZIP, and a plain name the archive does not hold.
TEST(ZipArchive, AMissingMemberOrArchiveIsAnError) {
    TempDir dir("zip");
    EXPECT_THROW(ZipReader(dir / "no.zip"), sa::zip::Error);
    writeFile(dir / "basura.zip", "no soy un zip");
    EXPECT_THROW(ZipReader(dir / "basura.zip"), sa::zip::Error);
    rawZip(dir / "p.zip", {{"a.so", "x"}});
    ZipReader reader(dir / "p.zip");
    EXPECT_THROW(reader.extract("b.so", dir.path()), sa::zip::Error);
}

// Both links lead to original.so, so writing into either would change it. Its unchanged text shows
// that extraction replaced the directory entries.
TEST(ZipArchive, ExtractionReplacesALinkInsteadOfWritingThroughIt) {
    TempDir dir("zip");
    fs::create_directories(dir / "out");
    writeFile(dir / "original.so", "original");
    fs::create_symlink(dir / "original.so", dir / "out/simbolico.so");
    fs::create_hard_link(dir / "original.so", dir / "out/duro.so");
    rawZip(dir / "p.zip", {{"simbolico.so", "nuevo1"}, {"duro.so", "nuevo2"}});
    ZipReader reader(dir / "p.zip");
    reader.extract("simbolico.so", dir / "out");
    reader.extract("duro.so", dir / "out");
    EXPECT_EQ(readFile(dir / "original.so"), "original");
    // The name is now a regular file, no longer a link.
    EXPECT_FALSE(fs::is_symlink(dir / "out/simbolico.so"));
    EXPECT_EQ(readFile(dir / "out/simbolico.so"), "nuevo1");
    EXPECT_EQ(readFile(dir / "out/duro.so"), "nuevo2");
}
