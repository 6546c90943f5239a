/*
 * Hands each shipped template folder to copyUnlessPresent and reports only those it copied, so
 * templates already installed add no lines.
 */
#include "mkinstall/TemplateStep.h"

#include <system_error>

namespace fs = std::filesystem;

namespace sa::install {

void installTemplates(const Options& o, Report& report) {
    const fs::path source = o.dataDir / "plantillas";
    std::error_code ec;
    // With an error code, a missing source folder gives false instead of an exception; the
    // directory_iterator below has none and throws when it cannot open the folder.
    if (!fs::is_directory(source, ec))
        return;
    const fs::path plantillas = o.target / "bin" / "Plantillas";
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
        const std::string codigo = entry.path().filename().string();
        if (!entry.is_directory() || !fs::is_regular_file(entry.path() / "estilo.ini", ec))
            continue;
        // Copies, never links: the files are the installation's own.
        if (!copyUnlessPresent(entry.path(), plantillas / codigo))
            continue;
        report.lines.push_back("bin/Plantillas/" + codigo + ": design template");
    }
}

}  // namespace sa::install
