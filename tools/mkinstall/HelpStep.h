#pragma once
// The installation's help. Each help file of the shipped help (data/help, one folder
// per help file: "merc15" for merc15.chm) is compiled by the build into "<name>.qch"
// in the build's program folder, and comes into <inst>/bin with the programs, where
// the programs look for it beside themselves. This step checks that each one is
// there and says so; a help file the build did not compile is named in the report
// (the programs then say that the help file was not found). A folder bin/help that
// an older installation holds is left alone.

#include "mkinstall/Installation.h"

namespace sa::install {

// `o.target` is absolute and its folder bin/ exists. Nothing happens when the data
// folder has no help.
void copyHelp(const Options& o, Report& report);

}  // namespace sa::install
