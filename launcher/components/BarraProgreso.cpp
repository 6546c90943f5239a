/*
 * Draws a horizontal bar whose left part is filled in proportion to a percentage. Setters store
 * one value and ask Qt for a repaint; the paint event then hands its rectangle to paintInto, which
 * reads that stored state without changing it. The background goes down first and the filled part
 * over it, each from a picture if one is set, otherwise from a colour and pattern. Fitting a
 * picture rests on two roundings of the percentage: down for the bar's pixels, up for the
 * picture's columns.
 */
#include "components/BarraProgreso.h"

#include <QPaintEvent>
#include <QPainter>

namespace sa::launcher {
namespace {

// Rounds the quotient up, for a not negative and b above zero: 80 over 32 gives (80 + 31) / 32 =
// 3.
int ceilDiv(long long a, long long b) {
    return static_cast<int>((a + b - 1) / b);
}

}  // namespace

TBarraProgreso::TBarraProgreso(QWidget* parent) : QWidget(parent) {
    resize(80, 20);
}

// The result is one past the last filled pixel: left 10, width 200 and posicion 50 give 110. The
// division drops fractions, so 1% of an 80 pixel clip fills nothing.
int TBarraProgreso::filledRight(const QRect& clip, int posicion) {
    return clip.left() + clip.width() * posicion / 100;
}

// The product is formed in 64 bits so that a wide picture cannot overflow it. Rounding up keeps at
// least one column for any posicion above 0: 1% of 30 columns gives 1.
int TBarraProgreso::slidWidth(int pictureWidth, int posicion) {
    return ceilDiv(static_cast<long long>(pictureWidth) * posicion, 100);
}

QPixmap TBarraProgreso::tiled(const QPixmap& picture, QSize size) {
    QPixmap out(size);
    // A new pixmap's contents are uninitialised, so it is cleared before the tiles go on;
    // see-through tiles then show what lies beneath.
    out.fill(Qt::transparent);
    // A null picture has width 0 and would make the column count divide by zero.
    if (picture.isNull() || size.isEmpty())
        return out;
    QPainter p(&out);
    // Rounding up covers the whole area: 32x16 tiles on 80x20 need 3 columns and 2 rows, and the
    // surplus is cut at the pixmap's edge.
    const int columns = ceilDiv(size.width(), picture.width());
    const int rows = ceilDiv(size.height(), picture.height());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            p.drawPixmap(c * picture.width(), r * picture.height(), picture);
    return out;
}

void TBarraProgreso::paintInto(QPainter& painter, const QRect& clip) const {
    painter.setPen(Qt::NoPen);
    // Background.
    if (!m_pictureFondo.isNull()) {
        switch (m_pintadoFondo) {
            case pfdNormal:
                painter.drawPixmap(0, 0, m_pictureFondo);
                break;
            case pfdEstirado:
                painter.drawPixmap(clip, m_pictureFondo);
                break;
            case pfdMosaico:
                painter.drawPixmap(clip.topLeft(), tiled(m_pictureFondo, clip.size()));
                break;
        }
    } else {
        painter.fillRect(clip, QBrush(m_colorFondo, m_patronFondo));
    }
    // Filled part.
    QRect filled = clip;
    // QRect's right edge is inclusive, hence the minus one. At posicion 0 the width becomes 0 and
    // painting stops below.
    filled.setRight(filledRight(clip, m_posicion) - 1);
    if (filled.width() <= 0)
        return;
    if (m_pictureFrente.isNull()) {
        painter.fillRect(filled, QBrush(m_colorFrente, m_patronFrente));
        return;
    }
    const QPixmap& pic = m_pictureFrente;
    const int slid = slidWidth(pic.width(), m_posicion);
    switch (m_pintadoFrente) {
        case pfrNormal:
            painter.drawPixmap(QPoint(0, 0), pic, QRect(0, 0, filled.width(), pic.height()));
            break;
        case pfrEstiradoAlFondo:
            // Stretches only the picture's first columns, so the scale stays that of the full bar:
            // at 25%, 50 of 200 columns go onto 20 of 80 pixels.
            painter.drawPixmap(filled, pic, QRect(0, 0, slid, pic.height()));
            break;
        case pfrEstiradoAPosicion:
            // The whole picture is squeezed into the filled part, so its scale changes with the
            // position.
            painter.drawPixmap(filled, pic);
            break;
        case pfrMosaico:
            painter.drawPixmap(QPoint(0, 0), tiled(pic, filled.size()));
            break;
        case pfrNormalDeslizado:
            // The picture's last `slid` columns at the left edge: it slides in from the left.
            painter.drawPixmap(QPoint(0, 0), pic, QRect(pic.width() - slid, 0, slid, pic.height()));
            break;
        case pfrEstiradoDeslizado:
            // Takes the last columns, as the mode above does, but stretches them: at 25% of a 200
            // column picture, columns 150 to 199.
            painter.drawPixmap(filled, pic, QRect(pic.width() - slid, 0, slid, pic.height()));
            break;
    }
}

void TBarraProgreso::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    paintInto(painter, event->rect());
}

// update() only schedules a paint event, so several setters called in a row normally cost one
// repaint.
void TBarraProgreso::setPosicion(int posicion) {
    if (posicion >= 0 && posicion <= 100)
        m_posicion = posicion;
    update();
}

void TBarraProgreso::setColorFondo(const QColor& color) {
    m_colorFondo = color;
    update();
}

void TBarraProgreso::setColorFrente(const QColor& color) {
    m_colorFrente = color;
    update();
}

void TBarraProgreso::setPatronDibFondo(Qt::BrushStyle patron) {
    m_patronFondo = patron;
    update();
}

void TBarraProgreso::setPatronDibFrente(Qt::BrushStyle patron) {
    m_patronFrente = patron;
    update();
}

void TBarraProgreso::setPictureFondo(const QPixmap& picture) {
    // Because null is refused, a picture once set can be replaced but not removed, and the colour
    // and pattern stay unused from then on.
    if (picture.isNull())
        return;
    m_pictureFondo = picture.copy();
    update();
}

void TBarraProgreso::setPictureFrente(const QPixmap& picture) {
    if (picture.isNull())
        return;
    m_pictureFrente = picture.copy();
    update();
}

void TBarraProgreso::setPintadoImgFondo(TipoPintadoImgFondo modo) {
    m_pintadoFondo = modo;
    update();
}

void TBarraProgreso::setPintadoImgFrente(TipoPintadoImgFrente modo) {
    m_pintadoFrente = modo;
    update();
}

void TBarraProgreso::setShow_Hint(bool show) {
    m_showHint = show;
    // With this attribute Qt shows the tooltip even while the window is inactive; the tooltip's
    // text is set elsewhere.
    setAttribute(Qt::WA_AlwaysShowToolTips, show);
    update();
}

}  // namespace sa::launcher
