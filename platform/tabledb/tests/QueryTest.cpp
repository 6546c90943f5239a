/*
 * Runs SQL through Query against a small table and checks what comes back. A test builds its own
 * database first, makes a Query from a text, binds parameters by number or by name, and then picks
 * one of three ways to run it: open() for rows to move through, forEachRow() for a single pass, or
 * exec() for statements that change data. Expected counts and totals come from the four rows
 * Catalogue inserts, so changing those rows changes the numbers in nearly all the tests. Errors
 * are expected as exceptions, most of them when the statement runs.
 */
#include "TestTables.h"

#include <gtest/gtest.h>

using namespace tabledb_test;

namespace {
// Two rows belong to category 1 and two to category 2. The costs use up to four decimals, so a
// loss of precision would show in the tests that read them back.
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
            // One statement serves all four rows. Parameters count from 1, and all of them are
            // bound again on each pass, so nothing is left over from the row before.
            insert.bind(1, r.category);
            insert.bind(2, QString::fromLatin1(r.product));
            insert.bind(3, r.order);
            // The cost goes from text to Currency without passing through a double. The result of
            // parse is dereferenced at once, so a cost added above must be a text it accepts.
            insert.bind(4, QVariant::fromValue(*Currency::parse(QString::fromLatin1(r.cost))));
            // EXPECT rather than ASSERT: a fatal assertion returns from its function, which
            // GoogleTest does not allow in a constructor.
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
    // Both spellings must find the same column. Category 1 has ORDEN 100 and 200, hence 200 and a
    // count of 2.
    EXPECT_DOUBLE_EQ(q.field(QStringLiteral("MAX OF ORDEN")).asFloat(), 200);
    EXPECT_DOUBLE_EQ(q.field(QStringLiteral("MAX(ORDEN)")).asFloat(), 200);
    EXPECT_EQ(q.field(QStringLiteral("COUNT OF *")).asInteger(), 2);

    // The name is accepted with or without its colon. An aggregate without GROUP BY gives one row
    // even when nothing matches, so there is still a row to read here.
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
    // next() returns false past the last row, which ends the loop. The column is asked for in
    // lower case to show that case does not matter.
    for (bool ok = q.first(); ok; ok = q.next())
        costs << q.field(QStringLiteral("costo")).asCurrency().toString();
    EXPECT_EQ(costs, QStringList({QStringLiteral("9.0000"), QStringLiteral("2.2500"),
                                  QStringLiteral("1.5000"), QStringLiteral("0.0001")}));
    EXPECT_TRUE(q.eof());
    // At eof the last row read is still the current one: its 0.0001 equals one Currency unit.
    EXPECT_EQ(q.value(QStringLiteral("COSTO")), QVariant::fromValue(Currency::fromUnits(1)));
    EXPECT_THROW(q.field(QStringLiteral("NADA")), NotFoundError);
    // Fields of a query result can be read but not set.
    EXPECT_THROW(q.field(QStringLiteral("COSTO")).setString(QStringLiteral("1")), Error);
}

TEST(Query, BindsEmptyTextsAsEmptyFieldsAndRefusesUnknownParameters) {
    Catalogue c;
    // IS, not =, because in SQL a comparison with NULL by = matches no row. Three blanks are
    // bound, and one row must match.
    Query q(*c.db, QStringLiteral("SELECT count(*) AS N FROM CATRIAPROD WHERE CVE_PRODUCTO IS :p"));
    q.bind(QStringLiteral("p"), QStringLiteral("   "));
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("N")).asInteger(), 1);

    Query quote(*c.db,
                QStringLiteral("SELECT count(*) AS N FROM CATRIAPROD WHERE CVE_PRODUCTO = :p"));
    // The bound value stays one text, quotes included, and matches no product. Pasted into the SQL
    // it would make the condition true for all four rows.
    quote.bind(QStringLiteral("p"), QStringLiteral("A' OR '1'='1"));
    quote.open();
    EXPECT_EQ(quote.field(QStringLiteral("N")).asInteger(), 0);

    Query wrong(*c.db, QStringLiteral("SELECT 1 FROM CATRIAPROD WHERE CVE_CATEGORIA = :cat"));
    // bind() accepts the wrong name here, outside the try; the error comes from open() and must
    // name the parameter.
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

