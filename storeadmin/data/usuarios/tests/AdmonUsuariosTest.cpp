/*
 * Tests the users administration against a small registry of five users, by calling it as a given
 * operator and then reading the rows back. A table of cases covers who may create or change whom,
 * and further tests cover the field checks, numbering, stores, password hashes, user 000, deleting
 * and the list. The helpers come first: llena writes the rows, admon builds the object under test
 * for an operator, and nuevo gives a user that the field checks accept. A refusal is checked by
 * its text and, in the rights, adding and deleting tests, by the data left untouched as well.
 */
#include "usuarios/AdmonUsuarios.h"

#include "RegistroPrueba.h"
#include "contrasena/HashContrasena.h"

#include <gtest/gtest.h>

using namespace sa::storeadmin::usuarios;
using namespace sa::storeadmin::prueba;

namespace {

// Every position that can be ticked, as a set, which is also what a supervisor gets by default.
QSet<int> todas() {
    const QList<int> p = PosicionesMarcables();
    return QSet<int>(p.begin(), p.end());
}

// 000 and 003 administrators; 001 a supervisor and 002 a user with the users right
// only, both of store 3; 004 a seller of store 5.
void llena(Registro& r) {
    // The last value is the store: -1 stands for every store, so 000 and 003 appear in the list
    // whichever store is open, while 3 and 5 tie a user to one store.
    r.agrega({"000", "ADMINISTRADOR", "A", "KESTO4", hashRapido("KESTO4"), true, QString(180, u'V'),
              -1});
    // The string has "V" at every item but blanks in the gaps, unlike the administrators' rows
    // with "V" in all 180 positions.
    r.agrega({"001", "JEFE", "S", "SUPER", hashRapido("S1"), true,
              CadenaPerfil(Clasificacion::Supervisor, todas()), 3});
    // Position 43 is the only item this user holds, which makes him the operator for the cases
    // about granting rights one does not have.
    r.agrega({"002", "AUXILIAR", "O", "USROTRO", hashRapido("O1"), true,
              CadenaPerfil(Clasificacion::Otro, {43}), 3});
    r.agrega({"003", "SEGUNDO", "A", "ADMIN2", hashRapido("A1"), true, QString(180, u'V'), -1});
    r.agrega({"004", "VENDEDOR", "V", "VENDE", hashRapido("V1"), true,
              CadenaPerfil(Clasificacion::Vendedor, MarcasPorOmision(Clasificacion::Vendedor)), 5});
}

// The operator's classification and rights are read from his row here, so the registry must be
// filled before this is called.
AdmonUsuarios admon(Registro& r, const QString& operador, int tienda = 3) {
    return AdmonUsuarios(r.usuarios(), tienda, LeeOperador(r.usuarios(), operador));
}

// A user with valid fields, so that a case can spoil one of them and know which check answered.
// Number 005 is the first one free after the rows of llena.
DatosUsuario nuevo(Clasificacion c, QSet<int> marcas = {}) {
    DatosUsuario d;
    d.usuario = QStringLiteral("005");
    d.nombre = QStringLiteral("NUEVO");
    d.claveAcceso = QStringLiteral("NUEVO");
    d.contrasena = QStringLiteral("CLAVE");
    d.clasificacion = c;
    d.marcas = std::move(marcas);
    return d;
}

class Usuarios : public ::testing::Test {
protected:
    // Runs before each TEST_F with a new registry, so what one test writes or deletes does not
    // reach the next.
    void SetUp() override { llena(r); }
    Registro r;
};

}  // namespace

