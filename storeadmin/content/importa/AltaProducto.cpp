/*
 * Places one ERP product in a store category, adding the product first when the store lacks it.
 * The work runs in three stages: the placement is looked up, the ERP record is read into a local
 * copy, and the cursor is closed before the store's transaction begins. Whatever the writes need,
 * stock and observation included, is therefore in memory by then.
 */
#include "importa/AltaProducto.h"

#include "accesoweb/AccesoWeb.h"
#include "changelog/MBitacora.h"
#include "consultaerp/CursorVaro.h"
#include "erpversion/Varo25.h"
#include "error/Error.h"
#include "fonetico/ClavesFoneticas.h"
#include "mapeo/Varo25.h"
#include "settings/StoreAdminIni.h"
#include "settings/TiendaIni.h"
#include "tabledb/TableDb.h"
#include "win/Cp1252.h"

#include <cstring>
#include <string>

namespace sa::storeadmin {

using sa::tabledb::Query;
using sa::tabledb::Table;
using sa::tabledb::Transaction;
namespace p = sa::mapeo::producto;

namespace {

// The key as the ERP's index and the placements keep it: "%-16.16s" of its 1252 bytes.
std::string claveVaro(const QString& clave) {
    // The cut counts 1252 bytes, not UTF-8 ones, so an accented letter takes one place; "AB-1"
    // comes out as those 4 bytes and 12 blanks.
    std::string bytes = sa::win::cp1252::fromUtf8(clave.toStdString()).bytes.substr(0, 16);
    bytes.resize(16, ' ');
    return bytes;
}

}  // namespace

ResultadoAltaProducto AgregaProductoVaro(sa::tabledb::Database& tienda, CursorVaro& cursor,
                                         const QString& carpetaPrograma, const QString& dirTienda,
                                         int categoria, const QString& clave, short almacen,
                                         const LectorExistencia& existencia) {
    const std::string llave = claveVaro(clave);
    ResultadoAltaProducto r;
    r.clave = QString::fromStdString(sa::win::cp1252::toUtf8(llave));
    // The store's key drops the padding: "AB-1" plus 12 blanks is "AB-1" again, while llave stays
    // padded for the ERP lookup.
    while (r.clave.endsWith(u' '))
        r.clave.chop(1);
    Table membresias(tienda, QStringLiteral("CATRIAPROD"));
    membresias.open();
    membresias.setIndexName(QString());
    if (membresias.findKey({categoria, r.clave}))
        return r;

    Table productos(tienda, QStringLiteral("PRODUCTOS"));
    productos.open();
    TablaFoneticaAbierta fonetica(productos, static_cast<int>(TipoFonetica::Productos));
    cursor.Cierra();
    cursor.Abre(entidad::Productos);
    if (!cursor.LeePorClave(llave)) {
        cursor.Cierra();
        throw sa::UserError("No se encontró el producto.");
    }
    // The link's record lives until the next cursor call: keep a copy.
    std::string registro(cursor.Registro(), p::kLargo);
    const bool observaciones = StoreAdminIni(carpetaPrograma).AsignarObservacionesProducto();
    const int listaPrecio = static_cast<int>(TiendaIni(dirTienda).Precio());
    // The stock found for the warehouse overwrites the stock bytes of the copy, so the mapper
    // reads it as the record's own; otherwise the record's figure stays.
    double enAlmacen = 0;
    if (almacen != 0 && existencia && existencia(llave, almacen, enAlmacen))
        std::memcpy(registro.data() + p::kExistencia, &enAlmacen, sizeof enAlmacen);
    // Read while the ERP cursor is open; written only when the product is new.
    const QString observacion =
        observaciones ? ObservacionProducto(cursor, registro.data()) : QString();
    cursor.Cierra();

    sa::changelog::TdtmBitacora bitacora(tienda);
    bitacora.tblProducto().open();
    Transaction transaccion(tienda);
    r.nuevo = AgregaProductoDeVaro(productos, registro.data(), listaPrecio, bitacora,
                                   [&] { return observacion; });
    // A false nuevo can mean a product already held or a refused record; the key lookup tells them
    // apart.
    if (!r.nuevo && !productos.findKey({r.clave})) {
        // The mapper refused the record: nothing is placed.
        throw sa::UserError("No se encontró el producto.");
    }
    Query maximo(tienda, QStringLiteral("SELECT MAX(ORDEN) FROM CATRIAPROD WHERE CVE_CATEGORIA=?"));
    maximo.bind(1, categoria);
    maximo.open();
    // MAX gives null for a category with no products, which counts as 0: the first goes in at 100,
    // and after 300 comes 400.
    const double orden =
        (maximo.first() && !maximo.field(0).isNull() ? maximo.field(0).asFloat() : 0.0) + 100;
    membresias.append();
    membresias.setValue(QStringLiteral("CVE_CATEGORIA"), categoria);
    membresias.setValue(QStringLiteral("CVE_PRODUCTO"), r.clave);
    membresias.setValue(QStringLiteral("ORDEN"), orden);
    GrabaConReintentos(membresias);
    bitacora.RegistraProductoCategoria(categoria, r.clave, sa::changelog::Movimiento::Alta);
    transaccion.commit();
    r.colocado = true;
    return r;
}

}  // namespace sa::storeadmin
