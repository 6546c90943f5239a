// The web-access check of the visitors and sellers windows as a table of cases, the
// characters the boxes refuse, and the key-in-use rule over a store database.
#include <gtest/gtest.h>

#include "Escenario.h"
#include "accesoweb/AccesoWeb.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

using namespace sa::storeadmin;
using namespace sa::tabledb;

namespace {

// The five strings of each DatosAcceso are, in order, the typed key, the stored key, the password,
// its confirmation and the e-mail. A field added in the middle of the struct would shift every row
// of the table.
TEST(AccesoWeb, EachCaseOfTheCheckGivesItsFailure) {
    const QString m = QString::fromLatin1(accesoweb::kMarcador);
    const QString p16 = QStringLiteral("abcdefghijklmnop");
    struct Caso {
        const char* nombre;
        DatosAcceso datos;
        bool enUso;
        FallaAcceso esperada;
    };
    // Some rows fix which failure wins when two apply. "abc" confirmed as "abc" is too short, but
    // "abc" confirmed as "abcd" is reported as a mismatch, so the comparison comes before the
    // length. "ABCD" over a stored "abcd" is a changed key and is looked up, while "abcd" over
    // "abcd" passes even though the lookup would say it is in use.
    const Caso casos[] = {
        {"nothing at all", {}, false, FallaAcceso::Ninguna},
        {"3-char key", {"abc", "", "secreto", "secreto", ""}, false, FallaAcceso::ClaveCorta},
        {"1-char key", {"a", "", "secreto", "secreto", ""}, false, FallaAcceso::ClaveCorta},
        {"4-char key passes length",
         {"abcd", "", "secreto", "secreto", ""},
         false,
         FallaAcceso::Ninguna},
        {"new key in use", {"abcd", "", "secreto", "secreto", ""}, true, FallaAcceso::ClaveEnUso},
        {"changed key in use",
         {"abcd", "wxyz", "secreto", "secreto", ""},
         true,
         FallaAcceso::ClaveEnUso},
        {"case-changed key in use",
         {"ABCD", "abcd", "secreto", "secreto", ""},
         true,
         FallaAcceso::ClaveEnUso},
        {"stored key is not checked again",
         {"abcd", "abcd", "secreto", "secreto", ""},
         true,
         FallaAcceso::Ninguna},
        {"both passwords short",
         {"abcd", "", "abc", "abc", ""},
         false,
         FallaAcceso::ContrasenaCorta},
        {"no password with a key", {"abcd", "", "", "", ""}, false, FallaAcceso::ContrasenaCorta},
        {"short password, longer confirmation",
         {"abcd", "", "abc", "abcd", ""},
         false,
         FallaAcceso::NoCoinciden},
        {"password equal to key",
         {"abcd", "", "abcd", "abcd", ""},
         false,
         FallaAcceso::ContrasenaIgualClave},
        {"passwords differ",
         {"abcd", "", "secreto", "secreta", ""},
         false,
         FallaAcceso::NoCoinciden},
        {"untouched placeholder", {"abcd", "abcd", m, m, "a@b.mx"}, false, FallaAcceso::Ninguna},
        {"16-char password", {"abcd", "", p16, p16, ""}, false, FallaAcceso::Ninguna},
        {"mail without at",
         {"abcd", "", "secreto", "secreto", "juan.example.com"},
         false,
         FallaAcceso::CorreoInvalido},
        {"mail alone without key", {"", "", "", "", "juan"}, false, FallaAcceso::CorreoInvalido},
    };
    for (const Caso& c : casos) {
        // The lookup is replaced by the row's flag, whatever key is asked for, so this test needs
        // no store.
        const FallaAcceso f = ChecaAcceso(c.datos, [&](const QString&) { return c.enUso; });
        // The row's name goes into the message because the loop carries on after a failure and
        // several rows may fail in one run.
        EXPECT_EQ(f, c.esperada) << c.nombre;
    }
}

// The texts are compared letter by letter, and the first two are not the same string: giving both
// persons one shared text would break one of the two expectations.
TEST(AccesoWeb, TheVisitorsAndSellersTextsDifferOnlyWhereTheSystemDoes) {
    EXPECT_EQ(TextoFalla(FallaAcceso::ContrasenaIgualClave, Persona::Visitante),
              QStringLiteral("La clave de acceso y la contraseña deden ser diferentes."));
    EXPECT_EQ(TextoFalla(FallaAcceso::ContrasenaIgualClave, Persona::Vendedor),
              QStringLiteral("La clave de acceso y la contraseña deben ser diferentes."));
    EXPECT_EQ(TextoFalla(FallaAcceso::ClaveCorta, Persona::Vendedor),
              QStringLiteral("La clave debe ser mayor a tres caracteres."));
}

TEST(AccesoWeb, TheBoxesRefuseBlanksMarksAndInvertedMarks) {
    // The character is cast to int so that a failure prints its code, which also works for
    // characters that do not show.
    for (char16_t u : {32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 47, 63, 64, 92, 161, 191})
        EXPECT_TRUE(CaracterRechazado(QChar(u))) << int(u);
    // The accepted side includes a letter outside ASCII and some punctuation, so the rule cannot
    // be reduced to letters and digits.
    for (char16_t u : {u'a', u'Z', u'0', u'-', u'.', u'_', u',', u'ñ', u'=', u':'})
        EXPECT_FALSE(CaracterRechazado(QChar(u))) << int(u);
    // The blank, the asterisk, the at sign and the inverted question mark drop out and the rest
    // keeps its order: "ju an*p@¿" becomes "juanp".
    EXPECT_EQ(SinRechazados(QStringLiteral("ju an*p@¿")), QStringLiteral("juanp"));
    EXPECT_FALSE(ContrasenaEscrita(QString::fromLatin1(accesoweb::kMarcador)));
    // Seven asterisks count as not typed, just as the placeholder does, so a password box holding
    // them does not replace the stored password.
    EXPECT_FALSE(ContrasenaEscrita(QStringLiteral("*******")));
    EXPECT_TRUE(ContrasenaEscrita(QStringLiteral("nueva")));
}

// Each of the three tables gets one known key in mixed case: AnaVende for a seller, Cliente1 for a
// customer and Otro for visitor 38. Visitor 37 and its key juanp come with the scenario.
TEST(AccesoWeb, AKeyIsInUseWithoutRegardToCaseAcrossVisitorsCustomersAndSellers) {
    sa::test::TempDir dir("acceso");
    posteo_test::Carpetas c{dir.path()};
    posteo_test::creaEscenario(c);
    Session s(QStringLiteral("Prueba"));
    Database tienda(s, c.q(c.tienda()));
    Table vend(tienda, QStringLiteral("VENDEDORES"));
    // Seller and customer keys are padded with blanks on the left to five characters, and the
    // cases below have to repeat that padding for the own row to be recognised.
    posteo_test::agrega(vend, {{"CVE_VEND", QStringLiteral("    2")},
                               {"NOMBRE", QStringLiteral("ANA")},
                               {"CVE_ACCESO", QStringLiteral("AnaVende")}});
    posteo_test::cambia(tienda, "CLIENTES", {QStringLiteral("    1")},
                        {{"CVE_ACCESO", QStringLiteral("Cliente1")}});
    Table vis(tienda, QStringLiteral("VISITANTES"));
    posteo_test::agrega(vis, {{"CVE_VISITANTE", QStringLiteral("38")},
                              {"NOMBRE", QStringLiteral("OTRO")},
                              {"CVE_ACCESO", QStringLiteral("Otro")}});
    struct Caso {
        const char* clave;
        Persona quien;
        const char* propia;
        bool enUso;
    };
    // The own row is left out by the pair of quien and propia, since a row key means something
    // only within its table. "cliente1" is free for customer "    1", whose key it is, but taken
    // for visitor 37. An empty or blank key is never in use, so several people may go without one.
    const Caso casos[] = {
        {"", Persona::Visitante, "37", false},
        {"   ", Persona::Visitante, "37", false},
        {"juanp", Persona::Visitante, "37", false},  // its own key
        {"JUANP", Persona::Visitante, "38", true},   // another visitor's, other case
        {"juanp", Persona::Vendedor, "    2", true},
        {"cliente1", Persona::Visitante, "37", true},
        {"CLIENTE1", Persona::Vendedor, "    2", true},
        {"cliente1", Persona::Cliente, "    1", false},
        {"anavende", Persona::Visitante, "37", true},
        {"ANAVENDE", Persona::Vendedor, "    2", false},
        {"nadie", Persona::Vendedor, "    2", false},
    };
    for (const Caso& k : casos)
        EXPECT_EQ(ClaveAccesoEnUso(tienda, QString::fromLatin1(k.clave), k.quien,
                                   QString::fromLatin1(k.propia)),
                  k.enUso)
            << k.clave << " / " << k.propia;
}

// The check has to pass over the missing table rather than fail on it.
TEST(AccesoWeb, AStoreWithoutASellersTableChecksTheOtherTwo) {
    sa::test::TempDir dir("acceso");
    posteo_test::Carpetas c{dir.path()};
    posteo_test::creaEscenario(c);
    Session s(QStringLiteral("Prueba"));
    Database tienda(s, c.q(c.tienda()));
    posteo_test::cambia(tienda, "CLIENTES", {QStringLiteral("    1")},
                        {{"CVE_ACCESO", QStringLiteral("Cliente1")}});
    // Stores made before sellers had web access have no sellers table.
    tienda.dropTable(QStringLiteral("VENDEDORES"));
    // A match in the customers table must still be found, again without regard to case.
    EXPECT_TRUE(ClaveAccesoEnUso(tienda, QStringLiteral("cliente1"), Persona::Visitante,
                                 QStringLiteral("37")));
    // With no match anywhere the search cannot end early on a hit, so this case also shows that
    // the missing table raises no error.
    EXPECT_FALSE(ClaveAccesoEnUso(tienda, QStringLiteral("nadie"), Persona::Cliente,
                                  QStringLiteral("    1")));
}

}  // namespace
