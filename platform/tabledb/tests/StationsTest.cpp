// Stations sharing one database: a commit refused by another station's read, a delete
// racing another station, reads and opens while six stations write, the journal each
// file system gets, and the modes of the files stations of different users share.
// A network share's rollback journal is played by forcing the journal choice.
#include "TestTables.h"
#include "tabledb/DatabaseCore.h"
#include "testsupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

using namespace tabledb_test;

namespace {

// The rollback journal of a network share, for the databases opened while it lives.
class RollbackJournal {
public:
    RollbackJournal() { detail::setJournalChoice(detail::JournalChoice::Rollback); }
    ~RollbackJournal() { detail::setJournalChoice(detail::JournalChoice::ByFileSystem); }
    RollbackJournal(const RollbackJournal&) = delete;
    RollbackJournal& operator=(const RollbackJournal&) = delete;
};

// Another station's connection holding a read transaction on the database file.
class Reader {
public:
    explicit Reader(const QString& file) {
        EXPECT_EQ(
            sqlite3_open_v2(file.toLocal8Bit().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        exec("BEGIN; SELECT count(*) FROM PRODUCTOS;");
    }
    ~Reader() { sqlite3_close(m_db); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    void finish() { exec("COMMIT"); }

private:
    void exec(const char* sql) {
        EXPECT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(m_db);
    }
    sqlite3* m_db = nullptr;
};

QStringList keysIn(const QString& folder) {
    Session session(QStringLiteral("Otra"));
    Database db(session, folder);
    Table t(db, QStringLiteral("PRODUCTOS"));
    t.open();
    return walk(t, QStringLiteral("CVE_PRODUCTO"));
}

// The product table with rows A, B and C.
struct StationShop : Scratch {
    std::unique_ptr<Table> table;
    StationShop() {
        db->createTable(productTable());
        table = std::make_unique<Table>(*db, QStringLiteral("PRODUCTOS"));
        table->open();
        for (const char* key : {"A", "B", "C"})
            addProduct(*table, QString::fromLatin1(key), QStringLiteral("x"));
    }
};

}  // namespace

// Each way a change commits: while another station reads, the commit is refused; the
// change is rolled back at once and reported, and the next change stands on its own.
TEST(Stations, ACommitRefusedByAnotherStationsReadRollsBackAndLaterChangesPersist) {
    RollbackJournal rollback;
    struct Case {
        const char* name;
        std::function<void(StationShop&)> change;
    } cases[] = {
        {"a transaction",
         [](StationShop& s) {
             Transaction transaction(*s.db);
             addProduct(*s.table, QStringLiteral("NUEVO"), QStringLiteral("x"));
             try {
                 transaction.commit();
             } catch (...) {
                 EXPECT_FALSE(transaction.isActive());
                 EXPECT_FALSE(s.db->inTransaction()) << "still inside the refused transaction";
                 throw;
             }
         }},
        {"cached updates",
         [](StationShop& s) {
             s.table->beginCachedUpdates();
             addProduct(*s.table, QStringLiteral("NUEVO"), QStringLiteral("x"));
             try {
                 s.table->applyUpdates();
             } catch (...) {
                 EXPECT_TRUE(s.table->hasPendingUpdates()) << "the refused changes were dropped";
                 s.table->cancelUpdates();
                 throw;
             }
         }},
        {"cached updates of several tables",
         [](StationShop& s) {
             s.table->beginCachedUpdates();
             addProduct(*s.table, QStringLiteral("NUEVO"), QStringLiteral("x"));
             try {
                 s.db->applyUpdates({s.table.get()});
             } catch (...) {
                 s.table->cancelUpdates();
                 throw;
             }
         }},
        {"tables created together",
         [](StationShop& s) { s.db->createTables({productTable(QStringLiteral("NUEVO"))}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StationShop s;
        {
            Reader reader(s.db->filePath());
            try {
                c.change(s);
                ADD_FAILURE() << "committed while another station was reading";
            } catch (const Error& e) {
                EXPECT_EQ(e.code(), ErrorCode::DatabaseBusy) << e.what();
            }
            EXPECT_FALSE(s.db->inTransaction());
            EXPECT_NE(sqlite3_get_autocommit(s.db->core().db), 0);
            reader.finish();
        }
        addProduct(*s.table, QStringLiteral("LUEGO"), QStringLiteral("y"));
        s.table.reset();
        s.db.reset();  // a change left inside an open transaction would be lost here
        EXPECT_EQ(keysIn(s.folder), QStringList({QStringLiteral("A"), QStringLiteral("B"),
                                                 QStringLiteral("C"), QStringLiteral("LUEGO")}));
        Session session(QStringLiteral("Otra"));
        Database again(session, s.folder);
        EXPECT_FALSE(again.tableExists(QStringLiteral("NUEVO")));
    }
}

namespace {

// Calls `hook` with the text of each statement the connection starts.
class StatementWatch {
public:
    StatementWatch(sqlite3* db, std::function<void(const std::string&)> hook)
        : m_db(db), m_hook(std::move(hook)) {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementWatch::call, this);
    }
    ~StatementWatch() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

private:
    static int call(unsigned, void* self, void* statement, void*) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        static_cast<StatementWatch*>(self)->m_hook(sql ? sql : "");
        return 0;
    }
    sqlite3* m_db;
    std::function<void(const std::string&)> m_hook;
};

}  // namespace

// The other station takes the file between the delete and the read of the row where
// the cursor goes next, and keeps it past every wait. The delete has happened and says
// so; the cursor finds its row once the file is free.
TEST(Stations, ADeleteReportsSuccessWhenAnotherStationHoldsTheFileBeforeTheCursorMovesOn) {
    RollbackJournal rollback;
    struct Case {
        const char* deleted;
        const char* landsOn;
        bool eof;
        QStringList left;
    } cases[] = {
        {"B", "C", false, {QStringLiteral("A"), QStringLiteral("C")}},
        {"C", "B", true, {QStringLiteral("A"), QStringLiteral("B")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        StationShop s;
        Table& t = *s.table;
        ASSERT_TRUE(t.findKey({QString::fromLatin1(c.deleted)}));
        sa::test::ChildProcess station(TABLEDB_LOCK_HELPER, {s.folder.toStdString(), "hold"});
        ASSERT_EQ(station.readLine(std::chrono::seconds(10)).value_or("<timeout>"), "ready");
        {
            bool deleted = false, locked = false;
            StatementWatch watch(s.db->core().db, [&](const std::string& sql) {
                if (sql.rfind("DELETE", 0) == 0)
                    deleted = true;
                else if (deleted && !locked && sql.rfind("SELECT", 0) == 0) {
                    station.writeLine("lock");
                    EXPECT_EQ(station.readLine(std::chrono::seconds(10)).value_or("<timeout>"),
                              "locked");
                    locked = true;
                }
            });
            try {
                t.deleteRecord();
            } catch (const Error& e) {
                ADD_FAILURE() << "the delete reported a failure: " << e.what();
            }
            EXPECT_TRUE(locked) << "the other station never took the file";
        }
        station.closeInput();
        EXPECT_EQ(station.wait(), 0);
        EXPECT_EQ(t.state(), TableState::Browse);
        EXPECT_EQ(t.field(QStringLiteral("CVE_PRODUCTO")).asString(),
                  QString::fromLatin1(c.landsOn));
        EXPECT_EQ(t.eof(), c.eof);
        EXPECT_FALSE(t.next());
        EXPECT_EQ(keysIn(s.folder), c.left);
        EXPECT_EQ(walk(t, QStringLiteral("CVE_PRODUCTO")), c.left);
    }
}

// While another station holds the file to write (here for three times a write's
// wait), a write gives up after its wait, but an open and a read wait it out.
TEST(Stations, ReadsAndOpensWaitOutAWritingStationThatAWriteGivesUpOn) {
    RollbackJournal rollback;
    StationShop s;
    s.session.setLockRetries(LockRetries{5, std::chrono::milliseconds(100)});  // writes: 0.5 s
    s.table.reset();
    s.db = std::make_unique<Database>(s.session, s.folder);
    Table t(*s.db, QStringLiteral("PRODUCTOS"));
    t.open();
    sa::test::ChildProcess station(TABLEDB_LOCK_HELPER, {s.folder.toStdString(), "hold"});
    ASSERT_EQ(station.readLine(std::chrono::seconds(10)).value_or("<timeout>"), "ready");
    const auto line = [&] {
        return station.readLine(std::chrono::seconds(10)).value_or("<timeout>");
    };

    station.writeLine("lock 1500");
    ASSERT_EQ(line(), "locked");
    try {
        addProduct(t, QStringLiteral("D"), QStringLiteral("x"));
        ADD_FAILURE() << "wrote while another station held the file";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::DatabaseBusy) << e.what();
        t.cancel();
    }
    Database again(s.session, s.folder);
    Table other(again, QStringLiteral("PRODUCTOS"));
    other.open();
    EXPECT_EQ(other.recordCount(), 3);
    EXPECT_EQ(line(), "unlocked");

    station.writeLine("lock 1500");
    ASSERT_EQ(line(), "locked");
    EXPECT_TRUE(t.findKey({QStringLiteral("C")}));
    EXPECT_EQ(t.field(QStringLiteral("CVE_PRODUCTO")).asString(), QStringLiteral("C"));
    EXPECT_EQ(line(), "unlocked");
}

// A station commits again and again, each commit slow (as on a busy disk), for longer
// than a write waits; another station's writes, alone and in a transaction, wait
// behind it and each gets its turn instead of missing every moment the file was free.
TEST(Stations, AWriteWaitingBehindAStationThatCommitsAgainAndAgainGetsItsTurn) {
    StationShop s;
    s.table.reset();
    s.db.reset();
    const std::filesystem::path started = std::filesystem::path(s.folder.toStdString()) / "started";
    sa::test::runInChildren(2, [&](int who) {
        Session session(QStringLiteral("Estacion%1").arg(who));
        Database db(session, s.folder);
        Table t(db, QStringLiteral("PRODUCTOS"));
        t.open();
        if (who == 0) {
            sa::test::writeFile(started, "1");
            for (int i = 0; i < 60; ++i) {  // 3 s, a write waiting 1.5 s
                Transaction transaction(db);
                addProduct(t, QStringLiteral("LENTA%1").arg(i), QStringLiteral("lenta"));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                transaction.commit();
            }
            return;
        }
        while (!std::filesystem::exists(started))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        addProduct(t, QStringLiteral("SOLA"), QStringLiteral("sola"));
        Transaction transaction(db);
        addProduct(t, QStringLiteral("JUNTA"), QStringLiteral("junta"));
        transaction.commit();
    });
    EXPECT_EQ(keysIn(s.folder).size(), 3 + 60 + 2);
}

// Four stations wait to write while a fifth holds the file: the one that began waiting
// long before the others goes first, whatever the moment each tries again.
TEST(Stations, OfStationsWaitingToWriteTheOneWaitingLongestGoesFirst) {
    StationShop s;
    s.table.reset();
    s.db.reset();
    const std::filesystem::path dir(s.folder.toStdString());
    const std::filesystem::path order = dir / "order";
    sa::test::runInChildren(5, [&](int who) {
        Session session(QStringLiteral("Estacion%1").arg(who));
        Database db(session, s.folder);
        Table t(db, QStringLiteral("PRODUCTOS"));
        t.open();
        if (who == 0) {  // holds the file 1 s
            Transaction transaction(db);
            addProduct(t, QStringLiteral("PRIMERA"), QStringLiteral("x"));
            sa::test::writeFile(dir / "started", "1");
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            transaction.commit();
            return;
        }
        while (!std::filesystem::exists(dir / "started"))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Station 1 waits about 900 ms when the file comes free (more than half its
        // wait of 1.5 s), the others about 150 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(who == 1 ? 100 : 850));
        Transaction transaction(db);
        std::ofstream(order, std::ios::app) << who << std::flush;
        addProduct(t, QStringLiteral("ESTACION%1").arg(who), QStringLiteral("x"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        transaction.commit();
    });
    const std::string turns = sa::test::readFile(order);
    ASSERT_EQ(turns.size(), 4u) << turns;
    EXPECT_EQ(turns.front(), '1') << turns;
}

// A store restored in place gets a new lock file, which the session opens again: a
// station waiting to write says so on the new file.
TEST(Stations, AStationWaitingToWriteIsSeenOnALockFileMadeAgain) {
    StationShop s;
    s.table.reset();  // no lock held: the next one opens the new file
    std::filesystem::remove(std::filesystem::path(s.folder.toStdString()) /
                            Database::kLockFileName);
    s.session.setLockRetries(LockRetries{50, std::chrono::milliseconds(100)});  // writes: 5 s
    s.db = std::make_unique<Database>(s.session, s.folder);
    Table t(*s.db, QStringLiteral("PRODUCTOS"));
    t.open();
    sa::test::ChildProcess station(TABLEDB_LOCK_HELPER, {s.folder.toStdString(), "hold"});
    ASSERT_EQ(station.readLine(std::chrono::seconds(10)).value_or("<timeout>"), "ready");
    station.writeLine("lock 1500");
    ASSERT_EQ(station.readLine(std::chrono::seconds(10)).value_or("<timeout>"), "locked");
    std::thread writer([&] { addProduct(t, QStringLiteral("D"), QStringLiteral("x")); });

    const sa::win::UniqueFd lockFile(
        ::open((s.folder + QStringLiteral("/") + QLatin1String(Database::kLockFileName))
                   .toLocal8Bit()
                   .constData(),
               O_RDWR));
    bool seen = false;
    for (int i = 0; i < 100 && !seen; ++i) {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(detail::LockService::waitingWriterOffset());
        fl.l_len = 1;
        ASSERT_EQ(::fcntl(lockFile.get(), F_OFD_GETLK, &fl), 0);
        seen = fl.l_type != F_UNLCK;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    writer.join();
    EXPECT_TRUE(seen);
    EXPECT_EQ(station.readLine(std::chrono::seconds(10)).value_or("<timeout>"), "unlocked");
    EXPECT_EQ(keysIn(s.folder).size(), 4);
}

// Six stations add rows, alone and in transactions, while three others read and two
// open the database again and again: no read and no open fails, and every row whose
// write succeeded is there after. On a local folder no write fails either; on a
// network share (the rollback journal) a write may be refused after its wait.
TEST(Stations, ReadsAndOpensNeverFailWhileSixStationsWrite) {
    constexpr int kWriters = 6, kReaders = 3, kOpeners = 2;
    const struct {
        const char* name;
        detail::JournalChoice journal;
        bool writesMayBeRefused;
        int rows;  // by each writer
    } cases[] = {
        {"a local folder", detail::JournalChoice::ByFileSystem, false, 300},
        {"a network share", detail::JournalChoice::Rollback, true, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        detail::setJournalChoice(c.journal);
        sa::test::TempDir dir("stations");
        const QString folder = QString::fromStdString((dir / "tienda").string());
        std::filesystem::create_directory(dir / "tienda");
        {
            Session session(QStringLiteral("Alta"));
            Database db(session, folder, Database::Mode::OpenOrCreate);
            db.createTable(productTable());
            Table t(db, QStringLiteral("PRODUCTOS"));
            t.open();
            Transaction transaction(db);
            for (int i = 0; i < 200; ++i)
                addProduct(t, QStringLiteral("BASE%1").arg(i, 3, 10, QLatin1Char('0')),
                           QStringLiteral("base"));
            transaction.commit();
        }
        // A write refused after its wait, where that may happen: counted, not failed.
        const auto write = [&](Table& t, int& refused, const std::function<void()>& work) {
            try {
                work();
            } catch (const Error& e) {
                if (!c.writesMayBeRefused || e.code() != ErrorCode::DatabaseBusy)
                    throw;
                ++refused;
                t.cancel();
            }
        };
        const auto writer = [&](int who) {
            Session session(QStringLiteral("Estacion%1").arg(who));
            Database db(session, folder);
            Table t(db, QStringLiteral("PRODUCTOS"));
            t.open();
            int refused = 0;
            for (int i = 0; i < c.rows; ++i) {
                const QString key =
                    QStringLiteral("W%1-%2").arg(who).arg(i, 3, 10, QLatin1Char('0'));
                if (i % 50 < 25) {
                    write(t, refused, [&] { addProduct(t, key, QStringLiteral("sola")); });
                    continue;
                }
                write(t, refused, [&] {
                    Transaction transaction(db);
                    addProduct(t, key, QStringLiteral("junta"));
                    transaction.commit();
                });
            }
            sa::test::writeFile(dir / ("refused" + std::to_string(who)), std::to_string(refused));
        };
        const auto reader = [&](int who) {
            Session session(QStringLiteral("Estacion%1").arg(who));
            Database db(session, folder);
            Table t(db, QStringLiteral("PRODUCTOS"));
            t.open();
            for (int i = 0; i < 300; ++i) {
                const QString key =
                    QStringLiteral("BASE%1").arg((i * 37) % 200, 3, 10, QLatin1Char('0'));
                if (!t.findKey({key}))
                    throw std::runtime_error("a row of the base was not found");
                for (int step = 0; step < 5 && t.next(); ++step)
                    t.field(QStringLiteral("DESCRIP")).asString();
                if (t.recordCount() < 200)
                    throw std::runtime_error("rows of the base are missing");
            }
        };
        const auto opener = [&](int who) {
            Session session(QStringLiteral("Estacion%1").arg(who));
            for (int i = 0; i < 60; ++i) {
                Database db(session, folder);
                Table t(db, QStringLiteral("PRODUCTOS"));
                t.open();
                if (!t.first())
                    throw std::runtime_error("the table reads empty");
            }
        };
        sa::test::runInChildren(kWriters + kReaders + kOpeners, [&](int who) {
            try {
                if (who < kWriters)
                    writer(who);
                else if (who < kWriters + kReaders)
                    reader(who);
                else
                    opener(who);
            } catch (const std::exception& e) {
                std::cerr << "station " << who << ": " << e.what() << std::endl;
                throw;
            }
        });
        long long refused = 0;
        for (int who = 0; who < kWriters; ++who)
            refused += std::stoll(sa::test::readFile(dir / ("refused" + std::to_string(who))));
        if (!c.writesMayBeRefused) {
            EXPECT_EQ(refused, 0);
        }
        Session session(QStringLiteral("Cuenta"));
        Database db(session, folder);
        Table t(db, QStringLiteral("PRODUCTOS"));
        t.open();
        EXPECT_EQ(t.recordCount(), 200 + kWriters * c.rows - refused);
        detail::setJournalChoice(detail::JournalChoice::ByFileSystem);
    }
}

TEST(Stations, LocalFoldersGetTheWriteAheadLogAndNetworkSharesTheRollbackJournal) {
    const struct {
        std::uint32_t type;
        const char* name;
        bool network;
    } types[] = {
        {0x6969, "nfs", true},          {0x517B, "smb", true},
        {0xFF534D42, "cifs", true},     {0xFE534D42, "smb2", true},
        {0x564C, "ncp", true},          {0x73757245, "coda", true},
        {0x5346414F, "afs", true},      {0x6B414653, "kafs", true},
        {0x01021997, "9p", true},       {0x00C36400, "ceph", true},
        {0x65735546, "fuse", true},     {0x01161970, "gfs2", true},
        {0x7461636F, "ocfs2", true},    {0x0BD00BD0, "lustre", true},
        {0x47504653, "gpfs", true},     {0x20030528, "orangefs", true},
        {0xEF53, "ext4", false},        {0x01021994, "tmpfs", false},
        {0x58465342, "xfs", false},     {0x9123683E, "btrfs", false},
        {0x794C7630, "overlay", false}, {0x4D44, "vfat", false},
        {0x5346544E, "ntfs", false},    {0x2011BAB0, "exfat", false},
    };
    for (const auto& t : types)
        EXPECT_EQ(detail::isNetworkFileSystem(t.type), t.network) << t.name;

    auto journal = [](Database& db) {
        Query q(db, QStringLiteral("PRAGMA journal_mode"));
        q.open();
        return q.field(0).asString();
    };
    Scratch local;  // the sandbox lies on a local disk
    EXPECT_EQ(journal(*local.db), QStringLiteral("wal"));
    local.db->createTable(productTable());  // in use: its log is open
    {
        // A station reaching the folder over the network while one that has it on its
        // own disk keeps the file in its log: WAL cannot be shared between machines.
        RollbackJournal rollback;
        try {
            Database remote(local.session, local.folder);
            ADD_FAILURE() << "opened a logged database over the network";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::DatabaseBusy);
            EXPECT_TRUE(e.message().contains(QStringLiteral("write-ahead log"))) << e.what();
        }
    }
    local.db.reset();
    RollbackJournal rollback;
    Database again(local.session, local.folder);  // a database kept in the log goes back
    EXPECT_EQ(journal(again), QStringLiteral("delete"));
}

// The file server's own station reaches the folder on its own disk while the others
// reach it over the network: it must not switch the file into the log under them.
TEST(Stations,
     AStationWithTheFolderOnItsOwnDiskKeepsTheRollbackJournalWhileANetworkStationIsThere) {
    auto journal = [](Database& db) {
        Query q(db, QStringLiteral("PRAGMA journal_mode"));
        q.open();
        return q.field(0).asString();
    };
    std::unique_ptr<Scratch> remote;
    {
        RollbackJournal rollback;
        remote = std::make_unique<Scratch>();
        remote->db->createTable(productTable());
    }
    ASSERT_EQ(journal(*remote->db), QStringLiteral("delete"));
    {
        Session server(QStringLiteral("Servidor"));
        Database local(server, remote->folder);
        EXPECT_EQ(journal(local), QStringLiteral("delete"));
        Table t(local, QStringLiteral("PRODUCTOS"));
        t.open();
        addProduct(t, QStringLiteral("A"), QStringLiteral("del servidor"));
    }
    EXPECT_EQ(keysIn(remote->folder), QStringList{QStringLiteral("A")});
    const QString folder = remote->folder;
    remote->db.reset();  // the network station leaves
    Session server(QStringLiteral("Servidor"));
    Database local(server, folder);
    EXPECT_EQ(journal(local), QStringLiteral("wal"));
}

namespace {

class Umask {
public:
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t m_old;
};

}  // namespace

// Stations of different users share a store folder through its group (the folder is
// setgid to it), so every file the database keeps there is writable by the group,
// whatever the umask of the program that made it.
TEST(Stations, FilesOfADatabaseFolderAreWritableByTheFoldersGroupUnderAnyUmask) {
    Umask mask(022);
    const struct {
        detail::JournalChoice choice;
        std::vector<std::string> files;
    } cases[] = {
        {detail::JournalChoice::WriteAhead,
         {"tablas.sqlite", "tablas.sqlite-wal", "tablas.sqlite-shm", "tablas.locks"}},
        {detail::JournalChoice::Rollback,
         {"tablas.sqlite", "tablas.sqlite-journal", "tablas.locks"}},
    };
    for (const auto& c : cases) {
        detail::setJournalChoice(c.choice);
        {
            Scratch s;
            s.db->createTable(productTable());
            Table t(*s.db, QStringLiteral("PRODUCTOS"));
            t.open();
            Transaction transaction(*s.db);
            addProduct(t, QStringLiteral("A"), QStringLiteral("x"));
            // Inside the transaction every file of the journal is there.
            for (const std::string& name : c.files) {
                SCOPED_TRACE(name);
                struct stat st {};
                ASSERT_EQ(::stat((s.dir / name).c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 0660, 0660u) << std::oct << (st.st_mode & 0777);
            }
            transaction.commit();
        }
        detail::setJournalChoice(detail::JournalChoice::ByFileSystem);
    }
}
