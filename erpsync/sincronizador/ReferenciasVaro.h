#pragma once
// The reference-table sets of a synchronization run: product lines (LINEAS, entity 8),
// currencies (MONEDAS, 9), receivable concepts (CONCCXC, 10) and price policies
// (POLITICAS, 7) brought in line with the ERP's files (CatalogosVaro.h).
//
// Lines, currencies and concepts walk the ERP file and match rows by key: a row whose
// values differ is rewritten and logged '*', a record without a row is added and
// logged '+'. Rows whose key the file does not hold are deleted and logged '-', but
// only when the table holds more rows than the file has records (concepts: plus
// one, their row -1 "Ninguno" being the store's own). Policies have no key: row k
// goes with record k of the file; a row that differs is rewritten, surplus rows are
// deleted, surplus records are added, each change marking the policies' whole-table
// log. An ERP file without records deletes every policy.
//
// Invariants:
//   - the ERP file is read whole first; a walk that sees fewer records than the file
//     counts fails the set before anything is written, so a row is deleted only when
//     the ERP definitely lacks it (a read failure never empties a table);
//   - a run stopped midway deletes nothing (its list of keys is incomplete);
//   - each row goes in with its change-log entry in one transaction, or not at all;
//     a failure on one row leaves it as it was and the set goes on;
//   - an ERP that refuses to open its file fails the set and leaves the table alone.

#include "sincronizador/InterfazVaro.h"

#include <functional>

namespace sa::changelog {
class TdtmBitacora;
}
namespace sa::tabledb {
class Database;
}

namespace sa::erpsync {

class ReferenciasVaro {
public:
    // `detener` answers true when the run was asked to stop.
    ReferenciasVaro(sa::tabledb::Database& tienda, sa::changelog::TdtmBitacora& bitacora,
                    InterfazVaro& erp, std::function<bool()> detener);

    // Each set answers whether it changed its table.
    bool SincronizaLineas();
    bool SincronizaMonedas();
    bool SincronizaPoliticas();
    bool SincronizaConceptosCxC();

    struct Catalogo;

private:
    bool sincronizaPorClave(const Catalogo& catalogo);

    sa::tabledb::Database& m_tienda;
    sa::changelog::TdtmBitacora& m_bitacora;
    InterfazVaro& m_erp;
    std::function<bool()> m_detener;
};

}  // namespace sa::erpsync
