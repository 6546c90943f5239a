#include "tabledb/Table.h"

#include "tabledb/Database.h"
#include "tabledb/DatabaseCore.h"
#include "tabledb/Errors.h"
#include "tabledb/StoredForm.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

namespace sa::tabledb {

using detail::LockService;
using detail::quoteName;
using detail::RawValue;
using detail::Use;

namespace {

struct OrderColumn {
    int field;
    bool desc;
    bool folded;
};

// A piece of SQL with the values bound to its placeholders, in order.
struct Sql {
    std::string text;
    std::vector<RawValue> values;
};

// Case-insensitive field lookup without allocating on each call.
class FieldLookup {
public:
    void build(const QList<FieldDef>& fields) {
        m_names.clear();
        std::size_t size = 16;
        while (size < static_cast<std::size_t>(fields.size()) * 2)
            size *= 2;
        m_slots.assign(size, -1);
        for (int i = 0; i < fields.size(); ++i) {
            m_names.push_back(fields[i].name);
            std::size_t slot = hash(fields[i].name) & (size - 1);
            while (m_slots[slot] >= 0)
                slot = (slot + 1) & (size - 1);
            m_slots[slot] = i;
        }
    }
    int find(const QString& name) const {
        if (m_slots.empty())
            return -1;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t slot = hash(name) & mask;; slot = (slot + 1) & mask) {
            int i = m_slots[slot];
            if (i < 0)
                return -1;
            const QString& candidate = m_names[static_cast<std::size_t>(i)];
            if (candidate == name || candidate.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
    }

private:
    static std::size_t hash(const QString& name) {
        std::size_t h = 1469598103934665603ull;
        for (QChar c : name) {
            char16_t u = c.unicode();
            if (u < 128)
                u = (u >= 'a' && u <= 'z') ? u - 32 : u;
            else
                u = c.toUpper().unicode();
            h = (h ^ u) * 1099511628211ull;
        }
        return h;
    }
    std::vector<int> m_slots;
    std::vector<QString> m_names;
};

// The changes a cursor in cached updates holds back, by row id of its copy.
struct Pending {
    std::map<std::int64_t, std::set<int>> modified;  // copied rows changed (field numbers)
    std::set<std::int64_t> inserted;                 // rows added to the copy
    std::vector<std::int64_t> deleted;               // copied rows deleted
    std::map<std::int64_t, std::string> keys;        // identity of the copied rows touched
};

// The copy lives in the temp schema of the same connection, so a transaction that
// rolls back takes back what was done to it; the pending lists must follow. Before
// the first change inside a transaction level the lists are saved for that level;
// a level that rolls back restores them, one that commits hands them to the level
// around it (or drops them at the outermost commit).
struct CacheState {
    QString table;  // the private copy, in the temp schema
    Pending pending;
    int begunAt = 0;  // the transaction level the cache was begun in (0: none)
    std::vector<std::pair<int, Pending>> saved;  // by level, innermost last
    bool written = false;  // applied inside an enclosing transaction that has not ended
};

}  // namespace

struct Table::Private : detail::RecordSource {
    Table* owner = nullptr;
    detail::DatabaseCore* core = nullptr;
    QString requested;
    QString name;
    TableDef def;
    bool open = false;
    bool exclusive = false;
    TableState state = TableState::Inactive;

    std::vector<OrderColumn> order;
    std::vector<std::string> orderSql;       // each order field as SQL, with its collation
    std::string orderForward, orderReverse;  // the ORDER BY of each direction
    QStringList orderNames;
    QString indexName;
    bool ranged = false;
    std::vector<RawValue> rangeStart, rangeEnd;
    bool filtered = false;
    Condition filter;
    FilterOptions filterOptions;
    Sql base{"1", {}};

    std::string source;   // the table the cursor reads: the table or its private copy
    std::string columns;  // "rowid", then every field
    FieldLookup lookup;
    int autoIncField = -1;
    std::vector<int> defaultFields;  // fields whose new rows start with a default value

    std::vector<RawValue> keyBuffer;  // the values of a search, in stored form
    std::vector<RawValue> moveKey;    // the current row's key during a move

    bool hasRow = false;
    std::int64_t rowId = 0;
    std::vector<RawValue> values;
    std::vector<char> modified;
    bool bof = true;
    bool eof = true;
    // The row the cursor stood on was deleted and the read of the row where it goes
    // next failed: the deleted row's key and id stay as the place to look from, and
    // the cursor looks at its next use (settle()).
    bool repositionPending = false;

    bool savedHasRow = false;
    std::int64_t savedRowId = 0;
    std::vector<RawValue> saved;

    bool rowLocked = false;
    std::int64_t rowLockOffset = 0;

    std::optional<CacheState> cache;

    // Statements of this cursor by the shape of their SQL, valid while the
    // database's statement cache keeps its generation and the cursor its order,
    // narrowing and source. Keys: "E" any row, "C" count, "D" delete, "R" a row by id
    // (no narrowing, no order), "A"/"a" insert (with/without the automatic field),
    // "U<fields>" update, and reads by shapeOf().
    std::unordered_map<std::string, sqlite3_stmt*> memo;
    unsigned memoGeneration = 0;

    template <typename Build>
    sqlite3_stmt* prepared(const std::string& key, Build build) {
        if (memoGeneration != core->statements->generation()) {
            memo.clear();
            memoGeneration = core->statements->generation();
        }
        auto it = memo.find(key);
        if (it != memo.end())
            return it->second;
        sqlite3_stmt* stmt = core->statement(build());
        // Asking the cache may have cleared it; the pointer is good for the new generation.
        if (memoGeneration != core->statements->generation()) {
            memo.clear();
            memoGeneration = core->statements->generation();
        }
        memo.emplace(key, stmt);
        return stmt;
    }

    // RecordSource
    const FieldDef& fieldDef(int index) const override { return def.fields[index]; }
    const RawValue& rawValue(int index) const override {
        requireOpen();
        // Reading a field is a use of the position (the object itself is never const).
        const_cast<Private*>(this)->settle();
        return values[static_cast<std::size_t>(index)];
    }
    RawValue& writableValue(int index) override {
        requireOpen();
        if (state != TableState::Edit && state != TableState::Insert)
            throw Error(ErrorCode::InvalidState,
                        QStringLiteral("table %1 is not in edit or insert mode").arg(name));
        modified[static_cast<std::size_t>(index)] = 1;
        return values[static_cast<std::size_t>(index)];
    }

