#pragma once
// The predefined zone schemes of an installation. StoreAdmin's zone-scheme wizard
// reads them from bin/ESQUEMAS.INI (beside the program); the installation puts the
// shipped file data/zonas/ESQUEMAS.INI there when bin/ holds none. A file that is
// there already is kept as it is: the schemes are the administrator's to adapt.

#include "mkinstall/Installation.h"

namespace sa::install {

// `o.target` is absolute and its folder bin/ exists. Nothing happens when the data
// folder ships no zone schemes.
void installZoneSchemes(const Options& o, Report& report);

}  // namespace sa::install
