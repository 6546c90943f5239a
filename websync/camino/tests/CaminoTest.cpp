// The whole road of one web order on a test installation: placed in the simulated web
// store, received into the demo's store by a transmission, posted into the fixture ERP
// by StoreAdmin's posting, invoiced there, brought back by ErpSync's worker and its new
// state published to the web store by the next transmission. Once with WebSync's
// window in this process, then with each step killed at each of its writes in a
// process of its own and run again in a fresh one: every time one ERP document, one
// order in the store, no order left waiting on the web and the invoiced state on the
// web store.
#include "Camino.h"

#include "ipc/Messages.h"
#include "ipc/SharedRecords.h"
#include "messages/testing/ScriptedMessages.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"
#include "transmisor/FrmWebSync.h"
#include "trayicon/testing/FakeTrayBackend.h"
#include "webstore/WebStore.h"
#include "winipc/WindowMessages.h"

#include <gtest/gtest.h>
#include <QApplication>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using camino::Instalacion;

namespace {

constexpr auto kEspera = std::chrono::seconds(120);

struct Camino : ::testing::Test {
    sa::test::TempDir dir{"camino"};
    Instalacion inst{dir.path()};
    sa::ui::ScriptedMessages cajas;
    std::unique_ptr<OpenStoreBlock> memoria;
    std::unique_ptr<HandleTable> handles;
    std::unique_ptr<sa::win::MessageEndpoint> endpoint;
    std::unique_ptr<sa::websync::TFrmWebSync> ventana;
    QString pedido;

    void SetUp() override {
        camino::creaInstalacion(inst);
        ::setenv("SA_REGISTRY", (inst.raiz / "registry").c_str(), 1);
        memoria = std::make_unique<OpenStoreBlock>();
        handles = std::make_unique<HandleTable>();
        // StoreAdmin (this test) has the demo's store open.
        ConnectedStore c;
        c.storeNumber = camino::kTienda;
        c.storesFolder = inst.tiendas().string();
        c.programFolder = inst.bin().string() + "/";
        memoria->writeStoreConnected(c);
        handles->setOwnSlot(Program::StoreAdmin, static_cast<std::uint32_t>(::getpid()));
        memoria->writeErpLogin("ADMIN", "secreto");
        endpoint = std::make_unique<sa::win::MessageEndpoint>();
        pedido = camino::colocaPedido(inst);
        ASSERT_FALSE(pedido.isEmpty());
    }
    void TearDown() override {
        ventana.reset();
        endpoint.reset();
    }

    // A whole run of WebSync's window, as the transmit action starts it.
    std::string transmite() {
        if (!ventana) {
            auto [backend, view] = sa::tray::FakeTrayBackend::make();
            (void)view;
            sa::websync::TFrmWebSync::Servicios s;
            s.storeAdmin = [](std::uint32_t, std::uint64_t, std::int64_t, bool) {};
            s.estacion = QStringLiteral("estacion1");
            ventana = std::make_unique<sa::websync::TFrmWebSync>(Instalacion::q(inst.bin()),
                                                                 std::move(backend), s);
            ventana->Mensaje({WM_INICIAR_TRANSMISOR, 0, 0});
            ventana->Mensaje({WM_TIENDA_ABIERTA, 0, 0});
            QCoreApplication::processEvents();
        }
        ventana->Transmite();
        return memoria->read().webSyncStatus;
    }

    sa::webstore::WebStore web() const {
        return sa::webstore::WebStore(Instalacion::q(inst.web()));
    }
    // The order as the web store publishes it.
    std::optional<sa::webstore::Bloque> publicado() const {
        return web().catalogo(QLatin1String(camino::kAfiliado), QStringLiteral("PEDIDOS"), pedido);
    }
    long long enTienda() const {
        return camino::cuenta(inst, "select count(*) from PEDIDOS where CVE_PEDIDO = :p", pedido);
    }
    long long enBitacora() const {
        return camino::cuenta(inst, "select count(*) from BPEDIDOS where CVE_PEDIDO = :p", pedido);
    }
    QString documento() const { return camino::campoPedido(inst, pedido, "CVE_DOC").toString(); }
    int estatus() const { return camino::campoPedido(inst, pedido, "CVE_ESTATUS").toInt(); }

