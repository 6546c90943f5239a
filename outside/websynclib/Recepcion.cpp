// Step 3: the web store's waiting rows into the store database.

#include "websynclib/Comun.h"

#include <QSet>

#include <map>

namespace sa::websynclib {
namespace {

using tabledb::Database;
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

struct Resumen {
    int pedidos = 0;
    int repetidos = 0;
    int visitantes = 0;
    int clientes = 0;
};

// The store's tables a receive writes, each opened once for all its packages (a
// cursor holds nothing between calls, so it outlives each package's transaction).
using Tablas = std::map<QString, std::unique_ptr<Table>>;

// One package, one transaction: all of it is in the store, or none of it.
Resumen aplica(Database& db, Tablas& tablas, const webstore::PaqueteEntrante& paquete,
               Progreso& progreso) {
    Resumen r;
    QSet<QString> presentes;  // orders the store has already: their rows are not written again
    tabledb::Transaction t(db);
    for (const webstore::Renglon& renglon : paquete.renglones) {
        const QString nombre = renglon.tabla.toUpper();
        if (!tablaRecibible(nombre)) {
            progreso.memo(QStringLiteral("Se omitió un renglón de la tabla %1").arg(renglon.tabla));
            continue;
        }
        std::unique_ptr<Table>& tabla = tablas[nombre];
        if (!tabla) {
            tabla = std::make_unique<Table>(db, nombre);
            tabla->open();
        }
        const tabledb::IndexDef* primario = tabla->definition().primaryIndex();
        if (!primario)
            throw sa::Error("the table " + nombre.toStdString() + " has no primary index");
        QVariantList clave;
        for (const QString& campo : primario->fields) {
            const tabledb::FieldDef* def = tabla->definition().field(campo);
            clave << valorDeClave(def->type, renglon.datos.value(campo));
        }
        const QString pedido = renglon.datos.value(QStringLiteral("CVE_PEDIDO"));
        const bool existe = tabla->findKey(clave);
        if (nombre == u"PEDIDOS") {
            if (existe) {
                presentes.insert(pedido);
                ++r.repetidos;
                continue;
            }
            tabla->append();
            ponCampos(*tabla, renglon.datos, {});
            // A web order always arrives pending, whatever the web store wrote.
            tabla->field(QStringLiteral("CVE_ESTATUS")).setInteger(1);
            tabla->post();
            ++r.pedidos;
        } else if (nombre == u"PARTIDAS" || nombre == u"PAGOS") {
            if (existe || presentes.contains(pedido))
                continue;
            tabla->append();
            ponCampos(*tabla, renglon.datos, {});
            tabla->post();
        } else {
            // Customers and visitors: the web store's data is the newer.
            if (existe) {
                tabla->edit();
                ponCampos(*tabla, renglon.datos, primario->fields);
            } else {
                tabla->append();
                ponCampos(*tabla, renglon.datos, {});
            }
            tabla->post();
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
    // Each package is confirmed together with handing out the next one.
    std::optional<webstore::PaqueteEntrante> p = web->paqueteEntrante(c.clave);
    while (p) {
        progreso.revisaCancelacion();
        const int numero = p->numero;
        progreso.avance(10, QStringLiteral("Recibiendo el paquete %1").arg(numero));
        const Resumen r = aplica(db, tablas, *p, progreso);
        puntoDeEscritura("recepcion:tienda");
        p = web->confirmaYSigue(c.clave, numero);
        puntoDeEscritura("recepcion:web");
        ++paquetes;
        progreso.memo(QStringLiteral("Paquete %1 recibido: %2 pedidos nuevos, %3 ya recibidos, "
                                     "%4 visitantes, %5 clientes")
                          .arg(numero)
                          .arg(r.pedidos)
                          .arg(r.repetidos)
                          .arg(r.visitantes)
                          .arg(r.clientes));
    }
    progreso.avance(100, QString());
    return paquetes > 0 ? QStringLiteral("conpaquete") : QString();
}

}  // namespace sa::websynclib
