/*
 * Turns conditions over fields into SQL text with bound values. The factory functions and
 * operators only link nodes into a tree; field names and value types are checked later, when build
 * walks the tree for one table. Each recursive step appends to the same SQL string and value list,
 * so values must be added in the order of their '?' marks. Comparisons treat an empty field as
 * NULL that sorts before every value.
 */
#include "tabledb/Condition.h"

#include "tabledb/Definitions.h"
#include "tabledb/Errors.h"
#include "tabledb/Sqlite.h"
#include "tabledb/StoredForm.h"

namespace sa::tabledb {

// And and Or use both children, Not uses left, and the other kinds use none. A Not without left
// stands for "no rows". Nodes are const once linked, so several conditions can share a subtree.
struct Condition::Node {
    enum Kind { Eq, Ne, Lt, Le, Gt, Ge, Null, NotNull, Prefix, And, Or, Not } kind;
    QString field;
    QVariant value;
    std::shared_ptr<const Node> left, right;
};

namespace {

std::shared_ptr<const Condition::Node> leaf(Condition::Node::Kind kind, const QString& field,
                                            const QVariant& value = QVariant()) {
    return std::make_shared<Condition::Node>(Condition::Node{kind, field, value, nullptr, nullptr});
}

// An unknown field, or a prefix test on a field that is not text, throws after part of the SQL may
// have been appended; sql and values are then unusable.
void buildNode(const Condition::Node& node, const TableDef& table, const FilterOptions& options,
               std::string& sql, std::vector<detail::RawValue>& values) {
    using K = Condition::Node::Kind;
    if (node.kind == K::And || node.kind == K::Or) {
        sql += '(';
        buildNode(*node.left, table, options, sql, values);
        sql += node.kind == K::And ? " AND " : " OR ";
        buildNode(*node.right, table, options, sql, values);
        sql += ')';
        return;
    }
    if (node.kind == K::Not) {
        // Reached when !Condition() sits inside a larger condition; build handles it only at the
        // top.
        if (!node.left) {
            sql += "0";
            return;
        }
        sql += "(NOT ";
        buildNode(*node.left, table, options, sql, values);
        sql += ')';
        return;
    }
    const FieldDef* field = table.field(node.field);
    if (!field)
        throw NotFoundError(
            QStringLiteral("field %1 does not exist in table %2").arg(node.field, table.name));
    // The name comes from the table definition, not from the caller's text.
    std::string column = detail::quoteName(field->name);
    if (options.caseInsensitive && isTextType(field->type))
        column += std::string(" COLLATE ") + detail::kCaseInsensitiveCollation;

    if (node.kind == K::Prefix) {
        if (!isTextType(field->type))
            throw ValueError(QStringLiteral("field %1 is not a text field").arg(field->name));
        QString prefix = detail::trimmedAndCut(node.value.toString(), 0);
        // A prefix of blanks only is empty after trimming, and then every row passes, empty fields
        // included.
        if (prefix.isEmpty()) {
            sql += "1";
            return;
        }
        detail::RawValue length, text;
        // SQLite's substr counts characters, so the length is in code points: "ñu" gives 2, though
        // it takes 3 bytes in UTF-8.
        length.setInt(static_cast<std::int64_t>(prefix.toUcs4().size()));
        text.setText(prefix.toStdString());
        sql += "substr(" + detail::quoteName(field->name) + ",1,?)";
        if (options.caseInsensitive)
            sql += std::string(" COLLATE ") + detail::kCaseInsensitiveCollation;
        sql += " = ?";
        // The length goes first because its '?' stands before that of the text.
        values.push_back(length);
        values.push_back(text);
        return;
    }

    detail::RawValue v;
    if (node.kind != K::Null && node.kind != K::NotNull)
        v = detail::toStored(*field, node.value);
    // Comparing with NULL is never true in SQL, so an empty value needs its own form in each
    // comparison below.
    const bool null = v.isNull();
    auto bound = [&](const char* op) {
        sql += column + op + "?";
        values.push_back(v);
    };
    switch (node.kind) {
        case K::Null:
            sql += column + " IS NULL";
            break;
        case K::NotNull:
            sql += column + " IS NOT NULL";
            break;
        case K::Eq:
            if (null)
                sql += column + " IS NULL";
            else
                bound(" = ");
            break;
        case K::Ne:
            if (null) {
                sql += column + " IS NOT NULL";
            } else {
                // For an empty field <> gives NULL, hence the second test. The parentheses keep
                // the OR from mixing with a surrounding AND or NOT.
                sql += '(';
                bound(" <> ");
                sql += " OR " + detail::quoteName(field->name) + " IS NULL)";
            }
            break;
        case K::Lt:
            if (null) {
                sql += "0";
            } else {
                // With a bound of 5, fields holding 3, 5 and NULL pass as 3 and NULL.
                sql += '(';
                bound(" < ");
                sql += " OR " + detail::quoteName(field->name) + " IS NULL)";
            }
            break;
        case K::Le:
            if (null) {
                sql += column + " IS NULL";
            } else {
                sql += '(';
                bound(" <= ");
                sql += " OR " + detail::quoteName(field->name) + " IS NULL)";
            }
            break;
        case K::Gt:
            // An empty field lies below every value and > already drops NULL, so the bound form
            // needs no extra test.
            if (null)
                sql += column + " IS NOT NULL";
            else
                bound(" > ");
            break;
        case K::Ge:
            if (null)
                sql += "1";
            else
                bound(" >= ");
            break;
        default:
            break;
    }
}

}  // namespace

Condition Condition::equal(const QString& f, const QVariant& v) {
    return Condition(leaf(Node::Eq, f, v));
}
Condition Condition::notEqual(const QString& f, const QVariant& v) {
    return Condition(leaf(Node::Ne, f, v));
}
Condition Condition::less(const QString& f, const QVariant& v) {
    return Condition(leaf(Node::Lt, f, v));
}
Condition Condition::lessOrEqual(const QString& f, const QVariant& v) {
    return Condition(leaf(Node::Le, f, v));
}
Condition Condition::greater(const QString& f, const QVariant& v) {
    return Condition(leaf(Node::Gt, f, v));
}
Condition Condition::greaterOrEqual(const QString& f, const QVariant& v) {
    return Condition(leaf(Node::Ge, f, v));
}
Condition Condition::isEmpty(const QString& f) {
    return Condition(leaf(Node::Null, f));
}
Condition Condition::isNotEmpty(const QString& f) {
    return Condition(leaf(Node::NotNull, f));
}
Condition Condition::startsWith(const QString& f, const QString& prefix) {
    return Condition(leaf(Node::Prefix, f, prefix));
}

Condition Condition::operator&&(const Condition& other) const {
    // A null condition passes every row, so it is neutral here and the other side is returned
    // unchanged.
    if (!m_node)
        return other;
    if (!other.m_node)
        return *this;
    return Condition(std::make_shared<Node>(Node{Node::And, {}, {}, m_node, other.m_node}));
}

Condition Condition::operator||(const Condition& other) const {
    // Every row OR anything is still every row. The other side is dropped, so its field names are
    // never checked.
    if (!m_node || !other.m_node)
        return Condition();
    return Condition(std::make_shared<Node>(Node{Node::Or, {}, {}, m_node, other.m_node}));
}

Condition Condition::operator!() const {
    if (!m_node)
        return Condition(leaf(Node::Not, {}, {}));  // built as "NOT 1" below
    return Condition(std::make_shared<Node>(Node{Node::Not, {}, {}, m_node, nullptr}));
}

// Appends without clearing, so the caller may already have text and values in both outputs.
void Condition::build(const TableDef& table, const FilterOptions& options, std::string& sql,
                      std::vector<detail::RawValue>& values) const {
    if (!m_node) {
        sql += "1";
        return;
    }
    if (m_node->kind == Node::Not && !m_node->left) {
        sql += "0";
        return;
    }
    buildNode(*m_node, table, options, sql, values);
}

}  // namespace sa::tabledb
