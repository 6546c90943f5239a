#pragma once
// Internal: one set of the twenty log tables, bound to one database.

#include "changelog/MBitacora.h"

#include <array>
#include <memory>

namespace sa::changelog {

struct TdtmBitacora::Tables {
    explicit Tables(tabledb::Database& store);
    ~Tables();
    Tables(const Tables&) = delete;
    Tables& operator=(const Tables&) = delete;
    void closeAll();

    tabledb::Database* database;
    std::array<std::unique_ptr<tabledb::Table>, kBitacoras> tables;
};

}  // namespace sa::changelog
