/*
 * Exercises a cursor-style table layer with GoogleTest: moving through indexes, key searches,
 * ranges and filters, field conversion, editing, transactions and cached updates. Each test builds
 * its own scratch database, adds rows, moves a Table cursor and checks the fields, state flags and
 * counts it reports. Writes follow one order: append() or edit(), then the field setters, then
 * post() or cancel(). Results are often read back through a Query or a second Table, so that
 * stored data is checked and not just the cursor's own view. The last tests open a second Session
 * and Database on the same folder to play another station working on the same rows.
 */
#include "TestTables.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tabledb_test;

namespace {

// A scratch database with one open, empty PRODUCTOS table. The base is built first, so db is ready
// in the constructor body, and table, a member of the derived struct, is destroyed before the
// database it refers to.
struct Products : Scratch {
    std::unique_ptr<Table> table;
    Products() {
        db->createTable(productTable());
        table = std::make_unique<Table>(*db, QStringLiteral("PRODUCTOS"));
        table->open();
    }
};

// Builds the expected result of a walk. The items are decoded as UTF-8, so descriptions with
// accents can be listed as well as plain keys.
QStringList list(std::initializer_list<const char*> items) {
    QStringList l;
    for (const char* i : items)
        l << QString::fromUtf8(i);
    return l;
}

}  // namespace

TEST(Table, NavigatesThePrimaryIndexInOrderBothWays) {
    Products p;
    Table& t = *p.table;
    // An empty table is at both ends at once, and first() reports by its result that there is no
    // row to stand on.
    EXPECT_TRUE(t.eof() && t.bof());
    EXPECT_FALSE(t.first());
    // The keys go in out of order, so a walk in order of insertion would give C, A, E, B, D and
    // fail.
    for (const char* key : {"C", "A", "E", "B", "D"})
        addProduct(t, QString::fromLatin1(key), QStringLiteral("x"));
    EXPECT_EQ(walk(t, QStringLiteral("CVE_PRODUCTO")), list({"A", "B", "C", "D", "E"}));
    EXPECT_EQ(walkBackwards(t, QStringLiteral("CVE_PRODUCTO")), list({"E", "D", "C", "B", "A"}));
    EXPECT_EQ(t.recordCount(), 5);

    ASSERT_TRUE(t.first());
    // bof() is already true on the first row, without a failed prior() before it; eof() works the
    // same way on the last row below. A refused move leaves the cursor where it was, so the key
    // still reads A here and E at the other end.
    EXPECT_TRUE(t.bof());
    EXPECT_FALSE(t.eof());
    EXPECT_FALSE(t.prior());
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.field(QStringLiteral("CVE_PRODUCTO")).asString(), QStringLiteral("A"));
    ASSERT_TRUE(t.last());
    EXPECT_TRUE(t.eof());
    EXPECT_FALSE(t.next());
    EXPECT_EQ(t.field(QStringLiteral("CVE_PRODUCTO")).asString(), QStringLiteral("E"));
}

TEST(Table, NavigatesSecondaryIndexesDescendingAndCaseInsensitiveWithEmptyKeys) {
    Products p;
    Table& t = *p.table;
    // The rows are chosen for their ties: 2 and 5 share the price 7.5, 4 and 8 have no price, 3
    // and 8 have no description, and 2 and 7 differ only in the case of the accented letter.
    struct Row {
        const char* key;
        const char* descrip;
        const char* price;
    } rows[] = {{"1", "ñandú", "5"}, {"2", "Ábaco", "7.5"}, {"3", "", "1"},
                {"4", "zeta", ""},   {"5", "abaco", "7.5"}, {"6", "Ñu", "3"},
                {"7", "ábaco", "2"}, {"8", "", ""}};
    for (const auto& r : rows)
        addProduct(t, QString::fromLatin1(r.key), QString::fromUtf8(r.descrip),
                   QString::fromLatin1(r.price));

    // Descending on price, rows with equal keys in the order they were added, empty last.
    t.setIndexName(QStringLiteral("POR_PRECIO"));
    EXPECT_EQ(walk(t, QStringLiteral("CVE_PRODUCTO")),
              list({"2", "5", "1", "6", "7", "3", "4", "8"}));
    // Walking backwards must be the exact mirror, ties included: 5 comes before 2 here because 2
    // came before 5 above. A backward walk that kept the order of insertion within equal keys
    // would fail.
    EXPECT_EQ(walkBackwards(t, QStringLiteral("CVE_PRODUCTO")),
              list({"8", "4", "3", "7", "6", "1", "5", "2"}));

    // Case folded, accents kept: á and Á sort together, apart from a; ñ beside Ñ.
    t.setIndexName(QStringLiteral("POR_DESCRIP"));
    // Empty descriptions come first on this ascending index, 3 before 8 as added. Then come abaco
    // (5) and zeta (4), and only after z the accented letters: Ábaco (2), ábaco (7), ñandú (1) and
    // Ñu (6).
    EXPECT_EQ(walk(t, QStringLiteral("CVE_PRODUCTO")),
              list({"3", "8", "5", "4", "2", "7", "1", "6"}));
    EXPECT_EQ(walkBackwards(t, QStringLiteral("CVE_PRODUCTO")),
              list({"6", "1", "7", "2", "4", "5", "8", "3"}));
    EXPECT_EQ(t.indexFields(), QStringList{QStringLiteral("DESCRIP")});
}

