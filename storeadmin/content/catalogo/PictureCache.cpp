/*
 * Tells whether a stored picture name has a file in the pictures folder and gives its thumbnail,
 * remembering both answers. The two caches are keyed by the name as stored, so changing the folder
 * empties them: the same name then means another file.
 */
#include "catalogo/CatalogueModels.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace sa::storeadmin {

void PictureCache::PonCarpeta(const QString& carpetaImagenes) {
    if (carpetaImagenes == m_carpeta)
        return;
    m_carpeta = carpetaImagenes;
    m_imagenes.clear();
    m_existe.clear();
}

QString PictureCache::ruta(const QString& guardado) const {
    // "Imagenes/a.jpg" is looked up as a.jpg. Without a slash lastIndexOf gives -1, so the whole
    // name is taken.
    const QString nombre = guardado.mid(guardado.lastIndexOf(u'/') + 1);
    if (m_carpeta.isEmpty() || nombre.isEmpty())
        return QString();
    return QDir(m_carpeta).filePath(nombre);
}

bool PictureCache::Existe(const QString& guardado) {
    auto it = m_existe.constFind(guardado);
    if (it != m_existe.constEnd())
        return *it;
    const QString r = ruta(guardado);
    const bool existe = !r.isEmpty() && QFileInfo(r).isFile();
    // A "no" is remembered too, until the folder changes.
    m_existe.insert(guardado, existe);
    return existe;
}

QPixmap PictureCache::Imagen(const QString& guardado, int lado) {
    if (!Existe(guardado))
        return QPixmap();
    auto it = m_imagenes.constFind(guardado);
    if (it != m_imagenes.constEnd())
        return *it;
    QImageReader lector(ruta(guardado));
    // Only the thumbnail is decoded: a shop's pictures may be large.
    const QSize tamano = lector.size();
    // A picture of 800 x 600 asked for at 80 is read as 80 x 60.
    if (tamano.isValid())
        lector.setScaledSize(tamano.scaled(lado, lado, Qt::KeepAspectRatio));
    QPixmap imagen = QPixmap::fromImage(lector.read());
    m_imagenes.insert(guardado, imagen);
    return imagen;
}

}  // namespace sa::storeadmin
