#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <strings.h>

#include "bde/BdeInternal.h"

namespace sa::bde {

using detail::quoted;
using detail::Statement;

namespace {

bool setLock(int fd, std::int64_t offset, short type, bool& conflict) {
    return detail::setByteLock(fd, offset, type, conflict);
}

std::string placeholders(int first, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? ", ?" : "?") + std::to_string(first + i);
    return text;
}

}  // namespace

namespace detail {

bool setByteLock(int fd, std::int64_t offset, short type, bool& conflict) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = 1;
    conflict = false;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno == EINTR)
            continue;
        conflict = errno == EAGAIN || errno == EACCES;
        return false;
    }
}

short takeTableAlone(const std::string& folder, const std::string& table, sa::win::UniqueFd& fd) {
    fd.reset(::open(lockFilePath(folder, table).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                    0666));
    if (!fd)
        return kEngineFailure;
    bool conflict = false;
    if (!setByteLock(fd.get(), 0, F_WRLCK, conflict))
        return conflict ? kTableInUse : kEngineFailure;
    return 0;
}

}  // namespace detail

Cursor::~Cursor() {
    unlockAll();
}

short Cursor::open(Database* database, const std::string& table, bool readOnly,
                   std::unique_ptr<Cursor>& out, bool exclusive) {
    out.reset();
    if (database == nullptr)
        return kDriverNotSupported;
    std::unique_ptr<Cursor> cursor(new Cursor());
    cursor->m_database = database;
    cursor->m_readOnly = readOnly;
    short result = tableFields(database, table, cursor->m_fields);
    if (result != 0)
        return result;
    tableIndexes(database, table, cursor->m_indexes);
    // The stored spelling of the name.
    Statement s(database->db,
                "SELECT tabla FROM bde_fields WHERE tabla = ?1 COLLATE NOCASE LIMIT 1");
    s.bindText(1, table);
    if (s.step() != SQLITE_ROW)
        return kTableNotFound;
    cursor->m_table = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
    cursor->m_lockFd.reset(::open(detail::lockFilePath(database->folder, table).c_str(),
                                  O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!cursor->m_lockFd)
        return kEngineFailure;
    bool conflict = false;
    if (!setLock(cursor->m_lockFd.get(), 0, exclusive ? F_WRLCK : F_RDLCK, conflict))
        return conflict ? kTableInUse : kEngineFailure;
    cursor->clearRecord();
    out = std::move(cursor);
    return 0;
}

short Cursor::openQuery(Database* database, const std::string& table,
                        const std::vector<Condition>& conditions,
                        const std::vector<std::string>& order, std::unique_ptr<Cursor>& out) {
    std::unique_ptr<Cursor> cursor;
    short result = open(database, table, true, cursor);
    if (result != 0)
        return result;
    auto column = [&](const std::string& name) {
        for (std::size_t i = 0; i < cursor->m_fields.size(); ++i)
            if (::strcasecmp(cursor->m_fields[i].name.c_str(), name.c_str()) == 0)
                return static_cast<int>(i + 1);
        return 0;
    };
    std::string where;
    for (const Condition& c : conditions) {
        int n = column(c.field);
        if (n == 0)
            return kFieldNotFound;
        const char* op = "=";
        switch (c.op) {
            case Operator::Less:
                op = "<";
                break;
            case Operator::Greater:
                op = ">";
                break;
            case Operator::LessEqual:
                op = "<=";
                break;
            case Operator::GreaterEqual:
                op = ">=";
                break;
            case Operator::Like:
                op = "LIKE";
                break;
            default:
                break;
        }
        std::string column = quoted(cursor->m_fields[static_cast<size_t>(n - 1)].name);
        std::string test;
        if (c.op == Operator::In) {
            if (c.values.empty())
                return kInvalidParameter;
            std::string marks;
            for (const Value& v : c.values) {
                cursor->m_whereValues.push_back(cursor->stored(n, v));
                marks +=
                    (marks.empty() ? "?" : ", ?") + std::to_string(cursor->m_whereValues.size());
            }
            test = column + " IN (" + marks + ")";
        } else {
            cursor->m_whereValues.push_back(cursor->stored(n, c.value));
            std::string mark = "?" + std::to_string(cursor->m_whereValues.size());
            // LIKE compares texts: the stored bytes and the pattern are read as text.
            test = c.op == Operator::Like
                       ? "CAST(" + column + " AS TEXT) LIKE CAST(" + mark + " AS TEXT)"
                       : column + " " + op + " " + mark;
        }
        where += where.empty() ? "(" + test + ")"
                               : std::string(c.orWithPrevious ? " OR (" : " AND (") + test + ")";
    }
    cursor->m_where = where.empty() ? std::string() : "(" + where + ")";
    cursor->m_activeFields.clear();
    for (const std::string& name : order) {
        int n = column(name);
        if (n == 0)
            return kFieldNotFound;
        cursor->m_activeFields.push_back(n);
    }
    cursor->m_query = true;
    out = std::move(cursor);
    return 0;
}

short Cursor::switchToIndex(const std::string& name, bool keepCurrent) {
    const IndexDesc* found = nullptr;
    for (const IndexDesc& index : m_indexes)
        if (::strcasecmp(index.name.c_str(), name.c_str()) == 0 || (name.empty() && index.primary))
            found = &index;
    if (found == nullptr)
        return kNoSuchIndex;
    m_activeFields = found->fields;
    if (keepCurrent && m_onRow)
        return reread();
    setToBegin();
    return 0;
}

void Cursor::setToBegin() {
    m_place = Place::Begin;
    m_onRow = false;
}

void Cursor::setToEnd() {
    m_place = Place::End;
    m_onRow = false;
}

std::string Cursor::keyColumns(int count) const {
    std::string list;
    for (int i = 0; i < count && i < static_cast<int>(m_activeFields.size()); ++i)
        list +=
            (list.empty() ? "" : ", ") +
            quoted(m_fields[static_cast<size_t>(m_activeFields[static_cast<size_t>(i)] - 1)].name);
    return list;
}

std::string Cursor::orderClause(bool forward) const {
    const char* dir = forward ? " ASC" : " DESC";
    std::string list;
    for (std::size_t i = 0; i < m_activeFields.size(); ++i)
        list += quoted(m_fields[static_cast<size_t>(m_activeFields[i] - 1)].name) + dir + ", ";
    return " ORDER BY " + list + "rowid" + dir;
}

std::vector<Value> Cursor::keyOf(const std::vector<Value>& record) const {
    std::vector<Value> key;
    for (int n : m_activeFields)
        key.push_back(record[static_cast<size_t>(n - 1)]);
    return key;
}

Value Cursor::stored(int column, const Value& value) const {
    return detail::toStored(m_fields[static_cast<size_t>(column - 1)].type, value);
}

short Cursor::seekStatement(bool forward, std::string& sql, std::vector<Value>& values) const {
    std::string columns;
    for (const FieldDesc& f : m_fields)
        columns += ", " + quoted(f.name);
    sql = "SELECT rowid" + columns + " FROM " + quoted(m_table);
    std::vector<std::string> tests;
    if (!m_where.empty()) {
        tests.push_back(m_where);
        values = m_whereValues;
    }
    const int keys = static_cast<int>(m_activeFields.size());
    if (m_place == Place::Row) {
        std::vector<Value> position = m_positionKey;
        position.push_back(m_rowid);
        std::string left = "(" + keyColumns(keys) + (keys ? ", " : "") + "rowid)";
        tests.push_back(
            left + (forward ? " > (" : " < (") +
            placeholders(static_cast<int>(values.size()) + 1, static_cast<int>(position.size())) +
            ")");
        values.insert(values.end(), position.begin(), position.end());
    } else if (m_place == Place::Boundary) {
        const int count = static_cast<int>(m_positionKey.size());
        const char* op = forward ? (m_boundaryEqualAfter ? " >= (" : " > (")
                                 : (m_boundaryEqualAfter ? " < (" : " <= (");
        tests.push_back("(" + keyColumns(count) + ")" + op +
                        placeholders(static_cast<int>(values.size()) + 1, count) + ")");
        values.insert(values.end(), m_positionKey.begin(), m_positionKey.end());
    } else if ((m_place == Place::End && forward) || (m_place == Place::Begin && !forward)) {
        return forward ? kEndOfTable : kBeginOfTable;
    }
    for (std::size_t i = 0; i < tests.size(); ++i)
        sql += (i == 0 ? " WHERE " : " AND ") + tests[i];
    sql += orderClause(forward) + " LIMIT 1";
    return 0;
}

short Cursor::readRow(void* statement) {
    auto* stmt = static_cast<sqlite3_stmt*>(statement);
    m_rowid = sqlite3_column_int64(stmt, 0);
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_record[i] = detail::fromColumn(m_fields[i].type, stmt, static_cast<int>(i + 1));
    // The position keeps the stored forms, which is what comparisons bind.
    m_positionKey.clear();
    for (int n : m_activeFields)
        m_positionKey.push_back(stored(n, m_record[static_cast<size_t>(n - 1)]));
    m_place = Place::Row;
    m_onRow = true;
    return 0;
}

short Cursor::step(bool forward, bool, int, bool) {
    std::string sql;
    std::vector<Value> values;
    short result = seekStatement(forward, sql, values);
    if (result != 0) {
        forward ? setToEnd() : setToBegin();
        return result;
    }
    Statement s(m_database->db, sql);
    if (!s.ok())
        return kEngineFailure;
    s.bind(values);
    int rc = s.step();
    if (rc == SQLITE_ROW)
        return readRow(s.get());
    if (rc != SQLITE_DONE)
        return detail::resultOf(rc);
    forward ? setToEnd() : setToBegin();
    return forward ? kEndOfTable : kBeginOfTable;
}

short Cursor::next() {
    return step(true, false, 0, false);
}

short Cursor::prior() {
    return step(false, false, 0, false);
}

short Cursor::reread() {
    if (m_place != Place::Row)
        return kRecordNotFound;
    std::string columns;
    for (const FieldDesc& f : m_fields)
        columns += ", " + quoted(f.name);
    Statement s(m_database->db,
                "SELECT rowid" + columns + " FROM " + quoted(m_table) + " WHERE rowid = ?1");
    s.bindInt(1, m_rowid);
    int rc = s.step();
    if (rc == SQLITE_ROW)
        return readRow(s.get());
    m_onRow = false;
    return rc == SQLITE_DONE ? kRecordNotFound : detail::resultOf(rc);
}

short Cursor::findKey(int count) {
    if (count < 1 || count > static_cast<int>(m_activeFields.size()))
        return kInvalidParameter;
    std::vector<Value> key = keyOf(m_record);
    key.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        key[static_cast<size_t>(i)] =
            stored(m_activeFields[static_cast<size_t>(i)], key[static_cast<size_t>(i)]);
    std::string columns;
    for (const FieldDesc& f : m_fields)
        columns += ", " + quoted(f.name);
    std::string sql = "SELECT rowid" + columns + " FROM " + quoted(m_table) + " WHERE ";
    std::vector<Value> values;
    if (!m_where.empty()) {
        sql += m_where + " AND ";
        values = m_whereValues;
    }
    sql += "(" + keyColumns(count) + ") = (" +
           placeholders(static_cast<int>(values.size()) + 1, count) + ")" + orderClause(true) +
           " LIMIT 1";
    values.insert(values.end(), key.begin(), key.end());
    Statement s(m_database->db, sql);
    if (!s.ok())
        return kEngineFailure;
    s.bind(values);
    int rc = s.step();
    if (rc == SQLITE_ROW)
        return readRow(s.get());
    return rc == SQLITE_DONE ? kRecordNotFound : detail::resultOf(rc);
}

short Cursor::setToKey(int count, bool orEqual) {
    if (count < 1 || count > static_cast<int>(m_activeFields.size()))
        return kInvalidParameter;
    m_positionKey.clear();
    for (int i = 0; i < count; ++i) {
        int n = m_activeFields[static_cast<size_t>(i)];
        m_positionKey.push_back(stored(n, m_record[static_cast<size_t>(n - 1)]));
    }
    m_place = Place::Boundary;
    m_boundaryEqualAfter = orEqual;
    m_onRow = false;
    return 0;
}

short Cursor::setToKeyFromEnd(int count, bool orEqual) {
    short result = setToKey(count, !orEqual);
    return result;
}

void Cursor::clearRecord() {
    m_record.assign(m_fields.size(), Value{});
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        switch (m_fields[i].type) {
            case FieldType::Text:
            case FieldType::Memo:
                m_record[i] = std::string();
                break;
            case FieldType::Int16:
            case FieldType::Int32:
                m_record[i] = std::int64_t{0};
                break;
            case FieldType::Float:
                m_record[i] = 0.0;
                break;
            default:
                break;
        }
}

short Cursor::getField(int column, Value& value) const {
    if (column < 1 || column > static_cast<int>(m_fields.size()))
        return kFieldNotFound;
    value = m_record[static_cast<size_t>(column - 1)];
    return 0;
}

short Cursor::putField(int column, const Value& value) {
    if (column < 1 || column > static_cast<int>(m_fields.size()))
        return kFieldNotFound;
    const FieldType type = m_fields[static_cast<size_t>(column - 1)].type;
    Value& slot = m_record[static_cast<size_t>(column - 1)];
    if (type == FieldType::Date || type == FieldType::Timestamp)
        if (const auto* stamp = std::get_if<Timestamp>(&value))
            slot = *stamp;
        else
            slot = std::monostate{};
    else
        slot = detail::toStored(type, value);
    return 0;
}

short Cursor::insert() {
    if (m_readOnly || m_query)
        return kInvalidParameter;
    std::string columns, marks;
    std::vector<Value> values;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        columns += (i ? ", " : "") + quoted(m_fields[i].name);
        values.push_back(stored(static_cast<int>(i + 1), m_record[i]));
    }
    Statement s(m_database->db, "INSERT INTO " + quoted(m_table) + " (" + columns + ") VALUES (" +
                                    placeholders(1, static_cast<int>(values.size())) + ")");
    if (!s.ok())
        return kEngineFailure;
    s.bind(values);
    short result = detail::resultOf(s.step());
    if (result != 0)
        return result;
    m_rowid = sqlite3_last_insert_rowid(m_database->db);
    m_positionKey.clear();
    for (int n : m_activeFields)
        m_positionKey.push_back(stored(n, m_record[static_cast<size_t>(n - 1)]));
    m_place = Place::Row;
    m_onRow = true;
    return 0;
}

