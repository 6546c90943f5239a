#pragma once
// The store design templates of an installation. StoreAdmin lists the templates of
// bin/Plantillas (one folder per template, named by its code, holding "estilo.ini",
// the preview "preliminar.gif", its design files and its default informative texts);
// the installation copies each shipped template folder data/plantillas/<code> that
// holds an "estilo.ini" there. A template folder that is there already is kept as it
// is (an administrator may have adapted it); a new one is copied aside and renamed
// into place, so it appears whole or not at all.

#include "mkinstall/Installation.h"

namespace sa::install {

// `o.target` is absolute and its folder bin/ exists. Nothing happens when the data
// folder ships no templates.
void installTemplates(const Options& o, Report& report);

}  // namespace sa::install
