#pragma once
// The database engine of the ERP files kept "on the database engine".
//
// A database is a folder (the Paradox and dBASE kinds) or a server reached through an
// alias of the engine's configuration (the SQL-server kinds).
//
// Folders. Every table of one folder lives in one SQLite file of that folder,
// "bde.sqlite", made when the first table of the folder is made (or a statement that
// changes something runs): a folder opens without it, as a Paradox folder needs no
// making, and a look leaves no file behind. A file of that name that is no engine file
// (damaged, or another program's) is never written: the folder's open answers
// kTableCorrupt, as does any statement that finds the file damaged. One SQLite table
// per engine table, named like it, whose columns carry no type (no affinity: a value
// keeps the storage class it was written with); the table `bde_fields` (table,
// position, name, type, size, decimals) keeps each column's declared engine type and
// size in the engine's column order, `bde_indexes` (table, name, fields, unique,
// primary, tag, expression) each engine index, which is also an SQLite index
// "<table>$<name>", and `bde_tables` (table, type, level) whether a table is a Paradox
// or a dBASE one and its table level. Values never are NULL: texts and memos are text
// values of their bytes as written (Windows-1252, blanks kept, which SQLite keeps and
// compares byte for byte, so that a statement a caller writes compares them with its
// literals), binary columns BLOBs, numbers INTEGER or REAL (a float column with
// decimals is rounded to them, as a dBASE number column is), dates and timestamps ISO
// text ('YYYY-MM-DD', 'YYYY-MM-DD HH:MM:SS.zzz'); a blank text, memo or date is an
// empty value, a blank number 0. A folder made by an older engine, which kept texts as
// blobs, has them turned into text values (bytes unchanged) the first time this one
// opens it (PRAGMA user_version 2 marks the format). So index order is the order of the
// bytes, and a row can be found again from its key values and rowid (keyset
// navigation). A dBASE table with indexes keeps its production index file "<TABLE>.MDX"
// in the folder (a marker of ours: the indexes themselves are SQLite's); when that file
// is gone, the open asks the input handler what to do (see setInputHandler).
//
// Servers. The engine's configuration file is named by the registry value
// "CONFIGFILE01" of HKEY_LOCAL_MACHINE "Software\Borland\Database Engine" (our
// registry, win/Registry.h). It is a UTF-8 INI file whose sections are the engine's
// configuration lists:
//   [DATABASES\<alias>\DB INFO]   TYPE=<driver type>: STANDARD (a folder) or a
//                                 server driver (ORACLE, MSSQL, SYBASE, DB2,
//                                 INFORMIX, INTRBASE, PROGRESS)
//   [DATABASES\<alias>\DB OPEN]   the open parameters in their order: for STANDARD
//                                 PATH (the folder); for a server SERVER NAME (the
//                                 ODBC data source: a data source name, or a whole
//                                 connection string "DRIVER=...;..." without
//                                 user and password) and USER NAME, and any others.
// A server database is one ODBC connection (the unixODBC driver manager's C API),
// opened with the alias's SERVER NAME and USER NAME and the password given: the user
// and password are passed apart from the data source (SQLConnect), or added to a
// connection string as braced values that cannot end it. Session aliases (made by
// addSessionAlias) live until the engine stops. On a server the tables are the
// server's own, found through the ODBC catalog (names compared without regard to
// case, an owner before a point dropped); identifiers are plain SQL identifiers,
// checked and written unquoted, so that SQL text written for the server by a caller
// names them alike; column types are the server's own for the engine's types
// (SQLGetTypeInfo); texts cross as UTF-16 from and to Windows-1252; a blank date is
// NULL, and NULL sorts first. A server row is identified by the columns of a unique
// index of its table; a table without one can be read but not changed.
//
// Cursors walk a table in the order of the active index (rowid order, or the row's
// identity, without one), each step one bound SELECT of one row from the current
// row's key values and identity; nothing is cached between steps, so every read sees
// what other stations committed. A cursor reads into its record buffer, and writes
// (insert, modify, delete) go straight from it, each in the database's own short
// transaction (a folder's SQLite file waits 1.5 s for a busy writer).
//
// Record locks (folders): an OFD write lock on the byte at offset rowid of the table's
// companion lock file "<table>.bdelock" in the folder, taken without waiting through
// the cursor's own descriptor of that file; a conflict answers kLockConflict (0x2801).
// Two cursors (also of one process) exclude each other; closing a cursor drops its
// locks. An open cursor holds byte 0 of that file (no rowid is 0) with a read lock, or
// with a write lock when it opened the table exclusively; an open the other way
// answers kTableInUse (0x2803), and so do emptying, replacing, renaming, deleting a
// table and adding columns to it while any cursor has it open. Servers lock rows
// themselves; the engine offers a conditional change of one column (setFieldIf) on
// which a reservation between stations can rest.
//
// Filters and sort orders: a query cursor over one table, from conditions (column,
// operator, value) and order columns, each value bound; identifiers are the table's own
// column names, checked; LIKE compares a text without the blanks that pad it.
// Statements that a caller writes itself run as they are written, with their parameters
// bound; their result is read whole into a cursor that walks it by position. No value
// is ever put into SQL text here.
//
// Names, statements, texts, user names and passwords cross this interface in
// Windows-1252, as the ERP's records hold them; the configuration file is read as
// UTF-8.
//
// A modify writes only the columns the record buffer changed since the row was read,
// and a conditional change that expects a number 0 finds a NULL there too, so that
// what another program wrote into the other columns stays.
//
// Result codes are the engine's: 0 done, kEndOfTable, kBeginOfTable, kRecordNotFound,
// kLockConflict, kTableNotFound, kIndexExists, kKeyViolation, kEngineFailure, ...
// Process-wide state (started flag, work folder, session aliases, the input handler);
// single-threaded like the ERP stack.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "win/UniqueFd.h"

