// The orders frame, the order window and the payments window under offscreen over a
// test store linked to a fixture ERP company: a new order recorded in the ERP from
// the frame, cancel and delete with their change-log entries, the windows' buttons,
// and a payment credited to the ERP invoice from the payments window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "Escenario.h"
#include "Parejas.h"
#include "erpfixture/ErpFixture.h"
#include "interfaz/Interfaz.h"
#include "ipc/Messages.h"
#include "messages/testing/ScriptedMessages.h"
#include "pedidos/FPagos.h"
#include "pedidos/FPedidosDetalle.h"
#include "pedidos/FePedidos.h"
#include "pedidos/PagosData.h"
#include "posteo/GrabaPedido.h"
#include "posteo/PosteosVaro.h"
#include "posteo/RegistrosVaro.h"
#include "rejilla/ListExport.h"
#include "settings/StoreAdminRegistry.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"
#include "ui/testing/QtPrinters.h"
#include "ui/testing/RecordingDesktop.h"
#include "winipc/WindowMessages.h"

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
    // Records are patched in place in the first matching file. The file names themselves are not
    // known here, so the data folder is searched for one that starts with CUEN and has ".D" in its
    // name.
    for (const auto& e : std::filesystem::directory_iterator(datos)) {
        const std::string nombre = e.path().filename().string();
        // rfind with position 0 can match at the very start and nowhere else, so this is a prefix
        // test that does not scan the whole name.
        if (nombre.rfind("CUEN", 0) != 0 || nombre.find(".D") == std::string::npos)
            continue;
        // Opening with in and out together, without trunc, keeps the contents, so the write
        // further down overwrites bytes inside the file instead of replacing it.
        std::fstream f(e.path(), std::ios::in | std::ios::out | std::ios::binary);
        std::string r(89, '\0');
        // Each pass seeks to the record's start first, so the position does not depend on what the
        // previous read left. A read shorter than 89 bytes fails and ends the loop. The record
        // wanted has customer "    1" in bytes 0 to 4 and 10 in byte 6, the same concept number
        // the tests answer through `confirma`.
        for (std::streamoff pos = 0; f.seekg(pos) && f.read(r.data(), 89); pos += 89)
            if (r.compare(0, 5, "    1") == 0 && r[6] == 10) {
                // Seeking also lets the stream change from reading to writing. The 18 bytes are
                // two fields of nine, at 14 to 22 and 23 to 31. The second is the field the
                // two-station test later counts credits by, so both must keep their width and
                // right alignment.
                f.seekp(pos + 14);
                f.write("  9999999  9999999", 18);
                // One record is moved and the search ends. Later records, and other files that
                // match, stay as they were.
                return;
            }
    }
    // FAIL() marks the test as failed and returns from this helper; it does not by itself stop the
    // test that called it.
    FAIL() << "no credit of invoice 1 in the fixture";
}

// Fixture shared by all the tests: a temporary folder with a registry, a store and an ERP company,
// scripted message boxes, and a frame that each test opens when its data is ready. The ERP
// connection is the global `Interfaz`, not a member, so SetUp and TearDown have to handle it
// themselves. Members are built in the order declared: `c` needs the path of `dir`, and the
// databases need the session.
struct Pedidos : ::testing::Test {
    sa::test::TempDir dir{"pedidos"};
    Carpetas c{dir.path()};
    // Stands in for the user at the message boxes: a test queues answers before the step that
    // asks, then reads back the texts, captions and number of boxes shown.
    sa::ui::ScriptedMessages cajas;
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> registro, tienda;
    std::unique_ptr<TfmePedidos> marco;

    // The scenario must exist before the ERP connection and the databases are opened on it. A
    // failed ASSERT here keeps the test body from running without a connection.
    void SetUp() override {
        creaEscenario(c);
        conectaErp(c);
        ASSERT_TRUE(Interfaz && Interfaz->Conectado());
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        registro = std::make_unique<Database>(*sesion, c.q(c.registro()));
        tienda = std::make_unique<Database>(*sesion, c.q(c.tienda()));
        // The registry holds the texts of the order states. They are added before a test opens the
        // frame, which shows them in its state column and groups by them.
        Table estados(*registro, QStringLiteral("PEDIDOESTAT"));
        const std::pair<int, const char*> textos[] = {
            {1, "Nuevo"}, {3, "En proceso"}, {5, "Facturado"}, {6, "Cancelado"}};
        for (const auto& [n, t] : textos)
            agrega(estados, {{"CVE_ESTATUS", n}, {"DESCRIPCION", QString::fromUtf8(t)}});
    }
    // Goes from user to used: the frame works on both databases, and they work on the session. The
    // members alone would be destroyed in this order too, but `Interfaz` is global and would
    // otherwise carry this test's connection into the next one.
    void TearDown() override {
        marco.reset();
        tienda.reset();
        registro.reset();
        sesion.reset();
        Interfaz.reset();
    }

