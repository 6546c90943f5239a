// bench_import: the product import from the ERP into an empty store.
//
// Set-up (not timed): an installation is built in a temporary folder with the build's
// programs; the build's ERP stack is copied into a fixture ERP program folder
// (tools/erpfixture) whose company gets 50,000 more products (the fixture's own
// layout, addProducts); the installation's example store is pointed at it and emptied
// of products, placements, their change log and phonetic keys, and kept as a template.
//
// Ours: the import's run (ImportaInventarioData, as the window drives it through the
// process dialog, one ERP product per step) into one category, through the program's
// ERP interface object and cursor: each product filtered, mapped with AgregaProducto,
// its phonetic keys added, logged, and placed through the central data module's
// ClasificaProducto, each product in its own transaction. The baseline reads the same
// ERP records through the same interface object (open, first, read, next) and writes
// the same store rows with plain prepared INSERTs inside one transaction: the
// product's columns, its phonetic keys (the same coder), its two change-log rows and
// its placement, without cursors, locks, key look-ups or per-product transactions.
// Each run starts from a fresh copy of the empty store; the sides alternate and the
// best run of each counts.
//
// Output ends with
//     ratio import: X.XX   (ours / baseline)
#include "benchcommon/BenchRatio.h"
#include "changelog/MBitacora.h"
#include "consultaerp/CursorVaro.h"
#include "erpfixture/ErpFixture.h"
#include "fonetico/Metaphone.h"
#include "importa/ImportaInventarioData.h"
#include "interfaz/Interfaz.h"
#include "mapeo/RegistroErp.h"
#include "mapeo/Varo25.h"
#include "mkinstall/Installation.h"
#include "principal/MPrincipal.h"
#include "tabledb/Sqlite.h"
#include "tabledb/TableDb.h"

#include <sqlite3.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using sa::tabledb::Query;

constexpr int kCategoria = 9000;
constexpr int kRounds = 3;

const char* const kStack[] = {"libErpFiles.so", "libErpBase.so",      "libErpProc.so",
                              "libErpEnv.so",   "libErpLibShared.so", "libErpLink.so"};

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

void copyTree(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
}

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

class MainWindow : public MainWindowLink {
public:
    std::int64_t EnviaMensaje(std::uint32_t, std::uint64_t, std::int64_t) override { return 0; }
    void PublicaMensaje(std::uint32_t, std::uint64_t, std::int64_t) override {}
    void PonTitulo(const QString&) override {}
};

struct Bench {
    int products = 50000;
    fs::path root, erp, datos, bin, plantilla, tienda;
    MainWindow window;
    sa::changelog::TdtmBitacora bitacora;
    TdtmEliminar eliminar;
    std::unique_ptr<TdtmPrincipal> dtm;
    std::unique_ptr<TInterfaz> erpObj;
    std::size_t expected = 0;

    static std::string key(int i) {
        char text[16];
        std::snprintf(text, sizeof text, "P%06d", i);
        return text;
    }

    void setUp() {
        char pattern[] = "/tmp/bench_import_XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("no temporary folder");
        root = pattern;
        bin = root / "bin";
        erp = root / "varo";
        datos = erp / "datos01";
        sa::install::buildInstallation(
            {root, sa::install::programDir(), sa::install::defaultDataDir(), false});
        fs::create_directories(erp);
        for (const char* name : kStack)
            fs::copy_file(sa::install::programDir() / name, erp / name);
        sa::erpfixture::Options fixture;
        fixture.programDir = erp;
        fixture.dataDir = datos;
        sa::erpfixture::build(fixture);
        std::vector<sa::erpfixture::Product> list;
        list.reserve(static_cast<std::size_t>(products));
        for (int i = 0; i < products; ++i)
            list.push_back({key(i), "Producto de prueba numero " + std::to_string(i),
                            i % 2 ? "LIN01" : "LIN02", 10.0 + i % 500, double(i % 100)});
        sa::erpfixture::addProducts(fixture, list);
        expected = list.size() + sa::erpfixture::fixtureProducts().size();

        dtm = std::make_unique<TdtmPrincipal>(q(bin));
        dtm->PonVentanaPrincipal(&window);
        dtm->PonBitacora(&bitacora);
        dtm->PonEliminar(&eliminar);
        dtm->AbreTienda(0);
        tienda = dtm->DirTienda().toStdString();
        for (const char* sql : {"delete from CATRIAPROD", "delete from PRODUCTOS",
                                "delete from BPRODUCTOS", "delete from INVFON"})
            Query(*dtm->BDStoreAdminTiendas(), QString::fromLatin1(sql)).exec();
        dtm->AbreTienda(-1);
        plantilla = root / "plantilla";
        copyTree(tienda, plantilla);
        erpObj =
            std::make_unique<TInterfaz>(1, erp.string(), datos.string(), bin / "STOREADMIN.Ini");
        if (!erpObj->Conectado())
            throw std::runtime_error("the ERP link was not loaded");
    }

