#include "tabledb/Sqlite.h"

#include "tabledb/Errors.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <thread>

namespace sa::tabledb::detail {

namespace {

thread_local int t_writing = 0;

// SQLite calls this while a lock it needs is held elsewhere, `count` being the calls
// made before for the same lock; returning 0 gives up with SQLITE_BUSY.
//
// A station that has just committed asks for the lock again at once, while the others
// are pausing: a waiter only gets the lock when it tries in a gap between two
// transactions, and with long pauses it can miss every gap of its whole wait. With
// the write-ahead log the locks live in this machine's shared memory and a try costs
// next to nothing, so waiters try every millisecond. With the rollback journal each
// try is a lock on the file, over the network for a share: the pauses grow as
// SQLite's own do, to 50 ms.
int waitForLock(void* data, int count) {
    auto& wait = *static_cast<BusyWait*>(data);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0)
        wait.since = now;
    const std::chrono::steady_clock::duration budget = t_writing > 0 ? wait.write : wait.read;
    const auto waited = now - wait.since;
    if (waited >= budget)
        return 0;
    static constexpr int kPauses[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50};
    const auto pause =
        std::chrono::milliseconds(wait.sharedMemory                              ? 1
                                  : count < static_cast<int>(std::size(kPauses)) ? kPauses[count]
                                                                                 : 50);
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, budget - waited));
    return 1;
}

}  // namespace

void installBusyWait(sqlite3* db, BusyWait& wait) {
    sqlite3_busy_handler(db, &waitForLock, &wait);
}

WriteWait::WriteWait() {
    ++t_writing;
}

WriteWait::~WriteWait() {
    --t_writing;
}

std::string quoteName(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string quoteName(const QString& name) {
    return quoteName(utf8(name));
}

void throwSqlite(sqlite3* db, int rc, const QString& context) {
    QString detail =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    QString message = context.isEmpty() ? detail : context + QStringLiteral(": ") + detail;
    int extended = db ? sqlite3_extended_errcode(db) : rc;
    switch (rc & 0xff) {
        case SQLITE_CONSTRAINT:
            if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
                throw Error(ErrorCode::KeyViolation, message);
            throw Error(ErrorCode::InvalidValue, message);
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            throw Error(ErrorCode::DatabaseBusy, message);
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            throw DamagedError(message);
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_READONLY:
        case SQLITE_PERM:
            throw Error(ErrorCode::Io, message);
        default:
            throw Error(ErrorCode::Sql, message);
    }
}

void execute(sqlite3* db, const std::string& sql, const QString& context, Wait wait) {
    std::optional<WriteWait> writing;
    if (wait == Wait::Write)
        writing.emplace();
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        throwSqlite(db, rc, context);
}

Statement::Statement(sqlite3* db, const std::string& sql) {
    int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throwSqlite(db, rc, QString());
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

StatementCache::~StatementCache() {
    clear();
}

sqlite3_stmt* StatementCache::get(const std::string& sql) {
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return it->second;
    // The statements a layer builds are bounded by its code paths; a cap keeps a
    // long-running program from growing without end all the same.
    if (m_statements.size() >= 400)
        clear();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size()),
                                SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throwSqlite(m_db, rc, QString());
    }
    m_statements.emplace(sql, stmt);
    return stmt;
}

void StatementCache::clear() {
    // A statement still stepping belongs to a caller further up the stack; it is
    // finalized on a later clear, once it has been reset.
    std::vector<sqlite3_stmt*> busy;
    for (sqlite3_stmt* stmt : m_retired)
        (sqlite3_stmt_busy(stmt) ? busy.push_back(stmt) : (void)sqlite3_finalize(stmt));
    for (auto& [sql, stmt] : m_statements)
        (sqlite3_stmt_busy(stmt) ? busy.push_back(stmt) : (void)sqlite3_finalize(stmt));
    m_retired = std::move(busy);
    m_statements.clear();
    ++m_generation;
}

bool Use::step() {
    int rc;
    if (sqlite3_stmt_readonly(m_stmt)) {
        rc = sqlite3_step(m_stmt);
    } else {
        WriteWait writing;
        rc = sqlite3_step(m_stmt);
    }
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    if (m_what && m_table)
        throwSqlite(m_db, rc,
                    QStringLiteral("%1 table %2").arg(QString::fromLatin1(m_what), *m_table));
    throwSqlite(m_db, rc, m_context);
}

}  // namespace sa::tabledb::detail