    // Builds and starts the frame over whatever the store holds at that moment, so records a test
    // wants listed are added before this call, or followed by Refresca(). The new frame is
    // constructed before the old one in `marco` is released, and references to the old one then
    // dangle.
    TfmePedidos& abreMarco() {
        // The frame gets a factory, not a data object: it is called with a number and returns the
        // orders' data over the fixture's databases. It captures `this`, so the frame must go
        // before the fixture does.
        marco = std::make_unique<TfmePedidos>([this](int n) {
            return std::make_unique<PedidosData>(*registro, *tienda, n, c.q(c.registro()),
                                                 c.q(c.tienda()));
        });
        // Mode first, then the store's orders, then the rights, and last the actions, which are
        // enabled from all of these. Nine rights, all granted, let a test see the effect of order
        // state alone.
        marco->AsignaModo(ModoPedidos::Todos);
        marco->IniciarPedidos(kTienda);
        marco->AsignaDerechos(QList<bool>(9, true));
        marco->HabilitaAcciones();
        return *marco;
    }
    // Position of an order among the frame's orders, or -1 when it is not listed. Group rows are
    // not counted, so with grouping on this is not the row of the grid; RenglonDe converts it.
    int fila(const QString& pedido) {
        for (std::size_t i = 0; i < marco->Filas().size(); ++i)
            if (marco->Filas()[i].cvePedido == pedido)
                return static_cast<int>(i);
        return -1;
    }
    // Takes the order's position as the model's row, which holds while the frame is not grouped.
    // The order must be listed: for row -1 the model has no item to read.
    QString celda(const QString& pedido, int columna) {
        const auto* m = static_cast<QStandardItemModel*>(marco->Rejilla()->model());
        return m->item(fila(pedido), columna)->text();
    }
    // Opens a table of its own for each call, so the tests check what is stored and not what a
    // window shows. A missing record gives an invalid QVariant, which reads as 0 or an empty
    // string; a test that needs to know whether the record exists asks isValid().
    QVariant campoDe(const char* tabla, const QVariantList& clave, const char* campo) {
        Table t(*tienda, QLatin1String(tabla));
        t.open();
        if (!t.findKey(clave))
            return QVariant();
        return t.value(QLatin1String(campo));
    }
    // Adds a complete small order: one line of 1 x 100, a total of 100 and one payment of 100, so
    // its balance is 0. It has no CVE_DOC, which means it is not in the ERP yet. The payment has
    // number 1, so the tests reach it with the key {order, 1}.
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
    // A counter sale of the fixture's visitor.
    void agregaVentaMostrador(const QString& clave, int estado) {
        // The visitor is set afterwards, in the same order record. It is kMostrador as the
        // customer together with CVE_VISITANTE that makes the frame go to the visitor for the
        // buyer's data and mail address.
        agregaPedido(clave, kMostrador, estado);
        cambia(*tienda, "PEDIDOS", {clave}, {{"CVE_VISITANTE", kVisitante}});
    }
    // Order 45 as the ERP's order 1, invoiced as invoice 1 (its credit moved away unless
    // `conAbono`), its web payment the invoice's total, not collected yet.
    void facturaPedido45(bool conAbono = false) {
        // The total has to come from the ERP's own invoice, since the payment recorded later must
        // match it. The key is "F" and the number right-aligned in seven places.
        Interfaz->setArchivo(1);
        ASSERT_TRUE(Interfaz->AbreArchivo());
        ASSERT_TRUE(Interfaz->LeePorClave("F      1"));
        const char* h = Interfaz->LeeRegistro();
        auto d = [h](std::size_t i) { return campo::LeeDoble(h, i); };
        // The doubles lie at byte offsets, eight apart where they adjoin (37, 45, 53, 61, 69). The
        // sum is the one at 37, less those at 61 and 69, plus the four others. It is worked out
        // before CierraArchivo, while `h` still points to the record just read.
        const double total = d(37) - (d(61) + d(69)) + (d(45) + d(53) + d(236) + d(244));
        Interfaz->CierraArchivo();
        // Links the order to the ERP by document and invoice number. COBRADO 3 is the value for
        // not collected; recording the payment turns it into 1, which is what the tests look for.
        cambia(*tienda, "PEDIDOS", {kPedido},
               {{"CVE_DOC", QStringLiteral("      1")},
                {"CVE_FACTURA", QStringLiteral("1")},
                {"CVE_ESTATUS", 5},
                {"COBRADO", 3}});
        cambia(*tienda, "PAGOS", {kPedido, 1}, {{"MONTO", total}});
        // With the fixture's own credit in place the invoice counts as paid and the payments
        // window would not offer to record anything, so it is moved away unless the test is about
        // exactly that.
        if (!conAbono)
            quitaAbonoDeLaFactura(c.datos());
    }
    // Walks the whole table and compares as text, so it needs no index on the field. Each
    // comparison adds 0 or 1; an empty table gives 0.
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
    // The scenario brings a single order, 45, in state 1 with a total of 52.20. The sums and row
    // numbers in the tests below start from it.
    ASSERT_EQ(m.Filas().size(), 1u);
    m.Selecciona({fila(kPedido)});
    EXPECT_EQ(celda(kPedido, 1), QStringLiteral("Nuevo"));
    EXPECT_EQ(celda(kPedido, 5), QStringLiteral("Abarrotes La Esperanza"));
    EXPECT_EQ(celda(kPedido, 8), QStringLiteral("$ 52.20"));
    ASSERT_TRUE(m.Accion(QStringLiteral("Grabar en Varo"))->isEnabled());

    // Triggering the action, instead of calling the method, also checks that the action is
    // connected to it.
    m.Accion(QStringLiteral("Grabar en Varo"))->trigger();

    // Success is silent. The streamed text is evaluated when the comparison fails, and then at
    // least one box exists for last() to return.
    EXPECT_EQ(cajas.count(), 0u) << cajas.last().text.toStdString();
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_ESTATUS").toInt(), 3);
    // The ERP key is seven characters wide, like "      1" in facturaPedido45: here "W3" and the
    // order number right-aligned in the other five.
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
    // Changes the store behind the frame's back. The frame still lists the order as new, so the
    // refusal has to come from reading the stored state again at the moment of recording.
    cambia(*tienda, "PEDIDOS", {kPedido}, {{"CVE_ESTATUS", 6}});
    // Called directly so that the test does not depend on whether the action is enabled.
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
    // Answering No must leave the order untouched. This pass calls the method; the second one goes
    // through the action, so both ways in are covered.
    cajas.answer(Answer::No);
    m.CancelarPedido();
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_ESTATUS").toInt(), 1);

    cajas.answer(Answer::Yes);
    m.Accion(QStringLiteral("Cancelar pedido"))->trigger();
    EXPECT_EQ(cajas.last().text, QStringLiteral("El pedido será cancelado. ¿Desea continuar?"));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Pregunta"));
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_ESTATUS").toInt(), 6);
    // The change log marks an altered order with "*"; a deleted one gets "-", as the deletion test
    // shows.
    EXPECT_EQ(campoDe("BPEDIDOS", {kPedido}, "MOVIMIENTO").toString(), QStringLiteral("*"));
    EXPECT_EQ(celda(kPedido, 1), QStringLiteral("Cancelado"));
    // The amounts shown follow the state: once cancelled, the order's 52.20 is listed as 0.00, and
    // there are no payments to open.
    EXPECT_EQ(celda(kPedido, 8), QStringLiteral("$ 0.00"));
    EXPECT_FALSE(m.Accion(QStringLiteral("Pagos..."))->isEnabled());
    EXPECT_FALSE(m.Accion(QStringLiteral("Grabar en Varo"))->isEnabled());
}

TEST_F(Pedidos, AnOrderAlreadyInTheErpIsNotCancelled) {
    TfmePedidos& m = abreMarco();
    m.Selecciona({fila(kPedido)});
    // Gives the order an ERP document while its state stays 1, so the refusal can come from
    // CVE_DOC alone and not from the state.
    cambia(*tienda, "PEDIDOS", {kPedido}, {{"CVE_DOC", QStringLiteral("W3   45")}});
    // Yes is queued on purpose: if the order stays as it was, it is because of the refusal and not
    // because of the user's answer.
    cajas.answer(Answer::Yes);
    m.CancelarPedido();
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("El pedido ya sido grabado por otro usuario, no se puede cancelar."));
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_ESTATUS").toInt(), 1);
    // A refused cancellation must leave no entry in the change log either; an invalid value means
    // there is no record for the order.
    EXPECT_FALSE(campoDe("BPEDIDOS", {kPedido}, "MOVIMIENTO").isValid());
}

