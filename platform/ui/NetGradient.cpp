/*
 * Paints a caption over a stepped horizontal gradient. The static bands function does the geometry
 * and colour arithmetic without touching widget state, and paintEvent fills one rectangle for each
 * band it returns. The setters store a value and call update, so painting happens later, from the
 * event loop, with whatever values are then current.
 */
#include "ui/NetGradient.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <cmath>

namespace sa::ui {
namespace {

// a * b / c rounded to the nearest, halves away from zero.
int mulDiv(int a, int b, int c) {
    // The product is taken in double, so a large width times the band index cannot overflow int.
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

}  // namespace

// The end colour is read from the palette once, here; a later palette change repaints the widget
// but leaves m_end as it was.
TNetGradient::TNetGradient(QWidget* parent)
    : QWidget(parent), m_begin(QColor(0x80, 0x80, 0x80)), m_end(palette().color(QPalette::Button)) {
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    resize(sizeHint());
}

std::vector<GradientBand> TNetGradient::bands(int width, const QColor& begin, const QColor& end,
                                              int count, TFillDirection direction) {
    const QColor from = direction == fdRightToLeft ? end : begin;
    const QColor to = direction == fdRightToLeft ? begin : end;
    const int n = qMax(1, count);  // no colours at all paints one band, not nothing
    std::vector<GradientBand> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        GradientBand band;
        // Neighbours compute their shared edge with the same formula, so there are no gaps or
        // overlaps: width 10 in 4 bands gives edges 0, 3, 5, 8, 10.
        band.left = mulDiv(i, width, n);
        band.right = mulDiv(i + 1, width, n);
        // A single band must skip the interpolation, which would divide by n - 1 = 0.
        if (n < 2) {
            band.color = from;
        } else {
            // Division truncates toward zero: with 3 bands, 0 to 255 gives 0, 127, 255, while 255
            // to 0 gives 255, 128, 0.
            band.color = QColor(from.red() + i * (to.red() - from.red()) / (n - 1),
                                from.green() + i * (to.green() - from.green()) / (n - 1),
                                from.blue() + i * (to.blue() - from.blue()) / (n - 1));
        }
        out.push_back(band);
    }
    return out;
}

void TNetGradient::paintEvent(QPaintEvent*) {
    // A new pixmap has undefined content; the bands span the full width and height, so no pixel is
    // left unpainted.
    QPixmap buffer(size());
    {
        QPainter p(&buffer);
        // With more colours than pixel columns some bands round to zero width and are skipped.
        for (const GradientBand& band : bands(width(), m_begin, m_end, m_colors, m_direction))
            if (band.right > band.left)
                p.fillRect(band.left, 0, band.right - band.left, height(), band.color);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, buffer);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(m_textLeft, m_textTop, qMax(0, width() - m_textLeft), height()),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_caption);
}

void TNetGradient::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        update();
}

void TNetGradient::setBeginColor(const QColor& color) {
    m_begin = color;
    update();
}

void TNetGradient::setEndColor(const QColor& color) {
    m_end = color;
    update();
}

void TNetGradient::setFillDirection(TFillDirection direction) {
    m_direction = direction;
    update();
}

void TNetGradient::setNumberOfColors(int count) {
    m_colors = qBound(0, count, 255);
    update();
}

void TNetGradient::setCaption(const QString& caption) {
    m_caption = caption;
    update();
}

void TNetGradient::setTextTop(int top) {
    m_textTop = top;
    update();
}

void TNetGradient::setTextLeft(int left) {
    m_textLeft = left;
    update();
}

void TNetGradient::setAutoSize(bool autoSize) {
    m_autoSize = autoSize;
    update();
}

}  // namespace sa::ui
