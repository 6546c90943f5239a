#pragma once
// Errors of the table database. Every failure is an `Error` carrying a code and a
// message that names what is wrong (the folder, the table, the field, the value).
// Callers that must tell one failure from another test the code: 10241 is the
// engine's record-lock code, which the programs turn into their own texts; the
// other numbers only need to be distinct.

#include <QString>

#include "error/Error.h"

#include <stdexcept>

namespace sa::tabledb {

enum class ErrorCode : int {
    KeyViolation = 9729,    // a unique or primary index already holds the key
    RecordChanged = 8708,   // the row in edit was deleted by another station
    RecordLocked = 10241,   // the row is held in edit by another session or station
    DatabaseBusy = 10243,   // another station kept the database file locked too long
    NotFound = 11010,       // missing folder, database file, table, field or index
    TableInUse = 11013,     // an exclusive open refused: the table is open elsewhere
    InvalidValue = 12001,   // a value of the wrong type or out of range for a field
    InvalidState = 12002,   // an operation that the table's state does not allow
    NotSupported = 12003,   // a field type, index option or definition the engine refuses
    Damaged = 12004,        // a database file that is not a database or is corrupt
    AlreadyExists = 12005,  // a table or file that creation would replace
    Io = 12006,             // the file system refused (folder, permission, disk full)
    Sql = 12007,            // any other error of the SQL engine
    OutOfMemory = 12008,    // the SQL engine's heap refused (EngineHeapBound, Database.h)
};

class Error : public sa::Error {
public:
    Error(ErrorCode code, const QString& message);
    ErrorCode code() const { return m_code; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    ErrorCode m_code;
};

// The failures callers catch by kind.
class RecordLockedError : public Error {
public:
    explicit RecordLockedError(const QString& message) : Error(ErrorCode::RecordLocked, message) {}
};

class TableInUseError : public Error {
public:
    explicit TableInUseError(const QString& message) : Error(ErrorCode::TableInUse, message) {}
};

class NotFoundError : public Error {
public:
    explicit NotFoundError(const QString& message) : Error(ErrorCode::NotFound, message) {}
};

class ValueError : public Error {
public:
    explicit ValueError(const QString& message) : Error(ErrorCode::InvalidValue, message) {}
};

class DamagedError : public Error {
public:
    explicit DamagedError(const QString& message) : Error(ErrorCode::Damaged, message) {}
};

}  // namespace sa::tabledb
