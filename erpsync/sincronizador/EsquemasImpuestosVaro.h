#pragma once
// The tax-scheme set and the tax-names set of a synchronization run.
//
// Tax schemes: the store's ESQIMPUESTOS is rebuilt from the ERP's tax schemes (entity
// 13): emptied and filled with every record of the file (CatalogosVaro.h's
// AgregaEsquemaImpuestos), the whole-table log marked, all in one transaction that is
// committed only when every record is in. A table that another station or program
// has open is left alone: the form is brought forward and the user is told (the set
// then answers that no stamp is written). Then the ERP company's four tax names go to
// STOREADMIN.Ini [IMPUESTOS] and into BUFFER1 of the table's first four rows.
// Tax names (set 9): the second step alone.
//
// Invariants:
//   - the table is never seen half rebuilt: a stop request, a failed read of the ERP
//     file (a walk that sees fewer records than the file counts) or a failed append
//     rolls the whole rebuild back, and the rows stay as they were; so does a process
//     that dies midway;
//   - an ERP file without records empties the table; an ERP that refuses to open its
//     file fails the set and leaves the table alone;
//   - the table is held exclusively for the rebuild, so no other station reads it
//     between the emptying and the refill.

#include "sincronizador/InterfazVaro.h"

#include <functional>

namespace sa::changelog {
class TdtmBitacora;
}
namespace sa::tabledb {
class Database;
}

namespace sa::erpsync {

inline constexpr const char* kEsquemasEnUso =
    "No se pudo sincronizar la tabla de esquemas de impuestos por que se encuentra en uso.";

class EsquemasImpuestosVaro {
public:
    // `detener` answers true when the run was asked to stop; `muestraSincronizador`
    // brings ErpSync's form forward before the box about a table in use.
    EsquemasImpuestosVaro(sa::tabledb::Database& tienda, sa::changelog::TdtmBitacora& bitacora,
                          InterfazVaro& erp, std::function<bool()> detener,
                          std::function<void()> muestraSincronizador);

    // The tax-scheme set; answers whether its stamp may be written (false when the
    // table was in use or the rebuild was stopped).
    bool SincronizaEsquemasImpuestos();
    // The tax-names set; throws when the ERP cannot hand out the company's parameters.
    void SincronizaDescripcionImpuestos();

private:
    sa::tabledb::Database& m_tienda;
    sa::changelog::TdtmBitacora& m_bitacora;
    InterfazVaro& m_erp;
    std::function<bool()> m_detener;
    std::function<void()> m_muestraSincronizador;
};

}  // namespace sa::erpsync
