// bench_erpsync: the return leg of the main road, the ERP's order states flowing back
// into the store.
//
// Set-up (not timed): the build's ERP stack is copied into a fixture ERP program
// folder (tools/erpfixture) and 20,000 one-line orders are written into the company
// through the ERP interface object (operation 6); a store is created from the shipped
// dictionary with one web order per ERP order (state 3, recorded, its CVE_DOC the
// ERP's number). Then 5,000 of the ERP orders are cancelled (state letter 'C'), as a
// user would between two runs.
//
// Ours: the orders set of a run (PedidosVaro, the ERP 3.x status pass and payment
// pass) through the ERP interface object: every order is looked up in the ERP, the
// 5,000 cancelled ones go back to pending without their ERP keys, each write with its
// change-log entry, committed in batches of 1,000 orders. The baseline does the same
// work plainly: it reads the same order columns with one select, looks each order up
// straight in the ERP's files (the sales documents' B-tree index, then the record;
// benchcommon/PlainErpFiles.h), updates the same 5,000 rows with one prepared UPDATE
// each and merges the same change-log entry (look the pending one up, insert or
// update), committing every 1,000 orders as ours does; then it runs the payment
// pass's select. It takes no locks and keeps no cursors.
//
// The products set: 50,000 products in a second fixture company (the fixture's own
// layout, tools/erpfixture addProducts), the store holding the same 50,000 products
// as the previous run left them (a run of the set itself fills it, not timed); then
// 10,000 of the ERP products get new prices and stock in place, as between two runs.
// Ours: the products set of a run (ProductosVaro): every product looked up in the ERP
// by key and compared, the 10,000 changed ones rewritten with their change-log
// entries ('$' and '*'), committed in batches of 1,000. The baseline reads the same
// product columns with one select, looks each product up straight in the ERP's files,
// compares the same fields, updates the same columns of the changed rows with one
// prepared UPDATE each and merges the same two change-log entries, committing every
// 1,000 changed products.
//
// Both sides open the store (and the baseline the ERP's files, and prepares its
// statements) before the clock starts and close it after; store connections are set
// up alike (the file's journal, synchronous FULL, no per-call mutex). Each run starts
// from a fresh copy of the store; five rounds, the sides in turns (BenchRuns.h).
//
// Output ends with
//     ratio orders-status: X.XX (min X.XX, max X.XX)   (ours / baseline)
//     ratio products: X.XX (min X.XX, max X.XX)
#include "benchcommon/BenchRuns.h"
#include "benchcommon/BenchScale.h"
#include "benchcommon/PlainErpFiles.h"
#include "benchcommon/PlainStore.h"
#include "changelog/MBitacora.h"
#include "dbcreate/BaseDatos.h"
#include "erpfixture/ErpFixture.h"
#include "erpfixture/SalesDocuments.h"
#include "interfaz/Interfaz.h"
#include "ipc/SharedRecords.h"
#include "mkinstall/Installation.h"
#include "mkinstall/RegistryStep.h"
#include "sincronizador/InterfazErp.h"
#include "sincronizador/PedidosVaro.h"
#include "sincronizador/ProductosVaro.h"
#include "tabledb/Sqlite.h"
#include "tabledb/TableDb.h"
#include "win/Cp1252.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace sa::tabledb;
using sa::bench::check;
using sa::bench::PlainKeyedLog;
using sa::bench::PlainProductLog;
using sa::bench::PlainStore;
using sa::bench::rowsOf;

// The short mode (BenchScale.h): 400 orders, 500 products.
const int kOrders = sa::bench::sized(20000, 400);
const int kChanged = kOrders / 4;
constexpr int kRounds = 5;
constexpr std::size_t kRecord = 260;

const char* const kStack[] = {"libErpFiles.so", "libErpBase.so",      "libErpProc.so",
                              "libErpEnv.so",   "libErpLibShared.so", "libErpLink.so"};

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

void text(std::string& r, std::size_t at, std::size_t width, const std::string& value,
          bool right = false) {
    std::string field = value.substr(0, width);
    field = right ? std::string(width - field.size(), ' ') + field
                  : field + std::string(width - field.size(), ' ');
    r.replace(at, width, field);
}

template <typename T>
void put(std::string& r, std::size_t at, T value) {
    std::memcpy(r.data() + at, &value, sizeof value);
}

