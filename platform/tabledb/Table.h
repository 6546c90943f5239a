#pragma once
// A table cursor: one table of a database, read in the order of a current index,
// positioned on one row at a time, as the engine's table components were.
//
// Order and position. The current index (the primary index by default, else the
// rows' insertion order) decides the order; rows with equal keys follow in insertion
// order. The cursor remembers the current row's key and row id, and every move asks
// the database for the next row in that order, so it sees other stations' changes as
// they are committed; nothing is held open between calls. first()/last() set bof()
// or eof(); next() at the last row and prior() at the first set eof()/bof() and stay.
//
// Range and filter narrow the rows seen by moves, searches and recordCount(). A
// range applies to the leading fields of the current index; a filter is a Condition
// with bound values.
//
// Editing. edit() and deleteRecord() first take the row's lock (see LockService.h)
// with the session's retries and fail with RecordLockedError (10241) when it stays
// held; edit() then reads the row again. A row is known between stations by its
// primary key: when another station has deleted it, even if a row added since has
// taken over its row id, edit() fails with RecordChanged and deleteRecord() deletes
// nothing. After a delete the cursor stands on the row after the deleted one (the
// one before it, with eof(), when none is after it); a delete that succeeded reports
// success even when reading that row fails (another station holding the file past
// every wait): the cursor then finds its row at its next use (a field read, eof(),
// a move), where a failure is reported as a failure to read.
// post() writes the row in one short statement and gives the lock back;
// cancel() gives it back unwritten. Inside an open Transaction the lock that post(),
// cancel() or deleteRecord() gives back stays held until the transaction commits or
// rolls back (given back earlier, another station would take the row and read the
// state it had before the transaction); meanwhile a table of the same database may
// put the row in edit again, any other one is refused. append() and insert() start a
// new row (the position does not matter: the index orders it). Moving while in edit
// or insert posts first when a field was changed.
//
// Cached updates. After beginCachedUpdates() the cursor works on a private copy of
// the table kept in memory: posts and deletes change only the copy (edit() still
// takes the row's lock, so a row held elsewhere is refused at once).
// applyUpdates() writes every pending change in one transaction, taking the locks of
// the rows it changes (a changed row that another station has deleted meanwhile
// fails with RecordChanged; a deleted one is passed over); cancelUpdates() drops
// them. Applied inside an enclosing Transaction, the changes stay pending until it
// commits; when it rolls back they stay pending. Posts and deletes made to the copy
// inside a transaction (or a savepoint) that rolls back are taken back with it, and
// cached updates begun inside one end when it rolls back (the copy is gone with it).
//
// The table holds a shared lock on its name while open; openExclusive() takes it
// exclusively and fails with TableInUseError while the table is open elsewhere.

#include "tabledb/Condition.h"
#include "tabledb/Currency.h"
#include "tabledb/Definitions.h"
#include "tabledb/Field.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <memory>

namespace sa::tabledb {

class Database;
namespace detail {
struct DatabaseCore;
}

enum class TableState { Inactive, Browse, Edit, Insert };

struct LocateOptions {
    bool caseInsensitive = false;  // texts compare with the case-insensitive collation
    bool partialKey = false;       // a text field matches when it begins with the value
};

struct Bookmark {
    std::int64_t rowId = 0;
    bool valid = false;
};

class Table {
public:
    Table(Database& database, const QString& name);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const QString& name() const;
    Database& database() const;
    bool exists() const;

    void open();
    void openExclusive();
    void close();
    bool isOpen() const;
    bool isExclusive() const;
    TableState state() const;

    // Fields of the open table.
    const TableDef& definition() const;
    int fieldCount() const;
    bool hasField(const QString& name) const;
    Field field(const QString& name);
    Field field(int index);
    QVariant value(const QString& name) { return field(name).value(); }
    void setValue(const QString& name, const QVariant& value) { field(name).setValue(value); }

    // Current index: by name ("" is the primary index) or by its fields ("A;B"; an
    // index beginning with those fields is used, else the fields' plain order).
    void setIndexName(const QString& indexName);
    void setIndexFieldNames(const QString& fields);
    QString indexName() const;
    QStringList indexFields() const;

    // Moves.
    bool first();
    bool last();
    bool next();
    bool prior();
    bool eof() const;
    bool bof() const;
    bool isEmpty();
    long long recordCount();
    // Reads the current row again; when it is gone, moves to the row after it.
    void refresh();
    Bookmark bookmark() const;
    bool gotoBookmark(const Bookmark& bookmark);

    // Searches on the current index: findKey positions on the first row whose leading
    // index fields equal the values and returns false (position kept) when there is
    // none; findNearest positions on the first row at or after the values (on the
    // last row, with eof(), when none is).
    bool findKey(const QVariantList& values);
    void findNearest(const QVariantList& values);
    // The first row (in the current order) whose fields "A;B" equal the values.
    bool locate(const QString& fields, const QVariantList& values,
                const LocateOptions& options = {});

    void setRange(const QVariantList& start, const QVariantList& end);
    void cancelRange();
    bool hasRange() const;
    void setFilter(const Condition& condition, const FilterOptions& options = {});
    void clearFilter();
    bool isFiltered() const;

    // Editing.
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    bool isModified() const;

    // Cached updates.
    void beginCachedUpdates();
    void applyUpdates();
    void cancelUpdates();
    bool cachedUpdates() const;
    bool hasPendingUpdates() const;

    // Deletes every row; the table must be open exclusively here or be closed.
    void emptyTable();

    struct Private;

private:
    friend struct detail::DatabaseCore;
    void detach();
    // Transaction level `level` of the database committed or rolled back.
    void transactionEnded(int level, bool committed);
    std::unique_ptr<Private> m_d;
};

}  // namespace sa::tabledb
