#include "erplink/ActClie.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "erpbase/Base.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubActualiza.h"
#include "erpfiles/ZubFil.h"
#include "erpfiles/ZubUtil.h"
#include "erplibshared/Llaves.h"
#include "erplibshared/VaroCpto.h"
#include "erplibshared/VaroLib.h"
#include "erplink/CountedReads.h"
#include "erplink/ErpLink.h"
#include "erplink/RecordFields.h"
#include "erpproc/ErpProc.h"

namespace sa::erplink {

namespace {

constexpr short kCxc = 25;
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
constexpr int kIntentos = 3;
constexpr std::size_t kLlave = 100;

double cargo(const char* h) {
    return field<double>(h, kImporte) - field<double>(h, kDescuento) -
           field<double>(h, kDescuentoFin) + field<double>(h, kImpuesto1) +
           field<double>(h, kImpuesto2);
}

}  // namespace

ActClie::ActClie(const char* header, CountedReads& lecturas)
    : m_encabezado(header), m_lecturas(lecturas) {}

int ActClie::cliente(int sign) {
    ZubFil* index = listedFile(kIdxClientes);
    ZubFil* clientes = listedFile(kClientes);
    if (index == nullptr || clientes == nullptr)
        return 0;
    char llave[kLlave] = {};
    std::memcpy(llave, m_encabezado + kCliente, 5);
    if (m_registro == 0 && (!index->Busca(llave, &m_registro, 0) || m_registro == 0)) {
        m_registro = 0;
        return 0;  // no such customer: nobody's balance to keep
    }
    fech fecha{};
    std::memcpy(&fecha, m_encabezado + kFecha, sizeof fecha);
    const double importe = cargo(m_encabezado);
    const double ventas =
        field<double>(m_encabezado, kImporte) - field<double>(m_encabezado, kDescuento);
    int resultado = ERP_ERR_MODIFICADO;
    for (int intento = 0; intento < kIntentos && resultado == ERP_ERR_MODIFICADO; ++intento) {
        std::vector<char> cuenta;
        if (!m_lecturas.read(clientes, m_registro, cuenta))
            return ERPLINK_ERR_NOT_WRITTEN;
        const std::vector<char> antes = cuenta;
        char* c = cuenta.data();
        fech ultima{};
        std::memcpy(&ultima, c + kUltimaVenta, sizeof ultima);
        if (sign > 0) {
            m_cambioFecha = u_comfe(fecha, ultima) > 0;
            m_fechaAntes = ultima;
            if (m_cambioFecha)
                std::memcpy(c + kUltimaVenta, &fecha, sizeof fecha);
        } else if (m_cambioFecha && std::memcmp(&ultima, &fecha, sizeof fecha) == 0) {
            // Taken back only while it is still this invoice's date.
            std::memcpy(c + kUltimaVenta, &m_fechaAntes, sizeof m_fechaAntes);
        }
        setField(c, kSaldo, field<double>(c, kSaldo) + sign * importe);
        setField(c, kVentasCliente, field<double>(c, kVentasCliente) + sign * ventas);
        resultado = G_Actualiza(clientes, index, m_registro, c, llave, 5, ZUB_ACT_MODIFICA, 0,
                                const_cast<char*>(antes.data()));
    }
    return resultado;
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
    std::snprintf(texto, sizeof texto, "  %7.7s", numero.c_str());
    std::memcpy(m.data() + kReferencia2, texto, 9);
    std::memcpy(m.data() + kReferencia, texto, 9);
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
    setField(m.data(), kMontoMoneda, std::isfinite(moneda) ? moneda : importe);
    if (VaroLib::CptoCxC != nullptr && VaroLib::CptoCxC->BuscaConcepto(kConceptoFactura, 0))
        m[kConRefer] = VaroLib::CptoCxC->Actual()[2];
    return m;
}

int ActClie::Actualiza() {
    if (const int error = cliente(1); error != 0)
        return error;
    std::vector<char> m = Movimiento();
    ZubFil* cxc = listedFile(kCxc);
    ZubFil* index = VaroLib::parm[kParmCxcDocto] == 'S' ? listedFile(kIdxCxc) : Base::indiceCxc;
    int error = ERPLINK_ERR_EMPTY;
    if (cxc != nullptr && index != nullptr) {
        char llave[kLlave] = {};
        llave_cuen(llave, m.data(), 1);
        error = G_Actualiza(cxc, index, 0, m.data(), llave, BaseLib::arch_sys[kIdxCxc].longitud,
                            ZUB_ACT_ALTA, 0, nullptr);
    }
    if (error != 0 && m_registro != 0)
        cliente(-1);
    return error;
}

}  // namespace sa::erplink
