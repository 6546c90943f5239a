// Test helper: another station. It takes a lock through the table database, says
// "ready" on stdout and holds the lock until its stdin closes or it is killed.
//
//   tabledb_lock_helper FOLDER edit TABLE KEY     a row in edit
//   tabledb_lock_helper FOLDER open TABLE         a table open
//   tabledb_lock_helper FOLDER exclusive TABLE    a table open exclusively
//   tabledb_lock_helper FOLDER marker             the store-in-use marker
//   tabledb_lock_helper FOLDER transaction TABLE KEY post|delete|cancel [FIELD VALUE]
//                                                 inside an open transaction: the row
//                                                 in edit, FIELD set to VALUE and posted,
//                                                 or deleted, or put in edit and
//                                                 cancelled; after "ready" it waits for a
//                                                 line "commit" or "rollback", ends the
//                                                 transaction and says "ended"
//   tabledb_lock_helper FOLDER hold               the database file itself: after "ready"
//                                                 it waits for a line "lock", takes the
//                                                 file exclusively as a writer about to
//                                                 commit does, and says "locked"; after
//                                                 "lock MS" it gives the file back MS
//                                                 milliseconds later and says "unlocked"
#include "tabledb/TableDb.h"

#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

using namespace sa::tabledb;

namespace {

// A plain connection to the folder's database, so that the lock taken is exactly
// the one asked for and nothing of the layer's own waiting gets in between.
int holdFile(const QString& folder) {
    const QByteArray file =
        (folder + QStringLiteral("/") + QString::fromLatin1(Database::kFileName)).toLocal8Bit();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::cout << "error: " << sqlite3_errmsg(db) << std::endl;
        sqlite3_close(db);
        return 1;
    }
    sqlite3_busy_timeout(db, 10000);
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("lock", 0) != 0)
            continue;
        if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::cout << "error: " << sqlite3_errmsg(db) << std::endl;
            continue;
        }
        std::cout << "locked" << std::endl;
        if (line.size() > 5) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(line.substr(5))));
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            std::cout << "unlocked" << std::endl;
        }
    }
    sqlite3_close(db);
    return 0;
}

// A row changed inside a transaction that stays open until the test says how it ends.
int holdTransaction(const QString& folder, int argc, char** argv) {
    if (argc < 6)
        return 2;
    Session session(QStringLiteral("Ayudante"));
    session.setLockRetries(LockRetries{1, std::chrono::milliseconds(0)});
    Database db(session, folder);
    Table table(db, QString::fromLocal8Bit(argv[3]));
    table.open();
    if (!table.findKey({QString::fromLocal8Bit(argv[4])}))
        throw Error(ErrorCode::NotFound, QStringLiteral("no such key"));
    const std::string what = argv[5];
    Transaction transaction(db);
    if (what == "delete") {
        table.deleteRecord();
    } else {
        table.edit();
        if (what == "post") {
            if (argc < 8)
                return 2;
            table.setValue(QString::fromLocal8Bit(argv[6]), QString::fromLocal8Bit(argv[7]));
            table.post();
        } else {
            table.cancel();
        }
    }
    std::cout << "ready" << std::endl;
    std::string line;
    if (!std::getline(std::cin, line))
        return 0;
    if (line == "commit")
        transaction.commit();
    else
        transaction.rollback();
    std::cout << "ended" << std::endl;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: tabledb_lock_helper FOLDER edit|open|exclusive|marker [TABLE [KEY]]\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const std::string mode = argv[2];
    if (mode == "hold")
        return holdFile(folder);
    try {
        if (mode == "transaction")
            return holdTransaction(folder, argc, argv);
        Session session(QStringLiteral("Ayudante"));
        session.setLockRetries(LockRetries{1, std::chrono::milliseconds(0)});
        Database db(session, folder);
        std::unique_ptr<Table> table;
        std::unique_ptr<InUseMarker> marker;
        if (mode == "marker") {
            marker = std::make_unique<InUseMarker>(session, folder);
        } else {
            table = std::make_unique<Table>(db, QString::fromLocal8Bit(argc > 3 ? argv[3] : ""));
            if (mode == "exclusive")
                table->openExclusive();
            else
                table->open();
            if (mode == "edit") {
                if (!table->findKey({QString::fromLocal8Bit(argc > 4 ? argv[4] : "")}))
                    throw Error(ErrorCode::NotFound, QStringLiteral("no such key"));
                table->edit();
            }
        }
        std::cout << "ready" << std::endl;
        char c;
        while (std::cin.get(c)) {
        }
    } catch (const std::exception& e) {
        std::cout << "error: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
