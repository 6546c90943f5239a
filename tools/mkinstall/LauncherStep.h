#pragma once
// The Launcher's part of an installation: what the Launcher and the stand-ins of the
// suite's launcher and update program (SuiteLauncher, SuiteUpdate, in bin/ with every
// other program) read.
//
//   bin/SuiteConfig.Ini    [GENERAL] verfile=merc1_50.ver, exename=StoreAdmin (keys
//                          added when missing; the [REGISTRO] keys are the settings
//                          step's)
//   bin/merc1_50.ver       the installed product's version file (written when
//                          missing): six lines, line 6 "CRC= " and the stamp, the
//                          checksum of bin/StoreAdmin
//   suite/temp/            TempDir: the suite launcher's answer file and log
//   suite/versiones/       VersionDir: where an update's version files are put
//   registry (machine)     App Paths\suitelauncher.exe -> bin/, SOFTWARE\SuiteLauncherX
//                          TempDir and VersionDir, and the product's key merc1_50.ver
//                          with OrigenActualizacion=URED and the stamp merc1_50.crc
//
// Values are written only when missing, so a second build changes nothing. The stamp
// is a change detector, never an integrity check: a new version file in
// suite/versiones with another stamp makes the Launcher hand over to the suite launcher.

#include "mkinstall/Installation.h"

namespace sa::install {

// `o.target` is absolute and its folders bin/ and registry/ exist.
void installLauncher(const Options& o, Report& report);

}  // namespace sa::install
