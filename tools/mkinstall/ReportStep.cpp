/*
 * Copies the report files shipped in reportes into bin/Reportes, leaving those already present,
 * and reports how many were copied and kept.
 */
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
    int copied = 0, kept = 0;
    // Copies, never links: the designer may save over them.
    for (const auto& entry : fs::directory_iterator(source))
        if (entry.is_regular_file())
            ++(copyUnlessPresent(entry.path(), folder / entry.path().filename()) ? copied : kept);
    // Unlike the early return for a missing source folder, this line is added even when nothing
    // was copied; the kept count appears only when it is not zero.
    report.lines.push_back("bin/Reportes/: " + std::to_string(copied) + " user reports" +
                           (kept ? ", " + std::to_string(kept) + " kept" : std::string()));
}

}  // namespace sa::install
