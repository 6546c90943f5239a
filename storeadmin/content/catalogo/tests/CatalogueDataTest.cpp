// The catalogue's changes on a store built from the dictionary: pastes and moves of
// categories and products, order swaps, the freight product, and their log entries.
#include "TiendaCatalogo.h"

#include "catalogo/CatalogueData.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using catalogo_test::filas;
using S = std::set<std::string>;

namespace {

// Each test gets its own store in a temporary folder. Members are destroyed in reverse order, so
// datos goes before the database it refers to, then the session, and the folder last. The helpers
// return rows as a set of texts with the columns joined by "|", so a comparison checks content,
// not the order in which rows come.
struct Catalogo : ::testing::Test {
    sa::test::TempDir dir{"catalogo"};
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> db;
    std::unique_ptr<CatalogueData> datos;

    void SetUp() override {
        catalogo_test::creaTienda(dir / "tienda");
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        db = std::make_unique<Database>(*sesion, QString::fromStdString((dir / "tienda").string()));
        // The rows must be there before a test starts: 1 holds 2 and 5, 2 holds 4 and 3, and 4
        // holds 6. Products P1 to P3 are in 3, P4 in 4, P5 in 6, and P6 and the freight product in
        // 5.
        catalogo_test::llenaCatalogo(*db);
        datos = std::make_unique<CatalogueData>(*db, catalogo_test::kFlete);
    }
    S categorias() {
        return filas(*db, "SELECT CVE_CATEGORIA, PADRE, NOMBRE, ORDEN FROM CATEGORIAS");
    }
    S membresias() {
        return filas(*db, "SELECT CVE_CATEGORIA, CVE_PRODUCTO, ORDEN FROM CATRIAPROD");
    }
    S logCategorias() { return filas(*db, "SELECT CVE_CATEGORIA, MOVIMIENTO FROM BCATEGORIAS"); }
    S logProductos() {
        return filas(*db, "SELECT CVE_PRODUCTO, CVE_CATEGORIA, MOVIMIENTO FROM BPRODUCTOS");
    }
};

// Parents come in key order and only siblings change places. Under 1, "Ofertas" (5) precedes
// "Ropa" (2) by name, but 2 has ORDEN 100 and 5 has 200. Under 2, category 4 comes before 3 either
// way.
TEST_F(Catalogo, TheTreeComesByParentThenByNameOrByOrder) {
    std::vector<int> porNombre, porOrden;
    for (const CategoryRow& f : datos->Categorias(CategoryOrder::PorNombre))
        porNombre.push_back(f.clave);
    for (const CategoryRow& f : datos->Categorias(CategoryOrder::PorOrden))
        porOrden.push_back(f.clave);
    EXPECT_EQ(porNombre, (std::vector<int>{1, 5, 2, 4, 3, 6}));
    EXPECT_EQ(porOrden, (std::vector<int>{1, 2, 5, 4, 3, 6}));
}

// Category 5 holds two placements, P6 and the freight product, so one row is expected with the
// freight key set and two with an empty one.
TEST_F(Catalogo, TheFreightProductNeverShows) {
    const auto productos = datos->Productos(5);
    ASSERT_EQ(productos.size(), 1u);
    EXPECT_EQ(productos[0].clave, "P6");
    EXPECT_EQ(productos[0].descripcion, "Producto P6");
    EXPECT_EQ(productos[0].descripcionLinea, "Línea uno");
    // Without a freight product every placement shows.
    CatalogueData sinFlete(*db, QString());
    EXPECT_EQ(sinFlete.Productos(5).size(), 2u);
}

TEST_F(Catalogo, TheFreightProductNeverMoves) {
    const S antes = membresias();
    // The paste is tried both as a move and as a copy, since each could write a placement and a
    // log entry by its own route.
    datos->PegaProductos({{"FLETE", 5}}, 3, true);
    datos->PegaProductos({{"FLETE", 5}}, 3, false);
    EXPECT_FALSE(datos->MueveOrdenProducto(5, "FLETE", true));
    // P6 is the last shown: the freight product below it is no neighbour.
    EXPECT_FALSE(datos->MueveOrdenProducto(5, "P6", false));
    datos->QuitaProducto(5, "FLETE");
    EXPECT_EQ(membresias(), antes);
    EXPECT_TRUE(logProductos().empty());
}

// The copy of 2 becomes the first child of 5 and so gets ORDEN 100; the copies below it keep the
// ORDEN of their originals. Keys are given depth first, which is why 6, a child of 4, is copied
// before 3. Each copied placement also keeps its ORDEN, and every new category and placement gets
// its own "+" entry.
TEST_F(Catalogo, ACopiedSubtreeKeepsItsOrderAndParentsUnderTheTarget) {
    ASSERT_TRUE(datos->PegaCategoria(2, 5, false));
    // Copies take keys 11 (of 2), 12 (of 4, first by ORDEN), 13 (of 6), 14 (of 3).
    EXPECT_EQ(categorias(),
              (S{"1|0|Catálogo|0", "2|1|Ropa|100", "3|2|Camisas|200", "4|2|Abrigos|100",
                 "5|1|Ofertas|200", "6|4|Largos|100", "11|5|Categoría (Copia de Ropa)|100",
                 "12|11|Categoría (Copia de Abrigos)|100", "13|12|Categoría (Copia de Largos)|100",
                 "14|11|Categoría (Copia de Camisas)|200"}));
    EXPECT_EQ(filas(*db,
                    "SELECT CVE_CATEGORIA, CVE_PRODUCTO, ORDEN FROM CATRIAPROD WHERE "
                    "CVE_CATEGORIA > 10"),
              (S{"12|P4|100", "13|P5|100", "14|P1|100", "14|P2|200", "14|P3|300"}));
    EXPECT_EQ(logCategorias(), (S{"11|+", "12|+", "13|+", "14|+"}));
    EXPECT_EQ(logProductos(), (S{"P4|12|+", "P5|13|+", "P1|14|+", "P2|14|+", "P3|14|+"}));
    // P2's cross-sells go to the web again with the copy.
    EXPECT_EQ(filas(*db, "SELECT CVE_PRODUCTO, CVE_SUBCATEGORIA, MOVIMIENTO FROM BPCRUZADOS"),
              (S{"P2|7|+"}));
}

// Only the moved category's row changes: its parent goes from 2 to 5, and it takes ORDEN 100 as
// the first child there. Category 6 still points to 4, so it follows without being written, and
// the log needs just one "*" entry and none for products.
TEST_F(Catalogo, AMovedSubtreeKeepsItsOrderAndItsOwnParents) {
    ASSERT_TRUE(datos->PegaCategoria(4, 5, true));
    EXPECT_EQ(categorias(), (S{"1|0|Catálogo|0", "2|1|Ropa|100", "3|2|Camisas|200",
                               "4|5|Abrigos|100", "5|1|Ofertas|200", "6|4|Largos|100"}));
    EXPECT_EQ(logCategorias(), (S{"4|*"}));
    EXPECT_TRUE(logProductos().empty());
}

TEST_F(Catalogo, PastingACategoryIntoItselfItsSubtreeOrItsParentDoesNothing) {
    const S antes = categorias();
    // The pairs cover the category itself, a child (4), a grandchild (6) and the direct parent (2
    // onto 1, 4 onto 2). Putting a category inside its own subtree would cut that branch off from
    // the root. The parent is refused for a copy as well as for a move.
    for (auto [origen, destino] : {std::pair{2, 2}, {2, 4}, {2, 6}, {2, 1}, {4, 2}})
        for (bool mover : {false, true})
            EXPECT_FALSE(datos->PegaCategoria(origen, destino, mover))
                << origen << " onto " << destino;
    EXPECT_EQ(categorias(), antes);
    EXPECT_TRUE(logCategorias().empty());
}

// The target's highest ORDEN is added to the product's own, so a moved product lands after those
// already there: 600 + 300 = 900. The freight product's placement counts for this maximum although
// it is not shown.
TEST_F(Catalogo, AMovedProductTakesTheTargetsHighestOrderPlusItsOwn) {
    // P3 (300) into 5, whose highest is 600 (the freight product's placement).
    datos->MueveProducto("P3", 3, 5);
    EXPECT_EQ(filas(*db, "SELECT CVE_CATEGORIA, ORDEN FROM CATRIAPROD WHERE CVE_PRODUCTO='P3'"),
              (S{"5|900"}));
    // A product with ORDEN 0 gets the highest + 100.
    Query(*db, QStringLiteral("UPDATE CATRIAPROD SET ORDEN=0 WHERE CVE_PRODUCTO='P1'")).exec();
    datos->MueveProducto("P1", 3, 6);
    EXPECT_EQ(filas(*db, "SELECT CVE_CATEGORIA, ORDEN FROM CATRIAPROD WHERE CVE_PRODUCTO='P1'"),
              (S{"6|200"}));
    // A move is logged as a removal from the source and an addition to the target, not as a
    // change.
    EXPECT_EQ(logProductos(), (S{"P3|3|-", "P3|5|+", "P1|3|-", "P1|6|+"}));
}

TEST_F(Catalogo, AProductMovedWhereItIsAlreadyLeavesRowsAndLogAgreeing) {
    // The copy gives P1 a placement in 4 with ORDEN 100 + 100 = 200. Its log entries are then
    // cleared so that only those of the move are left to compare.
    datos->CopiaProducto("P1", 4);
    Query(*db, QStringLiteral("DELETE FROM BPRODUCTOS")).exec();
    datos->MueveProducto("P1", 3, 4);
    // The placement already in the target stays as it was, still at 200, and only the source's is
    // removed. The log therefore has the "-" for 3 and no "+" for 4, because nothing was added
    // there.
    EXPECT_EQ(filas(*db, "SELECT CVE_CATEGORIA, ORDEN FROM CATRIAPROD WHERE CVE_PRODUCTO='P1'"),
              (S{"4|200"}));
    EXPECT_EQ(logProductos(), (S{"P1|3|-"}));
}

// A repeated copy must leave ORDEN alone and must not send the product or its cross-sells to the
// web again, so all three tables are checked.
TEST_F(Catalogo, CopyingAProductWhereItIsAlreadyChangesNothing) {
    const S antes = membresias();
    datos->CopiaProducto("P1", 3);
    EXPECT_EQ(membresias(), antes);
    EXPECT_TRUE(logProductos().empty());
    EXPECT_TRUE(filas(*db, "SELECT CVE_PRODUCTO FROM BPCRUZADOS").empty());
}

// The products are placed one after another, and each sees the maximum left by the one before.
// Category 6 starts at 100: P1 gets 100 + 100 = 200, then P2 gets 200 + 200 = 400.
TEST_F(Catalogo, PastingSeveralProductsMovesEachWithItsEntries) {
    datos->PegaProductos({{"P1", 3}, {"P2", 3}}, 6, true);
    EXPECT_EQ(filas(*db, "SELECT CVE_PRODUCTO, ORDEN FROM CATRIAPROD WHERE CVE_CATEGORIA=6"),
              (S{"P5|100", "P1|200", "P2|400"}));
    EXPECT_EQ(logProductos(), (S{"P1|3|-", "P1|6|+", "P2|3|-", "P2|6|+"}));
    // P2's cross-sells are taken off the web under the source (negated group) and sent
    // again with their own groups.
    EXPECT_EQ(filas(*db, "SELECT CVE_PRODUCTO, CVE_SUBCATEGORIA, MOVIMIENTO FROM BPCRUZADOS"),
              (S{"P2|-3|-", "P2|7|+"}));
}

TEST_F(Catalogo, UpAndDownSwapOrderWithTheNeighbourInOrderOrder) {
    // Under 2: Abrigos (100) then Camisas (200), whatever their names.
    EXPECT_TRUE(datos->MueveOrdenCategoria(3, true));
    EXPECT_EQ(filas(*db, "SELECT CVE_CATEGORIA, ORDEN FROM CATEGORIAS WHERE PADRE=2"),
              (S{"3|100", "4|200"}));
    EXPECT_EQ(logCategorias(), (S{"3|*", "4|*"}));
    // P1 goes down past P2, so they exchange 100 and 200, while P3 keeps 300 and gets no entry.
    EXPECT_TRUE(datos->MueveOrdenProducto(3, "P1", false));
    EXPECT_EQ(filas(*db, "SELECT CVE_PRODUCTO, ORDEN FROM CATRIAPROD WHERE CVE_CATEGORIA=3"),
              (S{"P1|200", "P2|100", "P3|300"}));
    EXPECT_EQ(logProductos(), (S{"P1|3|*", "P2|3|*"}));
}

TEST_F(Catalogo, TheNeighbourIsTheWebsNotTheAlphabets) {
    // Under the root: Ropa (100) before Ofertas (200), though "Ofertas" sorts first by
    // name: Ropa goes down past Ofertas.
    EXPECT_TRUE(datos->MueveOrdenCategoria(2, false));
    EXPECT_EQ(filas(*db, "SELECT CVE_CATEGORIA, ORDEN FROM CATEGORIAS WHERE PADRE=1"),
              (S{"2|200", "5|100"}));
}

// The return value tells whether anything moved. Category 4 is first under 2 and category 3 last,
// the root has no sibling at all, and P1 and P3 are the two ends of category 3.
TEST_F(Catalogo, UpOnTheFirstAndDownOnTheLastWriteNothing) {
    const S antes = categorias();
    EXPECT_FALSE(datos->MueveOrdenCategoria(4, true));
    EXPECT_FALSE(datos->MueveOrdenCategoria(3, false));
    EXPECT_FALSE(datos->MueveOrdenCategoria(1, true));
    EXPECT_FALSE(datos->MueveOrdenProducto(3, "P1", true));
    EXPECT_FALSE(datos->MueveOrdenProducto(3, "P3", false));
    EXPECT_EQ(categorias(), antes);
    EXPECT_TRUE(logCategorias().empty());
    EXPECT_TRUE(logProductos().empty());
}

// Exchanging two equal ORDEN values would change nothing, so the siblings are first numbered in
// steps of 100. P3 then trades its 300 for P2's 200. P1 only went from 0 to 100, but that is a
// change too, so all three are logged.
TEST_F(Catalogo, EqualOrdersAreRenumberedBeforeTheSwap) {
    Query(*db, QStringLiteral("UPDATE CATRIAPROD SET ORDEN=0 WHERE CVE_CATEGORIA=3")).exec();
    // Shown P1, P2, P3 (ties by key): renumbered 100, 200, 300, then P3 goes up.
    EXPECT_TRUE(datos->MueveOrdenProducto(3, "P3", true));
    EXPECT_EQ(filas(*db, "SELECT CVE_PRODUCTO, ORDEN FROM CATRIAPROD WHERE CVE_CATEGORIA=3"),
              (S{"P1|100", "P2|300", "P3|200"}));
    EXPECT_EQ(logProductos(), (S{"P1|3|*", "P2|3|*", "P3|3|*"}));
}

// The whole subtree goes: 2, its children 3 and 4, and 6 below 4. Each product gets a "-" entry
// for the category it was in and, as no category holds it any more, another with category 0.
// Category 5 and its placements are untouched.
TEST_F(Catalogo, DeletingACategoryRemovesItsPlacementsAndLogsEachRemoval) {
    datos->EliminaCategoria(2);
    EXPECT_EQ(filas(*db, "SELECT CVE_CATEGORIA FROM CATEGORIAS"), (S{"1", "5"}));
    EXPECT_EQ(membresias(), (S{"5|P6|500", "5|FLETE|600"}));
    EXPECT_EQ(logCategorias(), (S{"2|-", "3|-", "4|-", "6|-"}));
    EXPECT_EQ(logProductos(), (S{"P1|3|-", "P2|3|-", "P3|3|-", "P4|4|-", "P5|6|-", "P1|0|-",
                                 "P2|0|-", "P3|0|-", "P4|0|-", "P5|0|-"}));
}

// What a category's delete question names: the products of its subtree that no other
// category holds, never the freight product; each exactly what the delete then takes.
TEST_F(Catalogo, TheProductsOnlyInASubtreeAreThoseItsDeleteTakesOutOfTheStore) {
    using L = std::vector<std::pair<QString, QString>>;
    // Joins key and description so that the comparison also checks the order in which the products
    // are returned.
    auto claves = [&](int categoria) {
        QStringList r;
        for (const auto& [clave, descripcion] : datos->ProductosSoloEn(categoria))
            r << clave + u'|' + descripcion;
        return r;
    };
    // P5 is in 6, below 4, so the question for 4 has to look through the subtree and not only at
    // direct placements.
    EXPECT_EQ(claves(4), (QStringList{"P4|Producto P4", "P5|Producto P5"}));
    EXPECT_EQ(claves(6), (QStringList{"P5|Producto P5"}));
    // P4 placed in "Ofertas" too stays in the store.
    datos->CopiaProducto(QStringLiteral("P4"), 5);
    EXPECT_EQ(claves(4), (QStringList{"P5|Producto P5"}));
    // The freight product is never named, nor deleted.
    EXPECT_EQ(claves(5), (QStringList{"P6|Producto P6"}));
    EXPECT_EQ(datos->ProductosSoloEn(99), L{});
    datos->EliminaCategoria(4);
    // The deletion agrees with the list just checked: P5 leaves PRODUCTOS, and P4 stays because of
    // its placement in 5.
    EXPECT_EQ(filas(*db, "SELECT CVE_PRODUCTO FROM PRODUCTOS WHERE CVE_PRODUCTO IN ('P4','P5')"),
              (S{"P4"}));
}

// The siblings under 2 have ORDEN 100 and 200, so the new one gets 300. The given text is stored
// wrapped as "Categoría (Zapatos)".
TEST_F(Catalogo, ANewCategoryGoesAfterItsSiblingsWithTheCataloguesDefaults) {
    const int clave = datos->AgregaCategoria(QStringLiteral("Zapatos"), 2, true);
    EXPECT_EQ(clave, 11);
    EXPECT_EQ(filas(*db,
                    "SELECT PADRE, NOMBRE, ORDEN, LISTADO, IMAGEN_C, LISTADO_PRODUCTOS FROM "
                    "CATEGORIAS WHERE CVE_CATEGORIA=11"),
              (S{"2|Categoría (Zapatos)|300|0|Imagenes/Vineta2.jpg|-1"}));
    EXPECT_EQ(logCategorias(), (S{"11|+"}));
}

}  // namespace