TEST_F(Pedidos, DeletingThreeWithNoThenYesToAllDeletesTheLastTwoWithLinesPaymentsAndLog) {
    // Orders 46 and 47 differ in state, 1 and 3, to show that an order in process can be deleted
    // as well as a new one.
    agregaPedido(QStringLiteral("46"), QStringLiteral("    1"), 1);
    agregaPedido(QStringLiteral("47"), QStringLiteral("    1"), 3);
    TfmePedidos& m = abreMarco();
    m.Selecciona({fila(kPedido), fila(QStringLiteral("46")), fila(QStringLiteral("47"))});
    EXPECT_TRUE(m.Accion(QStringLiteral("Eliminar"))->isEnabled());
    // The answers are used in the order of the selection: No keeps 45, and YesToAll for 46 also
    // covers 47.
    cajas.answer(Answer::No).answer(Answer::YesToAll);
    m.Eliminar();
    // Two boxes for three orders: after YesToAll there is no further question.
    ASSERT_EQ(cajas.count(), 2u);
    EXPECT_EQ(cajas.boxes()[0].text,
              QStringLiteral("¿Borrar el pedido 45 hecho por el cliente Abarrotes La Esperanza?"));
    // The order answered with No is still there, while the ones below are gone from the orders,
    // their lines and their payments, each with its own log entry.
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
        // While this object lives it replaces the save dialog. It keeps what was offered for the
        // checks below and answers with the file, the HTML format and the choice between selection
        // and whole listing.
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
            // The keys are C strings, so they are compared with strcmp; == would compare their
            // addresses.
            const bool esperado =
                std::find_if(caso.pedidos.begin(), caso.pedidos.end(), [k](const char* p) {
                    return std::strcmp(p, k) == 0;
                }) != caso.pedidos.end();
            // Checks both directions, the orders that must be in the file and those that must not.
            // Matching the whole cell keeps a "45" inside an amount or another key from counting.
            EXPECT_EQ(html.find("<td>" + std::string(k) + "</td>") != std::string::npos, esperado)
                << k << " " << caso.todo;
        }
    }
}

TEST_F(Pedidos, DeletingWithNothingSelectedWarns) {
    TfmePedidos& m = abreMarco();
    // Goes to the data object with an empty list, past the frame, so the warning is shown to come
    // from the data layer itself.
    m.Datos()->Elimina({});
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("Advertencia: Necesita seleccionar el registro a borrar"));
}

TEST_F(Pedidos, TheOrderWindowFollowsStateAndRights) {
    TfmePedidos& m = abreMarco();
    m.Selecciona({fila(kPedido)});
    {
        // Each state gets a window of its own, opened after the store was changed, because the
        // buttons are checked as the window sets them on opening. The window works on the frame
        // `m`, which has to stay alive longer than it.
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
        // Just the order's state was changed and its payment record was not touched, so it is
        // state 6 that closes the way to the payments.
        EXPECT_EQ(w.BotonPagos()->text(), QStringLiteral("No existen pagos a consultar"));
        EXPECT_FALSE(w.BotonPagos()->isEnabled());
    }
    // An exchange rate of 20 turns a total of 1000 into 50.
    cambia(*tienda, "PEDIDOS", {kPedido}, {{"TOTAL", 1000.0}, {"TCAMBIO", 20.0}});
    // The order is still in state 6 here. The window shows TOTAL divided by TCAMBIO as stored,
    // unlike the frame, which lists a cancelled order as 0.00.
    TfrmPedidosDetalle w(m, kPedido);
    EXPECT_EQ(w.Etiqueta(QStringLiteral("TOTAL"))->text(), QStringLiteral("$ 50.00"));
}

TEST_F(Pedidos, TheOrderWindowRecordsTheOrder) {
    TfmePedidos& m = abreMarco();
    m.Selecciona({fila(kPedido)});
    TfrmPedidosDetalle w(m, kPedido);
    w.BotonGrabar()->click();
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_ESTATUS").toInt(), 3);
    // The same window is checked after the click, so it has to refresh its labels and buttons by
    // itself once the order is recorded.
    EXPECT_EQ(w.Etiqueta(QStringLiteral("CVE_DOC"))->text(), QStringLiteral("W3   45"));
    EXPECT_FALSE(w.BotonGrabar()->isEnabled());
}

