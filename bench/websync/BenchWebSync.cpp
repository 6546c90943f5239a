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
// Baselines, with plain SQLite on the same kind of files:
//   send     the same 50,000 product rows read and written as name=value lines into
//            one package file (through a 1 MiB buffer into a temporary file, synced
//            and renamed)
//   receive  the same 1,000 orders with their lines, payments and visitors inserted
//            with prepared statements into a store of the same dictionary, committing
//            every 25 orders as the reception commits each package, on a connection
//            with the store file's journal mode and synchronous FULL
// Each side is timed several times, in turns, and its best run counts; each run starts
// after a sync, so neither side pays for the other's writes.
// The web store takes a published package into its catalogue when the catalogue is next
// read, not when it is sent; that take-in is timed apart after each send, printed for
// the record and left out of the ratio (the baseline has no catalogue either).
//
// Output ends with:
//     ratio send: X.XX
//     ratio receive: X.XX
#include "benchcommon/BenchRatio.h"
#include "changelog/MBitacora.h"
#include "dbcreate/BaseDatos.h"
#include "mkinstall/DemoStep.h"
#include "mkinstall/Installation.h"
#include "tabledb/Sqlite.h"
#include "tabledb/TableDb.h"
#include "transmisor/LibreriaTransmision.h"
#include "webstore/WebStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace sa::tabledb;
using sa::webstore::Bloque;

namespace {

constexpr int kProducts = 50000;
constexpr int kOrders = 1000;
constexpr int kRounds = 5;
constexpr int kOrdersPerCommit = 25;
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

struct Bench {
    QTemporaryDir temp;
    fs::path inst;
    fs::path bin;
    fs::path tienda;
    fs::path web;
    fs::path baselineStore;
    sa::websync::LibreriaTransmision libreria;
    int placedRounds = 0;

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
        baselineStore = inst / "baseline";
        fs::create_directories(baselineStore);
        sa::dbcreate::createDatabaseOf(q(bin / "Tiendas"), QStringLiteral("Ventas15Tiendas"),
                                       q(baselineStore));
        libreria.Carga(q(bin));
        addProducts();
        // The demo's three orders are received once, so every round receives its own.
        receiveOurs();
    }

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

