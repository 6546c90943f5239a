// The freight product and settings on a small store: switching the freight product
// (every change-log row), importing it from the ERP when the store lacks it, the
// refusal to charge freight without a product, the price in the store's currency, and
// the frame, the detail window and the wizard's dialog under offscreen.
#include "StoreFixture.h"
#include "TiendaCatalogo.h"

#include "consultaerp/Consulta.h"
#include "consultaerp/testing/CursorMemoria.h"
#include "fletes/FDetalleServFlete.h"
#include "fletes/FEstablecerEnvio.h"
#include "fletes/FletesData.h"
#include "fletes/FmeFletes.h"
#include "mapeo/Varo25.h"
#include "messages/testing/ScriptedMessages.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using catalogo_test::filas;
using changelog_test::addRow;
using S = std::set<std::string>;

namespace {

// An ERP product record with the fields the mapper reads.
std::string registroErp(const std::string& clave, const std::string& descripcion, double precio,
                        double existencia, std::int32_t observacion = 0) {
    // Starts as zeros at full record length, so whatever is not set below reads as zero bytes.
    std::string r(sa::mapeo::producto::kLargo, '\0');
    std::string k = clave;
    // Pads or cuts to exactly 16, and the description below to 40, so that each replace keeps the
    // record's length and the later offsets do not shift. "ENVIO" gets eleven blanks.
    k.resize(16, ' ');
    r.replace(0, 16, k);
    std::string d = descripcion;
    d.resize(40, ' ');
    r.replace(17, 40, d);
    r.replace(64, 5, "L1   ");
    r[57] = 'N';
    r[223] = 'S';
    // Copied byte by byte because offsets such as 117 and 179 are not multiples of 8, so writing
    // through a double pointer would be misaligned.
    std::memcpy(r.data() + 117, &precio, 8);
    std::memcpy(r.data() + 179, &existencia, 8);
    std::memcpy(r.data() + 219, &observacion, 4);
    return r;
}

// Each test gets a fresh store folder, a registry with one TIENDAS row and an ERP cursor held in
// memory. Members are destroyed in reverse order, so the table closes before its databases, the
// databases before the session, and the folder goes last; keep that order when adding one.
struct Fletes : ::testing::Test {
    sa::test::TempDir dir{"fletes"};
    sa::ui::ScriptedMessages cajas;
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> db, registro;
    std::unique_ptr<Table> tiendas;
    sa::storeadmin::testing::CursorMemoria erp;
    // Stock by product key, blank-padded to 16 as the import asks for it; an unpadded key would
    // not be found.
    std::map<std::string, double> existencias;
    QString carpetaPrograma, carpetaTienda;

