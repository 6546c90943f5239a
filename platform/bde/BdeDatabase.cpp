#include <sys/stat.h>
#include <sys/statfs.h>

#include <cctype>
#include <cstring>
#include <ctime>

#include <strings.h>

#include "bde/BdeInternal.h"

namespace sa::bde {

using detail::quoted;
using detail::run;
using detail::Statement;

namespace {

// Network file systems on which SQLite's write-ahead log cannot work.
bool onNetwork(const std::string& folder) {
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
    }
    return "TEXT";
}

FieldType typeOf(const std::string& name) {
    for (FieldType t : {FieldType::Text, FieldType::Int16, FieldType::Int32, FieldType::Float,
                        FieldType::Date, FieldType::Timestamp, FieldType::Memo})
        if (name == typeName(t))
            return t;
    return FieldType::Text;
}

// The blank value a new column holds in every row.
const char* blankLiteral(FieldType type) {
    switch (type) {
        case FieldType::Int16:
        case FieldType::Int32:
        case FieldType::Float:
            return "0";
        case FieldType::Date:
        case FieldType::Timestamp:
            return "''";
        default:
            return "x''";
    }
}

// The table's name as stored (its own case), or empty when there is none.
std::string storedName(Database* database, const std::string& table) {
    Statement s(database->db,
                "SELECT DISTINCT tabla FROM bde_fields WHERE tabla = ?1 COLLATE NOCASE");
    if (!s.ok())
        return std::string();
    s.bindText(1, table);
    if (s.step() != SQLITE_ROW)
        return std::string();
    return reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
}

std::string fieldList(const std::vector<FieldDesc>& fields, const std::vector<int>& numbers) {
    std::string list;
    for (int n : numbers) {
        if (n < 1 || n > static_cast<int>(fields.size()))
            return std::string();
        std::string name = quoted(fields[static_cast<size_t>(n - 1)].name);
        if (name.empty())
            return std::string();
        list += (list.empty() ? "" : ", ") + name;
    }
    return list;
}

std::string joinNumbers(const std::vector<int>& numbers) {
    std::string text;
    for (int n : numbers)
        text += (text.empty() ? "" : ",") + std::to_string(n);
    return text;
}

std::vector<int> splitNumbers(const std::string& text) {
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

short makeIndex(Database* database, const std::string& table, const std::vector<FieldDesc>& fields,
                const IndexDesc& index) {
    std::string columns = fieldList(fields, index.fields);
    if (columns.empty() || (!index.name.empty() && !detail::validName(index.name)))
        return kInvalidParameter;
    std::string sqlName = quoted(detail::indexSqlName(table, index.name));
    short result = run(database->db,
                       std::string("CREATE ") + (index.unique || index.primary ? "UNIQUE " : "") +
                           "INDEX " + sqlName + " ON " + quoted(table) + " (" + columns + ")");
    if (result != 0)
        return result;
    Statement s(database->db,
                "INSERT INTO bde_indexes (tabla, nombre, campos, unico, primario) "
                "VALUES (?1, ?2, ?3, ?4, ?5)");
    s.bindText(1, table);
    s.bindText(2, index.name);
    s.bindText(3, joinNumbers(index.fields));
    s.bindInt(4, index.unique ? 1 : 0);
    s.bindInt(5, index.primary ? 1 : 0);
    return detail::resultOf(s.step());
}

short dropTable(Database* database, const std::string& name);

// A scoped transaction: rolled back unless committed.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : m_db(db), m_open(run(db, "BEGIN IMMEDIATE") == 0) {}
    ~Transaction() {
        if (m_open)
            run(m_db, "ROLLBACK");
    }
    bool open() const { return m_open; }
    short commit() {
        m_open = false;
        return run(m_db, "COMMIT");
    }

private:
    sqlite3* m_db;
    bool m_open;
};

}  // namespace

