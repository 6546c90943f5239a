#include "sincronizador/InicioSincronizador.h"

#include "ipc/SharedRecords.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "sincronizador/Form1.h"
#include "trayicon/QtTrayBackend.h"
#include "winipc/NamedMutex.h"

#include <QApplication>

#include <memory>

namespace sa::erpsync {

InicioSincronizador::InicioSincronizador(const QString& carpetaPrograma,
                                         CreaInterfazVaro creaInterfaz)
    : m_carpetaPrograma(carpetaPrograma), m_creaInterfaz(std::move(creaInterfaz)) {}

InicioResultado InicioSincronizador::Ejecuta() {
    const auto aviso = [](const QString& texto) {
        sa::ui::showMessage({sa::ui::MessageKind::Information, kCaptionSincronizador, texto});
    };
    if (!sa::win::NamedMutex::isHeld(sa::storeadmin::kMercaloMutex)) {
        aviso(kTextoSinStoreAdmin);
        return InicioResultado::SinStoreAdmin;
    }
    sa::win::NamedMutex mutex(kMercaloVaroMutex);
    try {
        if (!mutex.tryLock()) {
            aviso(kTextoYaEnEjecucion);
            return InicioResultado::YaEnEjecucion;
        }
    } catch (const std::exception&) {
        return InicioResultado::NoArranca;
    }

    {
        std::unique_ptr<sa::win::MessageEndpoint> endpoint;
        std::unique_ptr<TForm1> form;
        try {
            endpoint = std::make_unique<sa::win::MessageEndpoint>();
            form = std::make_unique<TForm1>(
                m_carpetaPrograma, std::make_unique<sa::tray::QtTrayBackend>(), m_creaInterfaz);
        } catch (const std::exception& e) {
            sa::ui::showError(sa::ui::boxText(e), kCaptionSincronizador);
            return InicioResultado::NoArranca;
        }
        // The window stays hidden; the tray icon and the messages keep the program
        // alive, so closing the window must not end it.
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::exec();
        form.reset();
        endpoint.reset();
    }
    mutex.unlock();
    return InicioResultado::Normal;
}

}  // namespace sa::erpsync
