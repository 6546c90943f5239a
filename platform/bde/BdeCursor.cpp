// Cursors: keyset walks of a table's active index, queries on one table, and the
// results of statements (see BdeEngine.h).
#include <fcntl.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <variant>

#include "bde/BdeInternal.h"

namespace sa::bde {

using detail::Row;

namespace {

// Identity of the SQLite row, where rows have one: column number 0.
constexpr int kRowid = 0;

// A blank is the monostate alternative, SQL's NULL. An empty string or a zero is not blank here,
// so the SQL built below tests those with "= ?" and a blank with "IS NULL".
bool isBlank(const Value& value) {
    return std::holds_alternative<std::monostate>(value);
}

// Negative decimals mean that no rounding is asked for. Halves go away from zero: 1.25 to 1
// decimal becomes 12.5, then 13, then 1.3. Infinities and NaN come back as they are.
double roundTo(double value, int decimals) {
    if (decimals < 0 || !std::isfinite(value))
        return value;
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

}  // namespace

namespace detail {

// Brings a value to the variant alternative that a column of this type holds. Nothing is parsed:
// the text "12" put into an Int32 gives 0, not 12. What cannot be converted becomes the type's
// empty value: "" for texts and binaries, 0 for numbers, blank for dates.
Value valueOfType(FieldType type, const Value& value) {
    switch (type) {
        case FieldType::Text:
        case FieldType::Memo:
        case FieldType::Binary:
            if (std::holds_alternative<std::string>(value))
                return value;
            return std::string();
        case FieldType::Int16:
        case FieldType::Int32:
            if (std::holds_alternative<std::int64_t>(value))
                return value;
            if (const auto* d = std::get_if<double>(&value)) {
                // 2^63 either side; not a number fails both tests.
                const double whole = std::trunc(*d);
                // The cast is defined only for a double that fits the integer. The lower bound is
                // itself a valid int64 and is let in; the upper one is one past the largest and is
                // kept out. 3.9 gives 3 and -3.9 gives -3, while 1e300 falls through to 0.
                if (whole >= -9223372036854775808.0 && whole < 9223372036854775808.0)
                    return static_cast<std::int64_t>(whole);
            }
            return std::int64_t{0};
        case FieldType::Float:
            if (std::holds_alternative<double>(value))
                return value;
            if (const auto* i = std::get_if<std::int64_t>(&value))
                return static_cast<double>(*i);
            return 0.0;
        case FieldType::Date:
        case FieldType::Timestamp:
            if (std::holds_alternative<Timestamp>(value))
                return value;
            // Dates have no neutral value to stand in for a wrong one, so anything but a Timestamp
            // becomes blank, a number or a text included.
            return std::monostate{};
    }
    return std::monostate{};
}

// Sets or clears a lock on a single byte without waiting. Returns true when done; on false,
// conflict tells a lock held elsewhere from any other failure. The byte need not exist in the
// file, so a rowid can serve as an offset however short the file is.
bool setByteLock(int fd, std::int64_t offset, short type, bool& conflict) {
    struct flock fl;
    // Open file description locks require l_pid to be 0, which the clearing sees to.
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = 1;
    conflict = false;
    for (;;) {
        // The lock belongs to the open file description, not to the process. Two descriptions
        // opened separately conflict even inside one program, and closing another descriptor of
        // the same file does not drop this lock. Setting it again through the same description
        // succeeds.
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno == EINTR)
            continue;
        conflict = errno == EAGAIN || errno == EACCES;
        return false;
    }
}

// Takes the write lock on byte 0 of the table's lock file, creating the file if needed. Row locks
// sit at the offset of their rowid, so rows numbered from 1 do not touch this byte. The lock lasts
// while the description in fd stays open, so the caller must keep fd for as long as it needs the
// table.
short takeTableAlone(const std::string& folder, const std::string& table, sa::win::UniqueFd& fd) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, and
    // O_CLOEXEC keeps the descriptor, and the lock with it, out of programs started by exec.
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

// The body runs before the members are destroyed, so m_lockFd is still there for the unlocking. A
// cursor whose opening failed halfway has no row locks and passes through without effect.
Cursor::~Cursor() {
    unlockAll();
}

// Fills a new cursor step by step; the order matters. The fields and indexes are looked up by the
// stored name found first, chooseIdentity needs the indexes, and clearRecord needs the fields. On
// an error the cursor is half filled and must be dropped, as open does.
short Cursor::openOn(Database* database, const std::string& table, bool readOnly, bool exclusive) {
    m_database = database;
    m_readOnly = readOnly;
    detail::Connection& c = *database->connection;
    if (short state = c.state())
        return state;
    // The name as the database keeps it replaces the caller's spelling from here on; an empty
    // answer means there is no such table.
    m_table = c.storedName(detail::withoutOwner(database, table));
    if (m_table.empty())
        return kTableNotFound;
    short result = c.tableFields(m_table, m_fields);
    if (result != 0)
        return result;
    c.tableIndexes(m_table, m_indexes);
    result = c.holdTable(m_table, exclusive, m_lockFd);
    if (result != 0)
        return result;
    chooseIdentity();
    // Gives m_record one slot per field. readRow, putField and keyOf index into it without
    // resizing it.
    clearRecord();
    return 0;
}

short Cursor::open(Database* database, const std::string& table, bool readOnly,
                   std::unique_ptr<Cursor>& out, bool exclusive) {
    // Emptied first, so that each error return leaves the caller with no cursor rather than an old
    // one.
    out.reset();
    if (database == nullptr)
        return kDriverNotSupported;
    // A dBASE table whose production index file is gone opens detached from its
    // indexes, or not at all, as the input handler answers.
    detail::Connection& c = *database->connection;
    if (short state = c.state())
        return state;
    if (c.productionIndexMissing(detail::withoutOwner(database, table))) {
        if (!detail::askMissingIndex(table))
            return kIndexFileMissing;
        // Must come before openOn, which reads the list of indexes: the new cursor then gets the
        // list as it stands after the detaching.
        short detached = c.detachIndexes(table);
        if (detached != 0)
            return detached;
    }
    std::unique_ptr<Cursor> cursor(new Cursor());
    short result = cursor->openOn(database, table, readOnly, exclusive);
    if (result != 0)
        return result;
    out = std::move(cursor);
    return 0;
}

// Sets the columns that tell one row from another where there is no rowid. With none found
// m_identity stays empty: writable then refuses changes and reread cannot find the row again.
void Cursor::chooseIdentity() {
    m_identity.clear();
    if (m_database->connection->dialect().rowid)
        return;
    // A server's row is known by a unique index's columns, the primary one first.
    const IndexDesc* chosen = nullptr;
    // The first unique index is kept until a primary one replaces it, and a primary one is not
    // replaced. With unique U1, unique U2 and primary P in the list the choice is P; without P it
    // is U1.
    for (const IndexDesc& index : m_indexes)
        if ((index.unique || index.primary) && !index.fields.empty() &&
            (chosen == nullptr || (index.primary && !chosen->primary)))
            chosen = &index;
    if (chosen != nullptr)
        m_identity = chosen->fields;
}

// Opens the table read-only and turns the conditions into one WHERE text with its parameters,
// which step and findKey put before their own tests. out is assigned at the very end, so on an
// error it keeps what it held before the call.
short Cursor::openQuery(Database* database, const std::string& table,
                        const std::vector<Condition>& conditions,
                        const std::vector<std::string>& order, std::unique_ptr<Cursor>& out) {
    std::unique_ptr<Cursor> cursor;
    short result = open(database, table, true, cursor);
    if (result != 0)
        return result;
    // Finds a field by name without regard to case. Numbers start at 1, so 0 can mean not found;
    // since 0 is also kRowid, callers must test for it before using the number.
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
        const FieldType type = cursor->m_fields[static_cast<size_t>(n - 1)].type;
        // Equality is the start value and stays for any operator without a case below. In also
        // passes through the default, but builds its own test and does not use op.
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
        std::string name = cursor->columnName(n);
        if (name.empty())
            return kFieldNotFound;
        std::string test;
        if (c.op == Operator::In) {
            // "IN ()" is not valid in standard SQL, so an empty list is refused rather than sent.
            if (c.values.empty())
                return kInvalidParameter;
            std::string marks;
            for (const Value& v : c.values) {
                // One parameter per mark, pushed in the order the marks are written: three values
                // give "IN (?, ?, ?)". Parameters are matched by place, so every branch here must
                // keep the two in step.
                cursor->m_whereParams.push_back({cursor->stored(n, v), type});
                marks += marks.empty() ? "?" : ", ?";
            }
            test = name + " IN (" + marks + ")";
        } else if (c.op == Operator::Like) {
            // LIKE compares texts: a folder's stored bytes and the pattern are read as
            // text.
            cursor->m_whereParams.push_back(
                {std::get_if<std::string>(&c.value) ? c.value : Value{std::string()},
                 FieldType::Text});
            test = cursor->m_database->connection->dialect().rowid
                       ? "CAST(" + name + " AS TEXT) LIKE CAST(? AS TEXT)"
                       : name + " LIKE ?";
        } else {
            cursor->m_whereParams.push_back({cursor->stored(n, c.value), type});
            test = name + " " + op + " ?";
        }
        where += where.empty() ? "(" + test + ")"
                               : std::string(c.orWithPrevious ? " OR (" : " AND (") + test + ")";
    }
    // The outer parentheses let step and findKey add " AND ..." behind it. Without them an OR
    // inside would let rows past the position test.
    cursor->m_where = where.empty() ? std::string() : "(" + where + ")";
    // The requested order takes the place of an index's columns. orderColumns still adds the
    // tie-breaking columns, so several rows with the same order value are walked one by one.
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

// Runs the statement at once and keeps its whole result in m_rows, with the fields taken from the
// result's description. Later moves walk those rows in memory and send no SQL, so changes made to
// the tables afterwards do not show.
short Cursor::openStatement(Database* database, const std::string& statement,
                            const std::vector<Param>& params, std::unique_ptr<Cursor>& out) {
    out.reset();
    if (database == nullptr)
        return kDriverNotSupported;
    std::unique_ptr<Cursor> cursor(new Cursor());
    cursor->m_database = database;
    cursor->m_readOnly = true;
    cursor->m_query = true;
    cursor->m_statement = true;
    short result =
        database->connection->runDescribed(statement, params, cursor->m_fields, cursor->m_rows);
    if (result != 0)
        return result;
    cursor->clearRecord();
    out = std::move(cursor);
    return 0;
}

// Makes another index the walking order. The name may match the index's name or its tag, in any
// case, and an empty name picks the primary index. When several match, the last in the list is
// taken. A statement's result has a fixed order, so the call succeeds there and changes nothing.
short Cursor::switchToIndex(const std::string& name, bool keepCurrent) {
    if (m_statement)
        return 0;
    const IndexDesc* found = nullptr;
    for (const IndexDesc& index : m_indexes)
        if (::strcasecmp(index.name.c_str(), name.c_str()) == 0 ||
            (!index.tag.empty() && ::strcasecmp(index.tag.c_str(), name.c_str()) == 0) ||
            (name.empty() && index.primary))
            found = &index;
    if (found == nullptr)
        return kNoSuchIndex;
    m_activeFields = found->fields;
    // m_positionKey is laid out after the active columns, so it has to be built anew once they
    // change. reread does that through readRow, which also replaces unsaved edits in the buffer.
    // Otherwise the walk starts over.
    if (keepCurrent && m_onRow)
        return reread();
    setToBegin();
    return 0;
}

// Stands before the first row, so the next step forward reads it. The record buffer keeps its
// contents; only the position changes.
void Cursor::setToBegin() {
    m_place = Place::Begin;
    m_onRow = false;
    m_rowIndex = -1;
}

// Stands one past the last row, so a step backward reads the last one: with 3 rows in m_rows the
// index is 3 and prior moves it to 2.
void Cursor::setToEnd() {
    m_place = Place::End;
    m_onRow = false;
    m_rowIndex = static_cast<std::ptrdiff_t>(m_rows.size());
}

// Gives the name as it goes into SQL. Columns count from 1, with kRowid for the rowid. openQuery
// treats an empty result as a field that cannot be used.
std::string Cursor::columnName(int column) const {
    if (column == kRowid)
        return "rowid";
    return m_database->connection->name(m_fields[static_cast<size_t>(column - 1)].name);
}

// Gives the active columns followed by columns that break ties. step asks for rows strictly after
// the current key, so without the tie-breakers it would jump over the rest of the rows that share
// an index value.
std::vector<int> Cursor::orderColumns() const {
    std::vector<int> order = m_activeFields;
    if (m_database->connection->dialect().rowid) {
        order.push_back(kRowid);
        return order;
    }
    const std::vector<int>& identity = m_identity.empty() ? std::vector<int>() : m_identity;
    // A column already in the order is not repeated: active columns (3) with identity (1, 3) give
    // (3, 1).
    for (int n : identity)
        if (std::find(order.begin(), order.end(), n) == order.end())
            order.push_back(n);
    // With no identity, the remaining fields all serve as tie-breakers, in table order.
    if (identity.empty())
        for (std::size_t i = 1; i <= m_fields.size(); ++i)
            if (std::find(order.begin(), order.end(), static_cast<int>(i)) == order.end())
                order.push_back(static_cast<int>(i));
    return order;
}

// The rowid, where there is one, comes first and the fields follow in order. rowTypes and readRow
// count on exactly this layout, so the three must change together.
std::string Cursor::selectList() const {
    std::string columns;
    if (m_database->connection->dialect().rowid)
        columns = "rowid";
    for (std::size_t i = 1; i <= m_fields.size(); ++i)
        columns += (columns.empty() ? "" : ", ") + columnName(static_cast<int>(i));
    return columns;
}

// Backward reverses every column, so the first row of the result is the nearest one before the
// position.
std::string Cursor::orderBy(bool forward) const {
    const bool nulls = m_database->connection->dialect().nullsOrdering;
    std::string list;
    for (int n : orderColumns()) {
        list += (list.empty() ? "" : ", ") + columnName(n) + (forward ? " ASC" : " DESC");
        // Blanks go lowest in both directions, first when ascending and last when descending. This
        // must agree with addTest, or a walk would repeat or miss the rows with blanks.
        if (nulls)
            list += forward ? " NULLS FIRST" : " NULLS LAST";
    }
    return " ORDER BY " + list;
}

// Limits a SELECT to one row in the dialect's own way, at the front or at the end of the text.
// "SELECT a FROM t" becomes "SELECT TOP 1 a FROM t", since substr(7) cuts the leading keyword and
// its space.
std::string Cursor::firstRow(const std::string& select) const {
    // select begins with "SELECT ".
    switch (m_database->connection->dialect().limit) {
        case detail::Dialect::Limit::Top:
            return "SELECT TOP 1 " + select.substr(7);
        case detail::Dialect::Limit::First:
            return "SELECT FIRST 1 " + select.substr(7);
        case detail::Dialect::Limit::FetchFirst:
            return select + " FETCH FIRST 1 ROWS ONLY";
        case detail::Dialect::Limit::Suffix:
            break;
    }
    return select + " LIMIT 1";
}

void Cursor::addTest(std::vector<std::string>& tests, std::vector<Param>& params,
                     const std::vector<int>& columns, const std::vector<Value>& values,
                     bool forward, bool inclusive) const {
    // The rows after (or before) the tuple of values in the order of the columns, and
    // those equal to it when inclusive. A blank (NULL) value sorts first.
    if (m_database->connection->dialect().rowid) {
        // Row values compare from left to right, so one comparison covers the whole key: "(A,
        // rowid) > (?, ?)" with 5 and 12 takes rows with A above 5, and those with A = 5 and a
        // rowid above 12.
        std::string left, marks;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            left += (i ? ", " : "") + columnName(columns[i]);
            marks += i ? ", ?" : "?";
            params.push_back({values[i], columns[i] == kRowid
                                             ? FieldType::Int32
                                             : m_fields[static_cast<size_t>(columns[i] - 1)].type});
        }
        const char* op = forward ? (inclusive ? " >= (" : " > (") : (inclusive ? " <= (" : " < (");
        tests.push_back("(" + left + ")" + op + marks + ")");
        return;
    }
    // Without row values the comparison is spelled out, one term per column: equal in all earlier
    // columns and beyond in this one. Forward from (5, 7) over A and B it gives (A > 5) OR (A = 5
    // AND B > 7).
    std::vector<std::string> terms;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::vector<std::string> parts;
        std::vector<Param> termParams;
        for (std::size_t j = 0; j < i; ++j) {
            const FieldType type = m_fields[static_cast<size_t>(columns[j] - 1)].type;
            if (isBlank(values[j]))
                parts.push_back(columnName(columns[j]) + " IS NULL");
            else {
                parts.push_back(columnName(columns[j]) + " = ?");
                termParams.push_back({values[j], type});
            }
        }
        const FieldType type = m_fields[static_cast<size_t>(columns[i] - 1)].type;
        const std::string name = columnName(columns[i]);
        const bool last = i + 1 == columns.size();
        // Equality is let in only at the last column. In an earlier term it would accept rows that
        // are equal there but lie on the wrong side in a later column.
        const bool orEqual = last && inclusive;
        bool possible = true;
        if (isBlank(values[i])) {
            // Blank is the lowest value, so going forward everything else lies after it, and with
            // equality allowed every row qualifies.
            if (forward)
                parts.push_back(orEqual ? "1 = 1" : name + " IS NOT NULL");
            else if (orEqual)
                parts.push_back(name + " IS NULL");
            else
                possible = false;
        } else if (forward) {
            parts.push_back(name + (orEqual ? " >= ?" : " > ?"));
            termParams.push_back({values[i], type});
        } else {
            // A comparison with NULL is not true in SQL, so the blanks, which sort before any
            // value, have to be asked for by name when going backward.
            parts.push_back("(" + name + (orEqual ? " <= ?" : " < ?") + " OR " + name +
                            " IS NULL)");
            termParams.push_back({values[i], type});
        }
        if (!possible)
            continue;
        std::string term;
        for (const std::string& part : parts)
            term += (term.empty() ? "" : " AND ") + part;
        terms.push_back("(" + term + ")");
        params.insert(params.end(), termParams.begin(), termParams.end());
    }
    std::string test;
    for (const std::string& term : terms)
        test += (test.empty() ? "" : " OR ") + term;
    // No term is left when, for example, the only column is blank and the walk goes strictly
    // backward. The false test makes the query return nothing, and step then reports the beginning
    // of the table.
    tests.push_back(test.empty() ? "1 = 0" : "(" + test + ")");
}

