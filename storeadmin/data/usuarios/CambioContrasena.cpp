/*
 * Changes one user's password in the users table: finds the row by number, checks the typed texts
 * against it and stores a new hash. ValidaCaptura calls Localiza itself, which leaves the table on
 * the user's row; the later hash read, edit and post all work on that current row. The first check
 * that fails ends the call before the edit begins. The table is held by reference, so it must
 * outlive the object, and its index and position change with each lookup.
 */
#include "usuarios/CambioContrasena.h"

#include "contrasena/HashContrasena.h"
#include "tabledb/TableDb.h"
#include "usuarios/PerfilUsuario.h"

namespace sa::storeadmin::usuarios {
namespace {

using sa::ui::MessageKind;
namespace captions = sa::ui::captions;
using Respuesta = CambioContrasena::Respuesta;
using Campo = CambioContrasena::Campo;

const QString kUsuario = QStringLiteral("USUARIO");
const QString kContrasena = QStringLiteral("CONTRASENA");

// The caption follows the kind: Error gets the error caption, whatever else is passed gets the
// warning one.
Respuesta rechazo(MessageKind kind, const QString& texto, Campo enfoque) {
    const QString& caption = kind == MessageKind::Error ? captions::Error : captions::Warning;
    return {false, {kind, caption, texto, sa::ui::buttons::Ok}, enfoque};
}

}  // namespace

CambioContrasena::CambioContrasena(sa::tabledb::Table& usuarios, QString usuario)
    : m_usuarios(usuarios), m_usuario(std::move(usuario)) {
    if (!m_usuarios.isOpen())
        m_usuarios.open();
}

bool CambioContrasena::Localiza() {
    m_usuarios.setIndexName(QString());
    if (m_usuario.isEmpty() || !m_usuarios.findKey({m_usuario}))
        return false;
    m_claveAcceso = m_usuarios.field(QStringLiteral("CLAVEACCESO")).asString().trimmed();
    return true;
}

Respuesta CambioContrasena::ValidaCaptura(const QString& actual, const QString& nueva,
                                          const QString& confirmacion) {
    if (actual.isEmpty())
        return rechazo(MessageKind::Warning,
                       QStringLiteral("Favor de ingresar su contraseña actual."), Campo::Actual);
    // The row is read again: another station may have changed it since the dialog
    // opened.
    if (!Localiza())
        return rechazo(MessageKind::Error, kNoSeLocalizo, Campo::Actual);
    // This must follow Localiza, because the stored hash is read from the row it has just found.
    if (!VerificaContrasena(actual, m_usuarios.field(kContrasena).asString()))
        return rechazo(MessageKind::Error, QStringLiteral("La contraseña ingresada es incorrecta."),
                       Campo::Actual);
    if (nueva.isEmpty())
        return rechazo(MessageKind::Warning,
                       QStringLiteral("Favor de ingresar la nueva contraseña."), Campo::Nueva);
    if (confirmacion.isEmpty())
        return rechazo(MessageKind::Warning,
                       QStringLiteral("Favor de confirmar la nueva contraseña."),
                       Campo::Confirmacion);
    if (nueva != confirmacion)
        return rechazo(
            MessageKind::Error,
            QStringLiteral("Las contraseñas nuevas no coinciden, favor de verificarlas."),
            Campo::Nueva);
    // Only the new password is held to the length and characters; the current one just has to
    // match its hash.
    if (nueva.size() > kLargoClave || !TextoAdmitido(nueva))
        return rechazo(MessageKind::Warning,
                       QStringLiteral("La contraseña solo admite letras, dígitos y los signos "
                                      "- : ; < = > ^ _ | ~ (hasta 10 caracteres)."),
                       Campo::Nueva);
    m_usuarios.edit();
    // The hashing is inside the try too, so a throw there, in setValue or in post cancels the edit
    // before the error reaches the caller.
    try {
        m_usuarios.setValue(kContrasena, HashContrasena(nueva));
        m_usuarios.post();
    } catch (...) {
        m_usuarios.cancel();
        throw;
    }
    return {true,
            {MessageKind::Information, captions::Information,
             QStringLiteral("La contraseña ha sido actualizada."), sa::ui::buttons::Ok},
            Campo::Actual};
}

}  // namespace sa::storeadmin::usuarios