    void requireOpen() const {
        if (!core)
            throw Error(ErrorCode::InvalidState,
                        QStringLiteral("the database of table %1 has been closed").arg(requested));
        if (!open)
            throw Error(ErrorCode::InvalidState,
                        QStringLiteral("table %1 is not open").arg(requested));
    }
    void requireWritable() const {
        if (core->readOnly)
            throw Error(ErrorCode::Io, QStringLiteral("table %1 is read-only").arg(name));
        if (cache && cache->written)
            throw Error(
                ErrorCode::InvalidState,
                QStringLiteral("the cached updates of table %1 are being applied").arg(name));
    }
    QString context(const char* what) const {
        return QStringLiteral("%1 table %2").arg(QString::fromLatin1(what), name);
    }

    // --- SQL pieces -------------------------------------------------------------
    //
    // A search or move runs one "SELECT ... LIMIT 1" per step; its statement is kept
    // in `memo` under a short key naming the shape of its SQL (the kind of step, which
    // key values are empty), so that the SQL text is built only the first time.

    // The current order changed: its pieces of SQL are made again.
    void orderChanged() {
        orderSql.clear();
        orderNames.clear();
        for (const auto& c : order) {
            std::string text = quoteName(def.fields[c.field].name);
            if (c.folded && isTextType(def.fields[c.field].type))
                text += std::string(" COLLATE ") + detail::kCaseInsensitiveCollation;
            orderSql.push_back(std::move(text));
            orderNames << def.fields[c.field].name;
        }
        for (bool reverse : {false, true}) {
            std::string& text = reverse ? orderReverse : orderForward;
            text.clear();
            for (std::size_t k = 0; k < order.size(); ++k)
                text += orderSql[k] + (order[k].desc != reverse ? " DESC, " : ", ");
            text += reverse ? "rowid DESC" : "rowid";
        }
    }

    // "A = ? AND B IS NULL ..." over the first `count` order fields ("" for none).
    std::string equalText(const std::vector<RawValue>& key, std::size_t count) const {
        std::string text;
        for (std::size_t j = 0; j < count; ++j) {
            if (j)
                text += " AND ";
            text += orderSql[j];
            text += key[j].isNull() ? " IS NULL" : " = ?";
        }
        return text;
    }

    static void bindEqual(sqlite3_stmt* stmt, int& index, const std::vector<RawValue>& key,
                          std::size_t count) {
        for (std::size_t j = 0; j < count; ++j)
            if (!key[j].isNull())
                detail::bindRaw(stmt, index++, key[j]);
    }

    // Which of the first `count` values are empty: part of a statement's key.
    static void appendNullMask(std::string& shape, const std::vector<RawValue>& key,
                               std::size_t count) {
        for (std::size_t j = 0; j < count; ++j)
            shape += key[j].isNull() ? '0' : '1';
    }

    // One step of a search or move in the current order: the rows whose first `level`
    // key values equal the key's and then (by `test`): '=' nothing more; 'r' after
    // (forward) or before a row id; '>' '<' the next field greater or less than the
    // key's; 'N' 'U' the next field empty or not empty.
    struct Step {
        char test;
        std::size_t level;
    };

    // The steps, in the order of the moves they stand for, that select the rows after
    // (forward) or before a key in the current order; `count` leading key values
    // count; with `fromRow` the rows of equal key after or before that row come
    // first; `inclusive` makes rows of equal leading key come first instead. Calls
    // `f` for each until it returns true; returns whether one did.
    template <typename F>
    bool forEachStep(const std::vector<RawValue>& key, std::size_t count, bool fromRow,
                     bool forward, bool inclusive, F f) const {
        if (fromRow) {
            if (f(Step{'r', count}))
                return true;
        } else if (inclusive) {
            if (f(Step{'=', count}))
                return true;
        }
        for (std::size_t level = count; level-- > 0;) {
            const bool up = forward != order[level].desc;  // towards greater values
            if (key[level].isNull()) {
                if (up && f(Step{'U', level}))
                    return true;
            } else if (up) {
                if (f(Step{'>', level}))
                    return true;
            } else if (f(Step{'<', level}) || f(Step{'N', level})) {
                return true;
            }
        }
        return false;
    }

    std::string stepText(const Step& s, const std::vector<RawValue>& key, bool forward) const {
        std::string text = equalText(key, s.level);
        const char* test = nullptr;
        switch (s.test) {
            case '=':
                return text.empty() ? std::string("1") : text;
            case 'r':
                test = forward ? "rowid > ?" : "rowid < ?";
                break;
            case '>':
                test = " > ?";
                break;
            case '<':
                test = " < ?";
                break;
            case 'N':
                test = " IS NULL";
                break;
            default:
                test = " IS NOT NULL";
                break;
        }
        if (!text.empty())
            text += " AND ";
        if (s.test != 'r')
            text += orderSql[s.level];
        return text + test;
    }

    void bindStep(sqlite3_stmt* stmt, int& index, const Step& s, const std::vector<RawValue>& key,
                  std::int64_t fromRow) const {
        bindEqual(stmt, index, key, s.level);
        if (s.test == 'r')
            sqlite3_bind_int64(stmt, index++, fromRow);
        else if (s.test == '>' || s.test == '<')
            detail::bindRaw(stmt, index++, key[s.level]);
    }

    static Sql anyOf(const std::vector<Sql>& parts) {
        Sql sql;
        if (parts.empty()) {
            sql.text = "0";
            return sql;
        }
        sql.text = "(";
        for (std::size_t i = 0; i < parts.size(); ++i) {
            sql.text += (i ? ") OR (" : "(") + parts[i].text;
            sql.values.insert(sql.values.end(), parts[i].values.begin(), parts[i].values.end());
        }
        sql.text += "))";
        return sql;
    }

    void rebuildBase() {
        memo.clear();
        orderChanged();
        base = Sql{"1", {}};
        if (ranged) {
            bool same = rangeStart == rangeEnd;
            if (same) {
                if (!rangeStart.empty()) {
                    base.text += " AND " + equalText(rangeStart, rangeStart.size());
                    for (const auto& v : rangeStart)
                        if (!v.isNull())
                            base.values.push_back(v);
                }
            } else {
                for (const auto& bound :
                     {std::pair{&rangeStart, true}, std::pair{&rangeEnd, false}}) {
                    // Plain names, not a structured binding: the lambda below captures
                    // them, which clang before 16 does not allow for bindings.
                    const auto* const key = bound.first;
                    const bool forward = bound.second;
                    if (key->empty())
                        continue;
                    std::vector<Sql> parts;
                    forEachStep(*key, key->size(), false, forward, true, [&](const Step& s) {
                        Sql part{stepText(s, *key, forward), {}};
                        for (std::size_t j = 0; j < s.level; ++j)
                            if (!(*key)[j].isNull())
                                part.values.push_back((*key)[j]);
                        if (s.test == '>' || s.test == '<')
                            part.values.push_back((*key)[s.level]);
                        parts.push_back(std::move(part));
                        return false;
                    });
                    Sql part = anyOf(parts);
                    base.text += " AND " + part.text;
                    base.values.insert(base.values.end(), part.values.begin(), part.values.end());
                }
            }
        }
        if (filtered) {
            Sql f;
            filter.build(def, filterOptions, f.text, f.values);
            base.text += " AND (" + f.text + ")";
            base.values.insert(base.values.end(), f.values.begin(), f.values.end());
        }
    }

