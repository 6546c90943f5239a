#pragma once
// Field, index and table definitions: what a table is made of, as creation takes it
// and as an existing table reports it. Field types are numbered as the data
// dictionary numbers them (its `TIPO` is the number here plus one).

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace sa::tabledb {

enum class FieldType : int {
    Unknown = 0,
    String,
    Smallint,
    Integer,
    Word,
    Boolean,
    Float,
    Currency,
    BCD,
    Date,
    Time,
    DateTime,
    Bytes,
    VarBytes,
    AutoInc,
    Blob,
    Memo,
    Graphic,
    FmtMemo,
    ParadoxOle,
    DBaseOle,
    TypedBinary,
    Cursor,
    FixedChar,
    WideString,
    Largeint,
    ADT,
    Array,
    Reference,
    DataSet,
    OraBlob,
    OraClob,
    Variant,
    Interface,
    IDispatch,
    Guid,
};
inline constexpr int kLastFieldType = static_cast<int>(FieldType::Guid);

// The type of a number 0..35; every other number is the undefined type.
FieldType fieldTypeFromNumber(int number);
inline int fieldTypeNumber(FieldType type) {
    return static_cast<int>(type);
}
// "String", "Smallint", ... ("Desconocido" for the undefined type).
QString fieldTypeName(FieldType type);
// The types a table can be created with; the others are refused as the engine refused them.
bool isCreatableType(FieldType type);
// Text kept as characters (String, FixedChar, Guid, Memo, FmtMemo).
bool isTextType(FieldType type);
// Text that the layer keeps without trailing blanks and cuts to the field's size.
bool isFixedTextType(FieldType type);
// Bytes kept as they are (Bytes, VarBytes, Blob, Graphic).
bool isBinaryType(FieldType type);
// Whole numbers (Smallint, Integer, Word, AutoInc, Largeint).
bool isIntegerType(FieldType type);

struct FieldDef {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;  // characters for texts, bytes for Bytes/VarBytes/Blob/Graphic, decimals for BCD
    // Validity checks, as the engine kept them with a field: a value is required; the
    // least and the greatest value the field takes; the value a new row starts with.
    // The values are texts (empty: no such check) in the forms of `checkValue`.
    bool required = false;
    QString minimum{};
    QString maximum{};
    QString defaultValue{};

    friend bool operator==(const FieldDef&, const FieldDef&) = default;
};

// The value a validity-check text stands for in a field of `field`'s type, or nothing
// when the text is no such value. Texts by type: String and FixedChar the text itself;
// the whole-number types the decimal number; Boolean "True" or "False"; Float, BCD
// and Currency the number with "." as decimal separator; Date "YYYY-MM-DD"; Time
// "HH:MM", "HH:MM:SS" or "HH:MM:SS.zzz"; DateTime a date, a blank and a time. The
// texts CURRENT_DATE, CURRENT_TIME and CURRENT_TIMESTAMP (Date, Time and DateTime)
// stand for the present day, time or moment; they serve as defaults only. Other types
// take no validity values.
std::optional<QVariant> checkValue(const FieldDef& field, const QString& text);
// Whether `text` is one of the CURRENT_ texts.
bool isMomentCheck(const QString& text);

// The options of an index, as the dictionary's `OPCIONES` text sets them: each of its
// first six characters that is a digit '0'..'5' sets one option (primary, unique,
// descending, case-insensitive, expression, not maintained); others are ignored.
struct IndexOptions {
    bool primary = false;
    bool unique = false;
    bool descending = false;
    bool caseInsensitive = false;
    bool expression = false;
    bool nonMaintained = false;

    static IndexOptions fromText(const QString& opciones);
    QString toText() const;
    friend bool operator==(const IndexOptions&, const IndexOptions&) = default;
};

struct IndexDef {
    QString name;  // empty for the primary index
    QStringList fields;
    IndexOptions options;

    // Fields as the dictionary writes them: "CVE_CATEGORIA;CVE_PRODUCTO".
    QString fieldsText() const { return fields.join(u';'); }
    static IndexDef fromText(const QString& name, const QString& fields, const QString& opciones);
    friend bool operator==(const IndexDef&, const IndexDef&) = default;
};

struct TableDef {
    QString name;
    QList<FieldDef> fields;
    QList<IndexDef> indexes;

    // Position of a field, compared without regard to case; -1 when missing.
    int fieldIndex(const QString& fieldName) const;
    const FieldDef* field(const QString& fieldName) const;
    const IndexDef* primaryIndex() const;
    const IndexDef* index(const QString& indexName) const;
    friend bool operator==(const TableDef&, const TableDef&) = default;
};

// The column declaration that keeps a field's type and size in the database file
// ("VARCHAR(16)", "CURRENCY", "CLOB(240)"), chosen so that SQLite's type affinity
// keeps the stored form. Throws for types the engine refused.
QString declaredType(const FieldDef& field);
// The field a column declared by `declaredType` stands for; nothing for a
// declaration this layer never writes.
std::optional<FieldDef> fieldFromDeclared(const QString& name, const QString& declared);

}  // namespace sa::tabledb
