#pragma once
// The installation's settings: STOREADMIN.Ini, SuiteConfig.Ini and DbTranslate.ini
// (the transmission server, <inst>/web, that the migration of an earlier version's
// stores gives every store and StoreAdmin's settings) in <inst>/bin, and
// the machine registry hive in <inst>/registry seeded with what the programs look up
// there (the database engine's keys, the product's install key, the ERP program's
// App Paths entry). A file that exists is left as it is, and a registry value is
// written only when it is missing, so a second build changes nothing and what a
// user changed stays.

#include "mkinstall/Installation.h"

namespace sa::install {

// `o.target` is absolute and its folders bin/ and registry/ exist.
void writeSettings(const Options& o, Report& report);

}  // namespace sa::install
