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
// ClasificaProducto; each product a level of its own inside batches of 500 products.
// The baseline does the same work plainly: it reads the ERP's product file straight
// (benchcommon/PlainErpFiles.h), and writes the same store rows with prepared
// statements, committing every 500 products as ours does: the product's row (kept
// when it is there already), its phonetic keys (the same coder, each kept once), its
// change-log entry merged, its place in the category after the category's highest
// ORDEN and that entry merged. It takes no locks and keeps no cursors.
// Both sides open the store (and the baseline the ERP's file, and prepares its
// statements) before the clock starts. Each run starts from a fresh copy of the empty
// store; the rounds take the sides in turns (BenchRuns.h), and a last run of each
// checks that both wrote the same rows.
//
// Output ends with
//     ratio import: X.XX (min X.XX, max X.XX)   (ours / baseline)
#include "benchcommon/BenchRuns.h"
#include "benchcommon/BenchScale.h"
#include "benchcommon/PlainErpFiles.h"
#include "benchcommon/PlainStore.h"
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
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using sa::tabledb::Query;

constexpr int kCategoria = 9000;
constexpr int kRounds = 5;
constexpr int kBatch = 500;

const char* const kStack[] = {"libErpFiles.so", "libErpBase.so",      "libErpProc.so",
                              "libErpEnv.so",   "libErpLibShared.so", "libErpLink.so"};

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

void copyTree(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
}

using sa::bench::check;
using sa::bench::PlainStore;

class MainWindow : public MainWindowLink {
public:
    std::int64_t EnviaMensaje(std::uint32_t, std::uint64_t, std::int64_t) override { return 0; }
    void PublicaMensaje(std::uint32_t, std::uint64_t, std::int64_t) override {}
    void PonTitulo(const QString&) override {}
};

