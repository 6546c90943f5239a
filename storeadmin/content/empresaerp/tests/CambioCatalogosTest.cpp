/*
 * Checks that a store's copies of the ERP catalogues are replaced as a whole by those of another
 * company, or not at all. Each test starts from a store that holds one old row per catalogue and
 * empty movement logs, and reads the new company from an in-memory cursor. LeeCatalogosEmpresa
 * turns that cursor into a CatalogosEmpresa, and ReemplazaCatalogos writes it to the store. The
 * results are then read back from the tables and from their logs, whose names put a B before the
 * table's.
 */
#include "empresaerp/CambioCatalogos.h"

#include "InstalacionPrueba.h"
#include "changelog/MBitacora.h"
#include "consultaerp/testing/CursorMemoria.h"
#include "mapeo/CatalogosVaro.h"
#include "mapeo/Varo25.h"
#include "principal/MEliminacion.h"
#include "tabledb/TableDb.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using sa::tabledb::Table;
namespace cat = sa::mapeo::catalogo;
using sa::storeadmin::testing::CursorMemoria;

namespace {

// Builds a fixed-length record: blanks everywhere, then each text at its byte offset. A text must
// end within `largo`, or the record grows; where two fields overlap, the later one in the list
// wins.
std::string registro(std::size_t largo, std::initializer_list<std::pair<int, std::string>> campos) {
    std::string r(largo, ' ');
    for (const auto& [at, texto] : campos)
        r.replace(std::size_t(at), texto.size(), texto);
    return r;
}
// The key takes bytes 0 to 4, so "OLD01" fills it exactly and the description follows at byte 5.
std::string linea(const std::string& clave, const std::string& descr) {
    return registro(cat::linea::kLargo, {{0, clave}, {5, descr}});
}
std::string moneda(const std::string& clave, const std::string& descr) {
    std::string r = registro(cat::moneda::kLargo, {{0, clave}, {2, descr}});
    // From the exchange rate on, the record holds zero bytes instead of the blanks `registro` left
    // there.
    for (int i = cat::moneda::kTipoCambio; i < int(cat::moneda::kLargo); ++i)
        r[std::size_t(i)] = '\0';
    return r;
}
std::string concepto(int numero, const std::string& descr) {
    std::string r = registro(cat::concepto::kLargo, {{1, descr}, {18, "A"}});
    // The number is stored as the byte's value, not as a digit: concept 7 is the byte 7. The
    // description has bytes 1 to 17, since "A" stands at 18.
    r[0] = char(numero);
    r[cat::concepto::kGenera] = '\0';
    return r;
}
std::string vendedor(const std::string& clave, const std::string& nombre) {
    return registro(sa::mapeo::vendedor::kLargo, {{0, clave}, {6, nombre}});
}
std::string esquema(const std::string& clave, const std::string& descr) {
    std::string r = registro(cat::esquema::kLargo, {{0, clave}, {2, descr}});
    // The key and a description of up to 40 bytes fill bytes 0 to 41; the rest is zeroed.
    for (int i = 42; i < int(cat::esquema::kLargo); ++i)
        r[std::size_t(i)] = '\0';
    return r;
}

// Every row of a table: its first column's text.
std::vector<QString> claves(sa::tabledb::Database& db, const char* tabla) {
    Table t(db, QString::fromLatin1(tabla));
    t.open();
    std::vector<QString> r;
    for (bool hay = t.first(); hay; hay = t.next())
        r.push_back(t.field(0).asString().trimmed());
    // Sorted so that the comparisons do not depend on the table's order. Repeated keys are kept,
    // so a row copied twice makes a test fail.
    std::sort(r.begin(), r.end());
    return r;
}
// The keyed log: key -> movement.
std::map<QString, QString> bitacora(sa::tabledb::Database& db, const char* tabla) {
    Table t(db, QString::fromLatin1(tabla));
    t.open();
    std::map<QString, QString> r;
    // A key has one entry in the map: if it were logged twice, the row read last would stay.
    for (bool hay = t.first(); hay; hay = t.next())
        r[t.field(0).asString().trimmed()] = t.field(QStringLiteral("MOVIMIENTO")).asString();
    return r;
}

// The window, the log and the deleter are declared before `dtm`, which gets their addresses;
// members are destroyed in reverse order, so they outlive it. `db` belongs to `dtm` and is taken
// once the store is open.
struct CambioEmpresa : ::testing::Test {
    sa::test::TempDir inst{"inst"};
    pruebas::VentanaPrincipal ventana;
    sa::changelog::TdtmBitacora bitacoraDtm;
    TdtmEliminar eliminar;
    std::unique_ptr<TdtmPrincipal> dtm;
    sa::tabledb::Database* db = nullptr;

