#include "tabledb/Database.h"

#include "win/UniqueFd.h"

#include "tabledb/DatabaseCore.h"
#include "tabledb/Errors.h"
#include "tabledb/Session.h"
#include "tabledb/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace sa::tabledb {
namespace detail {
namespace {

JournalChoice g_journalChoice = JournalChoice::ByFileSystem;

// Whether the database in `folder` keeps a write-ahead log: only where every station
// reaching the folder shares this machine's memory, i.e. not over a network.
bool writeAheadFor(const QString& folder) {
    switch (g_journalChoice) {
        case JournalChoice::Rollback:
            return false;
        case JournalChoice::WriteAhead:
            return true;
        case JournalChoice::ByFileSystem:
            break;
    }
    struct statfs info {};
    if (::statfs(QFile::encodeName(folder).constData(), &info) != 0)
        return false;  // unknown: the journal that works everywhere
    return !isNetworkFileSystem(static_cast<std::uint32_t>(info.f_type));
}

QString journalMode(DatabaseCore& core, const std::string& pragma) {
    Statement s(core.db, pragma);
    Use use(core.db, s.get(), QStringLiteral("cannot set up %1").arg(core.file));
    if (!use.step())
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)))
        .toLower();
}

// Puts the file in the journal mode `writeAhead` asks for; changing the mode waits as
// an open does. A local folder whose file other stations hold in the rollback journal
// stays in it (it works there too). A file that a station with the folder on its own
// disk keeps in its log cannot be used over the network until that station closes it.
void switchJournal(DatabaseCore& core, bool writeAhead) {
    const QString wanted = writeAhead ? QStringLiteral("wal") : QStringLiteral("delete");
    if (journalMode(core, "PRAGMA main.journal_mode") == wanted)
        return;
    bool kept = false;
    try {
        kept = journalMode(core, writeAhead ? "PRAGMA main.journal_mode=WAL"
                                            : "PRAGMA main.journal_mode=DELETE") != wanted;
    } catch (const Error& e) {
        if (e.code() != ErrorCode::DatabaseBusy)
            throw;
        kept = true;
    }
    if (kept && !writeAhead)
        throw Error(ErrorCode::DatabaseBusy,
                    QStringLiteral("%1 is kept in a write-ahead log by a station that has its "
                                   "folder on its own disk; it can be opened over the network "
                                   "once that station has closed it")
                        .arg(core.file));
}

// The journal the folder calls for. A station that reaches the folder over the
// network holds the network-station byte while it has the file open, so that a
// station with the folder on its own disk (the file server's own station) never
// switches the file into the log under it: the log's shared memory would not be
// shared with it. The local station holds the byte exclusively across its switch, so
// no network station arrives midway; while one is there the file stays in the
// rollback journal, which works for both.
void setJournal(DatabaseCore& core) {
    const std::int64_t station = LockService::networkStationOffset();
    if (!writeAheadFor(core.folder)) {
        if (!core.acquire(station, LockService::Mode::Shared))
            throw Error(ErrorCode::DatabaseBusy,
                        QStringLiteral("%1 is being switched to a write-ahead log by a station "
                                       "that has its folder on its own disk")
                            .arg(core.file));
        core.networkStation = true;
        switchJournal(core, false);
        return;
    }
    if (journalMode(core, "PRAGMA main.journal_mode") == QLatin1String("wal"))
        return;
    if (!core.acquire(station, LockService::Mode::Exclusive,
                      LockRetries{1, std::chrono::milliseconds(0)}))
        return;
    struct Release {
        DatabaseCore& core;
        std::int64_t offset;
        ~Release() { core.release(offset, LockService::Mode::Exclusive); }
    } release{core, station};
    switchJournal(core, true);
}

