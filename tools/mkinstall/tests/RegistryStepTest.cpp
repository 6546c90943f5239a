/*
 * Checks the registry database that an installation keeps in bin/Tiendas: its tables and shipped
 * rows, that a second build leaves it as the user changed it, and that bad shipped data stops it
 * from being made. The first two tests go through buildInstallation, which the constructor of
 * Built runs, and read the result with tabledb. The last calls buildRegistryDatabase directly on
 * altered copies of the data folder, so it can look at the error and the target folder on their
 * own.
 */
#include "mkinstall/Installation.h"
#include "mkinstall/RegistryStep.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace sa::tabledb;
using sa::test::TempDir;

namespace {

QString qpath(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// The name goes into the SQL text because a table name cannot be a bound parameter. count(*) gives
// one row even for an empty table, so N is there to read right after open().
long long rows(Database& db, const QString& table) {
    Query q(db, QStringLiteral("SELECT count(*) AS N FROM \"%1\"").arg(table));
    q.open();
    return q.field(QStringLiteral("N")).asInteger();
}

struct Built {
    TempDir build{"build"};
    TempDir inst{"inst"};
    sa::install::Options options() const {
        return {inst.path(), build / "bin", sa::install::defaultDataDir(), false};
    }
    // Runs the first build, so a test starts with a finished installation; a later call with the
    // same options() is a rebuild.
    Built() {
        sa::test::writeFile(build / "bin/StoreAdmin", "binary");
        sa::install::buildInstallation(options());
    }
};

// A copy of the shipped data with one file replaced.
fs::path dataWith(const TempDir& dir, const std::string& file, const std::string& content) {
    fs::path data = dir / "data";
    fs::copy(sa::install::defaultDataDir(), data, fs::copy_options::recursive);
    // Must come after the copy: fs::copy without an overwrite option fails on a file that already
    // exists.
    sa::test::writeFile(data / file, content);
    return data;
}

}  // namespace

TEST(InstallationRegistry, HoldsTheRegistryTablesTheDictionaryAndTheShippedRows) {
    Built b;
    Session session(QStringLiteral("S"));
    Database db(session, qpath(b.inst / "bin/Tiendas"));
    for (const char* table :
         {"TIENDAS", "CONTROL", "GIROS", "ESTADOS", "PAISES", "PEDIDOESTAT", "USUARIOS", "REPUSR",
          "DATABASE", "TABLAS", "CAMPOS", "INDICES", "RELACIONES", "BVISITANTES"})
        EXPECT_TRUE(db.tableExists(QString::fromLatin1(table))) << table;
    EXPECT_EQ(rows(db, QStringLiteral("DATABASE")), 2);
    EXPECT_EQ(rows(db, QStringLiteral("BVISITANTES")), 0);
    EXPECT_EQ(rows(db, QStringLiteral("TIENDAS")), 0);
    EXPECT_EQ(db.tableDef(QStringLiteral("USUARIOS")).field(QStringLiteral("CONTRASENA"))->size,
              128);

    Table giros(db, QStringLiteral("GIROS"));
    giros.open();
    ASSERT_TRUE(giros.findKey({QStringLiteral("004x000x000x0000")}));
    EXPECT_EQ(giros.field(QStringLiteral("GIRO")).asString(),
              QStringLiteral("Comercios y comercializadoras"));
    Table estados(db, QStringLiteral("ESTADOS"));
    estados.open();
    ASSERT_TRUE(estados.findKey({9}));
    EXPECT_EQ(estados.field(QStringLiteral("ESTADO")).asString(),
              QStringLiteral("Distrito Federal"));
    Table paises(db, QStringLiteral("PAISES"));
    paises.open();
    // Looked up by a named column, where the other three tables are searched through their key.
    EXPECT_TRUE(paises.locate(QStringLiteral("CVE_PAIS"), {484}));
    EXPECT_EQ(paises.field(QStringLiteral("PAIS")).asString(), QStringLiteral("México"));
    Table estat(db, QStringLiteral("PEDIDOESTAT"));
    estat.open();
    ASSERT_TRUE(estat.findKey({6}));
    EXPECT_EQ(estat.field(QStringLiteral("DESCRIPCION")).asString(), QStringLiteral("Cancelado"));
}

TEST(InstallationRegistry, IsBuiltOnceAndKeepsWhatTheUserChanged) {
    Built b;
    fs::path file = b.inst / "bin/Tiendas/tablas.sqlite";
    {
        // The scope closes the database before its bytes are read below, so the comparison starts
        // from a file that this test no longer has open.
        Session session(QStringLiteral("S"));
        Database db(session, qpath(b.inst / "bin/Tiendas"));
        Table control(db, QStringLiteral("CONTROL"));
        control.open();
        control.append();
        control.field(QStringLiteral("CONTROLTIENDA")).setInteger(7);
        control.post();
    }
    auto tree = sa::test::listTree(b.inst / "bin/Tiendas");
    std::string bytes = sa::test::readFile(file);
    auto report = sa::install::buildInstallation(b.options());
    // Byte equality is stricter than finding the added CONTROL row again: a rebuild that wrote the
    // same rows anew could still change the file.
    EXPECT_EQ(sa::test::readFile(file), bytes);
    EXPECT_EQ(sa::test::listTree(b.inst / "bin/Tiendas"), tree);
    for (const auto& line : report.lines)
        EXPECT_EQ(line.find("tablas.sqlite"), std::string::npos) << line;
}

TEST(InstallationRegistry, BadShippedDataIsNamedAndBuildsNothing) {
    struct Case {
        const char* file;
        const char* content;
        const char* named;
    } cases[] = {
        {"registry/GIROS.tsv", "CVE_GIRO\tGIRO\n001x000x000x0000\n", "GIROS.tsv:2"},
        {"registry/PAISES.tsv", "CVE_PAIS\tPAIS\nuno\tAlgún país\n", "PAISES.tsv:2"},
        {"registry/ESTADOS.tsv", "CVE_ESTADO\tNOMBRE_X\n1\tA\n", "NOMBRE_X"},
        {"dictionary/DATABASE.tsv", "CVE_BASEDEDATOS\tRUTA_ALIAS\n2\tWEBEnviar\n",
         "Ventas15Tiendas"},
    };
    for (const auto& c : cases) {
        TempDir dir("data");
        fs::path data = dataWith(dir, c.file, c.content);
        // A new target for each case, so whatever is found in it was left by that case.
        TempDir folder("registro");
        try {
            sa::install::buildRegistryDatabase(data, folder.path());
            // Reached only when nothing was thrown.
            ADD_FAILURE() << "built from a bad " << c.file;
        } catch (const sa::install::InstallError& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
        // The failed build must leave no partly filled database behind, since a later build could
        // take it for a finished one.
        EXPECT_TRUE(sa::test::listTree(folder.path()).empty()) << c.file;
    }
}
