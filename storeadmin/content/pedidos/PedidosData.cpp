/*
 * Reads one store's orders into FilaPedido rows and carries out the changes made to them: posting,
 * cancelling and deleting. Tables are reached through tabla, which opens them on first use and
 * keeps them, so the methods share cursors and filters; a method that sets a filter clears it
 * before it returns. Lista builds its condition from the mode stored by AsignaModo and then, like
 * Lee, leaves a PEDIDOS row in focus for llena to complete from other tables. Cancela and
 * eliminaUno lock the row, start a transaction, change the row, log it and commit, in that order.
 */
#include "pedidos/PedidosData.h"

#include <QtGlobal>

#include "changelog/MBitacora.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "pedidos/AccionesPedidos.h"
#include "posteo/DatosTienda.h"
#include "posteo/GrabaPedido.h"
#include "tabledb/TableDb.h"

#include <algorithm>

namespace sa::storeadmin {

using sa::tabledb::Condition;
using sa::tabledb::Table;
namespace ui = sa::ui;

namespace {

// Shared by the post in Cancela and the delete in eliminaUno; the attempts follow one another
// without a pause.
constexpr int kIntentos = 99;

// Reads an amount whichever of the two numeric types its column has; a null counts as 0, so the
// sums in llena need no null checks of their own.
double numero(Table& t, const char* campo) {
    sa::tabledb::Field f = t.field(QLatin1String(campo));
    if (f.isNull())
        return 0;
    if (f.type() == sa::tabledb::FieldType::Currency)
        return f.asCurrency().toDouble();
    return f.asFloat();
}

QString texto(Table& t, const char* campo) {
    return t.field(QLatin1String(campo)).asString();
}

// Puts the focused row in edit: a row held by another station is the system's lock
// message.
void editaFila(Table& t) {
    try {
        t.edit();
    } catch (const sa::tabledb::Error&) {
        throw EUsuarioRed(pedidos::kRegistroBloqueado);
    }
}

// A post or a delete tried up to 99 times in a row while the engine reports an error.
template <class F>
void reintenta(F&& accion, const char* mensaje) {
    // i counts from 1: failures 1 to 98 go round again and the 99th throws the user's message. An
    // exception that is not a tabledb::Error leaves at once, without another attempt.
    for (int i = 1;; ++i) {
        try {
            accion();
            return;
        } catch (const sa::tabledb::Error&) {
            if (i >= kIntentos)
                throw EUsuarioRed(mensaje);
        }
    }
}

}  // namespace

// The key is compared without its padding blanks. The answer decides whether llena and Correos
// look the buyer up in VISITANTES or in CLIENTES.
bool FilaPedido::mostrador() const {
    return cveCliente.trimmed() == kMostrador;
}

// Both databases are held by reference, so they must outlive this object and the tables it opens
// on them.
PedidosData::PedidosData(sa::tabledb::Database& registro, sa::tabledb::Database& tienda,
                         int numTienda, QString dirRegistro, QString dirTienda)
    : m_registro(registro),
      m_tienda(tienda),
      m_numTienda(numTienda),
      m_dirRegistro(std::move(dirRegistro)),
      m_dirTienda(std::move(dirTienda)) {}

// Defined here because the header only forward-declares Table, and destroying the unique_ptrs in
// m_tablas needs the complete type.
PedidosData::~PedidosData() = default;

// Finds the table by name or creates it, and hands it back open. The Table objects live behind
// unique_ptr, so a reference already held by a caller stays valid when m_tablas grows; llena
// relies on this, as it holds several at a time.
Table& PedidosData::tabla(const char* nombre) {
    const QString n = QLatin1String(nombre);
    for (auto& [clave, t] : m_tablas)
        if (clave == n) {
            if (!t->isOpen())
                t->open();
            return *t;
        }
    // These two tables belong to the stores registry; the other names are opened in the store's
    // own database.
    sa::tabledb::Database& bd = (n == QLatin1String("TIENDAS") || n == QLatin1String("PEDIDOESTAT"))
                                    ? m_registro
                                    : m_tienda;
    // Stored before it is opened: if open throws, the entry remains and the next call tries to
    // open it again through the isOpen check.
    m_tablas.emplace_back(n, std::make_unique<Table>(bd, n));
    Table& t = *m_tablas.back().second;
    t.open();
    return t;
}

void PedidosData::AsignaModo(ModoPedidos modo, const QString& clave) {
    m_modo = modo;
    m_clave = clave;
}

// Refreshes TIENDAS first so that a change made elsewhere is seen; 0 means the store has no row
// there.
int PedidosData::NumNiveles() {
    Table& t = tabla("TIENDAS");
    t.refresh();
    if (!t.findKey({m_numTienda}))
        return 0;
    return static_cast<int>(t.field(QStringLiteral("NUM_NIVELES")).asInteger());
}

// Goes from the store's row to its currency key and from there to MONEDAS; a miss at either step
// gives an empty text.
QString PedidosData::Simbolo() {
    Table& t = tabla("TIENDAS");
    if (!t.findKey({m_numTienda}))
        return {};
    const QString moneda = texto(t, "CVE_MONEDA");
    Table& m = tabla("MONEDAS");
    if (!m.findKey({moneda}))
        return {};
    return texto(m, "SIMBOLO").trimmed();
}

QStringList PedidosData::PestanasZona() {
    Table& t = tabla("TIENDAS");
    if (!t.findKey({m_numTienda}) || t.field(QStringLiteral("TIPO_FLETE")).asInteger() == 0)
        return {};
    const int niveles = static_cast<int>(t.field(QStringLiteral("NUM_NIVELES")).asInteger());
    Table& z = tabla("ZONAS");
    // The level number is set into the node type: a store with 3 levels keeps the zones whose
    // TNODO is "N3S".
    z.setFilter(Condition::equal(QStringLiteral("TNODO"), QStringLiteral("N%1S").arg(niveles)));
    QStringList nombres;
    for (bool hay = z.first(); hay; hay = z.next())
        nombres << texto(z, "TEXTO");
    z.clearFilter();
    // Sorted before the "all zones" caption goes in, so that caption stays first whatever the
    // zones are called.
    std::sort(nombres.begin(), nombres.end());
    nombres.prepend(QString::fromUtf8(pedidos::kVerTodasLasZonas));
    return nombres;
}

QString PedidosData::DescripcionEstatus(int estatus) {
    Table& t = tabla("PEDIDOESTAT");
    return t.findKey({estatus}) ? texto(t, "DESCRIPCION") : QString();
}

QStringList PedidosData::TitulosZona() {
    QStringList titulos{QStringLiteral("Zona 1"), QStringLiteral("Zona 2"),
                        QStringLiteral("Zona 3")};
    Table& d = tabla("ZONADEF");
    d.refresh();
    if (d.first())
        for (int n = 0; n < 3; ++n) {
            // The byte array made by toLatin1 lives until the end of the full expression, long
            // enough for texto to read the pointer. n = 0 reads TXT_ZONA1; a blank name keeps the
            // default title.
            const QString nombre =
                texto(d, QStringLiteral("TXT_ZONA%1").arg(n + 1).toLatin1().constData()).trimmed();
            if (!nombre.isEmpty())
                titulos[n] = nombre;
        }
    return titulos;
}

// Works order by order and keeps their sequence; an order whose buyer is not found adds nothing,
// so the result can be shorter than the input and its positions do not match.
QStringList PedidosData::Correos(const std::vector<FilaPedido>& filas) {
    QStringList correos;
    for (const FilaPedido& f : filas) {
        Table& t = tabla(f.mostrador() ? "VISITANTES" : "CLIENTES");
        const QString clave = f.mostrador() ? f.cveVisitante : f.cveCliente;
        if (!t.findKey({clave}))
            continue;
        const QString correo = texto(t, "EMAIL").trimmed();
        if (!correo.isEmpty())
            correos << correo;
    }
    return correos;
}

QString PedidosData::CorreoTienda() {
    Table& t = tabla("TIENDAS");
    t.refresh();
    return t.findKey({m_numTienda}) ? texto(t, "CORREO").trimmed() : QString();
}

QString PedidosData::CorreoPedidos() {
    Table& t = tabla("CONFIGURACION");
    t.refresh();
    return t.first() ? texto(t, "CORREOPEDIDOS") : QString();
}

std::vector<FilaPedido> PedidosData::Lista(const QString& zona) {
    Condition filtro;
    const QString k = m_clave;
    switch (m_modo) {
        case ModoPedidos::Cliente: {
            filtro = Condition::equal(QStringLiteral("CVE_CLIENTE"), k);
            // A customer made from a visitor also lists the orders placed as that
            // visitor.
            Table& c = tabla("CLIENTES");
            if (c.findKey({k})) {
                const QString anterior = texto(c, "CVE_ANTERIOR");
                if (!anterior.trimmed().isEmpty())
                    filtro = Condition::equal(QStringLiteral("CVE_VISITANTE"), anterior) || filtro;
            }
            break;
        }
        case ModoPedidos::Visitante:
            filtro = Condition::equal(QStringLiteral("CVE_VISITANTE"), k);
            break;
        case ModoPedidos::Vendedor:
            filtro = Condition::equal(QStringLiteral("CVE_VEND"), k);
            break;
        case ModoPedidos::Todos:
            break;
    }
    if (!zona.isEmpty() && zona != QString::fromUtf8(pedidos::kVerTodasLasZonas)) {
        // The zone whose text is the tab's, compared without regard to case.
        Table& z = tabla("ZONAS");
        QString cveZona;
        for (bool hay = z.first(); hay; hay = z.next())
            if (texto(z, "TEXTO").compare(zona, Qt::CaseInsensitive) == 0) {
                cveZona = texto(z, "CVE_ZONA");
                break;
            }
        // The zone is compared with the order's column for the store's deepest level: with 3
        // levels that is CVE_NIVEL3_E.
        const QString campo = QStringLiteral("CVE_NIVEL%1_E").arg(NumNiveles());
        const Condition porZona = Condition::equal(campo, cveZona);
        filtro = filtro.isNull() ? porZona : (porZona && filtro);
    }
    Table& p = tabla("PEDIDOS");
    // The table is shared with the other methods, so the filter is dropped and the rows are read
    // anew before this listing's condition is applied.
    p.clearFilter();
    p.refresh();
    if (!filtro.isNull())
        p.setFilter(filtro);
    std::vector<FilaPedido> filas;
    for (bool hay = p.first(); hay; hay = p.next()) {
        FilaPedido f;
        f.cvePedido = texto(p, "CVE_PEDIDO");
        // llena moves the cursors of the lookup tables but not that of PEDIDOS, which lets next()
        // carry on from this row.
        llena(f);
        filas.push_back(std::move(f));
    }
    p.clearFilter();
    return filas;
}

// Reads a single order regardless of the mode and zone; an order that is no longer there gives
// nullopt.
std::optional<FilaPedido> PedidosData::Lee(const QString& pedido) {
    Table& p = tabla("PEDIDOS");
    p.clearFilter();
    p.refresh();
    if (!p.findKey({pedido}))
        return std::nullopt;
    FilaPedido f;
    f.cvePedido = texto(p, "CVE_PEDIDO");
    llena(f);
    return f;
}

// The calculated columns of the focused row of PEDIDOS.
void PedidosData::llena(FilaPedido& f) {
    Table& p = tabla("PEDIDOS");
    f.cveDoc = texto(p, "CVE_DOC");
    f.estatus = static_cast<int>(p.field(QStringLiteral("CVE_ESTATUS")).asInteger());
    f.descripcion = DescripcionEstatus(f.estatus);
    f.cveCliente = texto(p, "CVE_CLIENTE");
    f.cveVisitante = texto(p, "CVE_VISITANTE");
    f.fechaElab = p.field(QStringLiteral("FECHA_ELAB")).asDate();
    f.cobrado = static_cast<int>(p.field(QStringLiteral("COBRADO")).asInteger());
    if (f.mostrador()) {
        Table& v = tabla("VISITANTES");
        // A visitor who is no longer on file still gets a name, the one kept in the order itself.
        f.nombre = v.findKey({f.cveVisitante}) ? texto(v, "NOMBRE") : texto(p, "NOMBRE");
    } else {
        Table& c = tabla("CLIENTES");
        if (c.findKey({f.cveCliente}))
            f.nombre = texto(c, "NOMBRE");
    }
    Table& z = tabla("ZONAS");
    for (int i = 0; i < 3; ++i) {
        const QString cve =
            texto(p, QStringLiteral("CVE_NIVEL%1_E").arg(i + 1).toLatin1().constData());
        if (!cve.isEmpty() && z.findKey({cve}))
            f.zonas[i] = texto(z, "TEXTO");
    }
    Table& pagos = tabla("PAGOS");
    Table& tpagos = tabla("TPAGOS");
    // Without a payment row the payment type, payment state and amounts stay empty, so everything
    // that does not depend on payment has to be filled in above this line.
    if (!pagos.locate(QStringLiteral("CVE_PEDIDO"), {f.cvePedido}))
        return;
    f.cveTPago = static_cast<int>(pagos.field(QStringLiteral("CVE_TPAGO")).asInteger());
    if (!tpagos.findKey({f.cveTPago}))
        return;
    f.tipoPago = texto(tpagos, "TIPO_PAGO");
    switch (f.cobrado) {
        case 1:
            f.edoPago = QStringLiteral("COBRADO");
            break;
        case 2:
            f.edoPago = QStringLiteral("FRACCIONADO");
            break;
        case 3:
            f.edoPago = QStringLiteral("NO COBRADO");
            break;
        default:
            break;
    }
    if (f.estatus == estatus::kCancelado)
        return;  // a cancelled order shows 0 in its three amounts
    const double total = numero(p, "TOTAL"), saldo = numero(p, "SALDO");
    // With no exchange rate the amounts are taken as they stand: TOTAL 1160 and SALDO 160 give
    // 1000 paid and 160 due, or 1160 paid and 0 due when COBRADO is 2. With TCAMBIO 20 the same
    // order shows 58, 50 and 8.
    if (p.field(QStringLiteral("TCAMBIO")).isNull()) {
        f.importeTotal = total;
        if (f.cobrado == 2) {
            f.pagos = total;
            f.saldo = 0;
        } else {
            f.pagos = total - saldo;
            f.saldo = saldo;
        }
    } else {
        const double r = numero(p, "TCAMBIO");
        // A rate of 0 cannot be divided by; the amounts stay at 0.
        if (r == 0)
            return;
        f.importeTotal = total / r;
        f.pagos = (total - saldo) / r;
        f.saldo = saldo / r;
    }
}

// Checks the order's current state before calling the posting. A missing order or one in another
// state than new returns false without a box, except a cancelled one, which gets a warning. A
// failure by exception still reaches the refresh at the end and returns false.
bool PedidosData::GrabaEnVaro(const QString& pedido) {
    bool grabado = false;
    try {
        Table& p = tabla("PEDIDOS");
        p.clearFilter();
        // Another station may have cancelled or recorded the order since it was listed, so the
        // state is tested on freshly read rows.
        p.refresh();
        if (!p.findKey({pedido}))
            return false;
        const int estado = static_cast<int>(p.field(QStringLiteral("CVE_ESTATUS")).asInteger());
        if (estado == estatus::kCancelado) {
            ui::showWarning(QString::fromUtf8(pedidos::kCanceladoPorOtro));
            return false;
        }
        if (estado != estatus::kNuevo)
            return false;
        QString mensaje;
        const int r =
            GrabaPedidoVaro(m_numTienda, pedido, m_dirRegistro, m_dirTienda, mensaje, true);
        // The posting records the state "in process" with its change-log entry in the
        // same transaction as the ERP document's number.
        grabado = r == 0;
    } catch (const std::exception& e) {
        // The posting shows its own refusals; this box says the order stays new. The
        // failure's own text goes to the program's error output for whoever looks.
        qWarning("Pedido %s sin grabar: %s", qUtf8Printable(pedido), e.what());
        ui::showInformation(QString::fromUtf8(pedidos::kNoSeGrabo));
    }
    tabla("PEDIDOS").refresh();
    return grabado;
}

// False covers a refusal by the user, a missing order, an order already recorded and a failure;
// true is returned after the commit. Exceptions end here in an error box.
bool PedidosData::Cancela(const QString& pedido) {
    if (ui::ask(QString::fromUtf8(pedidos::kPreguntaCancelar)) != ui::Answer::Yes)
        return false;
    try {
        Table& p = tabla("PEDIDOS");
        p.clearFilter();
        p.refresh();
        if (!p.findKey({pedido}))
            return false;
        // A document key means the order is already in the ERP, so it can no longer be cancelled
        // from here.
        if (!texto(p, "CVE_DOC").trimmed().isEmpty()) {
            ui::showWarning(QString::fromUtf8(pedidos::kYaGrabado));
            return false;
        }
        changelog::TdtmBitacora bitacora(m_tienda);
        bitacora.tblPedido().open();
        // The row lock is taken before the transaction starts, so an order held by another station
        // ends the work with nothing begun.
        editaFila(p);
        sa::tabledb::Transaction tx(m_tienda);
        p.setValue(QStringLiteral("CVE_ESTATUS"), estatus::kCancelado);
        try {
            reintenta([&] { p.post(); }, pedidos::kNoSePudoGrabar);
        } catch (...) {
            // Takes the row out of edit before the error goes on to the outer handler, since the
            // table object is kept for later calls.
            p.cancel();
            throw;
        }
        // Logged before the commit: if the entry cannot be written, the exception skips the commit
        // of the new state.
        bitacora.RegistraPedido(pedido, '*');
        tx.commit();
        p.refresh();
        return true;
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        tabla("PEDIDOS").refresh();
        return false;
    }
}

// Deletes one order, its lines and its payments in one transaction. It shows no box: its errors go
// up to Elimina, which reports them.
void PedidosData::eliminaUno(const QString& pedido) {
    Table& p = tabla("PEDIDOS");
    p.clearFilter();
    if (!p.findKey({pedido}))
        return;
    changelog::TdtmBitacora bitacora(m_tienda);
    bitacora.tblPedido().open();
    editaFila(p);
    sa::tabledb::Transaction tx(m_tienda);
    try {
        reintenta([&] { p.deleteRecord(); }, pedidos::kNoSePudoBorrar);
    } catch (...) {
        p.cancel();
        throw;
    }
    bitacora.RegistraPedido(pedido, '-');
    // The order's lines (a line that cannot be deleted stays) and its payment rows:
    // once the order is gone nothing reaches them any more.
    Table& l = tabla("PARTIDAS");
    l.setFilter(Condition::equal(QStringLiteral("CVE_PEDIDO"), pedido));
    for (bool hay = l.first(); hay;) {
        try {
            l.deleteRecord();
            // The deleted row is gone, so the walk restarts at the first one left; a line that
            // fails is stepped over. With A locked and B and C free: A fails, B goes, A fails
            // again, C goes, A fails and no next line ends the loop.
            hay = l.first();
        } catch (const sa::tabledb::Error&) {
            hay = l.next();
        }
    }
    l.clearFilter();
    Table& pagos = tabla("PAGOS");
    try {
        // Searches again after each delete until no payment is found. An error ends the loop and
        // is swallowed, so the order's own deletion is still committed.
        while (pagos.locate(QStringLiteral("CVE_PEDIDO"), {pedido}))
            pagos.deleteRecord();
    } catch (const sa::tabledb::Error&) {
    }
    tx.commit();
    p.refresh();
}

// Each order has its own transaction, so those already deleted stay deleted when the user cancels
// or a later one fails; both end the loop.
int PedidosData::Elimina(const QList<QPair<QString, QString>>& lista) {
    if (lista.isEmpty()) {
        ui::showWarning(QString::fromUtf8(pedidos::kSeleccioneRegistro));
        return 0;
    }
    int borrados = 0;
    bool todos = false;
    for (const auto& [clave, nombre] : lista) {
        if (!todos) {
            const ui::Answer a =
                ui::ask(QStringLiteral("¿Borrar el pedido %1 hecho por el cliente %2?")
                            .arg(clave.trimmed(), nombre),
                        ui::buttons::YesNoCancelYesToAll);
            if (a == ui::Answer::Cancel)
                break;
            if (a == ui::Answer::No)
                continue;
            todos = a == ui::Answer::YesToAll;
        }
        try {
            eliminaUno(clave);
            ++borrados;
        } catch (const std::exception& e) {
            ui::showError(ui::boxText(e));
            break;
        }
    }
    return borrados;
}

}  // namespace sa::storeadmin
