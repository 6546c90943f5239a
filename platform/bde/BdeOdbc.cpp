// A server's database: one ODBC connection through the unixODBC driver manager (see
// BdeEngine.h). Texts cross the C API as UTF-16 (the W functions and SQL_C_WCHAR) from
// and to Windows-1252; every value is a bound parameter.
#include <sql.h>
#include <sqlext.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

#include "bde/BdeInternal.h"
#include "win/Cp1252.h"

namespace sa::bde::detail {
namespace {

using WText = std::vector<SQLWCHAR>;

// 1252 bytes to UTF-16, ended by a zero.
WText wide(const std::string& bytes) {
    // Calls that pass SQL_NTS rely on the zero at the end. Where a length is wanted instead, as in
    // bindAll, size() - 1 gives the characters without it.
    WText out;
    out.reserve(bytes.size() + 1);
    for (unsigned char c : bytes)
        out.push_back(static_cast<SQLWCHAR>(sa::win::cp1252::toUnicode(c)));
    out.push_back(0);
    return out;
}

// UTF-16 to 1252 bytes, '?' for a character 1252 has not.
std::string narrow(const SQLWCHAR* text, std::size_t length) {
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        // The byte is looked up before the index moves on, so the first half of a surrogate pair
        // decides the answer: 'A', 0xD83D, 0xDE00, 'B' gives "A?B", one '?' for the pair. A first
        // half at the very end has no partner to skip and still gives one '?'.
        auto byte = sa::win::cp1252::fromUnicode(text[i]);
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < length)
            ++i;  // a pair of surrogates is one character
        out += byte ? static_cast<char>(*byte) : '?';
    }
    return out;
}

// The cast to unsigned char matters: toupper is undefined for negative values, and 1252 letters
// above 0x7F are negative where char is signed.
std::string upperOf(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string lowerOf(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// SQL_SUCCESS_WITH_INFO counts as success because it is also how a truncated SQLGetData answers,
// which readColumn needs to go on with the next piece. SQL_NO_DATA does not count, and that is
// what ends the fetch loops.
bool succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// The first diagnostic of a handle: its SQLSTATE and message.
std::pair<std::string, std::string> diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
    SQLWCHAR state[6] = {};
    SQLWCHAR message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // The diagnostics belong to the last call made on the handle, so this has to run before the
    // handle is used again or freed. Two empty strings come back when there is no record.
    if (!succeeded(SQLGetDiagRecW(type, handle, 1, state, &native, message,
                                  static_cast<SQLSMALLINT>(std::size(message)), &length)))
        return {};
    // The driver reports the full length of the message even when the buffer cut it short, so the
    // length is clamped to what the buffer holds without its ending zero, 1023 characters.
    length = std::min<SQLSMALLINT>(length, static_cast<SQLSMALLINT>(std::size(message) - 1));
    return {narrow(state, 5), narrow(message, static_cast<std::size_t>(length))};
}

// A statement handle, freed when it goes.
class Stmt {
public:
    // A failed allocation leaves the null handle instead of throwing; callers ask ok() before they
    // use get().
    explicit Stmt(SQLHDBC dbc) {
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_stmt)))
            m_stmt = SQL_NULL_HSTMT;
    }
    // Freeing the handle also closes an open cursor and drops the parameter bindings, so an early
    // return from a fetch loop leaves nothing behind on the connection.
    ~Stmt() {
        if (m_stmt != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    }
    // Not copyable, because two owners would free the same handle twice.
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    bool ok() const { return m_stmt != SQL_NULL_HSTMT; }
    SQLHSTMT get() const { return m_stmt; }

private:
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
};

// The buffers of one bound parameter, alive until the statement has run.
struct Bound {
    // SQLBindParameter stores addresses, not values. Each parameter type fills the one member it
    // needs, and the indicator holds the length in bytes or SQL_NULL_DATA.
    WText text;
    std::string bytes;
    SQLBIGINT integer = 0;
    double real = 0;
    SQL_TIMESTAMP_STRUCT stamp{};
    SQLLEN indicator = 0;
};

// The SQL type a parameter is declared as. Both integer types go as SQL_BIGINT because the engine
// carries its integers in 64 bits, and a date goes as a timestamp because Bound has one date
// structure; the server converts to the column's own type.
SQLSMALLINT sqlTypeOf(FieldType type) {
    switch (type) {
        case FieldType::Text:
            return SQL_WVARCHAR;
        case FieldType::Memo:
            return SQL_WLONGVARCHAR;
        case FieldType::Binary:
            return SQL_LONGVARBINARY;
        case FieldType::Int16:
        case FieldType::Int32:
            return SQL_BIGINT;
        case FieldType::Float:
            return SQL_DOUBLE;
        case FieldType::Date:
        case FieldType::Timestamp:
            return SQL_TYPE_TIMESTAMP;
    }
    return SQL_WVARCHAR;
}

