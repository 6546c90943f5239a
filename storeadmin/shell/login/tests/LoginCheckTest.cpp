/*
 * Checks the login decision without a dialog: six users go into a registry, LoginCheck is asked
 * about a mode, key, password and store, and the returned answer is compared field by field. Two
 * tables drive most of the work, one of accepted logins and one of refusals, where a row also
 * fixes the box, the edit to return to and whether the password is cleared. Further tests cover
 * what the new-store mode ignores and which text selects it.
 */
#include "login/LoginCheck.h"

#include "RegistroPrueba.h"
#include "contrasena/CodificaContrasena.h"
#include "login/Perfiles.h"
#include "messages/testing/ScriptedMessages.h"

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using namespace sa::storeadmin::prueba;
using sa::ui::MessageKind;
using Focus = LoginAnswer::Focus;

namespace {

// These texts are compared whole, including the CR LF pairs, so a changed line break fails the
// tests as a changed word would.
const QString kInvalido = QStringLiteral("Usuario Invalido.\r\nInténtelo de nuevo.");
const QString kOtraTienda = QStringLiteral("El usuario se encuentra registrado en otra tienda.");
const QString kIncorrecta = QStringLiteral("La contraseña es incorrecta.\r\nInténtelo de nuevo.");
const QString kSolo000 = QStringLiteral(
    "Solo el usuario número 000 puede crear nuevas tiendas\r\no modificar los directorios de "
    "TOLVANE VARO.\r\nComuníquese con su administrador.");

class AccesoUsuarios : public ::testing::Test {
protected:
    void SetUp() override {
        const QString todos(kNumPerfiles, u'V');
        r.agrega({"000", "ADMINISTRADOR", "A", "KESTO4", hashRapido("KESTO4"), true, todos, -1});
        // Tied to store 3; the rows with -1 may open any store.
        r.agrega({"001", "VENDEDOR", "U", "VENDE", hashRapido("CLAVE1"), true, "V", 3});
        // The password is right and the store is open to this user, which leaves the false active
        // flag as the one reason to refuse.
        r.agrega({"002", "SUSPENDIDO", "U", "SUSP", hashRapido("CLAVE2"), false, "V", -1});
        r.agrega({"003", "GENERAL", "U", "TODAS", hashRapido("CLAVE3"), true, "V", -1});
        // A password kept in the scrambled form of an earlier installation.
        r.agrega({"004", "ANTIGUO", "U", "VIEJO",
                  CodificaContrasena("CLAVE4", ModoContrasena::Codifica), true, "V", -1});
        // The flag is null here, not false, and has to be refused in the same way.
        r.agrega({"005", "SIN ESTADO", "U", "NULO", hashRapido("CLAVE5"), QVariant(), "V", -1});
    }
    Registro r;
};

// Fills the store column of the new-store rows, where the value plays no part in the decision.
constexpr int kCualquiera = 0;

}  // namespace

TEST_F(AccesoUsuarios, AcceptsTheseLogins) {
    const struct {
        const char* what;
        LoginMode modo;
        QString clave, contrasena;
        int tienda;
        QString usuario;
    } casos[] = {
        {"the administrator", LoginMode::Normal, "KESTO4", "KESTO4", 0, "000"},
        {"the key in lower case", LoginMode::Normal, "kesto4", "KESTO4", 5, "000"},
        {"a user of store 3 opening store 3", LoginMode::Normal, "VENDE", "CLAVE1", 3, "001"},
        {"a user of every store", LoginMode::Normal, "TODAS", "CLAVE3", 7, "003"},
        {"new store: the administrator", LoginMode::NuevaTienda, "KESTO4", "KESTO4", kCualquiera,
         "000"},
    };
    const LoginCheck acceso(r.usuarios());
    for (const auto& c : casos) {
        const LoginAnswer a = acceso.Acepta(c.modo, c.clave, c.contrasena, c.tienda);
        // The refusal's text is printed with a failure, so it is clear which check turned the
        // login down.
        EXPECT_TRUE(a.aceptado) << c.what << ": " << a.aviso.text.toStdString();
        EXPECT_EQ(a.usuario, c.usuario) << c.what;
    }
}

