#pragma once
// Postings to the ERP that are safe to repeat.
//
// A posting (an order, a payment, a visitor turned customer) writes into the ERP and
// then records its result in the store; a station that dies between the two would,
// posting again, write a second ERP document. So before calling the ERP the poster
// commits a row (TIPO, CLAVE, INICIO, DOCUMENTO) in the store's table POSTEOSVARO: the
// kind of posting, the store key it is about, when it began and, recorded before each
// write (Anota), what that write gives the ERP record as its own key when the posting
// chooses it (an order's document number, a customer's key; empty when the ERP
// numbers the record). The store's result and the removal of the row are one
// transaction (Termina inside the caller's transaction). A posting that finds a row
// left behind (Pendiente) searches the ERP for what the earlier attempt may have
// written and adopts it; when the ERP has nothing it clears the row (Descarta) and
// posts afresh. Adoption takes only a record the earlier attempt can have written:
// the one under the key recorded before its write, and with the contents this
// posting gives it; another store or visitor posting into the same ERP company with
// the same order or visitor number writes under another key or other contents. The
// table is the store's own: it is neither transmitted to the web store nor kept in
// the change log.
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

// A posting begun and not finished.
struct PosteoPendiente {
    QDateTime inicio;
    // The key its last write was to give the ERP record (trimmed); empty when the ERP
    // numbered it or the attempt stopped before choosing one.
    QString documento;
};

class TPosteosVaro {
public:
    TPosteosVaro(sa::tabledb::Database& tienda, const QString& tipo, const QString& clave);

    // When a posting of this kind and key was begun and not finished: its row.
    std::optional<PosteoPendiente> Pendiente();
    // Commits the row that marks the posting begun (now), replacing one left behind,
    // with the key its first write gives the ERP record (empty: the ERP numbers it).
    void Inicia(const QString& documento = {});
    // Commits, on the row of a posting begun, the key the next write gives its record.
    void Anota(const QString& documento);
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
// For tests that stop a station between its mark and its ERP write: called right
// before every ERP write of a posting, once what it will write is recorded.
std::function<void()>& AntesDeEscrituraErp();

}  // namespace sa::storeadmin