// Binds the parameters; false when the driver refuses one.
bool bindAll(SQLHSTMT stmt, const std::vector<Param>& params, std::vector<Bound>& buffers) {
    // The vector gets its full size once, before the first binding. Growing it inside the loop
    // would move the elements and leave the driver with addresses of freed memory.
    buffers.assign(params.size(), Bound{});
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Param& p = params[i];
        Bound& b = buffers[i];
        const auto number = static_cast<SQLUSMALLINT>(i + 1);
        SQLRETURN rc;
        // A value without content is bound as NULL whatever its type, which differs from an empty
        // text or a 0.
        const bool blank = std::holds_alternative<std::monostate>(p.value);
        switch (p.type) {
            case FieldType::Text:
            case FieldType::Memo: {
                const auto* s = std::get_if<std::string>(&p.value);
                // A value of another kind bound to a text column becomes an empty text, not NULL;
                // the indicator is NULL for a blank value alone.
                b.text = wide(s ? *s : std::string());
                const auto chars = static_cast<SQLULEN>(b.text.size() - 1);
                b.indicator = blank ? SQL_NULL_DATA : static_cast<SQLLEN>(chars * sizeof(SQLWCHAR));
                // The column size is counted in characters and the buffer length in bytes. The
                // size is at least 1 because a driver may refuse a size of 0, while the indicator
                // still gives the true length: for "" the size is 1 and the indicator 0.
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, sqlTypeOf(p.type),
                                      std::max<SQLULEN>(chars, 1), 0, b.text.data(),
                                      static_cast<SQLLEN>(b.text.size() * sizeof(SQLWCHAR)),
                                      &b.indicator);
                break;
            }
            case FieldType::Binary: {
                const auto* s = std::get_if<std::string>(&p.value);
                b.bytes = s ? *s : std::string();
                b.bytes.push_back('\0');  // a pointer even for no bytes
                // The added zero byte is not part of the value: for 5 bytes the buffer holds 6 and
                // the indicator says 5.
                b.indicator = blank ? SQL_NULL_DATA : static_cast<SQLLEN>(b.bytes.size() - 1);
                rc =
                    SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                                     std::max<SQLULEN>(b.bytes.size() - 1, 1), 0, b.bytes.data(),
                                     static_cast<SQLLEN>(b.bytes.size()), &b.indicator);
                break;
            }
            case FieldType::Int16:
            case FieldType::Int32:
                // valueOfType turns whatever the parameter holds into an integer first, so
                // std::get finds the kind it names. For a blank value the converted number is
                // bound too, but the indicator makes it NULL.
                b.integer = std::get<std::int64_t>(valueOfType(p.type, p.value));
                b.indicator = blank ? SQL_NULL_DATA : 0;
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0,
                                      0, &b.integer, 0, &b.indicator);
                break;
            case FieldType::Float:
                b.real = std::get<double>(valueOfType(p.type, p.value));
                b.indicator = blank ? SQL_NULL_DATA : 0;
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                                      &b.real, 0, &b.indicator);
                break;
            case FieldType::Date:
            case FieldType::Timestamp:
            default: {
                int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0, ms = 0;
                const auto* t = std::get_if<Timestamp>(&p.value);
                // A blank or impossible timestamp, or a value of another kind, fails here and is
                // bound as NULL, so no invalid date reaches the driver.
                if (t && timestampParts(*t, y, m, d, hh, mm, ss, ms)) {
                    // The fraction of the ODBC structure is in nanoseconds: 250 ms becomes
                    // 250000000. readColumn divides by the same 1000000 on the way back.
                    b.stamp = {static_cast<SQLSMALLINT>(y),
                               static_cast<SQLUSMALLINT>(m),
                               static_cast<SQLUSMALLINT>(d),
                               static_cast<SQLUSMALLINT>(hh),
                               static_cast<SQLUSMALLINT>(mm),
                               static_cast<SQLUSMALLINT>(ss),
                               static_cast<SQLUINTEGER>(ms) * 1000000u};
                    b.indicator = 0;
                } else {
                    b.indicator = SQL_NULL_DATA;
                }
                // 23 is the length of a timestamp written with three decimals of a second, and 3
                // is those decimals. A smaller scale could cost the milliseconds.
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                                      SQL_TYPE_TIMESTAMP, 23, 3, &b.stamp, 0, &b.indicator);
                break;
            }
        }
        if (!succeeded(rc))
            return false;
    }
    return true;
}

// Reads column `column` (1-based) of the current row as the engine's value of a type.
Value readColumn(SQLHSTMT stmt, SQLUSMALLINT column, FieldType type) {
    // Column values are fetched with SQLGetData after the row is fetched, not through bound
    // buffers, so texts and binaries of unknown length can come in pieces. NULL or a failed read
    // gives the type's blank: an empty text, 0, or no date.
    switch (type) {
        case FieldType::Text:
        case FieldType::Memo: {
            std::string text;
            SQLWCHAR chunk[1024];
            // Each call returns the next piece; SQL_SUCCESS marks the last one. A text of 2500
            // characters arrives as 1023, 1023 and 454.
            for (;;) {
                SQLLEN length = 0;
                SQLRETURN rc = SQLGetData(stmt, column, SQL_C_WCHAR, chunk, sizeof chunk, &length);
                if (rc == SQL_NO_DATA || !succeeded(rc) || length == SQL_NULL_DATA)
                    break;
                // One character of the buffer goes to the ending zero the driver writes, so a full
                // piece holds 1023.
                const std::size_t room = std::size(chunk) - 1;
                // The length is what was left before this call, in bytes, or SQL_NO_TOTAL when the
                // driver cannot say. Either unknown or larger than the room means the buffer is
                // full; otherwise it is the size of the last piece.
                std::size_t got = length == SQL_NO_TOTAL ||
                                          static_cast<std::size_t>(length) / sizeof(SQLWCHAR) > room
                                      ? room
                                      : static_cast<std::size_t>(length) / sizeof(SQLWCHAR);
                text += narrow(chunk, got);
                if (rc == SQL_SUCCESS)
                    break;
            }
            return text;
        }
        case FieldType::Binary: {
            std::string bytes;
            char chunk[4096];
            for (;;) {
                SQLLEN length = 0;
                SQLRETURN rc = SQLGetData(stmt, column, SQL_C_BINARY, chunk, sizeof chunk, &length);
                if (rc == SQL_NO_DATA || !succeeded(rc) || length == SQL_NULL_DATA)
                    break;
                // Binary pieces carry no ending zero, so the whole buffer counts: 10000 bytes
                // arrive as 4096, 4096 and 1808.
                std::size_t got =
                    length == SQL_NO_TOTAL || static_cast<std::size_t>(length) > sizeof chunk
                        ? sizeof chunk
                        : static_cast<std::size_t>(length);
                bytes.append(chunk, got);
                if (rc == SQL_SUCCESS)
                    break;
            }
            return bytes;
        }
        case FieldType::Int16:
        case FieldType::Int32: {
            SQLBIGINT n = 0;
            SQLLEN length = 0;
            // NULL reads as 0, the same blank the engine gives a number, so a caller cannot tell
            // it from a stored 0.
            if (!succeeded(SQLGetData(stmt, column, SQL_C_SBIGINT, &n, 0, &length)) ||
                length == SQL_NULL_DATA) {
                // A number column holding a fraction reads through a double.
                return std::int64_t{0};
            }
            return static_cast<std::int64_t>(n);
        }
        case FieldType::Float: {
            double d = 0;
            SQLLEN length = 0;
            if (!succeeded(SQLGetData(stmt, column, SQL_C_DOUBLE, &d, 0, &length)) ||
                length == SQL_NULL_DATA)
                return 0.0;
            return d;
        }
        case FieldType::Date:
        case FieldType::Timestamp: {
            SQL_TIMESTAMP_STRUCT t{};
            SQLLEN length = 0;
            if (!succeeded(SQLGetData(stmt, column, SQL_C_TYPE_TIMESTAMP, &t, 0, &length)) ||
                length == SQL_NULL_DATA)
                return std::monostate{};
            // A date the engine cannot encode comes back as 0 and reads as no date, just like
            // NULL.
            std::int32_t day = encodeDate(t.year, t.month, t.day);
            if (day == 0)
                return std::monostate{};
            // The time of day is given in milliseconds since midnight: 13:45:30.250 is (13 * 60 +
            // 45) * 60 + 30 = 49530 seconds, thus 49530250.
            return Timestamp{encodeTimestamp(
                day, static_cast<std::int32_t>(((t.hour * 60 + t.minute) * 60 + t.second) * 1000 +
                                               t.fraction / 1000000))};
        }
    }
    return std::monostate{};
}

