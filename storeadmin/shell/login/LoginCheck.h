#pragma once
// LoginCheck: the check behind the login dialog TfrmAcceso, as a plain class over the
// `Usuarios` table of the stores registry.
//
// A user is found by `CLAVEACCESO` (the access key typed as "Usuario"), without
// regard to case. The typed password is checked against `CONTRASENA`, which holds a
// salted hash (HashContrasena.h); a stored text that is no such hash never matches.
// There is no other way in: no built-in key or password is ever accepted.
//
// Normal mode (opening or unlocking a store), in this order:
//   1. no such user: "Usuario Invalido." (warning)
//   2. `CVETIENDA` neither the store being opened nor -1: "registrada en otra tienda"
//   3. `ACTIVO` false (or empty): "se encuentra suspendido." (information)
//   4. wrong password: "La contraseña es incorrecta." (error)
//   accepted: the user's `USUARIO`.
// New-store mode (creating a store, changing a store's ERP folders): 1, then a user
// other than "000" is refused, then 4; neither the store nor `ACTIVO` is looked at;
// accepted: "000".
//
// A refusal carries the box to show and what the dialog does with its edits: the
// refusals before the password check clear the password and go back to "Usuario";
// a wrong password keeps the password selected in normal mode and clears it in
// new-store mode.

#include "messages/MessageService.h"

#include <QString>

namespace sa::tabledb {
class Table;
}

namespace sa::storeadmin {

enum class LoginMode { Normal, NuevaTienda };

// The dialog's mode text: "NUEVATIENDA" selects the new-store mode, anything else
// the normal mode.
inline constexpr const char* kModoNuevaTienda = "NUEVATIENDA";
LoginMode ModoDeTexto(const QString& modo);

// The user every new store and ERP-folder change needs.
inline constexpr const char* kUsuarioAdministrador = "000";

struct LoginAnswer {
    enum class Focus { Usuario, Contrasena };

    bool aceptado = false;
    QString usuario;  // accepted: the user number
    // Refused: the box, and what happens to the edits.
    sa::ui::MessageRequest aviso;
    Focus enfoque = Focus::Usuario;
    bool limpiaContrasena = false;
};

class LoginCheck {
public:
    // `usuarios` is the open `Usuarios` table; the check moves its cursor.
    explicit LoginCheck(sa::tabledb::Table& usuarios);

    // The answer to "&Aceptar" with the typed texts; `tienda` is the number of the
    // store being opened (normal mode only).
    LoginAnswer Acepta(LoginMode modo, const QString& claveAcceso, const QString& contrasena,
                       int tienda) const;

private:
    sa::tabledb::Table& m_usuarios;
};

}  // namespace sa::storeadmin