std::string Cursor::tableName() const {
    return m_database->connection->name(m_table);
}

// Each move is a query of its own for the first row beyond the position. It compares by key, so
// the row stood on may have been deleted meanwhile. From Begin forward or End backward no position
// test is added, which gives the first or last row. A failed query leaves the position as it was.
short Cursor::step(bool forward) {
    if (m_statement)
        return stepStatement(forward);
    std::vector<std::string> tests;
    std::vector<Param> params;
    if (!m_where.empty()) {
        tests.push_back(m_where);
        // The parameters of m_where go in first because its text is the first test in the WHERE
        // clause.
        params = m_whereParams;
    }
    if (m_place == Place::Row) {
        std::vector<Value> position = m_positionKey;
        // keyOf leaves the rowid out, while orderColumns ends with it. It is added here so that
        // values and columns have the same length and order.
        if (m_database->connection->dialect().rowid)
            position.emplace_back(std::in_place_type<std::int64_t>, m_rowid);
        addTest(tests, params, orderColumns(), position, forward, false);
    } else if (m_place == Place::Boundary) {
        // A boundary may cover fewer columns than the index has, so just as many leading columns
        // are compared as the key has values.
        std::vector<int> columns(
            m_activeFields.begin(),
            m_activeFields.begin() + static_cast<std::ptrdiff_t>(m_positionKey.size()));
        // Forward from the boundary: the rows not below it (or above it); backward: the
        // rows below it (or not above it).
        const bool inclusive = forward ? m_boundaryEqualAfter : !m_boundaryEqualAfter;
        addTest(tests, params, columns, m_positionKey, forward, inclusive);
    } else if ((m_place == Place::End && forward) || (m_place == Place::Begin && !forward)) {
        return forward ? kEndOfTable : kBeginOfTable;
    }
    std::string sql = "SELECT " + selectList() + " FROM " + tableName();
    for (std::size_t i = 0; i < tests.size(); ++i)
        sql += (i == 0 ? " WHERE " : " AND ") + tests[i];
    sql = firstRow(sql + orderBy(forward));
    std::vector<Row> rows;
    short result = m_database->connection->run(sql, params, &rowTypes(), &rows, 1, nullptr);
    if (result != 0)
        return result;
    if (!rows.empty())
        return readRow(rows.front());
    forward ? setToEnd() : setToBegin();
    return forward ? kEndOfTable : kBeginOfTable;
}