// Maps a column type reported by the driver to the engine's. Types without a counterpart, such as
// a time of day, are read as text through the default. The match is not exact both ways: a bit or
// tiny integer becomes Int16, and a decimal becomes Float, so its digits pass through a double.
FieldType engineType(SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_LONGVARCHAR:
        case SQL_WLONGVARCHAR:
            return FieldType::Memo;
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIT:
            return FieldType::Int16;
        case SQL_INTEGER:
        case SQL_BIGINT:
            return FieldType::Int32;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            return FieldType::Float;
        case SQL_TYPE_DATE:
        case SQL_DATE:
            return FieldType::Date;
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP:
            return FieldType::Timestamp;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            return FieldType::Binary;
        default:
            return FieldType::Text;
    }
}

// A text column of a catalog result.
std::string textOf(SQLHSTMT stmt, SQLUSMALLINT column) {
    // NULL in a catalog column comes out as an empty string, which callers take as "not given": an
    // index row without a name is left out, for instance.
    const Value v = readColumn(stmt, column, FieldType::Text);
    const auto* s = std::get_if<std::string>(&v);
    return s ? *s : std::string();
}

std::int64_t numberOf(SQLHSTMT stmt, SQLUSMALLINT column) {
    // NULL or an unreadable number comes out as 0, so callers cannot tell it from a real 0.
    const Value v = readColumn(stmt, column, FieldType::Int32);
    const auto* n = std::get_if<std::int64_t>(&v);
    return n ? *n : 0;
}

// One server connection, used from one method to the next without shared statements: methods that
// talk SQL open a Stmt of their own, and nearly all statements go through run and from there
// through execute, which turns driver errors into engine results. Table operations first resolve
// the given name with storedName and build their SQL from the spelling the server returned. The
// dialect and the server's name are read once, at construction.
class OdbcConnection : public Connection {
public:
    // Takes over both handles, and the connection must already be open, since readDialect asks the
    // server at once.
    OdbcConnection(SQLHENV env, SQLHDBC dbc) : m_env(env), m_dbc(dbc) { readDialect(); }
    ~OdbcConnection() override {
        // The order is fixed by ODBC: a connection handle can be freed only after the disconnect,
        // and the environment only after its connection handle.
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }

    const Dialect& dialect() const override { return m_dialect; }

    std::string name(const std::string& identifier) const override {
        // Names go into SQL without quotes, so nothing but a plain identifier passes; the empty
        // answer tells the caller that the name cannot be used.
        return plainIdentifier(identifier) ? identifier : std::string();
    }

    std::string storedName(const std::string& table) override {
        if (!plainIdentifier(table))
            return std::string();
        // The server may keep the name as given or folded: each spelling is asked for.
        for (const std::string& spelling : {table, lowerOf(table), upperOf(table)}) {
            Stmt s(m_dbc);
            if (!s.ok())
                return std::string();
            // SQLTablesW takes its table name as a pattern, so '_' in a name has to be escaped or
            // it would match any character.
            WText pattern = wide(escaped(spelling));
            // Asking for "TABLE" keeps views and system tables out, so those count as not found.
            WText types = wide("TABLE");
            if (!succeeded(SQLTablesW(s.get(), nullptr, 0, nullptr, 0, pattern.data(), SQL_NTS,
                                      types.data(), SQL_NTS)))
                continue;
            while (succeeded(SQLFetch(s.get()))) {
                std::string found = textOf(s.get(), 3);
                // The answer is checked again without regard to case, because without an escape
                // character the pattern can match other tables: "A_B" would also find "AXB". The
                // server's own spelling is returned, and tableFields depends on it, as it compares
                // exactly.
                if (::strcasecmp(found.c_str(), table.c_str()) == 0)
                    return found;
            }
        }
        return std::string();
    }

    // A server binds dates as dates: the stored form is the engine's value.
    Value stored(FieldType type, const Value& value) const override {
        // Comparisons and writes thus bind the same form that readColumn gives back, with no text
        // form for dates in between.
        return valueOfType(type, value);
    }

