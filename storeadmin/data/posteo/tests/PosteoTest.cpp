// The postings against the real ERP stack over a fixture ERP installation: an order
// posted and read back, the questions and refusals, numbering, a posting stopped
// after the ERP write and repeated, a payment as a credit on the invoice, a visitor
// turned into an ERP customer.
#include <gtest/gtest.h>
#include "fonetico/ClavesFoneticas.h"

#include <QDate>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include <dlfcn.h>
#include <link.h>

#include "Escenario.h"
#include "Parejas.h"
#include "erpfixture/ErpFixture.h"
#include "interfaz/Interfaz.h"
#include "messages/testing/ScriptedMessages.h"
#include "posteo/DatosTienda.h"
#include "posteo/GrabaPago.h"
#include "posteo/GrabaPedido.h"
#include "posteo/GrabaVisitantes.h"
#include "posteo/PosteosVaro.h"
#include "posteo/RegistrosVaro.h"
#include "tabledb/TableDb.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"

using namespace sa::storeadmin;
using namespace sa::tabledb;
using namespace posteo_test;
using sa::ui::Answer;

namespace {

// Lays an order key out as the ERP's documents hold it: right-aligned in seven characters with
// blanks on the left, and cut to its first seven when longer. "45" becomes five blanks and 45;
// "123456" gets one blank. The result is compared byte for byte with what stands at offset 21 of a
// document, so another width would find nothing.
std::string pedido7(const char* clave) {
    char t[16];
    std::snprintf(t, sizeof t, "%7.7s", clave);
    return t;
}

// Reads the double at byte `desde` of a record that was copied into a string. The offset is handed
// on as it is, so the copy has to reach past the field; the tests assert how many documents they
// found before they read from one.
double doble(const std::string& r, std::size_t desde) {
    return campo::LeeDoble(r.data(), desde);
}

// Gives a test its own folder with a store, a register and an ERP company, with this process
// connected to all three. Tests change rows through `tienda` or `registro`, post, and then compare
// three places: the ERP's files read through Interfaz, the store's tables, and the boxes that
// `cajas` collected. A test that needs several independent runs calls nuevoEscenario again with
// another folder.
struct Posteo : ::testing::Test {
    sa::test::TempDir dir{"posteo"};
    Carpetas c{dir.path()};
    // Stands in for the user: answers are queued before a posting, and the boxes it showed can be
    // counted and read afterwards.
    sa::ui::ScriptedMessages cajas;
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> registro, tienda;

    void SetUp() override { nuevoEscenario(dir.path()); }
    void TearDown() override { cierra(); }
    // Closes the scenario in use before `c` moves to the new folder, because Interfaz is shared by
    // the whole process and the old databases belong to the old folder. The files are created
    // before the ERP is connected, and the store is opened last. Callable repeatedly within one
    // test, provided each folder is a new one.
    void nuevoEscenario(const std::filesystem::path& raiz) {
        cierra();
        c = Carpetas{raiz};
        creaEscenario(c);
        conectaErp(c);
        ASSERT_TRUE(Interfaz && Interfaz->Conectado());
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        registro = std::make_unique<Database>(*sesion, c.q(c.registro()));
        tienda = std::make_unique<Database>(*sesion, c.q(c.tienda()));
    }
    // Releases the databases before the session they were opened in, and the ERP link last.
    // Resetting an empty pointer does nothing, so this can run before anything was opened and
    // again in TearDown after a test has closed everything itself.
    void cierra() {
        tienda.reset();
        registro.reset();
        sesion.reset();
        Interfaz.reset();
    }

    // The posting receives the paths of both databases, not the handles this fixture holds open.
    // What the tests read afterwards through `tienda` is therefore what the posting left in the
    // store's file.
    int posteaPedido(QString& mensaje, const QString& pedido = kPedido) {
        return GrabaPedidoVaro(kTienda, pedido, c.q(c.registro()), c.q(c.tienda()), mensaje);
    }
    int posteaPedido() {
        QString mensaje;
        return posteaPedido(mensaje);
    }
    int posteaPedido(const char* pedido) {
        QString mensaje;
        return posteaPedido(mensaje, QString::fromLatin1(pedido));
    }

    // The ERP's order documents whose header carries this order key: header and lines.
    std::vector<std::string> documentos(const char* pedido) {
        // Two documents can carry the same order key under different numbers, which is why the
        // search goes by the key at offset 21 and not by the number at offset 2. Several tests
        // rely on this to count how often one order reached the ERP.
        const std::string clave = pedido7(pedido);
        std::vector<std::string> r;
        Interfaz->setArchivo(1);
        if (Interfaz->AbreArchivo()) {
            Interfaz->Primero();
            // The first record is read before the first step forward, so the loop tests at its
            // end. A null record is passed over.
            do {
                const char* d = Interfaz->LeeRegistro();
                if (d && d[1] == 'P' && std::string(d + 21, 7) == clave) {
                    std::int16_t lineas;
                    // Copied out byte by byte because the 16-bit line count sits inside a
                    // character buffer with no promise of alignment. The header takes 260 bytes
                    // and so does each line: a count of 2 makes a string of 780 bytes, with the
                    // lines starting at 260 and 520.
                    std::memcpy(&lineas, d + 122, 2);
                    r.emplace_back(d, 260 * (1 + static_cast<std::size_t>(lineas)));
                }
            } while (Interfaz->Siguiente());
        }
        Interfaz->CierraArchivo();
        return r;
    }

    // Opens the table anew for each value, so it shows the row as it is after the posting. A
    // missing row gives an invalid QVariant, which turns into an empty string, 0 or a null date; a
    // check for an empty value therefore passes for a missing row too.
    QVariant campoDe(const char* tabla, const QVariantList& clave, const char* campo) {
        Table t(*tienda, QLatin1String(tabla));
        t.open();
        if (!t.findKey(clave))
            return QVariant();
        return t.value(QLatin1String(campo));
    }
    int filas(const char* tabla) {
        Table t(*tienda, QLatin1String(tabla));
        t.open();
        return static_cast<int>(t.recordCount());
    }
    // Adds a second order in the state the posting accepts: status 1, no document number, and one
    // line of C003 at 120. It belongs to customer 2, is in currency 1 at rate 1, and its total of
    // 139.2 is 120 plus 16 per cent. Tests that need another customer, visitor or currency change
    // the row afterwards.
    void agregaPedido(const QString& clave) {
        Table p(*tienda, QStringLiteral("PEDIDOS"));
        agrega(p, {{"CVE_PEDIDO", clave},
                   {"CVE_CLIENTE", QStringLiteral("    2")},
                   {"CVE_ESTATUS", 1},
                   {"SUBTOTAL", 120.0},
                   {"TOTAL", 139.2},
                   {"CVE_MONEDA", QStringLiteral("1")},
                   {"TCAMBIO", 1.0}});
        Table l(*tienda, QStringLiteral("PARTIDAS"));
        agrega(l, {{"CVE_PEDIDO", clave},
                   {"CVE_PRODUCTO", QStringLiteral("C003")},
                   {"CANTIDAD", 1.0},
                   {"COSTO", 120.0}});
    }
};

}  // namespace

// Follows order 45 through a whole posting. The first half reads the ERP's document byte by byte,
// header first and then its two lines; the second half reads what the store keeps of it. Offsets
// into `d` count from the header, and those into `l1` and `l2` from the start of their own line.
TEST_F(Posteo, APendingOrderIsRecordedInTheErpAndMarkedInTheStore) {
    QString mensaje;
    ASSERT_EQ(posteaPedido(mensaje), 0);
    EXPECT_TRUE(mensaje.isEmpty());
    EXPECT_EQ(cajas.count(), 0u);

    const auto docs = documentos("45");
    ASSERT_EQ(docs.size(), 1u);
    const std::string& d = docs[0];
    // Store 3 puts its number in its orders: W, 3, three blanks, 45.
    EXPECT_EQ(d.substr(2, 7), "W3   45");
    EXPECT_EQ(d.substr(9, 5), "    1");
    EXPECT_EQ(d[14], ' ');
    EXPECT_EQ(d[15], 'A');
    EXPECT_EQ(d.substr(28, 3), std::string("\x14\x03\x7C", 3));  // 20 March 2024
    // The subtotal comes from the two lines: 2 of A001 at 10 and 1 of B002 at 25 make 45. The tax
    // of 7.2 is 16 per cent of that.
    EXPECT_DOUBLE_EQ(doble(d, 37), 45.0);
    EXPECT_DOUBLE_EQ(doble(d, 53), 7.2);
    EXPECT_EQ(d.substr(85, 25), "Efectivo" + std::string(17, ' '));
    // The line count is a little-endian 16-bit number, so 2 is the byte 2 followed by a zero byte.
    // The explicit length keeps that zero in the expected string, which would otherwise end before
    // it.
    EXPECT_EQ(d.substr(122, 2), std::string("\x02\x00", 2));
    EXPECT_DOUBLE_EQ(doble(d, 179), 1.0);
    // Lines are 260 bytes apart, but the checks need the first 163 bytes of each: the last field
    // compared starts at 159 and is four bytes long.
    const std::string l1 = d.substr(260, 163), l2 = d.substr(520, 163);
    EXPECT_EQ(l1.substr(9, 16), "A001" + std::string(12, ' '));
    EXPECT_DOUBLE_EQ(doble(l1, 25), 2.0);
    EXPECT_DOUBLE_EQ(doble(l1, 41), 10.0);
    EXPECT_EQ(campo::LeeFlotante(l1.data(), 155), 16.0f);
    // A rate of 0.01 is 0 within the two-decimal tolerance; 0.02 is carried.
    EXPECT_EQ(campo::LeeFlotante(l1.data(), 57), 0.0f);
    EXPECT_EQ(campo::LeeFlotante(l1.data(), 61), 0.02f);
    // How taxes 1 to 4 apply: blank 0, '2' 2, blank 0, '1' 1.
    EXPECT_EQ(l1.substr(159, 4), std::string("\0\x02\0\x01", 4));
    EXPECT_EQ(l1[138], 'P');
    EXPECT_EQ(l2.substr(9, 16), "B002" + std::string(12, ' '));
    EXPECT_DOUBLE_EQ(doble(l2, 41), 25.0);
    EXPECT_EQ(l2[138], 'S');

    // The store's side of the same posting: the order has the ERP's number and a confirmation
    // date, its payment is dated, and the change log has "*" for a changed order. An empty
    // POSTEOSVARO means the posting's mark was removed once both sides were complete.
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_DOC").toString(), QStringLiteral("W3   45"));
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "FECHA_CONF").toDate(), QDate::currentDate());
    EXPECT_EQ(campoDe("PAGOS", {kPedido, 1}, "FECHA_PROCESO").toDate(), QDate::currentDate());
    EXPECT_EQ(campoDe("BPEDIDOS", {kPedido}, "MOVIMIENTO").toString(), QStringLiteral("*"));
    EXPECT_EQ(filas("POSTEOSVARO"), 0);
    // Recorded, in the posting's own transaction and in the change log.
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_ESTATUS").toInt(), 3);
}

