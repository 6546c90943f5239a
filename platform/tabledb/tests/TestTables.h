#pragma once
// Fixtures shared by the table database tests: a scratch folder with a session and
// a database, and a small product table.

#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <memory>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace tabledb_test {

using namespace sa::tabledb;

// Lock waits short enough for tests: a held lock fails after about 20 ms.
inline LockRetries quickRetries() {
    return LockRetries{2, std::chrono::milliseconds(10)};
}

struct Scratch {
    sa::test::TempDir dir{"tabledb"};
    QString folder = QString::fromStdString(dir.path().string());
    Session session{QStringLiteral("Pruebas")};
    std::unique_ptr<Database> db;

    Scratch() {
        session.setLockRetries(quickRetries());
        db = std::make_unique<Database>(session, folder, Database::Mode::OpenOrCreate);
    }
};

// PRODUCTOS-like: CVE_PRODUCTO String(16) primary; DESCRIP String(20) with a
// case-insensitive index POR_DESCRIP; PRECIO Currency with a descending index
// POR_PRECIO; EXISTENCIA Float; SUSPENDIDO Boolean; ALTA Date; NOTAS Memo(240).
TableDef productTable(const QString& name = QStringLiteral("PRODUCTOS"));

// Appends one product row and posts it.
void addProduct(Table& table, const QString& key, const QString& description,
                const QString& price = QStringLiteral("1"));

// The values of `field` over the table's rows in the current order.
QStringList walk(Table& table, const QString& field);
QStringList walkBackwards(Table& table, const QString& field);

}  // namespace tabledb_test
