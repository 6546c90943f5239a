/*
 * Writes a sales invoice as one unit on top of GrabaVaro's steps, passing other kinds to the base
 * writer. Everything is first planned in memory: the number, the charge, the texts, the header,
 * the lines with their stock, then the customer. Nothing of the invoice reaches a file until
 * sinPendientesAjenos has cleared the way; then records, redo record, control record, changes and
 * keys follow in that order. ActInve and ActClie do not write by themselves here: they hand their
 * changes to this object through suma and fija, which add them to the base class's planned
 * changes.
 */
#include "erplink/GrabaFACTVaro.h"

#include <algorithm>
#include <cstring>

#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubFil.h"
#include "erplibshared/Llaves.h"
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
constexpr std::size_t kLlaveCxc = 100;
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

// With type position 0 the control record's last number is read at 8 + 4 * 0 = 8, the folio
// counters begin at 60 and the latest date at 39; byte 54 is the one blanked when the stock
// parameter is 'N' or 'C'.
bool GrabaFACTVaro::NumeraVenta() {
    return NumeraDocumento(kPosicionFacturas, kNumero, kFecha, 60, 39, 54, false);
}

std::int32_t GrabaFACTVaro::Graba() {
    if (m_kind != 1)
        return GrabaVaro::Graba();
    empiezaVueltas();
    for (;;) {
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
        bool repetir = false;
        const bool hecho = grabaFactura(reserva, repetir);
        // Must be tested before hecho, which is false here too. sinPendientesAjenos has by then
        // released the reservations and rebuilt the image from the caller's record, so the next
        // turn starts afresh, with nothing to take back.
        if (repetir)
            continue;
        if (!hecho) {
            deshace();
            sueltaReservas();
            return 0;
        }
        terminaRedo();
        sueltaReservas();
        reserva.release();
        reflejaEncabezado();
        m_param->error = 0;
        return 1;
    }
}

bool GrabaFACTVaro::grabaFactura(Reservation& reservaDatos, bool& repetir) {
    if (!terminaPendiente())
        return false;
    // The count comes from the header but is capped by the records the image holds: an image of 4
    // records allows 3 lines, whatever the header says. In the older layout Prepara's count
    // stands.
    if (!m_anterior)
        m_partidas =
            std::min<short>(CuentaPartidas(), static_cast<short>(m_imagen.size() / m_largo - 1));
    if (!Numera())
        return false;
    // The charge counts the taxes of the caller's header; widening a 2.5/2.6 header
    // moved its second tax from 53 to 244. The header's amounts, dates, keys and number
    // are final once numbered.
    std::vector<char> cabecera(encabezado(), encabezado() + m_largo);
    // Works on a copy, so the header that is written keeps the wide layout. The copy also stays as
    // numbered while kit expansion raises the line count in the real header.
    if (m_anterior)
        std::memcpy(cabecera.data() + kImpuesto2, cabecera.data() + kImpuesto2Ancho,
                    sizeof(double));
    if (!planeaCargo(cabecera.data()))
        return false;
    const bool conTextos = (m_param->observation1 && *m_param->observation1) ||
                           (m_param->observation2 && *m_param->observation2) ||
                           (m_param->observation3 && *m_param->observation3);
    if (conTextos && !GrabaObservaciones(0))
        return false;
    if (!GrabaEncabezado())
        return false;
    std::vector<std::int32_t> numeros(static_cast<std::size_t>(std::max<short>(m_partidas, 0)), 0);
    const char* textos = m_param->lineObservations;
    for (short i = 1; i <= m_partidas && textos != nullptr; ++i) {
        if (!planeaObservacion(kObsVentas, textos, numeros[static_cast<std::size_t>(i - 1)]))
            return false;
        textos += std::strlen(textos) + 1;
    }
    if (m_partidas > 0 && !reserva(kProductos, 0)) {
        error(ERPLINK_ERR_RESERVE);
        return false;
    }
    // inve lives on this stack frame, so m_inve must be null again before the function ends. That
    // is why the loop stops through hecho instead of returning from inside.
    ActInve inve(encabezado(), lecturas(), *this);
    m_inve = &inve;
    bool hecho = true;
    for (short i = 1; hecho && i <= m_partidas; ++i)
        hecho = GrabaPartida(i, numeros[static_cast<std::size_t>(i - 1)]);
    m_inve = nullptr;
    if (!hecho)
        return false;
    ActClie clie(cabecera.data());
    if (const int numero = clie.Actualiza(*this); numero != 0) {
        error(numero);
        return false;
    }
    // Has to come after the last reservation, since it compares pending writes with the
    // reservations taken, and before the first record is written, since it may throw the whole
    // layout away.
    if (!sinPendientesAjenos(reservaDatos, repetir))
        return false;
    return escribeRegistros() && escribeRedo() && escribeControl() && aplicaEfectos() &&
           altaLlaves();
}

// The charge: the receivables' next record and its key. Their count is reserved before
// anything else the invoice changes, as the writer of receivables takes it before the
// customers; a payment that a dead station left half done there is finished first, so
// that the count and the balance it changes stand as its redo record says.
bool GrabaFACTVaro::planeaCargo(const char* header) {
    ZubFil* cxc = archivo(kCxc);
    ZubFil* index = writerIndex(kIdxCxc);
    if (cxc == nullptr || index == nullptr) {
        error(ERPLINK_ERR_EMPTY);
        return false;
    }
    if (!reserva(kCxc, 0) || !finishPendingWrite(kCxc, lecturas())) {
        error(ERPLINK_ERR_NOT_WRITTEN);
        return false;
    }
    std::vector<char> movimiento = ActClie(header).Movimiento();
    char llave[kLlaveCxc] = {};
    llave_cuen(llave, movimiento.data(), 1);
    // The key was built from the movement first; the record is then brought to the file's length,
    // with zeros past the movement's bytes. The charge's record number is passed to planeaLlave
    // because the shorter form would point the key at the invoice.
    movimiento.resize(static_cast<std::size_t>(std::max<short>(cxc->LongReg(), 0)), 0);
    const unsigned cargo = planeaRegistro(kCxc, std::move(movimiento));
    if (cargo == 0) {
        error(ERPLINK_ERR_NOT_WRITTEN);
        return false;
    }
    planeaLlave(kIdxCxc, llave, BaseLib::arch_sys[kIdxCxc].longitud, cargo);
    return true;
}

// The false turns off the floor at zero that planeaEfecto applies to stock, so a figure changed
// through here may go negative.
bool GrabaFACTVaro::suma(short file, unsigned record, int at, double delta) {
    return planeaEfecto(file, record, at, delta, false);
}

bool GrabaFACTVaro::fija(short file, unsigned record, int at, const void* value, short width) {
    return planeaValor(file, record, at, value, width);
}

// Gives the record as it was read; changes already planned for it are not in these bytes.
const std::vector<char>* GrabaFACTVaro::registro(short file, unsigned record) {
    return leido(file, record);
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
    if (VaroLib::parm[kParmAcumula] != 0 && !planeaAcumulados(h))
        return false;
    // The header is written with the lines, the keys once they count (grabaFactura).
    return AltaIndicesFecha();
}

bool GrabaFACTVaro::GrabaPartida(short n, std::int32_t observation) {
    if (m_kind != 1)
        return GrabaVaro::GrabaPartida(n, observation);
    const char* h = encabezado();
    // The line is completed in a copy, and its record is laid out before ExpandeKit so that the
    // components take the records right after it.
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

// Copies back single fields, not the whole header, because the image may be in a wider layout than
// the caller's record. The line count raised by kit components is not among them.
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
