#pragma once
// The store model package and the example store of an installation.
//
// - <inst>/bin/TModelo.pqt: the model package (storeadmin/data/modelo, Paquete.h)
//   built from data/modelo: its tables, written as a small data dictionary of the
//   definition "TModelo" in data/modelo/schema/, each filled with the rows of
//   data/modelo/<TABLE>.tsv and packed as the one-table export "<TABLE>.DAT". The file
//   is written only when it is missing or its contents changed; an unchanged package
//   keeps its bytes, creation time included, so building twice changes nothing.
// - <inst>/bin/Tiendas/TiendaEjemplo: the example store's folder with its sub-folders,
//   its store database and transmission database created from the registry's data
//   dictionary and the model package unpacked into it, as StoreAdmin creates a store.
//   It is built aside and moved into place whole, only when the folder is missing; the
//   example store's registry row is StoreAdmin's to add at its first start.

#include "mkinstall/Installation.h"

#include <QByteArray>

namespace sa::install {

// `o.target` is absolute; its folders bin/ and bin/Tiendas exist and the registry
// database has been written.
void writeStoreModel(const Options& o, Report& report);

// The package's bytes built from `modeloDir` (data/modelo), with the creation time as
// the package keeps it (days since 1899-12-30).
QByteArray buildModelPackage(const std::filesystem::path& modeloDir, double creation);

}  // namespace sa::install
