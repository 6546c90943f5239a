#include "TransmisionFixture.h"

#include "webstore/Bloque.h"
#include "websynclib/Transmision.h"

#include "changelog/MBitacora.h"
#include "testsupport/ChildProcess.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <tuple>

#include <dlfcn.h>
#include <sys/stat.h>

using namespace websync_test;
using sa::webstore::Bloque;
namespace fs = std::filesystem;

namespace {

// `path` relative to the current folder.
std::string relativePath(const std::filesystem::path& path) {
    return std::filesystem::relative(path).string();
}

Bloque parse(const std::string& text) {
    return Bloque::parse(QString::fromStdString(text));
}

}  // namespace

TEST_F(TransmisionTest, AReceivedWebOrderArrivesPendingWithItsLinesPaymentAndVisitor) {
    const QString pedido = placeOrder();
    std::string reply;
    ASSERT_EQ(recibe(reply), WS_OK) << reply;
    EXPECT_EQ(reply, "conpaquete");
    const std::string k = pedido.toStdString();
    EXPECT_EQ(value("PEDIDOS", "CVE_PEDIDO", k.c_str(), "CVE_ESTATUS"), "1");
    EXPECT_EQ(value("PEDIDOS", "CVE_PEDIDO", k.c_str(), "TOTAL"), "290");
    EXPECT_EQ(value("PEDIDOS", "CVE_PEDIDO", k.c_str(), "OBSERVACIONES"),
              "Entregar por la tarde\r\ntocar el timbre");
    EXPECT_EQ(value("PEDIDOS", "CVE_PEDIDO", k.c_str(), "FECHA_ELAB"), "2026-12-01");
    EXPECT_EQ(count("PARTIDAS"), 2);
    EXPECT_EQ(value("PAGOS", "CVE_PEDIDO", k.c_str(), "MONTO"), "290");
    EXPECT_EQ(value("VISITANTES", "CVE_VISITANTE", "V0001", "NOMBRE"), "Lucía Peña");
    EXPECT_EQ(web->espera(QLatin1String(kClave)).pedidos, 0);
}

TEST_F(TransmisionTest, OneReceptionBringsEveryPackageThatWaits) {
    VentanaDePrueba ventana;
    WsVentanaProgreso registro = ventana.registro();
    AsignaMemoDll(&registro);
    for (int i = 0; i <= sa::webstore::kPedidosPorPaquete; ++i)
        placeOrder(QStringLiteral("V%1").arg(i, 4, 10, QLatin1Char('0')).toUtf8().constData());
    std::string reply;
    ASSERT_EQ(recibe(reply), WS_OK) << reply;
    EXPECT_EQ(count("PEDIDOS"), sa::webstore::kPedidosPorPaquete + 1);
    const auto paquetes =
        std::count_if(ventana.memo.begin(), ventana.memo.end(),
                      [](const std::string& l) { return l.rfind("Paquete ", 0) == 0; });
    EXPECT_EQ(paquetes, 2);
}

TEST_F(TransmisionTest, NothingWaitingAnswersAnEmptyBlock) {
    std::string reply = "x";
    EXPECT_EQ(recibe(reply), WS_OK);
    EXPECT_EQ(reply, "");
}

TEST_F(TransmisionTest, AnOrderReceivedTwiceArrivesOnce) {
    placeOrder();
    std::string reply;
    ASSERT_EQ(recibe(reply), WS_OK);
    ASSERT_EQ(recibe(reply), WS_OK);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(count("PEDIDOS"), 1);
    EXPECT_EQ(count("PARTIDAS"), 2);
    EXPECT_EQ(count("PAGOS"), 1);
}

// A web order with the given lines (product, quantity, unit price), no visitor.
static QString placeOrderWithLines(
    sa::webstore::WebStore& web,
    const std::vector<std::tuple<const char*, const char*, const char*>>& lines,
    const char* fecha = "2026-12-01") {
    sa::webstore::PedidoWeb p;
    p.encabezado.set(QStringLiteral("CVE_VISITANTE"), QStringLiteral("V0001"));
    p.encabezado.set(QStringLiteral("FECHA_ELAB"), QLatin1String(fecha));
    p.encabezado.set(QStringLiteral("TOTAL"), QStringLiteral("300.00"));
    for (const auto& [producto, cantidad, costo] : lines) {
        Bloque l;
        l.set(QStringLiteral("CVE_PRODUCTO"), QLatin1String(producto));
        l.set(QStringLiteral("CANTIDAD"), QLatin1String(cantidad));
        l.set(QStringLiteral("COSTO"), QLatin1String(costo));
        p.partidas << l;
    }
    return web.colocaPedido(QLatin1String(kClave), p);
}

// An order the store holds already under the number a new web order takes (an order
// translated from an older version keeps its number, a new affiliate's start from 1):
// the web order is never written over it nor confirmed, stays waiting on the web store
// and the reply names it; the other orders arrive; once the store's order is gone, the
// web order arrives whole.
TEST_F(TransmisionTest, AWebOrderWhoseNumberTheStoreHoldsForAnotherOrderStaysWaitingAndIsNamed) {
    {
        sa::tabledb::Table pedidos(*db, QStringLiteral("PEDIDOS"));
        pedidos.open();
        pedidos.append();
        pedidos.setValue(QStringLiteral("CVE_PEDIDO"), QStringLiteral("1"));
        pedidos.setValue(QStringLiteral("FECHA_ELAB"), QDate(2019, 3, 4));
        pedidos.setValue(QStringLiteral("CVE_ESTATUS"), 3);
        pedidos.post();
        sa::tabledb::Table partidas(*db, QStringLiteral("PARTIDAS"));
        partidas.open();
        partidas.append();
        partidas.setValue(QStringLiteral("CVE_PEDIDO"), QStringLiteral("1"));
        partidas.setValue(QStringLiteral("CVE_PRODUCTO"), QStringLiteral("VIEJO"));
        partidas.setValue(QStringLiteral("CANTIDAD"), 7);
        partidas.post();
    }
    ASSERT_EQ(placeOrder("V0001"), QStringLiteral("1"));
    ASSERT_EQ(placeOrder("V0002"), QStringLiteral("2"));
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        std::string reply;
        ASSERT_EQ(recibe(reply), WS_OK) << reply;
        const QStringList lineas = QString::fromStdString(reply).split(QStringLiteral("\r\n"));
        EXPECT_EQ(lineas.value(0), QStringLiteral("conpaquete"));
        EXPECT_EQ(parse(reply).value(QStringLiteral("pedidos_rechazados")),
                  QStringLiteral("El pedido 1 de la tienda virtual no se recibió: la tienda ya "
                                 "tiene otro pedido con ese número. Sigue esperando en la tienda "
                                 "virtual y se recibirá cuando el pedido 1 de la tienda se "
                                 "elimine en el Administrador de pedidos."));
        EXPECT_EQ(value("PEDIDOS", "CVE_PEDIDO", "1", "CVE_ESTATUS"), "3");
        EXPECT_EQ(value("PARTIDAS", "CVE_PEDIDO", "1", "CVE_PRODUCTO"), "VIEJO");
        EXPECT_EQ(count("PEDIDOS"), 2);
        EXPECT_EQ(count("PARTIDAS"), 3);  // the store's one and the two of order 2
        EXPECT_EQ(web->espera(QLatin1String(kClave)).pedidos, 1);
    }
    for (const char* t : {"PEDIDOS", "PARTIDAS"})
        sa::tabledb::Query(
            *db, QStringLiteral("DELETE FROM %1 WHERE CVE_PEDIDO = '1'").arg(QLatin1String(t)))
            .exec();
    std::string reply;
    ASSERT_EQ(recibe(reply), WS_OK) << reply;
    EXPECT_EQ(reply, "conpaquete");
    EXPECT_EQ(value("PEDIDOS", "CVE_PEDIDO", "1", "FECHA_ELAB"), "2026-12-01");
    EXPECT_EQ(count("PARTIDAS"), 4);
    EXPECT_EQ(count("PAGOS"), 2);
    EXPECT_EQ(web->espera(QLatin1String(kClave)).pedidos, 0);
}

// Two lines of one product in a web order: differing only in quantity they arrive as
// one line with both quantities; at different prices the order cannot be one line per
// product without changing its amounts, so it stays waiting and the reply says why.
TEST_F(TransmisionTest, TwoLinesOfOneProductArriveAsOneLineOrTheOrderStaysWaiting) {
    placeOrderWithLines(*web, {{"P1", "1", "100.00"}, {"P2", "1", "50.00"}, {"P1", "2", "100.00"}});
    std::string reply;
    ASSERT_EQ(recibe(reply), WS_OK) << reply;
    EXPECT_EQ(reply, "conpaquete");
    EXPECT_EQ(count("PARTIDAS"), 2);
    sa::tabledb::Query q(*db,
                         QStringLiteral("SELECT CANTIDAD FROM PARTIDAS WHERE CVE_PRODUCTO = 'P1'"));
    q.open();
    EXPECT_EQ(q.field(0).asFloat(), 3.0);
    q.close();

    const QString otro =
        placeOrderWithLines(*web, {{"P1", "1", "100.00"}, {"P1", "2", "90.00"}}, "2026-12-02");
    ASSERT_EQ(recibe(reply), WS_OK) << reply;
    EXPECT_EQ(parse(reply).value(QStringLiteral("pedidos_rechazados")),
              QStringLiteral("El pedido %1 de la tienda virtual no se recibió: trae dos partidas "
                             "del producto P1 con distinto precio, impuestos o descuentos. Sigue "
                             "esperando en la tienda virtual y se recibirá cuando se corrija en la "
                             "tienda virtual.")
                  .arg(otro));
    EXPECT_EQ(count("PEDIDOS"), 1);
    EXPECT_EQ(count("PARTIDAS"), 2);
    EXPECT_EQ(web->espera(QLatin1String(kClave)).pedidos, 1);
}

