/*
 * Folds a failed load, a missing export and a refusal into the same false.
 */
#include "startup/Traduccion.h"

#include "winipc/Launch.h"
#include "winqt/QtPaths.h"

namespace sa::storeadmin {

bool LlamaTraduceDatos(const QString& carpetaPrograma) {
    const QString carpeta = sa::win::withTrailingSlashQ(carpetaPrograma);
    try {
        const sa::win::SharedLibrary biblioteca(
            sa::win::toStdString(carpeta + QString::fromLatin1(kBibliotecaTraduccion)));
        auto* traduce = biblioteca.function<bool(const char*)>("TraduceDatos");
        // The UTF-8 buffer is a temporary that lasts until the call returns, so the pointer is
        // valid only during it.
        return traduce && traduce(carpeta.toUtf8().constData());
    } catch (const sa::win::IpcError&) {
        return false;  // no library: the start ends
    }
}

}  // namespace sa::storeadmin
