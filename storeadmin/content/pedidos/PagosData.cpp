/*
 * Reads a web order's payment and its invoice's receivable movements, and records that payment as
 * a credit in the ERP. Each query opens its own tables and looks the order up again by m_pedido,
 * so nothing but the last loaded movements and the record button's state is kept between calls.
 * CargaMovimientosVaro sets both of these. GrabaAbono does not consult them: it checks order,
 * invoice, amounts and currency itself, asks for confirmation and only then writes.
 */
#include "pedidos/PagosData.h"

#include "posteo/PosteosVaro.h"

#include "interfaz/Interfaz.h"
#include "messages/MessageService.h"
#include "pedidos/AccionesPedidos.h"
#include "posteo/DatosTienda.h"
#include "posteo/GrabaPago.h"
#include "posteo/RegistrosVaro.h"
#include "redondeo/Matematicas.h"
#include "tabledb/TableDb.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace sa::storeadmin {

using sa::tabledb::Table;
namespace ui = sa::ui;

namespace {

// The invoice's receivable movements could not be read (a file of the ERP short or
// unreadable): not the same as an invoice without movements.
bool noSePudoLeer(bool leido, int error) {
    // A failed read with either of these two codes is an ordinary answer, so the callers carry on;
    // with any other code they throw.
    return !leido && error != ERPLINK_ERR_NO_RECEIVABLES && error != ERPLINK_ERR_NOT_FOUND;
}

}  // namespace

namespace {

QString texto(Table& t, const char* campo) {
    return t.field(QLatin1String(campo)).asString();
}

// Null counts as 0, so callers that divide by the result must test it first. Currency fields go
// through their own type, the others are read as floating point.
double numero(Table& t, const char* campo) {
    sa::tabledb::Field f = t.field(QLatin1String(campo));
    if (f.isNull())
        return 0;
    if (f.type() == sa::tabledb::FieldType::Currency)
        return f.asCurrency().toDouble();
    return f.asFloat();
}

// Starts from `ancho` spaces, so the key has that exact length even for an empty value.
std::string clave(const QString& valor, std::size_t ancho) {
    std::string r(ancho, ' ');
    campo::Clave(r.data(), 0, ancho, Recorta(valor));
    return r;
}

// Closes the ERP cursor this window opened, whatever happens; the connection stays.
struct CursorAbierto {
    // Interfaz is tested because a return can come before AseguraInterfaz has been called.
    ~CursorAbierto() {
        if (Interfaz && Interfaz->CursorAbierto())
            Interfaz->CierraArchivo();
    }
};

}  // namespace

QString EnmascaraCodigo(const QString& codigo) {
    // The mask has a fixed length, so it does not tell a three-digit code from a four-digit one.
    return codigo.trimmed().isEmpty() ? QString() : QStringLiteral("****");
}

// Both databases are held by reference and must outlive this object.
PagosData::PagosData(sa::tabledb::Database& registro, sa::tabledb::Database& tienda, int numTienda,
                     QString pedido)
    : m_registro(registro), m_tienda(tienda), m_numTienda(numTienda), m_pedido(std::move(pedido)) {}

int PagosData::Cobrado() {
    Table p(m_tienda, QStringLiteral("PEDIDOS"));
    p.open();
    // A missing order answers 0, the same as an order whose COBRADO is 0.
    return p.findKey({m_pedido}) ? static_cast<int>(p.field(QStringLiteral("COBRADO")).asInteger())
                                 : 0;
}

int PagosData::Estatus() {
    Table p(m_tienda, QStringLiteral("PEDIDOS"));
    p.open();
    // As in Cobrado, 0 also stands for an order that was not found.
    return p.findKey({m_pedido})
               ? static_cast<int>(p.field(QStringLiteral("CVE_ESTATUS")).asInteger())
               : 0;
}

