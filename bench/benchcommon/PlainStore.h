#pragma once
// Plain SQLite over a store for the benchmarks' baselines: a connection set up as the
// table database sets up its own (the file's journal, synchronous FULL, no per-call
// mutex, the layer's collation for the keys), statements prepared once, transactions
// begun and committed by prepared statements, and the change log's merges written out
// with the same rule tables as the log's own (changelog/Consolidacion.h): the pending
// entry looked up, then deleted, inserted or updated as the rule says. And the rows a
// select gives, to check that a baseline wrote what ours wrote.

#include "changelog/Consolidacion.h"
#include "tabledb/Sqlite.h"

#include <QDateTime>
#include <QString>

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace sa::bench {

inline void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// The local time of a write as the table database stores it, worked out once per
// millisecond, as the change log's writers do.
class StoredClock {
public:
    const std::string& now() {
        const qint64 ms = QDateTime::currentMSecsSinceEpoch();
        if (ms != m_timeMs) {
            m_timeMs = ms;
            m_time = QDateTime::fromMSecsSinceEpoch(ms)
                         .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                         .toStdString();
        }
        return m_time;
    }

private:
    qint64 m_timeMs = -1;
    std::string m_time;
};

// The rows a select gives on a store, as text, for comparing what two runs wrote;
// `without` names a column left out.
inline std::vector<std::string> rowsOf(const std::filesystem::path& folder, const char* sql,
                                       const char* without = nullptr) {
    sqlite3* db = nullptr;
    check(sqlite3_open_v2((folder / "tablas.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
          db, "open");
    sa::tabledb::detail::registerCollations(db);
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db, sql);
    std::vector<std::string> rows;
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            if (without && std::string(sqlite3_column_name(s, c)) == without)
                continue;
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
            row += t ? t : "<null>";
            row += '|';
        }
        rows.push_back(row);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

namespace reglas = sa::changelog::reglas;

// A plain connection to a store, set up as the table database sets up its own (the
// file's journal, synchronous FULL, no per-call mutex, the layer's collation for the
// keys), with its statements prepared once and the change log's merges written out.
class PlainStore {
public:
    explicit PlainStore(const std::filesystem::path& folder) {
        check(sqlite3_open_v2((folder / "tablas.sqlite").c_str(), &m_db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr),
              m_db, "open");
        sqlite3_busy_timeout(m_db, 1500);
        sa::tabledb::detail::registerCollations(m_db);
        exec("PRAGMA synchronous=FULL; PRAGMA foreign_keys=OFF; PRAGMA temp_store=MEMORY");
        m_begin = prepare("BEGIN IMMEDIATE");
        m_commit = prepare("COMMIT");
    }
    ~PlainStore() {
        for (sqlite3_stmt* s : m_statements)
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    PlainStore(const PlainStore&) = delete;
    PlainStore& operator=(const PlainStore&) = delete;

    sqlite3* db() const { return m_db; }
    void exec(const char* sql) {
        check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), m_db, sql);
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        check(sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr), m_db, sql);
        m_statements.push_back(s);
        return s;
    }
    void step(sqlite3_stmt* s, const char* what) {
        check(sqlite3_step(s), m_db, what);
        sqlite3_reset(s);
    }
    void begin() {
        if (!m_open)
            step(m_begin, "begin");
        m_open = true;
    }
    void commit() {
        if (m_open)
            step(m_commit, "commit");
        m_open = false;
    }
    static void text(sqlite3_stmt* s, int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    static std::string column(sqlite3_stmt* s, int i) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
        return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(s, i)))
                 : std::string();
    }
    // The local time of a write as stored.
    const std::string& now() { return m_clock.now(); }

private:
    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_commit = nullptr;
    bool m_open = false;
    StoredClock m_clock;
};

// The merge of a keyed log (BPEDIDOS): the pending entry looked up, then deleted,
// inserted or given a new time as the rule says.
class PlainKeyedLog {
public:
    PlainKeyedLog(PlainStore& store, const std::string& log, const std::string& key)
        : m_store(store),
          m_find(store.prepare(
              ("SELECT MOVIMIENTO, rowid FROM " + log + " WHERE " + key + " = ?").c_str())),
          m_delete(store.prepare(("DELETE FROM " + log + " WHERE rowid = ?").c_str())),
          m_insert(store.prepare(
              ("INSERT INTO " + log + " (" + key + ", MOVIMIENTO, ULTIMAACT) VALUES (?, ?, ?)")
                  .c_str())),
          m_renew(store.prepare(("UPDATE " + log + " SET ULTIMAACT = ? WHERE rowid = ?").c_str())) {
    }
    void merge(const std::string& key, char movement) {
        PlainStore::text(m_find, 1, key);
        reglas::Pendiente pending = reglas::Pendiente::Ninguno;
        sqlite3_int64 row = 0;
        if (sqlite3_step(m_find) == SQLITE_ROW) {
            pending = reglas::pendiente(QString::fromStdString(PlainStore::column(m_find, 0)));
            row = sqlite3_column_int64(m_find, 1);
        }
        sqlite3_reset(m_find);
        const reglas::Regla rule = reglas::consolidaMovimiento(pending, movement);
        const std::string& time = m_store.now();
        if (rule.paso == reglas::Paso::Borra || rule.paso == reglas::Paso::Reemplaza) {
            sqlite3_bind_int64(m_delete, 1, row);
            m_store.step(m_delete, "delete log");
        }
        if (rule.paso == reglas::Paso::Agrega || rule.paso == reglas::Paso::Reemplaza) {
            PlainStore::text(m_insert, 1, key);
            PlainStore::text(m_insert, 2, std::string(1, rule.movimiento));
            PlainStore::text(m_insert, 3, time);
            m_store.step(m_insert, "insert log");
        } else if (rule.paso == reglas::Paso::Nada && row != 0) {
            PlainStore::text(m_renew, 1, time);
            sqlite3_bind_int64(m_renew, 2, row);
            m_store.step(m_renew, "renew log");
        }
    }

private:
    PlainStore& m_store;
    sqlite3_stmt* m_find;
    sqlite3_stmt* m_delete;
    sqlite3_stmt* m_insert;
    sqlite3_stmt* m_renew;
};

