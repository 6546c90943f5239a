/*
 * Turns the raw bytes of an invoice header into the changes of its customer's account. Actualiza
 * finds the customer's record through the index and lays out the date, balance and sales changes
 * through CambiosFactura, while Movimiento builds the matching receivable record without touching
 * a file. Both take the charge from cargo, so the balance grows by exactly the amount the movement
 * carries.
 */
#include "erplink/ActClie.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "erpbase/Base.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubFil.h"
#include "erpfiles/ZubUtil.h"
#include "erplibshared/VaroCpto.h"
#include "erplibshared/VaroLib.h"
#include "erplink/ActInve.h"
#include "erplink/ErpLink.h"
#include "erplink/RecordFields.h"
#include "erpproc/ErpProc.h"

namespace sa::erplink {

namespace {

// Invoice header.
constexpr int kNumero = 2, kCliente = 9, kVendedor = 16, kFecha = 28, kVence = 34, kImporte = 37,
              kImpuesto1 = 45, kImpuesto2 = 53, kDescuento = 61, kDescuentoFin = 69,
              kDocumentoPagos = 170, kMoneda = 177, kTipoCambio = 179, kPagos = 187;
// Customer.
constexpr int kUltimaVenta = 232, kSaldo = 252, kVentasCliente = 260;
// Receivable movement.
constexpr std::size_t kLargoCxc = 89;
constexpr int kConcepto = 6, kDocumento = 7, kReferencia2 = 14, kReferencia = 23, kMonto = 32,
              kFechaCxc = 40, kVenceCxc = 43, kUsuario = 46, kEstadoUsuario = 51, kVendedorCxc = 60,
              kMonedaCxc = 65, kTasa = 67, kMontoMoneda = 71, kConRefer = 79;
constexpr unsigned char kConceptoFactura = 1;
constexpr int kParmUsuario = 3;
constexpr std::size_t kLlave = 100;
constexpr short kAnchoFecha = 3;
static_assert(sizeof(fech) == kAnchoFecha, "a date is three bytes");

// Amount 100, discounts 10 and 5, and 16 and 0 at 45 and 53 give a charge of 101.
double cargo(const char* h) {
    return field<double>(h, kImporte) - field<double>(h, kDescuento) -
           field<double>(h, kDescuentoFin) + field<double>(h, kImpuesto1) +
           field<double>(h, kImpuesto2);
}

}  // namespace

// Keeps the pointer, not a copy: the header must stay in place until the last call on this object.
ActClie::ActClie(const char* header) : m_encabezado(header) {}

int ActClie::Actualiza(CambiosFactura& cambios) {
    ZubFil* index = listedFile(kIdxClientes);
    if (index == nullptr || listedFile(kClientes) == nullptr)
        return 0;
    char llave[kLlave] = {};
    std::memcpy(llave, m_encabezado + kCliente, 5);
    unsigned registro = 0;
    if (!index->Busca(llave, &registro, 0) || registro == 0)
        return 0;  // no such customer: nobody's balance to keep
    // The size test covers the furthest field, 260 plus 8 bytes, so the date at 232 and the
    // balance at 252 lie inside the record too.
    const std::vector<char>* cuenta = cambios.registro(kClientes, registro);
    if (cuenta == nullptr || cuenta->size() < kVentasCliente + sizeof(double))
        return ERPLINK_ERR_NOT_WRITTEN;
    fech fecha{}, ultima{};
    std::memcpy(&fecha, m_encabezado + kFecha, sizeof fecha);
    std::memcpy(&ultima, cuenta->data() + kUltimaVenta, sizeof ultima);
    const double ventas =
        field<double>(m_encabezado, kImporte) - field<double>(m_encabezado, kDescuento);
    // An invoice no later than the last sale leaves the date alone but still adds to balance and
    // sales. The chain stops at the first change that is refused.
    const bool hecho =
        (u_comfe(fecha, ultima) <= 0 ||
         cambios.fija(kClientes, registro, kUltimaVenta, &fecha, kAnchoFecha)) &&
        cambios.suma(kClientes, registro, kSaldo, cargo(m_encabezado)) &&
        cambios.suma(kClientes, registro, kVentasCliente, ventas);
    return hecho ? 0 : ERPLINK_ERR_NOT_WRITTEN;
}

std::vector<char> ActClie::Movimiento() const {
    const char* h = m_encabezado;
    std::vector<char> m(kLargoCxc, 0);
    std::memcpy(m.data(), h + kCliente, 5);
    m[5] = 'A';
    m[kConcepto] = static_cast<char>(kConceptoFactura);
    std::memcpy(m.data() + kDocumento, h + kNumero, 7);
    char texto[32];
    const std::string numero(h + kNumero, 7);
    // Two spaces and seven characters fill the nine-byte reference exactly; the fields are copied
    // without a terminator. The number has none in the header either, hence the string copy.
    std::snprintf(texto, sizeof texto, "  %7.7s", numero.c_str());
    std::memcpy(m.data() + kReferencia2, texto, 9);
    std::memcpy(m.data() + kReferencia, texto, 9);
    // With receivables kept by document and payments on the invoice, the reference names the first
    // payment instead, seven characters plus "/1". The field at 14 keeps the invoice number.
    if (VaroLib::parm[kParmCxcDocto] == 'S' && field<std::int16_t>(h, kPagos) != 0) {
        std::snprintf(texto, sizeof texto, "%7.7s/1", std::string(h + kDocumentoPagos, 7).c_str());
        std::memcpy(m.data() + kReferencia, texto, 9);
    }
    const double importe = cargo(h);
    setField(m.data(), kMonto, importe);
    std::memcpy(m.data() + kFechaCxc, h + kFecha, 3);
    std::memcpy(m.data() + kVenceCxc, h + kVence, 3);
    std::snprintf(texto, sizeof texto, "USR%02d",
                  static_cast<int>(field<std::int16_t>(VaroLib::parm, kParmUsuario)));
    std::memcpy(m.data() + kUsuario, texto, 5);
    m[kEstadoUsuario] = 'A';
    std::memcpy(m.data() + kVendedorCxc, h + kVendedor, 5);
    std::memcpy(m.data() + kMonedaCxc, h + kMoneda, 2);
    // A rate that is not above zero (or no number) divides nothing: the charge is in
    // the company's currency.
    double tasa = field<double>(h, kTipoCambio);
    if (!(tasa > 0) || !std::isfinite(tasa))
        tasa = 1.0;
    setField(m.data(), kTasa, static_cast<float>(tasa));
    const double moneda = importe / tasa;
    // A charge of 1160 at rate 20 is stored as 58. A tiny rate can overflow the division, and then
    // the charge itself is stored so that no infinity reaches the file.
    setField(m.data(), kMontoMoneda, std::isfinite(moneda) ? moneda : importe);
    // Without a concept list, or without this concept in it, the byte stays zero from the initial
    // fill.
    if (VaroLib::CptoCxC != nullptr && VaroLib::CptoCxC->BuscaConcepto(kConceptoFactura, 0))
        m[kConRefer] = VaroLib::CptoCxC->Actual()[2];
    return m;
}

}  // namespace sa::erplink
