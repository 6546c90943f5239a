// The engine's aliases and its server databases: the configuration and the session's
// aliases, tables found through the catalog, cursors walking a server's table, bound
// values, blank dates, statements. The same cases run against SQLite's ODBC driver
// (bde_tests) and against a PostgreSQL server of the program's own (bde_pg_tests,
// built with BDE_TEST_POSTGRES), which also checks the password.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BdeTestSupport.h"
#include "bde/BdeEngine.h"
#include "testsupport/TestSupport.h"

namespace {

using namespace sa::bde;
namespace bt = sa::bde::test;

constexpr const char* kPassword = "secreto";

// A new, empty server database for one test.
std::string serverSource(const std::filesystem::path& dir) {
#ifdef BDE_TEST_POSTGRES
    (void)dir;
    // Static, so the count goes on from test to test: the first database is erp1, the next erp2,
    // all on the one server of this process.
    static int databases = 0;
    bt::PgServer& pg = bt::pgServer();
    // Roles belong to the whole server and not to one database, so a second CREATE ROLE for ADMIN
    // would fail and throw.
    if (databases == 0)
        pg.addUser("ADMIN", kPassword);
    const std::string name = "erp" + std::to_string(++databases);
    pg.addDatabase(name, "ADMIN");
    return pg.source(name);
#else
    return bt::sqliteSource(dir / "erp.db");
#endif
}

// Writes a configuration with one server alias and one folder alias, then opens the server one.
// TearDown closes the database before it stops the engine. A test that opens further databases
// closes them itself.
struct Server : testing::Test {
    sa::test::TempDir dir{"srv"};
    Database* db = nullptr;

    void SetUp() override {
        // The alias type stays MSSQL although the connection string names the SQLite or PostgreSQL
        // driver. For LOCAL, the third value is the folder, which is written to the configuration
        // as PATH.
        bt::configureAliases(dir.path(), {{"ERP", "MSSQL", serverSource(dir.path()), "ADMIN", {}},
                                          {"LOCAL", "STANDARD", dir.path().string(), "", {}}});
        ASSERT_EQ(openAlias("ERP", kPassword, &db), 0);
    }
    void TearDown() override {
        closeDatabase(db);
        stopEngine();
    }