// Web orders under numbers the store holds, at every reception: the same order delivered
// again (the same buyer's, with its date, amounts and lines) is confirmed and written
// nowhere; another buyer's order, or one of other contents, is handed back and named,
// stays waiting on the web store and writes nothing, not even its visitor, whose data
// the store corrected; orders behind more handed-back orders than a package holds
// still arrive.
TEST_F(TransmisionTest, WebOrdersUnderNumbersTheStoreHoldsArriveOnlyAsTheSameBuyersOrder) {
    constexpr int kMuchos = sa::webstore::kPedidosPorPaquete + 1;
    struct Case {
        const char* nombre;
        int pedidos;            // the store's orders 1..n, and web orders 1..n of V0001
        const char* comprador;  // the visitor of the store's orders
        bool mismoContenido;    // the store's orders have the web orders' date, amounts, lines
        bool pedidoNuevo;       // one more web order, of V0100, under a number the store lacks
        long long esperan;      // web orders still waiting after each reception
        qsizetype nombrados;    // orders the reply names one by one
    };
    const Case cases[] = {
        {"same buyer and contents", 1, "V0001", true, false, 0, 0},
        {"another buyer", 1, "V0777", true, false, 1, 1},
        {"other contents", 1, "V0001", false, false, 1, 1},
        {"more handed back than a package holds", kMuchos, "V0001", false, true, kMuchos, 5},
    };
    int vez = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        for (const char* t : {"PEDIDOS", "PARTIDAS", "PAGOS", "VISITANTES"})
            sa::tabledb::Query(*db, QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))).exec();
        // A web store of its own for each case.
        const std::filesystem::path carpetaWeb = dir / ("web-" + std::to_string(++vez));
        sa::webstore::WebStore::crea(qpath(carpetaWeb));
        web = std::make_unique<sa::webstore::WebStore>(qpath(carpetaWeb));
        web->altaAfiliado(QLatin1String(kClave), QLatin1String(kContrasena), {});
        web->conecta(QLatin1String(kClave), {});
        {
            sa::tabledb::Table visitantes(*db, QStringLiteral("VISITANTES"));
            visitantes.open();
            visitantes.append();
            visitantes.setValue(QStringLiteral("CVE_VISITANTE"), QStringLiteral("V0001"));
            visitantes.setValue(QStringLiteral("NOMBRE"), QStringLiteral("Lucía Peña Ruiz"));
            visitantes.post();
            sa::tabledb::Table pedidos(*db, QStringLiteral("PEDIDOS"));
            pedidos.open();
            sa::tabledb::Table partidas(*db, QStringLiteral("PARTIDAS"));
            partidas.open();
            for (int n = 1; n <= c.pedidos; ++n) {
                const QString numero = QString::number(n);
                pedidos.append();
                pedidos.setValue(QStringLiteral("CVE_PEDIDO"), numero);
                pedidos.setValue(QStringLiteral("CVE_VISITANTE"), QLatin1String(c.comprador));
                pedidos.setValue(QStringLiteral("CVE_ESTATUS"), 3);
                pedidos.setValue(QStringLiteral("FECHA_ELAB"),
                                 c.mismoContenido ? QDate(2026, 12, 1) : QDate(2019, 3, 4));
                pedidos.field(QStringLiteral("SUBTOTAL"))
                    .setCurrency(sa::tabledb::Currency::fromUnits(2500000));
                pedidos.field(QStringLiteral("TOTAL"))
                    .setCurrency(sa::tabledb::Currency::fromUnits(2900000));
                pedidos.post();
                for (const auto& [producto, cantidad] :
                     {std::pair{"P1", c.mismoContenido ? 2 : 7}, std::pair{"P2", 1}}) {
                    partidas.append();
                    partidas.setValue(QStringLiteral("CVE_PEDIDO"), numero);
                    partidas.setValue(QStringLiteral("CVE_PRODUCTO"), QLatin1String(producto));
                    partidas.setValue(QStringLiteral("CANTIDAD"), cantidad);
                    partidas.post();
                }
            }
        }
        // Each web order brings its visitor's data as the web store has it.
        for (int n = 1; n <= c.pedidos; ++n)
            ASSERT_EQ(placeOrder("V0001"), QString::number(n));
        const QString nuevo = c.pedidoNuevo ? placeOrder("V0100") : QString();
        for (int recepcion = 1; recepcion <= 2; ++recepcion) {
            SCOPED_TRACE(recepcion);
            std::string reply;
            ASSERT_EQ(recibe(reply, carpetaWeb.string()), WS_OK) << reply;
            EXPECT_EQ(web->espera(QLatin1String(kClave)).pedidos, c.esperan);
            EXPECT_EQ(count("PEDIDOS"), c.pedidos + (c.pedidoNuevo ? 1 : 0));
            EXPECT_EQ(value("PEDIDOS", "CVE_PEDIDO", "1", "CVE_VISITANTE"), c.comprador);
            EXPECT_EQ(value("PEDIDOS", "CVE_PEDIDO", "1", "CVE_ESTATUS"), "3");
            EXPECT_EQ(count("PARTIDAS"), 2 * (c.pedidos + (c.pedidoNuevo ? 1 : 0)));
            // The store's corrections of the visitor stay.
            EXPECT_EQ(value("VISITANTES", "CVE_VISITANTE", "V0001", "NOMBRE"), "Lucía Peña Ruiz");
            if (c.pedidoNuevo && recepcion == 1) {
                EXPECT_EQ(
                    value("PEDIDOS", "CVE_PEDIDO", nuevo.toStdString().c_str(), "CVE_VISITANTE"),
                    "V0100");
                EXPECT_EQ(value("VISITANTES", "CVE_VISITANTE", "V0100", "NOMBRE"), "Lucía Peña");
            }
            const QString rechazados = parse(reply).value(QStringLiteral("pedidos_rechazados"));
            EXPECT_EQ(rechazados.count(QStringLiteral("El pedido ")), c.nombrados)
                << rechazados.toStdString();
            if (c.nombrados > 0) {
                EXPECT_TRUE(rechazados.startsWith(
                    QStringLiteral("El pedido 1 de la tienda virtual no se recibió: ")))
                    << rechazados.toStdString();
            }
            if (c.esperan > c.nombrados) {
                EXPECT_TRUE(rechazados.endsWith(
                    QStringLiteral("Otros %1 pedidos de la tienda virtual tampoco se recibieron y "
                                   "siguen esperando; el registro de transmisión los nombra.")
                        .arg(c.esperan - c.nombrados)))
                    << rechazados.toStdString();
            }
        }
    }
}

// A station that dies at either write of a reception (the store's commit, the web
// store's confirmation) ends, after the next reception, with each order once.
TEST_F(TransmisionTest, AStationDyingAtEachWriteOfAReceptionKeepsEachOrderOnce) {
    struct Case {
        const char* punto;
        const char* nextReply;  // the package comes again only when it was not confirmed
    };
    for (const Case& c : {Case{"recepcion:tienda", "conpaquete"}, Case{"recepcion:web", ""}}) {
        SCOPED_TRACE(c.punto);
        for (const char* t : {"PEDIDOS", "PARTIDAS", "PAGOS"})
            sa::tabledb::Query(*db, QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))).exec();
        const QString pedido = placeOrder();
        sa::test::ChildProcess helper(WEBSYNC_CRASH_HELPER,
                                      {c.punto, "recibe", servidor(), tienda.string()});
        ASSERT_EQ(helper.wait(std::chrono::seconds(60)), 77);
        EXPECT_EQ(count("PEDIDOS"), 1);
        // A status the store gave the order meanwhile survives a second delivery.
        sa::tabledb::Query(*db, QStringLiteral("UPDATE PEDIDOS SET CVE_ESTATUS = 3")).exec();
        std::string reply;
        ASSERT_EQ(recibe(reply), WS_OK) << reply;
        EXPECT_EQ(reply, c.nextReply);
        EXPECT_EQ(count("PEDIDOS"), 1);
        EXPECT_EQ(count("PARTIDAS"), 2);
        EXPECT_EQ(count("PAGOS"), 1);
        EXPECT_EQ(value("PEDIDOS", "CVE_PEDIDO", pedido.toStdString().c_str(), "CVE_ESTATUS"), "3");
        ASSERT_EQ(recibe(reply), WS_OK);
        EXPECT_EQ(reply, "");
    }
}

// Two stations receiving the same store at once write each order once.
TEST_F(TransmisionTest, TwoStationsReceivingAtOnceWriteEachOrderOnce) {
    placeOrder("V0001");
    placeOrder("V0002");
    // The copies open their own connections: none of this process's may cross the fork.
    db.reset();
    web.reset();
    sa::test::runInChildren(2, [&](int) {
        std::string reply;
        if (recibe(reply) != WS_OK)
            throw std::runtime_error(reply);
    });
    db = std::make_unique<sa::tabledb::Database>(*session, qpath(tienda));
    EXPECT_EQ(count("PEDIDOS"), 2);
    EXPECT_EQ(count("PARTIDAS"), 4);
    EXPECT_EQ(count("PAGOS"), 2);
    EXPECT_EQ(count("VISITANTES"), 2);
}

TEST_F(TransmisionTest, AProductChangePackagedAndSentReachesTheCatalogueAndEmptiesTheChangeLog) {
    addProduct("P1", "Taza azul");
    ASSERT_EQ(count("BPRODUCTOS"), 1);
    std::string reply;
    ASSERT_EQ(arma(reply), WS_OK) << reply;
    EXPECT_EQ(reply, "");
    EXPECT_EQ(count("BPRODUCTOS"), 1);  // packaging alone clears nothing
    ASSERT_GE(transmite(reply), 1) << reply;
    EXPECT_EQ(parse(reply).value(QStringLiteral("error")), QString());
    std::optional<Bloque> publicado =
        web->catalogo(QLatin1String(kClave), QStringLiteral("PRODUCTOS"), QStringLiteral("P1"));
    ASSERT_TRUE(publicado);
    EXPECT_EQ(publicado->value(QStringLiteral("DESCRIP_CORT")), QStringLiteral("Taza azul"));
    EXPECT_EQ(publicado->value(QStringLiteral("PRECIO")), QStringLiteral("123.4500"));
    EXPECT_FALSE(publicado->contains(QStringLiteral("#bitacora")));
    EXPECT_EQ(count("BPRODUCTOS"), 0);
}

TEST_F(TransmisionTest, TextsWithBackslashesAndLineBreaksReachTheCatalogueAsTheyStand) {
    const char* const descripciones[] = {"Taza\\azul", "Taza\r\nazul", "Taza\\n azul\\"};
    for (const char* descripcion : descripciones) {
        SCOPED_TRACE(descripcion);
        addProduct("P1", descripcion, '*');
        std::string reply;
        ASSERT_EQ(arma(reply), WS_OK) << reply;
        ASSERT_GE(transmite(reply), 1) << reply;
        std::optional<Bloque> publicado =
            web->catalogo(QLatin1String(kClave), QStringLiteral("PRODUCTOS"), QStringLiteral("P1"));
        ASSERT_TRUE(publicado);
        EXPECT_EQ(publicado->value(QStringLiteral("DESCRIP_CORT")), QString::fromUtf8(descripcion));
        EXPECT_FALSE(publicado->contains(QStringLiteral("#clave")));
        EXPECT_EQ(count("BPRODUCTOS"), 0);
    }
}

