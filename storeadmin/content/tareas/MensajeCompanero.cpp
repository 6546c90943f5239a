#include "tareas/MensajeCompanero.h"

#include <QLoggingCategory>

#include <exception>

namespace sa::storeadmin {
namespace {

Q_LOGGING_CATEGORY(lcCompaneros, "storeadmin.companeros")

const char* nombre(Program companero) {
    switch (companero) {
        case Program::ErpSync:
            return "ErpSync";
        case Program::WebSync:
            return "WebSync";
        case Program::StoreAdmin:
            break;
    }
    return "StoreAdmin";
}

}  // namespace

RespuestaCompanero EnviaACompanero(Program companero, std::uint32_t mensaje, std::uint64_t wParam,
                                   std::int64_t lParam, std::chrono::milliseconds espera) {
    sa::win::WindowHandle ventana = 0;
    try {
        HandleTable manijas;
        ventana = manijas.window(companero);
    } catch (const std::exception& e) {
        // Without the handle table no companion can be running either.
        qCWarning(lcCompaneros, "handle table not available: %s", e.what());
        return {};
    }
    if (!ventana)
        return {};
    if (const auto respuesta = sa::win::sendMessage(ventana, mensaje, wParam, lParam, espera))
        return {EntregaCompanero::Contestado, *respuesta};
    // The window was alive a moment ago: either the companion ended meanwhile or it
    // does not handle its messages. Both leave the request undone.
    qCWarning(lcCompaneros, "%s did not answer message %u within %lld ms", nombre(companero),
              mensaje, static_cast<long long>(espera.count()));
    return {EntregaCompanero::SinRespuesta, 0};
}

}  // namespace sa::storeadmin
