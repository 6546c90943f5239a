#include "win/AtomicFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using sa::win::AtomicFileWriter;

namespace {

struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "atomicfile.XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder() { fs::remove_all(path); }
};

std::string readBack(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

int entriesIn(const fs::path& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
        ++n;
    return n;
}

}  // namespace

// A file written in pieces replaces the old one only when put in place; until then a
// reader sees the old file whole, and a writer given up leaves nothing behind.
TEST(AtomicFileWriter, ReplacesTheFileWholeOnlyWhenPutInPlace) {
    ScratchFolder folder;
    const fs::path file = folder.path / "paquete.txt";
    sa::win::writeFileAtomically(file, "old");
    {
        AtomicFileWriter writer(file);
        writer.write("new ");
        writer.write("text");
        EXPECT_EQ(readBack(file), "old");
        writer.commit();
    }
    EXPECT_EQ(readBack(file), "new text");
    EXPECT_EQ(entriesIn(folder.path), 1);
    {
        AtomicFileWriter writer(file);
        writer.write("never put in place");
        EXPECT_EQ(entriesIn(folder.path), 2);
    }
    EXPECT_EQ(readBack(file), "new text");
    EXPECT_EQ(entriesIn(folder.path), 1);
    EXPECT_THROW(AtomicFileWriter(folder.path / "missing" / "file"), std::system_error);
}

// The temporary files of writers that died are removed; the file itself, and files whose
// names only look alike, stay.
TEST(AtomicFileWriter, RemovesTheTemporaryFilesOfWritersThatDied) {
    ScratchFolder folder;
    const fs::path file = folder.path / "paquete.txt";
    sa::win::writeFileAtomically(file, "kept");
    for (const char* name : {".paquete.txt.a1B2c3", ".paquete.txt.zzzzzz"})
        sa::win::writeFileAtomically(folder.path / name, "left behind");
    for (const char* name : {".paquete.txt.short", ".otro.txt.a1B2c3", "paquete.txt.a1B2c3"})
        sa::win::writeFileAtomically(folder.path / name, "not a temporary file of it");
    AtomicFileWriter::removeLeftovers(file);
    EXPECT_EQ(readBack(file), "kept");
    EXPECT_EQ(entriesIn(folder.path), 4);
    EXPECT_FALSE(fs::exists(folder.path / ".paquete.txt.a1B2c3"));
    EXPECT_FALSE(fs::exists(folder.path / ".paquete.txt.zzzzzz"));
    AtomicFileWriter::removeLeftovers(folder.path / "missing" / "file");  // nothing to do
}