namespace {

// Category 2 has children up to ORDEN 200, so the new one gets 300; category 6 has none, so its
// first child starts at 100. Unlike a later save with the same picture, an addition is logged with
// IMAGEN True.
TEST_F(Catalogo, ANewCategoryComesAfterItsSiblingsOrFirstAt100) {
    CategoryDetail d;
    d.nombre = QStringLiteral("Sombreros");
    const int clave = datos->AltaCategoria(2, d);
    const int primera = datos->AltaCategoria(6, d);
    EXPECT_EQ(filas(*db, QStringLiteral("SELECT CVE_CATEGORIA, PADRE, ORDEN, LISTADO, "
                                        "LISTADO_PRODUCTOS FROM CATEGORIAS WHERE CVE_CATEGORIA "
                                        "IN (%1, %2)")
                             .arg(clave)
                             .arg(primera)),
              (S{std::to_string(clave) + "|2|300|0|-1", std::to_string(primera) + "|6|100|0|-1"}));
    EXPECT_EQ(filas(*db, "SELECT CVE_CATEGORIA, MOVIMIENTO, IMAGEN FROM BCATEGORIAS"),
              (S{std::to_string(clave) + "|+|True", std::to_string(primera) + "|+|True"}));
}

// With aplica set, mode 2 is written to the three products of category 3, while P4, in category 4,
// keeps its unset value. The picture passed is the one just read, so every entry carries IMAGEN
// False.
TEST_F(Catalogo, ApplyingTheListingModeSetsEveryProductAndLogsEach) {
    CategoryDetail d = *datos->LeeCategoria(3);
    d.aplica = true;
    d.modo = 2;
    datos->GrabaCategoria(3, d, d.imagen);
    EXPECT_EQ(filas(*db,
                    "SELECT CVE_PRODUCTO, LISTADO FROM PRODUCTOS WHERE CVE_PRODUCTO IN "
                    "('P1','P2','P3','P4')"),
              (S{"P1|2", "P2|2", "P3|2", "P4|"}));
    EXPECT_EQ(filas(*db, "SELECT CVE_PRODUCTO, MOVIMIENTO, IMAGEN FROM BPRODUCTOS"),
              (S{"P1|*|False", "P2|*|False", "P3|*|False"}));
    EXPECT_EQ(filas(*db, "SELECT CVE_CATEGORIA, MOVIMIENTO, IMAGEN FROM BCATEGORIAS"),
              (S{"3|*|False"}));
    EXPECT_EQ(datos->LeeCategoria(3)->modo, 2);
}

TEST_F(Catalogo, ApplyingTheListingModeNeverTouchesTheFreightProduct) {
    // The freight product starts at 1 so that writing mode 0 over it would show. P6, in the same
    // category, does take the 0 and is the only product logged.
    Query(*db, QStringLiteral("UPDATE PRODUCTOS SET LISTADO = 1 WHERE CVE_PRODUCTO = 'FLETE'"))
        .exec();
    CategoryDetail d = *datos->LeeCategoria(5);
    d.aplica = true;
    d.modo = 0;
    datos->GrabaCategoria(5, d, d.imagen);
    EXPECT_EQ(filas(*db,
                    "SELECT CVE_PRODUCTO, LISTADO FROM PRODUCTOS WHERE CVE_PRODUCTO IN "
                    "('P6','FLETE')"),
              (S{"P6|0", "FLETE|1"}));
    EXPECT_EQ(filas(*db, "SELECT CVE_PRODUCTO, MOVIMIENTO FROM BPRODUCTOS"), (S{"P6|*"}));
}

// Without aplica the chosen mode is dropped: LISTADO_PRODUCTOS is stored as -1 although modo is 2,
// and P4 keeps its 1. The name is still saved.
TEST_F(Catalogo, ClearingApplyKeepsTheProductsModes) {
    Query(*db, QStringLiteral("UPDATE PRODUCTOS SET LISTADO = 1 WHERE CVE_PRODUCTO = 'P4'")).exec();
    CategoryDetail d = *datos->LeeCategoria(4);
    d.aplica = false;
    d.modo = 2;
    d.nombre = QStringLiteral("Abrigos largos");
    datos->GrabaCategoria(4, d, d.imagen);
    EXPECT_EQ(filas(*db,
                    "SELECT NOMBRE, APLICA_PRODUCTOS, LISTADO_PRODUCTOS FROM CATEGORIAS "
                    "WHERE CVE_CATEGORIA = 4"),
              (S{"Abrigos largos|False|-1"}));
    EXPECT_EQ(filas(*db, "SELECT LISTADO FROM PRODUCTOS WHERE CVE_PRODUCTO = 'P4'"), (S{"1"}));
    EXPECT_TRUE(filas(*db, "SELECT CVE_PRODUCTO FROM BPRODUCTOS").empty());
    EXPECT_TRUE(datos->TieneProductos(4));
    // Category 2 has products only in the categories below it, so TieneProductos looks at direct
    // placements alone.
    EXPECT_FALSE(datos->TieneProductos(2));
    EXPECT_FALSE(datos->LeeCategoria(99));
}

}  // namespace

