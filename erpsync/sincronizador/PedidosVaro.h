#pragma once
// The orders-and-payments set of a synchronization run: what happened in the ERP to
// the store's web orders once they were recorded there as ERP order documents.
//
// The order status pass follows each order's chain of ERP documents (order,
// remission, invoice, return) into CVE_ESTATUS and the order's document links; the
// payment pass compares the invoice with the payment taken on the web and copies the
// receivable balance into SALDO and COBRADO. Each pass has the form for ERP versions
// before 3 and the form for ERP 3.x (the worker chooses by VERSIONREAL).
//
// Store side: PEDIDOS (key CVE_PEDIDO) is read in CVE_DOC order from a snapshot of
// the orders to visit; each changed order is written through a table cursor on its
// key and logged in BPEDIDOS ('*'). ERP side: the sales documents through the ERP
// interface object; documents are read by key "P"/"R"/"F" + the 7-character number.
//
// Invariants:
//   - an order is written and logged as a whole or not at all: while the ERP is read
//     for an order its writes are only gathered; then they are one edit-and-post of
//     the order and one change-log entry. Batches of kBatch orders are one
//     transaction each, committed at the end of the batch, at the end of the pass and
//     when the run is stopped; a write that fails rolls its batch back and the
//     batch's other orders are written again, the failed order left as it was, and
//     the pass goes on;
//   - a store row is reset only on a definite answer of the ERP (a document found in
//     state 'C', or a document chain found without its later documents); a read that
//     fails throws out of the pass, after the orders completed so far are committed,
//     with nothing of the order being read written, so a read error resets nothing;
//   - the stop request is tested before each order.

#include "sincronizador/InterfazVaro.h"

#include <functional>

namespace sa::changelog {
class TdtmBitacora;
}
namespace sa::tabledb {
class Database;
}

namespace sa::erpsync {

class PedidosVaro {
public:
    // `detener` answers true when the run was asked to stop.
    PedidosVaro(sa::tabledb::Database& tienda, sa::changelog::TdtmBitacora& bitacora,
                InterfazVaro& erp, std::function<bool()> detener);

    // The passes; each answers whether it changed an order.
    bool SincronizaPedidos();
    bool SincronizaPedidos30();
    bool SincronizaPagos();
    bool SincronizaPagos30();

    // Orders per committed batch.
    static constexpr int kBatch = 1000;

private:
    bool pedidos(bool version30);
    bool pagos(bool version30);

    sa::tabledb::Database& m_tienda;
    sa::changelog::TdtmBitacora& m_bitacora;
    InterfazVaro& m_erp;
    std::function<bool()> m_detener;
};

}  // namespace sa::erpsync
