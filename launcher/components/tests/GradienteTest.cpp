// The gradient's bands and colours worked out by hand, and its painting offscreen.
#include "components/Gradiente.h"

#include <gtest/gtest.h>

#include <QImage>

using sa::launcher::TGradiente;

// mulDiv(a, b, c) is a * b / c rounded to a whole number: 3 * 10 / 256 = 0.117 gives 0, and 1 * 1
// / 2 = 0.5 gives 1.
TEST(Gradiente, MulDivRoundsToTheNearestWithHalvesUp) {
    EXPECT_EQ(TGradiente::mulDiv(1, 1, 2), 1);
    EXPECT_EQ(TGradiente::mulDiv(3, 10, 256), 0);
    EXPECT_EQ(TGradiente::mulDiv(13, 10, 256), 1);  // 0.508
    EXPECT_EQ(TGradiente::mulDiv(128, 255, 255), 128);
    // -1.5 becomes -2, so a half moves away from zero on the negative side as well.
    EXPECT_EQ(TGradiente::mulDiv(-3, 1, 2), -2);
}

TEST(Gradiente, StepColoursMoveEachChannelTowardsTheEndColour) {
    struct Case {
        QColor from, to;
        int n;
        QColor expected;
    };
    // The step runs from 0, the start colour, to 255, the end colour. Each channel moves by its
    // own rounded share of the difference: blue from 255 to 0 at step 128 is 255 - 128 = 127.
    const Case cases[] = {
        {QColor(0, 0, 255), QColor(0, 0, 0), 0, QColor(0, 0, 255)},
        {QColor(0, 0, 255), QColor(0, 0, 0), 255, QColor(0, 0, 0)},
        {QColor(0, 0, 255), QColor(0, 0, 0), 128, QColor(0, 0, 127)},
        // 10 + round(100*10/255 = 3.92), 200 - round(100*100/255 = 39.2), 0 + 100
        {QColor(10, 200, 0), QColor(20, 100, 255), 100, QColor(14, 161, 100)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TGradiente::stepColor(c.from, c.to, c.n), c.expected) << c.n;
}

TEST(Gradiente, ANewGradientIsBlueToBlackVerticalAndHundredPixelsSquare) {
    TGradiente g;
    EXPECT_EQ(g.size(), QSize(100, 100));
    EXPECT_EQ(g.Direccion(), TGradiente::dVertical);
    EXPECT_EQ(g.ColorDesde(), QColor(0, 0, 255));
    EXPECT_EQ(g.ColorHasta(), QColor(0, 0, 0));
    EXPECT_TRUE(g.DibujarEnCanvas());
    EXPECT_FALSE(g.Efecto3D());
}

TEST(Gradiente, ASmallVerticalGradientStillPaints256StripesManyOfThemEmpty) {
    // The edges of the 256 stripes fall on whole pixels from 0 to 10, so at most ten stripes can
    // have any height and at least 246 are empty.
    const auto bands = TGradiente::bands(10, 10, TGradiente::dVertical, Qt::blue, Qt::black, false);
    ASSERT_EQ(bands.size(), 256u);
    int empty = 0;
    // QRect counts both end pixels, so a stripe whose two edges coincide has height 1, and one
    // that is a pixel high has height 2.
    for (const auto& band : bands)
        empty += band.polygon.boundingRect().height() <= 1 ? 1 : 0;  // y1 == y2: a line
    EXPECT_GT(empty, 200);
    EXPECT_EQ(bands[0].polygon.point(0), QPoint(0, 0));
    EXPECT_EQ(bands[0].polygon.point(2), QPoint(10, 0));  // MulDiv(1, 10, 256) = 0
    EXPECT_EQ(bands[255].polygon.point(2), QPoint(10, 10));
}

TEST(Gradiente, ShapesHaveTheirBandCountsAndCorners) {
    // From -20 to 119 are 140 pixels, twice the radius, centred on the 100-pixel square. The first
    // circle thus reaches past the sides of the square to cover its corners nearly whole.
    const auto radial =
        TGradiente::bands(100, 100, TGradiente::dRadial, Qt::blue, Qt::black, false);
    ASSERT_EQ(radial.size(), 128u);
    // r = 70, dx = dy = |(140 - 100) div 2| = 20
    EXPECT_EQ(radial[0].rect, QRect(QPoint(-20, -20), QPoint(119, 119)));
    EXPECT_EQ(radial[10].color, TGradiente::stepColor(Qt::blue, Qt::black, 15));  // 1.5 * 10

    // Nested rectangles, each set in by MulDiv(i, 256, 256) = i pixels on every side: band 10 goes
    // from 10 to 256 - 10 = 246. There are 128 bands for the whole colour range, so the colour
    // moves two steps per band and band 10 has step 20.
    const auto depth =
        TGradiente::bands(256, 256, TGradiente::dProfundidad, Qt::blue, Qt::black, false);
    ASSERT_EQ(depth.size(), 128u);
    EXPECT_EQ(depth[10].polygon.boundingRect(), QRect(QPoint(10, 10), QPoint(246, 246)));
    EXPECT_EQ(depth[10].color, TGradiente::stepColor(Qt::blue, Qt::black, 20));

    // Each stripe lies between two slanted lines from the left edge to the top edge. The lines run
    // to twice the width and height, because only a line from (0, 128) to (256, 0) passes through
    // the far corner (128, 64). For band 3, y is 1.5 rounded to 2 and the next y is 4 / 2 = 2, so
    // both left points coincide.
    const auto diagonal =
        TGradiente::bands(128, 64, TGradiente::dSupIzqInfDer, Qt::blue, Qt::black, false);
    ASSERT_EQ(diagonal.size(), 256u);
    // x_i = MulDiv(i, 256, 256) = i, y_i = MulDiv(i, 128, 256) = i / 2 rounded
    EXPECT_EQ(diagonal[3].polygon,
              QPolygon({QPoint(0, 2), QPoint(0, 2), QPoint(4, 0), QPoint(3, 0)}));
    // The same stripe with each x taken from the right edge: 4 becomes 128 - 4 = 124 and 3 becomes
    // 125.
    const auto mirrored =
        TGradiente::bands(128, 64, TGradiente::dSupDerInfIzq, Qt::blue, Qt::black, false);
    EXPECT_EQ(mirrored[3].polygon,
              QPolygon({QPoint(128, 2), QPoint(128, 2), QPoint(124, 0), QPoint(125, 0)}));

    // 512 / 256 gives stripes two pixels wide: stripe 7 starts at 14 and ends at 16, where stripe
    // 8 starts.
    const auto horizontal =
        TGradiente::bands(512, 10, TGradiente::dHorizontal, Qt::blue, Qt::black, false);
    EXPECT_EQ(horizontal[7].polygon.boundingRect(), QRect(QPoint(14, 0), QPoint(16, 10)));

    // Direction 99 ends as vertical stripes, with the same two-pixel steps from top to bottom.
    const auto other = TGradiente::bands(10, 512, 99, Qt::blue, Qt::black, false);
    EXPECT_EQ(other[7].polygon.boundingRect(), QRect(QPoint(0, 14), QPoint(10, 16)));
}

TEST(Gradiente, TheThreeDEffectRunsThereAndBack) {
    const QColor a(0, 0, 255), b(255, 0, 0);
    // The first 128 stripes run from a to b at double speed, so stripe 127 has step 2 * 127 = 254.
    // The other half starts at b and returns, and stripe 255 has step 2 * (255 - 128) = 254, one
    // step short of a.
    const auto stripes = TGradiente::bands(10, 256, TGradiente::dVertical, a, b, true);
    EXPECT_EQ(stripes[0].color, a);
    EXPECT_EQ(stripes[127].color, TGradiente::stepColor(a, b, 254));
    EXPECT_EQ(stripes[128].color, b);
    EXPECT_EQ(stripes[255].color, TGradiente::stepColor(b, a, 254));

    // With 128 bands each half has 64 and the step is four: 4 * 63 = 252.
    const auto depth = TGradiente::bands(10, 10, TGradiente::dProfundidad, a, b, true);
    EXPECT_EQ(depth[63].color, TGradiente::stepColor(a, b, 252));
    EXPECT_EQ(depth[64].color, b);
    EXPECT_EQ(depth[127].color, TGradiente::stepColor(b, a, 252));
}

TEST(Gradiente, InvertingTwiceBringsTheColoursBack) {
    TGradiente g;
    g.setColorDesde(QColor(10, 20, 30));
    g.setColorHasta(QColor(200, 100, 0));
    g.setInvertirColores(true);
    EXPECT_EQ(g.ColorDesde(), QColor(200, 100, 0));
    // Setting true again is not ignored: each such call swaps the two colours, so the second one
    // undoes the first.
    g.setInvertirColores(true);
    EXPECT_EQ(g.ColorDesde(), QColor(10, 20, 30));
    EXPECT_EQ(g.ColorHasta(), QColor(200, 100, 0));
}

TEST(Gradiente, PaintsItsStripesOnScreenAndOffScreen) {
    for (bool enCanvas : {true, false}) {
        TGradiente g;
        g.setDibujarEnCanvas(enCanvas);
        // At 256 pixels high each row is one stripe, so row y shows step y and row 128 has blue
        // 255 - 128 = 127.
        g.resize(10, 256);
        const QImage image = g.grab().toImage();
        EXPECT_EQ(image.pixelColor(5, 0), QColor(0, 0, 255)) << enCanvas;
        EXPECT_EQ(image.pixelColor(5, 128), QColor(0, 0, 127)) << enCanvas;
        EXPECT_EQ(image.pixelColor(5, 255), QColor(0, 0, 0)) << enCanvas;
        // A colour change shows at once, also when the picture of this size is kept.
        g.setColorDesde(QColor(255, 0, 0));
        EXPECT_EQ(g.grab().toImage().pixelColor(5, 0), QColor(255, 0, 0)) << enCanvas;
    }
}
