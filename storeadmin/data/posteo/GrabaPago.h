#pragma once
// Posting a web payment of an invoiced order into the ERP: a receivable credit
// (operation 9) against the ERP invoice, for the order's customer.
//
// The movement carries the invoice number, the order's ERP document, the amount, today
// and the seller; it applies to the invoice ('S' at 79). When the ERP answers that the
// currency's exchange rate changed, the rate is read again from the ERP's currencies
// and the movement written once more with it.
//
// The order row is held (edit mode) from before the ERP write to the end; a row that
// another station holds past the session's lock retries ends the posting before
// anything is written. Once the ERP took the movement, the order's COBRADO := 1, its
// change-log entry ('*') and the removal of the posting's mark are one transaction:
// a credit in the ERP is never left with an order that does not say so.
//
// Safe to repeat (PosteosVaro.h): the mark is committed before the ERP is called and
// removed with the store's result; a posting that finds a mark left behind looks in
// the ERP for a movement of this customer with this amount, on this invoice and dated
// the day the earlier attempt began, and adopts it (recording the store's result)
// instead of writing again.
//
// The caller's own check of the ERP (the payments window's "already applied") runs as
// `verifica`, with the order held, right before the mark and the write, whenever the
// posting is about to write: two stations recording the same payment take turns on the
// order, and the second one sees the first one's credit.

#include <QString>

#include <functional>

#include "tabledb/Currency.h"

namespace sa::tabledb {
class Database;
}

namespace sa::storeadmin {

class TdtmPrincipal;

// 0 written, and the order marked collected; −1 nothing written (the order or its
// payment row is missing); otherwise the ERP's answer. An ERP refusal is never thrown;
// an order row held by another station throws EUsuarioRed.
// `verifica` may throw to end the posting before anything is written.
int GrabaPagoVaro(sa::tabledb::Database& registro, sa::tabledb::Database& tienda, int numTienda,
                  const QString& pedido, double importe, sa::tabledb::Currency tipoCambio,
                  const QString& moneda, const std::function<void()>& verifica = {});
// The same on the central data module's registry and open store.
int GrabaPagoVaro(TdtmPrincipal& principal, int numTienda, const QString& pedido, double importe,
                  sa::tabledb::Currency tipoCambio, const QString& moneda,
                  const std::function<void()>& verifica = {});

namespace posteo {
inline constexpr const char* kSinMonedas = "No se pudo abrir el archivo de monedas.";
}

}  // namespace sa::storeadmin
