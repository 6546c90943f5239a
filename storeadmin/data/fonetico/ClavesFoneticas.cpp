#include "fonetico/ClavesFoneticas.h"

#include "fonetico/Metaphone.h"
#include "tabledb/TableDb.h"

#include <memory>

namespace sa::storeadmin {

namespace {

std::unique_ptr<sa::tabledb::Table> g_tabla;

// Words of three or more characters, split at single blanks.
QStringList palabras(const QString& texto) {
    QStringList resultado;
    for (const QString& palabra : texto.split(u' '))
        if (palabra.size() >= 3)
            resultado << palabra;
    return resultado;
}

QString codigo(const QString& palabra) {
    TMetaphone& coder = Fonetico();
    coder.setInstring(palabra);
    return coder.outstring();
}

}  // namespace

void AbreTablaFonetica(sa::tabledb::Table& tabla, int tipo) {
    QString nombre;
    switch (tipo) {
        case 0:
            nombre = QStringLiteral("Cliefon");
            break;
        case 1:
            nombre = QStringLiteral("Visfon");
            break;
        case 2:
            nombre = QStringLiteral("Invfon");
            break;
        default:
            break;
    }
    g_tabla = std::make_unique<sa::tabledb::Table>(tabla.database(), nombre);
}

void LiberaTablaFonetica() {
    g_tabla.reset();
}

sa::tabledb::Table* TablaFonetica() {
    return g_tabla.get();
}

namespace {

// Whether the key table's primary index is (owner, code): a code is then looked up by
// that index, which finds exactly the rows an insert would collide with, rather than
// by a search of the two fields.
bool primarioPorDuenioYCodigo(sa::tabledb::Table& t) {
    const sa::tabledb::IndexDef* primario = t.definition().primaryIndex();
    return primario && primario->fields.size() == 2 && t.fieldCount() >= 2 &&
           primario->fields[0].compare(t.field(0).name(), Qt::CaseInsensitive) == 0 &&
           primario->fields[1].compare(t.field(1).name(), Qt::CaseInsensitive) == 0;
}

void agrega(const QString& texto, const QString& clave, bool duenioNuevo) {
    if (!g_tabla)
        return;
    sa::tabledb::Table& t = *g_tabla;
    if (!t.isOpen())
        t.open();
    sa::tabledb::Field duenio = t.field(0);
    sa::tabledb::Field fone = t.field(1);
    const bool porIndice = primarioPorDuenioYCodigo(t);
    if (porIndice && !t.indexName().isEmpty())
        t.setIndexName(QString());
    const QString campos = porIndice ? QString() : duenio.name() + u';' + fone.name();
    const auto existe = [&](const QString& c) {
        return porIndice ? t.findKey({clave, c}) : t.locate(campos, {clave, c});
    };
    QStringList hechos;  // the codes of this text already added or found
    for (const QString& palabra : palabras(texto)) {
        QString c = codigo(palabra);
        if (fone.size() > 0 && c.size() > fone.size())
            c.truncate(fone.size());
        if (hechos.contains(c))
            continue;
        hechos << c;
        // An owner just added has no codes yet: its codes are not looked up first, and
        // one that is there all the same (left from before) makes the insert collide
        // and is skipped. An empty code is stored empty, which the unique index does not
        // hold apart: it is always looked up.
        const bool busca = !duenioNuevo || !porIndice || c.isEmpty();
        if (busca && existe(c))
            continue;
        t.append();
        t.field(0).setString(clave);
        t.field(1).setString(c);
        try {
            t.post();
        } catch (const sa::tabledb::Error& e) {
            t.cancel();
            if (busca || e.code() != sa::tabledb::ErrorCode::KeyViolation)
                throw;
        }
    }
}

}  // namespace

void AgregaClavesFoneticas(const QString& texto, const QString& clave) {
    agrega(texto, clave, false);
}

void addPhoneticKeysOfNewOwner(const QString& texto, const QString& clave) {
    agrega(texto, clave, true);
}

void ObtenCodigosFoneticos(const QString& texto, QStringList& lista) {
    for (const QString& palabra : palabras(texto))
        lista << codigo(palabra).left(4);
}

}  // namespace sa::storeadmin
