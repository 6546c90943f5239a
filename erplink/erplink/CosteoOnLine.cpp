/*
 * Costs inventory movements directly on the product and warehouse stock files, for a single
 * movement or for both sides of a transfer. Both ways go through costea, which reserves the stock,
 * reads the records, computes cost and average and writes the records back. EjecutaCosteo keeps
 * the reservation until its movement is written, so that a failed write can undo the costing; a
 * transfer side lets it go as soon as it is costed. IniciaArchs must have succeeded first, or
 * costea stops with kind 9.
 */
#include "erplink/CosteoOnLine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "erpfiles/ZubFil.h"
#include "erplibshared/LstZubFil.h"
#include "erplibshared/VaroLib.h"
#include "erplibshared/VaroUtil.h"
#include "erplink/OwnedFileList.h"
#include "erplink/CountedReads.h"
#include "erplink/RecordFields.h"
#include "erplink/RedoRecord.h"
#include "erplink/Reservation.h"

namespace sa::erplink {

namespace {

constexpr short kIdxMovimientos = 6, kProductos = 27, kMovimientos = 28, kExistencias = 31;
constexpr short kFin = 255;
constexpr int kParmCostoEntero = 22;  // 'S': last costs rounded to whole units
constexpr double kCentesimas = 0.00001;
// Smallest buffer for a warehouse stock record, used when the file's own record length is shorter.
constexpr int kLargoExistencia = 149;
// Turns at the stock's reservation before giving up on writes that dead stations
// keep leaving (each turn finishes those it found).
constexpr int kVueltas = 3;

}  // namespace

// m_producto points into the vector's storage, so whatever resizes the vector must set the pointer
// again, as costea does.
CosteoOnLine::CosteoOnLine(LstZubFil* list)
    : m_lista(list), m_registroProducto(static_cast<std::size_t>(inve::kLargo), 0) {
    m_producto = m_registroProducto.data();
}

CosteoOnLine::~CosteoOnLine() {
    TerminaArchs();
}

// The four files come from a single list: the one given when it has them all, otherwise a list
// opened here and owned by this object. If that fails too, the pointers are left null, which
// costea checks.
bool CosteoOnLine::IniciaArchs() {
    const short numeros[] = {kProductos, kExistencias, kMovimientos, kIdxMovimientos, kFin};
    std::copy(std::begin(numeros), std::end(numeros), m_archivos);
    auto tiene = [](LstZubFil* lista) {
        if (lista == nullptr)
            return false;
        for (short n : {kIdxMovimientos, kProductos, kMovimientos, kExistencias})
            if (lista->SacaLst(static_cast<unsigned short>(n)) == nullptr)
                return false;
        return true;
    };
    LstZubFil* lista = m_lista;
    if (!tiene(lista)) {
        m_propia = std::make_unique<OwnedFileList>(
            std::vector<short>{kProductos, kExistencias, kMovimientos, kIdxMovimientos});
        if (!m_propia->open(ZUB_MODE_SHARED_RW) || !tiene(m_propia->lista())) {
            m_propia.reset();
            m_productos = m_existencias = m_movimientos = m_indice = nullptr;
            return false;
        }
        lista = m_propia->lista();
    }
    m_productos = lista->SacaLst(kProductos);
    m_existencias = lista->SacaLst(kExistencias);
    m_movimientos = lista->SacaLst(kMovimientos);
    m_indice = lista->SacaLst(kIdxMovimientos);
    for (ZubFil* f : {m_productos, m_existencias, m_movimientos, m_indice})
        f->SetSeCierra(0);
    return true;
}

// Number 0 leaves the caller's number as it was; the kind is recorded in either case.
void CosteoOnLine::reporta(int* errorOut, int number, short kind) {
    if (errorOut != nullptr && number != 0)
        *errorOut = number;
    ErrorCost(kind);
}

bool CosteoOnLine::reservaStock() {
    // A posting that a dead station counted may still have to move this stock (an
    // invoice's): it is finished first, under its data file's reservation, which comes
    // before the stock's, so with the stock let go again. Only a station that dies in
    // between leaves another.
    std::vector<std::pair<short, unsigned>> stock{{kProductos, 0}};
    if (m_multiAlmacen)
        stock.emplace_back(kExistencias, 0);
    // True is returned with the reservation held, and the caller must release it. When pending
    // writes turn up on all three turns the answer is false, with the reservation already let go.
    for (int vuelta = 0; vuelta < kVueltas; ++vuelta) {
        if (!ReservaInveMult(true))
            return false;
        const std::vector<short> pendientes = pendingWritesTouching(-1, stock);
        if (pendientes.empty())
            return true;
        ReservaInveMult(false);
        CountedReads lecturas;
        for (short file : pendientes)
            if (!finishPendingWriteReserved(file, lecturas))
                return false;
    }
    return false;
}

// Common part of both kinds of costing. For a transfer side the failures set the kind but no error
// number, the quantity is converted to the product's unit for the time of the costing, and the
// movement's stock field is left alone. With keep, success returns with the stock still reserved;
// a failure releases it.
bool CosteoOnLine::costea(bool transferSide, bool keep, int* errorOut) {
    m_regEscrito = 0;
    m_antes.clear();
    if (m_productos == nullptr || m_movimientos == nullptr || m_existencias == nullptr ||
        m_indice == nullptr) {
        reporta(nullptr, 0, 9);
        return false;
    }
    const double cantidad = field<double>(m_movimiento, minv::kCantidad);
    if (cantidad == 0 || !std::isfinite(cantidad)) {
        reporta(transferSide ? nullptr : errorOut, 1, 1);
        return false;
    }
    // Record 0 means none was found. The warehouse record is required only when stock is kept per
    // warehouse.
    if (m_regProducto == 0 || (m_multiAlmacen && m_regExistencia == 0)) {
        reporta(transferSide ? nullptr : errorOut, 7, 7);
        return false;
    }
    // The records are read after this point, so the stock and average used below are those that
    // hold under the reservation.
    if (!reservaStock()) {
        reporta(transferSide ? nullptr : errorOut, 3, 3);
        return false;
    }
    bool hecho = false;
    // The reservation goes on every way out, unless kept for the movement's write.
    struct Libera {
        ZubCosteoW& costeo;
        // A reference, so that the destructor sees the value hecho has at return and not the one
        // it had here.
        const bool& hecho;
        bool keep;
        ~Libera() {
            if (!(keep && hecho))
                costeo.ReservaInveMult(false);
        }
    } libera{*this, hecho, keep};

    // The buffer covers the longer of the file's record and inve::kLargo, so the field offsets
    // used below stay inside it even if the file's records are shorter.
    const int largoProducto = std::max<int>(m_productos->LongReg(), inve::kLargo);
    if (static_cast<int>(m_registroProducto.size()) < largoProducto) {
        m_registroProducto.resize(static_cast<std::size_t>(largoProducto), 0);
        m_producto = m_registroProducto.data();
    }
    if (m_productos->Lee(m_regProducto, m_producto, 1, 1) != 0) {
        reporta(transferSide ? nullptr : errorOut, 3, 3);
        return false;
    }
    double existencia = field<double>(m_producto, inve::kExistencia);
    if (m_multiAlmacen) {
        m_existencia.assign(
            static_cast<std::size_t>(std::max<int>(m_existencias->LongReg(), kLargoExistencia)), 0);
        if (m_existencias->Lee(m_regExistencia, m_existencia.data(), 1, 1) != 0) {
            reporta(transferSide ? nullptr : errorOut, 4, 4);
            return false;
        }
        existencia = field<double>(m_existencia.data(), kExistenciaAlmacen);
    }
    // A transfer side costs in the product's unit.
    const double guardada = cantidad;
    if (transferSide)
        aUnidadDelProducto();
    struct Devuelve {
        char* movimiento;
        double cantidad;
        bool activa;
        ~Devuelve() {
            if (activa)
                setField(movimiento, minv::kCantidad, cantidad);
        }
    } devuelve{m_movimiento, guardada, transferSide};

    // Signed change of the stock: with 10 in stock an exit of 12 gives -2 and is refused with kind
    // 5, before either stock record is changed; an exit of 10 leaves 0 and passes.
    const double q = esEntrada() ? field<double>(m_movimiento, minv::kCantidad)
                                 : -field<double>(m_movimiento, minv::kCantidad);
    if (!esEntrada() && existencia + q < 0) {
        setField(m_movimiento, minv::kCosto, 0.0);
        reporta(transferSide ? nullptr : errorOut, 5, 5);
        return false;
    }
    // Both records go to guarda before their fields change, because restaura has to bring back the
    // state before the costing. Moving this below the first setField on the product would keep
    // altered figures.
    guarda(m_productos, m_regProducto, m_producto, largoProducto);
    if (m_multiAlmacen)
        guarda(m_existencias, m_regExistencia, m_existencia.data(),
               static_cast<int>(m_existencia.size()));

    double promedio = field<double>(m_producto, inve::kPromedio);
    double costo = 0;
    if (!esEntrada()) {
        // CapaCosto is given the quantity leaving as a positive number: for q = -4 it gets 4.
        costo = CapaCosto(-q, promedio);
    } else {
        // Under method 'S' the entry takes the product's present average; otherwise the cost the
        // movement brings. The product's last cost changes on entries alone.
        costo = metodo() == 'S' ? promedio : field<double>(m_movimiento, minv::kCosto);
        const double unidad = VaroLib::parm[kParmCostoEntero] == 'S' ? 1.0 : kCentesimas;
        setField(m_producto, inve::kUltimo, g_redo(costo, unidad));
    }
    // The total covers the whole product, while existencia may be one warehouse. With 40 in total
    // and 10 in the warehouse, an entry of 5 writes 45 to the product and 15 to the warehouse.
    const double total = field<double>(m_producto, inve::kExistencia);
    promedio = PromedioTras(existencia, q, costo, promedio);
    costo = g_redo(costo, kCentesimas);
    promedio = g_redo(promedio, kCentesimas);
    setField(m_producto, inve::kPromedio, promedio);
    setField(m_producto, inve::kExistencia, total + q);
    // The product's total goes in first; with stock per warehouse the warehouse figure replaces it
    // below.
    if (!transferSide)
        setField(m_movimiento, minv::kExistencia, total + q);
    if (m_productos->Esc(m_regProducto, m_producto, 1, 0) != 0) {
        restaura();
        reporta(nullptr, 0, 10);
        return false;
    }
    if (m_multiAlmacen) {
        const double almacen = field<double>(m_existencia.data(), kExistenciaAlmacen) + q;
        setField(m_existencia.data(), kExistenciaAlmacen, almacen);
        if (!transferSide)
            setField(m_movimiento, minv::kExistencia, almacen);
        // The product is already written here, so a failure has to take back that record as well
        // as the cost layers.
        if (m_existencias->Esc(m_regExistencia, m_existencia.data(), 1, 0) != 0) {
            restaura();
            reporta(nullptr, 0, 11);
            return false;
        }
    }
    setField(m_movimiento, minv::kCosto, costo);
    // Must be set before the return: libera reads it to decide whether a kept reservation stays.
    hecho = true;
    return true;
}

// On a false answer from costea the reservation is already released. After a true one it is still
// held, and this method must release it once the movement is written or the costing undone.
bool CosteoOnLine::EjecutaCosteo(char* movement, unsigned productRecord, unsigned warehouseRecord,
                                 int* errorOut) {
    m_movimiento = movement;
    m_regProducto = productRecord;
    m_regExistencia = warehouseRecord;
    m_regEscrito = 0;
    if (movement == nullptr || !costea(false, true, errorOut))
        return false;
    // The stock reservation is still held: a movement that cannot be written takes the
    // costing back before anybody sees it.
    const unsigned registro = ActMInv(errorOut);
    if (registro == 0) {
        restaura();
        // Kind 8 already set by ActMInv is more exact than the general 6, so it is not
        // overwritten.
        if (m_tipoError != 8)
            reporta(errorOut, 6, 6);
    }
    // The saved records are dropped and the reservation released after restaura, never before it,
    // or other stations could change the stock in between.
    m_antes.clear();
    ReservaInveMult(false);
    m_regEscrito = registro;
    return registro != 0;
}

bool CosteoOnLine::EjecutaCosteoTrasp(char* movement, unsigned productRecord,
                                      unsigned warehouseRecord, short warehouseCharacter,
                                      short kindCharacter) {
    m_movimiento = movement;
    m_regProducto = productRecord;
    m_regExistencia = warehouseRecord;
    if (movement == nullptr)
        return false;
    // One movement buffer serves both sides of a transfer, so kind and warehouse are set anew
    // before each costing.
    movement[minv::kTipo] = static_cast<char>(kindCharacter);
    movement[minv::kAlmacen] = static_cast<char>(warehouseCharacter);
    const bool hecho = costea(true, false, nullptr);
    m_antes.clear();
    return hecho;
}

// The exit is costed and inserted first, because the entry takes its cost from the average the
// exit leaves in m_producto. The index keys of both movements are added at the end, together.
bool CosteoOnLine::CosteaTraspaso(char* movement, TRASP_MINV* transfer) {
    if (movement == nullptr || transfer == nullptr)
        return false;
    if (!EjecutaCosteoTrasp(movement, transfer->producto, transfer->existenciaOrigen,
                            transfer->almacenOrigen, transfer->tipoOrigen))
        return false;
    const unsigned origen = insertaMovimiento();
    if (origen == 0) {
        ErrorCost(6);
        return false;
    }
    // The buffer is about to become the entry; this copy is what the exit's key is built from
    // later.
    const std::vector<char> movimientoOrigen(movement, movement + minv::kLargo);
    transfer->movimientoOrigen = origen;
    // The entry takes the average the exit left, in the movement's unit.
    double costo = field<double>(m_producto, inve::kPromedio);
    // An average of 2.5 with factor 12 gives a cost of 30. A factor of 0 leaves the average
    // unconverted.
    if (const double factor = factorDe(movement, m_producto); factor != 0)
        costo *= factor;
    setField(movement, minv::kCosto, costo);
    EjecutaCosteoTrasp(movement, transfer->producto, transfer->existenciaDestino,
                       transfer->almacenDestino, transfer->tipoDestino);
    const unsigned destino = insertaMovimiento();
    if (destino == 0) {
        ErrorCost(6);
        return false;
    }
    bool llaves = false;
    {
        // Its own block, so the movement file is released before the outcome is reported. Without
        // the reservation no key is added and the kind is 8.
        Reservation reserva(m_movimientos);
        if (reserva.held()) {
            // Each key is built from its own movement as written.
            std::vector<char> actual(movement, movement + minv::kLargo);
            // altaLlave takes no movement, so the exit's bytes are put in the buffer for its key
            // and the entry's are put back at once, even if that key failed. The second key is
            // tried only after the first went in.
            std::memcpy(movement, movimientoOrigen.data(), minv::kLargo);
            const bool primera = altaLlave(origen);
            std::memcpy(movement, actual.data(), minv::kLargo);
            llaves = primera && altaLlave(destino);
        }
    }
    // Set before the keys are judged, so the entry's record number is known even when the answer
    // is false with kind 8.
    m_regEscrito = destino;
    if (!llaves) {
        ErrorCost(8);
        return false;
    }
    return true;
}

}  // namespace sa::erplink
