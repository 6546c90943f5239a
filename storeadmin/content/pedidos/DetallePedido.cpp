/*
 * Gathers one order from the store database, plus the text of its state from the registro
 * database, into a plain struct of values. The order row is found first, and an unknown key ends
 * the read at once. The buyer, the delivery address, the totals and last the lines follow, with a
 * single rate worked out just before the totals. The lookup tables are opened once and searched
 * again for each key, so their cursors move as the read goes on.
 */
#include "pedidos/DetallePedido.h"

#include "pedidos/AccionesPedidos.h"
#include "tabledb/TableDb.h"

namespace sa::storeadmin {

using sa::tabledb::Table;

namespace {

// A null field counts as 0, so sums and divisions can use the result directly. A Currency field is
// converted through its own type, any other is read as a float.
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

// An empty or unknown key gives an empty name. The search moves the cursor of the table the caller
// shares between calls, so the text is read straight after it.
QString zona(Table& zonas, const QString& clave) {
    return !clave.isEmpty() && zonas.findKey({clave}) ? texto(zonas, "TEXTO") : QString();
}

}  // namespace

std::optional<DetallePedido> LeeDetallePedido(sa::tabledb::Database& registro,
                                              sa::tabledb::Database& tienda,
                                              const QString& pedido) {
    Table p(tienda, QStringLiteral("PEDIDOS"));
    p.open();
    // The cursor of p stays on this row for the rest of the function; a search on p further down
    // would mix two orders.
    if (!p.findKey({pedido}))
        return std::nullopt;
    Table zonas(tienda, QStringLiteral("ZONAS"));
    zonas.open();
    DetallePedido d;
    d.cvePedido = texto(p, "CVE_PEDIDO");
    d.fechaElab = p.field(QStringLiteral("FECHA_ELAB")).asDate();
    d.estatus = static_cast<int>(p.field(QStringLiteral("CVE_ESTATUS")).asInteger());
    Table estados(registro, QStringLiteral("PEDIDOESTAT"));
    estados.open();
    if (estados.findKey({d.estatus}))
        d.descripcionEstatus = texto(estados, "DESCRIPCION");
    d.cveVend = texto(p, "CVE_VEND");
    d.cveCliente = texto(p, "CVE_CLIENTE");
    // The buyer: the customer, or for a counter sale the visitor; a visitor that is
    // gone leaves the order's own name and address.
    Table clientes(tienda, QStringLiteral("CLIENTES"));
    clientes.open();
    // Searched for counter sales too, because the branch for a missing visitor takes its zones
    // from this row.
    const bool hayCliente = clientes.findKey({d.cveCliente});
    // Only the comparison trims the key; d.cveCliente keeps it as it was read.
    if (d.cveCliente.trimmed() == kMostrador) {
        Table v(tienda, QStringLiteral("VISITANTES"));
        v.open();
        if (v.findKey({texto(p, "CVE_VISITANTE")})) {
            d.nombre = texto(v, "NOMBRE");
            d.direccion = texto(v, "DIRECCION");
            d.colonia = texto(v, "COLONIA");
            d.zona1 = zona(zonas, texto(v, "CVE_NIVEL1"));
            d.zona2 = zona(zonas, texto(v, "CVE_NIVEL2"));
        } else {
            d.nombre = texto(p, "NOMBRE");
            d.direccion = texto(p, "DIRECCION");
            d.colonia = texto(p, "POBLACION");
            if (hayCliente) {
                d.zona1 = zona(zonas, texto(clientes, "CVE_NIVEL1"));
                d.zona2 = zona(zonas, texto(clientes, "CVE_NIVEL2"));
            }
        }
    } else if (hayCliente) {
        // When the customer is not found either, the buyer's fields simply stay empty.
        d.nombre = texto(clientes, "NOMBRE");
        d.direccion = texto(clientes, "DIRECCION");
        d.colonia = texto(clientes, "COLONIA");
        d.zona1 = zona(zonas, texto(clientes, "CVE_NIVEL1"));
        d.zona2 = zona(zonas, texto(clientes, "CVE_NIVEL2"));
    }
    d.nombreE = texto(p, "NOMBRE_E");
    d.direccionE = texto(p, "DIRECCION_E");
    d.coloniaE = texto(p, "COLONIA_E");
    d.zona1E = zona(zonas, texto(p, "CVE_NIVEL1_E"));
    d.zona2E = zona(zonas, texto(p, "CVE_NIVEL2_E"));
    d.cveFactura = texto(p, "CVE_FACTURA");
    d.cveRemision = texto(p, "CVE_REMISION");
    d.cveDoc = texto(p, "CVE_DOC");

    // A null or zero rate becomes 1, which also keeps the divisions below from dividing by zero.
    // With a rate of 20, SUBTOTAL 1000, FLETE 100 and RETENFLET 40 give (1000 + 100 - 40) / 20 =
    // 53.
    const bool conTasa = !p.field(QStringLiteral("TCAMBIO")).isNull() && numero(p, "TCAMBIO") != 0;
    const double r = conTasa ? numero(p, "TCAMBIO") : 1.0;
    d.subtotal = (numero(p, "SUBTOTAL") + numero(p, "FLETE") - numero(p, "RETENFLET")) / r;
    d.descuento = numero(p, "DESCUENTO") / r;
    d.impuestos = {numero(p, "IEPS") / r, numero(p, "IVA") / r, numero(p, "IMP_TOT3") / r,
                   numero(p, "IMP_TOT4") / r};
    d.total = numero(p, "TOTAL") / r;
    // The four addends are already divided by the rate, so the sum must not be divided again.
    d.totalImpuestos = d.impuestos[0] + d.impuestos[1] + d.impuestos[2] + d.impuestos[3];

    Table partidas(tienda, QStringLiteral("PARTIDAS"));
    partidas.open();
    partidas.setRange({pedido}, {pedido});
    Table productos(tienda, QStringLiteral("PRODUCTOS"));
    productos.open();
    for (bool hay = partidas.first(); hay; hay = partidas.next()) {
        PartidaPedido l;
        l.cantidad = numero(partidas, "CANTIDAD");
        l.producto = texto(partidas, "CVE_PRODUCTO");
        // A line whose product is not found is still listed, with an empty description.
        if (productos.findKey({l.producto}))
            l.descripcion = texto(productos, "DESCRIP_CORT");
        l.impuestos = {numero(partidas, "IMPUESTO_1"), numero(partidas, "IMPUESTO_2"),
                       numero(partidas, "IMPUESTO_3"), numero(partidas, "IMPUESTO_4")};
        l.descuento1 = numero(partidas, "DESCUENTO_1");
        l.descuento2 = numero(partidas, "DESCUENTO_2");
        l.observaciones = texto(partidas, "OBSERVACIONES");
        // With a rate of 20, COSTO 100 and a quantity of 2.7, the price is 5 and the total 5 * 2 =
        // 10.
        l.precio = numero(partidas, "COSTO") / r;
        // The quantity read as an integer, as the line total always took it.
        l.total = l.precio * static_cast<double>(static_cast<long long>(l.cantidad));
        d.partidas.push_back(std::move(l));
    }
    return d;
}

}  // namespace sa::storeadmin