namespace sa::bde {

inline constexpr short kDriverNotSupported = 0x0904;
inline constexpr short kBeginOfTable = 0x2201;
inline constexpr short kEndOfTable = 0x2202;
inline constexpr short kRecordNotFound = 0x2206;
inline constexpr short kKeyViolation = 0x2601;
inline constexpr short kInvalidParameter = 0x2702;
inline constexpr short kFieldNotFound = 0x2719;
inline constexpr short kUnknownAlias = 0x271E;
inline constexpr short kTableNotFound = 0x2728;
inline constexpr short kNoSuchIndex = 0x2729;
inline constexpr short kIndexExists = 0x272B;
inline constexpr short kInvalidPassword = 0x2734;
inline constexpr short kLockConflict = 0x2801;
inline constexpr short kTableInUse = 0x2803;
inline constexpr short kEngineFailure = 0x2B04;
// A folder's engine file is damaged, or is another program's file.
inline constexpr short kTableCorrupt = 0x2F02;
inline constexpr short kConfigMissing = 0x2104;
inline constexpr short kSqlError = 0x3000;       // a statement refused
inline constexpr short kServerFailure = 0x3001;  // the server refused a connection or a statement
// The answer of an open whose missing production index was refused by the handler.
inline constexpr short kIndexFileMissing = 0x2F05;

// Starts the engine with a work folder and a language code ("0009"); true when it
// runs (also when it ran already).
bool startEngine(const std::string& workDir, const std::string& language);
void stopEngine();
bool engineStarted();
const std::string& engineWorkDir();

// The driver types the engine serves ("PARADOX", "DBASE" and the server types).
std::optional<std::vector<std::string>> driverNames();
// The aliases of the configuration and of the session; nullopt when the configuration
// cannot be read.
std::optional<std::vector<std::string>> aliasNames();
// The database type of an alias ("STANDARD" or a server driver type), nullopt for an
// unknown one.
std::optional<std::string> aliasDriverType(const std::string& alias);
// One entry of a configuration list.
struct ConfigEntry {
    std::string name;
    std::string value;
};
// A configuration list of the configuration file, e.g. "\DATABASES\ERP\DB OPEN": its
// entries in their order; nullopt when there is no such list.
std::optional<std::vector<ConfigEntry>> configList(const std::string& path);
// Adds an alias for the rest of the session; 0, or kInvalidParameter for a name in use.
short addSessionAlias(const std::string& name, const std::string& driverType,
                      const std::vector<ConfigEntry>& parameters);

// The engine's question while a dBASE table opens whose production index file is
// missing: the handler answers true to open the table detached from its indexes, false
// to fail the open (kIndexFileMissing). Without a handler the open fails.
using MissingIndexHandler = std::function<bool(const std::string& table)>;
void setInputHandler(MissingIndexHandler handler);

// Column types of the engine.
enum class FieldType { Text, Int16, Int32, Float, Date, Timestamp, Memo, Binary };

struct FieldDesc {
    FieldDesc() = default;
    FieldDesc(std::string name, FieldType type, int size, int decimals = -1)
        : name(std::move(name)), type(type), size(size), decimals(decimals) {}
    std::string name;
    FieldType type = FieldType::Text;
    int size = 0;       // characters of a text, bytes of a memo
    int decimals = -1;  // a float's decimal places, -1 none
};

struct IndexDesc {
    IndexDesc() = default;
    IndexDesc(std::string name, std::vector<int> fields, bool unique = false, bool primary = false,
              std::string tag = {}, std::string expression = {})
        : name(std::move(name)),
          fields(std::move(fields)),
          unique(unique),
          primary(primary),
          tag(std::move(tag)),
          expression(std::move(expression)) {}
    std::string name;         // empty: the table's primary key (Paradox's has no name)
    std::vector<int> fields;  // 1-based column numbers
    bool unique = false;
    bool primary = false;
    std::string tag;         // a dBASE index's tag
    std::string expression;  // a dBASE expression index's key ("A+STR(B)"); fields then
                             // are the columns it names, in order
};

// A folder table's kind ("PARADOX" or "DBASE") and table level (dBASE: 7 stores
// integers natively); a server's tables are the server's.
struct TableOptions {
    std::string type = "PARADOX";
    int level = 0;
};

// A value of a column: blank, an integer, a float, bytes (texts, memos, binary) or a
// timestamp in the engine's encoding (encodeTimestamp; dates too).
struct Timestamp {
    double value = 0;
    bool operator==(const Timestamp&) const = default;
};
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Timestamp>;
// A value bound to a statement and the type of the column it goes to or is compared
// with.
struct Param {
    Value value;
    FieldType type = FieldType::Text;
};

// An open database.
struct Database;
// Opens the database of a folder (made in it on first use); 0 and the database, or
// kDriverNotSupported when the name is no existing folder.
short openDatabase(const std::string& name, Database** database);
// Opens the database of an alias (of the configuration or of the session) with a
// password; kUnknownAlias, kInvalidPassword, kServerFailure or the engine's code.
short openAlias(const std::string& alias, const std::string& password, Database** database);
void closeDatabase(Database* database);
const std::string& databaseFolder(const Database* database);
// The server's driver type of an alias's database, empty for a folder.
const std::string& databaseDriverType(const Database* database);
bool isServer(const Database* database);
// Runs a statement written by the caller with its parameters; 0 or kSqlError.
short executeStatement(Database* database, const std::string& statement,
                       const std::vector<Param>& params = {});
// The same, telling how many rows it changed; 0, kLockConflict when a lock held
// elsewhere outlasted the wait, or kSqlError.
short executeStatement(Database* database, const std::string& statement,
                       const std::vector<Param>& params, std::int64_t& changes);
// Whether a statement written by the caller would run; 0 or kSqlError.
short validateStatement(Database* database, const std::string& statement);

// The bound of every wait on another station, in milliseconds: the configuration's
// entry "RESERVATION WAIT" of "\SYSTEM\INIT", in seconds (a fraction allowed), 30
// when it gives none. A server's database waits at most this long for a lock another
// connection holds (its own lock timeout, set when it opens: PostgreSQL's
// lock_timeout, SQL Server's and Sybase's LOCK_TIMEOUT, DB2's CURRENT LOCK TIMEOUT,
// Informix's LOCK MODE, MySQL's innodb_lock_wait_timeout, SQLite's busy timeout), and a
// statement that waited so long answers kLockConflict.
std::int64_t waitBound();
// Sets that wait of a server's database (folders never wait on a row); 0 or the
// server's refusal.
short setLockWait(Database* database, std::int64_t milliseconds);
// 0 while the database can answer; else why it cannot: a folder whose engine file is
// there but cannot be opened (kTableCorrupt, or kEngineFailure while another station
// keeps it busy past the wait). Every table operation answers the same then.
short databaseState(Database* database);
// One transaction over several statements and table operations of a database;
// kInvalidParameter where it has none. ddlInTransaction: creating, renaming and
// deleting tables take part in it (else each commits on its own).
short beginTransaction(Database* database);
short commitTransaction(Database* database);
void rollbackTransaction(Database* database);
bool ddlInTransaction(Database* database);
// Who holds a server's reservation, as another station can check: on PostgreSQL the
// connection's server session (its process number and start), elsewhere this process
// ("HOST <boot id> <pid> <start>"). holderGone answers whether the holder so named is
// proven gone: a server session the server no longer runs, a process of this host that
// no longer runs; anything else (another host's process, a session whose start the
// server does not show) is not proven gone. A failed look is an error, never "gone".
std::string holderTag(Database* database);
short holderGone(Database* database, const std::string& tag, bool& gone);

// What the engine's table list says of a table: its date (encodeDate) and time of day
// (milliseconds) of the last change, and its size in bytes (0 and 0 where the
// database does not say).
struct TableInfo {
    std::int32_t date = 0;
    std::int32_t milliseconds = -1;
    std::int64_t size = 0;
};
short tableInfo(Database* database, const std::string& table, TableInfo& info);

// Table-level operations; names are compared without regard to case.
short tableExists(Database* database, const std::string& table);
// A folder table's kind and level.
short tableType(Database* database, const std::string& table, std::string& type, int& level);
// Creates the table (replacing one of that name) with its indexes.
short createTable(Database* database, const std::string& table,
                  const std::vector<FieldDesc>& fields, const std::vector<IndexDesc>& indexes,
                  const TableOptions& options = {});
short deleteTable(Database* database, const std::string& table);
short renameTable(Database* database, const std::string& table, const std::string& newName);
short emptyTable(Database* database, const std::string& table);
short addIndex(Database* database, const std::string& table, const IndexDesc& index);
short deleteIndex(Database* database, const std::string& table, const std::string& index);
short rebuildIndexes(Database* database, const std::string& table);
// Adds columns before column `position` (1-based; 0 or past the last: after the last
// one; a server adds them after the last); numeric ones hold 0 and the others blank
// in every row. The indexes keep their columns.
short addFields(Database* database, const std::string& table, const std::vector<FieldDesc>& fields,
                int position = 0);
short tableFields(Database* database, const std::string& table, std::vector<FieldDesc>& fields);
short tableIndexes(Database* database, const std::string& table, std::vector<IndexDesc>& indexes);
// The column types of a driver: dBASE keeps integers of 16 bits, and of 32 bits below
// table level 7, as numbers (floats), timestamps as dates, and its floats with 6
// decimals; Oracle keeps every integer as a number; other drivers keep the neutral
// types.
std::vector<FieldDesc> physicalFields(const std::string& driverType, int level,
                                      std::vector<FieldDesc> fields);

// Conditions of a filtered query.
enum class Operator { Equal, Less, Greater, LessEqual, GreaterEqual, Like, In };
struct Condition {
    std::string field;  // a column of the table
    Operator op = Operator::Equal;
    Value value;                  // for Like, a pattern with % and _
    bool orWithPrevious = false;  // joined to the one before by OR instead of AND
    std::vector<Value> values;    // for In, the values the column may hold
};

// A cursor over a table, over the rows of a query on it, or over the result of a
// statement.
class Cursor {
public:
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Opens the table, shared or exclusively; 0, kTableInUse when another cursor holds
    // it the other way, kIndexFileMissing, or the engine's code.
    static short open(Database* database, const std::string& table, bool readOnly,
                      std::unique_ptr<Cursor>& out, bool exclusive = false);
    // Opens the rows of the table that meet the conditions, in the order of the given
    // columns (then the row's identity); 0, kFieldNotFound for a name the table lacks.
    static short openQuery(Database* database, const std::string& table,
                           const std::vector<Condition>& conditions,
                           const std::vector<std::string>& order, std::unique_ptr<Cursor>& out);
    // Runs a statement written by the caller, with its parameters bound, and keeps its
    // whole result; 0, kSqlError for a statement refused.
    static short openStatement(Database* database, const std::string& statement,
                               const std::vector<Param>& params, std::unique_ptr<Cursor>& out);

