/*
 * Wraps an image frame in a modal dialog that carries one logo in and out. The caller runs Prepara
 * before showing it and Guarda after it was accepted; the OK button only closes the dialog and
 * writes nothing. Both calls work on the same frame, which holds the picture and its name in
 * between, so the dialog object has to live until Guarda has returned.
 */
#include "asistente/FLogotipo.h"

#include "imagenes/FmeMostradorImagen.h"
#include "ui/Help.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace sa::storeadmin {

TfrmLogotipo::TfrmLogotipo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLogotipo"));
    setWindowTitle(QStringLiteral("Logotipo de la tienda virtual"));
    setModal(true);
    auto* capa = new QVBoxLayout(this);
    m_imagen = new TfmeImagen(this);
    m_imagen->setObjectName(QStringLiteral("fmeImagen1"));
    m_imagen->SetContextoAyuda(kAyudaLogotipo);
    capa->addWidget(m_imagen, 1);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    auto* aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    aceptar->setObjectName(QStringLiteral("btnAceptar"));
    aceptar->setDefault(true);
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("btnCancelar"));
    auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), this);
    ayuda->setObjectName(QStringLiteral("btnAyuda"));
    connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, &TfrmLogotipo::btnAyudaClick);
    botones->addWidget(aceptar);
    botones->addWidget(cancelar);
    botones->addWidget(ayuda);
    capa->addLayout(botones);
}

void TfrmLogotipo::Prepara(const QString& carpetaTienda, const QString& logotipo,
                           const EstiloPlantilla& estilo) {
    m_imagen->SetCarpetas(QDir(carpetaTienda).filePath(QStringLiteral("Imagenes")), carpetaTienda);
    m_imagen->SetRecomendado(estilo.alto, estilo.ancho, estilo.proporcion);
    m_imagen->ConfiguraImagen(kLimiteLogotipo, true);
    const QString nombre = logotipo.isEmpty() ? QStringLiteral("LOGOTIPO.JPG") : logotipo;
    // The name goes to the frame as a path with a forward slash: an empty logotipo ends up as
    // "Imagenes/LOGOTIPO.JPG".
    m_imagen->MuestraImagen(QStringLiteral("Imagenes/") + nombre);
}

LogotipoTienda TfrmLogotipo::Guarda(const LogotipoTienda& actual) {
    // Without a picture the previous name and size go back unchanged, so the caller can assign the
    // result without testing it.
    if (m_imagen->Imagen().isNull())
        return actual;
    const ImageFields campos = m_imagen->AsignaCampos();
    LogotipoTienda l;
    // Keeps what follows the last slash: "Imagenes/foto.jpg" gives "foto.jpg". With no slash
    // lastIndexOf answers -1, so mid starts at 0 and keeps the whole name.
    l.nombre = campos.imagen.mid(campos.imagen.lastIndexOf(u'/') + 1);
    l.ancho = m_imagen->Imagen().imagen.width();
    l.alto = m_imagen->Imagen().imagen.height();
    return l;
}

void TfrmLogotipo::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_F1) {
        btnAyudaClick();
        return;
    }
    QDialog::keyPressEvent(evento);
}

void TfrmLogotipo::btnAyudaClick() {
    // The help section follows the keyboard focus, so F1 pressed on the reduce button opens that
    // button's own section.
    const bool reducir = m_imagen->BtnReducir()->hasFocus();
    ui::showWindowHelp(kAyudaLogotipo,
                       reducir ? QStringLiteral("Reducir") : QStringLiteral("Boton_logotipo"));
}

}  // namespace sa::storeadmin
