/*
 * Translates the definition of a source table into one the table database accepts.
 * TraduceDefinicion builds the indexes first, still with the source's field names, then the
 * fields, noting each one that CorrigeNombre renames, and at the end carries the new names into
 * the indexes. Shortened sizes, skipped indexes and most name corrections are reported through the
 * bitacora callback, and translation goes on after each.
 */
#include "dbtranslate/Definiciones.h"

#include <QHash>

namespace sa::dbtranslate {

using tabledb::FieldDef;
using tabledb::FieldType;
using tabledb::IndexDef;

// The corrections run in a fixed order: first the letter in front, then the cut, then the reserved
// names. So "1ABC" becomes "A1ABC", and a name of exactly kNombreMaximo characters that starts
// with a digit loses its last one to the added A.
QString CorrigeNombre(const QString& nombre, bool esCampo, const QString& tabla,
                      const Bitacora& bitacora) {
    // An empty name is valid and stays empty; the guard also keeps at(0) from reading an empty
    // text.
    if (nombre.isEmpty())
        return nombre;
    QString corregido = nombre;
    const QString que = esCampo ? QStringLiteral("\t    El nombre del campo ")
                                : QStringLiteral("\t    El nombre del indice ");
    if (!corregido.at(0).isLetter()) {
        bitacora(
            que + corregido + QStringLiteral(" en la tabla ") + tabla +
            QStringLiteral(" no inicia con una letra, ") +
            (esCampo ? QStringLiteral("renombrado como A") : QStringLiteral("se renombro como A")) +
            corregido + QStringLiteral("..."));
        corregido.prepend(u'A');
    }
    if (corregido.size() > kNombreMaximo) {
        bitacora(que + corregido + QStringLiteral(" en la tabla ") + tabla +
                 QStringLiteral(" excede la longitud maxima del nombre que es de ") +
                 QString::number(kNombreMaximo) + QStringLiteral(", truncado..."));
        corregido.truncate(kNombreMaximo);
    }
    // The engine's own field names, and the names by which the table database's
    // statements address a row (a column so named would take their place; the third,
    // "_rowid_", already got an "A" in front).
    static const char* const kReservados[] = {"RecordID", "RecordHash", "rowid", "oid"};
    // Only fields are checked, and letter case is ignored, so "ROWID" becomes "_ROWID". This runs
    // after the letter check, which would otherwise put an A before the underscore. The change is
    // not reported.
    if (esCampo)
        for (const char* reservado : kReservados)
            if (corregido.compare(QLatin1String(reservado), Qt::CaseInsensitive) == 0) {
                corregido.prepend(u'_');
                break;
            }
    return corregido;
}

tabledb::TableDef TraduceDefinicion(const TablaOrigen& origen, const QString& destino,
                                    const Bitacora& bitacora) {
    tabledb::TableDef def;
    def.name = destino;
    const QString& tabla = origen.nombre;

    for (const IndiceOrigen& i : origen.indices) {
        IndexDef indice;
        indice.name = CorrigeNombre(i.nombre, false, tabla, bitacora);
        indice.options = i.opciones;
        indice.options.nonMaintained = false;
        if (i.opciones.expression) {
            // A parenthesis or a minus means more than a plain chain of fields, which a field list
            // cannot express, so the index is reported and left out.
            if (i.expresion.contains(u'(') || i.expresion.contains(u')') ||
                i.expresion.contains(u'-')) {
                bitacora(QStringLiteral("\t    Indice ") + i.nombre +
                         QStringLiteral(" en la tabla origen ") + tabla +
                         QStringLiteral(" no traducido..."));
                continue;
            }
            // What remains is a sum of fields, so "A + B" becomes an ordinary index on A and B.
            indice.options.expression = false;
            for (const QString& parte : i.expresion.split(u'+'))
                indice.fields << parte.trimmed();
        } else {
            indice.fields = i.campos;
        }
        def.indexes << indice;
    }

    // Maps source names to new ones, for changed fields only. Lookup is exact, letter case
    // included.
    QHash<QString, QString> renombrados;
    for (const CampoOrigen& c : origen.campos) {
        FieldDef campo;
        campo.type = c.tipo;
        campo.size = c.tamano;
        switch (c.tipo) {
            case FieldType::Blob:
            case FieldType::Memo:
            case FieldType::Graphic:
            case FieldType::FmtMemo:
            case FieldType::TypedBinary:
                campo.size = 0;
                break;
            case FieldType::String:
            case FieldType::Bytes:
            case FieldType::FixedChar:
                if (c.tamano > kLongitudMaxima) {
                    bitacora(QStringLiteral("\t    La longitud del campo ") + c.nombre +
                             QStringLiteral(" en la tabla ") + tabla +
                             QStringLiteral(" excede la longitud maxima del campo que es de ") +
                             QString::number(kLongitudMaxima) + QStringLiteral(", truncado..."));
                    campo.size = kLongitudMaxima;
                }
                break;
            case FieldType::BCD:
                if (c.tamano > kDecimalesMaximos) {
                    bitacora(QStringLiteral("\t    Los decimales del campo ") + c.nombre +
                             QStringLiteral(" en la tabla de origen ") + tabla +
                             QStringLiteral(" excede el numero maximo de decimales BCD (4), "
                                            "truncado... "));
                    campo.size = kDecimalesMaximos;
                }
                break;
            default:
                break;
        }
        // An AutoInc field takes over neither the required flag nor the limits and default.
        if (c.tipo != FieldType::AutoInc) {
            campo.required = c.requerido;
            // A value the new field cannot hold is left out rather than cut.
            const auto cabe = [&](const QString& valor) {
                // The lambda reads campo after its size was cut, so a default that fitted the
                // source field but is longer than the shortened one is dropped. Nothing is
                // reported for it.
                return !valor.isEmpty() && tabledb::checkValue(campo, valor) &&
                       (!tabledb::isFixedTextType(campo.type) || valor.size() <= campo.size);
            };
            if (cabe(c.minimo))
                campo.minimum = c.minimo;
            if (cabe(c.maximo))
                campo.maximum = c.maximo;
            if (cabe(c.defecto))
                campo.defaultValue = c.defecto;
        }
        campo.name = CorrigeNombre(c.nombre, true, tabla, bitacora);
        if (campo.name != c.nombre)
            renombrados.insert(c.nombre, campo.name);
        def.fields << campo;
    }

    // This has to wait until all fields are translated, because the map is complete only then.
    // Each name is looked up once, by its source form, so a new name is not translated again.
    for (IndexDef& indice : def.indexes)
        for (QString& campo : indice.fields) {
            const auto r = renombrados.constFind(campo);
            if (r != renombrados.constEnd())
                campo = *r;
        }
    return def;
}

}  // namespace sa::dbtranslate
