#include "mkinstall/HelpStep.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace sa::install {
namespace {

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool sameBytes(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (!fs::is_regular_file(b, ec) || fs::file_size(a, ec) != fs::file_size(b, ec) || ec)
        return false;
    return readBytes(a) == readBytes(b);
}

void copyFile(const fs::path& source, const fs::path& dest) {
    std::error_code ec;
    fs::create_directories(dest.parent_path(), ec);
    if (ec)
        throw InstallError("cannot create " + dest.parent_path().string() + ": " + ec.message());
    fs::path temp = dest;
    temp += ".mkinstall-new";
    fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(temp, dest, ec);
    if (ec) {
        fs::remove(temp);
        throw InstallError("cannot copy " + source.string() + ": " + ec.message());
    }
}

}  // namespace

void copyHelp(const Options& o, Report& report) {
    const fs::path source = o.dataDir / "help";
    if (!fs::is_directory(source))
        return;
    const fs::path target = o.target / "bin" / "help";
    int files = 0;
    int copied = 0;
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        const fs::path dest = target / fs::relative(entry.path(), source);
        if (sameBytes(entry.path(), dest))
            continue;
        copyFile(entry.path(), dest);
        ++copied;
    }
    report.lines.push_back("bin/help/: " + std::to_string(copied) + " of " + std::to_string(files) +
                           " help files copied");
}

}  // namespace sa::install
