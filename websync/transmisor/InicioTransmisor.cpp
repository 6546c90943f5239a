#include "transmisor/InicioTransmisor.h"

#include "ipc/SharedRecords.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "trayicon/QtTrayBackend.h"
#include "winipc/NamedMutex.h"

#include <QApplication>

#include <memory>

namespace sa::websync {

InicioTransmisor::InicioTransmisor(const QString& carpetaPrograma, TFrmWebSync::Servicios servicios)
    : m_carpetaPrograma(carpetaPrograma), m_servicios(std::move(servicios)) {}

InicioResultado InicioTransmisor::Ejecuta() {
    const auto aviso = [](const QString& texto) {
        sa::ui::showMessage({sa::ui::MessageKind::Information, sa::ui::captions::WebSync, texto});
    };
    // 1.
    if (!sa::win::NamedMutex::isHeld(sa::storeadmin::kMercaloMutex)) {
        aviso(kTextoSinStoreAdmin);
        return InicioResultado::SinStoreAdmin;
    }
    // 2.
    sa::win::NamedMutex mutex(kMercaloWebMutex);
    try {
        if (!mutex.tryLock()) {
            aviso(kTextoYaEnEjecucion);
            return InicioResultado::YaEnEjecucion;
        }
    } catch (const std::exception&) {
        return InicioResultado::NoArranca;
    }
    // 3.
    QApplication::setApplicationDisplayName(QStringLiteral("Transmisión a  la tienda virtual"));
    {
        std::unique_ptr<sa::win::MessageEndpoint> endpoint;
        std::unique_ptr<TFrmWebSync> form;
        try {
            endpoint = std::make_unique<sa::win::MessageEndpoint>();
            form = std::make_unique<TFrmWebSync>(
                m_carpetaPrograma, std::make_unique<sa::tray::QtTrayBackend>(), m_servicios);
        } catch (const std::exception& e) {
            sa::ui::showError(sa::ui::boxText(e), sa::ui::captions::WebSync);
            return InicioResultado::NoArranca;
        }
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::exec();
        form.reset();
        endpoint.reset();
    }
    mutex.unlock();
    return InicioResultado::Normal;
}

}  // namespace sa::websync
