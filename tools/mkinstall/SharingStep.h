#pragma once
// The folders that the stations of several users share.
//
// Stations write into bin/Tiendas (the stores registry), each store folder under it
// (its databases, the lock sidecars that carry row and table locks between stations,
// its transmission and template folders), the ERP company's data folder erp/datos01
// (records, indexes and their lock files) and web/ (the simulated web store). Every
// folder there is made setgid and writable by its group (g+rwxs), so that what any
// station creates inside belongs to the folder's group, and every file there is made
// readable and writable by the group (g+rw), the files the installation wrote itself
// included. Other bits are left as they are; symbolic links are neither changed nor
// followed. Nothing else of the installation is shared: the programs in bin/ stay as
// the build made them.
//
// It runs last, on every build, so that a folder or file made since (by a user whose
// umask keeps the group out) is shared again by building once more.

#include "mkinstall/Installation.h"

namespace sa::install {

// The shared folders, relative to the installation.
inline constexpr const char* kSharedFolders[] = {"bin/Tiendas", "erp/datos01", "web"};

// `o.target` is absolute; shared folders that do not exist are skipped.
void shareFolders(const Options& o, Report& report);

}  // namespace sa::install