// The index runs from -1, before the first row, to the row count, after the last, and does not
// pass either. With 2 rows, next gives 0, then 1, then the end at 2; prior from there gives row 1
// again.
short Cursor::stepStatement(bool forward) {
    const auto size = static_cast<std::ptrdiff_t>(m_rows.size());
    if (forward) {
        if (m_rowIndex < size)
            ++m_rowIndex;
        if (m_rowIndex >= size) {
            setToEnd();
            return kEndOfTable;
        }
    } else {
        if (m_rowIndex >= 0)
            --m_rowIndex;
        if (m_rowIndex < 0) {
            setToBegin();
            return kBeginOfTable;
        }
    }
    m_record = m_rows[static_cast<std::size_t>(m_rowIndex)];
    m_current = m_record;
    m_place = Place::Row;
    m_onRow = true;
    return 0;
}

// Built on first use and then kept, in the layout of selectList. The fields must therefore not
// change once a query has been run.
const std::vector<FieldType>& Cursor::rowTypes() const {
    if (m_rowTypes.empty()) {
        if (m_database->connection->dialect().rowid)
            m_rowTypes.push_back(FieldType::Int32);
        for (const FieldDesc& f : m_fields)
            m_rowTypes.push_back(f.type);
    }
    return m_rowTypes;
}

