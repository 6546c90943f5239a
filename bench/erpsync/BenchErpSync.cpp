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
// pass) through the same ERP interface object: every order is looked up in the ERP,
// the 5,000 cancelled ones go back to pending without their ERP keys, each write with
// its change-log entry, committed in batches. The baseline walks the same orders with
// one plain SQLite select, reads the same ERP documents through the same object
// (position on the key, read the record), and updates the same 5,000 rows with one
// prepared UPDATE each inside one transaction, without locks, cursors or change log.
// Each run starts from a fresh copy of the store; the sides alternate and the best run
// of each counts.
//
// The products set: 50,000 products in a second fixture company (the fixture's own
// layout, tools/erpfixture addProducts), the store holding the same 50,000 products
// as the previous run left them (a run of the set itself fills it, not timed); then
// 10,000 of the ERP products get new prices and stock in place, as between two runs.
// Ours: the products set of a run (ProductosVaro): every product looked up in the ERP
// by key and compared, the 10,000 changed ones rewritten with their change-log
// entries ('$' and '*'), committed in batches. The baseline walks the same products
// with one plain SQLite select, reads the same ERP records through the same object
// (position on the key, read the record), compares their prices and stock, and
// updates the changed rows' descriptions, prices and stock with one prepared UPDATE
// each inside one transaction, without cursors, locks or change log.
//
// Output ends with
//     ratio orders-status: X.XX   (ours / baseline)
//     ratio products: X.XX
#include "benchcommon/BenchRatio.h"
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

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace sa::tabledb;

constexpr int kOrders = 20000;
constexpr int kChanged = 5000;
constexpr int kRounds = 7;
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

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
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

    void ours() {
        Session s(QStringLiteral("bench"));
        Database db(s, q(tienda));
        sa::changelog::TdtmBitacora bitacora(db);
        bitacora.AbreBitacoras();
        sa::erpsync::PedidosVaro set(db, bitacora, *erpObj, [] { return false; });
        if (!set.SincronizaPedidos30())
            throw std::runtime_error("ours changed nothing");
        set.SincronizaPagos30();
        bitacora.CierraBitacoras();
    }

    int baseline() {
        sqlite3* db = nullptr;
        check(sqlite3_open((tienda / "tablas.sqlite").c_str(), &db), db, "open");
        sqlite3_stmt* select = nullptr;
        sqlite3_stmt* update = nullptr;
        check(sqlite3_prepare_v2(db,
                                 "select CVE_PEDIDO, CVE_DOC from PEDIDOS where CVE_DOC is not "
                                 "null and (CVE_ESTATUS is null or CVE_ESTATUS <> 6) order by "
                                 "CVE_DOC",
                                 -1, &select, nullptr),
              db, "select");
        check(sqlite3_prepare_v2(db,
                                 "update PEDIDOS set CVE_ESTATUS = 1, CVE_DOC = null, "
                                 "CVE_REMISION = null, CVE_FACTURA = null, FACT_DEVUELTA = 0, "
                                 "SALDO = TOTAL, COBRADO = 3 where CVE_PEDIDO = ?",
                                 -1, &update, nullptr),
              db, "update");
        check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db, "begin");
        int changed = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            const char* doc = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
            const auto header = erpObj->LeeDocumento('P', QString::fromLatin1(doc));
            if (!header || (*header)[15] != 'C')
                continue;
            sqlite3_bind_text(update, 1,
                              reinterpret_cast<const char*>(sqlite3_column_text(select, 0)), -1,
                              SQLITE_TRANSIENT);
            check(sqlite3_step(update), db, "update");
            sqlite3_reset(update);
            ++changed;
        }
        check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db, "commit");
        sqlite3_finalize(select);
        sqlite3_finalize(update);
        sqlite3_close(db);
        erpObj->CierraDocumentos();
        return changed;
    }

    void tearDown() {
        erpObj.reset();
        fs::remove_all(root);
    }
};

