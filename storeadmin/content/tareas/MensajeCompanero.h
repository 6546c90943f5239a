#pragma once
// MensajeCompanero: a message sent (SendMessage) from StoreAdmin to one of its
// companions (ErpSync, WebSync) through the window of the handle table's slot, with a
// bounded wait. What came of it is told apart: the companion answered, it is not
// running (an empty or stale slot: the message goes nowhere, as the system's
// SendMessage to a null window did), or it runs but did not answer within the wait.
// The last case is logged with the companion and the message, so that a companion
// that hangs is found in the program's log; the caller decides what the user sees.

#include "ipc/SharedRecords.h"
#include "winipc/WindowMessages.h"

#include <chrono>
#include <cstdint>

namespace sa::storeadmin {

enum class EntregaCompanero {
    Contestado,    // the companion's window answered
    SinCompanero,  // no companion in the slot: nothing was sent
    SinRespuesta,  // the companion runs but gave no answer within the wait
};

struct RespuestaCompanero {
    EntregaCompanero entrega = EntregaCompanero::SinCompanero;
    std::int64_t respuesta = 0;  // the handler's answer when Contestado
};

// Sends `mensaje` to the main window of `companero` and waits at most `espera`.
// While it waits, the sends addressed to this process's windows are still handled.
RespuestaCompanero EnviaACompanero(Program companero, std::uint32_t mensaje,
                                   std::uint64_t wParam = 0, std::int64_t lParam = 0,
                                   std::chrono::milliseconds espera = sa::win::kSendTimeout);

}  // namespace sa::storeadmin
