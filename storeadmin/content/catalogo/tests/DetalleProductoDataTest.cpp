// The product detail's pending changes on a store built from the dictionary: a product
// edited, applied or discarded with its log entries; a row held by another station;
// cross-sell groups, products and categories added and deleted with their log entries.
#include "TiendaCatalogo.h"

#include "catalogo/DetalleProductoData.h"
#include "error/Error.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using catalogo_test::filas;
using S = std::set<std::string>;

namespace {

// The fixture for tests with pending edits: what a test changes through datos stays in memory
// until applied, while the helpers query the database itself, so comparing the two shows what has
// been written. Members are destroyed in reverse order, datos before its database and the folder
// last.
struct DetalleData : ::testing::Test {
    sa::test::TempDir dir{"detalle"};
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> db;
    std::unique_ptr<DetalleProductoData> datos;

    QString carpeta() const { return QString::fromStdString((dir / "tienda").string()); }
    void SetUp() override {
        catalogo_test::creaTienda(dir / "tienda");
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        db = std::make_unique<Database>(*sesion, carpeta());
        catalogo_test::llenaCatalogo(*db);
        // Groups 7 and 8 are the ones P2's cross-sells belong to: product P1 in group 7 and
        // category 4 in group 8. The next free group key is 9.
        Query(*db, QStringLiteral("INSERT INTO SUBCATEGORIAS (CVE_SUBCATEGORIA, DESCRIPCION) "
                                  "VALUES (7, 'Combina con'), (8, 'Abrigos')"))
            .exec();
        datos = std::make_unique<DetalleProductoData>(*db, 3);
    }
    // COALESCE makes an unset weight or mode read as 0, so an untouched product is "0|0|". The key
    // is pasted into the SQL text, so it has to be a plain literal.
    S producto(const char* clave) {
        return filas(*db, QStringLiteral("SELECT COALESCE(PESO_KG, 0), COALESCE(LISTADO, 0), "
                                         "DESCRIP_LAR1 FROM PRODUCTOS "
                                         "WHERE CVE_PRODUCTO = '") +
                              QString::fromLatin1(clave) + u'\'');
    }
    S logProductos() {
        return filas(*db, "SELECT CVE_PRODUCTO, CVE_CATEGORIA, MOVIMIENTO, IMAGEN FROM BPRODUCTOS");
    }
    S logGrupos() { return filas(*db, "SELECT CVE_SUBCATEGORIA, MOVIMIENTO FROM BSUBCATEGORIAS"); }
    S logPCruzados() {
        return filas(*db,
                     "SELECT CVE_PRODUCTO, CVE_SUBCATEGORIA, CVE_PCATEGORIA, CVE_PCRUZADO, "
                     "MOVIMIENTO FROM BPCRUZADOS");
    }
    S logCCruzadas() {
        return filas(*db,
                     "SELECT CVE_PRODUCTO, CVE_SUBCATEGORIA, CVE_CATEGORIA, MOVIMIENTO FROM "
                     "BCCRUZADAS");
    }
    S pcruzados() {
        return filas(*db,
                     "SELECT CVE_PRODUCTO, CVE_SUBCATEGORIA, CVE_PCATEGORIA, CVE_PCRUZADO "
                     "FROM PCRUZADOS");
    }
    S ccruzadas() {
        return filas(*db, "SELECT CVE_PRODUCTO, CVE_SUBCATEGORIA, CVE_CATEGORIA FROM CCRUZADAS");
    }
    S grupos() { return filas(*db, "SELECT CVE_SUBCATEGORIA, DESCRIPCION FROM SUBCATEGORIAS"); }
    // Reads the product through datos, so the copy also carries what the window read, then changes
    // weight, mode and first description. Once written, producto gives "2.5|2|Algodón" for it.
    DatosProducto editado(const char* clave) {
        auto d = datos->LeeProducto(QString::fromLatin1(clave));
        EXPECT_TRUE(d.has_value());
        d->peso = 2.5;
        d->listado = 2;
        d->descripcion1 = QStringLiteral("Algodón");
        return *d;
    }
};

// Graba only holds the edit: LeeProducto returns it laid over the stored row, while a query still
// finds the old values. Aplica writes the row and one "*" entry with category 0, and leaves
// nothing pending.
TEST_F(DetalleData, AnEditedProductIsWrittenWithItsLogEntryOnlyWhenApplied) {
    datos->Graba(editado("P1"));
    // Pending: the window shows it, the database does not have it.
    EXPECT_EQ(datos->LeeProducto(QStringLiteral("P1"))->peso, 2.5);
    EXPECT_EQ(producto("P1"), (S{"0|0|"}));
    EXPECT_TRUE(logProductos().empty());
    datos->Aplica();
    EXPECT_EQ(producto("P1"), (S{"2.5|2|Algodón"}));
    EXPECT_EQ(logProductos(), (S{"P1|0|*|False"}));
    EXPECT_FALSE(datos->HayPendientes());
}

TEST_F(DetalleData, ADiscardedEditLeavesTheProductAndTheLogAsTheyWere) {
    datos->Graba(editado("P1"));
    datos->Graba(editado("P2"));
    datos->Descarta();
    EXPECT_EQ(datos->LeeProducto(QStringLiteral("P1"))->peso, 0.0);
    // Applying after the discard proves that both edits are really gone and were not just hidden
    // from LeeProducto.
    datos->Aplica();
    EXPECT_EQ(producto("P1"), (S{"0|0|"}));
    EXPECT_EQ(producto("P2"), (S{"0|0|"}));
    EXPECT_TRUE(logProductos().empty());
}

// Graba compares with the stored values, so saving a product that was only looked at creates
// neither a write nor a log entry.
TEST_F(DetalleData, AProductShownButNotChangedIsNotWrittenNorLogged) {
    datos->Graba(*datos->LeeProducto(QStringLiteral("P1")));
    EXPECT_FALSE(datos->HayPendientes());
    // Changed and changed back: nothing pending either.
    datos->Graba(editado("P1"));
    datos->Graba(*datos->LeeProducto(QStringLiteral("P2")));
    // This read returns the pending edit. Putting its three changed fields back to 0, 0 and empty
    // makes it equal to the stored row, and the pending change disappears.
    DatosProducto vuelta = *datos->LeeProducto(QStringLiteral("P1"));
    vuelta.peso = 0;
    vuelta.listado = 0;
    vuelta.descripcion1.clear();
    datos->Graba(vuelta);
    EXPECT_FALSE(datos->HayPendientes());
}

TEST_F(DetalleData, AfterAnApplyLaterChangesAreWrittenAtOnce) {
    // Even with nothing to write, the first successful Aplica switches to immediate mode, in which
    // Graba writes the row and its log entry by itself.
    datos->Aplica();
    EXPECT_TRUE(datos->Inmediato());
    datos->Graba(editado("P3"));
    EXPECT_EQ(producto("P3"), (S{"2.5|2|Algodón"}));
    EXPECT_EQ(logProductos(), (S{"P3|0|*|False"}));
    // So is a cross-sell, with its log entry.
    datos->Cruzados().Agrega({Cruce::Categoria, QStringLiteral("P3"), 8, 6, QString()});
    // A cross-sell added through Cruzados waits in memory even in immediate mode; CambioHecho is
    // the call that gets it written.
    datos->CambioHecho();
    EXPECT_EQ(ccruzadas(), (S{"P2|8|4", "P3|8|6"}));
    EXPECT_EQ(logCCruzadas(), (S{"P3|8|6|+"}));
    // Discarding now has nothing left to take back.
    datos->Descarta();
    EXPECT_EQ(producto("P3"), (S{"2.5|2|Algodón"}));
    EXPECT_EQ(ccruzadas(), (S{"P2|8|4", "P3|8|6"}));
}

// The flag is True when either picture name changes or the file was rewritten, and the omit mark
// turns it to False in every case. A product whose file alone was rewritten has no changed name,
// but it still has to be logged.
TEST_F(DetalleData, TheLogsImageFlagFollowsTheChangedPictureUnlessItIsOmitted) {
    struct Caso {
        const char* imagenC;
        const char* imagenD;
        bool omitir;
        bool reescrita;  // the picture's file written again under the same name
        const char* log;
    };
    for (const Caso& c :
         {Caso{"Imagenes/nueva.jpg", "", false, false, "P1|0|*|True"},
          Caso{"", "Imagenes/det.jpg", false, false, "P1|0|*|True"},
          Caso{"Imagenes/nueva.jpg", "", true, false, "P1|0|*|False"},
          Caso{"", "", true, false, "P1|0|*|False"}, Caso{"", "", false, true, "P1|0|*|True"},
          Caso{"", "", true, true, "P1|0|*|False"}}) {
        Query(*db, QStringLiteral("DELETE FROM BPRODUCTOS")).exec();
        // Each case starts from the same stored row. Setting the pictures back matters because an
        // earlier case may have stored the very name that a later one uses, which would then not
        // count as a change.
        Query(*db, QStringLiteral("UPDATE PRODUCTOS SET IMAGEN_C = NULL, IMAGEN_D = NULL, "
                                  "OMITIR_IMAGEN = 0"))
            .exec();
        // A new object per case starts with nothing pending and not yet in immediate mode.
        DetalleProductoData d(*db, 3);
        DatosProducto p = *d.LeeProducto(QStringLiteral("P1"));
        p.imagenCatalogo = QString::fromLatin1(c.imagenC);
        p.imagenDetalle = QString::fromLatin1(c.imagenD);
        p.omitirImagen = c.omitir;
        p.imagenReescrita = c.reescrita;
        d.Graba(p);
        d.Aplica();
        EXPECT_EQ(logProductos(), (S{c.log})) << c.imagenC << c.imagenD << c.omitir << c.reescrita;
    }
}

TEST_F(DetalleData, ARowHeldByAnotherStationFailsTheApplyAndKeepsEverythingPending) {
    datos->Graba(editado("P1"));
    datos->Cruzados().Agrega({Cruce::Categoria, QStringLiteral("P1"), 7, 5, QString()});
    // A real second process holds P1's row. Waiting for "ready" makes sure it does so before the
    // apply starts; otherwise the apply could get there first and succeed.
    sa::test::ChildProcess otra(TABLEDB_LOCK_HELPER,
                                {carpeta().toStdString(), "edit", "PRODUCTOS", "P1"});
    ASSERT_EQ(otra.readLine(), "ready");
    try {
        datos->Aplica();
        FAIL() << "the apply did not fail";
    } catch (const sa::UserError& e) {
        EXPECT_STREQ(e.what(), "El registro esta siendo usado por otro usuario");
    }
    // Nothing of the transaction stayed, and everything is still pending.
    EXPECT_EQ(producto("P1"), (S{"0|0|"}));
    // The new cross-sell is not in conflict with the held row, but it shares the transaction with
    // P1 and so must not be written alone.
    EXPECT_EQ(ccruzadas(), (S{"P2|8|4"}));
    EXPECT_TRUE(logProductos().empty());
    EXPECT_TRUE(logCCruzadas().empty());
    EXPECT_TRUE(datos->HayPendientes());
    // A failed apply does not count as the first one: changes stay pending and can still be
    // discarded.
    EXPECT_FALSE(datos->Inmediato());
    // Closing the helper's input lets it finish, and waiting for its end makes sure the row is
    // free. The second Aplica then writes the same changes without their being entered again.
    otra.closeInput();
    otra.wait();
    datos->Aplica();
    EXPECT_EQ(producto("P1"), (S{"2.5|2|Algodón"}));
    EXPECT_EQ(ccruzadas(), (S{"P1|7|5", "P2|8|4"}));
    EXPECT_EQ(logProductos(), (S{"P1|0|*|False"}));
    EXPECT_EQ(logCCruzadas(), (S{"P1|7|5|+"}));
}

// Two stations edit one product. The one that applies second, having read the product
// before the first applied, is refused for a field both changed (the first one's value
// stands, nothing of the refused product is written and it reads as stored again); a
// field only it changed goes in beside the other station's change.
TEST_F(DetalleData, TwoStationsEditingOneProductNeverOverwriteAChangeUnseen) {
    // Runs the other station as a separate process and waits until it has ended, so its change is
    // in the database before the test goes on. If nothing is read within 30 seconds it returns "no
    // answer", which fails the check for "ok".
    auto otraEstacion = [&](const char* producto, const char* campo, const char* valor) {
        sa::test::ChildProcess otra(CATALOGO_ESTACION,
                                    {carpeta().toStdString(), producto, campo, valor});
        const auto linea = otra.readLine(std::chrono::seconds(30));
        otra.wait();
        return linea.value_or("no answer");
    };
    // This window shows P1 and P2; meanwhile the other station changes both.
    DatosProducto p1 = editado("P1");
    auto p2 = datos->LeeProducto(QStringLiteral("P2"));
    ASSERT_TRUE(p2);
    ASSERT_EQ(otraEstacion("P1", "peso", "9"), "ok");
    ASSERT_EQ(otraEstacion("P2", "descripcion2", "Lino"), "ok");
    datos->Graba(p1);
    p2->peso = 4;
    datos->Graba(*p2);
    try {
        datos->Aplica();
        FAIL() << "the stale change was applied";
    } catch (const ProductoModificado& e) {
        EXPECT_EQ(e.Clave(), QStringLiteral("P1"));
        EXPECT_STREQ(e.what(),
                     "Otro usuario modificó este producto mientras usted lo editaba. Sus cambios "
                     "a este producto no se grabaron; se muestra como quedó.");
    }
    EXPECT_EQ(producto("P1"), (S{"9|0|"}));
    // P2 has no conflict of its own, but it was in the same transaction as P1 and is not written
    // this time.
    EXPECT_EQ(producto("P2"), (S{"0|0|"}));
    // The log holds only the other station's entries.
    EXPECT_EQ(logProductos(), (S{"P1|0|*|False", "P2|0|*|False"}));
    // P1's refused edit has been dropped, so it reads 9 as stored. P2's is kept, which is why
    // something is still pending.
    EXPECT_EQ(datos->LeeProducto(QStringLiteral("P1"))->peso, 9);
    // P2 was changed elsewhere only in a field this window left alone.
    ASSERT_TRUE(datos->HayPendientes());
    // With P1 out of the way the apply succeeds. Only the weight of P2 is changed, so "Lino" from
    // the other station stays beside the new 4.
    datos->Aplica();
    EXPECT_EQ(filas(*db, "SELECT PESO_KG, DESCRIP_LAR2 FROM PRODUCTOS WHERE CVE_PRODUCTO = 'P2'"),
              (S{"4|Lino"}));
    EXPECT_EQ(producto("P1"), (S{"9|0|"}));
    // Read again, P1 takes this window's change over the other station's value.
    DatosProducto otraVez = *datos->LeeProducto(QStringLiteral("P1"));
    otraVez.peso = 3;
    datos->Graba(otraVez);
    EXPECT_EQ(producto("P1"), (S{"3|0|"}));
}

// With an edit still pending, LeeProducto returns nothing once the row is gone, so the edit is not
// shown as if the product existed. The apply fails with the message for a missing record and logs
// nothing.
TEST_F(DetalleData, AProductDeletedByAnotherStationIsNotFoundOnApply) {
    datos->Graba(editado("P1"));
    Query(*db, QStringLiteral("DELETE FROM PRODUCTOS WHERE CVE_PRODUCTO = 'P1'")).exec();
    EXPECT_FALSE(datos->LeeProducto(QStringLiteral("P1")).has_value());
    try {
        datos->Aplica();
        FAIL() << "the apply did not fail";
    } catch (const sa::UserError& e) {
        EXPECT_STREQ(e.what(), "No ubicó el registro");
    }
    EXPECT_TRUE(logProductos().empty());
}

TEST_F(DetalleData, ANewGroupGetsItsRealKeyWhenApplied) {
    CruzadosData& c = datos->Cruzados();
    // The real key is given by the database on writing, so until then the group has a negative one
    // that cannot clash with a stored key. The cross-sells below refer to the group by it.
    const int provisional = c.AgregaAgrupacion(QStringLiteral("Complementos"));
    EXPECT_LT(provisional, 0);
    c.Agrega({Cruce::Producto, QStringLiteral("P1"), provisional, 4, QStringLiteral("P4")});
    c.Agrega({Cruce::Categoria, QStringLiteral("P1"), provisional, 6, QString()});
    // Shown before it is written, under its provisional key.
    const auto g = c.BuscaAgrupacion(provisional);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->descripcion, QStringLiteral("Complementos"));
    EXPECT_EQ(c.Cruces(QStringLiteral("P1")).size(), 2u);
    // Another station adds a group meanwhile: the key it takes is not ours.
    {
        Session otra(QStringLiteral("Otra"));
        Database suya(otra, carpeta());
        Query(suya, QStringLiteral("INSERT INTO SUBCATEGORIAS (DESCRIPCION) VALUES ('Suya')"))
            .exec();
    }
    // The other station took key 9, so this group gets 10. The provisional key has to be replaced
    // by 10 in both cross-sell tables and in all three logs before they are written.
    datos->Aplica();
    EXPECT_EQ(grupos(), (S{"7|Combina con", "8|Abrigos", "9|Suya", "10|Complementos"}));
    EXPECT_EQ(pcruzados(), (S{"P1|10|4|P4", "P2|7|3|P1"}));
    EXPECT_EQ(ccruzadas(), (S{"P1|10|6", "P2|8|4"}));
    EXPECT_EQ(logGrupos(), (S{"10|+"}));
    EXPECT_EQ(logPCruzados(), (S{"P1|10|4|P4|+"}));
    EXPECT_EQ(logCCruzadas(), (S{"P1|10|6|+"}));
    EXPECT_FALSE(c.HayPendientes());

