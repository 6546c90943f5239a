// ErpSync's step of the installation: the report line for the program and the ten
// ErpSync.dat rows of the example store, written once.
#include "mkinstall/ErpSyncStep.h"
#include "mkinstall/Installation.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using sa::test::TempDir;

namespace {

// Returns the (ARCHIVO, USUARIO) pairs in the order the table is walked. Session, database and
// table are locals, so each call opens the store anew and holds nothing once it returns; the
// builds that run between calls find no handle left by it. When first() finds no row the result is
// empty.
std::vector<std::pair<int, QString>> filas(const fs::path& store) {
    sa::tabledb::Session session(QStringLiteral("prueba"));
    sa::tabledb::Database db(session, QString::fromStdString(store.string()));
    sa::tabledb::Table t(db, QStringLiteral("ERPSYNC"));
    t.open();
    std::vector<std::pair<int, QString>> out;
    for (bool more = t.first(); more; more = t.next())
        out.emplace_back(static_cast<int>(t.field(QStringLiteral("ARCHIVO")).asInteger()),
                         t.field(QStringLiteral("USUARIO")).asString());
    return out;
}

// Matches a whole line: a line that merely contains the text does not count.
bool has(const sa::install::Report& report, const std::string& line) {
    return std::find(report.lines.begin(), report.lines.end(), line) != report.lines.end();
}

}  // namespace

TEST(InstallationErpSync, TheExampleStoreGetsItsTenErpSyncRowsOnceAndClaimsStay) {
    TempDir build("build"), inst("inst");
    sa::test::writeFile(build / "bin/ErpSync", "binary");
    const sa::install::Options options{inst.path(), build / "bin", sa::install::defaultDataDir()};
    const sa::install::Report first = sa::install::buildInstallation(options);
    EXPECT_TRUE(has(first, "bin/ErpSync: the ERP synchronizer"));
    EXPECT_TRUE(has(first, "bin/Tiendas/TiendaEjemplo: the ten ErpSync.dat rows"));
    const fs::path ejemplo = inst / "bin/Tiendas/TiendaEjemplo";
    std::vector<std::pair<int, QString>> esperadas;
    // The vectors are compared position by position, so the rows must come in this ascending
    // order, each with an empty USUARIO.
    for (int archivo : {1, 3, 4, 6, 7, 8, 9, 10, 13, 30})
        esperadas.emplace_back(archivo, QString());
    EXPECT_EQ(filas(ejemplo), esperadas);

    // A user's claim survives the next build, which writes no rows.
    {
        // The block ends the table, the database and the session before the next build works on
        // the same store.
        sa::tabledb::Session session(QStringLiteral("prueba"));
        sa::tabledb::Database db(session, QString::fromStdString(ejemplo.string()));
        sa::tabledb::Table t(db, QStringLiteral("ERPSYNC"));
        t.open();
        // The edit needs a current row. first() lands on ARCHIVO 1, which is why esperadas[0] is
        // the pair that changes below.
        ASSERT_TRUE(t.first());
        t.edit();
        t.setValue(QStringLiteral("USUARIO"), QStringLiteral("maria"));
        t.post();
    }
    const sa::install::Report again = sa::install::buildInstallation(options);
    EXPECT_FALSE(has(again, "bin/Tiendas/TiendaEjemplo: the ten ErpSync.dat rows"));
    esperadas[0].second = QStringLiteral("maria");
    // The missing report line is only what the build says; this reads the rows themselves: "maria"
    // on the first and the other nine unclaimed.
    EXPECT_EQ(filas(ejemplo), esperadas);
}

TEST(InstallationErpSync, ABuildWithoutErpSyncSaysSo) {
    TempDir build("build"), inst("inst");
    sa::test::writeFile(build / "bin/StoreAdmin", "binary");
    const auto report =
        sa::install::buildInstallation({inst.path(), build / "bin", sa::install::defaultDataDir()});
    EXPECT_TRUE(has(report, "bin/ErpSync: not in this build"));
}