TEST(Query, WalksRowsOneAtATimeAndClosesAfterwards) {
    Catalogue c;
    Query q(*c.db, QStringLiteral("SELECT CVE_PRODUCTO, COSTO FROM CATRIAPROD WHERE "
                                  "CVE_CATEGORIA = :cat ORDER BY CVE_PRODUCTO"));
    q.bind(QStringLiteral("cat"), 1);
    QStringList seen;
    // The callback gets no arguments: it reads the current row through q itself.
    q.forEachRow([&] {
        EXPECT_EQ(q.columnNames(),
                  QStringList({QStringLiteral("CVE_PRODUCTO"), QStringLiteral("COSTO")}));
        // Field numbers count from 0, unlike parameter numbers, so field(1) is COSTO.
        seen << q.field(QStringLiteral("CVE_PRODUCTO")).asString() + u'=' +
                    q.field(1).asCurrency().toString();
    });
    EXPECT_EQ(seen, QStringList({QStringLiteral("A=1.5000"), QStringLiteral("B=2.2500")}));
    EXPECT_FALSE(q.isOpen());

    // A failure inside stops the walk, and the statement is free for the next run.
    int calls = 0;
    // The exception thrown on the first row must leave forEachRow with its type unchanged, before
    // a second call.
    EXPECT_THROW(q.forEachRow([&] {
        ++calls;
        q.field(QStringLiteral("NADA"));
    }),
                 NotFoundError);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(q.isOpen());
    // The binding to category 1 outlives the failed walk, hence two rows again.
    q.open();
    EXPECT_EQ(q.recordCount(), 2);

    q.bind(QStringLiteral("cat"), 7);
    calls = 0;
    q.forEachRow([&] { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(Query, RunsAgainWithItsBindingsAfterItsSqlChangesOrTheTableIsRestructured) {
    Catalogue c;
    Query q(*c.db,
            QStringLiteral("SELECT COUNT(*) AS N FROM CATRIAPROD WHERE CVE_CATEGORIA = :cat"));
    // Category 1 comes back after category 3 has counted 0, so a result kept from an earlier run
    // would show.
    for (const auto& [category, expected] : {std::pair{1, 2}, {2, 2}, {3, 0}, {1, 2}}) {
        q.bind(QStringLiteral(":cat"), category);
        q.open();
        EXPECT_EQ(q.field(QStringLiteral("N")).asInteger(), expected) << category;
    }
    // The parameter keeps its name but is now compared with a text column, so a text replaces the
    // number bound before.
    q.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM CATRIAPROD WHERE CVE_PRODUCTO = :cat"));
    q.bind(QStringLiteral("cat"), QStringLiteral("C"));
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("N")).asInteger(), 1);

    // A restructure lets the database's statements go; the query prepares its own again.
    TableDef def = c.db->tableDef(QStringLiteral("CATRIAPROD"));
    // The new column is added to a copy of the present definition, so the existing columns and
    // their rows stay and product A is still counted once.
    def.fields << FieldDef{QStringLiteral("NOTA"), FieldType::String, 10};
    c.db->restructureTable(def);
    q.bind(QStringLiteral("cat"), QStringLiteral("A"));
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("N")).asInteger(), 1);
}

TEST(Query, ReadsStoredDatesAndTimesAsQtReadsThem) {
    Scratch s;
    TableDef def;
    def.name = QStringLiteral("TEXTOS");
    def.fields = {{QStringLiteral("N"), FieldType::Integer, 0},
                  {QStringLiteral("T"), FieldType::String, 40}};
    s.db->createTable(def);
    // Stored texts as this layer writes them and others a file may hold; each reads as
    // Qt's reading by format does.
    const char* const texts[] = {
        "2024-02-29 23:59:59.999", "0001-01-01 00:00:00.000",
        "9999-12-31 12:30:00.040", "2023-02-29 10:00:00.000",
        "2024-13-01 10:00:00.000", "2024-01-01 24:00:00.000",
        "2024-01-01 10:60:00.000", "2024-01-01 10:00:00",
        "2024-01-01 10:00",        "2024-01-01",
        " 2024-01-01 10:00:00.5 ", "2024-1-1 10:00:00.000",
        "2024-01-01T10:00:00.000", "0000-01-01 10:00:00.000",
        "abcd-ef-gh ij:kl:mn.opq",
    };
    Query insert(*s.db, QStringLiteral("INSERT INTO TEXTOS VALUES (?, ?)"));
    int n = 0;
    for (const char* t : texts) {
        insert.bind(1, ++n);
        insert.bind(2, QString::fromLatin1(t));
        insert.exec();
    }
    Query q(*s.db, QStringLiteral("SELECT T FROM TEXTOS ORDER BY N"));
    // T is a String column; the declared type makes the query read its texts as dates and times.
    q.declareType(QStringLiteral("T"), FieldType::DateTime);
    q.open();
    // ORDER BY N returns the rows in the order of the array, so one next() per pass keeps row and
    // text in step.
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const QString text = QString::fromLatin1(t).trimmed();
        const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        QTime time;
        // The formats go from longest to shortest until one fits: "10:00" fails the first two and
        // is read by "HH:mm". mid(11) skips the separator whatever it is, so a 'T' passes as well
        // as a blank.
        for (const char* format : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"})
            if (!time.isValid())
                time = QTime::fromString(text.mid(11).trimmed(), QString::fromLatin1(format));
        // Without a valid date the result is null: "2024-1-1 10:00:00.000" gives "2024-1-1 1" as
        // its first ten characters. A date alone means the start of that day. A time no format
        // accepts, such as 24:00:00.000, makes the whole value null rather than midnight.
        const QDateTime expected = !date.isValid()     ? QDateTime()
                                   : text.size() <= 10 ? date.startOfDay()
                                   : time.isValid()    ? QDateTime(date, time)
                                                       : QDateTime();
        EXPECT_EQ(q.field(0).asDateTime(), expected);
        q.next();
    }
}

