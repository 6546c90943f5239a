// Validity checks of fields as column constraints of a table's creation statement
// (see DatabaseCore.h for the form of the constraints and their tags).
#include "tabledb/DatabaseCore.h"
#include "tabledb/Errors.h"
#include "tabledb/StoredForm.h"

#include <QByteArray>

#include <cctype>
#include <optional>

namespace sa::tabledb::detail {
namespace {

// readChecks looks for this prefix while checkConstraintsSql spells it inside its own literals, so
// a change here must be made there too.
constexpr std::string_view kTag = "tdb$";

// Hex digits contain neither quotes nor '$', so a name or value can stand in a quoted tag without
// escaping and applyTag can split the tag at '$'. "A$" becomes "4124".
std::string hex(const QString& text) {
    return text.toUtf8().toHex().toStdString();
}

// Both checks must come before QByteArray::fromHex, which skips characters that are not hex digits
// instead of failing. An empty input is valid and gives an empty string, not nullopt.
std::optional<QString> fromHex(std::string_view text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    return QString::fromUtf8(
        QByteArray::fromHex(QByteArray(text.data(), static_cast<qsizetype>(text.size()))));
}

// A literal of a stored value, as the SQL text of a constraint.
std::string literal(const RawValue& v) {
    switch (v.kind) {
        case RawValue::Int:
            return std::to_string(v.i);
        case RawValue::Real: {
            // Qt's conversion, whatever the process's locale: "." as decimal separator.
            std::string text = QString::number(v.d, 'g', 17).toStdString();
            // SQLite reads digits alone as an integer, so 5 is written as "5.0". A text such as
            // "1e+20" already reads as a real and is left alone.
            if (text.find_first_of(".eE") == std::string::npos)
                text += ".0";
            return text;
        }
        case RawValue::Text: {
            std::string out = "'";
            // A quote inside an SQL string literal is written twice: O'Neil becomes 'O''Neil'.
            for (char c : v.s) {
                if (c == '\'')
                    out += '\'';
                out += c;
            }
            return out + "'";
        }
        case RawValue::Blob:
            return "X'" + QByteArray::fromStdString(v.s).toHex().toStdString() + "'";
        case RawValue::Null:
            break;
    }
    return "NULL";
}

// One constraint tag read back: its kind ("req", "def", "min", "max"), the field and
// the check's text.
void applyTag(std::string_view tag, TableDef& def) {
    if (tag.substr(0, kTag.size()) != kTag)
        return;
    // For "tdb$min$41$3130" the steps below give the kind "min", the field "A" and the text "10".
    tag.remove_prefix(kTag.size());
    const std::size_t kindEnd = tag.find('$');
    if (kindEnd == std::string_view::npos)
        return;
    const std::string_view kind = tag.substr(0, kindEnd);
    tag.remove_prefix(kindEnd + 1);
    // A "req" tag ends with the name and has no further '$'. nameEnd is then npos, substr takes
    // the whole rest as the name, and text stays empty.
    const std::size_t nameEnd = tag.find('$');
    const std::optional<QString> name = fromHex(tag.substr(0, nameEnd));
    std::optional<QString> text;
    if (nameEnd != std::string_view::npos)
        text = fromHex(tag.substr(nameEnd + 1));
    if (!name)
        return;
    // A tag whose field is not in the definition is passed over without an error, so def must have
    // its fields before the tags are read.
    const int index = def.fieldIndex(*name);
    if (index < 0)
        return;
    FieldDef& field = def.fields[index];
    // Only "req" does without a text. The other kinds leave the field as it was when their text is
    // absent or not hex, and an unknown kind changes nothing.
    if (kind == "req") {
        field.required = true;
    } else if (text && kind == "def") {
        field.defaultValue = *text;
    } else if (text && kind == "min") {
        field.minimum = *text;
    } else if (text && kind == "max") {
        field.maximum = *text;
    }
}

}  // namespace

// Turns a check's text into its stored form, or throws ValueError when it does not fit the field's
// type. A NUL is refused first because the value goes into SQL text, which SQLite reads only up to
// a NUL.
void checkStored(const FieldDef& field, const QString& text, RawValue& out) {
    const std::optional<QVariant> value =
        text.contains(QChar(u'\0')) ? std::nullopt : checkValue(field, text);
    if (!value)
        throw ValueError(QStringLiteral("field %1: %2 is no value of a %3 field")
                             .arg(field.name, text, fieldTypeName(field.type)));
    toStored(field, *value, out);
}

// Builds the constraints to be put behind a column's declaration, each with a leading space; a
// field without checks gives an empty string. The tag carries the text as the definition has it,
// the SQL behind it the stored form, so readChecks can restore the definition without converting
// values back. Throws ValueError through checkStored when a default or limit does not suit the
// field.
std::string checkConstraintsSql(const FieldDef& field) {
    std::string sql;
    const std::string name = hex(field.name);
    const std::string column = quoteName(field.name);
    const auto value = [&](const QString& text) {
        RawValue v;
        checkStored(field, text, v);
        return literal(v);
    };
    if (field.required && field.type != FieldType::AutoInc)
        sql += " CONSTRAINT \"tdb$req$" + name + "\" NOT NULL";
    // The tag keeps the text of a moment even though the column's default is NULL; that is how
    // readChecks gets it back.
    if (!field.defaultValue.isEmpty()) {
        // A moment is taken when a row starts (Table::append); the column keeps none.
        sql +=
            " CONSTRAINT \"tdb$def$" + name + '$' + hex(field.defaultValue) + "\" DEFAULT (" +
            (isMomentCheck(field.defaultValue) ? std::string("NULL") : value(field.defaultValue)) +
            ")";
    }
    // In SQLite a CHECK that evaluates to NULL counts as met, so a limit does not make a field
    // required; only NOT NULL does that.
    if (!field.minimum.isEmpty())
        sql += " CONSTRAINT \"tdb$min$" + name + '$' + hex(field.minimum) + "\" CHECK (" + column +
               " >= " + value(field.minimum) + ")";
    if (!field.maximum.isEmpty())
        sql += " CONSTRAINT \"tdb$max$" + name + '$' + hex(field.maximum) + "\" CHECK (" + column +
               " <= " + value(field.maximum) + ")";
    return sql;
}

// Scans a creation statement once and applies each double-quoted name that directly follows the
// word CONSTRAINT. It only sets what it finds: checks already present in def are not cleared
// first.
void readChecks(const std::string& sql, TableDef& def) {
    const std::size_t n = sql.size();
    bool afterConstraint = false;
    std::size_t i = 0;
    while (i < n) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            // A literal or a quoted name: read whole, so that nothing in it reads as a tag.
            const char close = c == '[' ? ']' : c;
            std::string text;
            ++i;
            while (i < n) {
                if (sql[i] == close) {
                    // A doubled quote stands for one quote in the text and does not end it.
                    // Brackets have no such form, so the first ']' closes.
                    if (close != ']' && i + 1 < n && sql[i + 1] == close) {
                        text += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += sql[i++];
            }
            // SQL keywords may be followed by string literals too; only a double-quoted name is
            // the form that checkConstraintsSql writes.
            if (afterConstraint && c == '"')
                applyTag(text, def);
            afterConstraint = false;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t end = i;
            while (end < n && (std::isalnum(static_cast<unsigned char>(sql[end])) ||
                               sql[end] == '_' || sql[end] == '$'))
                ++end;
            std::string word = sql.substr(i, end - i);
            for (char& w : word)
                w = static_cast<char>(std::toupper(static_cast<unsigned char>(w)));
            afterConstraint = word == "CONSTRAINT";
            i = end;
            continue;
        }
        // White space may stand between CONSTRAINT and its name. Another character, such as a
        // parenthesis or a digit, means that no name follows directly.
        if (!std::isspace(static_cast<unsigned char>(c)))
            afterConstraint = false;
        ++i;
    }
}

}  // namespace sa::tabledb::detail
