#pragma once
// The main window's entries into the users administration and the environment
// options: each makes its dialog over the central data module, shows it modally over
// `ventana` and frees it.
//
// The logged-in user is the current row of the data module's users table (the login
// and the unlock leave it there). The dialogs work on their own cursor on the
// registry's `Usuarios`, so that this row stays where it is.

#include <QString>

class QWidget;

namespace sa::storeadmin {

class EntornoVentana;
class TdtmPrincipal;

// The number of the logged-in user (empty when the users table is not open).
QString UsuarioActual(TdtmPrincipal& dtm);

// "Control de usuarios...": TAdmonUsuario for the open store.
void MuestraControlUsuarios(TdtmPrincipal& dtm, QWidget& ventana);
// "Cambiar contraseña...": TUsuarioContrasena for the logged-in user.
void MuestraCambioContrasena(TdtmPrincipal& dtm, QWidget& ventana);
// "Opciones de Entorno...": TFrmOpcionesEntorno over the main window.
void MuestraOpcionesEntorno(EntornoVentana& entorno, QWidget& ventana);

}  // namespace sa::storeadmin