    // --- reading rows -------------------------------------------------------------

    void load(sqlite3_stmt* stmt) {
        rowId = sqlite3_column_int64(stmt, 0);
        for (std::size_t i = 0; i < values.size(); ++i)
            detail::readColumn(stmt, static_cast<int>(i) + 1, values[i]);
        hasRow = true;
        repositionPending = false;
    }

    // The start of a statement's key in `memo`: what it is, its direction and whether
    // it reads through the range and filter.
    static std::string shapeOf(char kind, bool reverse, bool useBase) {
        std::string shape(1, kind);
        shape += reverse ? 'R' : 'F';
        shape += useBase ? 'B' : 'N';
        return shape;
    }

    // Runs "SELECT <row> FROM <source> WHERE <base> AND (<extra>) ORDER BY ... LIMIT 1"
    // and loads the row found. The statement is kept under `shape`, which must name
    // the SQL of the extra condition; `extraText()` makes that SQL ("" for none) when
    // the statement is new, and `bindExtra(stmt, index)` binds its values.
    template <typename Text, typename Bind>
    bool fetchShaped(const std::string& shape, bool reverse, bool useBase, Text extraText,
                     Bind bindExtra) {
        sqlite3_stmt* stmt = prepared(shape, [&] {
            std::string sql = "SELECT " + columns + " FROM " + source + " WHERE " +
                              (useBase ? base.text : std::string("1"));
            std::string extra = extraText();
            if (!extra.empty())
                sql += " AND (" + extra + ")";
            return sql + " ORDER BY " + (reverse ? orderReverse : orderForward) + " LIMIT 1";
        });
        Use use(core->db, stmt, "cannot read", &name);
        int index = 1;
        if (useBase)
            for (const auto& v : base.values)
                detail::bindRaw(stmt, index++, v);
        bindExtra(stmt, index);
        if (!use.step())
            return false;
        load(stmt);
        return true;
    }

    // The same with an extra condition given as SQL with its values.
    bool fetch(const Sql* extra, bool reverse, bool useBase = true) {
        std::string shape = shapeOf('S', reverse, useBase);
        if (extra)
            shape += extra->text;
        return fetchShaped(
            shape, reverse, useBase, [&] { return extra ? extra->text : std::string(); },
            [&](sqlite3_stmt* stmt, int& index) {
                if (extra)
                    for (const auto& v : extra->values)
                        detail::bindRaw(stmt, index++, v);
            });
    }

    bool fetchRow(std::int64_t id, bool useBase) {
        return fetchShaped(
            shapeOf('I', false, useBase), false, useBase, [] { return std::string("rowid = ?"); },
            [id](sqlite3_stmt* stmt, int& index) { sqlite3_bind_int64(stmt, index++, id); });
    }

    // The first row (in the order asked) of one step from `key`.
    bool fetchStep(const Step& s, const std::vector<RawValue>& key, bool forward, bool reverse,
                   std::int64_t fromRow = 0) {
        std::string shape = shapeOf('M', reverse, true);
        shape += forward ? '+' : '-';
        shape += s.test;
        shape += std::to_string(s.level);
        shape += ':';
        appendNullMask(shape, key, s.level);
        return fetchShaped(
            shape, reverse, true, [&] { return stepText(s, key, forward); },
            [&](sqlite3_stmt* stmt, int& index) { bindStep(stmt, index, s, key, fromRow); });
    }

    // The first row whose first `key.size()` order fields equal `key`.
    bool fetchEqual(const std::vector<RawValue>& key) {
        std::string shape = shapeOf('K', false, true);
        appendNullMask(shape, key, key.size());
        return fetchShaped(
            shape, false, true, [&] { return equalText(key, key.size()); },
            [&](sqlite3_stmt* stmt, int& index) { bindEqual(stmt, index, key, key.size()); });
    }

    // The row after (or before) the current one; the position is kept when none is.
    bool move(bool forward) {
        // fetchShaped() loads only a row it finds, so a failed move leaves the row as it
        // was; the key is copied aside because a found row replaces `values`.
        moveKey.resize(order.size());
        for (std::size_t k = 0; k < order.size(); ++k)
            moveKey[k] = values[static_cast<std::size_t>(order[k].field)];
        const std::int64_t from = rowId;
        return forEachStep(moveKey, moveKey.size(), true, forward, false, [&](const Step& s) {
            return fetchStep(s, moveKey, forward, !forward, from);
        });
    }

    void clearRow() {
        hasRow = false;
        rowId = 0;
        for (auto& v : values)
            v.setNull();
        bof = eof = true;
        repositionPending = false;
    }

    // From a row that is gone (just deleted): to the row after it, else the one
    // before it (with eof()), else to no row.
    void moveOnFromGone() {
        if (move(true)) {
            bof = eof = false;
        } else if (move(false)) {
            bof = false;
            eof = true;
        } else {
            clearRow();
        }
    }

    // Finds the row a delete left the cursor to find; a failure throws here, at this
    // use of the cursor, and leaves the search for the next one.
    void settle() {
        if (repositionPending && open && core && state == TableState::Browse)
            moveOnFromGone();
    }

    bool toFirst() {
        if (fetch(nullptr, false)) {
            bof = true;
            eof = false;
            return true;
        }
        clearRow();
        return false;
    }

    // --- editing --------------------------------------------------------------------

    void checkBrowseMode() {
        if (state == TableState::Edit || state == TableState::Insert) {
            bool changed = false;
            for (char m : modified)
                changed = changed || m;
            if (changed)
                owner->post();
            else
                owner->cancel();
        }
    }

    // The identity of a row between stations: its primary key (its row id when the
    // table has no primary index). Row locks are taken on it, and a row id that
    // another station's new row has taken over is told apart by it.
    std::string keyOf(const std::vector<RawValue>& row, std::int64_t id) const {
        const IndexDef* primary = def.primaryIndex();
        if (!primary)
            return "#" + std::to_string(id);
        std::string key;
        for (const QString& f : primary->fields) {
            int i = def.fieldIndex(f);
            key +=
                detail::keyText(row[static_cast<std::size_t>(i)], primary->options.caseInsensitive);
            key += '\x1f';
        }
        return key;
    }
    std::string lockKey() const { return keyOf(values, rowId); }

