/*
 * Creates the buttons as children of the dialog, which frees them, and returns plain pointers to
 * them. The accept button is left without a connection for the caller to make.
 */
#include "usuarios/BotonesDialogo.h"

#include "ui/Help.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace sa::storeadmin {

BotonesDialogo AgregaBotonesDialogo(QDialog& dialogo, QBoxLayout& capa, int ayuda) {
    auto* fila = new QHBoxLayout;
    fila->addStretch();
    const auto boton = [&](const QString& texto, const QString& nombre) {
        auto* b = new QPushButton(texto, &dialogo);
        b->setObjectName(nombre);
        fila->addWidget(b);
        return b;
    };
    // Braced initialisers are evaluated left to right, so this order is also the order of the
    // buttons in the row.
    const BotonesDialogo botones{boton(QStringLiteral("&Aceptar"), QStringLiteral("btnAceptar")),
                                 boton(QStringLiteral("&Cancelar"), QStringLiteral("btnCancelar")),
                                 boton(QStringLiteral("A&yuda"), QStringLiteral("btnAyuda"))};
    botones.aceptar->setDefault(true);
    capa.addLayout(fila);
    QObject::connect(botones.cancelar, &QPushButton::clicked, &dialogo, &QDialog::reject);
    // Captured by value, since the lambda outlives this call.
    QObject::connect(botones.ayuda, &QPushButton::clicked, &dialogo,
                     [ayuda] { ui::MuestraAyuda(ayuda); });
    return botones;
}

}  // namespace sa::storeadmin