    // CLIE01: NUM_REG, CLAVE text 5, NOMBRE text 20, SALDO float, ALTA timestamp;
    // unique on NUM_REG and on CLAVE.
    void makeClients() {
        // The index definitions name their columns by number, counted from 1, so {2} is CLAVE.
        ASSERT_EQ(createTable(db, "CLIE01",
                              {{"NUM_REG", FieldType::Int32, 0},
                               {"CLAVE", FieldType::Text, 5},
                               {"NOMBRE", FieldType::Text, 20},
                               {"SALDO", FieldType::Float, 0},
                               {"ALTA", FieldType::Timestamp, 0}},
                              {{"CLIE01_PRIMARIO", {1}, true}, {"CLIE01_CLAVE", {2}, true}}),
                  0);
        std::unique_ptr<Cursor> c;
        ASSERT_EQ(Cursor::open(db, "clie01", false, c), 0);
        // The keys are out of order on purpose: by NUM_REG the rows read ECADB, by CLAVE they read
        // ABCDE, so a walk shows which index it followed.
        const char* keys[] = {"E", "C", "A", "D", "B"};
        for (int n = 1; n <= 5; ++n) {
            // Row 3 skips the date below, so the record has to be emptied first or it could carry
            // row 2's date along.
            c->clearRecord();
            c->putField(1, std::int64_t{n});
            // One letter and four blanks fill the five characters of CLAVE. The searches in the
            // tests pad their keys the same way.
            c->putField(2, std::string(keys[n - 1]) + "    ");
            // The literal is split after \xD1 because a hex escape takes in all the hex digits
            // that follow it, and the "a" of "and" is one.
            c->putField(3, std::string("Cliente \xD1"
                                       "and\xFA ") +
                               keys[n - 1]);
            // The balances are 10.5, 21, 31.5, 42 and 52.5 for the keys E, C, A, D and B; later
            // tests rely on these numbers.
            c->putField(4, 10.5 * n);
            // Row 3 has no date: a blank date sorts first.
            if (n != 3)
                c->putField(5, Timestamp{encodeTimestamp(encodeDate(2024, 3, n), 3723004)});
            ASSERT_EQ(c->insert(), 0) << n;
        }
    }
};

// Gives the first letter of a text column, which is enough to tell the five rows apart. Column 2
// is CLAVE in CLIE01; a statement with its own column list passes another number. std::get throws
// if the column holds no text.
std::string keyOf(const Cursor& c, int column = 2) {
    Value v;
    c.getField(column, v);
    return std::get<std::string>(v).substr(0, 1);
}

TEST_F(Server, TheConfigurationNamesTheAliasesTheirTypesAndTheirOpenLists) {
    EXPECT_EQ(*aliasNames(), (std::vector<std::string>{"ERP", "LOCAL"}));
    EXPECT_EQ(aliasDriverType("erp"), "MSSQL");
    EXPECT_EQ(aliasDriverType("LOCAL"), "STANDARD");
    EXPECT_FALSE(aliasDriverType("NADA"));
    auto list = configList("\\DATABASES\\ERP\\DB OPEN");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].name, "SERVER NAME");
    EXPECT_EQ((*list)[1].name, "USER NAME");
    EXPECT_EQ((*list)[1].value, "ADMIN");
    EXPECT_FALSE(configList("\\DATABASES\\NADA\\DB OPEN"));

    // Takes the server name from the configured alias, so both aliases lead to the same database.
    ASSERT_EQ(
        addSessionAlias("A1", "MSSQL", {{"SERVER NAME", (*list)[0].value}, {"USER NAME", "ADMIN"}}),
        0);
    EXPECT_EQ(addSessionAlias("A1", "MSSQL", {}), kInvalidParameter) << "a name in use";
    EXPECT_EQ(aliasDriverType("A1"), "MSSQL");
    EXPECT_EQ(aliasNames()->back(), "A1");
    Database* other = nullptr;
    ASSERT_EQ(openAlias("A1", kPassword, &other), 0)
        << "the session's alias reaches the same server";
    closeDatabase(other);
    // The database opened in SetUp is still open here and is asked for its type further down. The
    // configured alias LOCAL also still opens after the stop, while A1 is gone.
    stopEngine();
    EXPECT_FALSE(aliasDriverType("A1")) << "the session's aliases end with it";

    Database* local = nullptr;
    ASSERT_EQ(openAlias("LOCAL", "", &local), 0) << "a STANDARD alias opens its folder";
    EXPECT_FALSE(isServer(local));
    closeDatabase(local);
    EXPECT_EQ(openAlias("NADA", "", &local), kUnknownAlias);
    EXPECT_TRUE(isServer(db));
    EXPECT_EQ(databaseDriverType(db), "MSSQL");
    EXPECT_EQ(*driverNames(),
              (std::vector<std::string>{"PARADOX", "DBASE", "INTRBASE", "ORACLE", "MSSQL", "SYBASE",
                                        "DB2", "INFORMIX", "PROGRESS"}));
}

