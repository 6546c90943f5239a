// Table-level operations of a database: creation from definitions, empty, drop,
// rename, restructure, verification, repair, copy, export and import.
#include "tabledb/Database.h"
#include "tabledb/DatabaseCore.h"
#include "tabledb/Errors.h"
#include "tabledb/StoredForm.h"
#include "tabledb/Table.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <unistd.h>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>

namespace sa::tabledb {

using detail::quoteName;
using detail::RawValue;
using detail::Use;

namespace detail {

// Builds the CREATE TABLE statement from the definition alone. nameOverride lets restructure and
// repair create the same fields under a work name while `def` keeps the real one. Indexes are not
// part of it: createIndexSql writes them, so the caller decides when they are built.
std::string createTableSql(const TableDef& def, const std::string& schema,
                           const QString& nameOverride) {
    QString name = nameOverride.isEmpty() ? def.name : nameOverride;
    std::string sql = "CREATE TABLE " + schema + "." + quoteName(name) + " (";
    for (int i = 0; i < def.fields.size(); ++i) {
        const FieldDef& f = def.fields[i];
        sql += (i ? ", " : "") + quoteName(f.name) + " " + utf8(declaredType(f));
        // RTRIM makes comparisons ignore trailing spaces, so in a fixed text field 'AB' and 'AB
        // ' compare as equal, in searches and in unique indexes alike.
        if (isFixedTextType(f.type))
            sql += " COLLATE RTRIM";
        // This makes the field an alias of SQLite's row id, which copyRows relies on when it
        // leaves "rowid" out of its column list. AUTOINCREMENT also keeps numbers of deleted rows
        // from being given out again.
        if (f.type == FieldType::AutoInc)
            sql += " PRIMARY KEY AUTOINCREMENT";
        sql += checkConstraintsSql(f);
    }
    return sql + ")";
}

// Returns one statement per index, in the order of the definition. The table's name is part of
// each stored index name, so the indexes have to be written anew whenever a table ends up under
// another name; swapIn and renameTable do this.
std::vector<std::string> createIndexSql(const TableDef& def, const std::string& schema,
                                        const QString& nameOverride) {
    QString name = nameOverride.isEmpty() ? def.name : nameOverride;
    std::vector<std::string> statements;
    for (const IndexDef& index : def.indexes) {
        // A primary index is stored as an ordinary UNIQUE index, not as the table's PRIMARY KEY,
        // which is left to the automatic field. Only the index name carries the schema: SQLite
        // looks for the table after ON in the same schema and accepts no prefix there.
        std::string sql = std::string("CREATE ") +
                          (index.options.primary || index.options.unique ? "UNIQUE " : "") +
                          "INDEX " + schema + "." + quoteName(storedIndexName(name, index)) +
                          " ON " + quoteName(name) + " (";
        for (int i = 0; i < index.fields.size(); ++i) {
            // The field's own spelling is preferred to the one in the index. A name that is not
            // found is written as it stands, so SQLite refuses it; validateDefinition catches this
            // earlier for new definitions.
            const FieldDef* f = def.field(index.fields[i]);
            sql += (i ? ", " : "") + quoteName(f ? f->name : index.fields[i]);
            // Case only matters in text, so an index over a text field and a number gets the
            // collation on the text field alone, even though the option is set for the whole
            // index.
            if (f && index.options.caseInsensitive && isTextType(f->type))
                sql += std::string(" COLLATE ") + kCaseInsensitiveCollation;
            // The option belongs to the index, so DESC is repeated after each of its fields;
            // without it, SQLite would sort that field ascending.
            if (index.options.descending)
                sql += " DESC";
        }
        statements.push_back(sql + ")");
    }
    return statements;
}

// Stops at the first problem by throwing, so later checks may count on the earlier ones. Nothing
// is written here: createTables and restructureTable call it before they touch the database.
void validateDefinition(const TableDef& def) {
    auto refuse = [&](const QString& what) {
        throw Error(ErrorCode::NotSupported, QStringLiteral("table %1: %2").arg(def.name, what));
    };
    if (def.name.trimmed().isEmpty())
        throw Error(ErrorCode::NotSupported, QStringLiteral("a table needs a name"));
    if (def.fields.isEmpty())
        refuse(QStringLiteral("a table needs at least one field"));
    int autoIncs = 0;
    for (int i = 0; i < def.fields.size(); ++i) {
        const FieldDef& f = def.fields[i];
        if (f.name.trimmed().isEmpty())
            refuse(QStringLiteral("field number %1 has no name").arg(i + 1));
        // Finds repeats through the lookup by name: if fields 1 and 3 share a name, the lookup for
        // field 3 gives 1, which is not its own position.
        if (def.fieldIndex(f.name) != i)
            refuse(QStringLiteral("the field %1 appears twice").arg(f.name));
        if (!isCreatableType(f.type))
            refuse(QStringLiteral("field %1: the type %2 (%3) cannot be created")
                       .arg(f.name, fieldTypeName(f.type))
                       .arg(fieldTypeNumber(f.type)));
        // These four types are declared with a length, so 0 is refused for them. For other types 0
        // passes as "no size", and only a negative size is refused below.
        if ((f.type == FieldType::String || f.type == FieldType::FixedChar ||
             f.type == FieldType::Bytes || f.type == FieldType::VarBytes) &&
            f.size < 1)
            refuse(QStringLiteral("field %1: a %2 field needs a size")
                       .arg(f.name, fieldTypeName(f.type)));
        if (f.size < 0)
            refuse(QStringLiteral("field %1: the size %2 is not valid").arg(f.name).arg(f.size));
        // The automatic field becomes the table's primary key and row id, of which a table has
        // just one, so the second such field is refused.
        if (f.type == FieldType::AutoInc && ++autoIncs > 1)
            refuse(QStringLiteral("only one automatic field is allowed"));
        // One table drives the three checks of a field. The texts are references into `f`, which
        // outlives the loop. Only the default may stand for the present moment: as a minimum or
        // maximum it would be a limit that moves.
        const struct {
            const QString& text;
            const char* what;
            bool moment;  // the present moment may stand here
        } checks[] = {{f.minimum, "minimum", false},
                      {f.maximum, "maximum", false},
                      {f.defaultValue, "default", true}};
        for (const auto& c : checks) {
            if (c.text.isEmpty())
                continue;
            // An automatic field takes no check text at all. For other fields the text must be a
            // value of the field's type, so that checkConstraintsSql can later turn it into a
            // literal.
            if (f.type == FieldType::AutoInc || !checkValue(f, c.text) ||
                (!c.moment && isMomentCheck(c.text)))
                refuse(QStringLiteral("field %1: the %2 value %3 does not fit a %4 field")
                           .arg(f.name, QLatin1String(c.what), c.text, fieldTypeName(f.type)));
        }
    }
    int primaries = 0;
    for (int i = 0; i < def.indexes.size(); ++i) {
        const IndexDef& index = def.indexes[i];
        QString label = index.name.isEmpty() ? QStringLiteral("the primary index")
                                             : QStringLiteral("index %1").arg(index.name);
        if (index.options.expression)
            refuse(label + QStringLiteral(": expression indexes are not supported"));
        if (index.options.nonMaintained)
            refuse(label + QStringLiteral(": indexes that are not maintained are not supported"));
        if (index.options.primary && ++primaries > 1)
            refuse(QStringLiteral("only one primary index is allowed"));
        // Only the primary index may go without a name; `label` above already words the messages
        // for that case.
        if (!index.options.primary && index.name.isEmpty())
            refuse(QStringLiteral("an index without a name must be the primary index"));
        if (index.fields.isEmpty())
            refuse(label + QStringLiteral(" has no fields"));
        // Refused here so that createIndexSql finds each field, with its type, when it decides on
        // the collation.
        for (const QString& field : index.fields)
            if (def.fieldIndex(field) < 0)
                refuse(label + QStringLiteral(": the field %1 does not exist").arg(field));
        // Compares each index with those before it, without regard to case. Primary indexes are
        // left out, since theirs is the name that may be empty and their number is checked above.
        for (int j = 0; j < i; ++j)
            if (!index.options.primary && !def.indexes[j].options.primary &&
                def.indexes[j].name.compare(index.name, Qt::CaseInsensitive) == 0)
                refuse(QStringLiteral("the index %1 appears twice").arg(index.name));
    }
}

}  // namespace detail

namespace {

// Copies rows of `from` into `to` (which must exist with `target`'s fields), in
// batches by row id, converting each field of the same name to the new type (empty
// where it cannot be converted). Each batch commits on its own unless a transaction
// is open. Returns the rows copied; `complete` is false when a damaged table stopped
// the reading.
long long copyRows(detail::DatabaseCore& core, const TableDef& source, const std::string& from,
                   const TableDef& target, const std::string& to, bool notIndexed,
                   const Progress& progress, long long total, bool& complete) {
    // Stays true unless reading hits damage. The caller must look at it: the returned count alone
    // does not tell a short table from one whose reading stopped early.
    complete = true;
    // Example: with source fields A, B and target fields A, C, B this becomes 0, -1, 1, so C has
    // no source and stays empty.
    std::vector<int> sourceOf;  // for each target field, the source field or -1
    for (const FieldDef& f : target.fields)
        sourceOf.push_back(source.fieldIndex(f.name));
    int autoInc = -1;
    for (int i = 0; i < target.fields.size(); ++i)
        if (target.fields[i].type == FieldType::AutoInc)
            autoInc = i;

    std::string columns = "rowid";
    for (const FieldDef& f : source.fields)
        columns += ", " + quoteName(f.name);
    // Pages by row id instead of OFFSET: each batch starts just after the last row copied, so no
    // row is read twice. With 1200 rows the batches hold 500, 500 and 200, and a fourth, empty
    // read ends the loop.
    std::string select = "SELECT " + columns + " FROM " + from +
                         (notIndexed ? " NOT INDEXED" : "") +
                         " WHERE rowid > ? ORDER BY rowid LIMIT 500";
    // The row id is kept, so the rows keep their order; a table with an automatic
    // field has that field as its row id.
    std::string names = autoInc >= 0 ? "" : "rowid", marks = autoInc >= 0 ? "" : "?";
    for (const FieldDef& f : target.fields) {
        names += (names.empty() ? "" : ", ") + quoteName(f.name);
        marks += marks.empty() ? "?" : ", ?";
    }
    // With an automatic field the row id is not named separately, since both are the same column.
    std::string insert = "INSERT INTO " + to + " (" + names + ") VALUES (" + marks + ")";
    // Parameter 1 is the row id when it is written, so target field t is bound at t + 2; with an
    // automatic field the fields start at parameter 1 and field t goes to t + 1.
    const int firstField = autoInc >= 0 ? 1 : 2;

    long long copied = 0;
    // Row ids may be negative in SQLite, so the first batch starts from the lowest value instead
    // of 0.
    std::int64_t last = std::numeric_limits<std::int64_t>::min();
    std::vector<RawValue> row(static_cast<std::size_t>(source.fields.size()));
    std::vector<RawValue> out(static_cast<std::size_t>(target.fields.size()));
    for (;;) {
        // The batch is read in full before anything is written. The reading statement ends with
        // the try block, so no read is under way on the connection while the batch is inserted and
        // committed.
        std::vector<std::pair<std::int64_t, std::vector<RawValue>>> batch;
        try {
            detail::Statement read(core.db, select);
            Use use(core.db, read.get(),
                    QStringLiteral("cannot read %1").arg(QString::fromStdString(from)));
            sqlite3_bind_int64(read.get(), 1, last);
            while (use.step()) {
                std::int64_t id = sqlite3_column_int64(read.get(), 0);
                for (std::size_t i = 0; i < row.size(); ++i)
                    detail::readColumn(read.get(), static_cast<int>(i) + 1, row[i]);
                // Stores a copy of `row`, which the next step overwrites.
                batch.emplace_back(id, row);
            }
        } catch (const DamagedError&) {
            // Rows read before the damage are still in `batch` and are written below; only then
            // does the loop stop. Other errors are not caught and end the copy.
            complete = false;
        }
        if (batch.empty())
            break;
        // Inside a transaction that is already open this is only a savepoint, so the batches are
        // then kept or lost together with the outer one.
        Transaction transaction(core);
        detail::Statement write(core.db, insert);
        for (auto& [id, values] : batch) {
            for (std::size_t t = 0; t < out.size(); ++t) {
                int s = sourceOf[t];
                out[t].setNull();
                // A field the source does not have is bound as NULL. As it is named in the INSERT,
                // the column's DEFAULT does not fill it. A new automatic field is the exception:
                // SQLite gives NULL there the next number, so rows are numbered 1, 2, 3 in their
                // old order.
                if (s < 0)
                    continue;
                const FieldDef& sf = source.fields[s];
                const FieldDef& tf = target.fields[static_cast<int>(t)];
                // The same type has the same stored form, so the value is taken over as it is. A
                // fixed text field that gets shorter, say from 20 to 10, must go through the
                // conversion to meet its new size; from 10 to 20 it need not.
                if (sf.type == tf.type && !(isFixedTextType(tf.type) && tf.size < sf.size)) {
                    out[t] = values[static_cast<std::size_t>(s)];
                    continue;
                }
                try {
                    out[t] = detail::toStored(
                        tf, detail::fromStored(sf, values[static_cast<std::size_t>(s)]));
                } catch (const Error&) {
                    out[t].setNull();  // a value the new type cannot hold is left empty
                }
            }
            Use use(core.db, write.get(),
                    QStringLiteral("cannot copy into %1").arg(QString::fromStdString(to)));
            if (autoInc < 0)
                sqlite3_bind_int64(write.get(), 1, id);
            for (std::size_t t = 0; t < out.size(); ++t)
                detail::bindRaw(write.get(), static_cast<int>(t) + firstField, out[t]);
            // This step is outside the try above: a value that cannot be converted is emptied, but
            // a row the new table refuses, for instance by a minimum or a required field, ends the
            // whole copy with an error.
            use.step();
            // Moves the start of the next batch past this row; without it the same 500 rows would
            // be read again.
            last = id;
            ++copied;
        }
        transaction.commit();
        // Stops at 99 because the swap is still to come; callers report 100 once all is done. With
        // 1200 rows the batches give 41, 83 and 99. A total of 0 means the count is not known, and
        // nothing is reported.
        if (progress && total > 0)
            progress(static_cast<int>(std::min<long long>(99, copied * 100 / total)));
        if (!complete)
            break;
    }
    return copied;
}

// The count only scales the progress, so a failure gives 0 instead of an error: a damaged table
// must not fail here before repair has begun.
long long countRows(detail::DatabaseCore& core, const QString& table) {
    try {
        detail::Statement s(core.db, "SELECT count(*) FROM main." + quoteName(table));
        Use use(core.db, s.get(), QString());
        use.step();
        return sqlite3_column_int64(s.get(), 0);
    } catch (const Error&) {
        return 0;
    }
}

// Replaces `table` by `replacement` (a table of the same database holding the new
// rows) and builds the indexes of `def` on it, in one transaction.
void swapIn(detail::DatabaseCore& core, const QString& table, const QString& replacement,
            const TableDef& def) {
    // Until commit() the old table still stands, so an error in any step, such as a new unique
    // index that finds duplicate values, does not cost the old rows.
    Transaction transaction(core);
    // The drop comes first because it frees both the table's name and the names of its indexes,
    // which the steps below use again.
    core.exec("DROP TABLE main." + quoteName(table),
              QStringLiteral("cannot replace table %1").arg(table));
    core.exec("ALTER TABLE main." + quoteName(replacement) + " RENAME TO " + quoteName(table),
              QStringLiteral("cannot replace table %1").arg(table));
    // Indexes are built after the rename, under the final name. The replacement was filled without
    // them, so their unique rules are first checked here.
    TableDef renamed = def;
    renamed.name = table;
    for (const std::string& sql : detail::createIndexSql(renamed))
        core.exec(sql, QStringLiteral("cannot index table %1").arg(table));
    transaction.commit();
    // The cached statements were prepared for the table that has just been dropped.
    core.statements->clear();
}

// Takes no lock itself: verifyTable and repairTable both hold the table exclusively when they call
// it, and repairTable goes on under the same guard.
VerifyResult verifyUnlocked(detail::DatabaseCore& core, const QString& table) {
    VerifyResult result;
    try {
        detail::Statement s(core.db, "PRAGMA main.integrity_check(" + quoteName(table) + ")");
        Use use(core.db, s.get(), QStringLiteral("cannot verify table %1").arg(table));
        while (use.step()) {
            QString line =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
            // SQLite answers with a single row "ok" when it finds nothing, and otherwise with one
            // row for each problem.
            if (line != QLatin1String("ok"))
                result.problems << line;
        }
    } catch (const DamagedError& e) {
        // Damage bad enough to stop the check is a finding too, so it goes into the list. Other
        // errors, such as a busy file, pass on to the caller, since they say nothing about the
        // table.
        result.problems << e.message();
    }
    result.ok = result.problems.isEmpty();
    return result;
}

// Holds a second database file attached to the core's connection under `alias` for as long as the
// object lives, so that one INSERT ... SELECT can copy between the two files. The core must
// outlive it.
class Attached {
public:
    Attached(detail::DatabaseCore& core, const QString& target, const std::string& alias)
        : m_core(core), m_alias(alias) {
        // Thrown before anything is attached. A constructor that throws runs no destructor, so
        // there is nothing to detach on this path. It also means that copy, export and import
        // cannot be part of a larger transaction.
        if (core.depth > 0)
            throw Error(ErrorCode::InvalidState,
                        QStringLiteral("a table cannot be copied while a transaction is open on %1")
                            .arg(core.describe()));
        // The alias goes into the SQL unquoted, so it must be a plain identifier, as the fixed
        // names used below are. The path is bound as a parameter and may hold quotes or spaces.
        detail::Statement s(core.db, "ATTACH ?1 AS " + alias);
        std::string t = target.toStdString();
        sqlite3_bind_text(s.get(), 1, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        Use use(core.db, s.get(), QStringLiteral("cannot open %1").arg(target));
        use.step();
    }
    ~Attached() {
        m_core.statements->clear();  // statements that name the schema keep it busy
        sqlite3_exec(m_core.db, ("DETACH " + m_alias).c_str(), nullptr, nullptr, nullptr);
    }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;

private:
    detail::DatabaseCore& m_core;
    std::string m_alias;
};

// Creates `def` in `schema` and copies the rows of main.<table> into it, in one transaction.
void copyInto(detail::DatabaseCore& core, const TableDef& def, const std::string& schema,
              const std::string& fromSchema) {
    // The table, its indexes and its rows become visible together at commit. `fromSchema` is
    // "main" for a copy or an export and the attached file for an import.
    Transaction transaction(core);
    core.exec(detail::createTableSql(def, schema),
              QStringLiteral("cannot create table %1").arg(def.name));
    for (const std::string& sql : detail::createIndexSql(def, schema))
        core.exec(sql, QStringLiteral("cannot index table %1").arg(def.name));
    // The row id is copied along with the fields, so rows keep their order. One list of names
    // serves both sides because `def` was read from the source table, and no value needs
    // converting.
    std::string names = "rowid";
    for (const FieldDef& f : def.fields)
        names += ", " + quoteName(f.name);
    core.exec("INSERT INTO " + schema + "." + quoteName(def.name) + " (" + names + ") SELECT " +
                  names + " FROM " + fromSchema + "." + quoteName(def.name),
              QStringLiteral("cannot copy table %1").arg(def.name));
    transaction.commit();
}

}  // namespace

void Database::createTable(const TableDef& definition) {
    createTables({definition});
}

// All definitions are checked before the first table is created, and all tables are created in one
// transaction, so the call makes either every table or none.
void Database::createTables(const QList<TableDef>& definitions) {
    detail::DatabaseCore& core = *m_core;
    QStringList existing;
    for (const TableDef& def : definitions) {
        detail::validateDefinition(def);
        if (tableExists(def.name))
            existing << def.name;
    }
    // Finds names repeated within the list itself, which tableExists cannot see yet: for "Orders"
    // and "ORDERS" the second is reported.
    for (int i = 0; i < definitions.size(); ++i)
        for (int j = 0; j < i; ++j)
            if (definitions[i].name.compare(definitions[j].name, Qt::CaseInsensitive) == 0)
                existing << definitions[i].name;
    if (!existing.isEmpty())
        throw Error(ErrorCode::AlreadyExists,
                    QStringLiteral("%1 already has the table(s) %2")
                        .arg(core.describe(), existing.join(QStringLiteral(", "))));
    Transaction transaction(core);
    for (const TableDef& def : definitions) {
        core.exec(detail::createTableSql(def),
                  QStringLiteral("cannot create table %1").arg(def.name));
        for (const std::string& sql : detail::createIndexSql(def))
            core.exec(sql, QStringLiteral("cannot index table %1").arg(def.name));
    }
    transaction.commit();
}

// Deletes the rows but keeps the definition and the indexes. An automatic field goes on from its
// last number, because DELETE does not reset SQLite's counter.
void Database::emptyTable(const QString& name) {
    QString table = m_core->requireTable(name);
    detail::ExclusiveTable guard(*m_core, table);
    m_core->exec("DELETE FROM main." + quoteName(table),
                 QStringLiteral("cannot empty table %1").arg(table));
}

// The exclusive lock comes before the drop, so the table is not taken away while someone else
// holds it. SQLite removes its indexes with it, and cached statements that name it are cleared
// afterwards.
void Database::dropTable(const QString& name) {
    QString table = m_core->requireTable(name);
    detail::ExclusiveTable guard(*m_core, table);
    m_core->exec("DROP TABLE main." + quoteName(table),
                 QStringLiteral("cannot delete table %1").arg(table));
    m_core->statements->clear();
}

void Database::renameTable(const QString& from, const QString& to) {
    detail::DatabaseCore& core = *m_core;
    QString table = core.requireTable(from);
    QString existing = core.storedTableName(to);
    // A match with the table itself is let through, so that a name can change only its case.
    if (!existing.isEmpty() && existing != table)
        throw Error(ErrorCode::AlreadyExists,
                    QStringLiteral("%1 already has a table %2").arg(core.describe(), to));
    if (to.trimmed().isEmpty())
        throw Error(ErrorCode::NotSupported, QStringLiteral("a table needs a name"));
    detail::ExclusiveTable guard(core, table);
    std::optional<detail::ExclusiveTable> guardTarget;
    // The new name is locked as well, so nobody can start using it during the rename. When only
    // the case differs, both names mean the same table and the first guard covers it.
    if (table.compare(to, Qt::CaseInsensitive) != 0)
        guardTarget.emplace(core, to);
    // Read under the lock and before the indexes are dropped, since it is the only record from
    // which they are rebuilt below.
    TableDef def = core.readTableDef(table);
    Transaction transaction(core);
    // The stored index names contain the old table name and SQLite does not rename them with the
    // table, so they are dropped here and created again under the new name.
    for (const IndexDef& index : def.indexes)
        core.exec("DROP INDEX main." + quoteName(detail::storedIndexName(table, index)),
                  QStringLiteral("cannot rename table %1").arg(table));
    QString step = table;
    // SQLite compares table names without regard to case and would find "Kunde" already there when
    // renaming it to "KUNDE". So it goes from "Kunde" to "Kunde__tdb_rename" to "KUNDE".
    if (table.compare(to, Qt::CaseInsensitive) == 0) {
        // A change of case only goes through a name of its own.
        step = table + QStringLiteral("__tdb_rename");
        core.exec("ALTER TABLE main." + quoteName(table) + " RENAME TO " + quoteName(step),
                  QStringLiteral("cannot rename table %1").arg(table));
    }
    core.exec("ALTER TABLE main." + quoteName(step) + " RENAME TO " + quoteName(to),
              QStringLiteral("cannot rename table %1").arg(table));
    def.name = to;
    for (const std::string& sql : detail::createIndexSql(def))
        core.exec(sql, QStringLiteral("cannot index table %1").arg(to));
    transaction.commit();
    core.statements->clear();
}

// Builds a work table with the new fields, fills it batch by batch through copyRows, and replaces
// the old table only at the end in swapIn. Fields are matched by name: one missing from the new
// definition is dropped with its values, and a renamed one counts as new and comes out empty.
void Database::restructureTable(const TableDef& definition, const Progress& progress) {
    detail::DatabaseCore& core = *m_core;
    TableDef def = definition;
    // Takes the spelling stored in the database, whatever case the caller used; the messages and
    // the work table's name are formed from it.
    def.name = core.requireTable(definition.name);
    detail::validateDefinition(def);
    detail::ExclusiveTable guard(core, def.name);
    if (progress)
        progress(0);
    TableDef old = core.readTableDef(def.name);
    QString work = def.name + QStringLiteral("__tdb_new");
    // Batches commit one by one, so a run that was cut off can leave a partly filled work table
    // behind. It is removed before a new one is created.
    core.exec("DROP TABLE IF EXISTS main." + quoteName(work),
              QStringLiteral("cannot restructure table %1").arg(def.name));
    core.exec(detail::createTableSql(def, "main", work),
              QStringLiteral("cannot restructure table %1").arg(def.name));
    try {
        bool complete = true;
        TableDef target = def;
        target.name = work;
        copyRows(core, old, "main." + quoteName(def.name), target, "main." + quoteName(work), false,
                 progress, countRows(core, def.name), complete);
        // Rows that could not be read would be lost with the old table: repair keeps
        // what can be kept and says so; a restructure keeps every row or nothing.
        if (!complete)
            throw DamagedError(
                QStringLiteral("table %1 is damaged and cannot be restructured until it is "
                               "repaired")
                    .arg(def.name));
        swapIn(core, def.name, work, def);
    } catch (...) {
        // The result is ignored on purpose: the error that brought us here is the one to report.
        // The original table has not been replaced at this point.
        sqlite3_exec(core.db, ("DROP TABLE IF EXISTS main." + quoteName(work)).c_str(), nullptr,
                     nullptr, nullptr);
        throw;
    }
    if (progress)
        progress(100);
}

VerifyResult Database::verifyTable(const QString& name, const Progress& progress) {
    QString table = m_core->requireTable(name);
    detail::ExclusiveTable guard(*m_core, table);
    if (progress)
        progress(0);
    VerifyResult result = verifyUnlocked(*m_core, table);
    if (progress)
        progress(100);
    return result;
}

RepairResult Database::repairTable(const QString& name, const Progress& progress) {
    detail::DatabaseCore& core = *m_core;
    QString table = core.requireTable(name);
    detail::ExclusiveTable guard(core, table);
    if (progress)
        progress(0);
    RepairResult result;
    // A table without problems is left as it is, and `repaired` keeps its initial value, which
    // tells the caller that nothing was done.
    if (verifyUnlocked(core, table).ok) {
        if (progress)
            progress(100);
        return result;
    }
    TableDef def = core.readTableDef(table);
    QString work = table + QStringLiteral("__tdb_repair");
    core.exec("DROP TABLE IF EXISTS main." + quoteName(work),
              QStringLiteral("cannot repair table %1").arg(table));
    core.exec(detail::createTableSql(def, "main", work),
              QStringLiteral("cannot repair table %1").arg(table));
    try {
        bool complete = true;
        TableDef target = def;
        target.name = work;
        // The rows are read from the table itself, never through its indexes, which
        // are what is damaged most of the time.
        result.rowsKept =
            copyRows(core, def, "main." + quoteName(table), target, "main." + quoteName(work), true,
                     progress, countRows(core, table), complete);
        // When reading stopped early, the number of missing rows cannot be known, so -1 stands for
        // "some, not counted".
        result.rowsLost = complete ? 0 : -1;
        // Rebuilds the indexes from the rows that were kept, which is what mends damage that lay
        // only in an index.
        swapIn(core, table, work, def);
    } catch (const DamagedError& e) {
        // Damage met while reading rows does not arrive here, as copyRows turns it into
        // `complete`. This handles damage met while writing or swapping; the old table stays as it
        // was and the work table is removed.
        sqlite3_exec(core.db, ("DROP TABLE IF EXISTS main." + quoteName(work)).c_str(), nullptr,
                     nullptr, nullptr);
        throw DamagedError(
            QStringLiteral("table %1 is too damaged to be repaired: %2").arg(table, e.message()));
    } catch (...) {
        sqlite3_exec(core.db, ("DROP TABLE IF EXISTS main." + quoteName(work)).c_str(), nullptr,
                     nullptr, nullptr);
        throw;
    }
    result.repaired = true;
    if (progress)
        progress(100);
    return result;
}

// The copy runs on this database's connection, which attaches the target's file by its path; the
// target object is only asked for its name, its path and whether the table exists.
void Database::copyTable(const QString& name, Database& target) const {
    detail::DatabaseCore& core = *m_core;
    TableDef def = core.readTableDef(name);
    if (target.tableExists(def.name))
        throw Error(
            ErrorCode::AlreadyExists,
            QStringLiteral("%1 already has a table %2").arg(target.core().describe(), def.name));
    Attached attached(core, target.filePath(), "tdb_target");
    copyInto(core, def, "tdb_target", "main");
}

void Database::exportTable(const QString& name, const QString& file) const {
    detail::DatabaseCore& core = *m_core;
    TableDef def = core.readTableDef(name);
    // The temporary file lies beside the final one because rename() cannot move a file across file
    // systems. The process id keeps two programs that export to the same place apart.
    QString temp = file + QStringLiteral(".tdb-%1.tmp").arg(::getpid());
    QFile::remove(temp);
    try {
        detail::createDatabaseFile(temp);  // attaching opens, never creates
        {
            // The inner block detaches the file before the rename, so the connection has let go of
            // it when it takes its final name.
            Attached attached(core, temp, "tdb_export");
            copyInto(core, def, "tdb_export", "main");
        }
        // rename() replaces an existing file in one step, so readers of `file` find either the old
        // export or the complete new one.
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(file).constData()) !=
            0)
            throw Error(ErrorCode::Io, QStringLiteral("cannot write %1").arg(file));
    } catch (...) {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
        throw;
    }
}

