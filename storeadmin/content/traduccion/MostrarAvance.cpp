/*
 * Shows a copy's status and percentage in a small window that repaints only when Muestra is
 * called.
 */
#include "traduccion/MostrarAvance.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace sa::storeadmin {

TMostrarAvance::TMostrarAvance(const QString& titulo, QWidget* parent) : QDialog(parent) {
    setWindowTitle(titulo);
    setModal(false);
    auto* capa = new QVBoxLayout(this);
    m_estado = new QLabel(this);
    m_estado->setObjectName(QStringLiteral("Label1"));
    m_estado->setMinimumSize(233, 20);
    m_barra = new QProgressBar(this);
    m_barra->setObjectName(QStringLiteral("ProgressBar1"));
    m_barra->setRange(0, 100);
    m_barra->setValue(0);
    capa->addWidget(m_estado);
    capa->addWidget(m_barra);
    // The window follows its contents' size hint, so a longer status text widens it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TMostrarAvance::Muestra(const QString& estado, int porciento) {
    m_estado->setText(estado);
    m_barra->setValue(porciento);
    // Lets the window repaint while the copy keeps this thread busy; clicks and keys stay queued,
    // so they cannot start anything in mid-copy.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace sa::storeadmin