TEST(Table, FindsKeysOnPrimaryAndSecondaryIndexes) {
    Products p;
    Table& t = *p.table;
    for (const char* key : {"A1", "B2", "C3"})
        addProduct(t, QString::fromLatin1(key), QStringLiteral("d") + QString::fromLatin1(key));
    addProduct(t, QStringLiteral("D4"), QStringLiteral("ÁRBOL"));

    EXPECT_TRUE(t.findKey({QStringLiteral("B2")}));
    EXPECT_EQ(t.field(QStringLiteral("DESCRIP")).asString(), QStringLiteral("dB2"));
    EXPECT_FALSE(t.findKey({QStringLiteral("b2")}));  // the primary index is case-sensitive
    EXPECT_EQ(t.field(QStringLiteral("CVE_PRODUCTO")).asString(), QStringLiteral("B2"));  // kept

    // findNearest() stops at the first key not below the one asked for: B gives B2. With Z no such
    // key exists, so the cursor rests on the last row, D4, with eof() set.
    t.findNearest({QStringLiteral("B")});
    EXPECT_EQ(t.field(QStringLiteral("CVE_PRODUCTO")).asString(), QStringLiteral("B2"));
    t.findNearest({QStringLiteral("Z")});
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.field(QStringLiteral("CVE_PRODUCTO")).asString(), QStringLiteral("D4"));

    // From here findKey() compares with DESCRIP instead of the primary key, because the search
    // values belong to the active index. This index folds case, so árbol finds ÁRBOL and DC3 finds
    // dC3.
    t.setIndexName(QStringLiteral("POR_DESCRIP"));
    EXPECT_TRUE(t.findKey({QStringLiteral("árbol")}));
    EXPECT_EQ(t.field(QStringLiteral("CVE_PRODUCTO")).asString(), QStringLiteral("D4"));
    EXPECT_FALSE(t.findKey({QStringLiteral("arbol")}));  // á is not a
    EXPECT_TRUE(t.findKey({QStringLiteral("DC3")}));
    EXPECT_EQ(t.field(QStringLiteral("CVE_PRODUCTO")).asString(), QStringLiteral("C3"));
}

TEST(Table, TrailingBlanksAreIgnoredInEveryComparisonAndLeadingOnesKept) {
    Products p;
    Table& t = *p.table;
    // The stored key loses its trailing blanks and reads back as AB, while the leading blank of
    // the second row makes it a different key. Both rows can therefore exist under a unique
    // primary key.
    addProduct(t, QStringLiteral("AB   "), QStringLiteral("uno"));
    addProduct(t, QStringLiteral(" AB"), QStringLiteral("dos"));

    ASSERT_TRUE(t.findKey({QStringLiteral("AB")}));
    EXPECT_EQ(t.field(QStringLiteral("CVE_PRODUCTO")).asString(), QStringLiteral("AB"));
    EXPECT_TRUE(t.findKey({QStringLiteral("AB      ")}));
    EXPECT_EQ(t.field(QStringLiteral("DESCRIP")).asString(), QStringLiteral("uno"));
    // Only the blank at the end is dropped, so this looks for the key with the leading blank and
    // must reach the row dos, not uno.
    EXPECT_TRUE(t.findKey({QStringLiteral(" AB ")}));
    EXPECT_EQ(t.field(QStringLiteral("DESCRIP")).asString(), QStringLiteral("dos"));
    EXPECT_TRUE(t.locate(QStringLiteral("DESCRIP"), {QStringLiteral("uno  ")}));

    t.setFilter(Condition::equal(QStringLiteral("CVE_PRODUCTO"), QStringLiteral("AB  ")));
    EXPECT_EQ(t.recordCount(), 1);
    t.clearFilter();

    // The same rule has to hold for values bound to a query, which do not pass through a table's
    // index search.
    Query q(*p.db, QStringLiteral("SELECT DESCRIP FROM PRODUCTOS WHERE CVE_PRODUCTO = :k"));
    q.bind(QStringLiteral("k"), QStringLiteral("AB    "));
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    // A raw literal with blanks compares equal too: the column's collation ignores them.
    Query raw(*p.db, QStringLiteral("SELECT count(*) FROM PRODUCTOS WHERE CVE_PRODUCTO = 'AB   '"));
    raw.open();
    EXPECT_EQ(raw.field(0).asInteger(), 1);

    // A duplicate that differs only in trailing blanks is the same key.
    t.append();
    // The violation shows up in post(), not when the field is set, since the key is only compared
    // with other rows when the row is written.
    t.field(QStringLiteral("CVE_PRODUCTO")).setString(QStringLiteral("AB "));
    try {
        t.post();
        FAIL() << "a duplicate key was posted";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::KeyViolation);
    }
    // A failed post() keeps the row in Insert state so that the caller can correct it. The
    // cancel() that follows is what drops it.
    EXPECT_EQ(t.state(), TableState::Insert);
    t.cancel();
}

