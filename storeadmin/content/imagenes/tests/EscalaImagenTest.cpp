// The resampler against pixel values worked out by hand from its arithmetic: the scale
// (destination - 1) / (source - 1), the contributors' weights, the mirroring at the
// edges and the clamped, ties-to-even integer conversion.
#include "imagenes/EscalaImagen.h"

#include "error/Error.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sa::storeadmin;

namespace {

QImage fila(const std::vector<int>& grises) {
    QImage img(static_cast<int>(grises.size()), 1, QImage::Format_RGB32);
    for (int x = 0; x < img.width(); ++x) {
        const int g = grises[static_cast<std::size_t>(x)];
        img.setPixel(x, 0, qRgb(g, g, g));
    }
    return img;
}

std::vector<int> grises(const QImage& img, int y = 0) {
    std::vector<int> r;
    for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, y);
        EXPECT_EQ(qRed(p), qGreen(p));
        EXPECT_EQ(qRed(p), qBlue(p));
        r.push_back(qRed(p));
    }
    return r;
}

struct Caso {
    const char* nombre;
    const FiltroEscala* filtro;
    std::vector<int> origen;
    int ancho;
    std::vector<int> esperado;
};

// One-row pictures: the vertical pass maps the single row onto itself with weight 1
// (box, triangle) or 8/9 + 1/18 + 1/18 (Mitchell, its mirrored neighbours being the
// row itself).
const Caso kCasos[] = {
    // Scale 2; middle pixel centred on 0.5: weights 1/2, 1/2.
    {"triangle enlarging", &kTriangulo, {0, 100}, 3, {0, 50, 100}},
    // At 0.5 only x = 0.5 counts (-0.5 is outside the box).
    {"box enlarging", &kRectangular, {0, 100}, 3, {0, 0, 100}},
    // Centre 0: 1/18 * (p[1] mirrored + p[1]) = 11.1; centre 0.5: 0.5347 * 100 -
    // 0.0347 * 100 (p[-1] -> p[1]) - 0.0347 * 100 (p[2] -> p[1]) = 46.5; centre 1:
    // 8/9 * 100 + 1/18 * 100 (p[2] -> p[1]) = 94.4.
    {"mitchell enlarging", &kMitchell, {0, 100}, 3, {11, 47, 94}},
    // Scale 1/2, reach 2: centre 0 takes 0.25 p[-1->1] + 0.5 p[0] + 0.25 p[1] = 50;
    // centre 2: 0.25 p[1] + 0.5 p[2] + 0.25 p[3->2] = 175.
    {"triangle shrinking", &kTriangulo, {0, 100, 200}, 2, {50, 175}},
    // Reach 1, weights 1/2 where -0.5 < (c - j) / 2 <= 0.5: centre 0 takes p[-1->1] and
    // p[0]; centre 2 takes p[1] and p[2].
    {"box shrinking", &kRectangular, {0, 100, 200}, 2, {50, 150}},
    // Reach 4, weights m(d/2)/2: 4/9 at 0, 0.26736 at 1, 1/36 at 2, -0.01736 at 3.
    // Centre 0: 0.26736 * 200 + 1/36 * 400 - 0.01736 * 400 = 57.6; centre 2:
    // 4/9 * 200 + 0.26736 * 300 + 1/36 * 100 - 0.01736 * 100 = 170.1.
    {"mitchell shrinking", &kMitchell, {0, 100, 200}, 2, {58, 170}},
    // 1.5 and 2.5 go to the even neighbour.
    {"ties to even upwards", &kTriangulo, {1, 2}, 3, {1, 2, 2}},
    {"ties to even downwards", &kTriangulo, {2, 3}, 3, {2, 2, 3}},
    // One destination pixel: scale 1/3 (no division by zero), centre 0, reach 3:
    // 2/9 * (p[-1->1] + p[1]) + 1/9 * (p[-2->2] + p[2]) = 40 + 40.
    {"one pixel destination", &kTriangulo, {0, 90, 180}, 1, {80}},
    // A one-pixel source is stretched: every weight falls on it.
    {"one pixel source", &kTriangulo, {77}, 3, {77, 77, 77}},
    {"one pixel to one pixel", &kMitchell, {77}, 1, {77}},
};

