/*
 * Builds the picture data the image tests work on: repeatable noise, JPEG and BMP files, and a BMP
 * header with no pixels behind it. The two savers share one helper that encodes in memory before
 * writing, so the bytes they return are those handed to the file. Tests can therefore compare a
 * file with them later.
 */
#include "ImagenesPrueba.h"

#include "testsupport/TestSupport.h"

#include <QBuffer>
#include <QtEndian>

#include <random>

namespace imagenes_test {

QImage ruido(int w, int h, unsigned semilla) {
    std::mt19937 gen(semilla);
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y,
                         qRgb(static_cast<int>(gen() % 256), static_cast<int>(gen() % 256),
                              static_cast<int>(gen() % 256)));
    return img;
}

static QByteArray guarda(const QImage& img, const char* formato, int calidad,
                         const std::filesystem::path& archivo) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, formato, calidad);
    sa::test::writeFile(archivo, bytes.toStdString());
    return bytes;
}

QByteArray guardaJpeg(const QImage& img, const std::filesystem::path& archivo) {
    return guarda(img, "JPEG", 100, archivo);
}

// A quality of -1 leaves the choice to Qt.
QByteArray guardaBmp(const QImage& img, const std::filesystem::path& archivo) {
    return guarda(img, "BMP", -1, archivo);
}

// Fields not set below stay zero. Numbers are stored little-endian on any machine, as BMP
// requires.
QByteArray cabeceraBmp(int w, int h) {
    QByteArray b(54, '\0');
    auto u32 = [&](int at, quint32 v) { qToLittleEndian(v, b.data() + at); };
    auto u16 = [&](int at, quint16 v) { qToLittleEndian(v, b.data() + at); };
    b[0] = 'B';
    b[1] = 'M';
    u32(2, 54);   // file size as announced
    u32(10, 54);  // pixels' offset
    u32(14, 40);  // BITMAPINFOHEADER
    u32(18, static_cast<quint32>(w));
    u32(22, static_cast<quint32>(h));
    u16(26, 1);   // planes
    u16(28, 24);  // bits per pixel
    return b;
}

}  // namespace imagenes_test