    // Every product changed: one pending entry each.
    void logProducts() {
        Session s(QStringLiteral("bench"));
        Database db(s, q(tienda));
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

    void placeOrders() {
        sa::webstore::WebStore store(q(web));
        const int round = placedRounds++;
        for (int i = 0; i < kOrders; ++i)
            store.colocaPedido(QStringLiteral("demo"), order(round, i));
    }

    QString base() const { return q(bin) + u'/'; }

    // The best times of ours' two steps and of the web store's take-in, for the record.
    double bestPackage = 1e300;
    double bestPublish = 1e300;
    double bestTakeIn = 1e300;

    // The web store takes the package just sent into its catalogue, as its next reader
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

    void sendOurs() {
        const auto inicio = std::chrono::steady_clock::now();
        QString bloque = QStringLiteral("Netdir=%1\r\n").arg(q(bin / "Tiendas"));
        check(libreria.ArmarPaquete(q(tienda), base(), bloque) != WS_FALLA && bloque.isEmpty(),
              "packaging failed: " + bloque.toStdString());
        const auto armado = std::chrono::steady_clock::now();
        bloque = QStringLiteral("NetDir=%1\r\ndir_local=%2\r\n").arg(q(bin / "Tiendas"), q(tienda));
        const int sent =
            libreria.TransmitirPaquete(QStringLiteral("demo"), QStringLiteral("demo1234"), q(web),
                                       QStringLiteral("11001"), base(), bloque);
        check(sent >= kProducts && Bloque::parse(bloque).value(QStringLiteral("error")).isEmpty(),
              "sending failed: " + bloque.toStdString());
        const auto fin = std::chrono::steady_clock::now();
        bestPackage = std::min(bestPackage, std::chrono::duration<double>(armado - inicio).count());
        bestPublish = std::min(bestPublish, std::chrono::duration<double>(fin - armado).count());
    }

    void receiveOurs() {
        QString bloque = QStringLiteral("Netdir=%1\r\n").arg(q(bin / "Tiendas"));
        check(
            libreria.RecibePaquete(QStringLiteral("demo"), QStringLiteral("demo1234"), q(web),
                                   QStringLiteral("11001"), q(tienda), base(), bloque) != WS_FALLA,
            "reception failed: " + bloque.toStdString());
        check(bloque == u"conpaquete", "nothing received: " + bloque.toStdString());
    }

    // The baseline of the send: the same rows, as lines, into one package file.
    void sendBaseline() {
        sqlite3* db = nullptr;
        check(sqlite3_open_v2((tienda / Database::kFileName).c_str(), &db, SQLITE_OPEN_READONLY,
                              nullptr) == SQLITE_OK,
              "cannot open the store");
        sqlite3_stmt* stmt = nullptr;
        check(
            sqlite3_prepare_v2(
                db,
                "SELECT * FROM PRODUCTOS WHERE CVE_PRODUCTO GLOB 'B[0-9][0-9][0-9][0-9][0-9][0-9]'",
                -1, &stmt, nullptr) == SQLITE_OK,
            sqlite3_errmsg(db));
        const fs::path file = inst / "paquete-base.txt";
        const fs::path tmp = inst / "paquete-base.txt.tmp";
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        check(fd >= 0, "cannot write the package file");
        // Written through a buffer of 1 MiB, as a plain copy would: the time does not
        // hang on how cheaply the process gets the memory for the whole text.
        std::string out;
        out.reserve(kBuffer + 64 * 1024);
        const auto vacia = [&] {
            check(::write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size()),
                  "short write");
            out.clear();
        };
        int rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            out += "#tabla=PRODUCTOS\r\n";
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const unsigned char* v = sqlite3_column_text(stmt, c);
                out += sqlite3_column_name(stmt, c);
                out += '=';
                if (v)
                    out += reinterpret_cast<const char*>(v);
                out += "\r\n";
            }
            if (out.size() >= kBuffer)
                vacia();
            ++rows;
        }
        vacia();
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        check(rows == kProducts, "the baseline read another number of rows");
        ::fsync(fd);
        ::close(fd);
        fs::rename(tmp, file);
    }

    // The baseline of the reception: the same orders inserted with plain statements.
    void receiveBaseline(int round) {
        sqlite3* db = nullptr;
        check(sqlite3_open((baselineStore / Database::kFileName).c_str(), &db) == SQLITE_OK,
              "cannot open the baseline store");
        // The store's indexes use the table database's case-insensitive collation.
        sa::tabledb::detail::registerCollations(db);
        exec(db, "PRAGMA synchronous=FULL");
        exec(db,
             "DELETE FROM PEDIDOS; DELETE FROM PARTIDAS; DELETE FROM PAGOS; DELETE FROM "
             "VISITANTES");
        sqlite3_stmt* pedido = nullptr;
        sqlite3_stmt* partida = nullptr;
        sqlite3_stmt* pago = nullptr;
        sqlite3_stmt* visitante = nullptr;
        sqlite3_prepare_v2(
            db,
            "INSERT INTO PEDIDOS (CVE_PEDIDO, CVE_VISITANTE, CVE_ESTATUS, FECHA_ELAB, "
            "SUBTOTAL, TOTAL) VALUES (?, ?, 1, ?, ?, ?)",
            -1, &pedido, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO PARTIDAS (CVE_PEDIDO, CVE_PRODUCTO, CANTIDAD, COSTO) "
                           "VALUES (?, ?, ?, ?)",
                           -1, &partida, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO PAGOS (CVE_PEDIDO, CVE_PAGO, CVE_TPAGO, MONTO, FECHA) "
                           "VALUES (?, 1, ?, ?, ?)",
                           -1, &pago, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO VISITANTES (CVE_VISITANTE, NOMBRE, EMAIL) VALUES (?, ?, ?)",
                           -1, &visitante, nullptr);
        check(pedido && partida && pago && visitante, sqlite3_errmsg(db));
        const auto texto = [](sqlite3_stmt* s, int i, const QString& v) {
            const QByteArray b = v.toUtf8();
            sqlite3_bind_text(s, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        };
        const auto paso = [&](sqlite3_stmt* s) {
            check(sqlite3_step(s) == SQLITE_DONE, sqlite3_errmsg(db));
            sqlite3_reset(s);
        };
        for (int i = 0; i < kOrders; ++i) {
            if (i % kOrdersPerCommit == 0)
                exec(db, "BEGIN IMMEDIATE");
            const sa::webstore::PedidoWeb p = order(round, i);
            const QString clave = QStringLiteral("W%1").arg(i, 8, 10, QLatin1Char('0'));
            texto(pedido, 1, clave);
            texto(pedido, 2, p.encabezado.value(QStringLiteral("CVE_VISITANTE")));
            texto(pedido, 3, p.encabezado.value(QStringLiteral("FECHA_ELAB")));
            sqlite3_bind_int64(pedido, 4, 2500000);
            sqlite3_bind_int64(pedido, 5, 2900000);
            paso(pedido);
            for (const Bloque& l : p.partidas) {
                texto(partida, 1, clave);
                texto(partida, 2, l.value(QStringLiteral("CVE_PRODUCTO")));
                sqlite3_bind_double(partida, 3, 1);
                sqlite3_bind_int64(partida, 4, 1250000);
                paso(partida);
            }
            for (const Bloque& g : p.pagos) {
                texto(pago, 1, clave);
                sqlite3_bind_int(pago, 2, 1);
                sqlite3_bind_int64(pago, 3, 2900000);
                texto(pago, 4, g.value(QStringLiteral("FECHA")));
                paso(pago);
            }
            texto(visitante, 1, p.visitante->value(QStringLiteral("CVE_VISITANTE")));
            texto(visitante, 2, p.visitante->value(QStringLiteral("NOMBRE")));
            texto(visitante, 3, p.visitante->value(QStringLiteral("EMAIL")));
            paso(visitante);
            if (i % kOrdersPerCommit == kOrdersPerCommit - 1 || i == kOrders - 1)
                exec(db, "COMMIT");
        }
        for (sqlite3_stmt* s : {pedido, partida, pago, visitante})
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Bench b;
    // Each run starts with the file system settled: the writes, and the freeing of the
    // blocks of deleted or replaced files, that one side leaves to the kernel are not
    // paid within the other side's time (the disk is mounted with discard here).
    const auto settled = [](const std::function<void()>& prepare) {
        return [prepare] {
            if (prepare)
                prepare();
            ::sync();
        };
    };
    double sendOurs = 1e300, sendBase = 1e300, receiveOurs = 1e300, receiveBase = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        sendOurs = std::min(sendOurs, sa::bench::bestSeconds([&] { b.sendOurs(); }, 1,
                                                             settled([&] { b.logProducts(); })));
        b.takeIn();
        sendBase =
            std::min(sendBase, sa::bench::bestSeconds([&] { b.sendBaseline(); }, 1, settled({})));
        receiveOurs = std::min(
            receiveOurs,
            sa::bench::bestSeconds([&] { b.receiveOurs(); }, 1, settled([&] { b.placeOrders(); })));
        receiveBase = std::min(
            receiveBase, sa::bench::bestSeconds([&] { b.receiveBaseline(round); }, 1, settled({})));
    }
    std::printf("send, ours by step: packaging %.3f s, sending %.3f s\n", b.bestPackage,
                b.bestPublish);
    std::printf("send, the web store's take-in into its catalogue (not in the ratio): %.3f s\n",
                b.bestTakeIn);
    sa::bench::printTiming("send (50,000 products)", sendOurs, sendBase);
    sa::bench::printTiming("receive (1,000 orders)", receiveOurs, receiveBase);
    sa::bench::printRatio("send", sendOurs, sendBase);
    sa::bench::printRatio("receive", receiveOurs, receiveBase);
    return 0;
}
