#include "mkinstall/PictureStep.h"

#include "win/WinPaths.h"

#include <system_error>

namespace fs = std::filesystem;

namespace sa::install {
namespace {

// Copies each regular file of `from` that `to` holds under no letter case; answers how
// many it copied. `to` is made when a file goes into it.
int copyMissing(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (!fs::is_directory(from, ec))
        return 0;
    int copied = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        if (!entry.is_regular_file())
            continue;
        // A store's rows name the pictures in several cases ("Vineta2.jpg",
        // "VINETA2.JPG"); one file serves them all.
        if (sa::win::findNoCase(to / entry.path().filename()))
            continue;
        if (copyUnlessPresent(entry.path(), to / entry.path().filename()))
            ++copied;
    }
    return copied;
}

}  // namespace

void installPictures(const Options& o, Report& report) {
    const int copied = copyMissing(o.binDir / "Imagenes", o.target / "bin" / "Imagenes");
    if (copied > 0)
        report.lines.push_back("bin/Imagenes/: " + std::to_string(copied) + " default pictures");
}

int fillStorePictures(const Options& o, const fs::path& storeFolder) {
    std::error_code ec;
    if (!fs::is_directory(storeFolder / "Imagenes", ec))
        return 0;
    return copyMissing(o.target / "bin" / "Imagenes", storeFolder / "Imagenes");
}

}  // namespace sa::install