TEST(Table, TextsAreCutToTheirSizeInCharacters) {
    Products p;
    Table& t = *p.table;
    t.append();
    t.field(QStringLiteral("CVE_PRODUCTO")).setString(QStringLiteral("K"));
    // Each ñ takes two bytes in UTF-8, so a limit counted in bytes would cut the text well before
    // EXTRA. Counted in characters, just those five letters are lost, and post() succeeds without
    // an error.
    t.field(QStringLiteral("DESCRIP")).setString(QStringLiteral("ñañañañañañañañañañaEXTRA"));
    t.post();
    ASSERT_TRUE(t.findKey({QStringLiteral("K")}));
    EXPECT_EQ(t.field(QStringLiteral("DESCRIP")).asString(),
              QStringLiteral("ñañañañañañañañañaña"));
    // An empty text is an empty field.
    t.edit();
    t.field(QStringLiteral("DESCRIP")).setString(QStringLiteral("   "));
    t.post();
    EXPECT_TRUE(t.field(QStringLiteral("DESCRIP")).isNull());
    // A comparison with a null string finds the field that was emptied by writing blanks, where a
    // plain SQL comparison with NULL would match no row.
    t.setFilter(Condition::equal(QStringLiteral("DESCRIP"), QString()));
    EXPECT_EQ(t.recordCount(), 1);
}

TEST(Table, CurrencyIsExactAtFourDecimals) {
    Products p;
    Table& t = *p.table;
    // 0.1 and 0.2 have no exact binary form, 1234567.8901 uses all four decimals beside a large
    // whole part, and -0.0001 is the smallest negative step. Summed as doubles they could drift.
    const char* prices[] = {"0.1", "0.2", "1234567.8901", "-0.0001"};
    int n = 0;
    for (const char* price : prices)
        addProduct(t, QStringLiteral("P%1").arg(++n), QStringLiteral("x"),
                   QString::fromLatin1(price));
    t.append();
    t.field(QStringLiteral("CVE_PRODUCTO")).setString(QStringLiteral("P5"));
    // This is what 0.1 + 0.2 gives in doubles. It is rounded to four decimals on the way in, so
    // 3000 units are stored and the tail is gone.
    t.field(QStringLiteral("PRECIO")).setFloat(0.30000000000000004);
    t.post();
    t.append();
    t.field(QStringLiteral("CVE_PRODUCTO")).setString(QStringLiteral("P6"));
    // A unit is one ten-thousandth, so 123456789 units are 12345.6789.
    t.field(QStringLiteral("PRECIO")).setCurrency(Currency::fromUnits(123456789));
    t.post();

    Currency total;
    // first() and next() both return false when there is no row to move to, so the loop adds each
    // row once and would also be right on an empty table.
    for (bool ok = t.first(); ok; ok = t.next())
        total += t.field(QStringLiteral("PRECIO")).asCurrency();
    // 0.1 + 0.2 + 1234567.8901 - 0.0001 gives 1234568.19; adding 0.3 and 12345.6789 gives
    // 1246914.1689 exactly.
    EXPECT_EQ(total.toString(), QStringLiteral("1246914.1689"));
    ASSERT_TRUE(t.findKey({QStringLiteral("P5")}));
    EXPECT_EQ(t.field(QStringLiteral("PRECIO")).asCurrency(), Currency::fromUnits(3000));
    EXPECT_DOUBLE_EQ(t.field(QStringLiteral("PRECIO")).asFloat(), 0.3);

    Query q(*p.db, QStringLiteral("SELECT SUM(PRECIO) FROM PRODUCTOS WHERE PRECIO > :minimo"));
    // The limit of 0.15 leaves out 0.1 and -0.0001, so the sum is 0.0999 lower than the total
    // above: 1246914.0690. The parameter is bound as a Currency, so it has to compare correctly
    // with the stored prices.
    q.bind(QStringLiteral("minimo"), QVariant::fromValue(*Currency::parse(QStringLiteral("0.15"))));
    // The SQL gives the sum no alias; the column is reached by the name SUM OF PRECIO. Its type is
    // declared before open() so that the sum is read as a Currency.
    q.declareType(QStringLiteral("SUM OF PRECIO"), FieldType::Currency);
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("SUM OF PRECIO")).asCurrency().toString(),
              QStringLiteral("1246914.0690"));
}

TEST(Table, ValuesOfTheWrongTypeAreRefusedNamingTheField) {
    Products p;
    Table& t = *p.table;
    t.append();
    // Each value is close to something valid: a number in words, a comma as the decimal sign, a
    // word for a boolean, a date in day/month/year order, and a number given to a date field.
    struct Case {
        const char* field;
        QVariant value;
    } cases[] = {{"PRECIO", QStringLiteral("doce")},
                 {"EXISTENCIA", QStringLiteral("1,5")},
                 {"SUSPENDIDO", QStringLiteral("quizá")},
                 {"ALTA", QStringLiteral("31/12/2020")},
                 {"ALTA", QVariant(3.5)}};
    for (const auto& c : cases) {
        try {
            t.field(QString::fromLatin1(c.field)).setValue(c.value);
            ADD_FAILURE() << c.field << " took " << c.value.toString().toStdString();
        } catch (const ValueError& e) {
            // The message must hold the field's name, so a user with many fields on screen can
            // tell which one was refused. An exception of another type is not caught here and
            // fails the test.
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.field))) << e.what();
        }
    }
    // Ends the insert begun by append(), so that the write below meets a table that is not being
    // edited.
    t.cancel();
    EXPECT_THROW(t.field(QStringLiteral("DESCRIP")).setString(QStringLiteral("x")),
                 Error);  // not editing
}