PagoWeb PagosData::Pago() {
    PagoWeb r;
    Table pedidos(m_tienda, QStringLiteral("PEDIDOS"));
    pedidos.open();
    Table pagos(m_tienda, QStringLiteral("PAGOS"));
    pagos.open();
    // Without the order or a payment row for it, the result keeps its defaults and `existe` stays
    // false.
    if (!pedidos.findKey({m_pedido}) || !pagos.locate(QStringLiteral("CVE_PEDIDO"), {m_pedido}))
        return r;
    r.existe = true;
    r.cveTPago = static_cast<int>(pagos.field(QStringLiteral("CVE_TPAGO")).asInteger());
    Table tpagos(m_tienda, QStringLiteral("TPAGOS"));
    tpagos.open();
    // A type missing from the catalogue leaves only the text empty; cveTPago still holds the code.
    if (tpagos.findKey({r.cveTPago}))
        r.tipoPago = texto(tpagos, "TIPO_PAGO");
    r.fecha = pagos.field(QStringLiteral("FECHA")).asDate();
    r.fechaProceso = pagos.field(QStringLiteral("FECHA_PROCESO")).asDate();
    r.monto = numero(pagos, "MONTO");
    // The stored amount is divided by the order's rate: 1850 at 18.5 gives 100. A null or zero
    // rate leaves it as stored, which also avoids dividing by zero.
    if (!pedidos.field(QStringLiteral("TCAMBIO")).isNull() && numero(pedidos, "TCAMBIO") != 0)
        r.monto /= numero(pedidos, "TCAMBIO");
    r.trjNumero = texto(pagos, "TRJ_NUMERO");
    r.trjEmisor = texto(pagos, "TRJ_EMISOR");
    r.trjTipo = texto(pagos, "TRJ_TIPO");
    r.trjNombre = texto(pagos, "TRJ_NOMBRE");
    r.trjVencimiento = texto(pagos, "TRJ_VENCIMIENTO");
    r.codigoSeguridad = EnmascaraCodigo(texto(pagos, "DIGITOVER"));
    return r;
}

bool PagosData::ConTarjeta() {
    // With no payment the type is 0, so the answer is false.
    const int tipo = Pago().cveTPago;
    return tipo == 1 || tipo == 2;
}

bool PagosData::CargaMovimientosVaro(bool varo25) {
    // Cleared first, so that an early return or a throw leaves no results of an earlier load.
    m_movimientos.clear();
    m_grabarHabilitado = false;
    Table pedidos(m_tienda, QStringLiteral("PEDIDOS"));
    pedidos.open();
    if (!pedidos.findKey({m_pedido}))
        return false;
    const QString cliente = texto(pedidos, "CVE_CLIENTE");
    const QString docto = texto(pedidos, "CVE_DOC");
    const int cobrado = static_cast<int>(pedidos.field(QStringLiteral("COBRADO")).asInteger());
    // Only a provisional yes: it is withdrawn below when the invoice already has movements and no
    // payment is pending.
    if (cobrado == 2 || cobrado == 3)
        m_grabarHabilitado = true;

    Table tiendas(m_registro, QStringLiteral("TIENDAS"));
    const TiendaVaro datos = LeeTiendaVaro(tiendas, m_numTienda);
    TInterfaz& erp = AseguraInterfaz(datos.empresa, datos.dirExeVaro, datos.dirBdVaro);

    // The header that operation 18 reads: the order's customer at 9 and its ERP
    // document at 2.
    std::vector<char> encabezado;
    // Keeps the same five bytes that go into the header at 9, since LeeMovimientosCxc compares
    // them byte by byte with the start of each record.
    std::string clienteVaro;
    if (varo25) {
        Pedido25 h;
        IniciaPedidoVaro25(h);
        char c[8], d[8];
        // The customer is aligned right and cut to five characters: "12" becomes three spaces and
        // "12".
        std::snprintf(c, sizeof c, "%5.5s", Recorta(cliente).c_str());
        // A document with a W is aligned left, others right, both seven wide: "W123" is followed
        // by three spaces, "123" preceded by four. The buffer of eight leaves room for the
        // terminator.
        std::snprintf(d, sizeof d, docto.contains(u'W') ? "%-7.7s" : "%7.7s",
                      Recorta(docto).c_str());
        std::memcpy(h.data() + 9, c, 5);
        std::memcpy(h.data() + 2, d, 7);
        clienteVaro.assign(c, 5);
        encabezado.assign(h.begin(), h.end());
    } else {
        Pedido h;
        IniciaPedidoVaro(h);
        campo::Clave(h.data(), 9, 5, Recorta(cliente));
        campo::Clave(h.data(), 2, 7, Recorta(docto));
        clienteVaro.assign(h.data() + 9, 5);
        encabezado.assign(h.begin(), h.end());
    }
    void* arreglo = nullptr;
    double saldo = 0;
    const bool leido = erp.LeeSaldoCxC(encabezado.data(), arreglo, saldo);
    if (noSePudoLeer(leido, erp.UltimoError()))
        throw EUsuarioRed(pagos::kSinArchivo);
    // No movements to show, so the answer rests on COBRADO alone and `arreglo` is not touched.
    if (!leido || erp.UltimoError() == ERPLINK_ERR_NO_RECEIVABLES)
        return m_grabarHabilitado;
    // The invoice already has movements: nothing more to record from here, unless a
    // payment of this order was begun and not finished (recording it finishes it).
    if (!TPosteosVaro(m_tienda, QString::fromLatin1(posteo::kPago), m_pedido).Pendiente())
        m_grabarHabilitado = false;
    Table conceptos(m_tienda, QStringLiteral("CONCCXC"));
    conceptos.open();
    Table monedas(m_tienda, QStringLiteral("MONEDAS"));
    monedas.open();
    // The record length must match the layout in use, 80 or 89; with the wrong one the walk would
    // lose step after the first record.
    for (const MovimientoCxc& m :
         LeeMovimientosCxc(static_cast<const char*>(arreglo),
                           varo25 ? cxc::kLargo25 : cxc::kLargo30, clienteVaro)) {
        // A movement whose concept is not in the store's catalogue is announced and left out; the
        // rest are still listed.
        if (!conceptos.findKey({m.tipmov})) {
            ui::showInformation(QString::fromUtf8(pagos::kConceptoNoEncontrado));
            continue;
        }
        MovimientoMostrado s;
        s.mov = m;
        s.tipoPago = texto(conceptos, "DESCR");
        // An unknown currency only leaves the symbol empty; the movement is still shown.
        if (monedas.findKey({m.moneda}))
            s.simbolo = texto(monedas, "SIMBOLO").trimmed();
        m_movimientos.push_back(std::move(s));
    }
    return m_grabarHabilitado;
}

