#include "mkinstall/ReportStep.h"

#include <system_error>

namespace fs = std::filesystem;

namespace sa::install {

void installReports(const Options& o, Report& report) {
    const fs::path source = o.dataDir / "reportes";
    std::error_code ec;
    if (!fs::is_directory(source, ec))
        return;
    const fs::path folder = o.target / "bin" / "Reportes";
    fs::create_directories(folder, ec);
    if (ec)
        throw InstallError("cannot create " + folder.string() + ": " + ec.message());
    int copied = 0, kept = 0;
    for (const auto& entry : fs::directory_iterator(source)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path dest = folder / entry.path().filename();
        if (fs::exists(fs::symlink_status(dest, ec))) {
            ++kept;
            continue;
        }
        // A copy, never a link: the designer may save over it. Written beside its
        // place and renamed, so that no half file is ever read.
        const fs::path temp = dest.string() + ".mkinstall-new";
        fs::remove(temp, ec);
        fs::copy_file(entry.path(), temp, ec);
        if (!ec)
            fs::rename(temp, dest, ec);
        if (ec) {
            const std::string why = ec.message();
            fs::remove(temp, ec);
            throw InstallError("cannot write " + dest.string() + ": " + why);
        }
        ++copied;
    }
    report.lines.push_back("bin/Reportes/: " + std::to_string(copied) + " user reports" +
                           (kept ? ", " + std::to_string(kept) + " kept" : std::string()));
}

}  // namespace sa::install