TEST_F(Server, TablesAreFoundThroughTheCatalogWithoutRegardToCaseAndOwner) {
    makeClients();
    EXPECT_EQ(tableExists(db, "CLIE01"), 0);
    EXPECT_EQ(tableExists(db, "clie01"), 0);
    EXPECT_EQ(tableExists(db, "o.CLIE01"), 0) << "the owner is dropped";
    // ODBC's catalog calls can read an underscore as "any one character", in which case CLIE_1
    // would match CLIE01.
    EXPECT_EQ(tableExists(db, "CLIE_1"), kTableNotFound) << "a name is no pattern";
    std::vector<FieldDesc> fields;
    ASSERT_EQ(tableFields(db, "CLIE01", fields), 0);
    ASSERT_EQ(fields.size(), 5u);
    const FieldType types[] = {FieldType::Int32, FieldType::Text, FieldType::Text, FieldType::Float,
                               FieldType::Timestamp};
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(fields[i].type, types[i]) << fields[i].name;
    EXPECT_EQ(fields[1].size, 5);
    std::vector<IndexDesc> indexes;
    // The order in which the indexes come back is left open; the test checks their number and that
    // both are unique.
    ASSERT_EQ(tableIndexes(db, "CLIE01", indexes), 0);
    ASSERT_EQ(indexes.size(), 2u);
    for (const IndexDesc& index : indexes)
        EXPECT_TRUE(index.unique) << index.name;
    EXPECT_EQ(addIndex(db, "CLIE01", {"CLIE01_CLAVE", {2}, true}), kIndexExists);
    // A quote in a table's name and, in the next call, a blank in a column's name are both refused
    // as parameters.
    EXPECT_EQ(createTable(db, "CLIE\"01", {{"A", FieldType::Int16, 0}}, {}), kInvalidParameter);
    EXPECT_EQ(createTable(db, "CLIE02", {{"A B", FieldType::Int16, 0}}, {}), kInvalidParameter);
    ASSERT_EQ(renameTable(db, "CLIE01", "CLIE09"), 0);
    EXPECT_EQ(tableExists(db, "CLIE01"), kTableNotFound);
    // The table already has five rows, so the checks below show what existing rows get in the new
    // columns, which are numbers 6 and 7.
    ASSERT_EQ(
        addFields(db, "CLIE09", {{"NUEVO", FieldType::Int16, 0}, {"NOTA", FieldType::Text, 4}}), 0);
    std::unique_ptr<Cursor> c;
    ASSERT_EQ(Cursor::open(db, "CLIE09", false, c), 0);
    ASSERT_EQ(c->next(), 0);
    Value v;
    c->getField(6, v);
    EXPECT_EQ(std::get<std::int64_t>(v), 0) << "a new number holds 0";
    c->getField(7, v);
    EXPECT_EQ(std::get<std::string>(v), "") << "a new text is blank";
    // Releases the cursor before the table under it is emptied; the same is done again before the
    // table is deleted.
    c.reset();
    ASSERT_EQ(emptyTable(db, "CLIE09"), 0);
    ASSERT_EQ(Cursor::open(db, "CLIE09", false, c), 0);
    EXPECT_EQ(c->next(), kEndOfTable);
    c.reset();
    EXPECT_EQ(deleteTable(db, "CLIE09"), 0);
    EXPECT_EQ(tableExists(db, "CLIE09"), kTableNotFound);
}

