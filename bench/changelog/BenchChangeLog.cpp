// bench_changelog: the rebuild of a whole store's change log.
//
// Two stores built from the shipped dictionary: 50,000 products, 20,000 customers
// and 10,000 orders (80,005 log rows), and ten times that (500,000 products, 800,005
// log rows), generated from a fixed seed before any timing; the logs are emptied
// before each run. Ours is TdtmBitacora::ReconstruyeBitacoras. The baseline does the
// same merges (the same rule tables, the same rows written) with plain prepared
// SQLite statements on the same file, on a connection set up as the table database
// sets up its own (the file's journal mode, synchronous FULL): it walks each table
// in key order, looks each key up in its log, and deletes, inserts or updates as the
// rule says. Both read the walked table in pages of kPageRows rows that end where a
// batch ends, as a rebuild must (no read is held across a commit, so another
// station's writer can get in between two batches), commit every kBatchRows rows and
// take no pause between batches, so they commit at the same points. Ours opens and
// closes the store within the rebuild; the baseline opens its connection and prepares
// every statement before the clock starts and closes it inside. Five rounds, the
// sides in turns (BenchRuns.h). The shipped setting (batches of 100 ms with a pause)
// is timed once more for the record.
//
// Output ends with:
//     ratio rebuild: X.XX (min X.XX, max X.XX)
//     ratio rebuild-10x: X.XX (min X.XX, max X.XX)
#include "benchcommon/BenchRatio.h"
#include "benchcommon/BenchRuns.h"
#include "benchcommon/BenchScale.h"
#include "benchcommon/PlainStore.h"
#include "changelog/Consolidacion.h"
#include "changelog/MBitacora.h"
#include "changelog/tests/StoreFixture.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace sa::tabledb;
using namespace sa::changelog;

namespace {

constexpr int kBatchRows = 1000;
constexpr int kPageRows = 500;

// A store of the benchmark and how many times each side is timed on it.
struct Scale {
    const char* label;
    int products;
    int customers;
    int orders;
    int rounds;
};

const Scale kFullScales[] = {
    {"rebuild", 50000, 20000, 10000, 5},
    {"rebuild-10x", 500000, 200000, 100000, 5},
};
// The short mode's (BenchScale.h): the same two stores, a hundredth and a thousandth.
const Scale kShortScales[] = {
    {"rebuild", 500, 200, 100, 1},
    {"rebuild-10x", 500, 200, 100, 1},
};
const auto& kScales = sa::bench::shortMode() ? kShortScales : kFullScales;

const char* const kLogs[] = {
    "BPRODUCTOS", "BCATEGORIAS", "BPOLITICAS",  "BMONEDAS",      "BLINEAS",
    "BPEDIDOS",   "BCLIENTES",   "BCCRUZADAS",  "BPCRUZADOS",    "BSUBCATEGORIAS",
    "BCONCCXC",   "BPAGOS",      "BZONAS",      "BENVIOS",       "BTINFOPAGOS",
    "BZONADEF",   "BVISITANTES", "BVENDEDORES", "BESQIMPUESTOS", "BPARTIDAS",
};

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_changelog: %s\n", what);
        std::exit(1);
    }
}

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// A plain connection set up as the table database sets up its own: the journal mode
// is the one the file already has (the table database chose it when it created and
// opened the store), synchronous FULL, no mutex of its own.
sqlite3* openPlain(const fs::path& file) {
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                          nullptr) == SQLITE_OK,
          "cannot open the store");
    sqlite3_busy_timeout(db, 1500);
    exec(db, "PRAGMA synchronous=FULL; PRAGMA foreign_keys=OFF; PRAGMA temp_store=MEMORY");
    return db;
}

std::string journalMode(const fs::path& file) {
    sqlite3* db = openPlain(file);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
    std::string mode = sqlite3_step(stmt) == SQLITE_ROW
                           ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                           : "?";
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return mode;
}

// A customer's key: five characters aligned to the right, decimal below 100,000 and
// "C" with four base-36 digits above (the field holds five characters).
QString customerKey(int k) {
    if (k < 100000)
        return QStringLiteral("%1").arg(k, 5);
    return QStringLiteral("C%1").arg(QString::number(k - 100000, 36).toUpper(), 4,
                                     QLatin1Char('0'));
}