    short run(const std::string& sql, const std::vector<Param>& params,
              const std::vector<FieldType>* types, std::vector<Row>* rows, std::size_t maxRows,
              std::int64_t* changes) override {
        Stmt s(m_dbc);
        if (!s.ok())
            return kServerFailure;
        // A limit for the driver, so that it need not send more rows than wanted. Its answer is
        // not checked because the loop below counts as well.
        if (maxRows != 0)
            SQLSetStmtAttr(s.get(), SQL_ATTR_MAX_ROWS,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(maxRows)), 0);
        short result = execute(s.get(), sql, params);
        if (result != 0)
            return result;
        // The count is taken before any row is fetched, right after the execution it belongs to.
        if (changes != nullptr) {
            SQLLEN count = 0;
            SQLRowCount(s.get(), &count);
            *changes = count;
        }
        // New rows are added behind those already in the vector; it is not cleared here. The
        // caller's types decide how many columns are read and as what, so they have to follow the
        // order of the select list.
        if (rows != nullptr && types != nullptr) {
            SQLSMALLINT columns = 0;
            SQLNumResultCols(s.get(), &columns);
            // A statement without a result set has 0 columns; fetching from it would be an error,
            // so the loop is not entered.
            while (columns > 0 && succeeded(SQLFetch(s.get()))) {
                Row row;
                for (std::size_t i = 0; i < types->size(); ++i)
                    row.push_back(
                        readColumn(s.get(), static_cast<SQLUSMALLINT>(i + 1), (*types)[i]));
                rows->push_back(std::move(row));
                if (maxRows != 0 && rows->size() >= maxRows)
                    break;
            }
        }
        return 0;
    }

    short runDescribed(const std::string& sql, const std::vector<Param>& params,
                       std::vector<FieldDesc>& columns, std::vector<Row>& rows) override {
        // Both outputs are emptied first, so a failure leaves no columns or rows of an earlier
        // statement.
        columns.clear();
        rows.clear();
        Stmt s(m_dbc);
        if (!s.ok())
            return kServerFailure;
        short result = execute(s.get(), sql, params);
        // Apart from a key violation, whatever execute reports is answered as kSqlError here, a
        // lock conflict and a lost connection included. Callers that must tell those apart use
        // run.
        if (result != 0)
            return result == kKeyViolation ? result : kSqlError;
        SQLSMALLINT count = 0;
        SQLNumResultCols(s.get(), &count);
        for (SQLSMALLINT i = 1; i <= count; ++i) {
            SQLWCHAR name[256] = {};
            SQLSMALLINT length = 0, type = 0, decimals = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeColW(s.get(), static_cast<SQLUSMALLINT>(i), name,
                            static_cast<SQLSMALLINT>(std::size(name)), &length, &type, &size,
                            &decimals, &nullable);
            // The driver reports the full length of a name even when it was cut, so the length is
            // held to the 255 characters the buffer can carry.
            length = std::min<SQLSMALLINT>(length, static_cast<SQLSMALLINT>(std::size(name) - 1));
            // The size is capped at 65535, because long types report sizes up to the billions that
            // would not fit an int.
            columns.push_back({narrow(name, static_cast<std::size_t>(length)), engineType(type),
                               static_cast<int>(std::min<SQLULEN>(size, 65535))});
        }
        while (count > 0 && succeeded(SQLFetch(s.get()))) {
            Row row;
            // The types found above decide how each column is read. ODBC counts columns from 1 and
            // the vector from 0.
            for (SQLSMALLINT i = 1; i <= count; ++i)
                row.push_back(readColumn(s.get(), static_cast<SQLUSMALLINT>(i),
                                         columns[static_cast<std::size_t>(i - 1)].type));
            rows.push_back(std::move(row));
        }
        return 0;
    }

    short validate(const std::string& sql) override {
        Stmt s(m_dbc);
        if (!s.ok())
            return kServerFailure;
        // The statement is prepared but never executed, so checking it changes no data.
        WText text = wide(sql);
        if (!succeeded(SQLPrepareW(s.get(), text.data(), SQL_NTS)))
            return kSqlError;
        // A driver that prepares lazily parses the statement when asked what it gives.
        SQLSMALLINT columns = 0;
        return succeeded(SQLNumResultCols(s.get(), &columns)) ? 0 : kSqlError;
    }

    // Reads the columns of a table from the server's catalog. The table has to be given in the
    // server's own spelling, as storedName returns it; another case finds nothing and answers
    // kTableNotFound.
    short tableFields(const std::string& table, std::vector<FieldDesc>& fields) override {
        fields.clear();
        Stmt s(m_dbc);
        if (!s.ok())
            return kServerFailure;
        WText pattern = wide(escaped(table));
        if (!succeeded(
                SQLColumnsW(s.get(), nullptr, 0, nullptr, 0, pattern.data(), SQL_NTS, nullptr, 0)))
            return kServerFailure;
        std::vector<std::pair<std::int64_t, FieldDesc>> found;
        while (succeeded(SQLFetch(s.get()))) {
            // The name is a pattern for the driver, so rows of other tables can come along when
            // wildcards could not be escaped. They are dropped here.
            if (textOf(s.get(), 3) != table)
                continue;
            FieldDesc f;
            f.name = textOf(s.get(), 4);
            const auto type = static_cast<SQLSMALLINT>(numberOf(s.get(), 5));
            f.type = engineType(type);
            f.size = static_cast<int>(std::min<std::int64_t>(numberOf(s.get(), 7), 65535));
            found.push_back({numberOf(s.get(), 17), f});
        }
        // Index definitions refer to fields by their position, so the order must be the table's.
        // The sort is stable: if a driver gives no positions, they all read as 0 and the driver's
        // order stays.
        std::stable_sort(found.begin(), found.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [position, f] : found)
            fields.push_back(f);
        // Catalog functions answer an unknown table with no rows and no error, so an empty list is
        // what shows that it is missing.
        return fields.empty() ? kTableNotFound : 0;
    }

    // Builds the index list in three steps: the fields, to turn column names into positions; the
    // name of the primary key; then one catalog row per index column, gathered into one entry per
    // index.
    short tableIndexes(const std::string& table, std::vector<IndexDesc>& indexes) override {
        indexes.clear();
        std::vector<FieldDesc> fields;
        short result = tableFields(table, fields);
        if (result != 0)
            return result;
        std::string primary;
        {
            // This statement lives in a block of its own so that it is freed before the next
            // catalog call; some drivers allow one open result per connection. A driver that
            // cannot name the primary key leaves the name empty, and no index is marked primary.
            Stmt s(m_dbc);
            WText name = wide(table);
            if (s.ok() &&
                succeeded(SQLPrimaryKeysW(s.get(), nullptr, 0, nullptr, 0, name.data(), SQL_NTS)))
                while (succeeded(SQLFetch(s.get())))
                    primary = textOf(s.get(), 6);
        }
        Stmt s(m_dbc);
        if (!s.ok())
            return kServerFailure;
        // Unlike SQLColumnsW, this call takes the table name literally and not as a pattern, so it
        // must not be escaped.
        WText name = wide(table);
        if (!succeeded(SQLStatisticsW(s.get(), nullptr, 0, nullptr, 0, name.data(), SQL_NTS,
                                      SQL_INDEX_ALL, SQL_QUICK)))
            return kServerFailure;
        struct Part {
            std::string index;
            bool unique;
            std::int64_t position;
            int column;
        };
        std::vector<Part> parts;
        while (succeeded(SQLFetch(s.get()))) {
            // A statistics row describes the table itself and names no index.
            if (numberOf(s.get(), 7) == SQL_TABLE_STAT)
                continue;
            // The catalog column tells whether the index is not unique, so 0 there means unique.
            // The field position starts at 0 and stays 0 when the column matches no field, as for
            // an index on an expression.
            Part p{textOf(s.get(), 6), numberOf(s.get(), 4) == 0, numberOf(s.get(), 8), 0};
            const std::string column = textOf(s.get(), 9);
            for (std::size_t i = 0; i < fields.size(); ++i)
                if (::strcasecmp(fields[i].name.c_str(), column.c_str()) == 0)
                    p.column = static_cast<int>(i + 1);
            if (!p.index.empty())
                parts.push_back(p);
        }
        for (const Part& p : parts) {
            // Rows with the same index name belong together. The first one creates the entry and
            // sets its flags; the others find it again.
            auto it = std::find_if(indexes.begin(), indexes.end(),
                                   [&](const IndexDesc& i) { return i.name == p.index; });
            if (it == indexes.end()) {
                IndexDesc index;
                index.name = p.index;
                index.unique = p.unique;
                index.primary =
                    !primary.empty() && ::strcasecmp(primary.c_str(), p.index.c_str()) == 0;
                indexes.push_back(index);
                it = indexes.end() - 1;
            }
            it->fields.push_back(p.column);
        }
        // Each index's columns in their order.
        for (IndexDesc& index : indexes) {
            // Sorting pairs orders them by position within the index: (2, 5) and (1, 3) give the
            // fields 3, 5.
            std::vector<std::pair<std::int64_t, int>> ordered;
            for (const Part& p : parts)
                if (p.index == index.name)
                    ordered.push_back({p.position, p.column});
            std::sort(ordered.begin(), ordered.end());
            index.fields.clear();
            for (auto& [position, column] : ordered)
                index.fields.push_back(column);
        }
        return 0;
    }

    short tableInfo(const std::string& table, TableInfo& info) override {
        // A server table has no details of its own to report here; the defaults are returned and
        // the result tells whether the table exists.
        info = TableInfo{};
        return storedName(table).empty() ? kTableNotFound : 0;
    }

    // Creates a table with its indexes and replaces one of the same name, whatever its case. The
    // table options do not apply to a server.
    short createTable(const std::string& table, const std::vector<FieldDesc>& fields,
                      const std::vector<IndexDesc>& indexes, const TableOptions&) override {
        if (!plainIdentifier(table) || fields.empty())
            return kInvalidParameter;
        std::string columns;
        for (const FieldDesc& f : fields) {
            // The names of the table, its columns and its indexes are checked before anything is
            // dropped, so a name that is refused leaves the old table as it was.
            if (!plainIdentifier(f.name))
                return kInvalidParameter;
            columns += (columns.empty() ? "" : ", ") + f.name + " " + typeName(f);
        }
        for (const IndexDesc& index : indexes)
            if (!index.name.empty() && !plainIdentifier(index.name))
                return kInvalidParameter;
        // The old table is dropped under the server's spelling, which may differ in case from the
        // name asked for.
        std::string old = storedName(table);
        if (!old.empty()) {
            short dropped = run("DROP TABLE " + old, {}, nullptr, nullptr, 0, nullptr);
            if (dropped != 0)
                return dropped;
        }
        short result =
            run("CREATE TABLE " + table + " (" + columns + ")", {}, nullptr, nullptr, 0, nullptr);
        if (result != 0)
            return result;
        // Indexes come after the table because each is a statement of its own. The first one that
        // fails ends the work with its result.
        for (const IndexDesc& index : indexes)
            if ((result = makeIndex(table, fields, index)) != 0)
                return result;
        return 0;
    }

    short deleteTable(const std::string& table) override {
        std::string name = storedName(table);
        if (name.empty())
            return kTableNotFound;
        return run("DROP TABLE " + name, {}, nullptr, nullptr, 0, nullptr);
    }

    short renameTable(const std::string& table, const std::string& newName) override {
        std::string name = storedName(table);
        if (name.empty())
            return kTableNotFound;
        if (!plainIdentifier(newName))
            return kInvalidParameter;
        // The check ignores case, so renaming "orders" to "ORDERS" finds the table itself and is
        // refused as well.
        if (!storedName(newName).empty())
            return kKeyViolation;
        if (m_dialect.renameTo)
            return run("ALTER TABLE " + name + " RENAME TO " + newName, {}, nullptr, nullptr, 0,
                       nullptr);
        // sp_rename takes the names as values, so they are bound as parameters instead of being
        // written into the statement.
        return run("{call sp_rename(?, ?)}",
                   {{std::string(name), FieldType::Text}, {std::string(newName), FieldType::Text}},
                   nullptr, nullptr, 0, nullptr);
    }

    short emptyTable(const std::string& table) override {
        std::string name = storedName(table);
        if (name.empty())
            return kTableNotFound;
        // Removes the rows but keeps the table, its columns and its indexes.
        return run("DELETE FROM " + name, {}, nullptr, nullptr, 0, nullptr);
    }

    short addIndex(const std::string& table, const IndexDesc& index) override {
        std::string name = storedName(table);
        if (name.empty())
            return kTableNotFound;
        std::vector<FieldDesc> fields;
        std::vector<IndexDesc> indexes;
        // The results are not looked at: if the fields cannot be read, the list is empty and
        // makeIndex refuses the index with kInvalidParameter.
        tableFields(name, fields);
        tableIndexes(name, indexes);
        // The comparison uses the name the index will really get, so a second unnamed index is
        // recognized by its generated name.
        for (const IndexDesc& existing : indexes)
            if (::strcasecmp(existing.name.c_str(), indexName(name, index).c_str()) == 0)
                return kIndexExists;
        return makeIndex(name, fields, index);
    }

    short deleteIndex(const std::string& table, const std::string& index) override {
        std::string name = storedName(table);
        if (name.empty())
            return kTableNotFound;
        // The index name is written into the statement as it is, so it must be a plain identifier.
        // Whether such an index exists is left to the server.
        if (!plainIdentifier(index))
            return kInvalidParameter;
        return run(
            m_dialect.dropIndexOnTable ? "DROP INDEX " + name + "." + index : "DROP INDEX " + index,
            {}, nullptr, nullptr, 0, nullptr);
    }

    short rebuildIndexes(const std::string& table) override {
        std::string name = storedName(table);
        if (name.empty())
            return kTableNotFound;
        if (!m_dialect.reindexTable)
            return 0;  // the server keeps its indexes itself
        return run("REINDEX TABLE " + name, {}, nullptr, nullptr, 0, nullptr);
    }

    // The wanted position is ignored: a plain ADD leaves the place of the new column to the
    // server. Fields are added one statement at a time, and a failure stops before the remaining
    // ones.
    short addFields(const std::string& table, const std::vector<FieldDesc>& fields, int) override {
        std::string name = storedName(table);
        if (name.empty())
            return kTableNotFound;
        for (const FieldDesc& f : fields) {
            if (!plainIdentifier(f.name))
                return kInvalidParameter;
            short result = run("ALTER TABLE " + name + " ADD " + f.name + " " + typeName(f), {},
                               nullptr, nullptr, 0, nullptr);
            if (result != 0)
                return result;
            // A number holds 0 and a text is blank in every row; a date stays blank.
            std::vector<Param> blank;
            if (f.type == FieldType::Int16 || f.type == FieldType::Int32)
                blank = {{std::int64_t{0}, f.type}};
            else if (f.type == FieldType::Float)
                blank = {{0.0, f.type}};
            else if (f.type == FieldType::Text || f.type == FieldType::Memo)
                blank = {{std::string(), f.type}};
            // Existing rows have NULL in a new column, so they are filled by an update of the
            // whole table. For dates, timestamps and binaries the list stays empty and no update
            // runs.
            if (!blank.empty() && (result = run("UPDATE " + name + " SET " + f.name + " = ?", blank,
                                                nullptr, nullptr, 0, nullptr)) != 0)
                return result;
        }
        return 0;
    }

    short tableType(const std::string& table, std::string& type, int& level) override {
        // There is no table type or level for a server table: an empty text and 0 are given, and
        // the result tells whether the table exists.
        type.clear();
        level = 0;
        return storedName(table).empty() ? kTableNotFound : 0;
    }

    short holdTable(const std::string&, bool, sa::win::UniqueFd& fd) override {
        // No lock is taken for an open table on a server, so an exclusive hold is never refused
        // here; whatever fd held before is released.
        fd.reset();
        return 0;
    }
    std::string lockFile(const std::string&) const override { return std::string(); }
    bool productionIndexMissing(const std::string&) override { return false; }
    short detachIndexes(const std::string&) override { return 0; }

    // Sets the lock timeout of this session in the server's own words, chosen by the server's name
    // as the driver gives it. The value is a number turned into text, because these statements do
    // not generally take parameters.
    short setLockWait(std::int64_t milliseconds) override {
        const std::string ms = std::to_string(milliseconds);
        // Some servers count in whole seconds, so the time is rounded up: 1500 ms gives 2 and 1 ms
        // gives 1, not 0, which would mean no wait.
        const std::string seconds = std::to_string((milliseconds + 999) / 1000);
        const std::string dbms = upperOf(m_dbms);
        auto has = [&](const char* what) { return dbms.find(what) != std::string::npos; };
        std::string sql;
        if (has("POSTGRES"))
            sql = "SET lock_timeout = " + ms;
        else if (has("SQLITE"))
            sql = "PRAGMA busy_timeout = " + ms;
        else if (has("SQL SERVER") || has("SYBASE") || has("ADAPTIVE"))
            sql = "SET LOCK_TIMEOUT " + ms;
        else if (has("DB2"))
            sql = "SET CURRENT LOCK TIMEOUT " + seconds;
        else if (has("INFORMIX"))
            sql = "SET LOCK MODE TO WAIT " + seconds;
        else if (has("MYSQL") || has("MARIADB"))
            sql = "SET SESSION innodb_lock_wait_timeout = " + seconds;
        else
            return 0;  // a server without a session lock timeout of its own
        std::vector<Row> rows;
        const std::vector<FieldType> none;
        return run(sql, {}, &none, &rows, 0, nullptr);
    }
    // Without autocommit the statements that follow join one transaction, until commit or rollback
    // switches it on again. So a successful begin must be followed by one of the two.
    short begin() override {
        return succeeded(SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT,
                                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0))
                   ? 0
                   : kServerFailure;
    }
    short commit() override {
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT);
        short result = 0;
        if (!succeeded(rc)) {
            // The error is read before the rollback, since the next call on the handle replaces
            // its diagnostics.
            auto [state, message] = diagnostic(SQL_HANDLE_DBC, m_dbc);
            m_lastError = state + " " + message;
            // A failed commit is rolled back explicitly, because switching autocommit on commits
            // whatever is still open.
            SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
            result = kServerFailure;
        }
        // Autocommit comes back in both cases, so later statements stand on their own again even
        // after a failure.
        SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        return result;
    }
    void rollback() override {
        // The rollback has to come first: switching autocommit on while the transaction is open
        // would commit it.
        SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
        SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    }
    bool ddlInTransaction() override {
        SQLUSMALLINT capable = 0;
        // SQL_TC_ALL alone means that creating or dropping tables is part of the transaction. The
        // other answers stand for servers that commit at such a statement, ignore it or refuse it,
        // and a failed question counts as no.
        return succeeded(SQLGetInfo(m_dbc, SQL_TXN_CAPABLE, &capable, sizeof capable, nullptr)) &&
               capable == SQL_TC_ALL;
    }
    // On PostgreSQL the holder is the connection's server session: its process number
    // and its start, which the server shows of every session (its start only to the
    // same user); elsewhere this process.
    std::string holderTag() override {
        if (upperOf(m_dbms).find("POSTGRES") == std::string::npos)
            return Connection::holderTag();
        std::vector<Row> rows;
        const std::vector<FieldType> types = {FieldType::Int32, FieldType::Text};
        if (run("SELECT pid, CAST(backend_start AS VARCHAR(64)) FROM pg_stat_activity WHERE pid "
                "= pg_backend_pid()",
                {}, &types, &rows, 1, nullptr) != 0 ||
            rows.empty())
            return Connection::holderTag();
        // When the server gives no usable session number or start, the tag falls back to the one
        // of this process. The start is needed because process numbers are used again later.
        const auto* pid = std::get_if<std::int64_t>(&rows[0][0]);
        const auto* start = std::get_if<std::string>(&rows[0][1]);
        if (pid == nullptr || start == nullptr || start->empty())
            return Connection::holderTag();
        // The form is "PG 4711 <start>"; holderGone takes it apart by the "PG " in front and the
        // first blank after the number.
        return "PG " + std::to_string(*pid) + " " + *start;
    }
    short holderGone(const std::string& tag, bool& gone) override {
        // Not gone is the answer unless proven otherwise, so a malformed tag or a failed query
        // never declares a live holder gone.
        gone = false;
        if (tag.rfind("PG ", 0) != 0)
            return Connection::holderGone(tag, gone);
        if (upperOf(m_dbms).find("POSTGRES") == std::string::npos)
            return 0;  // another server's session cannot be looked at from here
        // In "PG 4711 <start>" the number begins at 3 and the search finds the blank at 7. strtoll
        // stops there, and the start is everything from 8 on, including blanks of its own.
        const std::size_t blank = tag.find(' ', 3);
        if (blank == std::string::npos)
            return 0;
        char* end = nullptr;
        const long long pid = std::strtoll(tag.c_str() + 3, &end, 10);
        const std::string start = tag.substr(blank + 1);
        std::vector<Row> rows;
        const std::vector<FieldType> types = {FieldType::Text};
        short result =
            run("SELECT CAST(backend_start AS VARCHAR(64)) FROM pg_stat_activity WHERE pid = ?",
                {{std::int64_t{pid}, FieldType::Int32}}, &types, &rows, 0, nullptr);
        if (result != 0)
            return result;
        // No session of that number, or one that started at another time: the holder's
        // session ended. A session whose start the server does not show is not known.
        gone = rows.empty();
        for (const Row& row : rows) {
            const auto* now = std::get_if<std::string>(&row[0]);
            gone = now != nullptr && !now->empty() && *now != start;
        }
        return 0;
    }

