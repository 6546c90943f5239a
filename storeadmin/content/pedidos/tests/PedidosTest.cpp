// The orders frame, the order window and the payments window under offscreen over a
// test store linked to a fixture ERP company: a new order recorded in the ERP from
// the frame, cancel and delete with their change-log entries, the windows' buttons,
// and a payment credited to the ERP invoice from the payments window.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "Escenario.h"
#include "interfaz/Interfaz.h"
#include "messages/testing/ScriptedMessages.h"
#include "pedidos/FPagos.h"
#include "pedidos/FPedidosDetalle.h"
#include "pedidos/FePedidos.h"
#include "pedidos/PagosData.h"
#include "posteo/PosteosVaro.h"
#include "posteo/RegistrosVaro.h"
#include "rejilla/ListExport.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

using namespace sa::storeadmin;
using namespace sa::tabledb;
using namespace posteo_test;
using sa::ui::Answer;

namespace {

// The fixture's invoice 1 comes with a credit already; for a test that records one,
// that credit is moved to another document, directly in the ERP's receivables file
// (89-byte records; only the two reference fields change, outside the index keys the
// reader walks by).
void quitaAbonoDeLaFactura(const std::filesystem::path& datos) {
    for (const auto& e : std::filesystem::directory_iterator(datos)) {
        const std::string nombre = e.path().filename().string();
        if (nombre.rfind("CUEN", 0) != 0 || nombre.find(".D") == std::string::npos)
            continue;
        std::fstream f(e.path(), std::ios::in | std::ios::out | std::ios::binary);
        std::string r(89, '\0');
        for (std::streamoff pos = 0; f.seekg(pos) && f.read(r.data(), 89); pos += 89)
            if (r.compare(0, 5, "    1") == 0 && r[6] == 10) {
                f.seekp(pos + 14);
                f.write("  9999999  9999999", 18);
                return;
            }
    }
    FAIL() << "no credit of invoice 1 in the fixture";
}

struct Pedidos : ::testing::Test {
    sa::test::TempDir dir{"pedidos"};
    Carpetas c{dir.path()};
    sa::ui::ScriptedMessages cajas;
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> registro, tienda;
    std::unique_ptr<TfmePedidos> marco;

    void SetUp() override {
        creaEscenario(c);
        conectaErp(c);
        ASSERT_TRUE(Interfaz && Interfaz->Conectado());
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        registro = std::make_unique<Database>(*sesion, c.q(c.registro()));
        tienda = std::make_unique<Database>(*sesion, c.q(c.tienda()));
        Table estados(*registro, QStringLiteral("PEDIDOESTAT"));
        const std::pair<int, const char*> textos[] = {
            {1, "Nuevo"}, {3, "En proceso"}, {5, "Facturado"}, {6, "Cancelado"}};
        for (const auto& [n, t] : textos)
            agrega(estados, {{"CVE_ESTATUS", n}, {"DESCRIPCION", QString::fromUtf8(t)}});
    }
    void TearDown() override {
        marco.reset();
        tienda.reset();
        registro.reset();
        sesion.reset();
        Interfaz.reset();
    }

    TfmePedidos& abreMarco() {
        marco = std::make_unique<TfmePedidos>([this](int n) {
            return std::make_unique<PedidosData>(*registro, *tienda, n, c.q(c.registro()),
                                                 c.q(c.tienda()));
        });
        marco->AsignaModo(ModoPedidos::Todos);
        marco->IniciarPedidos(kTienda);
        marco->AsignaDerechos(QList<bool>(9, true));
        marco->HabilitaAcciones();
        return *marco;
    }
    int fila(const QString& pedido) {
        for (std::size_t i = 0; i < marco->Filas().size(); ++i)
            if (marco->Filas()[i].cvePedido == pedido)
                return static_cast<int>(i);
        return -1;
    }
    QString celda(const QString& pedido, int columna) {
        const auto* m = static_cast<QStandardItemModel*>(marco->Rejilla()->model());
        return m->item(fila(pedido), columna)->text();
    }
    QVariant campoDe(const char* tabla, const QVariantList& clave, const char* campo) {
        Table t(*tienda, QLatin1String(tabla));
        t.open();
        if (!t.findKey(clave))
            return QVariant();
        return t.value(QLatin1String(campo));
    }
    void agregaPedido(const QString& clave, const QString& cliente, int estado) {
        Table p(*tienda, QStringLiteral("PEDIDOS"));
        agrega(p, {{"CVE_PEDIDO", clave},
                   {"CVE_CLIENTE", cliente},
                   {"CVE_ESTATUS", estado},
                   {"TOTAL", 100.0},
                   {"CVE_MONEDA", QStringLiteral("1")}});
        Table l(*tienda, QStringLiteral("PARTIDAS"));
        agrega(l, {{"CVE_PEDIDO", clave},
                   {"CVE_PRODUCTO", QStringLiteral("A001")},
                   {"CANTIDAD", 1.0},
                   {"COSTO", 100.0}});
        Table pagos(*tienda, QStringLiteral("PAGOS"));
        agrega(pagos, {{"CVE_PEDIDO", clave}, {"CVE_PAGO", 1}, {"CVE_TPAGO", 1}, {"MONTO", 100.0}});
    }
    int filas(const char* tabla, const char* campo, const QString& valor) {
        Table t(*tienda, QLatin1String(tabla));
        t.open();
        int n = 0;
        for (bool hay = t.first(); hay; hay = t.next())
            n += t.value(QLatin1String(campo)).toString() == valor;
        return n;
    }
};

}  // namespace