    const std::string& table() const { return m_table; }
    const std::vector<FieldDesc>& fields() const { return m_fields; }
    const std::vector<IndexDesc>& indexes() const { return m_indexes; }
    bool isQuery() const { return m_query; }
    bool isStatement() const { return m_statement; }

    // Makes the index of that name (empty: the primary one) the active one.
    // keepCurrent keeps the current row as the position.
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
    short setToKeyFromEnd(int count, bool orEqual) { return setToKey(count, !orEqual); }
    // The row whose column holds value (a unique column), read and made the position
    // in the active index's order.
    short locate(int column, const Value& value);

    // The record buffer: every column blank.
    void clearRecord();
    short getField(int column, Value& value) const;  // 1-based
    short putField(int column, const Value& value);
    // Puts back into the record buffer a value getField gave, as it is: putField keeps
    // what the column will (a NULL becomes its type's blank, a date loses its time of
    // day), which a trial put must not leave behind.
    short restoreField(int column, const Value& value);
    // Writes the buffer as a new row (which becomes current), over the current row, or
    // deletes the current row (the position stays between its neighbours).
    short insert();
    short modify();
    short remove();
    // Sets one column of the current row to value when it still holds expected (in
    // the table, whatever the record buffer says): 0, or kLockConflict when it did not.
    short setFieldIf(int column, const Value& value, const Value& expected);
    bool hasCurrent() const { return m_onRow; }

