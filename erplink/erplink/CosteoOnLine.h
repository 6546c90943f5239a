#pragma once
// CosteoOnLine: costs one inventory movement, or a transfer between two warehouses, on
// the open company's files (ZubCosteoW.h), and writes it.
//
// Calling order: construct, IniciaArchs (false: the files are not there), then
// EjecutaCosteo or CosteaTraspaso, destroy. The record numbers come from the caller's
// index searches (the product by key, its stock by warehouse and key).
//
// Between stations: record 0 of the products file (and, with several warehouses, of
// the warehouse stock file) is reserved from before the product is read until the
// movement is written, so that the layers consumed, the product's stock and costs,
// the warehouse's stock and the movement change together: when the movement cannot be
// written, what the costing changed is put back before the reservation goes, and
// nothing else changed the product meanwhile. The movement and its key are added
// under the movements file's own reservation.

#include <memory>
#include <vector>

#include "erplink/ZubCosteoW.h"

class LstZubFil;

namespace sa::erplink {

class OwnedFileList;

class CosteoOnLine : public ZubCosteoW {
public:
    // list: the file list to find the files in (null: the object makes its own).
    explicit CosteoOnLine(LstZubFil* list);
    ~CosteoOnLine() override;

    bool IniciaArchs() override;
    // Costs and writes the movement: true when done. errorOut (may be null) receives
    // the message number of a failure: 1 no quantity, 3 product not read, 4 warehouse
    // stock not read, 5 not enough stock, 6 movement not written, 7 no product or
    // warehouse record, 8 its key not added.
    bool EjecutaCosteo(char* movement, unsigned productRecord, unsigned warehouseRecord,
                       int* errorOut);
    // Costs the exit from the source warehouse and the entry into the destination and
    // writes both movements; the source movement's record goes to the transfer.
    bool CosteaTraspaso(char* movement, TRASP_MINV* transfer);
    // One side of a transfer: costs without writing the movement.
    bool EjecutaCosteoTrasp(char* movement, unsigned productRecord, unsigned warehouseRecord,
                            short warehouseCharacter, short kindCharacter);

private:
    // Steps of one side: reads, costs and writes the product (and the warehouse
    // stock) under the stock reservation, which is held on return when `keep` and the
    // costing succeeded. transferSide: units converted, no stock after, no errorOut.
    bool costea(bool transferSide, bool keep, int* errorOut);
    // Reserves the stock (ReservaInveMult) once no write that a dead station left still
    // changes it (RedoRecord.h); false when it could not be reserved or that write
    // could not be finished.
    bool reservaStock();
    void reporta(int* errorOut, int number, short kind);

    LstZubFil* m_lista;
    std::unique_ptr<OwnedFileList> m_propia;
    std::vector<char> m_registroProducto;
};

}  // namespace sa::erplink