TEST_F(Pedidos, ThePaymentsWindowMasksTheSecurityCodeAndShowsTheCardPageForCards) {
    // Payment type 2 is a card type, so the card page must appear. The number and code are test
    // values written straight into the payment.
    cambia(*tienda, "PAGOS", {kPedido, 1},
           {{"CVE_TPAGO", 2},
            {"TRJ_NUMERO", QStringLiteral("4111111111111111")},
            {"DIGITOVER", QStringLiteral("123")}});
    TFrmPagos w(*registro, *tienda, kTienda, kPedido);
    w.Prepara(true);
    EXPECT_TRUE(w.PaginaTarjetaVisible());
    // Four asterisks stand for a code of three digits, so the text shown gives away neither the
    // code nor its length.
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
    facturaPedido45();

    {
        TFrmPagos w(*registro, *tienda, kTienda, kPedido);
        QStringList preguntado;
        // Takes the place of the confirmation dialog: it receives the lines that would be shown,
        // sets the receivables concept to 10 and returns true to go ahead. It must be set before
        // the button is clicked.
        w.confirma = [&](const QStringList& lineas, int& cveCxc) {
            preguntado = lineas;
            cveCxc = 10;
            return true;
        };
        w.Prepara(true);
        ASSERT_TRUE(w.BotonGrabar()->isEnabled())
            << (cajas.count() ? cajas.last().text.toStdString() : std::string());
        w.BotonGrabar()->click();

        // An empty list means the question was not reached. The ASSERT stops here, before
        // preguntado[0] would index it, and shows the last message instead.
        ASSERT_FALSE(preguntado.isEmpty()) << cajas.last().text.toStdString();
        EXPECT_EQ(preguntado[0],
                  QStringLiteral("El pago, de tipo Efectivo, con el concepto de CxC:"));
        EXPECT_EQ(cajas.last().text,
                  QStringLiteral("El pago ha sido registrado en TOLVANE-VARO como abono."));
        // Success shows in three places: the message, COBRADO going from 3 to 1, and a "*" entry
        // in the change log because the order record was altered.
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
    // The store's concept table gives number 10 its name. It is what the movements list shows in
    // column 8 for the credit just recorded.
    agrega(conceptos, {{"NUM_CPTO", 10},
                       {"DESCR", QStringLiteral("Abono")},
                       {"TIPO", QStringLiteral("A")},
                       {"CON_REFER", QStringLiteral("S")}});
    TFrmPagos otra(*registro, *tienda, kTienda, kPedido);
    otra.Prepara(true);
    // The same order and invoice as before; what now keeps the button disabled is the credit, and
    // there is no unfinished mark that would offer it again.
    EXPECT_FALSE(otra.BotonGrabar()->isEnabled());
    ASSERT_GE(otra.Movimientos()->rowCount(), 1);
    EXPECT_EQ(otra.Movimientos()->item(0, 8)->text(), QStringLiteral("Abono"));
    // At the size the window opens with, every column of the movements is in sight,
    // the last one ("Importe pagado") included, each caption whole.
    otra.show();
    // Lets Qt lay the window out; column positions and widths read before that would not be those
    // the user sees.
    QApplication::processEvents();
    QTableWidget* movimientos = otra.Movimientos();
    const int ultima = movimientos->columnCount() - 1;
    // The right edge of the last column is its position plus its width. When that fits the
    // viewport's width, no column is left beyond the edge.
    EXPECT_LE(movimientos->columnViewportPosition(ultima) + movimientos->columnWidth(ultima),
              movimientos->viewport()->width());
    for (int c = 0; c < movimientos->columnCount(); ++c) {
        const QTableWidgetItem* titulo = movimientos->horizontalHeaderItem(c);
        // The tool tip holds the full caption. A caption broken over lines equals it once the
        // breaks become blanks, while a shortened one does not.
        EXPECT_EQ(QString(titulo->text()).replace(u'\n', u' '), titulo->toolTip());
    }
}

// A station that died after the ERP took its credit leaves the order not collected and
// its mark behind: the window offers the recording again, and recording it finishes the
// payment without a second credit.
TEST_F(Pedidos, APaymentLeftHalfDoneIsFinishedFromThePaymentsWindow) {
    facturaPedido45();
    // One whole visit to the payments window, opened, used and closed again. It returns false when
    // recording is not offered, so the caller can tell that apart from a recording that went
    // wrong.
    const auto graba = [&] {
        TFrmPagos w(*registro, *tienda, kTienda, kPedido);
        w.confirma = [](const QStringList&, int& cveCxc) {
            cveCxc = 10;
            return true;
        };
        w.Prepara(true);
        if (!w.BotonGrabar()->isEnabled())
            return false;
        w.BotonGrabar()->click();
        return true;
    };
    ASSERT_TRUE(graba());
    ASSERT_EQ(campoDe("PEDIDOS", {kPedido}, "COBRADO").toInt(), 1);
    // What the dead station left: the credit in the ERP, the mark, the order unchanged.
    cambia(*tienda, "PEDIDOS", {kPedido}, {{"COBRADO", 3}});
    TPosteosVaro(*tienda, QString::fromLatin1(posteo::kPago), kPedido).Inicia();
    Table conceptos(*tienda, QStringLiteral("CONCCXC"));
    agrega(conceptos, {{"NUM_CPTO", 10},
                       {"DESCR", QStringLiteral("Abono")},
                       {"TIPO", QStringLiteral("A")},
                       {"CON_REFER", QStringLiteral("S")}});
    ASSERT_TRUE(graba()) << "the recording is offered again";
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("El pago ha sido registrado en TOLVANE-VARO como abono."));
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "COBRADO").toInt(), 1);
    // Finishing must also take the mark away. Were it left, the window would keep offering a
    // payment that is already complete.
    EXPECT_FALSE(TPosteosVaro(*tienda, QString::fromLatin1(posteo::kPago), kPedido).Pendiente());
    // No second credit: the window lists one and offers nothing more.
    TFrmPagos otra(*registro, *tienda, kTienda, kPedido);
    otra.Prepara(true);
    EXPECT_FALSE(otra.BotonGrabar()->isEnabled());
    // The fixture's own credit was moved away by facturaPedido45, so a single row is this
    // payment's credit and a second one would show as 2.
    EXPECT_EQ(otra.Movimientos()->rowCount(), 1);
}

// A payment begun and not finished left its mark, and meanwhile another credit was
// applied to the invoice in the ERP (here the fixture's own). The window offers the
// recording to finish the payment; recording it finds no credit of that attempt to
// finish, and refuses as for any invoice already paid instead of applying a second one.
TEST_F(Pedidos, APaymentLeftHalfDoneIsRefusedWhenAnotherCreditWasAppliedMeanwhile) {
    // Keeps the fixture's credit on the invoice, to play the part of the credit applied in the ERP
    // by someone else.
    facturaPedido45(true);
    Table conceptos(*tienda, QStringLiteral("CONCCXC"));
    agrega(conceptos, {{"NUM_CPTO", 10},
                       {"DESCR", QStringLiteral("Abono")},
                       {"TIPO", QStringLiteral("A")},
                       {"CON_REFER", QStringLiteral("S")}});
    // Opens a window just to count the invoice's movements and closes it again, so the counts
    // before and after are both read afresh from the ERP.
    const auto movimientos = [&] {
        TFrmPagos w(*registro, *tienda, kTienda, kPedido);
        w.Prepara(true);
        return w.Movimientos()->rowCount();
    };
    const int antes = movimientos();
    ASSERT_GE(antes, 1) << "the invoice's credit";
    // The mark alone makes the window offer the recording, although the invoice already has a
    // credit. Without it the button would be disabled, as the previous tests check.
    TPosteosVaro(*tienda, QString::fromLatin1(posteo::kPago), kPedido).Inicia();
    {
        TFrmPagos w(*registro, *tienda, kTienda, kPedido);
        w.confirma = [](const QStringList&, int& cveCxc) {
            cveCxc = 10;
            return true;
        };
        w.Prepara(true);
        ASSERT_TRUE(w.BotonGrabar()->isEnabled()) << "the recording is offered to finish it";
        w.BotonGrabar()->click();
    }
    EXPECT_EQ(cajas.last().text, QString::fromUtf8(pagos::kYaAplicado));
    // The same count as before shows that nothing was applied in the ERP, and COBRADO staying at 3
    // that the order was not marked as collected.
    EXPECT_EQ(movimientos(), antes) << "a second credit was applied";
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "COBRADO").toInt(), 3);
}

