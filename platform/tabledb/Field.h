#pragma once
// Access to one field of the current row of a table or query, by name:
//     table.field("PRECIO").asCurrency()
//     table.field("NOMBRE").setValue(name)
// Reads convert the stored form to the asked type (an empty field reads as 0, false,
// an empty text or an invalid date) and fail with ValueError naming the field when
// the value cannot be read that way. Writes need the table in edit or insert state
// and convert the value to the field's stored form (see TableDb.h).

#include "tabledb/Currency.h"
#include "tabledb/Definitions.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <cstdint>

namespace sa::tabledb {

namespace detail {
struct RawValue;

// What a Field reads from and writes to: the current row of a table or a query.
class RecordSource {
public:
    virtual ~RecordSource() = default;
    virtual const FieldDef& fieldDef(int index) const = 0;
    virtual const RawValue& rawValue(int index) const = 0;
    virtual RawValue& writableValue(int index) = 0;  // throws when the row cannot be written
};
}  // namespace detail

class Field {
public:
    Field(detail::RecordSource* source, int index) : m_source(source), m_index(index) {}

    const QString& name() const { return def().name; }
    FieldType type() const { return def().type; }
    int size() const { return def().size; }
    int index() const { return m_index; }

    bool isNull() const;
    QVariant value() const;
    QString asString() const;
    std::int64_t asInteger() const;
    double asFloat() const;
    Currency asCurrency() const;
    bool asBoolean() const;
    QDate asDate() const;
    QTime asTime() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;

    void setValue(const QVariant& value);
    void setString(const QString& text);
    void setInteger(std::int64_t number);
    void setFloat(double number);
    void setCurrency(Currency amount);
    void setBoolean(bool flag);
    void setDate(const QDate& date);
    void setDateTime(const QDateTime& dateTime);
    void setBytes(const QByteArray& bytes);
    void clear();

private:
    const FieldDef& def() const { return m_source->fieldDef(m_index); }
    detail::RecordSource* m_source;
    int m_index;
};

}  // namespace sa::tabledb