// Each case states an operator, an action and the expected refusal. Accepted requests must show in
// the row, and refused ones must leave it as it was.
TEST(UsersRights, AreCheckedAsThisTableSays) {
    enum class Modo { Alta, Cambio };
    struct Caso {
        const char* que;
        const char* operador;
        Modo modo;
        const char* usuario;  // the edited user (Cambio)
        Clasificacion clasificacion;
        QSet<int> marcas;
        QString rechazo;  // empty: accepted
        // Placed last with a default, so that only the case that suspends a user has to give it.
        bool activo = true;
    };
    // Equal to the marks user 001 already has; passing it unchanged is no change of rights, while
    // taking 44 away is one.
    const QSet<int> jefe = todas();
    const QSet<int> vendedor = MarcasPorOmision(Clasificacion::Vendedor);
    // Some pairs mark a border. User 002 holds only 43, yet may save 004 with the seller's marks,
    // since the row already had them; adding 61 is refused. The supervisor promoting himself must
    // get the administrator text, not the one about his own rights, so the order of those two
    // checks matters.
    const Caso casos[] = {
        {"an administrator creates an administrator",
         "000",
         Modo::Alta,
         "",
         Clasificacion::Administrador,
         {},
         {}},
        {"a supervisor creates an administrator",
         "001",
         Modo::Alta,
         "",
         Clasificacion::Administrador,
         {},
         textos::SoloAdministrador},
        {"a supervisor creates a seller",
         "001",
         Modo::Alta,
         "",
         Clasificacion::Vendedor,
         vendedor,
         {}},
        {"a supervisor changes an administrator",
         "001",
         Modo::Cambio,
         "003",
         Clasificacion::Otro,
         {},
         textos::SoloAdministrador},
        {"a supervisor changes user 000",
         "001",
         Modo::Cambio,
         "000",
         Clasificacion::Administrador,
         {},
         textos::SoloAdministrador},
        {"a supervisor promoting himself", "001", Modo::Cambio, "001", Clasificacion::Administrador,
         jefe, textos::SoloAdministrador},
        {"a supervisor dropping one of his own rights", "001", Modo::Cambio, "001",
         Clasificacion::Supervisor, jefe - QSet<int>{44}, textos::PropiosDerechos},
        {"a supervisor suspending himself", "001", Modo::Cambio, "001", Clasificacion::Supervisor,
         jefe, textos::PropiosDerechos, false},
        {"a supervisor changing his own name only",
         "001",
         Modo::Cambio,
         "001",
         Clasificacion::Supervisor,
         jefe,
         {}},
        {"a user with only the users right creates a supervisor", "002", Modo::Alta, "",
         Clasificacion::Supervisor, jefe, textos::DerechoAjeno},
        {"a user with only the users right grants that right",
         "002",
         Modo::Alta,
         "",
         Clasificacion::Otro,
         {43},
         {}},
        {"a user keeps a seller's rights that he does not hold",
         "002",
         Modo::Cambio,
         "004",
         Clasificacion::Vendedor,
         vendedor,
         {}},
        {"a user adds a right that he does not hold", "002", Modo::Cambio, "004",
         Clasificacion::Vendedor, vendedor + QSet<int>{61}, textos::DerechoAjeno},
        {"an administrator demotes an administrator",
         "000",
         Modo::Cambio,
         "003",
         Clasificacion::Otro,
         {1},
         {}},
        {"an administrator promotes a supervisor",
         "000",
         Modo::Cambio,
         "001",
         Clasificacion::Administrador,
         {},
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // Each case needs its own registry because accepted cases write: after 003 is demoted, for
        // instance, a later case would no longer find an administrator there.
        Registro r;
        llena(r);
        AdmonUsuarios a = admon(r, QLatin1String(c.operador));
        // When modifying, the number, name, access key and password set here are replaced further
        // down; the classification and the marks are what the case is about.
        DatosUsuario d = nuevo(c.clasificacion, c.marcas);
        d.activo = c.activo;
        std::optional<Rechazo> rechazo;
        QVariant tipoAntes, perfilAntes, nombreAntes;
        // Taken before the request, to show later that a refused one added no row.
        const long long antes = r.cuenta();
        if (c.modo == Modo::Alta) {
            // With five rows numbered 000 to 004 this gives 005. It is kept in the data because
            // the row is looked up by it afterwards.
            d.usuario = a.SiguienteNumero();
            rechazo = a.AgregaUsuario(d);
        } else {
            const auto leido = a.Lee(QLatin1String(c.usuario));
            // ASSERT leaves the test when the user is missing, so the lines below can dereference
            // the result.
            ASSERT_TRUE(leido);
            d.usuario = leido->usuario;
            // A name that differs from the stored one makes a wrongly written row visible, even
            // where the classification and marks sent equal the old ones.
            d.nombre = QStringLiteral("OTRO NOMBRE");
            // Keeping the user's own key and sending no password leaves the rights rules as the
            // only reason for a refusal.
            d.claveAcceso = leido->claveAcceso;
            d.contrasena.clear();
            // These must be read before ModificaUsuario, as they are compared with the row after a
            // refusal.
            tipoAntes = r.valor(d.usuario, QStringLiteral("TIPO"));
            perfilAntes = r.valor(d.usuario, QStringLiteral("PERFIL"));
            nombreAntes = r.valor(d.usuario, QStringLiteral("NOMBRE"));
            rechazo = a.ModificaUsuario(d);
        }
        if (c.rechazo.isEmpty()) {
            // The text of an unexpected refusal is added to the failure message; the condition
            // avoids reading an empty optional.
            EXPECT_FALSE(rechazo) << (rechazo ? rechazo->aviso.text.toStdString() : "");
            EXPECT_EQ(r.valor(d.usuario, QStringLiteral("TIPO")).toString(),
                      LetraClasificacion(c.clasificacion));
            // The field keeps no trailing blanks; a missing position grants nothing.
            EXPECT_EQ(r.valor(d.usuario, QStringLiteral("PERFIL")).toString().leftJustified(180),
                      CadenaPerfil(c.clasificacion, c.marcas));
        } else {
            ASSERT_TRUE(rechazo);
            EXPECT_EQ(rechazo->aviso.text, c.rechazo);
            EXPECT_EQ(rechazo->aviso.caption, sa::ui::captions::Error);
            // The count covers a refused creation; the three comparisons below cover a refused
            // change, which would not alter the count.
            EXPECT_EQ(r.cuenta(), antes);
            if (c.modo == Modo::Cambio) {
                EXPECT_EQ(r.valor(d.usuario, QStringLiteral("TIPO")), tipoAntes);
                EXPECT_EQ(r.valor(d.usuario, QStringLiteral("PERFIL")), perfilAntes);
                EXPECT_EQ(r.valor(d.usuario, QStringLiteral("NOMBRE")), nombreAntes);
            }
        }
    }
}

// Each case spoils one field of an otherwise valid user and expects the matching text, caption and
// field to focus.
TEST_F(Usuarios, AddingChecksTheFieldsInTheEditorsOrder) {
    struct Caso {
        const char* que;
        std::function<void(DatosUsuario&)> cambia;
        QString texto;
        Campo campo;
        QString caption;
    };
    const Caso casos[] = {
        {"no name", [](DatosUsuario& d) { d.nombre.clear(); }, textos::NombreVacio, Campo::Nombre,
         sa::ui::captions::Warning},
        {"no key", [](DatosUsuario& d) { d.claveAcceso.clear(); }, textos::ClaveVacia, Campo::Clave,
         sa::ui::captions::Warning},
        {"a key differing in case only",
         [](DatosUsuario& d) { d.claveAcceso = QStringLiteral("super"); }, textos::ClaveRepetida,
         Campo::Clave, sa::ui::captions::Error},
        {"a key with a blank", [](DatosUsuario& d) { d.claveAcceso = QStringLiteral("MI CLAVE"); },
         textos::CaracteresInvalidos, Campo::Clave, sa::ui::captions::Warning},
        {"no password", [](DatosUsuario& d) { d.contrasena.clear(); }, textos::ContrasenaVacia,
         Campo::Contrasena, sa::ui::captions::Warning},
        {"a password of 11 characters",
         [](DatosUsuario& d) { d.contrasena = QStringLiteral("ABCDEFGHIJK"); },
         textos::CaracteresInvalidos, Campo::Contrasena, sa::ui::captions::Warning},
        {"no classification", [](DatosUsuario& d) { d.clasificacion = Clasificacion::Ninguna; },
         textos::SinClasificacion, Campo::Clasificacion, sa::ui::captions::Warning},
        {"number 1000", [](DatosUsuario& d) { d.usuario = QStringLiteral("1000"); },
         textos::NumeroExcedido, Campo::Numero, sa::ui::captions::Error},
    };
    // One object and one registry serve all the cases, which works because each request is refused
    // and writes nothing.
    AdmonUsuarios a = admon(r, QStringLiteral("000"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        DatosUsuario d = nuevo(Clasificacion::Otro);
        c.cambia(d);
        const auto rechazo = a.AgregaUsuario(d);
        ASSERT_TRUE(rechazo);
        EXPECT_EQ(rechazo->aviso.text, c.texto);
        EXPECT_EQ(rechazo->aviso.caption, c.caption);
        EXPECT_EQ(rechazo->campo, c.campo);
        // Five is the number of rows that llena writes; a sixth would mean that a refused user was
        // stored.
        EXPECT_EQ(r.cuenta(), 5);
    }
}

// The number is checked before and after the creation, 005 and then 006, to show that it follows
// from the rows present.
TEST_F(Usuarios, ANewUserGetsTheNextNumberTheStoreAndAPasswordHash) {
    AdmonUsuarios a = admon(r, QStringLiteral("000"));
    EXPECT_EQ(a.SiguienteNumero(), QStringLiteral("005"));
    DatosUsuario d = nuevo(Clasificacion::Vendedor, MarcasPorOmision(Clasificacion::Vendedor));
    ASSERT_FALSE(a.AgregaUsuario(d));
    EXPECT_EQ(a.SiguienteNumero(), QStringLiteral("006"));
    // 3 is the default store of admon, taken from the object and not from the data, whose
    // cveTienda is still -1.
    EXPECT_EQ(r.valor("005", "CVETIENDA").toInt(), 3);
    EXPECT_TRUE(r.valor("005", "ACTIVO").toBool());
    const QString guardada = r.valor("005", "CONTRASENA").toString();
    // The stored text is verified and not compared with a second hash, because a salted hash of
    // the same password differs each time.
    EXPECT_TRUE(sa::storeadmin::VerificaContrasena(QStringLiteral("CLAVE"), guardada));
    EXPECT_FALSE(guardada.contains(QStringLiteral("CLAVE")));
}

// The open store is 3, yet the new administrator gets -1. After the change to Otro he still has
// -1, since modifying does not write the store.
TEST_F(Usuarios, AnAdministratorBelongsToEveryStoreAndKeepsItWhenDemoted) {
    AdmonUsuarios a = admon(r, QStringLiteral("000"));
    ASSERT_FALSE(a.AgregaUsuario(nuevo(Clasificacion::Administrador)));
    EXPECT_EQ(r.valor("005", "CVETIENDA").toInt(), -1);
    DatosUsuario d = *a.Lee(QStringLiteral("005"));
    d.clasificacion = Clasificacion::Otro;
    ASSERT_FALSE(a.ModificaUsuario(d));
    EXPECT_EQ(r.valor("005", "TIPO").toString(), QStringLiteral("O"));
    EXPECT_EQ(r.valor("005", "CVETIENDA").toInt(), -1);
}

// Two changes in a row: the first sends a new name and no password and must leave the hash
// identical, the second sends a password and must replace it.
TEST_F(Usuarios, AnEmptyPasswordWhenModifyingKeepsTheStoredHash) {
    AdmonUsuarios a = admon(r, QStringLiteral("000"));
    const QVariant antes = r.valor("004", "CONTRASENA");
    DatosUsuario d = *a.Lee(QStringLiteral("004"));
    EXPECT_TRUE(d.contrasena.isEmpty());
    d.nombre = QStringLiteral("CAMBIADO");
    ASSERT_FALSE(a.ModificaUsuario(d));
    EXPECT_EQ(r.valor("004", "CONTRASENA"), antes);
    d.contrasena = QStringLiteral("NUEVA");
    ASSERT_FALSE(a.ModificaUsuario(d));
    EXPECT_TRUE(sa::storeadmin::VerificaContrasena(QStringLiteral("NUEVA"),
                                                   r.valor("004", "CONTRASENA").toString()));
}

// A key that differs from the user's own only in case is accepted, so the search has to leave out
// his own row; the key of 003 is refused although its case differs.
TEST_F(Usuarios, ModifyingKeepsTheUsersOwnKeyButRefusesAnothersInAnyCase) {
    AdmonUsuarios a = admon(r, QStringLiteral("000"));
    DatosUsuario d = *a.Lee(QStringLiteral("004"));
    d.claveAcceso = QStringLiteral("vende");
    EXPECT_FALSE(a.ModificaUsuario(d));
    d.claveAcceso = QStringLiteral("Admin2");
    const auto rechazo = a.ModificaUsuario(d);
    ASSERT_TRUE(rechazo);
    EXPECT_EQ(rechazo->aviso.text, textos::ClaveRepetida);
}

// The operator is 003, an administrator other than 000. The request is accepted, not refused, but
// the row keeps classification "A", its active state and the full rights string.
TEST_F(Usuarios, User000StaysAnActiveAdministrator) {
    AdmonUsuarios a = admon(r, QStringLiteral("003"));
    DatosUsuario d = *a.Lee(QStringLiteral("000"));
    d.clasificacion = Clasificacion::Otro;
    d.activo = false;
    ASSERT_FALSE(a.ModificaUsuario(d));
    EXPECT_EQ(r.valor("000", "TIPO").toString(), QStringLiteral("A"));
    EXPECT_TRUE(r.valor("000", "ACTIVO").toBool());
    EXPECT_EQ(r.valor("000", "PERFIL").toString(), QString(180, u'V'));
}

// The cases share one registry and run in order. The last two really delete 002 and 003, so the
// refused attempt on 003 has to come before them.
TEST_F(Usuarios, DeletingRefusesUser000AndAdministratorsForOthers) {
    const struct {
        const char* operador;
        const char* usuario;
        QString rechazo;
    } casos[] = {
        {"000", "000", textos::BorrarAdministrador},
        {"001", "000", textos::BorrarAdministrador},
        {"001", "003", textos::SoloAdministrador},
        {"001", "002", {}},
        {"000", "003", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.operador) + " deletes " + c.usuario);
        AdmonUsuarios a = admon(r, QLatin1String(c.operador));
        const auto rechazo = a.PuedeEliminar(QLatin1String(c.usuario));
        // An accepted delete is turned into an empty text, so one comparison covers both outcomes.
        EXPECT_EQ(rechazo ? rechazo->aviso.text : QString(), c.rechazo);
        // Elimina is called even after a refusal and must then answer false, so the row is
        // protected without relying on the caller having asked PuedeEliminar.
        EXPECT_EQ(a.Elimina(QLatin1String(c.usuario)), c.rechazo.isEmpty());
        // An invalid value stands for a row that is gone: it must be there after a refusal and
        // missing after a delete.
        EXPECT_EQ(r.valor(QLatin1String(c.usuario), "USUARIO").isValid(), !c.rechazo.isEmpty());
    }
}

// Store 7 has no users of its own and so shows just the two that belong to every store. The lists
// are compared in order, which also checks the sorting by number.
TEST_F(Usuarios, TheListShowsTheStoresUsersAndThoseOfEveryStore) {
    const struct {
        int tienda;
        QStringList usuarios;
    } casos[] = {
        {3, {"000", "001", "002", "003"}},
        {5, {"000", "003", "004"}},
        {7, {"000", "003"}},
    };
    for (const auto& c : casos) {
        AdmonUsuarios a = admon(r, QStringLiteral("000"), c.tienda);
        QStringList vistos;
        for (const FilaUsuario& f : a.Lista()) {
            vistos << f.usuario;
            // The mask is the same for each row, so it must not contain a password from the rows.
            EXPECT_FALSE(FilaUsuario::ContrasenaCalculada().contains(QStringLiteral("KESTO4")));
        }
        EXPECT_EQ(vistos, c.usuarios) << c.tienda;
    }
    AdmonUsuarios a = admon(r, QStringLiteral("000"));
    const QList<FilaUsuario> filas = a.Lista();
    // With store 3 open and rows sorted by number, index 1 is user 001, the active supervisor.
    EXPECT_EQ(filas[1].TipoCalculado(), QStringLiteral("Supervisor"));
    EXPECT_EQ(filas[1].ActivoCalculado(), QStringLiteral("Activo"));
}
