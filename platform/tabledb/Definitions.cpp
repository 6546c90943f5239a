/*
 * Turns field and index definitions into texts and back: type numbers and names, index option
 * digits, column declarations and validity-check texts. One table, `kDeclared`, drives both
 * directions of the column declaration and also decides which types can be created, so
 * `declaredType` and `fieldFromDeclared` stay in step as long as both read it. The parsing
 * functions report bad input through an empty optional, a null pointer, -1 or the undefined type,
 * while `declaredType` throws. Apart from constant tables and a compiled expression there is no
 * shared state, and no call has to come before another.
 */
#include "tabledb/Definitions.h"

#include "tabledb/Errors.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <array>
#include <cmath>

namespace sa::tabledb {
namespace {

// Indexed by the number of the type, so the order must follow `FieldType` exactly. The array size
// comes from the last enumerator: a surplus name does not compile, but a missing one leaves a null
// pointer at the end without any warning.
const std::array<const char*, kLastFieldType + 1> kTypeNames = {
    "Desconocido", "String",     "Smallint", "Integer",     "Word",      "Boolean",
    "Float",       "Currency",   "BCD",      "Date",        "Time",      "DateTime",
    "Bytes",       "VarBytes",   "AutoInc",  "Blob",        "Memo",      "Graphic",
    "FmtMemo",     "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor",    "FixedChar",
    "WideString",  "Largeint",   "ADT",      "Array",       "Reference", "DataSet",
    "OraBlob",     "OraClob",    "Variant",  "Interface",   "IDispatch", "Guid"};

// Declared names: the first word tells our type, and each name holds the word that
// gives SQLite the affinity keeping the stored form (CHAR/CLOB text, INT integer,
// FLOA real, BLOB none); the rest get NUMERIC, which leaves our texts, integers and
// blobs as they are.
struct Declared {
    FieldType type;
    const char* name;
    // Whether a size in parentheses is written after the name and read back from it; for the other
    // types the size does not survive the round trip.
    bool sized;
};
// A type without a row here cannot be created. `fieldFromDeclared` compares against these names
// after upper-casing the text and collapsing its blanks, so each name must be unique, in capitals
// and with single blanks. "INT" and "INTEGER" differ on purpose: the first reads back as Integer,
// the second as AutoInc. Renaming an entry makes columns already declared with the old name
// unrecognisable.
const Declared kDeclared[] = {
    {FieldType::String, "VARCHAR", true},       {FieldType::FixedChar, "CHAR", true},
    {FieldType::Guid, "GUID CHAR", false},      {FieldType::Memo, "CLOB", true},
    {FieldType::FmtMemo, "FMTMEMO CLOB", true}, {FieldType::Smallint, "SMALLINT", false},
    {FieldType::Word, "WORD INTEGER", false},   {FieldType::Integer, "INT", false},
    {FieldType::Largeint, "BIGINT", false},     {FieldType::AutoInc, "INTEGER", false},
    {FieldType::Boolean, "BOOLEAN", false},     {FieldType::Float, "FLOAT", false},
    {FieldType::Currency, "CURRENCY", false},   {FieldType::BCD, "BCD", true},
    {FieldType::Date, "DATE", false},           {FieldType::Time, "TIME", false},
    {FieldType::DateTime, "DATETIME", false},   {FieldType::Bytes, "BYTES", true},
    {FieldType::VarBytes, "VARBYTES", true},    {FieldType::Blob, "BLOB", true},
    {FieldType::Graphic, "GRAPHIC BLOB", true},
};

const Declared* declaredOf(FieldType type) {
    for (const auto& d : kDeclared)
        if (d.type == type)
            return &d;
    return nullptr;
}

}  // namespace

FieldType fieldTypeFromNumber(int number) {
    // The range is tested before the cast because `fieldTypeName` uses the number as an array
    // index without a check of its own.
    if (number < 0 || number > kLastFieldType)
        return FieldType::Unknown;
    return static_cast<FieldType>(number);
}

QString fieldTypeName(FieldType type) {
    return QString::fromLatin1(kTypeNames[static_cast<std::size_t>(fieldTypeNumber(type))]);
}

bool isCreatableType(FieldType type) {
    return declaredOf(type) != nullptr;
}

bool isTextType(FieldType type) {
    return type == FieldType::String || type == FieldType::FixedChar || type == FieldType::Guid ||
           type == FieldType::Memo || type == FieldType::FmtMemo;
}

bool isFixedTextType(FieldType type) {
    return type == FieldType::String || type == FieldType::FixedChar || type == FieldType::Guid;
}

bool isBinaryType(FieldType type) {
    return type == FieldType::Bytes || type == FieldType::VarBytes || type == FieldType::Blob ||
           type == FieldType::Graphic;
}

bool isIntegerType(FieldType type) {
    return type == FieldType::Smallint || type == FieldType::Integer || type == FieldType::Word ||
           type == FieldType::AutoInc || type == FieldType::Largeint;
}

IndexOptions IndexOptions::fromText(const QString& opciones) {
    IndexOptions o;
    // A digit counts by its value, not its position: "02" and "20" both set primary and
    // descending, and a repeated digit changes nothing. A seventh character is never looked at.
    for (int i = 0; i < opciones.size() && i < 6; ++i) {
        switch (opciones[i].unicode()) {
            case u'0':
                o.primary = true;
                break;
            case u'1':
                o.unique = true;
                break;
            case u'2':
                o.descending = true;
                break;
            case u'3':
                o.caseInsensitive = true;
                break;
            case u'4':
                o.expression = true;
                break;
            case u'5':
                o.nonMaintained = true;
                break;
            default:
                break;
        }
    }
    return o;
}

// Digits come out in ascending order, so a text read as "20" is written as "02". At most six are
// written, which `fromText` reads back in full.
QString IndexOptions::toText() const {
    QString text;
    if (primary)
        text += u'0';
    if (unique)
        text += u'1';
    if (descending)
        text += u'2';
    if (caseInsensitive)
        text += u'3';
    if (expression)
        text += u'4';
    if (nonMaintained)
        text += u'5';
    return text;
}

IndexDef IndexDef::fromText(const QString& name, const QString& fields, const QString& opciones) {
    IndexDef def;
    def.name = name.trimmed();
    // Skipping empty parts does not drop parts made only of blanks, hence the second test: "A;
    // ;B;" gives the two fields A and B. Their order is kept.
    for (const QString& f : fields.split(u';', Qt::SkipEmptyParts))
        if (!f.trimmed().isEmpty())
            def.fields << f.trimmed();
    def.options = IndexOptions::fromText(opciones);
    return def;
}

// With names that differ only in case, the first one in the list wins.
int TableDef::fieldIndex(const QString& fieldName) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const FieldDef* TableDef::field(const QString& fieldName) const {
    int i = fieldIndex(fieldName);
    // The pointer leads into the `fields` list, so it must not be kept across a change to that
    // list or beyond the life of this definition.
    return i < 0 ? nullptr : &fields[i];
}

const IndexDef* TableDef::primaryIndex() const {
    for (const auto& index : indexes)
        if (index.options.primary)
            return &index;
    return nullptr;
}

// An empty name asks for the primary index. The search by name passes over primary indexes, so one
// that carries a name is still reached only through the empty name.
const IndexDef* TableDef::index(const QString& indexName) const {
    if (indexName.isEmpty())
        return primaryIndex();
    for (const auto& index : indexes)
        if (!index.options.primary && index.name.compare(indexName, Qt::CaseInsensitive) == 0)
            return &index;
    return nullptr;
}

QString declaredType(const FieldDef& field) {
    const Declared* d = declaredOf(field.type);
    if (!d)
        throw Error(ErrorCode::NotSupported,
                    QStringLiteral("field %1: the type %2 (%3) cannot be created")
                        .arg(field.name, fieldTypeName(field.type))
                        .arg(fieldTypeNumber(field.type)));
    QString text = QString::fromLatin1(d->name);
    // A size of zero or less means none was given: a String of size 16 becomes "VARCHAR(16)", one
    // of size 0 plain "VARCHAR".
    if (d->sized && field.size > 0)
        text += QStringLiteral("(%1)").arg(field.size);
    return text;
}

std::optional<FieldDef> fieldFromDeclared(const QString& name, const QString& declared) {
    // Takes letters and blanks, then optionally one whole number in parentheses, with blanks
    // allowed around each part. " varchar ( 16 )" yields "varchar" and "16"; "BCD(10,2)" does not
    // match, because of the comma.
    static const QRegularExpression re(
        QStringLiteral("^\\s*([A-Za-z ]*?)\\s*(?:\\(\\s*(\\d+)\\s*\\))?\\s*$"));
    auto m = re.match(declared);
    if (!m.hasMatch())
        return std::nullopt;
    // Inner runs of blanks shrink to one, so "fmtmemo  clob" still finds "FMTMEMO CLOB".
    QString word = m.captured(1).simplified().toUpper();
    for (const auto& d : kDeclared) {
        if (word == QLatin1String(d.name)) {
            FieldDef f{name, d.type, 0};
            // A number too large for an int reads as 0, the same as no size. For a type that is
            // not sized the number is dropped, so "INT(4)" gives an Integer of size 0.
            if (d.sized && !m.captured(2).isEmpty())
                f.size = m.captured(2).toInt();
            return f;
        }
    }
    return std::nullopt;
}

bool isMomentCheck(const QString& text) {
    return text == QLatin1String("CURRENT_DATE") || text == QLatin1String("CURRENT_TIME") ||
           text == QLatin1String("CURRENT_TIMESTAMP");
}

namespace {

// Each format has to fit the whole text, so "08:30:15" fails the first and is taken by the second.
// When none fits, the result is an invalid time, which callers must test for.
QTime timeOfCheck(const QString& text) {
    for (const char* format : {"HH:mm", "HH:mm:ss", "HH:mm:ss.zzz"}) {
        const QTime t = QTime::fromString(text, QLatin1String(format));
        if (t.isValid())
            return t;
    }
    return QTime();
}

}  // namespace

std::optional<QVariant> checkValue(const FieldDef& field, const QString& text) {
    // Numbers are read in the C locale so that the same text means the same value whatever the
    // station's regional settings are.
    const QLocale c = QLocale::c();
    bool ok = false;
    switch (field.type) {
        case FieldType::String:
        case FieldType::FixedChar:
            // The CURRENT_ texts are held back even here, where any other text, an empty one
            // included, stands for itself.
            if (isMomentCheck(text))
                return std::nullopt;
            return QVariant(text);
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::Word:
        case FieldType::Largeint: {
            const qlonglong n = c.toLongLong(text, &ok);
            return ok ? std::optional<QVariant>(QVariant(n)) : std::nullopt;
        }
        case FieldType::Boolean:
            if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return QVariant(true);
            if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return QVariant(false);
            return std::nullopt;
        case FieldType::Float:
        case FieldType::BCD:
        case FieldType::Currency: {
            const double d = c.toDouble(text, &ok);
            // The parser can report success for texts such as "inf" and "nan", which would be
            // useless as limits or defaults, so success alone is not enough.
            return ok && std::isfinite(d) ? std::optional<QVariant>(QVariant(d)) : std::nullopt;
        }
        case FieldType::Date: {
            // The clock is read at each call, so the result must not be cached as if it were a
            // fixed value; the same holds for the time and moment texts below.
            if (text == QLatin1String("CURRENT_DATE"))
                return QVariant(QDate::currentDate());
            const QDate d = QDate::fromString(text, Qt::ISODate);
            // The length test holds the text to the ten characters of YYYY-MM-DD, even if the ISO
            // parser would take something longer.
            return d.isValid() && text.size() == 10 ? std::optional<QVariant>(QVariant(d))
                                                    : std::nullopt;
        }
        case FieldType::Time: {
            if (text == QLatin1String("CURRENT_TIME"))
                return QVariant(QTime::currentTime());
            const QTime t = timeOfCheck(text);
            return t.isValid() ? std::optional<QVariant>(QVariant(t)) : std::nullopt;
        }
        case FieldType::DateTime: {
            if (text == QLatin1String("CURRENT_TIMESTAMP"))
                return QVariant(QDateTime::currentDateTime());
            // The first blank must follow a ten-character date. "2024-05-01 08:30" splits at 10
            // into "2024-05-01" and "08:30"; a date alone gives -1 and is refused, as is a "T"
            // between the parts.
            const qsizetype blank = text.indexOf(u' ');
            if (blank != 10)
                return std::nullopt;
            const QDate d = QDate::fromString(text.left(blank), Qt::ISODate);
            const QTime t = timeOfCheck(text.mid(blank + 1));
            return d.isValid() && t.isValid() ? std::optional<QVariant>(QVariant(QDateTime(d, t)))
                                              : std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace sa::tabledb
