/*
 * Runs the customer list's data class against a small sample store written to a temporary folder,
 * and checks the two free functions that judge access data and refused characters. The fixture
 * opens the store and the registry as two databases and builds the data object on both. Deletion
 * gets the most attention: scripted answers stand in for the user, and afterwards the tests read
 * CLIENTES, CLIEFON and BCLIENTES with SQL to see that the customer, its phonetic keys and its log
 * entry changed together or stayed. Row locks are provoked with a second session on the same
 * folder.
 */
#include "clientes/ClientesData.h"

#include "TiendaClientes.h"
#include "messages/testing/ScriptedMessages.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace sa::storeadmin;
using namespace sa::tabledb;
using sa::ui::Answer;
using F = FallaAcceso;

TEST(DatosAcceso, ChecksInTheWindowsOrder) {
    // Reports "usada" as taken in whatever case it comes. The row with "Usada" both typed and
    // stored would therefore fail if the unchanged key were judged by this lookup; it passes
    // because it equals the stored key exactly.
    const auto enUso = [](const QString& clave) {
        return clave.compare(u"usada", Qt::CaseInsensitive) == 0;
    };
    // The rows also fix which failure wins when several apply: "abc" with "abcd" is a mismatch and
    // not a short password, and a bad mail is reported even when key and password are blank.
    const struct {
        const char* clave;
        const char* guardada;
        const char* contrasena;
        const char* confirmacion;
        const char* correo;
        F falla;
    } casos[] = {
        {"", "", "", "", "", F::Ninguna},
        {"abc", "", "secreto", "secreto", "", F::ClaveCorta},
        {"a", "", "secreto", "secreto", "", F::ClaveCorta},
        {"abcd", "", "secreto", "secreto", "", F::Ninguna},  // four characters pass
        {"USADA", "", "secreto", "secreto", "", F::ClaveEnUso},
        {"Usada", "Usada", "secreto", "secreto", "", F::Ninguna},  // stored keys stay
        {"Usada", "usada", "secreto", "secreto", "",
         F::ClaveEnUso},  // a change in case is a change
        {"abcd", "", "abc", "abc", "", F::ContrasenaCorta},
        {"abcd", "", "", "", "", F::ContrasenaCorta},
        {"abcd", "", "abc", "abcd", "", F::NoCoinciden},  // only one must be longer than 3
        {"abcd", "", "abcd", "abcd", "", F::ContrasenaIgualClave},
        {"abcd", "", "secreto", "secreta", "", F::NoCoinciden},
        {"abcd", "", clientes::kMarcador, clientes::kMarcador, "", F::Ninguna},
        {"abcd", "", "secreto", "secreto", "sin-arroba", F::CorreoInvalido},
        {"abcd", "", "secreto", "secreto", "a@b.mx", F::Ninguna},
        {"", "", "", "", "mal", F::CorreoInvalido},
    };
    for (const auto& c : casos) {
        // The values are matched by position: key, stored key, password, confirmation, mail. All
        // five are texts, so two swapped ones would still compile.
        const DatosAcceso a{QString::fromUtf8(c.clave), QString::fromUtf8(c.guardada),
                            QString::fromUtf8(c.contrasena), QString::fromUtf8(c.confirmacion),
                            QString::fromUtf8(c.correo)};
        EXPECT_EQ(ChecaAcceso(a, enUso), c.falla)
            << c.clave << " / " << c.guardada << " / " << c.contrasena << " / " << c.confirmacion;
    }
}

TEST(DatosAcceso, RefusedCharactersAreThoseOfTheBoxes) {
    for (const char16_t c : {u' ', u'!', u'"', u'#', u'$', u'%', u'&', u'\'', u'(', u')', u'*',
                             u'+', u'/', u'?', u'@', u'\\', u'¡', u'¿'})
        EXPECT_TRUE(CaracterRechazado(QChar(c))) << char(c);
    // Hyphen, underscore, dot, comma and ñ pass, so the rule is a list of refused characters and
    // not "letters and digits only".
    for (const char16_t c : {u'a', u'Z', u'0', u'-', u'_', u'.', u',', u'ñ'})
        EXPECT_FALSE(CaracterRechazado(QChar(c))) << char(c);
}

// Members are destroyed in reverse order of declaration: the data object goes before the databases
// it was built on, those before their session, and the folder last. Keep that order when adding
// one.
class ClientesDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sample store has to be written before the two databases are opened on its folders.
        clientes_test::creaTienda(m_dir / "tienda", m_dir / "registro");
        m_tienda = std::make_unique<Database>(m_sesion,
                                              QString::fromStdString((m_dir / "tienda").string()));
        m_registro = std::make_unique<Database>(
            m_sesion, QString::fromStdString((m_dir / "registro").string()));
        m_datos = std::make_unique<ClientesData>(*m_registro, *m_tienda, 1);
    }
    // Each row comes back as one text with its columns joined by '|'. As the result is a set, row
    // order does not matter and equal rows collapse into one, so a test that needs a number asks
    // for COUNT(*).
    std::set<std::string> filas(const char* sql) {
        return clientes_test::filas(*m_tienda, QString::fromUtf8(sql));
    }

    sa::test::TempDir m_dir;
    Session m_sesion{QStringLiteral("ClientesTest")};
    std::unique_ptr<Database> m_tienda;
    std::unique_ptr<Database> m_registro;
    std::unique_ptr<ClientesData> m_datos;
    sa::ui::ScriptedMessages m_cajas;
};

