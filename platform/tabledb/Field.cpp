/*
 * Reads and writes one field by fetching its definition and stored value from the record source at
 * each call, so a `Field` holds no data and follows whatever row the source presents. Reads pass
 * the stored value through the conversions of StoredForm. Writes obtain their target from
 * `writableValue`, which throws when the row cannot be written. The source is not owned and must
 * outlive the `Field`.
 */
#include "tabledb/Field.h"

#include "tabledb/StoredForm.h"

#include <cmath>

namespace sa::tabledb {

using detail::RawValue;

bool Field::isNull() const {
    return m_source->rawValue(m_index).isNull();
}
QVariant Field::value() const {
    return detail::fromStored(def(), m_source->rawValue(m_index));
}
QString Field::asString() const {
    return detail::storedAsString(def(), m_source->rawValue(m_index));
}
std::int64_t Field::asInteger() const {
    return detail::storedAsInteger(def(), m_source->rawValue(m_index));
}
double Field::asFloat() const {
    return detail::storedAsFloat(def(), m_source->rawValue(m_index));
}
Currency Field::asCurrency() const {
    return detail::storedAsCurrency(def(), m_source->rawValue(m_index));
}
bool Field::asBoolean() const {
    return detail::storedAsBoolean(def(), m_source->rawValue(m_index));
}
QDate Field::asDate() const {
    return detail::storedAsDate(def(), m_source->rawValue(m_index));
}
QTime Field::asTime() const {
    return detail::storedAsTime(def(), m_source->rawValue(m_index));
}
QDateTime Field::asDateTime() const {
    return detail::storedAsDateTime(def(), m_source->rawValue(m_index));
}
QByteArray Field::asBytes() const {
    return detail::storedAsBytes(def(), m_source->rawValue(m_index));
}

void Field::setValue(const QVariant& value) {
    // The conversion comes before the target is requested, so a value that fails to convert leaves
    // the row untouched.
    RawValue stored = detail::toStored(def(), value);
    m_source->writableValue(m_index) = std::move(stored);
}

void Field::setString(const QString& text) {
    const FieldDef& d = def();
    if (isTextType(d.type)) {
        // Here the target is requested first and `storeString` fills it in place, so a row that
        // cannot be written is refused before any conversion.
        RawValue& target = m_source->writableValue(m_index);
        detail::storeString(d, text, target);
        return;
    }
    setValue(QVariant(text));
}

// The setters below store directly when the field holds the value's own kind, and
// go through setValue's conversions otherwise; both give the same stored form.

void Field::setInteger(std::int64_t number) {
    const FieldDef& d = def();
    if (isIntegerType(d.type)) {
        // Built in a local value first, so that a number `storeInteger` refuses with an exception
        // never reaches the row.
        RawValue stored;
        detail::storeInteger(d, number, stored);
        m_source->writableValue(m_index) = stored;
        return;
    }
    setValue(QVariant::fromValue<qlonglong>(number));
}

void Field::setFloat(double number) {
    // Infinities and NaN skip the direct path and are left to the conversion in `setValue`.
    if (def().type == FieldType::Float && std::isfinite(number)) {
        m_source->writableValue(m_index).setReal(number);
        return;
    }
    setValue(QVariant(number));
}

void Field::setCurrency(Currency amount) {
    // Both types store the amount as the integer from `units()`, so no floating-point step can
    // round it.
    if (def().type == FieldType::Currency || def().type == FieldType::BCD) {
        m_source->writableValue(m_index).setInt(amount.units());
        return;
    }
    setValue(QVariant::fromValue(amount));
}

void Field::setBoolean(bool flag) {
    if (def().type == FieldType::Boolean) {
        m_source->writableValue(m_index).setInt(flag ? 1 : 0);
        return;
    }
    setValue(QVariant(flag));
}
void Field::setDate(const QDate& date) {
    if (def().type == FieldType::Date) {
        detail::storeDate(date, m_source->writableValue(m_index));
        return;
    }
    // For other field types an invalid date becomes an empty variant, that is, no value instead of
    // a broken date.
    setValue(date.isValid() ? QVariant(date) : QVariant());
}
void Field::setDateTime(const QDateTime& dateTime) {
    if (def().type == FieldType::DateTime) {
        detail::storeDateTime(dateTime, m_source->writableValue(m_index));
        return;
    }
    setValue(dateTime.isValid() ? QVariant(dateTime) : QVariant());
}
void Field::setBytes(const QByteArray& bytes) {
    setValue(QVariant(bytes));
}
void Field::clear() {
    // Emptying counts as a write, so it too throws when the row cannot be written.
    m_source->writableValue(m_index).setNull();
}

}  // namespace sa::tabledb