short openDatabase(const std::string& name, Database** database) {
    if (database == nullptr)
        return kInvalidParameter;
    *database = nullptr;
    struct stat st {};
    if (name.empty() || ::stat(name.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return kDriverNotSupported;
    std::string folder = name;
    if (folder.back() != '/')
        folder += '/';
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2((folder + "bde.sqlite").c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return kEngineFailure;
    }
    sqlite3_busy_timeout(db, 1500);
    sqlite3_extended_result_codes(db, 0);
    run(db, onNetwork(folder) ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=WAL");
    run(db, "PRAGMA synchronous=FULL");
    run(db, "PRAGMA case_sensitive_like=ON");
    if (run(db,
            "CREATE TABLE IF NOT EXISTS bde_fields (tabla TEXT NOT NULL, posicion INTEGER NOT "
            "NULL, nombre TEXT NOT NULL, tipo TEXT NOT NULL, tamano INTEGER NOT NULL)") != 0 ||
        run(db,
            "CREATE TABLE IF NOT EXISTS bde_indexes (tabla TEXT NOT NULL, nombre TEXT NOT NULL, "
            "campos TEXT NOT NULL, unico INTEGER NOT NULL, primario INTEGER NOT NULL)") != 0) {
        sqlite3_close(db);
        return kEngineFailure;
    }
    *database = new Database{folder, db};
    return 0;
}

void closeDatabase(Database* database) {
    if (database == nullptr)
        return;
    sqlite3_close_v2(database->db);
    delete database;
}

const std::string& databaseFolder(const Database* database) {
    static const std::string none;
    return database ? database->folder : none;
}

short executeStatement(Database* database, const std::string& statement) {
    if (database == nullptr)
        return kDriverNotSupported;
    Statement s(database->db, statement);
    if (!s.ok())
        return kSqlError;
    int rc = s.step();
    while (rc == SQLITE_ROW)
        rc = s.step();
    return detail::resultOf(rc);
}

short validateStatement(Database* database, const std::string& statement) {
    if (database == nullptr)
        return kDriverNotSupported;
    Statement s(database->db, statement);
    return s.ok() ? 0 : kSqlError;
}

short openTable(const std::string& folder, const std::string& table) {
    Database* database = nullptr;
    short result = openDatabase(folder, &database);
    if (result != 0)
        return result;
    std::unique_ptr<Cursor> cursor;
    result = Cursor::open(database, table, true, cursor);
    cursor.reset();
    closeDatabase(database);
    return result;
}

short tableInfo(Database* database, const std::string& table, TableInfo& info) {
    info = TableInfo{};
    if (database == nullptr)
        return kDriverNotSupported;
    std::string name = storedName(database, table);
    if (name.empty())
        return kTableNotFound;
    // The folder's database file changes with every table of it: its time (or its
    // log's, when later) is the table's.
    struct stat st {};
    std::time_t changed = 0;
    for (const char* suffix : {"bde.sqlite", "bde.sqlite-wal"})
        if (::stat((database->folder + suffix).c_str(), &st) == 0 && st.st_mtime > changed)
            changed = st.st_mtime;
    std::tm local{};
    if (changed != 0 && ::localtime_r(&changed, &local) != nullptr) {
        info.date = encodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        info.milliseconds = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000;
    }
    Statement s(database->db,
                "SELECT SUM(pgsize) FROM dbstat WHERE name IN (SELECT name FROM sqlite_schema "
                "WHERE tbl_name = ?1)");
    if (s.ok()) {
        s.bindText(1, name);
        if (s.step() == SQLITE_ROW)
            info.size = sqlite3_column_int64(s.get(), 0);
    }
    return 0;
}

short tableExists(Database* database, const std::string& table) {
    if (database == nullptr)
        return kDriverNotSupported;
    return storedName(database, table).empty() ? kTableNotFound : 0;
}

short createTable(Database* database, const std::string& table,
                  const std::vector<FieldDesc>& fields, const std::vector<IndexDesc>& indexes) {
    if (database == nullptr)
        return kDriverNotSupported;
    if (!detail::validName(table) || fields.empty())
        return kInvalidParameter;
    std::string columns;
    for (const FieldDesc& f : fields) {
        std::string name = quoted(f.name);
        if (name.empty())
            return kInvalidParameter;
        columns += (columns.empty() ? "" : ", ") + name;
    }
    // A table that a cursor has open, here or on another station, is not replaced.
    sa::win::UniqueFd alone;
    short taken = detail::takeTableAlone(database->folder, table, alone);
    if (taken != 0)
        return taken;
    Transaction transaction(database->db);
    if (!transaction.open())
        return kLockConflict;
    std::string old = storedName(database, table);
    if (!old.empty() && dropTable(database, old) != 0)
        return kEngineFailure;
    short result = run(database->db, "CREATE TABLE " + quoted(table) + " (" + columns + ")");
    if (result != 0)
        return result;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        Statement s(database->db,
                    "INSERT INTO bde_fields (tabla, posicion, nombre, tipo, tamano) "
                    "VALUES (?1, ?2, ?3, ?4, ?5)");
        s.bindText(1, table);
        s.bindInt(2, static_cast<std::int64_t>(i + 1));
        s.bindText(3, fields[i].name);
        s.bindText(4, typeName(fields[i].type));
        s.bindInt(5, fields[i].size);
        if ((result = detail::resultOf(s.step())) != 0)
            return result;
    }
    for (const IndexDesc& index : indexes)
        if ((result = makeIndex(database, table, fields, index)) != 0)
            return result;
    return transaction.commit();
}

short deleteTable(Database* database, const std::string& table) {
    if (database == nullptr)
        return kDriverNotSupported;
    std::string name = storedName(database, table);
    if (name.empty())
        return kTableNotFound;
    sa::win::UniqueFd alone;
    short taken = detail::takeTableAlone(database->folder, name, alone);
    if (taken != 0)
        return taken;
    return dropTable(database, name);
}

namespace {

short dropTable(Database* database, const std::string& name) {
    short result = run(database->db, "DROP TABLE IF EXISTS " + quoted(name));
    if (result != 0)
        return result;
    for (const char* sql : {"DELETE FROM bde_fields WHERE tabla = ?1 COLLATE NOCASE",
                            "DELETE FROM bde_indexes WHERE tabla = ?1 COLLATE NOCASE"}) {
        Statement s(database->db, sql);
        s.bindText(1, name);
        if ((result = detail::resultOf(s.step())) != 0)
            return result;
    }
    return 0;
}

}  // namespace

short renameTable(Database* database, const std::string& table, const std::string& newName) {
    if (database == nullptr)
        return kDriverNotSupported;
    std::string name = storedName(database, table);
    if (name.empty())
        return kTableNotFound;
    if (!detail::validName(newName))
        return kInvalidParameter;
    if (tableExists(database, newName) == 0)
        return kKeyViolation;
    sa::win::UniqueFd alone, aloneNew;
    short taken = detail::takeTableAlone(database->folder, name, alone);
    if (taken == 0)
        taken = detail::takeTableAlone(database->folder, newName, aloneNew);
    if (taken != 0)
        return taken;
    std::vector<FieldDesc> fields;
    std::vector<IndexDesc> indexes;
    tableFields(database, name, fields);
    tableIndexes(database, name, indexes);
    Transaction transaction(database->db);
    if (!transaction.open())
        return kLockConflict;
    for (const IndexDesc& index : indexes)
        run(database->db, "DROP INDEX IF EXISTS " + quoted(detail::indexSqlName(name, index.name)));
    short result =
        run(database->db, "ALTER TABLE " + quoted(name) + " RENAME TO " + quoted(newName));
    if (result != 0)
        return result;
    for (const char* sql : {"UPDATE bde_fields SET tabla = ?2 WHERE tabla = ?1 COLLATE NOCASE",
                            "DELETE FROM bde_indexes WHERE tabla = ?1 COLLATE NOCASE"}) {
        Statement s(database->db, sql);
        s.bindText(1, name);
        s.bindText(2, newName);
        if ((result = detail::resultOf(s.step())) != 0)
            return result;
    }
    for (const IndexDesc& index : indexes)
        if ((result = makeIndex(database, newName, fields, index)) != 0)
            return result;
    return transaction.commit();
}

short emptyTable(Database* database, const std::string& table) {
    if (database == nullptr)
        return kDriverNotSupported;
    std::string name = storedName(database, table);
    if (name.empty())
        return kTableNotFound;
    // Another station reading the table would keep seeing rows that are gone.
    sa::win::UniqueFd alone;
    short taken = detail::takeTableAlone(database->folder, name, alone);
    if (taken != 0)
        return taken;
    return run(database->db, "DELETE FROM " + quoted(name));
}

short addIndex(Database* database, const std::string& table, const IndexDesc& index) {
    if (database == nullptr)
        return kDriverNotSupported;
    std::string name = storedName(database, table);
    if (name.empty())
        return kTableNotFound;
    std::vector<FieldDesc> fields;
    std::vector<IndexDesc> indexes;
    tableFields(database, name, fields);
    tableIndexes(database, name, indexes);
    for (const IndexDesc& existing : indexes)
        if (::strcasecmp(existing.name.c_str(), index.name.c_str()) == 0)
            return kIndexExists;
    Transaction transaction(database->db);
    if (!transaction.open())
        return kLockConflict;
    short result = makeIndex(database, name, fields, index);
    if (result != 0)
        return result;
    return transaction.commit();
}

short deleteIndex(Database* database, const std::string& table, const std::string& index) {
    if (database == nullptr)
        return kDriverNotSupported;
    std::string name = storedName(database, table);
    if (name.empty())
        return kTableNotFound;
    short result =
        run(database->db, "DROP INDEX IF EXISTS " + quoted(detail::indexSqlName(name, index)));
    if (result != 0)
        return result;
    Statement s(database->db,
                "DELETE FROM bde_indexes WHERE tabla = ?1 COLLATE NOCASE AND nombre = ?2 "
                "COLLATE NOCASE");
    s.bindText(1, name);
    s.bindText(2, index);
    return detail::resultOf(s.step());
}

short rebuildIndexes(Database* database, const std::string& table) {
    if (database == nullptr)
        return kDriverNotSupported;
    std::string name = storedName(database, table);
    if (name.empty())
        return kTableNotFound;
    return run(database->db, "REINDEX " + quoted(name));
}

short addFields(Database* database, const std::string& table, const std::vector<FieldDesc>& fields,
                int position) {
    if (database == nullptr)
        return kDriverNotSupported;
    std::string name = storedName(database, table);
    if (name.empty())
        return kTableNotFound;
    std::vector<FieldDesc> existing;
    tableFields(database, name, existing);
    sa::win::UniqueFd alone;
    short taken = detail::takeTableAlone(database->folder, name, alone);
    if (taken != 0)
        return taken;
    Transaction transaction(database->db);
    if (!transaction.open())
        return kLockConflict;
    const int count = static_cast<int>(existing.size());
    if (position < 1 || position > count)
        position = count + 1;
    const int added = static_cast<int>(fields.size());
    if (position <= count) {
        // The columns from `position` on move right; the indexes keep their columns.
        Statement shift(database->db,
                        "UPDATE bde_fields SET posicion = posicion + ?2 WHERE tabla = ?1 COLLATE "
                        "NOCASE AND posicion >= ?3");
        shift.bindText(1, name);
        shift.bindInt(2, added);
        shift.bindInt(3, position);
        short result = detail::resultOf(shift.step());
        if (result != 0)
            return result;
        std::vector<IndexDesc> indexes;
        tableIndexes(database, name, indexes);
        for (const IndexDesc& index : indexes) {
            std::vector<int> numbers = index.fields;
            for (int& n : numbers)
                if (n >= position)
                    n += added;
            Statement renumber(database->db,
                               "UPDATE bde_indexes SET campos = ?3 WHERE tabla = ?1 COLLATE NOCASE "
                               "AND nombre = ?2");
            renumber.bindText(1, name);
            renumber.bindText(2, index.name);
            renumber.bindText(3, joinNumbers(numbers));
            if ((result = detail::resultOf(renumber.step())) != 0)
                return result;
        }
    }
    --position;
    for (const FieldDesc& f : fields) {
        std::string column = quoted(f.name);
        if (column.empty())
            return kInvalidParameter;
        short result = run(database->db, "ALTER TABLE " + quoted(name) + " ADD COLUMN " + column +
                                             " DEFAULT " + blankLiteral(f.type));
        if (result != 0)
            return result;
        Statement s(database->db,
                    "INSERT INTO bde_fields (tabla, posicion, nombre, tipo, tamano) "
                    "VALUES (?1, ?2, ?3, ?4, ?5)");
        s.bindText(1, name);
        s.bindInt(2, ++position);
        s.bindText(3, f.name);
        s.bindText(4, typeName(f.type));
        s.bindInt(5, f.size);
        if ((result = detail::resultOf(s.step())) != 0)
            return result;
    }
    return transaction.commit();
}

short tableFields(Database* database, const std::string& table, std::vector<FieldDesc>& fields) {
    fields.clear();
    if (database == nullptr)
        return kDriverNotSupported;
    Statement s(database->db,
                "SELECT nombre, tipo, tamano FROM bde_fields WHERE tabla = ?1 COLLATE NOCASE "
                "ORDER BY posicion");
    if (!s.ok())
        return kEngineFailure;
    s.bindText(1, table);
    while (s.step() == SQLITE_ROW)
        fields.push_back({reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)),
                          typeOf(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1))),
                          sqlite3_column_int(s.get(), 2)});
    return fields.empty() ? kTableNotFound : 0;
}

short tableIndexes(Database* database, const std::string& table, std::vector<IndexDesc>& indexes) {
    indexes.clear();
    if (database == nullptr)
        return kDriverNotSupported;
    Statement s(database->db,
                "SELECT nombre, campos, unico, primario FROM bde_indexes WHERE tabla = ?1 "
                "COLLATE NOCASE ORDER BY rowid");
    if (!s.ok())
        return kEngineFailure;
    s.bindText(1, table);
    while (s.step() == SQLITE_ROW)
        indexes.push_back(
            {reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)),
             splitNumbers(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1))),
             sqlite3_column_int(s.get(), 2) != 0, sqlite3_column_int(s.get(), 3) != 0});
    return 0;
}

}  // namespace sa::bde
