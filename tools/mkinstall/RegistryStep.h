#pragma once
// The stores registry's database: <inst>/bin/Tiendas/tablas.sqlite, built from the
// shipped data when it is missing (a registry that exists is the user's and is left
// as it is, so building twice changes nothing).
//
// Shipped data (plain UTF-8 text, one file per table, see data/README.md):
//   data/registry/schema/   the registry's own tables, written as a data dictionary
//                           (DATABASE, TABLAS, CAMPOS, INDICES of the definition
//                           "Ventas15")
//   data/dictionary/        the data dictionary's rows (definitions "Ventas15Tiendas"
//                           and "WEBEnviar"), loaded into the registry's DATABASE,
//                           TABLAS, CAMPOS, INDICES and RELACIONES
//   data/registry/          rows of the other registry tables (GIROS, ESTADOS,
//                           PAISES, PEDIDOESTAT)
// The registry also gets an empty BVISITANTES, defined as the store's.
//
// A table file: the first line holds the field names, each further line one row,
// fields separated by tabs; an empty field is an empty value.

#include "mkinstall/Installation.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace sa::install {

// `o.target` is absolute and its folder bin/Tiendas exists.
void writeRegistryDatabase(const Options& o, Report& report);

// Builds the registry database from `dataDir` into `folder`, which must exist and
// hold no database yet. The file appears whole or not at all. Throws InstallError
// naming the file and line of bad data.
void buildRegistryDatabase(const std::filesystem::path& dataDir,
                           const std::filesystem::path& folder);

// One table file.
struct TableFile {
    QStringList fields;
    QList<QStringList> rows;
};
TableFile readTableFile(const std::filesystem::path& file);

}  // namespace sa::install