// Two stations record the same web payment from their payments windows at the same
// moment, for a few hundred invoiced orders: each invoice gets one credit, and exactly
// one station says it recorded it; the other finds the order held or the credit applied.
TEST_F(Pedidos, TwoStationsRecordingTheSamePaymentAtOnceApplyOneCreditAndOneOfThemSaysSo) {
    QStringList claves;
    // 2001 to 2200 gives 200 orders, enough rounds for the two stations to collide at different
    // moments of the recording.
    for (int k = 2001; k <= 2200; ++k) {
        const QString clave = QString::number(k);
        claves << clave;
        agregaPedido(clave, QStringLiteral("    1"), 1);
        // Completes the records for the ERP: agregaPedido leaves the subtotal, exchange rate and
        // date empty, and here each order goes through the real posting, which must return 0.
        cambia(*tienda, "PEDIDOS", {clave},
               {{"SUBTOTAL", 100.0}, {"TCAMBIO", 1.0}, {"FECHA_ELAB", QDate(2024, 3, 20)}});
        QString mensaje;
        ASSERT_EQ(GrabaPedidoVaro(kTienda, clave, c.q(c.registro()), c.q(c.tienda()), mensaje), 0);
    }
    // Each order invoiced in the ERP, as a user there would, and its web payment the
    // invoice's total.
    Interfaz.reset();
    const QDate hoy = QDate::currentDate();
    std::map<QString, int> facturas;
    for (const QString& clave : claves)
        facturas[clave] = sa::erpfixture::invoiceOrder(
            {c.erp(), c.datos(), 1},
            campoDe("PEDIDOS", {clave}, "CVE_DOC").toString().toStdString(), 0, hoy.day(),
            hoy.month(), hoy.year());
    conectaErp(c);
    ASSERT_TRUE(Interfaz && Interfaz->Conectado());
    {
        // The 400 changes, two for each order, are committed together. That has to happen before
        // the stations start, since they are separate programs that read the store themselves.
        Transaction tx(*tienda);
        Interfaz->setArchivo(1);
        ASSERT_TRUE(Interfaz->AbreArchivo());
        for (const QString& clave : claves) {
            char llave[16];
            // The number is right-aligned in seven places after "F": invoice 12 gives "F     12",
            // eight characters.
            std::snprintf(llave, sizeof llave, "F%7d", facturas[clave]);
            ASSERT_TRUE(Interfaz->LeePorClave(llave)) << llave;
            const char* h = Interfaz->LeeRegistro();
            auto d = [h](std::size_t i) { return campo::LeeDoble(h, i); };
            // The same sum as in facturaPedido45, from the same offsets.
            const double total = d(37) - (d(61) + d(69)) + (d(45) + d(53) + d(236) + d(244));
            cambia(*tienda, "PEDIDOS", {clave},
                   {{"CVE_FACTURA", QString::number(facturas[clave])},
                    {"CVE_ESTATUS", 5},
                    {"COBRADO", 3}});
            // The concept goes into the payment record here, since the stations are other
            // processes and this test cannot set their `confirma`.
            cambia(*tienda, "PAGOS", {clave, 1}, {{"MONTO", total}, {"CVE_CXC", 10}});
        }
        Interfaz->CierraArchivo();
        tx.commit();
    }

    // Runs the station program in pairs over the same list of orders. For each order one station
    // must report the recording, and the other may answer just BLOQUEADO, the order is held, or
    // APLICADO, the credit is there.
    unoEscribe(claves, enParejas(SA_PEDIDOS_ESTACION, {c.raiz.string()}, claves),
               {"BLOQUEADO", "APLICADO"});

    // The credits of customer 1 by invoice.
    std::map<std::string, int> creditos;
    // The result is checked in the ERP itself and not by what the stations reported: the whole
    // file is walked and the credits are counted by invoice.
    Interfaz->setArchivo(5);
    ASSERT_TRUE(Interfaz->AbreArchivo());
    Interfaz->Primero();
    do {
        const char* r = Interfaz->LeeRegistro();
        // The same marks as in quitaAbonoDeLaFactura pick out the credits: customer "    1" and 10
        // in byte 6. The nine characters from byte 23 are the invoice reference. A null record is
        // skipped without ending the walk.
        if (r != nullptr && std::string(r, 5) == "    1" && r[6] == 10)
            ++creditos[std::string(r + 23, 9)];
    } while (Interfaz->Siguiente());
    Interfaz->CierraArchivo();
    for (const QString& clave : claves) {
        char referencia[16];
        // The reference is nine places wide and right-aligned, as stored: invoice 12 is seven
        // blanks and "12". An invoice without a credit is not in the map, and operator[] then
        // gives 0, which fails the check.
        std::snprintf(referencia, sizeof referencia, "%9d", facturas[clave]);
        EXPECT_EQ(creditos[referencia], 1) << clave.toStdString();
        EXPECT_EQ(campoDe("PEDIDOS", {clave}, "COBRADO").toInt(), 1) << clave.toStdString();
    }
}

// Receivables that cannot be read may hold this very payment: the window records
// nothing and says so, rather than taking the invoice for one without movements.
TEST_F(Pedidos, ReceivablesThatCannotBeReadOfferNoRecording) {
    // Has to come before the files are cut, because it reads and changes the receivables itself.
    facturaPedido45();
    for (const auto& e : std::filesystem::directory_iterator(c.datos())) {
        const std::string nombre = e.path().filename().string();
        // Cut to 120 bytes, a file ends in the middle of its second 89-byte record, so it exists
        // but cannot be read as a whole.
        if (nombre.rfind("CUEN", 0) == 0 && nombre.find(".D") != std::string::npos)
            std::filesystem::resize_file(e.path(), 120);
    }
    TFrmPagos w(*registro, *tienda, kTienda, kPedido);
    // The confirmation must not be reached at all; being asked is already a failure, and false
    // keeps anything from being recorded if it happens.
    w.confirma = [](const QStringList&, int&) {
        ADD_FAILURE() << "nothing is recorded";
        return false;
    };
    w.Prepara(true);
    EXPECT_FALSE(w.BotonGrabar()->isEnabled());
    ASSERT_GE(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().kind, sa::ui::MessageKind::Error);
    // The order is still not collected, so the payment can be recorded once the receivables can be
    // read again.
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "COBRADO").toInt(), 3);
}