TEST_F(Server, ACursorWalksTheActiveIndexFindsKeysAndKeepsTheValuesOfEveryType) {
    makeClients();
    std::unique_ptr<Cursor> c;
    ASSERT_EQ(Cursor::open(db, "CLIE01", false, c), 0);
    // The index name is given in lower case, although the table was created with it in upper case.
    ASSERT_EQ(c->switchToIndex("clie01_clave", false), 0);
    std::string forward, backward;
    while (c->next() == 0)
        forward += keyOf(*c);
    // Places the cursor behind the last row, so that the first prior() lands on E.
    c->setToEnd();
    while (c->prior() == 0)
        backward += keyOf(*c);
    EXPECT_EQ(forward, "ABCDE");
    EXPECT_EQ(backward, "EDCBA");

    c->clearRecord();
    c->putField(2, std::string("D    "));
    // The key to look for is what putField left in the record, matched against the active index.
    // On success the record holds the whole row found, here row 4 with its balance of 10.5 * 4.
    ASSERT_EQ(c->findKey(1), 0);
    Value v;
    c->getField(1, v);
    EXPECT_EQ(std::get<std::int64_t>(v), 4);
    c->getField(3, v);
    EXPECT_EQ(std::get<std::string>(v),
              "Cliente \xD1"
              "and\xFA D")
        << "1252 texts cross whole";
    c->getField(4, v);
    EXPECT_DOUBLE_EQ(std::get<double>(v), 42.0);
    c->getField(5, v);
    std::int32_t date = 0, ms = 0;
    ASSERT_TRUE(decodeTimestamp(std::get<Timestamp>(v).value, date, ms));
    EXPECT_EQ(date, encodeDate(2024, 3, 4));
    // 3723004 milliseconds are 01:02:03.004, so the fraction of a second has to survive the
    // server's timestamp column.
    EXPECT_EQ(ms, 3723004);
    ASSERT_EQ(c->next(), 0) << "the walk goes on from the key found";
    EXPECT_EQ(keyOf(*c), "E");

    c->clearRecord();
    c->putField(2, std::string("BB   "));
    EXPECT_EQ(c->findKey(1), kRecordNotFound);
    // With no key BB, the cursor comes to stand between B and C: next() gives C, and after the
    // call from the other end prior() gives B.
    ASSERT_EQ(c->setToKey(1, true), 0);
    ASSERT_EQ(c->next(), 0);
    EXPECT_EQ(keyOf(*c), "C") << "the nearest key";
    // The next() above filled the record with row C, so the search key has to be put in again.
    c->putField(2, std::string("BB   "));
    ASSERT_EQ(c->setToKeyFromEnd(1, true), 0);
    ASSERT_EQ(c->prior(), 0);
    EXPECT_EQ(keyOf(*c), "B");

    // The dates' order: the blank one first, in both directions.
    ASSERT_EQ(addIndex(db, "CLIE01", {"CLIE01_ALTA", {5}}), 0);
    // The table is opened anew once the index has been added, and the new cursor switches to it.
    c.reset();
    ASSERT_EQ(Cursor::open(db, "CLIE01", false, c), 0);
    ASSERT_EQ(c->switchToIndex("CLIE01_ALTA", false), 0);
    forward.clear();
    backward.clear();
    while (c->next() == 0)
        forward += keyOf(*c);
    c->setToEnd();
    while (c->prior() == 0)
        backward += keyOf(*c);
    // A has no date, and E, C, D and B have 1, 2, 4 and 5 March. PostgreSQL by itself sorts NULL
    // last in ascending order, so there the blank date comes first only if the query asks for it.
    EXPECT_EQ(forward, "AECDB");
    EXPECT_EQ(backward, "BDCEA");
}

TEST_F(Server, WritesAreBoundAndKnowTheirRowByItsUniqueIndex) {
    makeClients();
    std::unique_ptr<Cursor> c;
    ASSERT_EQ(Cursor::open(db, "CLIE01", false, c), 0);
    ASSERT_EQ(c->switchToIndex("CLIE01_PRIMARIO", false), 0);
    c->clearRecord();
    c->putField(1, std::int64_t{2});
    ASSERT_EQ(c->findKey(1), 0);
    // If this text were pasted into the statement, its first quote would end the literal and the
    // rest would be read as SQL.
    c->putField(3, std::string("x' OR '1'='1"));
    ASSERT_EQ(c->modify(), 0);
    // Fetches the row from the server again, so the comparison is with what was stored and not
    // with what putField left in the record.
    ASSERT_EQ(c->reread(), 0);
    Value v;
    c->getField(3, v);
    EXPECT_EQ(std::get<std::string>(v), "x' OR '1'='1") << "a value is never SQL";

    c->clearRecord();
    c->putField(1, std::int64_t{9});
    c->putField(2, std::string("A    "));
    // NUM_REG 9 is free, so the violation comes from the second unique index, CLIE01_CLAVE.
    EXPECT_EQ(c->insert(), kKeyViolation) << "the key A is taken";

    c->clearRecord();
    c->putField(1, std::int64_t{3});
    ASSERT_EQ(c->findKey(1), 0);
    // The arguments are the column, the new value and the value expected there. Row 3 holds 10.5 *
    // 3 = 31.5, so the first change succeeds; the second still expects 31.5 but finds 1.
    ASSERT_EQ(c->setFieldIf(4, 1.0, 31.5), 0);
    EXPECT_EQ(c->setFieldIf(4, 2.0, 31.5), kLockConflict) << "the value changed meanwhile";
    ASSERT_EQ(c->remove(), 0);
    EXPECT_EQ(c->remove(), kRecordNotFound);
    c->clearRecord();
    c->putField(1, std::int64_t{3});
    EXPECT_EQ(c->findKey(1), kRecordNotFound);
    // Searches by a column's number and value, without a key in the record. Row 5 has the key B.
    ASSERT_EQ(c->locate(1, std::int64_t{5}), 0);
    EXPECT_EQ(keyOf(*c), "B");
}