// Takes over a row laid out as in selectList and makes it the current one. Unsaved edits in
// m_record are lost.
short Cursor::readRow(const std::vector<Value>& row) {
    std::size_t at = 0;
    if (m_database->connection->dialect().rowid) {
        const auto* id = std::get_if<std::int64_t>(&row[0]);
        m_rowid = id ? *id : 0;
        at = 1;
    }
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_record[i] = row[at + i];
    // m_current keeps the row as it was read, while m_record takes the edits. modify compares the
    // two, and identityTest finds the row by the values in m_current.
    m_current = m_record;
    // The position keeps the stored forms, which is what comparisons bind.
    m_positionKey = keyOf(orderColumns());
    m_place = Place::Row;
    m_onRow = true;
    return 0;
}

// Takes the key from the edit buffer, not from the row as read. That is how findKey and setToKey
// get the values that were set with putField.
std::vector<Value> Cursor::keyOf(const std::vector<int>& columns) const {
    std::vector<Value> key;
    for (int n : columns)
        if (n != kRowid)
            key.push_back(stored(n, m_record[static_cast<size_t>(n - 1)]));
    return key;
}

// Gives the form in which the value is bound in SQL. Rounding floats to the field's decimals makes
// a key compare equal to a value that was written through this same path.
Value Cursor::stored(int column, const Value& value) const {
    const FieldDesc& field = m_fields[static_cast<size_t>(column - 1)];
    Value v = m_database->connection->stored(field.type, value);
    if (field.type == FieldType::Float && field.decimals >= 0)
        if (auto* d = std::get_if<double>(&v))
            *d = roundTo(*d, field.decimals);
    return v;
}