    // Whether the table's row `id` (in the cursor's source) is still the row whose
    // identity is `key`: false when it is gone or another row has taken its id.
    bool stillThere(std::int64_t id, const std::string& key) {
        if (!def.primaryIndex())
            return true;  // the row id is the identity; a missing row deletes nothing
        sqlite3_stmt* stmt = prepared(
            "R", [&] { return "SELECT " + columns + " FROM " + source + " WHERE rowid = ?"; });
        Use use(core->db, stmt, "cannot read", &name);
        sqlite3_bind_int64(stmt, 1, id);
        if (!use.step())
            return false;
        std::vector<RawValue>& row = moveKey;  // a scratch row; no move is under way
        row.resize(values.size());
        for (std::size_t i = 0; i < row.size(); ++i)
            detail::readColumn(stmt, static_cast<int>(i) + 1, row[i]);
        return keyOf(row, id) == key;
    }

    void lockRow() {
        std::int64_t offset = LockService::rowOffset(name, lockKey());
        if (!core->acquireRow(offset))
            throw RecordLockedError(
                QStringLiteral("a row of table %1 is locked by another user").arg(name));
        rowLocked = true;
        rowLockOffset = offset;
    }

    // Inside an open transaction the lock stays held until it ends (DatabaseCore).
    void unlockRow() {
        if (rowLocked) {
            core->releaseRow(rowLockOffset);
            rowLocked = false;
        }
    }

    bool isCacheInserted() const { return cache && cache->pending.inserted.count(rowId) > 0; }

    // --- cached updates ---------------------------------------------------------------

    // Called before the pending lists change: keeps them as they were for the
    // transaction level now open, unless that level has them already.
    void savePending() {
        const int level = core->depth;
        if (level == 0 || cache->begunAt >= level)
            return;
        if (!cache->saved.empty() && cache->saved.back().first >= level)
            return;
        cache->saved.emplace_back(level, cache->pending);
    }

    // Transaction level `level` ended (every level inside it has ended before).
    void transactionEnded(int level, bool committed) {
        if (!cache)
            return;
        CacheState& c = *cache;
        if (committed) {
            // What was kept for this level now stands for the level around it, unless
            // that one has its own (older) copy or began the cache.
            if (level == 1) {
                c.saved.clear();
                c.begunAt = 0;
                return;
            }
            if (c.begunAt == level)
                c.begunAt = level - 1;
            if (!c.saved.empty() && c.saved.back().first == level) {
                if (c.begunAt >= level - 1 ||
                    (c.saved.size() > 1 && c.saved[c.saved.size() - 2].first == level - 1))
                    c.saved.pop_back();
                else
                    c.saved.back().first = level - 1;
            }
            return;
        }
        if (c.begunAt >= level) {
            // The copy was made inside the level that rolled back and is gone with it.
            endCache();
            return;
        }
        auto it = std::find_if(c.saved.begin(), c.saved.end(),
                               [level](const auto& s) { return s.first >= level; });
        if (it != c.saved.end()) {
            c.pending = std::move(it->second);
            c.saved.erase(it, c.saved.end());
        }
    }

    // Leaves cached updates without applying them and reads the table again.
    void endCache() {
        if (state == TableState::Edit || state == TableState::Insert)
            owner->cancel();
        bool wasInserted = isCacheInserted();
        dropCopy();
        cache.reset();
        core->dropHooks(owner);
        setSource();
        if (!hasRow || wasInserted || !fetchRow(rowId, true))
            toFirst();
    }

    void setSource() {
        memo.clear();
        source = cache ? "temp." + quoteName(cache->table) : "main." + quoteName(name);
    }

    void dropCopy() {
        if (cache && core)
            sqlite3_exec(core->db, ("DROP TABLE IF EXISTS temp." + quoteName(cache->table)).c_str(),
                         nullptr, nullptr, nullptr);
    }

    void readRealKey(std::int64_t id, std::vector<RawValue>& into, bool& found) {
        std::string sql =
            "SELECT " + columns + " FROM main." + quoteName(name) + " WHERE rowid = ?";
        sqlite3_stmt* stmt = core->statement(sql);
        Use use(core->db, stmt, "cannot read", &name);
        sqlite3_bind_int64(stmt, 1, id);
        found = use.step();
        if (found)
            for (std::size_t i = 0; i < into.size(); ++i)
                detail::readColumn(stmt, static_cast<int>(i) + 1, into[i]);
    }

    void readCopy(std::int64_t id, std::vector<RawValue>& into) {
        std::string sql = "SELECT " + columns + " FROM " + source + " WHERE rowid = ?";
        sqlite3_stmt* stmt = core->statement(sql);
        Use use(core->db, stmt, "cannot read", &name);
        sqlite3_bind_int64(stmt, 1, id);
        if (!use.step())
            throw Error(ErrorCode::Sql, context("lost a cached row of"));
        for (std::size_t i = 0; i < into.size(); ++i)
            detail::readColumn(stmt, static_cast<int>(i) + 1, into[i]);
    }

    // Writes the pending changes into the table; returns the new row ids of the rows
    // added in the copy. Takes (and leaves in `locks`) the locks of changed rows.
    std::map<std::int64_t, std::int64_t> writeCache(std::vector<std::int64_t>& locks) {
        std::map<std::int64_t, std::int64_t> added;
        std::vector<RawValue> row(values.size());
        const std::string real = "main." + quoteName(name);
        // Whether the table's row `id` is the row that was copied: a row id can pass
        // to a row another station added after deleting the row that had it.
        auto sameRow = [&](std::int64_t id) {
            auto it = cache->pending.keys.find(id);
            return it == cache->pending.keys.end() || keyOf(row, id) == it->second;
        };
        auto lockFor = [&](std::int64_t id) {
            std::int64_t offset = LockService::rowOffset(name, keyOf(row, id));
            if (!core->acquireRow(offset))
                throw RecordLockedError(
                    QStringLiteral("a row of table %1 is locked by another user").arg(name));
            locks.push_back(offset);
        };
        for (std::int64_t id : cache->pending.deleted) {
            bool found = false;
            readRealKey(id, row, found);
            if (!found || !sameRow(id))
                continue;  // deleted by another station already
            lockFor(id);
            sqlite3_stmt* stmt = core->statement("DELETE FROM " + real + " WHERE rowid = ?");
            Use use(core->db, stmt, "cannot delete from", &name);
            sqlite3_bind_int64(stmt, 1, id);
            use.step();
        }
        for (const auto& [id, fields] : cache->pending.modified) {
            bool found = false;
            readRealKey(id, row, found);
            if (!found || !sameRow(id))
                throw Error(
                    ErrorCode::RecordChanged,
                    QStringLiteral("a row of table %1 was deleted by another user").arg(name));
            lockFor(id);
            std::vector<RawValue> copy(values.size());
            readCopy(id, copy);
            std::string sql = "UPDATE " + real + " SET ";
            bool firstField = true;
            for (int f : fields) {
                sql += (firstField ? "" : ", ") + quoteName(def.fields[f].name) + " = ?";
                firstField = false;
            }
            sql += " WHERE rowid = ?";
            sqlite3_stmt* stmt = core->statement(sql);
            Use use(core->db, stmt, "cannot write", &name);
            int index = 1;
            for (int f : fields)
                detail::bindRaw(stmt, index++, copy[static_cast<std::size_t>(f)]);
            sqlite3_bind_int64(stmt, index, id);
            use.step();
        }
        for (std::int64_t id : cache->pending.inserted) {
            std::vector<RawValue> copy(values.size());
            readCopy(id, copy);
            added[id] = insertRow(false, copy, true);
        }
        return added;
    }