TEST_F(ClientesDataTest, ListHasTheCalculatedZone) {
    const auto lista = m_datos->Lista();
    ASSERT_EQ(lista.size(), 6u);
    // Keys are five characters wide and padded on the left, so customer 1 is "    1" here and in
    // every SQL condition below.
    EXPECT_EQ(lista[0].clave, QStringLiteral("    1"));
    EXPECT_EQ(lista[0].zona, QStringLiteral("México-Jalisco-Guadalajara"));
    EXPECT_EQ(lista[1].zona, QString());
    QString simbolo;
    double cambio = 0;
    ASSERT_TRUE(m_datos->Moneda(simbolo, cambio));
    EXPECT_EQ(simbolo, QStringLiteral("US$"));
    EXPECT_DOUBLE_EQ(cambio, 20.0);
}

TEST(ZonaCalculadaCliente, SkipsMissingLevelsAndStopsAtTheStoresLevels) {
    const auto texto = [](const QString& c) {
        return c == u"1" ? QStringLiteral("A") : c == u"3" ? QStringLiteral("C") : QString();
    };
    // Level "2" has no text. With three levels the result is "A-C", with one hyphen and not two;
    // with two levels it is "A", without a trailing hyphen; with none it is empty.
    const QString claves[3] = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    EXPECT_EQ(ZonaCalculadaCliente(texto, 3, claves), QStringLiteral("A-C"));
    EXPECT_EQ(ZonaCalculadaCliente(texto, 2, claves), QStringLiteral("A"));
    EXPECT_EQ(ZonaCalculadaCliente(texto, 0, claves), QString());
}

