// The orders-and-payments set (see PedidosVaro.h).
#include "sincronizador/PedidosVaro.h"

#include "changelog/MBitacora.h"
#include "erpversion/Varo25.h"
#include "error/Error.h"
#include "redondeo/Matematicas.h"
#include "tabledb/TableDb.h"
#include "win/Cp1252.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace sa::erpsync {

using sa::tabledb::Database;
using sa::tabledb::Query;
using sa::tabledb::Table;
using sa::tabledb::Transaction;
using namespace sa::storeadmin;

namespace {

// Offsets in an ERP sales-document header.
constexpr int kEstado = 15;
constexpr int kFecha = 28;
// The same byte is read from all three kinds of document but judged differently: in an order or a
// remission any value but 1 makes the chain partial, in an invoice 0 or 1 counts as returned.
constexpr int kLiga = 127;
constexpr int kTipoSiguiente = 168;
constexpr int kNumeroSiguiente = 169;  // 7 characters, as the ERP link reads the chain
// Two characters of currency, then the eight-byte rate at 177 + 2 = 179, then the 16-bit field at
// 179 + 8 = 187. The record is packed, so these fields need not be aligned.
constexpr int kMoneda = 177;
constexpr int kTipoCambio = 179;
constexpr int kCuenta = 187;

// Store states written here.
constexpr int kPendiente = 1, kRegistrado = 3, kRemision = 4, kFactura = 5;
constexpr int kRemisionFactura = 7, kFacturaParcial = 8, kRemisionParcial = 9;
constexpr int kFacturaDevuelta = 10, kDevueltaParcial = 11, kRemisionFacturaDevuelta = 12;
// These three values go to COBRADO; the states above go to CVE_ESTATUS.
constexpr int kCobrado = 1, kCobroParcial = 2, kSinCobrar = 3;

// Copies the bytes instead of casting the pointer, because a field may start at an odd offset such
// as 179. The record must hold at least at + 8 bytes; nothing is checked here.
double real(const std::string& r, int at) {
    double v;
    std::memcpy(&v, r.data() + at, sizeof v);
    return v;
}

// Signed on purpose: the payment pass tells negative values apart.
std::int16_t entero16(const std::string& r, int at) {
    std::int16_t v;
    std::memcpy(&v, r.data() + at, sizeof v);
    return v;
}

// A text field of the ERP record, in the ERP's Windows-1252.
QString texto(const std::string& r, int at, int n) {
    // Takes exactly n bytes, so a short value brings its padding along. Callers trim before
    // comparing but hand the untrimmed number to LeeDocumento.
    return QString::fromStdString(
        sa::win::cp1252::toUtf8(std::string_view(r.data() + at, static_cast<std::size_t>(n))));
}

// To fixed point with four decimals, as the amounts are compared.
double cuatroDecimales(double v) {
    // Halves round away from zero. For example 19.123456 becomes 191234.56, rounds to 191235 and
    // comes back as 19.1235.
    return std::round(v * 10000.0) / 10000.0;
}

// The chrono parts convert only explicitly, hence the casts. QDate turns a date that does not
// exist into an invalid one rather than throwing.
QDate fechaVaro(const std::string& r, int at) {
    const std::chrono::year_month_day f = sa::storeadmin::FechaVaroAFecha(r.data() + at);
    return QDate(static_cast<int>(f.year()), static_cast<int>(static_cast<unsigned>(f.month())),
                 static_cast<int>(static_cast<unsigned>(f.day())));
}

// An invoice counts as returned when its link byte is 0 or 1.
bool devuelta(const std::string& factura) {
    // The comparison is with the byte values 0 and 1, not with the digits '0' and '1'.
    const char liga = factura[kLiga];
    return liga == 0 || liga == 1;
}

// A snapshot of one PEDIDOS row. A pass changes it as it plans writes, and recorre puts the
// earlier copy back when those writes fail.
struct Pedido {
    QString clave, doc, remision, factura, moneda;
    bool devuelta = false;
    // The balance and the rate stay 0 when the list was read without payment columns.
    double total = 0, saldo = 0, tcambio = 0;
};

// The orders to visit, in CVE_DOC order. The status pass needs no payment columns.
std::vector<Pedido> leePedidos(Database& tienda, const QString& condicion, bool conPagos) {
    // The payment columns are appended at the end, so positions 0 to 5 are the same in both forms
    // of the select. A new column must keep that order or the reads by position below shift.
    QString columnas =
        QStringLiteral("CVE_PEDIDO, CVE_DOC, CVE_REMISION, CVE_FACTURA, FACT_DEVUELTA, TOTAL");
    if (conPagos)
        columnas += QStringLiteral(", SALDO, CVE_MONEDA, TCAMBIO");
    // The condition is joined with "and", so one that contains an "or" has to bring its own
    // parentheses. It goes into the SQL as text; both callers pass fixed literals.
    Query q(tienda, QStringLiteral("select ") + columnas +
                        QStringLiteral(" from PEDIDOS where CVE_DOC is not null and ") + condicion +
                        QStringLiteral(" order by CVE_DOC"));
    q.open();
    std::vector<Pedido> pedidos;
    // The lower bound of 0 keeps a negative record count from turning into a huge unsigned size.
    pedidos.reserve(static_cast<std::size_t>(std::max<long long>(0, q.recordCount())));
    for (q.first(); !q.eof(); q.next()) {
        // By position, in the order of the select.
        Pedido p;
        p.clave = q.field(0).asString();
        p.doc = q.field(1).asString();
        p.remision = q.field(2).asString();
        p.factura = q.field(3).asString();
        p.devuelta = q.field(4).asBoolean();
        p.total = q.field(5).asFloat();
        if (conPagos) {
            p.saldo = q.field(6).asFloat();
            p.moneda = q.field(7).asString();
            p.tcambio = q.field(8).asFloat();
        }
        pedidos.push_back(std::move(p));
    }
    q.close();
    return pedidos;
}

// A write of the store that failed: the order is skipped, the pass goes on.
class EscrituraFallida : public sa::Error {
public:
    using sa::Error::Error;
};

using Campos = std::vector<std::pair<QString, QVariant>>;

}  // namespace

