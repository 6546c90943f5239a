#pragma once
// StartUp: StoreAdmin's entry routine, from the first check to the end of the process.
//
// In order (each step runs only when the one before lets the start go on):
//   1. VerificaBDE (VerificaBDE.h): failing, the error box "No se encontró el Motor de
//      datos (BDE)..." and the end; nothing else has been made.
//   2. ActivaLocalShare.
//   3. The mutex "Mercalo_Mutex" taken without waiting (InstanciaUnica.h). Held by
//      another StoreAdmin: that one is brought forward and this one ends; the mutex
//      cannot be made at all: the end, without a message.
//   4. The message endpoint of the process (window messages).
//   5. LlamaTraduceDatos (Traduccion.h): refused, the end without a message.
//   6. The splash TfrmInicio, painted at once.
//   7. The data modules and the main window, in this order: TdtmPrincipal (it opens
//      the stores registry and seeds it on first use), TfrmPrincipal, TdtmBitacora,
//      TdtmEliminar; then the splash closes, the main window shows (maximized) and the
//      event loop runs.
//   8. When the loop ends: the main window goes, the ERP interface object is freed
//      (disconnecting from the ERP), then the central data module goes (it closes the
//      databases), then the change log and the cascaded deletes; the mutex is
//      released last.
// The application object must exist before Ejecuta.

#include <QString>

namespace sa::storeadmin {

// Exit codes of StoreAdmin.
enum class StartUpResult : int {
    Normal = 0,         // ran and closed, or a second start brought the first forward
    NoArranca = 1,      // the engine check failed, the mutex could not be made, or the
                        // central data module could not start
    SinTraduccion = 2,  // DbTranslate was missing or refused the start
};

class StartUp {
public:
    explicit StartUp(const QString& carpetaPrograma);
    StartUpResult Ejecuta();

private:
    QString m_carpetaPrograma;
};

}  // namespace sa::storeadmin
