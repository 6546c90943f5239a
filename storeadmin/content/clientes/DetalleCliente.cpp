/*
 * Holds the edits of the customer detail window in cached tables until they are accepted or
 * dropped. Checa posts one customer's edits to the cached CLIENTES table, validates the web access
 * data and adds a log entry when the row differs from the database. Mueve runs that check before
 * it goes to another customer, so edits of several customers can gather in the cache. Acepta runs
 * it too and then applies customers and log together, while Cancela discards both. The methods
 * share the current index and the table's position, which posiciona sets from the current key.
 */
#include "clientes/DetalleCliente.h"

#include "changelog/MBitacora.h"
#include "error/Error.h"
#include "messages/MessageService.h"
#include "tabledb/TableDb.h"

#include <algorithm>

namespace sa::storeadmin {

using sa::tabledb::Table;

namespace {

// Both fingerprint functions go through these lists in this order, so their results can be
// compared position by position. A field that Checa writes must be listed here, or a change to it
// alone would not be logged.
const char* const kCamposTexto[] = {"OBSERVACIONES", "EMAIL",      "CVE_NIVEL1_E", "CVE_NIVEL2_E",
                                    "CVE_NIVEL3_E",  "CVE_ACCESO", "CONTRASENA"};
const char* const kCamposLogicos[] = {"SUSPENDIDO", "CREDITO"};
const char* const kNiveles[] = {"CVE_NIVEL1_E", "CVE_NIVEL2_E", "CVE_NIVEL3_E"};

// The stored values the window may change, to tell whether a check changed any.
struct Huella {
    QStringList textos;
    QList<bool> logicos;
    bool operator==(const Huella&) const = default;
};

// Reads the table's current row, which includes edits posted to the cache and not yet applied.
Huella huella(Table& t) {
    Huella h;
    for (const char* c : kCamposTexto)
        h.textos << t.field(QLatin1String(c)).asString();
    for (const char* c : kCamposLogicos)
        h.logicos << t.field(QLatin1String(c)).asBoolean();
    return h;
}

// The same values as the database holds them, without this window's pending edits.
Huella huellaGuardada(sa::tabledb::Database& tienda, const QString& clave) {
    QStringList campos;
    for (const char* c : kCamposTexto)
        campos << QLatin1String(c);
    for (const char* c : kCamposLogicos)
        campos << QLatin1String(c);
    // A query goes to the database itself; reading through the window's table would give its
    // cached edits and the comparison would find no difference.
    sa::tabledb::Query q(tienda, QStringLiteral("SELECT %1 FROM CLIENTES WHERE CVE_CLIENTE=?")
                                     .arg(campos.join(QLatin1Char(','))));
    q.bind(1, clave);
    q.open();
    Huella h;
    // For a missing row the lists stay empty. They differ from the seven texts and two flags of a
    // row that was read, so the comparison reports a change.
    if (!q.first())
        return h;
    for (const char* c : kCamposTexto)
        h.textos << q.field(QLatin1String(c)).asString();
    for (const char* c : kCamposLogicos)
        h.logicos << q.field(QLatin1String(c)).asBoolean();
    return h;
}

QString texto(Table& t, const char* campo) {
    return t.field(QLatin1String(campo)).asString();
}

void informa(const char* mensaje) {
    ui::showInformation(QString::fromUtf8(mensaje));
}

}  // namespace

DetalleCliente::DetalleCliente(ClientesData& datos, const QStringList& claves, int actual)
    : m_datos(datos),
      m_claves(claves),
      m_actual(std::clamp(actual, 0, std::max(0, static_cast<int>(claves.size()) - 1))),
      m_clientes(std::make_unique<Table>(datos.Tienda(), QStringLiteral("CLIENTES"))),
      m_bitacora(std::make_unique<changelog::TdtmBitacora>(datos.Tienda())) {
    // The index is already clamped here: with three keys, 7 becomes 2 and -1 becomes 0. The inner
    // max keeps the upper limit at 0 for an empty list, because std::clamp needs limits in order;
    // the empty list is then refused before any table is opened.
    if (m_claves.isEmpty())
        throw sa::Error("the customer detail needs a customer");
    m_clientes->open();
    // Caching starts before any edit, on this table and on the log, so nothing reaches the
    // database until Acepta applies it.
    m_clientes->beginCachedUpdates();
    m_bitacora->tblCliente().open();
    m_bitacora->tblCliente().beginCachedUpdates();
}

DetalleCliente::~DetalleCliente() {
    // An exception must not leave a destructor, and cancelling works on tables that can throw.
    try {
        Cancela();
    } catch (const sa::Error&) {
        // Dropping the private copies cannot lose anything written.
    }
}

// An edit left open is cancelled before the table moves, so half-written fields are not carried
// along. Edits already posted stay in the cache. False means that the current key has no row.
bool DetalleCliente::posiciona() {
    Table& t = *m_clientes;
    if (t.state() != sa::tabledb::TableState::Browse)
        t.cancel();
    return t.findKey({Clave()});
}

DatosCliente DetalleCliente::Lee() {
    DatosCliente d;
    Table& t = *m_clientes;
    // When the row cannot be found the caller gets a default DatosCliente, whose key has not been
    // filled in.
    if (!posiciona())
        return d;
    d.clave = texto(t, "CVE_CLIENTE");
    d.nombre = texto(t, "NOMBRE");
    d.clasificacion = texto(t, "CLASIFICACION");
    d.rfc = texto(t, "RFC");
    d.direccion = texto(t, "DIRECCION");
    d.colonia = texto(t, "COLONIA");
    d.poblacion = texto(t, "POBLACION");
    d.cp = texto(t, "CP");
    d.telefono = texto(t, "TELEFONO");
    d.fax = texto(t, "FAX");
    d.vendedor = texto(t, "CVE_VEND");
    d.saldo = t.field(QStringLiteral("SALDO")).asFloat();
    d.descuento = t.field(QStringLiteral("DESCUENTO")).asFloat();
    d.limiteCredito = t.field(QStringLiteral("LIM_CREDITO")).asFloat();
    d.diasCredito = static_cast<int>(t.field(QStringLiteral("DIASCREDITO")).asInteger());
    d.suspendidoVaro = t.field(QStringLiteral("SUSPENDIDOVARO")).asBoolean();
    d.observaciones = texto(t, "OBSERVACIONES");
    d.correo = texto(t, "EMAIL");
    d.claveAcceso = texto(t, "CVE_ACCESO");
    // The window learns only whether there is a password; its text does not leave this method.
    d.tieneContrasena = !texto(t, "CONTRASENA").isEmpty();
    d.suspendido = t.field(QStringLiteral("SUSPENDIDO")).asBoolean();
    d.credito = t.field(QStringLiteral("CREDITO")).asBoolean();
    for (int i = 0; i < 3; ++i)
        d.niveles[i] = texto(t, kNiveles[i]);
    return d;
}

EdicionCliente DetalleCliente::EdicionInicial() {
    const DatosCliente d = Lee();
    EdicionCliente e;
    e.claveAcceso = d.claveAcceso;
    // Without a stored password the boxes start empty, so that a key is never given
    // web access without one being typed.
    if (d.tieneContrasena)
        e.contrasena = e.confirmacion = QString::fromLatin1(clientes::kMarcador);
    e.correo = d.correo;
    e.observaciones = d.observaciones;
    e.suspendido = d.suspendido;
    e.credito = d.credito;
    for (int i = 0; i < 3; ++i)
        e.niveles[i] = d.niveles[i];
    return e;
}

void DetalleCliente::grabaConReintento() {
    Reintenta([this] { m_clientes->post(); }, m_datos.IntentosGrabar(), clientes::kNoSePudoGrabar);
}

// Works in two posts: first the notes, zones and flags, then, unless `intacto` is set, the access
// data once it has passed validation. When validation fails, the first post stays in the cache and
// only the access data and the address remain unwritten.
ResultadoCheca DetalleCliente::Checa(const EdicionCliente& e, bool intacto) {
    ResultadoCheca r;
    Table& t = *m_clientes;
    if (!posiciona()) {
        r.fallo = true;
        return r;
    }
    // The key is stored padded on the left, so it is trimmed before the comparison.
    const bool mostrador = texto(t, "CVE_CLIENTE").trimmed() == QLatin1String(clientes::kMostrador);
    // Read before anything is edited, because ChecaAcceso needs the earlier key next to the new
    // one to tell whether it changed.
    const QString claveGuardada = texto(t, "CVE_ACCESO");
    try {
        // The inner block gives a failure to start editing its own message, that the row is locked
        // by another user; later errors go to the outer handler.
        try {
            t.edit();
        } catch (const sa::tabledb::Error&) {
            ui::showError(QString::fromUtf8(clientes::kNoSePudoAbrir));
            r.fallo = true;
            return r;
        }
        t.field(QStringLiteral("OBSERVACIONES")).setString(e.observaciones);
        for (int i = 0; i < 3; ++i)
            t.field(QLatin1String(kNiveles[i])).setString(e.niveles[i]);
        t.field(QStringLiteral("SUSPENDIDO")).setBoolean(e.suspendido);
        t.field(QStringLiteral("CREDITO")).setBoolean(e.credito);
        grabaConReintento();

        // With `intacto`, the access key, password and address of the edit are ignored and the row
        // keeps those it has.
        if (!intacto) {
            // For the counter-sale customer the stored key stands in for the typed one and the
            // passwords are blanked below, so whatever the boxes hold for them has no effect.
            DatosAcceso acceso{mostrador ? claveGuardada : e.claveAcceso, claveGuardada,
                               e.contrasena, e.confirmacion, e.correo};
            if (mostrador)
                acceso.contrasena = acceso.confirmacion = QString();
            // Passed to the search so that this customer's own key is not reported as in use.
            const QString propia = texto(t, "CVE_CLIENTE");
            const FallaAcceso falla = ChecaAcceso(
                acceso, [&](const QString& clave) { return m_datos.ClaveEnUso(clave, propia); });
            if (falla != FallaAcceso::Ninguna) {
                r.fallo = true;
                // Reported apart from the focus, because a short key and a key in use both send
                // the user to the same box.
                r.claveEnUso = falla == FallaAcceso::ClaveEnUso;
                switch (falla) {
                    case FallaAcceso::ClaveCorta:
                    case FallaAcceso::ClaveEnUso:
                        r.foco = FocoCliente::Clave;
                        informa(falla == FallaAcceso::ClaveCorta ? clientes::kClaveCorta
                                                                 : clientes::kClaveEnUso);
                        break;
                    case FallaAcceso::CorreoInvalido:
                        r.foco = FocoCliente::Correo;
                        ui::showWarning(TextoFalla(falla, Persona::Cliente));
                        break;
                    // The failures not named above concern the password, so the focus goes to its
                    // box.
                    default:
                        r.foco = FocoCliente::Contrasena;
                        ui::showInformation(TextoFalla(falla, Persona::Cliente));
                        break;
                }
                return r;
            }
            // The first post ended the editing state, so the row has to be opened again for the
            // access data.
            t.edit();
            if (!mostrador) {
                t.field(QStringLiteral("CVE_ACCESO")).setString(e.claveAcceso);
                // The placeholder (or anything with an asterisk, which the boxes
                // refuse as typed) leaves the stored password as it is.
                if (!e.contrasena.contains(u'*'))
                    t.field(QStringLiteral("CONTRASENA")).setString(e.contrasena);
            }
            // Outside the condition above: the counter-sale customer can have a new address even
            // though its access data never changes here.
            t.field(QStringLiteral("EMAIL")).setString(e.correo);
            grabaConReintento();
        }
        // Compared with the stored row, so that changes posted by an earlier check that
        // failed are logged too.
        if (!(huella(t) == huellaGuardada(m_datos.Tienda(), texto(t, "CVE_CLIENTE"))))
            m_bitacora->RegistraCliente(texto(t, "CVE_CLIENTE"), changelog::Movimiento::Cambio);
    } catch (const sa::UserError& error) {
        // The error may have come with the row still being edited. Cancelling returns the table to
        // browsing, so that the next check can start.
        if (t.state() != sa::tabledb::TableState::Browse)
            t.cancel();
        ui::showError(QString::fromUtf8(error.what()));
        r.fallo = true;
    }
    return r;
}

// The outcome is handed over before it is judged, so on a failed check the caller still learns
// which box needs attention.
bool DetalleCliente::Acepta(const EdicionCliente& e, bool intacto, ResultadoCheca* resultado) {
    const ResultadoCheca r = Checa(e, intacto);
    if (resultado)
        *resultado = r;
    if (r.fallo)
        return false;
    Table& log = m_bitacora->tblCliente();
    try {
        Reintenta(
            [&] {
                // Both tables go in the same call, so a retry repeats the customers and their log
                // entries together.
                m_datos.Tienda().applyUpdates({m_clientes.get(), &log});
            },
            m_datos.IntentosGrabar(), clientes::kNoSePudoGrabar);
    } catch (const sa::UserError& error) {
        ui::showError(QString::fromUtf8(error.what()));
        return false;
    }
    // Apply keeps the window open: its next edits are cached again.
    if (!m_clientes->cachedUpdates())
        m_clientes->beginCachedUpdates();
    if (!log.cachedUpdates())
        log.beginCachedUpdates();
    // Returns to the current customer's row after the updates have been applied.
    posiciona();
    return true;
}

// An open edit is cancelled first, then the posted ones are dropped. This covers every customer
// visited since the last accepted change, not just the one shown.
void DetalleCliente::Cancela() {
    if (m_clientes->isOpen()) {
        if (m_clientes->state() != sa::tabledb::TableState::Browse)
            m_clientes->cancel();
        m_clientes->cancelUpdates();
    }
    Table& log = m_bitacora->tblCliente();
    if (log.isOpen())
        log.cancelUpdates();
}

// Either table counts, whichever customer the pending changes belong to.
bool DetalleCliente::HayCambiosPendientes() const {
    return m_clientes->hasPendingUpdates() || m_bitacora->tblCliente().hasPendingUpdates();
}

// The target is worked out before anything is checked. With three customers and the last one
// shown, "next" gives 3, which is outside the list, and the method answers false without posting.
// Moving to the customer already shown does the same, and `resultado` is then left untouched.
bool DetalleCliente::Mueve(Movimiento movimiento, const EdicionCliente& e, bool intacto,
                           ResultadoCheca* resultado) {
    int destino = m_actual;
    switch (movimiento) {
        case Movimiento::Primero:
            destino = 0;
            break;
        case Movimiento::Anterior:
            destino = m_actual - 1;
            break;
        case Movimiento::Siguiente:
            destino = m_actual + 1;
            break;
        case Movimiento::Ultimo:
            destino = Total() - 1;
            break;
    }
    if (destino < 0 || destino >= Total() || destino == m_actual)
        return false;
    const ResultadoCheca r = Checa(e, intacto);
    if (resultado)
        *resultado = r;
    if (r.fallo)
        return false;
    // The index changes only after the check has passed, because Checa finds its row through the
    // current key: the customer being left is the one checked, and a failure keeps the window on
    // it.
    m_actual = destino;
    posiciona();
    return true;
}

}  // namespace sa::storeadmin
