#include "controlarchivos/Verificacion.h"

#include "messages/MessageService.h"
#include "reconstruccion/ReconstruccionLogica.h"
#include "winqt/QtPaths.h"

#include <map>
#include <optional>

namespace sa::storeadmin {

using namespace sa::tabledb;

namespace {

QString carpetaLimpia(const QString& carpeta) {
    return sa::win::withoutTrailingSlashQ(sa::win::normalizedPath(carpeta.trimmed()));
}

const char* const kPrefijoViejo = "_OLD";
const char* const kSufijoNuevo = "_New";

bool conTamano(FieldType t) {
    return t == FieldType::String || t == FieldType::Memo;
}

// The first difference between a dictionary field and the table's field of that name.
bool campoDifiere(const FieldDef& diccionario, const FieldDef* campo) {
    if (!campo || campo->type != diccionario.type)
        return true;
    if (conTamano(diccionario.type))
        return (diccionario.size != 0 && diccionario.size != campo->size) || campo->size == 0;
    if (diccionario.type == FieldType::Blob)
        return diccionario.size != 0 && diccionario.size != campo->size;
    return campo->size != 0;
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

// How one field of the new table is filled (see Verificacion.h).
struct Cabeza {
    FieldDef nuevo;
    std::optional<FieldDef> viejo;
    bool copia() const {
        if (!viejo)
            return false;
        if (viejo->type == FieldType::AutoInc && nuevo.type == FieldType::Integer)
            return true;
        return nuevo.type != FieldType::AutoInc && viejo->type == nuevo.type;
    }
    long long perdidos = 0;    // values of a field whose type changed
    long long recortados = 0;  // texts longer than the new size
};

}  // namespace

TVerificacionLogica::TVerificacionLogica(Session& sesion, Database& registro)
    : m_sesion(sesion), m_registro(registro) {}

ResultadoVerificacion TVerificacionLogica::Verifica(
    const QString& carpeta, const QString& tabla,
    const std::function<void(int barra, int porciento)>& progreso) {
    using Estado = ResultadoVerificacion::Estado;
    const QString noVerificada =
        QStringLiteral("La Tabla ") + tabla + QStringLiteral(" no pudo verificarse.");
    TableDef diccionario;
    try {
        diccionario = TReconstruccionLogica(m_sesion, m_registro, QString())
                          .DefinicionDiccionario(QString::fromLatin1(kAliasTienda), tabla);
    } catch (const NotFoundError&) {
        ui::showError(QStringLiteral("Tabla no encontrada."));
        return {Estado::NoVerificada, noVerificada};
    }
    TableDef actual;
    try {
        Database db(m_sesion, carpetaLimpia(carpeta));
        Table t(db, tabla);
        t.open();
        actual = t.definition();
    } catch (const sa::Error&) {
        ui::showError(QStringLiteral("Error en la apertura de la tabla ") + tabla +
                      QStringLiteral("."));
        return {Estado::NoVerificada, noVerificada};
    }
    for (int i = 0; i < diccionario.fields.size(); ++i) {
        if (campoDifiere(diccionario.fields[i], actual.field(diccionario.fields[i].name)))
            return {Estado::Danada, QStringLiteral("La Tabla ") + tabla +
                                        QStringLiteral(" tiene errores en la estructura de los "
                                                       "campos.")};
        if (progreso)
            progreso(0, static_cast<int>((i + 1) * 100 / diccionario.fields.size()));
    }
    if (progreso)
        progreso(0, 100);
    for (int i = 0; i < diccionario.indexes.size(); ++i) {
        const IndexDef& esperado = diccionario.indexes[i];
        bool bien = actual.indexes.size() >= i + 1;
        for (const IndexDef& indice : actual.indexes)
            if (indice.name == esperado.name && indice.fieldsText() != esperado.fieldsText())
                bien = false;
        if (!bien)
            return {Estado::Danada, QStringLiteral("Los índices de la Tabla ") + tabla +
                                        QStringLiteral(" son incorrectos.")};
    }
    if (progreso) {
        progreso(1, 100);
        progreso(2, 0);
    }
    return {Estado::Sana,
            QStringLiteral("La Tabla ") + tabla + QStringLiteral(" no tiene errores.")};
}

ResultadoReparacion TVerificacionLogica::Reconstruye(const QString& carpeta, const QString& tabla,
                                                     const Progress& progreso) {
    const QString fallida =
        QStringLiteral("La Tabla ") + tabla + QStringLiteral(" no pudo reconstruirse.");
    TableDef nuevo;
    try {
        nuevo = TReconstruccionLogica(m_sesion, m_registro, QString())
                    .DefinicionDiccionario(QString::fromLatin1(kAliasTienda), tabla);
    } catch (const NotFoundError&) {
        ui::showError(QStringLiteral("Tabla no encontrada."));
        return {false, fallida, {}};
    }
    std::optional<Database> db;
    std::optional<Table> viejo;
    try {
        db.emplace(m_sesion, carpetaLimpia(carpeta));
        viejo.emplace(*db, tabla);
        viejo->openExclusive();
    } catch (const sa::Error&) {
        ui::showError(QStringLiteral("Error en apertura de la tabla ") + tabla +
                      QStringLiteral("."));
        return {false,
                QStringLiteral("La Tabla ") + tabla + QStringLiteral(" no pudo verificarse."),
                {}};
    }
    const QString nombre = viejo->definition().name;
    const QString nombreNuevo = nombre + QLatin1String(kSufijoNuevo);
    const QString nombreViejo = QLatin1String(kPrefijoViejo) + nombre;
    const QString cabezas = QString::fromLatin1(kTablaCabezas);
    nuevo.name = nombreNuevo;

    std::vector<Cabeza> campos;
    for (const FieldDef& f : nuevo.fields) {
        Cabeza c{f, std::nullopt};
        if (const FieldDef* v = viejo->definition().field(f.name))
            c.viejo = *v;
        campos.push_back(c);
    }
    try {
        // No other program has the store while file control holds it, so the one
        // transaction keeps nobody waiting; it is what makes the rebuild all or nothing.
        Transaction cambio(*db);
        for (const QString& resto : {cabezas, nombreNuevo})
            if (db->tableExists(resto))
                db->dropTable(resto);
        db->createTable(definicionCabezas());
        {
            Table t(*db, cabezas);
            t.open();
            for (const Cabeza& c : campos) {
                t.append();
                t.setValue(QStringLiteral("Nombre"), c.nuevo.name);
                if (c.viejo) {
                    t.setValue(QStringLiteral("OldType"),
                               QString::number(fieldTypeNumber(c.viejo->type)));
                    t.setValue(QStringLiteral("OldSize"), c.viejo->size);
                }
                t.setValue(QStringLiteral("NewType"),
                           QString::number(fieldTypeNumber(c.nuevo.type)));
                t.setValue(QStringLiteral("NewSize"), c.nuevo.size);
                t.post();
            }
        }
        db->createTable(nuevo);
        {
            Table destino(*db, nombreNuevo);
            destino.open();
            const long long total = viejo->recordCount();
            long long hechos = 0;
            for (bool hay = viejo->first(); hay; hay = viejo->next()) {
                bool abierto = false;
                for (Cabeza& c : campos) {
                    if (!c.viejo)
                        continue;
                    const Field origen = viejo->field(c.viejo->name);
                    if (!c.copia()) {
                        if (!origen.isNull())
                            ++c.perdidos;
                        continue;
                    }
                    if (!abierto) {
                        destino.append();
                        abierto = true;
                    }
                    if (c.nuevo.type == FieldType::String && !origen.isNull() &&
                        origen.asString().size() > c.nuevo.size)
                        ++c.recortados;
                    destino.setValue(c.nuevo.name, origen.value());
                }
                if (abierto)
                    destino.post();
                ++hechos;
                if (progreso && total > 0)
                    progreso(static_cast<int>(hechos * 100 / total));
            }
        }
        viejo->close();
        db->dropTable(cabezas);
        if (db->tableExists(nombreViejo))
            db->dropTable(nombreViejo);
        db->renameTable(nombre, nombreViejo);
        db->renameTable(nombreNuevo, nombre);
        cambio.commit();
    } catch (const sa::Error&) {
        return {false, fallida, {}};
    }
    ResultadoReparacion r{
        true, QStringLiteral("La Tabla ") + tabla + QStringLiteral(" ha sido reconstruida."), {}};
    for (const Cabeza& c : campos) {
        if (c.perdidos > 0)
            r.avisos << QStringLiteral("Tabla ") + tabla + QStringLiteral(": el campo ") +
                            c.nuevo.name +
                            QStringLiteral(" cambió de tipo y quedó vacío en %1 registros.")
                                .arg(c.perdidos);
        if (c.recortados > 0)
            r.avisos << QStringLiteral("Tabla ") + tabla + QStringLiteral(": en el campo ") +
                            c.nuevo.name +
                            QStringLiteral(" %1 textos no cabían en %2 caracteres y se recortaron.")
                                .arg(c.recortados)
                                .arg(c.nuevo.size);
    }
    if (!r.avisos.isEmpty()) {
        ui::showWarning(r.avisos.join(u'\n') +
                        QStringLiteral("\nLos datos anteriores se conservan en la tabla ") +
                        nombreViejo + QStringLiteral("."));
    }
    return r;
}

}  // namespace sa::storeadmin
