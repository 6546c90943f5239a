#include "erplink/GrabaFACTVaro.h"

#include <algorithm>
#include <cstring>

#include "erpfiles/ZubFil.h"
#include "erplibshared/Observaciones.h"
#include "erplibshared/VaroLib.h"
#include "erplink/ActClie.h"
#include "erplink/ErpLink.h"
#include "erplink/RecordFields.h"
#include "erplink/RecordLengths.h"
#include "erplink/RedoRecord.h"
#include "erplink/Reservation.h"
#include "erpproc/ErpProc.h"

namespace sa::erplink {

namespace {

constexpr short kIdxProductos = 5, kCxc = 25, kProductos = 27, kObsVentas = 46;
constexpr short kPosicionFacturas = 0;
constexpr int kParmAcumula = 39;
// Invoice header and line.
constexpr int kImpuesto2 = 53, kImpuesto2Ancho = 244;
constexpr int kNumero = 2, kStatus = 14, kFecha = 28, kObs2 = 110, kObs1 = 114, kObs3 = 118,
              kTipoCambio = 179;
constexpr int kPrecio = 41, kExistenciaVenta = 111, kTipoCambioPartida = 116, kObsPartida = 124,
              kClase = 138, kProducto = 9;
constexpr int kPrecioProducto = 117;
constexpr int kAnchoNumero = 7;

}  // namespace

GrabaFACTVaro::GrabaFACTVaro(short kind, PARAM_DOCTO* record) : GrabaVaro(kind, record) {}

GrabaFACTVaro::~GrabaFACTVaro() = default;

bool GrabaFACTVaro::NumeraVenta() {
    return NumeraDocumento(kPosicionFacturas, kNumero, kFecha, 60, 39, 54, false);
}

std::int32_t GrabaFACTVaro::Graba() {
    if (m_kind != 1)
        return GrabaVaro::Graba();
    m_cambios.clear();
    reinicia();
    if (datos() == nullptr || indice() == nullptr) {
        error(ERPLINK_ERR_EMPTY);
        return 0;
    }
    // Held until the invoice is whole or taken back.
    Reservation reserva(datos());
    if (!reserva.held()) {
        error(ERPLINK_ERR_RESERVE);
        return 0;
    }
    if (grabaFactura() == 0) {
        deshazCambios(m_cambios, lecturas());
        deshace();
        return 0;
    }
    m_cambios.clear();
    terminaRedo();
    reflejaEncabezado();
    m_param->error = 0;
    return 1;
}

std::int32_t GrabaFACTVaro::grabaFactura() {
    if (!terminaPendiente())
        return 0;
    if (!m_anterior)
        m_partidas =
            std::min<short>(CuentaPartidas(), static_cast<short>(m_imagen.size() / m_largo - 1));
    if (!Numera())
        return 0;
    const bool conTextos = (m_param->observation1 && *m_param->observation1) ||
                           (m_param->observation2 && *m_param->observation2) ||
                           (m_param->observation3 && *m_param->observation3);
    if (conTextos && !GrabaObservaciones(0))
        return 0;
    if (!GrabaEncabezado())
        return 0;
    ZubFil* observaciones = archivo(kObsVentas);
    const char* textos = m_param->lineObservations;
    bool hecho = true;
    for (short i = 1; hecho && i <= m_partidas; ++i) {
        ActInve inve(encabezado(), lecturas(), m_cambios);
        if (!inve.reservado()) {
            error(ERPLINK_ERR_RESERVE);
            hecho = false;
            break;
        }
        std::int32_t numero = 0;
        if (textos != nullptr) {
            if (*textos != 0)
                numero = ObsAlta(observaciones, textos);
            textos += std::strlen(textos) + 1;
        }
        m_inve = &inve;
        hecho = GrabaPartida(i, numero);
        m_inve = nullptr;
    }
    // Every record is written, then the redo record naming the invoice's keys, then the
    // control record counts them, then the keys lead to them. A station that dies before
    // the count leaves records beyond it, which the next invoice writes over; one that
    // dies after leaves the invoice counted, and its keys are added by whoever finishes
    // the redo record.
    hecho = hecho && escribeRegistros() && escribeRedo() && escribeControl() && altaLlaves();
    if (!hecho)
        return 0;
    // The charge goes into the receivables: a payment that a dead station left half done
    // there is finished first, so that the customer's balance it changes stands as its
    // redo record says.
    if (ZubFil* cxc = archivo(kCxc)) {
        Reservation reservaCxc(cxc);
        if (!reservaCxc.held() || !finishPendingWrite(kCxc, lecturas())) {
            error(ERPLINK_ERR_NOT_WRITTEN);
            return 0;
        }
    }
    // Every line is written: the customer and the charge, still under the invoice
    // file's reservation, so that a charge that cannot be added takes the invoice back.
    // The charge counts the taxes of the caller's header; widening a 2.5/2.6 header
    // moved its second tax from 53 to 244.
    std::vector<char> cabecera(encabezado(), encabezado() + m_largo);
    if (m_anterior)
        std::memcpy(cabecera.data() + kImpuesto2, cabecera.data() + kImpuesto2Ancho,
                    sizeof(double));
    ActClie clie(cabecera.data(), lecturas());
    if (const int numero = clie.Actualiza(); numero != 0) {
        error(numero);
        return 0;
    }
    return 1;
}

bool GrabaFACTVaro::GrabaEncabezado() {
    if (m_kind != 1)
        return GrabaVaro::GrabaEncabezado();
    char* h = encabezado();
    if (m_obs[2] != 0)
        h[kStatus] = 'M';
    setField(h, kObs3, m_obs[2]);
    setField(h, kObs1, m_obs[0]);
    setField(h, kObs2, m_obs[1]);
    if (VaroLib::parm[kParmAcumula] != 0)
        m_acumulado = acumulaVentas(h);
    // The header is written with the lines, the keys once they count (grabaFactura).
    return AltaIndicesFecha();
}

bool GrabaFACTVaro::GrabaPartida(short n, std::int32_t observation) {
    if (m_kind != 1)
        return GrabaVaro::GrabaPartida(n, observation);
    const char* h = encabezado();
    std::vector<char> p(partida(n), partida(n) + m_largo);
    p[kExistenciaVenta] = 'A';
    setField(p.data(), kObsPartida, observation);
    std::memcpy(p.data() + kNumero, h + kNumero, kAnchoNumero);
    const bool kit = p[kClase] == 'K';
    if (kit) {
        std::vector<char> producto;
        unsigned registro = 0;
        if (lecturas().find(archivo(kIdxProductos), archivo(kProductos), p.data() + kProducto, 16,
                            registro, producto)) {
            setField(p.data(), kPrecio, field<double>(producto.data(), kPrecioProducto));
            setField(p.data(), kTipoCambioPartida,
                     static_cast<float>(field<double>(h, kTipoCambio)));
        }
    }
    if (!escribePartida(m_siguiente, p.data()))
        return false;
    ++m_siguiente;
    if (kit && !ExpandeKit(p.data()))
        return false;
    if (m_inve != nullptr && !m_inve->Actualiza(p.data())) {
        error(ERPLINK_ERR_NOT_WRITTEN);
        return false;
    }
    return true;
}

// The component lines only: the invoice's stock moves through ActInve.
bool GrabaFACTVaro::ExpandeKit(const char* kitLine) {
    return expandeKit(kitLine, m_kind != 1);
}

void GrabaFACTVaro::reflejaEncabezado() {
    auto* caller = static_cast<char*>(m_param->record);
    const char* h = encabezado();
    std::memcpy(caller + kNumero, h + kNumero, kAnchoNumero);
    caller[kStatus] = h[kStatus];
    for (int at : {kObs2, kObs1, kObs3})
        setField(caller, at, field<std::int32_t>(h, at));
}

std::int32_t GrabaFacturaVaro(PARAM_DOCTO& record) {
    if (record.record == nullptr)
        return 0;
    GrabaFACTVaro escritor(1, &record);
    if (!escritor.Prepara()) {
        record.error = ERPLINK_ERR_EMPTY;
        record.message = GetUlError(ERPLINK_ERR_EMPTY);
        return 0;
    }
    return escritor.Graba();
}

}  // namespace sa::erplink