namespace {

// SQLite calls this while it prepares a statement, once for each thing the statement would do.
// `datos` is the DatabaseCore, whose readFilter is looked up on each call. Null arguments are read
// as empty texts.
int autorizaLectura(void* datos, int accion, const char* uno, const char* dos, const char*,
                    const char*) {
    auto texto = [](const char* s) { return QString::fromUtf8(s ? s : ""); };
    switch (accion) {
        case SQLITE_SELECT:
        case SQLITE_RECURSIVE:
        case SQLITE_TRANSACTION:
        case SQLITE_SAVEPOINT:
            return SQLITE_OK;
        case SQLITE_READ: {
            // This virtual table gives out raw database pages, which would bypass the filter by
            // column, so it is refused before the filter is asked.
            if (texto(uno).compare(QLatin1String("sqlite_dbpage"), Qt::CaseInsensitive) == 0)
                return SQLITE_DENY;
            const auto& filtro = static_cast<detail::DatabaseCore*>(datos)->readFilter;
            // The numbers come from the wrapper in restrictToReading. SQLITE_IGNORE lets the
            // statement run with NULL in place of the column, while SQLITE_DENY fails the whole
            // statement. With no filter set, the column is read. A statement that uses a table but
            // none of its columns, like count(*), asks with an empty column name.
            switch (filtro ? filtro(texto(uno), texto(dos)) : 0) {
                case 1:
                    return SQLITE_IGNORE;
                case 2:
                    return SQLITE_DENY;
                default:
                    return SQLITE_OK;
            }
        }
        case SQLITE_FUNCTION:
            // For a function, SQLite passes the name in the second text argument, not in the
            // first.
            return texto(dos).compare(QLatin1String("load_extension"), Qt::CaseInsensitive) == 0 ||
                           texto(dos).compare(QLatin1String("fts3_tokenizer"),
                                              Qt::CaseInsensitive) == 0
                       ? SQLITE_DENY
                       : SQLITE_OK;
        case SQLITE_PRAGMA: {
            // Only the schema queries this layer runs to describe a table.
            static const QStringList lectura{
                QStringLiteral("table_info"), QStringLiteral("table_xinfo"),
                QStringLiteral("index_list"), QStringLiteral("index_info"),
                QStringLiteral("index_xinfo")};
            return lectura.contains(texto(uno), Qt::CaseInsensitive) ? SQLITE_OK : SQLITE_DENY;
        }
        // Whatever is not listed above is refused, which covers inserting, updating, deleting,
        // creating, dropping and attaching. A new kind of statement needs a case of its own here.
        default:
            return SQLITE_DENY;
    }
}

}  // namespace