TEST(Table, FieldsReadAndWriteTheirStoredForms) {
    Products p;
    Table& t = *p.table;
    t.append();
    t.field(QStringLiteral("CVE_PRODUCTO")).setString(QStringLiteral("K"));
    // The number is given as text with a point and is converted by the field; compare 1,5, which
    // the same field refuses in the test above.
    t.field(QStringLiteral("EXISTENCIA")).setValue(QStringLiteral("2.5"));
    t.field(QStringLiteral("SUSPENDIDO")).setBoolean(true);
    t.field(QStringLiteral("ALTA")).setDate(QDate(2024, 2, 29));
    t.field(QStringLiteral("NOTAS")).setString(QStringLiteral("  libre  "));
    t.post();

    Query q(*p.db, QStringLiteral("SELECT ALTA, SUSPENDIDO, NOTAS, PRECIO FROM PRODUCTOS"));
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("ALTA")).asString(), QStringLiteral("2024-02-29"));
    EXPECT_EQ(q.field(QStringLiteral("ALTA")).asDate(), QDate(2024, 2, 29));
    EXPECT_TRUE(q.field(QStringLiteral("SUSPENDIDO")).asBoolean());
    EXPECT_EQ(q.field(QStringLiteral("NOTAS")).asString(),
              QStringLiteral("  libre  "));  // memo as given
    // PRECIO was never set, so it is stored as null. Read as a Currency it still gives zero, which
    // means callers who must tell empty from zero need isNull().
    EXPECT_TRUE(q.field(QStringLiteral("PRECIO")).isNull());
    EXPECT_EQ(q.field(QStringLiteral("PRECIO")).asCurrency(), Currency());

    ASSERT_TRUE(t.first());
    EXPECT_DOUBLE_EQ(t.field(QStringLiteral("EXISTENCIA")).asFloat(), 2.5);
    EXPECT_EQ(t.field(QStringLiteral("EXISTENCIA")).asInteger(), 2);  // rounds half to even
    EXPECT_EQ(t.value(QStringLiteral("ALTA")), QVariant(QDate(2024, 2, 29)));
}

TEST(Table, DatesAndTimesAreStoredInTheirFixedTexts) {
    Scratch s;
    // The definition names no key or index, so the table is read in the order its rows were added.
    // N numbers the rows for the ORDER BY of the query further down.
    TableDef def;
    def.name = QStringLiteral("FECHAS");
    def.fields = {{QStringLiteral("N"), FieldType::Integer, 0},
                  {QStringLiteral("F"), FieldType::Date, 0},
                  {QStringLiteral("H"), FieldType::Time, 0},
                  {QStringLiteral("FH"), FieldType::DateTime, 0}};
    s.db->createTable(def);
    Table t(*s.db, QStringLiteral("FECHAS"));
    t.open();

    // The extremes check the zero padding: year 1 becomes 0001, and 9 milliseconds become .009.
    // With every part at a fixed width, the texts sort in the same order as the moments they stand
    // for.
    struct Case {
        QDate date;
        QTime time;
        const char* dateText;
        const char* timeText;
    };
    const Case cases[] = {
        {QDate(2024, 2, 29), QTime(23, 59, 59, 999), "2024-02-29", "23:59:59.999"},
        {QDate(1, 1, 1), QTime(0, 0), "0001-01-01", "00:00:00.000"},
        {QDate(999, 12, 31), QTime(7, 5, 3, 9), "0999-12-31", "07:05:03.009"},
        {QDate(9999, 12, 31), QTime(12, 30, 0, 40), "9999-12-31", "12:30:00.040"},
    };
    int n = 0;
    for (const Case& c : cases) {
        t.append();
        t.field(QStringLiteral("N")).setInteger(++n);
        t.field(QStringLiteral("F")).setDate(c.date);
        t.field(QStringLiteral("H")).setValue(c.time);
        t.field(QStringLiteral("FH")).setDateTime(QDateTime(c.date, c.time));
        t.post();
    }
    t.append();  // blanks stay empty
    t.field(QStringLiteral("N")).setInteger(++n);
    t.field(QStringLiteral("F")).setDate(QDate());
    t.field(QStringLiteral("FH")).setDateTime(QDateTime());
    t.post();

    Query q(*s.db, QStringLiteral("SELECT F, H, FH FROM FECHAS ORDER BY N"));
    q.open();
    // The query gives the rows in the order of cases. The next() of the last pass moves on to the
    // fifth row, the blank one, and the check after the loop relies on that.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dateText);
        EXPECT_EQ(q.field(0).asString(), QString::fromLatin1(c.dateText));
        EXPECT_EQ(q.field(1).asString(), QString::fromLatin1(c.timeText));
        EXPECT_EQ(q.field(2).asString(),
                  QString::fromLatin1(c.dateText) + u' ' + QString::fromLatin1(c.timeText));
        q.next();
    }
    EXPECT_TRUE(q.field(0).isNull() && q.field(1).isNull() && q.field(2).isNull());

    // A moment given in UTC is stored as the local time it stands for.
    const QDateTime utc(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
    ASSERT_TRUE(t.last());  // the blank row
    t.edit();
    t.field(QStringLiteral("FH")).setDateTime(utc);
    t.post();
    // QDateTime compares moments and not clock readings, so this check alone would not show which
    // form was stored. The query below does, by comparing the stored value with the bound local
    // time.
    EXPECT_EQ(t.field(QStringLiteral("FH")).asDateTime(), utc.toLocalTime());
    Query bound(*s.db, QStringLiteral("SELECT count(*) AS C FROM FECHAS WHERE FH = :fh"));
    bound.bind(QStringLiteral("fh"), utc.toLocalTime());
    bound.open();
    EXPECT_EQ(bound.field(QStringLiteral("C")).asInteger(), 1);
}