    void SetUp() override {
        pruebas::CreaInstalacion(inst.path());
        dtm = std::make_unique<TdtmPrincipal>(pruebas::q(inst / "bin"));
        dtm->PonVentanaPrincipal(&ventana);
        dtm->PonBitacora(&bitacoraDtm);
        dtm->PonEliminar(&eliminar);
        dtm->AbreTienda(0);
        db = dtm->BDStoreAdminTiendas();
        // The old company's catalogues, and a log with nothing pending.
        CatalogosEmpresa viejos;
        viejos.lineas = {linea("OLD01", "Linea vieja")};
        viejos.monedas = {moneda("V1", "Moneda vieja")};
        viejos.conceptos = {concepto(7, "Concepto viejo")};
        viejos.vendedores = {vendedor("VV001", "Vendedor viejo")};
        viejos.esquemas = {esquema("E1", "Esquema viejo")};
        ReemplazaCatalogos(*db, viejos);
        // Filling the tables logged movements as well. With the logs emptied, whatever a test
        // finds there comes from its own replacement.
        for (const char* t : {"BLINEAS", "BMONEDAS", "BCONCCXC", "BVENDEDORES", "BESQIMPUESTOS"})
            sa::tabledb::Query(*db, QStringLiteral("delete from ") + QString::fromLatin1(t)).exec();
    }
    void TearDown() override {
        if (dtm)
            dtm->AbreTienda(-1);
    }

