// The model package and the example store that an installation carries.
#include "mkinstall/Installation.h"
#include "mkinstall/ModelStep.h"
#include "modelo/Paquete.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace sa::tabledb;
using sa::test::TempDir;

namespace {

QString qpath(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Only prepares the build folder. Each test runs the build itself, so it can first point data at
// another folder.
struct Built {
    TempDir build{"build"};
    TempDir inst{"inst"};
    fs::path data = sa::install::defaultDataDir();
    sa::install::Options options() const { return {inst.path(), build / "bin", data, false}; }
    Built() { sa::test::writeFile(build / "bin/StoreAdmin", "binary"); }
};

}  // namespace

TEST(InstallationModel, CarriesAPackageWhoseConsecutiveKeysUnpackIntoAStore) {
    Built b;
    sa::install::buildInstallation(b.options());
    sa::modelo::TPaquete package(qpath(b.inst / "bin/TModelo.pqt"));
    ASSERT_EQ(package.Cuenta(), 1);
    EXPECT_EQ(package.Nombre(0), QStringLiteral("CONSECUTIVOS.DAT"));

    TempDir store("store");
    // Desempaca takes a folder and a session, not an open Database. The store's database is
    // therefore made first by a temporary opened with OpenOrCreate, which is gone before the
    // package is unpacked, and is opened again afterwards to read the rows.
    Session session(QStringLiteral("S"));
    { Database(session, qpath(store.path()), Database::Mode::OpenOrCreate); }
    package.Desempaca(qpath(store.path()), session);
    Database db(session, qpath(store.path()));
    Table t(db, QStringLiteral("CONSECUTIVOS"));
    t.open();
    for (const char* row : {"CATEGORIAS", "PRODUCTOS", "ZONAS", "ZONADEF", "ENVIOS"}) {
        // Asserted because the value checked next is read from the row that findKey found.
        ASSERT_TRUE(t.findKey({QString::fromLatin1(row)})) << row;
        EXPECT_EQ(t.value(QStringLiteral("CONSECUTIVO")).toInt(), 0) << row;
    }
}

TEST(InstallationModel, WritesThePackageOnlyWhenMissingOrChanged) {
    Built b;
    // Works on a copy of the shipped data, since the test overwrites one of its files further
    // down.
    TempDir copy("data");
    b.data = copy / "data";
    fs::copy(sa::install::defaultDataDir(), b.data, fs::copy_options::recursive);
    const fs::path file = b.inst / "bin/TModelo.pqt";

    sa::install::buildInstallation(b.options());
    const std::string first = sa::test::readFile(file);
    const double created = sa::modelo::TPaquete(qpath(file)).Encabezado().creacion;
    // Equal bytes could also come from writing the same package again; the unchanged write time
    // shows that the second build did not touch the file.
    const auto written = fs::last_write_time(file);
    sa::install::buildInstallation(b.options());
    EXPECT_EQ(sa::test::readFile(file), first);
    EXPECT_EQ(fs::last_write_time(file), written);

    // Changed rows change the package, which keeps its creation time.
    sa::test::writeFile(b.data / "modelo/CONSECUTIVOS.tsv", "TABLA\tCONSECUTIVO\nZONAS\t7\n");
    auto report = sa::install::buildInstallation(b.options());
    sa::modelo::TPaquete changed(qpath(file));
    EXPECT_NE(sa::test::readFile(file), first);
    // Together with the check above: the content is new, yet creacion is the value read from the
    // first package, so an update must carry it over from the existing file.
    EXPECT_EQ(changed.Encabezado().creacion, created);
    EXPECT_NE(std::find(report.lines.begin(), report.lines.end(), "updated bin/TModelo.pqt"),
              report.lines.end());

    // A damaged package is written again whole.
    sa::test::writeFile(file, first.substr(0, first.size() / 2));
    // The file now holds only the first half of the first package. The build must get past it
    // although there is no whole package to read, and leave one that TPaquete opens without
    // throwing.
    sa::install::buildInstallation(b.options());
    EXPECT_NO_THROW(sa::modelo::TPaquete(qpath(file)));
}

TEST(InstallationModel, HoldsTheExampleStoreWithItsDatabasesAndFolders) {
    Built b;
    sa::install::buildInstallation(b.options());
    const fs::path store = b.inst / "bin/Tiendas/TiendaEjemplo";
    for (const char* sub : {"Envio", "Plantillas", "Imagenes", "PaqEntrante"})
        EXPECT_TRUE(fs::is_directory(store / sub)) << sub;
    Session session(QStringLiteral("S"));
    Database db(session, qpath(store));
    for (const char* table :
         {"CONFIGURACION", "CATEGORIAS", "PRODUCTOS", "BVISITANTES", "CONSECUTIVOS"})
        EXPECT_TRUE(db.tableExists(QString::fromLatin1(table))) << table;
    // Envio holds a database of its own inside the store folder, so it is opened separately from
    // the store's.
    Database envio(session, qpath(store / "Envio"));
    EXPECT_FALSE(envio.tableNames().isEmpty());

    // A store the user changed stays as it is.
    sa::test::writeFile(store / "Imagenes/logo.jpg", "mine");
    // logo.jpg is not something the build put there: the second run must neither replace the store
    // folder nor clear it.
    sa::install::buildInstallation(b.options());
    EXPECT_EQ(sa::test::readFile(store / "Imagenes/logo.jpg"), "mine");
    // No entry whose name starts with a dot may remain beside the stores after the builds, such as
    // a working folder left behind.
    for (const auto& entry : fs::directory_iterator(b.inst / "bin/Tiendas"))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

TEST(InstallationModel, ANewStoreGetsTheKeyRowsOfOrdersVisitorsAndPayments) {
    Built b;
    sa::install::buildInstallation(b.options());
    // The example store is made as StoreAdmin makes a new store: from the shipped package.
    Session session(QStringLiteral("S"));
    Database db(session, qpath(b.inst / "bin/Tiendas/TiendaEjemplo"));
    Table t(db, QStringLiteral("CONSECUTIVOS"));
    t.open();
    // These rows come on top of the ones the package test checks. They are read from the finished
    // example store and not from a package unpacked by hand, so the path through the store's
    // creation is covered too. Each counter must start at 0.
    for (const char* row : {"PEDIDOS", "VISITANTES", "PAGOS"}) {
        ASSERT_TRUE(t.findKey({QString::fromLatin1(row)})) << row;
        EXPECT_EQ(t.value(QStringLiteral("CONSECUTIVO")).toInt(), 0) << row;
    }
}