    // Inserts a row into the cursor's source, or else into the table itself (under a
    // cached copy); the automatic field takes a new number when it is empty or when
    // `renumber` is set.
    std::int64_t insertRow(bool intoSource, const std::vector<RawValue>& row, bool renumber) {
        const bool skipAutoInc =
            autoIncField >= 0 && (renumber || row[static_cast<std::size_t>(autoIncField)].isNull());
        std::string key(1, skipAutoInc ? 'a' : 'A');
        key += intoSource ? 's' : 'r';
        sqlite3_stmt* stmt = prepared(key, [&] {
            const std::string table = intoSource ? source : "main." + quoteName(name);
            std::string names, marks;
            for (int i = 0; i < def.fields.size(); ++i) {
                if (i == autoIncField && skipAutoInc)
                    continue;
                names += (names.empty() ? "" : ", ") + quoteName(def.fields[i].name);
                marks += marks.empty() ? "?" : ", ?";
            }
            return names.empty()
                       ? "INSERT INTO " + table + " DEFAULT VALUES"
                       : "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
        });
        Use use(core->db, stmt, "cannot add a row to", &name);
        int index = 1;
        for (int i = 0; i < def.fields.size(); ++i) {
            if (i == autoIncField && skipAutoInc)
                continue;
            detail::bindRaw(stmt, index++, row[static_cast<std::size_t>(i)]);
        }
        use.step();
        return sqlite3_last_insert_rowid(core->db);
    }

