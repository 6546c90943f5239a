#pragma once
// The sellers set of a synchronization run: the store's VENDEDORES rows brought in
// line with the ERP's seller records (entity 6, 105 bytes: key 0 (5), state 5 ('B'
// removed), name 6 (30), mail 45 (60)).
//
// The store rows are walked in key order; a row whose name or mail differs from its
// ERP record is rewritten; a row is deleted when the ERP marks the seller removed, or
// when a complete walk of the ERP file does not hold its key (a key the index cannot
// find is only a candidate: a damaged index finds nothing). A walk that fails deletes
// nothing and fails the set. Every change is logged once for the whole table
// (TdtmBitacora::RegistraVendedores). A failure on one row leaves it as it was.

#include "sincronizador/InterfazVaro.h"

#include <functional>

namespace sa::changelog {
class TdtmBitacora;
}
namespace sa::tabledb {
class Database;
}

namespace sa::erpsync {

class VendedoresVaro {
public:
    VendedoresVaro(sa::tabledb::Database& tienda, sa::changelog::TdtmBitacora& bitacora,
                   InterfazVaro& erp, std::function<bool()> detener);

    // The set; answers whether it changed the store's sellers.
    bool SincronizaVendedores();

private:
    sa::tabledb::Database& m_tienda;
    sa::changelog::TdtmBitacora& m_bitacora;
    InterfazVaro& m_erp;
    std::function<bool()> m_detener;
};

}  // namespace sa::erpsync