TEST(Table, RangesAndFiltersNarrowMovesSearchesAndCounts) {
    Products p;
    Table& t = *p.table;
    int n = 0;
    for (const char* d : {"pera", "Manzana", "mango", "uva", "MANZANA", "melón"}) {
        ++n;
        addProduct(t, QStringLiteral("K%1").arg(n), QString::fromUtf8(d), QString::number(n));
    }

    t.setIndexName(QStringLiteral("POR_DESCRIP"));
    // With the same key at both ends the range becomes an equality on the index. Case is folded,
    // so it takes in Manzana (K2) and MANZANA (K5).
    t.setRange({QStringLiteral("manzana")}, {QStringLiteral("manzana")});
    EXPECT_EQ(walk(t, QStringLiteral("CVE_PRODUCTO")), list({"K2", "K5"}));
    EXPECT_EQ(t.recordCount(), 2);
    // pera exists as K1 but lies outside the range, so the search must not reach it.
    EXPECT_FALSE(t.findKey({QStringLiteral("pera")}));

    // Both ends are included. Manzana falls between them because mang comes before manz, and man
    // before mel.
    t.setRange({QStringLiteral("mango")}, {QStringLiteral("melón")});
    EXPECT_EQ(walk(t, QStringLiteral("DESCRIP")),
              QStringList({QStringLiteral("mango"), QStringLiteral("Manzana"),
                           QStringLiteral("MANZANA"), QStringLiteral("melón")}));
    t.cancelRange();
    EXPECT_EQ(t.recordCount(), 6);

    // A key with a quote is a value, not SQL.
    addProduct(t, QStringLiteral("O'X"), QStringLiteral("raro"));
    // The prices run from 1 to 6, so K3 to K6 pass and K1 and K2 do not. O'X is shut out by its
    // key, whatever its price.
    t.setFilter(Condition::notEqual(QStringLiteral("CVE_PRODUCTO"), QStringLiteral("O'X")) &&
                Condition::greater(QStringLiteral("PRECIO"), 2));
    EXPECT_EQ(t.recordCount(), 4);
    // A filter compares case by default even while the active index folds it, so only K5 matches.
    // The option below adds K2.
    t.setFilter(Condition::equal(QStringLiteral("DESCRIP"), QStringLiteral("MANZANA")));
    EXPECT_EQ(t.recordCount(), 1);
    t.setFilter(Condition::equal(QStringLiteral("DESCRIP"), QStringLiteral("MANZANA")),
                FilterOptions{true});
    EXPECT_EQ(t.recordCount(), 2);
    // An unknown field is refused when the filter is set, not later when rows are first read
    // through it.
    EXPECT_THROW(t.setFilter(Condition::equal(QStringLiteral("NO_EXISTE"), 1)), NotFoundError);
}

TEST(Table, LocatesWithTheCaseInsensitiveAndPartialOptions) {
    Products p;
    Table& t = *p.table;
    addProduct(t, QStringLiteral("1"), QStringLiteral("Ñandú azul"));
    addProduct(t, QStringLiteral("2"), QStringLiteral("nandu"));

    EXPECT_FALSE(t.locate(QStringLiteral("DESCRIP"), {QStringLiteral("ñandú azul")}));
    // The two flags are case-insensitive and partial, in that order.
    EXPECT_TRUE(t.locate(QStringLiteral("DESCRIP"), {QStringLiteral("ñandú azul")}, {true, false}));
    EXPECT_EQ(t.field(QStringLiteral("CVE_PRODUCTO")).asString(), QStringLiteral("1"));
    // The text matches the start of nandu but not of Ñandú, because folding case does not make ñ
    // equal to n.
    EXPECT_TRUE(t.locate(QStringLiteral("DESCRIP"), {QStringLiteral("NAN")}, {true, true}));
    EXPECT_EQ(t.field(QStringLiteral("CVE_PRODUCTO")).asString(), QStringLiteral("2"));
    // Several fields are separated by semicolons and take their values in the same order. Partial
    // matching lets Ñandú match the start of Ñandú azul, here with case respected.
    EXPECT_TRUE(t.locate(QStringLiteral("CVE_PRODUCTO;DESCRIP"),
                         {QStringLiteral("1"), QStringLiteral("Ñandú")}, {false, true}));
    EXPECT_EQ(t.field(QStringLiteral("CVE_PRODUCTO")).asString(), QStringLiteral("1"));
}

TEST(Table, EditingPostsCancelsAndDeletes) {
    Products p;
    Table& t = *p.table;
    for (const char* key : {"A", "B", "C"})
        addProduct(t, QString::fromLatin1(key), QStringLiteral("viejo"));

    ASSERT_TRUE(t.findKey({QStringLiteral("B")}));
    t.edit();
    t.field(QStringLiteral("DESCRIP")).setString(QStringLiteral("cambiado"));
    t.cancel();
    EXPECT_EQ(t.field(QStringLiteral("DESCRIP")).asString(), QStringLiteral("viejo"));
    t.edit();
    t.field(QStringLiteral("DESCRIP")).setString(QStringLiteral("nuevo"));
    t.next();  // moving posts a changed row
    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_EQ(t.field(QStringLiteral("CVE_PRODUCTO")).asString(), QStringLiteral("C"));
    ASSERT_TRUE(t.findKey({QStringLiteral("B")}));
    EXPECT_EQ(t.field(QStringLiteral("DESCRIP")).asString(), QStringLiteral("nuevo"));

    t.deleteRecord();  // moves to the row after it
    EXPECT_EQ(t.field(QStringLiteral("CVE_PRODUCTO")).asString(), QStringLiteral("C"));
    // With no row after C, the cursor falls back to A, which is now both the first and the last
    // row, hence eof().
    t.deleteRecord();  // the last row: moves back
    EXPECT_EQ(t.field(QStringLiteral("CVE_PRODUCTO")).asString(), QStringLiteral("A"));
    EXPECT_TRUE(t.eof());
    t.deleteRecord();
    EXPECT_TRUE(t.eof() && t.bof());
    EXPECT_TRUE(t.isEmpty());

    // Edit on an empty table starts a new row, as the engine's edit did.
    t.edit();
    EXPECT_EQ(t.state(), TableState::Insert);
    t.field(QStringLiteral("CVE_PRODUCTO")).setString(QStringLiteral("Z"));
    t.post();
    EXPECT_EQ(t.recordCount(), 1);
}

