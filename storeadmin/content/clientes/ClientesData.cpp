/*
 * Reads the open store's customers and deletes them, using the registry database for the store's
 * own row and the store database for the rest. Lista reads the zones once and computes each
 * customer's zone text from them. Elimina leads the deletion: it asks, checks orders and then the
 * visitor row, and hands each customer to EliminaUno, which does the work in a transaction of its
 * own. A stop halfway therefore leaves the earlier deletions in place. The remaining methods are
 * single lookups that answer false, 0 or an empty text when the row does not exist.
 */
#include "clientes/ClientesData.h"

#include "changelog/MBitacora.h"
#include "error/Error.h"
#include "messages/MessageService.h"
#include "tabledb/TableDb.h"

#include <QHash>

#include <algorithm>

namespace sa::storeadmin {

using sa::tabledb::Condition;
using sa::tabledb::Database;
using sa::tabledb::Query;
using sa::tabledb::Table;

namespace {

QString texto(Query& q, const char* campo) {
    return q.field(QLatin1String(campo)).asString();
}

// Expects a statement whose first column is a count, as COUNT(*) gives. The values are bound in
// list order, and parameters are numbered from 1, so valores[0] goes to parameter 1.
bool hayFila(Database& db, const QString& sql, const QVariantList& valores) {
    Query q(db, sql);
    for (int i = 0; i < valores.size(); ++i)
        q.bind(i + 1, valores[i]);
    q.open();
    return q.first() && q.field(0).asInteger() > 0;
}

}  // namespace

// Blank keys and keys without a zone are skipped and leave no separator. With three levels, keys
// "1", "" and "3", and texts "Norte" and "Sur" for 1 and 3, the result is "Norte-Sur". Levels
// above 3 are cut to 3, the size of `claves`.
QString ZonaCalculadaCliente(const std::function<QString(const QString&)>& textoZona, int niveles,
                             const QString claves[3]) {
    QString zona;
    bool primero = true;
    for (int nivel = 0; nivel < std::min(niveles, 3); ++nivel) {
        const QString clave = claves[nivel].trimmed();
        if (clave.isEmpty())
            continue;
        const QString t = textoZona(clave);
        // Null means that the zone does not exist; an empty text belongs to a zone that does, and
        // still takes its place in the result.
        if (t.isNull())
            continue;
        // A flag decides on the separator because `zona` can still be empty after the first text:
        // "" followed by "Sur" must give "-Sur".
        zona += primero ? t : QStringLiteral("-") + t;
        primero = false;
    }
    return zona;
}

ClientesData::ClientesData(Database& registro, Database& tienda, int numTienda)
    : m_registro(registro), m_tienda(tienda), m_numTienda(numTienda) {}

ClientesData::~ClientesData() = default;

int ClientesData::NumNiveles() {
    Query q(m_registro, QStringLiteral("SELECT NUM_NIVELES FROM TIENDAS WHERE CVE_TIENDA=?"));
    q.bind(1, m_numTienda);
    q.open();
    return q.first() ? static_cast<int>(q.field(0).asInteger()) : 0;
}

std::vector<FilaCliente> ClientesData::Lista() {
    QHash<QString, QString> textos;
    {
        Query z(m_tienda, QStringLiteral("SELECT CVE_ZONA, TEXTO FROM ZONAS"));
        // Keys are stored trimmed because ZonaCalculadaCliente trims the key before it looks it
        // up; a padded key would not be found otherwise.
        z.forEachRow([&] { textos.insert(texto(z, "CVE_ZONA").trimmed(), texto(z, "TEXTO")); });
    }
    const auto textoZona = [&](const QString& clave) {
        const auto i = textos.constFind(clave);
        // A zone whose TEXTO is null is answered as an empty text, since a null answer would be
        // taken for a missing zone.
        return i == textos.constEnd() ? QString() : (i->isNull() ? QStringLiteral("") : *i);
    };
    const int niveles = NumNiveles();
    std::vector<FilaCliente> filas;
    Query q(m_tienda, QStringLiteral("SELECT CVE_CLIENTE, NOMBRE, EMAIL, DIRECCION, CLASIFICACION, "
                                     "CP, CVE_NIVEL1_E, CVE_NIVEL2_E, CVE_NIVEL3_E FROM CLIENTES "
                                     "ORDER BY CVE_CLIENTE"));
    q.forEachRow([&] {
        FilaCliente f;
        f.clave = texto(q, "CVE_CLIENTE");
        f.nombre = texto(q, "NOMBRE");
        f.correo = texto(q, "EMAIL");
        f.direccion = texto(q, "DIRECCION");
        f.clasificacion = texto(q, "CLASIFICACION");
        f.cp = texto(q, "CP");
        const QString claves[3] = {texto(q, "CVE_NIVEL1_E"), texto(q, "CVE_NIVEL2_E"),
                                   texto(q, "CVE_NIVEL3_E")};
        // Without levels the zone stays empty, whatever level keys the customer has.
        if (niveles > 0)
            f.zona = ZonaCalculadaCliente(textoZona, niveles, claves);
        filas.push_back(std::move(f));
    });
    return filas;
}

// The two output values are written only when the row is found. The key is trimmed just for the
// blank test and is bound as received, so its padding must match that of CVE_ZONA.
bool ClientesData::Zona(const QString& clave, QString& textoZona, QString& padre) {
    if (clave.trimmed().isEmpty())
        return false;
    Query q(m_tienda, QStringLiteral("SELECT TEXTO, CVE_PADRE FROM ZONAS WHERE CVE_ZONA=?"));
    q.bind(1, clave);
    q.open();
    if (!q.first())
        return false;
    textoZona = texto(q, "TEXTO");
    padre = texto(q, "CVE_PADRE");
    return true;
}

// Goes from the store's row to its currency key and from there to the currency. Both outputs stay
// untouched when either row is missing.
bool ClientesData::Moneda(QString& simbolo, double& tipoCambio) {
    Query t(m_registro, QStringLiteral("SELECT CVE_MONEDA FROM TIENDAS WHERE CVE_TIENDA=?"));
    t.bind(1, m_numTienda);
    t.open();
    if (!t.first())
        return false;
    const QString moneda = texto(t, "CVE_MONEDA").trimmed();
    // Both sides are trimmed, so a NUM_MONED stored as "  1" matches a store key "1".
    Query m(m_tienda,
            QStringLiteral("SELECT SIMBOLO, TCAMBIO FROM MONEDAS WHERE TRIM(NUM_MONED)=?"));
    m.bind(1, moneda);
    m.open();
    if (!m.first())
        return false;
    simbolo = texto(m, "SIMBOLO").trimmed();
    tipoCambio = m.field(QStringLiteral("TCAMBIO")).asFloat();
    return true;
}

// A null status needs its own condition: in SQL, NULL<>6 is not true, so such an order would go
// uncounted and its customer could be deleted.
bool ClientesData::TienePedidos(const QString& cliente) {
    // Any order that is not cancelled keeps the customer, not only the first one.
    return hayFila(m_tienda,
                   QStringLiteral("SELECT COUNT(*) FROM PEDIDOS WHERE CVE_CLIENTE=?1 COLLATE "
                                  "TDB_NOCASE AND (CVE_ESTATUS IS NULL OR CVE_ESTATUS<>6)"),
                   {cliente});
}

bool ClientesData::TieneVisitante(const QString& cliente) {
    Query q(m_tienda, QStringLiteral("SELECT CVE_ANTERIOR FROM CLIENTES WHERE CVE_CLIENTE=?"));
    q.bind(1, cliente);
    q.open();
    if (!q.first())
        return false;
    const QString anterior = texto(q, "CVE_ANTERIOR");
    // A customer that did not come from a visitor has a blank CVE_ANTERIOR, and the answer is no
    // without searching VISITANTES.
    if (anterior.trimmed().isEmpty())
        return false;
    return hayFila(m_tienda,
                   QStringLiteral("SELECT COUNT(*) FROM VISITANTES WHERE CVE_VISITANTE=?"),
                   {anterior});
}

// Everything between the start of the transaction and its commit counts as one change. Leaving
// early, by an exception or by the return for a missing customer, also undoes the phonetic keys
// already removed.
bool ClientesData::EliminaUno(const QString& cliente) {
    Table fonetica(m_tienda, QStringLiteral("CLIEFON"));
    fonetica.open();
    // The filter limits the loop below to this customer's rows; without it the loop would empty
    // the table.
    fonetica.setFilter(Condition::equal(QStringLiteral("CVE_CLIENTE"), cliente));
    Table tabla(m_tienda, QStringLiteral("CLIENTES"));
    tabla.open();
    changelog::TdtmBitacora bitacora(m_tienda);
    bitacora.tblCliente().open();

    sa::tabledb::Transaction transaccion(m_tienda);
    // Each deletion takes the row out of the filtered set, so first() gives the next one left
    // until there is none.
    while (fonetica.first())
        Reintenta([&] { fonetica.deleteRecord(); }, m_intentosBorrar, accesoweb::kNoSePudoBorrar);
    if (!tabla.findKey({cliente}))
        return false;  // gone meanwhile: nothing to delete, nothing to log
    Reintenta([&] { tabla.deleteRecord(); }, m_intentosBorrar, accesoweb::kNoSePudoBorrar);
    // Logged before the commit, so that the entry is kept or lost together with the deletion.
    bitacora.RegistraCliente(cliente, changelog::Movimiento::Baja);
    transaccion.commit();
    return true;
}

QStringList ClientesData::Elimina(const QList<QPair<QString, QString>>& lista) {
    using namespace clientes;
    QStringList eliminados;
    if (lista.isEmpty()) {
        ui::showWarning(QString::fromUtf8(kSeleccioneBorrar));
        return eliminados;
    }
    // Set by "yes to all". From then on nothing is asked: customers with orders are passed over
    // without a message, but one with a visitor row ends the run.
    bool todos = false;
    for (const auto& [clave, nombre] : lista) {
        if (!todos) {
            const ui::Answer r = ui::ask(QStringLiteral("¿Borrar el cliente ") + clave.trimmed() +
                                             QLatin1Char(' ') + nombre + QLatin1Char('?'),
                                         ui::buttons::YesNoCancelYesToAll);
            if (r == ui::Answer::No)
                continue;
            // Cancel, or any other answer that is not a yes, ends the run. The keys deleted before
            // it are still returned.
            if (r != ui::Answer::Yes && r != ui::Answer::YesToAll)
                break;
            todos = r == ui::Answer::YesToAll;
        }
        if (TienePedidos(clave)) {
            if (!todos)
                ui::showInformation(QString::fromUtf8(kTienePedidos));
            continue;
        }
        // One by one, the user is told and the list goes on. After "yes to all", the warning names
        // the customer, because no question did, and the list stops.
        if (TieneVisitante(clave)) {
            if (!todos) {
                ui::showInformation(QString::fromUtf8(kEsVisitante));
                continue;
            }
            ui::showWarning(QStringLiteral("Advertencia: No se puede borrar el cliente ") +
                            clave.trimmed() +
                            QStringLiteral(", verifique que no exista como visitante."));
            break;
        }
        try {
            // A customer another station deleted since the list was read is not
            // counted as deleted here.
            if (EliminaUno(clave))
                eliminados << clave;
        } catch (const sa::UserError& e) {
            // This error brings a text meant for the user, shown as it is; the handler below has
            // to build one from the key. Both end the run.
            ui::showError(QString::fromUtf8(e.what()));
            break;
        } catch (const sa::Error&) {
            ui::showError(QStringLiteral("No se pudo borrar el cliente ") + clave.trimmed());
            break;
        }
    }
    return eliminados;
}

QString ClientesData::CorreoTienda() {
    Query q(m_registro, QStringLiteral("SELECT CORREO FROM TIENDAS WHERE CVE_TIENDA=?"));
    q.bind(1, m_numTienda);
    q.open();
    return q.first() ? texto(q, "CORREO").trimmed() : QString();
}

// CONFIGURACION is read without a condition, so its first row counts. Unlike the address, the text
// is not trimmed.
QString ClientesData::CuerpoCorreo() {
    Query q(m_tienda, QStringLiteral("SELECT CORREO_CPO FROM CONFIGURACION"));
    q.open();
    return q.first() ? texto(q, "CORREO_CPO") : QString();
}

// The customer's own key goes along so that its own row is not taken for another user of the
// access key.
bool ClientesData::ClaveEnUso(const QString& clave, const QString& cliente) {
    return ClaveAccesoEnUso(m_tienda, clave, Persona::Cliente, cliente);
}

}  // namespace sa::storeadmin
