#pragma once
// Posting one web order of a store into the ERP as an order document with its lines.
//
// GrabaPedidoVaro checks the customer's credit, locks the order row (edit mode, held
// until the end), builds the ERP header and lines (RegistrosVaro.h), decides how the
// document is numbered, asks about the currency when the ERP keeps one currency only,
// and writes through the program's ERP interface object. On success the order gets
// the ERP document number (CVE_DOC) and FECHA_CONF, its payment FECHA_PROCESO, and
// the change log BPEDIDOS a '*' entry: one transaction on the store database, which
// also removes the posting's mark (PosteosVaro.h). The status change to "recorded"
// is the caller's.
//
// Safe to repeat: the mark, with the document number when the posting numbers the
// document and the ERP sales file's record count read before the write, is committed
// before the ERP is called; a posting that finds a mark left behind first looks in the
// ERP for the order document that attempt can have written (under the number it
// recorded, or any number the ERP gave, with this order's customer, key, date and
// lines, and added by the ERP after the recorded count) and, when there is one,
// records its number instead of writing again. Another store on the same ERP company
// numbers its orders alike and sells to the same counter customer: its document is
// under another number, carries other lines or was written before this posting's
// write, and is never adopted (PosteosVaro.h says what stays beyond telling apart).
//
// The order row stays in edit from the lock to the store's result; its post inside the
// result's transaction keeps the lock until that transaction commits, so a second
// station finds the order locked or already recorded, never new.
//
// Own numbering: the document number is "W" (+ the store number when the store puts
// it in its orders) + the number right-aligned; when the ERP answers "duplicate key"
// the number goes up by one and the write is tried again with the new number.
//
// The posting opens its own session with one database over the stores registry and
// one over the store, and closes them at the end whatever happens. Boxes go through
// the message service.

#include <QString>

namespace sa::storeadmin {

// −1: not written (declined, or nothing to post); 0: written. An ERP refusal throws
// InterfazError with the link's message; a locked or already posted order throws
// EUsuarioRed.
int GrabaPedidoVaro(int tienda, const QString& pedido, const QString& dirRegistro,
                    const QString& dirTienda, QString& mensaje, bool muestraDialogos = true);

// 6 to go on, else the answer (7 when no dialog may be shown).
int VerificaMonedaPedido(bool multimoneda, bool muestraDialogos, const QString& simbolo,
                         QString& mensaje);

namespace posteo {
inline constexpr const char* kPedidoYaGrabado =
    "El pedido ya fué grabado por otro usuario de la red.";
inline constexpr const char* kNoSeGraboEnVaro = "No se grabó el pedido en Varo";
inline constexpr const char* kMonedaBase =
    "EL pedido será grabado, en moneda base, en TOLVANE-VARO, debido a que la casilla de "
    "verificación de multimoneda está desactivada.";
inline constexpr const char* kNoGrabarEnTransmision =
    "El asociado seleccionó no grabar el pedido durante la transmisión, el pedido podrá ser "
    "grabado manualmente en la consulta de pedidos";
}  // namespace posteo

}  // namespace sa::storeadmin
