/*
 * Turns the edit's text into upper case and accepts or refuses it as a whole.
 */
#include "usuarios/ValidadorClave.h"

#include "usuarios/PerfilUsuario.h"

#include <QLineEdit>

namespace sa::storeadmin {

QValidator::State ValidadorClave::validate(QString& texto, int& /*posicion*/) const {
    // Comes before the check, so TextoAdmitido judges the text the edit will keep.
    texto = texto.toUpper();
    return texto.size() <= usuarios::kLargoClave && usuarios::TextoAdmitido(texto) ? Acceptable
                                                                                   : Invalid;
}

void ValidadorClave::Aplica(QLineEdit& edit, bool contrasena) {
    edit.setMaxLength(usuarios::kLargoClave);
    // The edit is the validator's parent and destroys it.
    edit.setValidator(new ValidadorClave(&edit));
    if (contrasena)
        edit.setEchoMode(QLineEdit::Password);
}

}  // namespace sa::storeadmin
