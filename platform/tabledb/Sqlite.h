#pragma once
// Internal: thin helpers over the SQLite C interface shared by the layer's units.
// Nothing here is part of the public interface.

#include <QString>

#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sa::win {
class UniqueFd;
}

namespace sa::tabledb::detail {

// Name of the case-insensitive collation registered on every connection.
inline constexpr const char* kCaseInsensitiveCollation = "TDB_NOCASE";

void registerCollations(sqlite3* db);

// Makes the VFS of TemporaryStoreBound (Database.h) the default, once, before the first
// connection opens: it passes every file to the VFS it wraps, and counts the temporary
// files a thread opens under a bound.
void installTemporaryStoreBound();

// How long a connection waits for a lock on the database file that another station
// holds. A write gives up after `write` (the session's lock retries); a read or an
// open waits up to `read`, long enough that a station writing never makes it fail,
// and bounded all the same. What is waiting is known by the WriteWait scopes.
//
// Turns: SQLite's lock on the file is no queue. A station that commits and begins
// again at once takes the lock back in the moment between, and a station waiting
// for it, trying once a millisecond, can miss every such moment of its whole wait
// when each commit is slow (a busy disk), and fail although the file was free a
// thousand times. So on a local folder (the write-ahead log) a station waiting to
// write says so with a shared lock on the waiting-writers byte of the folder's lock
// sidecar (LockService.h), held until its write statement ends; and a station about
// to take the file for a write (a transaction, a write outside one) while another
// waits first leaves the file free until the waiting one has it, for a short while
// at most. Among waiting stations, one that has waited longer goes first. A station
// that dies loses its locks with its descriptor.
struct BusyWait {
    std::chrono::milliseconds write{1500};
    std::chrono::milliseconds read{15000};
    bool sharedMemory = false;  // the file is in WAL mode: its locks are in memory
    std::chrono::steady_clock::time_point since;  // when the present wait began
    const win::UniqueFd* turns = nullptr;         // the folder's lock sidecar, where turns are kept
    bool waiting = false;                         // holds the waiting-writers lock
    int level = 0;                                // of the waiting-writers locks held (Sqlite.cpp)
};
// Makes `wait` the connection's busy handler; it must outlive the connection, and
// forgetBusyWait is called before the connection closes.
void installBusyWait(sqlite3* db, BusyWait& wait);
void forgetBusyWait(sqlite3* db);
// Before a write takes the file: while another station waits to write, leaves it
// the file first (see BusyWait). For a connection outside a transaction.
void giveWaitingWriterTheTurn(BusyWait& wait);

// While one lives, lock waits on this thread are a write's (a session and what it
// opens are used by one thread at a time, so the thread names the connection).
class WriteWait {
public:
    WriteWait();
    ~WriteWait();
    WriteWait(const WriteWait&) = delete;
    WriteWait& operator=(const WriteWait&) = delete;
};

// "NAME" with inner quotes doubled, for table, column and index names.
std::string quoteName(const QString& name);
std::string quoteName(std::string_view name);
inline std::string utf8(const QString& text) {
    return text.toStdString();
}

// Throws the layer's error for an SQLite result code; `context` says what was being done.
[[noreturn]] void throwSqlite(sqlite3* db, int rc, const QString& context);

// Runs statements that return no rows, waiting for locks as a write (or as a read,
// for statements that only read the database file); throws on failure.
enum class Wait { Write, Read };
void execute(sqlite3* db, const std::string& sql, const QString& context, Wait wait = Wait::Write);

// A prepared statement owned by its user.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Prepared statements kept for reuse, keyed by their text.
class StatementCache {
public:
    explicit StatementCache(sqlite3* db) : m_db(db) {}
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    sqlite3_stmt* get(const std::string& sql);
    void clear();
    // Changes whenever statements are finalized, so that a holder of a statement
    // pointer knows when to ask again.
    unsigned generation() const { return m_generation; }

private:
    sqlite3* m_db;
    unsigned m_generation = 0;
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
    std::vector<sqlite3_stmt*> m_retired;  // dropped while still running; finalized later
};

// One use of a prepared statement: steps it and, when it goes out of scope, resets it
// and clears its bindings, so that no read lock outlives the use. A statement that
// changes the database waits for locks as a write, any other as a read.
class Use {
public:
    Use(sqlite3* db, sqlite3_stmt* stmt, QString context)
        : m_db(db), m_stmt(stmt), m_context(std::move(context)) {}
    // For the frequent calls: the context "<what> table <name>" is only made on failure.
    Use(sqlite3* db, sqlite3_stmt* stmt, const char* what, const QString* table)
        : m_db(db), m_stmt(stmt), m_what(what), m_table(table) {}
    ~Use() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }
    // true on a row, false when done; throws on an error.
    bool step();

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
    QString m_context;
    const char* m_what = nullptr;
    const QString* m_table = nullptr;
};

}  // namespace sa::tabledb::detail
