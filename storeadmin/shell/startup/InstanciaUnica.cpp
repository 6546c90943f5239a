#include "startup/InstanciaUnica.h"

#include "ipc/SharedRecords.h"

#include <QWidget>

namespace sa::storeadmin {

bool ActivaPrimeraInstancia() {
    try {
        HandleTable handles;
        const sa::win::WindowHandle ventana = handles.window(Program::StoreAdmin);
        return ventana != 0 && sa::win::postMessage(ventana, WM_SYSCOMMAND, SC_RESTORE);
    } catch (const std::exception&) {
        return false;
    }
}

bool AtiendeActivacion(QWidget& window, const sa::win::Message& message) {
    if (message.message != WM_SYSCOMMAND || message.wParam != SC_RESTORE)
        return false;
    // Only a minimized window changes its state: it comes back as it was before (a
    // maximized window stays maximized).
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
    return true;
}

}  // namespace sa::storeadmin