    void SetUp() override {
        catalogo_test::creaTienda(dir / "tienda");
        std::filesystem::create_directories(dir / "bin" / "Tiendas");
        carpetaPrograma = QString::fromStdString((dir / "bin").string());
        carpetaTienda = QString::fromStdString((dir / "tienda").string());
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        db = std::make_unique<Database>(*sesion, carpetaTienda);
        catalogo_test::llenaCatalogo(*db);
        Table config(*db, QStringLiteral("CONFIGURACION"));
        config.open();
        // The default is warehouse 0 and editable prices; tests that need something else update
        // this row before they build the frame or save.
        addRow(config, {{"NUMALMACEN", 0}, {"AUTOPRECIO", false}});
        Table monedas(*db, QStringLiteral("MONEDAS"));
        monedas.open();
        // The store uses currency 1 at rate 1. Currency 2 at rate 10 makes conversions visible: a
        // price of 100 in it becomes 1000 in the store's.
        addRow(monedas,
               {{"NUM_MONED", "1"}, {"DESCR", "Pesos"}, {"SIMBOLO", "$"}, {"TCAMBIO", 1.0}});
        addRow(monedas,
               {{"NUM_MONED", "2"}, {"DESCR", "Dólares"}, {"SIMBOLO", "US$"}, {"TCAMBIO", 10.0}});
        // The registry's TIENDAS row of the store, with the fields the freight uses.
        registro = std::make_unique<Database>(
            *sesion, QString::fromStdString((dir / "bin/Tiendas").string()),
            Database::Mode::OpenOrCreate);
        TableDef def;
        def.name = QStringLiteral("TIENDAS");
        def.fields = {{QStringLiteral("CVE_TIENDA"), FieldType::Integer, 0},
                      {QStringLiteral("CVE_FLETE"), FieldType::String, 16},
                      {QStringLiteral("TIPO_FLETE"), FieldType::Integer, 0},
                      {QStringLiteral("USAR_ZONAS"), FieldType::Boolean, 0},
                      {QStringLiteral("CVE_MONEDA"), FieldType::String, 2}};
        def.indexes = {
            IndexDef::fromText(QString(), QStringLiteral("CVE_TIENDA"), QStringLiteral("01"))};
        registro->createTable(def);
        tiendas = std::make_unique<Table>(*registro, def.name);
        tiendas->open();
        addRow(*tiendas, {{"CVE_TIENDA", 0},
                          {"CVE_FLETE", "FLETE           "},
                          {"TIPO_FLETE", 1},
                          {"USAR_ZONAS", false},
                          {"CVE_MONEDA", "1"}});
        // Guarda and Lee work on the current row, so the table is left on the store's only one.
        tiendas->first();
        // The two keys share a prefix on purpose, so a lookup that is not exact would bring in the
        // wrong product. Only ENVIO carries an observation number, 7, which the text registered
        // below answers.
        erp.PonRegistros(sa::mapeo::producto::kEntidad,
                         {registroErp("ENVIO", "Servicio de envio", 50, 3, 7),
                          registroErp("ENVIO2", "Otro envio", 60, 4)},
                         16);
        erp.PonObservacion(7, "Entrega a domicilio");
    }
    // The result refers to the fixture's database and cursor, and its stock reader captures
    // `this`, so it must not outlive the test. The reader ignores the warehouse number and reports
    // no stock for keys absent from `existencias`.
    FletesData datos() {
        return FletesData(
            *db, &erp,
            [this](const std::string& clave, short, double& e) {
                const auto it = existencias.find(clave);
                if (it == existencias.end())
                    return false;
                e = it->second;
                return true;
            },
            carpetaPrograma, carpetaTienda);
    }
    // Leaves `existencia` and `grabaTienda` empty, so saves through the frame use the plain post.
    EntornoFletes entorno() {
        EntornoFletes e;
        e.tienda = db.get();
        e.tiendas = tiendas.get();
        e.cursor = &erp;
        e.carpetaPrograma = carpetaPrograma;
        e.carpetaTienda = carpetaTienda;
        return e;
    }
    // Placements as "category|order", for example "5|600".
    S membresias(const char* producto) {
        return filas(*db, QStringLiteral("SELECT CVE_CATEGORIA, ORDEN FROM CATRIAPROD WHERE "
                                         "CVE_PRODUCTO='%1'")
                              .arg(QString::fromLatin1(producto)));
    }
    std::string listado(const char* producto) {
        const S f =
            filas(*db, QStringLiteral("SELECT LISTADO FROM PRODUCTOS WHERE CVE_PRODUCTO='%1'")
                           .arg(QString::fromLatin1(producto)));
        // "none" means there is no such product, while an empty string means the product exists
        // with a blank LISTADO. The tests rely on the difference.
        return f.empty() ? "none" : *f.begin();
    }
    // Merges the three change logs, with a leading letter telling which table a row came from. The
    // result is a set, so tests can check which changes were logged but not their sequence or
    // repetitions.
    S log() {
        return filas(*db,
                     "SELECT 'P', CVE_PRODUCTO, CVE_CATEGORIA, MOVIMIENTO FROM BPRODUCTOS "
                     "UNION SELECT 'X', CVE_PRODUCTO, CVE_SUBCATEGORIA, MOVIMIENTO FROM "
                     "BPCRUZADOS UNION SELECT 'C', CVE_PRODUCTO, CVE_SUBCATEGORIA, "
                     "MOVIMIENTO FROM BCCRUZADAS");
    }
    std::string tienda() {
        // The stored value: the key is written padded to 16, and the table database
        // keeps string fields without their trailing blanks, as the engine always has.
        const S f = filas(*registro,
                          "SELECT '[' || COALESCE(CVE_FLETE, '') || ']', TIPO_FLETE, "
                          "CASE WHEN USAR_ZONAS THEN 'true' ELSE 'false' END "
                          "FROM TIENDAS");
        // Anything but one distinct row gives "?", which matches no expected value and so fails
        // the comparison.
        return f.size() == 1 ? *f.begin() : "?";
    }
};

TEST_F(Fletes, SwitchingTheFreightProductHidesTheNewOneAndShowsTheOldOne) {
    FletesData d = datos();
    ASSERT_TRUE(d.Guarda({QStringLiteral("P1"), true, true}, *tiendas));
    // P1: hidden, in category 1 only (ORDEN: the highest of category 0, none: 0).
    EXPECT_EQ(listado("P1"), "3");
    EXPECT_EQ(membresias("P1"), S{"1|0"});
    // FLETE: shown again and placed in category 1 too.
    EXPECT_EQ(listado("FLETE"), "0");
    // The placement in category 5 is kept: only the new freight product loses its other
    // placements, and the log below has no removal for FLETE.
    EXPECT_EQ(membresias("FLETE"), (S{"1|0", "5|600"}));
    EXPECT_EQ(tienda(), "[P1]|1|true");
    // Every row of the log: P1 out of category 3 through the cascade, with the
    // cross-sell that offered it there (P2's group 7), then each placement in 1 (logged
    // 'f', which the log keeps as an addition).
    EXPECT_EQ(log(), (S{"P|P1|3|-", "P|P1|1|+", "P|FLETE|1|+", "X|P2|7|-"}));
    // The cascade also has to take the cross-sell rows that offered P1, not just its placements.
    EXPECT_TRUE(filas(*db, "SELECT * FROM PCRUZADOS WHERE CVE_PCRUZADO='P1'").empty());
}

TEST_F(Fletes, AMissingFreightProductIsImportedFromTheErp) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the import can read it.
    std::ofstream(dir / "bin" / "STOREADMIN.Ini")
        << "[IMPORTARPRODUCTOS]\nAsignarObservaciones=1\n";
    // With a warehouse set, stock comes from the reader. The ERP record says 3 and the reader 42,
    // so the 42 expected below shows which one was used.
    Query(*db, QStringLiteral("UPDATE CONFIGURACION SET NUMALMACEN=2")).exec();
    existencias["ENVIO           "] = 42;
    FletesData d = datos();
    ASSERT_TRUE(d.Guarda({QStringLiteral("ENVIO"), true, false}, *tiendas));
    EXPECT_EQ(filas(*db,
                    "SELECT CVE_PRODUCTO, DESCRIP_CORT, LISTADO, EXISTENCIA, DESCRIP_LAR1 "
                    "FROM PRODUCTOS WHERE CVE_PRODUCTO='ENVIO'"),
              S{"ENVIO|Servicio de envio|3|42|Entrega a domicilio"});
    EXPECT_EQ(membresias("ENVIO"), S{"1|0"});
    // The phonetic keys belong to the import too; their rows must exist once it is done.
    EXPECT_FALSE(filas(*db, "SELECT * FROM INVFON WHERE CVE_PRODUCTO='ENVIO'").empty());
    // The exact key only: ENVIO2 stays in the ERP.
    EXPECT_EQ(listado("ENVIO2"), "none");
    // There is no '-' row, since a product just imported had no placements to remove.
    EXPECT_EQ(log(), (S{"P|ENVIO|1|+", "P|FLETE|1|+"}));
    EXPECT_EQ(tienda(), "[ENVIO]|1|false");
    EXPECT_FALSE(erp.Abierto()) << "the ERP cursor is closed afterwards";
}

