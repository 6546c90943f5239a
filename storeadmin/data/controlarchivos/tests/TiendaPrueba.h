/*
 * Builds a small installation in a temporary folder for each test, with real databases and
 * scripted answers in place of the user. SetUp makes the registry first, creates the store's
 * databases from its dictionary, and only then opens the session and registers the stores. The
 * store helpers open their own Database on the shared session and close it on return, so a test
 * can reopen, damage or replace the files afterwards. The flag helpers work on the registry
 * database that stays open.
 */
#pragma once
// A registry built from the shipped data with one store (number 1, "Tienda Uno")
// whose databases were created from the dictionary, and a second store not migrated
// (TRADUCIDO '0').
#include "dbcreate/BaseDatos.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "mkinstall/RegistryStep.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

inline QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

struct TiendaPrueba : ::testing::Test {
    // Members are destroyed in reverse order: the registry database goes before its session, and
    // both before the folder that holds their files.
    sa::test::TempDir dir{"controlarchivos"};
    std::filesystem::path registro = dir / "Tiendas";
    std::filesystem::path tienda = dir / "Tiendas/Tienda1";
    std::unique_ptr<sa::tabledb::Session> sesion;
    std::unique_ptr<sa::tabledb::Database> bdRegistro;
    sa::ui::ScriptedMessages cajas;

    void SetUp() override {
        // Also creates the registry's folder, which is the parent of the store's.
        std::filesystem::create_directories(tienda / "Envio");
        sa::install::buildRegistryDatabase(sa::install::defaultDataDir(), registro);
        sa::dbcreate::createDatabaseOf(q(registro), QStringLiteral("Ventas15Tiendas"), q(tienda));
        sa::dbcreate::createDatabaseOf(q(registro), QStringLiteral("WEBEnviar"),
                                       q(tienda / "Envio"));
        sesion = std::make_unique<sa::tabledb::Session>(QStringLiteral("Sesion15Tiendas"));
        bdRegistro = std::make_unique<sa::tabledb::Database>(*sesion, q(registro));
        sa::tabledb::Table t(*bdRegistro, QStringLiteral("TIENDAS"));
        t.open();
        struct {
            int clave;
            const char* nombre;
            // Both stores share one folder, so a test that tells them apart relies on the registry
            // row and not on the files.
            const char* traducido;
        } const filas[] = {{1, "Tienda Uno", "1"}, {2, "Tienda Vieja", "0"}};
        for (const auto& f : filas) {
            t.append();
            t.setValue(QStringLiteral("CVE_TIENDA"), f.clave);
            t.setValue(QStringLiteral("NOMBRE_TIENDA"), QString::fromUtf8(f.nombre));
            t.setValue(QStringLiteral("DIR_LOCAL"), q(tienda));
            t.setValue(QStringLiteral("TRADUCIDO"), QString::fromLatin1(f.traducido));
            t.post();
        }
    }

    // `n` rows "L0000".. in LINEAS of the store.
    void llenaLineas(int n) {
        sa::tabledb::Database db(*sesion, q(tienda));
        sa::tabledb::Table t(db, QStringLiteral("LINEAS"));
        t.open();
        // All rows go in with one commit, which matters for the tests that load 2000.
        sa::tabledb::Transaction lote(db);
        for (int i = 0; i < n; ++i) {
            t.append();
            // Pads to four digits: 5 gives "L0005", which fills the 5 characters of CLV_LIN.
            t.setValue(QStringLiteral("CLV_LIN"),
                       QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0')));
            t.setValue(QStringLiteral("DESC_LIN"), QStringLiteral("Linea %1").arg(i));
            t.post();
        }
        lote.commit();
    }

    // Changes one key inside the page of LINEAS's primary index, leaving the page's
    // structure whole: the index no longer matches the table.
    void danaLineas() {
        long long pagina = 0, raiz = 0;
        {
            // This block closes the database before the file is read and patched as plain bytes.
            // SQLite moves its log into the main file when the last connection closes.
            sa::tabledb::Database db(*sesion, q(tienda));
            sa::tabledb::Query tam(db, QStringLiteral("PRAGMA page_size"));
            tam.open();
            pagina = tam.field(0).asInteger();
            sa::tabledb::Query r(
                db, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'index' "
                                   "AND tbl_name = 'LINEAS'"));
            r.open();
            raiz = r.field(0).asInteger();
        }
        const std::string ruta = (tienda / "tablas.sqlite").string();
        std::string bytes = sa::test::readFile(ruta);
        // SQLite numbers pages from 1: root page 5 with pages of 4096 bytes starts at byte 16384.
        const std::size_t inicio = static_cast<std::size_t>((raiz - 1) * pagina);
        // Needs at least 6 rows, since "L0005" is the sixth key. The checks below make sure the
        // match lies inside the root page and not in a later one.
        const std::size_t en = bytes.find("L0005", inicio);
        ASSERT_NE(en, std::string::npos);
        ASSERT_LT(en, inicio + static_cast<std::size_t>(pagina));
        // The new key has the same length, so no offset in the page moves.
        bytes.replace(en, 5, "L9995");
        sa::test::writeFile(ruta, bytes);
    }
    bool bandera(int clave) {
        sa::tabledb::Table t(*bdRegistro, QStringLiteral("TIENDAS"));
        t.open();
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(t.locate(QStringLiteral("CVE_TIENDA"), {clave}));
        return t.field(QStringLiteral("ENRESTAURACION")).asBoolean();
    }
    void ponBandera(int clave, bool valor) {
        sa::tabledb::Table t(*bdRegistro, QStringLiteral("TIENDAS"));
        t.open();
        ASSERT_TRUE(t.locate(QStringLiteral("CVE_TIENDA"), {clave}));
        t.edit();
        t.setValue(QStringLiteral("ENRESTAURACION"), valor);
        t.post();
    }
};
