/*
 * Turns the rows of the data dictionary into table definitions. readDictionary copies the four
 * dictionary tables into memory in the order they are read; definitionsOf then picks one database
 * by alias, joins its tables, fields and indexes by their numbers and puts them in order. Field
 * and index rows pass through fieldFromDictionary and indexFromDictionary on the way. Only
 * readDictionary touches the database, so definitionsOf works just as well on a Dictionary filled
 * by hand.
 */
#include "dbcreate/Diccionario.h"

#include <algorithm>
#include <tuple>

namespace sa::dbcreate {

using namespace sa::tabledb;

// The range is checked before fieldTypeFromNumber is called, so that function sees only 1 to 35.
// For example, TIPO 17 with LONGITUD 80 becomes number 16, Memo, and gets size 240, while TIPO 37
// gives Unknown with size 0.
FieldDef fieldFromDictionary(const QString& name, int tipo, int longitud) {
    FieldType type = (tipo >= 2 && tipo <= 36) ? fieldTypeFromNumber(tipo - 1) : FieldType::Unknown;
    int size = 0;
    switch (type) {
        case FieldType::String:
        case FieldType::BCD:
        case FieldType::Bytes:
        case FieldType::VarBytes:
        case FieldType::Blob:
        case FieldType::Graphic:
            size = longitud;
            break;
        case FieldType::Memo:
            size = 240;
            break;
        default:
            break;
    }
    return FieldDef{name.trimmed(), type, size};
}

IndexDef indexFromDictionary(const QString& name, const QString& fields, const QString& options) {
    return IndexDef::fromText(name, fields, options);
}

QList<TableDef> definitionsOf(const Dictionary& dictionary, const QString& alias) {
    // The alias has to match exactly, letter case and blanks included; if two rows carry the same
    // alias, the first one wins.
    auto database = std::find_if(dictionary.databases.begin(), dictionary.databases.end(),
                                 [&](const DictionaryDatabase& d) { return d.alias == alias; });
    if (database == dictionary.databases.end())
        throw DbCreateError(
            QStringLiteral("El diccionario de datos no define la base de datos %1.").arg(alias));
    const int number = database->number;

    QList<DictionaryTable> tables;
    for (const auto& t : dictionary.tables)
        if (t.database == number)
            tables << t;
    std::stable_sort(tables.begin(), tables.end(),
                     [](const auto& a, const auto& b) { return a.number < b.number; });
    // The dictionary is const, so copies of its lists are sorted and the caller's rows keep their
    // order.
    QList<DictionaryField> fields = dictionary.fields;
    std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) {
        return std::tie(a.database, a.table, a.number) < std::tie(b.database, b.table, b.number);
    });
    QList<DictionaryIndex> indexes = dictionary.indexes;
    std::stable_sort(indexes.begin(), indexes.end(), [](const auto& a, const auto& b) {
        // trimmed() returns a temporary, which std::tie cannot bind, so the name is compared apart
        // from the two numbers. An empty name sorts before the others, which puts the primary
        // index first.
        if (a.database != b.database || a.table != b.table)
            return std::tie(a.database, a.table) < std::tie(b.database, b.table);
        return a.name.trimmed() < b.name.trimmed();
    });

    QList<TableDef> definitions;
    for (const auto& t : tables) {
        TableDef def;
        def.name = t.name.trimmed();
        // Picking rows out of the sorted list keeps their order, so the fields need no sorting per
        // table. A table without rows here simply gets an empty list.
        for (const auto& f : fields)
            if (f.database == number && f.table == t.number)
                def.fields << fieldFromDictionary(f.name, f.tipo, f.longitud);
        for (const auto& i : indexes)
            if (i.database == number && i.table == t.number)
                def.indexes << indexFromDictionary(i.name, i.fields, i.options);
        definitions << def;
    }
    return definitions;
}

Dictionary readDictionary(Database& database) {
    Dictionary dictionary;
    auto each = [&](const char* name, auto&& row) {
        Table table(database, QString::fromLatin1(name));
        table.open();
        // The result of first() is tested before a row is read, so an empty table adds nothing.
        for (bool more = table.first(); more; more = table.next())
            row(table);
    };
    each("DATABASE", [&](Table& t) {
        dictionary.databases << DictionaryDatabase{
            static_cast<int>(t.field(QStringLiteral("CVE_BASEDEDATOS")).asInteger()),
            t.field(QStringLiteral("RUTA_ALIAS")).asString()};
    });
    each("TABLAS", [&](Table& t) {
        dictionary.tables << DictionaryTable{
            static_cast<int>(t.field(QStringLiteral("CVE_BASEDEDATOS")).asInteger()),
            static_cast<int>(t.field(QStringLiteral("CVE_TABLA")).asInteger()),
            t.field(QStringLiteral("NOMBRE")).asString(),
            t.field(QStringLiteral("DESCRIPCION_LARGA")).asString()};
    });
    each("CAMPOS", [&](Table& t) {
        dictionary.fields << DictionaryField{
            static_cast<int>(t.field(QStringLiteral("CVE_BASEDEDATOS")).asInteger()),
            static_cast<int>(t.field(QStringLiteral("CVE_TABLA")).asInteger()),
            static_cast<int>(t.field(QStringLiteral("CVE_CAMPO")).asInteger()),
            t.field(QStringLiteral("NOMBRE")).asString(),
            static_cast<int>(t.field(QStringLiteral("TIPO")).asInteger()),
            static_cast<int>(t.field(QStringLiteral("LONGITUD")).asInteger())};
    });
    each("INDICES", [&](Table& t) {
        dictionary.indexes << DictionaryIndex{
            static_cast<int>(t.field(QStringLiteral("CVE_BASEDEDATOS")).asInteger()),
            static_cast<int>(t.field(QStringLiteral("CVE_TABLA")).asInteger()),
            t.field(QStringLiteral("NOMBRE")).asString(),
            t.field(QStringLiteral("CAMPOS")).asString(),
            t.field(QStringLiteral("OPCIONES")).asString()};
    });
    return dictionary;
}

}  // namespace sa::dbcreate
