#pragma once
// A small zone tree for the zones' tests, in a store database built from the
// dictionary, with the stores registry's TIENDAS row of store 1 (three levels):
//   ZONAS "Zonas" (N0N)
//     1 "México" (N1N, IMP_APLICA "P", scheme 2)
//       2 "Jalisco" (N2N, "T", scheme 3)
//         4 "Guadalajara" (N3S)
//         5 "Zapopan" (N3S)
//       3 "Colima" (N2N)
//         6 "Manzanillo" (N3S)
//     7 "Perú" (N1N)
//       8 "Otro" (N2N)
//         9 "Otro" (N3S)
// Shipment types: 10 "Terrestre" at México, 11 "Terrestre" at Jalisco, 12 "Aérea" at
// México, 13 "Mensajería" at Guadalajara. The consecutive keys of ZONAS and ENVIOS
// stand at 20, ZONADEF at 1.

#include "tabledb/TableDb.h"

#include <QString>

#include <filesystem>
#include <set>
#include <string>

namespace zonas_test {

// The store tables and CONSECUTIVOS in `folder`, the registry's TIENDAS in `registro`.
void creaTienda(const std::filesystem::path& folder, const std::filesystem::path& registro);
void llenaZonas(sa::tabledb::Database& db);
std::set<std::string> filas(sa::tabledb::Database& db, const QString& sql);

}  // namespace zonas_test
