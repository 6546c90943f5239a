#pragma once
// The foot of the users' and options' dialogs: "&Aceptar" (the default button),
// "&Cancelar" and "A&yuda" in a row at the right (object names btnAceptar,
// btnCancelar, btnAyuda). "&Cancelar" rejects the dialog and "A&yuda" opens its help
// topic; what "&Aceptar" does is the dialog's own.

class QBoxLayout;
class QDialog;
class QPushButton;

namespace sa::storeadmin {

struct BotonesDialogo {
    QPushButton* aceptar;
    QPushButton* cancelar;
    QPushButton* ayuda;
};

// Adds the row to `capa` (a layout of `dialogo`).
BotonesDialogo AgregaBotonesDialogo(QDialog& dialogo, QBoxLayout& capa, int ayuda);

}  // namespace sa::storeadmin
