#pragma once
// The ERP's receivable movements of one invoice, as the ERP link hands them back
// (operation 18): consecutive records of the ERP's receivable length, 89 bytes in the
// 3.0 layout and 80 in the 2.5 layout, followed by one record of zero bytes. The
// reader steps by that length, never by the 102 bytes of the movement StoreAdmin
// writes, so it never reads past the array the link owns.
//
// Offsets in a record: customer 0..4, status 5, concept 6, invoice 7..13, document
// 14..22, reference 23..31, amount (double) 32, application and due dates (3 bytes:
// day, month, year - 1900) 40 and 43, seller 60..64, currency 65..66, rate (float)
// 67, amount in the foreign currency (double) 71.

#include <QDate>
#include <QString>

#include <cstddef>
#include <string>
#include <vector>

namespace sa::storeadmin {

struct MovimientoCxc {
    QString cveClprv;
    QString status;
    int tipmov = 0;
    QString cveFactura;
    QString cveDocto;
    QString cveRefer;
    double importe = 0;
    QDate feApli;
    QDate feVenc;
    QString cveVendedor;
    QString moneda;
    float tipCambio = 0;
    double impMonExt = 0;
};

namespace cxc {
inline constexpr std::size_t kLargo30 = 89;
inline constexpr std::size_t kLargo25 = 80;
}  // namespace cxc

// The movements from the start of `arreglo` while their first 5 bytes are `cliente`
// (already laid out 5 wide); the zero record that ends the array stops the walk.
std::vector<MovimientoCxc> LeeMovimientosCxc(const char* arreglo, std::size_t largo,
                                             const std::string& cliente);

// One record.
MovimientoCxc LeeMovimientoCxc(const char* registro);

}  // namespace sa::storeadmin
