#pragma once
// Starting the suite's assistant (the library "Asistente/libHelpdeskKit.so" of the
// common-files folder) in one of its two modes: 0 the assistant, 1 its event-log
// viewer. The library is loaded by absolute path, its export `_LlamaAsistente` is
// called with the mode, and the library is unloaded as soon as the call returns. A
// library that does not load, or lacks the export, starts nothing and says nothing.
//
// LanzaAsistenteComun offers the chooser (FrmBuscaComun.h) when no folder is recorded
// or the recorded folder lacks the assistant; the folder chosen serves that one call.
// Without a widget application there is no chooser to show and nothing starts.
// LanzaAsistenteBitacora neither tests the file nor offers the chooser; with no folder
// recorded it says so in an error box.
#include <QString>

#include <cstdint>

namespace sa::commonui {

class TfrmBuscaComun;

enum ModoAsistente : std::int32_t { kModoAsistente = 0, kModoBitacora = 1 };

// The assistant library's path in a common-files folder (a network folder through its
// mapped share).
QString rutaAsistente(const QString& directorio);
void EjecutaAsistente(const QString& biblioteca, std::int32_t modo);
// `mostrado` is told of the chooser while it is shown (the library's _frmBuscaComun).
void LanzaAsistenteComun(TfrmBuscaComun** mostrado = nullptr);
void LanzaAsistenteBitacora();

}  // namespace sa::commonui
