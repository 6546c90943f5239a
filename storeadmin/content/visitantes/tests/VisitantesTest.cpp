// The visitors' data without widgets over the posting's test store and fixture ERP
// company: deletion refusals and a deletion with its phonetic keys and change log,
// a visitor written into the ERP as a customer with its pending orders handed over
// and logged, and the detail window's cached work on the row (access key kept when
// the password is not typed again, nothing written for an untouched window).
#include <gtest/gtest.h>

#include "Escenario.h"
#include "interfaz/Interfaz.h"
#include "messages/testing/ScriptedMessages.h"
#include "tabledb/TableDb.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"
#include "visitantes/EdicionVisitante.h"
#include "visitantes/VisitantesData.h"

using namespace sa::storeadmin;
using namespace sa::tabledb;
using namespace posteo_test;
using sa::ui::Answer;

namespace {

// Sets up a store and a connected ERP for each test, with three visitors: the scenario's 37, then
// 38 with an access key and password, and 39 with neither. The tests act through datos or an
// EdicionVisitante and then read the tables with cursors of their own, so they see what reached
// the store.
struct Visitantes : ::testing::Test {
    sa::test::TempDir dir{"visitantes"};
    Carpetas c{dir.path()};
    sa::ui::ScriptedMessages cajas;
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> registro, tienda;
    std::unique_ptr<VisitantesData> datos;