TEST_F(Posteo, ACounterSaleWhoseVisitorIsGoneTakesTheOrdersOwnNameAndTheFreightInItsAmount) {
    agregaPedido(QStringLiteral("47"));
    cambia(*tienda, "PEDIDOS", {QStringLiteral("47")},
           {{"CVE_CLIENTE", QStringLiteral("MOSTR")},
            {"CVE_VISITANTE", QStringLiteral("99")},
            {"CVE_VEND", QStringLiteral("1")},
            {"NOMBRE", QStringLiteral("Mostrador Pérez")},
            {"DIRECCION", QStringLiteral("Reforma 1")},
            {"POBLACION", QStringLiteral("Tlaxcala")},
            {"FLETE", 50.0},
            {"RETENFLET", 2.0}});
    ASSERT_EQ(posteaPedido("47"), 0);
    // The order from agregaPedido has a subtotal of 120; with 50 of freight and 2 of retention the
    // document's amount is 120 + 50 - 2 = 168. The letter at offset 14 is M for this counter sale,
    // where the order of customer 1 has a blank.
    const auto docs = documentos("47");
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].substr(9, 5), "MOSTR");
    EXPECT_EQ(docs[0][14], 'M');
    // Without freight in the ERP's header: subtotal + freight - freight retention.
    EXPECT_DOUBLE_EQ(doble(docs[0], 37), 168.0);
    EXPECT_EQ(cajas.count(), 0u);
}

// Runs a table of cases through the same posting. A case changes the fresh scenario, queues its
// answers, and then states the return value or the error, the exact boxes, the message, and
// whether the order was recorded. In each case the mark must be gone afterwards, whichever way the
// posting ended.
TEST_F(Posteo, QuestionsAndRefusalsLeaveTheOrderUnposted) {
    struct Caso {
        const char* nombre;
        std::function<void()> prepara;
        std::vector<std::pair<Answer, QString>> respuestas;
        int resultado;                                   // when no error is expected
        const char* error;                               // the EUsuarioRed text, or nullptr
        std::vector<std::pair<QString, QString>> cajas;  // text, caption
        QString mensaje;
        bool grabado;
    };
    const QString credito = QStringLiteral(
        "Posiblemente el cliente Abarrotes La Esperanza ha excedido su límite de crédito.\r\n"
        "¿Desea grabar el pedido en Varo?");
    const QString secuencial = QStringLiteral(
        "El pedido no fué grabado. Verifique que los pedidos en TOLVANE-VARO estén configurados "
        "de manera secuencial, en el menú\n\rUtilerías\\Configuración\\Facturas\\Por "
        "documento\\Pedidos. ¿Desea que se grabe con el secuencial de Mercalo Comercio "
        "Electrónico?");
    // Turns the order into a sale on credit with payment type 5 and sets the customer's limit and
    // balance. The order's total is 52.2: a limit of 60 with a balance of 10 leaves 50, so the
    // question comes, while 62.2 leaves exactly 52.2 and passes. A limit of 0 means no limit, even
    // with a balance of 500. The inner function looks up `tienda` when it is called, because the
    // loop has replaced the database by then.
    auto aCredito = [this](double limite, double saldo) {
        return [this, limite, saldo] {
            cambia(*tienda, "PAGOS", {kPedido, 1}, {{"CVE_TPAGO", 5}});
            cambia(*tienda, "CLIENTES", {QStringLiteral("    1")},
                   {{"LIM_CREDITO", limite}, {"SALDO", saldo}});
        };
    };
    // Kept outside the cases because the station has to stay alive from the preparation to the
    // last check: its lock on the order lasts as long as it runs.
    std::unique_ptr<sa::test::ChildProcess> otraEstacion;
    const Caso casos[] = {
        {"credit exceeded, declined",
         aCredito(60.0, 10.0),
         {{Answer::No, {}}},
         -1,
         nullptr,
         {{credito, QStringLiteral("PREGUNTA")},
          {QStringLiteral("No se grabó el pedido en Varo"),
           QStringLiteral("Mercalo2.0 Información")}},
         {},
         false},
        {"credit exceeded, accepted",
         aCredito(60.0, 10.0),
         {{Answer::Yes, {}}},
         0,
         nullptr,
         {{credito, QStringLiteral("PREGUNTA")}},
         {},
         true},
        {"available credit equal to the total", aCredito(62.2, 10.0), {}, 0, nullptr, {}, {}, true},
        {"no credit limit", aCredito(0.0, 500.0), {}, 0, nullptr, {}, {}, true},
        {"locked by another station",
         [&] {
             otraEstacion = std::make_unique<sa::test::ChildProcess>(
                 SA_POSTEO_ESTACION, std::vector<std::string>{c.raiz.string(), "bloquea"});
             // Waits for the station to say that it holds the order. Without this the posting
             // could get there first and succeed.
             ASSERT_EQ(otraEstacion->readLine(std::chrono::seconds(60)),
                       std::optional<std::string>("BLOQUEADO"));
         },
         {},
         0,
         "El registro se encuentra bloqueado por otro usuario en la red.",
         {},
         {},
         false},
        {"no longer new",
         [&] {
             cambia(*tienda, "PEDIDOS", {kPedido}, {{"CVE_ESTATUS", 3}});
         },
         {},
         0,
         "El pedido ya fué grabado por otro usuario de la red.",
         {},
         {},
         false},
        {"no lines",
         [&] {
             Table l(*tienda, QStringLiteral("PARTIDAS"));
             l.open();
             // PARTIDAS is keyed by order and product, so a search by the order alone finds any
             // line of it. Searching again after each deletion empties the order whatever number
             // of lines it had.
             while (l.findKey({kPedido}))
                 l.deleteRecord();
         },
         {},
         -1,
         nullptr,
         {},
         {},
         false},
        {"store numbering asked for, declined",
         [&] {
             // The store asks for the ERP's numbering while the ERP's parameter is set to 'N',
             // which leads to the question about the store's own sequence. When it is declined,
             // the reason comes back in `mensaje` and not in a second box.
             cambia(*registro, "TIENDAS", {kTienda}, {{"SEC_PEDIDOS", true}});
             sa::erpfixture::setParameter(c.erp(), 1, 68, 'N');
         },
         {{Answer::No, {}}},
         -1,
         nullptr,
         {{secuencial, QStringLiteral("Mercalo2.0 Pregunta")}},
         QString::fromUtf8(posteo::kNoGrabarEnTransmision),
         false},
    };
    int numero = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // A posting changes both the store and the ERP, so each case starts in a folder of its
        // own: caso1, caso2 and so on. The boxes are cleared as well, since the comparison below
        // takes the full list and would count those of the case before.
        nuevoEscenario(dir / ("caso" + std::to_string(++numero)));
        cajas.clear();
        caso.prepara();
        for (const auto& [respuesta, fragmento] : caso.respuestas)
            cajas.answer(respuesta, fragmento);
        QString mensaje;
        // A case with an error text expects an EUsuarioRed, and its `resultado` is not looked at.
        if (caso.error) {
            try {
                posteaPedido(mensaje);
                ADD_FAILURE() << "no error";
            } catch (const EUsuarioRed& e) {
                EXPECT_STREQ(e.what(), caso.error);
            }
        } else {
            EXPECT_EQ(posteaPedido(mensaje), caso.resultado);
        }
        EXPECT_EQ(mensaje, caso.mensaje);
        std::vector<std::pair<QString, QString>> vistas;
        for (const auto& b : cajas.boxes())
            vistas.emplace_back(b.text, b.caption);
        EXPECT_EQ(vistas, caso.cajas);
        EXPECT_EQ(documentos("45").size(), caso.grabado ? 1u : 0u);
        // The ERP and the store have to agree: a document and a number in CVE_DOC, or neither of
        // them.
        EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_DOC").toString().isEmpty(), !caso.grabado);
        EXPECT_EQ(filas("POSTEOSVARO"), 0);
        // Lets the other station go after the checks, so the refused order was examined while it
        // was still locked. Closing its input ends it, and it must end with 0. The pointer is
        // emptied so that the next case does not wait for it again.
        if (otraEstacion) {
            otraEstacion->closeInput();
            EXPECT_EQ(otraEstacion->wait(), std::optional<int>(0));
            otraEstacion.reset();
        }
    }
}

// Checks the currency decision by itself, with no store or ERP behind it. The result is 6 when the
// order may be recorded and 7 when it may not, the same numbers that stand for Yes and No in a
// Windows message box.
TEST(OrderCurrency, OneCurrencyErpAsksUnlessTheOrderIsInPesos) {
    struct Caso {
        bool multimoneda;
        bool dialogos;
        const char* simbolo;
        Answer respuesta;
        int esperado;
        bool pregunta;
        bool mensaje;
    };
    // A multi-currency ERP takes the order without a question, and so does the symbol "$" in an
    // ERP with one currency. Any other symbol in the table, the empty one included, needs an
    // answer. Without dialogs nobody can be asked, so the result is 7 and the text that would have
    // opened the question is returned in `mensaje`.
    const Caso casos[] = {
        {false, true, "$", Answer::None, 6, false, false},
        {true, true, "US$", Answer::None, 6, false, false},
        {true, false, "US$", Answer::None, 6, false, false},
        {false, true, "US$", Answer::Yes, 6, true, false},
        {false, true, "US$", Answer::No, 7, true, false},
        {false, false, "US$", Answer::None, 7, false, true},
        {false, true, "", Answer::No, 7, true, false},
    };
    const QString base = QString::fromUtf8(posteo::kMonedaBase);
    for (const Caso& c : casos) {
        sa::ui::ScriptedMessages cajas;
        if (c.respuesta != Answer::None)
            cajas.answer(c.respuesta);
        QString mensaje;
        EXPECT_EQ(VerificaMonedaPedido(c.multimoneda, c.dialogos, QString::fromLatin1(c.simbolo),
                                       mensaje),
                  c.esperado);
        // Has to stop the test here when the count is wrong, because last() below needs a box to
        // look at.
        ASSERT_EQ(cajas.count(), c.pregunta ? 1u : 0u) << c.simbolo;
        if (c.pregunta) {
            EXPECT_EQ(cajas.last().text, base + QStringLiteral(" ¿Desea grabar el pedido?"));
            EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Pregunta"));
        }
        EXPECT_EQ(mensaje, c.mensaje ? base : QString());
    }
}