    // One step in a process of its own, killed at `punto` when one is given; answers
    // the last line the step printed.
    std::string paso(const std::string& nombre, const std::string& punto = {}) {
        std::vector<std::string> argumentos{inst.raiz.string(), nombre, pedido.toStdString()};
        if (!punto.empty())
            argumentos.push_back(punto);
        sa::test::ChildProcess p(SA_CAMINO_PASO, argumentos);
        for (;;) {
            const std::optional<std::string> linea = p.readLine(kEspera);
            if (!linea)
                return "<no answer>";
            if (*linea == "PUNTO") {
                p.kill9();
                return *linea;
            }
            if (linea->rfind("FIN ", 0) == 0 || linea->rfind("ERROR ", 0) == 0) {
                p.closeInput();
                p.wait(kEspera);
                return *linea;
            }
        }
    }
};

TEST_F(Camino, AWebOrderReachesTheErpAndItsInvoicedStateReachesTheWebStore) {
    // Received by a transmission: pending in the store, nothing left waiting on the web.
    ASSERT_EQ(transmite(), "7/7 - Transmisión completada.");
    ASSERT_EQ(enTienda(), 1);
    EXPECT_EQ(estatus(), 1);
    EXPECT_EQ(web().espera(QLatin1String(camino::kAfiliado)).pedidos, 0);

    // Posted by StoreAdmin: one ERP document, the order in process; the next
    // transmission publishes that.
    ASSERT_EQ(camino::postea(inst, pedido), 0);
    ASSERT_FALSE(documento().trimmed().isEmpty());
    EXPECT_EQ(camino::documentosErp(inst, pedido), 1);
    EXPECT_EQ(estatus(), camino::kEnProceso);
    ASSERT_EQ(transmite(), "7/7 - Transmisión completada.");
    ASSERT_TRUE(publicado());
    EXPECT_EQ(publicado()->value(QStringLiteral("CVE_ESTATUS")), QStringLiteral("3"));
    EXPECT_EQ(enBitacora(), 0);

    // Invoiced and paid in full in the ERP; ErpSync's worker brings the invoice and the
    // payment, and logs the change.
    const int factura = camino::factura(inst, documento(), 45.0);
    ASSERT_EQ(camino::sincroniza(inst), 0);
    EXPECT_EQ(estatus(), 5);
    EXPECT_EQ(camino::campoPedido(inst, pedido, "CVE_FACTURA").toString().trimmed(),
              QString::number(factura));
    EXPECT_EQ(camino::campoPedido(inst, pedido, "COBRADO").toInt(), 1);
    EXPECT_DOUBLE_EQ(camino::campoPedido(inst, pedido, "SALDO").toDouble(), 0.0);
    EXPECT_EQ(enBitacora(), 1);

    // The next transmission publishes the invoiced order.
    ASSERT_EQ(transmite(), "7/7 - Transmisión completada.");
    ASSERT_TRUE(publicado());
    EXPECT_EQ(publicado()->value(QStringLiteral("CVE_ESTATUS")), QStringLiteral("5"));
    EXPECT_EQ(publicado()->value(QStringLiteral("CVE_FACTURA")).trimmed(),
              QString::number(factura));
    EXPECT_EQ(publicado()->value(QStringLiteral("COBRADO")), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(publicado()->value(QStringLiteral("SALDO")).toDouble(), 0.0);
    EXPECT_EQ(enBitacora(), 0);
    EXPECT_EQ(camino::documentosErp(inst, pedido), 1);
    EXPECT_EQ(enTienda(), 1);
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(Camino, OrdersOfACustomerAVisitorAndAnOlderWebStoreEndPaidInTheStoreAndOnTheWeb) {
    // As buyers place them: a customer's order, a new visitor's order (a counter sale),
    // and an order as older web stores sent them, without currency or rate.
    struct Orden {
        QString clave;
        double total;
    };
    std::vector<Orden> ordenes{{pedido, 45.0}};
    ordenes.push_back(
        {camino::colocaPedido(inst, {QStringLiteral("--partida"), QStringLiteral("B002:2:25.00"),
                                     QStringLiteral("--visitante"), QStringLiteral("V0100"),
                                     QStringLiteral("--nombre"), QStringLiteral("Ñoño Pérez"),
                                     QStringLiteral("--correo"), QStringLiteral("nono@example.com"),
                                     QStringLiteral("--observaciones"), QString(300, u'x')}),
         50.0});
    ordenes.push_back(
        {camino::colocaPedido(
             inst, {QStringLiteral("--partida"), QStringLiteral("C003:0.5:120.00"),
                    QStringLiteral("--cliente"), QStringLiteral("    2"),
                    QStringLiteral("--moneda"), QString(), QStringLiteral("--tcambio"), QString()}),
         60.0});
    ASSERT_EQ(transmite(), "7/7 - Transmisión completada.");
    for (const Orden& o : ordenes) {
        SCOPED_TRACE(o.clave.toStdString());
        ASSERT_EQ(camino::campoPedido(inst, o.clave, "CVE_ESTATUS").toInt(), 1);
        ASSERT_EQ(camino::postea(inst, o.clave), 0);
        EXPECT_EQ(camino::documentosErp(inst, o.clave), 1);
        EXPECT_EQ(camino::campoPedido(inst, o.clave, "CVE_ESTATUS").toInt(), camino::kEnProceso);
        EXPECT_DOUBLE_EQ(camino::campoPedido(inst, o.clave, "TCAMBIO").toDouble(), 1.0);
    }
    EXPECT_EQ(camino::campoPedido(inst, ordenes[1].clave, "CVE_CLIENTE").toString(),
              QStringLiteral("MOSTR"));
    ASSERT_EQ(transmite(), "7/7 - Transmisión completada.");

    for (const Orden& o : ordenes) {
        const QString doc = camino::campoPedido(inst, o.clave, "CVE_DOC").toString();
        camino::factura(inst, doc, o.total);
    }
    ASSERT_EQ(camino::sincroniza(inst), 0);
    ASSERT_EQ(transmite(), "7/7 - Transmisión completada.");
    for (const Orden& o : ordenes) {
        SCOPED_TRACE(o.clave.toStdString());
        EXPECT_EQ(camino::campoPedido(inst, o.clave, "CVE_ESTATUS").toInt(), 5);
        EXPECT_EQ(camino::campoPedido(inst, o.clave, "COBRADO").toInt(), 1);
        EXPECT_DOUBLE_EQ(camino::campoPedido(inst, o.clave, "SALDO").toDouble(), 0.0);
        const auto web = this->web().catalogo(QLatin1String(camino::kAfiliado),
                                              QStringLiteral("PEDIDOS"), o.clave);
        ASSERT_TRUE(web);
        EXPECT_EQ(web->value(QStringLiteral("CVE_ESTATUS")), QStringLiteral("5"));
        EXPECT_EQ(web->value(QStringLiteral("COBRADO")), QStringLiteral("1"));
        EXPECT_DOUBLE_EQ(web->value(QStringLiteral("SALDO")).toDouble(), 0.0);
    }
    EXPECT_EQ(cajas.count(), 0u);
}

// ErpSync's worker stopped right before each of its writes into the store's files (its
// database, which StoreAdmin and WebSync read, and Tienda.ini), then run whole in a
// fresh process: the paid order comes back paid once, its change logged once for the
// web, with nothing left half-written.
TEST_F(Camino, ErpSyncsWorkerStoppedBeforeEachOfItsStoreWritesAndRunAgainBringsThePaymentOnce) {
    ASSERT_EQ(paso("recibe"), "FIN 0");
    ASSERT_EQ(paso("postea"), "FIN 0");
    ASSERT_GT(camino::factura(inst, documento(), 45.0), 0);
    const fs::path antes = dir.path() / "tienda-antes";
    fs::copy(inst.tienda(), antes, fs::copy_options::recursive);
    const auto restaura = [&] {
        fs::remove_all(inst.tienda());
        fs::copy(antes, inst.tienda(), fs::copy_options::recursive);
    };
    ::setenv("SA_CORTE_CARPETA", inst.tienda().c_str(), 1);

    // The writes a whole run makes.
    long total = 0;
    {
        sa::test::ChildProcess p(SA_CAMINO_PASO,
                                 {inst.raiz.string(), "sincroniza", pedido.toStdString()});
        while (const auto linea = p.readLine(kEspera))
            if (linea->rfind("ESCRITURAS ", 0) == 0)
                total = std::stol(linea->substr(11));
        p.wait(kEspera);
    }
    ASSERT_GT(total, 0);
    RecordProperty("writes", static_cast<int>(total));
    for (long n = 1; n <= total; ++n) {
        SCOPED_TRACE("stopped before write " + std::to_string(n) + " of " + std::to_string(total));
        restaura();
        ::setenv("SA_CORTE_ANTES", std::to_string(n).c_str(), 1);
        EXPECT_EQ(paso("sincroniza"), "<no answer>");
        ::unsetenv("SA_CORTE_ANTES");
        ASSERT_EQ(paso("sincroniza"), "FIN 0");
        EXPECT_EQ(estatus(), 5);
        EXPECT_EQ(camino::campoPedido(inst, pedido, "COBRADO").toInt(), 1);
        EXPECT_DOUBLE_EQ(camino::campoPedido(inst, pedido, "SALDO").toDouble(), 0.0);
        EXPECT_EQ(enBitacora(), 1);
        EXPECT_EQ(enTienda(), 1);
    }
    ::unsetenv("SA_CORTE_CARPETA");
}

// Where a step is killed.
struct Corte {
    const char* paso;
    const char* punto;
};

void PrintTo(const Corte& c, std::ostream* os) {
    *os << c.paso << " at " << c.punto;
}

std::string nombre(const ::testing::TestParamInfo<Corte>& i) {
    std::string n = std::string(i.param.paso) + "_" + i.param.punto;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
}

struct CaminoCortado : Camino, ::testing::WithParamInterface<Corte> {
    // The step, killed at the point when it is this test's step, then run whole in a
    // fresh process.
    void corre(const char* nombrePaso) {
        SCOPED_TRACE(nombrePaso);
        if (std::string(GetParam().paso) == nombrePaso) {
            ASSERT_EQ(paso(nombrePaso, GetParam().punto), "PUNTO");
            dejado(GetParam().punto);
        }
        ASSERT_EQ(paso(nombrePaso), "FIN 0");
    }
    // What the killed step left: the kill came where it was meant to.
    void dejado(const std::string& punto) {
        const std::string p = std::string(GetParam().paso) + " " + punto;
        if (p == "recibe antes") {
            EXPECT_EQ(enTienda(), 0);
        } else if (p == "recibe recepcion:tienda" || p == "recibe recepcion:web") {
            EXPECT_EQ(enTienda(), 1);
        } else if (p == "postea antes") {
            EXPECT_EQ(camino::documentosErp(inst, pedido), 0);
        } else if (p == "postea erp") {
            EXPECT_EQ(camino::documentosErp(inst, pedido), 1);
            EXPECT_TRUE(documento().trimmed().isEmpty());
        } else if (p == "postea despues") {
            // The document and the state "in process" were recorded together, and
            // logged for the web.
            EXPECT_FALSE(documento().trimmed().isEmpty());
            EXPECT_EQ(estatus(), camino::kEnProceso);
            EXPECT_EQ(enBitacora(), 1);
        } else if (p == "sincroniza antes") {
            EXPECT_EQ(estatus(), camino::kEnProceso);
        } else if (p == "sincroniza despues") {
            EXPECT_EQ(estatus(), 5);
        } else if (p == "publica antes") {
            EXPECT_FALSE(publicado());
        } else if (p == "publica envio:web") {
            EXPECT_TRUE(publicado());
            EXPECT_EQ(enBitacora(), 1);
        } else {
            EXPECT_TRUE(publicado());
            EXPECT_EQ(enBitacora(), 0);
        }
    }
};

TEST_P(CaminoCortado, AStepKilledAndRunAgainGivesOneErpDocumentAndOneWebOrder) {
    corre("recibe");
    ASSERT_EQ(enTienda(), 1);
    EXPECT_EQ(web().espera(QLatin1String(camino::kAfiliado)).pedidos, 0);
    corre("postea");
    ASSERT_EQ(camino::documentosErp(inst, pedido), 1);
    ASSERT_EQ(estatus(), camino::kEnProceso);
    camino::factura(inst, documento(), 45.0);
    corre("sincroniza");
    ASSERT_EQ(estatus(), 5);
    corre("publica");

    EXPECT_EQ(camino::documentosErp(inst, pedido), 1);
    EXPECT_EQ(enTienda(), 1);
    EXPECT_EQ(camino::cuenta(inst, "select count(*) from PARTIDAS where CVE_PEDIDO = :p", pedido),
              1);
    EXPECT_EQ(web().espera(QLatin1String(camino::kAfiliado)).pedidos, 0);
    ASSERT_TRUE(publicado());
    EXPECT_EQ(publicado()->value(QStringLiteral("CVE_ESTATUS")), QStringLiteral("5"));
    EXPECT_EQ(publicado()->value(QStringLiteral("COBRADO")), QStringLiteral("1"));
    EXPECT_EQ(enBitacora(), 0);

    // WebSync's own next run finds nothing more of the order to bring or send.
    const int paquetes = web().paquetesPublicados(QLatin1String(camino::kAfiliado));
    ASSERT_EQ(transmite(), "7/7 - Transmisión completada.");
    EXPECT_EQ(web().paquetesPublicados(QLatin1String(camino::kAfiliado)), paquetes);
    EXPECT_EQ(enTienda(), 1);
    EXPECT_EQ(camino::documentosErp(inst, pedido), 1);
    EXPECT_EQ(publicado()->value(QStringLiteral("CVE_ESTATUS")), QStringLiteral("5"));
}

INSTANTIATE_TEST_SUITE_P(
    CadaEscritura, CaminoCortado,
    ::testing::Values(Corte{"recibe", "antes"}, Corte{"recibe", "recepcion:tienda"},
                      Corte{"recibe", "recepcion:web"}, Corte{"postea", "antes"},
                      Corte{"postea", "erp"}, Corte{"postea", "despues"},
                      Corte{"sincroniza", "antes"}, Corte{"sincroniza", "despues"},
                      Corte{"publica", "antes"}, Corte{"publica", "envio:web"},
                      Corte{"publica", "envio:bitacora"}, Corte{"publica", "envio:paquete"}),
    nombre);

}  // namespace
