#pragma once
// AgregaProductoVaro: the catalogue's "Alta..." (and "Nuevo producto...") without its
// windows: one product of the ERP, chosen in the on-demand catalogue, put into one
// category of the store.
//
// What it writes. A product the store does not hold yet is mapped from the ERP's
// product record (AgregaProducto, at the price list of the store's Tienda.ini
// [IMPORTARPRODUCTOS] PrecioStoreAdmin), its stock taken from the store's warehouse
// when one is set and the ERP has the product there, with the phonetic keys of its
// description, its '+' entry in the change log (image flag set) and, when the
// program's STOREADMIN.Ini [IMPORTARPRODUCTOS] AsignarObservaciones says so, the ERP's
// observation as DESCRIP_LAR1. New or already in the store, the product is placed in
// the category after its last product (ORDEN: highest + 100) with the placement's '+'
// entry. A product already in the category changes nothing, and the ERP is not read.
//
// Invariant: everything one call writes is one transaction: the product and its
// placement go in together or not at all. The placement is posted as every write of
// the store is: an engine failure is tried again, and the 99th failed attempt gives
// up with "No se pudo grabar, el registro se encuentra bloqueado por otro usuario en
// la red.".

#include "importa/ImportaInventarioData.h"

#include <QString>

namespace sa::tabledb {
class Database;
}

namespace sa::storeadmin {

class CursorVaro;

struct ResultadoAltaProducto {
    QString clave;          // the product's key as the store keeps it
    bool nuevo = false;     // the product was added to the store
    bool colocado = false;  // the product was put into the category
};

// `clave`: the key chosen in the ERP's catalogue; `almacen`: CONFIGURACION.NUMALMACEN
// (0: none); `carpetaPrograma` and `dirTienda`: where STOREADMIN.Ini and Tienda.ini
// are. A product the ERP does not have throws sa::UserError "No se encontró el
// producto."; ERP failures come as the ERP cursor's errors.
ResultadoAltaProducto AgregaProductoVaro(sa::tabledb::Database& tienda, CursorVaro& cursor,
                                         const QString& carpetaPrograma, const QString& dirTienda,
                                         int categoria, const QString& clave, short almacen,
                                         const LectorExistencia& existencia);

}  // namespace sa::storeadmin