// Covers the two numberings that do not use the store key. Without TIENDAENPED the number is W and
// the order key right-aligned in six places, "W    45", where the default scenario gives "W3
// 45". With SEC_PEDIDOS the number comes from the ERP's own sequence and has nothing to do with
// the order key.
TEST_F(Posteo, OwnNumberingWithoutTheStoreKeyAndTheErpsOwnNumbering) {
    cambia(*registro, "TIENDAS", {kTienda}, {{"TIENDAENPED", false}});
    ASSERT_EQ(posteaPedido(), 0);
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_DOC").toString(), QStringLiteral("W    45"));

    // The store and the ERP both number orders: the ERP gives the next order number.
    cambia(*registro, "TIENDAS", {kTienda}, {{"SEC_PEDIDOS", true}});
    agregaPedido(QStringLiteral("46"));
    ASSERT_EQ(posteaPedido("46"), 0);
    EXPECT_EQ(campoDe("PEDIDOS", {QStringLiteral("46")}, "CVE_DOC").toString().trimmed(),
              QStringLiteral("3"));
    // The document's number is 3, but its order key at offset 21 is still 46, which is how it is
    // found here.
    EXPECT_EQ(documentos("46").size(), 1u);
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(Posteo, ADuplicateNumberMovesOnToTheNextNumber) {
    // Both fields have to be put back for a second posting. With a number in CVE_DOC the order
    // would merely be marked as recorded, and with a status other than 1 it would be refused. The
    // two documents at the end share the order key 45 and differ in their numbers, W3   45 and W3
    // 46.
    ASSERT_EQ(posteaPedido(), 0);
    // Posted again as new (by hand): W3   45 is taken, so the next number is used.
    cambia(*tienda, "PEDIDOS", {kPedido}, {{"CVE_DOC", QString()}, {"CVE_ESTATUS", 1}});
    ASSERT_EQ(posteaPedido(), 0);
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_DOC").toString(), QStringLiteral("W3   46"));
    EXPECT_EQ(documentos("45").size(), 2u);
}

// After the ERP refused a number as taken, the posting records the next number in its
// mark; when the store refuses that write, the posting fails and its mark goes, never
// left naming the number the ERP has just called another document's. The repeated
// posting writes the order's own document.
TEST_F(Posteo, AMarkThatCannotTakeTheNextNumberIsClearedAndTheRetryWritesItsOwnDocument) {
    ASSERT_EQ(posteaPedido(), 0);
    cambia(*tienda, "PEDIDOS", {kPedido}, {{"CVE_DOC", QString()}, {"CVE_ESTATUS", 1}});
    // The trigger refuses updates of the mark and nothing else: the mark can still be inserted
    // when the posting starts and deleted when it fails. The posting therefore gets as far as
    // changing the number in its mark from W3   45 to W3   46, and breaks off there.
    sa::tabledb::Query(*tienda, QStringLiteral("CREATE TRIGGER sin_anotar BEFORE UPDATE ON "
                                               "POSTEOSVARO BEGIN SELECT RAISE(ABORT, "
                                               "'refused'); END"))
        .exec();
    EXPECT_THROW(posteaPedido(), std::exception);
    EXPECT_EQ(filas("POSTEOSVARO"), 0) << "the mark was left behind";
    // The one document is that of the first posting. The status is still 1, so the order can be
    // posted again once the trigger is gone.
    EXPECT_EQ(documentos("45").size(), 1u);
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_ESTATUS").toInt(), 1);

    sa::tabledb::Query(*tienda, QStringLiteral("DROP TRIGGER sin_anotar")).exec();
    ASSERT_EQ(posteaPedido(), 0);
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_DOC").toString(), QStringLiteral("W3   46"));
    EXPECT_EQ(documentos("45").size(), 2u);
}

// A document number has seven places. "W3" and 123456 would need eight, so the store key is left
// out after a question, which gives W123456. For 1234567 even the W does not fit, so the bare key
// is used and the user is told. The first order is declined once to show that No returns -1 and
// writes nothing, and then posted with Yes.
TEST_F(Posteo, LongOrderKeysAskOrInformBeforeTheirNumber) {
    agregaPedido(QStringLiteral("123456"));
    cajas.answer(Answer::No);
    EXPECT_EQ(posteaPedido("123456"), -1);
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(
        cajas.last().text,
        QStringLiteral("La clave de la tienda: 3 tiene una longitud mayor de la permitida por "
                       "la clave del pedido, por lo que el pedido será grabado sin incluirle "
                       "la clave de la tienda. ¿Desea continuar con el proceso?"));
    EXPECT_EQ(documentos("123456").size(), 0u);
    cajas.answer(Answer::Yes);
    ASSERT_EQ(posteaPedido("123456"), 0);
    EXPECT_EQ(campoDe("PEDIDOS", {QStringLiteral("123456")}, "CVE_DOC").toString(),
              QStringLiteral("W123456"));

    agregaPedido(QStringLiteral("1234567"));
    // No answer is queued for this one: the notice about the missing W informs and does not ask.
    ASSERT_EQ(posteaPedido("1234567"), 0);
    EXPECT_EQ(campoDe("PEDIDOS", {QStringLiteral("1234567")}, "CVE_DOC").toString(),
              QStringLiteral("1234567"));
    EXPECT_EQ(
        cajas.last().text,
        QStringLiteral("La clave que será grabada en TOLVANE-VARO no tendrá el caracter \"W\" "
                       "al inicio de la misma, debido a que la cantidad\n\rque representa la "
                       "clave necesita usar un dígito más. La clave con que se grabará el "
                       "pedido será: 1234567"));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Información"));
}

TEST_F(Posteo, AnOrderPostingStoppedAfterTheErpWriteAndRepeatedGivesOneDocument) {
    {
        // The station posts the order in its own process and prints ESCRITO once the ERP has the
        // document. It is killed at that point, so none of its cleanup runs and the store never
        // learns the result.
        sa::test::ChildProcess estacion(SA_POSTEO_ESTACION, {dir.path().string(), "pedido"});
        ASSERT_EQ(estacion.readLine(std::chrono::seconds(60)),
                  std::optional<std::string>("ESCRITO"));
        estacion.kill9();
    }
    ASSERT_EQ(documentos("45").size(), 1u);
    // Keeps the number of the document the dead station wrote. The repeated posting has to give
    // the order this very number, which shows that it took over the existing document and did not
    // write another.
    const std::string numero = documentos("45")[0].substr(2, 7);
    EXPECT_TRUE(campoDe("PEDIDOS", {kPedido}, "CVE_DOC").toString().isEmpty());
    // The mark is the one trace of the unfinished posting in the store: the order itself has no
    // number yet and is still new, so nothing but the mark tells the repetition to look in the ERP
    // first.
    EXPECT_EQ(filas("POSTEOSVARO"), 1);

    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_ESTATUS").toInt(), 1);

    ASSERT_EQ(posteaPedido(), 0);
    EXPECT_EQ(documentos("45").size(), 1u);
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_DOC").toString(), QString::fromStdString(numero));
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_ESTATUS").toInt(), 3);
    EXPECT_EQ(campoDe("BPEDIDOS", {kPedido}, "MOVIMIENTO").toString(), QStringLiteral("*"));
    EXPECT_EQ(filas("POSTEOSVARO"), 0);
}

// The number is put into the order by hand, so the ERP has no such document. The posting takes
// CVE_DOC as proof that the ERP part is done: it writes nothing there, sets the status to 3 and
// adds the change-log entry.
TEST_F(Posteo, AnOrderAlreadyCarryingItsDocumentIsOnlyMarkedRecordedAndLogged) {
    cambia(*tienda, "PEDIDOS", {kPedido}, {{"CVE_DOC", QStringLiteral("W3   45")}});
    ASSERT_EQ(posteaPedido(), 0);
    EXPECT_TRUE(documentos("45").empty());
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_ESTATUS").toInt(), 3);
    EXPECT_EQ(campoDe("BPEDIDOS", {kPedido}, "MOVIMIENTO").toString(), QStringLiteral("*"));
}

// An empty customer is accepted when the order names a visitor. It becomes "MOSTR" both in the
// document and in the store's own row, so the two sides agree afterwards.
TEST_F(Posteo, AVisitorsOrderWithoutCustomerIsACounterSaleWithTheVisitorAsBuyer) {
    agregaPedido(QStringLiteral("48"));
    cambia(*tienda, "PEDIDOS", {QStringLiteral("48")},
           {{"CVE_CLIENTE", QString()}, {"CVE_VISITANTE", kVisitante}});
    ASSERT_EQ(posteaPedido("48"), 0);
    const auto docs = documentos("48");
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].substr(9, 5), "MOSTR");
    EXPECT_EQ(docs[0][14], 'M');
    EXPECT_EQ(campoDe("PEDIDOS", {QStringLiteral("48")}, "CVE_CLIENTE").toString(),
              QStringLiteral("MOSTR"));
}

// An empty customer key and one that the ERP lacks end in the same error from the ERP link, number
// 110. The refusal leaves no document, no number and no mark, and the status stays 1; that is also
// why the second key can be tried on the same order without a new scenario.
TEST_F(Posteo, AnOrderOfACustomerTheErpDoesNotKnowIsRefusedAndStaysNew) {
    for (const char* cliente : {"", "   99"}) {
        SCOPED_TRACE(cliente);
        cambia(*tienda, "PEDIDOS", {kPedido}, {{"CVE_CLIENTE", QString::fromLatin1(cliente)}});
        try {
            posteaPedido();
            ADD_FAILURE() << "posted";
        } catch (const InterfazError& e) {
            EXPECT_EQ(e.number(), 110);
            EXPECT_STREQ(e.what(), "No fue encontrado el Cliente solicitado dentro del índice.");
        }
        EXPECT_TRUE(documentos("45").empty());
        EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_ESTATUS").toInt(), 1);
        EXPECT_TRUE(campoDe("PEDIDOS", {kPedido}, "CVE_DOC").toString().isEmpty());
        EXPECT_EQ(filas("POSTEOSVARO"), 0);
    }
}

TEST_F(Posteo, AnOrderWithoutCurrencyOrRateIsWrittenWithTheStoresCurrencyOrItsRate) {
    struct Caso {
        QVariant moneda, tasa;
        const char* enDocumento;  // at 177: the ERP's own key of the currency
        double tasaDocumento;
        QString monedaPedido;
    };
    // The first case has neither currency nor rate and takes the store's currency 1 at 1. A rate
    // of 0 counts as missing, so currency 2 gets its own rate, 17.5. A rate the order does have is
    // kept, even when it differs: 18.25 stays 18.25.
    const Caso casos[] = {
        {QVariant(), QVariant(), " 1", 1.0, QStringLiteral("1")},
        {QStringLiteral("1"), 0.0, " 1", 1.0, QStringLiteral("1")},
        {QStringLiteral("2"), 0.0, " 2", 17.5, QStringLiteral("2")},
        {QStringLiteral("2"), 18.25, " 2", 18.25, QStringLiteral("2")},
    };
    int n = 60;
    for (const Caso& caso : casos) {
        // Uses orders 60 to 63, one for each case, so the four share a scenario without meeting
        // each other's documents.
        const QString pedido = QString::number(n++);
        SCOPED_TRACE(pedido.toStdString());
        agregaPedido(pedido);
        cambia(*tienda, "PEDIDOS", {pedido}, {{"CVE_MONEDA", caso.moneda}, {"TCAMBIO", caso.tasa}});
        ASSERT_EQ(posteaPedido(pedido.toLatin1().constData()), 0);
        const auto docs = documentos(pedido.toLatin1().constData());
        ASSERT_EQ(docs.size(), 1u);
        EXPECT_EQ(docs[0].substr(177, 2), caso.enDocumento);
        EXPECT_DOUBLE_EQ(doble(docs[0], 179), caso.tasaDocumento);
        // The rate is in the document twice: as a double in the header, and as a float at byte 116
        // of the line, which starts at 260.
        EXPECT_FLOAT_EQ(campo::LeeFlotante(docs[0].data() + 260, 116),
                        static_cast<float>(caso.tasaDocumento));
        // The order keeps what its document was written with.
        EXPECT_EQ(campoDe("PEDIDOS", {pedido}, "CVE_MONEDA").toString(), caso.monedaPedido);
        EXPECT_DOUBLE_EQ(campoDe("PEDIDOS", {pedido}, "TCAMBIO").toDouble(), caso.tasaDocumento);
    }
}