private:
    // Asks the driver which server this is and sets the spelling of its SQL. If the question fails
    // the name stays empty and the last branch applies.
    void readDialect() {
        SQLWCHAR text[256] = {};
        SQLSMALLINT length = 0;
        SQLGetInfoW(m_dbc, SQL_DBMS_NAME, text, sizeof text, &length);
        // SQLGetInfoW gives lengths in bytes, so they are divided by the size of a character:
        // "PostgreSQL" reports 20 with two-byte characters and gives 10. The result is also held
        // to the buffer, in case the name was cut.
        m_dbms =
            narrow(text, std::min<std::size_t>(static_cast<std::size_t>(length) / sizeof(SQLWCHAR),
                                               std::size(text) - 1));
        SQLWCHAR escape[8] = {};
        length = 0;
        SQLGetInfoW(m_dbc, SQL_SEARCH_PATTERN_ESCAPE, escape, sizeof escape, &length);
        // A driver without an escape character leaves this empty; escaped then returns names
        // unchanged, and the callers sort out surplus matches.
        m_escape = length > 0 ? narrow(escape, 1) : std::string();
        const std::string dbms = upperOf(m_dbms);
        auto has = [&](const char* what) { return dbms.find(what) != std::string::npos; };
        if (has("POSTGRES")) {
            m_dialect.nullsOrdering = true;
            m_dialect.reindexTable = true;
        } else if (has("SQLITE") || has("MYSQL") || has("MARIADB")) {
            // NULL is the lowest value, ascending first.
        } else if (has("SQL SERVER") || has("SYBASE") || has("ADAPTIVE")) {
            m_dialect.limit = Dialect::Limit::Top;
            m_dialect.renameTo = false;
            m_dialect.dropIndexOnTable = true;
        } else if (has("INFORMIX")) {
            m_dialect.limit = Dialect::Limit::First;
        } else if (has("PROGRESS") || has("OPENEDGE")) {
            m_dialect.limit = Dialect::Limit::Top;
        } else {
            // Oracle, DB2 and the others of the standard's spelling.
            m_dialect.limit = Dialect::Limit::FetchFirst;
            m_dialect.nullsOrdering = true;
        }
    }

    // A name as a catalog pattern: its wildcards escaped.
    std::string escaped(const std::string& name) const {
        // With '\' as the escape character "ORDER_LINES" becomes "ORDER\_LINES". The escape
        // character itself is escaped too, so it cannot act on the character after it.
        if (m_escape.empty())
            return name;
        std::string out;
        for (char c : name) {
            if (c == '_' || c == '%' || c == m_escape[0])
                out += m_escape;
            out += c;
        }
        return out;
    }

    // The server's type for an engine column, as its catalog names it.
    std::string typeName(const FieldDesc& f) {
        struct Choice {
            std::vector<SQLSMALLINT> sqlTypes;
            const char* fallback;
            bool sized;
        };
        // Each engine type has a list of SQL types in order of preference, a name to use when the
        // server offers none of them, and whether its length may be written behind the name.
        Choice choice{{SQL_VARCHAR}, "VARCHAR", true};
        switch (f.type) {
            case FieldType::Text:
                choice = {{SQL_VARCHAR, SQL_WVARCHAR, SQL_CHAR}, "VARCHAR", true};
                break;
            case FieldType::Int16:
                choice = {{SQL_SMALLINT, SQL_INTEGER}, "SMALLINT", false};
                break;
            case FieldType::Int32:
                choice = {{SQL_INTEGER, SQL_BIGINT}, "INTEGER", false};
                break;
            case FieldType::Float:
                choice = {{SQL_DOUBLE, SQL_FLOAT, SQL_REAL}, "DOUBLE PRECISION", false};
                break;
            case FieldType::Date:
                choice = {{SQL_TYPE_DATE, SQL_TYPE_TIMESTAMP}, "DATE", false};
                break;
            case FieldType::Timestamp:
                choice = {{SQL_TYPE_TIMESTAMP}, "TIMESTAMP", false};
                break;
            case FieldType::Memo:
                choice = {{SQL_LONGVARCHAR, SQL_WLONGVARCHAR}, "TEXT", false};
                break;
            case FieldType::Binary:
                choice = {{SQL_LONGVARBINARY, SQL_VARBINARY}, "BLOB", false};
                break;
        }
        std::string type;
        bool takesSize = choice.sized;
        for (SQLSMALLINT sqlType : choice.sqlTypes) {
            // The server is asked once per SQL type and connection. A type it does not offer is
            // remembered with an empty name, so it is not asked for again either.
            auto known = m_types.find(sqlType);
            if (known == m_types.end()) {
                // The server's first type of that kind, one without a time zone for a
                // timestamp (the engine's times are local, as the ERP's are).
                std::pair<std::string, bool> found{std::string(), false}, first = found;
                Stmt s(m_dbc);
                if (s.ok() && succeeded(SQLGetTypeInfoW(s.get(), sqlType)))
                    while (succeeded(SQLFetch(s.get()))) {
                        // The second value tells whether the type takes parameters when a column
                        // is created, such as a length.
                        const std::pair<std::string, bool> row{textOf(s.get(), 1),
                                                               !textOf(s.get(), 6).empty()};
                        const std::string upper = upperOf(row.first);
                        if (first.first.empty())
                            first = row;
                        // If the server lists "timestamptz" before "timestamp", the first is only
                        // noted and the second is taken.
                        if (upper.find("TZ") == std::string::npos &&
                            upper.find("ZONE") == std::string::npos) {
                            found = row;
                            break;
                        }
                    }
                // A server whose only timestamp keeps a zone takes the standard's name.
                if (found.first.empty() && !first.first.empty())
                    found = {choice.fallback, false};
                known = m_types.emplace(sqlType, found).first;
            }
            // The first SQL type the server has a name for wins. The length is written only when
            // the engine type has one and the server's type accepts it.
            if (!known->second.first.empty()) {
                type = known->second.first;
                takesSize = choice.sized && known->second.second;
                break;
            }
        }
        if (type.empty())
            type = choice.fallback;
        // A length of 0 would be refused by servers, so at least 1 is written: a text of size 30
        // gives "VARCHAR(30)" and one of size 0 "VARCHAR(1)".
        if (takesSize)
            type += "(" + std::to_string(std::max(f.size, 1)) + ")";
        return type;
    }

    // The engine's primary index may have no name, but a server needs one: for the table ORDERS it
    // becomes ORDERS_PRIMARY.
    static std::string indexName(const std::string& table, const IndexDesc& index) {
        return index.name.empty() ? table + "_PRIMARY" : index.name;
    }

    short makeIndex(const std::string& table, const std::vector<FieldDesc>& fields,
                    const IndexDesc& index) {
        // Builds the column list from field positions, which count from 1. With the fields NO,
        // NAME and CITY, the index fields 3, 1 give "CITY, NO". A position outside the table
        // refuses the index before any SQL is sent.
        std::string columns;
        for (int n : index.fields) {
            if (n < 1 || n > static_cast<int>(fields.size()))
                return kInvalidParameter;
            columns += (columns.empty() ? "" : ", ") + fields[static_cast<size_t>(n - 1)].name;
        }
        const std::string name = indexName(table, index);
        if (columns.empty() || !plainIdentifier(name))
            return kInvalidParameter;
        // A primary index is made as a unique index, not as a key constraint of the table.
        short result =
            run(std::string("CREATE ") + (index.unique || index.primary ? "UNIQUE " : "") +
                    "INDEX " + name + " ON " + table + " (" + columns + ")",
                {}, nullptr, nullptr, 0, nullptr);
        // A statement the server refuses is answered as kEngineFailure, since the caller gave no
        // SQL of its own. A key violation passes through: it means that existing rows hold
        // duplicates.
        return result == kSqlError ? kEngineFailure : result;
    }

    // Prepares sql, binds params and executes it: 0, kKeyViolation for a unique key
    // refused, kSqlError for a statement refused, kServerFailure otherwise.
    short execute(SQLHSTMT stmt, const std::string& sql, const std::vector<Param>& params) {
        WText text = wide(sql);
        if (!succeeded(SQLPrepareW(stmt, text.data(), SQL_NTS)))
            return failure(stmt, kSqlError);
        // The buffers have to outlive SQLExecute, which reads the bound addresses; after it they
        // are no longer needed, so they can end with this method while the caller still fetches
        // rows.
        std::vector<Bound> buffers;
        if (!bindAll(stmt, params, buffers))
            return failure(stmt, kSqlError);
        SQLRETURN rc = SQLExecute(stmt);
        // SQL_NO_DATA is how an update or delete that touched no row answers. That is a success
        // with 0 changes.
        if (rc == SQL_NO_DATA || succeeded(rc))
            return 0;
        return failure(stmt, kSqlError);
    }

    // Turns the statement's diagnostics into an engine result by SQLSTATE class first and message
    // text second, as some drivers report just a general state. It must be called before the
    // handle is used again.
    short failure(SQLHSTMT stmt, short otherwise) {
        auto [state, message] = diagnostic(SQL_HANDLE_STMT, stmt);
        m_lastError = state + " " + message;
        const std::string lower = lowerOf(message);
        // For example 23505 gives kKeyViolation, 40P01 kLockConflict, HY000 with "database is
        // locked" kLockConflict, 08S01 kServerFailure, and 42601 the caller's own answer. Class 23
        // covers other constraints as well, such as a NULL where none is allowed.
        if (state.rfind("23", 0) == 0 || lower.find("unique") != std::string::npos ||
            lower.find("duplicate") != std::string::npos)
            return kKeyViolation;
        // A lock held elsewhere past the wait: PostgreSQL's lock_not_available, a
        // deadlock or serialization failure, a timeout, a busy SQLite file.
        if (state.rfind("40", 0) == 0 || state == "HYT00" || state == "55P03" ||
            lower.find("lock timeout") != std::string::npos ||
            lower.find("lock request time out") != std::string::npos ||
            lower.find("database is locked") != std::string::npos)
            return kLockConflict;
        if (state.rfind("08", 0) == 0)
            return kServerFailure;
        return otherwise;
    }

    SQLHENV m_env;
    SQLHDBC m_dbc;
    Dialect m_dialect;
    // The server's name as its driver gives it; setLockWait and the holder methods compare it in
    // upper case.
    std::string m_dbms;
    std::string m_escape;
    std::string m_lastError;
    // Per SQL type, the server's type name and whether it takes parameters; filled by typeName as
    // types are asked for.
    std::map<SQLSMALLINT, std::pair<std::string, bool>> m_types;
};