TEST_F(TransmisionTest, ADeletedProductLeavesThePublishedCatalogue) {
    addProduct("P1", "Taza azul");
    std::string reply;
    ASSERT_EQ(arma(reply), WS_OK);
    ASSERT_GE(transmite(reply), 1);
    sa::tabledb::Query(*db, QStringLiteral("DELETE FROM PRODUCTOS")).exec();
    sa::changelog::TdtmBitacora log(*db);
    log.AbreBitacoras();
    log.RegistraProducto(QStringLiteral("P1"), '-', false);
    ASSERT_EQ(count("BPRODUCTOS"), 1);
    ASSERT_EQ(arma(reply), WS_OK);
    ASSERT_GE(transmite(reply), 1);
    EXPECT_FALSE(
        web->catalogo(QLatin1String(kClave), QStringLiteral("PRODUCTOS"), QStringLiteral("P1")));
    EXPECT_EQ(count("BPRODUCTOS"), 0);
}

// A row added, packaged, then deleted in the store before that package is sent: the
// package still publishes it, and the deletion must reach the web store with the next
// send, for every kind of log, whether the package carries the changes or everything.
TEST_F(TransmisionTest, ARowDeletedBetweenPackagingAndSendingLeavesTheWebStoreWithTheNextSend) {
    using Registra = std::function<void(sa::changelog::TdtmBitacora&, char)>;
    struct Case {
        const char* tabla;
        const char* bitacora;
        std::vector<std::pair<const char*, QVariant>> fila;
        const char* claveWeb;
        Registra registra;
    };
    using sa::changelog::TdtmBitacora;
    const std::vector<Case> cases = {
        {"PRODUCTOS",
         "BPRODUCTOS",
         {{"CVE_PRODUCTO", "P1"}, {"DESCRIP_CORT", "Taza"}},
         "P1",
         [](TdtmBitacora& l, char m) { l.RegistraProducto(QStringLiteral("P1"), m, false); }},
        {"CATRIAPROD",
         "BPRODUCTOS",
         {{"CVE_CATEGORIA", 1}, {"CVE_PRODUCTO", "P1"}},
         "1;P1",
         [](TdtmBitacora& l, char m) { l.RegistraProductoCategoria(1, QStringLiteral("P1"), m); }},
        {"CLIENTES",
         "BCLIENTES",
         {{"CVE_CLIENTE", "C1"}, {"NOMBRE", "Lucía"}},
         "C1",
         [](TdtmBitacora& l, char m) { l.RegistraCliente(QStringLiteral("C1"), m); }},
        {"CATEGORIAS",
         "BCATEGORIAS",
         {{"CVE_CATEGORIA", 5}, {"NOMBRE", "Cinco"}},
         "5",
         [](TdtmBitacora& l, char m) { l.RegistraCategoria(5, m, false); }},
        {"ENVIOS",
         "BENVIOS",
         {{"CVE_ZONA", "ZN"}, {"CVE_TFLETE", "TF1"}},
         "ZN;TF1",
         [](TdtmBitacora& l, char m) {
             l.RegistraEnvio(QStringLiteral("ZN"), QStringLiteral("TF1"), m);
         }},
        {"CCRUZADAS",
         "BCCRUZADAS",
         {{"CVE_PRODUCTO", "P1"}, {"CVE_SUBCATEGORIA", 1}, {"CVE_CATEGORIA", 2}},
         "P1;1;2",
         [](TdtmBitacora& l, char m) { l.RegistraCCruzada(QStringLiteral("P1"), 1, m, 2); }},
        {"PCRUZADOS",
         "BPCRUZADOS",
         {{"CVE_PRODUCTO", "P1"},
          {"CVE_SUBCATEGORIA", 1},
          {"CVE_PCATEGORIA", 2},
          {"CVE_PCRUZADO", "P2"}},
         "P1;1;2;P2",
         [](TdtmBitacora& l, char m) {
             l.RegistraPCruzado(QStringLiteral("P1"), 1, m, QStringLiteral("P2"), 2);
         }},
    };
    for (const bool todo : {false, true}) {
        SCOPED_TRACE(todo ? "sending everything" : "sending the changes");
        TdtmBitacora log(*db);
        log.AbreBitacoras();
        for (const Case& c : cases) {
            sa::tabledb::Table t(*db, QLatin1String(c.tabla));
            t.open();
            t.append();
            for (const auto& [campo, valor] : c.fila)
                t.setValue(QLatin1String(campo), valor);
            t.post();
            t.close();
            c.registra(log, '+');
        }
        std::string reply;
        ASSERT_EQ(arma(reply, todo ? "EnviarTodo=1\r\n" : ""), WS_OK) << reply;
        for (const Case& c : cases) {
            sa::tabledb::Query(*db, QStringLiteral("DELETE FROM %1").arg(QLatin1String(c.tabla)))
                .exec();
            c.registra(log, '-');
        }
        ASSERT_GE(transmite(reply, std::string(), todo ? "IniciaTienda=1\r\n" : ""), 1) << reply;
        // What the package carried is on the web store now.
        for (const Case& c : cases)
            ASSERT_TRUE(web->catalogo(QLatin1String(kClave), QLatin1String(c.tabla),
                                      QLatin1String(c.claveWeb)))
                << c.tabla;
        ASSERT_EQ(arma(reply), WS_OK) << reply;
        ASSERT_GE(transmite(reply), 0) << reply;
        for (const Case& c : cases) {
            EXPECT_FALSE(web->catalogo(QLatin1String(kClave), QLatin1String(c.tabla),
                                       QLatin1String(c.claveWeb)))
                << c.tabla;
            EXPECT_EQ(count(c.bitacora), 0) << c.tabla;
        }
    }
}

// A row the web store holds, deleted in the store, added again under the same key and
// deleted again, in every order of sends between: after the last send the web store
// holds the row exactly when the store does, with what the store's last addition
// wrote, whole, and the change log is empty. Steps: '+' adds the row (and logs it), '-'
// deletes it, 'S' packages the changes and sends them, 'P' sends prices only, 'A'
// packages the changes alone, 'T' sends the package built.
TEST_F(TransmisionTest, TheWebStoreHoldsARowDeletedAndAddedAgainExactlyWhenTheStoreDoes) {
    using sa::changelog::TdtmBitacora;
    struct Tipo {
        const char* tabla;
        const char* bitacora;
        QStringList campos;                      // the key fields, in the web store's order
        std::function<QVariantList(int)> clave;  // their values for scenario n
        const char* campo;                       // a field each addition fills anew, or none
        std::function<void(TdtmBitacora&, int, char)> registra;
    };
    const auto producto = [](int n) { return QStringLiteral("P%1").arg(n); };
    const std::vector<Tipo> tipos = {
        {"PRODUCTOS",
         "BPRODUCTOS",
         {QStringLiteral("CVE_PRODUCTO")},
         [&](int n) { return QVariantList{producto(n)}; },
         "DESCRIP_CORT",
         [&](TdtmBitacora& l, int n, char m) { l.RegistraProducto(producto(n), m, m == '+'); }},
        {"CATRIAPROD",
         "BPRODUCTOS",
         {QStringLiteral("CVE_CATEGORIA"), QStringLiteral("CVE_PRODUCTO")},
         [&](int n) {
             return QVariantList{3, producto(n)};
         },
         nullptr,
         [&](TdtmBitacora& l, int n, char m) { l.RegistraProductoCategoria(3, producto(n), m); }},
        {"CLIENTES",
         "BCLIENTES",
         {QStringLiteral("CVE_CLIENTE")},
         [](int n) { return QVariantList{QStringLiteral("C%1").arg(n)}; },
         "NOMBRE",
         [](TdtmBitacora& l, int n, char m) {
             l.RegistraCliente(QStringLiteral("C%1").arg(n), m);
         }},
        {"CATEGORIAS",
         "BCATEGORIAS",
         {QStringLiteral("CVE_CATEGORIA")},
         [](int n) { return QVariantList{100 + n}; },
         "NOMBRE",
         [](TdtmBitacora& l, int n, char m) { l.RegistraCategoria(100 + n, m, false); }},
        {"ENVIOS",
         "BENVIOS",
         {QStringLiteral("CVE_ZONA"), QStringLiteral("CVE_TFLETE")},
         [](int n) {
             return QVariantList{QStringLiteral("Z%1").arg(n), "TF1"};
         },
         "TEXTO",
         [](TdtmBitacora& l, int n, char m) {
             l.RegistraEnvio(QStringLiteral("Z%1").arg(n), QStringLiteral("TF1"), m);
         }},
        {"CCRUZADAS",
         "BCCRUZADAS",
         {QStringLiteral("CVE_PRODUCTO"), QStringLiteral("CVE_SUBCATEGORIA"),
          QStringLiteral("CVE_CATEGORIA")},
         [&](int n) {
             return QVariantList{producto(n), 1, 2};
         },
         nullptr,
         [&](TdtmBitacora& l, int n, char m) { l.RegistraCCruzada(producto(n), 1, m, 2); }},
        {"PCRUZADOS",
         "BPCRUZADOS",
         {QStringLiteral("CVE_PRODUCTO"), QStringLiteral("CVE_SUBCATEGORIA"),
          QStringLiteral("CVE_PCATEGORIA"), QStringLiteral("CVE_PCRUZADO")},
         [&](int n) {
             return QVariantList{producto(n), 1, 2, "P0"};
         },
         nullptr,
         [&](TdtmBitacora& l, int n, char m) {
             l.RegistraPCruzado(producto(n), 1, m, QStringLiteral("P0"), 2);
         }},
    };
    const char* const escenarios[] = {
        "+S-+-S",    // deleted again before the next send
        "+S-+S-S",   // the addition sent before the second deletion
        "+S-+A-TS",  // the addition packaged, deleted before that package is sent
        "+S-+P-S",   // a prices-only send between
        "+S-+S",     // added again and sent: the row of the new addition
        "+S-+-+S",   // added a third time
        "+A-+S",     // the first package never sent: the web store lacks the row
        "+A-+-S",   "+S-S+-S",
    };
    TdtmBitacora log(*db);
    log.AbreBitacoras();
    std::string reply;
    int n = 0;
    for (const char* escenario : escenarios) {
        ++n;
        SCOPED_TRACE(escenario);
        int vez = 0;  // the additions so far
        bool enTienda = false;
        for (const char* paso = escenario; *paso; ++paso) {
            switch (*paso) {
                case '+':
                case '-':
                    if (*paso == '+')
                        ++vez;
                    for (const Tipo& t : tipos) {
                        sa::tabledb::Table tabla(*db, QLatin1String(t.tabla));
                        tabla.open();
                        if (*paso == '+') {
                            tabla.append();
                            for (qsizetype i = 0; i < t.campos.size(); ++i)
                                tabla.setValue(t.campos[i], t.clave(n)[i]);
                            if (t.campo)
                                tabla.setValue(QLatin1String(t.campo),
                                               QStringLiteral("vez %1").arg(vez));
                            if (QLatin1String(t.tabla) == u"PRODUCTOS")
                                tabla.field(QStringLiteral("PRECIO"))
                                    .setCurrency(sa::tabledb::Currency::fromUnits(10000 * vez));
                            tabla.post();
                        } else {
                            ASSERT_TRUE(tabla.findKey(t.clave(n))) << t.tabla;
                            tabla.deleteRecord();
                        }
                        tabla.close();
                        t.registra(log, n, *paso);
                    }
                    enTienda = *paso == '+';
                    break;
                case 'S':
                    ASSERT_EQ(arma(reply), WS_OK) << reply;
                    ASSERT_GE(transmite(reply), 0) << reply;
                    break;
                case 'P':
                    ASSERT_EQ(arma(reply, "EnviarPrecios=1\r\n"), WS_OK) << reply;
                    ASSERT_GE(transmite(reply), 0) << reply;
                    break;
                case 'A':
                    ASSERT_EQ(arma(reply), WS_OK) << reply;
                    break;
                case 'T':
                    ASSERT_GE(transmite(reply), 0) << reply;
                    break;
            }
        }
        for (const Tipo& t : tipos) {
            QStringList claveWeb;
            for (const QVariant& v : t.clave(n))
                claveWeb << v.toString();
            const std::optional<Bloque> publicado =
                web->catalogo(QLatin1String(kClave), QLatin1String(t.tabla), claveWeb.join(u';'));
            EXPECT_EQ(publicado.has_value(), enTienda) << t.tabla;
            if (publicado && t.campo) {
                EXPECT_EQ(publicado->value(QLatin1String(t.campo)),
                          QStringLiteral("vez %1").arg(vez))
                    << t.tabla;
            }
            if (publicado && QLatin1String(t.tabla) == u"PRODUCTOS") {
                EXPECT_EQ(publicado->value(QStringLiteral("PRECIO")),
                          QStringLiteral("%1.0000").arg(vez))
                    << t.tabla;
            }
            EXPECT_EQ(count(t.bitacora), 0) << t.tabla;
        }
    }
}

