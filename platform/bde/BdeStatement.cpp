/*
 * Moves field values between the engine's Value variant and SQLite. Statement owns one prepared
 * statement and finalizes it on destruction; toStored gives the form written for a field type, and
 * fromColumn reads a column back. Dates cross as ISO text, through isoText going out and parseIso
 * coming in, so the two must keep one format. The other functions check and build names and fold
 * SQLite result codes into the engine's short codes.
 */
#include "bde/BdeInternal.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace sa::bde::detail {

Statement::Statement(sqlite3* db, const std::string& sql) {
    // The null test comes first, so prepare is never called without a connection. After a failure
    // the handle is null, which step() answers with SQLITE_MISUSE.
    if (db == nullptr || sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &m_stmt,
                                            nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

// SQLite numbers parameters from 1. Each value uses up one slot even when bound as null, so with
// first = 3 the second value goes to parameter 4.
void Statement::bind(const std::vector<Value>& values, int first) {
    int index = first;
    for (const Value& value : values) {
        if (const auto* i = std::get_if<std::int64_t>(&value))
            sqlite3_bind_int64(m_stmt, index, *i);
        else if (const auto* d = std::get_if<double>(&value))
            sqlite3_bind_double(m_stmt, index, *d);
        else if (const auto* s = std::get_if<std::string>(&value))
            sqlite3_bind_blob(m_stmt, index, s->data(), static_cast<int>(s->size()),
                              SQLITE_TRANSIENT);
        else if (const auto* t = std::get_if<Timestamp>(&value)) {
            // Only stored forms are bound: a timestamp is already its ISO text here.
            (void)t;
            // A Timestamp still in its variant form loses its value here, so it has to pass
            // through toStored before binding.
            sqlite3_bind_null(m_stmt, index);
        } else
            sqlite3_bind_null(m_stmt, index);
        ++index;
    }
}

void Statement::bindText(int index, const std::string& text) {
    sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::bindInt(int index, std::int64_t value) {
    sqlite3_bind_int64(m_stmt, index, value);
}

int Statement::step() {
    return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE;
}

// quoted() wraps a name in double quotes without escaping, so a quote inside one must be refused
// here. The limit of 128 counts bytes, not characters.
bool validName(const std::string& name) {
    if (name.empty() || name.size() > 128)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == '"' || c == 0x7F)
            return false;
    // The engine's own tables and SQLite's are not the caller's.
    std::string lower;
    for (unsigned char c : name)
        lower += static_cast<char>(std::tolower(c));
    return lower.rfind("bde_", 0) != 0 && lower.rfind("sqlite_", 0) != 0;
}

std::string quoted(const std::string& name) {
    return validName(name) ? "\"" + name + "\"" : std::string();
}

namespace {

std::string isoText(const Timestamp& stamp, bool withTime) {
    std::int32_t day = 0, ms = 0;
    int y = 0, m = 0, d = 0;
    // A stamp that does not decode gives an empty text, the same form in which a blank date is
    // stored.
    if (!decodeTimestamp(stamp.value, day, ms) || !decodeDate(day, y, m, d))
        return std::string();
    char text[40];
    // ms counts milliseconds from midnight: 3723004 gives hour 1, minute 62 % 60 = 2, second 3723
    // % 60 = 3 and rest 4, written 01:02:03.004.
    if (withTime)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d,
                      ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    return text;
}

bool parseIso(const std::string& text, Timestamp& out) {
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0, zzz = 0;
    int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d.%d", &y, &m, &d, &hh, &mm, &ss, &zzz);
    // A date alone fills three numbers and leaves the time at midnight.
    if (n < 3)
        return false;
    std::int32_t day = encodeDate(y, m, d);
    if (day == 0)
        return false;
    out.value = encodeTimestamp(day, ((hh * 60 + mm) * 60 + ss) * 1000 + zzz);
    return true;
}

}  // namespace

// A value of a kind the field cannot take is no error: it becomes the type's blank, an empty
// string or 0.
Value toStored(FieldType type, const Value& value) {
    switch (type) {
        case FieldType::Text:
        case FieldType::Memo:
            if (const auto* s = std::get_if<std::string>(&value))
                return *s;
            return std::string();
        case FieldType::Int16:
        case FieldType::Int32:
            if (const auto* i = std::get_if<std::int64_t>(&value))
                return *i;
            if (const auto* d = std::get_if<double>(&value))
                return std::isfinite(*d) ? static_cast<std::int64_t>(std::trunc(*d))
                                         : std::int64_t{0};
            return std::int64_t{0};
        case FieldType::Float:
            if (const auto* d = std::get_if<double>(&value))
                return *d;
            if (const auto* i = std::get_if<std::int64_t>(&value))
                return static_cast<double>(*i);
            return 0.0;
        case FieldType::Date:
        case FieldType::Timestamp:
            if (const auto* t = std::get_if<Timestamp>(&value)) {
                std::string text = isoText(*t, type == FieldType::Timestamp);
                return text;
            }
            return std::string();
    }
    return std::monostate{};
}

Value fromColumn(FieldType type, sqlite3_stmt* stmt, int column) {
    switch (type) {
        case FieldType::Text:
        case FieldType::Memo: {
            const void* bytes = sqlite3_column_blob(stmt, column);
            int size = sqlite3_column_bytes(stmt, column);
            return bytes ? std::string(static_cast<const char*>(bytes), static_cast<size_t>(size))
                         : std::string();
        }
        case FieldType::Int16:
        case FieldType::Int32:
            return static_cast<std::int64_t>(sqlite3_column_int64(stmt, column));
        case FieldType::Float:
            return sqlite3_column_double(stmt, column);
        case FieldType::Date:
        case FieldType::Timestamp: {
            const unsigned char* text = sqlite3_column_text(stmt, column);
            Timestamp stamp;
            // Null, empty or unreadable text comes back as monostate, so a blank date that
            // toStored wrote as an empty string reads as blank again.
            if (text && *text && parseIso(reinterpret_cast<const char*>(text), stamp))
                return stamp;
            return std::monostate{};
        }
    }
    return std::monostate{};
}

short resultOf(int code) {
    // The low byte is the primary code: SQLITE_CONSTRAINT_UNIQUE, 2067, masks to 19, which is
    // SQLITE_CONSTRAINT.
    switch (code & 0xFF) {
        case SQLITE_OK:
        case SQLITE_DONE:
        case SQLITE_ROW:
            return 0;
        case SQLITE_CONSTRAINT:
            return kKeyViolation;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return kLockConflict;
        default:
            return kEngineFailure;
    }
}

// Steps once, which completes a statement that returns no rows; a first row counts as success and
// is dropped. Failure to prepare gives kSqlError, while failure to execute goes through resultOf.
short run(sqlite3* db, const std::string& sql) {
    Statement statement(db, sql);
    if (!statement.ok())
        return kSqlError;
    return resultOf(statement.step());
}

// SQLite index names share one namespace per database, so the table goes in front: clie01 with an
// empty index name gives CLIE01$PRIMARY.
std::string indexSqlName(const std::string& table, const std::string& index) {
    std::string upper;
    for (unsigned char c : table)
        upper += static_cast<char>(std::toupper(c));
    return upper + "$" + (index.empty() ? std::string("PRIMARY") : index);
}

// Upper-casing brings clie01 and CLIE01 to one lock file: with folder /data both give
// /data/CLIE01.bdelock.
std::string lockFilePath(const std::string& folder, const std::string& table) {
    std::string upper;
    for (unsigned char c : table)
        upper += static_cast<char>(std::toupper(c));
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + upper + ".bdelock";
}

}  // namespace sa::bde::detail
