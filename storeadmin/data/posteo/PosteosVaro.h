#pragma once
// Postings to the ERP that are safe to repeat.
//
// A posting (an order, a payment, a visitor turned customer) writes into the ERP and
// then records its result in the store; a station that dies between the two would,
// posting again, write a second ERP document. So before calling the ERP the poster
// commits a row (TIPO, CLAVE, INICIO, DOCUMENTO, REGISTROS) in the store's table
// POSTEOSVARO: the kind of posting, the store key it is about, when it began and,
// recorded before each write (Anota), what that write gives the ERP record as its own
// key when the posting chooses it (an order's document number, a customer's key; empty
// when the ERP numbers the record) and the record count of the ERP file it writes
// into, read right before that write (an order: the sales documents; empty when the
// posting does not record it). The store's result and the removal of the row are one
// transaction (Termina inside the caller's transaction). A posting that finds a row
// left behind (Pendiente) searches the ERP for what the earlier attempt may have
// written and adopts it; when the ERP has nothing it clears the row (Descarta) and
// posts afresh. Adoption takes only a record the earlier attempt can have written:
// the one under the key recorded before its write, with the contents this posting
// gives it, and, when the count was recorded, one of the records the ERP added after
// it (the ERP gives a new record the number after the file's count). Another store or
// visitor posting into the same ERP company with the same order or visitor number
// writes under another key, with other contents or, when it wrote before this
// posting's write, among the records already counted. An identical order of another
// store written between a station's death and its retry stays beyond telling apart:
// the ERP holds the same bytes whichever wrote them, and the retry adopts it rather
// than write a second document. The table is the store's own: it is neither
// transmitted to the web store nor kept in the change log.
//
// Rows are keyed by (TIPO, CLAVE): one posting of a kind per store key at a time.

#include <QDateTime>
#include <QString>

#include <cstdint>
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
    // The record count of the ERP file its last write went into, read before that
    // write; nothing when it was not recorded (a mark of a station of an earlier
    // version, a posting that does not record it).
    std::optional<std::int32_t> registros;
};

class TPosteosVaro {
public:
    TPosteosVaro(sa::tabledb::Database& tienda, const QString& tipo, const QString& clave);

    // When a posting of this kind and key was begun and not finished: its row.
    std::optional<PosteoPendiente> Pendiente();
    // Commits the row that marks the posting begun (now), replacing one left behind,
    // with the key its first write gives the ERP record (empty: the ERP numbers it)
    // and the record count of the file it writes into (nothing: not recorded).
    void Inicia(const QString& documento = {}, std::optional<std::int32_t> registros = {});
    // Commits, on the row of a posting begun, the key the next write gives its record
    // and the file's record count before that write.
    void Anota(const QString& documento, std::optional<std::int32_t> registros = {});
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