namespace {

// What a test does at the library's named points (Transmision.h), in this process.
std::function<void(const char*)> g_enPunto;

void enPunto(const char* punto) {
    if (g_enPunto)
        g_enPunto(punto);
}

// Sets what the library does at its named points for the scope.
class AccionEnPuntos {
public:
    explicit AccionEnPuntos(std::function<void(const char*)> accion) {
        g_enPunto = std::move(accion);
        sa::websynclib::setPuntoDeEscritura(&enPunto);
    }
    ~AccionEnPuntos() {
        sa::websynclib::setPuntoDeEscritura(nullptr);
        g_enPunto = nullptr;
    }
    AccionEnPuntos(const AccionEnPuntos&) = delete;
    AccionEnPuntos& operator=(const AccionEnPuntos&) = delete;
};

}  // namespace

// Sending everything reads each table whole and publishes every row it holds. A product
// another station deletes right after that read (added before the package was begun, or
// while it was being built) has been published: the next send removes it from the web
// store, and the change log ends empty.
TEST_F(TransmisionTest, AProductDeletedWhileSendingEverythingReadsItLeavesTheWebStoreNext) {
    struct Case {
        const char* nombre;
        bool anadidoAlArmar;  // added after the package's building began
    };
    for (const Case& c : {Case{"added before", false}, Case{"added while building", true}}) {
        SCOPED_TRACE(c.nombre);
        sa::tabledb::Query(*db, QStringLiteral("DELETE FROM PRODUCTOS")).exec();
        sa::tabledb::Query(*db, QStringLiteral("DELETE FROM BPRODUCTOS")).exec();
        if (!c.anadidoAlArmar)
            addProduct("P1", "Taza azul");
        bool anadido = false;
        bool borrado = false;
        std::string reply;
        {
            // The product log is the first one packaged.
            AccionEnPuntos accion([&](const char* punto) {
                if (std::strcmp(punto, "armado:altas") == 0 && c.anadidoAlArmar && !anadido) {
                    addProduct("P1", "Taza azul");
                    anadido = true;
                } else if (std::strcmp(punto, "armado:lectura") == 0 && !borrado) {
                    sa::tabledb::Query(*db, QStringLiteral("DELETE FROM PRODUCTOS")).exec();
                    sa::changelog::TdtmBitacora log(*db);
                    log.AbreBitacoras();
                    log.RegistraProducto(QStringLiteral("P1"), '-', false);
                    borrado = true;
                }
            });
            ASSERT_EQ(arma(reply, "EnviarTodo=1\r\n"), WS_OK) << reply;
        }
        ASSERT_TRUE(borrado);
        ASSERT_GE(transmite(reply, std::string(), "IniciaTienda=1\r\n"), 1) << reply;
        // The package carried it.
        ASSERT_TRUE(web->catalogo(QLatin1String(kClave), QStringLiteral("PRODUCTOS"),
                                  QStringLiteral("P1")));
        ASSERT_EQ(arma(reply), WS_OK) << reply;
        ASSERT_GE(transmite(reply), 0) << reply;
        EXPECT_FALSE(web->catalogo(QLatin1String(kClave), QStringLiteral("PRODUCTOS"),
                                   QStringLiteral("P1")));
        EXPECT_EQ(count("BPRODUCTOS"), 0);
    }
}

// A row added and deleted before any package still leaves nothing to send.
TEST_F(TransmisionTest, ARowAddedAndDeletedBeforePackagingSendsNothing) {
    addProduct("P1", "Taza azul");
    sa::tabledb::Query(*db, QStringLiteral("DELETE FROM PRODUCTOS")).exec();
    sa::changelog::TdtmBitacora log(*db);
    log.AbreBitacoras();
    log.RegistraProducto(QStringLiteral("P1"), '-', false);
    EXPECT_EQ(count("BPRODUCTOS"), 0);
    std::string reply;
    ASSERT_EQ(arma(reply), WS_OK) << reply;
    EXPECT_EQ(transmite(reply), 0) << reply;
}

// A short change log is packaged row by row, a long one from one read of each table:
// both must carry the same rows.
class LongChangeLog : public TransmisionTest, public testing::WithParamInterface<int> {};

TEST_P(LongChangeLog, CarriesEveryChangedRowAndRemovesTheRowsDeletedSince) {
    const int productos = GetParam();
    const auto clave = [](int i) { return QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')); };
    for (int i = 0; i < productos; ++i)
        addProduct(clave(i).toUtf8().constData(), "Taza azul");
    std::string reply;
    ASSERT_EQ(arma(reply), WS_OK) << reply;
    ASSERT_GE(transmite(reply), productos) << reply;
    ASSERT_TRUE(
        web->catalogo(QLatin1String(kClave), QStringLiteral("PRODUCTOS"), QStringLiteral("P000")));

    // Changed again; P000 deleted without its own entry saying so; P001 placed in a
    // category.
    for (int i = 0; i < productos; ++i)
        addProduct(clave(i).toUtf8().constData(),
                   QStringLiteral("Taza %1").arg(i).toUtf8().constData());
    sa::tabledb::Query borra(*db, QStringLiteral("DELETE FROM PRODUCTOS WHERE CVE_PRODUCTO = :p"));
    borra.bind(QStringLiteral("p"), QStringLiteral("P000"));
    borra.exec();
    sa::tabledb::Table ubicaciones(*db, QStringLiteral("CATRIAPROD"));
    ubicaciones.open();
    ubicaciones.append();
    ubicaciones.setValue(QStringLiteral("CVE_CATEGORIA"), 1);
    ubicaciones.setValue(QStringLiteral("CVE_PRODUCTO"), QStringLiteral("P001"));
    ubicaciones.post();
    ubicaciones.close();
    sa::changelog::TdtmBitacora log(*db);
    log.AbreBitacoras();
    log.RegistraProductoCategoria(1, QStringLiteral("P001"), '+');
    ASSERT_EQ(arma(reply), WS_OK) << reply;
    ASSERT_GE(transmite(reply), productos) << reply;

    EXPECT_FALSE(
        web->catalogo(QLatin1String(kClave), QStringLiteral("PRODUCTOS"), QStringLiteral("P000")));
    for (int i = 1; i < productos; ++i) {
        std::optional<Bloque> p =
            web->catalogo(QLatin1String(kClave), QStringLiteral("PRODUCTOS"), clave(i));
        ASSERT_TRUE(p) << i;
        EXPECT_EQ(p->value(QStringLiteral("DESCRIP_CORT")), QStringLiteral("Taza %1").arg(i));
        EXPECT_EQ(p->value(QStringLiteral("PRECIO")), QStringLiteral("123.4500"));
    }
    EXPECT_TRUE(web->catalogo(QLatin1String(kClave), QStringLiteral("CATRIAPROD"),
                              QStringLiteral("1;P001")));
    EXPECT_EQ(count("BPRODUCTOS"), 0);
}

INSTANTIATE_TEST_SUITE_P(RowByRowAndWholeTable, LongChangeLog, testing::Values(3, 100));

TEST_F(TransmisionTest, ThePackageIsKeptInTheTransmissionTablesUntilSent) {
    addProduct("P1", "Taza azul");
    sa::test::writeFile(base / "storeadmin.ini", "[Inis]\n3=ENVIO.INI\n4=ENVIOIMAGENES.INI\n");
    sa::test::writeFile(tienda / "Envio.ini", "[Envio]\nImagenes=1\n");
    std::string reply;
    ASSERT_EQ(arma(reply), WS_OK) << reply;
    sa::tabledb::Session s(QStringLiteral("Lee"));
    sa::tabledb::Database envio(s, qpath(tienda / "Envio"));
    auto paquete = [&] {
        sa::tabledb::Query q(envio, QStringLiteral("SELECT NUM_PAQUETE, TIPO, ESTADO, REGISTROS, "
                                                   "ARCHIVO FROM PAQENVIO"));
        q.open();
        std::string row;
        for (int i = 0; i < 5; ++i)
            row += q.field(i).asString().toStdString() + "|";
        return std::to_string(q.recordCount()) + ":" + row;
    };
    EXPECT_EQ(paquete(), "1:1|C|A|2||");
    // The package's file: the rows as the web store takes them, then the log's marks.
    const std::filesystem::path archivo = tienda / "Envio" / "paquete-armado.txt";
    EXPECT_EQ(sa::test::readFile(archivo),
              "#tabla=PRODUCTOS\r\n#clave=P1\r\n#movimiento=+\r\n"
              "CVE_PRODUCTO=P1\r\nDESCRIP_CORT=Taza azul\r\nPRECIO=123.4500\r\n\r\n"
              "#tabla=INI\r\n#clave=ENVIO.INI\r\n#movimiento=*\r\n"
              "contenido=[Envio]\\nImagenes=1\\n\r\n\r\n"
              "#marcas\r\n"
              "#bitacora=BPRODUCTOS\r\n#k1=P1\r\n#k2=0\r\n#ultimaact=" +
                  value("BPRODUCTOS", "CVE_PRODUCTO", "P1", "ULTIMAACT") + "\r\n\r\n");
    ASSERT_EQ(transmite(reply), 2);
    EXPECT_EQ(paquete(), "1:1|C|E|2|paquete-000001.txt|");
    // Sent, the package keeps its record and lets go of its file.
    EXPECT_FALSE(std::filesystem::exists(archivo));
    EXPECT_EQ(
        web->catalogo(QLatin1String(kClave), QStringLiteral("INI"), QStringLiteral("ENVIO.INI"))
            ->value(QStringLiteral("contenido")),
        QStringLiteral("[Envio]\nImagenes=1\n"));
}

// An INI file that is there and cannot be read (a folder in its place: file permissions
// do not stop the superuser the tests may run as) fails the package instead of sending
// it as empty, or leaving it out: an INI file of the store, or the base folder's
// storeadmin.ini that names them. Nothing is built.
TEST_F(TransmisionTest, AnIniFileThatCannotBeReadFailsThePackage) {
    struct Case {
        const char* nombre;
        std::filesystem::path ilegible;
    };
    const Case cases[] = {
        {"an INI file of the store", tienda / "ENVIO.INI"},
        {"storeadmin.ini", base / "storeadmin.ini"},
    };
    addProduct("P1", "Taza azul");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        std::filesystem::remove_all(base / "storeadmin.ini");
        std::filesystem::remove_all(tienda / "ENVIO.INI");
        sa::test::writeFile(base / "storeadmin.ini", "[Inis]\n3=ENVIO.INI\n");
        sa::test::writeFile(tienda / "ENVIO.INI", "[Envio]\nImagenes=1\n");
        std::filesystem::remove(c.ilegible);
        std::filesystem::create_directories(c.ilegible);
        std::string reply;
        EXPECT_EQ(arma(reply), WS_FALLA);
        EXPECT_NE(reply.find("No se pudo leer el archivo " + c.ilegible.string()),
                  std::string::npos)
            << reply;
        EXPECT_EQ(transmite(reply), 0) << reply;
        EXPECT_EQ(count("BPRODUCTOS"), 1);
    }
}