    // Deleted again (after a transmission took the entries): rows and log agree.
    for (const char* t : {"BSUBCATEGORIAS", "BPCRUZADOS", "BCCRUZADAS"})
        Query(*db, QStringLiteral("DELETE FROM ") + QString::fromLatin1(t)).exec();
    for (const Cruce& x : c.Cruces(QStringLiteral("P1")))
        c.Elimina(x);
    // P1's own rows are gone and no other product uses group 10, so it can be deleted without
    // leaving cross-sells that point to it.
    EXPECT_FALSE(c.UsadaPorOtros(10, QStringLiteral("P1")));
    c.EliminaAgrupacion(10);
    datos->Aplica();
    EXPECT_EQ(grupos(), (S{"7|Combina con", "8|Abrigos", "9|Suya"}));
    EXPECT_EQ(pcruzados(), (S{"P2|7|3|P1"}));
    EXPECT_EQ(ccruzadas(), (S{"P2|8|4"}));
    EXPECT_EQ(logGrupos(), (S{"10|-"}));
    EXPECT_EQ(logPCruzados(), (S{"P1|10|4|P4|-"}));
    EXPECT_EQ(logCCruzadas(), (S{"P1|10|6|-"}));
}

TEST_F(DetalleData, DiscardingBeforeAnyApplyTakesBackAddedAndDeletedCrossSells) {
    DetalleProductoData p2(*db, 3);
    CruzadosData& c = p2.Cruzados();
    const int nuevo = c.AgregaAgrupacion(QStringLiteral("Nuevo"));
    c.Agrega({Cruce::Producto, QStringLiteral("P2"), nuevo, 4, QStringLiteral("P4")});
    c.Elimina({Cruce::Producto, QStringLiteral("P2"), 7, 3, QStringLiteral("P1")});
    c.Elimina({Cruce::Categoria, QStringLiteral("P2"), 8, 4, QString()});
    // P2 had two stored cross-sells. One was added and both stored ones were deleted, all still
    // pending, so the list shows just the new one.
    EXPECT_EQ(c.Cruces(QStringLiteral("P2")).size(), 1u);
    p2.Descarta();
    // Nothing may reach the tables or the logs here: the added group and row are forgotten and the
    // two deleted rows remain stored.
    p2.Aplica();
    EXPECT_EQ(grupos(), (S{"7|Combina con", "8|Abrigos"}));
    EXPECT_EQ(pcruzados(), (S{"P2|7|3|P1"}));
    EXPECT_EQ(ccruzadas(), (S{"P2|8|4"}));
    EXPECT_TRUE(logGrupos().empty());
    EXPECT_TRUE(logPCruzados().empty());
    EXPECT_TRUE(logCCruzadas().empty());
}

