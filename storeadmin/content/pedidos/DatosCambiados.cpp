/*
 * Posts the kind of changed data, as the message's last parameter, to the main window of this same
 * process, without waiting for it to be handled.
 */
#include "pedidos/DatosCambiados.h"

#include "ipc/Messages.h"
#include "winipc/WindowMessages.h"

#include <unistd.h>

namespace sa::storeadmin {

void AvisaDatosCambiados(std::int64_t tipo) {
    auto* extremo = sa::win::MessageEndpoint::instance();
    if (!extremo || !extremo->hasWindow(sa::win::kMainWindow))
        return;
    sa::win::postMessage(
        sa::win::makeWindowHandle(static_cast<std::uint32_t>(::getpid()), sa::win::kMainWindow),
        WM_DATOS_CAMBIADOS, 0, tipo);
}

}  // namespace sa::storeadmin
