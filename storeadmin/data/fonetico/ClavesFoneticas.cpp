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

void AgregaClavesFoneticas(const QString& texto, const QString& clave) {
    if (!g_tabla)
        return;
    sa::tabledb::Table& t = *g_tabla;
    if (!t.isOpen())
        t.open();
    sa::tabledb::Field duenio = t.field(0);
    sa::tabledb::Field fone = t.field(1);
    const QString campos = duenio.name() + u';' + fone.name();
    for (const QString& palabra : palabras(texto)) {
        QString c = codigo(palabra);
        if (fone.size() > 0 && c.size() > fone.size())
            c.truncate(fone.size());
        if (t.locate(campos, {clave, c}))
            continue;
        t.append();
        t.field(0).setString(clave);
        t.field(1).setString(c);
        t.post();
    }
}

void ObtenCodigosFoneticos(const QString& texto, QStringList& lista) {
    for (const QString& palabra : palabras(texto))
        lista << codigo(palabra).left(4);
}

}  // namespace sa::storeadmin