// The question leaves out the product that is asking: P2 is the only one in group 7, so the group
// is in use by others for P1 but not for P2.
TEST_F(DetalleData, AGroupAnotherProductUsesIsNotFree) {
    CruzadosData& c = datos->Cruzados();
    EXPECT_TRUE(c.UsadaPorOtros(7, QStringLiteral("P1")));
    EXPECT_FALSE(c.UsadaPorOtros(7, QStringLiteral("P2")));
    // P1 joins group 7 too; P2's rows leaving (pending) do not free it for P1 yet.
    c.Agrega({Cruce::Categoria, QStringLiteral("P1"), 7, 6, QString()});
    datos->Aplica();
    // This removal is still pending, yet it already counts: P2 has no other row in group 7, so the
    // answer for P1 turns to false. For P2 it is now true, because of the row P1 has just stored.
    c.Elimina({Cruce::Producto, QStringLiteral("P2"), 7, 3, QStringLiteral("P1")});
    EXPECT_FALSE(c.UsadaPorOtros(7, QStringLiteral("P1")));
    EXPECT_TRUE(c.UsadaPorOtros(7, QStringLiteral("P2")));
}

// Additions that were never written are cancelled by their deletion instead of being kept as an
// insert and a delete. Nothing is left pending even after the rename, so the apply stores no group
// and logs none.
TEST_F(DetalleData, AGroupAddedAndDeletedBeforeTheApplyLeavesNoTrace) {
    CruzadosData& c = datos->Cruzados();
    const int g = c.AgregaAgrupacion(QStringLiteral("Efímero"));
    c.Agrega({Cruce::Producto, QStringLiteral("P1"), g, 4, QStringLiteral("P4")});
    c.RenombraAgrupacion(g, QStringLiteral("Otro nombre"));
    c.Elimina({Cruce::Producto, QStringLiteral("P1"), g, 4, QStringLiteral("P4")});
    c.EliminaAgrupacion(g);
    EXPECT_FALSE(c.HayPendientes());
    datos->Aplica();
    EXPECT_EQ(grupos(), (S{"7|Combina con", "8|Abrigos"}));
    EXPECT_TRUE(logGrupos().empty());
}

TEST_F(DetalleData, TheStorePriceIsTheProductPriceConvertedOrZero) {
    const Moneda pesos{QStringLiteral("1"), QStringLiteral("$"), QStringLiteral("Pesos"), 1.0, {}};
    const Moneda dolares{
        QStringLiteral("2"), QStringLiteral("US$"), QStringLiteral("Dólares"), 11.5, {}};
    // 1000000 units are 100.0000; times 11.5 and divided by 1 they give 11500000 units, or
    // 1150.0000. The same currency on both sides gives the price back unchanged.
    const Currency cien = Currency::fromUnits(1000000);
    EXPECT_EQ(PrecioEnMonedaTienda(cien, dolares, pesos), Currency::fromUnits(11500000));
    EXPECT_EQ(PrecioEnMonedaTienda(cien, pesos, pesos), cien);
    // A product without a currency, or a store rate of 0, gives a price of zero, where
    // ConviertePrecio gives no value for such a rate.
    EXPECT_EQ(PrecioEnMonedaTienda(cien, std::nullopt, pesos), Currency());
    Moneda sinTasa = pesos;
    sinTasa.tasa = 0;
    EXPECT_EQ(PrecioEnMonedaTienda(cien, dolares, sinTasa), Currency());
}

}  // namespace
