#pragma once
// Internal: the state behind a Database, shared by its tables and queries.

#include "tabledb/Definitions.h"
#include "tabledb/LockService.h"
#include "tabledb/Session.h"
#include "tabledb/Sqlite.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace sa::tabledb {
class Database;
class Table;
}  // namespace sa::tabledb

namespace sa::tabledb::detail {

struct DatabaseCore {
    Database* owner = nullptr;  // kept up to date when the Database object moves
    std::shared_ptr<SessionState> session;
    QString folder;
    QString file;
    bool readOnly = false;
    bool locking = true;          // false for export files opened as databases
    bool networkStation = false;  // holds the network-station byte (LockService.h)
    sqlite3* db = nullptr;
    BusyWait busy;  // the connection's busy handler reads it
    std::unique_ptr<StatementCache> statements;
    std::set<Table*> tables;  // open tables, detached when the database goes
    int depth = 0;            // open transactions (1 = BEGIN, more = savepoints)
    int tempCounter = 0;
    // Set by Database::restrictToReading: the connection's authorizer asks it for each
    // column a statement reads.
    std::function<int(const QString& table, const QString& column)> readFilter;
    // Set by Database::boundStatements: the connection's progress handler asks it.
    std::function<bool()> interrupt;

    struct Hook {
        int depth;
        Table* owner;
        std::function<void(bool committed)> run;
    };
    std::vector<Hook> hooks;

    ~DatabaseCore();

    sqlite3_stmt* statement(const std::string& sql) { return statements->get(sql); }
    void exec(const std::string& sql, const QString& context, Wait wait = Wait::Write) {
        execute(db, sql, context, wait);
    }

    QString describe() const;  // "the database in <folder>"
    // The table's name as stored, or empty when there is no such table.
    QString storedTableName(const QString& name, const std::string& schema = "main") const;
    QString requireTable(const QString& name) const;
    TableDef readTableDef(const QString& name, const std::string& schema = "main") const;

    // Transactions (see Transaction): returns the depth of the new level.
    int begin();
    // Ends level `level` with its changes. When that fails (another station kept
    // the file past the wait, the disk refused), the level is rolled back before the
    // error goes on: a connection is never left inside a transaction nobody ends.
    void commit(int level);
    void rollback(int level);
    // Runs `run` when the innermost open transaction level ends (moved outwards as
    // savepoints are released); runs it at once with true when none is open.
    void onTransactionEnd(Table* owner, std::function<void(bool committed)> run);
    // Tells the open tables that transaction level `level` ended (cached updates
    // follow their copy, which the level's rollback took back).
    void levelEnded(int level, bool committed);
    void dropHooks(Table* owner);

    // Locks of the folder's sidecar (no-ops for export files). The sidecar is looked
    // up in the session once, at the first lock, and kept: the database stays on the
    // file it opened, and its locks stay on that folder's sidecar.
    bool acquire(std::int64_t offset, LockService::Mode mode) const;
    bool acquire(std::int64_t offset, LockService::Mode mode, const LockRetries& retries) const;
    void release(std::int64_t offset, LockService::Mode mode) const;
    mutable LockService::Sidecar* sidecar = nullptr;

    // Row locks. A row's lock given back while a transaction is open stays held until
    // the transaction ends (commits or rolls back): until then another station would
    // take the row and read the state it had before the transaction. A table of this
    // database that puts such a row in edit again meanwhile takes the held lock over;
    // any other database, of this session or another, is refused as before.
    bool acquireRow(std::int64_t offset);
    void releaseRow(std::int64_t offset);
    std::set<std::int64_t> heldRows;  // kept by the open transaction
    // Gives back the locks kept by a transaction that has ended.
    void releaseHeldRows() noexcept;
};

// How a database's journal is chosen when it opens: by the file system of its folder,
// or forced (tests play a network share by forcing the rollback journal).
enum class JournalChoice { ByFileSystem, Rollback, WriteAhead };
void setJournalChoice(JournalChoice choice);
// Whether a file system of this statfs type is shared over a network.
bool isNetworkFileSystem(std::uint32_t type);
// Creates an empty database file writable by its folder's group whatever the umask;
// false when it exists already. Connections never create files: SQLite would make
// the file with the umask's modes, and opening never creates.
bool createDatabaseFile(const QString& file);

// The table's name taken exclusively for the life of the guard.
class ExclusiveTable {
public:
    ExclusiveTable(const DatabaseCore& core, const QString& table);
    ~ExclusiveTable();
    ExclusiveTable(const ExclusiveTable&) = delete;
    ExclusiveTable& operator=(const ExclusiveTable&) = delete;

private:
    const DatabaseCore& m_core;
    std::int64_t m_offset;
};

// SQL of a table's creation and of its indexes, as this layer writes them.
std::string createTableSql(const TableDef& def, const std::string& schema = "main",
                           const QString& nameOverride = QString());
std::vector<std::string> createIndexSql(const TableDef& def, const std::string& schema = "main",
                                        const QString& nameOverride = QString());
// Checks a definition before creation; throws naming what is wrong.
void validateDefinition(const TableDef& def);

// Validity checks of fields (FieldChecks.cpp). A field's checks are column constraints
// of the table's creation statement, each named by a tag that carries the field's
// name and the check's text in hexadecimal UTF-8, so that the definition reads back
// exactly what was created: CONSTRAINT "tdb$req$<field>" NOT NULL,
// CONSTRAINT "tdb$def$<field>$<text>" DEFAULT <value>,
// CONSTRAINT "tdb$min$<field>$<text>" CHECK ("<field>" >= <value>), and "tdb$max$"
// likewise with "<=". The values are literals of the stored forms; a text in a string
// literal never reads as a tag, since the reader skips literals and quoted names.
std::string checkConstraintsSql(const FieldDef& field);
void readChecks(const std::string& createSql, TableDef& def);
// The stored form of a check text for `field` (a CURRENT_ text: the present moment);
// throws ValueError when the text is no value of the field.
struct RawValue;
void checkStored(const FieldDef& field, const QString& text, RawValue& out);
// Stored index name: "<table>$<options>$<name>".
QString storedIndexName(const QString& table, const IndexDef& index);

}  // namespace sa::tabledb::detail