TEST_F(AccesoUsuarios, RefusesTheseLoginsWithTheirBoxes) {
    const QString warn = sa::ui::captions::Warning, err = sa::ui::captions::Error,
                  info = sa::ui::captions::Information;
    const auto W = MessageKind::Warning, E = MessageKind::Error, I = MessageKind::Information;
    const auto N = LoginMode::Normal;
    const auto NT = LoginMode::NuevaTienda;
    const auto U = Focus::Usuario, C = Focus::Contrasena;
    // A wrong password sends the focus to the password edit and any other refusal to the user
    // edit. In the normal mode a wrong password is left in place (limpia false) and the other
    // refusals clear it; the new-store mode clears it in every row, even after a wrong password.
    const struct {
        const char* what;
        LoginMode modo;
        QString clave, contrasena;
        int tienda;
        QString aviso;
        MessageKind kind;
        QString caption;
        Focus enfoque;
        bool limpia;
    } casos[] = {
        {"a wrong password", N, "KESTO4", "KESTO5", 0, kIncorrecta, E, err, C, false},
        {"the password's case counts", N, "KESTO4", "kesto4", 0, kIncorrecta, E, err, C, false},
        {"an unknown key", N, "NADIE", "KESTO4", 0, kInvalido, W, warn, U, true},
        {"an empty key", N, "", "", 0, kInvalido, W, warn, U, true},
        {"a user of store 3 opening store 5", N, "VENDE", "CLAVE1", 5, kOtraTienda, W, warn, U,
         true},
        {"the store is checked before the password", N, "VENDE", "MALA", 5, kOtraTienda, W, warn, U,
         true},
        {"a suspended user with the right password", N, "SUSP", "CLAVE2", 0,
         "El usuario SUSP se encuentra suspendido.", I, info, U, true},
        {"the suspension names the key as typed", N, "susp", "CLAVE2", 0,
         "El usuario susp se encuentra suspendido.", I, info, U, true},
        {"no active flag at all is suspended", N, "NULO", "CLAVE5", 0,
         "El usuario NULO se encuentra suspendido.", I, info, U, true},
        {"a scrambled password never matches", N, "VIEJO", "CLAVE4", 0, kIncorrecta, E, err, C,
         false},
        {"the scrambled text itself never matches", N, "VIEJO",
         CodificaContrasena("CLAVE4", ModoContrasena::Codifica), 0, kIncorrecta, E, err, C, false},
        {"new store: another user", NT, "TODAS", "CLAVE3", kCualquiera, kSolo000, W, warn, U, true},
        {"new store: a wrong password", NT, "KESTO4", "X", kCualquiera, kIncorrecta, E, err, C,
         true},
        {"new store: an unknown key", NT, "NADIE", "KESTO4", kCualquiera, kInvalido, W, warn, U,
         true},
    };
    const LoginCheck acceso(r.usuarios());
    for (const auto& c : casos) {
        const LoginAnswer a = acceso.Acepta(c.modo, c.clave, c.contrasena, c.tienda);
        // Names the row in each failure reported below; the trace ends with the iteration, so rows
        // do not mix.
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(a.aceptado);
        EXPECT_EQ(a.aviso.text, c.aviso);
        EXPECT_EQ(a.aviso.kind, c.kind);
        EXPECT_EQ(a.aviso.caption, c.caption);
        EXPECT_EQ(a.aviso.buttons, sa::ui::buttons::Ok);
        EXPECT_EQ(a.enfoque, c.enfoque);
        EXPECT_EQ(a.limpiaContrasena, c.limpia);
    }
}

TEST_F(AccesoUsuarios, TheNewStoreModeLooksNeitherAtTheStoreNorAtTheActiveFlag) {
    auto& t = r.usuarios();
    // The edit below works on the current row, so the test must stop here if user 000 was not
    // found.
    ASSERT_TRUE(t.findKey({"000"}));
    t.edit();
    // User 000 becomes suspended and tied to store 3, two separate reasons for the normal mode to
    // refuse it.
    t.setValue("ACTIVO", false);
    t.setValue("CVETIENDA", 3);
    t.post();
    const LoginCheck acceso(r.usuarios());
    EXPECT_TRUE(acceso.Acepta(LoginMode::NuevaTienda, "KESTO4", "KESTO4", 5).aceptado);
    // Store 3 matches the user's store now, so this refusal comes from the active flag.
    EXPECT_FALSE(acceso.Acepta(LoginMode::Normal, "KESTO4", "KESTO4", 3).aceptado);
    // With store 5 both reasons apply, and the box names the store: that check comes before the
    // one on the flag.
    EXPECT_EQ(acceso.Acepta(LoginMode::Normal, "KESTO4", "KESTO4", 5).aviso.text, kOtraTienda);
}

TEST(LoginMode, OnlyTheTextNuevaTiendaSelectsTheNewStoreMode) {
    EXPECT_EQ(ModoDeTexto("NUEVATIENDA"), LoginMode::NuevaTienda);
    // The comparison is exact: lower case or a single trailing blank falls back to the normal
    // mode.
    for (const char* otro : {"", "ABRIR", "nuevatienda", "NUEVATIENDA "})
        EXPECT_EQ(ModoDeTexto(otro), LoginMode::Normal) << otro;
}