    // The write lock of the current row (folders); release drops it (or every lock with
    // none).
    short lockRecord();
    void unlockRecord();
    void unlockAll();

private:
    Cursor() = default;
    short openOn(Database* database, const std::string& table, bool readOnly, bool exclusive);
    void chooseIdentity();
    bool writable() const;
    std::string tableName() const;
    std::vector<int> orderColumns() const;
    std::string columnName(int column) const;
    std::string selectList() const;
    std::string orderBy(bool forward) const;
    std::string firstRow(const std::string& select) const;
    const std::vector<FieldType>& rowTypes() const;
    void addTest(std::vector<std::string>& tests, std::vector<Param>& params,
                 const std::vector<int>& columns, const std::vector<Value>& values, bool forward,
                 bool inclusive) const;
    std::string equalTest(const std::vector<int>& columns, const std::vector<Value>& values,
                          std::vector<Param>& params) const;
    std::string identityTest(std::vector<Param>& params) const;
    short step(bool forward);
    short stepStatement(bool forward);
    short readRow(const std::vector<Value>& row);
    std::vector<Value> keyOf(const std::vector<int>& columns) const;
    Value stored(int column, const Value& value) const;
    bool lockHeld(std::int64_t rowid) const;
    short testLock(std::int64_t rowid);

