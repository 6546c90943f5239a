// The tax dialog's boxes: how ticking one moves the others, what saving them writes,
// and the saved override read back through the inheritance of taxes.
#include "TiendaZonas.h"

#include "testsupport/TestSupport.h"
#include "zonas/ImpuestosZona.h"
#include "zonas/ZonasData.h"

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using namespace sa::tabledb;

namespace {

// The order of the flags is whole scheme, parent, product, and then the four taxes. Nothing is
// checked here, so a test can build combinations that the interlock would not allow.
CasillasImpuesto casillas(bool todo, bool padre, bool producto, std::array<bool, 4> imp) {
    CasillasImpuesto c;
    c.todo = todo;
    c.padre = padre;
    c.producto = producto;
    c.impuesto = imp;
    return c;
}

// Each row gives whether the zone is the root, the boxes, and the expected result, which starts
// with the value for IMP_APLICA. The root has rules of its own: with every box empty, a plain zone
// saves "P" but the root saves "F", and four single taxes on the root count as the whole scheme,
// "T".
TEST(DecideGuardado, TheFirstMatchingRowOfTheSaveTableDecides) {
    struct Caso {
        bool raiz;
        CasillasImpuesto c;
        GuardadoImpuesto g;
    };
    const std::array<bool, 4> no{}, todos{true, true, true, true},
        segundo{false, true, false, false};
    const Caso casos[] = {
        {false, casillas(true, false, false, todos), {"T", true, false}},
        {true, casillas(true, false, false, todos), {"T", true, false}},
        {false, casillas(false, true, false, no), {"F", false, false}},
        {true, casillas(false, true, false, no), {"F", true, false}},
        {false, casillas(false, false, false, segundo), {"P", true, true}},
        {false, casillas(false, false, false, no), {"P", true, true}},
        {true, casillas(false, false, true, no), {"F", false, false}},
        {true, casillas(false, false, false, todos), {"T", true, false}},
        {true, casillas(false, false, false, segundo), {"P", true, true}},
        {true, casillas(false, false, false, no), {"F", false, false}},
    };
    int n = 0;
    for (const Caso& c : casos)
        EXPECT_EQ(DecideGuardado(c.raiz, c.c), c.g) << "caso " << n++;
}

TEST(InterbloqueoImpuestos, AllFourTaxesAreTheWholeSchemeAndAnyUntickedBreaksIt) {
    InterbloqueoImpuestos b(false);
    for (int i = 0; i < 4; ++i)
        b.MarcaImpuesto(i, true);
    EXPECT_TRUE(b.Casillas().todo);
    b.MarcaImpuesto(2, false);
    // One tax less and the whole scheme no longer holds, but the other three stay a valid
    // combination, so no other box has to step in.
    EXPECT_FALSE(b.Casillas().todo);
    EXPECT_FALSE(b.Casillas().producto);  // only on the root
}

TEST(InterbloqueoImpuestos, OnTheRootUntickingTheLastTaxTicksTheProductScheme) {
    InterbloqueoImpuestos b(true);
    b.MarcaImpuesto(1, true);
    // The root has no parent to fall back on. Once its last tax is unticked, the product's own
    // scheme becomes the choice.
    b.MarcaImpuesto(1, false);
    EXPECT_TRUE(b.Casillas().producto);
}

TEST(InterbloqueoImpuestos, TheParentBoxExcludesTheRestAndUntickingItGivesTheWholeScheme) {
    InterbloqueoImpuestos b(false);
    b.MarcaTodo(true);
    // Ticking the parent box clears the whole scheme and the four taxes and disables their panel,
    // since an inheriting zone has nothing of its own to set.
    b.MarcaPadre(true);
    EXPECT_FALSE(b.Casillas().todo);
    EXPECT_EQ(b.Casillas().impuesto, (std::array<bool, 4>{}));
    EXPECT_FALSE(b.PanelHabilitado());
    b.MarcaPadre(false);
    EXPECT_TRUE(b.PanelHabilitado());
    EXPECT_TRUE(b.Casillas().todo);
    EXPECT_EQ(b.Casillas().impuesto, (std::array<bool, 4>{true, true, true, true}));
    // The exclusion is tested the other way round: with the parent box ticked again, choosing the
    // whole scheme must untick it.
    b.MarcaPadre(true);
    b.MarcaTodo(true);
    EXPECT_FALSE(b.Casillas().padre);
}

TEST(InterbloqueoImpuestos, TheProductBoxUnticksTheTaxesAndTheWholeScheme) {
    InterbloqueoImpuestos b(true);
    b.MarcaTodo(true);
    EXPECT_FALSE(b.Casillas().producto);
    b.MarcaProducto(true);
    EXPECT_FALSE(b.Casillas().todo);
    EXPECT_EQ(b.Casillas().impuesto, (std::array<bool, 4>{}));
}

// Tests the saving without the frame, on a bare store and registry. The session comes before the
// databases opened on it, and `datos`, which works on both databases, comes last, so they are
// destroyed in the opposite order.
struct GuardaImpuestos : ::testing::Test {
    sa::test::TempDir dir{"impuestos"};
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> db;
    std::unique_ptr<Database> registro;
    std::unique_ptr<ZonasData> datos;
    void SetUp() override {
        // Creates the folders and tables, so it must run before the databases are opened and the
        // zones are laid.
        zonas_test::creaTienda(dir / "tienda", dir / "registro");
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        db = std::make_unique<Database>(*sesion, QString::fromStdString((dir / "tienda").string()));
        registro = std::make_unique<Database>(*sesion,
                                              QString::fromStdString((dir / "registro").string()));
        zonas_test::llenaZonas(*db);
        // Store 1 is the one that creaTienda enters in the registry, with three levels.
        datos = std::make_unique<ZonasData>(*db, *registro, 1);
    }
};

TEST_F(GuardaImpuestos, OnlyTheSecondTaxOfAStateIsSavedAsACombinationAndLogged) {
    datos->GuardaImpuesto("3", casillas(false, false, false, {false, true, false, false}), 4);
    const auto z = datos->Zona("3");
    ASSERT_TRUE(z);
    // One tax of four is a combination, "P". It is saved with scheme 4 and with just the second
    // mark set.
    EXPECT_EQ(z->impAplica, "P");
    EXPECT_EQ(z->impMonto, 4);
    EXPECT_EQ(z->impAritmetica, "E");
    EXPECT_FALSE(z->impApli[0]);
    EXPECT_TRUE(z->impApli[1]);
    EXPECT_FALSE(z->impApli[2]);
    EXPECT_FALSE(z->impApli[3]);
    // Manzanillo (6) inherits, so the climb now stops at Colima (3), which had "F" before and let
    // it go on to México.
    EXPECT_EQ(datos->dameimpuesto("6"), "3");
    EXPECT_EQ(zonas_test::filas(*db, "SELECT CVE_ZONA, MOVIMIENTO FROM BZONAS"),
              (std::set<std::string>{"3|*"}));
}

TEST_F(GuardaImpuestos, TheRootWithAllFourTaxesIsSavedWhole) {
    // The whole-scheme box is left unticked on purpose: the four taxes together must be enough for
    // "T".
    datos->GuardaImpuesto("ZONAS", casillas(false, false, false, {true, true, true, true}), 2);
    EXPECT_EQ(datos->Zona("ZONAS")->impAplica, "T");
    // The town 9 climbs through 8 and 7, both "F", up to the root.
    EXPECT_EQ(datos->dameimpuesto("9"), "ZONAS");
}

TEST_F(GuardaImpuestos, AStateBackToItsParentInheritsAgain) {
    // Jalisco had "T" with scheme 3. The 9 passed here is ignored, because a zone that inherits
    // has no scheme to store.
    datos->GuardaImpuesto("2", casillas(false, true, false, {}), 9);
    EXPECT_EQ(datos->Zona("2")->impAplica, "F");
    EXPECT_EQ(datos->Zona("2")->impMonto, 3);  // not written away from the root
    // With Jalisco out of the way, Guadalajara climbs one step further, to México.
    EXPECT_EQ(datos->dameimpuesto("4"), "1");
}

}  // namespace
