#pragma once
// ListaPrecios: what the price list dialog shows for one product: its five ERP prices
// in the product's currency and, when the product is priced in another currency than
// the store's, each converted into the store's currency; and the name of the price the
// store uses ([IMPORTARPRODUCTOS] PrecioStoreAdmin of Tienda.ini).
//
// Conversion is done on the fixed-point value (ten-thousandths): price × product rate
// ÷ store rate in extended precision, brought to the nearest ten-thousandth with ties
// to even. A rate of 0 (or none) gives no converted price: the box stays empty.

#include "tabledb/Currency.h"

#include <QString>

#include <array>
#include <optional>

namespace sa::tabledb {
class Database;
}

namespace sa::storeadmin {

struct PrecioLista {
    QString etiqueta;  // "Precio público:", ...
    QString campo;     // PRECIO, PRECIO2, PRECIO3, PRECIO4, PRECIO_MINIMO
    std::optional<tabledb::Currency> precio;
    std::optional<tabledb::Currency> convertido;
};

// price × tasaProducto ÷ tasaTienda, ties to even; nothing when a rate is 0 or less.
std::optional<tabledb::Currency> ConviertePrecio(tabledb::Currency precio, double tasaProducto,
                                                 double tasaTienda);
// symbol + " #,##0.00;(#,##0.00)" (five decimals while a box is being edited); empty
// without a value.
QString FormatoPrecio(const QString& simbolo, const std::optional<tabledb::Currency>& precio,
                      int decimales = 2);
// "Público", "Precio 2", "Precio 3", "Precio 4", "Mínimo"; empty outside 0 to 4.
QString NombrePrecioTienda(int eleccion);

// The product's five prices, converted when `conversion`.
std::array<PrecioLista, 5> LeePrecios(tabledb::Database& tienda, const QString& producto,
                                      bool conversion, double tasaProducto, double tasaTienda);

}  // namespace sa::storeadmin
