#include "mkinstall/ZoneSchemeStep.h"

#include <system_error>

namespace fs = std::filesystem;

namespace sa::install {

void installZoneSchemes(const Options& o, Report& report) {
    const fs::path source = o.dataDir / "zonas" / "ESQUEMAS.INI";
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        return;
    const fs::path dest = o.target / "bin" / "ESQUEMAS.INI";
    if (fs::exists(fs::symlink_status(dest, ec))) {
        report.lines.push_back("bin/ESQUEMAS.INI: kept");
        return;
    }
    // A copy, never a link: the file is the installation's own, not the source tree's.
    // Written beside its place and renamed, so that no half file is ever read.
    const fs::path temp = dest.string() + ".mkinstall-new";
    fs::remove(temp, ec);
    fs::copy_file(source, temp, ec);
    if (!ec)
        fs::rename(temp, dest, ec);
    if (ec) {
        const std::string why = ec.message();
        fs::remove(temp, ec);
        throw InstallError("cannot write " + dest.string() + ": " + why);
    }
    report.lines.push_back("bin/ESQUEMAS.INI: zone schemes");
}

}  // namespace sa::install
