/*
 * Exercises the editing logic behind the customer detail window, without the window. Each test
 * takes the initial edit values of the current customer, changes some, and passes them to a check,
 * a move or an accept; the outcome is read back from CLIENTES and from the change log BCLIENTES.
 * Changes that pass a check stay pending while the user moves between customers, reach the store
 * with the accept, and are dropped by a cancel. Expected messages are read from the scripted
 * message service.
 */
#include "clientes/DetalleCliente.h"

#include "TiendaClientes.h"
#include "messages/testing/ScriptedMessages.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace sa::storeadmin;
using namespace sa::tabledb;
using Mov = DetalleCliente::Movimiento;

// The databases are declared after the session and before the data object, so destruction runs
// from the data object back to the folder. A detail made in a test is a local variable and is gone
// before all of them.
class DetalleClienteTest : public ::testing::Test {
protected:
    void SetUp() override {
        clientes_test::creaTienda(m_dir / "tienda", m_dir / "registro");
        m_tienda = std::make_unique<Database>(m_sesion,
                                              QString::fromStdString((m_dir / "tienda").string()));
        m_registro = std::make_unique<Database>(
            m_sesion, QString::fromStdString((m_dir / "registro").string()));
        m_datos = std::make_unique<ClientesData>(*m_registro, *m_tienda, 1);
    }
    std::set<std::string> filas(const char* sql) {
        return clientes_test::filas(*m_tienda, QString::fromUtf8(sql));
    }
    // `actual` is an index into these four keys: 0 is Ana, 1 Beto, 2 Elena and 3 the counter-sale
    // customer. Customers 3 and 4 are left out, so the index is not the customer number.
    std::unique_ptr<DetalleCliente> detalle(int actual = 0) {
        return std::make_unique<DetalleCliente>(
            *m_datos,
            QStringList{QStringLiteral("    1"), QStringLiteral("    2"), QStringLiteral("    5"),
                        QStringLiteral("MOSTR")},
            actual);
    }

    sa::test::TempDir m_dir;
    Session m_sesion{QStringLiteral("DetalleTest")};
    std::unique_ptr<Database> m_tienda;
    std::unique_ptr<Database> m_registro;
    std::unique_ptr<ClientesData> m_datos;
    sa::ui::ScriptedMessages m_cajas;
};

TEST_F(DetalleClienteTest, PasswordNeverReachesTheBoxesAndThePlaceholderKeepsIt) {
    auto d = detalle();
    const EdicionCliente e = d->EdicionInicial();
    // The boxes get a fixed placeholder where a password is stored. Sent back unchanged it means
    // "keep the stored one", which is why "secreto1" is still there after the mail was changed.
    EXPECT_EQ(e.contrasena, QString::fromLatin1(clientes::kMarcador));
    EXPECT_EQ(e.confirmacion, QString::fromLatin1(clientes::kMarcador));
    EXPECT_TRUE(d->Lee().tieneContrasena);
    EdicionCliente cambio = e;
    cambio.correo = QStringLiteral("ana@nuevo.mx");
    ASSERT_TRUE(d->Acepta(cambio, false));
    EXPECT_EQ(filas("SELECT CONTRASENA, EMAIL FROM CLIENTES WHERE CVE_CLIENTE='    1'"),
              std::set<std::string>{"secreto1|ana@nuevo.mx"});
    EXPECT_EQ(filas("SELECT CVE_CLIENTE, MOVIMIENTO FROM BCLIENTES"),
              std::set<std::string>{"    1|*"});
}

TEST_F(DetalleClienteTest, TypedPasswordReplacesTheStoredOne) {
    auto d = detalle();
    EdicionCliente e = d->EdicionInicial();
    e.contrasena = e.confirmacion = QStringLiteral("nueva99");
    ASSERT_TRUE(d->Acepta(e, false));
    EXPECT_EQ(filas("SELECT CONTRASENA FROM CLIENTES WHERE CVE_CLIENTE='    1'"),
              std::set<std::string>{"nueva99"});
}

