/*
 * Takes a record's reservation on construction and releases it at most once, by release() or the
 * destructor; a null file holds nothing.
 */
#include "erplink/Reservation.h"

#include "erpfiles/ZubFil.h"

namespace sa::erplink {

Reservation::Reservation(ZubFil* file, unsigned record)
    : m_file(file), m_record(record), m_held(file != nullptr && file->Reserva(record, 1, 0)) {}

Reservation::~Reservation() {
    release();
}

void Reservation::release() {
    if (m_held)
        m_file->Reserva(m_record, 0, 0);
    m_held = false;
}

}  // namespace sa::erplink