TEST_F(TransmisionTest, AFailedSendKeepsTheChangeLog) {
    addProduct("P1", "Taza azul");
    std::string reply;
    ASSERT_EQ(arma(reply), WS_OK);
    EXPECT_EQ(transmite(reply, (dir / "sin-servidor").string()), WS_FALLA);
    EXPECT_NE(reply.find("No hay comunicación con el servidor"), std::string::npos) << reply;
    EXPECT_EQ(count("BPRODUCTOS"), 1);
    EXPECT_EQ(web->renglonesCatalogo(QLatin1String(kClave)), 0);
    // The next run sends it.
    ASSERT_EQ(arma(reply), WS_OK);
    ASSERT_GE(transmite(reply), 1);
    EXPECT_EQ(count("BPRODUCTOS"), 0);
    EXPECT_EQ(web->renglonesCatalogo(QLatin1String(kClave)), 1);
}

// A package built again replaces the unsent one, file and all; a package whose file is
// lost or damaged sends nothing and keeps the change log, and the next package carries
// everything.
TEST_F(TransmisionTest, ABuiltPackageLosingItsFileSendsNothingAndTheNextOneCarriesIt) {
    addProduct("P1", "Taza azul");
    std::string reply;
    ASSERT_EQ(arma(reply), WS_OK);
    addProduct("P2", "Plato");
    ASSERT_EQ(arma(reply), WS_OK);
    const std::filesystem::path envio = tienda / "Envio";
    const std::filesystem::path archivo = envio / "paquete-armado.txt";
    ASSERT_TRUE(std::filesystem::exists(archivo));
    EXPECT_NE(sa::test::readFile(archivo).find("#clave=P2"), std::string::npos);
    const auto armados = [&] {
        int n = 0;
        for (const auto& f : std::filesystem::directory_iterator(envio))
            n += f.path().filename().string().find("paquete-armado") != std::string::npos;
        return n;
    };
    EXPECT_EQ(armados(), 1);
    for (const char* dano : {"sin separador", ""}) {
        SCOPED_TRACE(dano);
        if (*dano)
            sa::test::writeFile(archivo, "#tabla=PRODUCTOS\r\n");
        else
            std::filesystem::remove(archivo);
        EXPECT_EQ(transmite(reply), WS_FALLA);
        EXPECT_NE(reply.find("paquete 1"), std::string::npos) << reply;
        EXPECT_EQ(count("BPRODUCTOS"), 2);
        EXPECT_EQ(web->renglonesCatalogo(QLatin1String(kClave)), 0);
    }
    ASSERT_EQ(arma(reply), WS_OK);
    ASSERT_EQ(transmite(reply), 2);
    EXPECT_EQ(count("BPRODUCTOS"), 0);
    EXPECT_EQ(web->renglonesCatalogo(QLatin1String(kClave)), 2);
    EXPECT_EQ(armados(), 0);
}

// The change log's marks of a package file bound its key list: a key mark beyond the
// key fields of its log (BPRODUCTOS has two) is a damaged package, wherever the block
// names its log, and nothing is published nor cleared. The file lies in the store's
// shared Envio folder; a mark "#k300000000" once sized a list of that many keys.
TEST_F(TransmisionTest, AKeyMarkBeyondItsLogsKeyFieldsIsADamagedPackage) {
    addProduct("P1", "Taza azul");
    std::string reply;
    ASSERT_EQ(arma(reply), WS_OK);
    const std::filesystem::path archivo = tienda / "Envio" / "paquete-armado.txt";
    const std::string armado = sa::test::readFile(archivo);
    const std::size_t marcas = armado.find("#marcas\r\n");
    ASSERT_NE(marcas, std::string::npos);
    const std::string filas = armado.substr(0, marcas + 9);
    for (const char* dano : {"#bitacora=BPRODUCTOS\r\n#k1=P1\r\n#k3=0\r\n\r\n",
                             "#k300000000=P1\r\n#bitacora=BPRODUCTOS\r\n\r\n",
                             "#bitacora=BPRODUCTOS\r\n#k1=P1\r\n#k2=0\r\n#ultimaact=x\r\n\r\n"
                             "#bitacora=BCATEGORIAS\r\n#k2147483647=1\r\n\r\n"}) {
        SCOPED_TRACE(dano);
        sa::test::writeFile(archivo, filas + dano);
        EXPECT_EQ(transmite(reply), WS_FALLA);
        EXPECT_EQ(reply, "El archivo del paquete 1 está dañado");
        EXPECT_EQ(count("BPRODUCTOS"), 1);
        EXPECT_EQ(web->renglonesCatalogo(QLatin1String(kClave)), 0);
    }
    // Marks within the key fields, and those of a log the store does not have, pass.
    sa::test::writeFile(archivo, armado + "#bitacora=BNOEXISTE\r\n#k9=1\r\n\r\n");
    ASSERT_EQ(transmite(reply), 1) << reply;
    EXPECT_EQ(count("BPRODUCTOS"), 0);
}

// A build that died while writing its file left a temporary file beside it: the next
// build removes it.
TEST_F(TransmisionTest, BuildingAPackageRemovesTheFileOfABuildThatDied) {
    const std::filesystem::path restos = tienda / "Envio" / ".paquete-armado.txt.Ab12Cd";
    sa::test::writeFile(restos, "#tabla=PRODUCTOS\r\n");
    addProduct("P1", "Taza azul");
    std::string reply;
    ASSERT_EQ(arma(reply), WS_OK) << reply;
    EXPECT_FALSE(std::filesystem::exists(restos));
    EXPECT_TRUE(std::filesystem::exists(tienda / "Envio" / "paquete-armado.txt"));
}

TEST_F(TransmisionTest, AWrongPasswordSendsNothingAndKeepsTheChangeLog) {
    addProduct("P1", "Taza azul");
    std::string reply;
    ASSERT_EQ(arma(reply), WS_OK);
    web->cambiaContrasena(QLatin1String(kClave), QStringLiteral("otra9999"));
    EXPECT_EQ(transmite(reply), WS_FALLA);
    EXPECT_EQ(reply, "La contraseña de transmisión es incorrecta");
    EXPECT_EQ(count("BPRODUCTOS"), 1);
}

TEST_F(TransmisionTest, AnEntryLoggedAgainAfterPackagingStaysForTheNextPackage) {
    addProduct("P1", "Taza azul");
    std::string reply;
    ASSERT_EQ(arma(reply), WS_OK);
    // Another station changes the product between packaging and sending.
    sa::tabledb::Query(*db, QStringLiteral("UPDATE BPRODUCTOS SET ULTIMAACT = "
                                           "'2099-01-01 00:00:00.000', MOVIMIENTO = '*'"))
        .exec();
    ASSERT_GE(transmite(reply), 1);
    EXPECT_EQ(count("BPRODUCTOS"), 1);
    ASSERT_EQ(arma(reply), WS_OK);
    ASSERT_GE(transmite(reply), 1);
    EXPECT_EQ(count("BPRODUCTOS"), 0);
}

