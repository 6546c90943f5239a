#include "respaldo/OpcionRespaldo.h"

#include "ui/Help.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace sa::storeadmin {

TfrmOpcionRespaldo::TfrmOpcionRespaldo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmOpcionRespaldo"));
    setWindowTitle(QStringLiteral("Respaldando archivos..."));
    m_medidor = new QProgressBar(this);
    m_medidor->setRange(0, 100);
    m_mensaje = new QLabel(this);
    m_mensaje->setMinimumWidth(380);
    m_mensaje->setTextFormat(Qt::PlainText);
    m_cerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    m_detalles = new QGroupBox(QStringLiteral(" Detalles del respaldo de la tienda  "), this);
    m_memo = new QPlainTextEdit(m_detalles);
    m_memo->setReadOnly(true);
    auto* memo = new QVBoxLayout(m_detalles);
    memo->addWidget(m_memo);
    m_detalles->hide();

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(m_cerrar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_medidor);
    layout->addWidget(m_mensaje);
    layout->addLayout(botones);
    layout->addWidget(m_detalles, 1);
    connect(m_cerrar, &QPushButton::clicked, this, &QDialog::accept);
    resize(420, sizeHint().height());
}

void TfrmOpcionRespaldo::Inicia() {
    m_trabajando = true;
    m_detener = false;
    m_medidor->setValue(0);
    m_medidor->show();
    m_mensaje->setText(QStringLiteral("Respaldando archivos..."));
    m_cerrar->setEnabled(false);
    QCoreApplication::processEvents();
}

bool TfrmOpcionRespaldo::Avance(const QString& miembro, int porcentaje) {
    if (!miembro.isEmpty())
        m_mensaje->setText(miembro);
    m_medidor->setValue(porcentaje);
    QCoreApplication::processEvents();
    return !m_detener;
}

void TfrmOpcionRespaldo::AgregaFalla(const QString& archivo) {
    m_fallas = true;
    m_memo->appendPlainText(QStringLiteral("Error: No se ha respaldado el archivo ") + archivo);
    m_memo->appendPlainText(QStringLiteral("Verifique que el archivo ") + archivo +
                            QStringLiteral(" no este actualmente en uso."));
}

void TfrmOpcionRespaldo::Termina() {
    m_trabajando = false;
    m_medidor->hide();
    m_mensaje->setText(QStringLiteral("La creación del respaldo ha finalizado."));
    m_cerrar->setEnabled(true);
    m_cerrar->setFocus();
    if (m_fallas) {
        m_detalles->show();
        resize(width(), std::max(235, sizeHint().height()));
    }
}

void TfrmOpcionRespaldo::closeEvent(QCloseEvent* event) {
    if (m_trabajando) {
        m_detener = true;  // the work stops at its next step and closes the window
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmOpcionRespaldo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ui::showWindowHelp(kAyudaRespaldo);
        return;
    }
    if (event->key() == Qt::Key_Escape && m_trabajando)
        return;
    QDialog::keyPressEvent(event);
}

}  // namespace sa::storeadmin
