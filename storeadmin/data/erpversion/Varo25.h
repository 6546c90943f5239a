#pragma once
// The small routines of the ERP unit that every part of StoreAdmin touching the ERP
// shares (ErpSync links the same): the ERP's packed dates, the byte copier of
// fixed-width record fields, the wildcard test for ERP keys and the table of ERP
// entity names.
//
// A packed date is 3 bytes: day (1..31), month (1..12), year - 1900 (one byte, so
// 1900 to 2155). A date field is empty when any of its three bytes is a blank (0x20)
// or zero. `FechaAFechaVaro` gives 4 bytes, the year as a 16-bit little-endian number
// after day and month; the first 3 are the packed date.
//
// The entity table lists ERP files by name; a name's position is the entity number of
// the link's cursor for the entities StoreAdmin looks up by name (customers, products,
// sellers, concepts). Entities 7 to 10 are read by record number only (no key
// search). The link's own numbering goes on past the table: its entity 11 is stock
// per warehouse, 12 kit components and 13 the tax schemes, which StoreAdmin reads as
// entity 13 (`entidad::EsquemasImpuestos`); the tax names come from the company's
// parameters, not from a cursor. So the names at 11 and 12 are kept for the look-up
// only and never opened by number.
//
// Plain C++; dates are std::chrono calendar dates.

#include <array>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace sa::storeadmin {

inline constexpr const char* kFechaInvalida =
    "No se puede convertir fecha Tolvane al nuevo formato";

// Entity numbers of the link's cursor.
namespace entidad {
inline constexpr short Pedidos = 1;
inline constexpr short Compras = 2;
inline constexpr short Clientes = 3;
inline constexpr short Productos = 4;
inline constexpr short CxC = 5;
inline constexpr short Vendedores = 6;
inline constexpr short Politicas = 7;
inline constexpr short Lineas = 8;
inline constexpr short Monedas = 9;
inline constexpr short ConceptosCxC = 10;
inline constexpr short EsquemasImpuestos = 13;
}  // namespace entidad

// The entity names, by entity number (0: no entity).
inline constexpr std::array<std::string_view, 13> kArchivosVaro = {
    "",
    "Pedidos",
    "Compras",
    "Clientes",
    "Productos",
    "CxC",
    "Vendedores",
    "Politicas",
    "Lineas de productos",
    "Monedas",
    "Conceptos CxC",
    "Esquemas de Impuestos",
    "Descripcion de Impuestos",
};

// The calendar date of a packed date (3 bytes); throws sa::UserError
// (kFechaInvalida) when the bytes make no valid date.
std::chrono::year_month_day FechaVaroAFecha(const char* fechaVaro);
// Day, month and year - 1900 as a 16-bit little-endian number.
std::array<unsigned char, 4> FechaAFechaVaro(std::chrono::year_month_day fecha);
// True when the packed date (3 bytes) is empty: a blank or zero among its bytes.
bool FechaVaroVacia(const char* fechaVaro);

// Copies n bytes into a fixed-width record field; nothing is filled or terminated.
void CopiaCampo(char* destino, const char* origen, std::size_t n);

// True when every position of the pattern holds '?' or the text's character there;
// only the pattern's length is compared, so an empty pattern matches any text.
bool ComparaMascara(std::string_view mascara, std::string_view texto);

// The entity number of a name of the table, compared without regard to case; 0 when
// the name is not in the table.
short IndiceArchivoVaro(std::string_view nombre);

}  // namespace sa::storeadmin