TEST(Table, AFailedMultiTableChangeIsRolledBackWhole) {
    Scratch s;
    s.db->createTables(
        {productTable(QStringLiteral("PRODUCTOS")), productTable(QStringLiteral("BPRODUCTOS"))});
    Table products(*s.db, QStringLiteral("PRODUCTOS"));
    Table log(*s.db, QStringLiteral("BPRODUCTOS"));
    products.open();
    log.open();
    addProduct(log, QStringLiteral("DUP"), QStringLiteral("ya estaba"));

    try {
        Transaction transaction(*s.db);
        addProduct(products, QStringLiteral("NUEVO"), QStringLiteral("x"));
        addProduct(log, QStringLiteral("OTRO"), QStringLiteral("x"));
        // The exception leaves the block before commit(), and the destructor of the transaction
        // rolls back. NUEVO and OTRO had already been posted without error and must go too.
        addProduct(log, QStringLiteral("DUP"), QStringLiteral("x"));  // key violation
        transaction.commit();
        FAIL() << "the duplicate was posted";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::KeyViolation);
    }
    // The rollback undoes what was written, but the cursor is still in the insert that failed. It
    // has to be cancelled before the table is walked, as moving would try to post the row again.
    log.cancel();
    EXPECT_TRUE(products.isEmpty());
    EXPECT_EQ(walk(log, QStringLiteral("CVE_PRODUCTO")), QStringList{QStringLiteral("DUP")});

    {
        Transaction transaction(*s.db);
        addProduct(products, QStringLiteral("NUEVO"), QStringLiteral("x"));
        {
            Transaction inner(*s.db);
            addProduct(log, QStringLiteral("OTRO"), QStringLiteral("x"));
        }  // the inner one rolls back alone
        // Only NUEVO is kept. OTRO was written under the inner transaction, which ended without
        // commit(), so log still has just DUP.
        transaction.commit();
    }
    EXPECT_EQ(products.recordCount(), 1);
    EXPECT_EQ(log.recordCount(), 1);
}

TEST(Table, CachedUpdatesStayPrivateUntilAppliedTogether) {
    Scratch s;
    s.db->createTables(
        {productTable(QStringLiteral("PRODUCTOS")), productTable(QStringLiteral("BPRODUCTOS"))});
    Table products(*s.db, QStringLiteral("PRODUCTOS"));
    Table log(*s.db, QStringLiteral("BPRODUCTOS"));
    Table reader(*s.db, QStringLiteral("PRODUCTOS"));
    products.open();
    log.open();
    reader.open();
    for (const char* key : {"A", "B", "C"})
        addProduct(products, QString::fromLatin1(key), QStringLiteral("viejo"));

    // From here on, posts and deletes on these two tables are held back until applyUpdates(). Each
    // Table turns this on for itself.
    products.beginCachedUpdates();
    log.beginCachedUpdates();
    ASSERT_TRUE(products.findKey({QStringLiteral("B")}));
    products.edit();
    products.field(QStringLiteral("DESCRIP")).setString(QStringLiteral("nuevo"));
    products.post();
    ASSERT_TRUE(products.findKey({QStringLiteral("A")}));
    products.deleteRecord();
    addProduct(products, QStringLiteral("D"), QStringLiteral("agregado"));
    addProduct(log, QStringLiteral("B"), QStringLiteral("*"));

    EXPECT_EQ(walk(products, QStringLiteral("CVE_PRODUCTO")), list({"B", "C", "D"}));
    // The reader shares the same Database object, so the pending changes are private to the Table
    // that made them and not to its connection.
    EXPECT_EQ(walk(reader, QStringLiteral("CVE_PRODUCTO")), list({"A", "B", "C"}));
    EXPECT_TRUE(log.hasPendingUpdates());

    // Applied inside a transaction that rolls back: still pending, nothing written.
    {
        Transaction transaction(*s.db);
        s.db->applyUpdates({&products, &log});
    }
    // A successful apply ends the cached mode, as checked further down. That it is still on here
    // shows that the rollback also took back the end of the mode, so the same changes can be
    // applied again.
    EXPECT_TRUE(products.cachedUpdates());
    reader.refresh();
    EXPECT_EQ(walk(reader, QStringLiteral("CVE_PRODUCTO")), list({"A", "B", "C"}));

    s.db->applyUpdates({&products, &log});
    EXPECT_FALSE(products.cachedUpdates());
    // The rows are B, C and D by key: B changed, C untouched, D added, and A deleted.
    EXPECT_EQ(walk(reader, QStringLiteral("DESCRIP")), list({"nuevo", "viejo", "agregado"}));
    Table logReader(*s.db, QStringLiteral("BPRODUCTOS"));
    logReader.open();
    EXPECT_EQ(logReader.recordCount(), 1);

    // The apply ended the cached mode, so it is begun again. Cancelling then brings back the
    // deleted first row, B, and the count is three again.
    products.beginCachedUpdates();
    products.first();
    products.deleteRecord();
    products.cancelUpdates();
    EXPECT_EQ(products.recordCount(), 3);
}

