/*
 * Paints a widget with a gradient by turning its settings into a list of coloured shapes and
 * filling them in list order. paintEvent reaches bands through paintBands, either directly on the
 * widget or on a kept pixmap, and bands takes its colours from stepColor and its coordinates from
 * mulDiv. The setters for direction, colours and effect drop the pixmap so that the next
 * off-screen paint rebuilds it; a change of size is noticed in paintEvent itself.
 */
#include "components/Gradiente.h"

#include <QPainter>
#include <cmath>
#include <cstdlib>

namespace sa::launcher {

TGradiente::TGradiente(QWidget* parent) : QWidget(parent) {
    resize(100, 100);
}

int TGradiente::mulDiv(int a, int b, int c) {
    // Division by zero answers -1 instead of trapping.
    if (c == 0)
        return -1;
    // The product is taken in 64 bits, since two ints can overflow 32. Rounding works on
    // magnitudes and the sign is put back last: mulDiv(-3, 1, 2) has magnitude (3 + 1) / 2 = 2 and
    // gives -2.
    const long long product = static_cast<long long>(a) * b;
    const long long half = std::llabs(static_cast<long long>(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    const long long magnitude =
        (std::llabs(product) + half) / std::llabs(static_cast<long long>(c));
    return static_cast<int>(negative ? -magnitude : magnitude);
}

QColor TGradiente::stepColor(const QColor& from, const QColor& to, int n) {
    const auto channel = [n](int f, int t) {
        const int direction = t >= f ? 1 : -1;
        // From 100 to 200 at n = 128 the offset is 12800 / 255, rounded to 50, so the channel is
        // 150. At n = 255 it lands exactly on the target; a larger n would overshoot it.
        return f + direction * mulDiv(n, std::abs(t - f), 255);
    };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

std::vector<TGradiente::Band> TGradiente::bands(int w, int h, int direccion, const QColor& desde,
                                                const QColor& hasta, bool efecto3D) {
    // These two shapes shrink from both sides at once, so the edges i and 256 - i meet at i = 128
    // and the list stops there.
    const bool half = direccion == dRadial || direccion == dProfundidad;
    const int count = half ? 128 : 256;
    std::vector<Band> out;
    out.reserve(count);
    // The colour of band i, with the there-and-back effect when asked.
    const auto colorOf = [&](int i) {
        if (!efecto3D) {
            // With i up to 127, the radial shape ends at n = 190 and never reaches the full end
            // colour, while depth ends at 254.
            const int n = direccion == dRadial        ? static_cast<int>(1.5 * i)
                          : direccion == dProfundidad ? 2 * i
                                                      : i;
            return stepColor(desde, hasta, n);
        }
        // The first 64 bands take n from 0 to 252, then the swapped colours start again from 0, so
        // the full end colour appears at i = 64.
        if (half)
            return i < 64 ? stepColor(desde, hasta, 4 * i) : stepColor(hasta, desde, 4 * (i - 64));
        return i < 128 ? stepColor(desde, hasta, 2 * i) : stepColor(hasta, desde, 2 * i - 256);
    };
    const auto rectangle = [](int x1, int y1, int x2, int y2) {
        return QPolygon({QPoint(x1, y1), QPoint(x2, y1), QPoint(x2, y2), QPoint(x1, y2)});
    };
    for (int i = 0; i < count; ++i) {
        Band band;
        band.color = colorOf(i);
        switch (direccion) {
            case dHorizontal:
                // The right edge of band i is computed exactly as the left edge of band i + 1, so
                // rounding can leave a band empty but no gap between two bands.
                band.polygon = rectangle(mulDiv(i, w, 256), 0, mulDiv(i + 1, w, 256), h);
                break;
            case dRadial: {
                const int r =
                    static_cast<int>(std::sqrt(double((w / 2) * (w / 2) + (h / 2) * (h / 2))));
                // dx and dy widen the outermost ellipse to a circle about as wide as the widget's
                // diagonal. For 100 x 100, r is 70 and dx is 20, so the first ellipse spans -20 to
                // 119 and the last 30 to 69, which leaves a disc of the last colour in the middle.
                const int dx = std::abs((2 * r - w) / 2);
                const int dy = std::abs((2 * r - h) / 2);
                band.shape = Band::Shape::Ellipse;
                // QRect built from two points includes the second one, hence the -1 on the right
                // and bottom.
                band.rect = QRect(
                    QPoint(mulDiv(i, w, 256) - dx, mulDiv(i, h, 256) - dy),
                    QPoint(mulDiv(256 - i, w, 256) + dx - 1, mulDiv(256 - i, h, 256) + dy - 1));
                break;
            }
            case dProfundidad:
                band.polygon = rectangle(mulDiv(i, w, 256), mulDiv(i, h, 256),
                                         mulDiv(256 - i, w, 256), mulDiv(256 - i, h, 256));
                break;
            case dSupIzqInfDer:
            case dSupDerInfIzq: {
                // The slanted edges run to twice the width and height because the line from (0,
                // 2h) to (2w, 0) is the one that passes through the far corner (w, h). At i = 128
                // the edge is the widget's other diagonal; the parts beyond the widget are
                // clipped.
                const int x0 = mulDiv(i, 2 * w, 256);
                const int x1 = mulDiv(i + 1, 2 * w, 256);
                const int y0 = mulDiv(i, 2 * h, 256);
                const int y1 = mulDiv(i + 1, 2 * h, 256);
                if (direccion == dSupIzqInfDer)
                    band.polygon =
                        QPolygon({QPoint(0, y0), QPoint(0, y1), QPoint(x1, 0), QPoint(x0, 0)});
                else
                    band.polygon = QPolygon(
                        {QPoint(w, y0), QPoint(w, y1), QPoint(w - x1, 0), QPoint(w - x0, 0)});
                break;
            }
            case dVertical:
            default:  // a value outside the list paints as vertical
                band.polygon = rectangle(0, mulDiv(i, h, 256), w, mulDiv(i + 1, h, 256));
                break;
        }
        out.push_back(std::move(band));
    }
    return out;
}

void TGradiente::paintBands(QPainter& painter) const {
    // A pen would outline each band and spill over its neighbours.
    painter.setPen(Qt::NoPen);
    // Order matters: radial and depth bands are nested, outermost first, and each covers the
    // middle of the one before.
    for (const Band& band : bands(width(), height(), m_direccion, m_desde, m_hasta, m_efecto3D)) {
        painter.setBrush(band.color);
        if (band.shape == Band::Shape::Ellipse)
            painter.drawEllipse(band.rect);
        else
            painter.drawPolygon(band.polygon);
    }
}

void TGradiente::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_enCanvas) {
        paintBands(painter);
        return;
    }
    if (m_bitmap.isNull() || m_lastSize != size()) {
        m_lastSize = size();
        m_bitmap = QPixmap(size());
        // A new pixmap has undefined content, so it is cleared before the bands are drawn over it.
        m_bitmap.fill(Qt::transparent);
        QPainter off(&m_bitmap);
        paintBands(off);
    }
    painter.drawPixmap(0, 0, m_bitmap);
}

void TGradiente::setDireccion(TDireccion direccion) {
    m_direccion = direccion;
    // A null pixmap is the mark that paintEvent must draw the bands again.
    m_bitmap = QPixmap();
    update();
}

void TGradiente::setColorDesde(const QColor& color) {
    // QColor equality also compares the colour model, so both sides are brought to RGB first.
    const QColor rgb = color.toRgb();
    if (rgb == m_desde)
        return;
    m_desde = rgb;
    m_bitmap = QPixmap();
    update();
}

void TGradiente::setColorHasta(const QColor& color) {
    const QColor rgb = color.toRgb();
    if (rgb == m_hasta)
        return;
    m_hasta = rgb;
    m_bitmap = QPixmap();
    update();
}

void TGradiente::setDibujarEnCanvas(bool enCanvas) {
    // The pixmap can stay, because the other setters drop it even while painting goes straight to
    // the widget.
    m_enCanvas = enCanvas;
    update();
}

void TGradiente::setInvertirColores(bool invertir) {
    m_invertir = invertir;
    // The swap alone changes the picture; m_invertir is just stored for the getter. Setting the
    // same value twice therefore restores the colours.
    std::swap(m_desde, m_hasta);
    m_bitmap = QPixmap();
    update();
}

void TGradiente::setEfecto3D(bool efecto) {
    m_efecto3D = efecto;
    m_bitmap = QPixmap();
    update();
}

}  // namespace sa::launcher