TEST_F(DetalleClienteTest, UntouchedWindowWritesObservationsAndLogsOnlyAChange) {
    auto d = detalle(2);  // Elena
    // Accepting the values just as they were read must not log a change, or merely opening and
    // closing a customer would mark it as modified.
    ASSERT_TRUE(d->Acepta(d->EdicionInicial(), true));
    EXPECT_TRUE(filas("SELECT * FROM BCLIENTES").empty());
    EdicionCliente e = d->EdicionInicial();
    e.observaciones = QStringLiteral("Paga en efectivo");
    e.niveles[0] = QStringLiteral("1");
    // The flag is still true here, yet the observation and the level are stored: it does not hold
    // back these two fields.
    ASSERT_TRUE(d->Acepta(e, true));
    EXPECT_EQ(filas("SELECT OBSERVACIONES, CVE_NIVEL1_E FROM CLIENTES WHERE CVE_CLIENTE='    5'"),
              std::set<std::string>{"Paga en efectivo|1"});
    EXPECT_EQ(filas("SELECT CVE_CLIENTE, MOVIMIENTO FROM BCLIENTES"),
              std::set<std::string>{"    5|*"});
    EXPECT_EQ(m_cajas.count(), 0u);
}

TEST_F(DetalleClienteTest, KeyInUseFailsAndCancelLeavesEverythingAsItWas) {
    auto d = detalle(2);
    EdicionCliente e = d->EdicionInicial();
    e.observaciones = QStringLiteral("nota");
    e.claveAcceso = QStringLiteral("VISKEY");  // a visitor's key in another case
    e.contrasena = e.confirmacion = QStringLiteral("secreto");
    // The lookup ignores case, so "VISKEY" clashes with the visitor's "viskey". The result carries
    // the box to focus, so that the window can take the user there.
    const ResultadoCheca r = d->Checa(e, false);
    EXPECT_TRUE(r.fallo);
    EXPECT_TRUE(r.claveEnUso);
    EXPECT_EQ(r.foco, FocoCliente::Clave);
    EXPECT_EQ(m_cajas.last().text, QString::fromUtf8(clientes::kClaveEnUso));
    // A move checks first, so the same clash keeps the position at 2.
    EXPECT_FALSE(d->Mueve(Mov::Siguiente, e, false));
    EXPECT_EQ(d->Posicion(), 2);
    d->Cancela();
    // The detail is destroyed before the store is read, so the query shows what is left once
    // cancel and destruction are both done: observation and key still empty.
    d.reset();
    EXPECT_EQ(filas("SELECT OBSERVACIONES, CVE_ACCESO FROM CLIENTES WHERE CVE_CLIENTE='    5'"),
              std::set<std::string>{"|"});
    EXPECT_TRUE(filas("SELECT * FROM BCLIENTES").empty());
}

TEST_F(DetalleClienteTest, ChangesOfAFailedCheckAreLoggedWhenALaterOnePasses) {
    auto d = detalle(2);
    EdicionCliente e = d->EdicionInicial();
    e.observaciones = QStringLiteral("nota");
    e.claveAcceso = QStringLiteral("abc");
    // "abc" fails because a key needs four characters. The note typed along with it must not get
    // lost: the later accept has to store it and leave one '*' entry for the customer.
    EXPECT_TRUE(d->Checa(e, false).fallo);
    e.claveAcceso = QStringLiteral("elena1");
    e.contrasena = e.confirmacion = QStringLiteral("clave22");
    ASSERT_TRUE(d->Acepta(e, false));
    EXPECT_EQ(filas("SELECT OBSERVACIONES, CVE_ACCESO, CONTRASENA FROM CLIENTES WHERE "
                    "CVE_CLIENTE='    5'"),
              std::set<std::string>{"nota|elena1|clave22"});
    EXPECT_EQ(filas("SELECT CVE_CLIENTE, MOVIMIENTO FROM BCLIENTES"),
              std::set<std::string>{"    5|*"});
}

