#pragma once
// A database: the tables of one folder, kept in the SQLite file `tablas.sqlite` in
// it. Opening never creates: a missing folder or file is an error. Creation is asked
// for explicitly (store creation). Table-level operations live here: existence,
// creation from definitions, empty, drop, rename, copy to another folder, export of
// one table into a file of its own and import back, restructure keeping the rows,
// verification and repair.

#include "tabledb/Definitions.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace sa::tabledb {

class Session;
class Table;
namespace detail {
struct DatabaseCore;
}

// Progress of a long operation, in per cent (0..100).
using Progress = std::function<void(int percent)>;

struct VerifyResult {
    bool ok = true;
    QStringList problems;  // what the check found, one line each
};

struct RepairResult {
    bool repaired = false;  // false: the check found nothing to mend
    long long rowsKept = 0;
    long long rowsLost = 0;  // rows that could not be read back from a damaged table
};

// A bound on what SQLite's heap may grow by while the object lives: SQLite's hard heap
// limit, set to what the heap holds now plus `bytes`, for the whole program (SQLite
// has no bound of one connection's memory), and given back as it was at the end. A
// statement whose allocation it refuses fails with ErrorCode::OutOfMemory; the
// connection stays usable. For the short run of a statement nobody vetted: while it
// lives, the other connections share what is left under the bound.
class EngineHeapBound {
public:
    explicit EngineHeapBound(long long bytes);
    ~EngineHeapBound();
    EngineHeapBound(const EngineHeapBound&) = delete;
    EngineHeapBound& operator=(const EngineHeapBound&) = delete;

private:
    long long m_hard;
    long long m_soft;
};

namespace detail {
struct TemporaryBoundState;
}

// A bound on the temporary files (sorts, temporary tables and indexes, statement
// journals) that the connections of this thread open while the object lives: together
// they may hold at most `bytes`; a write past it fails its statement as a full disk
// (ErrorCode::Io), and exceeded() tells it was the bound. The files opened before, and
// every other thread's, are not counted. For the short run of a statement nobody vetted
// whose temporaries are kept on disk (Database::keepTemporariesOnDisk). A bound already
// in force on the thread that is tighter stays.
class TemporaryStoreBound {
public:
    explicit TemporaryStoreBound(long long bytes);
    ~TemporaryStoreBound();
    TemporaryStoreBound(const TemporaryStoreBound&) = delete;
    TemporaryStoreBound& operator=(const TemporaryStoreBound&) = delete;
    bool exceeded() const;

private:
    std::shared_ptr<detail::TemporaryBoundState> m_previous;
    std::shared_ptr<detail::TemporaryBoundState> m_state;
};

class Database {
public:
    static constexpr const char* kFileName = "tablas.sqlite";
    // The sidecar whose byte locks carry the locks between stations (LockService.h).
    static constexpr const char* kLockFileName = "tablas.locks";

    enum class Mode {
        Open,          // the folder's database must exist
        OpenOrCreate,  // the folder must exist; its database file is created when missing
    };

    Database(Session& session, const QString& folder, Mode mode = Mode::Open);
    // A one-table export file opened as a database of its own (no locks are taken).
    static Database openFile(Session& session, const QString& file, bool readOnly = true);
    ~Database();
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& folder() const;
    QString filePath() const;
    bool isReadOnly() const;
    bool inTransaction() const;

    // Tables. Names compare without regard to case.
    bool tableExists(const QString& name) const;
    QStringList tableNames() const;
    TableDef tableDef(const QString& name) const;

    // Creates a table from its definition; a table of that name must not exist.
    // Refuses field types the engine refused, sizeless Strings, expression and
    // not-maintained indexes, and indexes over missing fields, naming the culprit.
    void createTable(const TableDef& definition);
    // Several tables in one transaction: all or none are created.
    void createTables(const QList<TableDef>& definitions);

