/*
 * Turns an exception caught by a users window into one error box, choosing the text by its error
 * code and the operation under way.
 */
#include "usuarios/ErrorTabla.h"

#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "tabledb/Errors.h"

namespace sa::storeadmin::usuarios {

void MuestraErrorTabla(const std::exception& e, Operacion operacion) {
    // The pointer form of dynamic_cast gives null for other exception types, which then reach the
    // general text below.
    const auto* tabla = dynamic_cast<const sa::tabledb::Error*>(&e);
    if (tabla && tabla->code() == sa::tabledb::ErrorCode::RecordLocked) {
        ui::showError(operacion == Operacion::Borrar
                          ? QStringLiteral("No se pudo borrar, el registro se encuentra "
                                           "bloqueado por otro usuario en la red.")
                          : QStringLiteral("No se pudo grabar, el registro se encuentra "
                                           "bloqueado por otro usuario en la red."));
        return;
    }
    ui::showError(ui::boxText(e));
}

}  // namespace sa::storeadmin::usuarios