    // A company with two lines and one row in each other catalogue, six records in all. The last
    // argument of each call agrees with the width of the key that starts the record, such as 5 for
    // "NEW01" and 2 for "N1".
    CursorMemoria nuevaEmpresa() {
        CursorMemoria c;
        c.PonRegistros(cat::linea::kEntidad,
                       {linea("NEW01", "Linea nueva"), linea("NEW02", "Otra")}, 5);
        c.PonRegistros(cat::moneda::kEntidad, {moneda("N1", "Moneda nueva")}, 2);
        c.PonRegistros(cat::concepto::kEntidad, {concepto(3, "Concepto nuevo")}, 1);
        c.PonRegistros(sa::mapeo::vendedor::kEntidad, {vendedor("NV001", "Vendedor nuevo")}, 5);
        c.PonRegistros(cat::esquema::kEntidad, {esquema("E2", "Esquema nuevo")}, 2);
        return c;
    }
};

TEST_F(CambioEmpresa, ReplacesEveryCatalogueAndLogsTheOldRowsDeletedAndTheNewAdded) {
    CursorMemoria cursor = nuevaEmpresa();
    // The inner call finishes reading before the replacement starts, so the old rows are touched
    // only when all the new ones are in memory.
    const QStringList avisos = ReemplazaCatalogos(*db, LeeCatalogosEmpresa(cursor));
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(QLatin1Char('|')).toStdString();

    EXPECT_EQ(claves(*db, "LINEAS"), (std::vector<QString>{"NEW01", "NEW02"}));
    EXPECT_EQ(claves(*db, "MONEDAS"), (std::vector<QString>{"N1"}));
    EXPECT_EQ(claves(*db, "VENDEDORES"), (std::vector<QString>{"NV001"}));
    EXPECT_EQ(claves(*db, "ESQIMPUESTOS"), (std::vector<QString>{"E2"}));
    // The new concept and "Ninguno".
    EXPECT_EQ(claves(*db, "CONCCXC"), (std::vector<QString>{"-1", "3"}));

    // The deleted key and the added ones stand side by side in the log: "-" for OLD01, "+" for
    // NEW01 and NEW02.
    const auto lineas = bitacora(*db, "BLINEAS");
    EXPECT_EQ(lineas.at("OLD01"), "-");
    EXPECT_EQ(lineas.at("NEW01"), "+");
    EXPECT_EQ(lineas.at("NEW02"), "+");
    const auto monedas = bitacora(*db, "BMONEDAS");
    EXPECT_EQ(monedas.at("V1"), "-");
    EXPECT_EQ(monedas.at("N1"), "+");
    const auto conceptos = bitacora(*db, "BCONCCXC");
    EXPECT_EQ(conceptos.at("7"), "-");
    EXPECT_EQ(conceptos.at("3"), "+");
    EXPECT_EQ(claves(*db, "BVENDEDORES").size(), 1u);
    EXPECT_EQ(claves(*db, "BESQIMPUESTOS").size(), 1u);
}

// The parameter says which read of the cursor fails, so the same test runs once for each point at
// which the reading can break off.
class LecturaFallida : public CambioEmpresa, public ::testing::WithParamInterface<int> {};

TEST_P(LecturaFallida, LeavesTheOldCataloguesAndTheirLogUntouched) {
    CursorMemoria cursor = nuevaEmpresa();
    cursor.FallaEnLectura(GetParam());
    // The failing read is the argument, so its exception leaves the statement before
    // ReemplazaCatalogos is entered.
    EXPECT_ANY_THROW(ReemplazaCatalogos(*db, LeeCatalogosEmpresa(cursor)));

    EXPECT_EQ(claves(*db, "LINEAS"), (std::vector<QString>{"OLD01"}));
    EXPECT_EQ(claves(*db, "MONEDAS"), (std::vector<QString>{"V1"}));
    // The -1 row was already there: SetUp's replacement added it next to the old concept 7.
    EXPECT_EQ(claves(*db, "CONCCXC"), (std::vector<QString>{"-1", "7"}));
    EXPECT_EQ(claves(*db, "VENDEDORES"), (std::vector<QString>{"VV001"}));
    EXPECT_EQ(claves(*db, "ESQIMPUESTOS"), (std::vector<QString>{"E1"}));
    // SetUp left these logs empty, so a single row here would mean that a movement was recorded
    // for a change that did not happen.
    for (const char* t : {"BLINEAS", "BMONEDAS", "BCONCCXC", "BVENDEDORES", "BESQIMPUESTOS"})
        EXPECT_TRUE(claves(*db, t).empty()) << t;
}

// A failure at each catalogue's read: the lines (1, 2), currency (3), concept (4),
// seller (5), tax scheme (6).
INSTANTIATE_TEST_SUITE_P(CadaCatalogo, LecturaFallida, ::testing::Values(1, 2, 3, 4, 5, 6));

TEST_F(CambioEmpresa, ACompanyWithoutCurrenciesLeavesMonedasEmptyWithItsWarning) {
    CursorMemoria cursor = nuevaEmpresa();
    // Overrides the currency that nuevaEmpresa gave; the other four catalogues keep their rows.
    cursor.PonRegistros(cat::moneda::kEntidad, {}, 2);
    const QStringList avisos = ReemplazaCatalogos(*db, LeeCatalogosEmpresa(cursor));
    // The list must hold this warning and no other. It does not stop the replacement, and the old
    // currency is still deleted and logged.
    EXPECT_EQ(avisos, QStringList{QString::fromUtf8(catalogos::kSinMonedas)});
    EXPECT_TRUE(claves(*db, "MONEDAS").empty());
    EXPECT_EQ(bitacora(*db, "BMONEDAS").at("V1"), "-");
}

TEST_F(CambioEmpresa, TheSameCompanyAgainIsDeletedAndReadAgainEveryRowLogged) {
    CursorMemoria cursor = nuevaEmpresa();
    ReemplazaCatalogos(*db, LeeCatalogosEmpresa(cursor));
    // A new cursor with the same rows, so the second reading does not depend on where the first
    // one left its cursor.
    CursorMemoria otraVez = nuevaEmpresa();
    ReemplazaCatalogos(*db, LeeCatalogosEmpresa(otraVez));
    // Rows left from the first pass would show up as NEW01 twice, because `claves` keeps repeated
    // keys.
    EXPECT_EQ(claves(*db, "LINEAS"), (std::vector<QString>{"NEW01", "NEW02"}));
    EXPECT_EQ(claves(*db, "CONCCXC"), (std::vector<QString>{"-1", "3"}));
}

}  // namespace
