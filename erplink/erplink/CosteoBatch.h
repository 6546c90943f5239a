#pragma once
// CosteoBatch: costs one line of an invoice batch (ZubCosteoW.h) on the files and
// records the batch block hands it, and writes the line's inventory movement.
//
// The batch keeps the product's record, the warehouse stock and the movement itself;
// the costing changes them in place and writes nothing but the movement (with its
// index key) and the cost layers an exit consumes: the product and the warehouse
// stock are the batch's to write, under the reservations it holds for the whole
// batch. Units are converted as on a transfer side: a movement in another unit than
// its product's is costed in the product's unit, its quantity given back afterwards.
// The last cost, the unit cost and the average are rounded to five decimals.
//
// The block's file objects stay the batch's: marked not closable while this object
// uses them, forgotten (not closed) when it goes.

#include "erplink/ZubCosteoW.h"

class ZubFil;

namespace sa::erplink {

// The invoice batch block, as far as the costing uses it: the fields in the block's
// order. The batch fills the records and opens the files before a line is costed.
struct ACT_FACT_INVE {
    char producto[inve::kLargo];    // the line's product record
    ZubFil* productos;              // products (27)
    char movimiento[minv::kLargo];  // the line's inventory movement
    ZubFil* movimientos;            // inventory movements (28)
    ZubFil* indiceMovimientos;      // their index (6)
    double existenciaAlmacen;       // the product's stock in the line's warehouse
    ZubFil* existencias;            // stock per warehouse (31)
};

class CosteoBatch : public ZubCosteoW {
public:
    explicit CosteoBatch(ACT_FACT_INVE* batch);
    ~CosteoBatch() override;

    // Takes the block's four files; false when one is missing.
    bool IniciaArchs() override;
    void TerminaArchs() override;
    // Costs the batch's movement for this product and warehouse stock record and
    // writes it: true when done; else the error kind says why (1 no quantity, 5 not
    // enough stock, 6 the movement not written, 9 files missing).
    bool EjecutaCosteo(unsigned productRecord, unsigned warehouseRecord);

private:
    ACT_FACT_INVE* m_batch;
};

}  // namespace sa::erplink