    // These take the table exclusively and fail with TableInUseError while it is open
    // anywhere (this process's own open tables included).
    void emptyTable(const QString& name);
    void dropTable(const QString& name);
    void renameTable(const QString& from, const QString& to);
    // The table takes `definition` (its name is the table's); rows keep the values of
    // fields of the same name, converted to the new type where they can be (else
    // empty); other fields start empty. A table with rows that cannot be read fails
    // with DamagedError and stays as it was (repair it first).
    void restructureTable(const TableDef& definition, const Progress& progress = {});
    VerifyResult verifyTable(const QString& name, const Progress& progress = {});
    // Rebuilds a table that verification finds damaged, keeping every row that can be
    // read; nothing is done to a sound table.
    RepairResult repairTable(const QString& name, const Progress& progress = {});

    // Copies a table with its rows into another folder's database, where no table of
    // that name may exist.
    void copyTable(const QString& name, Database& target) const;
    // Writes one table with its indexes and rows into a file of its own (replaced
    // atomically when it exists).
    void exportTable(const QString& name, const QString& file) const;
    // What a restricted connection lets a statement do with a column it reads.
    enum class ColumnAccess { Read, ReadAsEmpty, Refuse };
    using ReadFilter = std::function<ColumnAccess(const QString& table, const QString& column)>;
    // From now on this connection only reads: every statement that would write,
    // attach, load an extension or set a pragma is refused when it is prepared (only
    // the schema pragmas that describe tables pass), and each column a statement reads
    // is put to `filter` with its real table and column, whatever alias, view, common
    // table expression or compound select names it.
    void restrictToReading(ReadFilter filter);
    // Bounds for statements whose text nobody vetted (a report's query). While a
    // statement runs, `stop` is asked every thousand or so steps of SQLite's virtual
    // machine; answering true interrupts the statement, which then fails. No text or
    // blob a statement makes or reads may be longer than `maxValueBytes` (above 0);
    // a longer one fails the statement. An empty `stop`, or 0, lifts that bound.
    void boundStatements(std::function<bool()> stop, int maxValueBytes);
    // Keeps the temporary tables, indexes and sorts of this connection's statements in
    // files of SQLite's temporary folder, as far as they outgrow a small cache, rather
    // than wholly in memory as every other connection does: a statement nobody vetted
    // (DISTINCT, ORDER BY, a subquery over many rows) then cannot grow the program's
    // heap by what it sorts. Call it before restrictToReading.
    void keepTemporariesOnDisk();
    // Writes a consistent copy of the whole database into `file` (which must not be
    // open anywhere; it is replaced): one step of SQLite's backup under one read
    // transaction, so the copy is the database as one commit left it whatever other
    // stations write meanwhile. The copy uses a rollback journal: it reads without
    // side files.
    void snapshotTo(const QString& file) const;
    // Imports the table of an export file; a table of that name must not exist here
    // (an existing table is never replaced). Returns the table's name.
    QString importTable(const QString& file);

    // Applies the cached updates of several tables in one transaction: all or none.
    void applyUpdates(std::initializer_list<Table*> tables);
    void applyUpdates(const std::vector<Table*>& tables);

    detail::DatabaseCore& core() const { return *m_core; }

private:
    Database() = default;
    std::unique_ptr<detail::DatabaseCore> m_core;
};

// A transaction as an object, the one transaction of the table database: it commits
// when told to and rolls back when it goes out of scope uncommitted. Transactions
// nest (an inner one is a savepoint). A commit that fails (another station kept the
// file locked past the wait, the disk refused) rolls the transaction back and throws
// the layer's error: afterwards the database is outside it, as after a rollback, and
// later changes stand on their own.
class Transaction {
public:
    explicit Transaction(Database& database);
    // For the layer's own code, which holds the state behind a database.
    explicit Transaction(detail::DatabaseCore& core);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool isActive() const { return m_active; }

private:
    detail::DatabaseCore* m_core;
    int m_depth = 0;
    bool m_active = false;
};

}  // namespace sa::tabledb
