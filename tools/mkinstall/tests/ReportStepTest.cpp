// The default user reports put beside the programs.
#include "mkinstall/Installation.h"
#include "mkinstall/ReportStep.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using sa::test::TempDir;

namespace {

// Every test gets a fresh data folder and a fresh installation folder, so each one ships only the
// reports it writes itself. The build folder in the options is just a name: nothing creates
// inst/build-bin, so the step has to manage without it.
struct UserReportFiles : ::testing::Test {
    TempDir data{"data"};
    TempDir inst{"inst"};
    sa::install::Options options() const { return {inst.path(), inst / "build-bin", data.path()}; }
    // The step runs alone here, so its parent folder bin is made beforehand. bin/Reportes is left
    // out, as the last test checks that it stays absent.
    void SetUp() override { fs::create_directories(inst / "bin"); }
};

}  // namespace

TEST_F(UserReportFiles, TheShippedReportsAreCopiedAndChangedOnesKept) {
    sa::test::writeFile(data / "reportes/Inventario.QR2", "inventario");
    sa::test::writeFile(data / "reportes/Pedidos.QR2", "pedidos");
    // The contents differ from the shipped file, so reading "cambiado" afterwards shows that
    // nothing was written over it.
    sa::test::writeFile(inst / "bin/Reportes/Pedidos.QR2", "cambiado");
    sa::install::Report report;
    sa::install::installReports(options(), report);
    EXPECT_EQ(sa::test::readFile(inst / "bin/Reportes/Inventario.QR2"), "inventario");
    EXPECT_EQ(sa::test::readFile(inst / "bin/Reportes/Pedidos.QR2"), "cambiado");
    // Two reports are shipped: Inventario is new and counts as 1, while Pedidos is already there
    // and counts as 1 kept.
    EXPECT_EQ(report.lines, std::vector<std::string>{"bin/Reportes/: 1 user reports, 1 kept"});
    // A copy: the designer saving over the installed file leaves the shipped one alone.
    EXPECT_FALSE(
        fs::equivalent(inst / "bin/Reportes/Inventario.QR2", data / "reportes/Inventario.QR2"));
    EXPECT_FALSE(fs::exists(inst / "bin/Reportes/Inventario.QR2.mkinstall-new"));
}

// Reads the project's own data folder but still installs into the temporary one, so the shipped
// files are only a source.
TEST_F(UserReportFiles, TheRealDataShipsTheFiveDefaultReports) {
    sa::install::Options o = options();
    o.dataDir = sa::install::defaultDataDir();
    sa::install::Report report;
    sa::install::installReports(o, report);
    for (const char* nombre : {"Invent_filtro.QR2", "Inventario.QR2", "Pedidos.QR2",
                               "PedXCliente.QR2", "Vendedores.QR2"})
        EXPECT_TRUE(fs::is_regular_file(inst / "bin/Reportes" / nombre)) << nombre;
}

TEST_F(UserReportFiles, NothingHappensWhenTheDataShipsNoReports) {
    sa::install::Report report;
    sa::install::installReports(options(), report);
    EXPECT_FALSE(fs::exists(inst / "bin/Reportes"));
    EXPECT_TRUE(report.lines.empty());
}
