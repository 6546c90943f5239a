// The cascaded deletes on a store database built from the shipped dictionary: what
// goes with a category or a membership, what stays, and the removal entries of the
// change log.
#include "StoreFixture.h"
#include "principal/MEliminacion.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using changelog_test::addRow;

namespace {

// Joins the columns of each row with '|' and returns the rows as a set, so neither their order nor
// repeated rows matter. An entry written twice would look the same as one written once.
std::set<std::string> filas(Database& db, const QString& sql) {
    Query q(db, sql);
    q.open();
    std::set<std::string> r;
    for (bool hay = q.first(); hay; hay = q.next()) {
        QStringList partes;
        for (int i = 0; i < q.columnNames().size(); ++i)
            partes << q.field(i).asString();
        r.insert(partes.join(u'|').toStdString());
    }
    return r;
}

// Each test sets the public fields of eliminar, runs one operation and reads the tables back with
// SQL. The member eliminar is declared last so that it is destroyed before the database whose
// tables it opened.
struct Eliminacion : ::testing::Test {
    sa::test::TempDir dir{"eliminacion"};
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> db;
    TdtmEliminar eliminar;

    void SetUp() override {
        changelog_test::createStoreTables(sa::test::sourceDir() / "data", dir / "tienda");
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        db = std::make_unique<Database>(*sesion, QString::fromStdString((dir / "tienda").string()));
        // 1 Catálogo > 2 Ropa > 3 Camisas > 4 Manga larga; 1 > 5 Ofertas.
        Table cat(*db, QStringLiteral("CATEGORIAS"));
        cat.open();
        // Each entry is key, parent and order. Only the first names its type; the others take it
        // by deduction.
        for (auto [clave, padre, orden] :
             {std::tuple{1, 0, 0}, {2, 1, 100}, {3, 2, 100}, {4, 3, 100}, {5, 1, 200}})
            addRow(cat, {{"CVE_CATEGORIA", clave},
                         {"PADRE", padre},
                         {"NOMBRE", QStringLiteral("C%1").arg(clave)},
                         {"ORDEN", orden}});
        Table prod(*db, QStringLiteral("PRODUCTOS"));
        prod.open();
        // The quote in O'NEIL would end a string literal early in SQL text, so this key checks
        // that the deletes quote their keys.
        for (const char* clave : {"A", "B", "C", "FLETE", "O'NEIL"})
            addRow(prod, {{"CVE_PRODUCTO", QString::fromLatin1(clave)}});
        Table mem(*db, QStringLiteral("CATRIAPROD"));
        mem.open();
        // A, C and O'NEIL have one placement each, all under category 2 or below it. B has a
        // second one in 5, which keeps it in the store when the subtree of 2 goes.
        for (auto [cat, clave] :
             {std::pair{2, "A"}, {2, "B"}, {5, "B"}, {4, "C"}, {2, "FLETE"}, {3, "O'NEIL"}})
            addRow(mem, {{"CVE_CATEGORIA", cat},
                         {"CVE_PRODUCTO", QString::fromLatin1(clave)},
                         {"ORDEN", 100}});
        Table pcr(*db, QStringLiteral("PCRUZADOS"));
        pcr.open();
        // C offers B as placed in 2; B offers C as placed in 4; A offers B placed in 5.
        addRow(pcr, {{"CVE_PRODUCTO", "C"},
                     {"CVE_SUBCATEGORIA", 7},
                     {"CVE_PCATEGORIA", 2},
                     {"CVE_PCRUZADO", "B"}});
        addRow(pcr, {{"CVE_PRODUCTO", "B"},
                     {"CVE_SUBCATEGORIA", 7},
                     {"CVE_PCATEGORIA", 4},
                     {"CVE_PCRUZADO", "C"}});
        Table ccr(*db, QStringLiteral("CCRUZADAS"));
        ccr.open();
        // The two rows go for different reasons when category 2 is deleted: this one because it
        // points at category 3, the next because its product A is deleted.
        addRow(ccr, {{"CVE_PRODUCTO", "B"}, {"CVE_SUBCATEGORIA", 8}, {"CVE_CATEGORIA", 3}});
        addRow(ccr, {{"CVE_PRODUCTO", "A"}, {"CVE_SUBCATEGORIA", 8}, {"CVE_CATEGORIA", 5}});
        Table fon(*db, QStringLiteral("INVFON"));
        fon.open();
        // Two rows for one product check that its deletion removes both and not just the first
        // match.
        addRow(fon, {{"CVE_PRODUCTO", "A"}, {"CVE_FONE", "AA"}});
        addRow(fon, {{"CVE_PRODUCTO", "A"}, {"CVE_FONE", "AB"}});
        eliminar.AbreTablas(*db);
        // The setting is padded with blanks while the stored key is plain FLETE, so the comparison
        // has to ignore trailing blanks.
        eliminar.Flete = QStringLiteral("FLETE           ");
    }
};

TEST_F(Eliminacion, DeletingACategoryTakesItsSubtreePlacementsAndLonelyProductsWithEntries) {
    eliminar.EliminarProducto = true;
    eliminar.Categoria = 2;
    eliminar.EliminaCategoria();

    // The walk goes from 2 to 3 to 4. Category 5 hangs from 1 and is outside it.
    EXPECT_EQ(filas(*db, "SELECT CVE_CATEGORIA FROM CATEGORIAS"),
              (std::set<std::string>{"1", "5"}));
    // B stays placed in 5; the freight product's placement survives its category.
    EXPECT_EQ(filas(*db, "SELECT CVE_CATEGORIA, CVE_PRODUCTO FROM CATRIAPROD"),
              (std::set<std::string>{"5|B", "2|FLETE"}));
    // A, C and O'NEIL lost their last placement, so their product rows go too.
    EXPECT_EQ(filas(*db, "SELECT CVE_PRODUCTO FROM PRODUCTOS"),
              (std::set<std::string>{"B", "FLETE"}));
    EXPECT_TRUE(filas(*db, "SELECT CVE_PRODUCTO FROM INVFON").empty());
    EXPECT_TRUE(filas(*db, "SELECT CVE_PRODUCTO FROM PCRUZADOS").empty());
    EXPECT_TRUE(filas(*db, "SELECT CVE_PRODUCTO FROM CCRUZADAS").empty());

    EXPECT_EQ(filas(*db, "SELECT CVE_CATEGORIA, MOVIMIENTO FROM BCATEGORIAS"),
              (std::set<std::string>{"2|-", "3|-", "4|-"}));
    // An entry with a category records a lost placement, and category 0 records the removal of the
    // product itself. B has only the first kind because it stays in 5, and FLETE has none because
    // its placement was kept.
    EXPECT_EQ(filas(*db, "SELECT CVE_PRODUCTO, CVE_CATEGORIA, MOVIMIENTO FROM BPRODUCTOS"),
              (std::set<std::string>{"A|2|-", "B|2|-", "C|4|-", "O'NEIL|3|-", "A|0|-", "C|0|-",
                                     "O'NEIL|0|-"}));
    EXPECT_EQ(filas(*db,
                    "SELECT CVE_PRODUCTO, CVE_SUBCATEGORIA, CVE_PCATEGORIA, CVE_PCRUZADO, "
                    "MOVIMIENTO FROM BPCRUZADOS"),
              (std::set<std::string>{"C|7|2|B|-", "B|7|4|C|-"}));
    EXPECT_EQ(filas(*db,
                    "SELECT CVE_PRODUCTO, CVE_SUBCATEGORIA, CVE_CATEGORIA, MOVIMIENTO FROM "
                    "BCCRUZADAS"),
              (std::set<std::string>{"B|8|3|-", "A|8|5|-"}));
}

TEST_F(Eliminacion, WithoutEliminarProductoTheProductsStayInTheStore) {
    eliminar.EliminarProducto = false;
    eliminar.Categoria = 2;
    eliminar.EliminaCategoria();
    EXPECT_EQ(filas(*db, "SELECT CVE_PRODUCTO FROM PRODUCTOS"),
              (std::set<std::string>{"A", "B", "C", "FLETE", "O'NEIL"}));
    // Both INVFON rows of A are still there; the set shows them as one.
    EXPECT_EQ(filas(*db, "SELECT CVE_PRODUCTO FROM INVFON"), (std::set<std::string>{"A"}));
}

TEST_F(Eliminacion, AProductLeavingOneCategoryLosesOnlyTheCrossSellsPointingThere) {
    eliminar.EliminarProducto = true;
    eliminar.Producto = QStringLiteral("B");
    eliminar.Categoria = 2;
    eliminar.QuitaProductoDeCategoria();
    // The offer of B as placed in 2 loses its target and goes. B's own offer of C, placed in 4, is
    // untouched.
    EXPECT_EQ(filas(*db, "SELECT CVE_PRODUCTO, CVE_PCRUZADO FROM PCRUZADOS"),
              (std::set<std::string>{"B|C"}));
    EXPECT_EQ(filas(*db, "SELECT CVE_PRODUCTO FROM CCRUZADAS"), (std::set<std::string>{"A", "B"}));
    // B is still placed in 5, so even with EliminarProducto set there is no B|0|- entry.
    EXPECT_EQ(filas(*db, "SELECT CVE_PRODUCTO, CVE_CATEGORIA, MOVIMIENTO FROM BPRODUCTOS"),
              (std::set<std::string>{"B|2|-"}));
}

TEST_F(Eliminacion, AKeyWithAQuoteIsFoundByItsDoubledFormAndLoggedAsStored) {
    eliminar.EliminarProducto = true;
    // The caller hands over the key with its quotes already doubled, while the change log must
    // hold the single quote of the stored key.
    eliminar.Producto = TdtmEliminar::DuplicaApostrofes(QStringLiteral("O'NEIL"));
    EXPECT_EQ(eliminar.Producto, QStringLiteral("O''NEIL"));
    eliminar.Categoria = 3;
    eliminar.QuitaProductoDeCategoria();
    // Category 3 was its only placement, so the product is deleted as well and gets the second
    // entry.
    EXPECT_EQ(filas(*db, "SELECT CVE_PRODUCTO, CVE_CATEGORIA, MOVIMIENTO FROM BPRODUCTOS"),
              (std::set<std::string>{"O'NEIL|3|-", "O'NEIL|0|-"}));
}

TEST_F(Eliminacion, MissingRowsEndTheOperationQuietly) {
    eliminar.Categoria = 99;
    EXPECT_NO_THROW(eliminar.EliminaCategoria());
    // Categoria is still 99 here, so neither the product nor the category exists.
    eliminar.Producto = QStringLiteral("ZZ");
    EXPECT_NO_THROW(eliminar.QuitaProductoDeCategoria());
    EXPECT_TRUE(filas(*db, "SELECT CVE_CATEGORIA FROM BCATEGORIAS").empty());
}

TEST_F(Eliminacion, ALockedSubCategoryIsTriedABoundedNumberOfTimesAndTheWalkEnds) {
    // Another station holds sub-category 3 in edit.
    Session otra(QStringLiteral("Otra"));
    Database otraDb(otra, db->folder());
    Table bloqueada(otraDb, QStringLiteral("CATEGORIAS"));
    bloqueada.open();
    ASSERT_TRUE(bloqueada.findKey({3}));
    bloqueada.edit();

    // Limits the tries on the locked row; without a limit the call could not end, since the lock
    // is released only after it returns.
    eliminar.IntentosBorrado = 2;
    eliminar.EliminarProducto = true;
    eliminar.Categoria = 2;
    eliminar.EliminaCategoria();
    bloqueada.cancel();

    // 3 stays with its placement and no entry; its child 4 went, with its own.
    EXPECT_EQ(filas(*db, "SELECT CVE_CATEGORIA FROM CATEGORIAS"),
              (std::set<std::string>{"1", "3", "5"}));
    EXPECT_EQ(filas(*db, "SELECT CVE_CATEGORIA, MOVIMIENTO FROM BCATEGORIAS"),
              (std::set<std::string>{"2|-", "4|-"}));
    // O'NEIL keeps its placement because category 3 is still there to hold it.
    EXPECT_EQ(filas(*db, "SELECT CVE_CATEGORIA, CVE_PRODUCTO FROM CATRIAPROD"),
              (std::set<std::string>{"5|B", "2|FLETE", "3|O'NEIL"}));
}

TEST_F(Eliminacion, ALoopOfParentsIsWalkedOnce) {
    // Makes the parents a ring: 2 is the parent of 3, 3 of 4, and 4 of 2.
    Query(*db, QStringLiteral("UPDATE CATEGORIAS SET PADRE=4 WHERE CVE_CATEGORIA=2")).exec();
    Session otra(QStringLiteral("Otra"));
    Database otraDb(otra, db->folder());
    Table bloqueada(otraDb, QStringLiteral("CATEGORIAS"));
    bloqueada.open();
    ASSERT_TRUE(bloqueada.findKey({2}));
    // The lock keeps row 2 in the table, so the children of 4 lead back to 2. The walk must
    // recognise it as already visited or it would go round without end.
    bloqueada.edit();
    eliminar.IntentosBorrado = 1;
    eliminar.Categoria = 2;
    eliminar.EliminaCategoria();
    bloqueada.cancel();
    EXPECT_EQ(filas(*db, "SELECT CVE_CATEGORIA FROM CATEGORIAS"),
              (std::set<std::string>{"1", "2", "5"}));
}

}  // namespace
