/*
 * Puts a text-editing frame in a modal dialog and turns the dialog's events into the frame's
 * actions: the first show starts it, accepting commits and rejecting cancels. The store folder
 * must be set before that first show, because the frame receives its folders there and nowhere
 * else. Exceptions from those three actions are shown here instead of leaving a Qt handler.
 */
#include "asistente/FQuienesSomos.h"

#include "asistente/FLogotipo.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "textos/FmeQuienesSomos.h"
#include "ui/Help.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace sa::storeadmin {

TfrmQuienesSomos::TfrmQuienesSomos(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmQuienesSomos"));
    setWindowTitle(QStringLiteral("Información de mi tienda"));
    setModal(true);
    auto* capa = new QVBoxLayout(this);
    m_marco = new TfmeQuienesSomos(this);
    m_marco->setObjectName(QStringLiteral("fmeQuienesSomos1"));
    capa->addWidget(m_marco, 1);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    auto* aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    aceptar->setObjectName(QStringLiteral("btnAceptar"));
    auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), this);
    ayuda->setObjectName(QStringLiteral("btnAyuda"));
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("btnCancelar"));
    connect(aceptar, &QPushButton::clicked, this, &TfrmQuienesSomos::accept);
    // Escape also ends in this override through QDialog, so the frame is told of the cancel
    // whichever way the user takes.
    connect(cancelar, &QPushButton::clicked, this, &TfrmQuienesSomos::reject);
    connect(ayuda, &QPushButton::clicked, this, &TfrmQuienesSomos::btnAyudaClick);
    botones->addWidget(aceptar);
    botones->addWidget(ayuda);
    botones->addWidget(cancelar);
    capa->addLayout(botones);
    resize(560, 460);
}

void TfrmQuienesSomos::btnAyudaClick() {
    ui::showWindowHelp(kAyudaLogotipo, QStringLiteral("BotonTextos"));
}

void TfrmQuienesSomos::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_F1) {
        btnAyudaClick();
        return;
    }
    QDialog::keyPressEvent(evento);
}

bool TfrmQuienesSomos::TextosGuardados() const {
    return m_marco->Guardado();
}

void TfrmQuienesSomos::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    // A dialog that is hidden and shown again gets another show event; the flag keeps the start to
    // the first one.
    if (m_iniciado)
        return;
    // Set before the start is tried, so a start that failed is not repeated on a later show.
    m_iniciado = true;
    m_marco->PonCarpetas(m_carpeta, CarpetaTextosAsistente(m_carpeta));
    try {
        m_marco->actInicio();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
}

void TfrmQuienesSomos::accept() {
    try {
        m_marco->actAceptar();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return;
    }
    QDialog::accept();
}

void TfrmQuienesSomos::reject() {
    try {
        m_marco->actCancelar();
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
    // Runs even when the frame's cancel failed, so an error there cannot hold the dialog open.
    QDialog::reject();
}

}  // namespace sa::storeadmin
