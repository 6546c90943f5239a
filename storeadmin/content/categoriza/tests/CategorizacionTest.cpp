// The automatic categorization on a small store: splitting by the level matrix, the
// tree it gives by key and by line, the preview, the saved settings, and a cancel or
// an error rolling the whole apply back.
#include "StoreFixture.h"
#include "TiendaCatalogo.h"

#include "categoriza/CategorizacionData.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using catalogo_test::filas;
using S = std::set<std::string>;
using M = MetodoCategorizacion;

namespace {

// Builds a matrix from lists of 1-based positions, one list per level, which read like the
// positions a user would count; Marca takes them 0-based, hence the p - 1. An empty list makes a
// level in use without marks, and a position listed in two levels stays in the last one.
MatrizNiveles matriz(std::vector<std::vector<int>> niveles, int posiciones = 16) {
    MatrizNiveles m;
    m.niveles = static_cast<int>(niveles.size());
    m.posiciones = posiciones;
    for (int n = 0; n < m.niveles; ++n)
        for (int p : niveles[static_cast<std::size_t>(n)])
            m.Marca(n, p - 1, true);
    return m;
}

// Each case cuts one text. The list {3, 1} still gives "XZ" from "XYZ", since the order comes from
// the text and not from the order of marking.
TEST(MatrizNiveles, SplitsATextLevelByLevel) {
    struct Caso {
        std::vector<std::vector<int>> niveles;
        QString texto;
        QStringList esperado;
    };
    const std::vector<Caso> casos = {
        {{{1}}, "A001", {"A"}},
        {{{1, 2}}, "AB1", {"AB"}},
        {{{1}, {2}}, "AB1", {"A", "B"}},
        {{{1}, {2}}, "A", {"A"}},  // a level that yields nothing adds nothing
        {{{3, 1}, {2}}, "XYZ", {"XZ", "Y"}},
        {{{5}}, "AB", {}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(matriz(c.niveles).SeparaPorNiveles(c.texto), c.esperado) << c.texto.toStdString();
}

// Position 3 of the helper is index 2 here. Moving it to the second level empties the first, so
// the unmark that follows leaves no mark at all.
TEST(MatrizNiveles, APositionBelongsToOneLevelOnly) {
    MatrizNiveles m = matriz({{3}, {}});
    m.Marca(1, 2, true);
    EXPECT_FALSE(m.Marcada(0, 2));
    EXPECT_TRUE(m.Marcada(1, 2));
    m.Marca(1, 2, false);
    EXPECT_FALSE(m.HayMarcas());
}

// In the first case position 3 of 3 is in no level. In the second all columns pass, so the check
// gets as far as the rows and finds level 2 empty.
TEST(MatrizNiveles, TheCheckNamesTheFirstBadColumnOrRow) {
    EXPECT_EQ(matriz({{1, 2}}, 3).Verifica(), "error en la columna 3");
    EXPECT_EQ(matriz({{1, 2, 3}, {}}, 3).Verifica(), "error en la fila 2");
    EXPECT_EQ(matriz({{1, 3}, {2}}, 3).Verifica(), "");
}

// Five positions are used because that is the limit by line; a higher number would be cut on
// reading and the round trip would not compare equal.
TEST(MatrizNiveles, TheSettingsSurviveTheStoreIni) {
    sa::test::TempDir dir{"ini"};
    const QString carpeta = QString::fromStdString(dir.path().string());
    matriz({{1, 2}, {4}}, 5).Guarda(carpeta, M::PorLinea);
    MatrizNiveles leida;
    EXPECT_EQ(leida.Lee(carpeta), M::PorLinea);
    EXPECT_EQ(leida.niveles, 2);
    EXPECT_EQ(leida.posiciones, 5);
    EXPECT_EQ(leida.marcas, matriz({{1, 2}, {4}}, 5).marcas);
    // Fewer levels later: the rows of the old ones go.
    matriz({{1}}, 16).Guarda(carpeta, M::PorClave);
    // The same object is read into again, so its earlier marks at positions 2 and 4 must be
    // cleared by Lee for the comparison to hold.
    EXPECT_EQ(leida.Lee(carpeta), M::PorClave);
    EXPECT_EQ(leida.niveles, 1);
    EXPECT_EQ(leida.marcas, matriz({{1}}).marcas);
}

// Gives each test a store with a root category, three ordinary products and the freight product,
// all placed in the root. The key order and the line order differ on purpose of the cases: A001 is
// in L2 while A002 is in L1.
struct Categorizacion : ::testing::Test {
    sa::test::TempDir dir{"categoriza"};
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> db;

    // Numbers the store folders, so SetUp can run several times within one test without meeting
    // the files of an earlier store.
    int tiendas = 0;

    void SetUp() override {
        const auto carpeta = dir / ("tienda" + std::to_string(++tiendas));
        catalogo_test::creaTienda(carpeta);
        // The database was built on the session, so it is released first. On the first call both
        // pointers are empty and the resets do nothing.
        db.reset();
        sesion.reset();
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        db = std::make_unique<Database>(*sesion, QString::fromStdString(carpeta.string()));
        // Only the root, with the products of the Part's examples and the freight.
        Table cat(*db, QStringLiteral("CATEGORIAS"));
        cat.open();
        changelog_test::addRow(cat, {{"CVE_CATEGORIA", 1}, {"PADRE", 0}, {"NOMBRE", "Catálogo"}});
        Table prod(*db, QStringLiteral("PRODUCTOS"));
        prod.open();
        for (auto [clave, linea] :
             {std::pair{"A001", "L2"}, {"A002", "L1"}, {"B001", "L2"}, {"FLETE", "L1"}})
            changelog_test::addRow(prod, {{"CVE_PRODUCTO", clave}, {"CVE_LINEA", linea}});
        // Only L1 gets a row in LINEAS. L2 has no name to show, which is why its category is
        // expected as the bare "L2".
        Table lin(*db, QStringLiteral("LINEAS"));
        lin.open();
        changelog_test::addRow(lin, {{"CLV_LIN", "L1"}, {"DESC_LIN", "Línea uno"}});
        Table mem(*db, QStringLiteral("CATRIAPROD"));
        mem.open();
        for (auto clave : {"A001", "A002", "B001", "FLETE"})
            changelog_test::addRow(mem,
                                   {{"CVE_CATEGORIA", 1}, {"CVE_PRODUCTO", clave}, {"ORDEN", 100}});
    }
    S categorias() { return filas(*db, "SELECT CVE_CATEGORIA, PADRE, NOMBRE FROM CATEGORIAS"); }
    S membresias() {
        return filas(*db, "SELECT CVE_CATEGORIA, CVE_PRODUCTO, ORDEN FROM CATRIAPROD");
    }
    // Joins both change logs into one set, with 'C' for categories and 'P' for products. A
    // category row has an empty product field, hence the doubled bar in "C|11||+".
    S log() {
        return filas(*db,
                     "SELECT 'C', CVE_CATEGORIA, '', MOVIMIENTO FROM BCATEGORIAS UNION "
                     "SELECT 'P', CVE_CATEGORIA, CVE_PRODUCTO, MOVIMIENTO FROM BPRODUCTOS");
    }
};

// New categories are numbered from 11 because the store's consecutive stands at 10. With key
// positions 1 and 4, A001 creates 11 (A) and 12 (1), A002 reuses 11 and adds 13 (2), and B001
// creates 14 (B) and 15 (1): equal segments share a category only under the same parent. ORDEN
// goes up by 100 within each category. By line, A002 comes first, since L1 sorts before L2.
TEST_F(Categorizacion, ByKeyAndByLineGiveTheTreeOfTheMatrix) {
    struct Caso {
        const char* nombre;
        M metodo;
        std::vector<std::vector<int>> niveles;
        S categorias;
        S membresias;
    };
    const std::vector<Caso> casos = {
        {"one level on key position 1",
         M::PorClave,
         {{1}},
         {"1|0|Catálogo", "11|1|Categoría (A)", "12|1|Categoría (B)"},
         {"1|FLETE|100", "11|A001|100", "11|A002|200", "12|B001|100"}},
        {"two levels on key positions 1 and 4",
         M::PorClave,
         {{1}, {4}},
         {"1|0|Catálogo", "11|1|Categoría (A)", "12|11|Categoría (1)", "13|11|Categoría (2)",
          "14|1|Categoría (B)", "15|14|Categoría (1)"},
         {"1|FLETE|100", "12|A001|100", "13|A002|100", "15|B001|100"}},
        {"one level by line takes the line's name",
         M::PorLinea,
         {{1, 2}},
         {"1|0|Catálogo", "11|1|Categoría (L1.- Línea uno)", "12|1|Categoría (L2)"},
         {"1|FLETE|100", "11|A002|100", "12|A001|100", "12|B001|200"}},
        {"two levels by line keep the bare segments",
         M::PorLinea,
         {{1}, {2}},
         {"1|0|Catálogo", "11|1|Categoría (L)", "12|11|Categoría (1)", "13|11|Categoría (2)"},
         {"1|FLETE|100", "12|A002|100", "13|A001|100", "13|B001|200"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The framework has already called SetUp once, so the first case runs on the second store.
        // Sharing one store would shift the category numbers and find the products already moved
        // out of the root.
        SetUp();  // a fresh store for each case
        // The freight key is padded with blanks here and must still match the stored "FLETE";
        // otherwise four products would be counted instead of three.
        CategorizacionData datos(*db, QStringLiteral("FLETE           "));
        const auto r = datos.Aplica(matriz(c.niveles), c.metodo, false);
        EXPECT_EQ(r.raiz, 1);
        EXPECT_EQ(r.productos, 3);
        EXPECT_EQ(categorias(), c.categorias);
        EXPECT_EQ(membresias(), c.membresias);
    }
}

// Each classified product gives two entries, one for leaving category 1 and one for entering its
// new category. The freight product stays where it was and gives none.
TEST_F(Categorizacion, EveryPlacementIsLogged) {
    CategorizacionData datos(*db, QStringLiteral("FLETE"));
    datos.Aplica(matriz({{1}}), M::PorClave, false);
    // Out of the root ('-' from category 1, merged with the root's emptying), into the
    // new categories '+', the categories themselves '+'.
    EXPECT_EQ(log(), (S{"C|11||+", "C|12||+", "P|1|A001|-", "P|1|A002|-", "P|1|B001|-",
                        "P|11|A001|+", "P|11|A002|+", "P|12|B001|+"}));
}

// The store has four products and three are offered for classification. The apply runs as a
// re-categorization, the harder case, because category 1 itself is deleted while the freight
// placement in it must remain.
TEST_F(Categorizacion, TheFreightProductIsNeverClassified) {
    CategorizacionData datos(*db, QStringLiteral("FLETE"));
    EXPECT_EQ(datos.Productos(M::PorLinea).size(), 3u);
    datos.Aplica(matriz({{1}}), M::PorClave, true);
    // Its one placement is the one it had, in category 1.
    for (const std::string& fila : membresias())
        if (fila.find("FLETE") != std::string::npos) {
            EXPECT_EQ(fila, "1|FLETE|100");
        }
}

// The first run uses up keys 11 and 12, so the second makes the root 13, the offers 14 and one
// category 15. A single one is enough because the second character of A001, A002 and B001 is "0",
// and the three products follow each other at 100, 200 and 300.
TEST_F(Categorizacion, RecategorizingEmptiesTheCatalogueAndMakesRootAndOffers) {
    CategorizacionData datos(*db, QStringLiteral("FLETE"));
    datos.Aplica(matriz({{1}}), M::PorClave, false);
    const auto r = datos.Aplica(matriz({{2}}), M::PorClave, true);
    EXPECT_EQ(r.raiz, 13);
    EXPECT_EQ(r.ofertas, 14);
    EXPECT_EQ(categorias(),
              (S{"13|0|Catálogo", "14|13|Categoría (Ofertas)", "15|13|Categoría (0)"}));
    // The freight product keeps its placement in category 1.
    EXPECT_EQ(membresias(), (S{"1|FLETE|100", "15|A001|100", "15|A002|200", "15|B001|300"}));
    // The categories of the first run came and went: their entries merge into nothing.
    const S l = log();
    EXPECT_FALSE(l.count("C|11||+") || l.count("C|12||+"));
    // Category 1 existed before either run, so its deletion has no earlier '+' to merge with and
    // stays in the log.
    EXPECT_TRUE(l.count("C|1||-"));
}

// A default matrix without marks will do, as the custom method splits no text. The products go
// straight into root 13, beside the offers category 14.
TEST_F(Categorizacion, CustomRecategorizationPutsEveryProductIntoTheNewRoot) {
    CategorizacionData datos(*db, QStringLiteral("FLETE"));
    datos.Aplica(matriz({{1}}), M::PorClave, false);
    const auto r = datos.Aplica(MatrizNiveles{}, M::Personalizada, true);
    EXPECT_EQ(categorias(), (S{"13|0|Catálogo", "14|13|Categoría (Ofertas)"}));
    EXPECT_EQ(membresias(), (S{"1|FLETE|100", "13|A001|100", "13|A002|200", "13|B001|300"}));
    EXPECT_EQ(r.productos, 3);
}

// The three cases share one store, so anything left behind by one would also show in the next. The
// state before the first apply is the reference for all of them.
TEST_F(Categorizacion, ACancelOrAnErrorLeavesTheStoreAsItWas) {
    const S antesCat = categorias(), antesMem = membresias(), antesLog = log();
    struct Caso {
        const char* nombre;
        bool recategorizar;
        int cancelaEn;  // product at which the progress answers false; -1 never
        bool falla;
    };
    for (const Caso c : {Caso{"cancel midway", false, 2, false},
                         Caso{"cancel a re-categorization", true, 1, false},
                         Caso{"an error midway", true, -1, true}}) {
        SCOPED_TRACE(c.nombre);
        CategorizacionData datos(*db, QStringLiteral("FLETE"));
        // Returning false ends the apply with CategorizacionCancelada, while an exception thrown
        // from here must reach the caller as it is. Both have to undo the work already done for
        // earlier products.
        const auto avance = [&](int hechos, int) {
            if (c.falla && hechos == 2)
                throw sa::Error("disk full");
            return hechos != c.cancelaEn;
        };
        if (c.falla)
            EXPECT_THROW(datos.Aplica(matriz({{1}}), M::PorClave, c.recategorizar, avance),
                         sa::Error);
        else
            EXPECT_THROW(datos.Aplica(matriz({{1}}), M::PorClave, c.recategorizar, avance),
                         CategorizacionCancelada);
        EXPECT_EQ(categorias(), antesCat);
        EXPECT_EQ(membresias(), antesMem);
        EXPECT_EQ(log(), antesLog);
    }
    // The consecutive key was not used up either.
    EXPECT_EQ(filas(*db, "SELECT CONSECUTIVO FROM CONSECUTIVOS WHERE TABLA='CATEGORIAS'"), S{"10"});
}

// Adding 20 products gives 23 without the freight. The first 16 in key order are A001, A002, B001
// and C000 to C012, so C013 must not appear.
TEST_F(Categorizacion, ThePreviewWritesNothingAndShowsAtMostSixteenProducts) {
    Table prod(*db, QStringLiteral("PRODUCTOS"));
    prod.open();
    for (int i = 0; i < 20; ++i)
        changelog_test::addRow(
            prod, {{"CVE_PRODUCTO", QStringLiteral("C%1").arg(i, 3, 10, QChar(u'0'))}});
    const S antes = categorias();
    CategorizacionData datos(*db, QStringLiteral("FLETE"));
    // Positions 2 to 4: A001 and B001 share "001"; C000 to C012 make one each; C013 and
    // later are past the 16th product.
    const ArbolCategorias arbol = datos.Muestra(matriz({{2, 3, 4}}), M::PorClave);
    EXPECT_EQ(categorias(), antes);
    EXPECT_TRUE(log().empty());
    QStringList titulos;
    for (const NodoCategoria& n : arbol.nodos)
        titulos << n.titulo;
    // Root and offers, plus 13 different segments, "000" to "012": C001 and C002 fall into the
    // categories already made for A001 and A002.
    ASSERT_EQ(titulos.size(), 2 + 13);
    EXPECT_EQ(titulos.first(), "Catálogo");
    EXPECT_EQ(titulos[1], "Categoría (Ofertas)");
    EXPECT_EQ(titulos.last(), "Categoría (012)");
    // The preview has its own numbering: 15 nodes end at 14, whereas a real apply would continue
    // from the store's consecutive.
    EXPECT_EQ(arbol.nodos.back().clave, 14);
}

}  // namespace