TEST_F(Pedidos, ANewOrderIsRecordedInTheErpFromTheFrameAndShowsItsStateAndKey) {
    TfmePedidos& m = abreMarco();
    ASSERT_EQ(m.Filas().size(), 1u);
    m.Selecciona({fila(kPedido)});
    EXPECT_EQ(celda(kPedido, 1), QStringLiteral("Nuevo"));
    EXPECT_EQ(celda(kPedido, 5), QStringLiteral("Abarrotes La Esperanza"));
    EXPECT_EQ(celda(kPedido, 8), QStringLiteral("$ 52.20"));
    ASSERT_TRUE(m.Accion(QStringLiteral("Grabar en Varo"))->isEnabled());

    m.Accion(QStringLiteral("Grabar en Varo"))->trigger();

    EXPECT_EQ(cajas.count(), 0u) << cajas.last().text.toStdString();
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_ESTATUS").toInt(), 3);
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_DOC").toString(), QStringLiteral("W3   45"));
    EXPECT_EQ(celda(kPedido, 0), QStringLiteral("W3   45"));
    EXPECT_EQ(celda(kPedido, 1), QStringLiteral("En proceso"));
    // A recorded order can no longer be recorded or cancelled.
    EXPECT_FALSE(m.Accion(QStringLiteral("Grabar en Varo"))->isEnabled());
    EXPECT_FALSE(m.Accion(QStringLiteral("Cancelar pedido"))->isEnabled());
}

TEST_F(Pedidos, AnOrderCancelledByAnotherStationIsNotRecorded) {
    TfmePedidos& m = abreMarco();
    m.Selecciona({fila(kPedido)});
    cambia(*tienda, "PEDIDOS", {kPedido}, {{"CVE_ESTATUS", 6}});
    m.GrabarEnVaro();
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(
        cajas.last().text,
        QStringLiteral("El pedido no se pudo grabar porque ha sido cancelado por otro usuario."));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Precaución"));
    EXPECT_TRUE(campoDe("PEDIDOS", {kPedido}, "CVE_DOC").toString().isEmpty());
}

TEST_F(Pedidos, CancellingAsksThenSetsStateSixLogsTheOrderAndZeroesItsAmounts) {
    TfmePedidos& m = abreMarco();
    m.Selecciona({fila(kPedido)});
    cajas.answer(Answer::No);
    m.CancelarPedido();
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_ESTATUS").toInt(), 1);

    cajas.answer(Answer::Yes);
    m.Accion(QStringLiteral("Cancelar pedido"))->trigger();
    EXPECT_EQ(cajas.last().text, QStringLiteral("El pedido será cancelado. ¿Desea continuar?"));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Pregunta"));
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_ESTATUS").toInt(), 6);
    EXPECT_EQ(campoDe("BPEDIDOS", {kPedido}, "MOVIMIENTO").toString(), QStringLiteral("*"));
    EXPECT_EQ(celda(kPedido, 1), QStringLiteral("Cancelado"));
    EXPECT_EQ(celda(kPedido, 8), QStringLiteral("$ 0.00"));
    EXPECT_FALSE(m.Accion(QStringLiteral("Pagos..."))->isEnabled());
    EXPECT_FALSE(m.Accion(QStringLiteral("Grabar en Varo"))->isEnabled());
}