void PrintTo(const Caso& c, std::ostream* os) {
    *os << c.nombre;
}

class Escala : public ::testing::TestWithParam<Caso> {};

TEST_P(Escala, GivesThePixelsWorkedOutByHand) {
    const Caso& c = GetParam();
    const QImage r = EscalaImagen(fila(c.origen), c.ancho, 1, *c.filtro);
    ASSERT_EQ(r.size(), QSize(c.ancho, 1));
    EXPECT_EQ(grises(r), c.esperado);
}

INSTANTIATE_TEST_SUITE_P(Filtros, Escala, ::testing::ValuesIn(kCasos), [](const auto& info) {
    std::string n = info.param.nombre;
    for (char& ch : n)
        if (ch == ' ')
            ch = '_';
    return n;
});

TEST(EscalaImagen, FiltersHaveTheirValuesAtTheirKnots) {
    EXPECT_EQ(FiltroRectangular(0.5f), 1.0f);
    EXPECT_EQ(FiltroRectangular(-0.5f), 0.0f);
    EXPECT_EQ(FiltroTriangulo(0.25f), 0.75f);
    EXPECT_EQ(FiltroTriangulo(-1.0f), 0.0f);
    EXPECT_NEAR(FiltroMitchell(0.0f), 8.0 / 9.0, 1e-6);
    EXPECT_NEAR(FiltroMitchell(1.0f), 1.0 / 18.0, 1e-6);
    EXPECT_NEAR(FiltroMitchell(-0.5f), 0.5347222, 1e-6);
    EXPECT_NEAR(FiltroMitchell(1.5f), -0.0347222, 1e-6);
    EXPECT_EQ(FiltroMitchell(2.0f), 0.0f);
}

TEST(EscalaImagen, SumsOutsideTheChannelRangeAreClamped) {
    // Mitchell, 4 -> 7 (scale 2): pixel 3 is centred on 1.5, weights -0.0347, 0.5347,
    // 0.5347, -0.0347 on p[0..3].
    const QImage alto = EscalaImagen(fila({0, 250, 250, 0}), 7, 1, kMitchell);
    EXPECT_EQ(qRed(alto.pixel(3, 0)), 255);  // 267.4
    const QImage bajo = EscalaImagen(fila({255, 0, 0, 255}), 7, 1, kMitchell);
    EXPECT_EQ(qRed(bajo.pixel(3, 0)), 0);  // -17.7
}

TEST(EscalaImagen, ChannelsAreWeighedApart) {
    QImage img(2, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(0, 200, 10));
    img.setPixel(1, 0, qRgb(100, 0, 30));
    const QImage r = EscalaImagen(img, 3, 1, kTriangulo);
    EXPECT_EQ(r.pixel(1, 0), qRgb(50, 100, 20));
}

TEST(EscalaImagen, BothPassesRunOneAfterTheOther) {
    // Across: rows (0, 100) and (100, 200) become (0, 50, 100) and (100, 150, 200);
    // down, each column the same way.
    QImage img(2, 2, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(0, 0, 0));
    img.setPixel(1, 0, qRgb(100, 100, 100));
    img.setPixel(0, 1, qRgb(100, 100, 100));
    img.setPixel(1, 1, qRgb(200, 200, 200));
    const QImage r = EscalaImagen(img, 3, 3, kTriangulo);
    ASSERT_EQ(r.size(), QSize(3, 3));
    EXPECT_EQ(grises(r, 0), (std::vector<int>{0, 50, 100}));
    EXPECT_EQ(grises(r, 1), (std::vector<int>{50, 100, 150}));
    EXPECT_EQ(grises(r, 2), (std::vector<int>{100, 150, 200}));
}

TEST(EscalaImagen, ASourceWithoutPixelsIsRefused) {
    try {
        EscalaImagen(QImage(), 3, 3, kTriangulo);
        FAIL() << "no error";
    } catch (const sa::Error& e) {
        EXPECT_STREQ(e.what(), "Source bitmap too small");
    }
}

}  // namespace