// A one-line order as the store hands it over (the ERP numbers it).
std::string order(int i) {
    std::string image(2 * kRecord, '\0');
    std::string h(kRecord, '\0');
    h[0] = '1';
    h[1] = 'P';
    text(h, 2, 7, "");
    text(h, 9, 5, std::to_string(1 + i % 5), true);
    h[14] = ' ';
    h[15] = 'A';
    text(h, 16, 5, "");
    text(h, 21, 7, std::to_string(i + 1), true);
    const char day[] = {static_cast<char>(1 + i % 28), 5, 124};
    h.replace(28, 3, day, 3);
    h.replace(31, 3, day, 3);
    put(h, 37, 10.0);
    put(h, 53, 1.6);
    text(h, 85, 25, "Tarjeta");
    put<std::int16_t>(h, 122, 1);
    text(h, 124, 44, "");
    text(h, 168, 9, "");
    text(h, 177, 2, "1", true);
    put(h, 179, 1.0);
    image.replace(0, kRecord, h);
    std::string p(kRecord, '\0');
    p[0] = '2';
    p[1] = 'P';
    text(p, 2, 7, "");
    text(p, 9, 16, "A001");
    put(p, 25, 1.0);
    put(p, 33, 1.0);
    put(p, 41, 10.0);
    put(p, 61, 16.0f);
    p[111] = ' ';
    p[112] = 1;
    p[138] = 'I';
    image.replace(kRecord, kRecord, p);
    return image;
}

void copyTree(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
}

struct Bench {
    fs::path root;
    fs::path erp, datos, ini, plantilla, tienda;
    std::unique_ptr<sa::storeadmin::OpenStoreBlock> bloque;
    std::unique_ptr<sa::erpsync::InterfazVaro> erpObj;
    std::unique_ptr<sa::storeadmin::TInterfaz> escritor;
    std::vector<std::string> numeros;

    void setUp() {
        char pattern[] = "/tmp/bench_erpsync_XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("no temporary folder");
        root = pattern;
        erp = root / "erp";
        datos = erp / "datos01";
        ini = root / "STOREADMIN.Ini";
        plantilla = root / "Tiendas" / "Plantilla";
        tienda = root / "Tiendas" / "Tienda1";
        fs::create_directories(erp);
        for (const char* name : kStack)
            fs::copy_file(sa::install::programDir() / name, erp / name);
        sa::erpfixture::Options fixture;
        fixture.programDir = erp;
        fixture.dataDir = datos;
        sa::erpfixture::build(fixture);
        bloque = std::make_unique<sa::storeadmin::OpenStoreBlock>();
        bloque->writeErpLogin("ADMIN", "secreto");

        // The orders, recorded in the ERP through the interface object.
        escritor =
            std::make_unique<sa::storeadmin::TInterfaz>(1, erp.string(), datos.string(), ini);
        if (!escritor->Conectado())
            throw std::runtime_error("the ERP link was not loaded");
        for (int i = 0; i < kOrders; ++i) {
            std::string image = order(i);
            escritor->GrabaDocumento(image.data(), nullptr, nullptr, nullptr, nullptr, false);
        }
        // Their numbers as the ERP keeps them.
        sa::erpfixture::changeSalesHeaders(datos, 1, [&](char* h) {
            if (h[1] == 'P')
                numeros.emplace_back(h + 2, 7);
            return false;
        });
        escritor.reset();

        // The store: one recorded web order per ERP order.
        fs::create_directories(plantilla);
        sa::install::buildRegistryDatabase(sa::install::defaultDataDir(), root / "Tiendas");
        sa::dbcreate::createDatabaseOf(q(root / "Tiendas"), QStringLiteral("Ventas15Tiendas"),
                                       q(plantilla));
        {
            Session s(QStringLiteral("plantilla"));
            Database db(s, q(plantilla));
            Transaction t(db);
            Table pedidos(db, QStringLiteral("PEDIDOS"));
            pedidos.open();
            int n = 0;
            for (const std::string& numero : numeros) {
                pedidos.append();
                pedidos.setValue(QStringLiteral("CVE_PEDIDO"), QStringLiteral("W%1").arg(++n));
                pedidos.setValue(QStringLiteral("CVE_DOC"), QString::fromLatin1(numero.c_str()));
                pedidos.setValue(QStringLiteral("CVE_ESTATUS"), 3);
                pedidos.setValue(QStringLiteral("TOTAL"), 11.6);
                pedidos.setValue(QStringLiteral("SALDO"), 11.6);
                pedidos.setValue(QStringLiteral("COBRADO"), 3);
                pedidos.setValue(QStringLiteral("CVE_MONEDA"), QStringLiteral("1"));
                pedidos.setValue(QStringLiteral("TCAMBIO"), 1.0);
                pedidos.post();
            }
            t.commit();
        }

        // Between the runs, the ERP cancels every fourth order.
        int vistos = 0;
        sa::erpfixture::changeSalesHeaders(datos, 1, [&](char* h) {
            if (h[1] != 'P' || h[15] != 'A' || vistos >= kChanged * 4)
                return false;
            return ++vistos % 4 == 0 ? (h[15] = 'C', true) : false;
        });
        erpObj = sa::erpsync::creaInterfazErp(ini)(1, q(datos), q(erp));
    }

