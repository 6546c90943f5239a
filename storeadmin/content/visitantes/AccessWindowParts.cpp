/*
 * Builds and wires the controls that the detail windows have in common, and keeps no state of its
 * own between calls. A window makes its web boxes with CajaWeb, reads them back as one DatosAcceso
 * through LeeCajasWeb, and passes the resulting FallaAcceso to EnfocaFalla to send the user to the
 * right box. The button row comes back as pointers, which the window connects to its own actions.
 */
#include "visitantes/AccessWindowParts.h"

#include "ui/Help.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

namespace sa::storeadmin {

namespace ui = sa::ui;

QLineEdit* CajaWeb(QWidget* padre, bool oculta) {
    auto* e = new QLineEdit(padre);
    e->setMaxLength(accesoweb::kLargoMaximo);
    if (oculta)
        e->setEchoMode(QLineEdit::Password);
    // textEdited fires for the user's edits and not for setText, so the correction below does not
    // call this handler again. The text is set back only when something was dropped, because
    // setText moves the cursor to the end and would disturb editing in the middle.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        const QString limpio = SinRechazados(t);
        if (limpio != t)
            e->setText(limpio);
    });
    return e;
}

DatosAcceso LeeCajasWeb(const QLineEdit* acceso, const QLineEdit* contrasena,
                        const QLineEdit* confirmacion, const QLineEdit* correo) {
    DatosAcceso d;
    d.clave = acceso->text();
    d.contrasena = contrasena->text();
    d.confirmacion = confirmacion->text();
    d.correo = correo->text();
    return d;
}

void PonMarcador(QLineEdit* contrasena, QLineEdit* confirmacion) {
    contrasena->setText(QString::fromLatin1(accesoweb::kMarcador));
    confirmacion->setText(QString::fromLatin1(accesoweb::kMarcador));
}

void EnfocaFalla(FallaAcceso falla, QLineEdit* acceso, QLineEdit* contrasena, QLineEdit* correo) {
    switch (falla) {
        case FallaAcceso::Ninguna:
            return;
        case FallaAcceso::ClaveCorta:
        case FallaAcceso::ClaveEnUso:
            acceso->setFocus();
            acceso->selectAll();
            return;
        // All three password failures go to the first password box, a mismatch with the
        // confirmation included.
        case FallaAcceso::ContrasenaCorta:
        case FallaAcceso::ContrasenaIgualClave:
        case FallaAcceso::NoCoinciden:
            contrasena->setFocus();
            contrasena->selectAll();
            return;
        case FallaAcceso::CorreoInvalido:
            correo->setFocus();
            return;
    }
}

BotonesDetalle HazBotonesDetalle(QDialog& ventana, int ayuda) {
    BotonesDetalle b;
    // The layout starts without a parent, so the caller must add it to the window's layout, which
    // then owns it.
    b.capa = new QHBoxLayout;
    for (const char* t : {"|<", "<", ">", ">|"}) {
        auto* boton = new QPushButton(QLatin1String(t), &ventana);
        // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
        // take Enter away from Accept.
        boton->setAutoDefault(false);
        b.capa->addWidget(boton);
        b.navegador << boton;
    }
    b.capa->addStretch(1);
    b.aceptar = new QPushButton(QStringLiteral("&Aceptar"), &ventana);
    b.cancelar = new QPushButton(QStringLiteral("&Cancelar"), &ventana);
    b.aplicar = new QPushButton(QStringLiteral("A&plicar"), &ventana);
    auto* botonAyuda = new QPushButton(QStringLiteral("A&yuda"), &ventana);
    for (QPushButton* boton : {b.aceptar, b.cancelar, b.aplicar, botonAyuda}) {
        boton->setAutoDefault(false);
        b.capa->addWidget(boton);
    }
    b.aceptar->setDefault(true);
    QObject::connect(b.cancelar, &QPushButton::clicked, &ventana, &QDialog::reject);
    QObject::connect(botonAyuda, &QPushButton::clicked, &ventana,
                     [ayuda] { ui::MuestraAyuda(ayuda); });
    return b;
}

void AbrePedidos(TfmePedidos*& pedidos, QWidget* pagina, const TfmePedidos::FuenteDatos& fuente,
                 ModoPedidos modo, const QString& clave, const QList<bool>& derechos, int tienda) {
    pedidos = new TfmePedidos(fuente, pagina);
    // The page must already have a layout, as it is used here without a test.
    pagina->layout()->addWidget(pedidos);
    pedidos->AsignaModo(modo);
    pedidos->AsignaClave(clave);
    pedidos->AsignaDerechos(derechos);
    pedidos->IniciarPedidos(tienda);
}

}  // namespace sa::storeadmin