TEST_F(Posteo, AnOrderInACurrencyWithoutAnyRateIsRefused) {
    // With 0 both in the order and in the currency's row there is no rate to fall back on. The
    // posting fails with a PosteoError and does not assume 1, which would record a foreign amount
    // as if it were in the base currency.
    cambia(*tienda, "MONEDAS", {QStringLiteral("2")}, {{"TCAMBIO", 0.0}});
    cambia(*tienda, "PEDIDOS", {kPedido}, {{"CVE_MONEDA", QStringLiteral("2")}, {"TCAMBIO", 0.0}});
    EXPECT_THROW(posteaPedido(), PosteoError);
    EXPECT_TRUE(documentos("45").empty());
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_ESTATUS").toInt(), 1);
}

// A store made in a currency other than the ERP's base keeps a rate for its own
// currency too: an order without a rate is written at that rate, never at 1.
TEST_F(Posteo, AnOrderWithoutARateInTheStoresOwnCurrencyTakesThatCurrencysRate) {
    cambia(*registro, "TIENDAS", {kTienda}, {{"CVE_MONEDA", QStringLiteral("2")}});
    // Both fields are emptied, so currency and rate have to come from the store: currency 2 from
    // its row in TIENDAS, and 17.5 from that currency. The rate is also written back to the order,
    // which then shows what its document was made with.
    cambia(*tienda, "PEDIDOS", {kPedido}, {{"CVE_MONEDA", QVariant()}, {"TCAMBIO", QVariant()}});
    ASSERT_EQ(posteaPedido(), 0);
    const auto docs = documentos("45");
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].substr(177, 2), " 2");
    EXPECT_DOUBLE_EQ(doble(docs[0], 179), 17.5);
    EXPECT_DOUBLE_EQ(campoDe("PEDIDOS", {kPedido}, "TCAMBIO").toDouble(), 17.5);
}

// With the ERP's documents carrying the freight in their header, an order of three
// lines of which one is the store's freight product is written with two lines; the
// freight, its tax as a percentage and the customer's retention go into the header
// and each line carries its share of the freight.
TEST_F(Posteo, WithTheFreightInTheErpsHeaderTheFreightLineBecomesHeaderFields) {
    Table productos(*tienda, QStringLiteral("PRODUCTOS"));
    agrega(productos,
           {{"CVE_PRODUCTO", QStringLiteral("FLETE")}, {"TIPOPROD", QStringLiteral("S")}});
    Table partidas(*tienda, QStringLiteral("PARTIDAS"));
    agrega(partidas, {{"CVE_PEDIDO", kPedido},
                      {"CVE_PRODUCTO", QStringLiteral("FLETE")},
                      {"CANTIDAD", 1.0},
                      {"COSTO", 50.0}});
    // The freight's figures have to fit the two product lines. Tax 4 is 15.2 for the whole order,
    // of which 8 belong to the freight, so the header should show 7.2 for it. 8 of tax on 50 is
    // the 16 per cent expected at offset 208.
    cambia(*tienda, "PEDIDOS", {kPedido},
           {{"FLETE", 50.0}, {"IVA_FLETE", 8.0}, {"IMP_TOT4", 15.2}, {"RETENFLET", 2.0}});
    cambia(*tienda, "CLIENTES", {QStringLiteral("    1")}, {{"PORCRETEN", 4.0}});
    // The open company's parameter record, as the ERP link hands it to StoreAdmin:
    // byte 1184 says that documents carry the freight in their header.
    // The process keeps the ERP link it loaded first, from whichever folder.
    std::vector<std::string> cargados;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* datos) {
            // The loader calls this for each library in the process. The path's last 14 characters
            // are compared with "/libErpLink.so", slash included, so a library whose name merely
            // ends alike does not match. Returning 0 tells the loader to go on with the next one.
            const std::string nombre = info->dlpi_name ? info->dlpi_name : "";
            if (nombre.size() > 14 && nombre.compare(nombre.size() - 14, 14, "/libErpLink.so") == 0)
                static_cast<std::vector<std::string>*>(datos)->push_back(nombre);
            return 0;
        },
        &cargados);
    char* (*parametros)() = nullptr;
    void* enlace = nullptr;
    for (const std::string& ruta : cargados) {
        // RTLD_NOLOAD gives a handle to the library when it is already in memory and null
        // otherwise; it does not load a second copy, whose parameters would be separate from those
        // Interfaz works with. A successful call adds a reference, which is why a handle without
        // the function is closed before the next path is tried.
        enlace = ::dlopen(ruta.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (enlace != nullptr &&
            (parametros = reinterpret_cast<char* (*)()>(::dlsym(enlace, "GetParamEmp"))))
            break;
        if (enlace != nullptr)
            ::dlclose(enlace);
        enlace = nullptr;
    }
    ASSERT_NE(parametros, nullptr) << cargados.size() << " ERP links loaded";
    // Changes the record in place, after the connection has been made. Closing the handle
    // afterwards gives back the reference taken here, while the link itself stays loaded for
    // Interfaz. The next check asks Interfaz, which proves that it reads the same bytes.
    parametros()[1184] = 'S';
    ::dlclose(enlace);
    ASSERT_TRUE(Interfaz->FleteEnDocumento());

    ASSERT_EQ(posteaPedido(), 0);
    const auto docs = documentos("45");
    ASSERT_EQ(docs.size(), 1u);
    const std::string& d = docs[0];
    EXPECT_EQ(d.substr(122, 2), std::string("\x02\x00", 2)) << "the freight line left out";
    // Header and two lines, 780 bytes: the third line is left out of the record itself and not
    // just out of the count.
    ASSERT_EQ(d.size(), 3u * 260u);
    EXPECT_DOUBLE_EQ(doble(d, 37), 45.0) << "the subtotal without the freight";
    EXPECT_DOUBLE_EQ(doble(d, 200), 50.0);
    EXPECT_DOUBLE_EQ(doble(d, 208), 16.0) << "8 of tax on 50 of freight";
    EXPECT_DOUBLE_EQ(doble(d, 216), 4.0) << "the customer's retention";
    EXPECT_DOUBLE_EQ(doble(d, 244), 7.2) << "tax 4 without the freight's";
    const std::string l1 = d.substr(260, 163), l2 = d.substr(520, 163);
    EXPECT_EQ(l1.substr(9, 16), "A001" + std::string(12, ' '));
    EXPECT_EQ(l2.substr(9, 16), "B002" + std::string(12, ' '));
    // Each line's share: quantity x price x freight / subtotal.
    EXPECT_DOUBLE_EQ(doble(l1, 143), 2.0 * 10.0 * 50.0 / 45.0);
    // The two shares are 1000 / 45 = 22.22 and 1250 / 45 = 27.78, together the 50 of freight. The
    // divisor is the subtotal of 45 without the freight; with 95 the shares would not add up.
    EXPECT_DOUBLE_EQ(doble(l2, 143), 1.0 * 25.0 * 50.0 / 45.0);
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_DOC").toString(), QStringLiteral("W3   45"));
}

// Stores made before the mark kept the document number, or the ERP file's record
// count, have the mark's table without those columns: the first posting adds them.
TEST_F(Posteo, AStoreMadeBeforeTheMarkKeptItsDocumentOrCountGetsTheColumnsAtItsFirstPosting) {
    // The columns to take away in each case: both of them, or the record count alone.
    const std::vector<std::vector<const char16_t*>> casos = {{u"DOCUMENTO", u"REGISTROS"},
                                                             {u"REGISTROS"}};
    // Reads the table's definition again at each call, so it sees the columns the posting added.
    const auto columnas = [&] {
        std::set<QString> r;
        for (const auto& f : tienda->tableDef(QStringLiteral("POSTEOSVARO")).fields)
            r.insert(f.name);
        return r;
    };
    int n = 0;
    for (const auto& quitadas : casos) {
        SCOPED_TRACE(quitadas.size());
        nuevoEscenario(dir.path() / ("columnas" + std::to_string(++n)));
        TableDef def = tienda->tableDef(QStringLiteral("POSTEOSVARO"));
        // Drops the listed columns from a copy of the definition; the table keeps its shape until
        // restructureTable applies it.
        def.fields.erase(std::remove_if(def.fields.begin(), def.fields.end(),
                                        [&](const auto& f) {
                                            return std::any_of(
                                                quitadas.begin(), quitadas.end(),
                                                [&](const char16_t* q) { return f.name == q; });
                                        }),
                         def.fields.end());
        tienda->restructureTable(def);
        // Makes sure that the columns are really gone; otherwise the checks after the posting
        // would pass without anything having been added.
        for (const char16_t* q : quitadas)
            ASSERT_EQ(columnas().count(QString::fromUtf16(q)), 0u);
        ASSERT_EQ(posteaPedido(), 0);
        EXPECT_EQ(documentos("45").size(), 1u);
        EXPECT_EQ(filas("POSTEOSVARO"), 0);
        for (const char* c : {"DOCUMENTO", "REGISTROS"})
            EXPECT_EQ(columnas().count(QLatin1String(c)), 1u) << c;
    }
}

TEST_F(Posteo, AMarkLeftWithoutAnErpDocumentIsClearedAndTheOrderPosted) {
    // Leaves a mark as a posting would that stopped before it reached the ERP. posteo::kPedido is
    // the kind of posting and plain kPedido the key of the order. Unlike the station killed after
    // its write, there is no document to take over here, so the repetition has to write one and
    // then remove the mark.
    TPosteosVaro(*tienda, QString::fromLatin1(posteo::kPedido), kPedido).Inicia();
    ASSERT_EQ(posteaPedido(), 0);
    EXPECT_EQ(documentos("45").size(), 1u);
    EXPECT_EQ(filas("POSTEOSVARO"), 0);
}

namespace {

// The receivable movements of customer 1 on invoice 1 with concept 10 and this amount.
int creditos(double importe) {
    int n = 0;
    // Walks the whole file and does not stop at the first match, because the tests want to see a
    // credit written twice. The customer is in the first five bytes, the concept in byte 6, the
    // invoice right-aligned in nine places from 23, and the amount at 32. Amounts are compared
    // exactly, which suits values such as 10.0 that a double holds exactly.
    Interfaz->setArchivo(5);
    if (Interfaz->AbreArchivo()) {
        Interfaz->Primero();
        do {
            const char* r = Interfaz->LeeRegistro();
            if (r && std::string(r, 5) == "    1" && r[6] == 10 &&
                std::string(r + 23, 9) == "        1" && campo::LeeDoble(r, 32) == importe)
                ++n;
        } while (Interfaz->Siguiente());
    }
    Interfaz->CierraArchivo();
    return n;
}

// Reads the customer's balance from offset 252 of its ERP record. The tests take it before and
// after a payment and compare the difference within 1e-9, since a sum of doubles need not be
// exact. The file is opened and closed around the single read, as in the other readers here.
double saldoCliente1() {
    Interfaz->setArchivo(3);
    Interfaz->AbreArchivo();
    EXPECT_TRUE(Interfaz->LeePorClave("    1"));
    const double saldo = campo::LeeDoble(Interfaz->LeeRegistro(), 252);
    Interfaz->CierraArchivo();
    return saldo;
}

}  // namespace

