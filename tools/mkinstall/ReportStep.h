#pragma once
// The default user reports of an installation. StoreAdmin's first run seeds its list
// of user reports with five report files in the folder Reportes beside the program
// ("Invent_filtro.QR2", "Inventario.QR2", "Pedidos.QR2", "PedXCliente.QR2",
// "Vendedores.QR2"); the installation copies the shipped files of data/reportes into
// bin/Reportes. A file that is there already is kept as it is: the user may have
// changed it with the report designer.

#include "mkinstall/Installation.h"

namespace sa::install {

// `o.target` is absolute and its folder bin/ exists. Nothing happens when the data
// folder ships no reports.
void installReports(const Options& o, Report& report);

}  // namespace sa::install