TEST_F(Pedidos, AnOrderAlreadyInTheErpIsNotCancelled) {
    TfmePedidos& m = abreMarco();
    m.Selecciona({fila(kPedido)});
    cambia(*tienda, "PEDIDOS", {kPedido}, {{"CVE_DOC", QStringLiteral("W3   45")}});
    cajas.answer(Answer::Yes);
    m.CancelarPedido();
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("El pedido ya sido grabado por otro usuario, no se puede cancelar."));
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_ESTATUS").toInt(), 1);
    EXPECT_FALSE(campoDe("BPEDIDOS", {kPedido}, "MOVIMIENTO").isValid());
}

TEST_F(Pedidos, DeletingThreeWithNoThenYesToAllDeletesTheLastTwoWithLinesPaymentsAndLog) {
    agregaPedido(QStringLiteral("46"), QStringLiteral("    1"), 1);
    agregaPedido(QStringLiteral("47"), QStringLiteral("    1"), 3);
    TfmePedidos& m = abreMarco();
    m.Selecciona({fila(kPedido), fila(QStringLiteral("46")), fila(QStringLiteral("47"))});
    EXPECT_TRUE(m.Accion(QStringLiteral("Eliminar"))->isEnabled());
    cajas.answer(Answer::No).answer(Answer::YesToAll);
    m.Eliminar();
    ASSERT_EQ(cajas.count(), 2u);
    EXPECT_EQ(cajas.boxes()[0].text,
              QStringLiteral("¿Borrar el pedido 45 hecho por el cliente Abarrotes La Esperanza?"));
    EXPECT_TRUE(campoDe("PEDIDOS", {kPedido}, "CVE_PEDIDO").isValid());
    for (const char* k : {"46", "47"}) {
        const QString clave = QString::fromLatin1(k);
        EXPECT_FALSE(campoDe("PEDIDOS", {clave}, "CVE_PEDIDO").isValid()) << k;
        EXPECT_EQ(filas("PARTIDAS", "CVE_PEDIDO", clave), 0) << k;
        EXPECT_EQ(filas("PAGOS", "CVE_PEDIDO", clave), 0) << k;
        EXPECT_EQ(campoDe("BPEDIDOS", {clave}, "MOVIMIENTO").toString(), QStringLiteral("-")) << k;
    }
    EXPECT_EQ(m.Filas().size(), 1u);
}

TEST_F(Pedidos, SaveAsOffersHtmlAndExcelAndWritesTheSelectedOrTheWholeListing) {
    agregaPedido(QStringLiteral("46"), QStringLiteral("    1"), 1);
    agregaPedido(QStringLiteral("47"), QStringLiteral("    1"), 3);
    TfmePedidos& m = abreMarco();
    m.Selecciona({fila(QStringLiteral("46"))});
    const struct {
        bool todo;
        std::vector<const char*> pedidos;
    } casos[] = {{false, {"46"}}, {true, {"45", "46", "47"}}};
    for (const auto& caso : casos) {
        const auto archivo = dir / (caso.todo ? "todos.html" : "uno.html");
        ListSaveOffer ofrecido;
        bool casilla = false;
        ScopedListSaveDialog dialogo([&](QWidget*, const ListSaveOffer& oferta, bool habilitada) {
            ofrecido = oferta;
            casilla = habilitada;
            return std::optional(ListSaveChoice{QString::fromStdString(archivo.string()),
                                                ListFormat::Html, caso.todo});
        });
        m.Accion(QStringLiteral("Guardar como..."))->trigger();
        EXPECT_EQ(ofrecido.filter, OrdersListOffer().filter);
        EXPECT_TRUE(casilla);
        const std::string html = sa::test::readFile(archivo);
        EXPECT_NE(html.find("<th>Pedido en Varo</th><th>Estatus</th>"), std::string::npos);
        for (const char* k : {"45", "46", "47"}) {
            const bool esperado =
                std::find_if(caso.pedidos.begin(), caso.pedidos.end(), [k](const char* p) {
                    return std::strcmp(p, k) == 0;
                }) != caso.pedidos.end();
            EXPECT_EQ(html.find("<td>" + std::string(k) + "</td>") != std::string::npos, esperado)
                << k << " " << caso.todo;
        }
    }
}

TEST_F(Pedidos, DeletingWithNothingSelectedWarns) {
    TfmePedidos& m = abreMarco();
    m.Datos()->Elimina({});
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("Advertencia: Necesita seleccionar el registro a borrar"));
}

