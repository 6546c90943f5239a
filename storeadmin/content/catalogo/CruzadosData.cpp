/*
 * Keeps edits to cross-sell groups and their links in memory until they are written to the store
 * together. The editing methods add to, merge or cancel entries in m_cambios, and the reading
 * methods query the database and then replay those entries on top, so callers see the result
 * before it is stored. Escribe replays the same list, in order, on the tables and the change log.
 * A group not yet stored has a negative provisional key, which Escribe replaces with the real one.
 * Escribe leaves the list untouched; Aplicado or Descarta empties it.
 */
#include "catalogo/CruzadosData.h"

#include "changelog/MBitacora.h"
#include "error/Error.h"

#include <algorithm>

namespace sa::storeadmin {

using namespace sa::tabledb;
namespace Mov = changelog::Movimiento;

namespace {

constexpr int kLargoDescripcion = 60;  // SUBCATEGORIAS.DESCRIPCION

// Keys compare without trailing blanks, as the table database stores them.
QString recortada(const QString& clave) {
    // Only blanks at the end go: "A10  " becomes "A10", while " A10" keeps its leading blank.
    qsizetype n = clave.size();
    while (n > 0 && clave.at(n - 1) == u' ')
        --n;
    return clave.left(n);
}

// Pending changes are matched by comparing whole Cruce values, so equal links must have equal
// fields. A category link has no crossed product, and clearing that field keeps a leftover value
// from making two equal links differ.
Cruce normalizado(Cruce c) {
    c.producto = recortada(c.producto);
    c.cruzado = c.tipo == Cruce::Producto ? recortada(c.cruzado) : QString();
    return c;
}

// A failed post is cancelled so that the table does not stay in the middle of an edit or append;
// the same exception then goes on to the caller.
void graba(Table& t) {
    try {
        t.post();
    } catch (...) {
        t.cancel();
        throw;
    }
}

}  // namespace

CruzadosData::CruzadosData(Database& tienda) : m_tienda(tienda) {}

// --- reading ---------------------------------------------------------------------------

std::vector<Agrupacion> CruzadosData::Agrupaciones() {
    std::vector<Agrupacion> grupos;
    Query q(m_tienda, QStringLiteral("SELECT CVE_SUBCATEGORIA, DESCRIPCION FROM SUBCATEGORIAS "
                                     "ORDER BY CVE_SUBCATEGORIA"));
    q.open();
    for (bool hay = q.first(); hay; hay = q.next())
        grupos.push_back({static_cast<int>(q.field(0).asInteger()), q.field(1).asString()});
    // Replay follows the order of the edits, so new groups come after the stored ones whatever
    // their key. A rename or deletion of a group that the query no longer returns is passed over
    // here, whereas Escribe refuses such a rename.
    for (const Cambio& c : m_cambios) {
        auto it = std::find_if(grupos.begin(), grupos.end(),
                               [&](const Agrupacion& a) { return a.clave == c.grupo; });
        switch (c.tipo) {
            case Cambio::AltaGrupo:
                grupos.push_back({c.grupo, c.nombre});
                break;
            case Cambio::CambioGrupo:
                if (it != grupos.end())
                    it->descripcion = c.nombre;
                break;
            case Cambio::BajaGrupo:
                if (it != grupos.end())
                    grupos.erase(it);
                break;
            default:
                break;
        }
    }
    return grupos;
}

std::optional<Agrupacion> CruzadosData::BuscaAgrupacion(int grupo) {
    for (const Agrupacion& a : Agrupaciones())
        if (a.clave == grupo)
            return a;
    return std::nullopt;
}

// The condition goes unchanged into both queries, so it may name only columns that PCRUZADOS and
// CCRUZADAS share, such as CVE_PRODUCTO and CVE_SUBCATEGORIA. It is joined into the SQL as text;
// values belong in `valores`, one for each question mark in order. Product links come first in the
// result, then category links.
std::vector<Cruce> CruzadosData::leeCruces(const QString& condicion, const QVariantList& valores) {
    std::vector<Cruce> filas;
    Query p(m_tienda, QStringLiteral("SELECT CVE_PRODUCTO, CVE_SUBCATEGORIA, CVE_PCATEGORIA, "
                                     "CVE_PCRUZADO FROM PCRUZADOS WHERE ") +
                          condicion +
                          QStringLiteral(" ORDER BY CVE_SUBCATEGORIA, CVE_PCATEGORIA, "
                                         "CVE_PCRUZADO"));
    // Parameters are numbered from 1 and the list from 0.
    for (int i = 0; i < valores.size(); ++i)
        p.bind(i + 1, valores[i]);
    p.open();
    for (bool hay = p.first(); hay; hay = p.next())
        filas.push_back({Cruce::Producto, p.field(0).asString(),
                         static_cast<int>(p.field(1).asInteger()),
                         static_cast<int>(p.field(2).asInteger()), p.field(3).asString()});
    Query c(m_tienda, QStringLiteral("SELECT CVE_PRODUCTO, CVE_SUBCATEGORIA, CVE_CATEGORIA FROM "
                                     "CCRUZADAS WHERE ") +
                          condicion + QStringLiteral(" ORDER BY CVE_SUBCATEGORIA, CVE_CATEGORIA"));
    for (int i = 0; i < valores.size(); ++i)
        c.bind(i + 1, valores[i]);
    c.open();
    for (bool hay = c.first(); hay; hay = c.next())
        filas.push_back({Cruce::Categoria, c.field(0).asString(),
                         static_cast<int>(c.field(1).asInteger()),
                         static_cast<int>(c.field(2).asInteger()), QString()});
    return filas;
}

void CruzadosData::aplicaCambios(std::vector<Cruce>& filas,
                                 const std::function<bool(const Cruce&)>& incluye) const {
    for (const Cambio& c : m_cambios) {
        if (c.tipo != Cambio::AltaCruce && c.tipo != Cambio::BajaCruce)
            continue;
        // The predicate must say in C++ what the caller's SQL condition says; otherwise pending
        // links of other products or groups would mix with the rows read.
        if (!incluye(c.cruce))
            continue;
        auto it = std::find(filas.begin(), filas.end(), c.cruce);
        // A link that is already listed is not added twice, and removing one that is not listed
        // does nothing, so the result holds even if another station has made the same change.
        if (c.tipo == Cambio::AltaCruce && it == filas.end())
            filas.push_back(c.cruce);
        else if (c.tipo == Cambio::BajaCruce && it != filas.end())
            filas.erase(it);
    }
}

std::vector<Cruce> CruzadosData::Cruces(const QString& producto) {
    const QString clave = recortada(producto);
    std::vector<Cruce> filas = leeCruces(QStringLiteral("CVE_PRODUCTO = ?"), {clave});
    aplicaCambios(filas, [&](const Cruce& c) { return c.producto == clave; });
    return filas;
}

bool CruzadosData::UsadaPorOtros(int grupo, const QString& producto) {
    const QString clave = recortada(producto);
    std::vector<Cruce> filas;
    // A provisional group cannot have stored links, so for a negative key only the pending changes
    // are consulted.
    if (grupo >= 0)
        filas =
            leeCruces(QStringLiteral("CVE_SUBCATEGORIA = ? AND CVE_PRODUCTO <> ?"), {grupo, clave});
    aplicaCambios(filas, [&](const Cruce& c) { return c.grupo == grupo && c.producto != clave; });
    return !filas.empty();
}

// --- pending changes -------------------------------------------------------------------

int CruzadosData::AgregaAgrupacion(const QString& nombre) {
    // Counting down gives each new group of this object a different key. The counter is not reset
    // when the changes are cleared, so an old provisional key is not handed out again.
    const int clave = m_provisional--;
    m_cambios.push_back({Cambio::AltaGrupo, clave, nombre.left(kLargoDescripcion), {}});
    return clave;
}

void CruzadosData::RenombraAgrupacion(int grupo, const QString& nombre) {
    // A rename is folded into the entry that created or last renamed the group. Adding "Ropa" and
    // renaming it "Calzado" leaves one AltaGrupo with "Calzado", hence one row written and one '+'
    // logged.
    for (Cambio& c : m_cambios)
        if ((c.tipo == Cambio::AltaGrupo || c.tipo == Cambio::CambioGrupo) && c.grupo == grupo) {
            c.nombre = nombre.left(kLargoDescripcion);
            return;
        }
    m_cambios.push_back({Cambio::CambioGrupo, grupo, nombre.left(kLargoDescripcion), {}});
}

void CruzadosData::EliminaAgrupacion(int grupo) {
    // A pending rename of the group, and everything pending under a group that was
    // never stored, go with it.
    std::erase_if(m_cambios, [&](const Cambio& c) {
        return (c.tipo == Cambio::CambioGrupo && c.grupo == grupo) ||
               (grupo < 0 && c.tipo == Cambio::AltaGrupo && c.grupo == grupo) ||
               (grupo < 0 && (c.tipo == Cambio::AltaCruce || c.tipo == Cambio::BajaCruce) &&
                c.cruce.grupo == grupo);
    });
    // Only a stored group needs a deletion entry; a provisional one has just vanished from the
    // list and leaves no trace in the tables or the log.
    if (grupo >= 0)
        m_cambios.push_back({Cambio::BajaGrupo, grupo, {}, {}});
}

// Adding back a link whose removal is pending cancels that removal instead of queuing a second
// change, so the stored row is neither deleted nor rewritten and nothing is logged. Elimina does
// the reverse with a pending addition.
void CruzadosData::Agrega(const Cruce& cruce) {
    const Cruce c = normalizado(cruce);
    auto baja = std::find_if(m_cambios.begin(), m_cambios.end(), [&](const Cambio& p) {
        return p.tipo == Cambio::BajaCruce && p.cruce == c;
    });
    if (baja != m_cambios.end())
        m_cambios.erase(baja);
    else
        m_cambios.push_back({Cambio::AltaCruce, c.grupo, {}, c});
}

void CruzadosData::Elimina(const Cruce& cruce) {
    const Cruce c = normalizado(cruce);
    auto alta = std::find_if(m_cambios.begin(), m_cambios.end(), [&](const Cambio& p) {
        return p.tipo == Cambio::AltaCruce && p.cruce == c;
    });
    if (alta != m_cambios.end())
        m_cambios.erase(alta);
    else
        m_cambios.push_back({Cambio::BajaCruce, c.grupo, {}, c});
}

void CruzadosData::Descarta() {
    m_cambios.clear();
}

// Meant for after the changes are safely stored. Escribe does not clear the list itself, so after
// a failure the same changes can be written again.
void CruzadosData::Aplicado() {
    m_cambios.clear();
}

// --- writing ---------------------------------------------------------------------------

std::map<int, int> CruzadosData::Escribe(changelog::TdtmBitacora& bitacora) {
    // Maps each provisional key to the key its row received, for instance -1 to 57, so the caller
    // can replace the keys it still holds. No transaction is started here, and an exception can
    // leave earlier entries already posted, so the caller must hold one around the call.
    std::map<int, int> reales;
    if (m_cambios.empty())
        return reales;
    Table grupos(m_tienda, QStringLiteral("SUBCATEGORIAS"));
    Table productos(m_tienda, QStringLiteral("PCRUZADOS"));
    Table categorias(m_tienda, QStringLiteral("CCRUZADAS"));
    for (Table* t : {&grupos, &productos, &categorias})
        t->open();
    // Stored keys pass through unchanged. A negative key resolves only if its AltaGrupo was
    // replayed earlier, which is why m_cambios must keep the order of the edits.
    auto real = [&](int grupo) {
        if (grupo >= 0)
            return grupo;
        const auto it = reales.find(grupo);
        if (it == reales.end())
            throw sa::Error("a pending cross-sell names a group that was not stored");
        return it->second;
    };
    for (const Cambio& c : m_cambios) {
        switch (c.tipo) {
            case Cambio::AltaGrupo: {
                grupos.append();
                grupos.setValue(QStringLiteral("DESCRIPCION"), c.nombre);
                graba(grupos);
                // The code never sets the key; it is read back from the record after the post, and
                // both the map and the log entry need it.
                const int clave =
                    static_cast<int>(grupos.field(QStringLiteral("CVE_SUBCATEGORIA")).asInteger());
                reales[c.grupo] = clave;
                bitacora.RegistraSubcategoria(clave, Mov::Alta);
                break;
            }
            case Cambio::CambioGrupo: {
                // Unlike a deletion, a rename needs its row: if the group is gone, the error stops
                // the whole write. findKey also places the table on the record that edit() then
                // changes.
                if (!grupos.findKey({c.grupo}))
                    throw sa::UserError("No ubicó el registro");
                grupos.edit();
                grupos.setValue(QStringLiteral("DESCRIPCION"), c.nombre);
                graba(grupos);
                bitacora.RegistraSubcategoria(c.grupo, Mov::Cambio);
                break;
            }
            case Cambio::BajaGrupo:
                // A group another station deleted meanwhile is gone already.
                if (grupos.findKey({c.grupo})) {
                    grupos.deleteRecord();
                    bitacora.RegistraSubcategoria(c.grupo, Mov::Baja);
                }
                break;
            case Cambio::AltaCruce: {
                const Cruce& x = c.cruce;
                const int grupo = real(x.grupo);
                // Both kinds of link share the product and group columns; the category goes to
                // CVE_PCATEGORIA in one table and to CVE_CATEGORIA in the other.
                Table& t = x.tipo == Cruce::Producto ? productos : categorias;
                t.append();
                t.setValue(QStringLiteral("CVE_PRODUCTO"), x.producto);
                t.setValue(QStringLiteral("CVE_SUBCATEGORIA"), grupo);
                if (x.tipo == Cruce::Producto) {
                    t.setValue(QStringLiteral("CVE_PCATEGORIA"), x.categoria);
                    t.setValue(QStringLiteral("CVE_PCRUZADO"), x.cruzado);
                } else {
                    t.setValue(QStringLiteral("CVE_CATEGORIA"), x.categoria);
                }
                graba(t);
                if (x.tipo == Cruce::Producto)
                    bitacora.RegistraPCruzado(x.producto, grupo, Mov::Alta, x.cruzado, x.categoria);
                else
                    bitacora.RegistraCCruzada(x.producto, grupo, Mov::Alta, x.categoria);
                break;
            }
            case Cambio::BajaCruce: {
                const Cruce& x = c.cruce;
                const int grupo = real(x.grupo);
                const bool esProducto = x.tipo == Cruce::Producto;
                Table& t = esProducto ? productos : categorias;
                // The values follow the order of each table's key, and the crossed product is part
                // of it only in PCRUZADOS.
                const QVariantList llave =
                    esProducto ? QVariantList{x.producto, grupo, x.categoria, x.cruzado}
                               : QVariantList{x.producto, grupo, x.categoria};
                if (!t.findKey(llave))
                    break;  // deleted by another station already
                // The log entry is made only when a row was found and deleted, so rows and log
                // agree.
                t.deleteRecord();
                if (esProducto)
                    bitacora.RegistraPCruzado(x.producto, grupo, Mov::Baja, x.cruzado, x.categoria);
                else
                    bitacora.RegistraCCruzada(x.producto, grupo, Mov::Baja, x.categoria);
                break;
            }
        }
    }
    return reales;
}

}  // namespace sa::storeadmin