// The store's own merge of a change into an entry already packaged ('*' on '*', as
// ErpSync logs an order whose status it changed) keeps the entry for the next package:
// the web store ends with the status the store has.
TEST_F(TransmisionTest, AnOrderChangeMergedBetweenPackagingAndSendingGoesInTheNextPackage) {
    const QString pedido = placeOrder();
    std::string reply;
    ASSERT_EQ(recibe(reply), WS_OK) << reply;
    sa::changelog::TdtmBitacora log(*db);
    log.AbreBitacoras();
    const auto cambiaEstado = [&](int estado) {
        sa::tabledb::Query q(*db, QStringLiteral("UPDATE PEDIDOS SET CVE_ESTATUS = :e WHERE "
                                                 "CVE_PEDIDO = :p"));
        q.bind(QStringLiteral("e"), estado);
        q.bind(QStringLiteral("p"), pedido);
        q.exec();
        log.RegistraPedido(pedido, '*');
    };
    const auto estadoEnWeb = [&] {
        const std::optional<Bloque> p =
            web->catalogo(QLatin1String(kClave), QStringLiteral("PEDIDOS"), pedido);
        return p ? p->value(QStringLiteral("CVE_ESTATUS")).toStdString() : std::string("none");
    };
    cambiaEstado(3);
    ASSERT_EQ(arma(reply), WS_OK) << reply;
    cambiaEstado(5);  // after packaging, before publishing
    ASSERT_GE(transmite(reply), 1) << reply;
    EXPECT_EQ(estadoEnWeb(), "3");
    EXPECT_EQ(count("BPEDIDOS"), 1);
    ASSERT_EQ(arma(reply), WS_OK) << reply;
    ASSERT_GE(transmite(reply), 1) << reply;
    EXPECT_EQ(estadoEnWeb(), "5");
    EXPECT_EQ(count("BPEDIDOS"), 0);
}

// The log entries a package carried go once it is sent, whatever their keys: numbers,
// two key fields, texts with quotes and backslashes, a text with trailing blanks.
TEST_F(TransmisionTest, SendingClearsEntriesOfEveryKindOfKey) {
    addProduct("Q\"1\\", "Taza con comillas");
    sa::changelog::TdtmBitacora log(*db);
    log.AbreBitacoras();
    log.RegistraCategoria(5, '+', false);
    log.RegistraProductoCategoria(5, QStringLiteral("Q\"1\\"), '+');
    log.RegistraLinea(QStringLiteral("L1  "), '+');
    ASSERT_EQ(count("BCATEGORIAS"), 1);
    ASSERT_EQ(count("BPRODUCTOS"), 2);
    ASSERT_EQ(count("BLINEAS"), 1);
    std::string reply;
    ASSERT_EQ(arma(reply), WS_OK) << reply;
    ASSERT_GE(transmite(reply), 4) << reply;
    EXPECT_EQ(count("BCATEGORIAS"), 0);
    EXPECT_EQ(count("BPRODUCTOS"), 0);
    EXPECT_EQ(count("BLINEAS"), 0);
    EXPECT_TRUE(web->catalogo(QLatin1String(kClave), QStringLiteral("PRODUCTOS"),
                              QStringLiteral("Q\"1\\")));
}

TEST_F(TransmisionTest, PackagingWithoutChangesBuildsNoPackage) {
    std::string reply;
    ASSERT_EQ(arma(reply), WS_OK);
    ASSERT_EQ(transmite(reply), 0);
    EXPECT_EQ(web->paquetesPublicados(QLatin1String(kClave)), 0);
}

