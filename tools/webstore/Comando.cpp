/*
 * Turns a command line into calls on the web store and prints the answer. ejecuta picks the
 * command by its name and argument count, opens the store folder for that one command and maps
 * failures to exit codes. For an order it gathers the options, lets armaPedido build the lines,
 * header and payment, adds customer and visitor, and then hands the whole to the store. Nothing is
 * kept between calls except what the store writes to its folder.
 */
#include "webstore/Comando.h"

#include <QDate>

#include <array>

namespace sa::webstoretool {
namespace {

using tabledb::Currency;
using webstore::Bloque;
using webstore::WebStore;
using webstore::WebStoreError;

const char* const kUso =
    "uso: webstore crea CARPETA\n"
    "     webstore afiliado CARPETA CLAVE CONTRASENA [--conectado]\n"
    "     webstore pedido CARPETA CLAVE --partida PRODUCTO:CANTIDAD:PRECIO[:T1:T2:T3:T4] ...\n"
    "              [--pago TIPO]\n"
    "              [--visitante CLAVE --nombre NOMBRE --correo CORREO] [--cliente CLAVE]\n"
    "              [--observaciones TEXTO] [--moneda NUMERO] [--tcambio TIPO]\n"
    "     webstore espera CARPETA CLAVE\n"
    "     webstore marca CARPETA CLAVE MARCA VALOR\n"
    "     webstore catalogo CARPETA CLAVE\n";

// Two decimals with a point, whatever the user's locale, since QString::number formats in the C
// locale.
QString importe(Currency c) {
    return QString::number(c.toDouble(), 'f', 2);
}

}  // namespace

// Works in two passes: the loop checks each line and adds up unrounded amounts, then the totals
// are rounded to cents and written to the header and the payment. One bad line throws and discards
// the whole order.
webstore::PedidoWeb armaPedido(const QStringList& lineas, const QString& tipoPago,
                               const QString& moneda, const QString& tipoCambio) {
    webstore::PedidoWeb p;
    Currency subtotal;
    // The four tax totals of the order, each the sum of its lines' taxes.
    std::array<Currency, 4> impuestos{};
    for (const QString& linea : lineas) {
        const QStringList partes = linea.split(u':');
        bool ok = (partes.size() == 3 || partes.size() == 7) && !partes[0].trimmed().isEmpty();
        double cantidad = ok ? partes[1].toDouble(&ok) : 0;
        std::optional<Currency> precio = ok ? Currency::parse(partes[2]) : std::nullopt;
        std::array<double, 4> tasas{};
        for (qsizetype i = 3; ok && i < partes.size(); ++i) {
            tasas[static_cast<std::size_t>(i - 3)] = partes[i].toDouble(&ok);
            // Rates are percentages from 0 up to, but not including, 1000. The fourth part of the
            // line is T1, hence the index shifted by 3.
            ok = ok && tasas[static_cast<std::size_t>(i - 3)] >= 0 &&
                 tasas[static_cast<std::size_t>(i - 3)] < 1000;
        }
        if (!ok || !precio || cantidad <= 0)
            throw WebStoreError(
                QStringLiteral("Partida mal escrita: %1 (PRODUCTO:CANTIDAD:PRECIO, o "
                               "PRODUCTO:CANTIDAD:PRECIO:T1:T2:T3:T4 con las tasas de sus "
                               "impuestos en por ciento)")
                    .arg(linea));
        Bloque partida;
        partida.set(QStringLiteral("CVE_PRODUCTO"), partes[0].trimmed());
        partida.set(QStringLiteral("CANTIDAD"), partes[1].trimmed());
        partida.set(QStringLiteral("COSTO"), importe(*precio));
        // Quantity may be fractional, so the product is taken in double and turned into Currency
        // when it is added up.
        const double monto = precio->toDouble() * cantidad;
        for (std::size_t i = 0; i < tasas.size(); ++i) {
            partida.set(QStringLiteral("IMPUESTO_%1").arg(i + 1), QString::number(tasas[i]));
            // 99.50 at 8 percent adds 7.96. A line without rates has four zeros, so it still
            // carries its IMPUESTO_ fields and adds nothing.
            impuestos[i] += Currency::fromDouble(monto * tasas[i] / 100);
        }
        p.partidas << partida;
        subtotal += Currency::fromDouble(monto);
    }
    if (p.partidas.isEmpty())
        throw WebStoreError(QStringLiteral("Un pedido necesita al menos una partida"));
    // Amounts in cents, as the web store charges them.
    const auto centavos = [](Currency c) { return Currency::fromDouble(importe(c).toDouble()); };
    // The total adds amounts already rounded to cents, so the figures printed in the header add up
    // exactly: 402.47 + 7.96 + 0.00 + 0.00 + 63.92 = 474.35. Rounding only the final sum could
    // differ by a cent.
    Currency total = centavos(subtotal);
    for (Currency& i : impuestos) {
        i = centavos(i);
        total += i;
    }
    const QString hoy = QDate::currentDate().toString(Qt::ISODate);
    p.encabezado.set(QStringLiteral("FECHA_ELAB"), hoy);
    p.encabezado.set(QStringLiteral("SUBTOTAL"), importe(subtotal));
    p.encabezado.set(QStringLiteral("IEPS"), importe(impuestos[0]));
    p.encabezado.set(QStringLiteral("IVA"), importe(impuestos[1]));
    p.encabezado.set(QStringLiteral("IMP_TOT3"), importe(impuestos[2]));
    p.encabezado.set(QStringLiteral("IMP_TOT4"), importe(impuestos[3]));
    p.encabezado.set(QStringLiteral("TOTAL"), importe(total));
    p.encabezado.set(QStringLiteral("SALDO"), importe(total));
    // Paid on the web, nothing of it collected in the ERP yet ("NO COBRADO"): the
    // synchronizer changes it only when the ERP's balance of the invoice moves.
    p.encabezado.set(QStringLiteral("COBRADO"), QStringLiteral("3"));
    // A web store sells in a currency of the store and knows its rate; an empty one
    // is left out, as older web stores sent their orders.
    if (!moneda.trimmed().isEmpty())
        p.encabezado.set(QStringLiteral("CVE_MONEDA"), moneda.trimmed());
    if (!tipoCambio.trimmed().isEmpty()) {
        bool valida = false;
        const double tasa = tipoCambio.toDouble(&valida);
        // The number is parsed only to check it; the order carries the text as typed, without
        // outer blanks, so "17.5" stays "17.5".
        if (!valida || tasa <= 0)
            throw WebStoreError(QStringLiteral("Tipo de cambio mal escrito: %1").arg(tipoCambio));
        p.encabezado.set(QStringLiteral("TCAMBIO"), tipoCambio.trimmed());
    }
    Bloque pago;
    // An empty payment type becomes "1". The amount is the rounded total, so payment, TOTAL and
    // SALDO agree.
    pago.set(QStringLiteral("CVE_TPAGO"), tipoPago.isEmpty() ? QStringLiteral("1") : tipoPago);
    pago.set(QStringLiteral("MONTO"), importe(total));
    pago.set(QStringLiteral("FECHA"), hoy);
    p.pagos << pago;
    return p;
}

// Each command is matched together with its argument count, so a known command with the wrong
// number of arguments falls through to the usage text and code 2. Exceptions from the order
// builder or the store end in code 1.
int ejecuta(const QStringList& argumentos, QTextStream& out, QTextStream& err, QTextStream* in) {
    const QString orden = argumentos.value(0);
    auto uso = [&] {
        err << kUso;
        return 2;
    };
    if (argumentos.size() < 2)
        return uso();
    const QString carpeta = argumentos[1];
    try {
        if (orden == u"crea" && argumentos.size() == 2) {
            WebStore::crea(carpeta);
            out << "tienda virtual creada en " << carpeta << "\n";
            return 0;
        }
        // Only `crea` does without a key; from here on argumentos[2] can be read.
        if (argumentos.size() < 3)
            return uso();
        const QString clave = argumentos[2];
        if (orden == u"afiliado" && (argumentos.size() == 4 || argumentos.size() == 5)) {
            QString contrasena = argumentos[3];
            // Without an input stream "-" is taken literally as the password.
            if (contrasena == u"-" && in)
                contrasena = in->readLine();
            const bool conectado = argumentos.value(4) == u"--conectado";
            // An unknown fifth argument is refused before the store is opened, so no affiliate is
            // added by a mistyped command.
            if (argumentos.size() == 5 && !conectado)
                return uso();
            WebStore web(carpeta);
            web.altaAfiliado(clave, contrasena, Bloque());
            if (conectado)
                web.conecta(clave, Bloque());
            out << "afiliado " << clave << (conectado ? " conectado" : " dado de alta") << "\n";
            return 0;
        }
        if (orden == u"pedido") {
            QStringList lineas;
            QString tipoPago, visitante, nombre, correo, cliente, observaciones;
            QString moneda = QString::fromLatin1(kMonedaTienda);
            QString tipoCambio = QString::fromLatin1(kTipoCambioTienda);
            for (qsizetype i = 3; i < argumentos.size(); ++i) {
                const QString& a = argumentos[i];
                // Options come in pairs, so a last option without its value is wrong use.
                // Repeating --partida adds a line; for the other options the last value wins.
                if (i + 1 >= argumentos.size())
                    return uso();
                // Steps over the value, so that the loop's own increment lands on the next option
                // name.
                const QString& v = argumentos[++i];
                if (a == u"--partida")
                    lineas << v;
                else if (a == u"--pago")
                    tipoPago = v;
                else if (a == u"--visitante")
                    visitante = v;
                else if (a == u"--nombre")
                    nombre = v;
                else if (a == u"--correo")
                    correo = v;
                else if (a == u"--cliente")
                    cliente = v;
                else if (a == u"--observaciones")
                    observaciones = v;
                else if (a == u"--moneda")
                    moneda = v;
                else if (a == u"--tcambio")
                    tipoCambio = v;
                else
                    return uso();
            }
            // Built before the store is opened: a malformed line or rate throws here and leaves
            // the folder untouched.
            webstore::PedidoWeb p = armaPedido(lineas, tipoPago, moneda, tipoCambio);
            // A new visitor buys as a counter sale: the order names the ERP's counter
            // customer, and the visitor's name and address go with the document.
            if (!cliente.isEmpty())
                p.encabezado.set(QStringLiteral("CVE_CLIENTE"), cliente);
            else if (!visitante.isEmpty())
                p.encabezado.set(QStringLiteral("CVE_CLIENTE"), QStringLiteral("MOSTR"));
            // The visitor's key goes both into the header and into a record of its own, which ties
            // the two together. An explicit customer does not suppress this record.
            if (!visitante.isEmpty()) {
                p.encabezado.set(QStringLiteral("CVE_VISITANTE"), visitante);
                Bloque v;
                v.set(QStringLiteral("CVE_VISITANTE"), visitante);
                v.set(QStringLiteral("NOMBRE"), nombre);
                v.set(QStringLiteral("EMAIL"), correo);
                v.set(QStringLiteral("FECHA_REGISTRO"), QDate::currentDate().toString(Qt::ISODate));
                p.visitante = v;
            }
            // Independent of the visitor: a name given alone still reaches the header.
            if (!nombre.isEmpty())
                p.encabezado.set(QStringLiteral("NOMBRE"), nombre);
            if (!observaciones.isEmpty())
                p.encabezado.set(QStringLiteral("OBSERVACIONES"), observaciones);
            WebStore web(carpeta);
            // Prints only what the store returns for the order, on a line by itself, so that a
            // calling program can read it back.
            out << web.colocaPedido(clave, p) << "\n";
            return 0;
        }
        if (orden == u"espera" && argumentos.size() == 3) {
            WebStore web(carpeta);
            const webstore::Espera e = web.espera(clave);
            out << "pedidos=" << e.pedidos << "\ncantidad=" << importe(e.cantidad) << "\n";
            return 0;
        }
        if (orden == u"marca" && argumentos.size() == 5) {
            WebStore web(carpeta);
            web.ponMarca(clave, argumentos[3], argumentos[4]);
            out << "marca " << argumentos[3] << " puesta\n";
            return 0;
        }
        if (orden == u"catalogo" && argumentos.size() == 3) {
            WebStore web(carpeta);
            out << "renglones=" << web.renglonesCatalogo(clave)
                << "\npaquetes=" << web.paquetesPublicados(clave) << "\n";
            return 0;
        }
    } catch (const std::exception& e) {
        err << QString::fromUtf8(e.what()) << "\n";
        return 1;
    }
    // Reached by unknown commands and by known ones with the wrong number of arguments.
    return uso();
}

}  // namespace sa::webstoretool
