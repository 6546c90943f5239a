#pragma once
// The reservation of one record of an ERP file (ZubFil::Reserva), held while the
// object lives. Reservations do not nest: a release lets go of the record whoever
// took it, so code that calls the record update (which reserves record 0 of the file
// it changes) never holds the same file's reservation across that call.

class ZubFil;

namespace sa::erplink {

class Reservation {
public:
    // Waits until the record is reserved; held() tells whether that worked.
    explicit Reservation(ZubFil* file, unsigned record = 0);
    ~Reservation();
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;

    bool held() const { return m_held; }
    void release();

private:
    ZubFil* m_file;
    unsigned m_record;
    bool m_held;
};

}  // namespace sa::erplink
