#pragma once
// Pictures and picture files the image tests build.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <filesystem>
#include <string>

namespace imagenes_test {

// A 1 x 1 GIF89a, byte for byte.
inline const QByteArray kGif = QByteArray::fromHex(
    "47494638396101000100800000ffffff00000021f90401000000002c000000000100010000020244010"
    "03b");

// A picture of w x h pixels of noise (JPEG keeps it heavy), seeded.
QImage ruido(int w, int h, unsigned semilla = 1);
// `img` saved as JPEG (quality 100) / BMP into `archivo`; the file's bytes.
QByteArray guardaJpeg(const QImage& img, const std::filesystem::path& archivo);
QByteArray guardaBmp(const QImage& img, const std::filesystem::path& archivo);
// The header of a 24-bit BMP announcing w x h pixels, without its pixels.
QByteArray cabeceraBmp(int w, int h);

inline QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

}  // namespace imagenes_test
