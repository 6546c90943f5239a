#include "TestTables.h"

#include <gtest/gtest.h>

using namespace tabledb_test;

namespace {
struct Catalogue : Scratch {
    Catalogue() {
        TableDef def;
        def.name = QStringLiteral("CATRIAPROD");
        def.fields = {{QStringLiteral("CVE_CATEGORIA"), FieldType::Integer, 0},
                      {QStringLiteral("CVE_PRODUCTO"), FieldType::String, 16},
                      {QStringLiteral("ORDEN"), FieldType::Float, 0},
                      {QStringLiteral("COSTO"), FieldType::Currency, 0}};
        def.indexes = {IndexDef::fromText(QString(), QStringLiteral("CVE_CATEGORIA;CVE_PRODUCTO"),
                                          QStringLiteral("0"))};
        db->createTable(def);
        Query insert(*db, QStringLiteral("INSERT INTO CATRIAPROD VALUES (?, ?, ?, ?)"));
        const struct {
            int category;
            const char* product;
            double order;
            const char* cost;
        } rows[] = {{1, "A", 100, "1.5"},
                    {1, "B", 200, "2.25"},
                    {2, "C", 100, "0.0001"},
                    {2, "", 300, "9"}};
        for (const auto& r : rows) {
            insert.bind(1, r.category);
            insert.bind(2, QString::fromLatin1(r.product));
            insert.bind(3, r.order);
            insert.bind(4, QVariant::fromValue(*Currency::parse(QString::fromLatin1(r.cost))));
            EXPECT_EQ(insert.exec(), 1);
        }
    }
};
}  // namespace

TEST(Query, NamesUnnamedAggregatesAsTheEngineDid) {
    Catalogue c;
    Query q(*c.db, QStringLiteral(
                       "SELECT MAX(ORDEN), COUNT(*) FROM CATRIAPROD WHERE CVE_CATEGORIA = :cat"));
    q.bind(QStringLiteral(":cat"), 1);
    q.open();
    EXPECT_DOUBLE_EQ(q.field(QStringLiteral("MAX OF ORDEN")).asFloat(), 200);
    EXPECT_DOUBLE_EQ(q.field(QStringLiteral("MAX(ORDEN)")).asFloat(), 200);
    EXPECT_EQ(q.field(QStringLiteral("COUNT OF *")).asInteger(), 2);

    q.bind(QStringLiteral("cat"), 7);  // no rows: MAX is empty and reads as 0
    q.open();
    EXPECT_TRUE(q.field(QStringLiteral("MAX OF ORDEN")).isNull());
    EXPECT_EQ(q.field(QStringLiteral("MAX OF ORDEN")).asInteger(), 0);
}

TEST(Query, ReadsColumnsWithTheirTableTypesAndWalksRows) {
    Catalogue c;
    Query q(*c.db,
            QStringLiteral("SELECT CVE_PRODUCTO, COSTO FROM CATRIAPROD ORDER BY COSTO DESC"));
    q.open();
    EXPECT_EQ(q.recordCount(), 4);
    QStringList costs;
    for (bool ok = q.first(); ok; ok = q.next())
        costs << q.field(QStringLiteral("costo")).asCurrency().toString();
    EXPECT_EQ(costs, QStringList({QStringLiteral("9.0000"), QStringLiteral("2.2500"),
                                  QStringLiteral("1.5000"), QStringLiteral("0.0001")}));
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.value(QStringLiteral("COSTO")), QVariant::fromValue(Currency::fromUnits(1)));
    EXPECT_THROW(q.field(QStringLiteral("NADA")), NotFoundError);
    EXPECT_THROW(q.field(QStringLiteral("COSTO")).setString(QStringLiteral("1")), Error);
}

TEST(Query, BindsEmptyTextsAsEmptyFieldsAndRefusesUnknownParameters) {
    Catalogue c;
    Query q(*c.db, QStringLiteral("SELECT count(*) AS N FROM CATRIAPROD WHERE CVE_PRODUCTO IS :p"));
    q.bind(QStringLiteral("p"), QStringLiteral("   "));
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("N")).asInteger(), 1);

    Query quote(*c.db,
                QStringLiteral("SELECT count(*) AS N FROM CATRIAPROD WHERE CVE_PRODUCTO = :p"));
    quote.bind(QStringLiteral("p"), QStringLiteral("A' OR '1'='1"));
    quote.open();
    EXPECT_EQ(quote.field(QStringLiteral("N")).asInteger(), 0);

    Query wrong(*c.db, QStringLiteral("SELECT 1 FROM CATRIAPROD WHERE CVE_CATEGORIA = :cat"));
    wrong.bind(QStringLiteral("categoria"), 1);
    try {
        wrong.open();
        FAIL();
    } catch (const NotFoundError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("categoria"))) << e.what();
    }
    Query bad(*c.db, QStringLiteral("SELECT FROM"));
    EXPECT_THROW(bad.open(), Error);
}

TEST(Query, ExecReportsTheRowsChanged) {
    Catalogue c;
    Query q(*c.db,
            QStringLiteral("UPDATE CATRIAPROD SET ORDEN = ORDEN + 1 WHERE CVE_CATEGORIA = ?"));
    q.bind(1, 2);
    EXPECT_EQ(q.exec(), 2);
    Query del(*c.db, QStringLiteral("DELETE FROM CATRIAPROD"));
    EXPECT_EQ(del.exec(), 4);
}
