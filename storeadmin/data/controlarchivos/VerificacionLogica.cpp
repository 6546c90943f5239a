/*
 * Compares a store table's structure with its definition in the registry's dictionary, and
 * rebuilds the table from that definition. The check loads both definitions as TableDef values,
 * compares fields first and indexes second, and returns at the first difference. The rebuild is
 * handed to TReconstruccionLogica, and its final state is turned into the text and warnings the
 * caller shows. In both paths a table that is not in the dictionary or cannot be opened gives an
 * error box as well as a result.
 */
#include "controlarchivos/Verificacion.h"

#include "messages/MessageService.h"
#include "reconstruccion/ReconstruccionLogica.h"
#include "winqt/QtPaths.h"

namespace sa::storeadmin {

using namespace sa::tabledb;

namespace {

// Check and rebuild both pass the folder through here, so the same text names the same store in
// both.
QString carpetaLimpia(const QString& carpeta) {
    return sa::win::withoutTrailingSlashQ(sa::win::normalizedPath(carpeta.trimmed()));
}

// The types whose size must be non-zero in the table.
bool conTamano(FieldType t) {
    return t == FieldType::String || t == FieldType::Memo;
}

// The first difference between a dictionary field and the table's field of that name.
bool campoDifiere(const FieldDef& diccionario, const FieldDef* campo) {
    // A missing field counts as a difference. Past this test campo is not null and both types are
    // equal.
    if (!campo || campo->type != diccionario.type)
        return true;
    // Size 0 in the dictionary accepts any size except 0 in the table. Dictionary 30 against table
    // 20 differs; dictionary 0 against table 20 does not.
    if (conTamano(diccionario.type))
        return (diccionario.size != 0 && diccionario.size != campo->size) || campo->size == 0;
    if (diccionario.type == FieldType::Blob)
        return diccionario.size != 0 && diccionario.size != campo->size;
    // For the remaining types the dictionary's size is not looked at; the table's must be 0.
    return campo->size != 0;
}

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
        // Only a missing definition is handled here; another kind of error goes on to the caller.
        ui::showError(QStringLiteral("Tabla no encontrada."));
        return {Estado::NoVerificada, noVerificada};
    }
    TableDef actual;
    try {
        // The database and the table close at the end of this block, before the comparison, which
        // works on the copied definition.
        Database db(m_sesion, carpetaLimpia(carpeta));
        Table t(db, tabla);
        t.open();
        actual = t.definition();
    } catch (const sa::Error&) {
        ui::showError(QStringLiteral("Error en la apertura de la tabla ") + tabla +
                      QStringLiteral("."));
        return {Estado::NoVerificada, noVerificada};
    }
    // The walk follows the dictionary and looks fields up by name, so extra fields in the table
    // and a different field order pass.
    for (int i = 0; i < diccionario.fields.size(); ++i) {
        if (campoDifiere(diccionario.fields[i], actual.field(diccionario.fields[i].name)))
            return {Estado::Danada, QStringLiteral("La Tabla ") + tabla +
                                        QStringLiteral(" tiene errores en la estructura de los "
                                                       "campos.")};
        // Counts the fields that matched: with 4 fields the bar goes 25, 50, 75, 100.
        if (progreso)
            progreso(0, static_cast<int>((i + 1) * 100 / diccionario.fields.size()));
    }
    // Fills the bar also when the dictionary lists no fields and the loop reported nothing.
    if (progreso)
        progreso(0, 100);
    for (int i = 0; i < diccionario.indexes.size(); ++i) {
        const IndexDef& esperado = diccionario.indexes[i];
        // The table needs at least as many indexes as the dictionary: with 2 expected and 1
        // present, i = 1 fails on 1 >= 2.
        bool bien = actual.indexes.size() >= i + 1;
        for (const IndexDef& indice : actual.indexes)
            if (indice.name == esperado.name && indice.fieldsText() != esperado.fieldsText())
                bien = false;
        if (!bien)
            return {Estado::Danada, QStringLiteral("Los índices de la Tabla ") + tabla +
                                        QStringLiteral(" son incorrectos.")};
    }
    // Indexes are not reported one by one, so their bar jumps to full here.
    if (progreso) {
        progreso(1, 100);
        progreso(2, 0);
    }
    return {Estado::Sana,
            QStringLiteral("La Tabla ") + tabla + QStringLiteral(" no tiene errores.")};
}

ResultadoReparacion TVerificacionLogica::Reconstruye(const QString& carpeta, const QString& tabla,
                                                     const Progress& progreso) {
    using Estado = ResultadoReconstruccion::Estado;
    const QString fallida =
        QStringLiteral("La Tabla ") + tabla + QStringLiteral(" no pudo reconstruirse.");
    // No other program has the store while file control holds it, so one transaction
    // keeps nobody waiting; it is what makes the rebuild all or nothing.
    const ResultadoReconstruccion hecho =
        TReconstruccionLogica(m_sesion, m_registro, QString())
            .ReconstruccionLogica(carpetaLimpia(carpeta), tabla,
                                  EscrituraReconstruccion::UnaTransaccion, progreso);
    // Each state except Hecha returns from inside the switch, so the code below it runs only after
    // a finished rebuild.
    switch (hecho.estado) {
        case Estado::SinDefinicion:
            ui::showError(QStringLiteral("Tabla no encontrada."));
            return {false, fallida, {}};
        case Estado::TablaNoAbierta:
            ui::showError(QStringLiteral("Error en apertura de la tabla ") + tabla +
                          QStringLiteral("."));
            return {false,
                    QStringLiteral("La Tabla ") + tabla + QStringLiteral(" no pudo verificarse."),
                    {}};
        // These two states show no box here; the caller gets only the message.
        case Estado::TrabajoNoCreado:
        case Estado::Fallida:
            return {false, fallida, {}};
        case Estado::Hecha:
            break;
    }
    ResultadoReparacion r{
        true, QStringLiteral("La Tabla ") + tabla + QStringLiteral(" ha sido reconstruida."),
        hecho.Avisos(tabla)};
    // A rebuild can succeed and still have cut or emptied values. The box then names the table
    // that keeps the earlier data.
    if (!r.avisos.isEmpty()) {
        ui::showWarning(r.avisos.join(u'\n') +
                        QStringLiteral("\nLos datos anteriores se conservan en la tabla ") +
                        hecho.tablaVieja + QStringLiteral("."));
    }
    return r;
}

}  // namespace sa::storeadmin