    Database* m_database = nullptr;
    std::string m_table;
    std::vector<FieldDesc> m_fields;
    std::vector<IndexDesc> m_indexes;
    std::vector<int> m_activeFields;
    // The columns that identify a row where rows have no rowid (a unique index's).
    std::vector<int> m_identity;
    bool m_readOnly = false;
    bool m_query = false;
    bool m_statement = false;
    // A query's conditions as SQL with its bound values.
    std::string m_where;
    std::vector<Param> m_whereParams;
    // A statement's result and the row under the cursor (-1 before the first, size()
    // after the last).
    std::vector<std::vector<Value>> m_rows;
    std::ptrdiff_t m_rowIndex = -1;
    // The position: before the first row, after the last, at a row (its identity and
    // order values; m_onRow false once it is deleted), or at a boundary between the
    // rows whose first key fields are below m_positionKey and the others (those equal
    // to it fall after it when m_boundaryEqualAfter).
    enum class Place { Begin, End, Row, Boundary };
    Place m_place = Place::Begin;
    bool m_onRow = false;
    std::int64_t m_rowid = 0;
    std::vector<Value> m_positionKey;
    bool m_boundaryEqualAfter = true;
    std::vector<Value> m_record;
    // The row as last read or written (a server's identity and setFieldIf use it).
    std::vector<Value> m_current;
    mutable std::vector<FieldType> m_rowTypes;
    std::vector<FieldType> m_idType{FieldType::Int32};
    sa::win::UniqueFd m_lockFd;
    std::vector<std::int64_t> m_locks;
};

// Dates and timestamps as the engine keeps them.
std::int32_t encodeDate(int year, int month, int day);
bool decodeDate(std::int32_t date, int& year, int& month, int& day);
double encodeTimestamp(std::int32_t date, std::int32_t milliseconds);
bool decodeTimestamp(double timestamp, std::int32_t& date, std::int32_t& milliseconds);

}  // namespace sa::bde
