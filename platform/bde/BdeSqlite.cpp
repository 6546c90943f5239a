// A folder's database: its tables in the SQLite file "bde.sqlite" (see BdeEngine.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "bde/BdeInternal.h"
#include "win/AtomicFile.h"

namespace sa::bde::detail {
namespace {

// The stored form of a value for a column of that type: what is written and what
// comparisons bind. Dates are kept as their ISO texts.
Value storedValue(FieldType type, const Value& value) {
    // A Timestamp value becomes its ISO text, with the time of day for a Timestamp column and
    // without it for a Date one. A string is taken to be such a text already and goes through
    // unchanged, so converting a value twice gives the same result.
    if (type == FieldType::Date || type == FieldType::Timestamp) {
        if (const auto* t = std::get_if<Timestamp>(&value))
            return isoText(*t, type == FieldType::Timestamp);
        // Already stored: its ISO text.
        if (const auto* s = std::get_if<std::string>(&value))
            return *s;
        // A null or a number in a date column is written as an empty text, not as SQL NULL.
        // fromColumn turns an empty text back into a null value, so the two must change together.
        return std::string();
    }
    return valueOfType(type, value);
}

// A prepared statement, finalized when it goes.
class Statement {
public:
    // Only the first statement in the text is compiled, because no tail pointer is asked for. A
    // text holding nothing but blanks or a comment prepares with SQLITE_OK yet yields no
    // statement, so ok() is false for it as well.
    Statement(sqlite3* db, const std::string& sql) {
        if (db == nullptr || sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()),
                                                &m_stmt, nullptr) != SQLITE_OK) {
            // Finalizing a null statement does nothing, so this covers a null database and a
            // failed prepare alike, and the destructor can later do the same without a test.
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    // The handle has one owner: a copy would finalize the same statement a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }
    // Binds the values from parameter `first` on, each in the stored form of its
    // column's type: texts and memos as text (their Windows-1252 bytes, which SQLite
    // keeps and compares as they are), binary columns as blobs.
    void bind(const std::vector<Param>& params, int first = 1) {
        // SQLite numbers parameters from 1. The index also moves on after a null, so each value
        // stays lined up with its place in the SQL text.
        int index = first;
        for (const Param& p : params) {
            // This value lives for one turn of the loop, while SQLite reads the bound bytes later,
            // in step(). That is why the texts and blobs below are bound with SQLITE_TRANSIENT,
            // which makes SQLite take its own copy.
            const Value value = storedValue(p.type, p.value);
            if (const auto* i = std::get_if<std::int64_t>(&value))
                sqlite3_bind_int64(m_stmt, index, *i);
            else if (const auto* d = std::get_if<double>(&value))
                sqlite3_bind_double(m_stmt, index, *d);
            else if (const auto* s = std::get_if<std::string>(&value)) {
                // The storage class matters beyond reading back: SQLite sorts every blob after
                // every text and never finds the two equal, so a value bound with the wrong class
                // would match no row even with the same bytes.
                if (p.type == FieldType::Binary)
                    sqlite3_bind_blob(m_stmt, index, s->data(), static_cast<int>(s->size()),
                                      SQLITE_TRANSIENT);
                else
                    sqlite3_bind_text(m_stmt, index, s->data(), static_cast<int>(s->size()),
                                      SQLITE_TRANSIENT);
            } else
                sqlite3_bind_null(m_stmt, index);
            ++index;
        }
    }
    void bindText(int index, const std::string& text) {
        sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    void bindInt(int index, std::int64_t value) { sqlite3_bind_int64(m_stmt, index, value); }
    // Without a statement the answer is SQLITE_MISUSE, which resultOf turns into kEngineFailure.
    // Callers that skip ok() and go straight to step() therefore still get an error, not a
    // success.
    int step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// The engine's result for an SQLite result code.
short resultOf(int code) {
    // The low byte of an SQLite code is its primary code and the higher bits hold the detail. For
    // example 2067, a unique constraint, is 8 * 256 + 19, and masking leaves 19,
    // SQLITE_CONSTRAINT.
    switch (code & 0xFF) {
        case SQLITE_OK:
        case SQLITE_DONE:
        case SQLITE_ROW:
            return 0;
        // Every kind of constraint ends here, not just a duplicate in a unique index, so a refused
        // NOT NULL column is also reported as kKeyViolation.
        case SQLITE_CONSTRAINT:
            return kKeyViolation;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return kLockConflict;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return kTableCorrupt;
        default:
            return kEngineFailure;
    }
}

// Runs a statement without values: 0 or the engine's code.
short run(sqlite3* db, const std::string& sql) {
    Statement statement(db, sql);
    // A failed prepare is kSqlError whatever its cause, while a failure during execution goes
    // through resultOf. makeIndex relies on that difference.
    if (!statement.ok())
        return kSqlError;
    return resultOf(statement.step());
}

// Network file systems on which SQLite's write-ahead log cannot work.
bool onNetwork(const std::string& folder) {
    // When the file system cannot be asked, the folder counts as local, and openEngineFile then
    // asks for the write-ahead log.
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0)
        return false;
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0x6969UL:      // NFS
        case 0x517BUL:      // SMB
        case 0xFF534D42UL:  // CIFS
        case 0xFE534D42UL:  // SMB2
            return true;
        default:
            return false;
    }
}

// These names are stored in bde_fields.tipo and read back by typeOf, and keepTextsAsText selects
// columns by 'TEXT' and 'MEMO'. Changing one would make the columns of existing folders read as
// another type.
const char* typeName(FieldType type) {
    switch (type) {
        case FieldType::Text:
            return "TEXT";
        case FieldType::Int16:
            return "INT16";
        case FieldType::Int32:
            return "INT32";
        case FieldType::Float:
            return "FLOAT";
        case FieldType::Date:
            return "DATE";
        case FieldType::Timestamp:
            return "TIMESTAMP";
        case FieldType::Memo:
            return "MEMO";
        case FieldType::Binary:
            return "BINARY";
    }
    return "TEXT";
}

// The reverse of typeName, found by trying each type, so the two cannot drift apart. The
// comparison is exact, and a name that matches none is read as Text. A new type has to be added to
// this list too.
FieldType typeOf(const std::string& name) {
    for (FieldType t : {FieldType::Text, FieldType::Int16, FieldType::Int32, FieldType::Float,
                        FieldType::Date, FieldType::Timestamp, FieldType::Memo, FieldType::Binary})
        if (name == typeName(t))
            return t;
    return FieldType::Text;
}

// The blank value a new column holds in every row.
const char* blankLiteral(FieldType type) {
    // The literal goes unquoted into the DEFAULT clause that addFields builds, so it must be valid
    // SQL as it stands. Dates fall under the empty text, which fromColumn reads back as null.
    switch (type) {
        case FieldType::Int16:
        case FieldType::Int32:
        case FieldType::Float:
            return "0";
        case FieldType::Binary:
            return "x''";
        default:
            return "''";
    }
}

// The form of bde_indexes.campos: the field numbers 1 and 3 become "1,3", and an empty list
// becomes an empty text. splitNumbers reads it back.
std::string joinNumbers(const std::vector<int>& numbers) {
    std::string text;
    for (int n : numbers)
        text += (text.empty() ? "" : ",") + std::to_string(n);
    return text;
}

std::vector<int> splitNumbers(const std::string& text) {
    // Traced with "2,10": the comma at 1 gives "2", the search goes on from 2, finds no comma, and
    // substr clamps the huge length to the end, giving "10". An empty text gives no numbers. A
    // piece that is not a number becomes 0, which makeIndex refuses as a field number.
    std::vector<int> numbers;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t comma = text.find(',', at);
        numbers.push_back(std::atoi(text.substr(at, comma - at).c_str()));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return numbers;
}

std::string upperOf(const std::string& text) {
    std::string upper;
    // The bytes are taken as unsigned because toupper is undefined for negative values, which
    // accented Windows-1252 letters would be where char is signed.
    for (unsigned char c : text)
        upper += static_cast<char>(std::toupper(c));
    return upper;
}

std::string indexSqlName(const std::string& table, const std::string& index) {
    // Index names share one namespace across an SQLite database, while here they need to differ
    // only within a table, so the table's name goes in front. Table "clientes" with an empty key
    // gives "CLIENTES$PRIMARY", and with the key "FECHA" it gives "CLIENTES$FECHA". The upper case
    // makes the name the same however the caller wrote the table.
    return upperOf(table) + "$" + (index.empty() ? std::string("PRIMARY") : index);
}

std::string textColumn(sqlite3_stmt* stmt, int column) {
    // SQLite returns a null pointer for NULL, which must not reach std::string. The text is read
    // up to its first zero byte, which suits names and ISO dates; fromColumn reads values by their
    // length instead.
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// A value of a column as stored, read back into the engine's value of its type.
Value fromColumn(FieldType type, sqlite3_stmt* stmt, int column) {
    // The engine's type decides how the value is read, not the storage class SQLite holds: the
    // column functions convert where the two differ.
    switch (type) {
        case FieldType::Text:
        case FieldType::Memo:
        case FieldType::Binary: {
            // The bytes are fetched before their size, the order SQLite asks for, since the first
            // call may convert the value and change its length. A null pointer comes back for NULL
            // and for a blob of no length, and both give an empty string.
            const void* bytes = sqlite3_column_blob(stmt, column);
            int size = sqlite3_column_bytes(stmt, column);
            return bytes ? std::string(static_cast<const char*>(bytes), static_cast<size_t>(size))
                         : std::string();
        }
        // SQLite reads NULL as 0 through the numeric functions, so a null in a number column comes
        // back as 0 and not as a null value.
        case FieldType::Int16:
        case FieldType::Int32:
            return static_cast<std::int64_t>(sqlite3_column_int64(stmt, column));
        case FieldType::Float:
            return sqlite3_column_double(stmt, column);
        case FieldType::Date:
        case FieldType::Timestamp: {
            Timestamp stamp;
            std::string text = textColumn(stmt, column);
            // An empty text is how storedValue writes a missing date, so it gives a null value
            // here, as does a text that parseIso does not accept.
            if (!text.empty() && parseIso(text, stamp))
                return stamp;
            return std::monostate{};
        }
    }
    return std::monostate{};
}

// A scoped transaction: rolled back unless committed.
class Transaction {
public:
    // Inside a transaction the caller began, a savepoint of it.
    explicit Transaction(sqlite3* db)
        : m_db(db),
          m_nested(sqlite3_get_autocommit(db) == 0),
          m_open(run(db, m_nested ? "SAVEPOINT bde_step" : "BEGIN IMMEDIATE") == 0) {}
    ~Transaction() {
        // Nothing to undo when the transaction did not begin or when commit() has already been
        // called.
        if (!m_open)
            return;
        // ROLLBACK TO undoes the work but leaves the savepoint in place, so RELEASE must follow to
        // remove it. The caller's own transaction stays open with its earlier changes intact.
        if (m_nested) {
            run(m_db, "ROLLBACK TO bde_step");
            run(m_db, "RELEASE bde_step");
        } else {
            run(m_db, "ROLLBACK");
        }
    }
    bool open() const { return m_open; }
    // m_open is cleared first, so the destructor does nothing after a commit, whatever its result.
    // For a savepoint, RELEASE only merges the changes into the caller's transaction: they become
    // lasting when the caller commits.
    short commit() {
        m_open = false;
        return run(m_db, m_nested ? "RELEASE bde_step" : "COMMIT");
    }

private:
    // The order of these three fields matters: members are initialized in the order they are
    // declared, and m_open's initializer runs a statement that needs m_db and m_nested already
    // set. For an outermost transaction that statement is BEGIN IMMEDIATE, which takes the write
    // lock at once, so the steps that follow do not lose a race for it halfway.
    sqlite3* m_db;
    bool m_nested;
    bool m_open;
};

// The names an expression index's key names, in order: its terms are separated by
// '+', each a column or a function of one ("STR(P_NUM_REG)", "DTOS(FECHA)").
std::vector<std::string> expressionColumns(const std::string& expression) {
    // Traced with "STR(NUM,10)+DTOS(FECHA)": the first term is cut at its parenthesis and comma to
    // "NUM", the second at its parentheses to "FECHA", and the result is those two names in that
    // order.
    std::vector<std::string> names;
    std::size_t at = 0;
    // The bound includes the size itself, so a trailing '+' gives one last empty term, which is
    // skipped below instead of being added as a name.
    while (at <= expression.size()) {
        std::size_t plus = expression.find('+', at);
        std::string term = expression.substr(at, plus == std::string::npos ? plus : plus - at);
        std::size_t open = term.find('(');
        // A function's column is what stands between the first parenthesis and the next comma or
        // closing parenthesis. Without either the rest of the term is taken.
        if (open != std::string::npos) {
            std::size_t end = term.find_first_of(",)", open + 1);
            term = term.substr(open + 1, end == std::string::npos ? end : end - open - 1);
        }
        while (!term.empty() && term.front() == ' ')
            term.erase(0, 1);
        while (!term.empty() && term.back() == ' ')
            term.pop_back();
        if (!term.empty())
            names.push_back(term);
        if (plus == std::string::npos)
            break;
        at = plus + 1;
    }
    return names;
}

// One open database and the engine's catalogue in it. SQLite holds the rows and the real indexes,
// while bde_fields, bde_indexes and bde_tables hold what SQLite does not: field types, sizes and
// order, index tags and expressions, the table's kind. For the engine a table exists when
// bde_fields has rows for it. A change of structure must touch both sides, which is why most of
// those methods work inside a Transaction and return early on failure, leaving the rollback to its
// destructor.
class SqliteConnection : public Connection {
public:
    SqliteConnection(std::string folder, sqlite3* db) : m_folder(std::move(folder)), m_db(db) {
        m_dialect.rowid = true;
        m_dialect.nullsOrdering = false;
        m_dialect.limit = Dialect::Limit::Suffix;
    }
    // The connection owns the database. The v2 form accepts statements still unfinalized and puts
    // off the real close until they are gone, where the plain one would refuse.
    ~SqliteConnection() override { sqlite3_close_v2(m_db); }
    sqlite3* handle() const { return m_db; }

    short begin() override {
        // Autocommit is off while a transaction is open, and SQLite does not nest BEGIN, so a
        // second begin is refused. The structural methods can still run inside the caller's
        // transaction, because Transaction then uses a savepoint.
        if (sqlite3_get_autocommit(m_db) == 0)
            return kInvalidParameter;
        // The write lock is taken here and not at the first change, so another station's lock
        // shows up as kLockConflict now, after the busy wait, and not in the middle of the
        // caller's work.
        return detail::run(m_db, "BEGIN IMMEDIATE");
    }
    short commit() override { return detail::run(m_db, "COMMIT"); }
    void rollback() override {
        // Nothing happens when no transaction is open. SQLite ends a transaction by itself after
        // some errors, such as a full disk, and a ROLLBACK after that would be an error.
        if (sqlite3_get_autocommit(m_db) == 0)
            detail::run(m_db, "ROLLBACK");
    }
    bool ddlInTransaction() override { return true; }

    const Dialect& dialect() const override { return m_dialect; }
    std::string name(const std::string& identifier) const override {
        return detail::quoted(identifier);
    }

    // Finds the table in any letter case and returns its name as it was created, which the other
    // methods then use for SQL, lock files and index names. An empty string stands for an unknown
    // table and for a failed lookup alike. NOCASE folds the ASCII letters only.
    std::string storedName(const std::string& table) override {
        Statement s(m_db, "SELECT DISTINCT tabla FROM bde_fields WHERE tabla = ?1 COLLATE NOCASE");
        if (!s.ok())
            return std::string();
        s.bindText(1, table);
        if (s.step() != SQLITE_ROW)
            return std::string();
        return textColumn(s.get(), 0);
    }

    Value stored(FieldType type, const Value& value) const override {
        return storedValue(type, value);
    }

    // Runs one statement with its values. Rows are collected only when both `types` and `rows` are
    // given, and `types` then decides how many columns are read; otherwise the rows are stepped
    // over so that the statement still runs to its end.
    short run(const std::string& sql, const std::vector<Param>& params,
              const std::vector<FieldType>* types, std::vector<Row>* rows, std::size_t maxRows,
              std::int64_t* changes) override {
        Statement s(m_db, sql);
        if (!s.ok())
            return kSqlError;
        s.bind(params);
        int rc = s.step();
        while (rc == SQLITE_ROW) {
            if (rows != nullptr && types != nullptr) {
                Row row;
                for (std::size_t i = 0; i < types->size(); ++i)
                    row.push_back(fromColumn((*types)[i], s.get(), static_cast<int>(i)));
                rows->push_back(std::move(row));
                // A maxRows of 0 means no limit. The count is that of the caller's vector, which
                // is not cleared here, so rows already in it count towards the limit. Stopping
                // early leaves `changes` untouched, and the statement ends with its destructor.
                if (maxRows != 0 && rows->size() >= maxRows)
                    return 0;
            }
            rc = s.step();
        }
        // SQLite gives the count of the last INSERT, UPDATE or DELETE completed on this
        // connection, so the number means something only when this statement was one of those.
        if (changes != nullptr)
            *changes = sqlite3_changes(m_db);
        return resultOf(rc);
    }

    short runDescribed(const std::string& sql, const std::vector<Param>& params,
                       std::vector<FieldDesc>& columns, std::vector<Row>& rows) override {
        columns.clear();
        rows.clear();
        Statement s(m_db, sql);
        if (!s.ok())
            return kSqlError;
        s.bind(params);
        // Each result column takes the engine type of the table column it comes from;
        // an expression takes the storage class of its first value.
        const int count = sqlite3_column_count(s.get());
        // Marks the columns whose type came from bde_fields, so that the first row, looked at
        // below, does not overrule it.
        std::vector<bool> known(static_cast<std::size_t>(count), false);
        for (int i = 0; i < count; ++i) {
            // Text is the starting type and remains when neither the catalogue nor the first row
            // says otherwise, for instance for an expression in a result without rows.
            FieldDesc column{sqlite3_column_name(s.get(), i) ? sqlite3_column_name(s.get(), i) : "",
                             FieldType::Text, 0};
            // Both names are null for an expression. For a plain column they name the real table
            // and column even when the query uses aliases, which is what the catalogue lookup
            // needs. SQLite offers these functions only when built with column metadata.
            const char* table = sqlite3_column_table_name(s.get(), i);
            const char* origin = sqlite3_column_origin_name(s.get(), i);
            if (table && origin) {
                std::vector<FieldDesc> fields;
                tableFields(table, fields);
                for (const FieldDesc& f : fields)
                    if (::strcasecmp(f.name.c_str(), origin) == 0) {
                        column.type = f.type;
                        column.size = f.size;
                        known[static_cast<std::size_t>(i)] = true;
                    }
            }
            columns.push_back(column);
        }
        int rc = s.step();
        bool first = true;
        while (rc == SQLITE_ROW) {
            // The storage class of an expression is known only once a row is there, so the types
            // are settled on the first one and kept. COUNT(*) becomes Int32, for example. If an
            // expression gives 1 in the first row and 2.5 in the second, the second is read as an
            // integer too, as 2.
            if (first) {
                for (int i = 0; i < count; ++i)
                    if (!known[static_cast<std::size_t>(i)])
                        switch (sqlite3_column_type(s.get(), i)) {
                            case SQLITE_INTEGER:
                                columns[static_cast<std::size_t>(i)].type = FieldType::Int32;
                                break;
                            case SQLITE_FLOAT:
                                columns[static_cast<std::size_t>(i)].type = FieldType::Float;
                                break;
                            default:
                                break;
                        }
                first = false;
            }
            Row row;
            for (int i = 0; i < count; ++i)
                row.push_back(fromColumn(columns[static_cast<std::size_t>(i)].type, s.get(), i));
            rows.push_back(std::move(row));
            rc = s.step();
        }
        // Any failure while stepping is reported as kSqlError, without the finer codes that run()
        // gets from resultOf.
        return rc == SQLITE_DONE ? 0 : kSqlError;
    }

    short validate(const std::string& sql) override {
        // Preparing checks the syntax and resolves the tables and columns without running
        // anything.
        Statement s(m_db, sql);
        return s.ok() ? 0 : kSqlError;
    }

    // The order is that of posicion and not of SQLite's own columns, which differ once addFields
    // has put a field in the middle. Field numbers elsewhere, as in IndexDesc::fields, are places
    // in this list counted from 1.
    short tableFields(const std::string& table, std::vector<FieldDesc>& fields) override {
        fields.clear();
        Statement s(m_db,
                    "SELECT nombre, tipo, tamano, decimales FROM bde_fields WHERE tabla = ?1 "
                    "COLLATE NOCASE ORDER BY posicion");
        if (!s.ok())
            return kEngineFailure;
        s.bindText(1, table);
        while (s.step() == SQLITE_ROW)
            fields.push_back({textColumn(s.get(), 0), typeOf(textColumn(s.get(), 1)),
                              sqlite3_column_int(s.get(), 2), sqlite3_column_int(s.get(), 3)});
        // A table cannot be made without fields, so an empty list means that there is no such
        // table.
        return fields.empty() ? kTableNotFound : 0;
    }

    short tableIndexes(const std::string& table, std::vector<IndexDesc>& indexes) override {
        // The indexes come in the order their rows were added. An unknown table is not an error
        // here: it gives an empty list and 0, so callers that care look for the table first.
        indexes.clear();
        Statement s(m_db,
                    "SELECT nombre, campos, unico, primario, tag, expresion FROM bde_indexes "
                    "WHERE tabla = ?1 COLLATE NOCASE ORDER BY rowid");
        if (!s.ok())
            return kEngineFailure;
        s.bindText(1, table);
        while (s.step() == SQLITE_ROW)
            indexes.push_back({textColumn(s.get(), 0), splitNumbers(textColumn(s.get(), 1)),
                               sqlite3_column_int(s.get(), 2) != 0,
                               sqlite3_column_int(s.get(), 3) != 0, textColumn(s.get(), 4),
                               textColumn(s.get(), 5)});
        return 0;
    }

    short tableType(const std::string& table, std::string& type, int& level) override {
        // These values stand when the table exists but bde_tables has no row for it.
        type = "PARADOX";
        level = 0;
        std::string name = storedName(table);
        if (name.empty())
            return kTableNotFound;
        Statement s(m_db, "SELECT tipo, nivel FROM bde_tables WHERE tabla = ?1 COLLATE NOCASE");
        s.bindText(1, name);
        if (s.step() == SQLITE_ROW) {
            type = textColumn(s.get(), 0);
            level = sqlite3_column_int(s.get(), 1);
        }
        return 0;
    }

    short tableInfo(const std::string& table, TableInfo& info) override {
        info = TableInfo{};
        std::string name = storedName(table);
        if (name.empty())
            return kTableNotFound;
        // The folder's database file changes with every table of it: its time (or its
        // log's, when later) is the table's.
        struct stat st {};
        // Takes the later of the two times: with the database changed at 10:00 and its log at
        // 10:05, the result is 10:05. If neither file can be read, it stays 0 and the date is left
        // as reset above.
        std::time_t changed = 0;
        for (const char* suffix : {"bde.sqlite", "bde.sqlite-wal"})
            if (::stat((m_folder + suffix).c_str(), &st) == 0 && st.st_mtime > changed)
                changed = st.st_mtime;
        std::tm local{};
        if (changed != 0 && ::localtime_r(&changed, &local) != nullptr) {
            // A tm counts years from 1900 and months from 0, hence the two additions. The time
            // becomes milliseconds since midnight: 13:05:30 is (785 * 60 + 30) * 1000 = 47130000.
            info.date = encodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
            info.milliseconds = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000;
        }
        // Adds up the pages of the table and of its indexes, which share its tbl_name. That
        // comparison is exact, so the stored name is bound and not the caller's. dbstat exists
        // only in some builds of SQLite; without it the prepare fails and the size keeps its reset
        // value.
        Statement s(m_db,
                    "SELECT SUM(pgsize) FROM dbstat WHERE name IN (SELECT name FROM "
                    "sqlite_schema WHERE tbl_name = ?1)");
        if (s.ok()) {
            s.bindText(1, name);
            if (s.step() == SQLITE_ROW)
                info.size = sqlite3_column_int64(s.get(), 0);
        }
        return 0;
    }

    // Makes a table, replacing one of the same name. The drop, the new table, its catalogue rows
    // and its indexes form one transaction, so a failure on the way brings the old table back.
    short createTable(const std::string& table, const std::vector<FieldDesc>& fields,
                      const std::vector<IndexDesc>& indexes, const TableOptions& options) override {
        if (!validName(table) || fields.empty())
            return kInvalidParameter;
        std::string columns;
        for (const FieldDesc& f : fields) {
            // The empty result of quoted() marks a name that cannot be used. The columns are
            // declared without a type on purpose of storage: SQLite then applies no conversion and
            // keeps values as bound, while the field's type goes into bde_fields.
            std::string column = detail::quoted(f.name);
            if (column.empty())
                return kInvalidParameter;
            columns += (columns.empty() ? "" : ", ") + column;
        }
        // A table that a cursor has open, here or on another station, is not replaced.
        sa::win::UniqueFd alone;
        // The lock is held by `alone`, which is declared before the transaction and so destroyed
        // after it: other stations can open the table only once the change has been committed or
        // rolled back.
        short taken = takeTableAlone(m_folder, table, alone);
        if (taken != 0)
            return taken;
        Transaction transaction(m_db);
        if (!transaction.open())
            return kLockConflict;
        // The old table may be stored in another letter case, so it is dropped under its own name.
        // NOCASE lookups would otherwise find the rows of both.
        std::string old = storedName(table);
        if (!old.empty() && dropTable(old) != 0)
            return kEngineFailure;
        short result =
            detail::run(m_db, "CREATE TABLE " + detail::quoted(table) + " (" + columns + ")");
        if (result != 0)
            return result;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            Statement s(m_db,
                        "INSERT INTO bde_fields (tabla, posicion, nombre, tipo, tamano, "
                        "decimales) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
            s.bindText(1, table);
            // Positions count from 1, as the field numbers in IndexDesc::fields do.
            s.bindInt(2, static_cast<std::int64_t>(i + 1));
            s.bindText(3, fields[i].name);
            s.bindText(4, typeName(fields[i].type));
            s.bindInt(5, fields[i].size);
            s.bindInt(6, fields[i].decimals);
            // Returning here or below without commit() lets the destructor of `transaction` undo
            // everything done so far.
            if ((result = resultOf(s.step())) != 0)
                return result;
        }
        Statement kind(m_db, "INSERT INTO bde_tables (tabla, tipo, nivel) VALUES (?1, ?2, ?3)");
        kind.bindText(1, table);
        kind.bindText(2, options.type);
        kind.bindInt(3, options.level);
        if ((result = resultOf(kind.step())) != 0)
            return result;
        for (const IndexDesc& index : indexes)
            if ((result = makeIndex(table, fields, index)) != 0)
                return result;
        result = transaction.commit();
        // The index file is outside the database and no rollback would remove it, so it is written
        // only after the commit has succeeded.
        if (result == 0)
            markProductionIndex(table);
        return result;
    }

    short deleteTable(const std::string& table) override {
        std::string name = storedName(table);
        if (name.empty())
            return kTableNotFound;
        sa::win::UniqueFd alone;
        // The lock is taken under the stored name, so that stations spelling the table differently
        // meet at the same lock file name.
        short taken = takeTableAlone(m_folder, name, alone);
        if (taken != 0)
            return taken;
        Transaction transaction(m_db);
        if (!transaction.open())
            return kLockConflict;
        short result = dropTable(name);
        if (result != 0)
            return result;
        // The file goes last: if the commit fails, the table is still there and keeps its index
        // file.
        result = transaction.commit();
        if (result == 0)
            ::unlink(mdxPath(name).c_str());
        return result;
    }

    short renameTable(const std::string& table, const std::string& newName) override {
        std::string name = storedName(table);
        if (name.empty())
            return kTableNotFound;
        if (!validName(newName))
            return kInvalidParameter;
        // The lookup ignores case, so a new name that differs from the old one only in its letter
        // case is refused as well.
        if (!storedName(newName).empty())
            return kKeyViolation;
        // Both names are locked: the old one because the table may be open, the new one so that
        // nobody takes it meanwhile. The descriptors outlive the transaction declared below.
        sa::win::UniqueFd alone, aloneNew;
        short taken = takeTableAlone(m_folder, name, alone);
        if (taken == 0)
            taken = takeTableAlone(m_folder, newName, aloneNew);
        if (taken != 0)
            return taken;
        // Read before anything changes, because the rows in bde_indexes are deleted further down
        // and makeIndex needs both lists to build the indexes again.
        std::vector<FieldDesc> fields;
        std::vector<IndexDesc> indexes;
        tableFields(name, fields);
        tableIndexes(name, indexes);
        const bool hadMdx = ::access(mdxPath(name).c_str(), F_OK) == 0;
        Transaction transaction(m_db);
        if (!transaction.open())
            return kLockConflict;
        // SQLite keeps its index names when a table is renamed, but indexSqlName builds them from
        // the table's name, and later drops look for them that way. So the indexes are dropped
        // here and made again under the new name.
        for (const IndexDesc& index : indexes)
            detail::run(m_db,
                        "DROP INDEX IF EXISTS " + detail::quoted(indexSqlName(name, keyOf(index))));
        short result = detail::run(
            m_db, "ALTER TABLE " + detail::quoted(name) + " RENAME TO " + detail::quoted(newName));
        if (result != 0)
            return result;
        for (const char* sql : {"UPDATE bde_fields SET tabla = ?2 WHERE tabla = ?1 COLLATE NOCASE",
                                "UPDATE bde_tables SET tabla = ?2 WHERE tabla = ?1 COLLATE NOCASE",
                                "DELETE FROM bde_indexes WHERE tabla = ?1 COLLATE NOCASE"}) {
            // One binding serves the three statements. The DELETE has no second parameter, so
            // SQLite refuses that one binding with a range error, which does not stop the
            // statement from running.
            Statement s(m_db, sql);
            s.bindText(1, name);
            s.bindText(2, newName);
            if ((result = resultOf(s.step())) != 0)
                return result;
        }
        for (const IndexDesc& index : indexes)
            if ((result = makeIndex(newName, fields, index)) != 0)
                return result;
        result = transaction.commit();
        // The file is written for the new name only if the old one had it. A table whose index
        // file was already missing stays that way, and productionIndexMissing keeps reporting it.
        if (result == 0 && hadMdx) {
            ::unlink(mdxPath(name).c_str());
            markProductionIndex(newName);
        }
        return result;
    }

    short emptyTable(const std::string& table) override {
        std::string name = storedName(table);
        if (name.empty())
            return kTableNotFound;
        // Another station reading the table would keep seeing rows that are gone.
        sa::win::UniqueFd alone;
        short taken = takeTableAlone(m_folder, name, alone);
        if (taken != 0)
            return taken;
        // A single statement is atomic by itself, so no Transaction is needed. The table's
        // definition and indexes remain.
        return detail::run(m_db, "DELETE FROM " + detail::quoted(name));
    }

    short addIndex(const std::string& table, const IndexDesc& index) override {
        std::string name = storedName(table);
        if (name.empty())
            return kTableNotFound;
        std::vector<FieldDesc> fields;
        std::vector<IndexDesc> indexes;
        tableFields(name, fields);
        tableIndexes(name, indexes);
        // Keys are compared without regard to case, as SQLite compares index names. An index with
        // neither tag nor name has an empty key, so a table can hold one of those and a second
        // gives kIndexExists.
        for (const IndexDesc& existing : indexes)
            if (::strcasecmp(keyOf(existing).c_str(), keyOf(index).c_str()) == 0)
                return kIndexExists;
        Transaction transaction(m_db);
        if (!transaction.open())
            return kLockConflict;
        // When the index is unique and the rows already hold duplicates, SQLite refuses to build
        // it and the caller gets kKeyViolation.
        short result = makeIndex(name, fields, index);
        if (result != 0)
            return result;
        result = transaction.commit();
        if (result == 0)
            markProductionIndex(name);
        return result;
    }

    short deleteIndex(const std::string& table, const std::string& index) override {
        std::string name = storedName(table);
        if (name.empty())
            return kTableNotFound;
        // An index is named by its name or, in a dBASE production index, its tag.
        std::vector<IndexDesc> indexes;
        tableIndexes(name, indexes);
        for (const IndexDesc& existing : indexes) {
            if (::strcasecmp(keyOf(existing).c_str(), index.c_str()) != 0)
                continue;
            short result = detail::run(m_db, "DROP INDEX IF EXISTS " + detail::quoted(indexSqlName(
                                                                           name, keyOf(existing))));
            if (result != 0)
                return result;
            // The row is matched on both name and tag, with the values just read from it: an index
            // with a tag is told apart by the tag, so its name alone need not be unique.
            Statement s(m_db,
                        "DELETE FROM bde_indexes WHERE tabla = ?1 COLLATE NOCASE AND nombre = ?2 "
                        "AND tag = ?3");
            s.bindText(1, name);
            s.bindText(2, existing.name);
            s.bindText(3, existing.tag);
            return resultOf(s.step());
        }
        return kNoSuchIndex;
    }

    short rebuildIndexes(const std::string& table) override {
        std::string name = storedName(table);
        if (name.empty())
            return kTableNotFound;
        // Given a table's name, REINDEX rebuilds every index on that table from its rows.
        return detail::run(m_db, "REINDEX " + detail::quoted(name));
    }

    // Adds fields before the given position, counted from 1. SQLite can add a column only at the
    // end, so the order the engine sees is made in bde_fields alone. With 3 fields, position 2 and
    // 2 new ones, the old fields 2 and 3 become 4 and 5, the new ones take 2 and 3, and an index
    // on "1,3" is stored as "1,5".
    short addFields(const std::string& table, const std::vector<FieldDesc>& fields,
                    int position) override {
        std::string name = storedName(table);
        if (name.empty())
            return kTableNotFound;
        std::vector<FieldDesc> existing;
        tableFields(name, existing);
        sa::win::UniqueFd alone;
        short taken = takeTableAlone(m_folder, name, alone);
        if (taken != 0)
            return taken;
        Transaction transaction(m_db);
        if (!transaction.open())
            return kLockConflict;
        const int count = static_cast<int>(existing.size());
        // A position outside the existing fields, such as 0, means at the end. No field has to
        // move then, and the block below is skipped.
        if (position < 1 || position > count)
            position = count + 1;
        const int added = static_cast<int>(fields.size());
        if (position <= count) {
            // The columns from `position` on move right; the indexes keep their columns.
            Statement shift(m_db,
                            "UPDATE bde_fields SET posicion = posicion + ?2 WHERE tabla = ?1 "
                            "COLLATE NOCASE AND posicion >= ?3");
            shift.bindText(1, name);
            shift.bindInt(2, added);
            shift.bindInt(3, position);
            short result = resultOf(shift.step());
            if (result != 0)
                return result;
            std::vector<IndexDesc> indexes;
            tableIndexes(name, indexes);
            // The real SQLite indexes refer to columns by name and need no change. Only the stored
            // numbers do, because they count places in the field list.
            for (const IndexDesc& index : indexes) {
                std::vector<int> numbers = index.fields;
                for (int& n : numbers)
                    if (n >= position)
                        n += added;
                Statement renumber(m_db,
                                   "UPDATE bde_indexes SET campos = ?3 WHERE tabla = ?1 COLLATE "
                                   "NOCASE AND nombre = ?2");
                renumber.bindText(1, name);
                renumber.bindText(2, index.name);
                renumber.bindText(3, joinNumbers(numbers));
                if ((result = resultOf(renumber.step())) != 0)
                    return result;
            }
        }
        // Set back by one because the loop raises it before each use: for position 2 it goes to 1,
        // and the first new field is then stored as 2.
        --position;
        for (const FieldDesc& f : fields) {
            std::string column = detail::quoted(f.name);
            if (column.empty())
                return kInvalidParameter;
            // The default fills the rows that exist already, without rewriting them. It has to be
            // a constant for SQLite to accept it here.
            short result =
                detail::run(m_db, "ALTER TABLE " + detail::quoted(name) + " ADD COLUMN " + column +
                                      " DEFAULT " + blankLiteral(f.type));
            if (result != 0)
                return result;
            Statement s(m_db,
                        "INSERT INTO bde_fields (tabla, posicion, nombre, tipo, tamano, "
                        "decimales) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
            s.bindText(1, name);
            s.bindInt(2, ++position);
            s.bindText(3, f.name);
            s.bindText(4, typeName(f.type));
            s.bindInt(5, f.size);
            s.bindInt(6, f.decimals);
            if ((result = resultOf(s.step())) != 0)
                return result;
        }
        return transaction.commit();
    }

    // Marks a table as in use through a lock on byte 0 of its lock file: a shared lock lets
    // several holders coexist, an exclusive one needs the table to itself. The caller keeps `fd`
    // for as long as it holds the table, since closing it gives the lock up.
    short holdTable(const std::string& table, bool exclusive, sa::win::UniqueFd& fd) override {
        // The file is created when missing, writable for other users as far as the umask lets it,
        // since stations under other accounts lock the same file. O_NOFOLLOW makes the open fail
        // on a symbolic link.
        fd.reset(::open(lockFilePath(m_folder, table).c_str(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (!fd)
            return kEngineFailure;
        bool conflict = false;
        // `conflict` separates a lock held by somebody else, kTableInUse, from a lock call that
        // failed for another reason.
        if (!setByteLock(fd.get(), 0, exclusive ? F_WRLCK : F_RDLCK, conflict))
            return conflict ? kTableInUse : kEngineFailure;
        return 0;
    }

    std::string lockFile(const std::string& table) const override {
        return lockFilePath(m_folder, table);
    }

    bool productionIndexMissing(const std::string& table) override {
        std::string type;
        int level = 0;
        // Only a dBASE table has a production index file. Other kinds, and unknown tables, are
        // never reported as missing one.
        if (tableType(table, type, level) != 0 || type != "DBASE")
            return false;
        std::vector<IndexDesc> indexes;
        tableIndexes(table, indexes);
        // A table without indexes needs no file, so its absence counts only when the catalogue
        // lists at least one index.
        return !indexes.empty() && ::access(mdxPath(storedName(table)).c_str(), F_OK) != 0;
    }

    // Drops the table's indexes from SQLite and from the catalogue but keeps its rows and fields.
    // Afterwards productionIndexMissing finds no indexes and no longer reports the table.
    short detachIndexes(const std::string& table) override {
        std::string name = storedName(table);
        std::vector<IndexDesc> indexes;
        tableIndexes(name, indexes);
        Transaction transaction(m_db);
        if (!transaction.open())
            return kLockConflict;
        for (const IndexDesc& index : indexes)
            detail::run(m_db,
                        "DROP INDEX IF EXISTS " + detail::quoted(indexSqlName(name, keyOf(index))));
        Statement s(m_db, "DELETE FROM bde_indexes WHERE tabla = ?1 COLLATE NOCASE");
        s.bindText(1, name);
        short result = resultOf(s.step());
        if (result != 0)
            return result;
        return transaction.commit();
    }

private:
    // What tells an index from the table's others: its tag, else its name.
    static const std::string& keyOf(const IndexDesc& index) {
        return index.tag.empty() ? index.name : index.tag;
    }

    std::string mdxPath(const std::string& table) const {
        // The name is put in upper case so that every method meets the same file on a file system
        // that tells case apart: "clientes" gives "CLIENTES.MDX".
        return m_folder + upperOf(table) + ".MDX";
    }

    // A dBASE table with indexes has its production index file.
    void markProductionIndex(const std::string& table) {
        std::string type;
        int level = 0;
        std::vector<IndexDesc> indexes;
        if (tableType(table, type, level) != 0 || type != "DBASE" ||
            tableIndexes(table, indexes) != 0 || indexes.empty())
            return;
        // The file holds one line per index with its key. In this code only its presence is looked
        // at; the real indexes are in SQLite.
        std::string tags;
        for (const IndexDesc& index : indexes)
            tags += (index.tag.empty() ? index.name : index.tag) + "\n";
        // By now the change of structure is committed, so a failed write must not turn it into an
        // error for the caller.
        try {
            sa::win::writeFileAtomically(mdxPath(table), tags);
        } catch (const std::exception&) {
            // Without its file the next open asks about the missing index.
        }
    }

    // Starts no transaction of its own: createTable and deleteTable call it inside theirs, so the
    // table and its catalogue rows go together or not at all. SQLite drops the table's indexes
    // along with it.
    short dropTable(const std::string& name) {
        short result = detail::run(m_db, "DROP TABLE IF EXISTS " + detail::quoted(name));
        if (result != 0)
            return result;
        for (const char* sql : {"DELETE FROM bde_fields WHERE tabla = ?1 COLLATE NOCASE",
                                "DELETE FROM bde_indexes WHERE tabla = ?1 COLLATE NOCASE",
                                "DELETE FROM bde_tables WHERE tabla = ?1 COLLATE NOCASE"}) {
            Statement s(m_db, sql);
            s.bindText(1, name);
            if ((result = resultOf(s.step())) != 0)
                return result;
        }
        return 0;
    }

    // Builds one index and its catalogue row, for createTable, renameTable and addIndex, each of
    // which has a transaction open to undo a half-made one. The description is taken by value
    // because the field numbers of an expression index are worked out again here.
    short makeIndex(const std::string& table, const std::vector<FieldDesc>& fields,
                    IndexDesc index) {
        if (!index.expression.empty()) {
            // An expression index orders by the columns its key names.
            index.fields.clear();
            for (const std::string& name : expressionColumns(index.expression)) {
                // 0 stands for not found, since field numbers start at 1. Names are compared
                // without regard to case.
                int found = 0;
                for (std::size_t i = 0; i < fields.size(); ++i)
                    if (::strcasecmp(fields[i].name.c_str(), name.c_str()) == 0)
                        found = static_cast<int>(i + 1);
                if (found == 0)
                    return kFieldNotFound;
                index.fields.push_back(found);
            }
        }
        std::string columns;
        for (int n : index.fields) {
            // The number is checked before it is used, lowered by one, as an index into `fields`.
            // The 0 that splitNumbers gives for a damaged list is caught here.
            if (n < 1 || n > static_cast<int>(fields.size()))
                return kInvalidParameter;
            std::string column = detail::quoted(fields[static_cast<size_t>(n - 1)].name);
            if (column.empty())
                return kInvalidParameter;
            columns += (columns.empty() ? "" : ", ") + column;
        }
        // An index needs at least one column. Its name may be empty, as for a primary index, but a
        // name that is given must be valid.
        if (columns.empty() || (!index.name.empty() && !validName(index.name)))
            return kInvalidParameter;
        std::string sqlName = detail::quoted(indexSqlName(table, keyOf(index)));
        // A primary index is an ordinary unique index to SQLite; what sets it apart is the
        // primario column of its catalogue row.
        short result = detail::run(
            m_db, std::string("CREATE ") + (index.unique || index.primary ? "UNIQUE " : "") +
                      "INDEX " + sqlName + " ON " + detail::quoted(table) + " (" + columns + ")");
        // kSqlError would blame the caller's SQL, but this text was written here, so it becomes
        // kEngineFailure. Other results pass unchanged, among them kKeyViolation for duplicate
        // rows.
        if (result != 0)
            return result == kSqlError ? kEngineFailure : result;
        Statement s(m_db,
                    "INSERT INTO bde_indexes (tabla, nombre, campos, unico, primario, tag, "
                    "expresion) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        s.bindText(1, table);
        s.bindText(2, index.name);
        // The numbers stored are the ones resolved above. The expression is kept beside them, so
        // renaming the table can work them out afresh.
        s.bindText(3, joinNumbers(index.fields));
        s.bindInt(4, index.unique ? 1 : 0);
        s.bindInt(5, index.primary ? 1 : 0);
        s.bindText(6, index.tag);
        s.bindText(7, index.expression);
        return resultOf(s.step());
    }

    // Must end with a path separator, because file names are appended to it directly.
    std::string m_folder;
    sqlite3* m_db;
    Dialect m_dialect;
};

// The folder's format: 2 keeps texts and memos as text values (an older folder kept
// them as blobs, which a caller's statement cannot compare with its literals). A
// folder of an older format has its texts turned into text values once, bytes
// unchanged, the first time this engine opens it.
constexpr int kFormat = 2;

int formatOf(sqlite3* db) {
    // SQLite keeps this number in the file's header, and it is 0 in a new file. A failed read also
    // gives 0 and so counts as an old format.
    Statement s(db, "PRAGMA user_version");
    return s.ok() && s.step() == SQLITE_ROW ? sqlite3_column_int(s.get(), 0) : 0;
}

void keepTextsAsText(sqlite3* db) {
    // A first look without a lock, so that opening a folder already converted costs no write
    // transaction.
    if (formatOf(db) >= kFormat)
        return;
    Transaction transaction(db);
    // The format is read again under the write lock, because another station may have converted
    // the folder while this one waited.
    if (!transaction.open() || formatOf(db) >= kFormat)
        return;
    Statement columns(
        db,
        "SELECT tabla, nombre FROM bde_fields WHERE tipo IN ('TEXT', 'MEMO') ORDER BY "
        "tabla, posicion");
    // The list is read to its end before the updates start, so the tables are not changed under an
    // open query.
    std::vector<std::pair<std::string, std::string>> found;
    while (columns.ok() && columns.step() == SQLITE_ROW)
        found.push_back({textColumn(columns.get(), 0), textColumn(columns.get(), 1)});
    for (const auto& [table, column] : found) {
        const std::string name = quoted(column);
        if (name.empty() || quoted(table).empty())
            continue;
        // The cast relabels the bytes of a blob as text without converting them. The typeof test
        // leaves rows that hold text or null alone. Returning on a failure rolls the whole
        // conversion back, and since the format number is unchanged, the next open tries again.
        if (run(db, "UPDATE " + quoted(table) + " SET " + name + " = CAST(" + name +
                        " AS TEXT) WHERE typeof(" + name + ") = 'blob'") != 0)
            return;
    }
    // The number is part of the same transaction as the rows, so a folder is never marked as
    // converted with some texts still blobs.
    if (run(db, "PRAGMA user_version = " + std::to_string(kFormat)) == 0)
        transaction.commit();
}

}  // namespace

namespace {

// The engine's own tables; the columns added since a folder was first made are added
// to it when missing. False when the file refuses them.
bool keepSchema(sqlite3* db) {
    // These are the tables in their first shape. IF NOT EXISTS leaves an existing table as it is,
    // so a newer column belongs in the list below, which reaches new and old folders alike.
    const char* schema[] = {
        "CREATE TABLE IF NOT EXISTS bde_fields (tabla TEXT NOT NULL, posicion INTEGER NOT "
        "NULL, nombre TEXT NOT NULL, tipo TEXT NOT NULL, tamano INTEGER NOT NULL)",
        "CREATE TABLE IF NOT EXISTS bde_indexes (tabla TEXT NOT NULL, nombre TEXT NOT NULL, "
        "campos TEXT NOT NULL, unico INTEGER NOT NULL, primario INTEGER NOT NULL)",
        "CREATE TABLE IF NOT EXISTS bde_tables (tabla TEXT NOT NULL, tipo TEXT NOT NULL, nivel "
        "INTEGER NOT NULL)",
    };
    for (const char* sql : schema)
        if (detail::run(db, sql) != 0)
            return false;
    struct Added {
        const char* table;
        const char* column;
        const char* sql;
    };
    // SQLite accepts a NOT NULL column in ALTER TABLE only with a default that is not null. Rows
    // written before the column existed read that default: -1 for decimales, an empty text for the
    // other two.
    for (const Added& a :
         {Added{"bde_fields", "decimales",
                "ALTER TABLE bde_fields ADD COLUMN decimales INTEGER NOT NULL DEFAULT -1"},
          Added{"bde_indexes", "tag",
                "ALTER TABLE bde_indexes ADD COLUMN tag TEXT NOT NULL DEFAULT ''"},
          Added{"bde_indexes", "expresion",
                "ALTER TABLE bde_indexes ADD COLUMN expresion TEXT NOT NULL DEFAULT ''"}}) {
        // Used only to see whether it compiles: the prepare fails when the column does not exist.
        // The statement is never stepped.
        Statement probe(db, std::string("SELECT ") + a.column + " FROM " + a.table + " LIMIT 0");
        if (!probe.ok())
            detail::run(db, a.sql);
    }
    return true;
}

// Whether a file holding tables is an engine file: one without tables is an engine
// file not yet written. kTableCorrupt for a file that is no SQLite file, a damaged
// one, or another program's (tables, but not the engine's own).
short engineFileState(sqlite3* db) {
    // Opening a database does not read it, so this query is the first to look inside. A file that
    // is not SQLite's fails at the prepare, when the schema is loaded.
    Statement s(db, "SELECT name FROM sqlite_schema WHERE type = 'table'");
    if (!s.ok())
        return resultOf(sqlite3_errcode(db)) == kTableCorrupt ? kTableCorrupt : kEngineFailure;
    bool tables = false, ours = false;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        tables = true;
        ours = ours || textColumn(s.get(), 0) == "bde_fields";
    }
    // Damage can also show while the rows are being read, so the end of the loop must be told
    // apart from an error.
    if (rc != SQLITE_DONE)
        return resultOf(rc) == kTableCorrupt ? kTableCorrupt : kEngineFailure;
    // No tables gives 0, a list with bde_fields gives 0 whatever else is in it, and a list without
    // it gives kTableCorrupt.
    return tables && !ours ? kTableCorrupt : 0;
}

// Opens a folder's engine file, made first when make is set; null and the result when
// it cannot be had. A file there that is not an engine file is left as it is.
std::unique_ptr<SqliteConnection> openEngineFile(const std::string& folder, bool make,
                                                 short& result) {
    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use it at
    // the same time. Without the CREATE flag a missing file makes the open fail.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (make ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2((folder + "bde.sqlite").c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when the open fails, and it has to be closed.
        // Until the SqliteConnection at the end takes the handle over, each failing path here
        // closes it itself.
        sqlite3_close(db);
        result = kEngineFailure;
        return nullptr;
    }
    // A statement that meets another station's lock retries for up to 1.5 seconds before it gives
    // SQLITE_BUSY. This is set before the first read below, so that read waits too.
    sqlite3_busy_timeout(db, 1500);
    sqlite3_extended_result_codes(db, 0);
    // Nothing is written into the file before it is known to be the engine's.
    if ((result = engineFileState(db)) != 0) {
        sqlite3_close(db);
        return nullptr;
    }
    // The write-ahead log needs memory shared between the processes using the file, which works
    // only on one machine; on a network folder the rollback journal is used instead. The result is
    // not looked at: if the mode cannot be changed, the file keeps the one it has.
    detail::run(db, onNetwork(folder) ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=WAL");
    detail::run(db, "PRAGMA synchronous=FULL");
    // SQLite's LIKE ignores the case of ASCII letters by default. The setting belongs to the
    // connection and is not kept in the file, so it is made at every open. The engine's own
    // lookups use '=' with NOCASE and are not affected.
    detail::run(db, "PRAGMA case_sensitive_like=ON");
    if (!keepSchema(db)) {
        // The file passed the first test, but damage may show only when it is written, so it is
        // looked at again to give the more exact result.
        result = engineFileState(db) == kTableCorrupt ? kTableCorrupt : kEngineFailure;
        sqlite3_close(db);
        return nullptr;
    }
    // A conversion that does not succeed does not stop the folder from opening; it is tried again
    // at the next open.
    keepTextsAsText(db);
    result = 0;
    return std::make_unique<SqliteConnection>(folder, db);
}

bool engineFileThere(const std::string& folder) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link counts as a file that is there even when it
    // points to nothing.
    return ::lstat((folder + "bde.sqlite").c_str(), &st) == 0;
}

// A folder's database. Its engine file is made only when a table is made in it (or a
// statement that changes something runs): until then the folder answers as one
// without tables, from an empty database in memory, and leaves no file behind a look;
// once another station has made the file, it is opened. A file that is there and
// cannot be opened (damaged, another program's, busy past the wait) is never taken for
// a folder without tables: every operation answers why it cannot, and the next one
// tries the file again.
class FolderConnection : public Connection {
public:
    FolderConnection(std::string folder, std::unique_ptr<SqliteConnection> file)
        : m_folder(std::move(folder)), m_file(std::move(file)) {
        // The empty database gets the engine's own tables, so the catalogue queries work on it and
        // answer that no table exists, without a special case in the methods below.
        if (!m_file) {
            sqlite3* db = nullptr;
            sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
            keepSchema(db);
            m_empty = std::make_unique<SqliteConnection>(m_folder, db);
        }
    }

    const Dialect& dialect() const override {
        return m_file ? m_file->dialect() : m_empty->dialect();
    }
    std::string name(const std::string& identifier) const override {
        return detail::quoted(identifier);
    }
    std::string storedName(const std::string& table) override {
        // A folder that cannot be opened gives an empty name here, the same as an unknown table;
        // state() tells the two apart.
        Connection* c = use();
        return c ? c->storedName(table) : std::string();
    }
    Value stored(FieldType type, const Value& value) const override {
        return storedValue(type, value);
    }
    short run(const std::string& sql, const std::vector<Param>& params,
              const std::vector<FieldType>* types, std::vector<Row>* rows, std::size_t maxRows,
              std::int64_t* changes) override {
        // The statement itself decides whether the file is made, see forStatement. m_result is
        // read only after a null connection, when open() has just set it.
        Connection* c = forStatement(sql);
        return c ? c->run(sql, params, types, rows, maxRows, changes) : m_result;
    }
    short runDescribed(const std::string& sql, const std::vector<Param>& params,
                       std::vector<FieldDesc>& columns, std::vector<Row>& rows) override {
        Connection* c = forStatement(sql);
        return c ? c->runDescribed(sql, params, columns, rows) : m_result;
    }
    short validate(const std::string& sql) override {
        // Checking a statement changes nothing, so it runs where the tables are and does not make
        // the file, even for one that would write.
        Connection* c = use();
        return c ? c->validate(sql) : m_result;
    }
    short tableFields(const std::string& table, std::vector<FieldDesc>& fields) override {
        Connection* c = use();
        return c ? c->tableFields(table, fields) : m_result;
    }
    short tableIndexes(const std::string& table, std::vector<IndexDesc>& indexes) override {
        Connection* c = use();
        return c ? c->tableIndexes(table, indexes) : m_result;
    }
    short tableInfo(const std::string& table, TableInfo& info) override {
        Connection* c = use();
        return c ? c->tableInfo(table, info) : m_result;
    }
    short createTable(const std::string& table, const std::vector<FieldDesc>& fields,
                      const std::vector<IndexDesc>& indexes, const TableOptions& options) override {
        // Together with begin() and a changing statement, this is where the file comes into being.
        // The other structural calls go through use(), and in a folder without a file they find no
        // table.
        Connection* c = made();
        return c ? c->createTable(table, fields, indexes, options) : m_result;
    }
    short deleteTable(const std::string& table) override {
        Connection* c = use();
        return c ? c->deleteTable(table) : m_result;
    }
    short renameTable(const std::string& table, const std::string& newName) override {
        Connection* c = use();
        return c ? c->renameTable(table, newName) : m_result;
    }
    short emptyTable(const std::string& table) override {
        Connection* c = use();
        return c ? c->emptyTable(table) : m_result;
    }
    short addIndex(const std::string& table, const IndexDesc& index) override {
        Connection* c = use();
        return c ? c->addIndex(table, index) : m_result;
    }
    short deleteIndex(const std::string& table, const std::string& index) override {
        Connection* c = use();
        return c ? c->deleteIndex(table, index) : m_result;
    }
    short rebuildIndexes(const std::string& table) override {
        Connection* c = use();
        return c ? c->rebuildIndexes(table) : m_result;
    }
    short addFields(const std::string& table, const std::vector<FieldDesc>& fields,
                    int position) override {
        Connection* c = use();
        return c ? c->addFields(table, fields, position) : m_result;
    }
    short tableType(const std::string& table, std::string& type, int& level) override {
        Connection* c = use();
        return c ? c->tableType(table, type, level) : m_result;
    }
    short holdTable(const std::string& table, bool exclusive, sa::win::UniqueFd& fd) override {
        Connection* c = use();
        return c ? c->holdTable(table, exclusive, fd) : m_result;
    }
    std::string lockFile(const std::string& table) const override {
        return lockFilePath(m_folder, table);
    }
    bool productionIndexMissing(const std::string& table) override {
        Connection* c = use();
        return c && c->productionIndexMissing(table);
    }
    short detachIndexes(const std::string& table) override {
        Connection* c = use();
        return c ? c->detachIndexes(table) : m_result;
    }
    short state() override { return use() ? 0 : m_result; }
    short begin() override {
        // The file is made at once, because the changes that follow must fall inside this
        // transaction. One begun on the empty database would be lost when the file takes its
        // place.
        Connection* c = made();
        return c ? c->begin() : m_result;
    }
    // Without a file no transaction can have been begun, so there is nothing to commit.
    short commit() override { return m_file ? m_file->commit() : kInvalidParameter; }
    void rollback() override {
        if (m_file)
            m_file->rollback();
    }
    bool ddlInTransaction() override { return true; }

private:
    // The engine file, when it is there (made meanwhile by another station, too), else
    // the empty database; null when the file is there and cannot be opened (m_result
    // says why).
    Connection* use() {
        // The disk is looked at on each call only while no file is open; once open, the connection
        // is kept for good.
        if (!m_file && engineFileThere(m_folder)) {
            open(false);
            if (!m_file)
                return nullptr;
        }
        return m_file ? static_cast<Connection*>(m_file.get()) : m_empty.get();
    }
    Connection* made() {
        if (!m_file)
            open(true);
        return m_file.get();
    }
    void open(bool make) {
        // Sets m_result in either case: 0 with a connection, or the reason without one. The empty
        // database is dropped only on success, so after a failure there is still one to answer
        // from if the file disappears again.
        m_file = openEngineFile(m_folder, make, m_result);
        if (m_file)
            m_empty.reset();
        else if (m_result == kLockConflict)
            m_result = kEngineFailure;
    }
    // A statement that changes nothing runs where the folder's tables are; one that
    // changes something makes the engine file first.
    Connection* forStatement(const std::string& sql) {
        Connection* c = use();
        // With the file open there is nothing to decide, and with one that cannot be opened there
        // is nowhere to run.
        if (c == nullptr || m_file)
            return c;
        // Compiled against the empty database without being run, just to learn whether it writes.
        // A CREATE TABLE compiles and is not read-only, so the file is made. An INSERT into a
        // table the folder does not have fails to compile, so it runs on the empty database, fails
        // there with kSqlError and leaves no file.
        Statement s(m_empty->handle(), sql);
        if (s.ok() && !sqlite3_stmt_readonly(s.get()))
            return made();
        return c;
    }

    std::string m_folder;
    // One of these two is set at any time: the constructor makes the empty database when it gets
    // no file, and open() drops it when the file takes over. dialect() and use() rely on this when
    // they take m_empty without a test.
    std::unique_ptr<SqliteConnection> m_file;
    std::unique_ptr<SqliteConnection> m_empty;
    short m_result = kEngineFailure;
};

}  // namespace

std::unique_ptr<Connection> openFolder(const std::string& folder, short& result) {
    std::unique_ptr<SqliteConnection> file;
    // A null return means that the file is there but could not be opened, with the reason in
    // `result`. A folder without the file is no failure: it gives a connection that starts on the
    // empty database.
    if (engineFileThere(folder)) {
        file = openEngineFile(folder, false, result);
        if (!file)
            return nullptr;
    }
    result = 0;
    return std::make_unique<FolderConnection>(folder, std::move(file));
}

}  // namespace sa::bde::detail
