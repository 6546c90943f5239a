#pragma once
// A query: SQL with parameters that are always bound (":name" or "?"), run on one
// database. open() runs a SELECT and keeps its rows in memory (nothing stays open in
// the database between calls); exec() runs a statement without rows.
//
// Bound values take the stored forms: a text loses its trailing blanks and an empty
// text binds as an empty field (NULL; test it with IS NULL); money binds as
// ten-thousandths, so compare Currency columns with Currency values; dates, times
// and booleans as the tables keep them.
//
// Result columns are named as the engine named them: a column taken straight from a
// table keeps its name and its type (a Currency column reads as money); an unnamed
// aggregate "MAX(ORDEN)" is also found as "MAX OF ORDEN". A computed column over a
// Currency column (a SUM, a MAX) holds ten-thousandths: declare it Currency with
// declareType() to read it as money.

#include "tabledb/Definitions.h"
#include "tabledb/Field.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace sa::tabledb {

class Database;

class Query {
public:
    explicit Query(Database& database, const QString& sql = QString());
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setSql(const QString& sql);
    const QString& sql() const;
    // By name (":name", "name") or by position (1-based).
    void bind(const QString& name, const QVariant& value);
    void bind(int position, const QVariant& value);
    void clearBindings();
    void declareType(const QString& column, FieldType type);

    void open();
    // Runs the SELECT and calls `each` once per row, in order, the query's fields
    // standing for that row; no row is kept after its call, so a long result costs
    // no memory. While it runs the statement is in use: `each` must not run this
    // query, nor another with the same SQL. The query is closed afterwards.
    void forEachRow(const std::function<void()>& each);
    // The same, calling `described` once before the first row (also when there is
    // none): the query's columns and their types are known then, its fields not yet.
    void forEachRow(const std::function<void()>& each, const std::function<void()>& described);
    // Runs a statement that returns no rows; returns how many rows it changed.
    long long exec();
    void close();
    bool isOpen() const;

    bool first();
    bool next();
    bool prior();
    bool last();
    bool eof() const;
    bool bof() const;
    bool isEmpty() const;
    long long recordCount() const;

    QStringList columnNames() const;
    Field field(const QString& name);
    Field field(int index);
    QVariant value(const QString& name) { return field(name).value(); }

    struct Private;

private:
    std::unique_ptr<Private> m_d;
};

}  // namespace sa::tabledb
