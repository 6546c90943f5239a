#include "mkinstall/ZoneSchemeStep.h"

#include <system_error>

namespace fs = std::filesystem;

namespace sa::install {

void installZoneSchemes(const Options& o, Report& report) {
    const fs::path source = o.dataDir / "zonas" / "ESQUEMAS.INI";
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        return;
    // The file is the installation's own, not the source tree's.
    report.lines.push_back(copyUnlessPresent(source, o.target / "bin" / "ESQUEMAS.INI")
                               ? "bin/ESQUEMAS.INI: zone schemes"
                               : "bin/ESQUEMAS.INI: kept");
}

}  // namespace sa::install
