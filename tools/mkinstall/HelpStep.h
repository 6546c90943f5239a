#pragma once
// The installation's help pages: the shipped help (data/help, one folder per help
// file, "merc15" for merc15.chm) copied into <inst>/bin/help with the same tree, where
// the programs look for it beside themselves. A file is copied only when it is missing
// or its bytes differ from the shipped one (written beside it, then renamed into
// place), so building twice changes nothing; installed files the data no longer has
// are left alone.

#include "mkinstall/Installation.h"

namespace sa::install {

// `o.target` is absolute and its folder bin/ exists. Nothing happens when the data
// folder has no help.
void copyHelp(const Options& o, Report& report);

}  // namespace sa::install