// The failure strikes while the missing product is being read from the ERP. TIENDAS lives in
// another database, which the store's transaction does not cover, so its row is checked separately
// from the products and the log.
TEST_F(Fletes, AFailingErpLeavesStoreAndSettingsAsTheyWere) {
    const S antes = log();
    erp.FallaEnLectura(1);
    FletesData d = datos();
    EXPECT_ANY_THROW(d.Guarda({QStringLiteral("ENVIO"), true, false}, *tiendas));
    EXPECT_EQ(log(), antes);
    EXPECT_EQ(listado("ENVIO"), "none");
    EXPECT_EQ(listado("FLETE"), "") << "the former freight product is untouched";
    EXPECT_EQ(tienda(), "[FLETE]|1|false");
}

TEST_F(Fletes, AStoreRowHeldByAnotherStationRefusesTheSaveBeforeAnyProductChanges) {
    const S antes = log();
    // Compared with its earlier value rather than a fixed one, so the test does not depend on how
    // the catalogue lists P1.
    const std::string p1 = listado("P1");
    // A real second process holds the row in edit, as another station would.
    sa::test::ChildProcess estacion(TABLEDB_LOCK_HELPER,
                                    {(dir / "bin/Tiendas").string(), "edit", "TIENDAS", "0"});
    // Waits until the helper reports that it is ready; saving earlier could win the race for the
    // row and make the test pass or fail by chance.
    ASSERT_EQ(estacion.readLine(), "ready");
    FletesData d = datos();
    EXPECT_ANY_THROW(d.Guarda({QStringLiteral("P1"), true, true}, *tiendas));
    EXPECT_EQ(log(), antes);
    EXPECT_EQ(listado("P1"), p1) << "the new freight product is not hidden";
    EXPECT_EQ(listado("FLETE"), "") << "the former freight product is untouched";
    EXPECT_EQ(tienda(), "[FLETE]|1|false");

    // Closing its input ends the helper, and waiting for its exit makes sure the row is free
    // before the retry. The retry uses the same FletesData and table, so a refused save must leave
    // both usable.
    estacion.closeInput();
    ASSERT_EQ(estacion.wait(), 0);
    ASSERT_TRUE(d.Guarda({QStringLiteral("P1"), true, true}, *tiendas));
    EXPECT_EQ(listado("P1"), "3");
    EXPECT_EQ(tienda(), "[P1]|1|true");
}

