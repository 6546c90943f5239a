/*
 * Keeps one uniquely named folder per process, made on first use, in which both helpers clear a
 * name's old entry before making the new one.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace sa::fuzz {
namespace {

struct Scratch {
    fs::path path;
    Scratch() {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp writes the final name over the X's, so the pattern must be a mutable string.
        std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / "sa-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a scratch folder");
        path = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

}  // namespace

const fs::path& scratch() {
    // TMPDIR is read on the first call only; changing it later does not move the folder.
    static const Scratch folder;
    return folder.path;
}

fs::path writeScratch(const std::string& name, std::string_view bytes) {
    const fs::path file = scratch() / name;
    std::error_code ec;
    // Removing first keeps the write from following a link left under this name; a missing file is
    // no error.
    fs::remove(file, ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

fs::path freshFolder(const std::string& name) {
    const fs::path folder = scratch() / name;
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    return folder;
}

}  // namespace sa::fuzz