struct Bench {
    int products = sa::bench::sized(50000, 1000);  // 1,000 in the short mode (BenchScale.h)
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
        PlainStore store(tienda);
        const sa::bench::PlainErpFile inve(datos / "INVE.D01", pr::kLargo);
        sqlite3_stmt* producto = store.prepare(
            "insert or ignore into PRODUCTOS (CVE_PRODUCTO, DESCRIP_CORT, PRECIO, PRECIO_VENTAS, "
            "PRECIO_MINIMO, IMAGEN_C, IMAGEN_D, IMPUESTO1, IMPUESTO2, SUSPENDIDO, EXISTENCIA, "
            "CVE_LINEA, VER_PCRUZADOS, DISPO_ENLINEA, LISTADO, OMITIR_IMAGEN, NUM_MONED, "
            "TIPOPROD, CVEESQIMP, PRECIO2, PRECIO3, PRECIO4, PESO_KG, VOLUMEN) "
            "values (?,?,?,?,?,?,?,?,?,0,?,?,1,1,0,0,?,?,?,?,?,?,?,?)");
        sqlite3_stmt* fonetica =
            store.prepare("insert or ignore into INVFON (CVE_PRODUCTO, CVE_FONE) values (?,?)");
        sqlite3_stmt* maximo =
            store.prepare("select max(ORDEN) from CATRIAPROD where CVE_CATEGORIA = ?");
        sqlite3_stmt* membresia = store.prepare(
            "insert or ignore into CATRIAPROD (CVE_CATEGORIA, CVE_PRODUCTO, ORDEN) values (?,?,?)");
        sa::bench::PlainProductLog log(store);
        std::size_t count = 0;
        const double took = sa::bench::secondsOf([&] {
            const auto text = [](sqlite3_stmt* s, int i, const QString& v) {
                const QByteArray b = v.toUtf8();
                sqlite3_bind_text(s, i, b.constData(), static_cast<int>(b.size()),
                                  SQLITE_TRANSIENT);
            };
            int inBatch = 0;
            inve.forEach([&](const char* data) {
                const std::string rec(data, pr::kLargo);
                const QString clave = r::texto(rec, pr::kClave, pr::kLargoClave);
                if (clave.isEmpty())
                    return;  // a deleted record
                const QString descripcion = r::texto(rec, pr::kDescripcion, pr::kLargoDescripcion);
                const std::string key = clave.toStdString();
                store.begin();
                const auto money = [&](int i, int at) {
                    sqlite3_bind_int64(
                        producto, i,
                        sa::tabledb::Currency::fromDouble(r::numero<double>(rec, at)).units());
                };
                text(producto, 1, clave);
                text(producto, 2, descripcion);
                money(3, pr::kPrecio);
                money(4, pr::kPrecio);
                money(5, pr::kPrecioMinimo);
                text(producto, 6, QString::fromLatin1(sa::mapeo::kImagenChica));
                text(producto, 7, QString::fromLatin1(sa::mapeo::kImagenGrande));
                sqlite3_bind_double(producto, 8, r::numero<float>(rec, pr::kImpuesto1));
                sqlite3_bind_double(producto, 9, r::numero<float>(rec, pr::kImpuesto2));
                sqlite3_bind_double(producto, 10, r::numero<double>(rec, pr::kExistencia));
                text(producto, 11, r::texto(rec, pr::kLinea, pr::kLargoLinea));
                text(producto, 12, r::texto(rec, pr::kMoneda, 2).trimmed().left(2));
                text(producto, 13, r::texto(rec, pr::kTipo, 1));
                text(producto, 14, r::texto(rec, pr::kEsquema, 2));
                money(15, pr::kPrecio2);
                money(16, pr::kPrecio3);
                money(17, pr::kPrecio4);
                sqlite3_bind_double(producto, 18, r::numero<double>(rec, pr::kPeso));
                sqlite3_bind_double(producto, 19, r::numero<double>(rec, pr::kVolumen));
                store.step(producto, "insert PRODUCTOS");
                if (sqlite3_changes(store.db()) > 0) {
                    for (const QString& palabra : descripcion.split(u' ')) {
                        if (palabra.size() < 3)
                            continue;
                        Fonetico().setInstring(palabra);
                        text(fonetica, 1, clave);
                        // An empty text is kept as NULL, as the table database keeps it.
                        const QString codigo = Fonetico().outstring().left(20);
                        if (codigo.isEmpty())
                            sqlite3_bind_null(fonetica, 2);
                        else
                            text(fonetica, 2, codigo);
                        store.step(fonetica, "insert INVFON");
                    }
                    log.merge(key, 0, '+', true);
                }
                sqlite3_bind_int(maximo, 1, kCategoria);
                check(sqlite3_step(maximo), store.db(), "max ORDEN");
                const double orden = sqlite3_column_double(maximo, 0);
                sqlite3_reset(maximo);
                sqlite3_bind_int(membresia, 1, kCategoria);
                text(membresia, 2, clave);
                sqlite3_bind_double(membresia, 3, orden + 100);
                store.step(membresia, "insert CATRIAPROD");
                if (sqlite3_changes(store.db()) > 0)
                    log.merge(key, kCategoria, '+', true);
                ++count;
                if (++inBatch >= kBatch) {
                    store.commit();
                    inBatch = 0;
                }
            });
            store.commit();
        });
        if (count != expected)
            throw std::runtime_error("the baseline read " + std::to_string(count));
        return took;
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
        sa::bench::Rounds rounds;
        rounds.run(
            kRounds, [&] { return b.ours(); }, [&] { return b.baseline(); }, [&] { b.fresh(); });
        // What the two sides wrote must be the same, but for the observation of the
        // fixture's first product, which ours copies into its DESCRIP_LAR1 and the
        // baseline leaves out (the only product of the company that has one).
        const char* const written[] = {
            "select CVE_PRODUCTO, DESCRIP_CORT, PRECIO, PRECIO_VENTAS, PRECIO_MINIMO, IMAGEN_C, "
            "IMAGEN_D, IMPUESTO1, IMPUESTO2, SUSPENDIDO, EXISTENCIA, CVE_LINEA, VER_PCRUZADOS, "
            "DISPO_ENLINEA, LISTADO, OMITIR_IMAGEN, NUM_MONED, TIPOPROD, CVEESQIMP, PRECIO2, "
            "PRECIO3, PRECIO4, PESO_KG, VOLUMEN from PRODUCTOS order by "
            "CVE_PRODUCTO",
            "select CVE_PRODUCTO, CVE_FONE from INVFON order by CVE_PRODUCTO, CVE_FONE",
            "select CVE_CATEGORIA, CVE_PRODUCTO, ORDEN from CATRIAPROD order by CVE_CATEGORIA, "
            "CVE_PRODUCTO",
            "select CVE_PRODUCTO, CVE_CATEGORIA, MOVIMIENTO, PRECIO, PRODUCTO, IMAGEN from "
            "BPRODUCTOS order by CVE_PRODUCTO, CVE_CATEGORIA"};
        b.fresh();
        b.ours();
        std::vector<std::vector<std::string>> rows;
        for (const char* sql : written)
            rows.push_back(sa::bench::rowsOf(b.tienda, sql));
        b.fresh();
        b.baseline();
        for (std::size_t i = 0; i < rows.size(); ++i)
            sa::bench::checkSameRows(b.tienda, written[i], rows[i], "the baseline");
        b.tearDown();
        rounds.printTiming("import");
        rounds.printGoal("import", 3);
        rounds.printRatio("import");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_import: %s\n", e.what());
        b.tearDown();
        return 1;
    }
    return 0;
}