void configure(DatabaseCore& core) {
    // Writes wait for the session's lock retries (15 x 100 ms); reads and opens ten
    // times as long, so that they never fail because other stations write.
    const LockRetries& r = core.session->retries;
    const long long write = std::clamp(
        static_cast<long long>(std::max(1, r.attempts)) * r.wait.count(), 100LL, 60000LL);
    core.busy.write = std::chrono::milliseconds(write);
    core.busy.read = std::chrono::milliseconds(write * 10);
    installBusyWait(core.db, core.busy);
    registerCollations(core.db);
    sqlite3_extended_result_codes(core.db, 1);
    // Validates the file before anything else: a file that is not a database fails here.
    int rc = sqlite3_exec(core.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if ((rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT)
            throw DamagedError(QStringLiteral("%1 is damaged or is not a database").arg(core.file));
        throwSqlite(core.db, rc, QStringLiteral("cannot read %1").arg(core.file));
    }
    if (!core.readOnly) {
        if (core.locking)
            setJournal(core);
        else  // a file of its own, moved about as one file
            core.exec("PRAGMA main.journal_mode=DELETE",
                      QStringLiteral("cannot set up %1").arg(core.file), Wait::Read);
    }
    core.busy.sharedMemory = journalMode(core, "PRAGMA main.journal_mode") == QLatin1String("wal");
    if (core.busy.sharedMemory && core.locking && !core.readOnly) {
        if (!core.sidecar)
            core.sidecar = &core.session->locks.sidecar(core.folder);
        core.busy.turns = &core.sidecar->fd;
    }
    core.exec("PRAGMA synchronous=FULL; PRAGMA foreign_keys=OFF; PRAGMA temp_store=MEMORY;",
              QStringLiteral("cannot set up %1").arg(core.file), Wait::Read);
}

}  // namespace

// Stations of different users share a folder through its group. SQLite gives the
// journal, the log and its shared-memory file the database file's permissions.
bool createDatabaseFile(const QString& file) {
    const QByteArray path = QFile::encodeName(file);
    const win::UniqueFd fd(
        ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!fd) {
        if (errno == EEXIST)
            return false;
        throw Error(ErrorCode::Io, QStringLiteral("cannot create %1: %2")
                                       .arg(file, QString::fromLocal8Bit(std::strerror(errno))));
    }
    // A file system without POSIX modes (a share mounted with fixed ones) refuses
    // fchmod, and there the modes do not matter.
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0)
        ::fchmod(fd.get(), (st.st_mode & 07777) | 0660);
    return true;
}

namespace {

std::unique_ptr<DatabaseCore> openCore(const std::shared_ptr<SessionState>& session,
                                       const QString& folder, const QString& file, bool readOnly,
                                       bool locking) {
    auto core = std::make_unique<DatabaseCore>();
    core->session = session;
    core->folder = folder;
    core->file = file;
    core->readOnly = readOnly;
    core->locking = locking;
    // A session and what it opens are used by one thread at a time (Session.h), and
    // this layer's own state is not guarded either: SQLite's per-call mutex of the
    // connection would only cost time (every column read takes it).
    // Never SQLITE_OPEN_CREATE: opening never creates (createDatabaseFile does).
    int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_URI |
                SQLITE_OPEN_NOMUTEX;
    detail::installTemporaryStoreBound();
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &core->db, flags, nullptr);
    if (rc != SQLITE_OK) {
        QString message = QStringLiteral("cannot open %1").arg(file);
        sqlite3* db = core->db;
        core->db = nullptr;
        try {
            throwSqlite(db, rc, message);
        } catch (...) {
            sqlite3_close_v2(db);
            throw;
        }
    }
    core->statements = std::make_unique<StatementCache>(core->db);
    configure(*core);
    return core;
}

}  // namespace

DatabaseCore::~DatabaseCore() {
    for (Table* table : std::set<Table*>(tables))
        table->detach();
    statements.reset();
    if (db) {
        if (depth > 0)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        forgetBusyWait(db);
        sqlite3_close_v2(db);
    }
    releaseHeldRows();
    if (networkStation)
        release(LockService::networkStationOffset(), LockService::Mode::Shared);
}