bool Cursor::lockHeld(std::int64_t rowid) const {
    for (std::int64_t held : m_locks)
        if (held == rowid)
            return true;
    return false;
}

short Cursor::testLock(std::int64_t rowid) {
    // A row that another cursor holds cannot be changed: the write takes the row's
    // lock for its own length when this cursor does not hold it already.
    if (lockHeld(rowid))
        return 0;
    bool conflict = false;
    if (!setLock(m_lockFd.get(), rowid, F_WRLCK, conflict))
        return conflict ? kLockConflict : kEngineFailure;
    setLock(m_lockFd.get(), rowid, F_UNLCK, conflict);
    return 0;
}

short Cursor::modify() {
    if (m_readOnly || m_query)
        return kInvalidParameter;
    if (!m_onRow)
        return kRecordNotFound;
    short result = testLock(m_rowid);
    if (result != 0)
        return result;
    std::string sets;
    std::vector<Value> values;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        sets += (i ? ", " : "") + quoted(m_fields[i].name) + " = ?" + std::to_string(i + 1);
        values.push_back(stored(static_cast<int>(i + 1), m_record[i]));
    }
    values.push_back(m_rowid);
    Statement s(m_database->db, "UPDATE " + quoted(m_table) + " SET " + sets + " WHERE rowid = ?" +
                                    std::to_string(values.size()));
    if (!s.ok())
        return kEngineFailure;
    s.bind(values);
    result = detail::resultOf(s.step());
    if (result != 0)
        return result;
    if (sqlite3_changes(m_database->db) == 0) {
        m_onRow = false;
        return kRecordNotFound;
    }
    m_positionKey.clear();
    for (int n : m_activeFields)
        m_positionKey.push_back(stored(n, m_record[static_cast<size_t>(n - 1)]));
    return 0;
}