// However its caller writes the store's row, the save stores the settings with the
// products it switched: a plain post, a writer that adds its own field and posts, a
// writer that leaves the post to the save, or a caller that holds the row in edit and
// posts it before its own transaction on the store database commits.
TEST_F(Fletes, EveryWayOfWritingTheStoreRowStoresTheSettingsWithTheProducts) {
    // Suelta: the row is not in edit when Guarda is called, so Guarda takes it. DelLlamador: the
    // caller has it in edit already and posts it itself.
    enum class Fila { Suelta, DelLlamador };
    struct Caso {
        const char* nombre;
        std::function<void(Table&)> graba;
        Fila fila;
    };
    const Caso casos[] = {
        {"plain post", {}, Fila::Suelta},
        {"writer that posts",
         [](Table& t) {
             t.setValue(QStringLiteral("CVE_MONEDA"), QStringLiteral("2"));
             t.post();
         },
         Fila::Suelta},
        {"writer that leaves the post", [](Table&) {}, Fila::Suelta},
        {"row held by the caller", {}, Fila::DelLlamador},
    };
    // A different product for each round, so that each save is a real switch with a former product
    // to show again.
    const char* productos[] = {"P1", "P2", "P3", "P4"};
    std::string anterior = "FLETE";
    bool zonas = false;
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const Caso& c = casos[i];
        SCOPED_TRACE(c.nombre);
        const std::string nuevo = productos[i];
        // Flips each round (true, false, true, false), so a value left over from the round before
        // cannot pass for the new one.
        zonas = !zonas;
        FletesData d = datos();
        // Opened by the caller around the save, so Guarda also has to work inside a transaction
        // that is already running.
        Transaction transaccion(*db);
        if (c.fila == Fila::DelLlamador)
            tiendas->edit();
        ASSERT_TRUE(d.Guarda({QString::fromStdString(nuevo), true, zonas}, *tiendas, c.graba));
        // Here Guarda has only set the fields, so the post is the caller's and must come before
        // the commit, or the products could be switched without the settings.
        if (c.fila == Fila::DelLlamador)
            tiendas->post();
        transaccion.commit();
        // A later edit and post of the row (the next save of anything) keeps them.
        tiendas->edit();
        tiendas->post();
        // The second round, for example, expects "[P2]|1|false", with P2 hidden and P1 shown
        // again.
        EXPECT_EQ(tienda(), "[" + nuevo + "]|1|" + (zonas ? "true" : "false"));
        EXPECT_EQ(listado(nuevo.c_str()), "3");
        EXPECT_EQ(listado(anterior.c_str()), "0");
        anterior = nuevo;
    }
}

