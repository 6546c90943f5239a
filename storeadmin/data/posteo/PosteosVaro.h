#pragma once
// Postings to the ERP that are safe to repeat.
//
// A posting (an order, a payment, a visitor turned customer) writes into the ERP and
// then records its result in the store; a station that dies between the two would,
// posting again, write a second ERP document. So before calling the ERP the poster
// commits a row (TIPO, CLAVE, INICIO) in the store's table POSTEOSVARO: the kind of
// posting, the store key it is about and when it began. The store's result and the
// removal of the row are one transaction (Termina inside the caller's transaction).
// A posting that finds a row left behind (Pendiente) searches the ERP for what the
// earlier attempt may have written and adopts it; when the ERP has nothing it clears
// the row (Descarta) and posts afresh. The table is the store's own: it is neither
// transmitted to the web store nor kept in the change log.
//
// Rows are keyed by (TIPO, CLAVE): one posting of a kind per store key at a time.

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace sa::tabledb {
class Database;
}

namespace sa::storeadmin {

namespace posteo {
inline constexpr const char* kPedido = "PEDIDO";
inline constexpr const char* kPago = "PAGO";
inline constexpr const char* kVisitante = "VISITANTE";
}  // namespace posteo

class TPosteosVaro {
public:
    TPosteosVaro(sa::tabledb::Database& tienda, const QString& tipo, const QString& clave);

    // When a posting of this kind and key was begun and not finished: when it began.
    std::optional<QDateTime> Pendiente();
    // Commits the row that marks the posting begun (now), replacing one left behind.
    void Inicia();
    // Removes the row; call inside the transaction that records the store's result.
    void Termina();
    // Removes the row in a transaction of its own (the ERP has nothing of it).
    void Descarta();

private:
    sa::tabledb::Database& m_tienda;
    QString m_tipo;
    QString m_clave;
};

// For tests that stop a station between the ERP write and the store's result: called
// right after every successful ERP write of a posting, before the store changes.
std::function<void()>& TrasEscrituraErp();

}  // namespace sa::storeadmin
