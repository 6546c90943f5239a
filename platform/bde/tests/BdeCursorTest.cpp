// Tables, cursors, queries and record locks of the engine, over a scratch folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "bde/BdeEngine.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"

namespace {

using namespace sa::bde;

// Ties an open database to a scope, so a test that leaves early through an ASSERT still closes it.
// Copying is deleted because two owners would close the same handle twice. The constructor uses
// EXPECT since the ASSERT macros return, which a constructor does not allow.
struct Db {
    explicit Db(const std::string& folder) { EXPECT_EQ(openDatabase(folder, &db), 0); }
    ~Db() { closeDatabase(db); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    Database* db = nullptr;
};

// CLIE: NUM_REG, CLAVE text 5, SALDO float, ALTA date; primary on NUM_REG, CLAVE
// unique; rows 1..5 with keys E, C, A, D, B.
void makeClients(Database* db) {
    // Index descriptions name their columns by position counted from 1, so {1} is NUM_REG and {2}
    // is CLAVE. The primary index has an empty name, and the tests select it by that.
    ASSERT_EQ(createTable(db, "CLIE01",
                          {{"NUM_REG", FieldType::Int32, 0},
                           {"CLAVE", FieldType::Text, 5},
                           {"SALDO", FieldType::Float, 0},
                           {"ALTA", FieldType::Timestamp, 0}},
                          {{"", {1}, true, true}, {"CLIE01_CLAVE", {2}, true, false}}),
              0);
    std::unique_ptr<Cursor> c;
    ASSERT_EQ(Cursor::open(db, "clie01", false, c), 0);
    // Keys are out of alphabetical order on purpose: walking by NUM_REG gives ECADB and by CLAVE
    // gives ABCDE, so a test can tell which index was used.
    const char* keys[] = {"E", "C", "A", "D", "B"};
    for (int n = 1; n <= 5; ++n) {
        c->clearRecord();
        c->putField(1, std::int64_t{n});
        // Four blanks fill the key to the five characters of CLAVE; searches in the tests pad
        // their keys the same way.
        c->putField(2, std::string(keys[n - 1]) + "    ");
        c->putField(3, 10.5 * n);
        // Balances run 10.5, 21, 31.5, 42 and 52.5, and the dates are 1 to 5 March 2024. The query
        // cases and the value test rely on these numbers.
        c->putField(4, Timestamp{encodeTimestamp(encodeDate(2024, 3, n), 0)});
        ASSERT_EQ(c->insert(), 0);
    }
}

// The clients table made and open on a cursor in the order of its key.
void openClientsByKey(Db& d, std::unique_ptr<Cursor>& c) {
    makeClients(d.db);
    ASSERT_EQ(Cursor::open(d.db, "CLIE01", false, c), 0);
    ASSERT_EQ(c->switchToIndex("CLIE01_CLAVE", false), 0);
}

// Gives the letter of the current row's CLAVE without its padding. std::get throws if the field
// does not hold a string, so the cursor must stand on a row.
std::string key(const Cursor& c) {
    Value v;
    c.getField(2, v);
    return std::get<std::string>(v).substr(0, 1);
}

TEST(BdeCursor, WalksTheActiveIndexBothWaysAndReportsTheEnds) {
    sa::test::TempDir dir("bde");
    Db d(dir.path().string());
    std::unique_ptr<Cursor> c;
    // An ASSERT that fails in a helper only leaves the helper. This wrapper ends the test as well,
    // before a cursor that was never opened is used.
    ASSERT_NO_FATAL_FAILURE(openClientsByKey(d, c));
    std::string forward, backward;
    while (c->next() == 0)
        forward += key(*c);
    // Asking again past the last row must repeat the end code and not move further: the first
    // prior() afterwards has to give E, or backward would lose its first letter.
    EXPECT_EQ(c->next(), kEndOfTable);
    while (c->prior() == 0)
        backward += key(*c);
    EXPECT_EQ(c->prior(), kBeginOfTable);
    EXPECT_EQ(forward, "ABCDE");
    EXPECT_EQ(backward, "EDCBA");
}

TEST(BdeCursor, FindsAKeyAndPositionsAtTheNearestOne) {
    sa::test::TempDir dir("bde");
    Db d(dir.path().string());
    makeClients(d.db);
    std::unique_ptr<Cursor> c;
    ASSERT_EQ(Cursor::open(d.db, "CLIE01", false, c), 0);
    ASSERT_EQ(c->switchToIndex("", false), 0);
    c->clearRecord();
    c->putField(1, std::int64_t{4});
    ASSERT_EQ(c->findKey(1), 0);
    EXPECT_EQ(key(*c), "D");
    // The record still holds row 4, and only the searched field is overwritten. No row has number
    // 9, so the search fails.
    c->putField(1, std::int64_t{9});
    EXPECT_EQ(c->findKey(1), kRecordNotFound);

    // From here the search value goes in field 2, the column of the active index, while the
    // argument stays 1: it is not a field number.
    ASSERT_EQ(c->switchToIndex("CLIE01_CLAVE", false), 0);
    struct Case {
        const char* searched;
        bool orEqual;
        const char* next;
    };
    // setToKey leaves the cursor between rows, and next() shows where. With orEqual the row B
    // itself comes next, without it C does. BB falls between B and C, so C follows, and 0 sorts
    // before the letters, so A follows.
    for (const Case& k : {Case{"B    ", true, "B"}, Case{"B    ", false, "C"},
                          Case{"BB   ", true, "C"}, Case{"0    ", true, "A"}}) {
        c->clearRecord();
        c->putField(2, std::string(k.searched));
        ASSERT_EQ(c->setToKey(1, k.orEqual), 0);
        ASSERT_EQ(c->next(), 0) << k.searched;
        EXPECT_EQ(key(*c), k.next) << k.searched << " " << k.orEqual;
    }
    c->clearRecord();
    c->putField(2, std::string("Z    "));
    // Z lies after every key, so nothing follows it. Positioning from the end is still a success,
    // and prior() then gives the last row, E.
    ASSERT_EQ(c->setToKey(1, true), 0);
    EXPECT_EQ(c->next(), kEndOfTable);
    ASSERT_EQ(c->setToKeyFromEnd(1, true), 0);
    ASSERT_EQ(c->prior(), 0);
    EXPECT_EQ(key(*c), "E");
}

TEST(BdeCursor, KeepsValuesOfEveryTypeAndRefusesADuplicateUniqueKey) {
    sa::test::TempDir dir("bde");
    Db d(dir.path().string());
    makeClients(d.db);
    std::unique_ptr<Cursor> c;
    ASSERT_EQ(Cursor::open(d.db, "CLIE01", false, c), 0);
    ASSERT_EQ(c->switchToIndex("", false), 0);
    c->clearRecord();
    c->putField(1, std::int64_t{3});
    ASSERT_EQ(c->findKey(1), 0);
    Value v;
    c->getField(2, v);
    EXPECT_EQ(std::get<std::string>(v), "A    ") << "blanks are kept";
    c->getField(3, v);
    EXPECT_DOUBLE_EQ(std::get<double>(v), 31.5);
    c->getField(4, v);
    EXPECT_DOUBLE_EQ(std::get<Timestamp>(v).value, encodeTimestamp(encodeDate(2024, 3, 3), 0));

    // An empty Value clears the date. Rereading after modify() makes the check look at what was
    // stored rather than at the record buffer.
    c->putField(4, Value{});
    ASSERT_EQ(c->modify(), 0);
    ASSERT_EQ(c->reread(), 0);
    c->getField(4, v);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(v)) << "a blank date stays blank";

