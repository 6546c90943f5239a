// Step 3: the web store's waiting rows into the store database.
//
// A package from the web store carries whole web orders (the header, its lines, its
// payments and the visitor who registered with it) and customers; each package is
// written in one transaction. An order is the web store's: nothing of it is dropped.
// Every order of a package is judged before anything of the package is written:
//   - An order whose number the store does not hold is written with its lines,
//     payments and visitor.
//   - An order whose number the store holds is the same order delivered again (a
//     station died before confirming its package) when the store's order is the same
//     buyer's (its visitor, or the customer the store made of that visitor) and has its
//     date, amounts and lines: it is skipped, and so is its visitor, which the store
//     may have changed since. Otherwise the store holds another order under that
//     number (orders of an older version keep their numbers while a new affiliate's
//     start from 1): the web order is handed back to the web store, where it keeps
//     waiting, and the reply says why and what to do. So is a new order whose number
//     already has lines or payments in the store.
//   - The store keeps one line per order and product. Lines of one product that differ
//     only in quantity and notes become one line with the sum of the quantities and
//     both notes; lines of one product at another price, tax or discount cannot be one
//     line without changing the order's amounts, so that order is handed back as well.
//   - An order handed back writes nothing: neither its rows nor its visitor.
// Orders handed back never hold up the others: within one reception the web store
// makes the next packages of the orders not yet handed back, so every order behind
// them arrives.
// The reply is "conpaquete" when packages arrived, followed by a line
// "pedidos_rechazados=" with the reasons when orders were handed back (the first few
// of them; each is also written to the memo).

#include "websynclib/Comun.h"

#include <QSet>

#include <map>