TEST(Query, AConnectionRestrictedToReadingAsksTheFilterForEveryColumnWhateverItsName) {
    Catalogue c;
    // The view and the table must be made before the restriction, which refuses writes.
    Query(*c.db, QStringLiteral("CREATE VIEW RENOMBRADA AS SELECT COSTO AS PRECIO FROM CATRIAPROD"))
        .exec();
    Query(*c.db, QStringLiteral("CREATE TABLE SECRETA (X INTEGER)")).exec();
    c.db->restrictToReading([](const QString& tabla, const QString& columna) {
        // COSTO is matched by column name in whatever table, SECRETA by table name whatever the
        // column.
        if (columna.compare(QLatin1String("COSTO"), Qt::CaseInsensitive) == 0)
            return Database::ColumnAccess::ReadAsEmpty;
        if (tabla.compare(QLatin1String("SECRETA"), Qt::CaseInsensitive) == 0)
            return Database::ColumnAccess::Refuse;
        return Database::ColumnAccess::Read;
    });
    // Hidden under any name: directly, through a view, a renaming CTE or a UNION.
    for (const char* sql :
         {"SELECT COSTO FROM CATRIAPROD", "SELECT PRECIO FROM RENOMBRADA",
          "WITH t(a, b, c, d) AS (SELECT * FROM CATRIAPROD) SELECT d FROM t",
          "SELECT 1, 2, 3, 4 UNION ALL SELECT * FROM CATRIAPROD ORDER BY 1 DESC"}) {
        SCOPED_TRACE(sql);
        Query q(*c.db, QString::fromLatin1(sql));
        q.open();
        // Without a row, the null check below would prove nothing. In the UNION, ORDER BY 1 DESC
        // puts a row of category 2 ahead of the literal row 1, 2, 3, 4, whose last column is not
        // hidden.
        ASSERT_FALSE(q.eof());
        // In all four statements the hidden cost is the last column: COSTO is the fourth of
        // CATRIAPROD, so SELECT * has it at index 3.
        const int ultima = static_cast<int>(q.columnNames().size()) - 1;
        EXPECT_TRUE(q.field(ultima).isNull());
    }
    Query permitida(*c.db, QStringLiteral("SELECT COUNT(*) FROM CATRIAPROD"));
    permitida.open();
    // Counting rows is allowed although the table has a hidden column.
    EXPECT_EQ(permitida.field(0).asInteger(), 4);
    // Refused columns, writes, attachments and pragmas that set anything.
    for (const char* sql :
         {"SELECT X FROM SECRETA", "DELETE FROM CATRIAPROD", "ATTACH DATABASE ':memory:' AS otra",
          "PRAGMA query_only = OFF", "SELECT load_extension('x')"}) {
        SCOPED_TRACE(sql);
        // The query is built inside the block, so an error from the constructor counts as well as
        // one from exec().
        EXPECT_THROW(
            {
                Query q(*c.db, QString::fromLatin1(sql));
                q.exec();
            },
            Error);
    }
    // The restriction must still let the database read its own table definitions.
    EXPECT_EQ(c.db->tableDef(QStringLiteral("CATRIAPROD")).fields.size(), 4);
}

TEST(Query, RefusesATextThatHoldsANulOrNoStatement) {
    Catalogue c;
    // SQLite reads up to a NUL and prepares a text without a statement to nothing: a NUL
    // first (with a SELECT after it, as a report file can hold), a comment, a lone ';'.
    const QString texts[] = {
        QString::fromLatin1("\0SELECT * FROM CATRIAPROD", 25),
        QString::fromLatin1("SELECT * FROM CATRIAPROD\0; DROP TABLE CATRIAPROD", 48),
        QStringLiteral("-- solo un comentario"), QStringLiteral(";")};
    // The lengths above are given outright because fromLatin1 would otherwise stop at the NUL: 1 +
    // 24 characters make 25, and 24 + 1 + 23 make 48. A changed text needs its length counted
    // again.
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_THROW(Query(*c.db, text).open(), Error);
        EXPECT_THROW(Query(*c.db, text).forEachRow([] {}), Error);
        EXPECT_THROW(Query(*c.db, text).exec(), Error);
        EXPECT_THROW(Query(*c.db, text).open(), Error);  // asked again: nothing was kept
    }
    // All four rows still there shows that no part of the refused texts ran, the DROP TABLE after
    // the NUL included.
    Query count(*c.db, QStringLiteral("SELECT count(*) AS N FROM CATRIAPROD"));
    count.open();
    EXPECT_EQ(count.field(QStringLiteral("N")).asInteger(), 4);
}
