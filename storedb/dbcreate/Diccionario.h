#pragma once
// The data dictionary: the rows that describe the store's databases, and the table
// definitions built from them.
//
// Layout (tables of the stores registry's database):
//   DATABASE   CVE_BASEDEDATOS, RUTA_ALIAS             one row per definition
//   TABLAS     CVE_BASEDEDATOS, CVE_TABLA, NOMBRE, DESCRIPCION_LARGA
//   CAMPOS     CVE_BASEDEDATOS, CVE_TABLA, CVE_CAMPO, NOMBRE, TIPO, LONGITUD, ...
//   INDICES    CVE_BASEDEDATOS, CVE_TABLA, NOMBRE, CAMPOS, OPCIONES
// Tables come in CVE_TABLA order, fields in CVE_CAMPO order, indexes in NOMBRE order
// (the primary index, whose name is empty, first) - the orders of the tables'
// primary indexes.
//
// A field's type is TIPO - 1 in the engine's numbering (TIPO outside 2..36 is the
// undefined type, which creation refuses). Its size: LONGITUD for String, BCD,
// Bytes, VarBytes, Blob and Graphic; always 240 for Memo; none for the rest.
// OPCIONES: each of its first six characters '0'..'5' sets one index option
// (primary, unique, descending, case-insensitive, expression, not maintained).

#include "tabledb/TableDb.h"

#include <QList>
#include <QString>

#include "error/Error.h"

#include <stdexcept>

namespace sa::dbcreate {

struct DictionaryDatabase {
    int number = 0;
    QString alias;
};

struct DictionaryTable {
    int database = 0;
    int number = 0;
    QString name;
    QString description;
};

struct DictionaryField {
    int database = 0;
    int table = 0;
    int number = 0;
    QString name;
    int tipo = 0;
    int longitud = 0;
};

struct DictionaryIndex {
    int database = 0;
    int table = 0;
    QString name;
    QString fields;
    QString options;
};

struct Dictionary {
    QList<DictionaryDatabase> databases;
    QList<DictionaryTable> tables;
    QList<DictionaryField> fields;
    QList<DictionaryIndex> indexes;
};

// What keeps a database from being created: an alias without a DATABASE row, a
// private folder that cannot be made (the system's texts). Errors of the table
// database itself are tabledb::Error.
class DbCreateError : public sa::UserError {
public:
    explicit DbCreateError(const QString& message) : sa::UserError(message.toStdString()) {}
};

// The field a CAMPOS row stands for, by the sizes rule above.
tabledb::FieldDef fieldFromDictionary(const QString& name, int tipo, int longitud);
// The index an INDICES row stands for.
tabledb::IndexDef indexFromDictionary(const QString& name, const QString& fields,
                                      const QString& options);

// Every table of the definition `alias`, in order; throws DbCreateError when the
// dictionary has no DATABASE row for it.
QList<tabledb::TableDef> definitionsOf(const Dictionary& dictionary, const QString& alias);

// The dictionary kept in the tables of `database`.
Dictionary readDictionary(tabledb::Database& database);

}  // namespace sa::dbcreate