    c->clearRecord();
    // Number 6 is free, so the refusal can only come from the unique index on CLAVE, where row 3
    // already holds A.
    c->putField(1, std::int64_t{6});
    c->putField(2, std::string("A    "));
    EXPECT_EQ(c->insert(), kKeyViolation);
}

TEST(BdeCursor, DeletingARowKeepsThePlaceBetweenItsNeighbours) {
    sa::test::TempDir dir("bde");
    Db d(dir.path().string());
    std::unique_ptr<Cursor> c;
    ASSERT_NO_FATAL_FAILURE(openClientsByKey(d, c));
    c->next();
    c->next();
    ASSERT_EQ(key(*c), "B");
    // After the removal the cursor stands on no row but keeps its place, so next() must give C.
    // Getting D would mean that a row was skipped.
    ASSERT_EQ(c->remove(), 0);
    EXPECT_FALSE(c->hasCurrent());
    ASSERT_EQ(c->next(), 0);
    EXPECT_EQ(key(*c), "C");
}

// The rows a query gives, by key, for a table of conditions.
TEST(BdeQuery, ConditionsAreBoundAndOrdered) {
    sa::test::TempDir dir("bde");
    Db d(dir.path().string());
    makeClients(d.db);
    struct Case {
        // Conditions list the field, the operator, the value, a flag that joins the condition to
        // the one before with OR instead of AND, and the value list used by In.
        std::vector<Condition> conditions;
        std::vector<std::string> order;
        const char* rows;
    };
    // Expected rows follow from makeClients: a balance above 30 leaves rows 3, 4 and 5, keys A, D
    // and B, hence ABD in key order. Field names match in any letter case, as saldo shows. The
    // value holding a quote and OR 1=1 must match nothing; pasted into the SQL as text it would
    // give all the rows.
    const std::vector<Case> cases = {
        {{}, {"CLAVE"}, "ABCDE"},
        {{{"CLAVE", Operator::Equal, std::string("C    "), false, {}}}, {"CLAVE"}, "C"},
        {{{"saldo", Operator::Greater, 30.0, false, {}}}, {"CLAVE"}, "ABD"},
        {{{"SALDO", Operator::LessEqual, 21.0, false, {}}}, {"NUM_REG"}, "EC"},
        {{{"CLAVE", Operator::Equal, std::string("A    "), false, {}},
          {"CLAVE", Operator::Equal, std::string("E    "), true, {}}},
         {"CLAVE"},
         "AE"},
        {{{"CLAVE", Operator::Like, std::string("_ %"), false, {}},
          {"NUM_REG", Operator::GreaterEqual, std::int64_t{4}, false, {}}},
         {"CLAVE"},
         "BD"},
        {{{"CLAVE", Operator::Equal, std::string("x' OR 1=1 --"), false, {}}}, {"CLAVE"}, ""},
        {{{"CLAVE", Operator::In, {}, false, {std::string("D    "), std::string("A    ")}}},
         {"CLAVE"},
         "AD"},
        {{{"ALTA",
           Operator::GreaterEqual,
           Timestamp{encodeTimestamp(encodeDate(2024, 3, 4), 0)},
           false,
           {}}},
         {"CLAVE"},
         "BD"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::unique_ptr<Cursor> q;
        ASSERT_EQ(Cursor::openQuery(d.db, "CLIE01", cases[i].conditions, cases[i].order, q), 0);
        std::string rows;
        while (q->next() == 0)
            rows += key(*q);
        EXPECT_EQ(rows, cases[i].rows) << "case " << i;
    }
    // An unknown field is refused when the query is opened, not at the first next(). The order
    // list gets the same check, so a name carrying a quote and extra SQL is answered as a field
    // that does not exist.
    std::unique_ptr<Cursor> q;
    EXPECT_EQ(Cursor::openQuery(d.db, "CLIE01",
                                {{"NADA", Operator::Equal, std::int64_t{1}, false, {}}}, {}, q),
              kFieldNotFound);
    EXPECT_EQ(Cursor::openQuery(d.db, "CLIE01", {}, {"CLAVE\" DESC --"}, q), kFieldNotFound);
}

TEST(BdeCursor, AnIntegerColumnGivenANumberItCannotHoldIsWrittenAsZero) {
    sa::test::TempDir dir("bde");
    Db d(dir.path().string());
    std::unique_ptr<Cursor> c;
    ASSERT_NO_FATAL_FAILURE(openClientsByKey(d, c));
    // None of these fits a 64-bit integer: two are not finite, 1e300 is far too large, and -1e19
    // lies below the minimum of about -9.22e18.
    for (double number : {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, 1e300, -1e19}) {
        // Through a statement's bound value and through a cursor's field.
        ASSERT_EQ(executeStatement(d.db, "UPDATE CLIE01 SET NUM_REG = ? WHERE CLAVE = 'A    '",
                                   {{number, FieldType::Int32}}),
                  0)
            << number;
        c->setToBegin();
        ASSERT_EQ(c->next(), 0);
        Value v;
        c->getField(1, v);
        EXPECT_EQ(std::get<std::int64_t>(v), 0) << number;
        // Writing 3 first puts a nonzero number in the row, so the 0 expected below cannot be one
        // left over from the statement above.
        ASSERT_EQ(c->putField(1, std::int64_t{3}), 0);
        ASSERT_EQ(c->modify(), 0);
        ASSERT_EQ(c->putField(1, number), 0);
        ASSERT_EQ(c->modify(), 0);
        ASSERT_EQ(c->reread(), 0);
        c->getField(1, v);
        EXPECT_EQ(std::get<std::int64_t>(v), 0) << number;
    }
}

TEST(BdeTables, CreateRenameAddFieldsAndDelete) {
    sa::test::TempDir dir("bde");
    Db d(dir.path().string());
    makeClients(d.db);
    // The table was created as CLIE01; the lower-case name must find it too.
    EXPECT_EQ(tableExists(d.db, "clie01"), 0);
    EXPECT_EQ(addIndex(d.db, "CLIE01", {"CLIE01_CLAVE", {2}, true, false}), kIndexExists);
    ASSERT_EQ(addFields(d.db, "CLIE01", {{"NUEVO", FieldType::Int16, 0}}), 0);
    ASSERT_EQ(renameTable(d.db, "CLIE01", "CLIE02"), 0);
    EXPECT_EQ(tableExists(d.db, "CLIE01"), kTableNotFound);
    std::unique_ptr<Cursor> c;
    ASSERT_EQ(Cursor::open(d.db, "CLIE02", false, c), 0);
    // The index keeps the name it was created with, although the table is now CLIE02.
    ASSERT_EQ(c->switchToIndex("CLIE01_CLAVE", false), 0);
    ASSERT_EQ(c->next(), 0);
    Value v;
    // NUEVO was added after the four original columns, so it is field 5, and the rows that existed
    // before it must read 0.
    c->getField(5, v);
    EXPECT_EQ(std::get<std::int64_t>(v), 0) << "a new numeric column holds 0";
    c.reset();
    EXPECT_EQ(emptyTable(d.db, "CLIE02"), 0);
    EXPECT_EQ(deleteTable(d.db, "CLIE02"), 0);
    EXPECT_EQ(tableExists(d.db, "CLIE02"), kTableNotFound);
    // The bde_ prefix belongs to the engine's own tables, and validName refuses it.
    EXPECT_EQ(createTable(d.db, "bde_fields", {{"A", FieldType::Int16, 0}}, {}), kInvalidParameter);
}

TEST(BdeLocks, ARowLockedByAnotherStationCannotBeLockedNorChangedNorTheTableTakenAlone) {
    sa::test::TempDir dir("bde");
    const std::string folder = dir.path().string();
    {
        Db d(folder);
        makeClients(d.db);
    }
    // The table was made and closed in the scope above, so the only hold on it from here on is the
    // cursor called mine.
    Db d(folder);
    std::unique_ptr<Cursor> mine;
    ASSERT_EQ(Cursor::open(d.db, "CLIE01", false, mine), 0);
    ASSERT_EQ(mine->switchToIndex("", false), 0);
    mine->clearRecord();
    mine->putField(1, std::int64_t{2});
    ASSERT_EQ(mine->findKey(1), 0);
    // The record lock has to outlive the modify() that follows, because the child tests it only
    // afterwards.
    ASSERT_EQ(mine->lockRecord(), 0);
    ASSERT_EQ(mine->modify(), 0) << "the holder writes its own locked row";

    // The child plays the other station. It reports by throwing, since a gtest failure recorded in
    // another process would not show up in this one.
    sa::test::runInChildren(1, [&](int) {
        Database* db = nullptr;
        if (openDatabase(folder, &db) != 0)
            throw std::runtime_error("open");
        std::unique_ptr<Cursor> c;
        Cursor::open(db, "CLIE01", false, c);
        c->switchToIndex("", false);
        c->clearRecord();
        c->putField(1, std::int64_t{2});
        if (c->findKey(1) != 0)
            throw std::runtime_error("find");
        if (c->lockRecord() != kLockConflict || c->modify() != kLockConflict ||
            c->remove() != kLockConflict)
            throw std::runtime_error("the row was not locked");
        // Row 3 must still be lockable, which shows that the lock covers one row and not the whole
        // table.
        c->clearRecord();
        c->putField(1, std::int64_t{3});
        if (c->findKey(1) != 0 || c->lockRecord() != 0)
            throw std::runtime_error("another row is free");
        // Its own cursor is closed before the exclusive open, so that only the parent's cursor can
        // be the cause of kTableInUse.
        c.reset();
        std::unique_ptr<Cursor> alone;
        if (Cursor::open(db, "CLIE01", false, alone, true) != kTableInUse)
            throw std::runtime_error("the table is open elsewhere: no exclusive open");
        closeDatabase(db);
    });
    // Only the row is let go; the parent's cursor stays open. The next child must now be able to
    // lock row 2.
    mine->unlockRecord();
    sa::test::runInChildren(1, [&](int) {
        Database* db = nullptr;
        openDatabase(folder, &db);
        std::unique_ptr<Cursor> c;
        Cursor::open(db, "CLIE01", false, c);
        c->switchToIndex("", false);
        c->clearRecord();
        c->putField(1, std::int64_t{2});
        if (c->findKey(1) != 0 || c->lockRecord() != 0)
            throw std::runtime_error("the row stayed locked");
        c.reset();
        closeDatabase(db);
    });
    // Closing the cursor frees the table although the database stays open in d, so the hold
    // belongs to the cursor and the exclusive open can succeed.
    mine.reset();
    sa::test::runInChildren(1, [&](int) {
        Database* db = nullptr;
        openDatabase(folder, &db);
        std::unique_ptr<Cursor> alone;
        if (Cursor::open(db, "CLIE01", false, alone, true) != 0)
            throw std::runtime_error("nobody has the table open");
        alone.reset();
        closeDatabase(db);
    });
}

}  // namespace

TEST(BdeLocks, ATableThatAStationHasOpenIsNeitherEmptiedNorReplacedNorRenamedNorDeleted) {
    sa::test::TempDir dir("bde");
    const std::string folder = dir.path().string();
    {
        Db d(folder);
        makeClients(d.db);
    }
    // Another station reads the table and keeps it open until it is ended.
    int ready[2];
    // The pipe makes the parent wait until the reader has the table open. Without it the calls
    // below could run too early and find the table free.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        Database* db = nullptr;
        openDatabase(folder, &db);
        std::unique_ptr<Cursor> c;
        // The result is sent even when it is 0, so a failed open reaches the parent as a value
        // instead of leaving it waiting.
        const char opened = Cursor::open(db, "CLIE01", true, c) == 0 && c->next() == 0 ? 1 : 0;
        (void)!::write(ready[1], &opened, 1);
        // The reader never returns, so it cannot run the rest of the test program or close its
        // cursor by itself; the parent ends it.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char opened = 0;
    // The parent closed its own write end first, so if the reader dies without writing, this read
    // returns 0 instead of blocking.
    ASSERT_EQ(::read(ready[0], &opened, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(opened, 1);
    // Opened only after the fork, because an SQLite connection must not be carried into a child
    // process.
    Db d(folder);
    const std::vector<FieldDesc> fields = {{"NUM_REG", FieldType::Int32, 0}};
    // Each call that would replace or restructure the table must answer kTableInUse. The row count
    // afterwards shows that none of them did part of its work before refusing.
    EXPECT_EQ(emptyTable(d.db, "CLIE01"), kTableInUse);
    EXPECT_EQ(createTable(d.db, "CLIE01", fields, {}), kTableInUse);
    EXPECT_EQ(renameTable(d.db, "CLIE01", "CLIE09"), kTableInUse);
    EXPECT_EQ(deleteTable(d.db, "CLIE01"), kTableInUse);
    EXPECT_EQ(addFields(d.db, "CLIE01", {{"NUEVO", FieldType::Int16, 0}}), kTableInUse);
    {
        std::unique_ptr<Cursor> c;
        // A second ordinary open still succeeds: the reader keeps others from taking the table
        // alone, not from reading it.
        ASSERT_EQ(Cursor::open(d.db, "CLIE01", true, c), 0);
        int rows = 0;
        while (c->next() == 0)
            ++rows;
        EXPECT_EQ(rows, 5) << "every row is still there";
    }
    ::kill(reader, SIGKILL);
    ::waitpid(reader, nullptr, 0);
    // The reader was killed with no chance to clean up, and waitpid made sure it was gone, so its
    // hold on the table must end with the process.
    EXPECT_EQ(emptyTable(d.db, "CLIE01"), 0) << "once nobody has it open";
    EXPECT_EQ(deleteTable(d.db, "CLIE01"), 0);
}

TEST(BdeDbase, ATableKeepsItsKindItsLevelAndItsNumberColumns) {
    sa::test::TempDir dir("bde");
    Db d(dir.path().string());
    const std::vector<FieldDesc> neutral = {{"NUM_REG", FieldType::Int32, 0},
                                            {"CANT", FieldType::Int16, 0},
                                            {"SALDO", FieldType::Float, 0},
                                            {"ALTA", FieldType::Timestamp, 0}};
    struct Case {
        int level;
        FieldType numReg;
    };
    // Level decides the 32-bit column: at 5 it becomes a number column, at 7 it stays an integer.
    // The other columns map alike at both levels, and the timestamp is reduced to a date.
    for (const Case& c : {Case{5, FieldType::Float}, Case{7, FieldType::Int32}}) {
        SCOPED_TRACE(c.level);
        const auto physical = physicalFields("DBASE", c.level, neutral);
        EXPECT_EQ(physical[0].type, c.numReg);
        EXPECT_EQ(physical[1].type, FieldType::Float) << "a 16-bit integer is a number";
        EXPECT_EQ(physical[1].decimals, 0);
        EXPECT_EQ(physical[2].decimals, 6);
        EXPECT_EQ(physical[3].type, FieldType::Date);
    }
    EXPECT_EQ(physicalFields("PARADOX", 0, neutral)[1].type, FieldType::Int16);

    // The last member of the index is its tag, PRIMARIO, by which the cursor below selects it
    // although the index itself is named DB01.
    ASSERT_EQ(createTable(d.db, "DB01", physicalFields("DBASE", 5, neutral),
                          {{"DB01", {1}, true, false, "PRIMARIO"}}, {"DBASE", 5}),
              0);
    std::string type;
    int level = 0;
    ASSERT_EQ(tableType(d.db, "db01", type, level), 0);
    EXPECT_EQ(type, "DBASE");
    EXPECT_EQ(level, 5);
    EXPECT_TRUE(std::filesystem::exists(dir / "DB01.MDX")) << "its production index file";
    {
        std::unique_ptr<Cursor> c;
        ASSERT_EQ(Cursor::open(d.db, "DB01", false, c), 0);
        ASSERT_EQ(c->switchToIndex("PRIMARIO", false), 0) << "found by its tag";
        c->clearRecord();
        // 4000000000 is above the 32-bit maximum of 2147483647, so it survives only because level
        // 5 made NUM_REG a number column.
        c->putField(1, 4000000000.0);
        // Rounded to six decimals, 1.123456789 becomes 1.123457, which is what the reread must
        // show.
        c->putField(3, 1.123456789);
        ASSERT_EQ(c->insert(), 0);
        ASSERT_EQ(c->reread(), 0);
        Value v;
        c->getField(1, v);
        EXPECT_DOUBLE_EQ(std::get<double>(v), 4000000000.0);
        c->getField(3, v);
        EXPECT_DOUBLE_EQ(std::get<double>(v), 1.123457) << "a number column keeps 6 decimals";
    }
    // This index has the same name as the first and differs by its tag. Its column list is left
    // empty and must be worked out from the expression: CANT is field 2 and NUM_REG field 1, hence
    // {2, 1}.
    ASSERT_EQ(addIndex(d.db, "DB01", {"DB01", {}, false, false, "IDXMASK", "CANT+STR(NUM_REG)"}),
              0);
    std::vector<IndexDesc> indexes;
    ASSERT_EQ(tableIndexes(d.db, "DB01", indexes), 0);
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_EQ(indexes[1].fields, (std::vector<int>{2, 1})) << "the columns its expression names";
    EXPECT_EQ(indexes[1].expression, "CANT+STR(NUM_REG)");

    // The production index file goes: the open asks what to do.
    std::filesystem::remove(dir / "DB01.MDX");
    std::unique_ptr<Cursor> c;
    EXPECT_EQ(Cursor::open(d.db, "DB01", false, c), kIndexFileMissing) << "no handler: no open";
    std::string asked;
    // The handler is set for the whole process and not for one database. This one captures a local
    // by reference, so it must be replaced before the test ends.
    setInputHandler([&](const std::string& table) {
        asked = table;
        return false;
    });
    // Answering false refuses the open with the same code as having no handler; answering true
    // opens the table with its rows but no indexes.
    EXPECT_EQ(Cursor::open(d.db, "DB01", false, c), kIndexFileMissing);
    EXPECT_EQ(asked, "DB01");
    setInputHandler([](const std::string&) { return true; });
    ASSERT_EQ(Cursor::open(d.db, "DB01", false, c), 0) << "opened detached from its indexes";
    EXPECT_TRUE(c->indexes().empty());
    EXPECT_EQ(c->next(), 0) << "with its rows";
    // Removed so that later tests in the same program start without a handler.
    setInputHandler(nullptr);
}

TEST(BdeTables, AFolderGetsItsEngineFileWithItsFirstTableAndADamagedOneIsNeverOpened) {
    sa::test::TempDir dir("bde");
    const std::string folder = dir.path().string();
    const std::string file = folder + "/bde.sqlite";
    {
        // Both databases are opened before the folder has a file, so a must notice later the file
        // that b creates.
        Db a(folder), b(folder);
        ASSERT_NE(a.db, nullptr);
        EXPECT_EQ(tableExists(a.db, "CLIE01"), kTableNotFound);
        std::vector<FieldDesc> fields;
        EXPECT_EQ(tableFields(a.db, "CLIE01", fields), kTableNotFound);
        EXPECT_EQ(validateStatement(a.db, "SELECT 1"), 0);
        EXPECT_FALSE(std::filesystem::exists(file)) << "a look makes no file";
        ASSERT_NO_FATAL_FAILURE(makeClients(b.db));
        EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(tableExists(a.db, "CLIE01"), 0) << "the file another made is opened";
    }
    // A file there that is not the engine's: the folder does not open, the file stays.
    {
        // Both databases are closed by now, and the engine file is overwritten with 4096 bytes
        // that are not an SQLite header.
        std::ofstream out(file, std::ios::trunc);
        out << std::string(4096, 'x');
    }
    // Opened directly and not through Db, whose constructor expects success. The handle must stay
    // null, and the unchanged size shows that the file was not created anew.
    Database* db = nullptr;
    EXPECT_EQ(openDatabase(folder, &db), kTableCorrupt);
    EXPECT_EQ(db, nullptr);
    EXPECT_EQ(std::filesystem::file_size(file), 4096u);
}

TEST(BdeTables, AFolderOfTheOlderFormatHasItsTextsTurnedIntoTextValuesOnce) {
    sa::test::TempDir dir("bde");
    {
        Db d(dir.path().string());
        makeClients(d.db);
    }
    // The older format kept texts as blobs.
    sqlite3* raw = nullptr;
    // Works on the file behind the engine's back, after Db has closed it. Casting the keys to
    // blobs and setting user_version to 0 puts the folder back in the older form, which the next
    // open must recognise.
    ASSERT_EQ(sqlite3_open((dir / "bde.sqlite").c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(raw, "UPDATE CLIE01 SET CLAVE = CAST(CLAVE AS BLOB); PRAGMA user_version = 0",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(raw);
    Db d(dir.path().string());
    std::unique_ptr<Cursor> c;
    ASSERT_EQ(Cursor::open(d.db, "CLIE01", false, c), 0);
    ASSERT_EQ(c->switchToIndex("CLIE01_CLAVE", false), 0);
    c->clearRecord();
    c->putField(2, std::string("D    "));
    ASSERT_EQ(c->findKey(1), 0) << "a bound text finds the converted key";
    Value v;
    c->getField(1, v);
    // Key D belongs to the fourth row made by makeClients.
    EXPECT_EQ(std::get<std::int64_t>(v), 4);
    std::unique_ptr<Cursor> s;
    // A quoted literal in SQL is a TEXT value, and SQLite never finds a blob equal to a text, so
    // this row appears only if the stored key is text again.
    ASSERT_EQ(
        Cursor::openStatement(d.db, "SELECT NUM_REG FROM CLIE01 WHERE CLAVE = 'B    '", {}, s), 0);
    ASSERT_EQ(s->next(), 0) << "and a statement's literal";
}