// The checks run from cheap to costly and nothing is written until the user confirms. Every
// refusal returns false, and standard exceptions end here as messages, so the caller needs only
// the result. The chosen concept is posted to PAGOS before the credit is attempted and is not
// undone here if that attempt fails.
bool PagosData::GrabaAbono(const ConfirmaAbono& confirma) {
    CursorAbierto cierre;
    try {
        Table pedidos(m_tienda, QStringLiteral("PEDIDOS"));
        pedidos.open();
        if (!pedidos.findKey({m_pedido}))
            return false;
        // State 2 is turned away here even though CargaMovimientosVaro may enable the button for
        // it.
        if (pedidos.field(QStringLiteral("COBRADO")).asInteger() == 2) {
            ui::showInformation(QString::fromUtf8(pagos::kFraccionado));
            return false;
        }
        Table tiendas(m_registro, QStringLiteral("TIENDAS"));
        const TiendaVaro datos = LeeTiendaVaro(tiendas, m_numTienda);
        TInterfaz& erp = AseguraInterfaz(datos.empresa, datos.dirExeVaro, datos.dirBdVaro);

        erp.setArchivo(1);
        bool abierto = false;
        try {
            // An exception and an open that leaves no cursor are treated alike: `abierto` stays
            // false and the messages below are shown.
            erp.AbreArchivo();
            abierto = erp.CursorAbierto();
        } catch (const std::exception&) {
        }
        if (!abierto) {
            ui::showError(QString::fromUtf8(pagos::kSinArchivo));
            ui::showError(QString::fromUtf8(pagos::kSinArchivo2));
            return false;
        }
        const QString factura = texto(pedidos, "CVE_FACTURA");
        // The key is the letter F and the invoice number laid out seven wide, eight characters in
        // all.
        if (!erp.LeePorClave("F" + clave(factura, 7))) {
            ui::showError(QString::fromUtf8(pagos::kSinFactura));
            return false;
        }
        std::array<char, varo::kPedido> h{};
        // A local copy, so the fields read below do not depend on which record the link holds
        // later.
        std::memcpy(h.data(), erp.LeeRegistro(), h.size());
        const bool flete = erp.FleteEnDocumento();
        auto d = [&](std::size_t desde) { return campo::LeeDoble(h.data(), desde); };
        // Fixed point with four decimals, as the ERP keeps its amounts.
        auto c4 = [](double v) { return std::llround(v * 10000.0); };
        // Summed as whole ten-thousandths so that adding doubles does not drift. With 1000 at 37,
        // 50 at 61, 152 at 45 and zeros elsewhere: 10000000 - 500000 + 1520000 = 11020000, that is
        // 1102.00.
        std::int64_t total =
            c4(d(37)) - (c4(d(61)) + c4(d(69))) + (c4(d(45)) + c4(d(53)) + c4(d(236)) + c4(d(244)));
        // Freight counts only when the ERP keeps it in the document: the amount at 200, plus the
        // percentage at 208, less the one at 216. For 100, 16 and 10 that adds 106.
        if (flete)
            total += c4(d(200)) + c4(d(200) * d(208) / 100) - c4(d(200) * d(216) / 100);
        const double totalFactura = static_cast<double>(total) / 10000.0;
        const double tasaFactura = d(179);
        const QString monedaFactura = QString::fromLatin1(h.data() + 177, 2).trimmed();
        std::int16_t plazos;
        // Offset 187 is odd, so the 16-bit value is copied instead of read through a pointer.
        std::memcpy(&plazos, h.data() + 187, 2);

        Table pagosT(m_tienda, QStringLiteral("PAGOS"));
        pagosT.open();
        if (!pagosT.locate(QStringLiteral("CVE_PEDIDO"), {m_pedido}))
            return false;
        const double monto = numero(pagosT, "MONTO");
        // A null rate counts as 1; a stored zero is caught where the division is made.
        const double tcambio =
            pedidos.field(QStringLiteral("TCAMBIO")).isNull() ? 1.0 : numero(pedidos, "TCAMBIO");
        const QString monedaPedido = texto(pedidos, "CVE_MONEDA").trimmed();
        Table monedas(m_tienda, QStringLiteral("MONEDAS"));
        monedas.open();
        double importeFactura = 0, pago = 0;
        // Both amounts are converted before they are compared. In the same currency each is
        // divided by its own document's rate: an invoice of 1850 at 18.5 and a payment of 1850 at
        // 18.5 both give 100. In different currencies the invoice total is divided by the
        // catalogue's rate for the order's currency.
        if (monedaPedido != monedaFactura) {
            // The rate of the order's currency in the store's catalogue.
            const double r = monedas.findKey({monedaPedido}) ? numero(monedas, "TCAMBIO") : 0;
            // With no usable rate the invoice amount becomes 0, so the comparison below refuses a
            // payment that does not itself round to zero.
            importeFactura = r != 0 ? Redondea(totalFactura / r, 3) : 0;
            pago = Redondea(monto / (tcambio != 0 ? tcambio : 1), 3);
        } else {
            importeFactura = Redondea(totalFactura / (tasaFactura != 0 ? tasaFactura : 1), 2);
            pago = Redondea(monto / (tcambio != 0 ? tcambio : 1), 2);
        }
        const QString cveDoc = texto(pedidos, "CVE_DOC");
        const std::string doc7 = clave(cveDoc, 7);
        const int facturas = erp.CuentaFacturasAsociadas(doc7.c_str(), 0, 0);
        // Three conditions share one message: the amounts must agree to two decimals, the ERP
        // document must have exactly one invoice, and the invoice must have no instalments in
        // `plazos`. An invoice of 100.004 still matches a payment of 100.00.
        if (!Igual2Dec(Redondea(importeFactura, 2), Redondea(pago, 2)) || facturas != 1 ||
            plazos > 0) {
            ui::showInformation(QString::fromUtf8(pagos::kMontoDistinto));
            return false;
        }
        // Moves the catalogue from the order's currency to the invoice's, whose symbol the
        // confirmation shows.
        if (!monedas.findKey({monedaFactura})) {
            ui::showInformation(QString::fromUtf8(pagos::kSinMoneda));
            return false;
        }
        const QString simbolo = texto(monedas, "SIMBOLO").trimmed();
        Table tpagos(m_tienda, QStringLiteral("TPAGOS"));
        tpagos.open();
        const int cveTPago =
            static_cast<int>(pagosT.field(QStringLiteral("CVE_TPAGO")).asInteger());
        const bool hayTipo = tpagos.findKey({cveTPago});
        const QString tipoPago = hayTipo ? texto(tpagos, "TIPO_PAGO").trimmed() : QString();
        // -1 stands for no concept, when the payment type is missing or has none assigned. The
        // dialog starts from this value and may replace it.
        int cveCxc = hayTipo && !tpagos.field(QStringLiteral("CVE_CXC")).isNull()
                         ? static_cast<int>(tpagos.field(QStringLiteral("CVE_CXC")).asInteger())
                         : -1;
        const QStringList lineas{
            QStringLiteral("El pago, de tipo %1, con el concepto de CxC:").arg(tipoPago),
            QStringLiteral("será abonado a la factura con número de folio: %1 que tiene un monto "
                           "de: %2 %3,")
                .arg(factura.trimmed(), simbolo,
                     QString::asprintf("%9.2f", monto / (tasaFactura != 0 ? tasaFactura : 1))),
            QStringLiteral("correspondiente al pedido No. %1. ¿Desea continuar con el proceso?")
                .arg(cveDoc.trimmed())};
        // `cveCxc` goes by reference and comes back with the user's choice; answering No leaves
        // the payment row unchanged.
        if (!confirma(lineas, cveCxc))
            return false;
        try {
            // A failure to enter edit mode is reported as a locked record instead of as a general
            // failure.
            pagosT.edit();
        } catch (const sa::tabledb::Error&) {
            throw EUsuarioRed(posteo::kRegistroBloqueado);
        }
        // Stored before the posting, because GrabaPagoVaro receives no concept among its
        // arguments.
        pagosT.setValue(QStringLiteral("CVE_CXC"), cveCxc);
        pagosT.post();
        // Without a concept there is no credit to post; the -1 has already been saved in the
        // payment row.
        if (cveCxc == -1) {
            ui::showWarning(QStringLiteral("El pago de la factura No. %1, no tiene asignado un "
                                           "concepto de cuentas por cobrar, por lo que no será "
                                           "grabado como abono en TOLVANE-VARO.")
                                .arg(factura.trimmed()));
            return false;
        }
        // Another station may have applied it meanwhile. The balance is read again with
        // the order held until the credit is recorded (GrabaPagoVaro), so that a second
        // station recording this payment sees the first one's credit; and only once a
        // credit that an attempt of this payment left behind was not found to adopt, so
        // that any movement then is another one, never recorded twice.
        std::vector<char> encabezado(varo::kPedido);
        {
            // Customer at 9 and document at 2, the same header fields that CargaMovimientosVaro
            // fills to read the balance.
            Pedido e;
            IniciaPedidoVaro(e);
            campo::Clave(e.data(), 9, 5, Recorta(texto(pedidos, "CVE_CLIENTE")));
            campo::Clave(e.data(), 2, 7, Recorta(cveDoc));
            std::memcpy(encabezado.data(), e.data(), e.size());
        }
        // Objects by throwing; a normal return lets the posting go on. The lambda captures by
        // reference, so it is valid only during this call.
        const auto yaAplicado = [&] {
            void* arreglo = nullptr;
            double saldo = 0;
            const bool leido = erp.LeeSaldoCxC(encabezado.data(), arreglo, saldo);
            // Movements that could not be read may hold this very payment: nothing is
            // recorded on a guess.
            if (noSePudoLeer(leido, erp.UltimoError()))
                throw EUsuarioRed(pagos::kSinArchivo2);
            // Any movement found counts as already applied, whatever its amount.
            if (leido && erp.UltimoError() != ERPLINK_ERR_NO_RECEIVABLES)
                throw EUsuarioRed(pagos::kYaAplicado);
        };
        // The total goes in rounded to two decimals, in the invoice's own currency and with its
        // rate, not in the converted amount used for the comparison.
        const int r = GrabaPagoVaro(
            m_registro, m_tienda, m_numTienda, m_pedido, Redondea(totalFactura, 2),
            sa::tabledb::Currency::fromDouble(tasaFactura), monedaFactura, yaAplicado);
        // The posting marks the order collected and logs it with the credit.
        if (r == 0) {
            ui::showInformation(QString::fromUtf8(pagos::kRegistrado));
            return true;
        }
        // Only 101 has a message of its own here; other nonzero results just return false.
        if (r == 101)
            ui::showError(QString::fromUtf8(pagos::kSaldada));
        return false;
    } catch (const sa::UserError& e) {
        // These exceptions carry text meant for the user. This handler must stay ahead of the
        // general one, since handlers are tried in order.
        ui::showError(QString::fromUtf8(e.what()));
        return false;
    } catch (const std::exception&) {
        // Anything else gets the general message, without the technical detail.
        ui::showError(QString::fromUtf8(pagos::kNoSeGrabo));
        return false;
    }
}

}  // namespace sa::storeadmin