short Cursor::next() {
    return step(true);
}

short Cursor::prior() {
    return step(false);
}

// Builds the test that finds the current row and appends its parameters. The caller must already
// have pushed those for marks earlier in the statement. Without a rowid, an empty m_identity would
// give an empty test, so callers check writable or m_identity first.
std::string Cursor::identityTest(std::vector<Param>& params) const {
    if (m_database->connection->dialect().rowid) {
        params.push_back({m_rowid, FieldType::Int32});
        return "rowid = ?";
    }
    std::string test;
    for (int n : m_identity) {
        // The values as read are used, not the edited ones: when a key column has been changed in
        // the buffer, the row is still stored under its old value.
        const Value& value = m_current[static_cast<size_t>(n - 1)];
        const std::string name = columnName(n);
        if (isBlank(value))
            test += (test.empty() ? "" : " AND ") + name + " IS NULL";
        else {
            test += (test.empty() ? "" : " AND ") + name + " = ?";
            params.push_back({stored(n, value), m_fields[static_cast<size_t>(n - 1)].type});
        }
    }
    return test;
}

// Reads the current row again by its identity, replacing the buffer. For a statement's result it
// only tells whether the cursor is on a row.
short Cursor::reread() {
    if (m_statement)
        return m_onRow ? 0 : kRecordNotFound;
    if (m_place != Place::Row || (!m_database->connection->dialect().rowid && m_identity.empty()))
        return kRecordNotFound;
    std::vector<Param> params;
    std::string sql =
        "SELECT " + selectList() + " FROM " + tableName() + " WHERE " + identityTest(params);
    std::vector<Row> rows;
    short result = m_database->connection->run(sql, params, &rowTypes(), &rows, 1, nullptr);
    if (result != 0)
        return result;
    if (!rows.empty())
        return readRow(rows.front());
    // m_place stays at Row and the key is kept, so next and prior still go on from where the
    // vanished row was.
    m_onRow = false;
    return kRecordNotFound;
}

