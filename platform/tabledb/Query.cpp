/*
 * Runs one SQL statement on a Database and offers its result as rows to be walked and read, not
 * changed. open reads the whole result into memory and then only moves an index over it,
 * forEachRow passes the rows through one reused buffer, and exec steps to the end and drops them.
 * All three close the old result before prepare finds the statement and binds the values; the
 * first two then let describeColumns settle the column types before a row is read. Bindings and
 * declared types outlast close, so a query can be run again with new values.
 */
#include "tabledb/Query.h"

#include "tabledb/Database.h"
#include "tabledb/DatabaseCore.h"
#include "tabledb/Errors.h"
#include "tabledb/StoredForm.h"

#include <QRegularExpression>

#include <vector>

namespace sa::tabledb {

using detail::RawValue;

namespace {

// Brings a parameter into the form in which columns store their values, so that comparisons in the
// SQL match. Invalid and null variants, and strings left empty by trimming, all return the
// RawValue as it was constructed.
RawValue parameterValue(const QVariant& value) {
    RawValue out;
    if (!value.isValid() || value.isNull())
        return out;
    // Currency is not a built-in type: its id is given at run time and cannot be a case label, so
    // it is tested before the switch.
    if (value.metaType() == QMetaType::fromType<Currency>()) {
        out.setInt(value.value<Currency>().units());
        return out;
    }
    switch (value.metaType().id()) {
        case QMetaType::QString: {
            QString text = detail::trimmedAndCut(value.toString(), 0);
            if (!text.isEmpty())
                out.setText(text.toStdString());
            return out;
        }
        case QMetaType::Bool:
            out.setInt(value.toBool() ? 1 : 0);
            return out;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            out.setInt(value.toLongLong());
            return out;
        case QMetaType::ULongLong:
        case QMetaType::ULong:
            out.setInt(static_cast<std::int64_t>(value.toULongLong()));
            return out;
        case QMetaType::Double:
        case QMetaType::Float:
            out.setReal(value.toDouble());
            return out;
        case QMetaType::QDate:
            detail::storeDate(value.toDate(), out);
            return out;
        case QMetaType::QTime:
            detail::storeTime(value.toTime(), out);
            return out;
        case QMetaType::QDateTime:
            detail::storeDateTime(value.toDateTime(), out);
            return out;
        case QMetaType::QByteArray: {
            QByteArray bytes = value.toByteArray();
            out.setBlob(
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
            return out;
        }
        // Other types go in as the text QVariant makes of them, without the trimming that strings
        // get.
        default:
            out.setText(value.toString().toStdString());
            return out;
    }
}

// The engine named an unnamed aggregate "MAX OF ORDEN" where SQLite says "MAX(ORDEN)".
QString engineColumnName(const QString& name) {
    // Only a name with a parenthesis can be one; the others skip the expression.
    if (!name.contains(u'('))
        return QString();
    static const QRegularExpression re(
        QStringLiteral("^\\s*(MAX|MIN|SUM|AVG|COUNT)\\s*\\(\\s*(?:DISTINCT\\s+)?(.*?)\\s*\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    auto m = re.match(name);
    if (!m.hasMatch())
        return QString();
    // For `sum( DISTINCT "Price" )` the captures are `sum` and `"Price"`; DISTINCT is dropped, the
    // quotes are removed and the result is "SUM OF Price".
    QString argument = m.captured(2);
    if (argument.size() >= 2 && argument.startsWith(u'"') && argument.endsWith(u'"'))
        argument = argument.mid(1, argument.size() - 2);
    return m.captured(1).toUpper() + QStringLiteral(" OF ") + argument;
}

}  // namespace

// State of a query and at the same time the record source behind its Field objects, which read
// through fieldDef and rawValue by column index.
struct Query::Private : detail::RecordSource {
    detail::DatabaseCore* corePtr;
    QString sql;
    std::vector<std::pair<QString, QVariant>> named;
    std::vector<std::pair<int, QVariant>> positional;
    QMap<QString, FieldType> declared;  // by upper-case column name

    bool open = false;
    QList<FieldDef> columns;
    // Runs parallel to `columns`; an entry is empty where the column is no plain aggregate.
    QStringList alternateNames;
    std::vector<std::vector<RawValue>> rows;
    long long position = -1;
    bool bof = true;
    bool eof = true;
    RawValue empty;

    const FieldDef& fieldDef(int index) const override { return columns[index]; }
    // Without a current row, as in an empty or closed result, every column reads as `empty`. The
    // column index is not checked here; Query::field does that.
    const RawValue& rawValue(int index) const override {
        if (position < 0 || position >= static_cast<long long>(rows.size()))
            return empty;
        return rows[static_cast<std::size_t>(position)][static_cast<std::size_t>(index)];
    }
    RawValue& writableValue(int) override {
        throw Error(ErrorCode::InvalidState,
                    QStringLiteral("the rows of a query cannot be changed"));
    }

    detail::DatabaseCore& core() const { return *corePtr; }

    // A query run again and again (one per row of a long walk) finds its statement,
    // its SQL text and its parameters' numbers as it left them: the statement stays in
    // the database's cache, and the pointer is asked for again only when that cache
    // has let statements go. Parameter numbers depend on the SQL alone.
    std::string sqlText;  // UTF-8 of `sql`; empty until first needed
    sqlite3_stmt* statement = nullptr;
    unsigned statementGeneration = 0;
    std::vector<std::pair<QString, int>> parameterNumbers;

    // Only the pointer is dropped, not finalized, because the statement belongs to the database's
    // cache. The numbers must go with the SQL they were found in.
    void forgetStatement() {
        sqlText.clear();
        statement = nullptr;
        parameterNumbers.clear();
    }

    // SQLite knows a parameter by its name with the prefix, which bind has taken off, so the forms
    // are tried in turn and the first match wins. A miss returns 0 and is not remembered.
    int parameterNumber(sqlite3_stmt* stmt, const QString& name) {
        for (const auto& [n, index] : parameterNumbers)
            if (n == name)
                return index;
        int index = 0;
        for (const QString& form : {name, QStringLiteral(":") + name, QStringLiteral("@") + name,
                                    QStringLiteral("$") + name}) {
            index = sqlite3_bind_parameter_index(stmt, form.toUtf8().constData());
            if (index > 0)
                break;
        }
        if (index > 0)
            parameterNumbers.emplace_back(name, index);
        return index;
    }

    sqlite3_stmt* prepare() {
        if (sqlText.empty()) {
            if (sql.trimmed().isEmpty())
                throw Error(ErrorCode::InvalidState, QStringLiteral("the query has no SQL"));
            sqlText = sql.toStdString();
            statement = nullptr;
        }
        // A changed generation means the cache may have let this statement go, and the old pointer
        // must not be used again. The generation is read after the call, so that a change made by
        // fetching the statement is already counted.
        if (!statement || statementGeneration != core().statements->generation()) {
            statement = core().statement(sqlText);
            statementGeneration = core().statements->generation();
        }
        sqlite3_stmt* stmt = statement;
        for (const auto& [name, value] : named) {
            const int index = parameterNumber(stmt, name);
            if (index == 0)
                throw NotFoundError(QStringLiteral("the query has no parameter %1").arg(name));
            bindAt(stmt, index, value);
        }
        // Positions count from 1, as in SQLite. They are bound after the names, so a position wins
        // where both mean the same parameter.
        for (const auto& [index, value] : positional) {
            if (index < 1 || index > sqlite3_bind_parameter_count(stmt))
                throw NotFoundError(
                    QStringLiteral("the query has no parameter number %1").arg(index));
            bindAt(stmt, index, value);
        }
        return stmt;
    }

    void bindAt(sqlite3_stmt* stmt, int index, const QVariant& value) {
        RawValue raw = parameterValue(value);
        // SQLITE_TRANSIENT copies, so the value need not outlive this call.
        switch (raw.kind) {
            case RawValue::Text:
                sqlite3_bind_text(stmt, index, raw.s.data(), static_cast<int>(raw.s.size()),
                                  SQLITE_TRANSIENT);
                break;
            case RawValue::Blob:
                sqlite3_bind_blob(stmt, index, raw.s.data(), static_cast<int>(raw.s.size()),
                                  SQLITE_TRANSIENT);
                break;
            default:
                detail::bindRaw(stmt, index, raw);
        }
    }

    // Real names are searched completely before the alternates, so an alternate cannot hide a
    // column that really has that name. Case is ignored and the first of several equal names is
    // taken.
    int columnIndex(const QString& name) const {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        for (int i = 0; i < alternateNames.size(); ++i)
            if (!alternateNames[i].isEmpty() &&
                alternateNames[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // Names and types of the result columns of `stmt`; returns their count.
    int describeColumns(sqlite3_stmt* stmt);

    void requireOpen() const {
        if (!open)
            throw Error(ErrorCode::InvalidState, QStringLiteral("the query is not open"));
    }
};

// Only a pointer to the database's core is kept, so the database must outlive the query. The SQL
// is not looked at until the first run.
Query::Query(Database& database, const QString& sql) : m_d(std::make_unique<Private>()) {
    m_d->corePtr = &database.core();
    m_d->sql = sql;
}

Query::~Query() = default;

// Bindings go with the old SQL, but types given by declareType stay and apply to columns of the
// same name in the new one.
void Query::setSql(const QString& sql) {
    close();
    m_d->sql = sql;
    m_d->forgetStatement();
    clearBindings();
}

const QString& Query::sql() const {
    return m_d->sql;
}

// One leading prefix is removed, so binding ":id" and later "id" replaces the same value. Names
// are compared with case. Whether the parameter exists shows only at the next run, when prepare
// throws NotFoundError for an unknown one.
void Query::bind(const QString& name, const QVariant& value) {
    QString key = name.startsWith(u':') || name.startsWith(u'@') || name.startsWith(u'$')
                      ? name.mid(1)
                      : name;
    for (auto& [n, v] : m_d->named)
        if (n == key) {
            v = value;
            return;
        }
    m_d->named.emplace_back(key, value);
}

void Query::bind(int position, const QVariant& value) {
    for (auto& [p, v] : m_d->positional)
        if (p == position) {
            v = value;
            return;
        }
    m_d->positional.emplace_back(position, value);
}

void Query::clearBindings() {
    m_d->named.clear();
    m_d->positional.clear();
}

// Takes effect when columns are next described; a result already open keeps its types.
void Query::declareType(const QString& column, FieldType type) {
    m_d->declared[column.toUpper()] = type;
}

void Query::open() {
    Private& d = *m_d;
    close();
    sqlite3_stmt* stmt = d.prepare();
    detail::Use use(d.core().db, stmt, QStringLiteral("the query failed"));
    const int count = d.describeColumns(stmt);
    while (use.step()) {
        std::vector<RawValue> row(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            detail::readColumn(stmt, i, row[static_cast<std::size_t>(i)]);
        d.rows.push_back(std::move(row));
    }
    // Set only after the last row is read, so an exception on the way leaves isOpen false.
    d.open = true;
    first();
}

void Query::forEachRow(const std::function<void()>& each) {
    forEachRow(each, {});
}

// Streams the result with only one row in memory. `described` runs once before the first row, even
// when there are none, and is the place to look up fields; they stay usable because the same row
// is refilled. Values must be taken within `each`, as the next step overwrites them. Neither
// callback may close or rerun this query, since that would clear the row the loop still refers to.
void Query::forEachRow(const std::function<void()>& each, const std::function<void()>& described) {
    Private& d = *m_d;
    close();
    sqlite3_stmt* stmt = d.prepare();
    detail::Use use(d.core().db, stmt, QStringLiteral("the query failed"));
    const int count = d.describeColumns(stmt);
    // One row, read again in place for each result row (its text buffers reused).
    d.rows.assign(1, std::vector<RawValue>(static_cast<std::size_t>(count)));
    // field and the row reads require an open query with a current row, so this state must be set
    // before either callback runs.
    d.open = true;
    d.position = 0;
    d.bof = true;
    d.eof = false;
    // Closes the query on an exception from a callback as well as at the normal end. Being
    // declared after `use`, it is destroyed first.
    struct Closer {
        Query& query;
        ~Closer() { query.close(); }
    } closer{*this};
    if (described)
        described();
    std::vector<RawValue>& row = d.rows.front();
    while (use.step()) {
        for (int i = 0; i < count; ++i)
            detail::readColumn(stmt, i, row[static_cast<std::size_t>(i)]);
        each();
    }
}

// A type declared by the caller comes first, then the one in the table's column declaration, else
// Unknown. Entries are appended, so close must have emptied the lists before.
int Query::Private::describeColumns(sqlite3_stmt* stmt) {
    Private& d = *this;
    const int count = sqlite3_column_count(stmt);
    for (int i = 0; i < count; ++i) {
        QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        QString alternate = engineColumnName(name);
        FieldDef def{name, FieldType::Unknown, 0};
        auto declared = d.declared.find(name.toUpper());
        // A type for an aggregate can be declared under either name: "MAX(ORDEN)" is tried first,
        // then "MAX OF ORDEN".
        if (declared == d.declared.end() && !alternate.isEmpty())
            declared = d.declared.find(alternate.toUpper());
        if (declared != d.declared.end()) {
            // SQLite gives a null declared type for expressions, which leaves them Unknown unless
            // the caller has declared them.
            def.type = declared.value();
        } else if (const char* decl = sqlite3_column_decltype(stmt, i)) {
            if (auto f = fieldFromDeclared(name, QString::fromUtf8(decl)))
                def = *f;
        }
        d.columns << def;
        d.alternateNames << alternate;
    }
    return count;
}

long long Query::exec() {
    Private& d = *m_d;
    close();
    sqlite3_stmt* stmt = d.prepare();
    detail::Use use(d.core().db, stmt, QStringLiteral("the statement failed"));
    while (use.step()) {
    }
    // SQLite counts the rows of the last INSERT, UPDATE or DELETE on the connection. After another
    // kind of statement this is still the count of an earlier one.
    return sqlite3_changes64(d.core().db);
}

// Drops the result but keeps the SQL, bindings, declared types and statement. With both flags
// true, a loop running until eof ends at once on a closed query.
void Query::close() {
    m_d->open = false;
    m_d->columns.clear();
    m_d->alternateNames.clear();
    m_d->rows.clear();
    m_d->position = -1;
    m_d->bof = m_d->eof = true;
}

bool Query::isOpen() const {
    return m_d->open;
}

// bof is true while the first row is current, and likewise eof after last(): the flags tell of the
// move made, not of a place outside the rows. An empty result sets both.
bool Query::first() {
    Private& d = *m_d;
    d.requireOpen();
    d.position = d.rows.empty() ? -1 : 0;
    d.bof = true;
    d.eof = d.rows.empty();
    return !d.rows.empty();
}

bool Query::last() {
    Private& d = *m_d;
    d.requireOpen();
    d.position = static_cast<long long>(d.rows.size()) - 1;
    d.eof = true;
    d.bof = d.rows.empty();
    return !d.rows.empty();
}

// At the end only eof is set and the position stays. With two rows, the first call moves from 0 to
// 1, the second returns false and the last row can still be read.
bool Query::next() {
    Private& d = *m_d;
    d.requireOpen();
    if (d.position + 1 < static_cast<long long>(d.rows.size())) {
        ++d.position;
        d.bof = d.eof = false;
        return true;
    }
    d.eof = true;
    return false;
}

// The mirror of next: on the first row it sets bof, returns false and leaves that row current.
bool Query::prior() {
    Private& d = *m_d;
    d.requireOpen();
    if (d.position > 0) {
        --d.position;
        d.bof = d.eof = false;
        return true;
    }
    d.bof = true;
    return false;
}

bool Query::eof() const {
    return m_d->eof;
}
bool Query::bof() const {
    return m_d->bof;
}
bool Query::isEmpty() const {
    return m_d->rows.empty();
}
// Counts the rows held in memory: 0 when closed, and 1 inside forEachRow whatever the size of the
// result.
long long Query::recordCount() const {
    return static_cast<long long>(m_d->rows.size());
}

QStringList Query::columnNames() const {
    QStringList names;
    for (const auto& c : m_d->columns)
        names << c.name;
    return names;
}

Field Query::field(const QString& name) {
    m_d->requireOpen();
    int i = m_d->columnIndex(name);
    if (i < 0)
        throw NotFoundError(QStringLiteral("the query has no column %1").arg(name));
    // The Field is given a bare pointer to this query's state and a column index, so it must not
    // be used after the query is gone. After a run with other SQL the same index may mean another
    // column.
    return Field(m_d.get(), i);
}

Field Query::field(int index) {
    m_d->requireOpen();
    if (index < 0 || index >= m_d->columns.size())
        throw NotFoundError(QStringLiteral("the query has no column number %1").arg(index));
    return Field(m_d.get(), index);
}

}  // namespace sa::tabledb