    void fresh() { copyTree(plantilla, tienda); }

    // The sets' run on a store opened before the clock starts.
    double ours() {
        fresh();
        Session s(QStringLiteral("bench"));
        Database db(s, q(tienda));
        return sa::bench::secondsOf([&] {
            sa::changelog::TdtmBitacora bitacora(db);
            bitacora.AbreBitacoras();
            sa::erpsync::PedidosVaro set(db, bitacora, *erpObj, [] { return false; });
            if (!set.SincronizaPedidos30())
                throw std::runtime_error("ours changed nothing");
            set.SincronizaPagos30();
            bitacora.CierraBitacoras();
        });
    }

    int changed = 0;

    double baseline() {
        fresh();
        PlainStore store(tienda);
        const sa::bench::PlainErpFile ventas(datos / "FACT.D01", kRecord, datos / "FACT1.X01", 8);
        sqlite3_stmt* select = store.prepare(
            "select CVE_PEDIDO, CVE_DOC, CVE_REMISION, CVE_FACTURA, FACT_DEVUELTA, TOTAL from "
            "PEDIDOS where CVE_DOC is not null and (CVE_ESTATUS is null or CVE_ESTATUS <> 6) "
            "order by CVE_DOC");
        sqlite3_stmt* update = store.prepare(
            "update PEDIDOS set CVE_ESTATUS = 1, CVE_DOC = null, CVE_REMISION = null, "
            "CVE_FACTURA = null, FACT_DEVUELTA = 0, SALDO = TOTAL, COBRADO = 3 where "
            "CVE_PEDIDO = ?");
        sqlite3_stmt* pagos = store.prepare(
            "select CVE_PEDIDO, CVE_DOC, CVE_REMISION, CVE_FACTURA, FACT_DEVUELTA, TOTAL, SALDO, "
            "CVE_MONEDA, TCAMBIO from PEDIDOS where CVE_DOC is not null and CVE_ESTATUS in (5, "
            "7, 8, 10, 11, 12) order by CVE_DOC");
        PlainKeyedLog log(store, "BPEDIDOS", "CVE_PEDIDO");
        changed = 0;
        return sa::bench::secondsOf([&] {
            struct Order {
                std::string key, doc;
            };
            std::vector<Order> orders;
            while (sqlite3_step(select) == SQLITE_ROW)
                orders.push_back({PlainStore::column(select, 0), PlainStore::column(select, 1)});
            sqlite3_reset(select);
            int inBatch = 0;
            for (const Order& o : orders) {
                store.begin();
                std::string key = "P" + o.doc.substr(0, 7);
                key.resize(8, ' ');
                const auto header = ventas.find(key);
                if (header && (*header)[15] == 'C') {
                    PlainStore::text(update, 1, o.key);
                    store.step(update, "update");
                    log.merge(o.key, '*');
                    ++changed;
                }
                if (++inBatch >= 1000) {
                    store.commit();
                    inBatch = 0;
                }
            }
            store.commit();
            while (sqlite3_step(pagos) == SQLITE_ROW) {
            }
            sqlite3_reset(pagos);
        });
    }

    void tearDown() {
        erpObj.reset();
        fs::remove_all(root);
    }
};

const int kProducts = sa::bench::sized(50000, 500);
const int kChangedProducts = kProducts / 5;
constexpr std::size_t kProductRecord = 361;

// The products set over a company of kProducts products.
struct ProductsBench {
    fs::path root;
    fs::path erp, datos, ini, plantilla, tienda;
    std::unique_ptr<sa::storeadmin::OpenStoreBlock> bloque;
    std::unique_ptr<sa::erpsync::InterfazVaro> erpObj;

