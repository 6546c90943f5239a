#pragma once
// ActInve: the stock and sales figures that one line of an invoice moves (the invoice
// writer, GrabaFACTVaro.h).
//
// A plain line takes its quantity (double at 25) out of its product's stock (179) and,
// when the company works with several warehouses, out of the stock of the line's
// warehouse (byte 112; the warehouse stock record's double at 28, found by
// "%16.16s%c" of product key and warehouse in index 9), so that a product's stock
// stays the sum of its warehouses'. A kit line ('K' at 138) takes component quantity
// (56) x line quantity out of each component product and its warehouse stock instead.
// The line's product then records the sale: last-sale date (168) := the invoice's date
// (28), units sold (203) += quantity, amount sold (211) += price (41) x quantity x
// (1 - d1/100)(1 - d2/100)(1 - d3/100) with the line's discounts (floats at 65, 69, 73).
//
// Record 0 of the product file is reserved while the object lives. Every change is
// logged (`Cambio`) so that an invoice that cannot be finished takes it back.

#include <vector>

#include "erpfiles/ZubUtil.h"
#include "erplink/Reservation.h"

class ZubFil;

namespace sa::erplink {

class CountedReads;

// One change of a number or a date in a record, as it can be taken back.
struct Cambio {
    ZubFil* file;
    unsigned record;
    int at;
    double delta;  // numbers: what was added
    bool fecha;    // dates: what it was and what it became
    fech antes;
    fech despues;
};
// Takes the changes back, last first, each under its file's reservation; a date goes
// back only while it still holds what was written.
void deshazCambios(std::vector<Cambio>& cambios, CountedReads& lecturas);

class ActInve {
public:
    // header: the invoice's header; cambios: the writer's log.
    ActInve(const char* header, CountedReads& lecturas, std::vector<Cambio>& cambios);
    ~ActInve();
    ActInve(const ActInve&) = delete;
    ActInve& operator=(const ActInve&) = delete;

    // False when record 0 of the product file could not be reserved.
    bool reservado() const { return m_reserva.held(); }
    // Moves the line's stock and records its sale; false when a record could not be
    // written (what was written is in the log).
    bool Actualiza(const char* line);

private:
    // Adds delta to the double at `at` of record `record` and writes it.
    bool suma(ZubFil* file, unsigned record, int at, double delta);
    bool sumaAlmacen(const char* productKey, char warehouse, double delta);

    const char* m_encabezado;
    CountedReads& m_lecturas;
    std::vector<Cambio>& m_cambios;
    Reservation m_reserva;
    bool m_multiAlmacen;
};

}  // namespace sa::erplink
