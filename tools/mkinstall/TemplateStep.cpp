#include "mkinstall/TemplateStep.h"

#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace sa::install {

void installTemplates(const Options& o, Report& report) {
    const fs::path source = o.dataDir / "plantillas";
    std::error_code ec;
    if (!fs::is_directory(source, ec))
        return;
    const fs::path plantillas = o.target / "bin" / "Plantillas";
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
        const std::string codigo = entry.path().filename().string();
        if (!entry.is_directory() || !fs::is_regular_file(entry.path() / "estilo.ini", ec))
            continue;
        const fs::path dest = plantillas / codigo;
        if (fs::exists(fs::symlink_status(dest, ec)))
            continue;
        const fs::path work = plantillas / ("." + codigo + "-new-" + std::to_string(::getpid()));
        fs::create_directories(plantillas, ec);
        if (ec)
            throw InstallError("cannot create " + plantillas.string() + ": " + ec.message());
        fs::remove_all(work, ec);
        // Copies, never links: the files are the installation's own.
        if (!ec)
            fs::copy(entry.path(), work, fs::copy_options::recursive, ec);
        if (!ec)
            fs::rename(work, dest, ec);
        if (ec) {
            const std::string why = ec.message();
            fs::remove_all(work, ec);
            throw InstallError("cannot write " + dest.string() + ": " + why);
        }
        report.lines.push_back("bin/Plantillas/" + codigo + ": design template");
    }
}

}  // namespace sa::install
