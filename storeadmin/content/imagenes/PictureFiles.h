#pragma once
// PictureFiles: reading, naming and writing the pictures of products, categories and
// the logo in the store's "Imagenes" folder.
//
// Layout. A row stores a picture as "Imagenes/" + a file name; the file lies in the
// store database folder's Imagenes sub-folder. The name comes from the chosen file:
// a GIF keeps its name, any other picture is written as JPEG and gets ".JPG"; only
// ASCII letters, digits, ".", "/" and "_" are kept.
//
// Invariants.
//   - Nothing is ever half-written: a file is written to a temporary file in the same
//     folder and renamed over its name (win/AtomicFile.h).
//   - A picture is encoded again only when it changed in memory (a reduction) or when
//     it comes from outside Imagenes; a file already in Imagenes is never re-encoded just
//     for being saved (each JPEG encoding loses quality, and the default picture is
//     shared by many rows).
//   - A name that already belongs to another file of Imagenes (in any letter case) is
//     made unique (NAME_1.JPG, NAME_2.JPG, ...) instead of overwriting that file.
//   - GIF files are copied byte for byte, never encoded (Qt writes no GIF), and only
//     when their header names a known version (87a or 89a).
//   - Decoding is bounded: a picture whose pixels would need more than
//     kLimiteMemoriaMb megabytes is refused before it is decoded.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace sa::storeadmin {

inline constexpr const char* kNoExisteArchivoImagen =
    "No existe el archivo correspondiente a la imagen.";
inline constexpr const char* kFormatoImagenNoValido = "El formato de la imagen no es valido.";
inline constexpr const char* kVersionImagenDesconocida =
    "Versión de la imagen desconocida. No es posible usarla.";
// The name a row gets when it has no picture of its own.
inline constexpr const char* kImagenPredeterminada = "Imagenes/Vineta2.jpg";
inline constexpr const char* kCarpetaImagenes = "Imagenes";

// Decoded pixels allowed per picture (a 24-megapixel photograph fits).
inline constexpr int kLimiteMemoriaMb = 128;
// The quality a picture is written with when the owner did not choose one.
inline constexpr int kCalidadJpeg = 90;

// A picture as the image frame holds it.
struct Picture {
    QImage imagen;
    QString archivo;        // the file it was read from or last written to; empty: none
    QByteArray formato;     // that file's format as read ("gif", "jpeg", "bmp", ...)
    bool cambiada = false;  // changed in memory since it was read or written
    // The JPEG to write as it is: the reduction's encoding with the quality the owner
    // chose (kept after it was saved to a file); empty: encoded at kCalidadJpeg.
    QByteArray jpeg;

    bool isNull() const { return imagen.isNull(); }
    bool esGif() const { return formato == "gif"; }
};

// Keeps only the ASCII letters, digits and ".", "/", "_".
QString NormalizaNombre(const QString& nombre);
// The name the frame shows for a chosen file: its file name, with the extension ".JPG"
// unless it is a GIF, without blanks.
QString NombreEnCaja(const QString& archivo, bool gif);

// Reads a picture. Throws sa::UserError kNoExisteArchivoImagen when the file does not
// exist, kFormatoImagenNoValido when it cannot be decoded or is too large to decode.
Picture LeeImagen(const QString& archivo);

// `nombre` when no file of `carpeta` bears that name in any letter case, else the
// first free NAME_n.EXT (n = 1, 2, ...).
QString NombreLibre(const QString& carpeta, const QString& nombre);

// The picture encoded as JPEG with `calidad` (1 to 100).
QByteArray CodificaJpeg(const QImage& imagen, int calidad);

// Writes the picture to `destino` (atomically): a GIF's file copied, any other
// picture as JPEG (its `jpeg` when it has one, else encoded at kCalidadJpeg). Throws sa::UserError
// kVersionImagenDesconocida for a GIF of unknown version (nothing written), sa::Error
// when the file cannot be written (the old file, if any, stays as it was).
void GuardaImagen(const Picture& imagen, const QString& destino);

// Puts the picture into `carpetaImagenes` under `nombre` (already normalised) and
// answers the file name it bears there:
//   - the file it came from, when that is the file named (in any letter case) and the
//     picture did not change: nothing is written;
//   - the same file, written again, when the picture changed and `sobrescribe` asks
//     to replace the file it came from (the reduction's "overwrite the current file");
//   - else `nombre` or, when a file of that name already exists, a free variant.
// An unchanged JPEG of Imagenes is copied, not encoded again. Throws as GuardaImagen.
struct Guardada {
    QString nombre;        // the file name in Imagenes
    bool escrito = false;  // a file was written
};
Guardada GuardaEnImagenes(const Picture& imagen, const QString& carpetaImagenes,
                          const QString& nombre, bool sobrescribe = false);

}  // namespace sa::storeadmin
