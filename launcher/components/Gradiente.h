#pragma once
// TGradiente: a control filled with a colour gradient in one of six shapes.
//
// The gradient is a list of bands (stripes, nested ellipses or rectangles, diagonal
// quadrilaterals), each filled with the colour of one step n from 0 to 255 between
// the "from" and the "to" colour: per channel, from + direction * MulDiv(n, |to -
// from|, 255). The 256-step shapes (vertical, horizontal, the two diagonals) paint
// 256 bands whatever the size, so a small control has many empty ones; the radial and
// depth shapes paint 128. With Efecto3D the colours run there and back: the first
// half of the bands goes from start to end colour at double speed, the second half
// with the two colours swapped. `bands` works the list out without painting, so that
// the geometry and the colours are tested without a window.
//
// Painting off-screen (DibujarEnCanvas false) keeps the picture of the last size and
// reuses it while the size stays the same.

#include <QColor>
#include <QPixmap>
#include <QPolygon>
#include <QWidget>
#include <vector>

namespace sa::launcher {

class TGradiente : public QWidget {
    Q_OBJECT
public:
    enum TDireccion { dVertical, dHorizontal, dRadial, dProfundidad, dSupIzqInfDer, dSupDerInfIzq };
    Q_ENUM(TDireccion)

    // One band: a filled polygon (rectangles and quadrilaterals) or ellipse.
    struct Band {
        enum class Shape { Polygon, Ellipse };
        Shape shape = Shape::Polygon;
        QPolygon polygon;  // corners, for Polygon
        QRect rect;  // from the top-left to (not including) the bottom-right corner, for Ellipse
        QColor color;
    };

    explicit TGradiente(QWidget* parent = nullptr);

    TDireccion Direccion() const { return m_direccion; }
    void setDireccion(TDireccion direccion);
    QColor ColorDesde() const { return m_desde; }
    void setColorDesde(const QColor& color);
    QColor ColorHasta() const { return m_hasta; }
    void setColorHasta(const QColor& color);
    bool DibujarEnCanvas() const { return m_enCanvas; }
    void setDibujarEnCanvas(bool enCanvas);
    bool InvertirColores() const { return m_invertir; }
    // Every assignment swaps the start and end colours.
    void setInvertirColores(bool invertir);
    bool Efecto3D() const { return m_efecto3D; }
    void setEfecto3D(bool efecto);

    QSize sizeHint() const override { return {100, 100}; }

    // Windows' MulDiv: a * b / c rounded to the nearest, halves away from zero.
    static int mulDiv(int a, int b, int c);
    // The colour of step n (0..255) from `from` to `to`.
    static QColor stepColor(const QColor& from, const QColor& to, int n);
    // The bands that paint a w x h area.
    static std::vector<Band> bands(int w, int h, int direccion, const QColor& desde,
                                   const QColor& hasta, bool efecto3D);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintBands(QPainter& painter) const;

    TDireccion m_direccion = dVertical;
    QColor m_desde = QColor(0, 0, 255);
    QColor m_hasta = QColor(0, 0, 0);
    bool m_enCanvas = true;
    bool m_invertir = false;
    bool m_efecto3D = false;
    QPixmap m_bitmap;
    QSize m_lastSize;
};

}  // namespace sa::launcher
