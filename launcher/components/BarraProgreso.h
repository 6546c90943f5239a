#pragma once
// TBarraProgreso: a progress bar in percent.
//
// The background and the filled part are each drawn from a colour and a brush
// pattern, or from a picture fitted by one of several modes. The filled part is the
// clipping rectangle cut at width * Posicion / 100. Both patterns start clear, so a
// new bar shows nothing filled until a solid pattern or a picture is set. Posicion
// outside 0..100 is ignored (the bar still repaints). The bar owns copies of its two
// pictures.

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace sa::launcher {

class TBarraProgreso : public QWidget {
    Q_OBJECT
public:
    enum TipoPintadoImgFondo { pfdNormal, pfdEstirado, pfdMosaico };
    Q_ENUM(TipoPintadoImgFondo)
    enum TipoPintadoImgFrente {
        pfrNormal,
        pfrEstiradoAlFondo,
        pfrEstiradoAPosicion,
        pfrMosaico,
        pfrNormalDeslizado,
        pfrEstiradoDeslizado
    };
    Q_ENUM(TipoPintadoImgFrente)

    explicit TBarraProgreso(QWidget* parent = nullptr);

    int Posicion() const { return m_posicion; }
    void setPosicion(int posicion);
    QColor ColorFondo() const { return m_colorFondo; }
    void setColorFondo(const QColor& color);
    QColor ColorFrente() const { return m_colorFrente; }
    void setColorFrente(const QColor& color);
    Qt::BrushStyle PatronDibFondo() const { return m_patronFondo; }
    void setPatronDibFondo(Qt::BrushStyle patron);
    Qt::BrushStyle PatronDibFrente() const { return m_patronFrente; }
    void setPatronDibFrente(Qt::BrushStyle patron);
    const QPixmap& PictureFondo() const { return m_pictureFondo; }
    // Copies the picture; a null picture is ignored.
    void setPictureFondo(const QPixmap& picture);
    const QPixmap& PictureFrente() const { return m_pictureFrente; }
    void setPictureFrente(const QPixmap& picture);
    TipoPintadoImgFondo PintadoImgFondo() const { return m_pintadoFondo; }
    void setPintadoImgFondo(TipoPintadoImgFondo modo);
    TipoPintadoImgFrente PintadoImgFrente() const { return m_pintadoFrente; }
    void setPintadoImgFrente(TipoPintadoImgFrente modo);
    bool Show_Hint() const { return m_showHint; }
    void setShow_Hint(bool show);

    QSize sizeHint() const override { return {80, 20}; }

    // The right edge of the filled part of a clipping rectangle.
    static int filledRight(const QRect& clip, int posicion);
    // The picture's width * posicion / 100, rounded up.
    static int slidWidth(int pictureWidth, int posicion);
    // Paints the bar into `clip` (the drawing behind paintEvent).
    void paintInto(QPainter& painter, const QRect& clip) const;

private:
    static QPixmap tiled(const QPixmap& picture, QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_posicion = 50;
    QColor m_colorFondo = QColor(255, 255, 255);
    QColor m_colorFrente = QColor(0, 0, 255);
    Qt::BrushStyle m_patronFondo = Qt::NoBrush;
    Qt::BrushStyle m_patronFrente = Qt::NoBrush;
    QPixmap m_pictureFondo;
    QPixmap m_pictureFrente;
    TipoPintadoImgFondo m_pintadoFondo = pfdNormal;
    TipoPintadoImgFrente m_pintadoFrente = pfrNormal;
    bool m_showHint = false;
};

}  // namespace sa::launcher
