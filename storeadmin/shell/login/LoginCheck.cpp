/*
 * Checks a typed access key and password against one row of the users table and answers with a
 * LoginAnswer for the dialog to carry out. Acepta finds the row, copies the user number and the
 * stored hash, and then follows either the new-store branch or the normal one. Each branch returns
 * at its first failed rule, so the order of the tests decides which message the user sees. Nothing
 * is kept between calls except the reference to the table, which has to outlive this object.
 */
#include "login/LoginCheck.h"

#include "contrasena/HashContrasena.h"
#include "tabledb/TableDb.h"

namespace sa::storeadmin {
namespace {

using sa::ui::MessageKind;
using Focus = LoginAnswer::Focus;
namespace captions = sa::ui::captions;

// The caller chooses focus and clearing for each refusal, while the box has just an Ok button.
// aceptado keeps its false default.
LoginAnswer rechazo(MessageKind kind, const QString& caption, const QString& texto, Focus enfoque,
                    bool limpiaContrasena) {
    LoginAnswer r;
    r.aviso = {kind, caption, texto, sa::ui::buttons::Ok};
    r.enfoque = enfoque;
    r.limpiaContrasena = limpiaContrasena;
    return r;
}

// Leaves aviso at its default, so the box is meaningful only when aceptado is false.
LoginAnswer aceptado(const QString& usuario) {
    LoginAnswer r;
    r.aceptado = true;
    r.usuario = usuario;
    return r;
}

LoginAnswer usuarioInvalido() {
    return rechazo(MessageKind::Warning, captions::Warning,
                   QStringLiteral("Usuario Invalido.\r\nInténtelo de nuevo."), Focus::Usuario,
                   true);
}

LoginAnswer contrasenaIncorrecta(Focus enfoque, bool limpia) {
    return rechazo(MessageKind::Error, captions::Error,
                   QStringLiteral("La contraseña es incorrecta.\r\nInténtelo de nuevo."), enfoque,
                   limpia);
}

}  // namespace

// The match is exact and case-sensitive: "nuevatienda" gives the normal mode, as an empty text
// does.
LoginMode ModoDeTexto(const QString& modo) {
    return modo == QLatin1String(kModoNuevaTienda) ? LoginMode::NuevaTienda : LoginMode::Normal;
}

LoginCheck::LoginCheck(sa::tabledb::Table& usuarios) : m_usuarios(usuarios) {}

LoginAnswer LoginCheck::Acepta(LoginMode modo, const QString& claveAcceso,
                               const QString& contrasena, int tienda) const {
    sa::tabledb::LocateOptions sinMayusculas;
    sinMayusculas.caseInsensitive = true;
    // The key is tested for emptiness before locate, so a blank edit cannot match a row whose key
    // is blank.
    if (claveAcceso.isEmpty() ||
        !m_usuarios.locate(QStringLiteral("CLAVEACCESO"), {claveAcceso}, sinMayusculas))
        return usuarioInvalido();

    // This and the later field reads depend on the cursor locate has just placed, so nothing may
    // move the table before the last of them.
    const QString usuario = m_usuarios.field(QStringLiteral("USUARIO")).asString();
    const QString hash = m_usuarios.field(QStringLiteral("CONTRASENA")).asString();

    if (modo == LoginMode::NuevaTienda) {
        if (usuario != QLatin1String(kUsuarioAdministrador))
            return rechazo(MessageKind::Warning, captions::Warning,
                           QStringLiteral("Solo el usuario número 000 puede crear nuevas "
                                          "tiendas\r\no modificar los directorios de TOLVANE "
                                          "VARO.\r\nComuníquese con su administrador."),
                           Focus::Usuario, true);
        // Runs after the user test, so anyone but "000" is refused without the password being
        // looked at.
        if (!VerificaContrasena(contrasena, hash))
            return contrasenaIncorrecta(Focus::Contrasena, true);
        return aceptado(QString::fromLatin1(kUsuarioAdministrador));
    }

    const auto cveTienda = m_usuarios.field(QStringLiteral("CVETIENDA")).asInteger();
    // Refuses only when both comparisons fail: with tienda 3, a row holding 3 or -1 goes on and a
    // row holding 5 stops here.
    if (cveTienda != tienda && cveTienda != -1)
        return rechazo(MessageKind::Warning, captions::Warning,
                       QStringLiteral("El usuario se encuentra registrado en otra tienda."),
                       Focus::Usuario, true);
    if (!m_usuarios.field(QStringLiteral("ACTIVO")).asBoolean())
        return rechazo(MessageKind::Information, captions::Information,
                       QStringLiteral("El usuario ") + claveAcceso +
                           QStringLiteral(" se encuentra suspendido."),
                       Focus::Usuario, true);
    // Comes last, so a wrong password is reported only for an active user who belongs to this
    // store.
    if (!VerificaContrasena(contrasena, hash))
        return contrasenaIncorrecta(Focus::Contrasena, false);
    return aceptado(usuario);
}

}  // namespace sa::storeadmin
