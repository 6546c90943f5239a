#pragma once
// The ERP's reference tables as the store copies them, shared by StoreAdmin's mappers
// (Varo25.h) and ErpSync's catalogue sets: the record layouts of product lines
// (entity 8), currencies (9), price policies (7), receivable concepts (10) and tax
// schemes (13), and for each the routines that move a record into a store row.
//
// `Agrega...` (the ERP unit's mappers) append one record as a new row and post it;
// the keyed ones first look the key up and answer false, appending nothing, when the
// row is there; every mapper answers false when the append failed (the row is
// cancelled). `Asigna...` rewrite the current row from a record (edit, set, post);
// `Compara...` apply the record comparison rule (RegistroErp.h) to the current row
// and a record. A mapper and its assigner set the same columns from the same bytes,
// so a row just added or rewritten compares equal to its record.
//
// Texts are Windows-1252 in the record and UTF-8 in the store; a date field of the
// record whose year byte is 0 leaves the column empty.

#include <QString>

#include <cstddef>
#include <string>

namespace sa::tabledb {
class Table;
}

namespace sa::mapeo::catalogo {

namespace linea {
inline constexpr short kEntidad = 8;
inline constexpr std::size_t kLargo = 53;
inline constexpr int kClave = 0, kLargoClave = 5, kDescripcion = 5, kLargoDescripcion = 20;
}  // namespace linea

namespace moneda {
inline constexpr short kEntidad = 9;
inline constexpr std::size_t kLargo = 40;
inline constexpr int kClave = 0, kLargoClave = 2;
inline constexpr int kDescripcion = 2, kSimbolo = 22, kTipoCambio = 26, kFecha = 30;
inline constexpr int kSimbWin = 33, kFmtWin = 34, kDesliz = 35, kAutoDesliz = 39;
}  // namespace moneda

namespace politica {
inline constexpr short kEntidad = 7;
inline constexpr std::size_t kLargo = 115;
}  // namespace politica

namespace concepto {
inline constexpr short kEntidad = 10;
inline constexpr std::size_t kLargo = 50;
inline constexpr int kNumero = 0, kDescripcion = 1, kTipo = 18, kCuenta = 19, kReferencia = 47;
inline constexpr int kGenera = 48, kCredito = 49;
}  // namespace concepto

namespace esquema {
inline constexpr short kEntidad = 13;
// The meaningful bytes of a tax scheme as the ERP link hands it out.
inline constexpr std::size_t kLargo = 62;
}  // namespace esquema

// The store keys of a record.
QString ClaveLinea(const std::string& registro);   // first 5 characters, trimmed right
QString ClaveMoneda(const std::string& registro);  // first 2 characters, trimmed
int ClaveConcepto(const std::string& registro);    // byte 0

bool AgregaLinea(sa::tabledb::Table& tabla, const std::string& registro);
bool AgregaMoneda(sa::tabledb::Table& tabla, const std::string& registro);
bool AgregaPolitica(sa::tabledb::Table& tabla, const std::string& registro);
bool AgregaConceptoCxC(sa::tabledb::Table& tabla, const std::string& registro);
bool AgregaEsquemaImpuestos(sa::tabledb::Table& tabla, const std::string& registro);

// Equal: the row holds the record's values (for a line, its description).
bool ComparaLinea(sa::tabledb::Table& fila, const std::string& registro);
bool ComparaMoneda(sa::tabledb::Table& fila, const std::string& registro);
bool ComparaPolitica(sa::tabledb::Table& fila, const std::string& registro);
bool ComparaConceptoCxC(sa::tabledb::Table& fila, const std::string& registro);

void AsignaLinea(sa::tabledb::Table& fila, const std::string& registro);
void AsignaMoneda(sa::tabledb::Table& fila, const std::string& registro);
void AsignaPolitica(sa::tabledb::Table& fila, const std::string& registro);
void AsignaConceptoCxC(sa::tabledb::Table& fila, const std::string& registro);

}  // namespace sa::mapeo::catalogo
