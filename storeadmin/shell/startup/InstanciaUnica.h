#pragma once
// One StoreAdmin per station (per user session): the named mutex "Mercalo_Mutex",
// held from the start to the very end of the process, and the bringing forward of
// the running StoreAdmin by a second start.
//
// A second start finds the mutex held, reads slot 0 (StoreAdmin) of the handle table
// "MemHandles" and posts to that main window the restore command below; the running
// main window answers it by coming back from the task bar when it is minimized (in the
// state it had before: a maximized window stays maximized) and coming to the front.
// Then the second start ends.

#include "winipc/WindowMessages.h"

#include <cstdint>

class QWidget;

namespace sa::storeadmin {

// The system command that restores a window, and its "restore" parameter.
inline constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr std::uint64_t SC_RESTORE = 0xF120;

// The second start's side: posts the restore command to the main window in slot 0
// of the handle table; false when no live StoreAdmin window is there.
bool ActivaPrimeraInstancia();

// The running window's side: when `message` is the restore command, shows `window`
// as it was before it was minimized (a normal or maximized window keeps its state),
// raises and activates it and answers true.
bool AtiendeActivacion(QWidget& window, const sa::win::Message& message);

}  // namespace sa::storeadmin
