/*
 * Loads a compiled Qt resource file and serves its entries as bytes, images or masked pixmaps.
 * Each TRecursosDLL registers its file under a root of its own and unregisters it when destroyed.
 * Lookups go through recurso, which builds the path under that root, and failures are thrown as
 * RecursosError. A process-wide pointer gives access to the current object without owning it.
 */
#include "utils/Recursos.h"

#include "messages/MessageService.h"

#include <QBitmap>
#include <QFile>
#include <QFileInfo>
#include <QResource>

#include <atomic>

namespace sa::storeadmin {
namespace {

std::atomic<TRecursosDLL*> g_recursos{nullptr};
// Numbers the roots, so that two objects alive at once never share resource paths.
std::atomic<int> g_siguienteRaiz{0};

QImage imagenDe(const QByteArray& bytes, const QString& nombre) {
    QImage imagen = QImage::fromData(bytes);
    // Bytes that do not decode as an image raise the same error as a missing resource.
    if (imagen.isNull())
        throw RecursosError(QStringLiteral("No existe el recurso ") + nombre);
    return imagen;
}

}  // namespace

TRecursosDLL* Recursos() {
    return g_recursos.load();
}

TRecursosDLL* PonRecursos(TRecursosDLL* recursos) {
    // Returns the previous pointer, which lets a caller put it back later; nothing is deleted
    // here.
    return g_recursos.exchange(recursos);
}

TRecursosDLL::TRecursosDLL(const QString& ruta)
    : m_ruta(ruta), m_raiz(QStringLiteral("/StoreAdminRecursos%1").arg(++g_siguienteRaiz)) {
    // When this throws the destructor does not run, and there is no registration to undo.
    if (!QFileInfo(ruta).isFile() || !QResource::registerResource(ruta, m_raiz))
        throw RecursosError(QStringLiteral("No se pudo cargar: ") + ruta);
}

TRecursosDLL::~TRecursosDLL() {
    QResource::unregisterResource(m_ruta, m_raiz);
}

QString TRecursosDLL::recurso(const QString& nombre) const {
    return QStringLiteral(":") + m_raiz + QStringLiteral("/") + nombre;
}

bool TRecursosDLL::ExisteRecurso(const QString& nombre) const {
    // A name with "/" is refused, so only entries directly under the root can be reached.
    return !nombre.isEmpty() && !nombre.contains(u'/') && QFileInfo(recurso(nombre)).isFile();
}

QByteArray TRecursosDLL::BuscaRecurso(const QString& nombre) const {
    QFile archivo(recurso(nombre));
    if (nombre.isEmpty() || nombre.contains(u'/') || !archivo.open(QIODevice::ReadOnly))
        throw RecursosError(QStringLiteral("No existe el recurso ") + nombre);
    return archivo.readAll();
}

QImage TRecursosDLL::CargaJPEG(const QString& nombre) const {
    return imagenDe(BuscaRecurso(nombre), nombre);
}

QImage TRecursosDLL::CargaBitmap(const QString& nombre) const {
    return imagenDe(BuscaRecurso(nombre), nombre);
}

void TRecursosDLL::LlenaListaImagenes(int modo, const QStringList& nombres,
                                      QList<QPixmap>& lista) const {
    // Any other mode leaves the list untouched and shows nothing.
    if (modo != 0 && modo != 1)
        return;
    for (const QString& nombre : nombres) {
        try {
            const QImage imagen = CargaBitmap(nombre);
            QPixmap pixmap = QPixmap::fromImage(imagen);
            // Mode 1 uses the fixed transparent colour; mode 0 takes the colour of the image's top
            // left pixel. Every pixel of that colour becomes transparent.
            const QColor mascara = modo == 1 ? kColorTransparente : imagen.pixelColor(0, 0);
            pixmap.setMask(pixmap.createMaskFromColor(mascara, Qt::MaskInColor));
            lista.append(pixmap);
        } catch (const RecursosError&) {
            // A failed name adds no entry and the loop continues: for three names with the second
            // missing, the third image lands at index 1 of an empty list.
            ui::showInformation(QStringLiteral("No existe el recurso %1").arg(nombre));
        }
    }
}

}  // namespace sa::storeadmin
