/*
 * Decides whether an access key and password may enter, using the users table, and returns the
 * decision as a value without showing anything. Acepta looks the key up, reads the found row and
 * then applies the rules of the chosen mode, stopping at the first one that fails. Small helpers
 * build the answers, so a refusal carries its message box, the edit to focus and whether the
 * password is cleared. The lookup moves the cursor of the caller's table, although Acepta is
 * const.
 */
#include "Acceso.h"

#include "HashContrasena.h"
#include "TableDb.h"

namespace sa::storeadmin {
namespace {

using sa::ui::MessageKind;
using Enfoque = RespuestaAcceso::Enfoque;
namespace captions = sa::ui::captions;

// Leaves aceptado untouched, so a refusal relies on the default the struct gives it.
RespuestaAcceso rechazo(MessageKind kind, const QString& caption, const QString& texto,
                        Enfoque enfoque, bool limpiaContrasena) {
    RespuestaAcceso r;
    r.aviso = {kind, caption, texto, sa::ui::buttons::Ok};
    r.enfoque = enfoque;
    r.limpiaContrasena = limpiaContrasena;
    return r;
}

RespuestaAcceso aceptado(const QString& usuario) {
    RespuestaAcceso r;
    r.aceptado = true;
    r.usuario = usuario;
    return r;
}

RespuestaAcceso usuarioInvalido() {
    return rechazo(MessageKind::Warning, captions::Warning,
                   QStringLiteral("Usuario Invalido.\r\nInténtelo de nuevo."), Enfoque::Usuario,
                   true);
}

RespuestaAcceso contrasenaIncorrecta(Enfoque enfoque, bool limpia) {
    return rechazo(MessageKind::Error, captions::Error,
                   QStringLiteral("La contraseña es incorrecta.\r\nInténtelo de nuevo."), enfoque,
                   limpia);
}

}  // namespace

ModoAcceso ModoDeTexto(const QString& modo) {
    return modo == QLatin1String(kModoNuevaTienda) ? ModoAcceso::NuevaTienda : ModoAcceso::Normal;
}

Acceso::Acceso(sa::tabledb::Table& usuarios) : m_usuarios(usuarios) {}

RespuestaAcceso Acceso::Acepta(ModoAcceso modo, const QString& claveAcceso,
                               const QString& contrasena, int tienda) const {
    sa::tabledb::LocateOptions sinMayusculas;
    sinMayusculas.caseInsensitive = true;
    // The empty key is tested first, so it gets the same refusal as an unknown one without a
    // lookup.
    if (claveAcceso.isEmpty() ||
        !m_usuarios.locate(QStringLiteral("CLAVEACCESO"), {claveAcceso}, sinMayusculas))
        return usuarioInvalido();

    const QString usuario = m_usuarios.field(QStringLiteral("USUARIO")).asString();
    const QString hash = m_usuarios.field(QStringLiteral("CONTRASENA")).asString();

    if (modo == ModoAcceso::NuevaTienda) {
        // The comparison is on text, so "0" or "00" does not count as "000".
        if (usuario != QLatin1String(kUsuarioAdministrador))
            return rechazo(MessageKind::Warning, captions::Warning,
                           QStringLiteral("Solo el usuario número 000 puede crear nuevas "
                                          "tiendas\r\no modificar los directorios de TOLVANE "
                                          "VARO.\r\nComuníquese con su administrador."),
                           Enfoque::Usuario, true);
        if (!VerificaContrasena(contrasena, hash))
            return contrasenaIncorrecta(Enfoque::Contrasena, true);
        return aceptado(QString::fromLatin1(kUsuarioAdministrador));
    }

    // A row with -1 passes in any store. A row with 5 passes when tienda is 5 and is refused when
    // it is 3.
    const auto cveTienda = m_usuarios.field(QStringLiteral("CVETIENDA")).asInteger();
    if (cveTienda != tienda && cveTienda != -1)
        return rechazo(MessageKind::Warning, captions::Warning,
                       QStringLiteral("El usuario se encuentra registrado en otra tienda."),
                       Enfoque::Usuario, true);
    // Tested before the password, so a suspended user gets this message whatever password was
    // typed.
    if (!m_usuarios.field(QStringLiteral("ACTIVO")).asBoolean())
        return rechazo(MessageKind::Information, captions::Information,
                       QStringLiteral("El usuario ") + claveAcceso +
                           QStringLiteral(" se encuentra suspendido."),
                       Enfoque::Usuario, true);
    // Here the password stays in its edit after a mismatch, whereas the new-store branch above
    // asks for it to be cleared.
    if (!VerificaContrasena(contrasena, hash))
        return contrasenaIncorrecta(Enfoque::Contrasena, false);
    return aceptado(usuario);
}

}  // namespace sa::storeadmin
