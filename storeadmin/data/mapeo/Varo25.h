#pragma once
// The ERP records mapped into the store's tables: one mapper per ERP entity that
// StoreAdmin copies (products, customers, price policies, product lines, currencies,
// receivable concepts, sellers and tax schemes). Each takes a store table open for
// editing and one ERP record as the ERP interface object's cursor hands it out
// (TInterfaz::LeeRegistro, the record's full length), appends a row, fills it and posts
// it; a null record answers false and touches nothing.
//
// Keyed mappers (product, customer, line, currency, concept, seller) look the key up
// in the table's primary index first and answer false, appending nothing, when the
// row is there. The product, customer, line, currency and concept mappers turn a
// failure of the fill or post into false, the row cancelled; the seller mapper
// cancels its row and lets the failure through. The policy and tax-scheme mappers
// are the catalogue routines ErpSync uses (CatalogosVaro.h), so both programs copy
// those records byte for byte the same.
//
// The mappers write the rows only: the change log is the caller's (the import logs
// each product it adds, the catalogue sets log whole tables), because each caller
// logs in its own grain. Every value reaches the database bound, never in SQL text.

#include "mapeo/CatalogosVaro.h"

#include <QString>

#include <cstddef>
#include <string>

namespace sa::tabledb {
class Table;
}

namespace sa::mapeo {

// The ERP product record (entity 4).
namespace producto {
inline constexpr short kEntidad = 4;
inline constexpr std::size_t kLargo = 361;
inline constexpr int kClave = 0, kLargoClave = 16;
inline constexpr int kDescripcion = 17, kLargoDescripcion = 40;
inline constexpr int kNumerosSerie = 57;
inline constexpr int kLinea = 64, kLargoLinea = 5;
inline constexpr int kImpuesto1 = 79, kImpuesto2 = 83;
// Price list k is the double at kPrecio + 8 k (0 public price, 4 minimum price).
inline constexpr int kPrecio = 117, kPrecio2 = 125, kPrecio3 = 133, kPrecio4 = 141;
inline constexpr int kPrecioMinimo = 149;
inline constexpr int kUltimaCompra = 157, kUltimaVenta = 168;
inline constexpr int kExistencia = 179;
inline constexpr int kVentaAnual = 203;
inline constexpr int kObservacion = 219;
inline constexpr int kTipo = 223;
inline constexpr int kMoneda = 253;
inline constexpr int kPeso = 263, kVolumen = 271;
inline constexpr int kEsquema = 359;
}  // namespace producto

// The ERP customer record (entity 3).
namespace cliente {
inline constexpr short kEntidad = 3;
inline constexpr std::size_t kLargo = 580;
}  // namespace cliente

// The ERP seller record (entity 6).
namespace vendedor {
inline constexpr short kEntidad = 6;
inline constexpr std::size_t kLargo = 105;
}  // namespace vendedor

// The images a new product starts with.
inline constexpr const char* kImagenChica = "Imagenes/vineta_C.jpg";
inline constexpr const char* kImagenGrande = "Imagenes/vineta.jpg";
// The counter-sale customer, whose name the store keeps as its key.
inline constexpr const char* kClienteMostrador = "MOSTR";

// A two-character code as the store keeps it: trimmed, then "%-2.2s".
QString Codigo2(const QString& valor);

// The product's key (bytes 0..15, blanks on the right removed).
QString ClaveProducto(const char* registro);

// PRODUCTOS: `listaPrecio` (0..4) is the ERP price list copied to PRECIO_VENTAS.
bool AgregaProducto(sa::tabledb::Table& tabla, const char* registro, int listaPrecio);
// CLIENTES: `sinCorreo` is STOREADMIN.Ini [TOLVANE_VARO] BUFFERVARO25 (customers of an
// ERP 2.5 served through the 3.0 interface carry no usable e-mail).
bool AgregaCliente(sa::tabledb::Table& tabla, const char* registro, bool sinCorreo);
bool AgregaPolitica(sa::tabledb::Table& tabla, const char* registro);
bool AgregaLinea(sa::tabledb::Table& tabla, const char* registro);
bool AgregaMoneda(sa::tabledb::Table& tabla, const char* registro);
bool AgregaConceptoCxC(sa::tabledb::Table& tabla, const char* registro);
// A seller marked removed ('B' at byte 5) is skipped and answers true.
bool AgregaVendedor(sa::tabledb::Table& tabla, const char* registro);
bool AgregaEsquemaImpuestos(sa::tabledb::Table& tabla, const char* registro);

}  // namespace sa::mapeo