    void finishCache(const std::map<std::int64_t, std::int64_t>& added) {
        bool wasInserted = isCacheInserted();
        dropCopy();
        cache.reset();
        setSource();
        if (!hasRow) {
            toFirst();
            return;
        }
        std::int64_t id = rowId;
        if (wasInserted) {
            auto it = added.find(rowId);
            id = it == added.end() ? 0 : it->second;
        }
        if (id == 0 || !fetchRow(id, true))
            toFirst();
    }
};

Table::Table(Database& database, const QString& name) : m_d(std::make_unique<Private>()) {
    m_d->owner = this;
    m_d->core = &database.core();
    m_d->requested = name;
    m_d->name = name;
}

Table::~Table() {
    try {
        close();
    } catch (...) {
    }
}

void Table::transactionEnded(int level, bool committed) {
    if (m_d->open)
        m_d->transactionEnded(level, committed);
}

void Table::detach() {
    try {
        close();
    } catch (...) {
    }
    m_d->core = nullptr;
}

const QString& Table::name() const {
    return m_d->name;
}
Database& Table::database() const {
    if (!m_d->core)
        throw Error(ErrorCode::InvalidState,
                    QStringLiteral("the database of table %1 has been closed").arg(m_d->requested));
    return *m_d->core->owner;
}

bool Table::exists() const {
    if (!m_d->core)
        return false;
    return !m_d->core->storedTableName(m_d->requested).isEmpty();
}

namespace {
void openTable(Table::Private& d, bool exclusive) {
    if (!d.core)
        throw Error(ErrorCode::InvalidState,
                    QStringLiteral("the database of table %1 has been closed").arg(d.requested));
    if (d.open) {
        if (d.exclusive == exclusive || (!exclusive && d.exclusive))
            return;
        throw Error(
            ErrorCode::InvalidState,
            QStringLiteral("table %1 is already open without exclusive access").arg(d.name));
    }
    d.def = d.core->readTableDef(d.requested);
    d.name = d.def.name;
    const auto mode = exclusive ? LockService::Mode::Exclusive : LockService::Mode::Shared;
    if (!d.core->acquire(LockService::tableOffset(d.name), mode))
        throw TableInUseError(exclusive
                                  ? QStringLiteral("table %1 is in use").arg(d.name)
                                  : QStringLiteral("table %1 is in exclusive use").arg(d.name));
    d.exclusive = exclusive;
    d.open = true;
    d.state = TableState::Browse;
    d.lookup.build(d.def.fields);
    d.columns = "rowid";
    d.autoIncField = -1;
    d.defaultFields.clear();
    for (int i = 0; i < d.def.fields.size(); ++i) {
        d.columns += ", " + quoteName(d.def.fields[i].name);
        if (d.def.fields[i].type == FieldType::AutoInc)
            d.autoIncField = i;
        if (!d.def.fields[i].defaultValue.isEmpty())
            d.defaultFields.push_back(i);
    }
    d.values.assign(static_cast<std::size_t>(d.def.fields.size()), RawValue());
    d.modified.assign(static_cast<std::size_t>(d.def.fields.size()), 0);
    d.order.clear();
    d.indexName.clear();
    if (const IndexDef* primary = d.def.primaryIndex()) {
        for (const QString& f : primary->fields)
            d.order.push_back({d.def.fieldIndex(f), primary->options.descending,
                               primary->options.caseInsensitive});
    }
    d.ranged = false;
    d.rebuildBase();
    d.setSource();
    d.core->tables.insert(d.owner);
    d.toFirst();
}
}  // namespace

void Table::open() {
    openTable(*m_d, false);
}
void Table::openExclusive() {
    openTable(*m_d, true);
}

void Table::close() {
    Private& d = *m_d;
    if (!d.open || !d.core)
        return;
    if (d.state == TableState::Edit || d.state == TableState::Insert)
        cancel();
    d.unlockRow();
    d.dropCopy();
    d.cache.reset();
    d.core->release(LockService::tableOffset(d.name),
                    d.exclusive ? LockService::Mode::Exclusive : LockService::Mode::Shared);
    d.core->tables.erase(this);
    d.core->dropHooks(this);
    d.open = false;
    d.exclusive = false;
    d.state = TableState::Inactive;
    d.hasRow = false;
    d.repositionPending = false;
}

bool Table::isOpen() const {
    return m_d->open;
}
bool Table::isExclusive() const {
    return m_d->open && m_d->exclusive;
}
TableState Table::state() const {
    return m_d->state;
}

const TableDef& Table::definition() const {
    m_d->requireOpen();
    return m_d->def;
}

int Table::fieldCount() const {
    return static_cast<int>(definition().fields.size());
}
bool Table::hasField(const QString& name) const {
    return definition().fieldIndex(name) >= 0;
}

Field Table::field(const QString& name) {
    m_d->requireOpen();
    int i = m_d->lookup.find(name);
    if (i < 0)
        throw NotFoundError(
            QStringLiteral("field %1 does not exist in table %2").arg(name, m_d->name));
    return Field(m_d.get(), i);
}

Field Table::field(int index) {
    m_d->requireOpen();
    if (index < 0 || index >= m_d->def.fields.size())
        throw NotFoundError(
            QStringLiteral("table %1 has no field number %2").arg(m_d->name).arg(index));
    return Field(m_d.get(), index);
}

void Table::setIndexName(const QString& indexName) {
    Private& d = *m_d;
    d.requireOpen();
    d.checkBrowseMode();
    const IndexDef* index = d.def.index(indexName);
    if (!index)
        throw NotFoundError(
            indexName.isEmpty()
                ? QStringLiteral("table %1 has no primary index").arg(d.name)
                : QStringLiteral("index %1 does not exist on table %2").arg(indexName, d.name));
    d.order.clear();
    for (const QString& f : index->fields)
        d.order.push_back(
            {d.def.fieldIndex(f), index->options.descending, index->options.caseInsensitive});
    d.indexName = index->options.primary ? QString() : index->name;
    d.ranged = false;
    d.rebuildBase();
}

void Table::setIndexFieldNames(const QString& fields) {
    Private& d = *m_d;
    d.requireOpen();
    d.checkBrowseMode();
    QStringList names;
    for (const QString& f : fields.split(u';', Qt::SkipEmptyParts)) {
        QString name = f.trimmed();
        if (d.def.fieldIndex(name) < 0)
            throw NotFoundError(
                QStringLiteral("field %1 does not exist in table %2").arg(name, d.name));
        names << name;
    }
    auto beginsWith = [&](const IndexDef& index) {
        if (index.fields.size() < names.size())
            return false;
        for (int i = 0; i < names.size(); ++i)
            if (index.fields[i].compare(names[i], Qt::CaseInsensitive) != 0)
                return false;
        return true;
    };
    const IndexDef* chosen = nullptr;
    if (const IndexDef* primary = d.def.primaryIndex(); primary && beginsWith(*primary))
        chosen = primary;
    for (const auto& index : d.def.indexes)
        if (!chosen && beginsWith(index))
            chosen = &index;
    d.order.clear();
    for (const QString& n : names)
        d.order.push_back({d.def.fieldIndex(n), chosen && chosen->options.descending,
                           chosen && chosen->options.caseInsensitive});
    d.indexName = chosen && !chosen->options.primary ? chosen->name : QString();
    d.ranged = false;
    d.rebuildBase();
}

QString Table::indexName() const {
    return m_d->indexName;
}

QStringList Table::indexFields() const {
    return m_d->orderNames;
}

bool Table::first() {
    m_d->requireOpen();
    m_d->checkBrowseMode();
    return m_d->toFirst();
}

bool Table::last() {
    Private& d = *m_d;
    d.requireOpen();
    d.checkBrowseMode();
    if (d.fetch(nullptr, true)) {
        d.eof = true;
        d.bof = false;
        return true;
    }
    d.clearRow();
    return false;
}

bool Table::next() {
    Private& d = *m_d;
    d.requireOpen();
    d.checkBrowseMode();
    d.settle();
    if (!d.hasRow) {
        d.eof = true;
        return false;
    }
    if (d.move(true)) {
        d.bof = d.eof = false;
        return true;
    }
    d.eof = true;
    return false;
}

bool Table::prior() {
    Private& d = *m_d;
    d.requireOpen();
    d.checkBrowseMode();
    d.settle();
    if (!d.hasRow) {
        d.bof = true;
        return false;
    }
    if (d.move(false)) {
        d.bof = d.eof = false;
        return true;
    }
    d.bof = true;
    return false;
}

bool Table::eof() const {
    m_d->settle();
    return m_d->eof;
}
bool Table::bof() const {
    m_d->settle();
    return m_d->bof;
}

bool Table::isEmpty() {
    Private& d = *m_d;
    d.requireOpen();
    sqlite3_stmt* stmt = d.prepared(
        "E", [&] { return "SELECT 1 FROM " + d.source + " WHERE " + d.base.text + " LIMIT 1"; });
    Use use(d.core->db, stmt, "cannot read", &d.name);
    int index = 1;
    for (const auto& v : d.base.values)
        detail::bindRaw(stmt, index++, v);
    return !use.step();
}

long long Table::recordCount() {
    Private& d = *m_d;
    d.requireOpen();
    sqlite3_stmt* stmt = d.prepared(
        "C", [&] { return "SELECT count(*) FROM " + d.source + " WHERE " + d.base.text; });
    Use use(d.core->db, stmt, "cannot count the rows of", &d.name);
    int index = 1;
    for (const auto& v : d.base.values)
        detail::bindRaw(stmt, index++, v);
    use.step();
    return sqlite3_column_int64(stmt, 0);
}

void Table::refresh() {
    Private& d = *m_d;
    d.requireOpen();
    d.checkBrowseMode();
    d.settle();
    if (!d.hasRow) {
        d.toFirst();
        return;
    }
    if (d.fetchRow(d.rowId, true))
        return;
    d.moveOnFromGone();
}

Bookmark Table::bookmark() const {
    m_d->settle();
    return Bookmark{m_d->rowId, m_d->open && m_d->hasRow};
}

bool Table::gotoBookmark(const Bookmark& bookmark) {
    Private& d = *m_d;
    d.requireOpen();
    d.checkBrowseMode();
    if (!bookmark.valid || !d.fetchRow(bookmark.rowId, true))
        return false;
    d.bof = d.eof = false;
    return true;
}

namespace {
// The values of a search on the current index, in the stored form of its fields.
void keyValues(const Table::Private& d, const QVariantList& values, std::vector<RawValue>& key) {
    if (d.order.empty())
        throw Error(ErrorCode::InvalidState,
                    QStringLiteral("table %1 has no current index").arg(d.name));
    if (values.size() > static_cast<qsizetype>(d.order.size()))
        throw ValueError(QStringLiteral("%1 values given for an index of %2 fields on table %3")
                             .arg(values.size())
                             .arg(d.order.size())
                             .arg(d.name));
    key.resize(static_cast<std::size_t>(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i)
        detail::toStored(d.def.fields[d.order[static_cast<std::size_t>(i)].field], values[i],
                         key[static_cast<std::size_t>(i)]);
}
}  // namespace

bool Table::findKey(const QVariantList& values) {
    Private& d = *m_d;
    d.requireOpen();
    d.checkBrowseMode();
    keyValues(d, values, d.keyBuffer);
    if (d.fetchEqual(d.keyBuffer)) {
        d.bof = d.eof = false;
        return true;
    }
    return false;
}

void Table::findNearest(const QVariantList& values) {
    Private& d = *m_d;
    d.requireOpen();
    d.checkBrowseMode();
    keyValues(d, values, d.keyBuffer);
    const std::vector<RawValue>& key = d.keyBuffer;
    if (d.forEachStep(key, key.size(), false, true, true,
                      [&](const Private::Step& s) { return d.fetchStep(s, key, true, false); })) {
        d.bof = d.eof = false;
        return;
    }
    if (d.fetch(nullptr, true)) {
        d.bof = false;
        d.eof = true;
    } else {
        d.clearRow();
    }
}

bool Table::locate(const QString& fields, const QVariantList& values,
                   const LocateOptions& options) {
    Private& d = *m_d;
    d.requireOpen();
    d.checkBrowseMode();
    QStringList names = fields.split(u';', Qt::SkipEmptyParts);
    if (names.size() != values.size())
        throw ValueError(QStringLiteral("%1 values given for the %2 fields %3 of table %4")
                             .arg(values.size())
                             .arg(names.size())
                             .arg(fields, d.name));
    Condition condition;
    for (qsizetype i = 0; i < names.size(); ++i) {
        QString name = names[i].trimmed();
        const FieldDef* f = d.def.field(name);
        if (!f)
            throw NotFoundError(
                QStringLiteral("field %1 does not exist in table %2").arg(name, d.name));
        condition = condition && (options.partialKey && isTextType(f->type)
                                      ? Condition::startsWith(name, values[i].toString())
                                      : Condition::equal(name, values[i]));
    }
    Sql extra;
    condition.build(d.def, FilterOptions{options.caseInsensitive}, extra.text, extra.values);
    if (d.fetch(&extra, false)) {
        d.bof = d.eof = false;
        return true;
    }
    return false;
}

void Table::setRange(const QVariantList& start, const QVariantList& end) {
    Private& d = *m_d;
    d.requireOpen();
    d.checkBrowseMode();
    std::vector<RawValue> from, to;
    keyValues(d, start, from);
    keyValues(d, end, to);
    d.rangeStart = std::move(from);
    d.rangeEnd = std::move(to);
    d.ranged = true;
    d.rebuildBase();
    d.toFirst();
}

void Table::cancelRange() {
    Private& d = *m_d;
    d.requireOpen();
    d.checkBrowseMode();
    d.ranged = false;
    d.rebuildBase();
    d.toFirst();
}

bool Table::hasRange() const {
    return m_d->ranged;
}

void Table::setFilter(const Condition& condition, const FilterOptions& options) {
    Private& d = *m_d;
    d.requireOpen();
    d.checkBrowseMode();
    // Built once here so that a wrong field or value fails now, naming it.
    Sql check;
    condition.build(d.def, options, check.text, check.values);
    d.filter = condition;
    d.filterOptions = options;
    d.filtered = true;
    d.rebuildBase();
    d.toFirst();
}

void Table::clearFilter() {
    Private& d = *m_d;
    d.requireOpen();
    d.checkBrowseMode();
    d.filtered = false;
    d.filter = Condition();
    d.rebuildBase();
    d.toFirst();
}

bool Table::isFiltered() const {
    return m_d->filtered;
}

void Table::append() {
    Private& d = *m_d;
    d.requireOpen();
    d.checkBrowseMode();
    d.requireWritable();
    d.savedHasRow = d.hasRow;
    d.savedRowId = d.rowId;
    // The row is kept by swapping, not copying: the new row's values only need to
    // be empty, and the buffers they bring along are reused.
    std::swap(d.saved, d.values);
    d.values.resize(d.saved.size());
    for (auto& v : d.values)
        v.setNull();
    // A new row starts with the fields' default values, as the engine's did.
    for (int f : d.defaultFields) {
        try {
            detail::checkStored(d.def.fields[f], d.def.fields[f].defaultValue,
                                d.values[static_cast<std::size_t>(f)]);
        } catch (const Error&) {
            d.values[static_cast<std::size_t>(f)].setNull();
        }
    }
    std::fill(d.modified.begin(), d.modified.end(), 0);
    d.state = TableState::Insert;
}

void Table::insert() {
    append();
}

void Table::edit() {
    Private& d = *m_d;
    d.requireOpen();
    if (d.state == TableState::Edit || d.state == TableState::Insert)
        return;
    d.requireWritable();
    d.settle();
    if (!d.hasRow) {
        // An empty table (or one positioned on no row) starts a new row, as the
        // engine's edit did.
        append();
        return;
    }
    if (!d.isCacheInserted())
        d.lockRow();
    try {
        // The row is read again under its lock. A row id that another station's new
        // row has taken over is not this row: the cursor keeps the row it had.
        const std::string key = d.lockKey();
        d.saved = d.values;
        if (!d.fetchRow(d.rowId, false) || d.lockKey() != key) {
            std::swap(d.values, d.saved);
            throw Error(
                ErrorCode::RecordChanged,
                QStringLiteral("a row of table %1 was deleted by another user").arg(d.name));
        }
    } catch (...) {
        d.unlockRow();
        throw;
    }
    d.saved = d.values;
    d.savedHasRow = true;
    d.savedRowId = d.rowId;
    std::fill(d.modified.begin(), d.modified.end(), 0);
    d.state = TableState::Edit;
}

void Table::post() {
    Private& d = *m_d;
    d.requireOpen();
    if (d.state == TableState::Insert) {
        d.requireWritable();
        bool cached = d.cache.has_value();
        std::int64_t id = d.insertRow(true, d.values, false);
        d.rowId = id;
        if (d.autoIncField >= 0)
            d.values[static_cast<std::size_t>(d.autoIncField)].setInt(id);
        if (cached) {
            d.savePending();
            d.cache->pending.inserted.insert(id);
        }
        d.hasRow = true;
        d.repositionPending = false;
        d.bof = d.eof = false;
    } else if (d.state == TableState::Edit) {
        std::vector<int> changed;
        for (std::size_t i = 0; i < d.modified.size(); ++i)
            if (d.modified[i] && !(d.values[i] == d.saved[i]))
                changed.push_back(static_cast<int>(i));
        if (!changed.empty()) {
            std::string key(1, 'U');
            for (int f : changed)
                key += std::to_string(f) + ',';
            sqlite3_stmt* stmt = d.prepared(key, [&] {
                std::string sql = "UPDATE " + d.source + " SET ";
                for (std::size_t k = 0; k < changed.size(); ++k)
                    sql += (k ? ", " : "") + quoteName(d.def.fields[changed[k]].name) + " = ?";
                return sql + " WHERE rowid = ?";
            });
            {
                Use use(d.core->db, stmt, "cannot write", &d.name);
                int index = 1;
                for (int f : changed)
                    detail::bindRaw(stmt, index++, d.values[static_cast<std::size_t>(f)]);
                sqlite3_bind_int64(stmt, index, d.rowId);
                use.step();
            }
            if (sqlite3_changes(d.core->db) == 0)
                throw Error(
                    ErrorCode::RecordChanged,
                    QStringLiteral("a row of table %1 was deleted by another user").arg(d.name));
            if (d.cache && !d.isCacheInserted()) {
                d.savePending();
                d.cache->pending.keys.try_emplace(d.rowId, d.keyOf(d.saved, d.rowId));
                d.cache->pending.modified[d.rowId].insert(changed.begin(), changed.end());
            }
        }
        d.unlockRow();
    } else {
        return;
    }
    std::fill(d.modified.begin(), d.modified.end(), 0);
    d.state = TableState::Browse;
}

void Table::cancel() {
    Private& d = *m_d;
    d.requireOpen();
    if (d.state == TableState::Insert) {
        d.hasRow = d.savedHasRow;
        d.rowId = d.savedRowId;
        std::swap(d.values, d.saved);
    } else if (d.state == TableState::Edit) {
        d.values = d.saved;
        d.unlockRow();
    }
    std::fill(d.modified.begin(), d.modified.end(), 0);
    if (d.state != TableState::Inactive)
        d.state = TableState::Browse;
}

void Table::deleteRecord() {
    Private& d = *m_d;
    d.requireOpen();
    if (d.state == TableState::Insert) {
        cancel();
        return;
    }
    d.requireWritable();
    d.settle();
    if (!d.hasRow)
        throw Error(ErrorCode::InvalidState,
                    QStringLiteral("table %1 has no current row").arg(d.name));
    if (d.state == TableState::Browse && !d.isCacheInserted())
        d.lockRow();
    try {
        // A row left in edit was read again under its lock; one in browse may have
        // been deleted meanwhile, and its row id taken by another station's new row,
        // which must stay. The private copy of cached updates changes under no one else.
        if (d.state == TableState::Edit || d.cache || d.stillThere(d.rowId, d.lockKey())) {
            sqlite3_stmt* stmt =
                d.prepared("D", [&] { return "DELETE FROM " + d.source + " WHERE rowid = ?"; });
            Use use(d.core->db, stmt, "cannot delete from", &d.name);
            sqlite3_bind_int64(stmt, 1, d.rowId);
            use.step();
        }
    } catch (...) {
        if (d.state == TableState::Browse)
            d.unlockRow();
        throw;
    }
    if (d.cache) {
        d.savePending();
        if (d.isCacheInserted()) {
            d.cache->pending.inserted.erase(d.rowId);
        } else {
            d.cache->pending.keys.try_emplace(
                d.rowId, d.keyOf(d.state == TableState::Edit ? d.saved : d.values, d.rowId));
            d.cache->pending.deleted.push_back(d.rowId);
            d.cache->pending.modified.erase(d.rowId);
        }
    }
    d.unlockRow();
    if (d.state == TableState::Edit)
        d.values = d.saved;  // the key of the deleted row is where the cursor continues
    std::fill(d.modified.begin(), d.modified.end(), 0);
    d.state = TableState::Browse;
    // The row is deleted, and the delete has succeeded whatever follows: the cursor
    // only looks for its next row. When that read fails (another station holds the
    // file past every wait), it looks again at its next use.
    try {
        d.moveOnFromGone();
    } catch (const Error&) {
        d.repositionPending = true;
    }
}

bool Table::isModified() const {
    for (char m : m_d->modified)
        if (m)
            return true;
    return false;
}

void Table::beginCachedUpdates() {
    Private& d = *m_d;
    d.requireOpen();
    d.checkBrowseMode();
    if (d.cache)
        return;
    CacheState cache;
    cache.table = QStringLiteral("tdb_cache%1").arg(++d.core->tempCounter);
    d.core->exec(detail::createTableSql(d.def, "temp", cache.table), d.context("cannot cache"));
    try {
        for (const std::string& sql : detail::createIndexSql(d.def, "temp", cache.table))
            d.core->exec(sql, d.context("cannot cache"));
        std::string names;
        for (const auto& f : d.def.fields)
            names += ", " + quoteName(f.name);
        // Only the private copy is written: the table itself is read, and waited for
        // as a read.
        d.core->exec("INSERT INTO temp." + quoteName(cache.table) + " (rowid" + names +
                         ") SELECT rowid" + names + " FROM main." + quoteName(d.name),
                     d.context("cannot cache"), detail::Wait::Read);
    } catch (...) {
        sqlite3_exec(d.core->db, ("DROP TABLE IF EXISTS temp." + quoteName(cache.table)).c_str(),
                     nullptr, nullptr, nullptr);
        throw;
    }
    cache.begunAt = d.core->depth;
    d.cache = std::move(cache);
    d.setSource();
}

void Table::applyUpdates() {
    Private& d = *m_d;
    d.requireOpen();
    if (!d.cache)
        return;
    d.checkBrowseMode();
    if (d.cache->written)
        return;
    std::vector<std::int64_t> locks;
    std::map<std::int64_t, std::int64_t> added;
    auto releaseLocks = [&] {
        for (std::int64_t offset : locks)
            d.core->releaseRow(offset);
        locks.clear();
    };
    {
        Transaction transaction(*d.core);
        try {
            added = d.writeCache(locks);
            transaction.commit();
        } catch (...) {
            releaseLocks();
            throw;
        }
    }
    releaseLocks();
    d.cache->written = true;
    d.core->onTransactionEnd(this, [&d, added](bool committed) {
        if (!d.cache)
            return;
        if (committed)
            d.finishCache(added);
        else
            d.cache->written = false;
    });
}

void Table::cancelUpdates() {
    Private& d = *m_d;
    d.requireOpen();
    if (!d.cache)
        return;
    d.endCache();
}

bool Table::cachedUpdates() const {
    return m_d->cache.has_value();
}

bool Table::hasPendingUpdates() const {
    const auto& c = m_d->cache;
    return c && (!c->pending.modified.empty() || !c->pending.inserted.empty() ||
                 !c->pending.deleted.empty());
}

void Table::emptyTable() {
    Private& d = *m_d;
    if (!d.open) {
        database().emptyTable(d.requested);
        return;
    }
    d.requireOpen();
    if (!d.exclusive)
        throw TableInUseError(
            QStringLiteral("table %1 must be open exclusively to be emptied").arg(d.name));
    if (d.cache)
        throw Error(ErrorCode::InvalidState,
                    QStringLiteral("table %1 has cached updates pending").arg(d.name));
    d.checkBrowseMode();
    d.requireWritable();
    d.core->exec("DELETE FROM main." + quoteName(d.name), d.context("cannot empty"));
    d.clearRow();
}

}  // namespace sa::tabledb