    void fresh() { copyTree(plantilla, tienda); }

    // The import's run; the store is opened before and closed after the timing.
    double ours() {
        dtm->AbreTienda(0);
        CursorInterfaz cursor(*erpObj);
        ImportaInventarioData data(
            *dtm->BDStoreAdminTiendas(), cursor, dtm->DirTienda(),
            [this](const QString& p, int c) { return dtm->ClasificaProducto(p, c); },
            [this](const std::string& k, short a, double& e) {
                return erpObj->LeeExistenciaAlmacen(k, a, &e);
            });
        const OpcionesInventario options = data.CargaOpciones(data.LineasErp());
        const auto start = std::chrono::steady_clock::now();
        const PreparacionInventario p = data.Prepara(options, kCategoria, 0);
        int counter = 0;
        bool cancel = false;
        while (counter < p.ultimo - p.primero && !cancel)
            data.Paso(counter, cancel);
        data.Termina();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (static_cast<std::size_t>(data.Importados()) != expected)
            throw std::runtime_error("ours imported " + std::to_string(data.Importados()));
        dtm->AbreTienda(-1);
        return took.count();
    }

    double baseline() {
        namespace r = sa::mapeo::registro;
        namespace pr = sa::mapeo::producto;
        const auto start = std::chrono::steady_clock::now();
        sqlite3* db = nullptr;
        check(sqlite3_open((tienda / "tablas.sqlite").c_str(), &db), db, "open");
        sa::tabledb::detail::registerCollations(db);
        sqlite3_stmt* producto = nullptr;
        sqlite3_stmt* fonetica = nullptr;
        sqlite3_stmt* bitacoraSt = nullptr;
        sqlite3_stmt* membresia = nullptr;
        check(sqlite3_prepare_v2(
                  db,
                  "insert into PRODUCTOS (CVE_PRODUCTO, DESCRIP_CORT, PRECIO, PRECIO_VENTAS, "
                  "PRECIO_MINIMO, IMAGEN_C, IMAGEN_D, IMPUESTO1, IMPUESTO2, SUSPENDIDO, "
                  "EXISTENCIA, CVE_LINEA, VER_PCRUZADOS, DISPO_ENLINEA, LISTADO, OMITIR_IMAGEN, "
                  "NUM_MONED, TIPOPROD, CVEESQIMP, PRECIO2, PRECIO3, PRECIO4, PESO_KG, VOLUMEN) "
                  "values (?,?,?,?,?,?,?,?,?,0,?,?,1,1,0,0,?,?,?,?,?,?,?,?)",
                  -1, &producto, nullptr),
              db, "prepare PRODUCTOS");
        check(sqlite3_prepare_v2(db,
                                 "insert or ignore into INVFON (CVE_PRODUCTO, CVE_FONE) "
                                 "values (?,?)",
                                 -1, &fonetica, nullptr),
              db, "prepare INVFON");
        check(sqlite3_prepare_v2(db,
                                 "insert into BPRODUCTOS (CVE_PRODUCTO, CVE_CATEGORIA, "
                                 "MOVIMIENTO, IMAGEN) values (?,?,'+',1)",
                                 -1, &bitacoraSt, nullptr),
              db, "prepare BPRODUCTOS");
        check(sqlite3_prepare_v2(db,
                                 "insert into CATRIAPROD (CVE_CATEGORIA, CVE_PRODUCTO, ORDEN) "
                                 "values (?,?,?)",
                                 -1, &membresia, nullptr),
              db, "prepare CATRIAPROD");
        check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db, "begin");
        const auto text = [](sqlite3_stmt* s, int i, const QString& v) {
            const QByteArray b = v.toUtf8();
            sqlite3_bind_text(s, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        };
        const auto step = [&](sqlite3_stmt* s, const char* what) {
            check(sqlite3_step(s), db, what);
            sqlite3_reset(s);
        };
        std::size_t count = 0;
        erpObj->setArchivo(pr::kEntidad);
        if (erpObj->AbreArchivo()) {
            erpObj->Primero();
            do {
                const std::string rec(erpObj->LeeRegistro(), pr::kLargo);
                const QString clave = r::texto(rec, pr::kClave, pr::kLargoClave);
                const QString descripcion = r::texto(rec, pr::kDescripcion, pr::kLargoDescripcion);
                text(producto, 1, clave);
                text(producto, 2, descripcion);
                sqlite3_bind_double(producto, 3, r::numero<double>(rec, pr::kPrecio));
                sqlite3_bind_double(producto, 4, r::numero<double>(rec, pr::kPrecio));
                sqlite3_bind_double(producto, 5, r::numero<double>(rec, pr::kPrecioMinimo));
                text(producto, 6, QString::fromLatin1(sa::mapeo::kImagenChica));
                text(producto, 7, QString::fromLatin1(sa::mapeo::kImagenGrande));
                sqlite3_bind_double(producto, 8, r::numero<float>(rec, pr::kImpuesto1));
                sqlite3_bind_double(producto, 9, r::numero<float>(rec, pr::kImpuesto2));
                sqlite3_bind_double(producto, 10, r::numero<double>(rec, pr::kExistencia));
                text(producto, 11, r::texto(rec, pr::kLinea, pr::kLargoLinea));
                text(producto, 12, sa::mapeo::Codigo2(r::texto(rec, pr::kMoneda, 2)));
                text(producto, 13, r::texto(rec, pr::kTipo, 1));
                text(producto, 14, r::texto(rec, pr::kEsquema, 2));
                sqlite3_bind_double(producto, 15, r::numero<double>(rec, pr::kPrecio2));
                sqlite3_bind_double(producto, 16, r::numero<double>(rec, pr::kPrecio3));
                sqlite3_bind_double(producto, 17, r::numero<double>(rec, pr::kPrecio4));
                sqlite3_bind_double(producto, 18, r::numero<double>(rec, pr::kPeso));
                sqlite3_bind_double(producto, 19, r::numero<double>(rec, pr::kVolumen));
                step(producto, "insert PRODUCTOS");
                for (const QString& palabra : descripcion.split(u' ')) {
                    if (palabra.size() < 3)
                        continue;
                    Fonetico().setInstring(palabra);
                    text(fonetica, 1, clave);
                    text(fonetica, 2, Fonetico().outstring());
                    step(fonetica, "insert INVFON");
                }
                for (int categoria : {0, kCategoria}) {
                    text(bitacoraSt, 1, clave);
                    sqlite3_bind_int(bitacoraSt, 2, categoria);
                    step(bitacoraSt, "insert BPRODUCTOS");
                }
                sqlite3_bind_int(membresia, 1, kCategoria);
                text(membresia, 2, clave);
                sqlite3_bind_int(membresia, 3, static_cast<int>(100 * (count + 1)));
                step(membresia, "insert CATRIAPROD");
                ++count;
            } while (erpObj->Siguiente());
        }
        erpObj->CierraArchivo();
        check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db, "commit");
        for (sqlite3_stmt* s : {producto, fonetica, bitacoraSt, membresia})
            sqlite3_finalize(s);
        sqlite3_close(db);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (count != expected)
            throw std::runtime_error("the baseline read " + std::to_string(count));
        return took.count();
    }

    void tearDown() {
        erpObj.reset();
        dtm.reset();
        if (!root.empty())
            fs::remove_all(root);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Bench b;
    if (argc > 1)
        b.products = std::atoi(argv[1]);
    try {
        b.setUp();
        double ours = 1e300, baseline = 1e300;
        for (int round = 0; round < kRounds; ++round) {
            b.fresh();
            ours = std::min(ours, b.ours());
            b.fresh();
            baseline = std::min(baseline, b.baseline());
        }
        b.tearDown();
        sa::bench::printTiming("import", ours, baseline);
        sa::bench::printRatio("import", ours, baseline);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_import: %s\n", e.what());
        b.tearDown();
        return 1;
    }
    return 0;
}