// The store: products with every other one's picture omitted, inserted in random
// order; customers with keys aligned to the right and orders, inserted in key order.
void fillStore(const fs::path& folder, const Scale& scale) {
    std::mt19937 random(20240611);
    Session session(QStringLiteral("Llenado"));
    Database db(session, QString::fromStdString(folder.string()));
    Transaction transaction(db);
    std::vector<int> order(static_cast<std::size_t>(scale.products));
    for (int i = 0; i < scale.products; ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), random);
    {
        Table t(db, QStringLiteral("PRODUCTOS"));
        t.open();
        for (int k : order)
            changelog_test::addRow(
                t, {{"CVE_PRODUCTO", QStringLiteral("P%1").arg(k, 7, 10, QLatin1Char('0'))},
                    {"DESCRIP_CORT", QStringLiteral("Producto %1").arg(k)},
                    {"OMITIR_IMAGEN", k % 2 == 0}});
    }
    {
        Table t(db, QStringLiteral("CLIENTES"));
        t.open();
        for (int k = 0; k < scale.customers; ++k)
            changelog_test::addRow(t, {{"CVE_CLIENTE", customerKey(k)},
                                       {"NOMBRE", QStringLiteral("Cliente %1").arg(k)}});
    }
    {
        Table t(db, QStringLiteral("PEDIDOS"));
        t.open();
        for (int k = 0; k < scale.orders; ++k)
            changelog_test::addRow(
                t, {{"CVE_PEDIDO", QStringLiteral("%1").arg(k, 9, 10, QLatin1Char('0'))},
                    {"CVE_CLIENTE", customerKey(k % scale.customers)}});
    }
    transaction.commit();
}

void emptyLogs(const fs::path& file) {
    sqlite3* db = openPlain(file);
    exec(db, "BEGIN IMMEDIATE");
    for (const char* log : kLogs)
        exec(db, (std::string("DELETE FROM ") + log).c_str());
    exec(db, "COMMIT");
    // In a write-ahead log the deletions are carried into the file now, so that no
    // timed run starts by copying them.
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
}

// Rows of every log and a checksum of their contents (ULTIMAACT left out).
std::pair<long long, unsigned long long> summary(const fs::path& file) {
    sqlite3* db = openPlain(file);
    long long rows = 0;
    unsigned long long sum = 1469598103934665603ull;
    for (const char* log : kLogs) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, (std::string("SELECT * FROM ") + log + " ORDER BY rowid").c_str(),
                           -1, &stmt, nullptr);
        std::vector<std::string> lines;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string line = log;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                if (std::string(sqlite3_column_name(stmt, c)) == "ULTIMAACT")
                    continue;
                const unsigned char* text = sqlite3_column_text(stmt, c);
                line += '|';
                line += text ? reinterpret_cast<const char*>(text) : "";
            }
            lines.push_back(line);
        }
        sqlite3_finalize(stmt);
        std::sort(lines.begin(), lines.end());
        for (const std::string& line : lines) {
            ++rows;
            for (char c : line)
                sum = (sum ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
    }
    sqlite3_close(db);
    return {rows, sum};
}

// --- the baseline ----------------------------------------------------------------------

class Plain {
public:
    // Opens the connection and prepares every statement of the run.
    explicit Plain(const fs::path& file) : m_db(openPlain(file)) {
        m_begin = prepare("BEGIN IMMEDIATE");
        m_commit = prepare("COMMIT");
        for (const auto& [fields, table] :
             {std::pair{"CVE_CLIENTE", "CLIENTES"}, std::pair{"CVE_PEDIDO", "PEDIDOS"},
              std::pair{"CVE_PRODUCTO, OMITIR_IMAGEN", "PRODUCTOS"}})
            pages(fields, table);
        for (const char* table :
             {"BESQIMPUESTOS", "BPAGOS", "BPOLITICAS", "BVENDEDORES", "BPARTIDAS"}) {
            prepare(updateAll(table).c_str());
            prepare(insertOne(table).c_str());
        }
        prepare(firstRow("ENVIOS").c_str());
    }
    ~Plain() {
        for (sqlite3_stmt* s : m_statements)
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }

    void run() {
        begin();
        walk("CVE_CLIENTE", "CLIENTES", [&](sqlite3_stmt* row) {
            keyed(m_clienteFind, m_clienteDelete, m_clienteInsert, row);
        });
        check(isEmpty("ENVIOS"), "ENVIOS is not empty");
        markWholeTable("BESQIMPUESTOS");
        markWholeTable("BPAGOS");  // after MONEDAS, which is empty
        walk("CVE_PEDIDO", "PEDIDOS",
             [&](sqlite3_stmt* row) { keyed(m_pedidoFind, m_pedidoDelete, m_pedidoInsert, row); });
        markWholeTable("BPOLITICAS");
        walk("CVE_PRODUCTO, OMITIR_IMAGEN", "PRODUCTOS", [&](sqlite3_stmt* row) { product(row); });
        markWholeTable("BVENDEDORES");
        markWholeTable("BPARTIDAS");
        done(m_commit);
    }

private:
    sqlite3_stmt* prepare(const char* sql) {
        if (const auto it = m_cache.find(sql); it != m_cache.end())
            return it->second;
        sqlite3_stmt* stmt = nullptr;
        check(sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) ==
                  SQLITE_OK,
              sql);
        m_statements.push_back(stmt);
        m_cache.emplace(sql, stmt);
        return stmt;
    }
    static void done(sqlite3_stmt* stmt) {
        check(sqlite3_step(stmt) == SQLITE_DONE, "a write failed");
        sqlite3_reset(stmt);
    }
    void begin() {
        done(m_begin);
        m_rows = 0;
    }
    // Counts a row; true when the batch is full and must be committed.
    bool batchFull() { return ++m_rows >= kBatchRows; }
    void commitBatch() {
        done(m_commit);
        begin();
    }
    static std::string firstRow(const char* table) {
        return std::string("SELECT 1 FROM ") + table + " LIMIT 1";
    }
    static std::string updateAll(const char* table) {
        return std::string("UPDATE ") + table + " SET MOVIMIENTO = 1, ULTIMAACT = ?";
    }
    static std::string insertOne(const char* table) {
        return std::string("INSERT INTO ") + table + " (MOVIMIENTO, ULTIMAACT) VALUES (1, ?)";
    }
    bool isEmpty(const char* table) {
        sqlite3_stmt* stmt = prepare(firstRow(table).c_str());
        const bool empty = sqlite3_step(stmt) != SQLITE_ROW;
        sqlite3_reset(stmt);
        return empty;
    }
    // The statements of the first page of a walk and of the pages after.
    std::pair<sqlite3_stmt*, sqlite3_stmt*> pages(const char* fields, const char* table) {
        const std::string key = std::string(fields).substr(0, std::string(fields).find(','));
        const std::string select = std::string("SELECT ") + fields + " FROM " + table;
        const std::string order = " ORDER BY " + key + " LIMIT " + std::to_string(kPageRows);
        return {prepare((select + order).c_str()),
                prepare((select + " WHERE " + key + " > ?" + order).c_str())};
    }
    // Walks `table` in the order of its key (the first of `fields`), in pages that
    // end where a batch ends: no read stays open across a commit.
    template <typename Row>
    void walk(const char* fields, const char* table, Row row) {
        const auto [firstPage, nextPage] = pages(fields, table);
        std::string last;
        sqlite3_stmt* page = firstPage;
        while (true) {
            if (page == nextPage)
                sqlite3_bind_text(page, 1, last.data(), static_cast<int>(last.size()),
                                  SQLITE_TRANSIENT);
            int rows = 0;
            bool full = false;
            while (!full && sqlite3_step(page) == SQLITE_ROW) {
                ++rows;
                last.assign(reinterpret_cast<const char*>(sqlite3_column_text(page, 0)),
                            static_cast<std::size_t>(sqlite3_column_bytes(page, 0)));
                row(page);
                full = batchFull();
            }
            sqlite3_reset(page);
            if (full)
                commitBatch();
            else if (rows < kPageRows)
                break;
            page = nextPage;
        }
    }
    // The local time of a write as stored.
    const std::string& now() { return m_clock.now(); }
    void markWholeTable(const char* table) {
        sqlite3_stmt* update = prepare(updateAll(table).c_str());
        const std::string& time = now();
        sqlite3_bind_text(update, 1, time.data(), static_cast<int>(time.size()), SQLITE_TRANSIENT);
        done(update);
        if (sqlite3_changes(m_db) == 0) {
            sqlite3_stmt* insert = prepare(insertOne(table).c_str());
            sqlite3_bind_text(insert, 1, time.data(), static_cast<int>(time.size()),
                              SQLITE_TRANSIENT);
            done(insert);
        }
    }

    // The keyed merge of '+' for the key in the row's first column.
    void keyed(sqlite3_stmt* find, sqlite3_stmt* remove, sqlite3_stmt* insert, sqlite3_stmt* row) {
        const void* key = sqlite3_column_text(row, 0);
        const int keySize = sqlite3_column_bytes(row, 0);
        sqlite3_bind_text(find, 1, static_cast<const char*>(key), keySize, SQLITE_TRANSIENT);
        reglas::Pendiente pending = reglas::Pendiente::Ninguno;
        if (sqlite3_step(find) == SQLITE_ROW) {
            const unsigned char* m = sqlite3_column_text(find, 0);
            pending = reglas::pendiente(QString::fromUtf8(reinterpret_cast<const char*>(m)));
        }
        sqlite3_reset(find);
        const reglas::Regla rule = reglas::consolidaMovimiento(pending, Movimiento::Alta);
        if (rule.paso == reglas::Paso::Borra || rule.paso == reglas::Paso::Reemplaza) {
            sqlite3_bind_text(remove, 1, static_cast<const char*>(key), keySize, SQLITE_TRANSIENT);
            done(remove);
        }
        if (rule.paso == reglas::Paso::Agrega || rule.paso == reglas::Paso::Reemplaza) {
            const char movement[2] = {rule.movimiento, 0};
            const std::string& time = now();
            sqlite3_bind_text(insert, 1, static_cast<const char*>(key), keySize, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, movement, 1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, time.data(), static_cast<int>(time.size()),
                              SQLITE_TRANSIENT);
            done(insert);
        }
    }

    // The product merge of '+' for the product itself (category 0).
    void product(sqlite3_stmt* row) {
        const void* key = sqlite3_column_text(row, 0);
        const int keySize = sqlite3_column_bytes(row, 0);
        bool imagen = sqlite3_column_int(row, 1) == 0;
        sqlite3_bind_text(m_productoFind, 1, static_cast<const char*>(key), keySize,
                          SQLITE_TRANSIENT);
        reglas::PendienteProducto pending = reglas::PendienteProducto::Ninguno;
        sqlite3_int64 pendingRow = 0;
        bool pendingImage = false;
        if (sqlite3_step(m_productoFind) == SQLITE_ROW) {
            const unsigned char* m = sqlite3_column_text(m_productoFind, 0);
            pending = reglas::pendienteProducto(QString::fromUtf8(reinterpret_cast<const char*>(m)),
                                                sqlite3_column_int(m_productoFind, 1) != 0);
            pendingImage = sqlite3_column_int(m_productoFind, 2) != 0;
            pendingRow = sqlite3_column_int64(m_productoFind, 3);
        }
        sqlite3_reset(m_productoFind);
        const reglas::Regla rule = reglas::consolidaMovProducto(pending, Movimiento::Alta);
        switch (rule.paso) {
            case reglas::Paso::Nada:
                return;
            case reglas::Paso::MarcaPrecio:
            case reglas::Paso::CambiaMovimiento:
                check(false, "not a step of an addition");
                return;
            case reglas::Paso::ReemplazaConImagen:
                (void)pendingImage;  // category 0 keeps the given flag
                [[fallthrough]];
            case reglas::Paso::Borra:
            case reglas::Paso::Reemplaza:
                sqlite3_bind_int64(m_productoDelete, 1, pendingRow);
                done(m_productoDelete);
                if (rule.paso == reglas::Paso::Borra)
                    return;
                [[fallthrough]];
            case reglas::Paso::Agrega: {
                const char movement[2] = {rule.movimiento, 0};
                const std::string& time = now();
                sqlite3_stmt* insert = m_productoInsert;
                sqlite3_bind_text(insert, 1, static_cast<const char*>(key), keySize,
                                  SQLITE_TRANSIENT);
                sqlite3_bind_int(insert, 2, 0);
                sqlite3_bind_text(insert, 3, movement, 1, SQLITE_TRANSIENT);
                if (rule.movimiento == Movimiento::Cambio || rule.movimiento == Movimiento::Precio)
                    sqlite3_bind_int(insert, 4, 1);
                else
                    sqlite3_bind_null(insert, 4);
                sqlite3_bind_int(insert, 5, 1);
                sqlite3_bind_text(insert, 6, time.data(), static_cast<int>(time.size()),
                                  SQLITE_TRANSIENT);
                sqlite3_bind_int(insert, 7, imagen ? 1 : 0);
                done(insert);
                return;
            }
        }
    }

    sqlite3* m_db;
    std::map<std::string, sqlite3_stmt*> m_cache;
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_commit = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
    int m_rows = 0;
    sa::bench::StoredClock m_clock;
    sqlite3_stmt* m_clienteFind = prepare("SELECT MOVIMIENTO FROM BCLIENTES WHERE CVE_CLIENTE = ?");
    sqlite3_stmt* m_clienteDelete = prepare("DELETE FROM BCLIENTES WHERE CVE_CLIENTE = ?");
    sqlite3_stmt* m_clienteInsert =
        prepare("INSERT INTO BCLIENTES (CVE_CLIENTE, MOVIMIENTO, ULTIMAACT) VALUES (?, ?, ?)");
    sqlite3_stmt* m_pedidoFind = prepare("SELECT MOVIMIENTO FROM BPEDIDOS WHERE CVE_PEDIDO = ?");
    sqlite3_stmt* m_pedidoDelete = prepare("DELETE FROM BPEDIDOS WHERE CVE_PEDIDO = ?");
    sqlite3_stmt* m_pedidoInsert =
        prepare("INSERT INTO BPEDIDOS (CVE_PEDIDO, MOVIMIENTO, ULTIMAACT) VALUES (?, ?, ?)");
    sqlite3_stmt* m_productoFind = prepare(
        "SELECT MOVIMIENTO, PRODUCTO, IMAGEN, rowid FROM BPRODUCTOS "
        "WHERE CVE_PRODUCTO = ? AND CVE_CATEGORIA = 0");
    sqlite3_stmt* m_productoDelete = prepare("DELETE FROM BPRODUCTOS WHERE rowid = ?");
    sqlite3_stmt* m_productoInsert = prepare(
        "INSERT INTO BPRODUCTOS (CVE_PRODUCTO, CVE_CATEGORIA, MOVIMIENTO, PRECIO, "
        "PRODUCTO, ULTIMAACT, IMAGEN) VALUES (?, ?, ?, ?, ?, ?, ?)");
};

