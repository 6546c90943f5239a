/*
 * Converts field values between QVariant and the form SQLite keeps, carried in a RawValue tagged
 * with its kind. On the way in, toStored chooses the conversion by field type and bindRaw hands
 * the result to a statement; on the way out, readColumn fills a RawValue and fromStored or one of
 * the storedAs functions interprets it for the field. Money is kept as whole units, booleans as 0
 * or 1, dates and times as fixed-width text whose alphabetical order is the order in time for
 * years 1 to 9999. Writing is strict and throws ValueError rather than lose a fraction, while
 * reading a number as an integer rounds it.
 */
#include "tabledb/StoredForm.h"

#include "tabledb/Errors.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace sa::tabledb::detail {
namespace {

// Being noreturn, it can end a switch case or a branch without a break or return; the callers rely
// on that to use their variables afterwards without another check.
[[noreturn]] void wrongValue(const FieldDef& field, const QString& what) {
    throw ValueError(
        QStringLiteral("field %1 (%2): %3").arg(field.name, fieldTypeName(field.type), what));
}

// The quoted value for error messages. A valid variant whose text is empty, because it is an empty
// string or a type without a text conversion, shows its type name instead, so the message never
// quotes nothing for it.
QString describe(const QVariant& v) {
    QString text = v.toString();
    if (text.isEmpty() && v.isValid())
        text = QString::fromLatin1(v.typeName());
    return QStringLiteral("'%1'").arg(text);
}

bool isNullVariant(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

// Both limits are inclusive. Types without a case of their own, Largeint among them, get the whole
// 64-bit range, so the caller's comparison passes for any number.
void integerRange(FieldType type, std::int64_t& low, std::int64_t& high) {
    switch (type) {
        case FieldType::Smallint:
            low = -32768;
            high = 32767;
            return;
        case FieldType::Word:
            low = 0;
            high = 65535;
            return;
        case FieldType::Integer:
        case FieldType::AutoInc:
            low = std::numeric_limits<std::int32_t>::min();
            high = std::numeric_limits<std::int32_t>::max();
            return;
        default:
            low = std::numeric_limits<std::int64_t>::min();
            high = std::numeric_limits<std::int64_t>::max();
            return;
    }
}

// Takes English and Spanish words and their initials in any case, with blanks around them ignored.
// Anything else gives nullopt rather than false, so that callers can report it as an error.
std::optional<bool> parseBoolean(const QString& text) {
    QString t = text.trimmed().toLower();
    if (t == u"true" || t == u"t" || t == u"1" || t == u"yes" || t == u"y" || t == u"s" ||
        t == u"si" || t == u"sí")
        return true;
    if (t == u"false" || t == u"f" || t == u"0" || t == u"no" || t == u"n")
        return false;
    return std::nullopt;
}

// The C locale makes the result independent of the station's regional settings. The finite test is
// needed because Qt also reads texts such as "inf" and "nan" as numbers.
std::optional<double> parseDouble(const QString& text) {
    bool ok = false;
    double d = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// The digits of text[from, from + count) as a number; -1 when one is not a digit.
int digitsAt(QStringView text, qsizetype from, int count) {
    // There is no bounds check here: callers test the length of the text first. The runs read are
    // at most four digits, so the value cannot overflow and -1 cannot be confused with a result.
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The stored forms this layer writes, read digit by digit: Qt's reading by format
// costs microseconds, and a query over a log reads a time on every row. Anything else
// (and a date or time that does not exist) goes to Qt's reading, which decides.
QDate quickDate(QStringView t) {
    // The exact length and the separators are checked before any digit is read, which is what
    // makes the fixed positions below valid.
    if (t.size() != 10 || t[4] != u'-' || t[7] != u'-')
        return QDate();
    const int year = digitsAt(t, 0, 4), month = digitsAt(t, 5, 2), day = digitsAt(t, 8, 2);
    if (year < 0 || month < 0 || day < 0 || !QDate::isValid(year, month, day))
        return QDate();
    return QDate(year, month, day);
}

// Accepts just the full twelve-character form with milliseconds; "10:30" fails the size test and
// is left to the slower formats of parseTime.
QTime quickTime(QStringView t) {
    if (t.size() != 12 || t[2] != u':' || t[5] != u':' || t[8] != u'.')
        return QTime();
    const int hour = digitsAt(t, 0, 2), minute = digitsAt(t, 3, 2), second = digitsAt(t, 6, 2),
              msec = digitsAt(t, 9, 3);
    if (hour < 0 || minute < 0 || second < 0 || msec < 0 ||
        !QTime::isValid(hour, minute, second, msec))
        return QTime();
    return QTime(hour, minute, second, msec);
}

// Looks at the first ten characters and ignores the rest, so the text of a date and time gives its
// date: "2024-03-05 10:30" reads as 5 March 2024. parseDateTime depends on this when it passes its
// whole text.
QDate parseDate(const QString& text) {
    QString t = text.trimmed();
    if (QDate quick = quickDate(QStringView(t).left(10)); quick.isValid())
        return quick;
    QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    return d;
}

QTime parseTime(const QString& text) {
    QString t = text.trimmed();
    if (QTime quick = quickTime(t); quick.isValid())
        return quick;
    // Missing parts count as zero: "10:30" matches the last format and gives 10:30:00.000. The
    // whole text has to match, so a date in front makes the time invalid.
    for (const char* format : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
        QTime time = QTime::fromString(t, QString::fromLatin1(format));
        if (time.isValid())
            return time;
    }
    return QTime();
}

// The result is in local time, as the stored text carries no zone.
QDateTime parseDateTime(const QString& text) {
    QString t = text.trimmed();
    QDate date = parseDate(t);
    if (!date.isValid())
        return QDateTime();
    // A date alone means the first moment of that day, which is not midnight where a clock change
    // skips midnight.
    if (t.size() <= 10)
        return date.startOfDay();
    // The time starts at position 11; the separator at position 10 is not examined, so "2024-03-05
    // 10:30" and "2024-03-05T10:30" read alike. When the time is unreadable the whole value is
    // invalid, not just its time.
    QTime time = parseTime(t.mid(11));
    if (!time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

// The text that a value of another type takes in a text field. Dates and times use their stored
// forms, so they look the same in a text column as in a date column, and booleans use words that
// parseBoolean reads back.
QString variantText(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<Currency>())
        return value.value<Currency>().toString();
    if (value.metaType().id() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    if (value.metaType().id() == QMetaType::QDate)
        return dateText(value.toDate());
    if (value.metaType().id() == QMetaType::QTime)
        return timeText(value.toTime());
    if (value.metaType().id() == QMetaType::QDateTime)
        return dateTimeText(value.toDateTime());
    // Fifteen digits keep 0.1 as "0.1"; the seventeen that would tell every double apart would
    // write 0.10000000000000001.
    if (value.metaType().id() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

// True for the whole-number types alone. Bool, Double and Float are left out because the
// conversions treat them differently; a caller that accepts them must test for them itself.
bool isNumberVariant(const QVariant& v) {
    switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Values of different kinds are never equal, even when they mean the same: the integer 1 differs
// from the real 1.0, and a text from a blob with the same bytes. Two NULLs are equal here, unlike
// in SQL.
bool operator==(const RawValue& a, const RawValue& b) {
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
        case RawValue::Null:
            return true;
        case RawValue::Int:
            return a.i == b.i;
        case RawValue::Real:
            return a.d == b.d;
        default:
            // Text and Blob both keep their bytes in s, and the kinds are already known to match.
            // The comparison is exact, with no case folding.
            return a.s == b.s;
    }
}

// Follows the type SQLite reports for this value in this row, not the column's declared type, so
// one column can give different kinds from row to row. The statement must be standing on a row.
void readColumn(sqlite3_stmt* stmt, int col, RawValue& out) {
    switch (sqlite3_column_type(stmt, col)) {
        case SQLITE_INTEGER:
            out.setInt(sqlite3_column_int64(stmt, col));
            break;
        case SQLITE_FLOAT:
            out.setReal(sqlite3_column_double(stmt, col));
            break;
        case SQLITE_TEXT: {
            // The text is fetched before its length: sqlite3_column_text may convert the value,
            // and sqlite3_column_bytes then counts the converted bytes. The pointer belongs to
            // SQLite and lasts no longer than the statement's next step or reset.
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
            out.setText(
                std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, col))));
            break;
        }
        case SQLITE_BLOB: {
            auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, col));
            int n = sqlite3_column_bytes(stmt, col);
            // SQLite returns a null pointer for a blob of length zero, so an empty view is built
            // without using it.
            out.setBlob(n > 0 ? std::string_view(bytes, static_cast<std::size_t>(n))
                              : std::string_view());
            break;
        }
        default:
            out.setNull();
    }
}

// Parameter positions start at 1, as SQLite counts them, whereas the columns of readColumn start
// at 0.
void bindRaw(sqlite3_stmt* stmt, int index, const RawValue& value) {
    switch (value.kind) {
        case RawValue::Null:
            sqlite3_bind_null(stmt, index);
            break;
        case RawValue::Int:
            sqlite3_bind_int64(stmt, index, value.i);
            break;
        case RawValue::Real:
            sqlite3_bind_double(stmt, index, value.d);
            break;
        case RawValue::Text:
            // SQLITE_STATIC makes SQLite keep the pointer instead of a copy: the RawValue must
            // stay alive and unchanged until the statement has been reset or the parameter bound
            // again. The same holds for the blob below.
            sqlite3_bind_text(stmt, index, value.s.data(), static_cast<int>(value.s.size()),
                              SQLITE_STATIC);
            break;
        case RawValue::Blob:
            sqlite3_bind_blob(stmt, index, value.s.data(), static_cast<int>(value.s.size()),
                              SQLITE_STATIC);
            break;
    }
}

// Makes one string out of a value so that it can serve as a key. The leading character separates
// the kinds: the integer 12 gives "I12" and the text "12" gives "T12". NULL starts with a control
// character that no other branch puts first, so it cannot collide with a real value. `fold`
// affects text alone and makes "Ab" and "AB" the same key.
std::string keyText(const RawValue& value, bool fold) {
    switch (value.kind) {
        case RawValue::Null:
            return std::string("\x01N");
        case RawValue::Int: {
            std::string text(1, 'I');
            text += std::to_string(value.i);
            return text;
        }
        case RawValue::Real: {
            char buffer[40];
            // Seventeen significant digits are enough to keep any two different finite doubles
            // apart; fewer could merge two keys.
            std::snprintf(buffer, sizeof buffer, "R%.17g", value.d);
            return buffer;
        }
        default: {
            std::string text(1, 'T');
            if (!fold)
                text += value.s;
            else
                text += QString::fromUtf8(value.s.data(), static_cast<qsizetype>(value.s.size()))
                            .toCaseFolded()
                            .toStdString();
            return text;
        }
    }
}

// The text as a fixed-size field would hold it; when nothing has to go, the same string is
// returned without making a new one.
QString trimmedAndCut(const QString& text, int size) {
    const qsizetype end = storedLength(text, size);
    return end == text.size() ? text : text.left(end);
}

// How many UTF-16 units of the text are kept once trailing blanks are gone and the size is
// applied; a size of 0 or less means no limit. Just the blank U+0020 is trimmed, not tabs or line
// ends. With size 4, "ABC DEF" is first cut to "ABC " and then trimmed, giving 3.
qsizetype storedLength(QStringView text, int size) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    if (size > 0 && end > size) {
        // Count characters, not UTF-16 units: a pair of surrogates is one character.
        qsizetype i = 0;
        int chars = 0;
        while (i < end && chars < size) {
            // Steps over both halves of a pair at once, so the cut never falls inside one; an
            // unpaired half counts as one character.
            i += (text[i].isHighSurrogate() && i + 1 < end && text[i + 1].isLowSurrogate()) ? 2 : 1;
            ++chars;
        }
        // The cut may have uncovered new blanks at the end, which must go as well to keep the rule
        // that fixed text never ends in one.
        end = i;
        while (end > 0 && text[end - 1] == u' ')
            --end;
    }
    return end;
}

namespace {
// The stored forms written digit by digit: a row's time stamp is written on every
// change of a log, and Qt's formatting costs about a microsecond. Years outside
// 1..9999 (which Qt writes with a sign or more digits) go through Qt's formatting.
char* putDigits(char* p, int value, int digits) {
    // Fills from the right, so leading zeros come by themselves: 7 in two digits gives "07".
    // Returns the position after the last digit for the next part, and expects a value that is not
    // negative and fits the width.
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return p + digits;
}

// "YYYY-MM-DD" into p (10 characters); false when the year needs Qt's formatting.
bool putDate(char* p, const QDate& date) {
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    // Checked before anything is written, so on false the buffer is untouched and the caller
    // formats the whole value another way.
    if (year < 1 || year > 9999)
        return false;
    p = putDigits(p, year, 4);
    *p++ = '-';
    p = putDigits(p, month, 2);
    *p++ = '-';
    putDigits(p, day, 2);
    return true;
}

// "HH:MM:SS.zzz" into p (12 characters).
void putTime(char* p, const QTime& time) {
    p = putDigits(p, time.hour(), 2);
    *p++ = ':';
    p = putDigits(p, time.minute(), 2);
    *p++ = ':';
    p = putDigits(p, time.second(), 2);
    *p++ = '.';
    putDigits(p, time.msec(), 3);
}

// Stored text carries no zone, so a value in UTC or another zone is converted first: 12:00 UTC is
// written as 13:00 on a station one hour ahead.
QDateTime localTime(const QDateTime& dateTime) {
    return dateTime.timeSpec() == Qt::LocalTime ? dateTime : dateTime.toLocalTime();
}
}  // namespace

// An invalid date is stored as NULL rather than refused; the time and date-time versions below do
// the same.
void storeDate(const QDate& date, RawValue& out) {
    if (!date.isValid()) {
        out.setNull();
        return;
    }
    // Exactly the ten characters, without a terminating NUL; that is why the length is passed on
    // with sizeof.
    char text[10];
    if (putDate(text, date))
        out.setText(std::string_view(text, sizeof text));
    else
        out.setText(date.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
}

void storeTime(const QTime& time, RawValue& out) {
    if (!time.isValid()) {
        out.setNull();
        return;
    }
    char text[12];
    putTime(text, time);
    out.setText(std::string_view(text, sizeof text));
}

void storeDateTime(const QDateTime& dateTime, RawValue& out) {
    if (!dateTime.isValid()) {
        out.setNull();
        return;
    }
    const QDateTime local = localTime(dateTime);
    // Ten characters of date, one blank and twelve of time make 23. The blank at position 10 and
    // the time at 11 are where parseDateTime expects them.
    char text[23];
    if (putDate(text, local.date())) {
        text[10] = ' ';
        putTime(text + 11, local.time());
        out.setText(std::string_view(text, sizeof text));
    } else {
        out.setText(local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString());
    }
}

namespace {
// NULL becomes a null QString, so an invalid date, time or date-time has an empty text.
QString storedText(const RawValue& value) {
    return value.isNull()
               ? QString()
               : QString::fromUtf8(value.s.data(), static_cast<qsizetype>(value.s.size()));
}
}  // namespace

// This and the two functions after it go through the store functions, so that displayed and stored
// forms cannot drift apart.
QString dateText(const QDate& date) {
    RawValue v;
    storeDate(date, v);
    return storedText(v);
}
QString timeText(const QTime& time) {
    RawValue v;
    storeTime(time, v);
    return storedText(v);
}
QString dateTimeText(const QDateTime& dateTime) {
    RawValue v;
    storeDateTime(dateTime, v);
    return storedText(v);
}

// The direct way for a caller that already has an integer, with the same limits as toStored. The
// range is tested before `out` is touched, so after a throw it still holds its earlier value.
void storeInteger(const FieldDef& field, std::int64_t number, RawValue& out) {
    std::int64_t low, high;
    integerRange(field.type, low, high);
    if (number < low || number > high)
        wrongValue(field, QStringLiteral("'%1' is out of range").arg(number));
    out.setInt(number);
}

namespace {
// UTF-8 of `text` into `out`, reusing its buffer.
void assignUtf8(std::string& out, QStringView text) {
    // Most of the work is avoided when every unit is ASCII: one byte per unit then, and a plain
    // narrowing copy is correct UTF-8. A single other character sends the whole text through the
    // encoder below.
    const char16_t* u = text.utf16();
    const qsizetype n = text.size();
    qsizetype ascii = 0;
    while (ascii < n && u[ascii] < 0x80)
        ++ascii;
    if (ascii == n) {
        out.resize(static_cast<std::size_t>(n));
        char* p = out.data();
        for (qsizetype i = 0; i < n; ++i)
            p[i] = static_cast<char>(u[i]);
        return;
    }
    // At most three bytes per UTF-16 unit (a pair of surrogates makes four bytes).
    out.resize(static_cast<std::size_t>(n) * 3);
    char* const begin = out.data();
    char* p = begin;
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = u[i];
        if (c < 0x80) {
            *p++ = static_cast<char>(c);
            continue;
        }
        // A proper pair is joined into one code point and the index moves past its second half. An
        // unpaired half has no UTF-8 form and becomes the replacement character U+FFFD.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(u[i + 1]))
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), u[++i]);
        else if (QChar::isSurrogate(c))
            c = 0xFFFD;
        // The lead byte depends on the size of the code point, and the last six bits are written
        // after the branches for all of them. For U+00F1, 0xF1 >> 6 is 3, giving the bytes C3 and
        // B1.
        if (c < 0x800) {
            *p++ = static_cast<char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *p++ = static_cast<char>(0xE0 | (c >> 12));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        } else {
            *p++ = static_cast<char>(0xF0 | (c >> 18));
            *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    // Shrinks the string from the worst-case size to the bytes really written; without this the
    // text would end in leftover bytes.
    out.resize(static_cast<std::size_t>(p - begin));
}
}  // namespace

// Stores a text without wrapping it in a QVariant first. Whatever the field type, an empty text
// ends as NULL.
void storeString(const FieldDef& field, const QString& text, RawValue& out) {
    if (isFixedTextType(field.type)) {
        const qsizetype length = storedLength(text, field.size);
        if (length == 0) {
            out.setNull();
        } else {
            // Writes into the value's own string to reuse its memory, which bypasses setText; the
            // kind therefore has to be set by hand on the next line, or the bytes would be read
            // under the old kind.
            assignUtf8(out.s, QStringView(text).left(length));
            out.kind = RawValue::Text;
        }
        return;
    }
    // Memos keep their text whole, trailing blanks included, and no size applies. A memo of blanks
    // alone is thus stored as text, where a fixed-size field would hold NULL.
    if (field.type == FieldType::Memo || field.type == FieldType::FmtMemo) {
        if (text.isEmpty())
            out.setNull();
        else
            out.setText(text.toStdString());
        return;
    }
    // Other types parse the text by their own rules: "12" becomes the integer 12 in an Integer
    // field, and a text that does not fit the type throws.
    out = toStored(field, QVariant(text));
}

RawValue toStored(const FieldDef& field, const QVariant& value) {
    RawValue out;
    toStored(field, value, out);
    return out;
}

void toStored(const FieldDef& field, const QVariant& value, RawValue& out) {
    // Set first, so that each early return below means NULL and a conversion that throws leaves
    // NULL behind, not the value of an earlier row.
    out.setNull();
    if (isNullVariant(value))
        return;
    const int id = value.metaType().id();
    const bool isText = id == QMetaType::QString;
    if (isText && isTextType(field.type)) {
        storeString(field, value.toString(), out);
        return;
    }
    // Currency is a custom type, whose metatype id is given at run time, so it is compared by
    // metatype and not through the constant ids used for the others.
    const bool isCurrency = value.metaType() == QMetaType::fromType<Currency>();
    if (isText && !isTextType(field.type) && !isBinaryType(field.type) &&
        value.toString().trimmed().isEmpty())
        return;  // an empty text clears a non-text field, as the engine did

    switch (field.type) {
        case FieldType::String:
        case FieldType::FixedChar:
        case FieldType::Guid:
        case FieldType::Memo:
        case FieldType::FmtMemo:
            storeString(field, variantText(value), out);
            return;

        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::Word:
        case FieldType::AutoInc:
        case FieldType::Largeint: {
            std::int64_t n = 0;
            if (isNumberVariant(value) || id == QMetaType::Bool) {
                // Tested before the conversion, since toLongLong would turn 18446744073709551615
                // into -1, which the range test further down would accept.
                if (id == QMetaType::ULongLong &&
                    value.toULongLong() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
                    wrongValue(field, describe(value) + QStringLiteral(" is out of range"));
                n = value.toLongLong();
            } else if (id == QMetaType::Double || id == QMetaType::Float) {
                double d = value.toDouble();
                // 3.0 is accepted and 3.5 refused, with no rounding on the way in. The bound
                // 9.2e18 lies just under the 64-bit limit of about 9.223e18, beyond which the cast
                // is undefined.
                if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.2e18)
                    wrongValue(field, describe(value) + QStringLiteral(" is not a whole number"));
                n = static_cast<std::int64_t>(d);
            } else if (isCurrency) {
                Currency c = value.value<Currency>();
                // Units are fractions of the money amount, so a remainder means there are
                // decimals: 30000 ten-thousandths store 3, while 25000 (2.5) are refused.
                if (c.units() % Currency::Scale != 0)
                    wrongValue(field, describe(value) + QStringLiteral(" is not a whole number"));
                n = c.units() / Currency::Scale;
            } else if (isText) {
                bool ok = false;
                n = value.toString().trimmed().toLongLong(&ok);
                if (!ok)
                    wrongValue(field, describe(value) + QStringLiteral(" is not a whole number"));
            } else {
                wrongValue(field, describe(value) + QStringLiteral(" is not a whole number"));
            }
            std::int64_t low, high;
            // One range test serves all sources, as each branch above has left a plain 64-bit
            // number: 40000 fits a Word but not a Smallint.
            integerRange(field.type, low, high);
            if (n < low || n > high)
                wrongValue(field, describe(value) + QStringLiteral(" is out of range"));
            out.setInt(n);
            return;
        }

        case FieldType::Boolean: {
            // Any whole number other than zero counts as true and is stored as 1, so columns hold
            // just 0 and 1. Doubles and money are not accepted.
            if (id == QMetaType::Bool || isNumberVariant(value)) {
                out.setInt(value.toLongLong() != 0 ? 1 : 0);
                return;
            }
            if (isText) {
                if (auto b = parseBoolean(value.toString())) {
                    out.setInt(*b ? 1 : 0);
                    return;
                }
            }
            wrongValue(field, describe(value) + QStringLiteral(" is not a boolean"));
        }

        case FieldType::Float: {
            double d = 0;
            if (isCurrency) {
                d = value.value<Currency>().toDouble();
            } else if (isNumberVariant(value) || id == QMetaType::Double ||
                       id == QMetaType::Float) {
                d = value.toDouble();
            } else if (isText) {
                auto parsed = parseDouble(value.toString());
                if (!parsed)
                    wrongValue(field, describe(value) + QStringLiteral(" is not a number"));
                d = *parsed;
            } else {
                wrongValue(field, describe(value) + QStringLiteral(" is not a number"));
            }
            if (!std::isfinite(d))
                wrongValue(field, describe(value) + QStringLiteral(" is not a finite number"));
            out.setReal(d);
            return;
        }

        case FieldType::Currency:
        case FieldType::BCD: {
            Currency c;
            if (isCurrency) {
                c = value.value<Currency>();
            } else if (id == QMetaType::Double || id == QMetaType::Float) {
                double d = value.toDouble();
                // 9.2e14 times ten thousand is 9.2e18, which still fits the 64-bit units.
                if (!std::isfinite(d) || std::fabs(d) >= 9.2e14)
                    wrongValue(field, describe(value) + QStringLiteral(" is out of range"));
                c = Currency::fromDouble(d);
            } else if (isNumberVariant(value)) {
                std::int64_t n = value.toLongLong();
                // At this limit the product is 9223372036854760000, still below the 64-bit
                // maximum, so the multiplication cannot overflow.
                if (n > 922337203685476LL || n < -922337203685476LL)
                    wrongValue(field, describe(value) + QStringLiteral(" is out of range"));
                c = Currency::fromUnits(n * Currency::Scale);
            } else if (isText) {
                auto parsed = Currency::parse(value.toString());
                if (!parsed)
                    wrongValue(field, describe(value) + QStringLiteral(" is not a money amount"));
                c = *parsed;
            } else {
                wrongValue(field, describe(value) + QStringLiteral(" is not a money amount"));
            }
            // Units are stored as an integer, which keeps sums and comparisons in SQL exact, as
            // they would not be with reals.
            out.setInt(c.units());
            return;
        }

        case FieldType::Date: {
            // An unreadable text throws, whereas an invalid QDate passes through and is stored as
            // NULL. A date-time is taken to local time first, because its day can differ between
            // zones.
            QDate date;
            if (id == QMetaType::QDate)
                date = value.toDate();
            else if (id == QMetaType::QDateTime)
                date = value.toDateTime().toLocalTime().date();
            else if (isText) {
                date = parseDate(value.toString());
                if (!date.isValid())
                    wrongValue(field, describe(value) + QStringLiteral(" is not a date"));
            } else
                wrongValue(field, describe(value) + QStringLiteral(" is not a date"));
            storeDate(date, out);
            return;
        }

        case FieldType::Time: {
            // Of a date-time just the local time of day is kept. A text must be a time alone; one
            // that starts with a date is refused.
            QTime time;
            if (id == QMetaType::QTime)
                time = value.toTime();
            else if (id == QMetaType::QDateTime)
                time = value.toDateTime().toLocalTime().time();
            else if (isText) {
                time = parseTime(value.toString());
                if (!time.isValid())
                    wrongValue(field, describe(value) + QStringLiteral(" is not a time"));
            } else
                wrongValue(field, describe(value) + QStringLiteral(" is not a time"));
            storeTime(time, out);
            return;
        }

        case FieldType::DateTime: {
            // A QDate gets the start of its day. The change to local time is left to
            // storeDateTime, so it is not repeated here.
            QDateTime dateTime;
            if (id == QMetaType::QDateTime)
                dateTime = value.toDateTime();
            else if (id == QMetaType::QDate)
                dateTime = value.toDate().startOfDay();
            else if (isText) {
                dateTime = parseDateTime(value.toString());
                if (!dateTime.isValid())
                    wrongValue(field, describe(value) + QStringLiteral(" is not a date and time"));
            } else
                wrongValue(field, describe(value) + QStringLiteral(" is not a date and time"));
            storeDateTime(dateTime, out);
            return;
        }

        case FieldType::Bytes:
        case FieldType::VarBytes:
        case FieldType::Blob:
        case FieldType::Graphic: {
            QByteArray bytes;
            if (id == QMetaType::QByteArray)
                bytes = value.toByteArray();
            else if (isText)
                bytes = value.toString().toUtf8();
            else
                wrongValue(field, describe(value) + QStringLiteral(" is not a byte string"));
            // Bytes that are too long are refused, not cut as text is. Blob and Graphic fields
            // have no such limit, nor does a size of 0.
            if ((field.type == FieldType::Bytes || field.type == FieldType::VarBytes) &&
                field.size > 0 && bytes.size() > field.size)
                wrongValue(
                    field,
                    QStringLiteral("%1 bytes do not fit in %2").arg(bytes.size()).arg(field.size));
            // An empty byte string stays NULL from the start of the function, as an empty text
            // does.
            if (!bytes.isEmpty())
                out.setBlob(
                    std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
            return;
        }

        default:
            wrongValue(field, QStringLiteral("the type cannot hold values"));
    }
}

// The inverse of toStored: the QVariant type follows the field, not the kind stored, so an Integer
// field always gives a qlonglong. NULL gives an invalid QVariant.
QVariant fromStored(const FieldDef& field, const RawValue& value) {
    if (value.isNull())
        return QVariant();
    switch (field.type) {
        case FieldType::Unknown:
            // With no declared type, the kind found in the row decides, so the QVariant type may
            // change between rows.
            switch (value.kind) {
                case RawValue::Int:
                    return QVariant::fromValue<qlonglong>(value.i);
                case RawValue::Real:
                    return QVariant(value.d);
                case RawValue::Blob:
                    return QVariant(storedAsBytes(field, value));
                default:
                    return QVariant(storedAsString(field, value));
            }
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::Word:
        case FieldType::AutoInc:
        case FieldType::Largeint:
            return QVariant::fromValue<qlonglong>(storedAsInteger(field, value));
        case FieldType::Boolean:
            return QVariant(storedAsBoolean(field, value));
        case FieldType::Float:
            return QVariant(storedAsFloat(field, value));
        case FieldType::Currency:
        case FieldType::BCD:
            return QVariant::fromValue(storedAsCurrency(field, value));
        case FieldType::Date: {
            // Text that is no date reads as an empty value instead of throwing, and so for times
            // below; a number stored in such a field does throw, in storedAsDate.
            QDate d = storedAsDate(field, value);
            return d.isValid() ? QVariant(d) : QVariant();
        }
        case FieldType::Time: {
            QTime t = storedAsTime(field, value);
            return t.isValid() ? QVariant(t) : QVariant();
        }
        case FieldType::DateTime: {
            QDateTime dt = storedAsDateTime(field, value);
            return dt.isValid() ? QVariant(dt) : QVariant();
        }
        case FieldType::Bytes:
        case FieldType::VarBytes:
        case FieldType::Blob:
        case FieldType::Graphic:
            return QVariant(storedAsBytes(field, value));
        default:
            return QVariant(storedAsString(field, value));
    }
}

// The field type matters for integers alone, where the same 1 may be a boolean, money units or a
// plain number.
QString storedAsString(const FieldDef& field, const RawValue& value) {
    switch (value.kind) {
        case RawValue::Null:
            return QString();
        case RawValue::Text:
        case RawValue::Blob:
            return QString::fromUtf8(value.s.data(), static_cast<qsizetype>(value.s.size()));
        case RawValue::Int:
            if (field.type == FieldType::Boolean)
                return value.i ? QStringLiteral("True") : QStringLiteral("False");
            if (field.type == FieldType::Currency || field.type == FieldType::BCD) {
                // Drops the decimals that say nothing: "12.5000" becomes "12.5" and "100.0000"
                // becomes "100". The decimal point stops the loop before it reaches the zeros of
                // the whole part.
                QString t = Currency::fromUnits(value.i).toString();
                while (t.endsWith(u'0'))
                    t.chop(1);
                if (t.endsWith(u'.'))
                    t.chop(1);
                return t;
            }
            return QString::number(value.i);
        case RawValue::Real:
            return QString::number(value.d, 'g', 15);
    }
    return QString();
}

// NULL reads as 0, so a caller that must tell it from a real zero has to test isNull first. The
// float, money and boolean readers likewise give zero or false.
std::int64_t storedAsInteger(const FieldDef& field, const RawValue& value) {
    switch (value.kind) {
        case RawValue::Null:
            return 0;
        case RawValue::Int:
            // Whole numbers from money and floats round half to even, as the engine's did.
            if (field.type == FieldType::Currency || field.type == FieldType::BCD)
                return std::llrint(static_cast<double>(value.i) / Currency::Scale);
            return value.i;
        // With the default rounding mode, 2.5 gives 2 and 3.5 gives 4. This differs from toStored,
        // which refuses both.
        case RawValue::Real:
            return std::llrint(value.d);
        default: {
            // Without this test a blob holding digits would pass as a number, so the field type is
            // checked before the text is parsed.
            if (field.type == FieldType::Date || field.type == FieldType::Time ||
                field.type == FieldType::DateTime || isBinaryType(field.type))
                wrongValue(field, QStringLiteral("cannot be read as a whole number"));
            bool ok = false;
            QString text = storedAsString(field, value).trimmed();
            std::int64_t n = text.toLongLong(&ok);
            if (!ok)
                wrongValue(field, QStringLiteral("'%1' is not a whole number").arg(text));
            return n;
        }
    }
}

double storedAsFloat(const FieldDef& field, const RawValue& value) {
    switch (value.kind) {
        case RawValue::Null:
            return 0;
        case RawValue::Int:
            // A money field holds units, so 25000 ten-thousandths must read as 2.5; in any other
            // field the integer is the value itself.
            if (field.type == FieldType::Currency || field.type == FieldType::BCD)
                return Currency::fromUnits(value.i).toDouble();
            return static_cast<double>(value.i);
        case RawValue::Real:
            return value.d;
        default: {
            if (field.type == FieldType::Date || field.type == FieldType::Time ||
                field.type == FieldType::DateTime || isBinaryType(field.type))
                wrongValue(field, QStringLiteral("cannot be read as a number"));
            QString text = storedAsString(field, value);
            auto d = parseDouble(text);
            if (!d)
                wrongValue(field, QStringLiteral("'%1' is not a number").arg(text));
            return *d;
        }
    }
}

Currency storedAsCurrency(const FieldDef& field, const RawValue& value) {
    switch (value.kind) {
        case RawValue::Null:
            return Currency();
        case RawValue::Int:
            // The same integer means two things: in a money field 5 is five units, while in an
            // Integer field it is the amount 5 and has to be scaled up to units.
            if (field.type == FieldType::Currency || field.type == FieldType::BCD)
                return Currency::fromUnits(value.i);
            return Currency::fromUnits(value.i * Currency::Scale);
        case RawValue::Real:
            // A real in a money field is still a count of units, perhaps with a fraction, such as
            // an average. Halves are rounded away from zero here: 12345.5 becomes 12346 units.
            if (field.type == FieldType::Currency || field.type == FieldType::BCD)
                return Currency::fromUnits(std::llround(value.d));
            return Currency::fromDouble(value.d);
        default: {
            QString text = storedAsString(field, value);
            auto c = Currency::parse(text);
            if (!c)
                wrongValue(field, QStringLiteral("'%1' is not a money amount").arg(text));
            return *c;
        }
    }
}

// Any number but zero is true, while text has to be one of the words parseBoolean knows, or it
// throws.
bool storedAsBoolean(const FieldDef& field, const RawValue& value) {
    switch (value.kind) {
        case RawValue::Null:
            return false;
        case RawValue::Int:
            return value.i != 0;
        case RawValue::Real:
            return value.d != 0;
        default: {
            QString text = storedAsString(field, value);
            auto b = parseBoolean(text);
            if (!b)
                wrongValue(field, QStringLiteral("'%1' is not a boolean").arg(text));
            return *b;
        }
    }
}

// Works on a DateTime field too, as parseDate reads just the first ten characters. Text that is no
// date gives an invalid QDate; a kind other than text throws.
QDate storedAsDate(const FieldDef& field, const RawValue& value) {
    if (value.isNull())
        return QDate();
    if (value.kind != RawValue::Text)
        wrongValue(field, QStringLiteral("cannot be read as a date"));
    return parseDate(storedAsString(field, value));
}

QTime storedAsTime(const FieldDef& field, const RawValue& value) {
    if (value.isNull())
        return QTime();
    if (value.kind != RawValue::Text)
        wrongValue(field, QStringLiteral("cannot be read as a time"));
    QString text = storedAsString(field, value);
    // A DateTime text starts with its date, which parseTime would not match, so the whole is
    // parsed and its time taken.
    if (field.type == FieldType::DateTime)
        return parseDateTime(text).time();
    return parseTime(text);
}

QDateTime storedAsDateTime(const FieldDef& field, const RawValue& value) {
    if (value.isNull())
        return QDateTime();
    if (value.kind != RawValue::Text)
        wrongValue(field, QStringLiteral("cannot be read as a date and time"));
    QString text = storedAsString(field, value);
    // A QDateTime needs a date, so a time alone gets the fixed day 1899-12-30. A Date field needs
    // no such case: parseDateTime gives the start of its day.
    if (field.type == FieldType::Time) {
        QTime t = parseTime(text);
        return t.isValid() ? QDateTime(QDate(1899, 12, 30), t) : QDateTime();
    }
    return parseDateTime(text);
}

// The field plays no part. Text and blobs give their bytes as stored, and numbers their decimal
// digits, so the integer 12 gives the two bytes "12", not its binary form.
QByteArray storedAsBytes(const FieldDef&, const RawValue& value) {
    switch (value.kind) {
        case RawValue::Null:
            return QByteArray();
        case RawValue::Text:
        case RawValue::Blob:
            return QByteArray(value.s.data(), static_cast<qsizetype>(value.s.size()));
        case RawValue::Int:
            return QByteArray::number(static_cast<qlonglong>(value.i));
        case RawValue::Real:
            return QByteArray::number(value.d, 'g', 15);
    }
    return QByteArray();
}

}  // namespace sa::tabledb::detail