// The payment holds its order from before the ERP write: another station that tries
// to delete it right after the ERP took the credit is refused, the credit marks its own
// order collected and no other order.
TEST_F(Pedidos, APaymentWhoseOrderAnotherStationTriesToDeleteMarksNoOtherOrderPaid) {
    facturaPedido45();
    // 44 and 46 lie on either side of 45 and are also invoiced and not collected. If the payment
    // marked a neighbour in place of its own order, their COBRADO would no longer be 3.
    for (const char* otro : {"44", "46"}) {
        agregaPedido(QString::fromLatin1(otro), QStringLiteral("    1"), 5);
        cambia(*tienda, "PEDIDOS", {QString::fromLatin1(otro)}, {{"COBRADO", 3}});
    }

    bool borrado = false;
    // This hook runs after the ERP write and before the payment is finished in the store, which is
    // the moment the other station tries its deletion.
    TrasEscrituraErp() = [this, &borrado] {
        // A session of its own makes this a different station to the lock manager. Retries are cut
        // to one of a millisecond, since the refusal is the expected outcome and waiting for it
        // would just slow the test.
        Session otra(QStringLiteral("OtraEstacion"));
        otra.setLockRetries({1, std::chrono::milliseconds(1)});
        Database bd(otra, c.q(c.tienda()));
        Table p(bd, QStringLiteral("PEDIDOS"));
        p.open();
        try {
            if (p.findKey({kPedido})) {
                p.deleteRecord();
                // Set after deleteRecord has returned, so a lock error leaves it false. The lock
                // error is swallowed because it is the expected result; another exception would
                // not be.
                borrado = true;
            }
        } catch (const sa::tabledb::RecordLockedError&) {
        }
    };
    TFrmPagos w(*registro, *tienda, kTienda, kPedido);
    w.confirma = [&](const QStringList&, int& cveCxc) {
        cveCxc = 10;
        return true;
    };
    w.Prepara(true);
    ASSERT_TRUE(w.BotonGrabar()->isEnabled());
    w.BotonGrabar()->click();
    // The hook is global and holds a reference to this test's `borrado`, so it is removed as soon
    // as the recording is over.
    TrasEscrituraErp() = nullptr;

    EXPECT_FALSE(borrado) << "the order was deleted while its payment was being recorded";
    EXPECT_EQ(cajas.last().text, QString::fromUtf8(pagos::kRegistrado));
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "COBRADO").toInt(), 1);
    for (const char* otro : {"44", "46"})
        EXPECT_EQ(campoDe("PEDIDOS", {QString::fromLatin1(otro)}, "COBRADO").toInt(), 3) << otro;
}

// The order window and the payments window tell the main window that orders changed
// (WM_DATOS_CAMBIADOS with lParam 1): recording an order, cancelling it, recording a
// payment.
TEST_F(Pedidos, TheOrderAndPaymentsWindowsTellTheMainWindowThatOrdersChanged) {
    sa::win::MessageEndpoint extremo;
    std::vector<sa::win::Message> vistos;
    // Registers the test as the main window, so the messages the other windows post to it arrive
    // here and are kept.
    extremo.registerWindow(sa::win::kMainWindow, [&](const sa::win::Message& m) {
        vistos.push_back(m);
        return std::int64_t{0};
    });
    // Counts by message and lParam together; notices about other kinds of data do not count as a
    // change of orders.
    auto cuenta = [&] {
        return std::count_if(vistos.begin(), vistos.end(), [](const sa::win::Message& m) {
            return m.message == WM_DATOS_CAMBIADOS && m.lParam == kCambioPedidos;
        });
    };
    // Posted messages arrive through the event loop (waited for, with a bound).
    auto avisos = [&] {
        // Waits up to ten seconds for the first notice, then runs the loop once more to pick up a
        // repeated one. The list is emptied at the end so that each step counts its own notices;
        // when nothing arrives the result is 0.
        QElapsedTimer espera;
        espera.start();
        while (cuenta() == 0 && espera.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
        const auto n = cuenta();
        vistos.clear();
        return static_cast<int>(n);
    };
    agregaPedido(QStringLiteral("46"), QStringLiteral("    1"), 1);
    TfmePedidos& m = abreMarco();
    {
        m.Selecciona({fila(kPedido)});
        TfrmPedidosDetalle w(m, kPedido);
        w.BotonGrabar()->click();
        EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_ESTATUS").toInt(), 3);
        // Recording may give more than one notice, so at least one is asked for; cancelling and a
        // payment must give exactly one.
        EXPECT_GE(avisos(), 1) << "recording";
    }
    {
        // Another order is needed here: 45 has just been recorded and can no longer be cancelled.
        m.Selecciona({fila(QStringLiteral("46"))});
        TfrmPedidosDetalle w(m, QStringLiteral("46"));
        cajas.answer(Answer::Yes);
        w.BotonCancelar()->click();
        EXPECT_EQ(campoDe("PEDIDOS", {QStringLiteral("46")}, "CVE_ESTATUS").toInt(), 6);
        EXPECT_EQ(avisos(), 1) << "cancelling";
    }
    facturaPedido45();
    {
        TFrmPagos w(*registro, *tienda, kTienda, kPedido);
        w.confirma = [&](const QStringList&, int& cveCxc) {
            cveCxc = 10;
            return true;
        };
        w.Prepara(true);
        ASSERT_TRUE(w.BotonGrabar()->isEnabled());
        w.BotonGrabar()->click();
        EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "COBRADO").toInt(), 1);
        EXPECT_EQ(avisos(), 1) << "a payment";
    }
}

TEST_F(Pedidos, TheFooterAndTheGroupRowsTotalTheOrdersTheyHold) {
    agregaPedido(QStringLiteral("46"), QStringLiteral("    1"), 3);
    // The three orders add up to 52.20 + 100 + 100 = 252.20. Two are in state 1 and one in state
    // 3, so grouping by state gives groups of different size.
    agregaVentaMostrador(QStringLiteral("47"), 1);
    TfmePedidos& m = abreMarco();
    EXPECT_EQ(m.Pie(TfmePedidos::ColPedido), QStringLiteral("3 Pedido(s)"));
    EXPECT_EQ(m.Pie(TfmePedidos::ColTotal), QStringLiteral("Total= $ 252.20"));
    EXPECT_EQ(m.Pie(TfmePedidos::ColPagos), QStringLiteral("Pago= $ 252.20"));
    EXPECT_EQ(m.Pie(TfmePedidos::ColSaldo), QStringLiteral("Saldo= $ 0.00"));
    // A column without a total has an empty footer.
    EXPECT_TRUE(m.Pie(TfmePedidos::ColNombre).isEmpty());
    auto* panel = m.PanelAgrupacion()->findChild<QLabel*>(QStringLiteral("lblPista"));
    ASSERT_NE(panel, nullptr);
    // The window is not shown in this test, so isVisible() would be false in any case; isVisibleTo
    // tells whether the hint would appear with the frame.
    EXPECT_TRUE(panel->isVisibleTo(&m));

    // Grouped by state: "En proceso" before "Nuevo", each group's orders after it.
    m.Agrupa({TfmePedidos::ColEstatus});
    EXPECT_FALSE(panel->isVisibleTo(&m));
    ASSERT_EQ(m.Filas().size(), 3u);
    EXPECT_EQ(m.Filas()[0].cvePedido, QStringLiteral("46"));
    const auto* modelo = m.Rejilla()->model();
    // Two group rows and three orders make five rows in the grid, while Filas() still has three.
    ASSERT_EQ(modelo->rowCount(), 5);
    const struct {
        bool grupo;
        const char* texto;  // the group's line, or the order's key
    } renglones[] = {
        {true,
         "Estatus: En proceso     (1 Pedido(s)   Total= $ 100.00   Pago= $ 100.00   "
         "Saldo= $ 0.00)"},
        {false, "46"},
        {true,
         "Estatus: Nuevo     (2 Pedido(s)   Total= $ 152.20   Pago= $ 152.20   "
         "Saldo= $ 0.00)"},
        {false, "45"},
        {false, "47"},
    };
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(m.EsGrupo(r), renglones[r].grupo);
        const QString texto = QString::fromUtf8(renglones[r].texto);
        // The group's line is kept under Qt::UserRole and compared by its end, so the test does
        // not fix what may stand before it. For "Nuevo" the total is 52.20 + 100 = 152.20.
        if (renglones[r].grupo)
            EXPECT_TRUE(modelo->index(r, 0).data(Qt::UserRole).toString().endsWith(texto))
                << modelo->index(r, 0).data(Qt::UserRole).toString().toStdString();
        else
            EXPECT_EQ(modelo->index(r, TfmePedidos::ColPedido).data().toString(), texto);
    }
    // The frame's rows count orders only.
    EXPECT_EQ(m.RenglonDe(fila(QStringLiteral("47"))), 4);
    m.Selecciona({fila(QStringLiteral("47"))});
    EXPECT_EQ(m.PedidoActual(), QStringLiteral("47"));

    // A folded group hides its orders until one of them is selected.
    m.PliegaGrupo(2, true);
    EXPECT_TRUE(m.Rejilla()->isRowHidden(3));
    EXPECT_TRUE(m.Rejilla()->isRowHidden(4));
    EXPECT_FALSE(m.Rejilla()->isRowHidden(1));
    m.Selecciona({fila(QStringLiteral("45"))});
    EXPECT_FALSE(m.Rejilla()->isRowHidden(3));

    // A group row first in the selection deletes nothing.
    m.Rejilla()->selectRow(0);
    m.Eliminar();
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("Advertencia: Necesita seleccionar el registro a borrar"));
    EXPECT_EQ(m.Filas().size(), 3u);
}