// The values must already be in stored form, one for each column, and the columns must be fields:
// the rowid has no entry in m_fields. Blanks need IS NULL because "= NULL" matches no row.
std::string Cursor::equalTest(const std::vector<int>& columns, const std::vector<Value>& values,
                              std::vector<Param>& params) const {
    std::string test;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string name = columnName(columns[i]);
        if (isBlank(values[i]))
            test += (test.empty() ? "" : " AND ") + name + " IS NULL";
        else {
            test += (test.empty() ? "" : " AND ") + name + " = ?";
            params.push_back({values[i], m_fields[static_cast<size_t>(columns[i] - 1)].type});
        }
    }
    return test;
}

// Looks for a row whose first count active columns equal those in the buffer. Among several the
// first in the walking order is taken. When none is found the position and the buffer stay
// unchanged.
short Cursor::findKey(int count) {
    if (m_statement || count < 1 || count > static_cast<int>(m_activeFields.size()))
        return kInvalidParameter;
    std::vector<int> columns(m_activeFields.begin(), m_activeFields.begin() + count);
    std::vector<Value> key = keyOf(columns);
    std::vector<Param> params;
    std::string sql = "SELECT " + selectList() + " FROM " + tableName() + " WHERE ";
    if (!m_where.empty()) {
        sql += m_where + " AND ";
        params = m_whereParams;
    }
    sql = firstRow(sql + equalTest(columns, key, params) + orderBy(true));
    std::vector<Row> rows;
    short result = m_database->connection->run(sql, params, &rowTypes(), &rows, 1, nullptr);
    if (result != 0)
        return result;
    if (rows.empty())
        return kRecordNotFound;
    return readRow(rows.front());
}

// Finds a row by one column, whether it is indexed or not. No order is given, so with several
// matches any of them may come back. readRow builds the position from it, and next then goes on in
// the active order.
short Cursor::locate(int column, const Value& value) {
    if (m_statement || column < 1 || column > static_cast<int>(m_fields.size()))
        return kInvalidParameter;
    std::vector<Param> params;
    std::string sql = "SELECT " + selectList() + " FROM " + tableName() + " WHERE " +
                      equalTest({column}, {stored(column, value)}, params);
    std::vector<Row> rows;
    short result =
        m_database->connection->run(firstRow(sql), params, &rowTypes(), &rows, 1, nullptr);
    if (result != 0)
        return result;
    if (rows.empty())
        return kRecordNotFound;
    return readRow(rows.front());
}

// Places the cursor between rows without a query; the next step does the search. With keys 10, 20,
// 20, 30 and key 20, orEqual true makes next give the first 20 and prior give 10. With orEqual
// false next gives 30 and prior the last 20.
short Cursor::setToKey(int count, bool orEqual) {
    if (m_statement || count < 1 || count > static_cast<int>(m_activeFields.size()))
        return kInvalidParameter;
    m_positionKey = keyOf(std::vector<int>(m_activeFields.begin(), m_activeFields.begin() + count));
    m_place = Place::Boundary;
    m_boundaryEqualAfter = orEqual;
    m_onRow = false;
    return 0;
}

