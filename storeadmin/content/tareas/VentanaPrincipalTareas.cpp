/*
 * Reaches the main window of this same process: the handle is computed from the process id, and
 * the administration address from the settings at each call.
 */
#include "tareas/VentanaPrincipalTareas.h"

#include "settings/StoreAdminIni.h"

#include <unistd.h>

namespace sa::storeadmin {

sa::win::WindowHandle VentanaPrincipalTareas::Ventana() const {
    return sa::win::makeWindowHandle(static_cast<std::uint32_t>(::getpid()), sa::win::kMainWindow);
}

// The window that TareasTienda passes, or 0 after a success, is ignored here.
void VentanaPrincipalTareas::PonVentanaAsistente(sa::win::WindowHandle) {}

QString VentanaPrincipalTareas::DireccionAdministracion() const {
    // The same setting and default as the main window's service items.
    StoreAdminIni ini(m_carpetaPrograma);
    QString pagina =
        ini.ini().readString(QStringLiteral("SERVICIO"), QStringLiteral("PAGINA"),
                             QStringLiteral("http://") + StoreAdminIni::ServidorPredeterminado());
    // The path below brings its own slash: "host//" is cut to "host".
    while (pagina.endsWith(u'/'))
        pagina.chop(1);
    return pagina + QStringLiteral("/pls/sec/acceso.home_afil");
}

}  // namespace sa::storeadmin
