/*
 * Draws the synchronizer's icon with QPainter, so no image files are needed. Both public functions
 * go through one helper that paints the same picture at four pixel sizes for a given angle. The
 * still icon uses angle 0, and the animation collects one icon per step of a full turn.
 */
#include "sincronizador/IconosSincronizador.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace sa::erpsync {

namespace {

constexpr int kCuadros = 8;

// A disc with two arrows chasing each other round it, turned by `angulo` degrees.
QPixmap dibuja(double angulo, int lado) {
    QPixmap p(lado, lado);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates are in a 32-unit square whatever `lado` is: at 48 pixels one unit
    // covers 1.5.
    g.scale(lado / 32.0, lado / 32.0);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0x1f, 0x5f, 0xa8));
    g.drawEllipse(QRectF(1, 1, 30, 30));
    // The origin moves to the disc's centre first, so that both rotations turn the arrows about
    // it.
    g.translate(16, 16);
    g.rotate(angulo);
    QPen trazo(Qt::white, 3.2, Qt::SolidLine, Qt::FlatCap);
    for (int mitad = 0; mitad < 2; ++mitad) {
        g.setPen(trazo);
        g.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree: start 20, span 130, hence the end at
        // 150.
        g.drawArc(QRectF(-9, -9, 18, 18), 20 * 16, 130 * 16);
        // The arrow head at the arc's end (150 degrees, counter-clockwise from 3 o'clock).
        g.setPen(Qt::NoPen);
        g.setBrush(Qt::white);
        QPainterPath punta;
        punta.moveTo(-12.6, -4.8);
        punta.lineTo(-4.2, -6.0);
        punta.lineTo(-9.5, 1.2);
        punta.closeSubpath();
        g.drawPath(punta);
        g.rotate(180);
    }
    return p;
}

QIcon icono(double angulo) {
    QIcon i;
    for (int lado : {16, 22, 32, 48})
        i.addPixmap(dibuja(angulo, lado));
    return i;
}

}  // namespace

QIcon iconoSincronizador() {
    return icono(0);
}

QList<QIcon> cuadrosSincronizador() {
    QList<QIcon> cuadros;
    // Eight frames give steps of 45 degrees: 0, 45, up to 315.
    for (int n = 0; n < kCuadros; ++n)
        cuadros << icono(n * 360.0 / kCuadros);
    return cuadros;
}

}  // namespace sa::erpsync
