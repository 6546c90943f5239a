/*
 * Paints a globe with QPainter on a transparent 32 by 32 pixmap; the still icon varies only its
 * colour, and each animation frame lays an arc over a newly drawn globe.
 */
#include "transmisor/IconosWebSync.h"

#include <QPainter>
#include <QPixmap>

namespace sa::websync {
namespace {

QPixmap globo(const QColor& color) {
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(color.darker(160), 2));
    g.setBrush(color);
    g.drawEllipse(QRectF(3, 3, 26, 26));
    g.setBrush(Qt::NoBrush);
    g.drawEllipse(QRectF(10, 3, 12, 26));
    g.drawLine(QPointF(3, 16), QPointF(29, 16));
    return p;
}

}  // namespace

QIcon iconoWebSync(bool enLinea) {
    return QIcon(globo(enLinea ? QColor(70, 170, 90) : QColor(160, 160, 160)));
}

QList<QIcon> cuadrosWebSync() {
    QList<QIcon> cuadros;
    for (int i = 0; i < 8; ++i) {
        QPixmap p = globo(QColor(70, 140, 200));
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(QColor(230, 120, 20), 3));
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock:
        // frame 2 starts at 2 * 45 * 16 = 1440, or 90 degrees.
        g.drawArc(QRectF(1, 1, 30, 30), i * 45 * 16, 100 * 16);
        cuadros << QIcon(p);
    }
    return cuadros;
}

}  // namespace sa::websync