    static std::string key(int i) {
        char text[16];
        std::snprintf(text, sizeof text, "P%06d", i);
        return text;
    }

    void setUp() {
        char pattern[] = "/tmp/bench_erpsync_products_XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("no temporary folder");
        root = pattern;
        erp = root / "erp";
        datos = erp / "datos01";
        ini = root / "STOREADMIN.Ini";
        plantilla = root / "Tiendas" / "Plantilla";
        tienda = root / "Tiendas" / "Tienda1";
        fs::create_directories(erp);
        for (const char* name : kStack)
            fs::copy_file(sa::install::programDir() / name, erp / name);
        sa::erpfixture::Options fixture;
        fixture.programDir = erp;
        fixture.dataDir = datos;
        sa::erpfixture::build(fixture);
        std::vector<sa::erpfixture::Product> products;
        products.reserve(kProducts);
        for (int i = 0; i < kProducts; ++i)
            products.push_back({key(i), "Producto de prueba " + std::to_string(i),
                                i % 2 ? "LIN01" : "LIN02", 10.0 + i % 500, double(i % 100)});
        sa::erpfixture::addProducts(fixture, products);
        bloque = std::make_unique<sa::storeadmin::OpenStoreBlock>();
        bloque->writeErpLogin("ADMIN", "secreto");

        // The store with the same products, brought in step by one run of the set.
        fs::create_directories(plantilla);
        sa::install::buildRegistryDatabase(sa::install::defaultDataDir(), root / "Tiendas");
        sa::dbcreate::createDatabaseOf(q(root / "Tiendas"), QStringLiteral("Ventas15Tiendas"),
                                       q(plantilla));
        {
            Session s(QStringLiteral("plantilla"));
            Database db(s, q(plantilla));
            Transaction t(db);
            Table productos(db, QStringLiteral("PRODUCTOS"));
            productos.open();
            for (int i = 0; i < kProducts; ++i) {
                productos.append();
                productos.setValue(QStringLiteral("CVE_PRODUCTO"), QString::fromStdString(key(i)));
                productos.post();
            }
            t.commit();
        }
        erpObj = sa::erpsync::creaInterfazErp(ini)(1, q(datos), q(erp));
        run(plantilla);
        erpObj.reset();
        {
            Session s(QStringLiteral("plantilla"));
            Database db(s, q(plantilla));
            Query(db, QStringLiteral("delete from BPRODUCTOS")).exec();
        }

        // Between the runs, every fifth product gets a new price and stock.
        int seen = 0;
        const int changed =
            sa::erpfixture::changeRecords(datos, 1, "INVE", kProductRecord, [&](char* r) {
                if (std::memcmp(r, "P", 1) != 0 || seen++ % 5 != 0)
                    return false;
                double price = 0, stock = 0;
                std::memcpy(&price, r + 117, 8);
                std::memcpy(&stock, r + 179, 8);
                price += 1.25;
                stock += 3;
                std::memcpy(r + 117, &price, 8);
                std::memcpy(r + 179, &stock, 8);
                return true;
            });
        if (changed != kChangedProducts)
            throw std::runtime_error("changed " + std::to_string(changed) + " ERP products");
        erpObj = sa::erpsync::creaInterfazErp(ini)(1, q(datos), q(erp));
    }

    void fresh() { copyTree(plantilla, tienda); }

    // The set's run on a store opened before the clock starts; its seconds.
    double run(const fs::path& store) {
        Session s(QStringLiteral("bench"));
        Database db(s, q(store));
        return sa::bench::secondsOf([&] {
            sa::changelog::TdtmBitacora bitacora(db);
            bitacora.AbreBitacoras();
            sa::erpsync::ProductosVaro set(db, bitacora, *erpObj, q(store), 0,
                                           [] { return false; });
            if (!set.SincronizaInventario())
                throw std::runtime_error("the products set changed nothing");
            bitacora.CierraBitacoras();
        });
    }

    double ours() {
        fresh();
        return run(tienda);
    }

    int changed = 0;

