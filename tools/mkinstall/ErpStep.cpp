#include "ErpStep.h"

#include <stdexcept>

#include "ErpFixture.h"

namespace fs = std::filesystem;

namespace sa::install {

void writeErp(const Options& o, Report& report) {
    const fs::path erp = o.target / "erp";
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
