/*
 * Brings a store table to the layout held in the data dictionary by building a new table beside
 * the old one, copying the rows and swapping the names. ReconstruccionLogicaExterna reads a
 * table's definition, asks EsTablaActual about it and, if it is outdated, runs
 * ReconstruccionLogica in batches. The rebuild takes its target from DefinicionDiccionario and
 * pairs new fields with old ones in a list of Cabeza, which then drives the work table, the copy
 * and the loss counts. Table errors during the rebuild come back as an Estado, and Avisos turns
 * the loss counts into text.
 */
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

// Rows copied per transaction by a rebuild in batches, so that no write transaction
// keeps other stations waiting for long.
constexpr int kRenglonesPorLote = 500;

const char* const kPrefijoViejo = "_OLD";
const char* const kSufijoNuevo = "_New";

// Only the index's own name is upper-cased, so `nombre` must be passed in upper case or it never
// matches.
bool tieneIndice(const TableDef& def, const char* nombre) {
    return std::any_of(def.indexes.begin(), def.indexes.end(), [&](const IndexDef& i) {
        return i.name.toUpper() == QLatin1String(nombre);
    });
}

// A missing field gives false just as a wrong type does, so both make the table count as outdated.
bool campoDeTipo(const TableDef& def, const char* nombre, FieldType tipo) {
    const FieldDef* f = def.field(QString::fromLatin1(nombre));
    return f && f->type == tipo;
}

TableDef definicionCabezas() {
    TableDef def;
    def.name = QString::fromLatin1(kTablaCabezas);
    def.fields = {{QStringLiteral("Nombre"), FieldType::String, 31},
                  {QStringLiteral("OldType"), FieldType::String, 20},
                  {QStringLiteral("OldSize"), FieldType::Integer, 0},
                  {QStringLiteral("NewType"), FieldType::String, 20},
                  {QStringLiteral("NewSize"), FieldType::Integer, 0}};
    def.indexes = {IndexDef::fromText(QString(), QStringLiteral("Nombre"), QStringLiteral("0"))};
    return def;
}

// One field of the new table, the old table's field of that name and how it is filled.
struct Cabeza {
    FieldDef nuevo;
    std::optional<FieldDef> viejo;
    long long vaciados = 0;
    long long recortados = 0;

    // Sizes play no part: a String of 40 going to a String of 20 is still copied. An AutoInc
    // target is refused even when the old field is AutoInc too, so its old values are counted in
    // `vaciados`.
    bool copia() const {
        if (!viejo)
            return false;
        if (viejo->type == FieldType::AutoInc && nuevo.type == FieldType::Integer)
            return true;
        return nuevo.type != FieldType::AutoInc && viejo->type == nuevo.type;
    }
};

// Writes one row per new field, with types as the decimal text of their number. OldType and
// OldSize stay unset when the old table has no such field. The copy works from the list in memory,
// not from these rows.
void escribeCabezas(Table& t, const std::vector<Cabeza>& campos) {
    for (const Cabeza& c : campos) {
        t.append();
        t.setValue(QStringLiteral("Nombre"), c.nuevo.name);
        if (c.viejo) {
            t.setValue(QStringLiteral("OldType"), QString::number(fieldTypeNumber(c.viejo->type)));
            t.setValue(QStringLiteral("OldSize"), c.viejo->size);
        }
        t.setValue(QStringLiteral("NewType"), QString::number(fieldTypeNumber(c.nuevo.type)));
        t.setValue(QStringLiteral("NewSize"), c.nuevo.size);
        t.post();
    }
}

}  // namespace

// Each name here needs its own branch in EsTablaActual; without one the table would count as
// outdated and be rebuilt at every check.
QStringList TablasVerificadasAlAbrir() {
    return {QStringLiteral("CatriaProd"),    QStringLiteral("Categorias"),
            QStringLiteral("Configuracion"), QStringLiteral("Envios"),
            QStringLiteral("Consecutivos"),  QStringLiteral("Visitantes"),
            QStringLiteral("Pagos")};
}

// Each table is judged by a single marker, a field or an index, so other differences go unnoticed.
// For example, PAGOS with CVE_CXC as Integer is outdated, and as Smallint it is current. The
// dictionary's definition must contain the marker, or a rebuilt table would be found outdated
// again.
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

// The session and the registry are kept as references and must outlive this object; the package
// path is copied.
TReconstruccionLogica::TReconstruccionLogica(Session& sesion, Database& registro,
                                             const QString& paqueteModelo)
    : m_sesion(sesion), m_registro(registro), m_paqueteModelo(paqueteModelo) {}

