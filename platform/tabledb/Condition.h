#pragma once
// Filter conditions: fixed conditions over fields with values that are always bound,
// never pasted into SQL. A condition is built once and can be combined:
//     Condition::notEqual("CVE_PRODUCTO", key) && Condition::greater("PRECIO", min)
// Values are converted to the field's stored form when the condition is applied, so
// a text compared with a String field ignores trailing blanks, and money compares
// exactly. An empty value is an empty field (NULL): equal("X", "") matches empty
// fields. Empty fields sort before every value: less("X", v) includes them,
// notEqual("X", v) includes them too.

#include <QString>
#include <QVariant>

#include <memory>
#include <string>
#include <vector>

namespace sa::tabledb {

struct TableDef;
namespace detail {
struct RawValue;
}

struct FilterOptions {
    bool caseInsensitive = false;  // texts compare with the case-insensitive collation
};

class Condition {
public:
    Condition() = default;  // no condition: every row passes

    static Condition equal(const QString& field, const QVariant& value);
    static Condition notEqual(const QString& field, const QVariant& value);
    static Condition less(const QString& field, const QVariant& value);
    static Condition lessOrEqual(const QString& field, const QVariant& value);
    static Condition greater(const QString& field, const QVariant& value);
    static Condition greaterOrEqual(const QString& field, const QVariant& value);
    static Condition isEmpty(const QString& field);
    static Condition isNotEmpty(const QString& field);
    // A text field that begins with `prefix` (trailing blanks of the prefix ignored).
    static Condition startsWith(const QString& field, const QString& prefix);

    Condition operator&&(const Condition& other) const;
    Condition operator||(const Condition& other) const;
    Condition operator!() const;

    bool isNull() const { return !m_node; }

    // Internal: the SQL of the condition with its bound values, for a table.
    void build(const TableDef& table, const FilterOptions& options, std::string& sql,
               std::vector<detail::RawValue>& values) const;

    struct Node;

private:
    explicit Condition(std::shared_ptr<const Node> node) : m_node(std::move(node)) {}
    std::shared_ptr<const Node> m_node;
};

}  // namespace sa::tabledb
