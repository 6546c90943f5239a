#include "reconstruccion/ReconstruccionLogica.h"
#include "error/Error.h"

#include "dbcreate/Diccionario.h"
#include "messages/MessageService.h"
#include "modelo/Paquete.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace sa::storeadmin {

using namespace sa::tabledb;

namespace {

// Rows copied per transaction while a table is rebuilt, so that no write transaction
// keeps other stations waiting for long.
constexpr int kRenglonesPorLote = 500;

const char* const kPrefijoViejo = "_OLD";
const char* const kSufijoNuevo = "_New";

// The dictionary has no DATABASE row for the store's database: the check stops.
class MissingDatabaseRow : public sa::Error {
public:
    MissingDatabaseRow() : sa::Error("no DATABASE row") {}
};

bool tieneIndice(const TableDef& def, const char* nombre) {
    return std::any_of(def.indexes.begin(), def.indexes.end(), [&](const IndexDef& i) {
        return i.name.toUpper() == QLatin1String(nombre);
    });
}

bool campoDeTipo(const TableDef& def, const char* nombre, FieldType tipo) {
    const FieldDef* f = def.field(QString::fromLatin1(nombre));
    return f && f->type == tipo;
}

// How one field of the new table is filled: from the old field of that name, or not.
bool seCopia(const FieldDef& nuevo, const FieldDef* viejo) {
    if (!viejo)
        return false;
    if (viejo->type == FieldType::AutoInc && nuevo.type == FieldType::Integer)
        return true;
    return nuevo.type != FieldType::AutoInc && viejo->type == nuevo.type;
}

}  // namespace

QStringList TablasVerificadasAlAbrir() {
    return {QStringLiteral("CatriaProd"),    QStringLiteral("Categorias"),
            QStringLiteral("Configuracion"), QStringLiteral("Envios"),
            QStringLiteral("Consecutivos"),  QStringLiteral("Visitantes"),
            QStringLiteral("Pagos")};
}

bool EsTablaActual(const TableDef& tabla) {
    const QString nombre = tabla.name.toUpper();
    if (nombre == u"CONFIGURACION")
        return tabla.field(QStringLiteral("CVE_ADMINISTRADOR")) != nullptr;
    if (nombre == u"CATEGORIAS")
        return campoDeTipo(tabla, "CVE_CATEGORIA", FieldType::Integer);
    if (nombre == u"CATRIAPROD")
        return tieneIndice(tabla, "POR_ORDEN");
    if (nombre == u"ENVIOS")
        return tieneIndice(tabla, "POR_TEXTO");
    if (nombre == u"PAGOS")
        return campoDeTipo(tabla, "CVE_CXC", FieldType::Smallint);
    if (nombre == u"VISITANTES")
        return campoDeTipo(tabla, "CVE_CLIENTE", FieldType::String);
    return nombre == u"CONSECUTIVOS";
}

TReconstruccionLogica::TReconstruccionLogica(Session& sesion, Database& registro,
                                             const QString& paqueteModelo)
    : m_sesion(sesion), m_registro(registro), m_paqueteModelo(paqueteModelo) {}

TableDef TReconstruccionLogica::DefinicionDiccionario(const QString& alias, const QString& tabla,
                                                      const QString& nombre) {
    const dbcreate::Dictionary d = dbcreate::readDictionary(m_registro);
    const auto base = std::find_if(d.databases.begin(), d.databases.end(),
                                   [&](const auto& b) { return b.alias.trimmed() == alias; });
    if (base == d.databases.end())
        throw NotFoundError(QStringLiteral("the data dictionary has no definition %1").arg(alias));
    int numero = 0;
    QString nombreDiccionario = tabla;
    for (const auto& t : d.tables) {
        if (t.database == base->number &&
            t.name.trimmed().compare(tabla, Qt::CaseInsensitive) == 0) {
            numero = t.number;
            nombreDiccionario = t.name.trimmed();
            break;
        }
    }
    TableDef def;
    def.name = nombre.isEmpty() ? nombreDiccionario : nombre;
    QList<dbcreate::DictionaryField> campos;
    for (const auto& c : d.fields)
        if (c.database == base->number && c.table == numero)
            campos << c;
    std::stable_sort(campos.begin(), campos.end(),
                     [](const auto& a, const auto& b) { return a.number < b.number; });
    for (const auto& c : campos) {
        const FieldType tipo =
            (c.tipo >= 2 && c.tipo <= 36) ? fieldTypeFromNumber(c.tipo - 1) : FieldType::Unknown;
        const bool conTamano =
            tipo == FieldType::String || tipo == FieldType::Blob || tipo == FieldType::Memo;
        def.fields << FieldDef{c.name.trimmed(), tipo, conTamano ? c.longitud : 0};
    }
    QList<dbcreate::DictionaryIndex> indices;
    for (const auto& i : d.indexes)
        if (i.database == base->number && i.table == numero)
            indices << i;
    std::stable_sort(indices.begin(), indices.end(), [](const auto& a, const auto& b) {
        return a.name.trimmed() < b.name.trimmed();
    });
    for (const auto& i : indices)
        def.indexes << IndexDef::fromText(i.name.trimmed(), i.fields, i.options);
    return def;
}

