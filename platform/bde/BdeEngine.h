#pragma once
// The database engine of the ERP files kept "on the database engine".
//
// It presents itself as the Paradox driver kind and keeps every table of one database
// folder in one SQLite file of that folder, "bde.sqlite" (made on the first open of
// the folder, as a Paradox folder needs no making). Server kinds are not served: a
// database that is no existing folder answers kDriverNotSupported (0x0904, "Driver no
// soportado"), and the engine knows no alias.
//
// Layout of the SQLite file: one SQLite table per engine table, named like it, whose
// columns carry no type (no affinity: a value keeps the storage class it was written
// with); the table `bde_fields` (table, position, name, type, size) keeps each column's
// declared engine type and size, and `bde_indexes` (table, name, fields, unique,
// primary) each engine index, which is also an SQLite index "<table>$<name>". Values
// never are NULL: texts are BLOBs of their bytes as written (Windows-1252, blanks
// kept), memos BLOBs, numbers INTEGER or REAL, dates and timestamps ISO text
// ('YYYY-MM-DD', 'YYYY-MM-DD HH:MM:SS.zzz'); a blank text, memo or date is an empty
// value, a blank number 0. So index order is the order of the bytes, and a row can be
// found again from its key values and rowid (keyset navigation).
//
// Cursors walk a table in the order of the active index (rowid order without one),
// each step one bound SELECT from the current row's key values and rowid; nothing is
// cached between steps, so every read sees what other stations committed. A cursor
// reads into its record buffer, and writes (insert, modify, delete) go straight from
// it in SQLite's own short transaction, with a busy wait of 1.5 s.
//
// Record locks: an OFD write lock on the byte at offset rowid of the table's companion
// lock file "<table>.bdelock" in the folder, taken without waiting through the
// cursor's own descriptor of that file; a conflict answers kLockConflict (0x2801). Two
// cursors (also of one process) exclude each other; closing a cursor drops its locks.
// An open cursor holds byte 0 of that file (no rowid is 0) with a read lock, or with a
// write lock when it opened the table exclusively; an open the other way answers
// kTableInUse (0x2803).
//
// Filters and sort orders: a query cursor over one table, from conditions (column,
// operator, value) and order columns, each value bound; identifiers are the table's
// own column names, checked, and quoted. Statements that a caller writes itself run
// as they are written; no value is ever put into SQL text here.
//
// Result codes are the engine's: 0 done, kEndOfTable, kBeginOfTable, kRecordNotFound,
// kLockConflict, kTableNotFound, kIndexExists, kKeyViolation, kEngineFailure.
// Process-wide state (started flag, work folder); single-threaded like the ERP stack.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "win/UniqueFd.h"

struct sqlite3;

