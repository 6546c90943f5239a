#pragma once
// ErpSync's entry routine, from the first check to the end of the process.
//
// In order:
//   1. StoreAdmin must be running: its mutex "Mercalo_Mutex" held (asked without
//      taking it). Otherwise the box "Se requiere Mercalo Ventas en ejecución"
//      (caption "Sincronizador Varo", information) and the end.
//   2. One ErpSync per user session: the mutex "Mercalo_Varo_Mutex" taken without
//      waiting. Held by another ErpSync: the box "Ya está en ejecución el
//      Sincronizador" (same caption and icon) and the end.
//   3. The process's message endpoint, then the window TForm1 (hidden; it takes
//      window 1 and slot 1 of the handle table) with its tray icon, and the event loop
//      until "Salir" or WM_TERMINAR. The window goes first, then the endpoint; the
//      mutex is released last.
// The application object must exist before Ejecuta.

#include "ipc/SharedRecords.h"
#include "sincronizador/InterfazVaro.h"
#include "trayicon/InicioCompanero.h"

#include <QString>

namespace sa::erpsync {

inline constexpr const char* kMercaloVaroMutex = sa::storeadmin::kErpSyncMutex;
inline const QString kTextoSinStoreAdmin =
    QStringLiteral("Se requiere Mercalo Ventas en ejecución");
inline const QString kTextoYaEnEjecucion = QStringLiteral("Ya está en ejecución el Sincronizador");

// Exit codes of ErpSync.
// How a start ended (the program's exit code).
using InicioResultado = sa::tray::InicioResultado;

class InicioSincronizador {
public:
    explicit InicioSincronizador(const QString& carpetaPrograma,
                                 CreaInterfazVaro creaInterfaz = creaInterfazPendiente());
    InicioResultado Ejecuta();

private:
    QString m_carpetaPrograma;
    CreaInterfazVaro m_creaInterfaz;
};

}  // namespace sa::erpsync
