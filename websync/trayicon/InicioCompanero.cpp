/*
 * Carries one program from its start checks to the end of its event loop and reports the outcome
 * as an InicioResultado. Both mutex checks come before the endpoint or window is made, so a
 * refused start creates neither. A QApplication must already exist, since the event loop runs on
 * it.
 */
#include "trayicon/InicioCompanero.h"

#include "ipc/SharedRecords.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "winipc/NamedMutex.h"
#include "winipc/WindowMessages.h"

#include <QApplication>

namespace sa::tray {

InicioResultado EjecutaCompanero(const Companero& c) {
    const auto aviso = [&](const QString& texto) {
        sa::ui::showMessage({sa::ui::MessageKind::Information, c.caption, texto});
    };
    if (!sa::win::NamedMutex::isHeld(sa::storeadmin::kMercaloMutex)) {
        aviso(c.textoSinStoreAdmin);
        return InicioResultado::SinStoreAdmin;
    }
    sa::win::NamedMutex mutex(c.mutex);
    // An exception here gives NoArranca without a box, unlike a failure of the endpoint or window
    // below.
    try {
        if (!mutex.tryLock()) {
            aviso(c.textoYaEnEjecucion);
            return InicioResultado::YaEnEjecucion;
        }
    } catch (const std::exception&) {
        return InicioResultado::NoArranca;
    }
    {
        std::unique_ptr<sa::win::MessageEndpoint> endpoint;
        std::unique_ptr<QObject> ventana;
        try {
            endpoint = std::make_unique<sa::win::MessageEndpoint>();
            ventana = c.creaVentana();
        } catch (const std::exception& e) {
            sa::ui::showError(sa::ui::boxText(e), c.caption);
            return InicioResultado::NoArranca;
        }
        // The window stays hidden; the tray icon and the messages keep the program
        // alive, so closing the window must not end it.
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::exec();
        // The window goes before the endpoint it was made after, and the mutex is released only
        // once both are gone.
        ventana.reset();
        endpoint.reset();
    }
    mutex.unlock();
    return InicioResultado::Normal;
}

}  // namespace sa::tray
