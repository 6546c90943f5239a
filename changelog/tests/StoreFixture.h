#pragma once
// For the change log's tests and benchmark: a store database with every table of the
// shipped data dictionary (definition "Ventas15Tiendas"), as DbCreate creates it.

#include "tabledb/TableDb.h"

#include <QString>
#include <QVariant>

#include <filesystem>
#include <initializer_list>
#include <utility>

namespace changelog_test {

// Creates the store's tables in the database of `folder` (made when missing), from
// the dictionary rows in `dataDir`/dictionary.
void createStoreTables(const std::filesystem::path& dataDir, const std::filesystem::path& folder);

// Appends one row to `table` with the given fields.
void addRow(sa::tabledb::Table& table,
            std::initializer_list<std::pair<const char*, QVariant>> fields);

}  // namespace changelog_test