// A value of a connection string that nothing in it can end: as it is when it holds
// none of ; { } = and no blank at either end (not every driver takes braces off), else
// braced as the ODBC standard has it.
std::string braced(const std::string& value) {
    if (value.find_first_of(";{}=") == std::string::npos &&
        (value.empty() || (value.front() != ' ' && value.back() != ' ')))
        return value;
    // Within braces only '}' needs care, and it is doubled: a;b}c becomes {a;b}}c}.
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}')
            out += '}';
    }
    return out + "}";
}

}  // namespace

std::unique_ptr<Connection> openServer(const std::string& source, const std::string& user,
                                       const std::string& password, short& result) {
    // Set first, so that the early returns below already carry a result.
    result = kServerFailure;
    SQLHENV env = SQL_NULL_HENV;
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return nullptr;
    // The version must be declared before a connection handle is allocated, or ODBC refuses the
    // allocation. It also selects the ODBC 3 states that failure and the check below compare with.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return nullptr;
    }
    // The time allowed for the login is 15 seconds. It acts on the connecting itself, so it is set
    // before that.
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
    SQLRETURN rc;
    // A '=' marks a connection string; a source without one is the name of a configured data
    // source.
    if (source.find('=') != std::string::npos) {
        // A connection string: the user and password go in as braced values.
        std::string text = source;
        // Trailing semicolons and blanks go, so that appending ";UID=" does not leave an empty
        // entry in between.
        while (!text.empty() && (text.back() == ';' || text.back() == ' '))
            text.pop_back();
        if (!user.empty())
            text += ";UID=" + braced(user);
        text += ";PWD=" + braced(password);
        WText connection = wide(text);
        SQLWCHAR out[1024];
        SQLSMALLINT length = 0;
        // No window is given and no prompt allowed: a string that lacks something fails instead of
        // waiting for a dialog.
        rc = SQLDriverConnectW(dbc, nullptr, connection.data(), SQL_NTS, out,
                               static_cast<SQLSMALLINT>(std::size(out)), &length,
                               SQL_DRIVER_NOPROMPT);
    } else {
        WText dsn = wide(source), name = wide(user), secret = wide(password);
        rc = SQLConnectW(dbc, dsn.data(), SQL_NTS, name.data(), SQL_NTS, secret.data(), SQL_NTS);
    }
    if (!succeeded(rc)) {
        // Read before the handles are freed, as the diagnostics go with them.
        auto [state, message] = diagnostic(SQL_HANDLE_DBC, dbc);
        const std::string lower = lowerOf(message);
        // Class 28 is the standard's refused login. Drivers that report another state are
        // recognized by the words of their message, so the caller can ask for the password again
        // instead of reporting the server as unreachable.
        result = state.rfind("28", 0) == 0 || lower.find("password") != std::string::npos ||
                         lower.find("authentication") != std::string::npos
                     ? kInvalidPassword
                     : kServerFailure;
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return nullptr;
    }
    result = 0;
    // From here on the object owns both handles and releases them in its destructor.
    return std::make_unique<OdbcConnection>(env, dbc);
}

}  // namespace sa::bde::detail
