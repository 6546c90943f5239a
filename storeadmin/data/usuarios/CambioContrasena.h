#pragma once
// CambioContrasena: a user changing his own password (the check and the write behind
// the dialog TUsuarioContrasena), over the `Usuarios` table of the stores registry.
//
// The current password is verified against the stored salted hash
// (contrasena/HashContrasena.h); the new one is stored only as a fresh hash. No
// password is kept past the call, put into a box or logged.
//
// ValidaCaptura's checks, in this order: current password empty; current password
// wrong; new password empty; confirmation empty; new and confirmation differ; a
// character that passwords do not take. Accepted: the row's CONTRASENA is replaced
// and the answer carries "La contraseña ha sido actualizada.".

#include "messages/MessageService.h"

#include <QString>

namespace sa::tabledb {
class Table;
}

namespace sa::storeadmin::usuarios {

class CambioContrasena {
public:
    enum class Campo { Actual, Nueva, Confirmacion };
    struct Respuesta {
        bool aceptada = false;
        sa::ui::MessageRequest aviso;
        Campo enfoque = Campo::Actual;
    };

    // `usuarios` is opened when closed; `usuario` is the logged-in user's number.
    CambioContrasena(sa::tabledb::Table& usuarios, QString usuario);

    // Finds the user: false when there is none (the dialog says "No se pudo localizar
    // al usuario.").
    bool Localiza();
    // The user's access key (after Localiza).
    const QString& ClaveAcceso() const { return m_claveAcceso; }

    Respuesta ValidaCaptura(const QString& actual, const QString& nueva,
                            const QString& confirmacion);

private:
    sa::tabledb::Table& m_usuarios;
    QString m_usuario;
    QString m_claveAcceso;
};

inline const QString kNoSeLocalizo = QStringLiteral("No se pudo localizar al usuario.");

}  // namespace sa::storeadmin::usuarios
