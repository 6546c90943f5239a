// Locks between stations, tested with a second process (tabledb_lock_helper) and
// with a second session of this process.
#include "TestTables.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tabledb_test;

namespace {

// Another station: the helper program holding a lock until it is killed.
class Station {
public:
    explicit Station(std::vector<std::string> args) {
        int out[2], in[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::dup2(in[0], 0);
            std::vector<char*> argv;
            std::string helper = TABLEDB_LOCK_HELPER;
            argv.push_back(helper.data());
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(helper.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(in[0]);
        m_out = out[0];
        m_in = in[1];
    }
    ~Station() { kill(); }

    // The first line the helper prints, waiting at most 10 s.
    std::string line() {
        std::string text;
        char c;
        while (true) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0)
                return text + "<timeout>";
            if (::read(m_out, &c, 1) != 1 || c == '\n')
                return text;
            text += c;
        }
    }

    void kill() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
            ::close(m_out);
            ::close(m_in);
        }
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_in = -1;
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
