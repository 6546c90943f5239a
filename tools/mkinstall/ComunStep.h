#pragma once
// The suite's common-files folder of an installation, as CommonUi finds it
// (launcher/commonui/ComunDir.h):
//
//   comun/Centro de asistencia/asistencia.htm   the help centre's start page (a
//                                               stand-in page, data/comun), copied
//                                               when missing
//   comun/Asistente/libHelpdeskKit.so           the assistant's stand-in
//                                               (outside/helpdeskkit), linked like
//                                               the programs of bin/
//   comun/Asistente/Log/                        the assistant's log folder
//   registry (machine)                          SOFTWARE\TOLVANE TOLVANEComunDir ->
//                                               comun/, written when missing
//
// With it, StoreAdmin's "Centro de asistencia" opens the start page and the assistant
// launchers reach the stand-in. A folder recorded already (the administrator's choice)
// is left as it is.

#include "mkinstall/Installation.h"

namespace sa::install {

// `o.target` is absolute and its folders bin/ and registry/ exist.
void installCommonFiles(const Options& o, Report& report);

}  // namespace sa::install
