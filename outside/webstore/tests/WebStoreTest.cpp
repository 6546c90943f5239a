/*
 * Runs the simulated web store against a real temporary folder, without a network or mocks. The
 * cases follow the traffic both ways: web orders are placed, packaged, handed out and confirmed,
 * while the store's rows are published as files and then read through the catalogue. Others cover
 * passwords, change markers and which affiliate keys are accepted. Apart from the missing-folder
 * case, they share a fixture with one affiliate, "ana", whose password is "secreta1". Where the
 * stored form matters, a test reads the files themselves or opens the store again.
 */
#include "webstore/WebStore.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace sa::webstore;

namespace {

QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// Goes through set, so the fields keep the order written here, and a name given twice would end up
// as one line.
Bloque bloque(std::initializer_list<std::pair<const char*, const char*>> lines) {
    Bloque b;
    for (const auto& [n, v] : lines)
        b.set(QString::fromUtf8(n), QString::fromUtf8(v));
    return b;
}

// An order without a visitor makes three waiting rows: header, line and payment. The row counts
// expected of packages below rest on that. No CVE_PEDIDO is given, so where it shows up in a
// package the web store has filled it in.
PedidoWeb pedido(const char* total) {
    PedidoWeb p;
    p.encabezado = bloque({{"CVE_VISITANTE", "V0001"}, {"TOTAL", total}});
    p.partidas << bloque({{"CVE_PRODUCTO", "P1"}, {"CANTIDAD", "2"}, {"COSTO", "50.00"}});
    p.pagos << bloque({{"CVE_TPAGO", "1"}, {"MONTO", total}});
    return p;
}

// The folder is declared before the store, so the store is destroyed first and closes while its
// folder still exists. The pointer lets a test close the store early or look at its files
// afterwards. crea has to come before the constructor, which fails on a folder that holds no web
// store.
struct WebStoreTest : ::testing::Test {
    sa::test::TempDir dir{"web"};
    std::unique_ptr<WebStore> web;
    WebStoreTest() {
        WebStore::crea(q(dir.path()));
        web = std::make_unique<WebStore>(q(dir.path()));
        web->altaAfiliado(QStringLiteral("ana"), QStringLiteral("secreta1"), Bloque());
    }
};

}  // namespace

TEST(WebStoreFolder, AMissingFolderIsNoContactWithTheServer) {
    sa::test::TempDir dir{"web"};
    // The temporary folder itself exists, but "nada" inside it was never made; opening must throw
    // rather than create a store there.
    EXPECT_THROW(WebStore(q(dir / "nada")), WebStoreError);
}

TEST_F(WebStoreTest, KeepsOnlyAHashOfThePassword) {
    EXPECT_TRUE(web->contrasenaCorrecta(QStringLiteral("ana"), QStringLiteral("secreta1")));
    EXPECT_FALSE(web->contrasenaCorrecta(QStringLiteral("ana"), QStringLiteral("secreta2")));
    // The store is closed before its table file is read as raw bytes, so the search sees what was
    // left on disk.
    web.reset();
    const std::string bytes = sa::test::readFile(dir / "tablas.sqlite");
    EXPECT_EQ(bytes.find("secreta1"), std::string::npos);
}

TEST_F(WebStoreTest, APasswordFoundCorrectIsRefusedOnceChanged) {
    EXPECT_TRUE(web->contrasenaCorrecta(QStringLiteral("ana"), QStringLiteral("secreta1")));
    // The repeated check may be answered from the remembered digest instead of a new key
    // derivation, and must give the same answer.
    EXPECT_TRUE(web->contrasenaCorrecta(QStringLiteral("ana"), QStringLiteral("secreta1")));
    // Differs from the right password only in the case of one letter, so a remembered success must
    // not cover near matches.
    EXPECT_FALSE(web->contrasenaCorrecta(QStringLiteral("ana"), QStringLiteral("Secreta1")));
    web->cambiaContrasena(QStringLiteral("ana"), QStringLiteral("otra22"));
    // The old password was found correct twice in this same process. It must still fail now, which
    // holds because what is remembered belongs to the stored hash, and the change replaced that
    // hash.
    EXPECT_FALSE(web->contrasenaCorrecta(QStringLiteral("ana"), QStringLiteral("secreta1")));
    EXPECT_TRUE(web->contrasenaCorrecta(QStringLiteral("ana"), QStringLiteral("otra22")));
    // Another affiliate with the same password has its own salt and hash.
    web->altaAfiliado(QStringLiteral("luis"), QStringLiteral("otra22"), Bloque());
    EXPECT_TRUE(web->contrasenaCorrecta(QStringLiteral("luis"), QStringLiteral("otra22")));
    EXPECT_FALSE(web->contrasenaCorrecta(QStringLiteral("luis"), QStringLiteral("secreta1")));
}