    double baseline() {
        fresh();
        PlainStore store(tienda);
        const sa::bench::PlainErpFile inve(datos / "INVE.D01", kProductRecord, datos / "INVE1.X01",
                                           16);
        sqlite3_stmt* autoPrecio = store.prepare("select AUTOPRECIO from CONFIGURACION");
        sqlite3_stmt* select = store.prepare(
            "select CVE_PRODUCTO, DESCRIP_CORT, CVE_LINEA, NUM_MONED, TIPOPROD, PRECIO, "
            "PRECIO_MINIMO, EXISTENCIA, PESO_KG, VOLUMEN, PRECIO_VENTAS, CVEESQIMP, PRECIO2, "
            "PRECIO3, PRECIO4 from PRODUCTOS order by CVE_PRODUCTO");
        sqlite3_stmt* update = store.prepare(
            "update PRODUCTOS set DESCRIP_CORT = ?, PRECIO = ?, PRECIO_MINIMO = ?, IMPUESTO1 = ?, "
            "IMPUESTO2 = ?, EXISTENCIA = ?, CVE_LINEA = ?, TIPOPROD = ?, PRECIO_VENTAS = ?, "
            "NUM_MONED = ?, CVEESQIMP = ?, PRECIO2 = ?, PRECIO3 = ?, PRECIO4 = ? where "
            "CVE_PRODUCTO = ?");
        PlainProductLog log(store);
        changed = 0;
        return sa::bench::secondsOf([&] {
            if (sqlite3_step(autoPrecio) == SQLITE_ROW && sqlite3_column_int(autoPrecio, 0) != 0)
                throw std::runtime_error("the baseline does not mark changed prices");
            sqlite3_reset(autoPrecio);
            struct Row {
                std::string key, description, line, currency, type, scheme;
                sqlite3_int64 price = 0, minimum = 0, price2 = 0, price3 = 0, price4 = 0;
                double stock = 0;
            };
            std::vector<Row> rows;
            while (sqlite3_step(select) == SQLITE_ROW) {
                const auto t = [&](int i) { return PlainStore::column(select, i); };
                const auto n = [&](int i) { return sqlite3_column_int64(select, i); };
                rows.push_back({t(0), t(1), t(2), t(3), t(4), t(11), n(5), n(6), n(12), n(13),
                                n(14), sqlite3_column_double(select, 7)});
            }
            sqlite3_reset(select);
            // Prices are kept as ten-thousandths; texts as UTF-8 without the blanks on the
            // right.
            const auto units = [](const std::string& r, int at) {
                double v = 0;
                std::memcpy(&v, r.data() + at, 8);
                return static_cast<sqlite3_int64>(std::llround(v * 10000.0));
            };
            const auto real = [](const std::string& r, int at) {
                double v = 0;
                std::memcpy(&v, r.data() + at, 8);
                return v;
            };
            const auto single = [](const std::string& r, int at) {
                float v = 0;
                std::memcpy(&v, r.data() + at, 4);
                return static_cast<double>(v);
            };
            const auto text = [](const std::string& r, int at, int n) {
                std::string_view v(r.data() + at, static_cast<std::size_t>(n));
                v = v.substr(0, v.find('\0'));
                const auto first = v.find_first_not_of(' ');
                const auto last = v.find_last_not_of(' ');
                v = last == std::string_view::npos ? std::string_view()
                                                   : v.substr(first, last - first + 1);
                return sa::win::cp1252::toUtf8(v);
            };
            const auto trimmed = [](const std::string& v) {
                const auto first = v.find_first_not_of(' ');
                const auto last = v.find_last_not_of(' ');
                return last == std::string::npos ? std::string()
                                                 : v.substr(first, last - first + 1);
            };
            int inBatch = 0;
            for (const Row& row : rows) {
                std::string key = row.key;
                key.resize(16, ' ');
                const auto record = inve.find(key);
                if (!record)
                    continue;
                const std::string& r = *record;
                const std::string description = text(r, 17, 40);
                const std::string line = text(r, 64, 5);
                const std::string currency = text(r, 253, 2);
                const std::string scheme = text(r, 359, 2);
                const std::string type = text(r, 223, 1);
                if (description == row.description && units(r, 117) == row.price &&
                    units(r, 149) == row.minimum && real(r, 179) == row.stock && line == row.line &&
                    currency == trimmed(row.currency) && type == trimmed(row.type) &&
                    scheme == trimmed(row.scheme) && units(r, 125) == row.price2 &&
                    units(r, 133) == row.price3 && units(r, 141) == row.price4)
                    continue;
                store.begin();
                PlainStore::text(update, 1, description);
                sqlite3_bind_int64(update, 2, units(r, 117));
                sqlite3_bind_int64(update, 3, units(r, 149));
                sqlite3_bind_double(update, 4, single(r, 79));
                sqlite3_bind_double(update, 5, single(r, 83));
                sqlite3_bind_double(update, 6, real(r, 179));
                PlainStore::text(update, 7, line);
                PlainStore::text(update, 8, type);
                sqlite3_bind_int64(update, 9, units(r, 117));
                PlainStore::text(update, 10, currency);
                PlainStore::text(update, 11, scheme);
                sqlite3_bind_int64(update, 12, units(r, 125));
                sqlite3_bind_int64(update, 13, units(r, 133));
                sqlite3_bind_int64(update, 14, units(r, 141));
                PlainStore::text(update, 15, row.key);
                store.step(update, "update");
                log.merge(row.key, 0, '$', false);
                log.merge(row.key, 0, '*', false);
                ++changed;
                if (++inBatch >= 1000) {
                    store.commit();
                    inBatch = 0;
                }
            }
            store.commit();
        });
    }