TEST(Table, BookmarksAndRefreshFollowTheRows) {
    Products p;
    Table& t = *p.table;
    for (const char* key : {"A", "B", "C"})
        addProduct(t, QString::fromLatin1(key), QStringLiteral("x"));
    ASSERT_TRUE(t.findKey({QStringLiteral("B")}));
    Bookmark mark = t.bookmark();
    t.first();
    EXPECT_TRUE(t.gotoBookmark(mark));
    EXPECT_EQ(t.field(QStringLiteral("CVE_PRODUCTO")).asString(), QStringLiteral("B"));

    // Another session changes and deletes rows; refresh sees it.
    Session other(QStringLiteral("Otra"));
    Database db2(other, p.folder);
    Table t2(db2, QStringLiteral("PRODUCTOS"));
    t2.open();
    ASSERT_TRUE(t2.findKey({QStringLiteral("B")}));
    t2.edit();
    t2.field(QStringLiteral("DESCRIP")).setString(QStringLiteral("otra"));
    t2.post();
    t.refresh();
    EXPECT_EQ(t.field(QStringLiteral("DESCRIP")).asString(), QStringLiteral("otra"));
    t2.deleteRecord();
    // The row under the cursor is gone, so refresh() settles on the one after it, C. The bookmark
    // still points to B and is refused instead of leading to a neighbour.
    t.refresh();
    EXPECT_EQ(t.field(QStringLiteral("CVE_PRODUCTO")).asString(), QStringLiteral("C"));
    EXPECT_FALSE(t.gotoBookmark(mark));
}

// Cached changes made inside a transaction (or a savepoint of one) that rolls back
// are taken back with it, as the private copy they live in is; what was pending
// before it stays pending, and applying writes exactly that.
TEST(Table, ARolledBackTransactionTakesBackTheCachedChangesMadeInIt) {
    struct Case {
        const char* what;
        std::function<void(Table&)> inside;
    };
    // A failed ASSERT in a lambda returns from the lambda alone and the test goes on, so later
    // checks may fail as a consequence. The lambda has to return void for the macro to compile.
    auto setDescription = [](Table& t, const char* key, const char* description) {
        ASSERT_TRUE(t.findKey({QString::fromLatin1(key)}));
        t.edit();
        t.field(QStringLiteral("DESCRIP")).setString(QString::fromLatin1(description));
        t.post();
    };
    auto remove = [](Table& t, const char* key) {
        ASSERT_TRUE(t.findKey({QString::fromLatin1(key)}));
        t.deleteRecord();
    };
    // The actions cover the three kinds of row a cached table can hold: copied and untouched (A,
    // B), added while cached (D), and changed while cached (C). For each kind the rollback has a
    // different earlier state to restore.
    const Case cases[] = {
        {"deletes a copied row", [&](Table& t) { remove(t, "A"); }},
        {"changes a copied row", [&](Table& t) { setDescription(t, "B", "perdido"); }},
        {"adds a row", [&](Table& t) { addProduct(t, QStringLiteral("E"), QStringLiteral("x")); }},
        {"deletes a row added before", [&](Table& t) { remove(t, "D"); }},
        {"changes a row added before", [&](Table& t) { setDescription(t, "D", "perdido"); }},
        {"deletes a row changed before", [&](Table& t) { remove(t, "C"); }},
        {"changes a row changed before", [&](Table& t) { setDescription(t, "C", "perdido"); }},
    };
    for (const Case& c : cases) {
        // Without savepoint the inner transaction commits and the outer one rolls back, so a
        // committed inner level must not make the changes final. With it, the inner one rolls back
        // and the outer one commits.
        for (bool savepoint : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (savepoint ? " in a savepoint" : ""));
            Products p;
            Table& t = *p.table;
            for (const char* key : {"A", "B", "C"})
                addProduct(t, QString::fromLatin1(key), QStringLiteral("viejo"));
            t.beginCachedUpdates();
            addProduct(t, QStringLiteral("D"), QStringLiteral("agregado"));
            setDescription(t, "C", "cambiado");

            {
                Transaction outer(*p.db);
                {
                    Transaction inner(*p.db);
                    c.inside(t);
                    if (!savepoint)
                        inner.commit();
                }
                if (savepoint)
                    outer.commit();
            }
            EXPECT_TRUE(t.cachedUpdates());
            // D and the new text of C were pending before the transaction and are still there,
            // while nothing done by the action remains.
            EXPECT_EQ(walk(t, QStringLiteral("CVE_PRODUCTO")), list({"A", "B", "C", "D"}));
            EXPECT_EQ(walk(t, QStringLiteral("DESCRIP")),
                      list({"viejo", "viejo", "cambiado", "agregado"}));

            // Another station changes a row meanwhile; applying must not undo it.
            Session other(QStringLiteral("Otra"));
            other.setLockRetries(quickRetries());
            Database db2(other, p.folder);
            Table t2(db2, QStringLiteral("PRODUCTOS"));
            t2.open();
            // B is the row that one of the actions changed and lost. If that change were still on
            // record, applying would write perdido over otra or be refused as a conflict.
            setDescription(t2, "B", "otra");

            EXPECT_NO_THROW(t.applyUpdates());
            Table reader(*p.db, QStringLiteral("PRODUCTOS"));
            reader.open();
            EXPECT_EQ(walk(reader, QStringLiteral("CVE_PRODUCTO")), list({"A", "B", "C", "D"}));
            EXPECT_EQ(walk(reader, QStringLiteral("DESCRIP")),
                      list({"viejo", "otra", "cambiado", "agregado"}));
        }
    }
}