TEST_F(Pedidos, TheOrderWindowFollowsStateAndRights) {
    TfmePedidos& m = abreMarco();
    m.Selecciona({fila(kPedido)});
    {
        TfrmPedidosDetalle w(m, kPedido);
        EXPECT_TRUE(w.BotonGrabar()->isEnabled());
        EXPECT_TRUE(w.BotonCancelar()->isEnabled());
        EXPECT_EQ(w.Etiqueta(QStringLiteral("TOTAL"))->text(), QStringLiteral("$ 52.20"));
        EXPECT_EQ(w.Partidas()->rowCount(), 2);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Detalle de la orden      #  45"));
    }
    cambia(*tienda, "PEDIDOS", {kPedido}, {{"CVE_ESTATUS", 3}});
    {
        TfrmPedidosDetalle w(m, kPedido);
        EXPECT_FALSE(w.BotonGrabar()->isEnabled());
        EXPECT_FALSE(w.BotonCancelar()->isEnabled());
    }
    cambia(*tienda, "PEDIDOS", {kPedido}, {{"CVE_ESTATUS", 6}});
    {
        TfrmPedidosDetalle w(m, kPedido);
        EXPECT_EQ(w.BotonPagos()->text(), QStringLiteral("No existen pagos a consultar"));
        EXPECT_FALSE(w.BotonPagos()->isEnabled());
    }
    // An exchange rate of 20 turns a total of 1000 into 50.
    cambia(*tienda, "PEDIDOS", {kPedido}, {{"TOTAL", 1000.0}, {"TCAMBIO", 20.0}});
    TfrmPedidosDetalle w(m, kPedido);
    EXPECT_EQ(w.Etiqueta(QStringLiteral("TOTAL"))->text(), QStringLiteral("$ 50.00"));
}

TEST_F(Pedidos, TheOrderWindowRecordsTheOrder) {
    TfmePedidos& m = abreMarco();
    m.Selecciona({fila(kPedido)});
    TfrmPedidosDetalle w(m, kPedido);
    w.BotonGrabar()->click();
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_ESTATUS").toInt(), 3);
    EXPECT_EQ(w.Etiqueta(QStringLiteral("CVE_DOC"))->text(), QStringLiteral("W3   45"));
    EXPECT_FALSE(w.BotonGrabar()->isEnabled());
}

TEST_F(Pedidos, ThePaymentsWindowMasksTheSecurityCodeAndShowsTheCardPageForCards) {
    cambia(*tienda, "PAGOS", {kPedido, 1},
           {{"CVE_TPAGO", 2},
            {"TRJ_NUMERO", QStringLiteral("4111111111111111")},
            {"DIGITOVER", QStringLiteral("123")}});
    TFrmPagos w(*registro, *tienda, kTienda, kPedido);
    w.Prepara(true);
    EXPECT_TRUE(w.PaginaTarjetaVisible());
    EXPECT_EQ(w.Etiqueta(QStringLiteral("DIGITOVER"))->text(), QStringLiteral("****"));
    EXPECT_FALSE(w.BotonGrabar()->isEnabled());

    // Type 5 is no card.
    cambia(*tienda, "PAGOS", {kPedido, 1}, {{"CVE_TPAGO", 5}});
    TFrmPagos efectivo(*registro, *tienda, kTienda, kPedido);
    efectivo.Prepara(true);
    EXPECT_FALSE(efectivo.PaginaTarjetaVisible());
}

