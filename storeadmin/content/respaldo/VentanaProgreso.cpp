/*
 * Keeps a progress dialog responsive while the work occupies its thread: empieza() and avanza()
 * process pending events, so the window repaints and a close request can arrive in mid-work. The
 * enabled state of "Cerrar" is the record of whether work runs; empieza() and acaba() switch it,
 * and the close and key handlers consult it.
 */
#include "respaldo/VentanaProgreso.h"

#include "ui/Help.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace sa::storeadmin {

VentanaProgreso::VentanaProgreso(const QString& nombre, const QString& titulo, int ayuda,
                                 QWidget* parent)
    : QDialog(parent), m_ayuda(ayuda) {
    setObjectName(nombre);
    setWindowTitle(titulo);
    m_medidor = new QProgressBar(this);
    m_medidor->setRange(0, 100);
    m_mensaje = new QLabel(this);
    m_mensaje->setMinimumWidth(380);
    m_mensaje->setTextFormat(Qt::PlainText);
    m_cerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(m_cerrar);
    m_capa = new QVBoxLayout(this);
    m_capa->addWidget(m_medidor);
    m_capa->addWidget(m_mensaje);
    m_capa->addLayout(botones);
    connect(m_cerrar, &QPushButton::clicked, this, &QDialog::accept);
}

bool VentanaProgreso::Trabajando() const {
    return !m_cerrar->isEnabled();
}

void VentanaProgreso::empieza(const QString& texto) {
    m_medidor->setValue(0);
    m_mensaje->setText(texto);
    m_cerrar->setEnabled(false);
    QCoreApplication::processEvents();
}

void VentanaProgreso::avanza(const QString& miembro, int porcentaje) {
    // An empty name keeps the previous text, so a step can move just the meter.
    if (!miembro.isEmpty())
        m_mensaje->setText(miembro);
    m_medidor->setValue(porcentaje);
    QCoreApplication::processEvents();
}

void VentanaProgreso::acaba(const QString& texto) {
    m_mensaje->setText(texto);
    // Enabled before the focus is set, because a disabled button cannot take it.
    m_cerrar->setEnabled(true);
    m_cerrar->setFocus();
}

void VentanaProgreso::closeEvent(QCloseEvent* event) {
    if (Trabajando()) {
        cierreDuranteTrabajo();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void VentanaProgreso::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ui::showWindowHelp(m_ayuda);
        return;
    }
    // QDialog's own handler would reject the dialog on Escape.
    if (event->key() == Qt::Key_Escape && Trabajando())
        return;
    QDialog::keyPressEvent(event);
}

}  // namespace sa::storeadmin