// Times the rebuild of one store against the baseline; prints what it found and
// returns the best times of ours and of the baseline.
sa::bench::Rounds measure(const Scale& scale) {
    QTemporaryDir temp;
    check(temp.isValid(), "cannot make a temporary folder");
    const fs::path programFolder = fs::path(temp.path().toStdString()) / "bin";
    const fs::path store = programFolder / "Tiendas" / "Tienda1";
    changelog_test::createStoreTables(SA_DATA_DIR, store);
    fillStore(store, scale);
    const fs::path file = store / Database::kFileName;
    const QString carpetaPrograma = QString::fromStdString(programFolder.string()) + u'/';

    auto rebuild = [&](const RebuildBatches& batches) {
        TdtmBitacora module;
        module.setRebuildBatches(batches);
        if (!module.ReconstruyeBitacoras(QString(), QStringLiteral("1"), carpetaPrograma)) {
            std::fprintf(stderr, "rebuild failed: %s\n",
                         module.lastRebuildError().toLocal8Bit().constData());
            std::exit(1);
        }
    };
    const RebuildBatches sameBatches{std::chrono::hours(1), kBatchRows,
                                     std::chrono::milliseconds(0)};
    auto prepare = [&] { emptyLogs(file); };

    // Rounds of both sides in turns (BenchRuns.h). Ours opens and closes the store
    // inside the rebuild; the baseline opens its connection and prepares its
    // statements before the clock starts, and closes it inside the clock.
    // Every run must leave the same log as the first one.
    std::optional<std::pair<long long, unsigned long long>> written;
    const auto sameLog = [&] {
        const auto log = summary(file);
        if (!written)
            written = log;
        check(log == *written, "the baseline did not write the same log");
    };
    sa::bench::Rounds rounds;
    rounds.run(
        scale.rounds,
        [&] {
            prepare();
            const double t = sa::bench::secondsOf([&] { rebuild(sameBatches); });
            sameLog();
            return t;
        },
        [&] {
            prepare();
            auto plain = std::make_unique<Plain>(file);
            const double t = sa::bench::secondsOf([&] {
                plain->run();
                plain.reset();
            });
            sameLog();
            return t;
        });
    const std::pair<long long, unsigned long long> oursLog = *written;
    check(oursLog.first ==
              static_cast<long long>(scale.products) + scale.customers + scale.orders + 5,
          "unexpected number of log rows");

    const double shipped = sa::bench::bestSeconds([&] { rebuild(RebuildBatches{}); }, 1, prepare);
    std::printf("%s: %d products, %d customers, %d orders; %lld log rows; journal %s\n",
                scale.label, scale.products, scale.customers, scale.orders, oursLog.first,
                journalMode(file).c_str());
    std::printf("%s, ours with the shipped batches (100 ms, 30 ms pauses included): %.3f s\n",
                scale.label, shipped);
    rounds.printTiming(scale.label);
    return rounds;
}

}  // namespace

int main() {
    std::vector<sa::bench::Rounds> rounds;
    for (const Scale& scale : kScales)
        rounds.push_back(measure(scale));
    for (std::size_t i = 0; i < rounds.size(); ++i)
        rounds[i].printRatio(kScales[i].label);
    return 0;
}