    void SetUp() override {
        creaEscenario(c);
        conectaErp(c);
        ASSERT_TRUE(Interfaz && Interfaz->Conectado());
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        registro = std::make_unique<Database>(*sesion, c.q(c.registro()));
        tienda = std::make_unique<Database>(*sesion, c.q(c.tienda()));
        Table v(*tienda, QStringLiteral("VISITANTES"));
        agrega(v, {{"CVE_VISITANTE", QStringLiteral("38")},
                   {"NOMBRE", QStringLiteral("MARIA LOPEZ")},
                   {"CVE_ACCESO", QStringLiteral("marial")},
                   {"CONTRASENA", QStringLiteral("clave38")}});
        agrega(v, {{"CVE_VISITANTE", QStringLiteral("39")}, {"NOMBRE", QStringLiteral("PEDRO")}});
        Table f(*tienda, QStringLiteral("VISFON"));
        // Visitor 38 gets two phonetic keys and 39 gets one, so a deletion that takes too few or
        // too many rows can be noticed.
        for (const char* k : {"MR", "LPS"})
            agrega(f, {{"CVE_VISITANTE", QStringLiteral("38")}, {"CVE_FONE", QLatin1String(k)}});
        agrega(f, {{"CVE_VISITANTE", QStringLiteral("39")}, {"CVE_FONE", QStringLiteral("PTR")}});
        datos = std::make_unique<VisitantesData>(*registro, *tienda, kTienda);
    }
    // datos refers to both databases and goes first, the session after them. Interfaz is a global,
    // so it is reset here to keep one test's ERP connection out of the next.
    void TearDown() override {
        datos.reset();
        tienda.reset();
        registro.reset();
        sesion.reset();
        Interfaz.reset();
    }
    // Adds an order of a visitor; unless told otherwise it is under the customer MOSTR, which is
    // what an order not yet handed over looks like here.
    void pedido(const char* clave, const char* visitante, int estatus,
                const char* cliente = "MOSTR") {
        Table p(*tienda, QStringLiteral("PEDIDOS"));
        agrega(p, {{"CVE_PEDIDO", QLatin1String(clave)},
                   {"CVE_CLIENTE", QLatin1String(cliente)},
                   {"CVE_VISITANTE", QLatin1String(visitante)},
                   {"CVE_ESTATUS", estatus}});
    }
    // A missing row gives an invalid QVariant, while an empty field of an existing row is read
    // from the row. Tests that mean "no such row" must therefore ask isValid, because
    // toString().isEmpty() is true for both.
    QVariant campoDe(const char* tabla, const QVariantList& clave, const char* campo) {
        Table t(*tienda, QLatin1String(tabla));
        t.open();
        if (!t.findKey(clave))
            return QVariant();
        return t.value(QLatin1String(campo));
    }
    // Counts the whole table, or only the rows where campo equals valor; valor is ignored when
    // campo is null.
    int filas(const char* tabla, const char* campo = nullptr, const QString& valor = {}) {
        Table t(*tienda, QLatin1String(tabla));
        t.open();
        if (campo)
            t.setFilter(Condition::equal(QLatin1String(campo), valor));
        return static_cast<int>(t.recordCount());
    }
    QStringList textos() {
        QStringList r;
        for (const auto& b : cajas.boxes())
            r << b.text;
        return r;
    }
};

TEST_F(Visitantes, AVisitorWithACancelledOrderIsNotDeleted) {
    // A cancelled order blocks the deletion as much as a pending one would.
    pedido("60", "38", 6);
    cajas.answer(Answer::Yes, QStringLiteral("¿Borrar el visitante 38 MARIA LOPEZ?"));
    // The user has already said yes, so the 0 comes from the order and not from the answer.
    EXPECT_EQ(datos->Elimina({{QStringLiteral("38"), QStringLiteral("MARIA LOPEZ")}}), 0);
    EXPECT_EQ(
        cajas.last().text,
        QStringLiteral("El visitante no puede ser eliminado, ya que tiene pedidos asociados"));
    EXPECT_EQ(filas("VISITANTES", "CVE_VISITANTE", QStringLiteral("38")), 1);
    // The refusal has to come before anything is removed: both phonetic keys are still there and
    // the log is empty.
    EXPECT_EQ(filas("VISFON", "CVE_VISITANTE", QStringLiteral("38")), 2);
    EXPECT_EQ(filas("BVISITANTES"), 0);
}

TEST_F(Visitantes, ADeletionTakesThePhoneticKeysAndLogsTheVisitor) {
    cajas.answer(Answer::Yes);
    EXPECT_EQ(datos->Elimina({{QStringLiteral("38"), QStringLiteral("MARIA LOPEZ")}}), 1);
    EXPECT_EQ(filas("VISITANTES", "CVE_VISITANTE", QStringLiteral("38")), 0);
    EXPECT_EQ(filas("VISFON", "CVE_VISITANTE", QStringLiteral("38")), 0);
    // The phonetic key of visitor 39 must survive, which shows that the keys are removed by
    // visitor.
    EXPECT_EQ(filas("VISFON", "CVE_VISITANTE", QStringLiteral("39")), 1);
    // A deletion is logged with the movement "-"; a change is logged with "*".
    EXPECT_EQ(campoDe("BVISITANTES", {QStringLiteral("38")}, "MOVIMIENTO").toString(),
              QStringLiteral("-"));
}

TEST_F(Visitantes, YesToAllSkipsVisitorsWithOrdersSilentlyAndGoesOn) {
    // Only 37 has an order, so of the three visitors 38 and 39 are deleted: the call gives 2, one
    // visitor stays and two log entries are made.
    pedido("61", "37", 1);
    cajas.answer(Answer::YesToAll);
    const int n = datos->Elimina({{QStringLiteral("37"), QStringLiteral("JUAN")},
                                  {QStringLiteral("38"), QStringLiteral("MARIA")},
                                  {QStringLiteral("39"), QStringLiteral("PEDRO")}});
    EXPECT_EQ(n, 2);
    // Yes to all also silences the refusal box that a single deletion shows, so the question
    // remains the only box.
    EXPECT_EQ(cajas.count(), 1u);  // the one question
    EXPECT_EQ(filas("VISITANTES"), 1);
    EXPECT_EQ(filas("BVISITANTES"), 2);
}

TEST_F(Visitantes, NoSkipsAndCancelStops) {
    // The No is for 38 and the Cancel for 39. Visitor 37 is never asked about, which is why three
    // visitors give two boxes.
    cajas.answer(Answer::No).answer(Answer::Cancel);
    EXPECT_EQ(datos->Elimina({{QStringLiteral("38"), QStringLiteral("MARIA")},
                              {QStringLiteral("39"), QStringLiteral("PEDRO")},
                              {QStringLiteral("37"), QStringLiteral("JUAN")}}),
              0);
    EXPECT_EQ(cajas.count(), 2u);
    EXPECT_EQ(filas("VISITANTES"), 3);
}

TEST_F(Visitantes, AVisitorWrittenIntoTheErpHandsItsPendingOrdersToTheNewCustomer) {
    // Three orders mark the limits of the hand-over: 70 is pending and must move, 71 belongs to
    // the same visitor but has status 3, and 72 is pending but belongs to another visitor.
    pedido("70", "37", 1);
    pedido("71", "37", 3);
    pedido("72", "38", 1);
    ASSERT_TRUE(datos->GrabaEnVaro(QStringLiteral("37"), false));
    const QString cliente = QStringLiteral("W  37");
    EXPECT_EQ(campoDe("VISITANTES", {QStringLiteral("37")}, "CVE_CLIENTE").toString(), cliente);
    EXPECT_EQ(campoDe("PEDIDOS", {QStringLiteral("70")}, "CVE_CLIENTE").toString(), cliente);
    // The order loses its visitor when it gains the customer, so it is not counted under both.
    EXPECT_TRUE(campoDe("PEDIDOS", {QStringLiteral("70")}, "CVE_VISITANTE").toString().isEmpty());
    EXPECT_EQ(campoDe("PEDIDOS", {QStringLiteral("71")}, "CVE_CLIENTE").toString(),
              QStringLiteral("MOSTR"));
    EXPECT_EQ(campoDe("PEDIDOS", {QStringLiteral("71")}, "CVE_VISITANTE").toString(),
              QStringLiteral("37"));
    EXPECT_EQ(campoDe("PEDIDOS", {QStringLiteral("72")}, "CVE_VISITANTE").toString(),
              QStringLiteral("38"));
    // For the log the visitor is gone, "-", although its row stays in the table and now carries
    // the customer key.
    EXPECT_EQ(campoDe("BVISITANTES", {QStringLiteral("37")}, "MOVIMIENTO").toString(),
              QStringLiteral("-"));
    EXPECT_EQ(campoDe("BPEDIDOS", {QStringLiteral("70")}, "MOVIMIENTO").toString(),
              QStringLiteral("*"));
    // Order 71 was left alone, so there must be no log row for it at all, hence isValid and not an
    // empty text.
    EXPECT_FALSE(campoDe("BPEDIDOS", {QStringLiteral("71")}, "MOVIMIENTO").isValid());
    const QStringList t = textos();
    ASSERT_EQ(t.size(), 2);
    EXPECT_TRUE(t[0].endsWith(QStringLiteral("serán facturados como cliente")));
    EXPECT_EQ(t[1], QStringLiteral("El visitante ha sido grabado en Tolvane-Varo como cliente."));
}

TEST_F(Visitantes, AFailedWriteLeavesTheVisitorAndItsOrdersAlone) {
    pedido("70", "37", 1);
    // Dropping the connection forces the writing to start the ERP again from the folder named in
    // the store's record, and the next line points that to a folder that does not exist.
    Interfaz.reset();
    cambia(*registro, "TIENDAS", {kTienda}, {{"DIR_EXEVARO", c.q(c.raiz / "sin-erp")}});
    EXPECT_FALSE(datos->GrabaEnVaro(QStringLiteral("37"), true));
    // The box says why: here the ERP program the store names is not there.
    EXPECT_EQ(cajas.last().text, QStringLiteral("No se grabó el visitante en Tolvane-Varo.\n\r"
                                                "Se requiere Varo 3.0 o versión superior"));
    // Neither the visitor nor its order shows a trace of the attempt, and nothing was logged, so
    // it can be repeated later.
    EXPECT_TRUE(campoDe("VISITANTES", {QStringLiteral("37")}, "CVE_CLIENTE").toString().isEmpty());
    EXPECT_EQ(campoDe("PEDIDOS", {QStringLiteral("70")}, "CVE_VISITANTE").toString(),
              QStringLiteral("37"));
    EXPECT_EQ(filas("BVISITANTES"), 0);
}

TEST_F(Visitantes, TheStoreCanAskBeforeWriting) {
    Table conf(*tienda, QStringLiteral("CONFIGURACION"));
    conf.open();
    ASSERT_TRUE(conf.first());
    conf.edit();
    // With this setting on, GrabaEnVaro asks first; a No makes it give false and leaves the
    // visitor without a customer key.
    conf.setValue(QStringLiteral("CONFIRMARVISI"), true);
    conf.post();
    cajas.answer(Answer::No, QStringLiteral("¿Desea enviar el visitante como cliente"));
    EXPECT_FALSE(datos->GrabaEnVaro(QStringLiteral("37"), true));
    EXPECT_TRUE(campoDe("VISITANTES", {QStringLiteral("37")}, "CVE_CLIENTE").toString().isEmpty());
    cajas.answer(Answer::Yes, QStringLiteral("¿Desea enviar el visitante como cliente"));
    EXPECT_TRUE(datos->GrabaEnVaro(QStringLiteral("37"), true));
    // Boxes 0 and 1 are the two questions, the refused one and the accepted one, so the message
    // that follows the second is number 2.
    EXPECT_TRUE(cajas.boxes()[2].text.endsWith(QStringLiteral("como cliente.")));
}

TEST_F(Visitantes, AChangedAccessKeyIsSavedWithoutRetypingThePassword) {
    {
        // The block ends the edit before the table is read, so the checks do not depend on
        // anything it still holds.
        EdicionVisitante e(*datos, QStringLiteral("38"));
        DatosAcceso d;
        d.clave = QStringLiteral("mariaNueva");
        // Both boxes hold the placeholder, as they do when the user has not touched the password.
        d.contrasena = d.confirmacion = QString::fromLatin1(accesoweb::kMarcador);
        d.correo = QStringLiteral("maria@example.com");
        ASSERT_TRUE(e.Acepta(d, QStringLiteral("")));
    }
    EXPECT_EQ(campoDe("VISITANTES", {QStringLiteral("38")}, "CVE_ACCESO").toString(),
              QStringLiteral("mariaNueva"));
    // The placeholder means "not typed": the stored password stays while the key and the e-mail
    // change.
    EXPECT_EQ(campoDe("VISITANTES", {QStringLiteral("38")}, "CONTRASENA").toString(),
              QStringLiteral("clave38"));
    EXPECT_EQ(campoDe("VISITANTES", {QStringLiteral("38")}, "EMAIL").toString(),
              QStringLiteral("maria@example.com"));
    EXPECT_EQ(campoDe("BVISITANTES", {QStringLiteral("38")}, "MOVIMIENTO").toString(),
              QStringLiteral("*"));
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(Visitantes, ATypedPasswordReplacesTheStoredOne) {
    EdicionVisitante e(*datos, QStringLiteral("38"));
    DatosAcceso d;
    // The key is the stored one, so the password is the only access field that changes.
    d.clave = QStringLiteral("marial");
    d.contrasena = d.confirmacion = QStringLiteral("nuevaClave");
    ASSERT_TRUE(e.Acepta(d, QStringLiteral("")));
    EXPECT_EQ(campoDe("VISITANTES", {QStringLiteral("38")}, "CONTRASENA").toString(),
              QStringLiteral("nuevaClave"));
}

TEST_F(Visitantes, AnUntouchedAcceptWritesAndLogsNothing) {
    // Gives the visitor an e-mail first, so that the comparison also covers a field that is not
    // empty.
    cambia(*tienda, "VISITANTES", {QStringLiteral("38")},
           {{"EMAIL", QStringLiteral("m@example.com")}});
    EdicionVisitante e(*datos, QStringLiteral("38"));
    DatosAcceso d;
    // Every value is handed back as it was read, with the placeholder for the password, just as an
    // untouched window would do.
    d.clave = e.Campo("CVE_ACCESO");
    d.contrasena = d.confirmacion = QString::fromLatin1(accesoweb::kMarcador);
    d.correo = e.Campo("EMAIL");
    ASSERT_TRUE(e.Acepta(d, e.Campo("CVE_VEND")));
    // An entry here would mean that the placeholder or a field handed back unchanged had been
    // taken for a change.
    EXPECT_EQ(filas("BVISITANTES"), 0);
}

TEST_F(Visitantes, AKeyHeldByACustomerInAnotherCaseIsRefusedAndNothingIsWritten) {
    // The customer has "Uno1" and the visitor tries "UNO1": the keys differ only in case, and that
    // is not enough to tell two people apart.
    cambia(*tienda, "CLIENTES", {QStringLiteral("    1")},
           {{"CVE_ACCESO", QStringLiteral("Uno1")}});
    EdicionVisitante e(*datos, QStringLiteral("38"));
    DatosAcceso d;
    d.clave = QStringLiteral("UNO1");
    d.contrasena = d.confirmacion = QString::fromLatin1(accesoweb::kMarcador);
    EXPECT_FALSE(e.Acepta(d, QString()));
    EXPECT_EQ(
        cajas.last().text,
        QStringLiteral("La clave de acceso a la tienda virtual que escribió ya está en uso."));
    // Drops whatever the refused accept left in the edit, and the stored key is then read from the
    // table.
    e.Cancela();
    EXPECT_EQ(campoDe("VISITANTES", {QStringLiteral("38")}, "CVE_ACCESO").toString(),
              QStringLiteral("marial"));
}

TEST_F(Visitantes, CancelDropsTheZoneAndTheCheckedFields) {
    {
        EdicionVisitante e(*datos, QStringLiteral("38"));
        e.AsignaZonas(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"));
        DatosAcceso d;
        d.clave = QStringLiteral("otraClave");
        d.contrasena = d.confirmacion = QString::fromLatin1(accesoweb::kMarcador);
        // Checa must pass here, so that what is dropped below is an accepted set of values and not
        // a refused one.
        ASSERT_EQ(e.Checa(d), FallaAcceso::Ninguna);
        // The new zone can be read through the edit before anything is written, so its absence
        // from the table later is the work of Cancela.
        EXPECT_EQ(e.Campo("CVE_NIVEL3_E"), QStringLiteral("4"));
        e.Cancela();
    }
    EXPECT_TRUE(campoDe("VISITANTES", {QStringLiteral("38")}, "CVE_NIVEL3_E").toString().isEmpty());
    EXPECT_EQ(campoDe("VISITANTES", {QStringLiteral("38")}, "CVE_ACCESO").toString(),
              QStringLiteral("marial"));
    EXPECT_EQ(filas("BVISITANTES"), 0);
}

// Another station holds a row until the test ends its input.
struct Estacion {
    // A process of its own, so the row is held by a real second user of the store and not by
    // another cursor of this session.
    sa::test::ChildProcess p;
    Estacion(const Carpetas& c, std::vector<std::string> argumentos)
        : p(SA_VISITANTES_ESTACION, [&] {
              // The helper expects the store folder first, then the table and the key, so the
              // folder goes in front of the test's arguments.
              argumentos.insert(argumentos.begin(), c.tienda().string());
              return argumentos;
          }()) {}
    ~Estacion() {
        // The helper holds the row until its input ends, so the input must be closed before
        // waiting; the other way round, both would wait for ever. Waiting for its end makes sure
        // that the row is free when the destructor returns.
        p.closeInput();
        p.wait();
    }
};

TEST_F(Visitantes, APhoneticKeyHeldElsewhereLeavesTheVisitorWhole) {
    // Cuts the retries on a held row down to 1 at 1 ms, since the row stays held for the whole
    // test and longer waiting would gain nothing.
    sesion->setLockRetries({1, std::chrono::milliseconds(1)});
    Estacion otra(c, {"VISFON", "38", "MR"});  // the second of its keys
    // The helper prints this word only after its edit has succeeded, so from here on the row is
    // surely held.
    ASSERT_EQ(otra.p.readLine().value_or(""), "BLOQUEADO");
    cajas.answer(Answer::Yes);
    EXPECT_EQ(datos->Elimina({{QStringLiteral("38"), QStringLiteral("MARIA LOPEZ")}}), 0);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("No se pudo borrar, el registro se encuentra bloqueado por otro "
                             "usuario en la red."));
    EXPECT_EQ(filas("VISITANTES", "CVE_VISITANTE", QStringLiteral("38")), 1);
    // Only one of the two keys was held, yet both must remain: the deletion works for the visitor
    // and its keys together or not at all.
    EXPECT_EQ(filas("VISFON", "CVE_VISITANTE", QStringLiteral("38")), 2);
    EXPECT_EQ(filas("BVISITANTES"), 0);
}

// A pending order of the visitor held by another station: the hand-over cannot be
// made, so nothing of the visitor's writing stays in the store (the box says it was
// not written, and it was not); written again once the order is free, the visitor
// takes the ERP customer already written and its orders are handed over.
TEST_F(Visitantes, AnOrderHeldElsewhereLeavesTheVisitorUnwrittenAndWritingAgainFinishesIt) {
    pedido("70", "37", 1);
    sesion->setLockRetries({1, std::chrono::milliseconds(1)});
    {
        // The other station lives only in this block; leaving it frees the order for the second
        // attempt.
        Estacion otra(c, {"PEDIDOS", "70"});
        ASSERT_EQ(otra.p.readLine().value_or(""), "BLOQUEADO");
        EXPECT_FALSE(datos->GrabaEnVaro(QStringLiteral("37"), false));
        EXPECT_TRUE(cajas.last().text.startsWith(QString::fromUtf8(visitantes::kNoSeGrabo)));
        EXPECT_TRUE(
            campoDe("VISITANTES", {QStringLiteral("37")}, "CVE_CLIENTE").toString().isEmpty());
        EXPECT_EQ(campoDe("VISITANTES", {QStringLiteral("37")}, "CVE_ACCESO").toString(),
                  QStringLiteral("juanp"));
        // No customer row may be left in the store, and isValid tells a missing row from one
        // without a name.
        EXPECT_FALSE(campoDe("CLIENTES", {QStringLiteral("W  37")}, "NOMBRE").isValid());
        EXPECT_EQ(filas("BVISITANTES"), 0);
        EXPECT_EQ(filas("BCLIENTES"), 0);
    }
    // Empties the list so that, if the second attempt fails, the message shows its own box and not
    // the one from the first.
    cajas.clear();
    ASSERT_TRUE(datos->GrabaEnVaro(QStringLiteral("37"), false))
        << (cajas.count() ? cajas.last().text.toStdString() : std::string());
    const QString cliente = QStringLiteral("W  37");
    // The second attempt ends under the same customer key, W  37, that a single undisturbed
    // writing gives.
    EXPECT_EQ(campoDe("VISITANTES", {QStringLiteral("37")}, "CVE_CLIENTE").toString(), cliente);
    EXPECT_EQ(campoDe("PEDIDOS", {QStringLiteral("70")}, "CVE_CLIENTE").toString(), cliente);
    EXPECT_TRUE(campoDe("PEDIDOS", {QStringLiteral("70")}, "CVE_VISITANTE").toString().isEmpty());
    EXPECT_EQ(campoDe("BVISITANTES", {QStringLiteral("37")}, "MOVIMIENTO").toString(),
              QStringLiteral("-"));
    // Nothing may be left in this table once the writing has been completed.
    EXPECT_EQ(filas("POSTEOSVARO"), 0);
    // One ERP customer: the first attempt's, taken over.
    Interfaz->setArchivo(3);
    ASSERT_TRUE(Interfaz->AbreArchivo());
    // Looks for a customer under the next number, which must not exist: repeating the writing must
    // not create a second one.
    EXPECT_FALSE(Interfaz->LeePorClave("W  38"));
    Interfaz->CierraArchivo();
}

TEST_F(Visitantes, AVisitorHeldElsewhereIsNotDeletedNorOpened) {
    sesion->setLockRetries({1, std::chrono::milliseconds(1)});
    Estacion otra(c, {"VISITANTES", "38"});
    ASSERT_EQ(otra.p.readLine().value_or(""), "BLOQUEADO");
    cajas.answer(Answer::Yes);
    EXPECT_EQ(datos->Elimina({{QStringLiteral("38"), QStringLiteral("MARIA LOPEZ")}}), 0);
    // The visitor's phonetic keys were free, but they must stay as long as the visitor itself
    // cannot be deleted.
    EXPECT_EQ(filas("VISFON", "CVE_VISITANTE", QStringLiteral("38")), 2);
    EXPECT_EQ(filas("BVISITANTES"), 0);
    try {
        EdicionVisitante e(*datos, QStringLiteral("38"));
        // Reached only if the constructor did not throw: a held row must be refused on opening,
        // before the user has typed anything.
        ADD_FAILURE() << "opened a held visitor";
    } catch (const sa::UserError& e) {
        // The user must see the lock text itself and not the database's own error.
        EXPECT_STREQ(e.what(), visitantes::kRegistroBloqueado);
    }
}

}  // namespace
