#pragma once
// GrabaFACTVaro: writes a sales invoice with its lines (operation 20), numbered from
// the invoice folios (type position 0), and with it the stock and sales figures of
// its products (ActInve.h), its customer's balance and its charge as a receivable
// movement (ActClie.h). Other kinds are written as by GrabaVaro.
//
// Whole write of an invoice, under the reservation of record 0 of the invoice data
// file from numbering until the invoice is whole or taken back (a write that cannot
// reserve it fails with 145): a write of the file that a dead station left half done
// is finished first (RedoRecord.h); numbering, the observation texts, the header laid
// out (its observation numbers; the sales accumulators fed when the company keeps
// them; no rounding, due date or commission), then per line its observation text, the
// line laid out (stock flag 'A', observation number, invoice number; a kit line takes
// its product's price and the invoice's exchange rate, and its component lines follow
// it) and its stock and sales moved under the product file's reservation. Then, as
// GrabaVaro writes a document: the records in one transfer, the redo record naming the
// keys, the control record, the keys by type and number, by customer and by date.
// Only then do the customer and the charge follow (a payment left half done in the
// receivables finished first), so that an invoice that cannot be finished is taken
// back whole: stock, sales figures, accumulators, keys, control record, and the
// customer when the charge cannot be added.
//
// What the redo record does not cover: the stock, sales figures and accumulators move
// before the control record counts the invoice, and the customer and the charge after
// its keys; a station that dies in between leaves them moved without the invoice, or
// the invoice without its charge.
//
// Lock order: invoice file, then product file (each line), then customer and
// receivable files (the record update's own reservations); no writer takes them the
// other way round. The caller's header receives the number, the status and the
// observation numbers written.

#include <vector>

#include "erplink/ActInve.h"
#include "erplink/GrabaVaro.h"

namespace sa::erplink {

class GrabaFACTVaro : public GrabaVaro {
public:
    GrabaFACTVaro(short kind, PARAM_DOCTO* record);
    ~GrabaFACTVaro() override;

    std::int32_t Graba() override;
    bool NumeraVenta() override;
    bool GrabaEncabezado() override;
    bool GrabaPartida(short n, std::int32_t observation) override;
    bool ExpandeKit(const char* kitLine) override;

private:
    std::int32_t grabaFactura();
    void reflejaEncabezado();

    // The stock of the line being written (null between lines).
    ActInve* m_inve = nullptr;
    std::vector<Cambio> m_cambios;
};

// Operation 20: 1 written, 0 not (the error in the record).
std::int32_t GrabaFacturaVaro(PARAM_DOCTO& record);

}  // namespace sa::erplink