// Puts each type's empty value into the edit buffer: "" or 0, with dates left blank. m_current and
// the position are not touched.
void Cursor::clearRecord() {
    m_record.assign(m_fields.size(), Value{});
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        switch (m_fields[i].type) {
            case FieldType::Text:
            case FieldType::Memo:
            case FieldType::Binary:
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

// Reads the edit buffer, so a value set by putField shows before it is saved.
short Cursor::getField(int column, Value& value) const {
    if (column < 1 || column > static_cast<int>(m_fields.size()))
        return kFieldNotFound;
    value = m_record[static_cast<size_t>(column - 1)];
    return 0;
}

// Changes only the buffer; insert or modify writes it to the table, and findKey or setToKey use it
// as a key.
short Cursor::putField(int column, const Value& value) {
    if (column < 1 || column > static_cast<int>(m_fields.size()))
        return kFieldNotFound;
    // The buffer holds what the column will keep, so that reading the buffer back gives
    // what a read of the row will: a float rounded to its decimals, a date without its
    // time of day.
    const FieldDesc& field = m_fields[static_cast<size_t>(column - 1)];
    Value kept = detail::valueOfType(field.type, value);
    if (auto* d = std::get_if<double>(&kept); d && field.decimals >= 0)
        *d = roundTo(*d, field.decimals);
    if (auto* stamp = std::get_if<Timestamp>(&kept); stamp && field.type == FieldType::Date) {
        std::int32_t day = 0, milliseconds = 0;
        if (decodeTimestamp(stamp->value, day, milliseconds))
            stamp->value = encodeTimestamp(day, 0);
    }
    m_record[static_cast<size_t>(column - 1)] = kept;
    return 0;
}

// Puts a value back exactly as given. putField would turn a blank number into 0 or a blank text
// into "", and modify would then see a change against m_current and write it.
short Cursor::restoreField(int column, const Value& value) {
    if (column < 1 || column > static_cast<int>(m_fields.size()))
        return kFieldNotFound;
    m_record[static_cast<size_t>(column - 1)] = value;
    return 0;
}

// Changes need a table opened for writing and a way to name exactly one row. Queries and statement
// results are refused, and so is a table with neither rowid nor unique index.
bool Cursor::writable() const {
    return !m_readOnly && !m_query &&
           (m_database->connection->dialect().rowid || !m_identity.empty());
}

// Writes every column from the buffer, including those never set, and leaves the cursor standing
// on the new row.
short Cursor::insert() {
    if (!writable())
        return kInvalidParameter;
    std::string columns, marks;
    std::vector<Param> params;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        columns += (i ? ", " : "") + columnName(static_cast<int>(i + 1));
        marks += i ? ", ?" : "?";
        params.push_back({stored(static_cast<int>(i + 1), m_record[i]), m_fields[i].type});
    }
    detail::Connection& c = *m_database->connection;
    short result = c.run("INSERT INTO " + tableName() + " (" + columns + ") VALUES (" + marks + ")",
                         params, nullptr, nullptr, 0, nullptr);
    if (result != 0)
        return result;
    if (c.dialect().rowid) {
        std::vector<Row> rows;
        // SQLite keeps this number per connection, so it has to be asked for on the same
        // connection before another insert runs there.
        c.run("SELECT last_insert_rowid()", {}, &m_idType, &rows, 1, nullptr);
        const auto* id = rows.empty() ? nullptr : std::get_if<std::int64_t>(&rows[0][0]);
        m_rowid = id ? *id : 0;
    }
    m_current = m_record;
    m_positionKey = keyOf(orderColumns());
    m_place = Place::Row;
    m_onRow = true;
    return 0;
}

// Knows the locks of this cursor alone; another cursor's lock shows up as a conflict in
// setByteLock.
bool Cursor::lockHeld(std::int64_t rowid) const {
    for (std::int64_t held : m_locks)
        if (held == rowid)
            return true;
    return false;
}

short Cursor::testLock(std::int64_t rowid) {
    // A row that another cursor holds cannot be changed: the write takes the row's
    // lock for its own length when this cursor does not hold it already.
    if (!m_lockFd || lockHeld(rowid))
        return 0;
    bool conflict = false;
    if (!detail::setByteLock(m_lockFd.get(), rowid, F_WRLCK, conflict))
        return conflict ? kLockConflict : kEngineFailure;
    // Unlocking clears the byte for the whole file description. Without the lockHeld test above,
    // this would also drop a lock that lockRecord had taken and the caller still counts on.
    detail::setByteLock(m_lockFd.get(), rowid, F_UNLCK, conflict);
    return 0;
}

// Writes the edited buffer over the current row. A row that is no longer there gives
// kRecordNotFound and takes the cursor off the row, while its place in the order is kept.
short Cursor::modify() {
    if (!writable())
        return kInvalidParameter;
    if (!m_onRow)
        return kRecordNotFound;
    short result = testLock(m_rowid);
    if (result != 0)
        return result;
    // Only the columns the buffer changed since the row was read are written: what
    // another program wrote meanwhile into the others stays. With none changed the
    // statement still tells whether the row is there.
    std::string sets;
    std::vector<Param> params;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        // The comparison covers the kind of value as well as its content, so a blank changed to 0
        // counts as a change.
        if (i < m_current.size() && m_record[i] == m_current[i])
            continue;
        sets += (sets.empty() ? "" : ", ") + columnName(static_cast<int>(i + 1)) + " = ?";
        params.push_back({stored(static_cast<int>(i + 1), m_record[i]), m_fields[i].type});
    }
    // A SET list cannot be empty, so the first column is set to itself, which leaves the data as
    // it was.
    if (sets.empty())
        sets = columnName(1) + " = " + columnName(1);
    // Must follow the loop: the marks of the SET list come before those of the WHERE clause.
    std::string where = identityTest(params);
    std::int64_t changes = 0;
    result =
        m_database->connection->run("UPDATE " + tableName() + " SET " + sets + " WHERE " + where,
                                    params, nullptr, nullptr, 0, &changes);
    if (result != 0)
        return result;
    if (changes == 0) {
        m_onRow = false;
        return kRecordNotFound;
    }
    // The row may have moved in the order. With its key changed from 10 to 25, the next step must
    // go on after 25, and later changes must find the row by its new identity values.
    m_current = m_record;
    m_positionKey = keyOf(orderColumns());
    return 0;
}

