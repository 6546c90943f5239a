#pragma once
// The progress window as the transmission library sees it: the callbacks that
// AsignaMemoDll registers (WebSyncApi.h), held once per process, and the window handle
// of the running call (its block's "HandleDlgProgreso"). Without registered callbacks
// nothing is shown, nothing is cancelled and no password can be asked for.
//
// Nothing that passes through here is ever logged with a password in it: the memo
// receives only the lines the operations write, and the password request's answer is
// handed straight back to the caller.

#include "websynclib/WebSyncApi.h"

#include "error/Error.h"

#include <QString>

#include <cstdint>

namespace sa::websynclib {

inline constexpr const char* kTextoCancelado = "Proceso cancelado por el usuario";

// The user cancelled through the progress window or the password request.
class CanceladoError : public sa::UserError {
public:
    CanceladoError() : sa::UserError(kTextoCancelado) {}
};

// Registers the progress window's callbacks for the whole process (null forgets them).
void registraVentana(const WsVentanaProgreso* ventana);

class Progreso {
public:
    // `handle` is the block's "HandleDlgProgreso" text (empty: no window).
    explicit Progreso(const QString& handle);

    void memo(const QString& linea);
    void avance(int posicion, const QString& texto);
    // Throws CanceladoError when the user has cancelled.
    void revisaCancelacion();
    // Asks the user for the key and password; false when the user cancelled or no
    // window can ask. On true `clave` and `contrasena` hold the answers.
    bool pideContrasena(int solicitud, bool claveExiste, QString& clave, QString& contrasena);
    bool puedePedirContrasena() const;

private:
    WsVentanaProgreso m_ventana{};
    std::uint64_t m_handle = 0;
    bool m_hayVentana = false;
};

}  // namespace sa::websynclib
