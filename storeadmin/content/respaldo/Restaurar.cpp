#include "respaldo/Restaurar.h"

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

TfrmRestaurar::TfrmRestaurar(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRestaurar"));
    setWindowTitle(QStringLiteral("Restaurando archivos..."));
    m_medidor = new QProgressBar(this);
    m_medidor->setRange(0, 100);
    m_mensaje = new QLabel(this);
    m_mensaje->setMinimumWidth(380);
    m_mensaje->setTextFormat(Qt::PlainText);
    m_cerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    m_cerrar->setEnabled(false);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(m_cerrar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_medidor);
    layout->addWidget(m_mensaje);
    layout->addLayout(botones);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_cerrar, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmRestaurar::Inicia(const QString& mensaje) {
    m_medidor->setValue(0);
    m_mensaje->setText(mensaje);
    m_cerrar->setEnabled(false);
    QCoreApplication::processEvents();
}

void TfrmRestaurar::Avance(const QString& miembro, int porcentaje) {
    if (!miembro.isEmpty())
        m_mensaje->setText(miembro);
    m_medidor->setValue(porcentaje);
    QCoreApplication::processEvents();
}

void TfrmRestaurar::Termina(const QString& mensaje) {
    m_mensaje->setText(mensaje);
    m_cerrar->setEnabled(true);
    m_cerrar->setFocus();
    raise();
    activateWindow();
}

void TfrmRestaurar::closeEvent(QCloseEvent* event) {
    if (!m_cerrar->isEnabled()) {
        event->ignore();  // the extraction runs to its end
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmRestaurar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ui::showWindowHelp(kAyudaRestaurar);
        return;
    }
    if (event->key() == Qt::Key_Escape && !m_cerrar->isEnabled())
        return;
    QDialog::keyPressEvent(event);
}

}  // namespace sa::storeadmin
