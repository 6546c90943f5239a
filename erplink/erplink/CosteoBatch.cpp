/*
 * Costs one batch line in the records of the batch block and writes its movement. The constructor
 * points the inherited costing at those records and takes the files; EjecutaCosteo then converts
 * the quantity, works out cost and average, updates the stock figures in memory and hands the
 * movement to ActMInv. If that write fails, the cost layers and the block's figures are put back,
 * so the batch can go on with its next line from the earlier state.
 */
#include "erplink/CosteoBatch.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "erpfiles/ZubFil.h"
#include "erpfiles/ZubUtil.h"
#include "erplink/RecordFields.h"

namespace sa::erplink {

namespace {

// Five decimals, as the batch rounds its costs.
double cincoDecimales(double value) {
    u_redo(-5, 3, &value);
    return value;
}

}  // namespace

CosteoBatch::CosteoBatch(ACT_FACT_INVE* batch) : m_batch(batch) {
    if (m_batch != nullptr) {
        m_movimiento = m_batch->movimiento;
        m_producto = m_batch->producto;
    }
    // The answer is not needed here: EjecutaCosteo checks the four file pointers again and reports
    // kind 9 when one is null.
    IniciaArchs();
}

CosteoBatch::~CosteoBatch() {
    TerminaArchs();
}

bool CosteoBatch::IniciaArchs() {
    if (m_batch == nullptr)
        return false;
    m_productos = m_batch->productos;
    m_existencias = m_batch->existencias;
    m_movimientos = m_batch->movimientos;
    m_indice = m_batch->indiceMovimientos;
    for (ZubFil* f : {m_productos, m_existencias, m_movimientos, m_indice})
        if (f != nullptr)
            f->SetSeCierra(0);
    return m_productos != nullptr && m_existencias != nullptr && m_movimientos != nullptr &&
           m_indice != nullptr;
}

void CosteoBatch::TerminaArchs() {
    m_productos = m_existencias = m_movimientos = m_indice = nullptr;
}

// The caller gives the record numbers, while the figures come from the block, which must already
// hold this line's product, movement and warehouse stock.
bool CosteoBatch::EjecutaCosteo(unsigned productRecord, unsigned warehouseRecord) {
    m_regProducto = productRecord;
    m_regExistencia = warehouseRecord;
    m_regEscrito = 0;
    m_antes.clear();
    if (m_productos == nullptr || m_movimientos == nullptr || m_indice == nullptr ||
        m_existencias == nullptr) {
        ErrorCost(9);
        return false;
    }
    const double cantidad = field<double>(m_movimiento, minv::kCantidad);
    // NaN does not compare equal to 0, so the finite test is what stops it, and infinities, before
    // they reach the stock.
    if (cantidad == 0 || !std::isfinite(cantidad)) {
        ErrorCost(1);
        return false;
    }
    const double existencia =
        m_multiAlmacen ? m_batch->existenciaAlmacen : field<double>(m_producto, inve::kExistencia);
    // In the product's unit while it is costed; the quantity goes back on every way out.
    struct Devuelve {
        char* movimiento;
        double cantidad;
        ~Devuelve() { setField(movimiento, minv::kCantidad, cantidad); }
    } devuelve{m_movimiento, cantidad};
    aUnidadDelProducto();
    // q is signed, positive for an entry and negative for an exit. With 3 in stock an exit of 4
    // gives 3 - 4 = -1 and is refused with kind 5; an exit of 3 leaves 0 and passes.
    const double q = esEntrada() ? field<double>(m_movimiento, minv::kCantidad)
                                 : -field<double>(m_movimiento, minv::kCantidad);
    if (!esEntrada() && existencia + q < 0) {
        setField(m_movimiento, minv::kCosto, 0.0);
        ErrorCost(5);
        return false;
    }
    // What the costing changes of the batch's records, put back with the layers when
    // the movement cannot be written: a line that is not costed consumes nothing.
    const std::vector<char> producto(m_producto, m_producto + inve::kLargo);
    const double almacen = m_batch->existenciaAlmacen;
    double promedio = field<double>(m_producto, inve::kPromedio);
    double costo = 0;
    if (!esEntrada()) {
        costo = CapaCosto(-q, promedio);
    } else {
        // Under method 'S' an entry comes in at the product's present average, whatever cost the
        // movement carries.
        costo = metodo() == 'S' ? promedio : field<double>(m_movimiento, minv::kCosto);
        setField(m_producto, inve::kUltimo, cincoDecimales(costo));
    }
    // The product's total is kept apart from existencia, which may be one warehouse's stock: with
    // 50 in total and 10 in the warehouse, an entry of 5 leaves 55 and 15.
    const double total = field<double>(m_producto, inve::kExistencia);
    promedio = PromedioTras(existencia, q, costo, promedio);
    costo = cincoDecimales(costo);
    promedio = cincoDecimales(promedio);
    setField(m_producto, inve::kPromedio, promedio);
    setField(m_producto, inve::kExistencia, total + q);
    if (m_multiAlmacen)
        m_batch->existenciaAlmacen += q;
    setField(m_movimiento, minv::kCosto, costo);
    // The movement is written in the unit it came in.
    setField(m_movimiento, minv::kCantidad, cantidad);
    // The quantity had to be set back before this call, since devuelve acts at return, after the
    // movement is written.
    m_regEscrito = ActMInv(nullptr);
    if (m_regEscrito == 0) {
        restaura();
        std::memcpy(m_producto, producto.data(), producto.size());
        m_batch->existenciaAlmacen = almacen;
        ErrorCost(6);
        return false;
    }
    m_antes.clear();
    return true;
}

}  // namespace sa::erplink