constexpr int kProducts = 50000;
constexpr int kChangedProducts = 10000;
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

    bool run(const fs::path& store) {
        Session s(QStringLiteral("bench"));
        Database db(s, q(store));
        sa::changelog::TdtmBitacora bitacora(db);
        bitacora.AbreBitacoras();
        sa::erpsync::ProductosVaro set(db, bitacora, *erpObj, q(store), 0, [] { return false; });
        const bool changed = set.SincronizaInventario();
        bitacora.CierraBitacoras();
        return changed;
    }

    void ours() {
        if (!run(tienda))
            throw std::runtime_error("ours changed nothing");
    }

    int baseline() {
        sqlite3* db = nullptr;
        check(sqlite3_open((tienda / "tablas.sqlite").c_str(), &db), db, "open");
        // The store's keys are ordered by the layer's collation.
        sa::tabledb::detail::registerCollations(db);
        sqlite3_stmt* select = nullptr;
        sqlite3_stmt* update = nullptr;
        check(sqlite3_prepare_v2(db,
                                 "select CVE_PRODUCTO, PRECIO, EXISTENCIA from PRODUCTOS "
                                 "order by CVE_PRODUCTO",
                                 -1, &select, nullptr),
              db, "select");
        check(sqlite3_prepare_v2(db,
                                 "update PRODUCTOS set DESCRIP_CORT = ?, PRECIO = ?, "
                                 "PRECIO_VENTAS = ?, EXISTENCIA = ? where CVE_PRODUCTO = ?",
                                 -1, &update, nullptr),
              db, "update");
        check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db, "begin");
        erpObj->AbreEntidad(4);
        int changed = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            const char* clave = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            std::string padded(clave);
            padded.resize(16, ' ');
            const auto record = erpObj->LeePorClave(padded, kProductRecord);
            if (!record)
                continue;
            double price = 0, stock = 0;
            std::memcpy(&price, record->data() + 117, 8);
            std::memcpy(&stock, record->data() + 179, 8);
            // Prices are kept as ten-thousandths.
            const std::int64_t units = sa::tabledb::Currency::fromDouble(price).units();
            if (units == sqlite3_column_int64(select, 1) &&
                stock == sqlite3_column_double(select, 2))
                continue;
            std::string description = record->substr(17, 40);
            description.erase(description.find_last_not_of(' ') + 1);
            sqlite3_bind_text(update, 1, description.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(update, 2, units);
            sqlite3_bind_int64(update, 3, units);
            sqlite3_bind_double(update, 4, stock);
            sqlite3_bind_text(update, 5, clave, -1, SQLITE_TRANSIENT);
            check(sqlite3_step(update), db, "update");
            sqlite3_reset(update);
            ++changed;
        }
        erpObj->CierraEntidad();
        check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db, "commit");
        sqlite3_finalize(select);
        sqlite3_finalize(update);
        sqlite3_close(db);
        return changed;
    }

    void tearDown() {
        erpObj.reset();
        if (!root.empty())
            fs::remove_all(root);
    }
};

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    Bench b;
    ProductsBench p;
    try {
        b.setUp();
        double bestOurs = 1e300, bestBaseline = 1e300;
        for (int round = 0; round < kRounds; ++round) {
            b.fresh();
            bestOurs = std::min(bestOurs, seconds([&] { b.ours(); }));
            b.fresh();
            int changed = 0;
            bestBaseline = std::min(bestBaseline, seconds([&] { changed = b.baseline(); }));
            if (changed != kChanged)
                throw std::runtime_error("the baseline changed " + std::to_string(changed));
        }
        b.tearDown();

        // The products' company is written while no other ERP connection is open.
        p.setUp();
        double productsOurs = 1e300, productsBaseline = 1e300;
        for (int round = 0; round < kRounds; ++round) {
            p.fresh();
            productsOurs = std::min(productsOurs, seconds([&] { p.ours(); }));
            p.fresh();
            int changed = 0;
            productsBaseline = std::min(productsBaseline, seconds([&] { changed = p.baseline(); }));
            if (changed != kChangedProducts)
                throw std::runtime_error("the products baseline changed " +
                                         std::to_string(changed));
        }
        p.tearDown();
        sa::bench::printTiming("orders-status", bestOurs, bestBaseline);
        sa::bench::printTiming("products", productsOurs, productsBaseline);
        sa::bench::printRatio("orders-status", bestOurs, bestBaseline);
        sa::bench::printRatio("products", productsOurs, productsBaseline);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_erpsync: %s\n", e.what());
        b.tearDown();
        p.tearDown();
        return 1;
    }
    return 0;
}