void TReconstruccionLogica::CreaTablaDiccionario(const QString& carpeta, const QString& tabla,
                                                 const QString& alias) {
    const TableDef def = DefinicionDiccionario(alias, tabla);
    Database db(m_sesion, carpeta);
    db.createTable(def);
}

void TReconstruccionLogica::ReconstruccionLogicaExterna(const QString& carpeta,
                                                        const QString& tabla) {
    if (tabla.toUpper() == u"CONSECUTIVOS") {
        bool existe = false;
        try {
            existe = Database(m_sesion, carpeta).tableExists(tabla);
        } catch (const tabledb::Error&) {
        }
        if (!existe && QFileInfo::exists(m_paqueteModelo))
            modelo::TPaquete(m_paqueteModelo).Desempaca(carpeta, m_sesion);
        return;
    }
    TableDef actual;
    try {
        Database db(m_sesion, carpeta);
        Table t(db, tabla);
        t.open();
        actual = t.definition();
    } catch (const tabledb::Error&) {
        ui::showError(QStringLiteral("Error en apertura de la tabla ") + tabla +
                      QStringLiteral(" ejecute Control de Archivos."));
        return;
    }
    if (!EsTablaActual(actual))
        reconstruye(carpeta, tabla);
}

void TReconstruccionLogica::reconstruye(const QString& carpeta, const QString& tabla) {
    TableDef nuevo;
    try {
        nuevo = DefinicionDiccionario(QString::fromLatin1(kAliasTienda), tabla);
    } catch (const NotFoundError&) {
        ui::showError(QStringLiteral("Tabla no encontrada"));
        return;
    }
    Database db(m_sesion, carpeta);
    auto viejo = std::make_unique<Table>(db, tabla);
    try {
        viejo->openExclusive();
    } catch (const tabledb::Error&) {
        ui::showError(QStringLiteral("Error en apertura de la tabla ") + tabla +
                      QStringLiteral("."));
        return;
    }
    const QString nombre = db.tableDef(tabla).name;
    const QString nombreNuevo = nombre + QLatin1String(kSufijoNuevo);
    const QString nombreViejo = QLatin1String(kPrefijoViejo) + nombre;
    nuevo.name = nombreNuevo;
    try {
        if (db.tableExists(nombreNuevo))
            db.dropTable(nombreNuevo);
        db.createTable(nuevo);
    } catch (const tabledb::Error&) {
        return;
    }

    std::vector<QString> copiados;
    for (const FieldDef& f : nuevo.fields)
        if (seCopia(f, viejo->definition().field(f.name)))
            copiados.push_back(f.name);
    try {
        Table destino(db, nombreNuevo);
        destino.open();
        std::optional<Transaction> lote;
        int enLote = 0;
        for (bool hay = viejo->first(); hay; hay = viejo->next()) {
            if (copiados.empty())
                break;
            if (!lote)
                lote.emplace(db);
            destino.append();
            for (const QString& campo : copiados)
                destino.setValue(campo, viejo->value(campo));
            destino.post();
            if (++enLote == kRenglonesPorLote) {
                lote->commit();
                lote.reset();
                enLote = 0;
            }
        }
        if (lote)
            lote->commit();
    } catch (const tabledb::Error&) {
        return;
    }
    viejo.reset();
    try {
        Transaction cambio(db);
        if (db.tableExists(nombreViejo))
            db.dropTable(nombreViejo);
        db.renameTable(nombre, nombreViejo);
        db.renameTable(nombreNuevo, nombre);
        cambio.commit();
    } catch (const tabledb::Error&) {
    }
}

}  // namespace sa::storeadmin