// Starts from an order that is already invoiced, which is what a payment needs: its document, its
// invoice and status 4. The base class has to run first, since the change goes through the store
// it opens.
struct Pago : Posteo {
    void SetUp() override {
        Posteo::SetUp();
        // Order 45 is the ERP's order 1, invoiced as invoice 1.
        cambia(*tienda, "PEDIDOS", {kPedido},
               {{"CVE_DOC", QStringLiteral("      1")},
                {"CVE_FACTURA", QStringLiteral("1")},
                {"CVE_ESTATUS", 4}});
    }
    // Pays order 45 at rate 1 in currency 1, through the databases the fixture has open. Tests
    // with another rate, currency or order call GrabaPagoVaro themselves.
    int posteaPago(double importe) {
        return GrabaPagoVaro(*registro, *tienda, kTienda, kPedido, importe,
                             Currency::fromDouble(1.0), QStringLiteral("1"));
    }
};

TEST_F(Pago, APaymentIsRecordedAsACreditOnTheInvoice) {
    const double antes = saldoCliente1();
    ASSERT_EQ(posteaPago(10.0), 0);
    EXPECT_EQ(creditos(10.0), 1);
    EXPECT_NEAR(saldoCliente1(), antes - 10.0, 1e-9);
    EXPECT_EQ(filas("POSTEOSVARO"), 0);
    EXPECT_EQ(cajas.count(), 0u);
}

// The order row is held from before the ERP write to the store's result: held by
// another station, the payment waits for it as long as the session's lock retries and
// then writes nothing; once free, the credit, the order's COBRADO and its change-log
// entry come together.
TEST_F(Pago, AnOrderHeldElsewhereStopsThePaymentBeforeTheErpAndTheCreditComesWithCobrado) {
    // Two retries of 10 milliseconds keep the wait short, so the refusal comes quickly while the
    // other station still holds the order.
    sesion->setLockRetries({2, std::chrono::milliseconds(10)});
    {
        sa::test::ChildProcess otra(SA_POSTEO_ESTACION, {dir.path().string(), "bloquea"});
        ASSERT_EQ(otra.readLine(std::chrono::seconds(60)), std::optional<std::string>("BLOQUEADO"));
        try {
            posteaPago(10.0);
            ADD_FAILURE() << "the payment went on while another station held its order";
        } catch (const EUsuarioRed& e) {
            EXPECT_STREQ(e.what(), posteo::kRegistroBloqueado);
        }
        EXPECT_EQ(creditos(10.0), 0) << "nothing in the ERP";
        EXPECT_EQ(filas("POSTEOSVARO"), 0);
        // Closing its input lets the station finish and free the order; waiting for its end makes
        // sure that the lock is gone before the payment is tried again.
        otra.closeInput();
        EXPECT_EQ(otra.wait(), std::optional<int>(0));
    }
    // The refused payment must not have marked the order as paid. A COBRADO that was never set
    // reads as 0 here.
    EXPECT_NE(campoDe("PEDIDOS", {kPedido}, "COBRADO").toInt(), 1);
    ASSERT_EQ(posteaPago(10.0), 0);
    EXPECT_EQ(creditos(10.0), 1);
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "COBRADO").toInt(), 1);
    EXPECT_EQ(campoDe("BPEDIDOS", {kPedido}, "MOVIMIENTO").toString(), QStringLiteral("*"));
    EXPECT_EQ(filas("POSTEOSVARO"), 0);
}

// Order 99 is not in the store, so there is nothing to tie the credit to. The answer is -1, with
// no exception, and the ERP gets no movement.
TEST_F(Pago, APaymentWithoutItsOrderOrPaymentRowWritesNothing) {
    EXPECT_EQ(GrabaPagoVaro(*registro, *tienda, kTienda, QStringLiteral("99"), 10.0,
                            Currency::fromDouble(1.0), QStringLiteral("1")),
              -1);
    EXPECT_EQ(creditos(10.0), 0);
}

TEST_F(Pago, AChangedExchangeRateIsTakenFromTheErpAndThePaymentWrittenOnce) {
    // The order is in dollars at a rate the ERP no longer has (17.5 there).
    ASSERT_EQ(GrabaPagoVaro(*registro, *tienda, kTienda, kPedido, 175.0, Currency::fromDouble(17.0),
                            QStringLiteral("2")),
              0);
    // Counts by concept and currency, whatever the amount, so a movement written once at the old
    // rate and again at the new one would show as 2. The caller passes 17 and the movement must
    // have 17.5; a float holds that exactly, so a plain comparison is enough.
    int n = 0;
    float tasa = 0;
    Interfaz->setArchivo(5);
    ASSERT_TRUE(Interfaz->AbreArchivo());
    Interfaz->Primero();
    do {
        const char* r = Interfaz->LeeRegistro();
        if (r[6] == 10 && std::string(r + 65, 2) == " 2") {
            ++n;
            tasa = campo::LeeFlotante(r, 67);
        }
    } while (Interfaz->Siguiente());
    Interfaz->CierraArchivo();
    EXPECT_EQ(n, 1);
    EXPECT_EQ(tasa, 17.5f);
}

// An invoice that carries no exchange rate (0) counts as one at 1, as the payments
// window shows it: the movement's amount in its currency is the amount itself, never
// the infinity of a division by 0 (which the ERP would take for the amount and the
// customer's balance).
TEST_F(Pago, AnInvoiceWithoutAnExchangeRateGivesTheAmountInItsCurrency) {
    const double antes = saldoCliente1();
    ASSERT_EQ(GrabaPagoVaro(*registro, *tienda, kTienda, kPedido, 10.0, Currency::fromDouble(0.0),
                            QStringLiteral("1")),
              0);
    int n = 0;
    // The amount in the invoice's currency, at offset 71. With the missing rate taken as 1 it has
    // to equal the 10 paid, and the balance must go down by 10 and stay a finite number.
    double extranjera = 0;
    Interfaz->setArchivo(5);
    ASSERT_TRUE(Interfaz->AbreArchivo());
    Interfaz->Primero();
    do {
        const char* r = Interfaz->LeeRegistro();
        if (r[6] == 10 && std::string(r + 23, 9) == "        1" && campo::LeeDoble(r, 32) == 10.0) {
            ++n;
            extranjera = campo::LeeDoble(r, 71);
        }
    } while (Interfaz->Siguiente());
    Interfaz->CierraArchivo();
    EXPECT_EQ(n, 1);
    EXPECT_EQ(extranjera, 10.0);
    EXPECT_NEAR(saldoCliente1(), antes - 10.0, 1e-9);
}

TEST_F(Pago, APaymentStoppedAfterTheErpWriteAndRepeatedIsRecordedOnce) {
    {
        // The same interruption as for an order: the station prints ESCRITO after the credit is in
        // the ERP and is killed before it finishes in the store.
        sa::test::ChildProcess estacion(SA_POSTEO_ESTACION, {dir.path().string(), "pago"});
        ASSERT_EQ(estacion.readLine(std::chrono::seconds(60)),
                  std::optional<std::string>("ESCRITO"));
        estacion.kill9();
    }
    EXPECT_EQ(creditos(10.0), 1);
    EXPECT_EQ(filas("POSTEOSVARO"), 1);
    // The repeated payment finds the credit through the mark that was left. It adds no second one,
    // but still does the store's part, COBRADO, and clears the mark.
    ASSERT_EQ(posteaPago(10.0), 0);
    EXPECT_EQ(creditos(10.0), 1);
    EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "COBRADO").toInt(), 1);
    EXPECT_EQ(filas("POSTEOSVARO"), 0);
}

// Adds the posting of a visitor as an ERP customer, and the readers for what it leaves behind: the
// customer's ERP record and its phonetic keys.
struct Visitante : Posteo {
    int posteaVisitante(const QString& clave) {
        // The posting gets two tables of the open store that have not been opened yet. They are
        // made anew for each call, so no position or edit is carried over from one posting to the
        // next.
        Table visitantes(*tienda, QStringLiteral("VISITANTES"));
        Table clientes(*tienda, QStringLiteral("CLIENTES"));
        return GrabaVisitanteVaro(1, c.q(c.erp()), c.q(c.datos()), 0, clave, visitantes, clientes);
    }
    // Copies the customer's 580 bytes before the file is closed. The key has to be given in its
    // full five places, "W  37" with its blanks. An unknown key gives an empty string, which the
    // tests use to show that a customer does not exist.
    std::string clienteErp(const char* clave) {
        Interfaz->setArchivo(3);
        Interfaz->AbreArchivo();
        std::string r;
        if (Interfaz->LeePorClave(clave))
            r.assign(Interfaz->LeeRegistro(), 580);
        Interfaz->CierraArchivo();
        return r;
    }
    // Goes through the whole table and keeps the keys of one customer. A set is enough, because
    // the tests ask which keys exist and not how often or in what order.
    std::set<QString> clavesFoneticas(const QString& cliente) {
        Table t(*tienda, QStringLiteral("CLIEFON"));
        t.open();
        std::set<QString> r;
        for (t.first(); !t.eof(); t.next())
            if (t.field(0).asString() == cliente)
                r.insert(t.field(1).asString());
        return r;
    }
};

// Visitor 37 becomes customer "W  37": the W and the number right-aligned in four places. The test
// reads the ERP record first, then the store's copy of the customer, and last the visitor's own
// row, which must point to the new customer.
TEST_F(Visitante, AVisitorBecomesAnErpCustomerWithItsPhoneticKeys) {
    ASSERT_EQ(posteaVisitante(kVisitante), 0);
    const std::string r = clienteErp("W  37");
    ASSERT_EQ(r.size(), 580u);
    EXPECT_EQ(r[5], 'A');
    // The name fills 60 bytes: 17 characters and 43 blanks.
    EXPECT_EQ(r.substr(6, 60), "JUAN PEREZ TORRES" + std::string(43, ' '));
    EXPECT_EQ(r.substr(225, 5), "WEBTD");
    EXPECT_EQ(r.substr(317, 16), "juan@example.com");

    const QString clave = QStringLiteral("W  37");
    EXPECT_EQ(campoDe("CLIENTES", {clave}, "NOMBRE").toString(),
              QStringLiteral("JUAN PEREZ TORRES"));
    EXPECT_EQ(campoDe("CLIENTES", {clave}, "CVE_ACCESO").toString(), QStringLiteral("juanp"));
    EXPECT_EQ(campoDe("CLIENTES", {clave}, "CLASIFICACION").toString(), QStringLiteral("WEBTD"));
    EXPECT_EQ(campoDe("CLIENTES", {clave}, "CVE_ANTERIOR").toString(), kVisitante);
    EXPECT_EQ(
        clavesFoneticas(clave),
        (std::set<QString>{QStringLiteral("CM"), QStringLiteral("BRC"), QStringLiteral("DRRC")}));
    EXPECT_EQ(campoDe("BCLIENTES", {clave}, "MOVIMIENTO").toString(), QStringLiteral("+"));
    // The web login moved to the customer.
    EXPECT_TRUE(campoDe("VISITANTES", {kVisitante}, "CVE_ACCESO").toString().isEmpty());
    EXPECT_TRUE(campoDe("VISITANTES", {kVisitante}, "CONTRASENA").toString().isEmpty());
    EXPECT_EQ(campoDe("VISITANTES", {kVisitante}, "CVE_CLIENTE").toString(), clave);
    EXPECT_EQ(filas("POSTEOSVARO"), 0);

    // The visitor's CVE_CLIENTE is filled now, so a second posting is refused with an exception
    // and does not create another customer.
    try {
        posteaVisitante(kVisitante);
        ADD_FAILURE() << "written twice";
    } catch (const EUsuarioRed& e) {
        EXPECT_STREQ(e.what(), "El visitante ya fué grabado por otro usuario de la red.");
    }
}

