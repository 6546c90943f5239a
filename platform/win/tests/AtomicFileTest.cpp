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
