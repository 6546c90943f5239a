/*
 * Works out where the assistant library lies, from the recorded common-files folder or one that
 * the user picks, and calls its export. Both launchers pass the result of rutaAsistente to
 * EjecutaAsistente. An empty path means that the folder could not be resolved, and it ends there
 * quietly, so the launchers need not test for it.
 */
#include "commonui/Asistente.h"

#include "commonui/ComunDir.h"
#include "commonui/FrmBuscaComun.h"
#include "commonui/VentanaPrincipal.h"
#include "messages/MessageService.h"
#include "winipc/Launch.h"
#include "winqt/QtPaths.h"

#include <QApplication>
#include <QFileInfo>

#include <memory>
#include <optional>

namespace sa::commonui {
namespace {

using LlamaAsistente = void(std::int32_t modo);

// Shows the chooser with `inicial`; the folder accepted, or an empty text.
QString eligeDirectorio(const QString& inicial, TfrmBuscaComun** mostrado) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return {};
    auto chooser = std::make_unique<TfrmBuscaComun>(ventanaPrincipal());
    if (mostrado)
        *mostrado = chooser.get();
    const QString elegido = chooser->SeleccionaDirComun(inicial);
    // Cleared before the chooser is destroyed on return, so the caller's pointer does not outlast
    // the window.
    if (mostrado)
        *mostrado = nullptr;
    return elegido;
}

}  // namespace

QString rutaAsistente(const QString& directorio) {
    // Empty for a network folder without a mapped share. Going on would give a path that starts at
    // the root.
    const QString local = carpetaLocal(sa::win::normalizedPath(directorio));
    if (local.isEmpty())
        return {};
    return sa::win::resolvedNoCase(sa::win::withoutTrailingSlashQ(local) + u'/' +
                                   QString::fromLatin1(kAsistente));
}

void EjecutaAsistente(const QString& biblioteca, std::int32_t modo) {
    if (biblioteca.isEmpty() || !QFileInfo(biblioteca).isAbsolute())
        return;
    // Declared outside the try so that the library stays loaded during the call; leaving the
    // function unloads it.
    std::optional<sa::win::SharedLibrary> asistente;
    try {
        asistente.emplace(sa::win::toStdString(biblioteca));
    } catch (const std::exception&) {
        return;
    }
    if (LlamaAsistente* llama = asistente->function<LlamaAsistente>("_LlamaAsistente"))
        llama(modo);
}

void LanzaAsistenteComun(TfrmBuscaComun** mostrado) {
    const QString directorio = ObtenComunDir();
    QString biblioteca;
    if (directorio == QString::fromUtf8(kNoExisteComun)) {
        const QString elegido = eligeDirectorio(directorio, mostrado);
        if (elegido.isEmpty())
            return;
        biblioteca = rutaAsistente(elegido);
    } else {
        biblioteca = rutaAsistente(directorio);
        // A recorded folder is used silently only if the file is there; otherwise the chooser
        // opens on it. The path from a chosen folder is not tested again.
        if (biblioteca.isEmpty() || !QFileInfo(biblioteca).isFile()) {
            const QString elegido = eligeDirectorio(directorio, mostrado);
            if (elegido.isEmpty())
                return;
            biblioteca = rutaAsistente(elegido);
        }
    }
    EjecutaAsistente(biblioteca, kModoAsistente);
}

void LanzaAsistenteBitacora() {
    const QString directorio = ObtenComunDir();
    if (directorio == QString::fromUtf8(kNoExisteComun)) {
        sa::ui::showError(QStringLiteral("No se encontró el directorio de arhivos comunes"),
                          captionPrincipal());
        return;
    }
    EjecutaAsistente(rutaAsistente(directorio), kModoBitacora);
}

}  // namespace sa::commonui