// Deletes the current row. The key and m_place stay, so next gives the row that followed it and
// prior the one before.
short Cursor::remove() {
    if (!writable())
        return kInvalidParameter;
    if (!m_onRow)
        return kRecordNotFound;
    short result = testLock(m_rowid);
    if (result != 0)
        return result;
    std::vector<Param> params;
    std::string where = identityTest(params);
    std::int64_t changes = 0;
    result = m_database->connection->run("DELETE FROM " + tableName() + " WHERE " + where, params,
                                         nullptr, nullptr, 0, &changes);
    if (result != 0)
        return result;
    if (changes == 0)
        result = kRecordNotFound;
    // Done even when the row was already gone, so that no lock is left on its number. It must come
    // while m_place is still Row, or all of the cursor's locks would be released.
    unlockRecord();
    m_onRow = false;
    return result;
}

// Sets one column if it still holds the expected value. Test and write are a single UPDATE, so no
// other change can come between them. kLockConflict means that no row matched: either the value
// differs or the row is gone.
short Cursor::setFieldIf(int column, const Value& value, const Value& expected) {
    if (!writable())
        return kInvalidParameter;
    if (!m_onRow || column < 1 || column > static_cast<int>(m_fields.size()))
        return kRecordNotFound;
    const FieldType type = m_fields[static_cast<size_t>(column - 1)].type;
    // The new value is the first mark, in SET; the identity and the expected value follow in the
    // WHERE clause.
    std::vector<Param> params = {{stored(column, value), type}};
    std::string where = identityTest(params);
    const Value was = stored(column, expected);
    const std::string name = columnName(column);
    // A blank number is 0: a row whose column is NULL holds 0 as much as one holding 0.
    const bool number =
        type == FieldType::Int16 || type == FieldType::Int32 || type == FieldType::Float;
    const bool zero = std::visit(
        [](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>)
                return v == 0;
            else
                return std::is_same_v<T, std::monostate>;
        },
        was);
    if (number && zero) {
        where += " AND (" + name + " IS NULL OR " + name + " = ?)";
        // Converted through stored, so that the 0 is bound in the column's own form even when the
        // expected value was blank.
        params.push_back({stored(column, std::int64_t{0}), type});
    } else if (isBlank(was))
        where += " AND " + name + " IS NULL";
    else {
        where += " AND " + name + " = ?";
        params.push_back({was, type});
    }
    std::int64_t changes = 0;
    short result = m_database->connection->run(
        "UPDATE " + tableName() + " SET " + name + " = ? WHERE " + where, params, nullptr, nullptr,
        0, &changes);
    if (result != 0)
        return result;
    if (changes == 0)
        return kLockConflict;
    // Both copies take the value, so a later modify does not see this column as edited. Other
    // unsaved edits in the buffer stay.
    m_record[static_cast<size_t>(column - 1)] = value;
    m_current[static_cast<size_t>(column - 1)] = value;
    return 0;
}

// Locks the current row for this cursor without waiting. Moving to another row does not release
// it, so a cursor can hold several; they last until unlockRecord, unlockAll or the destructor.
short Cursor::lockRecord() {
    if (!m_onRow)
        return kRecordNotFound;
    if (!m_lockFd)
        return kInvalidParameter;  // a server locks its rows itself
    // Locking twice succeeds and adds no second entry, so a single unlockRecord is enough to
    // release the row.
    if (lockHeld(m_rowid))
        return 0;
    bool conflict = false;
    if (!detail::setByteLock(m_lockFd.get(), m_rowid, F_WRLCK, conflict))
        return conflict ? kLockConflict : kEngineFailure;
    m_locks.push_back(m_rowid);
    return 0;
}

// Releases the current row's lock, or all of them when the cursor stands on no row's place. It
// goes by m_place rather than m_onRow, so a row that has just vanished is still matched by its
// number. A row that was not locked is passed over.
void Cursor::unlockRecord() {
    if (m_place != Place::Row) {
        unlockAll();
        return;
    }
    for (std::size_t i = 0; i < m_locks.size(); ++i)
        if (m_locks[i] == m_rowid) {
            bool conflict = false;
            detail::setByteLock(m_lockFd.get(), m_rowid, F_UNLCK, conflict);
            m_locks.erase(m_locks.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// Releases exactly the bytes listed in m_locks, so a lock on the table itself is not affected.
// Calling it again does nothing, since the list is then empty.
void Cursor::unlockAll() {
    bool conflict = false;
    if (m_lockFd)
        for (std::int64_t rowid : m_locks)
            detail::setByteLock(m_lockFd.get(), rowid, F_UNLCK, conflict);
    m_locks.clear();
}

}  // namespace sa::bde