namespace {

TEST_F(Catalogo, AFailedLogEntryLeavesTheCategoryAndItsProductsAsTheyWere) {
    // The log refuses the second product's entry, after the products were updated.
    Query(*db, QStringLiteral("CREATE TRIGGER falla BEFORE INSERT ON BPRODUCTOS WHEN "
                              "NEW.CVE_PRODUCTO = 'P2' BEGIN SELECT RAISE(ABORT, 'no'); END"))
        .exec();
    CategoryDetail d = *datos->LeeCategoria(3);
    d.aplica = true;
    d.modo = 1;
    d.nombre = QStringLiteral("Otro nombre");
    EXPECT_ANY_THROW(datos->GrabaCategoria(3, d, d.imagen));
    EXPECT_EQ(filas(*db,
                    "SELECT CVE_PRODUCTO, LISTADO FROM PRODUCTOS WHERE CVE_PRODUCTO IN "
                    "('P1','P2','P3')"),
              (S{"P1|", "P2|", "P3|"}));
    EXPECT_EQ(filas(*db, "SELECT NOMBRE, APLICA_PRODUCTOS FROM CATEGORIAS WHERE CVE_CATEGORIA = 3"),
              (S{"Camisas|"}));
    EXPECT_TRUE(filas(*db, "SELECT CVE_PRODUCTO FROM BPRODUCTOS").empty());
    // An entry left behind would announce to the web a change that the store does not have.
    EXPECT_TRUE(filas(*db, "SELECT CVE_CATEGORIA FROM BCATEGORIAS").empty());
}

}  // namespace