// Holds the store, the change log and the ERP object by reference, so all three must outlive this
// object; the stop callback is its own.
PedidosVaro::PedidosVaro(Database& tienda, sa::changelog::TdtmBitacora& bitacora, InterfazVaro& erp,
                         std::function<bool()> detener)
    : m_tienda(tienda), m_bitacora(bitacora), m_erp(erp), m_detener(std::move(detener)) {}

bool PedidosVaro::SincronizaPedidos() {
    return pedidos(false);
}
bool PedidosVaro::SincronizaPedidos30() {
    return pedidos(true);
}
bool PedidosVaro::SincronizaPagos() {
    return pagos(false);
}
bool PedidosVaro::SincronizaPagos30() {
    return pagos(true);
}

namespace {

// Closes the ERP documents on every way out of a pass, including a read that throws. The exception
// is swallowed because one leaving a destructor would end the program.
struct CierraDocumentos {
    InterfazVaro& erp;
    ~CierraDocumentos() {
        try {
            erp.CierraDocumentos();
        } catch (const std::exception&) {
        }
    }
};

// Keeps the in-memory order in step with what was written to it.
void enMemoria(Pedido& p, const Campos& campos) {
    // Fields that Pedido does not carry, such as CVE_ESTATUS or COBRADO, match no branch and are
    // passed over.
    for (const auto& [nombre, valor] : campos) {
        if (nombre == QLatin1String("CVE_DOC"))
            p.doc = valor.toString();
        else if (nombre == QLatin1String("CVE_REMISION"))
            p.remision = valor.toString();
        else if (nombre == QLatin1String("CVE_FACTURA"))
            p.factura = valor.toString();
        else if (nombre == QLatin1String("FACT_DEVUELTA"))
            p.devuelta = valor.toBool();
        else if (nombre == QLatin1String("SALDO"))
            p.saldo = valor.toDouble();
    }
}

// What a pass decided for one order: its writes, gathered while the ERP is read,
// so that a read that fails leaves nothing of the order written. They become one
// edit-and-post of the order (a later value of a field replaces an earlier one) and
// one change-log entry when any of them is logged.
class Plan {
public:
    explicit Plan(Pedido& p) : m_p(p) {}
    // A field already planned keeps its place and takes the new value. For example, a new
    // remission plans CVE_ESTATUS 4, and if its invoice is then found the value becomes 7; the
    // store sees one post with 7.
    void escribe(const Campos& campos, bool registra = true) {
        for (const auto& campo : campos) {
            auto i = std::find_if(m_campos.begin(), m_campos.end(),
                                  [&](const auto& c) { return c.first == campo.first; });
            if (i == m_campos.end())
                m_campos.push_back(campo);
            else
                i->second = campo.second;
        }
        // Once one write asks for logging, a later one without it does not take that back.
        m_registra = m_registra || registra;
        // The order in memory changes at once, before the store does, so later decisions on the
        // same order see the planned values.
        enMemoria(m_p, campos);
    }
    bool vacio() const { return m_campos.empty(); }
    const Campos& campos() const { return m_campos; }
    bool registra() const { return m_registra; }

private:
    Pedido& m_p;
    Campos m_campos;
    bool m_registra = false;
};

// Edits the order, sets the fields, posts, and logs it when asked; any failure is a
// failed write.
void escribe(Table& tabla, sa::changelog::TdtmBitacora& bitacora, const QString& clave,
             const Campos& campos, bool registra) {
    // Must run inside the caller's transaction: when the post succeeds but the log entry fails,
    // cancel cannot take the posted row back and only a rollback can.
    try {
        if (!tabla.findKey({clave}))
            throw EscrituraFallida("the order is no longer in the store");
        tabla.edit();
        for (const auto& [nombre, valor] : campos)
            tabla.setValue(nombre, valor);
        tabla.post();
        if (registra)
            bitacora.RegistraPedido(clave, sa::changelog::Movimiento::Cambio);
    } catch (const EscrituraFallida&) {
        // Raised before the edit began, so there is nothing to cancel.
        throw;
    } catch (const std::exception& e) {
        // A failure of the cancel itself is dropped so that the first error is the one reported.
        try {
            tabla.cancel();
        } catch (const std::exception&) {
        }
        throw EscrituraFallida(e.what());
    }
}

// One pass over the orders, in batches of kBatch orders, each batch one
// transaction. A write that fails may have left part of itself (the row posted, its
// log entry refused): the batch is rolled back and its other orders written again,
// so that every order is written whole or not at all without a savepoint per order.
template <typename PorPedido>
bool recorre(Database& tienda, Table& tabla, sa::changelog::TdtmBitacora& bitacora,
             std::vector<Pedido>& pedidos, const std::function<bool()>& detener,
             PorPedido porPedido) {
    // What is needed to write an order again without reading the ERP a second time, and to restore
    // it if that fails. The pointer refers into the caller's vector, which must not grow or shrink
    // during the pass.
    struct Hecho {
        Pedido* p;
        Pedido original;
        Campos campos;
        bool registra;
    };
    bool cambio = false;
    std::optional<Transaction> lote;
    std::vector<Hecho> hechos;
    int enLote = 0;
    // Commits the open batch, if there is one, and forgets its orders, since committed writes are
    // no longer replayed. The next order then opens a new transaction.
    const auto termina = [&] {
        if (lote) {
            lote->commit();
            lote.reset();
        }
        hechos.clear();
        enLote = 0;
    };
    // Writes the batch's earlier orders again after a rollback. If A, B and C were written and D
    // failed, A to C are replayed; if B now fails, it is restored and dropped, and A and C start
    // over. Each round drops one order, so the loop ends.
    const auto rehace = [&] {
        for (;;) {
            lote.emplace(tienda);
            auto fallido = hechos.end();
            for (auto h = hechos.begin(); h != hechos.end(); ++h) {
                try {
                    escribe(tabla, bitacora, h->p->clave, h->campos, h->registra);
                } catch (const EscrituraFallida&) {
                    fallido = h;
                    break;
                }
            }
            // Returns with the transaction still open, so the batch carries on with the next
            // order.
            if (fallido == hechos.end())
                return;
            *fallido->p = fallido->original;
            hechos.erase(fallido);
            lote->rollback();
            lote.reset();
        }
    };

    for (Pedido& p : pedidos) {
        if (detener())
            break;
        if (!lote)
            lote.emplace(tienda);
        // Copied before the callback runs, because planning a write already alters p.
        const Pedido original = p;
        Plan plan(p);
        try {
            porPedido(p, plan);
        } catch (...) {
            // A read of the ERP that failed: nothing of this order was written; the
            // orders done so far stay.
            p = original;
            // Must come before the rethrow: a transaction left open would not have committed the
            // earlier orders of the batch.
            termina();
            throw;
        }
        // An order with an empty plan costs no write and no log entry.
        if (!plan.vacio()) {
            try {
                escribe(tabla, bitacora, p.clave, plan.campos(), plan.registra());
                hechos.push_back({&p, original, plan.campos(), plan.registra()});
                cambio = true;
            } catch (const EscrituraFallida&) {
                p = original;
                // The rollback also undoes the batch's earlier orders, which is why rehace has to
                // follow. The failed order is not in hechos and so is not tried again.
                lote->rollback();
                lote.reset();
                rehace();
            }
        }
        // Counts orders visited, including those without a write or with a failed one, so a batch
        // may hold far fewer than kBatch writes.
        if (++enLote >= PedidosVaro::kBatch)
            termina();
    }
    termina();
    return cambio;
}

// The spelling of these names must agree with the ones enMemoria tests, or the order in memory
// would stop following its planned writes.
const QString kEstatus = QStringLiteral("CVE_ESTATUS");
const QString kDoc = QStringLiteral("CVE_DOC");
const QString kRemisionCampo = QStringLiteral("CVE_REMISION");
const QString kFacturaCampo = QStringLiteral("CVE_FACTURA");
const QString kDevuelta = QStringLiteral("FACT_DEVUELTA");
const QString kFechaFact = QStringLiteral("FECHA_FACT");
const QString kSaldo = QStringLiteral("SALDO");
const QString kCobradoCampo = QStringLiteral("COBRADO");

}  // namespace

