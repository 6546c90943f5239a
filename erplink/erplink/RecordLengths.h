#pragma once
// The record lengths of the ERP's two record layouts, which the writers and readers
// share: the current one (ERP 3.0) and the one of ERP 2.5 and 2.6, whose records are
// shorter. The ERP's files always hold the current layout; a caller that connected
// expecting version 2.5 or 2.6 (`Base::Version`) hands over and receives records in
// the old layout, and the writers widen them, the readers narrow them back.

#include <array>

namespace sa::erplink {

// Entries of the table (the ones marked "-" are not used by this system).
enum class Largo {
    Cliente = 0,
    Vendedor = 1,
    Partida = 4,  // the meaningful bytes of a document line
    Venta = 5,
    Cxc = 6,
    ConceptoCxc = 7,
    Producto = 8,
    Existencia = 9,
    Componente = 13,
    Moneda = 14,
    Compra = 15,
    Politica = 16,
    Linea = 17,
};

using RecordLengths = std::array<short, 18>;

const RecordLengths& currentLengths();
const RecordLengths& oldLengths();
// True when the caller connected expecting ERP 2.5 or 2.6.
bool oldLayout();
// The lengths the caller's records have.
const RecordLengths& callerLengths();

inline short length(const RecordLengths& table, Largo entry) {
    return table[static_cast<int>(entry)];
}

}  // namespace sa::erplink