TEST_F(Pedidos, APaymentIsRecordedOnTheInvoiceFromThePaymentsWindow) {
    // Order 45 is the ERP's order 1, invoiced as invoice 1; the web payment is the
    // invoice's total.
    Interfaz->setArchivo(1);
    ASSERT_TRUE(Interfaz->AbreArchivo());
    ASSERT_TRUE(Interfaz->LeePorClave("F      1"));
    const char* h = Interfaz->LeeRegistro();
    auto d = [h](std::size_t i) { return campo::LeeDoble(h, i); };
    const double total = d(37) - (d(61) + d(69)) + (d(45) + d(53) + d(236) + d(244));
    Interfaz->CierraArchivo();
    cambia(*tienda, "PEDIDOS", {kPedido},
           {{"CVE_DOC", QStringLiteral("      1")},
            {"CVE_FACTURA", QStringLiteral("1")},
            {"CVE_ESTATUS", 5},
            {"COBRADO", 3}});
    cambia(*tienda, "PAGOS", {kPedido, 1}, {{"MONTO", total}});
    quitaAbonoDeLaFactura(c.datos());

    {
        TFrmPagos w(*registro, *tienda, kTienda, kPedido);
        QStringList preguntado;
        w.confirma = [&](const QStringList& lineas, int& cveCxc) {
            preguntado = lineas;
            cveCxc = 10;
            return true;
        };
        w.Prepara(true);
        ASSERT_TRUE(w.BotonGrabar()->isEnabled())
            << (cajas.count() ? cajas.last().text.toStdString() : std::string());
        w.BotonGrabar()->click();

        ASSERT_FALSE(preguntado.isEmpty()) << cajas.last().text.toStdString();
        EXPECT_EQ(preguntado[0],
                  QStringLiteral("El pago, de tipo Efectivo, con el concepto de CxC:"));
        EXPECT_EQ(cajas.last().text,
                  QStringLiteral("El pago ha sido registrado en TOLVANE-VARO como abono."));
        EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "COBRADO").toInt(), 1);
        EXPECT_EQ(campoDe("BPEDIDOS", {kPedido}, "MOVIMIENTO").toString(), QStringLiteral("*"));
        // The window works on the program's ERP connection while it is open.
        EXPECT_TRUE(Interfaz && Interfaz->Conectado());
    }
    // Closing the window ends the connection.
    EXPECT_FALSE(Interfaz);

    // The invoice now has its credit: opened again, the window connects again, lists
    // it and offers no second recording.
    Table conceptos(*tienda, QStringLiteral("CONCCXC"));
    agrega(conceptos, {{"NUM_CPTO", 10},
                       {"DESCR", QStringLiteral("Abono")},
                       {"TIPO", QStringLiteral("A")},
                       {"CON_REFER", QStringLiteral("S")}});
    TFrmPagos otra(*registro, *tienda, kTienda, kPedido);
    otra.Prepara(true);
    EXPECT_FALSE(otra.BotonGrabar()->isEnabled());
    ASSERT_GE(otra.Movimientos()->rowCount(), 1);
    EXPECT_EQ(otra.Movimientos()->item(0, 8)->text(), QStringLiteral("Abono"));
}

TEST_F(Pedidos, APaymentWhoseOrderAnotherStationDeletedMarksNoOtherOrderPaid) {
    Interfaz->setArchivo(1);
    ASSERT_TRUE(Interfaz->AbreArchivo());
    ASSERT_TRUE(Interfaz->LeePorClave("F      1"));
    const char* h = Interfaz->LeeRegistro();
    auto d = [h](std::size_t i) { return campo::LeeDoble(h, i); };
    const double total = d(37) - (d(61) + d(69)) + (d(45) + d(53) + d(236) + d(244));
    Interfaz->CierraArchivo();
    cambia(*tienda, "PEDIDOS", {kPedido},
           {{"CVE_DOC", QStringLiteral("      1")},
            {"CVE_FACTURA", QStringLiteral("1")},
            {"CVE_ESTATUS", 5},
            {"COBRADO", 3}});
    cambia(*tienda, "PAGOS", {kPedido, 1}, {{"MONTO", total}});
    quitaAbonoDeLaFactura(c.datos());
    for (const char* otro : {"44", "46"}) {
        agregaPedido(QString::fromLatin1(otro), QStringLiteral("    1"), 5);
        cambia(*tienda, "PEDIDOS", {QString::fromLatin1(otro)}, {{"COBRADO", 3}});
    }

    // Another station deletes the order right after the ERP took the credit.
    TrasEscrituraErp() = [this] {
        Session otra(QStringLiteral("OtraEstacion"));
        Database bd(otra, c.q(c.tienda()));
        Table p(bd, QStringLiteral("PEDIDOS"));
        p.open();
        if (p.findKey({kPedido}))
            p.deleteRecord();
    };
    TFrmPagos w(*registro, *tienda, kTienda, kPedido);
    w.confirma = [&](const QStringList&, int& cveCxc) {
        cveCxc = 10;
        return true;
    };
    w.Prepara(true);
    ASSERT_TRUE(w.BotonGrabar()->isEnabled());
    w.BotonGrabar()->click();
    TrasEscrituraErp() = nullptr;

    EXPECT_EQ(cajas.last().text, QString::fromUtf8(pagos::kPedidoBorrado));
    for (const char* otro : {"44", "46"})
        EXPECT_EQ(campoDe("PEDIDOS", {QString::fromLatin1(otro)}, "COBRADO").toInt(), 3) << otro;
}
