// bench_websync: the two halves of a transmission's data work, as WebSync drives them.
//
// An installation is built in a temporary folder with the demo's store linked to its
// simulated web store. The store gets 50,000 products, each with a pending change in
// the change log; the web store gets 1,000 waiting web orders (two lines, a payment and
// a new visitor each). Everything is generated from fixed data before any timing, and
// made again before each run (the log refilled, new orders placed), untimed.
//
// Ours, through WebSync's binding of libWebSync.so (LibreriaTransmision): step 4
// (ArmarPaquete) and step 5 (TransmitirPaquete) for the products; step 3
// (RecibePaquete) for the orders.
// Baselines: the same work plainly, with SQLite on the same files and the web store
// reached through its own interface (WebStore.h), as any client of it must:
//   send     the same login; the same 50,000 pending change-log entries read with their
//            product rows in one select; their rows written in the package form
//            (WebStore::anexaRenglon) through a 1 MiB buffer into a package file
//            (temporary file, synced, renamed) and recorded in PAQENVIO; the file
//            published to the web store; the entries sent deleted from the log (while
//            they hold the time packaged) in one transaction; the package marked sent
//   receive  the same login; the same packages taken from the web store and
//            confirmed one by one; each package's rows written in one transaction
//            with prepared statements (orders, lines and payments inserted unless the
//            order is there already, visitors inserted or updated), their values
//            converted by the columns' types
// The store connections are set up as the table database sets up its own (the file's
// journal, synchronous FULL, no per-call mutex) and opened, with the statements
// prepared, before the clock starts; ours opens and closes the store inside its
// library calls, so the baselines' connections are closed inside the clock. Before
// each run the store is a fresh copy of the same store (not timed), and everything
// is synced, so neither side pays for the other's writes. Five rounds, the sides in
// turns (BenchRuns.h).
// The web store takes a published package into its catalogue when the catalogue is next
// read, not when it is sent; that take-in is timed apart after each send, printed for
// the record and left out of the ratio.
//
// Output ends with:
//     ratio send: X.XX (min X.XX, max X.XX)
//     ratio receive: X.XX (min X.XX, max X.XX)
#include "benchcommon/BenchRuns.h"
#include "benchcommon/BenchScale.h"
#include "benchcommon/PlainStore.h"
#include "changelog/MBitacora.h"
#include "dbcreate/BaseDatos.h"
#include "mkinstall/DemoStep.h"
#include "mkinstall/Installation.h"
#include "tabledb/Sqlite.h"
#include "tabledb/TableDb.h"
#include "transmisor/LibreriaTransmision.h"
#include "webstore/WebStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace sa::tabledb;
using sa::webstore::Bloque;

namespace {

// The short mode (BenchScale.h): 500 products, 20 orders.
const int kProducts = sa::bench::sized(50000, 500);
const int kOrders = sa::bench::sized(1000, 20);
constexpr int kRounds = 5;
constexpr std::size_t kBuffer = 1 << 20;

void check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "bench_websync: %s\n", what.c_str());
        std::exit(1);
    }
}

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

QString productKey(int i) {
    return QStringLiteral("B%1").arg(i, 6, 10, QLatin1Char('0'));
}

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
        std::exit(1);
    }
}

// A plain connection to a store folder's database, set up as the table database sets
// up its own.
sqlite3* openPlain(const fs::path& folder) {
    sqlite3* db = nullptr;
    check(sqlite3_open_v2((folder / Database::kFileName).c_str(), &db,
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK,
          "cannot open " + folder.string());
    sqlite3_busy_timeout(db, 1500);
    sa::tabledb::detail::registerCollations(db);
    exec(db, "PRAGMA synchronous=FULL; PRAGMA foreign_keys=OFF; PRAGMA temp_store=MEMORY");
    return db;
}

sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) ==
              SQLITE_OK,
          sql + ": " + sqlite3_errmsg(db));
    return s;
}

void step(sqlite3* db, sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    check(rc == SQLITE_DONE || rc == SQLITE_ROW, sqlite3_errmsg(db));
    sqlite3_reset(s);
}

void bindText(sqlite3_stmt* s, int i, const QString& v) {
    const QByteArray b = v.toUtf8();
    sqlite3_bind_text(s, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt* s, int i) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(s, i)) : QString();
}