// Cached updates begun inside a transaction that rolls back end with it: their copy
// is gone, and nothing they held back is written afterwards.
TEST(Table, CachedUpdatesBegunInARolledBackTransactionEndWithIt) {
    for (bool savepoint : {false, true}) {
        SCOPED_TRACE(savepoint ? "in a savepoint" : "in a transaction");
        Products p;
        Table& t = *p.table;
        for (const char* key : {"A", "B"})
            addProduct(t, QString::fromLatin1(key), QStringLiteral("viejo"));
        {
            Transaction outer(*p.db);
            {
                Transaction inner(*p.db);
                t.beginCachedUpdates();
                ASSERT_TRUE(t.findKey({QStringLiteral("A")}));
                t.deleteRecord();
                addProduct(t, QStringLiteral("C"), QStringLiteral("x"));
                // As in the test above, one of the two levels commits and the other rolls back.
                // The cached mode began inside the inner one, so it ends in both cases.
                if (!savepoint)
                    inner.commit();
            }
            if (savepoint)
                outer.commit();
        }
        EXPECT_FALSE(t.cachedUpdates());
        EXPECT_FALSE(t.hasPendingUpdates());
        EXPECT_EQ(walk(t, QStringLiteral("CVE_PRODUCTO")), list({"A", "B"}));
        // With the cached mode already over, applying is harmless: it neither throws nor writes
        // the lost delete of A or the new row C.
        ASSERT_NO_THROW(t.applyUpdates());
        Table reader(*p.db, QStringLiteral("PRODUCTOS"));
        reader.open();
        EXPECT_EQ(walk(reader, QStringLiteral("CVE_PRODUCTO")), list({"A", "B"}));
    }
}

// A row that another station deletes may hand its row id to the next row added (the
// highest row id is used again). Edits and deletes, cached or not, act on the row the
// cursor had, never on the newcomer that took its place.
TEST(Table, ANewRowThatTakesADeletedRowsIdIsNotMistakenForIt) {
    struct Case {
        const char* what;
        bool cached;
        std::function<void(Table&)> act;  // on the cursor positioned on C
        bool refused;                     // the act (or applying it) fails as "deleted"
        const char* newcomer;             // D's description afterwards
    };
    auto describe = [](Table& t) {
        t.edit();
        t.field(QStringLiteral("DESCRIP")).setString(QStringLiteral("mío"));
        t.post();
    };
    // A delete aimed at a row that is already gone counts as done, so it is not refused. An edit
    // has no row left to write to and must fail. In all four cases D keeps its description.
    const Case cases[] = {
        {"delete", false, [](Table& t) { t.deleteRecord(); }, false, "nuevo"},
        {"edit", false, describe, true, "nuevo"},
        {"cached delete", true, [](Table& t) { t.deleteRecord(); }, false, "nuevo"},
        {"cached edit", true, describe, true, "nuevo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Products p;
        Table& t = *p.table;
        for (const char* key : {"A", "B", "C"})
            addProduct(t, QString::fromLatin1(key), QStringLiteral("viejo"));
        if (c.cached)
            t.beginCachedUpdates();
        // The cursor has to stand on C before the other station deletes it; the test is about a
        // position that has gone stale.
        ASSERT_TRUE(t.findKey({QStringLiteral("C")}));

        Session other(QStringLiteral("Otra"));
        other.setLockRetries(quickRetries());
        Database db2(other, p.folder);
        Table t2(db2, QStringLiteral("PRODUCTOS"));
        t2.open();
        ASSERT_TRUE(t2.findKey({QStringLiteral("C")}));
        const Bookmark old = t2.bookmark();
        t2.deleteRecord();
        addProduct(t2, QStringLiteral("D"), QStringLiteral("nuevo"));
        ASSERT_TRUE(t2.findKey({QStringLiteral("D")}));
        // C had the highest row id, so D gets the same one. Without this check the test could pass
        // even though the id was never reused, and would then prove nothing.
        ASSERT_EQ(t2.bookmark().rowId, old.rowId);  // the row id was used again

        bool refused = false;
        // A cached edit may be refused either when it is made or when it is applied, so both steps
        // are inside the same try.
        try {
            c.act(t);
            if (c.cached)
                t.applyUpdates();
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::RecordChanged);
            refused = true;
        }
        EXPECT_EQ(refused, c.refused);
        t2.refresh();
        EXPECT_EQ(walk(t2, QStringLiteral("CVE_PRODUCTO")), list({"A", "B", "D"}));
        EXPECT_TRUE(t2.findKey({QStringLiteral("D")}) &&
                    t2.field(QStringLiteral("DESCRIP")).asString() == QString::fromUtf8(c.newcomer));
    }
}
