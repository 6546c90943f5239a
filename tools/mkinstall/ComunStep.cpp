/*
 * Makes the common-files folders first, then puts the help page and the assistant library into
 * them and seeds the registry value; folders that exist are passed over, and a source file that is
 * absent is skipped without an error.
 */
#include "mkinstall/ComunStep.h"

#include <system_error>

namespace fs = std::filesystem;

namespace sa::install {
namespace {

const char* const kComun = "comun";
const char* const kAsistente = "libHelpdeskKit.so";

}  // namespace

void installCommonFiles(const Options& o, Report& report) {
    const fs::path comun = o.target / kComun;
    std::error_code ec;
    for (const fs::path& carpeta : {comun / "Centro de asistencia", comun / "Asistente" / "Log"}) {
        if (fs::is_directory(carpeta, ec))
            continue;
        // Missing parents are made too, so comun/Asistente comes with its Log folder and is there
        // when the library is placed below.
        fs::create_directories(carpeta, ec);
        if (ec)
            throw InstallError("cannot create " + carpeta.string() + ": " + ec.message());
        report.lines.push_back("created " + fs::relative(carpeta, o.target).generic_string() + "/");
    }
    const fs::path pagina = o.dataDir / "comun" / "Centro de asistencia" / "asistencia.htm";
    if (fs::is_regular_file(pagina, ec) &&
        copyUnlessPresent(pagina, comun / "Centro de asistencia" / "asistencia.htm"))
        report.lines.push_back("comun/Centro de asistencia/asistencia.htm: the help centre page");
    const fs::path asistente = o.binDir / kAsistente;
    if (fs::is_regular_file(asistente, ec))
        placeProgramFile(asistente, comun / "Asistente" / kAsistente);
    // The value holds an absolute path, since comun is built from the absolute o.target.
    if (seedMachineValues(o, {{"SOFTWARE\\TOLVANE", "TOLVANEComunDir", comun.string()}}) > 0)
        report.lines.push_back("registry: the common-files folder is comun/");
}

}  // namespace sa::install
