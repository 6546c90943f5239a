/*
 * Validates a person's web-store access and writes rows with retries. ChecaAcceso works on plain
 * strings and asks about duplicates through a callback, a question ClaveAccesoEnUso can answer
 * from the three person tables; TextoFalla then turns the result into the window's message. Saving
 * is separate: GrabaConReintentos posts through Reintenta and cancels the row if that fails.
 */
#include "accesoweb/AccesoWeb.h"

#include "error/Error.h"
#include "tabledb/TableDb.h"

namespace sa::storeadmin {

using sa::tabledb::Condition;
using sa::tabledb::Table;

bool CaracterRechazado(QChar c) {
    const char16_t u = c.unicode();
    // The range 32 to 43 includes the asterisk (42). Refusing it as typed is what lets
    // ContrasenaEscrita recognise the placeholder by that character alone.
    return (u >= 32 && u <= 43) || u == 47 || u == 63 || u == 64 || u == 92 || u == 161 || u == 191;
}

QString SinRechazados(const QString& texto) {
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto)
        if (!CaracterRechazado(c))
            r += c;
    return r;
}

// One asterisk anywhere marks the box as untouched. An empty box counts as written.
bool ContrasenaEscrita(const QString& caja) {
    return !caja.contains(u'*');
}

// The first failing rule decides the result, so the order of the tests fixes which message the
// user sees.
FallaAcceso ChecaAcceso(const DatosAcceso& d,
                        const std::function<bool(const QString& clave)>& claveEnUso) {
    const qsizetype largo = d.clave.size();
    // An empty key passes this test; four characters is the shortest non-empty key accepted.
    if (largo >= 1 && largo <= 3)
        return FallaAcceso::ClaveCorta;
    // Keys already stored stay as they are; only a new or changed one must be free.
    if (d.clave != d.claveGuardada && claveEnUso && claveEnUso(d.clave))
        return FallaAcceso::ClaveEnUso;
    // Both boxes must be short to fail here: a password of 2 characters with a confirmation of 5
    // goes on and ends as NoCoinciden, unless it equals the key. Two untouched placeholders pass,
    // being ten characters each.
    if (!d.clave.isEmpty() && d.contrasena.size() <= 3 && d.confirmacion.size() <= 3)
        return FallaAcceso::ContrasenaCorta;
    // This comparison is case-sensitive, unlike the search for keys in use.
    if (!d.contrasena.isEmpty() && d.contrasena == d.clave)
        return FallaAcceso::ContrasenaIgualClave;
    if (d.contrasena != d.confirmacion)
        return FallaAcceso::NoCoinciden;
    if (!d.correo.isEmpty() && !d.correo.contains(u'@'))
        return FallaAcceso::CorreoInvalido;
    return FallaAcceso::Ninguna;
}

QString TextoFalla(FallaAcceso falla, Persona quien) {
    switch (falla) {
        case FallaAcceso::Ninguna:
            return {};
        case FallaAcceso::ClaveCorta:
            return QString::fromUtf8(accesoweb::kClaveCorta);
        case FallaAcceso::ClaveEnUso:
            return QString::fromUtf8(accesoweb::kClaveEnUso);
        case FallaAcceso::ContrasenaCorta:
            return QString::fromUtf8(accesoweb::kContrasenaCorta);
        case FallaAcceso::ContrasenaIgualClave:
            return QString::fromUtf8(quien == Persona::Visitante ? accesoweb::kIgualesVisitante
                                                                 : accesoweb::kIgualesVendedor);
        case FallaAcceso::NoCoinciden:
            return QString::fromUtf8(accesoweb::kNoCoinciden);
        case FallaAcceso::CorreoInvalido:
            return QString::fromUtf8(accesoweb::kCorreoInvalido);
    }
    return {};
}

namespace {

// True when a row of `tabla` other than the one whose `campoClave` is `propia` has
// `clave` as CVE_ACCESO, without regard to case.
bool enTabla(sa::tabledb::Database& tienda, const char* tabla, const char* campoClave,
             const QString& clave, const QString* propia) {
    // A store made before sellers had web access has no sellers table.
    if (!tienda.tableExists(QLatin1String(tabla)))
        return false;
    Table t(tienda, QLatin1String(tabla));
    t.open();
    Condition c = Condition::equal(QStringLiteral("CVE_ACCESO"), clave);
    // The person's own row is left out, otherwise a key would clash with itself.
    if (propia)
        c = c && Condition::notEqual(QLatin1String(campoClave), *propia);
    sa::tabledb::FilterOptions opciones;
    opciones.caseInsensitive = true;
    t.setFilter(c, opciones);
    return t.first();
}

}  // namespace

bool ClaveAccesoEnUso(sa::tabledb::Database& tienda, const QString& clave, Persona quien,
                      const QString& propia) {
    if (clave.trimmed().isEmpty())
        return false;
    // `propia` is passed only for the person's own table, because the same value in another
    // table's key field may belong to someone else. The search stops at the first table with a
    // match.
    return enTabla(tienda, "VISITANTES", "CVE_VISITANTE", clave,
                   quien == Persona::Visitante ? &propia : nullptr) ||
           enTabla(tienda, "CLIENTES", "CVE_CLIENTE", clave,
                   quien == Persona::Cliente ? &propia : nullptr) ||
           enTabla(tienda, "VENDEDORES", "CVE_VEND", clave,
                   quien == Persona::Vendedor ? &propia : nullptr);
}

// Retries follow each other without a pause, and only engine errors are retried; other exceptions
// leave at once. The action runs at least once, even with `intentos` at 0.
void Reintenta(const std::function<void()>& accion, int intentos, const char* mensaje) {
    for (int i = 1;; ++i) {
        try {
            accion();
            return;
        } catch (const sa::tabledb::Error& e) {
            if (i >= intentos)
                throw sa::UserError(mensaje, std::nullopt, e.what());
        }
    }
}

void GrabaConReintentos(sa::tabledb::Table& t) {
    try {
        Reintenta([&] { t.post(); }, accesoweb::kIntentosGrabar, accesoweb::kNoSePudoGrabar);
    } catch (...) {
        // Runs for every exception, including those Reintenta does not retry, and then passes the
        // same exception on.
        t.cancel();
        throw;
    }
}

}  // namespace sa::storeadmin