namespace sa::bde {

// The result code of an engine kind that this engine does not serve.
inline constexpr short kDriverNotSupported = 0x0904;
inline constexpr short kBeginOfTable = 0x2201;
inline constexpr short kEndOfTable = 0x2202;
inline constexpr short kRecordNotFound = 0x2206;
inline constexpr short kKeyViolation = 0x2601;
inline constexpr short kTableNotFound = 0x2728;
inline constexpr short kIndexExists = 0x272B;
inline constexpr short kNoSuchIndex = 0x2729;
inline constexpr short kFieldNotFound = 0x2719;
inline constexpr short kInvalidParameter = 0x2702;
inline constexpr short kLockConflict = 0x2801;
inline constexpr short kTableInUse = 0x2803;
inline constexpr short kEngineFailure = 0x2B04;
inline constexpr short kSqlError = 0x3000;  // a statement refused

// Starts the engine with a work folder and a language code ("0009"); true when it
// runs (also when it ran already).
bool startEngine(const std::string& workDir, const std::string& language);
void stopEngine();
bool engineStarted();
const std::string& engineWorkDir();

// The engine's drivers ("PARADOX") and aliases (none); nullopt when a list cannot be
// opened.
std::optional<std::vector<std::string>> driverNames();
std::optional<std::vector<std::string>> aliasNames();
// The driver type of an alias, nullopt for an unknown one (every name).
std::optional<std::string> aliasDriverType(const std::string& alias);

// Column types of the engine.
enum class FieldType { Text, Int16, Int32, Float, Date, Timestamp, Memo };

struct FieldDesc {
    std::string name;
    FieldType type = FieldType::Text;
    int size = 0;  // characters of a text, bytes of a memo
};

struct IndexDesc {
    std::string name;         // empty: the table's primary key (Paradox's has no name)
    std::vector<int> fields;  // 1-based column numbers
    bool unique = false;
    bool primary = false;
};

// A value of a column: blank, an integer, a float, bytes (texts and memos) or a
// timestamp in the engine's encoding (encodeTimestamp; dates too).
struct Timestamp {
    double value = 0;
};
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Timestamp>;

// An open database (a folder).
struct Database;
// Opens the database of a folder (made in it on first use); 0 and the database, or
// kDriverNotSupported when the name is no existing folder.
short openDatabase(const std::string& name, Database** database);
void closeDatabase(Database* database);
const std::string& databaseFolder(const Database* database);
// Runs a statement written by the caller (no values in it); 0 or kSqlError.
short executeStatement(Database* database, const std::string& statement);
// Whether a statement written by the caller would run; 0 or kSqlError.
short validateStatement(Database* database, const std::string& statement);
// Opens a table of a database folder and closes it again: 0, or the engine's code.
short openTable(const std::string& folder, const std::string& table);

// What the engine's table list says of a table: its date (encodeDate) and time of day
// (milliseconds) of the last change, and its size in bytes.
struct TableInfo {
    std::int32_t date = 0;
    std::int32_t milliseconds = 0;
    std::int64_t size = 0;
};
short tableInfo(Database* database, const std::string& table, TableInfo& info);

// Table-level operations; names are compared without regard to case.
short tableExists(Database* database, const std::string& table);
// Creates the table (replacing one of that name) with its indexes.
short createTable(Database* database, const std::string& table,
                  const std::vector<FieldDesc>& fields, const std::vector<IndexDesc>& indexes);
short deleteTable(Database* database, const std::string& table);
short renameTable(Database* database, const std::string& table, const std::string& newName);
short emptyTable(Database* database, const std::string& table);
short addIndex(Database* database, const std::string& table, const IndexDesc& index);
short deleteIndex(Database* database, const std::string& table, const std::string& index);
short rebuildIndexes(Database* database, const std::string& table);
// Adds columns before column `position` (1-based; 0 or past the last: after the last
// one); numeric ones hold 0 and the others blank in every row. The indexes keep their
// columns.
short addFields(Database* database, const std::string& table, const std::vector<FieldDesc>& fields,
                int position = 0);
short tableFields(Database* database, const std::string& table, std::vector<FieldDesc>& fields);
short tableIndexes(Database* database, const std::string& table, std::vector<IndexDesc>& indexes);

// Conditions of a filtered query.
enum class Operator { Equal, Less, Greater, LessEqual, GreaterEqual, Like, In };
struct Condition {
    std::string field;  // a column of the table
    Operator op = Operator::Equal;
    Value value;                  // for Like, a pattern with % and _
    bool orWithPrevious = false;  // joined to the one before by OR instead of AND
    std::vector<Value> values;    // for In, the values the column may hold
};

// A cursor over a table, or over the rows of a query on it.
class Cursor {
public:
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Opens the table, shared or exclusively; 0, kTableInUse when another cursor holds
    // it the other way, or the engine's code.
    static short open(Database* database, const std::string& table, bool readOnly,
                      std::unique_ptr<Cursor>& out, bool exclusive = false);
    // Opens the rows of the table that meet the conditions, in the order of the given
    // columns (then rowid); 0, kFieldNotFound for a name the table lacks.
    static short openQuery(Database* database, const std::string& table,
                           const std::vector<Condition>& conditions,
                           const std::vector<std::string>& order, std::unique_ptr<Cursor>& out);