TEST_F(Pedidos, TheLayoutItsUserLeftComesBackAndRestaurarBringsItBack) {
    // Asks the header which column stands at each of the first three places on screen, which is
    // the order the user sees and not that of the model.
    const auto orden = [](const TfmePedidos& m) {
        const QHeaderView* c = m.Rejilla()->horizontalHeader();
        return QList<int>{c->logicalIndex(0), c->logicalIndex(1), c->logicalIndex(2)};
    };
    {
        TfmePedidos& m = abreMarco();
        EXPECT_TRUE(m.Rejilla()->horizontalHeader()->sectionsMovable());
        // moveSection works with places on screen. No column has been moved yet, so the column's
        // own number is also its place.
        m.Rejilla()->horizontalHeader()->moveSection(TfmePedidos::ColNombre, 0);
        m.Agrupa({TfmePedidos::ColEstatus});
        // Ends the first frame before the second is made; otherwise abreMarco would construct the
        // new one while the old one still exists. `m` must not be used after this.
        marco.reset();
    }
    // The layout is stored by field name and not by column number: grouping by the state column is
    // saved as DESCRIPCION, and the moved column comes first in the list of columns.
    EXPECT_EQ(LeeValorUsuario(TfmePedidos::kLlaveListado, QStringLiteral("Agrupar")),
              QStringLiteral("DESCRIPCION"));
    EXPECT_TRUE(LeeValorUsuario(TfmePedidos::kLlaveListado, QStringLiteral("Columnas"))
                    .startsWith(QStringLiteral("NOMBRECALCULADO:")));

    TfmePedidos& m = abreMarco();
    EXPECT_EQ(m.Agrupacion(), QList<int>{TfmePedidos::ColEstatus});
    EXPECT_EQ(orden(m),
              (QList<int>{TfmePedidos::ColNombre, TfmePedidos::ColDoc, TfmePedidos::ColEstatus}));
    EXPECT_TRUE(m.EsGrupo(0));

    // Disturbs both the grouping and the column order, so that Restaurar has something of each to
    // bring back.
    m.Agrupa({});
    m.Rejilla()->horizontalHeader()->moveSection(2, 0);
    m.Accion(QStringLiteral("Restaurar"))->trigger();
    EXPECT_EQ(m.Agrupacion(), QList<int>{TfmePedidos::ColEstatus});
    EXPECT_EQ(orden(m),
              (QList<int>{TfmePedidos::ColNombre, TfmePedidos::ColDoc, TfmePedidos::ColEstatus}));
    EXPECT_TRUE(m.Accion(QStringLiteral("Restaurar"))->isEnabled());
}

TEST_F(Pedidos, TheZoneColumnsAreTitledByTheStoresZoneLevels) {
    // The number of levels comes from the registry and their names from the store. Both are set
    // before the frame opens, as it titles its columns from them.
    cambia(*registro, "TIENDAS", {kTienda}, {{"NUM_NIVELES", 2}});
    Table def(*tienda, QStringLiteral("ZONADEF"));
    agrega(def, {{"CVE_DEF", QStringLiteral("1")},
                 {"TXT_ZONA1", QStringLiteral("País")},
                 {"TXT_ZONA2", QStringLiteral("Estado")}});
    TfmePedidos& m = abreMarco();
    const auto titulo = [&m](int columna) {
        return m.Rejilla()->model()->headerData(columna, Qt::Horizontal).toString();
    };
    EXPECT_EQ(titulo(TfmePedidos::ColZona1), QStringLiteral("País"));
    EXPECT_EQ(titulo(TfmePedidos::ColZona2), QStringLiteral("Estado"));
    // The third level has no name, so the column keeps its default title, and it is hidden because
    // the store uses two levels.
    EXPECT_EQ(titulo(TfmePedidos::ColZona3), QStringLiteral("Zona 3"));
    EXPECT_FALSE(m.Rejilla()->isColumnHidden(TfmePedidos::ColZona2));
    EXPECT_TRUE(m.Rejilla()->isColumnHidden(TfmePedidos::ColZona3));
}

TEST_F(Pedidos, TheBuyersDataOpensTheCustomersWindowOrTheVisitorsForACounterSale) {
    agregaVentaMostrador(QStringLiteral("47"), 1);
    TfmePedidos& m = abreMarco();
    QStringList abiertos;
    // These two hooks take the place of the windows, and note which one was asked for and with
    // which key.
    m.abreCliente = [&](TfmePedidos&, const QString& c) { abiertos << "cliente " + c; };
    m.abreVisitante = [&](TfmePedidos&, const QString& v) { abiertos << "visitante " + v; };
    QAction* ver = m.Accion(QStringLiteral("Ver Datos del Cliente ..."));
    m.Selecciona({fila(kPedido)});
    ASSERT_TRUE(ver->isEnabled());
    ver->trigger();
    m.Selecciona({fila(QStringLiteral("47"))});
    ASSERT_TRUE(ver->isEnabled());
    ver->trigger();
    // The customer key is five characters wide, which is why four blanks follow the one after
    // "cliente".
    EXPECT_EQ(abiertos, (QStringList{"cliente     1", "visitante " + kVisitante}));

    // Right 100 for a customer's order, right 140 for a counter sale.
    QList<bool> derechos(9, true);
    // Position 5 is the right for visitors: without it the selected counter sale loses the action,
    // while the customer's order gets it back below.
    derechos[5] = false;
    m.AsignaDerechos(derechos);
    m.HabilitaAcciones();
    EXPECT_FALSE(ver->isEnabled());
    m.Selecciona({fila(kPedido)});
    EXPECT_TRUE(ver->isEnabled());
    // Listing one person's orders it is never offered.
    m.AsignaModo(ModoPedidos::Cliente);
    m.AsignaClave(QStringLiteral("    1"));
    m.IniciarPedidos(kTienda);
    m.Selecciona({fila(kPedido)});
    EXPECT_FALSE(ver->isEnabled());
}

