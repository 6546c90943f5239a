#pragma once
// A small catalogue for the catalogue's tests, laid into a store database:
//   1 "Catálogo" (root)
//     2 "Ropa" (ORDEN 100)
//       3 "Camisas" (ORDEN 200): P1 (100), P2 (200), P3 (300)
//       4 "Abrigos" (ORDEN 100): P4 (100)
//         6 "Largos" (ORDEN 100): P5 (100)
//     5 "Ofertas" (ORDEN 200): P6 (500), FLETE (600)
// P2 cross-sells P1 placed in 3 (group 7) and category 4 (group 8). The consecutive
// key of CATEGORIAS stands at 10.

#include "tabledb/TableDb.h"

#include <QString>

#include <filesystem>
#include <set>
#include <string>

namespace catalogo_test {

inline const QString kFlete = QStringLiteral("FLETE");

// The store tables of the dictionary and CONSECUTIVOS, made in `folder`.
void creaTienda(const std::filesystem::path& folder);
// Lays the catalogue above into an open database.
void llenaCatalogo(sa::tabledb::Database& db);
// The rows of a query, each as its columns joined by "|".
std::set<std::string> filas(sa::tabledb::Database& db, const QString& sql);

}  // namespace catalogo_test
