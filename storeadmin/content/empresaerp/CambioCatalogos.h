#pragma once
// CambioCatalogos: a store's copies of its ERP company's product lines (LINEAS),
// currencies (MONEDAS), receivable concepts (CONCCXC), sellers (VENDEDORES) and tax
// schemes (ESQIMPUESTOS) replaced by those of another company, as the ERP directories
// dialog does when the store changes company.
//
// The change happens in two steps so that a failure never leaves a store without its
// catalogues: first every catalogue of the new company is read into memory through the
// ERP cursor (a read that fails throws and nothing of the store has been touched);
// then, in one transaction of the store database, the old rows are deleted and the
// new ones added through the ERP record mappers, each with its change-log entry (keyed
// logs '-' for every old row and '+' for every new one; the sellers' and tax schemes'
// whole-table logs marked). A failure inside the transaction rolls all of it back.
//
// A catalogue the ERP holds no records of is not a failure: its table ends empty and
// the caller warns with the catalogue's text. The receivable concept "Ninguno"
// (number -1, kind "A", reference "S") is added when the new concepts lack it.

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace sa::tabledb {
class Database;
}

namespace sa::storeadmin {

class CursorVaro;

namespace catalogos {
inline constexpr const char* kSinLineas =
    "Advertencia: No existen registros en el catálogo de líneas";
inline constexpr const char* kSinMonedas =
    "Advertencia: No existen registros en el catálogo de monedas";
inline constexpr const char* kSinConceptos =
    "Advertencia: No existen registros en el catálogo de conceptos";
inline constexpr const char* kSinVendedores = "No existen registros en el catálogo de vendedores.";
inline constexpr const char* kSinEsquemas =
    "No existen registros en el catálogo de esquemas de impuestos.";
inline constexpr int kConceptoNinguno = -1;
}  // namespace catalogos

// The five catalogues of one ERP company, each record as the link hands it out.
struct CatalogosEmpresa {
    std::vector<std::string> lineas;
    std::vector<std::string> monedas;
    std::vector<std::string> conceptos;
    std::vector<std::string> vendedores;
    std::vector<std::string> esquemas;
};

// Reads the company's catalogues (entities 8, 9, 10, 6 and 13). Throws what the cursor
// throws.
CatalogosEmpresa LeeCatalogosEmpresa(CursorVaro& cursor);

// Replaces the store's catalogues with `nuevos` in one transaction and answers the
// warnings of the empty catalogues, in the order lines, currencies, concepts, sellers,
// tax schemes. Throws (and changes nothing) when a write fails.
QStringList ReemplazaCatalogos(sa::tabledb::Database& tienda, const CatalogosEmpresa& nuevos);

}  // namespace sa::storeadmin
