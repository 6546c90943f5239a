/*
 * Styles the label as a link and, on a left click, runs the optional handler and then opens the
 * caption.
 */
#include "empresaerp/UrlLabel.h"

#include "ui/DesktopOpener.h"

#include <QMouseEvent>

namespace sa::storeadmin {

TUrlLabel::TUrlLabel(const QString& texto, QWidget* parent) : QLabel(texto, parent) {
    QFont letra = font();
    letra.setUnderline(true);
    setFont(letra);
    QPalette colores = palette();
    colores.setColor(QPalette::WindowText, Qt::blue);
    setPalette(colores);
    setCursor(Qt::PointingHandCursor);
}

void TUrlLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A press that is dragged off the label and released outside does nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (m_alHacerClic)
        m_alHacerClic();
    // The caption is read after the handler, so a text the handler sets is the one opened.
    if (m_abridor)
        m_abridor(text());
    else
        ui::showDocument(text());
}

}  // namespace sa::storeadmin
