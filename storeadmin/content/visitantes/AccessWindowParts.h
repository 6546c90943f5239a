#pragma once
// The widgets the visitor and seller detail windows build alike: the web boxes (access
// key, password, confirmation) and what the windows read from and write into them,
// the focus on the box a failed web-access check names, the button row (record
// navigation, Accept, Cancel, Apply, Help) and the orders page, made when first shown.
//
// Everything made here is a child of the window or box given; the window owns it. The
// window connects the navigation and Accept / Apply to its own work; Cancel rejects
// and Help opens the window's help page.

#include "accesoweb/AccesoWeb.h"
#include "pedidos/FePedidos.h"

#include <QList>

class QHBoxLayout;
class QDialog;
class QLineEdit;
class QPushButton;
class QWidget;

namespace sa::storeadmin {

// A web box: at most 16 characters, the refused characters dropped as typed; `oculta`
// for a password.
QLineEdit* CajaWeb(QWidget* padre, bool oculta);

// What the web boxes hold, as the web-access check takes it.
DatosAcceso LeeCajasWeb(const QLineEdit* acceso, const QLineEdit* contrasena,
                        const QLineEdit* confirmacion, const QLineEdit* correo);
// Both password boxes show the placeholder, never the stored password.
void PonMarcador(QLineEdit* contrasena, QLineEdit* confirmacion);

// Focuses the box that `falla` names (the key and the passwords selected).
void EnfocaFalla(FallaAcceso falla, QLineEdit* acceso, QLineEdit* contrasena, QLineEdit* correo);

struct BotonesDetalle {
    QHBoxLayout* capa = nullptr;
    QList<QPushButton*> navegador;  // first, prior, next, last
    QPushButton* aceptar = nullptr;
    QPushButton* cancelar = nullptr;
    QPushButton* aplicar = nullptr;
};
// The button row of a detail window; Accept is the default button, Cancel rejects the
// window and Help shows the help page `ayuda`.
BotonesDetalle HazBotonesDetalle(QDialog& ventana, int ayuda);

// Makes `pedidos`, the orders frame of a person, on the (empty) page `pagina` when it
// is first shown: in mode `modo`, for `clave`, with the orders rights, over the store
// `tienda`. `pedidos` holds the frame as soon as it exists, so a failure to start it
// leaves no second frame to make.
void AbrePedidos(TfmePedidos*& pedidos, QWidget* pagina, const TfmePedidos::FuenteDatos& fuente,
                 ModoPedidos modo, const QString& clave, const QList<bool>& derechos, int tienda);

}  // namespace sa::storeadmin
