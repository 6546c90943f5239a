#pragma once
// The definition of a migrated table, worked out from the old table's: the name fixes
// of fields and indexes (CorrigeNombre), the caps on sizes the table database takes,
// and the index rules. Each change is told to the log with the line the migration
// window shows.
//
//   - Names: one that does not begin with a letter gets "A" in front; one longer than
//     60 characters is cut to 60; a field named RecordID or RecordHash (any case) gets
//     "_" in front (those names are the engine's own), and so does one named rowid or
//     oid, names by which SQLite addresses a row: a column of such a name would stand
//     in for the row in the table database's statements. An index
//     without a name (the primary index) keeps it.
//   - String, Bytes and FixedChar sizes above 512 become 512; BCD decimals above 4
//     become 4; the blob kinds carry no size.
//   - An expression index whose expression holds "(", ")" or "-" is left out; another
//     becomes a field index over the parts of the expression split at "+", trimmed.
//     Indexes the table database does not keep as such (not maintained) become
//     ordinary ones.
//   - A field renamed is renamed in the field list of every index (exact text, case
//     sensitive).
//   - Each field keeps its validity checks: required, minimum, maximum and default
//     (CopiaValidaciones); a value is left out when the new field cannot hold it (a
//     text longer than the field, a value of an automatic field).

#include "tabledb/Definitions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace sa::dbtranslate {

struct CampoOrigen {
    QString nombre;
    tabledb::FieldType tipo = tabledb::FieldType::Unknown;
    int tamano = 0;
    // Validity checks (CopiaValidaciones), as texts of the table database.
    bool requerido = false;
    QString minimo{};
    QString maximo{};
    QString defecto{};
};

struct IndiceOrigen {
    QString nombre;
    QStringList campos;  // a field index
    QString expresion;   // an expression index (options.expression set)
    tabledb::IndexOptions opciones;
};

struct TablaOrigen {
    QString nombre;  // as listed, with its extension ("Clientes.DB")
    QList<CampoOrigen> campos;
    QList<IndiceOrigen> indices;
};

using Bitacora = std::function<void(const QString& linea)>;

inline constexpr int kLongitudMaxima = 512;
inline constexpr int kDecimalesMaximos = 4;
inline constexpr int kNombreMaximo = 60;

// The corrected name of a field (`esCampo`) or an index of `tabla`.
QString CorrigeNombre(const QString& nombre, bool esCampo, const QString& tabla,
                      const Bitacora& bitacora);

// The definition of the new table `destino` for the old table `origen`.
tabledb::TableDef TraduceDefinicion(const TablaOrigen& origen, const QString& destino,
                                    const Bitacora& bitacora);

}  // namespace sa::dbtranslate