namespace sa::websynclib {
namespace {

using tabledb::Database;
using tabledb::Query;
using tabledb::Table;

// The tables a package from the web store may write, and nothing else.
bool tablaRecibible(const QString& tabla) {
    static const QStringList kTablas = {QStringLiteral("PEDIDOS"), QStringLiteral("PARTIDAS"),
                                        QStringLiteral("PAGOS"), QStringLiteral("CLIENTES"),
                                        QStringLiteral("VISITANTES")};
    return kTablas.contains(tabla);
}

void ponCampos(Table& tabla, const Bloque& datos, const QStringList& omitir) {
    for (const auto& [nombre, valor] : datos.lines()) {
        if (nombre.startsWith(u'#') || !tabla.hasField(nombre) ||
            omitir.contains(nombre, Qt::CaseInsensitive))
            continue;
        tabledb::Field campo = tabla.field(nombre);
        if (campoTransmitible(campo.type()))
            ponCampo(campo, valor);
    }
}

// Whether two texts of a field of `tipo` hold the same value (as the field would store
// them): amounts and numbers by value, dates by their day, texts without trailing
// blanks; an empty text is an empty field.
bool mismoValor(tabledb::FieldType tipo, const QString& a, const QString& b) {
    using tabledb::FieldType;
    const QString x = a.trimmed();
    const QString y = b.trimmed();
    if (x.isEmpty() || y.isEmpty())
        return x.isEmpty() && y.isEmpty();
    switch (tipo) {
        case FieldType::Currency:
        case FieldType::BCD: {
            const std::optional<tabledb::Currency> cx = tabledb::Currency::parse(x);
            const std::optional<tabledb::Currency> cy = tabledb::Currency::parse(y);
            return cx && cy ? *cx == *cy : x == y;
        }
        case FieldType::Float: {
            bool okx = false, oky = false;
            const double dx = x.toDouble(&okx), dy = y.toDouble(&oky);
            return okx && oky ? dx == dy : x == y;
        }
        case FieldType::Date:
            return x.left(10) == y.left(10);
        default:
            if (tabledb::isIntegerType(tipo) || tipo == FieldType::AutoInc)
                return x.toLongLong() == y.toLongLong();
            return x == y;
    }
}

// What becomes of a web order a package carries.
enum class Destino {
    Nuevo,     // written
    Repetido,  // already in the store: nothing written
    Devuelto,  // handed back to the web store: nothing written
};

// A web order as one package carries it.
struct PedidoEntrante {
    const Bloque* encabezado = nullptr;
    QList<Bloque> partidas;  // one per product, in the order they came
    QList<const Bloque*> pagos;
    QString rechazo;  // why the store cannot take it; empty when it can
    QString remedio;  // what lets it arrive
    Destino destino = Destino::Nuevo;
};

QString textoRechazo(const QString& pedido, const QString& porque, const QString& remedio) {
    return QStringLiteral(
               "El pedido %1 de la tienda virtual no se recibió: %2. Sigue esperando "
               "en la tienda virtual y %3.")
        .arg(pedido, porque, remedio);
}

// The reasons and what lets the order arrive.
const char* const kOtroPedido = "la tienda ya tiene otro pedido con ese número";
const char* const kRemedioOtroPedido =
    "se recibirá cuando el pedido %1 de la tienda se elimine en el Administrador de pedidos";
const char* const kRenglonesDeOtro = "la tienda ya tiene partidas o pagos con ese número";
const char* const kRemedioRenglones =
    "se recibirá cuando la tienda ya no tenga partidas ni pagos con ese número";
const char* const kRemedioPartidas = "se recibirá cuando se corrija en la tienda virtual";

// How many of the orders handed back the reply names one by one; the memo names all.
constexpr qsizetype kRechazosNombrados = 5;

// Adds a web line to its order's lines. A second line of a product merges into the
// first when the two differ only in quantity and notes (quantities summed, notes
// joined); false when they differ in anything else, or the notes do not fit.
bool anadePartida(QList<Bloque>& partidas, const Bloque& linea, const tabledb::TableDef& def) {
    const QString producto = linea.value(QStringLiteral("CVE_PRODUCTO"));
    const tabledb::FieldDef* cveProducto = def.field(QStringLiteral("CVE_PRODUCTO"));
    Bloque* igual = nullptr;
    for (Bloque& p : partidas)
        if (mismoValor(cveProducto ? cveProducto->type : tabledb::FieldType::String,
                       p.value(QStringLiteral("CVE_PRODUCTO")), producto))
            igual = &p;
    if (!igual) {
        partidas << linea;
        return true;
    }
    for (const tabledb::FieldDef& f : def.fields) {
        if (f.name.compare(u"CVE_PEDIDO", Qt::CaseInsensitive) == 0 ||
            f.name.compare(u"CVE_PRODUCTO", Qt::CaseInsensitive) == 0 ||
            f.name.compare(u"CANTIDAD", Qt::CaseInsensitive) == 0 ||
            f.name.compare(u"OBSERVACIONES", Qt::CaseInsensitive) == 0)
            continue;
        if (!mismoValor(f.type, igual->value(f.name), linea.value(f.name)))
            return false;
    }
    bool okA = true, okB = true;
    const QString a = igual->value(QStringLiteral("CANTIDAD")).trimmed();
    const QString b = linea.value(QStringLiteral("CANTIDAD")).trimmed();
    const double suma =
        (a.isEmpty() ? 0.0 : a.toDouble(&okA)) + (b.isEmpty() ? 0.0 : b.toDouble(&okB));
    if (!okA || !okB)
        return false;
    const QString notaA = igual->value(QStringLiteral("OBSERVACIONES")).trimmed();
    const QString notaB = linea.value(QStringLiteral("OBSERVACIONES")).trimmed();
    QString notas = notaA;
    if (notas.isEmpty())
        notas = notaB;
    else if (!notaB.isEmpty() && notaB != notaA)
        notas += QStringLiteral(" / ") + notaB;
    const tabledb::FieldDef* obs = def.field(QStringLiteral("OBSERVACIONES"));
    if (obs && obs->size > 0 && notas.size() > obs->size)
        return false;
    igual->set(QStringLiteral("CANTIDAD"), QString::number(suma, 'g', 17));
    igual->set(QStringLiteral("OBSERVACIONES"), notas);
    return true;
}

// Whether the store's order (the row `pedidos` stands on) was placed by the buyer of the
// web order `web`: an order is its visitor's when it has one, else its customer's. A
// visitor the store made a customer no longer names its orders: they name the customer,
// which keeps the visitor's key as its former one (CVE_ANTERIOR).
bool mismoComprador(Database& db, Table& pedidos, const Bloque& web) {
    const auto guardado = [&](const char* nombre) {
        const QString campo = QLatin1String(nombre);
        return pedidos.hasField(campo) ? textoDeCampo(pedidos.field(campo)).trimmed() : QString();
    };
    const QString visitanteWeb = web.value(QStringLiteral("CVE_VISITANTE")).trimmed();
    const QString clienteWeb = web.value(QStringLiteral("CVE_CLIENTE")).trimmed();
    const QString visitante = guardado("CVE_VISITANTE");
    const QString cliente = guardado("CVE_CLIENTE");
    if (visitanteWeb.isEmpty())
        return visitante.isEmpty() && cliente == clienteWeb;
    if (!visitante.isEmpty() || cliente.isEmpty())
        return visitante == visitanteWeb;
    Query q(db, QStringLiteral("SELECT CVE_ANTERIOR FROM CLIENTES WHERE CVE_CLIENTE = :c"));
    q.bind(QStringLiteral("c"), cliente);
    q.open();
    return !q.isEmpty() && textoDeCampo(q.field(0)).trimmed() == visitanteWeb;
}

// Whether the store's order (the row `pedidos` stands on) is `web`: the same buyer's, with
// the date, amounts and lines the web store gave, which the store never changes
// afterwards.
bool mismoPedido(Database& db, Table& pedidos, const PedidoEntrante& web, const QString& pedido,
                 const tabledb::TableDef& defPartidas) {
    if (!mismoComprador(db, pedidos, *web.encabezado))
        return false;
    for (const char* nombre : {"FECHA_ELAB", "SUBTOTAL", "TOTAL"}) {
        const QString campo = QLatin1String(nombre);
        if (!pedidos.hasField(campo))
            continue;
        const tabledb::Field f = pedidos.field(campo);
        if (!mismoValor(f.type(), textoDeCampo(f), web.encabezado->value(campo)))
            return false;
    }
    Query q(db,
            QStringLiteral("SELECT CVE_PRODUCTO, CANTIDAD FROM PARTIDAS WHERE CVE_PEDIDO = :p"));
    q.bind(QStringLiteral("p"), pedido);
    q.open();
    const tabledb::FieldDef* cantidad = defPartidas.field(QStringLiteral("CANTIDAD"));
    const tabledb::FieldType tipoCantidad = cantidad ? cantidad->type : tabledb::FieldType::Float;
    qsizetype guardadas = 0;
    for (bool ok = q.first(); ok && !q.eof(); ok = q.next()) {
        ++guardadas;
        const QString producto = q.field(0).asString();
        bool hallada = false;
        for (const Bloque& p : web.partidas)
            if (mismoValor(tabledb::FieldType::String, p.value(QStringLiteral("CVE_PRODUCTO")),
                           producto)) {
                if (!mismoValor(tipoCantidad, p.value(QStringLiteral("CANTIDAD")),
                                textoDeCampo(q.field(1))))
                    return false;
                hallada = true;
            }
        if (!hallada)
            return false;
    }
    return guardadas == web.partidas.size();
}

// Whether the store holds rows of `tabla` under order `pedido`.
bool hayRenglones(Database& db, const char* tabla, const QString& pedido) {
    Query q(db, QStringLiteral("SELECT COUNT(*) AS N FROM %1 WHERE CVE_PEDIDO = :p")
                    .arg(QLatin1String(tabla)));
    q.bind(QStringLiteral("p"), pedido);
    q.open();
    return q.field(0).asInteger() > 0;
}

struct Resumen {
    int pedidos = 0;
    int repetidos = 0;
    int visitantes = 0;
    int clientes = 0;
    // The orders handed back to the web store, each with why.
    QList<std::pair<QString, QString>> rechazados;
};

// The store's tables a receive writes, each opened once for all its packages (a
// cursor holds nothing between calls, so it outlives each package's transaction).
using Tablas = std::map<QString, std::unique_ptr<Table>>;

Table& tablaDe(Database& db, Tablas& tablas, const QString& nombre) {
    std::unique_ptr<Table>& tabla = tablas[nombre];
    if (!tabla) {
        tabla = std::make_unique<Table>(db, nombre);
        tabla->open();
    }
    return *tabla;
}

// The primary key of `datos` in `tabla`, as the table looks it up.
QVariantList claveDe(Table& tabla, const Bloque& datos) {
    const tabledb::IndexDef* primario = tabla.definition().primaryIndex();
    if (!primario)
        throw sa::Error("the table " + tabla.name().toStdString() + " has no primary index");
    QVariantList clave;
    for (const QString& campo : primario->fields) {
        const tabledb::FieldDef* def = tabla.definition().field(campo);
        clave << valorDeClave(def->type, datos.value(campo));
    }
    return clave;
}

// One package, one transaction: all of it is in the store, or none of it.
Resumen aplica(Database& db, Tablas& tablas, const webstore::PaqueteEntrante& paquete,
               Progreso& progreso) {
    Resumen r;
    tabledb::Transaction t(db);
    const tabledb::TableDef& defPartidas =
        tablaDe(db, tablas, QStringLiteral("PARTIDAS")).definition();

    // The package's orders, whole, before any of them is written.
    std::map<QString, PedidoEntrante> pedidos;
    for (const webstore::Renglon& renglon : paquete.renglones) {
        const QString nombre = renglon.tabla.toUpper();
        if (nombre != u"PEDIDOS" && nombre != u"PARTIDAS" && nombre != u"PAGOS")
            continue;
        PedidoEntrante& p = pedidos[renglon.datos.value(QStringLiteral("CVE_PEDIDO"))];
        if (nombre == u"PEDIDOS")
            p.encabezado = &renglon.datos;
        else if (nombre == u"PAGOS")
            p.pagos << &renglon.datos;
        else if (p.rechazo.isEmpty() && !anadePartida(p.partidas, renglon.datos, defPartidas)) {
            p.rechazo = QStringLiteral(
                            "trae dos partidas del producto %1 con distinto precio, impuestos o "
                            "descuentos")
                            .arg(renglon.datos.value(QStringLiteral("CVE_PRODUCTO")));
            p.remedio = QString::fromUtf8(kRemedioPartidas);
        }
    }

    // What becomes of each order, before anything is written: an order handed back or
    // already received writes nothing, its visitor included.
    Table& encabezados = tablaDe(db, tablas, QStringLiteral("PEDIDOS"));
    for (auto& [pedido, p] : pedidos) {
        if (!p.encabezado)
            continue;
        if (p.rechazo.isEmpty()) {
            if (encabezados.findKey(claveDe(encabezados, *p.encabezado))) {
                if (mismoPedido(db, encabezados, p, pedido, defPartidas)) {
                    p.destino = Destino::Repetido;
                    continue;
                }
                p.rechazo = QString::fromUtf8(kOtroPedido);
                p.remedio = QString::fromUtf8(kRemedioOtroPedido).arg(pedido);
            } else if (hayRenglones(db, "PARTIDAS", pedido) || hayRenglones(db, "PAGOS", pedido)) {
                p.rechazo = QString::fromUtf8(kRenglonesDeOtro);
                p.remedio = QString::fromUtf8(kRemedioRenglones);
            }
        }
        if (!p.rechazo.isEmpty())
            p.destino = Destino::Devuelto;
    }

    for (const webstore::Renglon& renglon : paquete.renglones) {
        const QString nombre = renglon.tabla.toUpper();
        if (!tablaRecibible(nombre)) {
            progreso.memo(QStringLiteral("Se omitió un renglón de la tabla %1").arg(renglon.tabla));
            continue;
        }
        Table& tabla = tablaDe(db, tablas, nombre);
        const QString pedido = renglon.datos.value(QStringLiteral("CVE_PEDIDO"));
        if (nombre == u"PEDIDOS") {
            PedidoEntrante& p = pedidos[pedido];
            if (p.destino == Destino::Repetido) {
                ++r.repetidos;
                continue;
            }
            if (p.destino == Destino::Devuelto) {
                r.rechazados << std::pair{pedido, textoRechazo(pedido, p.rechazo, p.remedio)};
                continue;
            }
            tabla.append();
            ponCampos(tabla, renglon.datos, {});
            // A web order always arrives pending, whatever the web store wrote.
            tabla.field(QStringLiteral("CVE_ESTATUS")).setInteger(1);
            tabla.post();
            Table& partidas = tablaDe(db, tablas, QStringLiteral("PARTIDAS"));
            for (const Bloque& l : p.partidas) {
                partidas.append();
                ponCampos(partidas, l, {});
                partidas.post();
            }
            Table& pagos = tablaDe(db, tablas, QStringLiteral("PAGOS"));
            for (const Bloque* pago : p.pagos) {
                pagos.append();
                ponCampos(pagos, *pago, {});
                pagos.post();
            }
            ++r.pedidos;
        } else if (nombre == u"PARTIDAS" || nombre == u"PAGOS") {
            // Written with their order's header; lines of an order whose header is not
            // in the package are written when the store has none with their key.
            const auto p = pedidos.find(pedido);
            if (p != pedidos.end() && p->second.encabezado)
                continue;
            if (tabla.findKey(claveDe(tabla, renglon.datos)))
                continue;
            tabla.append();
            ponCampos(tabla, renglon.datos, {});
            tabla.post();
        } else {
            // Customers and visitors: the web store's data is the newer, unless they came
            // with an order that is not written (handed back, or received before).
            const auto conPedido = pedidos.find(renglon.pedido);
            if (!renglon.pedido.isEmpty() && conPedido != pedidos.end() &&
                conPedido->second.encabezado && conPedido->second.destino != Destino::Nuevo)
                continue;
            const tabledb::IndexDef* primario = tabla.definition().primaryIndex();
            if (tabla.findKey(claveDe(tabla, renglon.datos))) {
                tabla.edit();
                ponCampos(tabla, renglon.datos, primario->fields);
            } else {
                tabla.append();
                ponCampos(tabla, renglon.datos, {});
            }
            tabla.post();
            ++(nombre == u"CLIENTES" ? r.clientes : r.visitantes);
        }
    }
    t.commit();
    return r;
}

}  // namespace

QString recibePaquete(const Credenciales& c, const QString& carpetaTienda,
                      const QString& carpetaBase, const Bloque& bloque, Progreso& progreso) {
    (void)carpetaBase;
    std::unique_ptr<webstore::WebStore> web = abreWeb(c, progreso);
    autentica(*web, c, bloque.value(QStringLiteral("contrasena_nueva")), progreso);
    const QString tienda = rutaLocal(carpetaTienda);
    tabledb::Session session(QStringLiteral("RecibeWeb"));
    Database db(session, tienda);
    Tablas tablas;
    int paquetes = 0;
    // The orders handed back during this call, and why. The web store makes the
    // packages that follow of the other orders: each package holds at least one order
    // not yet handed back, so the call ends once every order waiting was taken or handed
    // back.
    QSet<QString> devueltos;
    QStringList avisos;
    // Each package is confirmed together with handing out the next one.
    std::optional<webstore::PaqueteEntrante> p = web->paqueteEntrante(c.clave);
    while (p) {
        progreso.revisaCancelacion();
        const int numero = p->numero;
        progreso.avance(10, QStringLiteral("Recibiendo el paquete %1").arg(numero));
        const Resumen r = aplica(db, tablas, *p, progreso);
        puntoDeEscritura("recepcion:tienda");
        QStringList rechazados;
        for (const auto& [pedido, aviso] : r.rechazados) {
            rechazados << pedido;
            if (!devueltos.contains(pedido)) {
                devueltos.insert(pedido);
                avisos << aviso;
                progreso.memo(aviso);
            }
        }
        ++paquetes;
        p = web->confirmaYSigue(c.clave, numero, rechazados, devueltos);
        puntoDeEscritura("recepcion:web");
        progreso.memo(QStringLiteral("Paquete %1 recibido: %2 pedidos nuevos, %3 ya recibidos, "
                                     "%4 visitantes, %5 clientes")
                          .arg(numero)
                          .arg(r.pedidos)
                          .arg(r.repetidos)
                          .arg(r.visitantes)
                          .arg(r.clientes));
    }
    progreso.avance(100, QString());
    QString respuesta = paquetes > 0 ? QStringLiteral("conpaquete") : QString();
    if (!avisos.isEmpty()) {
        if (!respuesta.isEmpty())
            respuesta += QStringLiteral("\r\n");
        QString texto = avisos.mid(0, kRechazosNombrados).join(u' ');
        if (avisos.size() > kRechazosNombrados)
            texto += QStringLiteral(
                         " Otros %1 pedidos de la tienda virtual tampoco se recibieron "
                         "y siguen esperando; el registro de transmisión los nombra.")
                         .arg(avisos.size() - kRechazosNombrados);
        respuesta += QStringLiteral("pedidos_rechazados=") + texto + QStringLiteral("\r\n");
    }
    return respuesta;
}

}  // namespace sa::websynclib
