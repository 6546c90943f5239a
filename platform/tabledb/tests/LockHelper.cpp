// Test helper: another station. It takes a lock through the table database, says
// "ready" on stdout and holds the lock until its stdin closes or it is killed.
//
//   tabledb_lock_helper FOLDER edit TABLE KEY     a row in edit
//   tabledb_lock_helper FOLDER open TABLE         a table open
//   tabledb_lock_helper FOLDER exclusive TABLE    a table open exclusively
//   tabledb_lock_helper FOLDER marker             the store-in-use marker
#include "TableDb.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

using namespace sa::tabledb;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: tabledb_lock_helper FOLDER edit|open|exclusive|marker [TABLE [KEY]]\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const std::string mode = argv[2];
    try {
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
