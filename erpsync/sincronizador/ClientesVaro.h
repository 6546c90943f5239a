#pragma once
// The customers set of a synchronization run: the store's CLIENTES rows brought in
// line with the ERP's customer records (entity 3, 580 bytes).
//
// The store rows are walked in key order, each looked up in the ERP by CVE_CLIENTE
// padded to 5. A row whose compared fields differ from its record (or, with Tienda.ini
// [TRAY_Mercalo_Varo] Prioridad, whose observations differ) is rewritten and logged
// '*'; an observation text that the ERP cannot read fails the set and leaves the row
// as it is. A row is deleted and logged '-' only when a complete walk of the ERP file does
// not hold its key: a key the index cannot find is only a candidate (a damaged index
// finds nothing), and a walk that fails deletes nothing and fails the set. A failure
// on one row leaves it as it was. New ERP customers are not added here.

#include "sincronizador/InterfazVaro.h"

#include <functional>

namespace sa::changelog {
class TdtmBitacora;
}
namespace sa::tabledb {
class Database;
}

namespace sa::erpsync {

class ClientesVaro {
public:
    // `conVendedor`: the ERP's version begins with a digit above '2' (3.x and later),
    // whose customers carry the seller and the freight retention, which are then
    // copied as they are compared.
    ClientesVaro(sa::tabledb::Database& tienda, sa::changelog::TdtmBitacora& bitacora,
                 InterfazVaro& erp, QString dirTienda, bool conVendedor,
                 std::function<bool()> detener);

    // The set; answers whether it changed the store's customers.
    bool SincronizaClientes();

private:
    sa::tabledb::Database& m_tienda;
    sa::changelog::TdtmBitacora& m_bitacora;
    InterfazVaro& m_erp;
    QString m_dirTienda;
    bool m_conVendedor;
    std::function<bool()> m_detener;
};

}  // namespace sa::erpsync
