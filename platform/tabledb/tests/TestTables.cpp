/*
 * Builds the product table definition, posts rows into it and reads one column back as a list.
 * productTable describes the table, addProduct adds the rows, and walk and walkBackwards turn the
 * current order into lists that can be compared from either end.
 */
#include "TestTables.h"

namespace tabledb_test {

TableDef productTable(const QString& name) {
    TableDef def;
    def.name = name;
    def.fields = {{QStringLiteral("CVE_PRODUCTO"), FieldType::String, 16},
                  {QStringLiteral("DESCRIP"), FieldType::String, 20},
                  {QStringLiteral("PRECIO"), FieldType::Currency, 0},
                  {QStringLiteral("EXISTENCIA"), FieldType::Float, 0},
                  {QStringLiteral("SUSPENDIDO"), FieldType::Boolean, 0},
                  {QStringLiteral("ALTA"), FieldType::Date, 0},
                  {QStringLiteral("NOTAS"), FieldType::Memo, 240}};
    def.indexes = {
        IndexDef::fromText(QString(), QStringLiteral("CVE_PRODUCTO"), QStringLiteral("01")),
        IndexDef::fromText(QStringLiteral("POR_DESCRIP"), QStringLiteral("DESCRIP"),
                           QStringLiteral("3")),
        IndexDef::fromText(QStringLiteral("POR_PRECIO"), QStringLiteral("PRECIO"),
                           QStringLiteral("2"))};
    return def;
}

void addProduct(Table& table, const QString& key, const QString& description,
                const QString& price) {
    // The fields are set between append and post. Columns not named here, such as EXISTENCIA or
    // NOTAS, are left unset.
    table.append();
    table.field(QStringLiteral("CVE_PRODUCTO")).setString(key);
    table.field(QStringLiteral("DESCRIP")).setString(description);
    table.field(QStringLiteral("PRECIO")).setValue(price);
    table.post();
}

QStringList walk(Table& table, const QString& field) {
    QStringList values;
    // Moves the table's own cursor, so the caller's current row is lost. A failed move ends the
    // loop just as the end of the table does.
    for (bool ok = table.first(); ok && !table.eof(); ok = table.next())
        values << table.field(field).asString();
    return values;
}

QStringList walkBackwards(Table& table, const QString& field) {
    QStringList values;
    for (bool ok = table.last(); ok && !table.bof(); ok = table.prior())
        values << table.field(field).asString();
    return values;
}

}  // namespace tabledb_test
