/*
 * Binds the program's mutex name, caption and texts to the start routine shared by the tray
 * companions, which decides whether to run. The window is built only when that routine calls the
 * factory, which captures `this`, so this object must outlive the call.
 */
#include "sincronizador/InicioSincronizador.h"

#include "sincronizador/Form1.h"
#include "trayicon/QtTrayBackend.h"

#include <memory>

namespace sa::erpsync {

InicioSincronizador::InicioSincronizador(const QString& carpetaPrograma,
                                         CreaInterfazVaro creaInterfaz)
    : m_carpetaPrograma(carpetaPrograma), m_creaInterfaz(std::move(creaInterfaz)) {}

InicioResultado InicioSincronizador::Ejecuta() {
    // The factory copies `m_creaInterfaz` into the form instead of moving it, so the member stays
    // usable.
    return sa::tray::EjecutaCompanero(
        {kMercaloVaroMutex, kCaptionSincronizador, kTextoSinStoreAdmin, kTextoYaEnEjecucion,
         [this]() -> std::unique_ptr<QObject> {
             return std::make_unique<TForm1>(
                 m_carpetaPrograma, std::make_unique<sa::tray::QtTrayBackend>(), m_creaInterfaz);
         }});
}

}  // namespace sa::erpsync