void Database::restrictToReading(ReadFilter filter) {
    m_core->exec("PRAGMA query_only = ON", m_core->describe(), detail::Wait::Read);
    // Translates the public enum into the numbers autorizaLectura expects. An empty filter allows
    // every column, and a value outside the enum ends in the last return and is refused.
    m_core->readFilter = [f = std::move(filter)](const QString& table, const QString& column) {
        if (!f)
            return 0;
        switch (f(table, column)) {
            case ColumnAccess::Read:
                return 0;
            case ColumnAccess::ReadAsEmpty:
                return 1;
            case ColumnAccess::Refuse:
                return 2;
        }
        return 2;
    };
    // Prepared statements were authorized when they were prepared: they go.
    m_core->statements->clear();
    // SQLite keeps the bare pointer to the core, not to the Database, so the core must stay at its
    // address as long as the connection is open.
    sqlite3_set_authorizer(m_core->db, autorizaLectura, m_core.get());
}

namespace {

// A result other than 0 makes SQLite abort the running statement with SQLITE_INTERRUPT; an empty
// function lets it go on.
int interrumpe(void* core) {
    const auto& stop = static_cast<detail::DatabaseCore*>(core)->interrupt;
    return stop && stop() ? 1 : 0;
}

}  // namespace

// Sets both limits anew on each call: an empty `stop` removes the handler, and a maxValueBytes of
// 0 or less lifts an earlier size limit as far as SQLite allows.
void Database::boundStatements(std::function<bool()> stop, int maxValueBytes) {
    m_core->interrupt = std::move(stop);
    // `stop` is asked about once per 1000 instructions of SQLite's virtual machine, many times in
    // a long statement, so it should return quickly.
    if (m_core->interrupt)
        sqlite3_progress_handler(m_core->db, 1000, interrumpe, m_core.get());
    else
        sqlite3_progress_handler(m_core->db, 0, nullptr, nullptr);
    // A limit above SQLite's own is lowered to it.
    sqlite3_limit(m_core->db, SQLITE_LIMIT_LENGTH,
                  maxValueBytes > 0 ? maxValueBytes : std::numeric_limits<int>::max());
}