bool PedidosVaro::pedidos(bool version30) {
    if (!m_erp.AbreDocumentos())
        return false;
    CierraDocumentos cierra{m_erp};
    // The null test is needed because in SQL a null state compared with 6 is not true, and those
    // orders would drop out. The parentheses keep the "or" apart from the CVE_DOC condition.
    std::vector<Pedido> lista =
        leePedidos(m_tienda, QStringLiteral("(CVE_ESTATUS is null or CVE_ESTATUS <> 6)"), false);
    Table tabla(m_tienda, QStringLiteral("PEDIDOS"));
    tabla.open();
    // escribe finds each row by CVE_PEDIDO, so the cursor has to be on the table's key.
    tabla.setIndexName(QString());

    return recorre(m_tienda, tabla, m_bitacora, lista, m_detener, [&](Pedido& p, Plan& plan) {
        const auto orden = m_erp.LeeDocumento('P', p.doc);
        if (!orden)
            return false;
        const std::string& doc = *orden;
        const char estado = doc[kEstado];
        const char liga = doc[kLiga];
        // Tested before the state, so in the 3.x form an order with link 2 is left alone even when
        // it is cancelled.
        if (version30 && liga == 2)
            return false;
        const bool parcial = liga != 1;
        bool regresada = false;
        const auto escribe_ = [&](const Campos& campos) { plan.escribe(campos); };

        if (estado == 'C') {
            // Cancelled in the ERP: back to pending, without its ERP documents.
            escribe_({{kEstatus, kPendiente},
                      {kDoc, QString()},
                      {kRemisionCampo, QString()},
                      {kFacturaCampo, QString()},
                      {kDevuelta, false},
                      {kSaldo, p.total},
                      {kCobradoCampo, kSinCobrar}});
            return true;
        }
        // Any other state is no definite answer, and the store row stays as it is.
        if (estado != 'A' && estado != 'E')
            return false;

        const char tipoSiguiente = doc[kTipoSiguiente];
        const QString siguiente = texto(doc, kNumeroSiguiente, 7);
        // A blank or NUL type means the order has no later document.
        if (tipoSiguiente == ' ' || tipoSiguiente == '\0') {
            // Without this test an order that never had a remission or invoice would be rewritten
            // and logged on each run.
            if (p.remision.trimmed().isEmpty() && p.factura.trimmed().isEmpty())
                return false;
            // Unlike a cancelled order, this one keeps its CVE_DOC and goes back to state 3, not
            // 1.
            escribe_({{kEstatus, kRegistrado},
                      {kRemisionCampo, QString()},
                      {kFacturaCampo, QString()},
                      {kDevuelta, false},
                      {kSaldo, p.total},
                      {kCobradoCampo, kSinCobrar}});
            return true;
        }
        if (tipoSiguiente == 'F') {
            const auto factura = m_erp.LeeDocumento('F', siguiente);
            if (!factura)
                return false;
            regresada = devuelta(*factura);
            // Written only when the invoice number or its returned state differs from the store.
            if (p.factura.trimmed() != siguiente.trimmed() || p.devuelta != regresada) {
                // The order's own link decides alone here: with link 1 the state is 5, or 10 when
                // returned; with another link it is 8, or 11 when returned.
                const int estatus = parcial ? (regresada ? kDevueltaParcial : kFacturaParcial)
                                            : (regresada ? kFacturaDevuelta : kFactura);
                escribe_({{kFacturaCampo, siguiente},
                          {kFechaFact, fechaVaro(*factura, kFecha)},
                          {kEstatus, estatus},
                          {kDevuelta, regresada}});
            }
        } else {
            // Any type other than 'F' is followed as a remission. Its number is planned before the
            // remission is read, so it is kept even when that document is not found.
            if (p.remision.trimmed() != siguiente.trimmed())
                escribe_({{kRemisionCampo, siguiente},
                          {kEstatus, parcial ? kRemisionParcial : kRemision}});
            const auto remision = m_erp.LeeDocumento('R', siguiente);
            if (remision) {
                const std::string& rem = *remision;
                const QString numeroFactura = texto(rem, kNumeroSiguiente, 7);
                if (rem[kTipoSiguiente] == 'F') {
                    const auto factura = m_erp.LeeDocumento('F', numeroFactura);
                    if (factura) {
                        regresada = devuelta(*factura);
                        if (p.factura.trimmed() != numeroFactura.trimmed() ||
                            p.devuelta != regresada) {
                            // The chain is whole only if both links are 1. Order 1 and remission 1
                            // give state 7, or 12 when returned; order 1 and remission 2 give 8,
                            // or 11 when returned.
                            const bool parcialCadena = parcial || rem[kLiga] != 1;
                            const int estatus =
                                parcialCadena
                                    ? (regresada ? kDevueltaParcial : kFacturaParcial)
                                    : (regresada ? kRemisionFacturaDevuelta : kRemisionFactura);
                            escribe_({{kFacturaCampo, numeroFactura},
                                      {kFechaFact, fechaVaro(*factura, kFecha)},
                                      {kEstatus, estatus},
                                      {kDevuelta, regresada}});
                        }
                    }
                } else if (!p.factura.trimmed().isEmpty()) {
                    // The remission names no invoice but the store still does, so that invoice is
                    // looked up by the store's number to learn what became of it.
                    const auto factura = m_erp.LeeDocumento('F', p.factura);
                    if (factura) {
                        regresada = devuelta(*factura);
                        // Clearing regresada matters: a cancelled invoice with link 0 would
                        // otherwise reach the block at the end, which would replace the planned
                        // FACT_DEVUELTA false with true.
                        if ((*factura)[kEstado] == 'C') {
                            // The invoice was cancelled: the order is back at its
                            // remission and nothing of that invoice is returned.
                            regresada = false;
                            escribe_({{kEstatus, parcial ? kRemisionParcial : kRemision},
                                      {kFacturaCampo, QString()},
                                      {kDevuelta, false}});
                        } else if (p.devuelta != regresada) {
                            escribe_({{kEstatus, regresada ? kDevueltaParcial : kFacturaParcial},
                                      {kDevuelta, regresada}});
                        }
                    }
                }
            }
        }
        if (regresada) {
            Campos campos = {{kDevuelta, true}};
            // Only the form before version 3 marks a returned order as uncollected here.
            if (!version30)
                campos.emplace_back(kCobradoCampo, kSinCobrar);
            escribe_(campos);
        }
        return false;
    });
}