QString DatabaseCore::describe() const {
    return locking ? QStringLiteral("the database in %1").arg(folder) : file;
}

QString DatabaseCore::storedTableName(const QString& name, const std::string& schema) const {
    sqlite3_stmt* s = const_cast<DatabaseCore*>(this)->statement(
        "SELECT name FROM " + schema +
        ".sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE "
        "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    Use use(db, s, QStringLiteral("cannot read the tables of %1").arg(describe()));
    std::string n = utf8(name);
    sqlite3_bind_text(s, 1, n.data(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
    if (!use.step())
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
}

QString DatabaseCore::requireTable(const QString& name) const {
    QString stored = storedTableName(name);
    if (stored.isEmpty())
        throw NotFoundError(QStringLiteral("table %1 does not exist in %2").arg(name, describe()));
    return stored;
}

QString storedIndexName(const QString& table, const IndexDef& index) {
    return table + u'$' + index.options.toText() + u'$' + index.name;
}

TableDef DatabaseCore::readTableDef(const QString& name, const std::string& schema) const {
    TableDef def;
    def.name = storedTableName(name, schema);
    if (def.name.isEmpty())
        throw NotFoundError(QStringLiteral("table %1 does not exist in %2").arg(name, describe()));
    auto* self = const_cast<DatabaseCore*>(this);
    QString context = QStringLiteral("cannot read the definition of table %1").arg(def.name);
    {
        Statement s(db, "PRAGMA " + schema + ".table_info(" + quoteName(def.name) + ")");
        Use use(db, s.get(), context);
        while (use.step()) {
            QString field =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1)));
            QString declared =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 2)));
            auto f = fieldFromDeclared(field, declared);
            def.fields << (f ? *f : FieldDef{field, FieldType::Unknown, 0});
        }
    }
    {
        sqlite3_stmt* m = self->statement("SELECT sql FROM " + schema +
                                          ".sqlite_master WHERE type='table' AND name=?1");
        Use use(db, m, context);
        std::string n = utf8(def.name);
        sqlite3_bind_text(m, 1, n.data(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
        if (use.step() && sqlite3_column_text(m, 0) != nullptr)
            readChecks(reinterpret_cast<const char*>(sqlite3_column_text(m, 0)), def);
    }
    sqlite3_stmt* s =
        self->statement("SELECT name FROM " + schema +
                        ".sqlite_master WHERE type='index' AND tbl_name=?1 COLLATE NOCASE "
                        "AND sql IS NOT NULL ORDER BY rowid");
    QStringList indexNames;
    {
        Use use(db, s, context);
        std::string n = utf8(def.name);
        sqlite3_bind_text(s, 1, n.data(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
        while (use.step())
            indexNames << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    }
    for (const QString& stored : indexNames) {
        IndexDef index;
        QString prefix = def.name + u'$';
        int optionsEnd = -1;
        if (stored.startsWith(prefix, Qt::CaseInsensitive))
            optionsEnd = static_cast<int>(stored.indexOf(u'$', prefix.size()));
        if (optionsEnd >= 0) {
            index.options =
                IndexOptions::fromText(stored.mid(prefix.size(), optionsEnd - prefix.size()));
            index.name = stored.mid(optionsEnd + 1);
        } else {
            index.name = stored;
        }
        bool unique = false;
        if (optionsEnd < 0) {
            Statement ul(db, "SELECT \"unique\" FROM pragma_index_list(?1, ?3) WHERE name=?2");
            Use ulUse(db, ul.get(), context);
            std::string t = utf8(def.name), n = utf8(stored);
            sqlite3_bind_text(ul.get(), 1, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ul.get(), 2, n.data(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ul.get(), 3, schema.data(), static_cast<int>(schema.size()),
                              SQLITE_TRANSIENT);
            unique = ulUse.step() && sqlite3_column_int(ul.get(), 0) != 0;
        }
        Statement xi(db, "PRAGMA " + schema + ".index_xinfo(" + quoteName(stored) + ")");
        Use use(db, xi.get(), context);
        bool anyDesc = false, anyFolded = false;
        while (use.step()) {
            if (sqlite3_column_int(xi.get(), 5) == 0)
                continue;  // the row id that ends every index entry
            index.fields << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(xi.get(), 2)));
            anyDesc = anyDesc || sqlite3_column_int(xi.get(), 3) != 0;
            auto* coll = reinterpret_cast<const char*>(sqlite3_column_text(xi.get(), 4));
            anyFolded = anyFolded || (coll && std::string(coll) == kCaseInsensitiveCollation);
        }
        if (optionsEnd < 0) {
            index.options.descending = anyDesc;
            index.options.caseInsensitive = anyFolded;
            index.options.unique = unique;
        }
        def.indexes << index;
    }
    return def;
}

namespace {
// Runs a statement that begins or ends a transaction level. A level is begun and ended
// for each row that some writers change (a merge of the change log is one), so the
// statements are prepared once per connection (the statement cache keeps them) rather
// than parsed each time, and the text of an error is only made when there is one.
void runLevelStatement(DatabaseCore& core, const std::string& sql, const char* what) {
    sqlite3_stmt* statement = core.statement(sql);
    int rc;
    {
        WriteWait writing;
        rc = sqlite3_step(statement);
    }
    if (rc == SQLITE_DONE) {
        sqlite3_reset(statement);
        return;
    }
    rc = sqlite3_reset(statement);
    throwSqlite(core.db, rc, QStringLiteral("%1 %2").arg(QLatin1String(what), core.describe()));
}

std::string savepoint(const char* verb, int level) {
    return std::string(verb) + " tdb_sp" + std::to_string(level);
}
}  // namespace

int DatabaseCore::begin() {
    if (depth == 0) {
        if (!readOnly)
            giveWaitingWriterTheTurn(busy);
        runLevelStatement(*this, readOnly ? "BEGIN" : "BEGIN IMMEDIATE",
                          "cannot begin a transaction on");
    } else
        runLevelStatement(*this, savepoint("SAVEPOINT", depth + 1),
                          "cannot begin a transaction on");
    return ++depth;
}

namespace {
void runHooks(std::vector<DatabaseCore::Hook>& hooks, int fromDepth, bool committed) {
    std::vector<DatabaseCore::Hook> due;
    for (auto it = hooks.begin(); it != hooks.end();) {
        if (it->depth >= fromDepth) {
            due.push_back(std::move(*it));
            it = hooks.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& hook : due)
        hook.run(committed);
}
}  // namespace

void DatabaseCore::commit(int level) {
    if (level != depth)
        throw Error(
            ErrorCode::InvalidState,
            QStringLiteral("transactions on %1 must end in the reverse order of their start")
                .arg(describe()));
    if (sqlite3_get_autocommit(db)) {
        // The engine rolled the whole transaction back after an error.
        depth = 0;
        releaseHeldRows();
        levelEnded(1, false);
        runHooks(hooks, 0, false);
        throw Error(
            ErrorCode::Sql,
            QStringLiteral("the transaction on %1 was rolled back after an error").arg(describe()));
    }
    try {
        runLevelStatement(*this, level == 1 ? std::string("COMMIT") : savepoint("RELEASE", level),
                          "cannot commit on");
    } catch (...) {
        // A refused COMMIT leaves SQLite inside the transaction, holding the write
        // lock: every later change of this connection would wait in it unseen and be
        // lost at close. The level is taken back now and the caller told.
        rollback(level);
        throw;
    }
    if (level == 1) {
        depth = 0;
        releaseHeldRows();
        levelEnded(1, true);
        runHooks(hooks, 0, true);
        return;
    }
    --depth;
    levelEnded(level, true);
    for (auto& hook : hooks)
        if (hook.depth == level)
            hook.depth = level - 1;
}

void DatabaseCore::rollback(int level) {
    if (level != depth)
        throw Error(
            ErrorCode::InvalidState,
            QStringLiteral("transactions on %1 must end in the reverse order of their start")
                .arg(describe()));
    if (level == 1 || sqlite3_get_autocommit(db)) {
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        depth = 0;
        releaseHeldRows();
        levelEnded(1, false);
        runHooks(hooks, 0, false);
        return;
    }
    // Whatever comes of it, the level is over: a failure leaves the connection where
    // SQLite leaves it, as a failed ROLLBACK always did.
    try {
        runLevelStatement(*this, savepoint("ROLLBACK TO", level), "cannot roll back on");
        runLevelStatement(*this, savepoint("RELEASE", level), "cannot roll back on");
    } catch (const Error&) {
    }
    --depth;
    levelEnded(level, false);
    runHooks(hooks, level, false);
}

void DatabaseCore::levelEnded(int level, bool committed) {
    // The level has ended whatever a table makes of it: a table that fails to read
    // its rows again after its cached updates ended keeps that for its next move.
    // A table's answer never opens or closes tables, so the set stays as it is.
    for (Table* table : tables) {
        try {
            table->transactionEnded(level, committed);
        } catch (...) {
        }
    }
}

void DatabaseCore::onTransactionEnd(Table* owner, std::function<void(bool)> run) {
    if (depth == 0) {
        run(true);
        return;
    }
    hooks.push_back(Hook{depth, owner, std::move(run)});
}

void DatabaseCore::dropHooks(Table* owner) {
    std::erase_if(hooks, [owner](const Hook& h) { return h.owner == owner; });
}

bool DatabaseCore::acquire(std::int64_t offset, LockService::Mode mode) const {
    return acquire(offset, mode, session->retries);
}

bool DatabaseCore::acquire(std::int64_t offset, LockService::Mode mode,
                           const LockRetries& retries) const {
    if (!locking)
        return true;
    if (!sidecar)
        sidecar = &session->locks.sidecar(folder);
    return session->locks.acquire(*sidecar, offset, mode, retries);
}

void DatabaseCore::release(std::int64_t offset, LockService::Mode mode) const {
    if (!locking)
        return;
    if (sidecar)
        session->locks.release(*sidecar, offset, mode);
    else  // nothing taken through this database yet
        session->locks.release(folder, offset, mode);
}

bool DatabaseCore::acquireRow(std::int64_t offset) {
    if (heldRows.erase(offset) > 0)
        return true;
    return acquire(offset, LockService::Mode::Exclusive);
}

void DatabaseCore::releaseRow(std::int64_t offset) {
    if (depth > 0 && locking) {
        heldRows.insert(offset);
        return;
    }
    release(offset, LockService::Mode::Exclusive);
}

void DatabaseCore::releaseHeldRows() noexcept {
    std::set<std::int64_t> held;
    held.swap(heldRows);
    for (std::int64_t offset : held) {
        try {
            release(offset, LockService::Mode::Exclusive);
        } catch (...) {
            // A lock that cannot be given back goes with the session's descriptor.
        }
    }
}

ExclusiveTable::ExclusiveTable(const DatabaseCore& core, const QString& table)
    : m_core(core), m_offset(LockService::tableOffset(table)) {
    if (!core.acquire(m_offset, LockService::Mode::Exclusive))
        throw TableInUseError(QStringLiteral("table %1 is in use").arg(table));
}

ExclusiveTable::~ExclusiveTable() {
    m_core.release(m_offset, LockService::Mode::Exclusive);
}

void setJournalChoice(JournalChoice choice) {
    g_journalChoice = choice;
}

bool isNetworkFileSystem(std::uint32_t type) {
    // statfs(2) types of file systems that other machines reach too: WAL's shared
    // memory cannot be shared with them.
    static constexpr std::uint32_t kNetwork[] = {
        0x6969,      // NFS
        0x517B,      // SMB
        0xFF534D42,  // CIFS
        0xFE534D42,  // SMB2
        0x564C,      // NCP
        0x73757245,  // Coda
        0x5346414F,  // AFS
        0x6B414653,  // kAFS
        0x01021997,  // 9P
        0x00C36400,  // Ceph
        0x65735546,  // FUSE (sshfs and other remote ones among them)
        0x01161970,  // GFS2
        0x7461636F,  // OCFS2
        0x0BD00BD0,  // Lustre
        0x47504653,  // GPFS
        0x20030528,  // OrangeFS
    };
    return std::find(std::begin(kNetwork), std::end(kNetwork), type) != std::end(kNetwork);
}

}  // namespace detail

Database::Database(Session& session, const QString& folder, Mode mode) {
    QFileInfo dir(folder);
    if (!dir.isDir())
        throw NotFoundError(QStringLiteral("the folder %1 does not exist").arg(folder));
    QString file = QDir(folder).filePath(QString::fromLatin1(kFileName));
    bool created = false;
    if (mode == Mode::Open) {
        if (!QFileInfo::exists(file))
            throw NotFoundError(QStringLiteral("there is no database in %1 (%2 is missing)")
                                    .arg(folder, QString::fromLatin1(kFileName)));
    } else if (!QFileInfo::exists(file)) {
        created = detail::createDatabaseFile(file);
    }
    try {
        m_core = detail::openCore(session.state(), QDir::cleanPath(dir.absoluteFilePath()), file,
                                  false, true);
        m_core->owner = this;
    } catch (...) {
        if (created)
            QFile::remove(file);
        throw;
    }
}

Database Database::openFile(Session& session, const QString& file, bool readOnly) {
    if (!QFileInfo(file).isFile())
        throw NotFoundError(QStringLiteral("the file %1 does not exist").arg(file));
    Database db;
    db.m_core =
        detail::openCore(session.state(), QFileInfo(file).absolutePath(), file, readOnly, false);
    db.m_core->owner = &db;
    return db;
}

Database::~Database() = default;

Database::Database(Database&& other) noexcept : m_core(std::move(other.m_core)) {
    if (m_core)
        m_core->owner = this;
}

Database& Database::operator=(Database&& other) noexcept {
    m_core = std::move(other.m_core);
    if (m_core)
        m_core->owner = this;
    return *this;
}

const QString& Database::folder() const {
    return m_core->folder;
}
QString Database::filePath() const {
    return m_core->file;
}
bool Database::isReadOnly() const {
    return m_core->readOnly;
}
bool Database::inTransaction() const {
    return m_core->depth > 0;
}

bool Database::tableExists(const QString& name) const {
    return !m_core->storedTableName(name).isEmpty();
}

QStringList Database::tableNames() const {
    QStringList names;
    sqlite3_stmt* s = m_core->statement(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' "
        "ESCAPE '\\' ORDER BY name COLLATE NOCASE");
    detail::Use use(m_core->db, s,
                    QStringLiteral("cannot list the tables of %1").arg(m_core->describe()));
    while (use.step())
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    return names;
}

TableDef Database::tableDef(const QString& name) const {
    return m_core->readTableDef(name);
}

void Database::keepTemporariesOnDisk() {
    m_core->exec("PRAGMA temp_store=FILE", m_core->describe(), detail::Wait::Read);
}

EngineHeapBound::EngineHeapBound(long long bytes)
    : m_hard(sqlite3_hard_heap_limit64(-1)), m_soft(sqlite3_soft_heap_limit64(-1)) {
    const long long limit = sqlite3_memory_used() + bytes;
    // An existing bound that is tighter stays.
    if (m_hard <= 0 || limit < m_hard)
        sqlite3_hard_heap_limit64(limit);
}

EngineHeapBound::~EngineHeapBound() {
    // Setting the hard limit lowers the soft one to it: both go back.
    sqlite3_hard_heap_limit64(m_hard);
    sqlite3_soft_heap_limit64(m_soft);
}

}  // namespace sa::tabledb