TEST_F(DetalleClienteTest, KeyWithoutStoredPasswordNeedsOne) {
    auto d = detalle(2);
    EdicionCliente e = d->EdicionInicial();
    // Elena has no stored password, so there is no placeholder to pass for one and the new key is
    // refused until a password is typed.
    EXPECT_TRUE(e.contrasena.isEmpty());
    e.claveAcceso = QStringLiteral("elena1");
    const ResultadoCheca r = d->Checa(e, false);
    EXPECT_TRUE(r.fallo);
    EXPECT_EQ(r.foco, FocoCliente::Contrasena);
    EXPECT_EQ(m_cajas.last().text, QString::fromUtf8(clientes::kContrasenaCorta));
}

TEST_F(DetalleClienteTest, CounterSaleCustomerNeverGetsAKey) {
    auto d = detalle(3);
    // Key and password below would be valid for another customer. For this one they are dropped
    // without an error, while the mail typed with them is stored.
    ASSERT_TRUE(d->Lee().mostrador());
    EdicionCliente e = d->EdicionInicial();
    e.claveAcceso = QStringLiteral("mostrador");
    e.contrasena = e.confirmacion = QStringLiteral("secreto");
    e.correo = QStringLiteral("caja@tienda.mx");
    ASSERT_TRUE(d->Acepta(e, false));
    EXPECT_EQ(filas("SELECT CVE_ACCESO, CONTRASENA, EMAIL FROM CLIENTES WHERE CVE_CLIENTE='MOSTR'"),
              std::set<std::string>{"||caja@tienda.mx"});
}

TEST_F(DetalleClienteTest, NavigatorChecksBeforeMovingAndAcceptWritesEveryCustomer) {
    auto d = detalle(0);
    EdicionCliente e = d->EdicionInicial();
    e.observaciones = QStringLiteral("uno");
    ASSERT_TRUE(d->Mueve(Mov::Ultimo, e, true));
    EXPECT_EQ(d->Clave(), QStringLiteral("MOSTR"));
    ASSERT_TRUE(d->Mueve(Mov::Anterior, d->EdicionInicial(), true));
    EXPECT_EQ(d->Clave(), QStringLiteral("    5"));
    // From Elena at index 2 the first move reaches MOSTR at index 3 and the second has nowhere to
    // go, so the two together give false.
    EXPECT_FALSE(d->Mueve(Mov::Siguiente, d->EdicionInicial(), true) &&
                 d->Mueve(Mov::Siguiente, d->EdicionInicial(), true));  // past the last
    ASSERT_TRUE(d->Mueve(Mov::Primero, d->EdicionInicial(), true));
    EXPECT_EQ(d->Lee().observaciones, QStringLiteral("uno"));  // pending, still shown
    // The store does not have the note yet although the detail shows it: moving away keeps the
    // change pending until the accept.
    EXPECT_TRUE(filas("SELECT * FROM CLIENTES WHERE OBSERVACIONES='uno'").empty());
    ASSERT_TRUE(d->Acepta(d->EdicionInicial(), true));
    EXPECT_EQ(filas("SELECT CVE_CLIENTE FROM CLIENTES WHERE OBSERVACIONES='uno'"),
              std::set<std::string>{"    1"});
    // Other customers were visited on the way, but visiting is not changing, so customer 1 alone
    // is logged.
    EXPECT_EQ(filas("SELECT CVE_CLIENTE, MOVIMIENTO FROM BCLIENTES"),
              std::set<std::string>{"    1|*"});
}

TEST_F(DetalleClienteTest, RowHeldByAnotherStationFailsTheCheck) {
    Session otra(QStringLiteral("OtraEstacion"));
    Database db(otra, m_tienda->folder());
    Table t(db, QStringLiteral("CLIENTES"));
    t.open();
    ASSERT_TRUE(t.findKey({QStringLiteral("    1")}));
    t.edit();
    // The detail can be created while the other station holds the row; the lock shows at the
    // check, even for values that were not changed.
    auto d = detalle(0);
    EXPECT_TRUE(d->Checa(d->EdicionInicial(), true).fallo);
    EXPECT_EQ(m_cajas.last().text, QString::fromUtf8(clientes::kNoSePudoAbrir));
    t.cancel();
}

}  // namespace
