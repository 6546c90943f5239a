#pragma once
// WebSync's entry routine, from the first check to the end of the process.
//
// In order:
//   1. StoreAdmin must be running: its mutex "Mercalo_Mutex" held (asked without
//      taking it). Otherwise the box "No está en ejecución Mercalo Ventas" (caption
//      "WebSync", information) and the end.
//   2. One WebSync per user session: the mutex "Mercalo_WEB_Mutex" taken without
//      waiting. Held by another WebSync: the box "Ya está en ejecución WebSync" (same
//      caption and icon) and the end.
//   3. The process's message endpoint, then the window TFrmWebSync (hidden; window 1
//      and slot 2 of the handle table) with its tray icon, and the event loop until
//      "S&alir" or WM_TERMINAR. The window goes first, then the endpoint; the mutex is
//      released last.
// The application object must exist before Ejecuta.

#include "ipc/SharedRecords.h"
#include "transmisor/FrmWebSync.h"
#include "trayicon/InicioCompanero.h"

#include <QString>

namespace sa::websync {

inline constexpr const char* kMercaloWebMutex = sa::storeadmin::kWebSyncMutex;
inline const QString kTextoSinStoreAdmin = QStringLiteral("No está en ejecución Mercalo Ventas");
inline const QString kTextoYaEnEjecucion = QStringLiteral("Ya está en ejecución WebSync");

// How a start ended (the program's exit code).
using InicioResultado = sa::tray::InicioResultado;

class InicioTransmisor {
public:
    explicit InicioTransmisor(const QString& carpetaPrograma,
                              TFrmWebSync::Servicios servicios = {});
    InicioResultado Ejecuta();

private:
    QString m_carpetaPrograma;
    TFrmWebSync::Servicios m_servicios;
};

}  // namespace sa::websync