TEST_F(Visitante, AFailedPhoneticKeyWriteLeavesNoKeyTableBoundToTheStore) {
    // Without its table the phonetic part cannot be written. The test accepts an exception or a
    // normal end; what it demands is that TablaFonetica() answers null afterwards, so that later
    // code does not use a table belonging to a posting that is over.
    sa::tabledb::Query(*tienda, QStringLiteral("DROP TABLE CLIEFON")).exec();
    try {
        posteaVisitante(kVisitante);
    } catch (const std::exception&) {
        // The failure itself is the caller's to show; what matters is what stays bound.
    }
    EXPECT_EQ(sa::storeadmin::TablaFonetica(), nullptr);
}

TEST_F(Visitante, ADuplicateCustomerKeyMovesOnAndLongNumbersLoseTheW) {
    ASSERT_EQ(posteaVisitante(kVisitante), 0);
    Table v(*tienda, QStringLiteral("VISITANTES"));
    // "0037" is a different visitor key but the same number as 37, so both ask for "W  37". The
    // second one finds it taken and moves on to "W  38". 12345 needs all five places, so there is
    // no room for the W; the key is used bare and the user is told.
    agrega(v, {{"CVE_VISITANTE", QStringLiteral("0037")}, {"NOMBRE", QStringLiteral("ANA ALBA")}});
    agrega(v, {{"CVE_VISITANTE", QStringLiteral("12345")}, {"NOMBRE", QStringLiteral("ISABEL")}});
    ASSERT_EQ(posteaVisitante(QStringLiteral("0037")), 0);
    EXPECT_EQ(campoDe("VISITANTES", {QStringLiteral("0037")}, "CVE_CLIENTE").toString(),
              QStringLiteral("W  38"));
    EXPECT_FALSE(clienteErp("W  38").empty());
    ASSERT_EQ(posteaVisitante(QStringLiteral("12345")), 0);
    EXPECT_EQ(campoDe("VISITANTES", {QStringLiteral("12345")}, "CVE_CLIENTE").toString(),
              QStringLiteral("12345"));
    EXPECT_EQ(
        cajas.last().text,
        QStringLiteral("La clave que será grabada en TOLVANE-VARO no tendrá el caracter \"W\" "
                       "al inicio de la misma, debido a que la cantidad que representa la "
                       "clave necesita usar un dígito más. La clave con que se grabará será: "
                       "12345"));
}

// A key that is not a number (the web store's "V0001") counts as 0: the visitor keeps
// its own key, and a duplicate of it moves on to "W   1".
TEST_F(Visitante, AKeyThatIsNotANumberKeepsTheVisitorsOwnKey) {
    Table v(*tienda, QStringLiteral("VISITANTES"));
    agrega(v, {{"CVE_VISITANTE", QStringLiteral("V0001")}, {"NOMBRE", QStringLiteral("ANA")}});
    // V0001 already fills the five places of a customer key and is used as it stands.
    ASSERT_EQ(posteaVisitante(QStringLiteral("V0001")), 0);
    EXPECT_EQ(campoDe("VISITANTES", {QStringLiteral("V0001")}, "CVE_CLIENTE").toString(),
              QStringLiteral("V0001"));
    EXPECT_EQ(clienteErp("V0001").substr(6, 3), "ANA");
    // Written again while the ERP holds V0001 already: the next number is taken.
    sa::tabledb::Query(*tienda, QStringLiteral("UPDATE VISITANTES SET CVE_CLIENTE = NULL WHERE "
                                               "CVE_VISITANTE = 'V0001'"))
        .exec();
    // The visitor could be posted again because its CVE_CLIENTE was emptied. V0001 is now taken in
    // the ERP; as a number it counts as 0, and the next one, 1, gives the key "W   1".
    ASSERT_EQ(posteaVisitante(QStringLiteral("V0001")), 0);
    EXPECT_EQ(campoDe("VISITANTES", {QStringLiteral("V0001")}, "CVE_CLIENTE").toString(),
              QStringLiteral("W   1"));
    EXPECT_FALSE(clienteErp("W   1").empty());
}

TEST_F(Visitante, TheErpNumbersTheCustomerWhenBothNumberCustomers) {
    {
        // The table lives in a block of its own, so the changed setting is saved and the table
        // closed before the posting starts.
        Table configuracion(*tienda, QStringLiteral("CONFIGURACION"));
        configuracion.open();
        ASSERT_TRUE(configuracion.first());
        configuracion.edit();
        configuracion.field(QStringLiteral("SEC_CLIENTES")).setBoolean(true);
        configuracion.post();
    }
    ASSERT_EQ(posteaVisitante(kVisitante), 0);
    const QString clave = campoDe("VISITANTES", {kVisitante}, "CVE_CLIENTE").toString();
    // The key comes from the ERP's sequence, right-aligned in five places and without the W. The
    // classification WEBTD is still written, so the customer can be recognised as one from the
    // web.
    EXPECT_EQ(clave, QStringLiteral("    6"));
    EXPECT_EQ(clienteErp("    6").substr(225, 5), "WEBTD");
}

TEST_F(Visitante, AVisitorPostingStoppedAfterTheErpWriteAndRepeatedGivesOneCustomer) {
    {
        sa::test::ChildProcess estacion(SA_POSTEO_ESTACION, {dir.path().string(), "visitante"});
        ASSERT_EQ(estacion.readLine(std::chrono::seconds(60)),
                  std::optional<std::string>("ESCRITO"));
        estacion.kill9();
    }
    // The dead station's customer is in the ERP, and the mark is still in the store. A repetition
    // that ignored the mark would find "W  37" taken and go on to "W  38", which is why the test
    // asks for the absence of that key afterwards.
    EXPECT_FALSE(clienteErp("W  37").empty());
    EXPECT_EQ(filas("POSTEOSVARO"), 1);
    ASSERT_EQ(posteaVisitante(kVisitante), 0);
    EXPECT_TRUE(clienteErp("W  38").empty());
    EXPECT_EQ(campoDe("VISITANTES", {kVisitante}, "CVE_CLIENTE").toString(),
              QStringLiteral("W  37"));
    EXPECT_EQ(filas("POSTEOSVARO"), 0);
}

// Two stations record the same web order at the same moment, for a few hundred orders:
// each order is one ERP document, and exactly one station says it wrote it.
TEST_F(Posteo, TwoStationsPostingTheSameOrderAtOnceWriteOneDocumentAndOneOfThemSaysSo) {
    QStringList claves;
    {
        // All 300 orders go in with one transaction, committed before the stations start, so both
        // of them find the complete set from the first key on.
        Transaction tx(*tienda);
        Table p(*tienda, QStringLiteral("PEDIDOS"));
        Table l(*tienda, QStringLiteral("PARTIDAS"));
        for (int k = 1001; k <= 1300; ++k) {
            const QString clave = QString::number(k);
            claves << clave;
            agrega(p, {{"CVE_PEDIDO", clave},
                       {"CVE_CLIENTE", QStringLiteral("    1")},
                       {"CVE_ESTATUS", 1},
                       {"FECHA_ELAB", QDate(2024, 3, 20)},
                       {"SUBTOTAL", 10.0},
                       {"TOTAL", 10.0},
                       {"CVE_MONEDA", QStringLiteral("1")},
                       {"TCAMBIO", 1.0}});
            agrega(l, {{"CVE_PEDIDO", clave},
                       {"CVE_PRODUCTO", QStringLiteral("A001")},
                       {"CANTIDAD", 1.0},
                       {"COSTO", 10.0}});
        }
        tx.commit();
    }
    // The station that did not write may answer in two ways: BLOQUEADO when it met the other's
    // lock, GRABADO when it came after the other had finished. Any other answer fails, and so do
    // two writers for one order.
    unoEscribe(claves, enParejas(SA_POSTEO_ESTACION, {c.raiz.string(), "serie"}, claves, "pedido"),
               {"BLOQUEADO", "GRABADO"});

    // One pass over the ERP's file counts the documents by order key. Looking each key up
    // separately would mean 300 passes.
    std::map<std::string, int> enErp;
    Interfaz->setArchivo(1);
    ASSERT_TRUE(Interfaz->AbreArchivo());
    Interfaz->Primero();
    do {
        const char* d = Interfaz->LeeRegistro();
        if (d != nullptr && d[1] == 'P')
            ++enErp[std::string(d + 21, 7)];
    } while (Interfaz->Siguiente());
    Interfaz->CierraArchivo();
    Table p(*tienda, QStringLiteral("PEDIDOS"));
    p.open();
    for (const QString& clave : claves) {
        // A key that is not in the map is created with 0 by this access, so an order without a
        // document fails here in the same way as one with two.
        EXPECT_EQ(enErp[pedido7(clave.toLatin1().constData())], 1) << clave.toStdString();
        ASSERT_TRUE(p.findKey({clave}));
        EXPECT_EQ(p.field(QStringLiteral("CVE_ESTATUS")).asInteger(), 3) << clave.toStdString();
        // The key is right-aligned in five places after W3: order 1001 becomes "W3 1001". A number
        // one higher would mean that a station had found the first one taken and written again.
        EXPECT_EQ(p.field(QStringLiteral("CVE_DOC")).asString(),
                  QStringLiteral("W3%1").arg(clave, 5))
            << clave.toStdString();
    }
    EXPECT_EQ(filas("POSTEOSVARO"), 0);
}

// The same for a visitor turned into an ERP customer: one customer per visitor.
TEST_F(Posteo, TwoStationsPostingTheSameVisitorAtOnceWriteOneCustomerAndOneOfThemSaysSo) {
    QStringList claves;
    {
        Transaction tx(*tienda);
        Table v(*tienda, QStringLiteral("VISITANTES"));
        for (int k = 1001; k <= 1200; ++k) {
            const QString clave = QString::number(k);
            claves << clave;
            agrega(v, {{"CVE_VISITANTE", clave},
                       {"NOMBRE", QStringLiteral("VISITANTE ") + clave},
                       {"CVE_ACCESO", QStringLiteral("v") + clave},
                       {"EMAIL", QStringLiteral("v%1@example.com").arg(clave)}});
        }
        tx.commit();
    }
    unoEscribe(claves,
               enParejas(SA_POSTEO_ESTACION, {c.raiz.string(), "serie"}, claves, "visitante"),
               {"BLOQUEADO", "GRABADO"});

    std::map<std::string, int> enErp;
    Interfaz->setArchivo(3);
    ASSERT_TRUE(Interfaz->AbreArchivo());
    Interfaz->Primero();
    do {
        const char* r = Interfaz->LeeRegistro();
        // Fourteen bytes of the name are enough to tell the visitors apart: "VISITANTE 1001" is
        // exactly that long.
        if (r != nullptr)
            ++enErp[std::string(r + 6, 14)];
    } while (Interfaz->Siguiente());
    Interfaz->CierraArchivo();
    std::map<QString, int> clientes;
    {
        Table t(*tienda, QStringLiteral("CLIENTES"));
        t.open();
        // CVE_ANTERIOR holds the visitor a customer came from, so counting by it shows a visitor
        // that was turned into two customers, even when their keys differ.
        for (bool hay = t.first(); hay; hay = t.next())
            ++clientes[t.field(QStringLiteral("CVE_ANTERIOR")).asString()];
    }
    for (const QString& clave : claves) {
        EXPECT_EQ(enErp["VISITANTE " + clave.toStdString()], 1) << clave.toStdString();
        EXPECT_EQ(clientes[clave], 1) << clave.toStdString();
        // A four-digit number fills the places after the W, so there are no blanks between them:
        // visitor 1001 is W1001.
        EXPECT_EQ(campoDe("VISITANTES", {clave}, "CVE_CLIENTE").toString(), u'W' + clave)
            << clave.toStdString();
    }
    EXPECT_EQ(filas("POSTEOSVARO"), 0);
}