TableDef TReconstruccionLogica::DefinicionDiccionario(const QString& alias, const QString& tabla,
                                                      const QString& nombre) {
    const dbcreate::Dictionary d = dbcreate::readDictionary(m_registro);
    // The alias must match exactly, case included, once the row's own blanks are trimmed; the
    // table name below is compared without regard to case.
    const auto base = std::find_if(d.databases.begin(), d.databases.end(),
                                   [&](const auto& b) { return b.alias.trimmed() == alias; });
    if (base == d.databases.end())
        throw NotFoundError(QStringLiteral("the data dictionary has no definition %1").arg(alias));
    // A table that the dictionary lacks raises no error here: the number stays 0, the name stays
    // as the caller wrote it, and only fields and indexes filed under table 0 are collected.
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
    // The new table's fields are created in this order; fields with equal numbers keep the order
    // in which they were read.
    std::stable_sort(campos.begin(), campos.end(),
                     [](const auto& a, const auto& b) { return a.number < b.number; });
    for (const auto& c : campos) {
        // The range check keeps the argument between 1 and 35: a stored 2 gives type number 1,
        // while 0, 1 or 37 give Unknown.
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
    // An index with an empty name sorts before the named ones.
    std::stable_sort(indices.begin(), indices.end(), [](const auto& a, const auto& b) {
        return a.name.trimmed() < b.name.trimmed();
    });
    for (const auto& i : indices)
        def.indexes << IndexDef::fromText(i.name.trimmed(), i.fields, i.options);
    return def;
}

void TReconstruccionLogica::CreaTablaDiccionario(const QString& carpeta, const QString& tabla,
                                                 const QString& alias) {
    // The definition is read before the folder's database is opened, so an unknown alias throws
    // without touching the store.
    const TableDef def = DefinicionDiccionario(alias, tabla);
    Database db(m_sesion, carpeta);
    db.createTable(def);
}

void TReconstruccionLogica::ReconstruccionLogicaExterna(const QString& carpeta,
                                                        const QString& tabla) {
    if (tabla.toUpper() == u"CONSECUTIVOS") {
        bool existe = false;
        // A folder whose database cannot be opened counts as lacking the table, so unpacking is
        // still tried; errors from unpacking itself are not caught here.
        try {
            existe = Database(m_sesion, carpeta).tableExists(tabla);
        } catch (const tabledb::Error&) {
        }
        if (!existe && QFileInfo::exists(m_paqueteModelo))
            modelo::TPaquete(m_paqueteModelo).Desempaca(carpeta, m_sesion);
        return;
    }
    TableDef actual;
    // The database and table objects live only inside this block, so this ordinary opening has
    // ended before the rebuild asks for exclusive use.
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
    if (EsTablaActual(actual))
        return;
    using Estado = ResultadoReconstruccion::Estado;
    switch (ReconstruccionLogica(carpeta, tabla, EscrituraReconstruccion::PorLotes).estado) {
        case Estado::SinDefinicion:
            ui::showError(QStringLiteral("Tabla no encontrada"));
            break;
        case Estado::TablaNoAbierta:
            ui::showError(QStringLiteral("Error en apertura de la tabla ") + tabla +
                          QStringLiteral("."));
            break;
        case Estado::TrabajoNoCreado:
            ui::showError(QStringLiteral("Error en la creación de la tabla ") + tabla +
                          QStringLiteral("."));
            break;
        // Neither outcome shows a message here, and the loss counts are not shown either. After
        // Fallida the table keeps its old layout, so the next check tries the rebuild again.
        case Estado::Hecha:
        case Estado::Fallida:
            break;
    }
}

ResultadoReconstruccion TReconstruccionLogica::ReconstruccionLogica(
    const QString& carpeta, const QString& tabla, EscrituraReconstruccion escritura,
    const Progress& progreso) {
    using Estado = ResultadoReconstruccion::Estado;
    ResultadoReconstruccion r;
    TableDef nuevo;
    try {
        nuevo = DefinicionDiccionario(QString::fromLatin1(kAliasTienda), tabla);
    } catch (const NotFoundError&) {
        r.estado = Estado::SinDefinicion;
        return r;
    }
    // Declared in this order so that the work table, made inside the transaction,
    // closes before that transaction rolls back, and every table before the database.
    std::optional<Database> db;
    std::optional<Table> viejo;
    std::optional<Transaction> todo;
    std::optional<Table> trabajo;
    try {
        db.emplace(m_sesion, carpeta);
        viejo.emplace(*db, tabla);
        viejo->openExclusive();
    } catch (const sa::Error&) {
        r.estado = Estado::TablaNoAbierta;
        return r;
    }
    // The names come from the opened table's definition, not from the argument or the dictionary.
    // A table Pagos gives Pagos_New and _OLDPagos, and the rebuilt table ends up as Pagos again.
    const QString nombre = viejo->definition().name;
    const QString nombreNuevo = nombre + QLatin1String(kSufijoNuevo);
    const QString cabezas = QString::fromLatin1(kTablaCabezas);
    // Set before any work is done, so it is filled in failed outcomes too; only with Hecha does it
    // name the copy made by this run.
    r.tablaVieja = QLatin1String(kPrefijoViejo) + nombre;
    nuevo.name = nombreNuevo;

    std::vector<Cabeza> campos;
    // The list follows the new definition, so an old field that the dictionary no longer has is
    // neither copied nor counted as a loss.
    for (const FieldDef& f : nuevo.fields) {
        Cabeza c{f, std::nullopt};
        if (const FieldDef* v = viejo->definition().field(f.name))
            c.viejo = *v;
        campos.push_back(c);
    }
    try {
        // Inside it, the steps' own transactions below are savepoints.
        if (escritura == EscrituraReconstruccion::UnaTransaccion)
            todo.emplace(*db);
        Transaction preparacion(*db);
        // While another station's rebuild holds this table, dropping it fails and this run ends as
        // TrabajoNoCreado; the work table thus serves as a lock on rebuilds in the store.
        if (db->tableExists(cabezas))
            db->dropTable(cabezas);
        db->createTable(definicionCabezas());
        // Held until the end, so that a rebuild at another station cannot take the
        // work table over while the rows are copied in batches.
        trabajo.emplace(*db, cabezas);
        trabajo->openExclusive();
        escribeCabezas(*trabajo, campos);
        preparacion.commit();
    } catch (const sa::Error&) {
        trabajo.reset();
        r.estado = Estado::TrabajoNoCreado;
        return r;
    }
    try {
        {
            Transaction creacion(*db);
            if (db->tableExists(nombreNuevo))
                db->dropTable(nombreNuevo);
            db->createTable(nuevo);
            creacion.commit();
        }
        {
            // The enclosing block closes the new table before it is renamed below.
            Table destino(*db, nombreNuevo);
            destino.openExclusive();
            const long long total = viejo->recordCount();
            long long hechos = 0;
            std::optional<Transaction> lote;
            int enLote = 0;
            for (bool hay = viejo->first(); hay; hay = viejo->next()) {
                // A batch is opened only when there is a row for it, so no empty transaction is
                // left over: 1200 rows commit as 500, 500 and a final 200, and 1000 rows as two
                // batches.
                if (!lote)
                    lote.emplace(*db);
                bool abierto = false;
                for (Cabeza& c : campos) {
                    if (!c.viejo)
                        continue;
                    const Field origen = viejo->field(c.viejo->name);
                    // Only values that were present count as lost; a null in the old field is no
                    // loss.
                    if (!c.copia()) {
                        if (!origen.isNull())
                            ++c.vaciados;
                        continue;
                    }
                    // The record is appended at the first field that can be copied. That depends
                    // on the fields' types and not on the row, so a record whose copied fields are
                    // all null is still carried over.
                    if (!abierto) {
                        destino.append();
                        abierto = true;
                    }
                    // This only counts: a text of 40 characters going to a field of 30 adds one,
                    // and the whole value is still handed to setValue.
                    if (c.nuevo.type == FieldType::String && !origen.isNull() &&
                        origen.asString().size() > c.nuevo.size)
                        ++c.recortados;
                    destino.setValue(c.nuevo.name, origen.value());
                }
                if (abierto)
                    destino.post();
                // Counts rows read, including those that were not appended.
                if (++enLote == kRenglonesPorLote) {
                    lote->commit();
                    lote.reset();
                    enLote = 0;
                }
                ++hechos;
                // The check on the total avoids a division by zero; the percentage is rounded
                // down, so row 2 of 3 reports 66.
                if (progreso && total > 0)
                    progreso(static_cast<int>(hechos * 100 / total));
            }
            if (lote)
                lote->commit();
        }
        // A table is dropped or renamed only while nobody has it open, this process
        // included.
        trabajo.reset();
        viejo->close();
        Transaction cambio(*db);
        db->dropTable(cabezas);
        // Only one old copy is kept: the one from an earlier rebuild goes before the current table
        // takes its name.
        if (db->tableExists(r.tablaVieja))
            db->dropTable(r.tablaVieja);
        // The old table must give up its name before the new one can take it.
        db->renameTable(nombre, r.tablaVieja);
        db->renameTable(nombreNuevo, nombre);
        cambio.commit();
        if (todo)
            todo->commit();
    } catch (const sa::Error&) {
        trabajo.reset();
        r.estado = Estado::Fallida;
        return r;
    }
    // Losses are reported only after the swap has succeeded, so a failed rebuild returns an empty
    // list.
    for (const Cabeza& c : campos)
        if (c.vaciados > 0 || c.recortados > 0)
            r.perdidas.push_back({c.nuevo.name, c.nuevo.size, c.vaciados, c.recortados});
    r.estado = Estado::Hecha;
    return r;
}

QStringList ResultadoReconstruccion::Avisos(const QString& tabla) const {
    QStringList avisos;
    // In a rebuild's outcome a field has just one of the two counts, because copia() gives the
    // same answer for every row. The arg calls apply to the last literal alone, so a percent sign
    // in a table or field name is not taken for a placeholder.
    for (const Perdida& p : perdidas) {
        if (p.vaciados > 0)
            avisos << QStringLiteral("Tabla ") + tabla + QStringLiteral(": el campo ") + p.campo +
                          QStringLiteral(" cambió de tipo y quedó vacío en %1 registros.")
                              .arg(p.vaciados);
        if (p.recortados > 0)
            avisos << QStringLiteral("Tabla ") + tabla + QStringLiteral(": en el campo ") +
                          p.campo +
                          QStringLiteral(" %1 textos no cabían en %2 caracteres y se recortaron.")
                              .arg(p.recortados)
                              .arg(p.tamano);
    }
    return avisos;
}

}  // namespace sa::storeadmin