// The merge of the product log (BPRODUCTOS): a product itself (category 0) or its
// place in a category.
class PlainProductLog {
public:
    explicit PlainProductLog(PlainStore& store)
        : m_store(store),
          m_find(store.prepare("SELECT MOVIMIENTO, PRODUCTO, IMAGEN, rowid FROM BPRODUCTOS "
                               "WHERE CVE_PRODUCTO = ? AND CVE_CATEGORIA = ?")),
          m_delete(store.prepare("DELETE FROM BPRODUCTOS WHERE rowid = ?")),
          m_insert(store.prepare("INSERT INTO BPRODUCTOS (CVE_PRODUCTO, CVE_CATEGORIA, "
                                 "MOVIMIENTO, PRECIO, PRODUCTO, ULTIMAACT, IMAGEN) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)")),
          m_price(store.prepare("UPDATE BPRODUCTOS SET PRECIO = 1, ULTIMAACT = ? WHERE rowid = ?")),
          m_movement(
              store.prepare("UPDATE BPRODUCTOS SET MOVIMIENTO = ?, ULTIMAACT = ? WHERE rowid = ?")),
          m_renew(store.prepare("UPDATE BPRODUCTOS SET ULTIMAACT = ? WHERE rowid = ?")) {}
    void merge(const std::string& key, int category, char movement, bool image) {
        PlainStore::text(m_find, 1, key);
        sqlite3_bind_int(m_find, 2, category);
        reglas::PendienteProducto pending = reglas::PendienteProducto::Ninguno;
        sqlite3_int64 row = 0;
        bool pendingImage = false;
        if (sqlite3_step(m_find) == SQLITE_ROW) {
            pending =
                reglas::pendienteProducto(QString::fromStdString(PlainStore::column(m_find, 0)),
                                          sqlite3_column_int(m_find, 1) != 0);
            pendingImage = sqlite3_column_int(m_find, 2) != 0;
            row = sqlite3_column_int64(m_find, 3);
        }
        sqlite3_reset(m_find);
        const reglas::Regla rule = reglas::consolidaMovProducto(pending, movement);
        const std::string& time = m_store.now();
        const auto onRow = [&](sqlite3_stmt* s, int at) {
            sqlite3_bind_int64(s, at, row);
            m_store.step(s, "log");
        };
        switch (rule.paso) {
            case reglas::Paso::ReemplazaConImagen:
                if (category != 0)
                    image = pendingImage;
                [[fallthrough]];
            case reglas::Paso::Borra:
            case reglas::Paso::Reemplaza:
                onRow(m_delete, 1);
                if (rule.paso == reglas::Paso::Borra)
                    return;
                [[fallthrough]];
            case reglas::Paso::Agrega: {
                PlainStore::text(m_insert, 1, key);
                sqlite3_bind_int(m_insert, 2, category);
                PlainStore::text(m_insert, 3, std::string(1, rule.movimiento));
                if (rule.movimiento == '*' || rule.movimiento == '$')
                    sqlite3_bind_int(m_insert, 4, 1);
                else
                    sqlite3_bind_null(m_insert, 4);
                sqlite3_bind_int(m_insert, 5, category == 0 ? 1 : 0);
                PlainStore::text(m_insert, 6, time);
                sqlite3_bind_int(m_insert, 7, image ? 1 : 0);
                m_store.step(m_insert, "insert log");
                return;
            }
            case reglas::Paso::MarcaPrecio:
                PlainStore::text(m_price, 1, time);
                onRow(m_price, 2);
                return;
            case reglas::Paso::CambiaMovimiento:
                PlainStore::text(m_movement, 1, std::string(1, rule.movimiento));
                PlainStore::text(m_movement, 2, time);
                onRow(m_movement, 3);
                return;
            case reglas::Paso::Nada:
                if (row != 0) {
                    PlainStore::text(m_renew, 1, time);
                    onRow(m_renew, 2);
                }
                return;
        }
    }

private:
    PlainStore& m_store;
    sqlite3_stmt* m_find;
    sqlite3_stmt* m_delete;
    sqlite3_stmt* m_insert;
    sqlite3_stmt* m_price;
    sqlite3_stmt* m_movement;
    sqlite3_stmt* m_renew;
};

// Throws naming the first row where the rows a select gives on `folder` differ from
// `expected` (what the other side wrote).
inline void checkSameRows(const std::filesystem::path& folder, const char* sql,
                          const std::vector<std::string>& expected, const std::string& what) {
    const std::vector<std::string> rows = rowsOf(folder, sql);
    if (rows == expected)
        return;
    std::string detail =
        "rows " + std::to_string(expected.size()) + " / " + std::to_string(rows.size());
    for (std::size_t r = 0; r < rows.size() && r < expected.size(); ++r)
        if (rows[r] != expected[r]) {
            detail = "ours " + expected[r] + ", baseline " + rows[r];
            break;
        }
    throw std::runtime_error(what + " wrote other rows (" + detail + "): " + sql);
}

}  // namespace sa::bench
