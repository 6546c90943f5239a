#pragma once
// GrabaFACTVaro: writes a sales invoice with its lines (operation 20), numbered from
// the invoice folios (type position 0), and with it the stock and sales figures of
// its products (ActInve.h), its customer's balance and its charge as a receivable
// movement (ActClie.h). Other kinds are written as by GrabaVaro.
//
// Whole write of an invoice, under the reservation of record 0 of the invoice data
// file from numbering until the invoice is whole or taken back (a write that cannot
// reserve it fails with 145), in the steps of GrabaVaro's whole write (GrabaVaro.h,
// RedoRecord.h): a write of the file that a dead station left half done is finished
// first; numbering; then the receivables' count is reserved (a payment left half done
// there finished first) and the charge laid out as the receivables' next record with
// its key; the observation texts, the header (its observation numbers; the sales
// accumulators fed when the company keeps them; no rounding, due date or commission),
// then per line its observation text, the line (stock flag 'A', observation number,
// invoice number; a kit line takes its product's price and the invoice's exchange
// rate, and its component lines follow it) and its stock and sales (ActInve.h); then
// the customer's balance, sales and last-sale date (ActClie.h). Every change is worked
// out under its file's reservation, held until the invoice is done. Then the records
// (the invoice's, its observation texts, its charge), the redo record, the control
// record (the commit point), the changes (counts of the observation file and of the
// receivables, stock, sales figures, accumulators, the customer), the keys (by type
// and number, by customer, by date, the charge's), and the redo record cleared. A
// station that dies before the control record leaves nothing that counts; one that
// dies after it leaves an invoice whose stock, charge and balance the next station
// finishes (at its connection, its next write of the file, or when it reads the file,
// or before it changes what the invoice changes from another data file).
//
// Lock order: invoice file, receivables' count, observation file, accumulators'
// month, product file, warehouse stock file, customer file; the writers of the other
// kinds take the ones they use in the same order. The caller's header receives the
// number, the status and the observation numbers written.

#include <vector>

#include "erplink/ActInve.h"
#include "erplink/GrabaVaro.h"

namespace sa::erplink {

class GrabaFACTVaro : public GrabaVaro, private CambiosFactura {
public:
    GrabaFACTVaro(short kind, PARAM_DOCTO* record);
    ~GrabaFACTVaro() override;

    std::int32_t Graba() override;
    bool NumeraVenta() override;
    bool GrabaEncabezado() override;
    bool GrabaPartida(short n, std::int32_t observation) override;
    bool ExpandeKit(const char* kitLine) override;

private:
    // The invoice laid out and written up to its keys; `repetir` when it is to be laid
    // out again (GrabaVaro::sinPendientesAjenos).
    bool grabaFactura(Reservation& reservaDatos, bool& repetir);
    bool planeaCargo(const char* header);
    void reflejaEncabezado();

    bool suma(short file, unsigned record, int at, double delta) override;
    bool fija(short file, unsigned record, int at, const void* value, short width) override;
    const std::vector<char>* registro(short file, unsigned record) override;

    // The stock of the lines (null outside the line loop).
    ActInve* m_inve = nullptr;
};

// Operation 20: 1 written, 0 not (the error in the record).
std::int32_t GrabaFacturaVaro(PARAM_DOCTO& record);

}  // namespace sa::erplink
