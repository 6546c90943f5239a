#include "transmisor/InicioTransmisor.h"

#include "messages/MessageService.h"
#include "trayicon/QtTrayBackend.h"

#include <memory>

namespace sa::websync {

InicioTransmisor::InicioTransmisor(const QString& carpetaPrograma, TFrmWebSync::Servicios servicios)
    : m_carpetaPrograma(carpetaPrograma), m_servicios(std::move(servicios)) {}

InicioResultado InicioTransmisor::Ejecuta() {
    // No application display name: Qt would add it to the title of every window, which
    // then shows its own caption cut short behind it.
    return sa::tray::EjecutaCompanero(
        {kMercaloWebMutex, sa::ui::captions::WebSync, kTextoSinStoreAdmin, kTextoYaEnEjecucion,
         [this]() -> std::unique_ptr<QObject> {
             return std::make_unique<TFrmWebSync>(
                 m_carpetaPrograma, std::make_unique<sa::tray::QtTrayBackend>(), m_servicios);
         }});
}

}  // namespace sa::websync
