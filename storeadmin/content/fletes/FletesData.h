#pragma once
// FletesData: the store's freight settings and its freight product, without windows.
// The freight product is the ERP product or service that carries an order's freight
// into the ERP; the store keeps its key (TIENDAS.CVE_FLETE, blank-padded to 16), the
// charge switch (TIPO_FLETE) and the zones switch (USAR_ZONAS) in the registry's
// TIENDAS row, and hides the product from the web store (LISTADO 3) with category 1
// as its only placement.
//
// The import. A freight product missing from PRODUCTOS is read from the ERP cursor by
// its exact key (entity 4), with its stock in the store's warehouse when there is one,
// mapped with the price list of Tienda.ini (mapeo::AgregaProducto), given its phonetic
// keys and, when STOREADMIN.Ini asks, its ERP observation as DESCRIP_LAR1.
//
// Invariants. Saving is one transaction on the store database: the import, the new
// product's placements removed through the cascaded deletes (each removal logged '-'
// so the web store drops them too), its placement in category 1 and LISTADO 3, the
// previous freight product shown again (LISTADO 0) and placed in category 1, each
// placement logged 'f'; a failure leaves the store as it was and TIENDAS untouched.
// TIENDAS lives in the registry database: its row is taken before the products change
// (a row held by another station refuses the save), posted before the products'
// transaction commits, and put back when that commit fails.

#include "error/Error.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace sa::tabledb {
class Database;
class Table;
}  // namespace sa::tabledb

namespace sa::storeadmin {

class CursorVaro;

inline constexpr const char* kSinServicioFlete =
    "IMPUESTOS Y ENVIOS:\r\n\r\nNo se cobrará flete hasta que un servicio sea seleccionado\r\n"
    "como partida de envío para los pedidos.";

// The settings as the frame holds them.
struct AjustesFletes {
    QString clave;  // the freight product's key as typed
    bool cobrar = false;
    bool usarZonas = false;
};

// What the freight product's detail window shows and edits.
struct DetalleFlete {
    QString clave;
    QString descripcion;
    QString linea;
    QString esquema;
    QString descripcionEsquema;
    double precio = 0;  // PRECIO_VENTAS, in the product's currency
    QString monedaProducto, simboloProducto, descripcionMonedaProducto;
    double tcProducto = 0;
    QString simboloTienda, descripcionMonedaTienda;
    double tcTienda = 0;
    bool autoprecio = false;  // CONFIGURACION.AUTOPRECIO: the price cannot be edited
};

class FletesData {
public:
    // Reads a product's stock in a warehouse; false when it has none there.
    using LectorExistencia =
        std::function<bool(const std::string& clave, short almacen, double& existencia)>;

    // `cursor`: the ERP cursor (may be null: nothing can be imported);
    // `carpetaPrograma` holds STOREADMIN.Ini, `carpetaTienda` the store's Tienda.ini.
    FletesData(tabledb::Database& tienda, CursorVaro* cursor, LectorExistencia existencia,
               QString carpetaPrograma, QString carpetaTienda);

    // The key as TIENDAS keeps it: "%-16.16s".
    static QString ClaveRellena(const QString& clave);
    // CONFIGURACION.NUMALMACEN and AUTOPRECIO.
    short Almacen();
    bool Autoprecio();
    bool ExisteProducto(const QString& clave);

    // Imports the product from the ERP when the store lacks it; true when it is in
    // PRODUCTOS afterwards. Its own transaction.
    bool ImportaProducto(const QString& clave);

    // The settings as TIENDAS holds them (the row `tiendas` is positioned on).
    static AjustesFletes Lee(tabledb::Table& tiendas);
    // TfmeFletes.GuardarFletes: false, after the information box, when freight is
    // charged without a product (nothing is written). `tiendas` is the store's row.
    // When the caller holds it in edit already, the settings are only set there and
    // the caller posts them with its own changes before its transaction on the store
    // database commits. Otherwise the row is taken here before anything changes and
    // written before the products' transaction commits: `grabaTienda` may set more of
    // it and post it; what it leaves in edit is posted.
    bool Guarda(const AjustesFletes& ajustes, tabledb::Table& tiendas,
                const std::function<void(tabledb::Table&)>& grabaTienda = {});

    // The detail of the product (nothing when the store lacks it); `monedaTienda`
    // is TIENDAS.CVE_MONEDA.
    std::optional<DetalleFlete> Detalle(const QString& clave, const QString& monedaTienda);
    // "&Aceptar" of the detail: the store price, when it changed, with the product's
    // placement in category 1 logged 'f'. One transaction.
    void GuardaPrecio(const QString& clave, double precio);
    // PRECIO_VENTAS × the product currency's rate ÷ the store currency's rate; 0 when
    // it cannot be worked out.
    static double PrecioCalculado(double precio, double tcProducto, double tcTienda);

private:
    bool importa(const QString& clave);
    void ocultaFlete(const QString& clave);
    void muestraAnterior(const QString& clave);
    double ordenEnRaiz();

    tabledb::Database& m_tienda;
    CursorVaro* m_cursor;
    LectorExistencia m_existencia;
    QString m_carpetaPrograma;
    QString m_carpetaTienda;
};

}  // namespace sa::storeadmin
