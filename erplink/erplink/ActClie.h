#pragma once
// ActClie: what an invoice changes of its customer's account (the invoice writer,
// GrabaFACTVaro.h): the customer's balance and sales, its last-sale date, and the
// invoice's charge as a receivable movement.
//
// The charge is amount (37) - discount (61) - 69 + 45 + 53 of the header's doubles;
// the balance (252) grows by it, the sales (260) by amount - discount, and a header
// date later than the last sale (232) replaces it. The customer goes through the
// record update, which compares it as read with what is stored under its own
// reservation (read again when another station changed it in between). The charge
// movement (89 bytes) is added through the record update with its key (llave_cuen).
// When the charge cannot be added the customer's change is taken back, so that the
// balance never counts a charge that is not there.

#include <cstdint>
#include <vector>

#include "erpfiles/ZubUtil.h"

class ZubFil;

namespace sa::erplink {

class CountedReads;

class ActClie {
public:
    ActClie(const char* header, CountedReads& lecturas);
    ActClie(const ActClie&) = delete;
    ActClie& operator=(const ActClie&) = delete;

    // Updates the customer and adds the charge: 0, or the error number.
    int Actualiza();
    // The charge movement built from the header (89 bytes).
    std::vector<char> Movimiento() const;

private:
    // Applies the change to the customer (sign -1 takes it back): 0, or the error.
    int cliente(int sign);

    const char* m_encabezado;
    CountedReads& m_lecturas;
    unsigned m_registro = 0;
    bool m_cambioFecha = false;
    fech m_fechaAntes{};
};

}  // namespace sa::erplink
