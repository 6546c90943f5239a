/*
 * Fills the installation's ERP folder in two parts with different lifetimes. The shared libraries
 * are compared with the build's on every run and replaced when they differ, while the ERP program
 * and its company data are written once and then left alone.
 */
#include "mkinstall/ErpStep.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "erpfixture/ErpFixture.h"

namespace fs = std::filesystem;

namespace sa::install {
namespace {

// The ERP stack's shared objects, which the ERP program folder holds beside ErpWin.exe.
const char* const kErpLibraries[] = {"libErpFiles.so",     "libErpBase.so", "libErpProc.so",
                                     "libErpLibShared.so", "libErpEnv.so",  "libErpLink.so"};

bool sameContent(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // The size test spares reading files that cannot match. A missing b, or a size that cannot be
    // read, counts as different, so the caller places the file.
    if (!fs::is_regular_file(b, ec) || fs::file_size(a, ec) != fs::file_size(b, ec) || ec)
        return false;
    std::ifstream in1(a, std::ios::binary), in2(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(in1), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(in2), std::istreambuf_iterator<char>());
}

void placeLibraries(const Options& o, const fs::path& erp, Report& report) {
    int placed = 0;
    for (const char* name : kErpLibraries) {
        const fs::path source = o.binDir / name;
        // A library this build did not produce is skipped without an error and left out of the
        // count.
        if (!fs::is_regular_file(source))
            continue;
        // A copy that is the same already stays (a hard link is checked by placing).
        if (!sameContent(source, erp / name) || fs::is_symlink(erp / name))
            placeProgramFile(source, erp / name);
        // Counts libraries already up to date too, so the report line also appears on a build that
        // replaced nothing.
        ++placed;
    }
    if (placed > 0)
        report.lines.push_back("erp/: " + std::to_string(placed) + " ERP libraries of " +
                               o.binDir.string());
}

}  // namespace

void writeErp(const Options& o, Report& report) {
    const fs::path erp = o.target / "erp";
    placeLibraries(o, erp, report);
    // ErpWin.exe stands for the whole fixture: while it exists, nothing in datos01 is rewritten.
    if (fs::exists(erp / "ErpWin.exe"))
        return;
    try {
        sa::erpfixture::build({erp, erp / "datos01", 1});
    } catch (const std::exception& e) {
        throw InstallError(std::string("cannot write the ERP: ") + e.what());
    }
    report.lines.push_back("erp/: the ERP program and company 1 in erp/datos01");
}

}  // namespace sa::install
