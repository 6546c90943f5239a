#pragma once
// The products-and-stock set of a synchronization run: the store's PRODUCTOS rows
// brought in line with the ERP's product records (entity 4, 361 bytes).
//
// Store side: the products are read once, in key order, from a snapshot; each product
// whose compared fields differ from its ERP record (or every product, once, when
// Tienda.ini [IMPORTARPRODUCTOS] ActualizaPrecio is on) is written through a table
// cursor on its key and logged in BPRODUCTOS ('$' then '*'); a price change is marked
// for the web store when CONFIGURACION.AUTOPRECIO is on. Writes are committed in
// batches of kBatch products, and at the end of the walk and when the run is stopped.
// ERP side: the products' cursor, positioned by the key padded to 16; with a
// warehouse number, the warehouse's stock in place of the record's. A stock or an
// observation text that the ERP cannot read throws and fails the set.
//
// Invariants:
//   - a product is removed from the store only on a definite answer of the ERP: a key
//     that a complete walk of the ERP's product file does not hold, or, with a
//     warehouse, a product of which a complete walk of the ERP's stock file (entity
//     11) holds no record in that warehouse. A key the product index or the warehouse
//     lookup cannot find is only a candidate (a damaged index finds nothing); when a
//     confirming walk fails, nothing is removed and the set fails;
//   - a failure on one product leaves it as it was and the set goes on; a failed ERP
//     read ends the set (after committing the products written so far);
//   - the stop request is tested before each product.

#include "mapeo/Varo25.h"
#include "sincronizador/InterfazVaro.h"

#include <functional>
#include <string>

namespace sa::changelog {
class TdtmBitacora;
}
namespace sa::tabledb {
class Database;
}

namespace sa::erpsync {

// The ERP product record's layout, StoreAdmin's own (mapeo/Varo25.h).
namespace producto = sa::mapeo::producto;

class ProductosVaro {
public:
    // `detener` answers true when the run was asked to stop; `numAlmacen` is the
    // store's warehouse (0 = none).
    ProductosVaro(sa::tabledb::Database& tienda, sa::changelog::TdtmBitacora& bitacora,
                  InterfazVaro& erp, QString dirTienda, int numAlmacen,
                  std::function<bool()> detener);

    // The set; answers whether it changed the store's products.
    bool SincronizaInventario();

    // The key as the ERP's index holds it: the 1252 bytes padded with blanks to 16.
    static std::string ClaveVaro(const QString& clave);

    // Products per committed batch.
    static constexpr int kBatch = 1000;

private:
    void eliminaProducto(const QString& clave);
    void marcaPrecioCambiado(const QString& clave);

    sa::tabledb::Database& m_tienda;
    sa::changelog::TdtmBitacora& m_bitacora;
    InterfazVaro& m_erp;
    QString m_dirTienda;
    int m_numAlmacen;
    std::function<bool()> m_detener;
};

}  // namespace sa::erpsync