TEST_F(Server, AModifyWritesOnlyWhatItChangedAndANullNumberCountsAsZero) {
    makeClients();
    // Another program on a connection of its own.
    Database* other = nullptr;
    ASSERT_EQ(openAlias("ERP", kPassword, &other), 0);
    std::unique_ptr<Cursor> c;
    ASSERT_EQ(Cursor::open(db, "CLIE01", false, c), 0);
    ASSERT_EQ(c->switchToIndex("CLIE01_PRIMARIO", false), 0);
    c->clearRecord();
    c->putField(1, std::int64_t{1});
    ASSERT_EQ(c->findKey(1), 0);
    // This must come after findKey: the cursor has read 10.5 by now, and a modify that wrote the
    // whole row would put that back over the 99.
    ASSERT_EQ(executeStatement(other, "UPDATE CLIE01 SET SALDO = 99 WHERE NUM_REG = 1"), 0);
    c->putField(3, std::string("Cambiado"));
    ASSERT_EQ(c->modify(), 0);
    // Reads through the other connection, so the values seen are those in the database and not
    // those in the first cursor's record.
    std::unique_ptr<Cursor> theirs;
    ASSERT_EQ(Cursor::open(other, "CLIE01", true, theirs), 0);
    ASSERT_EQ(theirs->locate(1, std::int64_t{1}), 0);
    Value v;
    theirs->getField(4, v);
    EXPECT_EQ(std::get<double>(v), 99.0) << "the other program's change stays";
    theirs->getField(3, v);
    EXPECT_EQ(std::get<std::string>(v).substr(0, 8), "Cambiado");

    // A NULL in a number column holds 0 for a change that expects 0.
    ASSERT_EQ(executeStatement(other, "UPDATE CLIE01 SET SALDO = NULL WHERE NUM_REG = 2"), 0);
    c->clearRecord();
    c->putField(1, std::int64_t{2});
    ASSERT_EQ(c->findKey(1), 0);
    // The first change finds NULL, takes it as the expected 0 and stores 1. The second expects 0
    // again and is refused.
    EXPECT_EQ(c->setFieldIf(4, 1.0, std::int64_t{0}), 0);
    EXPECT_EQ(c->setFieldIf(4, 2.0, std::int64_t{0}), kLockConflict) << "it holds 1 now";
    // This cursor belongs to the other connection, so it goes before that connection is closed.
    theirs.reset();
    closeDatabase(other);
}

