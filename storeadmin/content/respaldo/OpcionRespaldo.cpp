/*
 * Runs the backup's progress window from Inicia() through repeated Avance() calls to Termina(),
 * collecting failures in a hidden memo on the way. A stop request travels through m_detener:
 * avanza() processes events, a close arriving there sets the flag, and the same Avance() call then
 * returns false.
 */
#include "respaldo/OpcionRespaldo.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace sa::storeadmin {

TfrmOpcionRespaldo::TfrmOpcionRespaldo(QWidget* parent)
    : VentanaProgreso(QStringLiteral("frmOpcionRespaldo"),
                      QStringLiteral("Respaldando archivos..."), kAyudaRespaldo, parent) {
    m_detalles = new QGroupBox(QStringLiteral(" Detalles del respaldo de la tienda  "), this);
    m_memo = new QPlainTextEdit(m_detalles);
    m_memo->setReadOnly(true);
    auto* memo = new QVBoxLayout(m_detalles);
    memo->addWidget(m_memo);
    m_detalles->hide();
    capa()->addWidget(m_detalles, 1);
    // The group is hidden by now, so the height hint leaves it out.
    resize(420, sizeHint().height());
}

void TfrmOpcionRespaldo::Inicia() {
    m_detener = false;
    medidor()->show();
    empieza(QStringLiteral("Respaldando archivos..."));
}

bool TfrmOpcionRespaldo::Avance(const QString& miembro, int porcentaje) {
    avanza(miembro, porcentaje);
    return !m_detener;
}

void TfrmOpcionRespaldo::AgregaFalla(const QString& archivo) {
    m_fallas = true;
    m_memo->appendPlainText(QStringLiteral("Error: No se ha respaldado el archivo ") + archivo);
    m_memo->appendPlainText(QStringLiteral("Verifique que el archivo ") + archivo +
                            QStringLiteral(" no este actualmente en uso."));
}

void TfrmOpcionRespaldo::Termina() {
    medidor()->hide();
    acaba(QStringLiteral("La creación del respaldo ha finalizado."));
    if (m_fallas) {
        m_detalles->show();
        // 235 is a floor: a hint of 180 gives 235, one of 300 gives 300.
        resize(width(), std::max(235, sizeHint().height()));
    }
}

}  // namespace sa::storeadmin
