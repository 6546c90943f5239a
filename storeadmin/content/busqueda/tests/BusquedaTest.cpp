// The store searches on a store built from the dictionary: patterns and key padding
// per kind, the user's "%" and "_" taken literally, products listed once per category,
// the phonetic search, and the dialog under the offscreen platform.
#include "StoreFixture.h"

#include "busqueda/BusquedaTienda.h"
#include "busqueda/FMostradorBuscarProductos.h"
#include "fonetico/ClavesFoneticas.h"
#include "messages/testing/ScriptedMessages.h"
#include "testsupport/TestSupport.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using changelog_test::addRow;

namespace {

TEST(PatronLike, QuestionMarksBecomeWildcardsAndTheRestIsLiteral) {
    struct Caso {
        const char* texto;
        int largo;
        // Written with C++ escapes: "5\\%%%" holds five characters, an escaped percent followed by
        // two wildcards, one for the "?" and one for the short length.
        const char* patron;
    } casos[] = {
        {"AB?", 5, "AB%%"},      {"?????", 5, "%%%%%"}, {"AB", 5, "AB%"},
        {"ABCDE", 5, "ABCDE"},   {"5%?", 16, "5\\%%%"}, {"A_B?", 16, "A\\_B%%"},
        {"A\\?", 16, "A\\\\%%"}, {"", 5, "%"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(PatronLike(QString::fromUtf8(c.texto), c.largo), QString::fromUtf8(c.patron))
            << c.texto;
}

TEST(CondicionClave, WithoutQuestionMarkIsEqualityElseBoundLike) {
    // With equality the "%" needs no escaping, so the bound value must come back exactly as typed.
    const Condicion igual =
        CondicionClave(QStringLiteral("CVE_PRODUCTO"), QStringLiteral("A%B"), 16);
    EXPECT_EQ(igual.sql, QStringLiteral("CVE_PRODUCTO = ?"));
    EXPECT_EQ(igual.valor.toString(), QStringLiteral("A%B"));
    // The quote stays single because the value is bound rather than written into the SQL. The
    // trailing "%%" is the "?" plus the fill for a text shorter than 5.
    const Condicion patron = CondicionClave(QStringLiteral("CVE_LINEA"), QStringLiteral("L'?"), 5);
    EXPECT_EQ(patron.sql, QStringLiteral("CVE_LINEA LIKE ? ESCAPE '\\'"));
    EXPECT_EQ(patron.valor.toString(), QStringLiteral("L'%%"));
}

// Customer and seller keys are five wide: numbers go to the right, other text to the left, and
// anything longer is cut. Visitor keys go to the right even when they are text, order keys are
// nine wide, and product keys are only trimmed. A number aligned to the wrong side would miss its
// stored row.
TEST(ClaveRellena, EachKindPadsItsKey) {
    struct Caso {
        TipoBusqueda tipo;
        const char* texto;
        const char* clave;
    } casos[] = {
        {TipoBusqueda::Clientes, "15", "   15"},     {TipoBusqueda::Clientes, " 15 ", "   15"},
        {TipoBusqueda::Clientes, "AB", "AB   "},     {TipoBusqueda::Clientes, "ABCDEFG", "ABCDE"},
        {TipoBusqueda::Vendedores, "7", "    7"},    {TipoBusqueda::Vendedores, "V1", "V1   "},
        {TipoBusqueda::Visitantes, "AB", "   AB"},   {TipoBusqueda::Visitantes, "15", "   15"},
        {TipoBusqueda::Pedidos, "123", "      123"}, {TipoBusqueda::Productos, " P1", "P1"},
        // Keys align as posting stored them: hexadecimal reads as a number, -1 and a
        // leading "X" do not.
        {TipoBusqueda::Clientes, "$1F", "  $1F"},    {TipoBusqueda::Clientes, "-1", "-1   "},
        {TipoBusqueda::Clientes, "X10", "X10  "},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ClaveRellena(c.tipo, QString::fromUtf8(c.texto)), QString::fromUtf8(c.clave))
            << c.texto;
}

// The first character doesn't count towards the consonant: "b" alone fails, "ea" fails, and "ab"
// and "eat" pass because of their later "b" and "t".
TEST(FoneticaPermitida, NeedsTwoCharactersAndAConsonantAfterTheFirst) {
    struct Caso {
        const char* texto;
        bool permitida;
    } casos[] = {{"a", false},  {"ae", false}, {"AEIOU", false}, {"ab", true},
                 {"ea", false}, {"eat", true}, {"", false},      {"b", false}};
    for (const Caso& c : casos)
        EXPECT_EQ(FoneticaPermitida(QString::fromUtf8(c.texto)), c.permitida) << c.texto;
}

// Gives each test a fresh store in its own directory, with rows chosen so that a wrong search
// returns a visibly different list. Message boxes end up in cajas, where tests read their count,
// text and caption.
struct Busqueda : ::testing::Test {
    // Declared first, so it is destroyed last, after the database that lives inside it.
    sa::test::TempDir dir{"busqueda"};
    sa::ui::ScriptedMessages cajas;
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> db;

    // Tables are created on disk before the Database opens the directory. The phonetic tables are
    // filled apart from the rows they describe, so a row without a call there can't be found by
    // sound.
    void SetUp() override {
        changelog_test::createStoreTables(sa::test::sourceDir() / "data", dir / "tienda");
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        db = std::make_unique<Database>(*sesion, QString::fromStdString((dir / "tienda").string()));
        // "5%X" and "5AX" differ only in the middle: a typed "%" wrongly treated as a wildcard
        // would bring back both.
        Table cli(*db, QStringLiteral("CLIENTES"));
        cli.open();
        for (auto [clave, nombre] : {std::pair{"   15", "Juan Perez"},
                                     {"AB", "Maria Lopez"},
                                     {"   16", "Pedro Sanchez"},
                                     {"5%X", "Porciento"},
                                     {"5AX", "Otro"}}) {
            addRow(cli, {{"CVE_CLIENTE", QString::fromUtf8(clave)},
                         {"NOMBRE", QString::fromUtf8(nombre)},
                         {"DIRECCION", "Calle 1"}});
        }
        Table fon(*db, QStringLiteral("CLIEFON"));
        // AgregaClavesFoneticas is given no table, so it depends on the one opened here. It has to
        // be released before INVFON is opened the same way with kind 2.
        AbreTablaFonetica(fon, 0);
        AgregaClavesFoneticas(QStringLiteral("Juan Perez"), QStringLiteral("   15"));
        AgregaClavesFoneticas(QStringLiteral("Maria Lopez"), QStringLiteral("AB"));
        LiberaTablaFonetica();

        Table cat(*db, QStringLiteral("CATEGORIAS"));
        cat.open();
        for (auto [clave, nombre] : {std::pair{1, "Ropa"}, {2, "Ofertas"}, {3, "Nuevos"}})
            addRow(cat, {{"CVE_CATEGORIA", clave}, {"PADRE", 0}, {"NOMBRE", nombre}});
        Table prod(*db, QStringLiteral("PRODUCTOS"));
        prod.open();
        // "ABC_9" and "ABCX9" differ only at the underscore, which shows whether "_" is taken
        // literally.
        for (auto [clave, linea, desc] : {std::tuple{"AB1", "L1", "Camisa azul"},
                                          {"AB2", "L2", "Pantalon negro"},
                                          {"ABC_9", "L1", "Camisa roja"},
                                          {"ABCX9", "L1", "Zapato"},
                                          {"XY", "L2", "Calcetin"}})
            addRow(prod, {{"CVE_PRODUCTO", clave}, {"CVE_LINEA", linea}, {"DESCRIP_CORT", desc}});
        Table mem(*db, QStringLiteral("CATRIAPROD"));
        mem.open();
        // AB1 sits in three categories and so must give three result rows; the other products sit
        // in one each.
        for (auto [c, clave] : {std::pair{1, "AB1"},
                                {2, "AB1"},
                                {3, "AB1"},
                                {1, "AB2"},
                                {1, "ABC_9"},
                                {1, "ABCX9"},
                                {2, "XY"}})
            addRow(mem, {{"CVE_CATEGORIA", c}, {"CVE_PRODUCTO", clave}});
        Table ifon(*db, QStringLiteral("INVFON"));
        AbreTablaFonetica(ifon, 2);
        for (auto [clave, desc] : {std::pair{"AB1", "Camisa azul"},
                                   {"AB2", "Pantalon negro"},
                                   {"ABC_9", "Camisa roja"},
                                   {"ABCX9", "Zapato"}})
            AgregaClavesFoneticas(QString::fromUtf8(desc), QString::fromUtf8(clave));
        LiberaTablaFonetica();
        Table vend(*db, QStringLiteral("VENDEDORES"));
        vend.open();
        addRow(vend, {{"CVE_VEND", "    7"}, {"NOMBRE", "Vendedor siete"}, {"CORREO", "v@x"}});
    }
    void TearDown() override {
        // The Database was built on the session, so it has to go first.
        db.reset();
        sesion.reset();
    }
    // Takes one column of the result in row order. In the tests below, column 0 is the customer
    // key, while products carry their key in column 1.
    static QStringList columna(const ResultadoBusqueda& r, int c) {
        QStringList l;
        for (const QStringList& f : r.filas)
            l << f.at(c);
        return l;
    }
};

TEST_F(Busqueda, CustomerKeysArePaddedAndFound) {
    BusquedaTienda b(*db, TipoBusqueda::Clientes);
    auto r = b.BuscaClave(QStringLiteral("15"));
    ASSERT_TRUE(r);
    // actual is the index of the matching row in filas, so the test reads through it rather than
    // assuming the match comes first.
    EXPECT_EQ(r->filas.at(static_cast<std::size_t>(r->actual)).at(0), QStringLiteral("   15"));
    r = b.BuscaClave(QStringLiteral("AB"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->filas.at(static_cast<std::size_t>(r->actual)).at(0), QStringLiteral("AB"));
    EXPECT_FALSE(b.BuscaClave(QStringLiteral("99")));
    // An empty customer key lists all five customers, where an empty product search is refused.
    EXPECT_EQ(b.BuscaClave(QString())->filas.size(), 5u);
    // Also covers the failed "99": a missing customer gives no result and no message box, unlike a
    // missing product.
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(Busqueda, TypedPercentAndUnderscoreAreLiterals) {
    BusquedaTienda clientes(*db, TipoBusqueda::Clientes);
    auto r = clientes.BuscaClave(QStringLiteral("5%?"));
    ASSERT_TRUE(r);
    EXPECT_EQ(columna(*r, 0), QStringList{QStringLiteral("5%X")});
    BusquedaTienda productos(*db, TipoBusqueda::Productos);
    // The five question marks are a line pattern that lets every line through, so only the key
    // narrows the list.
    r = productos.BuscaClave(QStringLiteral("ABC_?"), QStringLiteral("?????"));
    ASSERT_TRUE(r);
    EXPECT_EQ(columna(*r, 1), QStringList{QStringLiteral("ABC_9")});
    // A quote typed by the user is a value, not query text.
    EXPECT_FALSE(productos.BuscaClave(QStringLiteral("A' OR '1'='1"), QString()));
    EXPECT_EQ(cajas.last().text, QStringLiteral("Ese producto no existe en el inventario."));
}

TEST_F(Busqueda, ProductPatternListsEachCategoryOnce) {
    BusquedaTienda b(*db, TipoBusqueda::Productos);
    auto r = b.BuscaClave(QStringLiteral("AB?"), QStringLiteral("?????"));
    ASSERT_TRUE(r);
    // In key order, as the store's collation sorts ("X" before "_").
    EXPECT_EQ(columna(*r, 1), (QStringList{"AB1", "AB1", "AB1", "AB2", "ABCX9", "ABC_9"}));
    // The order of the categories within one product isn't fixed, so the three entries for AB1 are
    // sorted before comparing.
    std::vector<int> categoriasAB1(r->categorias.begin(), r->categorias.begin() + 3);
    std::sort(categoriasAB1.begin(), categoriasAB1.end());
    EXPECT_EQ(categoriasAB1, (std::vector<int>{1, 2, 3}));
}

TEST_F(Busqueda, ProductLineAloneOrWithKey) {
    BusquedaTienda b(*db, TipoBusqueda::Productos);
    // Sixteen question marks match every key, so the line alone decides: AB2 and XY are the two
    // products of L2.
    auto r = b.BuscaClave(QStringLiteral("????????????????"), QStringLiteral("L2"));
    ASSERT_TRUE(r);
    EXPECT_EQ(columna(*r, 1), (QStringList{"AB2", "XY"}));
    // Both conditions must hold: AB1 matches the pattern but belongs to L1, so only AB2 is left.
    r = b.BuscaClave(QStringLiteral("AB?"), QStringLiteral("L2"));
    ASSERT_TRUE(r);
    EXPECT_EQ(columna(*r, 1), (QStringList{"AB2"}));
}

TEST_F(Busqueda, ProductsWithoutKeyAndLineWarnAndRunNoQuery) {
    BusquedaTienda b(*db, TipoBusqueda::Productos);
    EXPECT_FALSE(b.BuscaClave(QString(), QString()));
    // An ASSERT, because the lines after it read the last box and need one to exist.
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("Es necesario proporcionar una clave de producto y/o línea"));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Precaución"));
}

TEST_F(Busqueda, PhoneticSearchFindsBySound) {
    BusquedaTienda clientes(*db, TipoBusqueda::Clientes);
    // "Peres" has to reach "Juan Perez", so the final "s" and "z" count as the same sound and one
    // word of the name is enough.
    auto r = clientes.BuscaFonetica(QStringLiteral("Peres"));
    ASSERT_TRUE(r);
    EXPECT_EQ(columna(*r, 0), QStringList{QStringLiteral("   15")});
    BusquedaTienda productos(*db, TipoBusqueda::Productos);
    r = productos.BuscaFonetica(QStringLiteral("camisa"));
    ASSERT_TRUE(r);
    // Phonetic product results are also listed once per category: three rows for AB1, one for
    // ABC_9.
    EXPECT_EQ(columna(*r, 1), (QStringList{"AB1", "AB1", "AB1", "ABC_9"}));
    // Blank text ends without a result and without a box, as the count on the next line confirms;
    // the box is kept for a real search that finds nothing.
    EXPECT_FALSE(productos.BuscaFonetica(QStringLiteral("   ")));
    EXPECT_EQ(cajas.count(), 0u);
    EXPECT_FALSE(productos.BuscaFonetica(QStringLiteral("Bicicleta")));
    EXPECT_EQ(cajas.last().text, QStringLiteral("No se ha encontrado ningún registro que coincida "
                                                "con los caracteres ingresados."));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Información"));
}

TEST_F(Busqueda, SellerKeysArePadded) {
    BusquedaTienda b(*db, TipoBusqueda::Vendedores);
    auto r = b.BuscaClave(QStringLiteral("7"));
    ASSERT_TRUE(r);
    // Column 2 of a seller result is the mail address.
    EXPECT_EQ(r->filas.at(0).at(2), QStringLiteral("v@x"));
}

TEST_F(Busqueda, DialogAnswersTheChosenRowsCategory) {
    TfrmMostradorBuscarProductos d(*db);
    // 3 selects the search for one product; the other dialog tests use 0 for customers, 2 for
    // orders and 4 for products with several rows chosen.
    d.ConfiguraBusqueda(3);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Buscar productos y servicios en inventario"));
    EXPECT_EQ(d.Clave()->text(), QStringLiteral("????????????????"));
    EXPECT_EQ(d.Linea()->text(), QStringLiteral("?????"));
    EXPECT_FALSE(d.Aceptar()->isEnabled());
    d.Clave()->setText(QStringLiteral("AB1"));
    d.btnBuscarClick();
    ASSERT_TRUE(d.Aceptar()->isEnabled());
    EXPECT_EQ(d.Rejilla()->model()->rowCount(), 3);
    d.Rejilla()->selectRow(1);
    // The three AB1 rows may come in any order, so the expected key is worked out from the
    // category name shown in row 1: Ofertas is 2, Ropa is 1, and Nuevos, the one left, is 3.
    const int categoria =
        d.Rejilla()->model()->index(1, 0).data().toString() == QStringLiteral("Ofertas")
            ? 2
            : (d.Rejilla()->model()->index(1, 0).data().toString() == QStringLiteral("Ropa") ? 1
                                                                                             : 3);
    d.btnAceptarClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Resultado().clave, QStringLiteral("AB1"));
    EXPECT_EQ(d.Resultado().categoria, categoria);
    // The key page shows the key first; the phonetic page the description first.
    QHeaderView* h = d.Rejilla()->horizontalHeader();
    // logicalIndex(0) tells which model column is drawn first. Only the header sections move, so
    // model column 0 is still the category name read above.
    EXPECT_EQ(h->logicalIndex(0), 1);
    d.Paginas()->setCurrentIndex(1);
    EXPECT_EQ(h->logicalIndex(0), 3);
    d.Fonetica()->setText(QStringLiteral("ae"));
    EXPECT_FALSE(d.BuscarFone()->isEnabled());
    d.Fonetica()->setText(QStringLiteral("camisa"));
    EXPECT_TRUE(d.BuscarFone()->isEnabled());
}

TEST_F(Busqueda, DialogHidesWhatAKindLacks) {
    TfrmMostradorBuscarProductos d(*db);
    d.ConfiguraBusqueda(2);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Buscar pedidos"));
    EXPECT_FALSE(d.Paginas()->isTabVisible(1));
    EXPECT_FALSE(d.Linea()->isVisible());
    // Nine question marks, the width ClaveRellena gives an order key.
    EXPECT_EQ(d.Clave()->text(), QStringLiteral("?????????"));
    d.ConfiguraBusqueda(4);
    d.Clave()->setText(QStringLiteral("AB?"));
    d.btnBuscarClick();
    d.Rejilla()->selectAll();
    d.btnAceptarClick();
    // The same six rows as the "AB?" pattern test: AB1 counts three times, once per category, so
    // claves keeps repeated keys.
    EXPECT_EQ(d.Resultado().claves.size(), 6);
}

TEST_F(Busqueda, EmptyResultEndsCancelled) {
    TfrmMostradorBuscarProductos d(*db);
    d.ConfiguraBusqueda(0);
    d.show();
    // Accepting without having searched leaves no row to answer with, so the dialog must end as
    // cancelled.
    d.btnAceptarClick();
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

}  // namespace