// Blank keys must not count as used, since customers 5 and MOSTR both have an empty one stored.
// The customer's own key is left out of the search: "anakey" is free for customer 1 and taken for
// customer 5.
TEST_F(ClientesDataTest, AccessKeyInUseIgnoresCaseForEveryTable) {
    const struct {
        const char* clave;
        const char* cliente;
        bool enUso;
    } casos[] = {
        {"", "    5", false},       {"   ", "    5", false},    {"anakey", "    5", true},
        {"ANAKEY", "    5", true},   // another customer, other case
        {"anakey", "    1", false},  // its own key
        {"viskey", "    5", true},  {"VENDKEY", "    5", true}, {"libre", "    5", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(m_datos->ClaveEnUso(QString::fromUtf8(c.clave), QString::fromUtf8(c.cliente)),
                  c.enUso)
            << c.clave << " " << c.cliente;
}

TEST_F(ClientesDataTest, CustomerWithAnOpenOrderIsNotDeleted) {
    // The question names the customer without the key's padding: "2", not "    2".
    m_cajas.answer(Answer::Yes, QStringLiteral("¿Borrar el cliente 2 Beto?"));
    EXPECT_TRUE(m_datos->Elimina({{QStringLiteral("    2"), QStringLiteral("Beto")}}).isEmpty());
    EXPECT_EQ(m_cajas.last().text, QString::fromUtf8(clientes::kTienePedidos));
    EXPECT_EQ(filas("SELECT COUNT(*) FROM CLIENTES WHERE CVE_CLIENTE='    2'"),
              std::set<std::string>{"1"});
    // A refused deletion must leave no log entry, or the log would announce a removal that did not
    // happen.
    EXPECT_TRUE(filas("SELECT * FROM BCLIENTES").empty());
}

TEST_F(ClientesDataTest, DeleteTakesThePhoneticKeysAndLogsInOneGo) {
    // Carla's only order is cancelled.
    m_cajas.answer(Answer::Yes);
    EXPECT_EQ(m_datos->Elimina({{QStringLiteral("    3"), QStringLiteral("Carla")}}),
              QStringList{QStringLiteral("    3")});
    EXPECT_TRUE(filas("SELECT * FROM CLIENTES WHERE CVE_CLIENTE='    3'").empty());
    // There is no WHERE, so this also proves that the deletion was limited to Carla: Elena's
    // phonetic key is still there.
    EXPECT_EQ(filas("SELECT CVE_CLIENTE FROM CLIEFON"), std::set<std::string>{"    5"});
    EXPECT_EQ(filas("SELECT CVE_CLIENTE, MOVIMIENTO FROM BCLIENTES"),
              std::set<std::string>{"    3|-"});
}

TEST_F(ClientesDataTest, YesToAllStopsAtACustomerThatIsStillAVisitor) {
    m_cajas.answer(Answer::YesToAll);
    // One answer covers the whole list. Carla is deleted, Diego stops the run, and Elena is not
    // reached, which is why the log below holds a single entry. Carla's deletion is not undone by
    // the stop.
    const QStringList borrados =
        m_datos->Elimina({{QStringLiteral("    3"), QStringLiteral("Carla")},
                          {QStringLiteral("    4"), QStringLiteral("Diego")},
                          {QStringLiteral("    5"), QStringLiteral("Elena")}});
    EXPECT_EQ(borrados, QStringList{QStringLiteral("    3")});
    EXPECT_EQ(m_cajas.last().text,
              QStringLiteral("Advertencia: No se puede borrar el cliente 4, verifique que no "
                             "exista como visitante."));
    EXPECT_EQ(filas("SELECT CVE_CLIENTE, MOVIMIENTO FROM BCLIENTES"),
              std::set<std::string>{"    3|-"});
}

TEST_F(ClientesDataTest, YesToAllPassesOverOrdersSilentlyNoSkipsCancelStops) {
    // The answers are used in order: No keeps Elena, Yes to all is given at Beto, whose open order
    // makes him be skipped without a message, and Carla then goes without a question of her own.
    m_cajas.answer(Answer::No).answer(Answer::YesToAll);
    EXPECT_EQ(m_datos->Elimina({{QStringLiteral("    5"), QStringLiteral("Elena")},
                                {QStringLiteral("    2"), QStringLiteral("Beto")},
                                {QStringLiteral("    3"), QStringLiteral("Carla")}}),
              QStringList{QStringLiteral("    3")});
    EXPECT_EQ(m_cajas.count(), 2u);  // the two questions, nothing about Beto's orders
    m_cajas.answer(Answer::Cancel);
    EXPECT_TRUE(m_datos->Elimina({{QStringLiteral("    5"), QStringLiteral("Elena")}}).isEmpty());
    // Six customers less Carla leaves five; the cancelled question removed nobody.
    EXPECT_EQ(filas("SELECT COUNT(*) FROM CLIENTES"), std::set<std::string>{"5"});
}

TEST_F(ClientesDataTest, VisitorCaseWithYesIsAnInformation) {
    m_cajas.answer(Answer::Yes);
    EXPECT_TRUE(m_datos->Elimina({{QStringLiteral("    4"), QStringLiteral("Diego")}}).isEmpty());
    // After a plain Yes the text is the fixed one, not the warning with the customer's number that
    // Yes to all produces.
    EXPECT_EQ(m_cajas.last().text, QString::fromUtf8(clientes::kEsVisitante));
}

TEST_F(ClientesDataTest, RowHeldElsewhereIsNotDeletedAndNothingIsLogged) {
    m_datos->PonIntentos(2, 2);
    // A second session on the same folder plays another station. Its edit() holds Elena's row
    // until cancel(), so the deletion meets a locked row.
    Session otra(QStringLiteral("OtraEstacion"));
    Database db(otra, m_tienda->folder());
    Table t(db, QStringLiteral("CLIENTES"));
    t.open();
    ASSERT_TRUE(t.findKey({QStringLiteral("    5")}));
    t.edit();
    m_cajas.answer(Answer::Yes);
    EXPECT_TRUE(m_datos->Elimina({{QStringLiteral("    5"), QStringLiteral("Elena")}}).isEmpty());
    EXPECT_EQ(m_cajas.last().kind, sa::ui::MessageKind::Error);
    // Lets go of the row before the store is read again.
    t.cancel();
    // Its phonetic keys went back with the rolled-back transaction.
    EXPECT_EQ(filas("SELECT CVE_FONE FROM CLIEFON WHERE CVE_CLIENTE='    5'"),
              std::set<std::string>{"ELN"});
    EXPECT_TRUE(filas("SELECT * FROM BCLIENTES").empty());
}

TEST_F(ClientesDataTest, ACustomerDeletedElsewhereSinceTheListWasReadIsNotCountedAsDeleted) {
    // Carla is in the list the user chose from, then another station deletes her.
    Query(*m_tienda, QStringLiteral("DELETE FROM CLIENTES WHERE CVE_CLIENTE='    3'")).exec();
    m_cajas.answer(Answer::YesToAll);
    // The vanished customer neither stops the run nor appears in the result, so Ana is still
    // deleted. Only her entry is logged, because the direct DELETE above writes none.
    EXPECT_EQ(m_datos->Elimina({{QStringLiteral("    3"), QStringLiteral("Carla")},
                                {QStringLiteral("    1"), QStringLiteral("Ana")}}),
              QStringList{QStringLiteral("    1")});
    EXPECT_EQ(filas("SELECT CVE_CLIENTE, MOVIMIENTO FROM BCLIENTES"),
              std::set<std::string>{"    1|-"});
}

TEST_F(ClientesDataTest, MailDataOfTheStore) {
    EXPECT_EQ(m_datos->CorreoTienda(), QStringLiteral("tienda@ejemplo.mx"));
    // The body is plain text here; the '&' and the accent are encoded later, when the mail link is
    // built.
    EXPECT_EQ(m_datos->CuerpoCorreo(), QStringLiteral("Hola & adiós"));
}

}  // namespace
