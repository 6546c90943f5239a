#include "tabledb/Sqlite.h"

#include "tabledb/Errors.h"

#include "tabledb/LockService.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace sa::tabledb::detail {

namespace {

thread_local int t_writing = 0;
// The connection whose write on this thread holds the waiting-writers lock.
thread_local BusyWait* t_waitingWriter = nullptr;

// A station that finds the file taken waits at most this long for a waiting one
// to take its turn: the waiting one tries once a millisecond.
constexpr std::chrono::milliseconds kLongestTurn{50};

// Connections by handle, for the writes that reach SQLite by a statement alone.
std::mutex g_connectionsMutex;
std::unordered_map<sqlite3*, BusyWait*> g_connections;

// Waiting writers (LockService.h): byte 0 of the range is held by every station
// waiting to write, byte k (1..kLevels) by those that have waited k quarters of their
// wait or more, so that the longest waiting go first.
constexpr int kLevels = 3;

// Bytes [first, first + length) of the waiting-writers range, as a lock of `type`.
struct flock turnRange(int first, int length, short type) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(LockService::waitingWriterOffset() + first);
    fl.l_len = length;
    return fl;
}

void lockTurns(int turns, int first, int length, short type) noexcept {
    struct flock fl = turnRange(first, length, type);
    // The turn is a courtesy: a lock file that fails only loses it.
    while (::fcntl(turns, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
    }
}

// Whether another station holds a byte of the range (this one's own locks do not count).
bool heldElsewhere(int turns, int first, int length) {
    struct flock fl = turnRange(first, length, F_WRLCK);
    while (::fcntl(turns, F_OFD_GETLK, &fl) != 0)
        if (errno != EINTR)
            return false;
    return fl.l_type != F_UNLCK;
}

bool anotherWriterWaits(int turns) {
    return heldElsewhere(turns, 0, 1);
}

// The sidecar's descriptor now: the session opens the sidecar again when the file was
// made anew (a store restored in place), so its number is read at each use.
int turnsOf(const BusyWait& wait) {
    return wait.turns ? wait.turns->get() : -1;
}

// Says that this connection waits to write, at the level its wait has reached, and
// waits while another station has waited longer (a higher level); false when the wait
// runs out meanwhile.
bool takeTurnInOrder(BusyWait& wait, std::chrono::steady_clock::duration budget) {
    if (!wait.waiting) {
        lockTurns(turnsOf(wait), 0, 1, F_RDLCK);
        wait.waiting = true;
        wait.level = 0;
        t_waitingWriter = &wait;
    }
    for (;;) {
        const auto waited = std::chrono::steady_clock::now() - wait.since;
        if (waited >= budget)
            return false;
        const int level = std::min<int>(kLevels, static_cast<int>(waited * (kLevels + 1) / budget));
        if (level > wait.level) {
            lockTurns(turnsOf(wait), level, 1, F_RDLCK);
            wait.level = level;
        }
        // From the level held: one held from an earlier wait of the same write counts.
        if (wait.level == kLevels ||
            !heldElsewhere(turnsOf(wait), wait.level + 1, kLevels - wait.level))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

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
    if (t_writing > 0 && wait.sharedMemory && turnsOf(wait) >= 0 &&
        (!t_waitingWriter || t_waitingWriter == &wait) && !takeTurnInOrder(wait, budget))
        return 0;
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
    const std::lock_guard<std::mutex> lock(g_connectionsMutex);
    g_connections[db] = &wait;
}

void forgetBusyWait(sqlite3* db) {
    const std::lock_guard<std::mutex> lock(g_connectionsMutex);
    g_connections.erase(db);
}

void giveWaitingWriterTheTurn(BusyWait& wait) {
    if (!wait.sharedMemory || turnsOf(wait) < 0 || wait.waiting ||
        !anotherWriterWaits(turnsOf(wait)))
        return;
    const auto until = std::chrono::steady_clock::now() + kLongestTurn;
    do
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    while (anotherWriterWaits(turnsOf(wait)) && std::chrono::steady_clock::now() < until);
}

namespace {
// For a write statement run outside a transaction, which takes the file by itself.
void giveWaitingWriterTheTurn(sqlite3* db) {
    if (!sqlite3_get_autocommit(db))
        return;
    BusyWait* wait = nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_connectionsMutex);
        const auto it = g_connections.find(db);
        if (it != g_connections.end())
            wait = it->second;
    }
    if (wait)
        giveWaitingWriterTheTurn(*wait);
}
}  // namespace

WriteWait::WriteWait() {
    ++t_writing;
}

WriteWait::~WriteWait() {
    if (--t_writing == 0 && t_waitingWriter) {
        lockTurns(turnsOf(*t_waitingWriter), 0, kLevels + 1, F_UNLCK);
        t_waitingWriter->waiting = false;
        t_waitingWriter->level = 0;
        t_waitingWriter = nullptr;
    }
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
        case SQLITE_NOMEM:
            throw Error(ErrorCode::OutOfMemory, message);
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
    if (wait == Wait::Write) {
        giveWaitingWriterTheTurn(db);
        writing.emplace();
    }
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        throwSqlite(db, rc, context);
}

namespace {

// Every statement is prepared here. SQLite stops reading at a NUL and answers a text
// that holds no statement (blank, a comment, or a NUL first) with success and no
// statement at all; a caller would then step, reset and bind a null statement. Both
// are refused, so a query text from outside cannot bring one through.
sqlite3_stmt* prepareStatement(sqlite3* db, const std::string& sql, unsigned flags) {
    if (sql.find('\0') != std::string::npos)
        throw Error(ErrorCode::Sql, QStringLiteral("the SQL text holds a NUL character"));
    sqlite3_stmt* stmt = nullptr;
    const int rc =
        sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), flags, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throwSqlite(db, rc, QString());
    }
    if (!stmt)
        throw Error(ErrorCode::Sql, QStringLiteral("the SQL text holds no statement"));
    return stmt;
}

}  // namespace

Statement::Statement(sqlite3* db, const std::string& sql) : m_stmt(prepareStatement(db, sql, 0)) {}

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
    sqlite3_stmt* stmt = prepareStatement(m_db, sql, SQLITE_PREPARE_PERSISTENT);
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
        giveWaitingWriterTheTurn(m_db);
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
