#pragma once
// ValidadorClave: what the access-key and password edits of the users dialogs take:
// at most 10 characters, none of those PerfilUsuario.h refuses, letters turned into
// upper case as they are typed. Being a validator, it also holds for pasted text.

#include <QValidator>

class QLineEdit;

namespace sa::storeadmin {

class ValidadorClave : public QValidator {
public:
    explicit ValidadorClave(QObject* parent = nullptr) : QValidator(parent) {}
    State validate(QString& texto, int& posicion) const override;

    // Puts the validator, the length limit and (for a password) the mask on `edit`.
    static void Aplica(QLineEdit& edit, bool contrasena);
};

}  // namespace sa::storeadmin
