// Locks between stations, tested with a second process (tabledb_lock_helper) and
// with a second session of this process.
#include "TestTables.h"
#include "testsupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>

using namespace tabledb_test;

namespace {

// Another station: the helper program holding a lock until it is killed.
class Station {
public:
    explicit Station(const std::vector<std::string>& args) : m_child(TABLEDB_LOCK_HELPER, args) {}
    // The first line the helper prints, waiting at most 10 s.
    std::string line() { return m_child.readLine(std::chrono::seconds(10)).value_or("<timeout>"); }
    void kill() { m_child.kill9(); }

private:
    sa::test::ChildProcess m_child;
};

struct Shop : Scratch {
    Shop() {
        db->createTable(productTable());
        Table t(*db, QStringLiteral("PRODUCTOS"));
        t.open();
        for (const char* key : {"A", "B"})
            addProduct(t, QString::fromLatin1(key), QStringLiteral("x"));
    }
    std::vector<std::string> args(std::initializer_list<std::string> rest) const {
        std::vector<std::string> a{folder.toStdString()};
        a.insert(a.end(), rest);
        return a;
    }
};

void expectRecordLocked(Table& t) {
    try {
        t.edit();
        ADD_FAILURE() << "the row was put in edit";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), 10241) << e.what();
        EXPECT_EQ(t.state(), TableState::Browse);
    }
}

}  // namespace

TEST(RecordLocks, ARowInEditElsewhereFailsWith10241UntilTheHolderDies) {
    Shop shop;
    Station station(shop.args({"edit", "PRODUCTOS", "A"}));
    ASSERT_EQ(station.line(), "ready");

    Table t(*shop.db, QStringLiteral("PRODUCTOS"));
    t.open();
    ASSERT_TRUE(t.findKey({QStringLiteral("A")}));
    expectRecordLocked(t);
    try {
        t.deleteRecord();
        ADD_FAILURE() << "a row in edit elsewhere was deleted";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), 10241);
    }
    ASSERT_TRUE(t.findKey({QStringLiteral("B")}));
    t.edit();  // another row is free
    t.cancel();

    station.kill();
    ASSERT_TRUE(t.findKey({QStringLiteral("A")}));
    t.edit();
    t.field(QStringLiteral("DESCRIP")).setString(QStringLiteral("libre"));
    t.post();
}

TEST(RecordLocks, TwoSessionsOfOneProcessExcludeEachOther) {
    Shop shop;
    Session second(QStringLiteral("Segunda"));
    second.setLockRetries(quickRetries());
    Database db2(second, shop.folder);
    Table mine(*shop.db, QStringLiteral("PRODUCTOS"));
    Table theirs(db2, QStringLiteral("PRODUCTOS"));
    mine.open();
    theirs.open();
    ASSERT_TRUE(mine.findKey({QStringLiteral("A")}));
    ASSERT_TRUE(theirs.findKey({QStringLiteral("a")}) || theirs.findKey({QStringLiteral("A")}));
    mine.edit();
    expectRecordLocked(theirs);
    mine.post();
    theirs.edit();
    theirs.cancel();

    // A row in edit held across a cached-update edit is refused too.
    mine.beginCachedUpdates();
    ASSERT_TRUE(mine.findKey({QStringLiteral("A")}));
    theirs.edit();
    expectRecordLocked(mine);
    theirs.cancel();
    mine.cancelUpdates();
}

// A row that another station posts, deletes or cancels inside a transaction it keeps
// open stays locked until that transaction ends: in between, this station reading it
// would see the state it had before. Once the transaction has ended, the row is free
// and read as that transaction left it.
TEST(RecordLocks, ARowChangedInsideAnOpenTransactionStaysLockedUntilTheTransactionEnds) {
    struct Caso {
        const char* nombre;
        std::vector<std::string> cambio;  // what the other station does to row A
        const char* fin;                  // how its transaction ends
        bool queda;                       // row A is there afterwards
        const char* descripcion;          // and its DESCRIP
    };
    const Caso casos[] = {
        {"posted, committed", {"post", "DESCRIP", "nuevo"}, "commit", true, "nuevo"},
        {"posted, rolled back", {"post", "DESCRIP", "nuevo"}, "rollback", true, "x"},
        {"deleted, committed", {"delete"}, "commit", false, nullptr},
        {"cancelled, committed", {"cancel"}, "commit", true, "x"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        Shop shop;
        std::vector<std::string> args = shop.args({"transaction", "PRODUCTOS", "A"});
        args.insert(args.end(), caso.cambio.begin(), caso.cambio.end());
        sa::test::ChildProcess station(TABLEDB_LOCK_HELPER, args);
        ASSERT_EQ(station.readLine(std::chrono::seconds(10)), std::optional<std::string>("ready"));

        Table t(*shop.db, QStringLiteral("PRODUCTOS"));
        t.open();
        ASSERT_TRUE(t.findKey({QStringLiteral("A")}));
        expectRecordLocked(t);
        try {
            t.deleteRecord();
            ADD_FAILURE() << "a row of an open transaction elsewhere was deleted";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), 10241);
        }
        ASSERT_TRUE(t.findKey({QStringLiteral("B")}));
        t.edit();  // another row is free
        t.cancel();

        station.writeLine(caso.fin);
        ASSERT_EQ(station.readLine(std::chrono::seconds(10)), std::optional<std::string>("ended"));
        ASSERT_EQ(t.findKey({QStringLiteral("A")}), caso.queda);
        if (!caso.queda)
            continue;
        t.edit();
        EXPECT_EQ(t.field(QStringLiteral("DESCRIP")).asString(),
                  QString::fromLatin1(caso.descripcion));
        t.cancel();
    }
}