namespace {

// A station killed before each of a posting's writes into the ERP's files, then the
// posting repeated by this station on the same store and ERP: for every write point the
// company opens and reads whole, the posting's record is in the ERP once and
// reachable once, and its side effects (stock, balance) happened once. Each write
// point starts from a fresh scenario of its own.
struct CorteErp : Posteo {
    void SetUp() override {}  // each write point builds its own scenario

    // The station's writes into the ERP's files when it posts `tipo` unhindered, on a
    // scenario under `raiz` prepared by `prepara`.
    long escrituras(const char* tipo, const std::function<void()>& prepara) {
        // The counting run has its own scenario, prepared like those of the sweep, so that its
        // number of writes holds for them too. This process closes the store before the station
        // starts and does not connect to the ERP at all. Without a count from the station the
        // result is 0, which the sweep rejects.
        nuevoEscenarioSinConexion(dir.path() / (std::string(tipo) + "-cuenta"));
        prepara();
        cierra();
        const std::optional<std::string> escritas = estacion(tipo, 0);
        if (!escritas)
            return 0;
        return std::stol(*escritas);
    }
    // Runs the station on the current scenario, stopped before its write `antes` (0:
    // not stopped): the number of writes it printed when it ended, nothing when it was
    // stopped.
    std::optional<std::string> estacion(const char* tipo, long antes) {
        ::setenv("SA_CORTE_CARPETA", c.datos().c_str(), 1);
        ::setenv("SA_CORTE_ANTES", std::to_string(antes).c_str(), 1);
        // The two settings reach the station through the environment it inherits when it starts:
        // the folder whose writes are counted, and the write to stop at. They are removed again
        // below, so that a station started later is not stopped by accident.
        std::optional<std::string> escritas;
        {
            sa::test::ChildProcess p(SA_POSTEO_ESTACION, {c.raiz.string(), tipo});
            // Reads until the station has no more to say, skipping lines of other kinds.
            // "ESCRITURAS " is 11 characters long, so "ESCRITURAS 12" gives "12". A station that
            // was stopped does not get to print it, and the result stays empty.
            for (;;) {
                const std::optional<std::string> linea = p.readLine(std::chrono::seconds(60));
                if (!linea)
                    break;
                if (linea->rfind("ESCRITURAS ", 0) == 0)
                    escritas = linea->substr(11);
            }
            p.wait(std::chrono::seconds(60));
        }
        ::unsetenv("SA_CORTE_CARPETA");
        ::unsetenv("SA_CORTE_ANTES");
        return escritas;
    }
    // Like nuevoEscenario, but without connecting to the ERP, so that the station opens the
    // company with nobody else in it.
    void nuevoEscenarioSinConexion(const std::filesystem::path& raiz) {
        cierra();
        c = Carpetas{raiz};
        creaEscenario(c);
        abreTienda();
    }
    void abreTienda() {
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        registro = std::make_unique<Database>(*sesion, c.q(c.registro()));
        tienda = std::make_unique<Database>(*sesion, c.q(c.tienda()));
    }
    // The sweep: for each write point, a fresh scenario, the station stopped before
    // that write, then this station connecting and posting again and `revisa` checking.
    void barre(const char* tipo, const std::function<void()>& prepara,
               const std::function<int()>& postea, const std::function<void()>& revisa) {
        // The number of writes is measured and not fixed, so the sweep follows the posting when it
        // changes. The lower limit keeps the test from passing with little or nothing to sweep.
        const long total = escrituras(tipo, prepara);
        ASSERT_GT(total, 3) << "the posting writes into the ERP";
        // Write `n` is the first that does not happen: with n = 1 the ERP is untouched, and with n
        // = total just the last write is lacking. In between the ERP's files are left half
        // written, which is the state the repetition has to cope with.
        for (long n = 1; n <= total; ++n) {
            SCOPED_TRACE(std::string(tipo) + " stopped before ERP write " + std::to_string(n) +
                         " of " + std::to_string(total));
            nuevoEscenarioSinConexion(dir.path() / (std::string(tipo) + std::to_string(n)));
            prepara();
            cierra();
            // An empty result means that the station was stopped. A count would mean that it ran
            // to its end, and the rest of this round would then test an ordinary second posting.
            ASSERT_FALSE(estacion(tipo, n)) << "the station was not stopped";
            // The company opens again, and the posting is repeated.
            ASSERT_NO_THROW(conectaErp(c));
            ASSERT_TRUE(Interfaz && Interfaz->Conectado());
            abreTienda();
            // Catches the exception here so that the failure is reported together with the write
            // point named in the trace.
            try {
                EXPECT_EQ(postea(), 0);
            } catch (const std::exception& e) {
                FAIL() << "the repeated posting failed: " << e.what();
            }
            revisa();
            // Ends the sweep at the first write point that fails; the later ones would mostly
            // repeat the same message, at the price of a scenario and a process each.
            if (HasFailure())
                return;
        }
    }

    // Every sales document, walked through the index: its number and its order key.
    std::vector<std::pair<std::string, std::string>> documentosPorIndice() {
        // Takes eight bytes from offset 1, the document's type and its seven-place number, so
        // order 45 appears as "PW3   45". A document listed twice in the index shows up twice
        // here, and one that was written but not indexed does not show up at all.
        std::vector<std::pair<std::string, std::string>> r;
        Interfaz->setArchivo(1);
        if (Interfaz->AbreArchivo()) {
            Interfaz->Primero();
            do {
                const char* d = Interfaz->LeeRegistro();
                if (d != nullptr)
                    r.emplace_back(std::string(d + 1, 8), std::string(d + 21, 7));
            } while (Interfaz->Siguiente());
        }
        Interfaz->CierraArchivo();
        return r;
    }
    // Reads the product's quantity at offset 171, which goes up by what an order takes. The
    // product key has 16 places in the ERP, so "A001" is filled with blanks before the search.
    double porSurtir(const char* producto) {
        Interfaz->setArchivo(4);
        EXPECT_TRUE(Interfaz->AbreArchivo());
        std::string clave(producto);
        clave.resize(16, ' ');
        EXPECT_TRUE(Interfaz->LeePorClave(clave));
        const double v = campo::LeeDoble(Interfaz->LeeRegistro(), 171);
        Interfaz->CierraArchivo();
        return v;
    }
};

}  // namespace

TEST_F(CorteErp,
       AnOrderPostingKilledBeforeAnyErpWriteAndRepeatedLeavesOneDocumentAndStockMovedOnce) {
    // The ERP as it was before the posting: its documents and the products' stock.
    nuevoEscenario(dir.path() / "antes");
    const auto documentosAntes = documentosPorIndice();
    const double a001 = porSurtir("A001"), b002 = porSurtir("B002");
    cierra();

    barre(
        "pedido", [] {}, [this] { return posteaPedido(); },
        [&] {
            const auto docs = documentosPorIndice();
            // The total shows that nothing else was added or lost in the index, and the count
            // below that the new entry is the right one.
            EXPECT_EQ(docs.size(), documentosAntes.size() + 1) << "one document more, listed once";
            EXPECT_EQ(std::count(docs.begin(), docs.end(),
                                 std::make_pair(std::string("PW3   45"), pedido7("45"))),
                      1)
                << "order 45 as W3   45, reached once through the index";
            EXPECT_EQ(documentos("45").size(), 1u);
            EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_DOC").toString(),
                      QStringLiteral("W3   45"));
            EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "CVE_ESTATUS").toInt(), 3);
            // The order has 2 of A001, so a movement repeated after the interruption would show as
            // 4.
            EXPECT_DOUBLE_EQ(porSurtir("A001"), a001 + 2) << "stock moved once";
            EXPECT_DOUBLE_EQ(porSurtir("B002"), b002) << "a service moves no stock";
        });
}

TEST_F(CorteErp, APaymentPostingKilledBeforeAnyErpWriteAndRepeatedIsRecordedOnce) {
    // The same change as in the payment tests above, as a function here because the sweep has to
    // apply it to each new scenario. It touches the store alone, so the balance read from the
    // unprepared scenario is valid for comparison.
    auto invoiced = [this] {
        cambia(*tienda, "PEDIDOS", {kPedido},
               {{"CVE_DOC", QStringLiteral("      1")},
                {"CVE_FACTURA", QStringLiteral("1")},
                {"CVE_ESTATUS", 4}});
    };
    nuevoEscenario(dir.path() / "antes");
    const double saldo = saldoCliente1();
    cierra();
    barre(
        "pago", invoiced,
        [this] {
            return GrabaPagoVaro(*registro, *tienda, kTienda, kPedido, 10.0,
                                 Currency::fromDouble(1.0), QStringLiteral("1"));
        },
        [&] {
            // Credit and balance are separate writes in the ERP, so both are checked: a stop
            // between them could leave one done and the other missing or repeated.
            EXPECT_EQ(creditos(10.0), 1);
            EXPECT_NEAR(saldoCliente1(), saldo - 10.0, 1e-9) << "the balance changed once";
            EXPECT_EQ(campoDe("PEDIDOS", {kPedido}, "COBRADO").toInt(), 1) << "with the credit";
            EXPECT_EQ(filas("POSTEOSVARO"), 0);
        });
}

TEST_F(CorteErp, AVisitorPostingKilledBeforeAnyErpWriteAndRepeatedGivesOneCustomer) {
    // Counts customers by name and not by key, since a second customer for the same visitor would
    // have another key. The name is compared over its 17 characters.
    auto clientes = [] {
        int n = 0;
        Interfaz->setArchivo(3);
        if (Interfaz->AbreArchivo()) {
            Interfaz->Primero();
            do {
                const char* r = Interfaz->LeeRegistro();
                if (r != nullptr && std::string(r + 6, 17) == "JUAN PEREZ TORRES")
                    ++n;
            } while (Interfaz->Siguiente());
        }
        Interfaz->CierraArchivo();
        return n;
    };
    barre(
        "visitante", [] {},
        [this] {
            Table visitantes(*tienda, QStringLiteral("VISITANTES"));
            Table clientesT(*tienda, QStringLiteral("CLIENTES"));
            return GrabaVisitanteVaro(1, c.q(c.erp()), c.q(c.datos()), 0, kVisitante, visitantes,
                                      clientesT);
        },
        [&] {
            EXPECT_EQ(clientes(), 1) << "one ERP customer for the visitor";
            // The visitor must point to a customer, whichever key that customer got.
            EXPECT_FALSE(campoDe("VISITANTES", {kVisitante}, "CVE_CLIENTE").toString().isEmpty());
        });
}

