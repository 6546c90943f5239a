#pragma once
// Inside the engine: the open database and the connection behind it, which a folder's
// SQLite file (BdeSqlite.cpp) or a server reached through ODBC (BdeOdbc.cpp) plays;
// statements with their bound values; the conversions between engine values and
// their stored forms (see BdeEngine.h).

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bde/BdeEngine.h"
#include "win/UniqueFd.h"

namespace sa::bde {

namespace detail {

using Row = std::vector<Value>;

// How a database's SQL spells what differs between servers.
struct Dialect {
    enum class Limit { Suffix, Top, FetchFirst, First };
    Limit limit = Limit::Suffix;
    // ORDER BY takes NULLS FIRST / NULLS LAST.
    bool nullsOrdering = false;
    // Rows have an identity of their own ("rowid"), and row values compare.
    bool rowid = false;
    // ALTER TABLE ... RENAME TO (else the server's own procedure, sp_rename).
    bool renameTo = true;
    // DROP INDEX t.i (else DROP INDEX i).
    bool dropIndexOnTable = false;
    // REINDEX TABLE t rebuilds a table's indexes.
    bool reindexTable = false;
};

// The engine's value of a column type for a value given: a number of the other kind
// converted (a fraction cut off; one an integer cannot hold, or not a number, 0), a value
// of another kind the type's blank (an empty text, 0, no date). What a record buffer
// holds, and the stored form but for a folder's dates.
Value valueOfType(FieldType type, const Value& value);

// One open database: every table operation and statement of the engine goes through
// it.
class Connection {
public:
    virtual ~Connection() = default;
    virtual const Dialect& dialect() const = 0;
    // A table or column name as written in SQL; empty when the name cannot be one.
    virtual std::string name(const std::string& identifier) const = 0;
    // The name of a table as the database spells it, or empty when there is none.
    virtual std::string storedName(const std::string& table) = 0;
    // The stored form of a value for a column of that type: what is written and what
    // comparisons bind.
    virtual Value stored(FieldType type, const Value& value) const = 0;
    // Runs a statement with bound parameters; with rows, reads at most maxRows rows
    // (0: all) of result columns of the given types into rows. changes: rows changed.
    virtual short run(const std::string& sql, const std::vector<Param>& params,
                      const std::vector<FieldType>* types, std::vector<Row>* rows,
                      std::size_t maxRows, std::int64_t* changes) = 0;
    // Runs a statement and reads its whole result with the columns it describes.
    virtual short runDescribed(const std::string& sql, const std::vector<Param>& params,
                               std::vector<FieldDesc>& columns, std::vector<Row>& rows) = 0;
    virtual short validate(const std::string& sql) = 0;

    virtual short tableFields(const std::string& table, std::vector<FieldDesc>& fields) = 0;
    virtual short tableIndexes(const std::string& table, std::vector<IndexDesc>& indexes) = 0;
    virtual short tableInfo(const std::string& table, TableInfo& info) = 0;
    virtual short createTable(const std::string& table, const std::vector<FieldDesc>& fields,
                              const std::vector<IndexDesc>& indexes,
                              const TableOptions& options) = 0;
    virtual short deleteTable(const std::string& table) = 0;
    virtual short renameTable(const std::string& table, const std::string& newName) = 0;
    virtual short emptyTable(const std::string& table) = 0;
    virtual short addIndex(const std::string& table, const IndexDesc& index) = 0;
    virtual short deleteIndex(const std::string& table, const std::string& index) = 0;
    virtual short rebuildIndexes(const std::string& table) = 0;
    virtual short addFields(const std::string& table, const std::vector<FieldDesc>& fields,
                            int position) = 0;
    virtual short tableType(const std::string& table, std::string& type, int& level) = 0;

    // A table's open: a shared (or exclusive) lock between stations where the
    // database has one (a folder's lock files); 0 or kTableInUse.
    virtual short holdTable(const std::string& table, bool exclusive, sa::win::UniqueFd& fd) = 0;
    // The lock file of a table's row locks, or empty where rows are not locked so.
    virtual std::string lockFile(const std::string& table) const = 0;
    // The production index of a table is missing (a dBASE table whose .MDX is gone):
    // the table is detached from its indexes when detach, else nothing is done.
    virtual bool productionIndexMissing(const std::string& table) = 0;
    virtual short detachIndexes(const std::string& table) = 0;

    // 0 while the database can answer; else why it cannot (a folder whose engine file
    // is there but cannot be opened: kTableCorrupt, or kEngineFailure while it is busy
    // past its wait), which every table operation then answers.
    virtual short state() { return 0; }
    // How long a statement waits for a lock another connection holds (the server's own
    // lock timeout); 0, or the server's refusal. Folders never wait on a row.
    virtual short setLockWait(std::int64_t) { return 0; }
    // One transaction over several statements and table operations; kInvalidParameter
    // where the database has none. ddlInTransaction: table operations take part in it
    // (else they commit on their own).
    virtual short begin() { return kInvalidParameter; }
    virtual short commit() { return kInvalidParameter; }
    virtual void rollback() {}
    virtual bool ddlInTransaction() { return false; }
    // Who this connection's station is, as another station can check (holderGone).
    virtual std::string holderTag();
    // Whether the holder a tag names is proven gone: 0 and gone, or a failed look.
    virtual short holderGone(const std::string& tag, bool& gone);
};

// This process as another process of this host can check: "HOST <boot id> <pid>
// <start time>"; and whether a process so named is proven gone (only a process of this
// host, since its start, can be).
std::string processTag();
bool processGone(const std::string& tag);

// An alias: its database type and open parameters (of the configuration file or of
// the session).
struct AliasDefinition {
    std::string type;
    std::vector<ConfigEntry> parameters;
};
std::optional<AliasDefinition> aliasDefinition(const std::string& alias);
// The value of a parameter named without regard to case; empty when missing.
std::string parameter(const std::vector<ConfigEntry>& parameters, const std::string& name);
// The input handler's answer for a table whose production index is missing.
bool askMissingIndex(const std::string& table);

std::unique_ptr<Connection> openFolder(const std::string& folder, short& result);
std::unique_ptr<Connection> openServer(const std::string& source, const std::string& user,
                                       const std::string& password, short& result);

// A server's table name without the owner before its point (a folder's as it is).
std::string withoutOwner(const Database* database, const std::string& table);

// A checked identifier in double quotes; empty when the name cannot be one.
std::string quoted(const std::string& name);
bool validName(const std::string& name);
// A plain SQL identifier (letters, digits, '_', '$', '#', not starting with a digit).
bool plainIdentifier(const std::string& name);
// The companion lock file of a table.
std::string lockFilePath(const std::string& folder, const std::string& table);
// Takes byte 0 of a table's lock file exclusively, without waiting, into fd: 0, or
// kTableInUse while a cursor (of any station, this one's too) has the table open.
short takeTableAlone(const std::string& folder, const std::string& table, sa::win::UniqueFd& fd);
// An OFD lock of one byte without waiting; conflict tells a lock held elsewhere.
bool setByteLock(int fd, std::int64_t offset, short type, bool& conflict);
// ISO texts of engine timestamps, and back.
std::string isoText(const Timestamp& stamp, bool withTime);
bool parseIso(const std::string& text, Timestamp& out);
// Splits a timestamp into its parts; false for a blank or impossible one.
bool timestampParts(const Timestamp& stamp, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond);

}  // namespace detail

struct Database {
    std::unique_ptr<detail::Connection> connection;
    std::string folder;      // a folder's path with its '/' (empty for a server)
    std::string driverType;  // the server's driver type (empty for a folder)
};

}  // namespace sa::bde
