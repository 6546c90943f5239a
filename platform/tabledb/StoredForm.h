#pragma once
// Internal: the stored form of values and its conversions. A row read from a table
// is kept as raw SQLite values (what the file holds); fields convert to and from
// the Qt types on access, so a row costs no conversion that nobody asks for.

#include "tabledb/Currency.h"
#include "tabledb/Definitions.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sa::tabledb::detail {

struct RawValue {
    enum Kind : std::uint8_t { Null, Int, Real, Text, Blob };
    Kind kind = Null;
    std::int64_t i = 0;
    double d = 0;
    std::string s;  // text (UTF-8) or bytes

    void setNull() { kind = Null; }
    void setInt(std::int64_t v) {
        kind = Int;
        i = v;
    }
    void setReal(double v) {
        kind = Real;
        d = v;
    }
    void setText(std::string_view v) {
        kind = Text;
        s.assign(v);
    }
    void setBlob(std::string_view v) {
        kind = Blob;
        s.assign(v);
    }
    bool isNull() const { return kind == Null; }
    friend bool operator==(const RawValue& a, const RawValue& b);
};

// Reads column `col` of the current row of `stmt` into `out`, reusing its buffer.
void readColumn(sqlite3_stmt* stmt, int col, RawValue& out);
// Binds `value` to parameter `index` (1-based); the value must outlive the step.
void bindRaw(sqlite3_stmt* stmt, int index, const RawValue& value);
// A stable text of a value, for lock hashes: case folded when `fold` is set.
std::string keyText(const RawValue& value, bool fold);

// Stored form of a Qt value for a field of type `field`; throws ValueError naming the
// field when the value cannot be stored there.
RawValue toStored(const FieldDef& field, const QVariant& value);
void toStored(const FieldDef& field, const QVariant& value, RawValue& out);
void storeString(const FieldDef& field, const QString& text, RawValue& out);
// A whole number for an integer field; throws ValueError when it is out of the type's range.
void storeInteger(const FieldDef& field, std::int64_t number, RawValue& out);

// Qt form of a stored value (QVariant() for NULL).
QVariant fromStored(const FieldDef& field, const RawValue& value);
QString storedAsString(const FieldDef& field, const RawValue& value);
std::int64_t storedAsInteger(const FieldDef& field, const RawValue& value);
double storedAsFloat(const FieldDef& field, const RawValue& value);
Currency storedAsCurrency(const FieldDef& field, const RawValue& value);
bool storedAsBoolean(const FieldDef& field, const RawValue& value);
QDate storedAsDate(const FieldDef& field, const RawValue& value);
QTime storedAsTime(const FieldDef& field, const RawValue& value);
QDateTime storedAsDateTime(const FieldDef& field, const RawValue& value);
QByteArray storedAsBytes(const FieldDef& field, const RawValue& value);

// Text `text` without trailing blanks and cut to `size` characters (size 0: no cut).
QString trimmedAndCut(const QString& text, int size);
// The length in UTF-16 units of what trimmedAndCut keeps.
qsizetype storedLength(QStringView text, int size);

// Stored forms of dates and times ('YYYY-MM-DD', 'HH:MM:SS.zzz',
// 'YYYY-MM-DD HH:MM:SS.zzz' in local time); an invalid value is NULL.
void storeDate(const QDate& date, RawValue& out);
void storeTime(const QTime& time, RawValue& out);
void storeDateTime(const QDateTime& dateTime, RawValue& out);
QString dateText(const QDate& date);
QString timeText(const QTime& time);
QString dateTimeText(const QDateTime& dateTime);

}  // namespace sa::tabledb::detail