TEST_F(Server, QueriesAndStatementsBindTheirValues) {
    makeClients();
    std::unique_ptr<Cursor> q;
    // The true in the second condition joins it to the first with OR. The list gives D and A, and
    // a balance above 40 gives D (42) and B (52.5), hence ABD; with AND, D alone would be left.
    ASSERT_EQ(Cursor::openQuery(
                  db, "CLIE01",
                  {{"CLAVE", Operator::In, {}, false, {std::string("D    "), std::string("A    ")}},
                   {"SALDO", Operator::Greater, 40.0, true, {}}},
                  {"CLAVE"}, q),
              0);
    std::string rows;
    while (q->next() == 0)
        rows += keyOf(*q);
    EXPECT_EQ(rows, "ABD");

    std::unique_ptr<Cursor> s;
    // The pattern holds a 1252 character, so the parameter has to be converted just as stored
    // texts are. It matches row 2, whose balance is 21.
    ASSERT_EQ(Cursor::openStatement(db,
                                    "SELECT CLAVE, SALDO FROM CLIE01 WHERE NOMBRE LIKE ? ORDER "
                                    "BY CLAVE",
                                    {{std::string("%and\xFA C"), FieldType::Text}}, s),
              0);
    ASSERT_EQ(s->fields().size(), 2u);
    EXPECT_EQ(s->fields()[1].type, FieldType::Float);
    ASSERT_EQ(s->next(), 0);
    // CLAVE is the first column of this result, not the second as in the table.
    EXPECT_EQ(keyOf(*s, 1), "C");
    Value v;
    s->getField(2, v);
    EXPECT_DOUBLE_EQ(std::get<double>(v), 21.0);
    EXPECT_EQ(s->next(), kEndOfTable);
    ASSERT_EQ(s->prior(), 0) << "a statement's result is walked both ways";
    EXPECT_EQ(Cursor::openStatement(db, "SELEC nada", {}, s), kSqlError);
    EXPECT_EQ(validateStatement(db, "SELECT * FROM CLIE01"), 0);
    // The statement is well formed, so validation has to look up the table's name as well as the
    // syntax.
    EXPECT_EQ(validateStatement(db, "SELECT * FROM NADA_NADA"), kSqlError);
    EXPECT_EQ(executeStatement(db, "UPDATE CLIE01 SET SALDO = ? WHERE NUM_REG = ?",
                               {{0.5, FieldType::Float}, {std::int64_t{1}, FieldType::Int32}}),
              0);
}

TEST_F(Server, AnIntegerColumnGivenANumberItCannotHoldIsWrittenAsZero) {
    makeClients();
    // The row is found by CLAVE because the update overwrites NUM_REG. It is the same row each
    // time, so the repeated 0 does not break the unique index on NUM_REG.
    const std::vector<Param> key = {{std::string("A    "), FieldType::Text}};
    // Not a number, infinity, and two values outside the range of 64 bits, which ends near -9.2e18
    // and 9.2e18. In C++, converting such a double to an integer is undefined, so the range must
    // be tested beforehand.
    for (double number : {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, 1e300, -1e19}) {
        std::vector<Param> params = {{number, FieldType::Int32}};
        // Values bind to the question marks in order: the new number first, then the key.
        params.insert(params.end(), key.begin(), key.end());
        ASSERT_EQ(executeStatement(db, "UPDATE CLIE01 SET NUM_REG = ? WHERE CLAVE = ?", params), 0)
            << number;
        std::unique_ptr<Cursor> s;
        ASSERT_EQ(Cursor::openStatement(db, "SELECT NUM_REG FROM CLIE01 WHERE CLAVE = ?", key, s),
                  0);
        ASSERT_EQ(s->next(), 0);
        Value v;
        s->getField(1, v);
        EXPECT_EQ(std::get<std::int64_t>(v), 0) << number;
    }
}

#ifdef BDE_TEST_POSTGRES
TEST_F(Server, AWrongPasswordIsToldApartFromAServerThatCannotBeReached) {
    Database* other = nullptr;
    EXPECT_EQ(openAlias("ERP", "otra", &other), kInvalidPassword);
    EXPECT_EQ(other, nullptr);
    // The connection string ends with the database's name, so the added x turns erp1 into erp1x,
    // which does not exist. The server, user and password are right, which leaves the database as
    // the cause.
    ASSERT_EQ(addSessionAlias(
                  "A9", "MSSQL",
                  {{"SERVER NAME", bt::pgServer().source("erp1") + "x"}, {"USER NAME", "ADMIN"}}),
              0);
    EXPECT_EQ(openAlias("A9", kPassword, &other), kServerFailure) << "no such database";
}
#endif

}  // namespace
