/*
 * Decodes image files into Picture values and writes them back to disk under names that suit the
 * images folder. LeeImagen fills the Picture, and GuardaEnImagenes settles name collisions before
 * it either copies the source bytes or passes the work to GuardaImagen, which calls CodificaJpeg
 * when no ready JPEG is held. Both routes end in escribe. The Picture's file must stay readable
 * until saving, because GIFs and copied JPEGs are read from it again at that point.
 */
#include "imagenes/PictureFiles.h"

#include "error/Error.h"
#include "win/AtomicFile.h"
#include "win/WinPaths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <filesystem>

namespace sa::storeadmin {

namespace fs = std::filesystem;

namespace {

fs::path ruta(const QString& archivo) {
    return fs::path(archivo.toStdString());
}

QString deRuta(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Both names reach the same file on disk.
bool mismoArchivo(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    // The error_code overload keeps a missing file from throwing; it simply counts as a different
    // file.
    std::error_code ec;
    return fs::equivalent(ruta(a), ruta(b), ec) && !ec;
}

// Compares only the direct parent folder, so a file in a sub-folder does not count as inside. The
// folders are compared on disk, so two spellings of one path still match.
bool dentroDe(const QString& archivo, const QString& carpeta) {
    if (archivo.isEmpty() || carpeta.isEmpty())
        return false;
    const QString suya = QFileInfo(archivo).absolutePath();
    return mismoArchivo(suya, carpeta);
}

QByteArray leeBytes(const QString& archivo) {
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw sa::Error("cannot read the picture file " + archivo.toStdString(), std::nullopt,
                        f.errorString().toStdString());
    return f.readAll();
}

void escribe(const QString& destino, const QByteArray& bytes) {
    try {
        win::writeFileAtomically(
            ruta(destino),
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const std::system_error& e) {
        throw sa::Error("cannot write the picture file " + destino.toStdString(), std::nullopt,
                        e.what());
    }
}

}  // namespace

QString NormalizaNombre(const QString& nombre) {
    QString r;
    r.reserve(nombre.size());
    for (const QChar c : nombre) {
        // Explicit ranges are used because Qt's own letter test would also accept accented
        // letters. "Año 1.JPG" becomes "Ao1.JPG", and a name with no accepted character becomes
        // empty.
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
            u == u'.' || u == u'/' || u == u'_')
            r += c;
    }
    return r;
}

QString NombreEnCaja(const QString& archivo, bool gif) {
    QString nombre = QFileInfo(archivo).fileName();
    if (!gif) {
        // Only the last extension is replaced: "mi foto.v2.png" ends as "mifoto.v2.JPG", and a
        // name without a dot just gains ".JPG".
        const qsizetype punto = nombre.lastIndexOf(u'.');
        nombre = (punto >= 0 ? nombre.left(punto) : nombre) + QStringLiteral(".JPG");
    }
    nombre.remove(u' ');
    return nombre;
}

Picture LeeImagen(const QString& archivo) {
    if (archivo.isEmpty() || !QFileInfo(archivo).isFile())
        throw sa::UserError(kNoExisteArchivoImagen);
    // The limit is the reader's own check of the pixels a header announces, made before
    // anything is allocated, so a forged or huge picture cannot exhaust the memory.
    QImageReader::setAllocationLimit(kLimiteMemoriaMb);
    QImageReader lector(archivo);
    // The content decides the format, not the extension, so a GIF named .jpg still takes the GIF
    // path when saved.
    lector.setDecideFormatFromContent(true);
    Picture p;
    p.formato = lector.format().toLower();
    const QSize tamano = lector.size();
    // Four bytes are counted per pixel, in 64 bits so the product cannot overflow an int. 6000 x
    // 4000 needs 96,000,000 bytes and passes the limit of 134,217,728. A format that announces no
    // size goes on to read().
    if (tamano.isValid() && static_cast<qint64>(tamano.width()) * tamano.height() * 4 >
                                static_cast<qint64>(kLimiteMemoriaMb) * 1024 * 1024)
        throw sa::UserError(kFormatoImagenNoValido, std::nullopt,
                            "picture too large: " + archivo.toStdString());
    p.imagen = lector.read();
    if (p.imagen.isNull())
        throw sa::UserError(kFormatoImagenNoValido, std::nullopt,
                            archivo.toStdString() + ": " + lector.errorString().toStdString());
    p.archivo = QFileInfo(archivo).absoluteFilePath();
    return p;
}

QString NombreLibre(const QString& carpeta, const QString& nombre) {
    const fs::path dir = ruta(carpeta);
    if (!win::findNoCase(dir / ruta(nombre)))
        return nombre;
    // A leading dot is not taken as the start of an extension, so ".JPG" would become ".JPG_1".
    // With FOTO.JPG and foto_1.jpg present, the answer for "FOTO.JPG" is "FOTO_2.JPG".
    const qsizetype punto = nombre.lastIndexOf(u'.');
    const QString base = punto > 0 ? nombre.left(punto) : nombre;
    const QString ext = punto > 0 ? nombre.mid(punto) : QString();
    for (int n = 1;; ++n) {
        const QString otro = base + u'_' + QString::number(n) + ext;
        if (!win::findNoCase(dir / ruta(otro)))
            return otro;
    }
}

QByteArray CodificaJpeg(const QImage& imagen, int calidad) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter escritor(&buffer, "jpeg");
    escritor.setQuality(calidad);
    // JPEG has no alpha channel, so the pixels are brought to plain RGB first.
    if (!escritor.write(imagen.convertToFormat(QImage::Format_RGB32)))
        throw sa::Error("cannot encode the picture as JPEG", std::nullopt,
                        escritor.errorString().toStdString());
    return bytes;
}

void GuardaImagen(const Picture& imagen, const QString& destino) {
    if (imagen.esGif()) {
        const QByteArray bytes = leeBytes(imagen.archivo);
        // The signature is checked before escribe, so a refused file leaves the destination
        // untouched.
        if (!bytes.startsWith("GIF87a") && !bytes.startsWith("GIF89a"))
            throw sa::UserError(kVersionImagenDesconocida);
        escribe(destino, bytes);
        return;
    }
    if (imagen.isNull())
        throw sa::UserError(kFormatoImagenNoValido);
    escribe(destino,
            !imagen.jpeg.isEmpty() ? imagen.jpeg : CodificaJpeg(imagen.imagen, kCalidadJpeg));
}

Guardada GuardaEnImagenes(const Picture& imagen, const QString& carpetaImagenes,
                          const QString& nombre, bool sobrescribe) {
    const fs::path dir = ruta(carpetaImagenes);
    QString elegido = nombre;
    if (const auto existente = win::findNoCase(dir / ruta(nombre))) {
        const QString suyo = deRuta(*existente);
        const bool propio = mismoArchivo(suyo, imagen.archivo);
        // The answer carries the spelling found on disk: asking for "FOTO.JPG" when the picture
        // came from "Foto.jpg" gives "Foto.jpg".
        if (propio && !imagen.cambiada)
            return {deRuta(existente->filename()), false};
        if (propio && sobrescribe)
            elegido = deRuta(existente->filename());
        else
            elegido = NombreLibre(carpetaImagenes, nombre);
    }
    const QString destino = QDir(carpetaImagenes).filePath(elegido);
    // A JPEG already in Imagenes keeps its bytes under its new name.
    if (!imagen.esGif() && !imagen.cambiada && imagen.jpeg.isEmpty() && imagen.formato == "jpeg" &&
        dentroDe(imagen.archivo, carpetaImagenes))
        escribe(destino, leeBytes(imagen.archivo));
    else
        GuardaImagen(imagen, destino);
    return {elegido, true};
}

}  // namespace sa::storeadmin