// Inside its own transaction a station puts a row it posted in edit again, from
// another table of the same database; a second session of the same process is refused
// until the transaction ends.
TEST(RecordLocks, ARowPostedInsideATransactionIsEditedAgainByItsOwnDatabaseOnly) {
    Shop shop;
    Session second(QStringLiteral("Segunda"));
    second.setLockRetries(quickRetries());
    Database db2(second, shop.folder);
    Table theirs(db2, QStringLiteral("PRODUCTOS"));
    theirs.open();
    {
        Transaction tx(*shop.db);
        Table mine(*shop.db, QStringLiteral("PRODUCTOS"));
        mine.open();
        ASSERT_TRUE(mine.findKey({QStringLiteral("A")}));
        mine.edit();
        mine.field(QStringLiteral("DESCRIP")).setString(QStringLiteral("uno"));
        mine.post();
        ASSERT_TRUE(theirs.findKey({QStringLiteral("A")}));
        expectRecordLocked(theirs);

        Table again(*shop.db, QStringLiteral("PRODUCTOS"));
        again.open();
        ASSERT_TRUE(again.findKey({QStringLiteral("A")}));
        again.edit();
        EXPECT_EQ(again.field(QStringLiteral("DESCRIP")).asString(), QStringLiteral("uno"));
        again.field(QStringLiteral("DESCRIP")).setString(QStringLiteral("dos"));
        again.post();
        expectRecordLocked(theirs);
        mine.edit();
        mine.cancel();
        expectRecordLocked(theirs);
        tx.commit();
    }
    ASSERT_TRUE(theirs.findKey({QStringLiteral("A")}));
    theirs.edit();
    EXPECT_EQ(theirs.field(QStringLiteral("DESCRIP")).asString(), QStringLiteral("dos"));
    theirs.cancel();
}

TEST(RecordLocks, ALockFileMadeAgainIsFollowedBySessionsThatHadTheOldOne) {
    Shop shop;  // its session has used the folder's lock file already
    std::filesystem::remove(shop.dir / "tablas.locks");  // a store restored in place
    Station station(shop.args({"edit", "PRODUCTOS", "A"}));
    ASSERT_EQ(station.line(), "ready");
    Table t(*shop.db, QStringLiteral("PRODUCTOS"));
    t.open();
    ASSERT_TRUE(t.findKey({QStringLiteral("A")}));
    expectRecordLocked(t);
}

TEST(TableLocks, AnExclusiveOpenIsRefusedWhileAnotherProcessHasTheTableOpen) {
    Shop shop;
    {
        Station station(shop.args({"open", "PRODUCTOS"}));
        ASSERT_EQ(station.line(), "ready");
        Table t(*shop.db, QStringLiteral("PRODUCTOS"));
        try {
            t.openExclusive();
            FAIL() << "opened exclusively";
        } catch (const TableInUseError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("in use"))) << e.what();
        }
        EXPECT_THROW(shop.db->dropTable(QStringLiteral("PRODUCTOS")), TableInUseError);
        t.open();  // a shared open is fine
        t.close();
        station.kill();
        t.openExclusive();
        EXPECT_TRUE(t.isExclusive());
    }
    {
        Station station(shop.args({"exclusive", "PRODUCTOS"}));
        ASSERT_EQ(station.line(), "ready");
        Table t(*shop.db, QStringLiteral("PRODUCTOS"));
        EXPECT_THROW(t.open(), TableInUseError);
    }
    // In this process too: our own open table keeps an exclusive open out.
    Table a(*shop.db, QStringLiteral("PRODUCTOS"));
    Table b(*shop.db, QStringLiteral("PRODUCTOS"));
    a.open();
    EXPECT_THROW(b.openExclusive(), TableInUseError);
    EXPECT_THROW(shop.db->emptyTable(QStringLiteral("PRODUCTOS")), TableInUseError);
}

TEST(StoreInUse, ExclusiveUseIsRefusedWhileAnotherProgramHasTheStoreOpenAndKeepsOthersOut) {
    Shop shop;
    {
        Station station(shop.args({"marker"}));
        ASSERT_EQ(station.line(), "ready");
        EXPECT_EQ(ExclusiveUse::tryTake(shop.session, shop.folder), nullptr);
        station.kill();
    }
    {
        std::unique_ptr<ExclusiveUse> mine = ExclusiveUse::tryTake(shop.session, shop.folder);
        ASSERT_NE(mine, nullptr);
        EXPECT_TRUE(InUseMarker::isInUse(shop.folder));
        Station station(shop.args({"marker"}));
        EXPECT_NE(station.line(), "ready");  // the other program cannot take the store
    }
    EXPECT_FALSE(InUseMarker::isInUse(shop.folder));
    EXPECT_EQ(ExclusiveUse::tryTake(shop.session, QStringLiteral("/no/such/folder")), nullptr);
}

TEST(StoreInUse, TheMarkerIsHeldByEveryProgramThatHasTheStoreOpen) {
    Shop shop;
    EXPECT_FALSE(InUseMarker::isInUse(shop.folder));
    {
        Station station(shop.args({"marker"}));
        ASSERT_EQ(station.line(), "ready");
        EXPECT_TRUE(InUseMarker::isInUse(shop.folder));
        InUseMarker mine(shop.session, shop.folder);  // shared holders live side by side
        station.kill();
        EXPECT_TRUE(InUseMarker::isInUse(shop.folder));
    }
    EXPECT_FALSE(InUseMarker::isInUse(shop.folder));
}