short Cursor::remove() {
    if (m_readOnly || m_query)
        return kInvalidParameter;
    if (!m_onRow)
        return kRecordNotFound;
    short result = testLock(m_rowid);
    if (result != 0)
        return result;
    Statement s(m_database->db, "DELETE FROM " + quoted(m_table) + " WHERE rowid = ?1");
    s.bindInt(1, m_rowid);
    result = detail::resultOf(s.step());
    if (result != 0)
        return result;
    if (sqlite3_changes(m_database->db) == 0)
        result = kRecordNotFound;
    unlockRecord();
    m_onRow = false;
    return result;
}

short Cursor::lockRecord() {
    if (!m_onRow)
        return kRecordNotFound;
    if (lockHeld(m_rowid))
        return 0;
    bool conflict = false;
    if (!setLock(m_lockFd.get(), m_rowid, F_WRLCK, conflict))
        return conflict ? kLockConflict : kEngineFailure;
    m_locks.push_back(m_rowid);
    return 0;
}

void Cursor::unlockRecord() {
    if (m_place != Place::Row) {
        unlockAll();
        return;
    }
    for (std::size_t i = 0; i < m_locks.size(); ++i)
        if (m_locks[i] == m_rowid) {
            bool conflict = false;
            setLock(m_lockFd.get(), m_rowid, F_UNLCK, conflict);
            m_locks.erase(m_locks.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

void Cursor::unlockAll() {
    bool conflict = false;
    if (m_lockFd)
        for (std::int64_t rowid : m_locks)
            setLock(m_lockFd.get(), rowid, F_UNLCK, conflict);
    m_locks.clear();
}

}  // namespace sa::bde