// "ENV" is the beginning of both ERP keys but equals neither, so nothing is imported. The save
// still succeeds and keeps the key as typed.
TEST_F(Fletes, AKeyTheErpLacksIsStoredWithoutAProduct) {
    FletesData d = datos();
    ASSERT_TRUE(d.Guarda({QStringLiteral("ENV"), true, false}, *tiendas));
    EXPECT_EQ(listado("ENV"), "none");
    EXPECT_EQ(tienda(), "[ENV]|1|false");
}

TEST_F(Fletes, ChargingFreightWithoutAProductWritesNothing) {
    const S antes = log();
    FletesData d = datos();
    // Three blanks count as no product. The zones switch differs from the stored one, so a partial
    // save would show up in the row.
    EXPECT_FALSE(d.Guarda({QStringLiteral("   "), true, true}, *tiendas));
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QString::fromUtf8(kSinServicioFlete));
    EXPECT_EQ(tienda(), "[FLETE]|1|false");
    EXPECT_EQ(log(), antes);
    // Not charging with an empty key clears the product and the charge.
    EXPECT_TRUE(d.Guarda({QString(), false, false}, *tiendas));
    EXPECT_EQ(tienda(), "[]|0|false");
    // The former product is shown again even though no new one takes its place.
    EXPECT_EQ(listado("FLETE"), "0");
}

TEST(PrecioFlete, IsConvertedIntoTheStoreCurrency) {
    struct Caso {
        double precio, tcProducto, tcTienda, esperado;
    };
    // In order: 100 × 10 ÷ 1 = 1000; 100 × 1 ÷ 20 = 5; a store rate of 0 gives 0 instead of a
    // division by zero; a price of 0 stays 0.
    for (const Caso c :
         {Caso{100, 10, 1, 1000}, Caso{100, 1, 20, 5}, Caso{100, 10, 0, 0}, Caso{0, 10, 1, 0}})
        EXPECT_DOUBLE_EQ(FletesData::PrecioCalculado(c.precio, c.tcProducto, c.tcTienda),
                         c.esperado);
    // Amounts have thousands separators and two decimals, and a negative one goes in parentheses
    // instead of taking a minus sign.
    EXPECT_EQ(TfrmDetalleServFlete::Importe("$", 1234.5), "$ 1,234.50");
    EXPECT_EQ(TfrmDetalleServFlete::Importe("$", -2), "$ (2.00)");
}

TEST_F(Fletes, TheFrameFollowsTheChargeSwitch) {
    TfmeFletes marco(entorno());
    marco.IniciarFletes();
    EXPECT_TRUE(marco.Cobrar()->isChecked());
    // The key comes back without the blanks it was stored with.
    EXPECT_EQ(marco.Producto()->text(), "FLETE");
    EXPECT_TRUE(marco.Detalle()->isEnabled());
    marco.Producto()->setText(QString());
    EXPECT_FALSE(marco.Detalle()->isEnabled());
    // A key is typed before the charge is switched off, so the disabled button below can only be
    // due to the switch and not to an empty key.
    marco.Producto()->setText(QStringLiteral("P6"));
    marco.Cobrar()->setChecked(false);
    EXPECT_FALSE(marco.Producto()->isEnabled());
    EXPECT_FALSE(marco.Detalle()->isEnabled());
}