TEST_F(WebStoreTest, NeverKeepsThePasswordOfTheAffiliateBlock) {
    web->altaAfiliado(
        QStringLiteral("luis"), QStringLiteral("clara77"),
        bloque(
            {{"nom_tienda", "Luis"}, {"contrasena", "clara77"}, {"contrasena_nueva", "nueva88"}}));
    // Both password fields are dropped before the affiliate data is kept; the shop name alone is
    // left.
    EXPECT_EQ(web->afiliado(QStringLiteral("luis"))->datos.text(),
              QStringLiteral("nom_tienda=Luis\r\n"));
    web.reset();
    const std::string bytes = sa::test::readFile(dir / "tablas.sqlite");
    // The two passwords have different texts, so a failure here tells which field reached the
    // disk.
    EXPECT_EQ(bytes.find("clara77"), std::string::npos);
    EXPECT_EQ(bytes.find("nueva88"), std::string::npos);
}

TEST_F(WebStoreTest, ANewAffiliateWaitsOnTheNewPortUntilItConnects) {
    EXPECT_EQ(web->afiliado(QStringLiteral("ana"))->puerto, kPuertoNuevo);
    // Connecting moves the port from 11004 to 11001 and sets the virtual folder. The block it
    // receives contains a password as well, which must be dropped here just as it is when the
    // affiliate is added.
    Afiliado a = web->conecta(QStringLiteral("ana"),
                              bloque({{"nom_tienda", "Ana"}, {"contrasena", "secreta1"}}));
    EXPECT_EQ(a.puerto, kPuertoConectado);
    EXPECT_EQ(a.dirVirtual, QStringLiteral("/ana"));
    EXPECT_EQ(a.datos.value(QStringLiteral("nom_tienda")), QStringLiteral("Ana"));
    EXPECT_FALSE(a.datos.contains(QStringLiteral("contrasena")));
    // The key is already taken by the fixture, so adding it again is refused instead of
    // overwriting the affiliate.
    EXPECT_THROW(web->altaAfiliado(QStringLiteral("ana"), QStringLiteral("x"), Bloque()),
                 WebStoreError);
}

TEST_F(WebStoreTest, OrdersGetConsecutiveWebKeysAndAddUpWhileTheyWait) {
    EXPECT_EQ(web->colocaPedido(QStringLiteral("ana"), pedido("100.00")), QStringLiteral("1"));
    EXPECT_EQ(web->colocaPedido(QStringLiteral("ana"), pedido("250.50")), QStringLiteral("2"));
    Espera e = web->espera(QStringLiteral("ana"));
    EXPECT_EQ(e.pedidos, 2);
    // The sum is exact currency, 100.00 + 250.50, and its text has four decimals.
    EXPECT_EQ(e.cantidad.toString(), QStringLiteral("350.5000"));
}

