/*
 * Checks, for each folder of the shipped help, that its compiled file is in bin/, and reports the
 * result. It copies nothing itself: the .qch files arrive with the programs, so linkPrograms has
 * to run first.
 */
#include "mkinstall/HelpStep.h"

#include <system_error>

namespace fs = std::filesystem;

namespace sa::install {

void copyHelp(const Options& o, Report& report) {
    const fs::path source = o.dataDir / "help";
    if (!fs::is_directory(source))
        return;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(source)) {
        if (!entry.is_directory())
            continue;
        const std::string name = entry.path().filename().string() + ".qch";
        if (fs::is_regular_file(o.target / "bin" / name, ec))
            report.lines.push_back("bin/" + name + ": compiled help");
        else
            report.lines.push_back("bin/" + name +
                                   ": missing (the build compiles it: target help_files)");
    }
}

}  // namespace sa::install