bool PedidosVaro::pagos(bool version30) {
    if (!m_erp.AbreDocumentos())
        return false;
    CierraDocumentos cierra{m_erp};
    // The guard above already exists, so this early return closes the documents too.
    if (!m_erp.VsDocto())
        return false;
    // These are the states the status pass gives to an order with an invoice, so CVE_FACTURA is
    // expected to be filled.
    std::vector<Pedido> lista =
        leePedidos(m_tienda, QStringLiteral("CVE_ESTATUS in (5, 7, 8, 10, 11, 12)"), true);
    Table tabla(m_tienda, QStringLiteral("PEDIDOS"));
    tabla.open();
    tabla.setIndexName(QString());
    Table monedas(m_tienda, QStringLiteral("MONEDAS"));
    monedas.open();
    monedas.setIndexName(QString());
    // Only the payment with the lowest CVE_PAGO is compared; further payments of the order are not
    // added up.
    Query pago(m_tienda, QStringLiteral("select MONTO from PAGOS where CVE_PEDIDO = :pedido "
                                        "order by CVE_PAGO limit 1"));

    // Kept from one order to the next, as the pass always did: the rate of the last
    // currency found and the tolerance of the last order with a payment.
    double tasaTienda = 1.0;
    bool tresDecimales = false;

    return recorre(m_tienda, tabla, m_bitacora, lista, m_detener, [&](Pedido& p, Plan& plan) {
        const auto orden = m_erp.LeeDocumento('P', p.doc);
        // Stricter than the status pass, which also accepts state 'E'.
        if (!orden || (*orden)[kEstado] != 'A')
            return false;
        if (version30 && (*orden)[kLiga] == 2)
            return false;
        // An invoice the ERP does not hold is not read from: the order waits.
        const auto leida = m_erp.LeeDocumento('F', p.factura);
        if (!leida)
            return false;
        const std::string& factura = *leida;
        const QString monedaFactura = texto(factura, kMoneda, 2).trimmed();
        const double tasaFactura = cuatroDecimales(real(factura, kTipoCambio));
        const auto a = [&](int k) { return cuatroDecimales(real(factura, k)); };

        if (monedas.findKey({p.moneda}))
            tasaTienda = cuatroDecimales(monedas.field(QStringLiteral("TCAMBIO")).asFloat());

        pago.bind(QStringLiteral(":pedido"), p.clave);
        pago.open();
        // Kept apart from the amount, so that a payment of 0 is still compared while an order
        // without a payment goes straight to the balance.
        const bool hayPago = pago.first() && !pago.eof();
        const double monto = hayPago ? pago.field(QStringLiteral("MONTO")).asFloat() : 0.0;
        // Closed for each order because the same query is bound and opened again for the next.
        pago.close();

        if (hayPago) {
            const bool otraMoneda = p.moneda.trimmed() != monedaFactura;
            // An invoice in the order's currency is divided by its own rate, one in another
            // currency by the store's rate.
            const double divisor = otraMoneda ? tasaTienda : tasaFactura;
            // With 1000 at 37, 50 at 61, 160 at 45 and 0 in the others, the sum is 1000 - 50 + 160
            // = 1110.
            double suma = a(37) - (a(61) + a(69)) + (a(45) + a(53) + a(236) + a(244));
            // The values at 208 and 216 are percentages of the one at 200: with 100, 16 and 4 this
            // adds 100 + 16 - 4 = 112.
            if (version30)
                suma += a(200) + a(200) * a(208) / 100 - a(200) * a(216) / 100;
            bool iguales = false;
            // A zero rate cannot be verified: the order counts as partly collected.
            if (divisor != 0 && p.tcambio != 0) {
                const double importe = suma / divisor;
                const double pagado = monto / p.tcambio;
                if (!version30) {
                    iguales = Igual6Dec(Redondea(importe, 1), Redondea(pagado, 1));
                } else {
                    // The choice made here also selects the comparisons used for the balance
                    // further down.
                    tresDecimales = otraMoneda;
                    iguales = tresDecimales ? Igual3Dec(Redondea(importe, 3), Redondea(pagado, 3))
                                            : Igual2Dec(Redondea(importe, 2), Redondea(pagado, 2));
                }
            }
            const std::int16_t cuenta = entero16(factura, kCuenta);
            // A value of -2 counts as open in the 3.x form but not in the earlier one; 0 and -1
            // count as open in neither.
            const bool cuentaAbierta = version30 ? (cuenta > 0 || cuenta <= -2) : cuenta > 0;
            if (!iguales || cuentaAbierta) {
                // Marks the order as partly collected without a change-log entry and ends here, so
                // SALDO is not touched.
                plan.escribe({{kCobradoCampo, kCobroParcial}}, false);
                return true;
            }
        }

        // The result is subtracted from TOTAL below, so it is used as the amount already
        // collected, not as what is still owed.
        double cobrado = m_erp.LeeSaldoCxC(*orden);
        if (!version30)
            cobrado = Redondea(cobrado, 2);
        double saldo = p.total - cobrado;
        if (!version30) {
            if (MenorIgual6Dec(saldo, 0))
                saldo = 0;
            // With a total of 500, nothing collected leaves 500 and gives 3, 200 collected leaves
            // 300 and gives 2, and 500 collected leaves 0 and gives 1. The test against the total
            // comes first, so a total of 0 gives 3.
            const int codigo = MayorIgual6Dec(saldo, p.total) ? kSinCobrar
                               : MenorIgual6Dec(saldo, 0)     ? kCobrado
                                                              : kCobroParcial;
            plan.escribe({{kSaldo, saldo}, {kCobradoCampo, codigo}});
            return true;
        }
        const auto igual = tresDecimales ? Igual3Dec : Igual2Dec;
        const auto mayorIgual = tresDecimales ? MayorIgual3Dec : MayorIgual2Dec;
        const auto menorIgual = tresDecimales ? MenorIgual3Dec : MenorIgual2Dec;
        if (menorIgual(saldo, 0))
            saldo = 0;
        const int codigo = mayorIgual(saldo, p.total) ? kSinCobrar
                           : menorIgual(saldo, 0)     ? kCobrado
                                                      : kCobroParcial;
        // A balance equal to the stored one plans nothing, which keeps unchanged orders out of the
        // change log; COBRADO is then left as it is too.
        if (igual(p.saldo, saldo))
            return false;
        Campos campos = {{kSaldo, saldo}};
        // A returned order takes the new balance but keeps its COBRADO.
        if (!p.devuelta)
            campos.emplace_back(kCobradoCampo, codigo);
        plan.escribe(campos);
        return true;
    });
}

}  // namespace sa::erpsync