    const std::string& table() const { return m_table; }
    const std::vector<FieldDesc>& fields() const { return m_fields; }
    const std::vector<IndexDesc>& indexes() const { return m_indexes; }
    bool isQuery() const { return m_query; }

    // Makes the index of that name (empty: the primary one) the active one; -1 index
    // number: no index. keepCurrent keeps the current row as the position.
    short switchToIndex(const std::string& name, bool keepCurrent);
    const std::vector<int>& activeFields() const { return m_activeFields; }

    // Positions before the first row, after the last.
    void setToBegin();
    void setToEnd();
    // Reads the next or the previous row into the record buffer.
    short next();
    short prior();
    // Reads the current row again (0, or kRecordNotFound when it is gone).
    short reread();
    // The first row whose first `count` active-index fields equal the record buffer's;
    // read and current. kRecordNotFound leaves the position as it was.
    short findKey(int count);
    // Positions before the first row whose first `count` active-index fields are
    // greater than (or equal to) the record buffer's, so that next() reads it.
    short setToKey(int count, bool orEqual);
    // Positions after the last row whose first `count` fields are below (or equal to)
    // the record buffer's, so that prior() reads it.
    short setToKeyFromEnd(int count, bool orEqual);

    // The record buffer: every column blank.
    void clearRecord();
    short getField(int column, Value& value) const;  // 1-based
    short putField(int column, const Value& value);
    // Writes the buffer as a new row (which becomes current), over the current row, or
    // deletes the current row (the position stays between its neighbours).
    short insert();
    short modify();
    short remove();
    bool hasCurrent() const { return m_onRow; }
    std::int64_t currentRowid() const { return m_rowid; }

    // The write lock of the current row; release drops it (or every lock with none).
    short lockRecord();
    void unlockRecord();
    void unlockAll();

private:
    Cursor() = default;
    short load();
    short step(bool forward, bool orEqual, int keyCount, bool fromBuffer);
    std::string orderClause(bool forward) const;
    std::string keyColumns(int count) const;
    short readRow(void* statement);
    short seekStatement(bool forward, std::string& sql, std::vector<Value>& values) const;
    std::vector<Value> keyOf(const std::vector<Value>& record) const;
    Value stored(int column, const Value& value) const;
    bool lockHeld(std::int64_t rowid) const;
    short testLock(std::int64_t rowid);

    Database* m_database = nullptr;
    std::string m_table;
    std::vector<FieldDesc> m_fields;
    std::vector<IndexDesc> m_indexes;
    std::vector<int> m_activeFields;
    bool m_readOnly = false;
    bool m_query = false;
    // A query's conditions as SQL with its bound values.
    std::string m_where;
    std::vector<Value> m_whereValues;
    // The position: before the first row, after the last, at a row (its rowid and
    // active-index values; m_onRow false once it is deleted), or at a boundary between
    // the rows whose first key fields are below m_positionKey and the others (those
    // equal to it fall after it when m_boundaryEqualAfter).
    enum class Place { Begin, End, Row, Boundary };
    Place m_place = Place::Begin;
    bool m_onRow = false;
    std::int64_t m_rowid = 0;
    std::vector<Value> m_positionKey;
    bool m_boundaryEqualAfter = true;
    std::vector<Value> m_record;
    sa::win::UniqueFd m_lockFd;
    std::vector<std::int64_t> m_locks;
};

// Dates and timestamps as the engine keeps them.
std::int32_t encodeDate(int year, int month, int day);
bool decodeDate(std::int32_t date, int& year, int& month, int& day);
double encodeTimestamp(std::int32_t date, std::int32_t milliseconds);
bool decodeTimestamp(double timestamp, std::int32_t& date, std::int32_t& milliseconds);

}  // namespace sa::bde