namespace {

// The document number a store's order 45 carries.
QString documentoDe(const Carpetas& x) {
    Session s(QStringLiteral("Lectura"));
    Database bd(s, x.q(x.tienda()));
    Table t(bd, QStringLiteral("PEDIDOS"));
    t.open();
    return t.findKey({kPedido}) ? t.field(QStringLiteral("CVE_DOC")).asString() : QString();
}

// Counts the marks in a store, opened separately for the same reason.
int marcas(const Carpetas& x) {
    Session s(QStringLiteral("Lectura"));
    Database bd(s, x.q(x.tienda()));
    Table t(bd, QStringLiteral("POSTEOSVARO"));
    t.open();
    return static_cast<int>(t.recordCount());
}

}  // namespace

// Two stores on one ERP company number their web orders alike and sell to visitors as
// the counter customer "MOSTR". Store B's station is killed after its mark and before
// its ERP write (before its first write into the company's files, or right after the
// mark recorded what it would write); store A posts its order 45 the same day, before B's
// station starts or after it died. B's repeated posting writes B's own document instead
// of taking A's: A's is under another number, carries other lines, or was in the ERP
// before B's write would have been.
TEST_F(CorteErp, ARepeatedPostingTakesNoDocumentOfAnotherStoreOnTheSameCompany) {
    struct Caso {
        const char* nombre;
        bool foliosErp;       // SEC_PEDIDOS: the ERP numbers the documents
        bool claveA, claveB;  // TIENDAENPED: the store key in the number (both store 3)
        double cantidadB;     // B's quantity of A001 (A's is 2)
        bool aAntes;          // A posts before B's station starts
        bool trasMarca;       // B is killed right after its mark, else before its first
                              // write into the company's files
        const char* numeroB;  // B's number when the stores number their documents
    };
    // Where the stores number their documents, the expected number shows whether B met A's. With a
    // store key in A's numbers alone, A has W3   45 and B is free to use W    45. When both number
    // alike, A's document already has the number and B moves on to 46. A quantity of 3 makes the
    // documents differ in their lines; with 2 they are the same except for the number.
    const Caso casos[] = {
        {"own numbering, A with the store key, the same lines, A after", false, true, false, 2.0,
         false, false, "W    45"},
        {"the ERP's numbering, other lines, A after", true, true, false, 3.0, false, false,
         nullptr},
        {"own numbering without store keys, the same lines, A before", false, false, false, 2.0,
         true, true, "W    46"},
        {"own numbering, both under the same store key, the same lines, A before", false, true,
         true, 2.0, true, true, "W3   46"},
        {"the ERP's numbering, the same lines, A before, B killed after its mark", true, true,
         false, 2.0, true, true, nullptr},
        {"the ERP's numbering, the same lines, A before, B killed at its first write", true, false,
         false, 2.0, true, false, nullptr},
    };
    // One case: its own two stores; a failed check ends the case, not the test.
    const auto prueba = [&](const Caso& caso, int n) {
        const Carpetas a{dir.path() / ("a" + std::to_string(n))};
        const Carpetas b{dir.path() / ("b" + std::to_string(n))};
        creaEscenario(a);
        creaEscenario(b);
        // Both registers point to A's ERP folders, which makes the two stores share one company;
        // the ERP created with B's scenario is not used. Customer, visitor and order key are the
        // same on both sides, so a document can be told apart by its number and the quantity of
        // A001 at most.
        for (const Carpetas* x : {&a, &b}) {
            Session s(QStringLiteral("Prepara"));
            Database reg(s, x->q(x->registro()));
            Database tda(s, x->q(x->tienda()));
            cambia(reg, "TIENDAS", {kTienda},
                   {{"DIR_EXEVARO", a.q(a.erp())},
                    {"DIR_BDVARO", a.q(a.datos())},
                    {"SEC_PEDIDOS", caso.foliosErp},
                    {"TIENDAENPED", x == &a ? caso.claveA : caso.claveB}});
            cambia(tda, "PEDIDOS", {kPedido},
                   {{"CVE_CLIENTE", QStringLiteral("MOSTR")}, {"CVE_VISITANTE", kVisitante}});
            cambia(tda, "PARTIDAS", {kPedido, QStringLiteral("A001")},
                   {{"CANTIDAD", x == &a ? 2.0 : caso.cantidadB}});
        }
        QString mensaje;
        QString deA;
        // An assertion in here leaves this function and not the whole case. The number in `deA`
        // stays empty then, and the caller checks for that before going on. The ERP link is
        // released at the end, so that B's station has the company to itself.
        const auto posteaA = [&] {
            conectaErp(a);
            ASSERT_TRUE(Interfaz && Interfaz->Conectado());
            ASSERT_EQ(
                GrabaPedidoVaro(kTienda, kPedido, a.q(a.registro()), a.q(a.tienda()), mensaje), 0);
            deA = documentoDe(a);
            ASSERT_FALSE(deA.trimmed().isEmpty());
            Interfaz.reset();
        };
        if (caso.aAntes)
            posteaA();
        if (deA.isEmpty() && caso.aAntes)
            return;

        // B's station dies before its ERP write.
        if (caso.trasMarca) {
            ::setenv("SA_CORTE_MARCA", "1", 1);
        } else {
            ::setenv("SA_CORTE_CARPETA", a.datos().c_str(), 1);
            ::setenv("SA_CORTE_ANTES", "1", 1);
        }
        {
            // The station inherits the setting chosen above: stopped at its mark, or before its
            // first write into A's data folder, which is where B's documents go too. The loop
            // reads its output to the end, so the process is finished before the settings are
            // removed.
            sa::test::ChildProcess p(SA_POSTEO_ESTACION, {b.raiz.string(), "pedido"});
            while (p.readLine(std::chrono::seconds(60))) {
            }
            p.wait(std::chrono::seconds(60));
        }
        ::unsetenv("SA_CORTE_MARCA");
        ::unsetenv("SA_CORTE_CARPETA");
        ::unsetenv("SA_CORTE_ANTES");
        // Without the mark, B's next posting would be an ordinary first one and the case would
        // prove nothing.
        ASSERT_EQ(marcas(b), 1) << "B's posting was marked";

        if (!caso.aAntes)
            posteaA();
        if (deA.isEmpty())
            return;
        conectaErp(a);
        ASSERT_TRUE(Interfaz && Interfaz->Conectado());
        // Confirms that the one document with order key 45 is A's, before B is repeated.
        ASSERT_EQ(documentos("45").size(), 1u) << "B wrote nothing";

        // B's mark is still there while a document that looks like its own is in the ERP. The
        // posting has to see that it belongs to someone else and write its own.
        ASSERT_EQ(GrabaPedidoVaro(kTienda, kPedido, b.q(b.registro()), b.q(b.tienda()), mensaje),
                  0);
        const QString deB = documentoDe(b);
        EXPECT_NE(deB, deA) << "B took A's document";
        EXPECT_FALSE(deB.trimmed().isEmpty());
        if (caso.numeroB)
            EXPECT_EQ(deB, QString::fromLatin1(caso.numeroB));
        const auto docs = documentos("45");
        ASSERT_EQ(docs.size(), 2u) << "each store's order in the ERP";
        for (const std::string& d : docs) {
            const QString numero = QString::fromStdString(d.substr(2, 7));
            // The quantity of the first line: 260 bytes of header, then offset 25 within the line.
            // The document with B's number must have B's quantity, and the other one must be A's.
            const double cantidad = doble(d, 260 + 25);
            if (numero.trimmed() == deB.trimmed())
                EXPECT_DOUBLE_EQ(cantidad, caso.cantidadB) << "B's document holds B's lines";
            else
                EXPECT_EQ(numero.trimmed(), deA.trimmed());
        }
        EXPECT_EQ(marcas(b), 0);
    };
    int n = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        prueba(caso, ++n);
        // Releases the link here as well, because a case that ended early may have left it
        // connected to its own company.
        Interfaz.reset();
    }
}

// A visitor's station is killed after its mark and before its ERP write; another
// visitor with the same name, e-mail and data (the same person registered twice) is
// written meanwhile. The repeated posting writes the visitor's own customer.
TEST_F(CorteErp, ARepeatedVisitorPostingTakesNoCustomerOfAnotherVisitor) {
    nuevoEscenarioSinConexion(dir.path() / "visitante");
    {
        Table v(*tienda, QStringLiteral("VISITANTES"));
        v.open();
        ASSERT_TRUE(v.findKey({kVisitante}));
        QVariantList valores;
        // The values are taken out first, because append() moves the table to a new row and the
        // old ones could no longer be read. The copy then gets another key and another login;
        // name, e-mail and the rest stay the same as visitor 37's.
        for (int i = 0; i < v.fieldCount(); ++i)
            valores << v.field(i).value();
        v.append();
        for (int i = 0; i < v.fieldCount(); ++i)
            v.field(i).setValue(valores[i]);
        v.setValue(QStringLiteral("CVE_VISITANTE"), QStringLiteral("41"));
        v.setValue(QStringLiteral("CVE_ACCESO"), QStringLiteral("juanp2"));
        v.post();
    }
    cierra();
    // Stopped before the first write, so the ERP has nothing of visitor 37 while the store has its
    // mark.
    ASSERT_FALSE(estacion("visitante", 1)) << "the station was not stopped";
    ASSERT_NO_THROW(conectaErp(c));
    abreTienda();
    EXPECT_EQ(filas("POSTEOSVARO"), 1);

    auto postea = [this](const char* clave) {
        Table visitantes(*tienda, QStringLiteral("VISITANTES"));
        Table clientes(*tienda, QStringLiteral("CLIENTES"));
        return GrabaVisitanteVaro(1, c.q(c.erp()), c.q(c.datos()), 0, QLatin1String(clave),
                                  visitantes, clientes);
    };
    // Visitor 41 is posted in between and becomes "W  41", a customer with the same name and
    // e-mail as the one that visitor 37's mark stands for.
    ASSERT_EQ(postea("41"), 0);
    EXPECT_EQ(campoDe("VISITANTES", {QStringLiteral("41")}, "CVE_CLIENTE").toString(),
              QStringLiteral("W  41"));
    try {
        EXPECT_EQ(postea("37"), 0);
    } catch (const std::exception& e) {
        FAIL() << "the repeated posting failed: " << e.what();
    }
    // A repetition that went by name or e-mail alone would take "W  41" for its own. The key and
    // CVE_ANTERIOR together show that visitor 37 got a separate customer.
    EXPECT_EQ(campoDe("VISITANTES", {kVisitante}, "CVE_CLIENTE").toString(),
              QStringLiteral("W  37"));
    EXPECT_EQ(campoDe("CLIENTES", {QStringLiteral("W  37")}, "CVE_ANTERIOR").toString(),
              kVisitante);
    EXPECT_EQ(filas("POSTEOSVARO"), 0);
}
