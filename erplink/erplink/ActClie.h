#pragma once
// ActClie: what an invoice changes of its customer's account (the invoice writer,
// GrabaFACTVaro.h): the customer's balance and sales, its last-sale date, and the
// invoice's charge as a receivable movement.
//
// The charge is amount (37) - discount (61) - 69 + 45 + 53 of the header's doubles;
// the balance (252) grows by it, the sales (260) by amount - discount, and a header
// date later than the last sale (232) replaces it. The changes are laid out through
// the writer (CambiosFactura, ActInve.h), which makes them with the invoice's other
// changes once the invoice counts; the writer adds the charge movement (89 bytes,
// Movimiento) as a new record of the receivables with its key (llave_cuen), so that an
// invoice counts with its charge and its balance or not at all.

#include <cstdint>
#include <vector>

#include "erpfiles/ZubUtil.h"

class ZubFil;

namespace sa::erplink {

class CambiosFactura;

class ActClie {
public:
    explicit ActClie(const char* header);
    ActClie(const ActClie&) = delete;
    ActClie& operator=(const ActClie&) = delete;

    // Lays out the customer's change: 0, or the error number. No customer of the
    // header's key: nobody's balance to keep, 0.
    int Actualiza(CambiosFactura& cambios);
    // The charge movement built from the header (89 bytes).
    std::vector<char> Movimiento() const;

private:
    const char* m_encabezado;
};

}  // namespace sa::erplink