TEST_F(TransmisionTest, PricesOnlySendsThePricesOfTheProductsAlone) {
    addProduct("P1", "Taza azul", '$');
    sa::changelog::TdtmBitacora log(*db);
    log.AbreBitacoras();
    log.RegistraLinea(QStringLiteral("L1"), '+');
    std::string reply;
    ASSERT_EQ(arma(reply, "EnviarPrecios=1\r\n"), WS_OK) << reply;
    ASSERT_EQ(transmite(reply), 1);
    std::optional<Bloque> p =
        web->catalogo(QLatin1String(kClave), QStringLiteral("PRODUCTOS"), QStringLiteral("P1"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->value(QStringLiteral("PRECIO")), QStringLiteral("123.4500"));
    EXPECT_FALSE(p->contains(QStringLiteral("DESCRIP_CORT")));
    EXPECT_EQ(count("BPRODUCTOS"), 0);
    EXPECT_EQ(count("BLINEAS"), 1);
}

// Prices sent alone change the prices of a product already on the web store and leave
// the rest of what was published for it.
TEST_F(TransmisionTest, PricesOnlyKeepTheRestOfAPublishedProduct) {
    addProduct("P1", "Taza azul");
    std::string reply;
    ASSERT_EQ(arma(reply), WS_OK) << reply;
    ASSERT_EQ(transmite(reply), 1) << reply;
    addProduct("P1", "Taza roja", '$');
    sa::tabledb::Query(*db, QStringLiteral("UPDATE PRODUCTOS SET PRECIO = 990000")).exec();
    ASSERT_EQ(arma(reply, "EnviarPrecios=1\r\n"), WS_OK) << reply;
    ASSERT_EQ(transmite(reply), 1) << reply;
    std::optional<Bloque> p =
        web->catalogo(QLatin1String(kClave), QStringLiteral("PRODUCTOS"), QStringLiteral("P1"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->value(QStringLiteral("PRECIO")), QStringLiteral("99.0000"));
    EXPECT_EQ(p->value(QStringLiteral("DESCRIP_CORT")), QStringLiteral("Taza azul"));
    EXPECT_EQ(p->value(QStringLiteral("CVE_PRODUCTO")), QStringLiteral("P1"));
    EXPECT_EQ(count("BPRODUCTOS"), 0);
}

// A change of a product's other fields is not lost to a prices-only send: its new
// prices go at once, and its entry stays for the next package, which sends the row.
TEST_F(TransmisionTest, APricesOnlySendKeepsAChangeOfOtherFieldsForTheNextPackage) {
    addProduct("P1", "Taza azul");
    std::string reply;
    ASSERT_EQ(arma(reply), WS_OK) << reply;
    ASSERT_EQ(transmite(reply), 1) << reply;
    addProduct("P1", "Taza roja", '*');
    sa::tabledb::Query(*db, QStringLiteral("UPDATE PRODUCTOS SET PRECIO = 990000")).exec();
    ASSERT_EQ(arma(reply, "EnviarPrecios=1\r\n"), WS_OK) << reply;
    ASSERT_EQ(transmite(reply), 1) << reply;
    const auto publicado = [&](const char* campo) {
        return web
            ->catalogo(QLatin1String(kClave), QStringLiteral("PRODUCTOS"), QStringLiteral("P1"))
            ->value(QLatin1String(campo));
    };
    EXPECT_EQ(publicado("PRECIO"), QStringLiteral("99.0000"));
    EXPECT_EQ(count("BPRODUCTOS"), 1);
    ASSERT_EQ(arma(reply), WS_OK) << reply;
    ASSERT_EQ(transmite(reply), 1) << reply;
    EXPECT_EQ(publicado("DESCRIP_CORT"), QStringLiteral("Taza roja"));
    EXPECT_EQ(count("BPRODUCTOS"), 0);
}

// A product added and priced before it was ever sent (its entry a '+' with changed
// prices, as ErpSync leaves a new product) is not published by a prices-only send: the
// web store would make a product of its prices alone, which nothing removes once the
// product is deleted before the next package. Its row goes whole with the next package.
TEST_F(TransmisionTest, APricesOnlySendPublishesNoProductTheWebStoreHasNotGot) {
    addProduct("P8", "Taza nueva");
    addProduct("P9", "Plato nuevo");
    sa::changelog::TdtmBitacora log(*db);
    log.AbreBitacoras();
    log.RegistraProducto(QStringLiteral("P8"), '$', false);
    log.RegistraProducto(QStringLiteral("P9"), '$', false);
    ASSERT_EQ(count("BPRODUCTOS"), 2);
    ASSERT_EQ(value("BPRODUCTOS", "CVE_PRODUCTO", "P9", "MOVIMIENTO"), "+");
    std::string reply;
    ASSERT_EQ(arma(reply, "EnviarPrecios=1\r\n"), WS_OK) << reply;
    ASSERT_GE(transmite(reply), 0) << reply;
    const auto publicado = [&](const char* producto) {
        return web->catalogo(QLatin1String(kClave), QStringLiteral("PRODUCTOS"),
                             QLatin1String(producto));
    };
    EXPECT_FALSE(publicado("P8"));
    EXPECT_FALSE(publicado("P9"));
    EXPECT_EQ(count("BPRODUCTOS"), 2);

    sa::tabledb::Query(*db, QStringLiteral("DELETE FROM PRODUCTOS WHERE CVE_PRODUCTO = 'P9'"))
        .exec();
    log.RegistraProducto(QStringLiteral("P9"), '-', false);
    for (int envio = 0; envio < 2; ++envio) {
        ASSERT_EQ(arma(reply), WS_OK) << reply;
        ASSERT_GE(transmite(reply), 0) << reply;
    }
    EXPECT_FALSE(publicado("P9"));
    ASSERT_TRUE(publicado("P8"));
    EXPECT_EQ(publicado("P8")->value(QStringLiteral("DESCRIP_CORT")), QStringLiteral("Taza nueva"));
    EXPECT_EQ(publicado("P8")->value(QStringLiteral("PRECIO")), QStringLiteral("123.4500"));
    EXPECT_EQ(count("BPRODUCTOS"), 0);
}

TEST_F(TransmisionTest, SendingEverythingRepublishesTheStoreAndClearsTheLog) {
    addProduct("P1", "Taza azul");
    addProduct("P2", "Plato");
    std::string reply;
    ASSERT_EQ(arma(reply), WS_OK);
    ASSERT_GE(transmite(reply), 1);
    web->publica(QLatin1String(kClave),
                 {sa::webstore::Renglon{QStringLiteral("PRODUCTOS"), QStringLiteral("VIEJO"),
                                        QStringLiteral("+"), Bloque()}},
                 false);
    addProduct("P1", "Taza roja", '*');
    ASSERT_EQ(arma(reply, "EnviarTodo=1\r\n"), WS_OK) << reply;
    ASSERT_GE(transmite(reply, std::string(), "IniciaTienda=1\r\n"), 2);
    EXPECT_FALSE(
        web->catalogo(QLatin1String(kClave), QStringLiteral("PRODUCTOS"), QStringLiteral("VIEJO")));
    EXPECT_EQ(
        web->catalogo(QLatin1String(kClave), QStringLiteral("PRODUCTOS"), QStringLiteral("P1"))
            ->value(QStringLiteral("DESCRIP_CORT")),
        QStringLiteral("Taza roja"));
    EXPECT_TRUE(
        web->catalogo(QLatin1String(kClave), QStringLiteral("PRODUCTOS"), QStringLiteral("P2")));
    EXPECT_EQ(count("BPRODUCTOS"), 0);
}

// A station that dies at any write of a send loses nothing and duplicates nothing:
// the next run publishes what is still logged and ends with an empty change log.
TEST_F(TransmisionTest, AStationDyingAtEachWriteOfASendEndsWithEverythingPublishedOnce) {
    for (const char* punto : {"envio:web", "envio:bitacora", "envio:enviado", "envio:paquete"}) {
        SCOPED_TRACE(punto);
        sa::tabledb::Query(*db, QStringLiteral("DELETE FROM BPRODUCTOS")).exec();
        addProduct("P1", punto, '*');
        sa::test::ChildProcess helper(WEBSYNC_CRASH_HELPER,
                                      {punto, "envia", servidor(), tienda.string()});
        ASSERT_EQ(helper.wait(std::chrono::seconds(60)), 77);
        std::string reply;
        ASSERT_EQ(arma(reply), WS_OK) << reply;
        ASSERT_GE(transmite(reply), 0) << reply;
        EXPECT_EQ(count("BPRODUCTOS"), 0);
        EXPECT_EQ(web->renglonesCatalogo(QLatin1String(kClave)), 1);
        EXPECT_EQ(
            web->catalogo(QLatin1String(kClave), QStringLiteral("PRODUCTOS"), QStringLiteral("P1"))
                ->value(QStringLiteral("DESCRIP_CORT")),
            QString::fromUtf8(punto));
    }
}

// A station that dies after putting a new package file in place and before recording it
// leaves the record of the package built before with the newer file: sending it
// publishes the newer rows and clears the log they came from, and nothing of the
// package stays behind in the Envio folder afterwards.
TEST_F(TransmisionTest, AStationDyingBeforeRecordingARebuiltPackageSendsTheNewerFile) {
    addProduct("P1", "antes", '*');
    std::string reply;
    ASSERT_EQ(arma(reply), WS_OK) << reply;
    addProduct("P1", "despues", '*');
    sa::test::ChildProcess helper(WEBSYNC_CRASH_HELPER,
                                  {"armado:archivo", "envia", servidor(), tienda.string()});
    ASSERT_EQ(helper.wait(std::chrono::seconds(60)), 77);
    const std::filesystem::path envio = tienda / "Envio";
    EXPECT_NE(sa::test::readFile(envio / "paquete-armado.txt").find("despues"), std::string::npos);

    ASSERT_GE(transmite(reply), 1) << reply;
    EXPECT_EQ(parse(reply).value(QStringLiteral("error")), QString());
    EXPECT_EQ(count("BPRODUCTOS"), 0);
    EXPECT_EQ(
        web->catalogo(QLatin1String(kClave), QStringLiteral("PRODUCTOS"), QStringLiteral("P1"))
            ->value(QStringLiteral("DESCRIP_CORT")),
        QStringLiteral("despues"));
    ASSERT_EQ(arma(reply), WS_OK) << reply;
    EXPECT_EQ(transmite(reply), 0) << reply;
    for (const auto& f : std::filesystem::directory_iterator(envio))
        EXPECT_EQ(f.path().filename().string().find("paquete-armado"), std::string::npos)
            << f.path();
}

TEST_F(TransmisionTest, ACancelDuringACallStopsIt) {
    VentanaDePrueba ventana;
    ventana.cancelarTras = 0;
    WsVentanaProgreso registro = ventana.registro();
    AsignaMemoDll(&registro);
    placeOrder();
    addProduct("P1", "Taza azul");
    std::string reply;
    EXPECT_EQ(recibe(reply), WS_FALLA);
    EXPECT_EQ(reply, "Proceso cancelado por el usuario");
    EXPECT_EQ(count("PEDIDOS"), 0);
    EXPECT_EQ(arma(reply), WS_FALLA);
    EXPECT_EQ(reply, "Proceso cancelado por el usuario");
    // Cancelled after the package was built: nothing is published, the log stays.
    ventana.cancelarTras = -1;
    ASSERT_EQ(arma(reply), WS_OK);
    ventana.cancelarTras = ventana.consultas;
    EXPECT_EQ(transmite(reply), WS_FALLA);
    EXPECT_EQ(reply, "Proceso cancelado por el usuario");
    EXPECT_EQ(web->renglonesCatalogo(QLatin1String(kClave)), 0);
    EXPECT_EQ(count("BPRODUCTOS"), 1);
    EXPECT_GT(ventana.consultas, 0);
}

TEST_F(TransmisionTest, TheCancelQueryNamesTheProgressWindowOfTheBlock) {
    struct Visto {
        uint64_t ventana = 0;
    } visto;
    WsVentanaProgreso registro{};
    registro.tamano = sizeof(registro);
    registro.contexto = &visto;
    registro.consultaCancelacion = [](void* c, uint64_t v) {
        static_cast<Visto*>(c)->ventana = v;
        return 0;
    };
    AsignaMemoDll(&registro);
    placeOrder();
    std::string reply;
    ASSERT_EQ(recibe(reply), WS_OK);
    EXPECT_EQ(visto.ventana, 5u);
}

TEST_F(TransmisionTest, ThePasswordIsNeverWrittenToTheMemo) {
    VentanaDePrueba ventana;
    WsVentanaProgreso registro = ventana.registro();
    AsignaMemoDll(&registro);
    placeOrder();
    addProduct("P1", "Taza azul");
    std::string reply;
    ASSERT_EQ(recibe(reply), WS_OK);
    ASSERT_EQ(arma(reply), WS_OK);
    ASSERT_GE(transmite(reply), 1);
    Texto clave("nueva1"), contrasena("muysecreta"), srv(servidor()), puerto("11004"),
        bloque("contrasena=muysecreta\r\nHandleDlgProgreso=5\r\n"), texto("/base/Tiendas");
    ASSERT_EQ(IntentarConexionDll(clave.ref(), contrasena.ref(), srv.ref(), puerto.ref(),
                                  bloque.ref(), texto.ref()),
              WS_OK);
    ASSERT_FALSE(ventana.memo.empty());
    for (const std::string& linea : ventana.memo) {
        EXPECT_EQ(linea.find(kContrasena), std::string::npos) << linea;
        EXPECT_EQ(linea.find("muysecreta"), std::string::npos) << linea;
    }
    // Nor is it kept in the clear by the web store.
    EXPECT_FALSE(
        web->afiliado(QStringLiteral("nueva1"))->datos.contains(QStringLiteral("contrasena")));
}

TEST_F(TransmisionTest, AFirstConnectionCreatesTheAffiliateAndAnswersItsWebAddress) {
    Texto clave("nueva1"), contrasena("abcd1"), srv(servidor()), puerto("11004"),
        bloque("nom_tienda=Nueva\r\ncontrasena=abcd1\r\n"), texto("/base/Tiendas");
    ASSERT_EQ(IntentarConexionDll(clave.ref(), contrasena.ref(), srv.ref(), puerto.ref(),
                                  bloque.ref(), texto.ref()),
              WS_OK);
    EXPECT_EQ(texto.str(), "");
    const Bloque r = parse(clave.str());
    EXPECT_EQ(r.value(QStringLiteral("Usuario")), QStringLiteral("nueva1"));
    EXPECT_EQ(r.value(QStringLiteral("Puerto")), QStringLiteral("11001"));
    EXPECT_EQ(r.value(QStringLiteral("Dir_virtual")), QStringLiteral("/nueva1"));
    EXPECT_EQ(r.value(QStringLiteral("servidor")).toStdString(), servidor());
    EXPECT_EQ(web->afiliado(QStringLiteral("nueva1"))->datos.value(QStringLiteral("nom_tienda")),
              QStringLiteral("Nueva"));
}

TEST_F(TransmisionTest, AnUnreachableServerIsTheConnectionsFailureText) {
    Texto clave("nueva1"), contrasena("abcd1"), srv((dir / "nada").string()), puerto("11004"),
        bloque(""), texto("/base/Tiendas");
    ASSERT_EQ(IntentarConexionDll(clave.ref(), contrasena.ref(), srv.ref(), puerto.ref(),
                                  bloque.ref(), texto.ref()),
              WS_OK);
    EXPECT_NE(texto.str().find("No hay comunicación con el servidor"), std::string::npos);
    EXPECT_EQ(clave.str(), "nueva1");
}

// The key names the affiliate's folder on the web store: one that is a path is
// refused by every step, and nothing is written outside the web store's sites.
TEST_F(TransmisionTest, AKeyThatIsAPathIsRefusedByEveryStep) {
    const fs::path fuera = webDir.parent_path() / "fuera";
    Texto clave("../../fuera"), contrasena("abcd1"), srv(servidor()), puerto("11004"),
        bloque("nom_tienda=Nueva\r\n"), texto("/base/Tiendas");
    ASSERT_EQ(IntentarConexionDll(clave.ref(), contrasena.ref(), srv.ref(), puerto.ref(),
                                  bloque.ref(), texto.ref()),
              WS_OK);
    EXPECT_EQ(texto.str(), "Error: La clave del afiliado no es válida.");
    EXPECT_FALSE(web->existeAfiliado(QStringLiteral("../../fuera")));

    // An affiliate that an earlier version let in under such a key sends nothing.
    {
        sa::tabledb::Session sesion(QStringLiteral("Vieja"));
        sa::tabledb::Database db(sesion, qpath(webDir));
        sa::tabledb::Query cambia(db, QStringLiteral("UPDATE AFILIADOS SET CLAVE = '../../fuera', "
                                                     "DIR_VIRTUAL = '' WHERE CLAVE = :c"));
        cambia.bind(QStringLiteral("c"), QString::fromLatin1(kClave));
        ASSERT_EQ(cambia.exec(), 1);
    }
    addProduct("P1", "Taza azul");
    std::string reply;
    ASSERT_EQ(arma(reply), WS_OK);
    Texto envio("NetDir=" + base.string() + "/Tiendas\r\ndir_local=" + tienda.string() + "\r\n");
    EXPECT_EQ(TransmitirPaqueteDll("../../fuera", kContrasena, servidor().c_str(), "11001",
                                   base.c_str(), envio.ref()),
              WS_FALLA);
    EXPECT_EQ(envio.str(), "La clave del afiliado no es válida.");
    Texto respuesta, monitor("");
    EXPECT_EQ(MonitoreaCambiosWebDll(respuesta.ref(), "../../fuera", kContrasena,
                                     servidor().c_str(), "11001", monitor.ref()),
              WS_OK);
    EXPECT_EQ(respuesta.str(), "");
    EXPECT_FALSE(fs::exists(fuera));
    EXPECT_EQ(count("BPRODUCTOS"), 1);
}

TEST_F(TransmisionTest, AKeyTakenByAnotherAffiliateAsksThroughTheProgressWindow) {
    VentanaDePrueba ventana;
    ventana.responde = true;
    ventana.respuestaClave = "otra-clave";
    ventana.respuestaContrasena = "abcd1";
    WsVentanaProgreso registro = ventana.registro();
    AsignaMemoDll(&registro);
    Texto clave(kClave), contrasena("no-es-la-suya"), srv(servidor()), puerto("11004"),
        bloque("HandleDlgProgreso=7\r\n"), texto("/base/Tiendas");
    ASSERT_EQ(IntentarConexionDll(clave.ref(), contrasena.ref(), srv.ref(), puerto.ref(),
                                  bloque.ref(), texto.ref()),
              WS_OK);
    EXPECT_EQ(ventana.pedidosDeContrasena, 1);
    EXPECT_EQ(ventana.ultimaClaveExiste, 1);
    EXPECT_EQ(texto.str(), "");
    EXPECT_EQ(parse(clave.str()).value(QStringLiteral("Usuario")), QStringLiteral("otra-clave"));
    EXPECT_EQ(contrasena.str(), "abcd1");

    ventana.responde = false;
    Texto clave2(kClave), contrasena2("no-es-la-suya"), texto2("/base/Tiendas");
    EXPECT_EQ(IntentarConexionDll(clave2.ref(), contrasena2.ref(), srv.ref(), puerto.ref(),
                                  bloque.ref(), texto2.ref()),
              WS_FALLA);
    EXPECT_EQ(texto2.str(), "Proceso cancelado por el usuario");
}

TEST_F(TransmisionTest, AKeyTakenWithoutAProgressWindowFailsWithTheExistingKeyText) {
    Texto clave(kClave), contrasena("no-es-la-suya"), srv(servidor()), puerto("11004"), bloque(""),
        texto("/base/Tiendas");
    ASSERT_EQ(IntentarConexionDll(clave.ref(), contrasena.ref(), srv.ref(), puerto.ref(),
                                  bloque.ref(), texto.ref()),
              WS_OK);
    const Bloque falla = parse(texto.str());
    EXPECT_TRUE(falla.value(QStringLiteral("error"))
                    .startsWith(QStringLiteral("La clave de afiliado ya existe")));
    EXPECT_FALSE(falla.contains(QStringLiteral("reiniciar")));
}

TEST_F(TransmisionTest, TheMonitorCountsWaitingOrdersAndHandsOutTheChangeMarkers) {
    placeOrder("V0001");
    placeOrder("V0002");
    web->ponMarca(QLatin1String(kClave), QStringLiteral("rfc_nuevo"),
                  QStringLiteral("XAXX010101000"));
    Texto respuesta, bloque("netdir=/x\r\n");
    const std::string srv = servidor();
    ASSERT_EQ(MonitoreaCambiosWebDll(respuesta.ref(), kClave, kContrasena, srv.c_str(), "11005",
                                     bloque.ref()),
              WS_OK);
    const Bloque r = parse(respuesta.str());
    EXPECT_EQ(r.value(QStringLiteral("pedidos")), QStringLiteral("2"));
    EXPECT_EQ(r.value(QStringLiteral("cantidad")), QStringLiteral("580.00"));
    EXPECT_EQ(r.value(QStringLiteral("rfc_nuevo")), QStringLiteral("XAXX010101000"));
    EXPECT_TRUE(web->marcas(QLatin1String(kClave)).isEmpty());

    // No contact: a missing folder, a host name, a relative path.
    for (const std::string& nada :
         {(dir / "nada").string(), std::string("tiendas.ejemplo"), relativePath(webDir)}) {
        Texto sinContacto;
        ASSERT_EQ(MonitoreaCambiosWebDll(sinContacto.ref(), kClave, kContrasena, nada.c_str(),
                                         "11005", bloque.ref()),
                  WS_OK);
        EXPECT_EQ(sinContacto.str(), "") << nada;
    }
}

TEST_F(TransmisionTest, ResultsHandOverAPasswordChangedOnTheWeb) {
    web->ponMarca(QLatin1String(kClave), QStringLiteral("contrasena_nueva"),
                  QStringLiteral("web777"));
    Texto bloque("ConEncabezado=1\r\n");
    const std::string srv = servidor();
    EXPECT_GE(ResultadosTransmisionDll(kClave, kContrasena, srv.c_str(), "11001", bloque.ref()), 0);
    const Bloque r = parse(bloque.str());
    EXPECT_EQ(r.value(QStringLiteral("contrasena_nueva")), QStringLiteral("web777"));
    EXPECT_FALSE(r.value(QStringLiteral("mensaje")).isEmpty());
    EXPECT_TRUE(web->contrasenaCorrecta(QLatin1String(kClave), QStringLiteral("web777")));
}

TEST_F(TransmisionTest, APendingNewPasswordIsConfirmedBySending) {
    Texto bloque("dir_local=" + tienda.string() + "\r\ncontrasena_nueva=nueva55\r\n");
    const std::string srv = servidor();
    ASSERT_GE(
        TransmitirPaqueteDll(kClave, kContrasena, srv.c_str(), "11001", base.c_str(), bloque.ref()),
        0)
        << bloque.str();
    EXPECT_EQ(parse(bloque.str()).value(QStringLiteral("contrasena_nueva")),
              QStringLiteral("nueva55"));
    EXPECT_TRUE(web->contrasenaCorrecta(QLatin1String(kClave), QStringLiteral("nueva55")));
}

TEST_F(TransmisionTest, TemplatesAreFetchedIntoTheStore) {
    Texto bloque("NetDir=/x\r\n");
    const std::string srv = servidor();
    ASSERT_EQ(
        PedirPlantillasDll(kClave, kContrasena, srv.c_str(), "11001", tienda.c_str(), bloque.ref()),
        WS_OK)
        << bloque.str();
    EXPECT_EQ(bloque.str(), "");
    EXPECT_TRUE(std::filesystem::exists(tienda / "Plantillas" / "Body.html"));
}

// The templates are the web store's plain files, copied whole in pieces (one of several
// pieces arrives byte for byte). A link among them (to a private file, to the process's
// environment), a pipe, or a link in the store's folder in place of a template, is
// refused and named, and nothing goes through it.
TEST_F(TransmisionTest, OnlyPlainTemplateFilesAreCopiedAndTheRestIsNamed) {
    const fs::path plantillas = webDir / "plantillas";
    const fs::path destino = tienda / "Plantillas";
    std::string grande;
    for (int i = 0; grande.size() < 3 * 64 * 1024 + 7; ++i)
        grande += "<p>renglón " + std::to_string(i) + "</p>\n";
    sa::test::writeFile(plantillas / "Grande.html", grande);
    sa::test::writeFile(dir / "privado.txt", "secreto");
    fs::create_symlink(dir / "privado.txt", plantillas / "Privado.html");
    fs::create_symlink("/proc/self/environ", plantillas / "Entorno.html");
    ASSERT_EQ(::mkfifo((plantillas / "Tubo.html").c_str(), 0600), 0);
    sa::test::writeFile(dir / "ajeno.html", "ajeno");
    fs::create_directories(destino);
    fs::create_symlink(dir / "ajeno.html", destino / "QSomos.html");

    Texto bloque("NetDir=/x\r\n");
    const std::string srv = servidor();
    EXPECT_EQ(
        PedirPlantillasDll(kClave, kContrasena, srv.c_str(), "11001", tienda.c_str(), bloque.ref()),
        WS_FALLA);
    EXPECT_EQ(bloque.str(),
              "No se copiaron las plantillas Entorno.html, Privado.html, QSomos.html, Tubo.html: "
              "son enlaces, no son archivos o no están en la carpeta de plantillas");
    EXPECT_EQ(sa::test::readFile(destino / "Grande.html"), grande);
    EXPECT_TRUE(fs::exists(destino / "Body.html"));
    for (const char* nombre : {"Privado.html", "Entorno.html", "Tubo.html"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(destino / nombre))) << nombre;
    EXPECT_TRUE(fs::is_symlink(destino / "QSomos.html"));
    EXPECT_EQ(sa::test::readFile(dir / "ajeno.html"), "ajeno");
}

// One package is named by one number in the memo, from its building to its sending,
// also when the web store numbers the packages it took otherwise.
TEST_F(TransmisionTest, ThePackageIsNamedOneWayFromItsBuildingToItsSending) {
    web->publica(QLatin1String(kClave),
                 {sa::webstore::Renglon{QStringLiteral("PRODUCTOS"), QStringLiteral("OTRO"),
                                        QStringLiteral("+"), Bloque()}},
                 false);
    VentanaDePrueba ventana;
    WsVentanaProgreso registro = ventana.registro();
    AsignaMemoDll(&registro);
    addProduct("P1", "Taza azul");
    std::string reply;
    ASSERT_EQ(arma(reply), WS_OK) << reply;
    ASSERT_EQ(transmite(reply), 1) << reply;
    std::vector<std::string> paquetes;
    for (const std::string& linea : ventana.memo)
        if (linea.rfind("Paquete ", 0) == 0)
            paquetes.push_back(linea);
    EXPECT_EQ(paquetes,
              (std::vector<std::string>{"Paquete 1 armado: 1 renglones",
                                        "Paquete 1 publicado en la tienda virtual (1 renglones)"}));
}

TEST(WebSyncLibrary, TheSharedLibraryExportsItsEightEntriesAndNothingOfItsInside) {
    const std::filesystem::path file = sa::test::buildBinDir() / "libWebSync.so";
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(handle) << dlerror();
    for (const char* name :
         {"IntentarConexionDll", "ResultadosTransmisionDll", "RecibePaqueteDll", "ArmarPaqueteDll",
          "TransmitirPaqueteDll", "PedirPlantillasDll", "MonitoreaCambiosWebDll", "AsignaMemoDll"})
        EXPECT_TRUE(dlsym(handle, name)) << name;
    EXPECT_FALSE(dlsym(handle,
                       "_ZN2sa12websynclib13recibePaqueteERKNS0_12CredencialesERK7QStringS6_"
                       "RKNS_8webstore6BloqueERNS0_8ProgresoE"));
    // A failure crosses the C interface as a text, never as an exception.
    auto arma = reinterpret_cast<int (*)(const char*, const char*, char**)>(
        dlsym(handle, "ArmarPaqueteDll"));
    ASSERT_TRUE(arma);
    char* bloque = nullptr;
    EXPECT_EQ(arma("/no/existe", "/no/existe", &bloque), WS_FALLA);
    ASSERT_TRUE(bloque);
    EXPECT_GT(std::strlen(bloque), 0u);
    std::free(bloque);
    dlclose(handle);
}