// The rows of a table as text, without one column, sorted: what two stores that got
// the same rows under other keys have alike.
std::vector<std::string> rowsWithout(const fs::path& folder, const char* table,
                                     const char* without) {
    std::vector<std::string> rows =
        sa::bench::rowsOf(folder, (std::string("SELECT * FROM ") + table).c_str(), without);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A value of a package as its column keeps it, by the column's declared type (the
// table database's declarations, tabledb/Definitions.cpp); an empty text is NULL.
void bindValue(sqlite3_stmt* s, int i, const std::string& declared, const QString& v) {
    if (v.isEmpty()) {
        sqlite3_bind_null(s, i);
    } else if (declared == "BOOLEAN") {
        sqlite3_bind_int(s, i, v == u"1" || v.compare(u"true", Qt::CaseInsensitive) == 0);
    } else if (declared == "CURRENCY" || declared.starts_with("BCD")) {
        const std::optional<Currency> c = Currency::parse(v);
        check(c.has_value(), "not an amount: " + v.toStdString());
        sqlite3_bind_int64(s, i, c->units());
    } else if (declared == "FLOAT") {
        sqlite3_bind_double(s, i, v.toDouble());
    } else if (declared == "INT" || declared == "SMALLINT" || declared == "BIGINT" ||
               declared == "INTEGER" || declared == "WORD INTEGER") {
        sqlite3_bind_int64(s, i, v.toLongLong());
    } else if (declared == "DATE") {
        bindText(s, i, v.left(10));
    } else if (const auto open = declared.find('('); open != std::string::npos) {
        // A text of a size: cut to it, without blanks on the right.
        QString t = v.left(std::atoi(declared.c_str() + open + 1));
        while (t.endsWith(u' '))
            t.chop(1);
        bindText(s, i, t);
    } else {
        bindText(s, i, v);
    }
}

struct Bench {
    QTemporaryDir temp;
    fs::path inst;
    fs::path bin;
    fs::path tienda;
    fs::path web;
    fs::path plantilla;
    fs::path baselineStore;
    sa::websync::LibreriaTransmision libreria;

    Bench() {
        check(temp.isValid(), "no temporary folder");
        inst = fs::path(temp.path().toStdString()) / "inst";
        sa::install::Options o{inst, sa::install::programDir(), sa::install::defaultDataDir(),
                               false};
        sa::install::buildInstallation(o);
        sa::install::Report r;
        sa::install::writeDemoStore(o, r);
        bin = inst / "bin";
        tienda = bin / "Tiendas" / "Tienda1";
        web = inst / "web";
        plantilla = inst / "plantilla";
        baselineStore = inst / "baseline";
        libreria.Carga(q(bin));
        addProducts();
        // The demo's three orders are received once, so every round receives its own.
        receiveOurs();
        // What the demo left pending in its change logs goes: each run sends the
        // benchmark's products and nothing else, the same rows on both sides.
        clearChangeLogs(tienda);
        copyTree(tienda, plantilla);
    }

    static void copyTree(const fs::path& from, const fs::path& to) {
        fs::remove_all(to);
        fs::copy(from, to, fs::copy_options::recursive);
    }

    // Each run starts from the same store: ours in the installation's, the baseline
    // in a copy beside it.
    void freshOurs() { copyTree(plantilla, tienda); }
    void freshBaseline() { copyTree(plantilla, baselineStore); }

    void addProducts() {
        Session s(QStringLiteral("bench"));
        Database db(s, q(tienda));
        Transaction t(db);
        Table productos(db, QStringLiteral("PRODUCTOS"));
        productos.open();
        for (int i = 0; i < kProducts; ++i) {
            productos.append();
            productos.setValue(QStringLiteral("CVE_PRODUCTO"), productKey(i));
            productos.setValue(QStringLiteral("DESCRIP_CORT"),
                               QStringLiteral("Producto de prueba %1").arg(i));
            productos.field(QStringLiteral("PRECIO")).setCurrency(Currency::fromUnits(10000 + i));
            productos.post();
        }
        t.commit();
    }

    // Empties every change log: the table "B" + NAME beside each table NAME.
    static void clearChangeLogs(const fs::path& store) {
        sqlite3* db = openPlain(store);
        sqlite3_stmt* logs = prepare(db,
                                     "SELECT l.name FROM sqlite_master l JOIN sqlite_master t "
                                     "ON l.name = 'B' || t.name WHERE l.type = 'table' AND "
                                     "t.type = 'table'");
        std::vector<std::string> names;
        while (sqlite3_step(logs) == SQLITE_ROW)
            names.push_back(reinterpret_cast<const char*>(sqlite3_column_text(logs, 0)));
        sqlite3_finalize(logs);
        check(!names.empty(), "the store has no change logs");
        for (const std::string& name : names)
            exec(db, ("DELETE FROM \"" + name + "\"").c_str());
        sqlite3_close(db);
    }

    // Every product changed: one pending entry each.
    static void logProducts(const fs::path& store) {
        Session s(QStringLiteral("bench"));
        Database db(s, q(store));
        sa::changelog::TdtmBitacora log(db);
        log.AbreBitacoras();
        Transaction t(db);
        for (int i = 0; i < kProducts; ++i)
            log.RegistraProducto(productKey(i), '*', false);
        t.commit();
    }

    static sa::webstore::PedidoWeb order(int round, int i) {
        const QString visitor = QStringLiteral("BV%1-%2").arg(round).arg(i);
        sa::webstore::PedidoWeb p;
        Bloque v;
        v.set(QStringLiteral("CVE_VISITANTE"), visitor);
        v.set(QStringLiteral("NOMBRE"), QStringLiteral("Visitante %1").arg(i));
        v.set(QStringLiteral("EMAIL"), QStringLiteral("v%1@example.com").arg(i));
        p.visitante = v;
        p.encabezado.set(QStringLiteral("CVE_VISITANTE"), visitor);
        p.encabezado.set(QStringLiteral("FECHA_ELAB"), QStringLiteral("2026-12-01"));
        p.encabezado.set(QStringLiteral("SUBTOTAL"), QStringLiteral("250.00"));
        p.encabezado.set(QStringLiteral("TOTAL"), QStringLiteral("290.00"));
        for (int l = 0; l < 2; ++l) {
            Bloque linea;
            linea.set(QStringLiteral("CVE_PRODUCTO"), productKey((i * 2 + l) % kProducts));
            linea.set(QStringLiteral("CANTIDAD"), QStringLiteral("1"));
            linea.set(QStringLiteral("COSTO"), QStringLiteral("125.00"));
            p.partidas << linea;
        }
        Bloque pago;
        pago.set(QStringLiteral("CVE_TPAGO"), QStringLiteral("1"));
        pago.set(QStringLiteral("MONTO"), QStringLiteral("290.00"));
        pago.set(QStringLiteral("FECHA"), QStringLiteral("2026-12-01"));
        p.pagos << pago;
        return p;
    }

    void placeOrders(int round) {
        sa::webstore::WebStore store(q(web));
        for (int i = 0; i < kOrders; ++i)
            store.colocaPedido(QStringLiteral("demo"), order(round, i));
    }

    QString base() const { return q(bin) + u'/'; }

    // The best times of ours' two steps and of the web store's take-in, for the record.
    double bestPackage = 1e300;
    double bestPublish = 1e300;
    double bestTakeIn = 1e300;

    // The web store takes the packages just sent into its catalogue, as its next reader
    // would.
    void takeIn() {
        const auto inicio = std::chrono::steady_clock::now();
        sa::webstore::WebStore store(q(web));
        check(store.renglonesCatalogo(QStringLiteral("demo")) >= kProducts,
              "the catalogue lacks the products sent");
        bestTakeIn = std::min(
            bestTakeIn,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
    }

    double sendOurs() {
        const auto inicio = std::chrono::steady_clock::now();
        QString bloque = QStringLiteral("Netdir=%1\r\n").arg(q(bin / "Tiendas"));
        check(libreria.ArmarPaquete(q(tienda), base(), bloque) != WS_FALLA && bloque.isEmpty(),
              "packaging failed: " + bloque.toStdString());
        const auto armado = std::chrono::steady_clock::now();
        bloque = QStringLiteral("NetDir=%1\r\ndir_local=%2\r\n").arg(q(bin / "Tiendas"), q(tienda));
        const int sent =
            libreria.TransmitirPaquete(QStringLiteral("demo"), QStringLiteral("demo1234"), q(web),
                                       QStringLiteral("11001"), base(), bloque);
        check(Bloque::parse(bloque).value(QStringLiteral("error")).isEmpty(),
              "sending failed: " + bloque.toStdString());
        check(sent == kProducts,
              "ours sent " + std::to_string(sent) + " rows, not " + std::to_string(kProducts));
        const auto fin = std::chrono::steady_clock::now();
        bestPackage = std::min(bestPackage, std::chrono::duration<double>(armado - inicio).count());
        bestPublish = std::min(bestPublish, std::chrono::duration<double>(fin - armado).count());
        return std::chrono::duration<double>(fin - inicio).count();
    }

    void receiveOurs() {
        QString bloque = QStringLiteral("Netdir=%1\r\n").arg(q(bin / "Tiendas"));
        check(
            libreria.RecibePaquete(QStringLiteral("demo"), QStringLiteral("demo1234"), q(web),
                                   QStringLiteral("11001"), q(tienda), base(), bloque) != WS_FALLA,
            "reception failed: " + bloque.toStdString());
        check(bloque == u"conpaquete", "nothing received: " + bloque.toStdString());
    }

    // The login every exchange with the web store starts with.
    static void login(sa::webstore::WebStore& store) {
        check(store.existeAfiliado(QStringLiteral("demo")) &&
                  store.contrasenaCorrecta(QStringLiteral("demo"), QStringLiteral("demo1234")),
              "the web store refused the login");
    }

    // The baseline of the send, on the baseline's store; its seconds.
    double sendBaseline() {
        sqlite3* db = openPlain(baselineStore);
        sqlite3* envio = openPlain(baselineStore / "Envio");
        sa::webstore::WebStore store(q(web));
        // The product columns a package carries: all of them (none is binary).
        std::vector<std::string> columns;
        {
            sqlite3_stmt* info = prepare(db, "PRAGMA table_info(PRODUCTOS)");
            while (sqlite3_step(info) == SQLITE_ROW)
                columns.push_back(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
            sqlite3_finalize(info);
        }
        std::string sql =
            "SELECT b.CVE_PRODUCTO, b.CVE_CATEGORIA, b.MOVIMIENTO, b.ULTIMAACT, b.PRECIO";
        for (const std::string& c : columns)
            sql += ", p." + c;
        sql += " FROM BPRODUCTOS b LEFT JOIN PRODUCTOS p ON p.CVE_PRODUCTO = b.CVE_PRODUCTO";
        sqlite3_stmt* select = prepare(db, sql);
        sqlite3_stmt* clear = prepare(db,
                                      "DELETE FROM BPRODUCTOS WHERE CVE_PRODUCTO = ? AND "
                                      "CVE_CATEGORIA = ? AND ULTIMAACT IS ?");
        sqlite3_stmt* begin = prepare(db, "BEGIN IMMEDIATE");
        sqlite3_stmt* commit = prepare(db, "COMMIT");
        sqlite3_stmt* record = prepare(envio,
                                       "INSERT INTO PAQENVIO (NUM_PAQUETE, FECHA, TIPO, ESTADO, "
                                       "REGISTROS) VALUES ((SELECT IFNULL(MAX(NUM_PAQUETE), 0) + "
                                       "1 FROM PAQENVIO), ?, 'C', 'A', ?)");
        sqlite3_stmt* sent = prepare(envio,
                                     "UPDATE PAQENVIO SET ESTADO = 'E', ARCHIVO = ? WHERE "
                                     "NUM_PAQUETE = (SELECT MAX(NUM_PAQUETE) FROM PAQENVIO)");
        const fs::path file = baselineStore / "Envio" / "paquete-armado.txt";
        const fs::path tmp = baselineStore / "Envio" / "paquete-armado.txt.tmp";
        const double took = sa::bench::secondsOf([&] {
            login(store);
            struct Mark {
                std::string key;
                int category;
                std::string time;
            };
            std::vector<Mark> marks;
            const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            check(fd >= 0, "cannot write the package file");
            // The rows go through a buffer of 1 MiB; the text published is kept whole.
            QByteArray text;
            std::size_t written = 0;
            const auto flush = [&](bool all) {
                const std::size_t upTo = static_cast<std::size_t>(text.size());
                if (!all && upTo - written < kBuffer)
                    return;
                check(::write(fd, text.constData() + written, upTo - written) ==
                          static_cast<ssize_t>(upTo - written),
                      "short write");
                written = upTo;
            };
            QString row;
            QString fields;
            while (sqlite3_step(select) == SQLITE_ROW) {
                marks.push_back({reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                                 sqlite3_column_int(select, 1),
                                 reinterpret_cast<const char*>(sqlite3_column_text(select, 3))});
                fields.clear();
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    const QString v = columnText(select, static_cast<int>(c) + 5);
                    if (!v.isEmpty())
                        Bloque::appendEncoded(fields, QString::fromStdString(columns[c]), v);
                }
                row.clear();
                sa::webstore::WebStore::anexaRenglon(row, u"PRODUCTOS", columnText(select, 0),
                                                     columnText(select, 2), fields);
                text += row.toUtf8();
                flush(false);
            }
            sqlite3_reset(select);
            flush(true);
            // The marks follow the rows in the file.
            std::string tail = "#marcas\r\n";
            for (const Mark& m : marks)
                tail += "#bitacora=BPRODUCTOS\r\n#k1=" + m.key +
                        "\r\n#k2=" + std::to_string(m.category) + "\r\n#ultimaact=" + m.time +
                        "\r\n\r\n";
            check(::write(fd, tail.data(), tail.size()) == static_cast<ssize_t>(tail.size()),
                  "short write");
            ::fsync(fd);
            ::close(fd);
            fs::rename(tmp, file);
            const std::string now = QDateTime::currentDateTime()
                                        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                        .toStdString();
            sqlite3_bind_text(record, 1, now.data(), static_cast<int>(now.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_int(record, 2, static_cast<int>(marks.size()));
            step(envio, record);
            int published = 0;
            const int number = store.publicaTexto(QStringLiteral("demo"), text, false, &published);
            check(published == kProducts, "the baseline published " + std::to_string(published) +
                                              " rows, not " + std::to_string(kProducts));
            step(db, begin);
            for (const Mark& m : marks) {
                sqlite3_bind_text(clear, 1, m.key.data(), static_cast<int>(m.key.size()),
                                  SQLITE_TRANSIENT);
                sqlite3_bind_int(clear, 2, m.category);
                sqlite3_bind_text(clear, 3, m.time.data(), static_cast<int>(m.time.size()),
                                  SQLITE_TRANSIENT);
                step(db, clear);
            }
            step(db, commit);
            bindText(sent, 1, sa::webstore::WebStore::archivoPaquete(number));
            step(envio, sent);
            fs::remove(file);
            for (sqlite3_stmt* s : {select, clear, begin, commit})
                sqlite3_finalize(s);
            for (sqlite3_stmt* s : {record, sent})
                sqlite3_finalize(s);
            sqlite3_close(db);
            sqlite3_close(envio);
        });
        check(marks(baselineStore) == 0, "the baseline left log entries");
        return took;
    }

    static long long marks(const fs::path& store) {
        sqlite3* db = openPlain(store);
        sqlite3_stmt* s = prepare(db, "SELECT COUNT(*) FROM BPRODUCTOS");
        long long n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_finalize(s);
        sqlite3_close(db);
        return n;
    }

    // The baseline of the reception, on the baseline's store; its seconds.
    double receiveBaseline() {
        sqlite3* db = openPlain(baselineStore);
        sa::webstore::WebStore store(q(web));
        // Per table: its columns' declared types, its key, and its statement.
        struct Target {
            std::vector<std::pair<std::string, std::string>> columns;  // name, type
            std::string key;
            sqlite3_stmt* write = nullptr;
        };
        std::map<QString, Target> targets;
        for (const char* table : {"PEDIDOS", "PARTIDAS", "PAGOS", "VISITANTES"}) {
            Target& t = targets[QString::fromLatin1(table)];
            sqlite3_stmt* info = prepare(db, std::string("PRAGMA table_info(") + table + ")");
            std::vector<std::string> keys;
            while (sqlite3_step(info) == SQLITE_ROW) {
                const std::string name =
                    reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
                const std::string type =
                    reinterpret_cast<const char*>(sqlite3_column_text(info, 2));
                t.columns.push_back({name, type});
                if (sqlite3_column_int(info, 5) > 0)
                    keys.push_back(name);
            }
            sqlite3_finalize(info);
            std::string names, marks, update;
            for (const auto& [name, type] : t.columns) {
                names += (names.empty() ? "" : ", ") + name;
                marks += marks.empty() ? "?" : ", ?";
                update += (update.empty() ? "" : ", ") + name + " = excluded." + name;
            }
            const bool visitor = std::string(table) == "VISITANTES";
            t.write = prepare(db, std::string(visitor ? "INSERT" : "INSERT OR IGNORE") + " INTO " +
                                      table + " (" + names + ") VALUES (" + marks + ")" +
                                      (visitor ? " ON CONFLICT DO UPDATE SET " + update : ""));
        }
        sqlite3_stmt* begin = prepare(db, "BEGIN IMMEDIATE");
        sqlite3_stmt* commit = prepare(db, "COMMIT");
        int orders = 0;
        const double took = sa::bench::secondsOf([&] {
            login(store);
            std::optional<sa::webstore::PaqueteEntrante> p =
                store.paqueteEntrante(QStringLiteral("demo"));
            while (p) {
                step(db, begin);
                QSet<QString> present;
                for (const sa::webstore::Renglon& r : p->renglones) {
                    const QString table = r.tabla.toUpper();
                    const auto t = targets.find(table);
                    if (t == targets.end())
                        continue;
                    const QString order = r.datos.value(QStringLiteral("CVE_PEDIDO"));
                    if ((table == u"PARTIDAS" || table == u"PAGOS") && present.contains(order))
                        continue;
                    sqlite3_stmt* s = t->second.write;
                    int i = 1;
                    for (const auto& [name, type] : t->second.columns) {
                        const QString column = QString::fromStdString(name);
                        if (table == u"PEDIDOS" && name == "CVE_ESTATUS")
                            sqlite3_bind_int(s, i, 1);  // a web order arrives pending
                        else
                            bindValue(s, i, type, r.datos.value(column));
                        ++i;
                    }
                    step(db, s);
                    if (table == u"PEDIDOS") {
                        if (sqlite3_changes(db) == 0)
                            present.insert(order);
                        else
                            ++orders;
                    }
                }
                step(db, commit);
                p = store.confirmaYSigue(QStringLiteral("demo"), p->numero);
            }
            for (auto& [name, t] : targets)
                sqlite3_finalize(t.write);
            sqlite3_finalize(begin);
            sqlite3_finalize(commit);
            sqlite3_close(db);
        });
        check(orders == kOrders, "the baseline received another number of orders");
        return took;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Bench b;
    // Each run starts with the file system settled: the writes, and the freeing of the
    // blocks of deleted or replaced files, that one side leaves to the kernel are not
    // paid within the other side's time (the disk is mounted with discard here).
    sa::bench::Rounds send, receive;
    send.run(
        kRounds,
        [&] {
            b.freshOurs();
            Bench::logProducts(b.tienda);
            ::sync();
            const double t = b.sendOurs();
            b.takeIn();
            return t;
        },
        [&] {
            b.freshBaseline();
            Bench::logProducts(b.baselineStore);
            ::sync();
            const double t = b.sendBaseline();
            b.takeIn();
            return t;
        });
    int placed = 0;
    receive.run(
        kRounds,
        [&] {
            b.freshOurs();
            b.placeOrders(placed++);
            ::sync();
            return sa::bench::secondsOf([&] { b.receiveOurs(); });
        },
        [&] {
            b.freshBaseline();
            b.placeOrders(placed++);
            ::sync();
            return b.receiveBaseline();
        });
    // The two sides must write the same rows (under the keys the web store gave).
    b.freshOurs();
    b.placeOrders(placed);
    b.receiveOurs();
    b.freshBaseline();
    b.placeOrders(placed);
    b.receiveBaseline();
    for (const char* table : {"PEDIDOS", "PARTIDAS", "PAGOS", "VISITANTES"}) {
        const auto ours = rowsWithout(b.tienda, table, "CVE_PEDIDO");
        const auto baseline = rowsWithout(b.baselineStore, table, "CVE_PEDIDO");
        for (std::size_t i = 0; i < ours.size() && i < baseline.size(); ++i)
            check(ours[i] == baseline[i],
                  std::string("the reception's baseline wrote other rows in ") + table + ": ours " +
                      ours[i] + ", baseline " + baseline[i]);
        check(ours.size() == baseline.size(),
              std::string("the reception's baseline wrote another number of rows in ") + table);
    }

    std::printf("send, ours by step (best): packaging %.3f s, sending %.3f s\n", b.bestPackage,
                b.bestPublish);
    std::printf("send, the web store's take-in into its catalogue (not in the ratio): %.3f s\n",
                b.bestTakeIn);
    send.printTiming("send (" + std::to_string(kProducts) + " products)");
    receive.printTiming("receive (" + std::to_string(kOrders) + " orders)");
    send.printGoal("send", 3);
    receive.printGoal("receive", 3);
    send.printRatio("send");
    receive.printRatio("receive");
    return 0;
}