TEST_F(WebStoreTest, APackageIsHandedOutAgainUntilConfirmedAndNeverAfter) {
    web->colocaPedido(QStringLiteral("ana"), pedido("100.00"));
    std::optional<PaqueteEntrante> p = web->paqueteEntrante(QStringLiteral("ana"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->renglones.size(), 3);  // header, line, payment
    // An order placed now goes into the next package, not into this one.
    web->colocaPedido(QStringLiteral("ana"), pedido("20.00"));
    // Asking again must not rebuild the package: with the same number and still three rows, the
    // order of 20.00 has stayed out of it.
    std::optional<PaqueteEntrante> again = web->paqueteEntrante(QStringLiteral("ana"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->numero, p->numero);
    EXPECT_EQ(again->renglones.size(), 3);
    web->confirmaEntrega(QStringLiteral("ana"), p->numero);
    std::optional<PaqueteEntrante> next = web->paqueteEntrante(QStringLiteral("ana"));
    ASSERT_TRUE(next);
    EXPECT_NE(next->numero, p->numero);
    // Row 0 is the header of the second order. Its key 2 shows that confirming the first package
    // released just the order that was in it.
    EXPECT_EQ(next->renglones.value(0).datos.value(QStringLiteral("CVE_PEDIDO")),
              QStringLiteral("2"));
    web->confirmaEntrega(QStringLiteral("ana"), next->numero);
    // With nothing waiting the result is no package at all, not a package without rows.
    EXPECT_FALSE(web->paqueteEntrante(QStringLiteral("ana")));
    EXPECT_EQ(web->espera(QStringLiteral("ana")).pedidos, 0);
}

TEST_F(WebStoreTest, PublishingReplacesRemovesAndEmptiesByMovement) {
    web->conecta(QStringLiteral("ana"), Bloque());
    web->publica(QStringLiteral("ana"),
                 {Renglon{QStringLiteral("PRODUCTOS"), QStringLiteral("P1"), QStringLiteral("+"),
                          bloque({{"DESCRIP_CORT", "Uno"}})},
                  Renglon{QStringLiteral("PRODUCTOS"), QStringLiteral("P2"), QStringLiteral("+"),
                          bloque({{"DESCRIP_CORT", "Dos"}})}},
                 false);
    // The second package relies on the first: '*' replaces the fields of P1, and '-' takes away
    // P2, whose row carries no fields.
    web->publica(
        QStringLiteral("ana"),
        {Renglon{QStringLiteral("PRODUCTOS"), QStringLiteral("P1"), QStringLiteral("*"),
                 bloque({{"DESCRIP_CORT", "Uno bis"}})},
         Renglon{QStringLiteral("PRODUCTOS"), QStringLiteral("P2"), QStringLiteral("-"), Bloque()}},
        false);
    EXPECT_EQ(
        web->catalogo(QStringLiteral("ana"), QStringLiteral("PRODUCTOS"), QStringLiteral("P1"))
            ->value(QStringLiteral("DESCRIP_CORT")),
        QStringLiteral("Uno bis"));
    EXPECT_FALSE(
        web->catalogo(QStringLiteral("ana"), QStringLiteral("PRODUCTOS"), QStringLiteral("P2")));
    // The number counts publish calls, not rows: two calls with two rows each give 2, and the
    // second file is named after it.
    EXPECT_EQ(web->paquetesPublicados(QStringLiteral("ana")), 2);
    EXPECT_TRUE(std::filesystem::exists(dir / "sitios" / "ana" / "paquete-000002.txt"));
    // An empty row list is valid together with the restart flag: the catalogue is emptied and
    // nothing is put in its place.
    web->publica(QStringLiteral("ana"), {}, true);
    EXPECT_EQ(web->renglonesCatalogo(QStringLiteral("ana")), 0);
}

// '!' empties the table on the web before the rows after it: a product the store no
// longer has leaves the catalogue when the whole table is sent, and the '!' row itself
// is no catalogue row.
TEST_F(WebStoreTest, AnEmptyingRowRemovesTheTablesOlderRowsAndAddsNone) {
    web->conecta(QStringLiteral("ana"), Bloque());
    web->publica(QStringLiteral("ana"),
                 {Renglon{QStringLiteral("PRODUCTOS"), QStringLiteral("P1"), QStringLiteral("+"),
                          bloque({{"DESCRIP_CORT", "Uno"}})},
                  Renglon{QStringLiteral("PRODUCTOS"), QStringLiteral("VIEJO"), QStringLiteral("+"),
                          bloque({{"DESCRIP_CORT", "Viejo"}})},
                  Renglon{QStringLiteral("CATEGORIAS"), QStringLiteral("1"), QStringLiteral("+"),
                          bloque({{"NOMBRE", "Tazas"}})}},
                 false);
    // The order inside the package matters. The emptying row comes first, so P1 is removed and
    // then added again; if it came last, P1 would be gone too.
    web->publica(QStringLiteral("ana"),
                 {Renglon{QStringLiteral("PRODUCTOS"), QString(), QStringLiteral("!"), Bloque()},
                  Renglon{QStringLiteral("PRODUCTOS"), QStringLiteral("P1"), QStringLiteral("+"),
                          bloque({{"DESCRIP_CORT", "Uno bis"}})}},
                 false);
    EXPECT_FALSE(
        web->catalogo(QStringLiteral("ana"), QStringLiteral("PRODUCTOS"), QStringLiteral("VIEJO")));
    EXPECT_FALSE(web->catalogo(QStringLiteral("ana"), QStringLiteral("PRODUCTOS"), QString()));
    EXPECT_EQ(
        web->catalogo(QStringLiteral("ana"), QStringLiteral("PRODUCTOS"), QStringLiteral("P1"))
            ->value(QStringLiteral("DESCRIP_CORT")),
        QStringLiteral("Uno bis"));
    // The emptying row names PRODUCTOS, so the row in CATEGORIAS survives.
    EXPECT_TRUE(
        web->catalogo(QStringLiteral("ana"), QStringLiteral("CATEGORIAS"), QStringLiteral("1")));
    // Three rows were published at first; VIEJO is gone and P1 is back, which with the category
    // makes 2.
    EXPECT_EQ(web->renglonesCatalogo(QStringLiteral("ana")), 2);
}

// The catalogue is taken from the package files: packages published by one opening of
// the web store, one after the other, reach a reader that opens it afresh, in their
// order, with keys and texts that need escaping as they were.
TEST_F(WebStoreTest, PublishedPackagesReachTheCatalogueInTheirOrderWhoeverReadsIt) {
    web->conecta(QStringLiteral("ana"), Bloque());
    // A bare line feed in the key would split its "#clave=" line in the package file, and a bare
    // backslash could be read as the start of an escape. Both must be encoded on writing and
    // restored on reading.
    const QString clave = QStringLiteral("A\\B\nC");
    web->publica(
        QStringLiteral("ana"),
        {Renglon{QStringLiteral("PRODUCTOS"), clave, QStringLiteral("+"),
                 bloque({{"DESCRIP_CORT", "Uno\\\r\ndos"}})},
         Renglon{QStringLiteral("PRODUCTOS"), QStringLiteral("P2"), QStringLiteral("+"), Bloque()}},
        false);
    // P2 is added, removed and added again over three packages. Only the right order ends with
    // "Dos": were the removal applied last, P2 would be missing.
    web->publica(
        QStringLiteral("ana"),
        {Renglon{QStringLiteral("PRODUCTOS"), QStringLiteral("P2"), QStringLiteral("-"), Bloque()}},
        false);
    web->publica(QStringLiteral("ana"),
                 {Renglon{QStringLiteral("PRODUCTOS"), QStringLiteral("P2"), QStringLiteral("*"),
                          bloque({{"DESCRIP_CORT", "Dos"}})}},
                 false);
    // Nothing has read the catalogue so far, so the packages are still pending when this store
    // closes, and the next opening has to take them in from their files.
    web.reset();
    WebStore lector(q(dir.path()));
    EXPECT_EQ(lector.catalogo(QStringLiteral("ana"), QStringLiteral("PRODUCTOS"), clave)
                  ->value(QStringLiteral("DESCRIP_CORT")),
              QStringLiteral("Uno\\\r\ndos"));
    EXPECT_EQ(
        lector.catalogo(QStringLiteral("ana"), QStringLiteral("PRODUCTOS"), QStringLiteral("P2"))
            ->value(QStringLiteral("DESCRIP_CORT")),
        QStringLiteral("Dos"));
    EXPECT_EQ(lector.renglonesCatalogo(QStringLiteral("ana")), 2);
    // Taken in once: reading again changes nothing.
    EXPECT_EQ(lector.renglonesCatalogo(QStringLiteral("ana")), 2);
}

TEST_F(WebStoreTest, APublishedPackageFileHoldsEachRowsHeadThenItsEncodedFields) {
    web->conecta(QStringLiteral("ana"), Bloque());
    web->publica(QStringLiteral("ana"),
                 {Renglon{QStringLiteral("PRODUCTOS"), QStringLiteral("P1"), QStringLiteral("+"),
                          bloque({{"DESCRIP_CORT", "Uno\ndos"}, {"PRECIO", "1.5000"}})},
                  Renglon{QStringLiteral("PRODUCTOS"), QStringLiteral("P2"), QStringLiteral("-"),
                          bloque({{"CVE_PRODUCTO", "P2"}})}},
                 false);
    // The whole file is compared, so the order of the head lines, the CR LF endings and the empty
    // line after each row are all fixed. The line break inside a value appears as an escape, and a
    // removal still carries the fields it was given.
    EXPECT_EQ(sa::test::readFile(dir / "sitios" / "ana" / "paquete-000001.txt"),
              "#tabla=PRODUCTOS\r\n#clave=P1\r\n#movimiento=+\r\n"
              "DESCRIP_CORT=Uno\\ndos\r\nPRECIO=1.5000\r\n\r\n"
              "#tabla=PRODUCTOS\r\n#clave=P2\r\n#movimiento=-\r\n"
              "CVE_PRODUCTO=P2\r\n\r\n");
    // Rows already encoded are published alike.
    web->publicaCodificados(
        QStringLiteral("ana"),
        {RenglonCodificado{QStringLiteral("PRODUCTOS"), QStringLiteral("P3"), QStringLiteral("*"),
                           QStringLiteral("DESCRIP_CORT=Tres\r\n")}},
        false);
    // The encoded fields appear exactly as passed in. The file is number 2 because both ways of
    // publishing share one numbering.
    EXPECT_EQ(sa::test::readFile(dir / "sitios" / "ana" / "paquete-000002.txt"),
              "#tabla=PRODUCTOS\r\n#clave=P3\r\n#movimiento=*\r\nDESCRIP_CORT=Tres\r\n\r\n");
    EXPECT_EQ(
        web->catalogo(QStringLiteral("ana"), QStringLiteral("PRODUCTOS"), QStringLiteral("P1"))
            ->value(QStringLiteral("DESCRIP_CORT")),
        QStringLiteral("Uno\ndos"));
    EXPECT_EQ(
        web->catalogo(QStringLiteral("ana"), QStringLiteral("PRODUCTOS"), QStringLiteral("P3"))
            ->value(QStringLiteral("DESCRIP_CORT")),
        QStringLiteral("Tres"));
    // P1 and P3 remain. P2 came only as a removal, and removing a row that is not there does no
    // harm.
    EXPECT_EQ(web->renglonesCatalogo(QStringLiteral("ana")), 2);
}

TEST_F(WebStoreTest, APasswordChangedOnTheWebTakesEffectWhenHandedOut) {
    web->ponMarca(QStringLiteral("ana"), QStringLiteral("contrasena_nueva"),
                  QStringLiteral("otra22"));
    web->ponMarca(QStringLiteral("ana"), QStringLiteral("rfc_nuevo"), QStringLiteral("1"));
    // Setting the marker alone changes nothing yet: the old password stays in force until the
    // marker is handed out.
    EXPECT_TRUE(web->contrasenaCorrecta(QStringLiteral("ana"), QStringLiteral("secreta1")));
    // Asking for one marker clears that one and leaves rfc_nuevo waiting for the next call. Taking
    // this marker is also what puts the new password in force.
    Bloque m = web->tomaMarcas(QStringLiteral("ana"), QStringLiteral("contrasena_nueva"));
    EXPECT_EQ(m.text(), QStringLiteral("contrasena_nueva=otra22\r\n"));
    EXPECT_TRUE(web->contrasenaCorrecta(QStringLiteral("ana"), QStringLiteral("otra22")));
    // Without a name, what is still waiting is handed out; the password marker, already taken,
    // must not come back.
    EXPECT_EQ(web->tomaMarcas(QStringLiteral("ana")).text(), QStringLiteral("rfc_nuevo=1\r\n"));
    EXPECT_TRUE(web->marcas(QStringLiteral("ana")).isEmpty());
}

TEST_F(WebStoreTest, APackageCarriesWholeOrdersUpToItsLimitTheOldestFirst) {
    // With a limit of 25 this places 27 orders, so the first package holds 25 orders in 75 rows
    // and the second holds 2 orders in 6 rows.
    for (int i = 0; i < kPedidosPorPaquete + 2; ++i)
        web->colocaPedido(QStringLiteral("ana"), pedido("10.00"));
    std::optional<PaqueteEntrante> first = web->paqueteEntrante(QStringLiteral("ana"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->renglones.size(), 3 * kPedidosPorPaquete);
    EXPECT_EQ(first->renglones.front().datos.value(QStringLiteral("CVE_PEDIDO")),
              QStringLiteral("1"));
    web->confirmaEntrega(QStringLiteral("ana"), first->numero);
    std::optional<PaqueteEntrante> second = web->paqueteEntrante(QStringLiteral("ana"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->renglones.size(), 6);
    // The expected 27 also guards against sorting the keys as text. In that order 10 comes before
    // 2, the first 25 keys would end at 7, and the second package would hold orders 8 and 9.
    EXPECT_EQ(second->renglones.back().datos.value(QStringLiteral("CVE_PEDIDO")),
              QStringLiteral("27"));
}

TEST_F(WebStoreTest, ConfirmingAndTakingTheNextHandsOutEachPackageOnce) {
    // One order more than fits, 26 in all, so the second package holds a single order of three
    // rows.
    for (int i = 0; i < kPedidosPorPaquete + 1; ++i)
        web->colocaPedido(QStringLiteral("ana"), pedido("10.00"));
    std::optional<PaqueteEntrante> first = web->paqueteEntrante(QStringLiteral("ana"));
    ASSERT_TRUE(first);
    std::optional<PaqueteEntrante> second =
        web->confirmaYSigue(QStringLiteral("ana"), first->numero);
    ASSERT_TRUE(second);
    EXPECT_NE(second->numero, first->numero);
    EXPECT_EQ(second->renglones.size(), 3);
    // Not confirmed yet: the same package again.
    std::optional<PaqueteEntrante> again = web->paqueteEntrante(QStringLiteral("ana"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->numero, second->numero);
    // Confirming the last package succeeds although nothing follows: the empty result means that
    // no more orders wait, not that the confirmation failed.
    EXPECT_FALSE(web->confirmaYSigue(QStringLiteral("ana"), second->numero));
    EXPECT_FALSE(web->paqueteEntrante(QStringLiteral("ana")));
    EXPECT_EQ(web->espera(QStringLiteral("ana")).pedidos, 0);
}

// Keys are names: the affiliate's folder of published packages is named after its
// key, so a key that is a path would put the package outside the sites.
TEST_F(WebStoreTest, AKeyThatIsNoPlainNameIsRefusedAndNothingLandsOutsideTheSites) {
    for (const char* mala :
         {"../../fuera", "..", ".", "a/b", "/raiz", "a\\b", "dos\nlineas", " ", ""}) {
        // Names the key in the output when a check in this loop fails, since the same lines run
        // for each one.
        SCOPED_TRACE(mala);
        const QString clave = QString::fromUtf8(mala);
        EXPECT_FALSE(WebStore::claveValida(clave));
        EXPECT_THROW(web->altaAfiliado(clave, QStringLiteral("secreta1"), Bloque()), WebStoreError);
        EXPECT_FALSE(web->existeAfiliado(clave));
    }
    // Dots are refused only when they make up the whole name, as in "." and "..", so "a..b"
    // passes. Hyphens, underscores, digits and letters beyond ASCII are accepted as well.
    for (const char* buena : {"ana", "otra-clave", "a..b", "ñandú_2"})
        EXPECT_TRUE(WebStore::claveValida(QString::fromUtf8(buena))) << buena;

    // An affiliate that an earlier version let in under such a key publishes nothing.
    {
        // altaAfiliado refuses such a key, so the row is written straight into the table through a
        // second session. The block closes that session before the store under test goes on.
        sa::tabledb::Session sesion(QStringLiteral("Vieja"));
        sa::tabledb::Database db(sesion, q(dir.path()));
        sa::tabledb::Query alta(db, QStringLiteral("INSERT INTO AFILIADOS (CLAVE, SAL, HASH, "
                                                   "PUERTO, DIR_VIRTUAL, CONTADOR) VALUES "
                                                   "('../../fuera', 'x', 'x', 11001, "
                                                   "'/../../fuera', 0)"));
        alta.exec();
    }
    // Makes sure the store sees the row; otherwise the calls below could throw merely because the
    // affiliate is unknown, and would prove nothing about the key.
    ASSERT_TRUE(web->existeAfiliado(QStringLiteral("../../fuera")));
    Renglon r{QStringLiteral("PRODUCTOS"), QStringLiteral("P1"), QStringLiteral("+"),
              bloque({{"CVE_PRODUCTO", "P1"}})};
    EXPECT_THROW(web->publica(QStringLiteral("../../fuera"), {r}, false), WebStoreError);
    EXPECT_THROW(web->conecta(QStringLiteral("../../fuera"), Bloque()), WebStoreError);
    // The refusal has to come before the package is recorded, or a record would stay behind with
    // no file to take into the catalogue.
    EXPECT_EQ(web->paquetesPublicados(QStringLiteral("../../fuera")), 0);
    // Where the key would lead: from the sites folder, the first ".." reaches the web store's
    // folder and the second its parent, where "fuera" would appear.
    const std::filesystem::path fuera = dir.path().parent_path() / "fuera";
    EXPECT_FALSE(std::filesystem::exists(fuera)) << fuera;
    EXPECT_TRUE(std::filesystem::is_empty(dir / "sitios"));
}