    void tearDown() {
        erpObj.reset();
        if (!root.empty())
            fs::remove_all(root);
    }
};

}  // namespace

int main() {
    Bench b;
    ProductsBench p;
    try {
        b.setUp();
        sa::bench::Rounds orders;
        orders.run(
            kRounds, [&] { return b.ours(); },
            [&] {
                const double t = b.baseline();
                if (b.changed != kChanged)
                    throw std::runtime_error("the baseline changed " + std::to_string(b.changed));
                return t;
            });
        // What the two sides wrote must be the same, but for the fixture's own two orders
        // (W1, W2): ours follows the first one to its invoice and payments, which the
        // baseline leaves out.
        const char* const ordersWritten[] = {
            "select CVE_PEDIDO, CVE_ESTATUS, CVE_DOC, CVE_REMISION, CVE_FACTURA, FACT_DEVUELTA, "
            "SALDO, COBRADO from PEDIDOS where CVE_PEDIDO not in ('W1', 'W2') order by "
            "CVE_PEDIDO",
            "select CVE_PEDIDO, MOVIMIENTO from BPEDIDOS where CVE_PEDIDO not in ('W1', 'W2') "
            "order by CVE_PEDIDO"};
        b.ours();
        std::vector<std::vector<std::string>> written;
        for (const char* sql : ordersWritten)
            written.push_back(rowsOf(b.tienda, sql));
        b.baseline();
        for (std::size_t i = 0; i < written.size(); ++i)
            sa::bench::checkSameRows(b.tienda, ordersWritten[i], written[i], "the orders baseline");
        b.tearDown();

        // The products' company is written while no other ERP connection is open.
        p.setUp();
        sa::bench::Rounds products;
        products.run(
            kRounds, [&] { return p.ours(); },
            [&] {
                const double t = p.baseline();
                if (p.changed != kChangedProducts)
                    throw std::runtime_error("the products baseline changed " +
                                             std::to_string(p.changed));
                return t;
            });
        const char* const productsWritten[] = {
            "select CVE_PRODUCTO, DESCRIP_CORT, PRECIO, PRECIO_MINIMO, IMPUESTO1, IMPUESTO2, "
            "EXISTENCIA, CVE_LINEA, TIPOPROD, PRECIO_VENTAS, NUM_MONED, CVEESQIMP, PRECIO2, "
            "PRECIO3, PRECIO4 from PRODUCTOS order by CVE_PRODUCTO",
            "select CVE_PRODUCTO, CVE_CATEGORIA, MOVIMIENTO, PRECIO, PRODUCTO, IMAGEN from "
            "BPRODUCTOS order by CVE_PRODUCTO, CVE_CATEGORIA"};
        p.ours();
        written.clear();
        for (const char* sql : productsWritten)
            written.push_back(rowsOf(p.tienda, sql));
        p.baseline();
        for (std::size_t i = 0; i < written.size(); ++i)
            sa::bench::checkSameRows(p.tienda, productsWritten[i], written[i],
                                     "the products baseline");
        p.tearDown();
        orders.printTiming("orders-status");
        products.printTiming("products");
        orders.printGoal("orders-status", 3);
        products.printGoal("products", 3);
        orders.printRatio("orders-status");
        products.printRatio("products");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_erpsync: %s\n", e.what());
        b.tearDown();
        p.tearDown();
        return 1;
    }
    return 0;
}