TEST_F(Pedidos, MailGoesToTheBuyersAsBlindCopiesOrSaysNoneHasAnAddress) {
    agregaVentaMostrador(QStringLiteral("47"), 1);
    // The store's own address becomes the recipient of the mail, and the text in CONFIGURACION its
    // body.
    cambia(*registro, "TIENDAS", {kTienda}, {{"CORREO", QStringLiteral("ventas@tienda.mx")}});
    Query(*tienda,
          QStringLiteral("UPDATE CONFIGURACION SET CORREOPEDIDOS = 'Su pedido va en camino'"))
        .exec();
    // Collects the addresses the program would open on the desktop, so no mail program is started
    // and the mailto link can be examined.
    sa::ui::RecordingDesktop escritorio;
    TfmePedidos& m = abreMarco();
    QAction* correo = m.Accion(QStringLiteral("Enviar correo"));

    // The customer of order 45 has no address.
    m.Selecciona({fila(kPedido)});
    correo->trigger();
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("El cliente seleccionado no tiene una cuenta de correo electrónico."));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Precaución"));
    // A second order of the same customer: with two orders selected the message changes to its
    // plural form. Refresca() is needed because the frame is already open.
    agregaPedido(QStringLiteral("48"), QStringLiteral("    1"), 1);
    m.Refresca();
    m.Selecciona({fila(kPedido), fila(QStringLiteral("48"))});
    correo->trigger();
    EXPECT_EQ(cajas.last().text, QStringLiteral("Ninguno de los cliente seleccionados tiene una "
                                                "cuenta de correo electrónico."));
    EXPECT_TRUE(escritorio.opened().isEmpty());

    // The visitor of the counter sale has one: a blind copy, the store as the recipient.
    const auto antes = cajas.count();
    // Order 45's buyer still has no address. In a mixed selection such buyers are left out without
    // a message, and the mail goes to the rest.
    m.Selecciona({fila(kPedido), fila(QStringLiteral("47"))});
    correo->trigger();
    EXPECT_EQ(cajas.count(), antes);
    ASSERT_EQ(escritorio.opened().size(), 1);
    const QUrl url = escritorio.opened().front();
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QStringLiteral("ventas@tienda.mx"));
    // The values are percent-encoded inside the link, so they are compared fully decoded.
    const QUrlQuery consulta(url);
    EXPECT_EQ(consulta.queryItemValue(QStringLiteral("bcc"), QUrl::FullyDecoded),
              QStringLiteral("juan@example.com"));
    EXPECT_EQ(consulta.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Aviso"));
    EXPECT_EQ(consulta.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              QStringLiteral("Su pedido va en camino"));
}

// At the size the window opens with, and narrower (a screen 1024 pixels wide), every
// caption of the lines grid reads whole: one too long for its column is laid on two
// lines rather than cut short ("% IE…").
TEST_F(Pedidos, TheOrderWindowOpensWithEveryCaptionOfItsLinesWhole) {
    TfmePedidos& m = abreMarco();
    m.Selecciona({fila(kPedido)});
    // 0 stands for the size the window opens with; 960 leaves a margin on a screen 1024 wide.
    for (const int ancho : {0, 960}) {
        SCOPED_TRACE(ancho);
        TfrmPedidosDetalle w(m, kPedido);
        if (ancho > 0)
            w.resize(ancho, w.height());
        w.show();
        QApplication::processEvents();
        QTableWidget* partidas = w.Partidas();
        QHeaderView* cabecera = partidas->horizontalHeader();
        const QFontMetrics medidas(cabecera->font());
        bool dosLineas = false;
        for (int c = 0; c < partidas->columnCount(); ++c) {
            const QTableWidgetItem* titulo = partidas->horizontalHeaderItem(c);
            SCOPED_TRACE(titulo->toolTip().toStdString());
            EXPECT_EQ(QString(titulo->text()).replace(u'\n', u' '), titulo->toolTip());
            // Each line of a caption is measured on its own in the header's font, since the widest
            // line and not the whole text has to fit the column.
            for (const QString& linea : titulo->text().split(u'\n'))
                EXPECT_LE(medidas.horizontalAdvance(linea), cabecera->sectionSize(c));
            dosLineas = dosLineas || titulo->text().contains(u'\n');
        }
        // The header is as tall as its captions' lines.
        if (dosLineas)
            EXPECT_GE(cabecera->height(), 2 * medidas.height());
        const int visible = partidas->viewport()->width();
        const int ultima = partidas->columnCount() - 1;
        EXPECT_LE(partidas->columnViewportPosition(ultima) + partidas->columnWidth(ultima),
                  visible);
    }
}

TEST_F(Pedidos, TheOrderWindowKeepsThePricesAndTotalsOfItsLinesInSight) {
    TfmePedidos& m = abreMarco();
    m.Selecciona({fila(kPedido)});
    // From a comfortable width down to one that cannot hold all columns. The price and the total
    // must stay in sight even when others have to give way.
    for (int ancho : {1060, 800, 700}) {
        SCOPED_TRACE(ancho);
        TfrmPedidosDetalle w(m, kPedido);
        w.resize(ancho, 560);
        w.show();
        QApplication::processEvents();
        QTableWidget* partidas = w.Partidas();
        const int visible = partidas->viewport()->width();
        for (int c : {partidas->columnCount() - 2, partidas->columnCount() - 1}) {
            // The position is relative to the viewport, so a negative one means the column begins
            // beyond the left edge. With the right edge checked next, the whole column is in
            // sight.
            EXPECT_GE(partidas->columnViewportPosition(c), 0) << c;
            EXPECT_LE(partidas->columnViewportPosition(c) + partidas->columnWidth(c), visible) << c;
        }
        EXPECT_EQ(partidas->item(0, partidas->columnCount() - 1)->text(),
                  QStringLiteral("$ 20.00"));
        // A caption cut short keeps its whole text in its tool tip.
        EXPECT_EQ(partidas->horizontalHeaderItem(9)->toolTip(), QStringLiteral("Observaciones"));
    }
}
