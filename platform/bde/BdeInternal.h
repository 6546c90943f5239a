#pragma once
// Inside the engine: the open database, statements with their bound values, and the
// conversions between engine values and their stored forms (see BdeEngine.h).

#include <sqlite3.h>

#include <string>
#include <vector>

#include "bde/BdeEngine.h"

namespace sa::bde {

struct Database {
    std::string folder;
    sqlite3* db = nullptr;
};

namespace detail {

// A prepared statement, finalized when it goes.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }
    // Binds the values from parameter `first` on.
    void bind(const std::vector<Value>& values, int first = 1);
    void bindText(int index, const std::string& text);
    void bindInt(int index, std::int64_t value);
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step();

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// A checked identifier in double quotes; empty when the name cannot be one.
std::string quoted(const std::string& name);
bool validName(const std::string& name);
// The stored form of a value for a column of that type, and back.
Value toStored(FieldType type, const Value& value);
Value fromColumn(FieldType type, sqlite3_stmt* stmt, int column);
// The engine's result for an SQLite result code.
short resultOf(int code);
// Runs a statement without values: 0 or the engine's code.
short run(sqlite3* db, const std::string& sql);
// The SQLite name of an index of a table.
std::string indexSqlName(const std::string& table, const std::string& index);
// The companion lock file of a table.
std::string lockFilePath(const std::string& folder, const std::string& table);
// Takes byte 0 of a table's lock file exclusively, without waiting, into fd: 0, or
// kTableInUse while a cursor (of any station, this one's too) has the table open.
short takeTableAlone(const std::string& folder, const std::string& table, sa::win::UniqueFd& fd);
// An OFD lock of one byte without waiting; conflict tells a lock held elsewhere.
bool setByteLock(int fd, std::int64_t offset, short type, bool& conflict);

}  // namespace detail
}  // namespace sa::bde
