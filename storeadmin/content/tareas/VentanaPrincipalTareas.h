#pragma once
// VentanaPrincipalTareas: what the tasks after a store's creation need of StoreAdmin's
// main window, without linking it. The tasks talk to the main window through window
// messages (WM_CLASIFICAR_INVENTARIO and WM_DIRECCION_TIENDA sent, WM_TRANSMITIR_TIENDA
// posted); the main window forwards WebSync's WM_RESULTADO_TRANSMISION to the window
// it was told about. The defaults here: the main window is window 1 of this process
// (the wizard runs inside StoreAdmin), nobody is told about the tasks' window, and
// the affiliate administration address is the one of STOREADMIN.Ini [SERVICIO]. A host
// that owns the main window's controller overrides them.

#include "winipc/WindowMessages.h"

#include <QString>

namespace sa::storeadmin {

class VentanaPrincipalTareas {
public:
    // `carpetaPrograma`: the folder of STOREADMIN.Ini.
    explicit VentanaPrincipalTareas(QString carpetaPrograma)
        : m_carpetaPrograma(std::move(carpetaPrograma)) {}
    virtual ~VentanaPrincipalTareas() = default;

    // The main window's handle.
    virtual sa::win::WindowHandle Ventana() const;
    // The window that gets the transmission's result while the tasks run (0: none).
    virtual void PonVentanaAsistente(sa::win::WindowHandle ventana);
    // The hosted service's affiliate administration page.
    virtual QString DireccionAdministracion() const;

private:
    QString m_carpetaPrograma;
};

}  // namespace sa::storeadmin