// Copies the whole database page by page into a new file, replacing any file already there. Unlike
// exportTable it takes every table and needs no attaching.
void Database::snapshotTo(const QString& file) const {
    sqlite3* target = nullptr;
    const QByteArray name = QFile::encodeName(file);
    QFile::remove(file);
    int rc = sqlite3_open_v2(name.constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    // sqlite3_open_v2 usually gives a handle even when it fails, and that handle has to be closed
    // too, so the guard is set before the result is looked at.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(target, &sqlite3_close);
    if (rc != SQLITE_OK)
        throw Error(ErrorCode::Io, QStringLiteral("cannot create %1").arg(file));
    // The file is new and holds nothing to roll back to, so the journal and the waits for the disk
    // would only cost time.
    sqlite3_exec(target, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr,
                 nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", m_core->db, "main");
    if (backup == nullptr)
        throw Error(ErrorCode::Io, QStringLiteral("cannot copy %1: %2")
                                       .arg(folder(), QString::fromUtf8(sqlite3_errmsg(target))));
    rc = sqlite3_backup_step(backup, -1);
    // Finishing releases the backup object and must happen even when the step failed, so both
    // results are kept and judged together afterwards. The -1 above asks for all pages in one
    // step.
    const int finish = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE || finish != SQLITE_OK)
        throw Error(ErrorCode::Io, QStringLiteral("cannot copy %1: %2")
                                       .arg(folder(), QString::fromUtf8(sqlite3_errstr(rc))));
    // The copied pages include the source's header, which may mark the file as write-ahead. This
    // sets it to the rollback journal, so the snapshot is a single file that needs no companion
    // files to be read.
    if (sqlite3_exec(target, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw Error(ErrorCode::Io, QStringLiteral("cannot write %1: %2")
                                       .arg(file, QString::fromUtf8(sqlite3_errmsg(target))));
}

QString Database::importTable(const QString& file) {
    detail::DatabaseCore& core = *m_core;
    if (!QFileInfo(file).isFile())
        throw NotFoundError(QStringLiteral("the file %1 does not exist").arg(file));
    // As a URI the file can be attached with mode=ro, so importing never changes it. Full encoding
    // keeps a "?" or "#" in the file's name from being taken for the start of the query or
    // fragment.
    QString uri =
        QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded) +
        QStringLiteral("?mode=ro");
    Attached attached(core, uri, "tdb_import");
    QStringList names;
    try {
        // Leaves out SQLite's own tables: an export with an automatic field also holds
        // sqlite_sequence and would otherwise count as two tables. The escape makes the underscore
        // literal; without it a table called "sqlitedata" would be left out too.
        detail::Statement s(
            core.db,
            "SELECT name FROM tdb_import.sqlite_master WHERE type='table' AND name NOT "
            "LIKE 'sqlite\\_%' ESCAPE '\\'");
        Use use(core.db, s.get(), QStringLiteral("cannot read %1").arg(file));
        while (use.step())
            names << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
    } catch (const DamagedError&) {
        throw DamagedError(QStringLiteral("%1 is damaged or is not a table export").arg(file));
    }
    if (names.size() != 1)
        throw Error(ErrorCode::Damaged,
                    QStringLiteral("%1 does not hold exactly one table").arg(file));
    // The table's name comes from inside the file, not from the file's name, and is returned so
    // that the caller learns what was imported.
    TableDef def = core.readTableDef(names.first(), "tdb_import");
    if (tableExists(def.name))
        throw Error(ErrorCode::AlreadyExists,
                    QStringLiteral("%1 already has a table %2").arg(core.describe(), def.name));
    copyInto(core, def, "main", "tdb_import");
    return def.name;
}

void Database::applyUpdates(std::initializer_list<Table*> tables) {
    applyUpdates(std::vector<Table*>(tables));
}

// Applies the tables in the order given, within one transaction. If one of them throws, commit()
// is not reached and the changes of the tables before it are not kept either.
void Database::applyUpdates(const std::vector<Table*>& tables) {
    Transaction transaction(*m_core);
    for (Table* table : tables)
        table->applyUpdates();
    transaction.commit();
}

}  // namespace sa::tabledb