TEST_F(Fletes, WhatTheDetailWindowAcceptedIsKept) {
    {
        // The block closes this table before the frame works on the same product.
        Table productos(*db, QStringLiteral("PRODUCTOS"));
        productos.open();
        ASSERT_TRUE(productos.findKey({QStringLiteral("FLETE")}));
        productos.edit();
        // Priced in currency 2, so the amount the window calculates differs from the price typed
        // in.
        productos.field(QStringLiteral("PRECIO_VENTAS")).setCurrency(Currency::fromDouble(100));
        productos.setValue(QStringLiteral("NUM_MONED"), QStringLiteral("2"));
        productos.post();
    }
    TfmeFletes marco(entorno());
    marco.IniciarFletes();
    // Kept outside the hook, because the window is destroyed when btnDetalleClick returns.
    QString calculado;
    // Runs in place of exec(), so no modal loop blocks the test. The value it returns decides
    // whether the price is saved.
    marco.EjecutaDetalle = [&](TfrmDetalleServFlete& v) {
        EXPECT_FALSE(v.CajaPrecio()->isReadOnly());
        calculado = v.PrecioCalculado()->text();
        v.CajaPrecio()->setText(QStringLiteral("120"));
        // The window's own "&Aceptar", as the user presses it.
        v.show();
        for (QPushButton* b : v.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("&Aceptar"))
                b->click();
        // The click was handled synchronously, so the result is already Accepted if the window
        // took the price.
        return v.result();
    };
    marco.btnDetalleClick();
    // The window showed the price before the edit: 100 × 10 ÷ 1, in the store's symbol.
    EXPECT_EQ(calculado, "$ 1,000.00");
    // Saving the settings afterwards keeps the price.
    ASSERT_TRUE(marco.GuardarFletes());
    Table productos(*db, QStringLiteral("PRODUCTOS"));
    productos.open();
    ASSERT_TRUE(productos.findKey({QStringLiteral("FLETE")}));
    // 120 is in the product's own currency; the converted amount is for display and is not what
    // gets stored.
    EXPECT_EQ(productos.field(QStringLiteral("PRECIO_VENTAS")).asCurrency().toDouble(), 120);
    EXPECT_TRUE(log().count("P|FLETE|1|+"));
}

TEST_F(Fletes, WithAutomaticPricesTheDetailIsReadOnly) {
    Query(*db, QStringLiteral("UPDATE CONFIGURACION SET AUTOPRECIO=1")).exec();
    TfmeFletes marco(entorno());
    marco.IniciarFletes();
    // Starts false, so the test also fails if the window is never run.
    bool soloLectura = false;
    marco.EjecutaDetalle = [&](TfrmDetalleServFlete& v) {
        soloLectura = v.CajaPrecio()->isReadOnly();
        // Rejected, so btnDetalleClick does not go on to save a price.
        return static_cast<int>(QDialog::Rejected);
    };
    marco.btnDetalleClick();
    EXPECT_TRUE(soloLectura);
}

// The key is in neither the store nor the ERP, so the click must stop at the warning.
// EjecutaDetalle is not set: reaching the window would run it modally and hang the test.
TEST_F(Fletes, TheDetailOfAProductNobodyHasWarns) {
    TfmeFletes marco(entorno());
    marco.IniciarFletes();
    marco.Producto()->setText(QStringLiteral("NADIE"));
    marco.btnDetalleClick();
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, "Advertencia: Clave de registro inválida.");
    EXPECT_EQ(listado("NADIE"), "none");
}

// The test does not tick the charge box or call IniciarFletes, so the charge of 1 expected below
// has to come from the settings the dialog loaded itself.
TEST_F(Fletes, TheWizardDialogSavesOnAccept) {
    TfrmEstablecerEnvio dialogo(entorno());
    EXPECT_EQ(dialogo.windowTitle(), "Establecer tipo de envío");
    dialogo.show();
    dialogo.Marco()->Producto()->setText(QStringLiteral("P6"));
    dialogo.Marco()->Zonas()->setChecked(true);
    auto* aceptar = dialogo.findChild<QPushButton*>(QStringLiteral("btnAceptar"));
    // Stops the test here if the button was renamed, rather than calling click on a null pointer.
    ASSERT_NE(aceptar, nullptr);
    aceptar->click();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(tienda(), "[P6]|1|true");
    EXPECT_EQ(listado("P6"), "3");
    EXPECT_EQ(listado("FLETE"), "0");
    // Charging without a product: the box, nothing stored, the dialog stays.
    TfrmEstablecerEnvio otro(entorno());
    otro.show();
    otro.Marco()->Producto()->clear();
    otro.findChild<QPushButton*>(QStringLiteral("btnAceptar"))->click();
    // The count runs over the whole test, so a single box also proves that the first dialog saved
    // without showing one.
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QString::fromUtf8(kSinServicioFlete));
    EXPECT_TRUE(otro.isVisible());
    // The row still holds what the first dialog saved, not the emptied key.
    EXPECT_EQ(tienda(), "[P6]|1|true");
}

}  // namespace
