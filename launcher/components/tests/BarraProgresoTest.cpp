// The progress bar's filled part, its fitting of pictures and its defaults, painted
// offscreen.
#include "components/BarraProgreso.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using sa::launcher::TBarraProgreso;

namespace {

// A picture whose column x has the colour (x * 20, 0, 0).
QPixmap columns(int width, int height) {
    // Keep pictures at most 13 columns wide: column 13 would need a red of 260, beyond the
    // channel's 255.
    QImage image(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            image.setPixelColor(x, y, QColor(x * 20, 0, 0));
    return QPixmap::fromImage(image);
}

QImage paint(const TBarraProgreso& bar) {
    QImage image(bar.size(), QImage::Format_RGB32);
    // Green marks what the bar leaves unpainted, so a test can tell an untouched pixel from a
    // painted one.
    image.fill(Qt::green);
    QPainter painter(&image);
    bar.paintInto(painter, QRect(QPoint(0, 0), bar.size()));
    return image;
}

}  // namespace

TEST(BarraProgreso, ANewBarShowsNothingFilledUntilAPatternIsSolid) {
    TBarraProgreso bar;
    EXPECT_EQ(bar.size(), QSize(80, 20));
    EXPECT_EQ(bar.Posicion(), 50);
    EXPECT_EQ(bar.PatronDibFondo(), Qt::NoBrush);
    QImage image = paint(bar);
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(70, 10), QColor(Qt::green));

    bar.setPatronDibFrente(Qt::SolidPattern);
    bar.setPatronDibFondo(Qt::SolidPattern);
    image = paint(bar);
    // Position 50 of 80 pixels fills columns 0 to 39, so 39 and 40 are the two sides of the
    // border.
    EXPECT_EQ(image.pixelColor(39, 10), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(40, 10), QColor(255, 255, 255));
}

TEST(BarraProgreso, APositionOutsideZeroToHundredIsIgnored) {
    TBarraProgreso bar;
    // Both rejected values must leave the initial 50, while the limits 100 and 0 themselves are
    // accepted.
    bar.setPosicion(150);
    EXPECT_EQ(bar.Posicion(), 50);
    bar.setPosicion(-1);
    EXPECT_EQ(bar.Posicion(), 50);
    bar.setPosicion(100);
    EXPECT_EQ(bar.Posicion(), 100);
    bar.setPosicion(0);
    EXPECT_EQ(bar.Posicion(), 0);
}

TEST(BarraProgreso, FilledWidthAndSlidWidth) {
    EXPECT_EQ(TBarraProgreso::filledRight(QRect(0, 0, 80, 20), 50), 40);
    // The two helpers round differently: the filled edge is cut down, the slid width goes to the
    // nearest.
    EXPECT_EQ(TBarraProgreso::filledRight(QRect(0, 0, 80, 20), 33), 26);  // 26.4 cut
    EXPECT_EQ(TBarraProgreso::slidWidth(30, 50), 15);
    EXPECT_EQ(TBarraProgreso::slidWidth(33, 50), 17);  // 16.5 rounded up
    EXPECT_EQ(TBarraProgreso::slidWidth(10, 0), 0);
}

TEST(BarraProgreso, PicturesAreFittedByTheirModes) {
    TBarraProgreso bar;
    bar.resize(10, 4);
    bar.setPictureFrente(columns(10, 4));
    bar.setPosicion(50);

    bar.setPintadoImgFrente(TBarraProgreso::pfrNormal);
    QImage image = paint(bar);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 0));
    // Half of ten columns is filled, so column 4 is the last one painted, with red 4 * 20 = 80.
    EXPECT_EQ(image.pixelColor(4, 0), QColor(80, 0, 0));
    EXPECT_EQ(image.pixelColor(5, 0), QColor(Qt::green)) << "cut at the filled width";

    // The picture's last five columns slide in from the left.
    bar.setPintadoImgFrente(TBarraProgreso::pfrNormalDeslizado);
    image = paint(bar);
    // Column 0 now shows picture column 5 (5 * 20 = 100) and column 4 shows picture column 9
    // (180).
    EXPECT_EQ(image.pixelColor(0, 0), QColor(100, 0, 0));
    EXPECT_EQ(image.pixelColor(4, 0), QColor(180, 0, 0));

    bar.setPintadoImgFrente(TBarraProgreso::pfrMosaico);
    bar.setPictureFrente(columns(2, 4));
    image = paint(bar);
    // The two-column tile starts again at column 2, so columns 2 and 3 repeat its colours 0 and
    // 20.
    EXPECT_EQ(image.pixelColor(2, 0), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(3, 0), QColor(20, 0, 0));

    bar.setPictureFrente(QPixmap());  // assigning nothing is ignored
    EXPECT_FALSE(bar.PictureFrente().isNull());
}

TEST(BarraProgreso, ABackgroundPictureIsStretchedOrTiled) {
    TBarraProgreso bar;
    bar.resize(8, 4);
    // At position 0 nothing is filled, which leaves the whole width to the background.
    bar.setPosicion(0);
    bar.setPictureFondo(columns(2, 4));
    bar.setPintadoImgFondo(TBarraProgreso::pfdMosaico);
    QImage image = paint(bar);
    EXPECT_EQ(image.pixelColor(6, 0), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(7, 0), QColor(20, 0, 0));

    bar.setPintadoImgFondo(TBarraProgreso::pfdNormal);
    image = paint(bar);
    EXPECT_EQ(image.pixelColor(1, 0), QColor(20, 0, 0));
    // In this mode the two-column picture is drawn once at its own size, so column 5 keeps the
    // green.
    EXPECT_EQ(image.pixelColor(5, 0), QColor(Qt::green));
}

TEST(BarraProgreso, TheWidgetPaintsOffscreen) {
    TBarraProgreso bar;
    bar.setPatronDibFrente(Qt::SolidPattern);
    bar.setPosicion(25);
    const QImage image = bar.grab().toImage();
    // A quarter of the default 80 pixels is 20 columns: column 5 is inside the filled part and
    // column 60 well outside. The background pattern is still NoBrush, so the second check asks
    // only that the fill colour is absent there.
    EXPECT_EQ(image.pixelColor(5, 5), QColor(0, 0, 255));
    EXPECT_NE(image.pixelColor(60, 5), QColor(0, 0, 255));
}
