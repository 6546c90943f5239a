// The products-and-stock set of a run, against a fixture ERP read through StoreAdmin's
// ERP interface object (the build's ERP stack copied into the fixture's program
// folder) and a store created from the shipped dictionary.
//
// The fixture company holds products A001 (price 10.00, stock 98), B002, C003 and
// D004; the store starts with the same keys and nothing else filled in.
#include "sincronizador/HiloMonitorVaro.h"
#include "sincronizador/InterfazErp.h"
#include "sincronizador/ProductosVaro.h"

#include "dbcreate/BaseDatos.h"
#include "erpfixture/ErpFixture.h"
#include "ipc/SharedRecords.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "mkinstall/RegistryStep.h"
#include "settings/StoreAdminIni.h"
#include "settings/TiendaIni.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

namespace fs = std::filesystem;
using namespace sa::erpsync;
using namespace sa::tabledb;

namespace {

// The path goes through its narrow form, which fromStdString reads as UTF-8.
QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Copied by SetUp from the build's binary folder into the fixture's ERP folder; a name missing
// there makes copy_file throw.
const char* const kStack[] = {"libErpFiles.so", "libErpBase.so",      "libErpProc.so",
                              "libErpEnv.so",   "libErpLibShared.so", "libErpLink.so"};

// What the worker reported in one run. Error codes and change types are separate numberings: the
// customers set fails with error 3 but announces its changes as type 2, while products use 4 for
// both.
struct Corrida {
    std::vector<int> errores;
    std::vector<int> datos;
    int fines = 0;
};

// The member order matters: the paths are built from `dir`, and destruction runs backwards, so the
// database goes before its session and the temporary folder last.
struct ProductosYErp : ::testing::Test {
    sa::test::TempDir dir{"productosvaro"};
    fs::path erp = dir / "erp";
    fs::path datos = erp / "datos01";
    fs::path programa = dir / "bin";
    fs::path registro = dir / "Tiendas";
    fs::path tienda = registro / "Tienda1";
    sa::ui::ScriptedMessages cajas;
    std::unique_ptr<sa::storeadmin::OpenStoreBlock> bloque;
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> bd;

    // Builds the ERP first, then the program folder, the registry and the store made from it, and
    // opens the database on its session. The products come last because agrega needs the open
    // database.
    void SetUp() override {
        fs::create_directories(erp);
        for (const char* name : kStack)
            fs::copy_file(sa::test::buildBinDir() / name, erp / name);
        sa::erpfixture::Options fixture;
        fixture.programDir = erp;
        fixture.dataDir = datos;
        fixture.company = 1;
        sa::erpfixture::build(fixture);

        fs::create_directories(programa);
        sa::storeadmin::StoreAdminIni(q(programa) + u'/').SetVersionReal(QStringLiteral("30"));
        fs::create_directories(tienda);
        sa::install::buildRegistryDatabase(sa::install::defaultDataDir(), registro);
        sa::dbcreate::createDatabaseOf(q(registro), QStringLiteral("Ventas15Tiendas"), q(tienda));
        bloque = std::make_unique<sa::storeadmin::OpenStoreBlock>();
        bloque->writeErpLogin("ADMIN", "secreto");
        sesion = std::make_unique<Session>(QStringLiteral("prueba"));
        bd = std::make_unique<Database>(*sesion, q(tienda));

        // The keys come from the fixture's own list, so store and ERP start with the same
        // products. The rows hold little more than the key, which makes the first run write each
        // of them.
        for (const auto& p : sa::erpfixture::fixtureProducts())
            agrega(QString::fromStdString(p.key), 1);
    }

    // Gives a new connection that the caller owns. Some tests damage files before calling it and
    // others while the object is connected; the difference decides what the ERP library has
    // already opened.
    std::unique_ptr<InterfazVaro> conecta() {
        return creaInterfazErp(programa / "STOREADMIN.Ini")(1, q(datos), q(erp));
    }

    // A store product in category `categoria`.
    void agrega(const QString& clave, int categoria) {
        // Two rows: the product and its place in a category. A removal has to clear both tables,
        // which the tests check with existe and categorias.
        Table t(*bd, QStringLiteral("PRODUCTOS"));
        t.open();
        t.append();
        t.setValue(QStringLiteral("CVE_PRODUCTO"), clave);
        t.post();
        Table c(*bd, QStringLiteral("CATRIAPROD"));
        c.open();
        c.append();
        c.setValue(QStringLiteral("CVE_CATEGORIA"), categoria);
        c.setValue(QStringLiteral("CVE_PRODUCTO"), clave);
        c.setValue(QStringLiteral("ORDEN"), 100);
        c.post();
    }

    // A missing product answers a marker text that no test expects, so the comparison fails at the
    // check itself.
    QVariant campo(const char* clave, const char* nombre) {
        Table t(*bd, QStringLiteral("PRODUCTOS"));
        t.open();
        if (!t.findKey({QString::fromLatin1(clave)}))
            return QStringLiteral("<sin producto>");
        return t.value(QString::fromLatin1(nombre));
    }

    // -1 stands for a missing product; the prices, stocks and measures expected here are not
    // negative.
    double numero(const char* clave, const char* nombre) {
        Table t(*bd, QStringLiteral("PRODUCTOS"));
        t.open();
        return t.findKey({QString::fromLatin1(clave)})
                   ? t.field(QString::fromLatin1(nombre)).asFloat()
                   : -1;
    }

    bool existe(const char* clave) {
        Table t(*bd, QStringLiteral("PRODUCTOS"));
        t.open();
        return t.findKey({QString::fromLatin1(clave)});
    }

    // The pending change-log entries of the products, "KEY:MOV" in key order.
    QStringList bitacora() {
        // Takes the rows of each category, so a product logged twice would show twice and change
        // the counts the tests compare.
        Query c(*bd, QStringLiteral("select CVE_PRODUCTO, MOVIMIENTO from BPRODUCTOS "
                                    "order by CVE_PRODUCTO"));
        c.open();
        QStringList filas;
        for (c.first(); !c.eof(); c.next())
            filas << c.field(0).asString().trimmed() + u':' + c.field(1).asString();
        return filas;
    }

    // Called between runs so that the entries found afterwards belong to the next run.
    void limpiaBitacora() { Query(*bd, QStringLiteral("delete from BPRODUCTOS")).exec(); }

    // Changes the price and the stock but not PRECIO_VENTAS. A failed ASSERT leaves this helper
    // and not the test, which then goes on with the row unchanged.
    void ponPrecioYExistencia(const char* clave, double precio, double existencia) {
        Table t(*bd, QStringLiteral("PRODUCTOS"));
        t.open();
        ASSERT_TRUE(t.findKey({QString::fromLatin1(clave)}));
        // findKey has placed the cursor on the product; edit and post work on that row.
        t.edit();
        t.setValue(QStringLiteral("PRECIO"), precio);
        t.setValue(QStringLiteral("EXISTENCIA"), existencia);
        t.post();
    }

    // Runs the worker over one set alone (the products by default) and waits for it.
    Corrida corre(InterfazVaro& erpObj, int set = 1) {
        // Drives the real worker, so codes, notices and the stamp are tested together with the
        // set.
        ConfiguracionHilo c;
        c.dirTienda = q(tienda);
        c.carpetaPrograma = q(programa) + u'/';
        // The tests use index 0 for customers, 1 for products and 7 for sellers.
        c.mascara[static_cast<std::size_t>(set)] = true;
        Corrida r;
        // The callbacks run while the worker does, so each takes this lock before it touches `r`.
        std::mutex m;
        AvisosHilo avisos;
        avisos.Error = [&](int codigo) {
            std::lock_guard l(m);
            r.errores.push_back(codigo);
        };
        avisos.DatosCambiados = [&](int tipo) {
            std::lock_guard l(m);
            r.datos.push_back(tipo);
        };
        avisos.Fin = [&] {
            std::lock_guard l(m);
            ++r.fines;
        };
        THiloMonitorVaro hilo(c, erpObj, avisos);
        hilo.Inicia();
        // `r` and the lock are captured by reference, so the thread must have ended before they go
        // out of scope.
        hilo.wait();
        return r;
    }

    QString estampa() {
        // A new TiendaIni for each call, so the value is looked up after the run and not kept from
        // before. No stamp reads as an empty string.
        return sa::storeadmin::TiendaIni(q(tienda)).ini().readString(
            QStringLiteral("TRAY_Mercalo_Varo"), QStringLiteral("Fecha_Inventarios"), QString());
    }

    // Runs the products set with the store's warehouse `almacen`.
    Corrida correConAlmacen(InterfazVaro& erpObj, int almacen) {
        // The same as corre for the products set, with the warehouse added. Fin is not set here,
        // so `fines` stays 0 in the result.
        ConfiguracionHilo c;
        c.dirTienda = q(tienda);
        c.carpetaPrograma = q(programa) + u'/';
        c.mascara[1] = true;
        c.numAlmacen = almacen;
        Corrida r;
        std::mutex m;
        AvisosHilo avisos;
        avisos.Error = [&](int codigo) {
            std::lock_guard l(m);
            r.errores.push_back(codigo);
        };
        avisos.DatosCambiados = [&](int tipo) {
            std::lock_guard l(m);
            r.datos.push_back(tipo);
        };
        THiloMonitorVaro hilo(c, erpObj, avisos);
        hilo.Inicia();
        hilo.wait();
        return r;
    }

    // An ERP file of the company cut to its first `registros` records of `largo` bytes
    // (record 0 is the control record), as a copy cut short or a disk that lost it.
    void corta(const char* archivo, std::uintmax_t largo, std::uintmax_t registros = 1) {
        // `largo` must be the record length of that file, or the cut would fall inside a record.
        // With the default only record 0 stays: MULT.D01 with 149 keeps 149 bytes.
        fs::resize_file(datos / archivo, largo * registros);
    }

    // The categories that hold a product.
    std::vector<int> categorias(const char* clave) {
        // Sorted, so the tests can compare the whole list, such as {1, 2}.
        Query c(*bd, QStringLiteral("select CVE_CATEGORIA from CATRIAPROD where CVE_PRODUCTO = :p "
                                    "order by CVE_CATEGORIA"));
        c.bind(QStringLiteral("p"), QString::fromLatin1(clave));
        c.open();
        std::vector<int> filas;
        for (c.first(); !c.eof(); c.next())
            filas.push_back(c.field(0).asInteger());
        return filas;
    }

    // The product's price and the store's own price.
    void ponPrecios(const char* clave, double precio) {
        // Sets PRECIO_VENTAS too, unlike ponPrecioYExistencia: the AUTOPRECIO test needs the
        // store's own price to differ from the ERP's.
        Table t(*bd, QStringLiteral("PRODUCTOS"));
        t.open();
        ASSERT_TRUE(t.findKey({QString::fromLatin1(clave)}));
        t.edit();
        t.setValue(QStringLiteral("PRECIO"), precio);
        t.setValue(QStringLiteral("PRECIO_VENTAS"), precio);
        t.post();
    }

    void ponAutoPrecio(bool valor) {
        Query cuenta(*bd, QStringLiteral("select count(*) from CONFIGURACION"));
        cuenta.open();
        // A new store may have no CONFIGURACION row, and an update would then change nothing
        // without saying so; in that case the row is inserted.
        const bool hay = cuenta.field(0).asInteger() > 0;
        // The count is closed before the same table is written.
        cuenta.close();
        Query(*bd,
              hay ? QStringLiteral("update CONFIGURACION set AUTOPRECIO = %1").arg(valor ? 1 : 0)
                  : QStringLiteral("insert into CONFIGURACION (AUTOPRECIO) values (%1)")
                        .arg(valor ? 1 : 0))
            .exec();
    }

    // The pending change-log row of a product: "MOV:PRECIO" ("" when none).
    QString entrada(const char* clave) {
        // Category 0 picks the product's own row and leaves out rows logged for a category. "*:1"
        // reads as changed, with the price mark set.
        Query c(*bd, QStringLiteral("select MOVIMIENTO, PRECIO from BPRODUCTOS "
                                    "where CVE_PRODUCTO = :p and CVE_CATEGORIA = 0"));
        c.bind(QStringLiteral("p"), QString::fromLatin1(clave));
        c.open();
        if (c.eof())
            return {};
        return c.field(0).asString() + u':' + (c.field(1).asBoolean() ? u'1' : u'0');
    }
};

TEST_F(ProductosYErp, AChangedPriceAndStockAreCopiedWithChangeLogEntries) {
    auto erpObj = conecta();
    // The first run fills every product from the ERP.
    auto r = corre(*erpObj);
    EXPECT_TRUE(r.errores.empty());
    // One notice of type 4 for the whole set, not one for each product.
    EXPECT_EQ(r.datos, (std::vector<int>{4}));
    EXPECT_EQ(campo("A001", "DESCRIP_CORT").toString(), QStringLiteral("Arroz grano largo 1 kg"));
    EXPECT_EQ(campo("C003", "DESCRIP_CORT").toString(), QStringLiteral("Martillo de uña 16 oz"));
    EXPECT_DOUBLE_EQ(numero("A001", "PRECIO"), 10.0);
    EXPECT_DOUBLE_EQ(numero("A001", "PRECIO_VENTAS"), 10.0);
    EXPECT_DOUBLE_EQ(numero("A001", "EXISTENCIA"), 98.0);
    EXPECT_EQ(campo("A001", "CVE_LINEA").toString(), QStringLiteral("LIN01"));
    EXPECT_EQ(campo("A001", "NUM_MONED").toString(), QStringLiteral("1"));
    // One entry for each of the four fixture products.
    EXPECT_EQ(bitacora().size(), 4);
    EXPECT_FALSE(estampa().isEmpty());

    // A second run finds everything in step: no write, no entry.
    limpiaBitacora();
    // The ERP has not changed since the first run, so a write here would mean that some field is
    // compared in one form and stored in another.
    r = corre(*erpObj);
    EXPECT_TRUE(r.errores.empty());
    EXPECT_TRUE(r.datos.empty());
    EXPECT_TRUE(bitacora().isEmpty());

    // A price and a stock changed on the store's side are brought back and logged.
    ponPrecioYExistencia("A001", 1.0, 0.0);
    // Both values differ from the ERP's 10.00 and 98, yet the product gets a single entry, and the
    // three products in step get none.
    r = corre(*erpObj);
    EXPECT_TRUE(r.errores.empty());
    EXPECT_EQ(r.datos, (std::vector<int>{4}));
    EXPECT_DOUBLE_EQ(numero("A001", "PRECIO"), 10.0);
    EXPECT_DOUBLE_EQ(numero("A001", "EXISTENCIA"), 98.0);
    EXPECT_EQ(bitacora(), QStringList{QStringLiteral("A001:*")});
}

TEST_F(ProductosYErp, ActualizaPrecioRewritesEveryProductOnceAndIsResetAfterwards) {
    auto erpObj = conecta();
    // Brings the store in step first. Without this run the four entries checked below would appear
    // even if the setting had no effect.
    corre(*erpObj);
    limpiaBitacora();
    sa::storeadmin::TiendaIni(q(tienda)).SetActualizaPrecio(true);
    const auto r = corre(*erpObj);
    EXPECT_TRUE(r.errores.empty());
    EXPECT_EQ(bitacora().size(), 4);
    // Reset after a run that succeeded; left on, it would make each later run rewrite the whole
    // table.
    EXPECT_FALSE(sa::storeadmin::TiendaIni(q(tienda)).ActualizaPrecio());
}

TEST_F(ProductosYErp, AChangeWhoseLogEntryFailsIsNotKeptAndTheForcedUpdateWaits) {
    auto erpObj = conecta();
    corre(*erpObj);
    limpiaBitacora();
    ponPrecioYExistencia("A001", 1.0, 0.0);
    // With the forced update on, products already in step are to be written as well, so the broken
    // log affects more than A001.
    sa::storeadmin::TiendaIni(q(tienda)).SetActualizaPrecio(true);
    // Every change-log write of products fails.
    for (const char* cuando : {"INSERT", "UPDATE"})
        Query(*bd, QStringLiteral("create trigger falla_%1 before %1 on BPRODUCTOS "
                                  "begin select raise(abort, 'sin bitacora'); end")
                       .arg(QLatin1String(cuando)))
            .exec();
    // The triggers stop inserts and updates alike, because an entry may be added or an existing
    // one changed. The run's own result is not checked; the test looks at what was kept.
    corre(*erpObj);
    EXPECT_DOUBLE_EQ(numero("A001", "PRECIO"), 1.0) << "a change kept without its log entry";
    // The setting stays on, so the forced update is still owed to the next run.
    EXPECT_TRUE(sa::storeadmin::TiendaIni(q(tienda)).ActualizaPrecio());

    // Once the log takes entries again, the next run brings the change and its entry.
    for (const char* cuando : {"INSERT", "UPDATE"})
        Query(*bd, QStringLiteral("drop trigger falla_%1").arg(QLatin1String(cuando))).exec();
    // The price was left at 1.00, so this run still sees the difference and brings the product
    // back with its entry.
    corre(*erpObj);
    EXPECT_DOUBLE_EQ(numero("A001", "PRECIO"), 10.0);
    EXPECT_TRUE(bitacora().contains(QStringLiteral("A001:*")));
    EXPECT_FALSE(sa::storeadmin::TiendaIni(q(tienda)).ActualizaPrecio());
}

TEST_F(ProductosYErp, TheMinimumPriceSettingPutsTheMinimumPriceIntoTheStorePrice) {
    // Set before the run, which has to find it in the store's settings.
    sa::storeadmin::TiendaIni(q(tienda)).SetPrecio(sa::storeadmin::PrecioStoreAdmin::PrecioMinimo);
    auto erpObj = conecta();
    corre(*erpObj);
    // The fixture's lists go down 5 % each: the fifth (minimum) is 80 % of price 1.
    EXPECT_DOUBLE_EQ(numero("A001", "PRECIO_VENTAS"), 10.0 * 0.8);
}

TEST_F(ProductosYErp, AProductMissingInTheErpIsRemovedFromTheStore) {
    // Exists in the store alone; the other four have their ERP records and must stay.
    agrega(QStringLiteral("Z999"), 1);
    auto erpObj = conecta();
    const auto r = corre(*erpObj);
    EXPECT_TRUE(r.errores.empty());
    EXPECT_FALSE(existe("Z999"));
    EXPECT_TRUE(existe("A001"));
    EXPECT_TRUE(existe("D004"));
}

TEST_F(ProductosYErp, ADamagedErpIndexRemovesNothing) {
    auto erpObj = conecta();
    // A first run on whole files, so the store is in step before the damage.
    corre(*erpObj);
    // The connection is released before its index file is overwritten, and a new one made
    // afterwards, so that the damaged pages are what the ERP library reads.
    erpObj.reset();
    // The product index's pages overwritten past its header: no key can be found.
    fs::path indice;
    for (const auto& e : fs::directory_iterator(datos))
        if (e.path().filename().string().starts_with("INVE1."))
            indice = e.path();
    // Stops here when no file has that prefix; otherwise nothing would be damaged and the test
    // would pass without testing anything.
    ASSERT_FALSE(indice.empty());
    {
        // Opened for reading and writing, which neither truncates nor creates the file: the header
        // before byte 512 stays as it was.
        std::fstream f(indice, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(512);
        const std::string basura(4096, '\xFF');
        f.write(basura.data(), static_cast<std::streamsize>(basura.size()));
    }
    erpObj = conecta();
    // Whether the run reports an error is left open; what counts is that a key the index cannot
    // find is not taken for a product the ERP lacks.
    corre(*erpObj);
    for (const auto& p : sa::erpfixture::fixtureProducts())
        EXPECT_TRUE(existe(p.key.c_str())) << p.key;
}

TEST_F(ProductosYErp, WithAWarehouseTheStockIsTheWarehousesAndAProductWithoutStockThereIsRemoved) {
    // Set before the connection is made, as is the warehouse stock below.
    sa::erpfixture::setParameter(erp, 1, 34, 'S');
    for (const auto& p : sa::erpfixture::fixtureProducts())
        if (p.key != "B002")
            sa::erpfixture::addWarehouseStock({erp, datos, 1}, 3, p.key, 12.5);
    // B002 does have stock, but in warehouse 4. A check that looked at the product alone would
    // keep it, so this shows that the warehouse is part of the question.
    sa::erpfixture::addWarehouseStock({erp, datos, 1}, 4, "B002", 7);  // another warehouse
    auto erpObj = conecta();
    // Runs for warehouse 3, where three products hold 12.5 and B002 has no record.
    const auto r = correConAlmacen(*erpObj, 3);
    EXPECT_TRUE(r.errores.empty());
    EXPECT_DOUBLE_EQ(numero("A001", "EXISTENCIA"), 12.5) << "the warehouse's, not the record's 98";
    EXPECT_DOUBLE_EQ(numero("D004", "EXISTENCIA"), 12.5);
    EXPECT_FALSE(existe("B002"));
    // The removal is logged with "-", so it is handed on like other changes.
    EXPECT_TRUE(bitacora().contains(QStringLiteral("B002:-")));
}

TEST_F(ProductosYErp, AStockFileCutShortFailsTheSetAndRemovesNothing) {
    sa::erpfixture::setParameter(erp, 1, 34, 'S');
    for (const auto& p : sa::erpfixture::fixtureProducts())
        sa::erpfixture::addWarehouseStock({erp, datos, 1}, 3, p.key, 12.5);
    auto erpObj = conecta();
    // Must succeed on whole files, so the error below can only come from the cut.
    ASSERT_TRUE(correConAlmacen(*erpObj, 3).errores.empty());
    limpiaBitacora();
    // The stock file cut to its control record while connected: its indexes still
    // name every product's stock.
    corta("MULT.D01", 149);
    const auto r = correConAlmacen(*erpObj, 3);
    // The indexes still name stock that the file can no longer give: this is a failed read, code
    // 4, and not a product without stock.
    EXPECT_EQ(r.errores, (std::vector<int>{4}));
    for (const auto& p : sa::erpfixture::fixtureProducts())
        EXPECT_TRUE(existe(p.key.c_str())) << p.key;
    // Nothing was written before the failure either, so the log stays as it was emptied.
    EXPECT_TRUE(bitacora().isEmpty());
}

TEST_F(ProductosYErp, AWarehouseIndexThatFindsNothingRemovesNothingWhileTheStockFileHoldsThem) {
    sa::erpfixture::setParameter(erp, 1, 34, 'S');
    for (const auto& p : sa::erpfixture::fixtureProducts())
        sa::erpfixture::addWarehouseStock({erp, datos, 1}, 3, p.key, 12.5);
    // The index by warehouse and product overwritten past its header: no key can be
    // found in it, while the stock file and its index by product are whole.
    fs::path indice;
    for (const auto& e : fs::directory_iterator(datos))
        if (e.path().filename().string().starts_with("MULT2."))
            indice = e.path();
    // Stops when the index was not found, since the run would then read whole files.
    ASSERT_FALSE(indice.empty());
    {
        std::fstream f(indice, std::ios::in | std::ios::out | std::ios::binary);
        // An index that could not be opened would stay whole, and the test would pass without its
        // damage.
        ASSERT_TRUE(f.good());
        f.seekp(512);
        const std::string basura(4096, '\xFF');
        f.write(basura.data(), static_cast<std::streamsize>(basura.size()));
    }
    auto erpObj = conecta();
    // Unlike the cut stock file, the records are all there and only this index fails, so no error
    // code is expected or checked here.
    correConAlmacen(*erpObj, 3);
    for (const auto& p : sa::erpfixture::fixtureProducts())
        EXPECT_TRUE(existe(p.key.c_str())) << p.key;
    // This is the store's first run, so "*" entries may exist; only a removal, "-", is ruled out.
    EXPECT_FALSE(bitacora().join(u' ').contains(u'-'));
}

TEST_F(ProductosYErp, AutoPrecioMarksAPriceChangeForTheWebStoreUnlessTheProductIsPendingAsNew) {
    auto erpObj = conecta();
    // Puts all products in step, so that the prices changed next are the only differences.
    corre(*erpObj);
    limpiaBitacora();
    // The store's own price differs from the ERP's for A001 and B002; B002 waits to be
    // sent as new.
    for (const char* clave : {"A001", "B002"})
        ponPrecios(clave, 1.0);
    // Written by hand to stand for a product that the web store has not received yet: "+" with the
    // price mark off.
    Table b(*bd, QStringLiteral("BPRODUCTOS"));
    b.open();
    b.append();
    b.setValue(QStringLiteral("CVE_PRODUCTO"), QStringLiteral("B002"));
    b.setValue(QStringLiteral("CVE_CATEGORIA"), 0);
    b.setValue(QStringLiteral("MOVIMIENTO"), QStringLiteral("+"));
    b.setValue(QStringLiteral("PRODUCTO"), true);
    b.setValue(QStringLiteral("PRECIO"), false);
    b.setValue(QStringLiteral("IMAGEN"), false);
    b.post();
    b.close();
    // Turned on after the first run, whose own price changes would otherwise have been marked too.
    ponAutoPrecio(true);
    const auto r = corre(*erpObj);
    EXPECT_TRUE(r.errores.empty());
    EXPECT_DOUBLE_EQ(numero("A001", "PRECIO_VENTAS"), 10.0);
    // "*" for the change and 1 for the price mark: A001's price went from 1.00 to 10.00.
    EXPECT_EQ(entrada("A001"), QStringLiteral("*:1"));
    // The product still goes to the web store as new, once.
    EXPECT_TRUE(entrada("B002").startsWith(u'+')) << entrada("B002").toStdString();
    // Exactly one: the pending "+" is neither turned into "*" nor joined by a second entry.
    EXPECT_EQ(bitacora().count(QStringLiteral("B002:+")), 1);
    EXPECT_EQ(entrada("C003"), QString()) << "a price in step is not marked";
}

TEST_F(ProductosYErp, PrioridadTakesTheLongDescriptionWeightAndVolume) {
    // Without this setting the run has no reason to touch these fields; the tests that need the
    // long text turn it on first.
    sa::storeadmin::TiendaIni(q(tienda)).SetPrioridad(true);
    auto erpObj = conecta();
    auto r = corre(*erpObj);
    EXPECT_TRUE(r.errores.empty());
    EXPECT_EQ(campo("A001", "DESCRIP_LAR1").toString(), QStringLiteral("Producto de temporada"));
    // B002 has no long description in the ERP, and the field stays empty.
    EXPECT_EQ(campo("B002", "DESCRIP_LAR1").toString(), QString());
    EXPECT_DOUBLE_EQ(numero("A001", "PESO_KG"), 1.0);
    EXPECT_DOUBLE_EQ(numero("A001", "VOLUMEN"), 0.001);
    // In step: the text compared without regard to case, nothing rewritten.
    Query(*bd, QStringLiteral("update PRODUCTOS set DESCRIP_LAR1 = 'PRODUCTO DE TEMPORADA' "
                              "where CVE_PRODUCTO = 'A001'"))
        .exec();
    // Cleared so that the single C003 entry checked at the end belongs to the last run.
    limpiaBitacora();
    r = corre(*erpObj);
    // Only the case differs, and that counts as equal; the upper-case text stays in the store.
    EXPECT_TRUE(r.datos.empty());
    // A long description the ERP's product has none of is emptied.
    Query(*bd,
          QStringLiteral("update PRODUCTOS set DESCRIP_LAR1 = 'otra' where CVE_PRODUCTO = 'C003'"))
        .exec();
    r = corre(*erpObj);
    EXPECT_EQ(campo("C003", "DESCRIP_LAR1").toString(), QString());
    // A001, still in upper case, is not rewritten along with C003.
    EXPECT_EQ(bitacora(), QStringList{QStringLiteral("C003:*")});
}

TEST_F(ProductosYErp, ALongDescriptionThatCannotBeReadFailsTheSetAndKeepsTheText) {
    sa::storeadmin::TiendaIni(q(tienda)).SetPrioridad(true);
    auto erpObj = conecta();
    corre(*erpObj);
    // An ASSERT, because keeping the text would prove nothing if it had not been there to begin
    // with.
    ASSERT_EQ(campo("A001", "DESCRIP_LAR1").toString(), QStringLiteral("Producto de temporada"));
    limpiaBitacora();
    // The products' observation file cut to its control record while connected.
    corta("OBIN.D01", 35);
    const auto r = corre(*erpObj);
    // An unreadable text fails the set, whereas a product with no text has the field emptied, as
    // the test before this one shows for C003.
    EXPECT_EQ(r.errores, (std::vector<int>{4}));
    EXPECT_EQ(campo("A001", "DESCRIP_LAR1").toString(), QStringLiteral("Producto de temporada"));
    EXPECT_TRUE(bitacora().isEmpty());
}

TEST_F(ProductosYErp, AProductInTwoCategoriesIsRemovedFromBothAndDeleted) {
    agrega(QStringLiteral("Z999"), 1);
    // The second category is added by hand because agrega would also try to add the product again
    // under the same key.
    Table c(*bd, QStringLiteral("CATRIAPROD"));
    c.open();
    c.append();
    c.setValue(QStringLiteral("CVE_CATEGORIA"), 2);
    c.setValue(QStringLiteral("CVE_PRODUCTO"), QStringLiteral("Z999"));
    c.setValue(QStringLiteral("ORDEN"), 100);
    c.post();
    c.close();
    // Confirms both rows, so that the empty list after the run means two removals.
    ASSERT_EQ(categorias("Z999"), (std::vector<int>{1, 2}));
    auto erpObj = conecta();
    const auto r = corre(*erpObj);
    EXPECT_TRUE(r.errores.empty());
    EXPECT_FALSE(existe("Z999"));
    EXPECT_TRUE(categorias("Z999").empty());
    // The products that stay keep their category.
    EXPECT_EQ(categorias("A001"), (std::vector<int>{1}));
    EXPECT_TRUE(bitacora().contains(QStringLiteral("Z999:-")));
}

TEST_F(ProductosYErp, AStoreTableWithoutTheTaxSchemeColumnKeepsItsPrices2To4) {
    // Values the ERP's lists would not give, so a copied price could not be mistaken for a kept
    // one.
    Query(*bd, QStringLiteral("update PRODUCTOS set PRECIO2 = 1.5, PRECIO3 = 2.5, PRECIO4 = 3.5"))
        .exec();
    // Dropped before the run, to give a store table that lacks the column.
    Query(*bd, QStringLiteral("alter table PRODUCTOS drop column CVEESQIMP")).exec();
    auto erpObj = conecta();
    auto r = corre(*erpObj);
    EXPECT_TRUE(r.errores.empty());
    // The first price is still copied; leaving out prices 2 to 4 does not stop the rest of the
    // row.
    EXPECT_DOUBLE_EQ(numero("A001", "PRECIO"), 10.0);
    EXPECT_DOUBLE_EQ(numero("A001", "PRECIO2"), 1.5);
    EXPECT_DOUBLE_EQ(numero("A001", "PRECIO3"), 2.5);
    EXPECT_DOUBLE_EQ(numero("A001", "PRECIO4"), 3.5);
    // Nor are they compared: a second run finds everything in step.
    limpiaBitacora();
    r = corre(*erpObj);
    EXPECT_TRUE(r.datos.empty());
}

// The mail is left unset, so the one found after the run must have been copied from the ERP. The
// key takes five characters with leading blanks, as the ERP writes it.
void agregaVendedor(Database& bd, const char* clave, const char* nombre) {
    Table t(bd, QStringLiteral("VENDEDORES"));
    t.open();
    t.append();
    t.setValue(QStringLiteral("CVE_VEND"), QString::fromLatin1(clave));
    t.setValue(QStringLiteral("NOMBRE"), QString::fromLatin1(nombre));
    t.post();
}

TEST_F(ProductosYErp, TheSellersSetCopiesAChangedSellerAndRemovesOneTheErpLacks) {
    // The fixture's sellers are "    1" Laura and "    2" Jorge, numbered by the ERP.
    agregaVendedor(*bd, "    1", "Otro nombre");
    // No ERP seller has this key, so the row must go.
    agregaVendedor(*bd, "    9", "Sin vendedor en el ERP");
    auto erpObj = conecta();
    const auto r = corre(*erpObj, 7);
    EXPECT_TRUE(r.errores.empty());
    // The sellers set announces its changes as type 5.
    EXPECT_EQ(r.datos, (std::vector<int>{5}));
    Query v(*bd,
            QStringLiteral("select CVE_VEND, NOMBRE, CORREO from VENDEDORES order by CVE_VEND"));
    v.open();
    ASSERT_FALSE(v.eof());
    EXPECT_EQ(v.field(0).asString(), QStringLiteral("    1"));
    EXPECT_EQ(v.field(1).asString(), QStringLiteral("Laura Méndez Ruiz"));
    EXPECT_EQ(v.field(2).asString(), QStringLiteral("laura.mendez@ejemplo.mx"));
    v.next();
    // One row remains. This shows that seller 9 is gone and also that the ERP's seller 2, which
    // the store did not have, was not added: the set updates and deletes but does not insert.
    EXPECT_TRUE(v.eof());
    v.close();
    // The whole-table log row is marked changed.
    Query b(*bd, QStringLiteral("select count(*) from BVENDEDORES"));
    b.open();
    EXPECT_GE(b.field(0).asInteger(), 1);
}

TEST_F(ProductosYErp, TheCustomersSetCopiesACustomerRemovesOneTheErpLacksAndThenRests) {
    // One customer to be rewritten, one that the ERP lacks, and MOSTR, which must still be there
    // after the run.
    for (const char* clave : {"    1", "    7", "MOSTR"}) {
        Table t(*bd, QStringLiteral("CLIENTES"));
        t.open();
        t.append();
        t.setValue(QStringLiteral("CVE_CLIENTE"), QString::fromLatin1(clave));
        t.setValue(QStringLiteral("NOMBRE"), QStringLiteral("Antes"));
        t.post();
    }
    auto erpObj = conecta();
    auto r = corre(*erpObj, 0);
    EXPECT_TRUE(r.errores.empty());
    // Type 2 announces customers; their error code is 3, as a later test shows.
    EXPECT_EQ(r.datos, (std::vector<int>{2}));
    Query c(*bd, QStringLiteral("select CVE_CLIENTE, NOMBRE from CLIENTES order by CVE_CLIENTE"));
    c.open();
    QStringList filas;
    for (c.first(); !c.eof(); c.next())
        filas << c.field(0).asString() + u':' + c.field(1).asString();
    c.close();
    EXPECT_EQ(filas.size(), 2);
    EXPECT_EQ(filas.value(0), QStringLiteral("    1:Abarrotes La Esperanza"));
    EXPECT_TRUE(filas.value(1).startsWith(QStringLiteral("MOSTR:")));
    Query b(*bd,
            QStringLiteral("select CVE_CLIENTE, MOVIMIENTO from BCLIENTES order by CVE_CLIENTE"));
    b.open();
    QStringList entradas;
    for (b.first(); !b.eof(); b.next())
        entradas << b.field(0).asString() + u':' + b.field(1).asString();
    b.close();
    // "*" for the rewritten customer and "-" for the removed one. Here the keys are not trimmed,
    // so the leading blanks are part of the comparison.
    EXPECT_TRUE(entradas.contains(QStringLiteral("    1:*")));
    EXPECT_TRUE(entradas.contains(QStringLiteral("    7:-")));

    // In step now: a second run writes nothing.
    r = corre(*erpObj, 0);
    EXPECT_TRUE(r.errores.empty());
    EXPECT_TRUE(r.datos.empty());
}

// Store customers with these keys, named "Antes".
void agregaClientes(Database& bd, std::initializer_list<const char*> claves) {
    // The keys must carry the ERP's leading blanks to five characters; a bare "1" would be a
    // different customer.
    for (const char* clave : claves) {
        Table t(bd, QStringLiteral("CLIENTES"));
        t.open();
        t.append();
        t.setValue(QStringLiteral("CVE_CLIENTE"), QString::fromLatin1(clave));
        t.setValue(QStringLiteral("NOMBRE"), QStringLiteral("Antes"));
        t.post();
    }
}

QStringList entradasClientes(Database& bd) {
    // The pending entries as "KEY:MOV" in key order, with the key's blanks kept, unlike bitacora
    // for products.
    Query b(bd,
            QStringLiteral("select CVE_CLIENTE, MOVIMIENTO from BCLIENTES order by CVE_CLIENTE"));
    b.open();
    QStringList entradas;
    for (b.first(); !b.eof(); b.next())
        entradas << b.field(0).asString() + u':' + b.field(1).asString();
    return entradas;
}

TEST_F(ProductosYErp, ACustomersObservationThatCannotBeReadFailsTheSetAndKeepsTheText) {
    // Customer "    1" gets observation 1 of the customers' observation file.
    std::string observacion(260, '\0');
    // The text has 21 characters and replaces 21 bytes from offset 4, so the record keeps its 260
    // bytes. The first four stay zero.
    observacion.replace(4, 21, "Entregar por la tarde");
    sa::erpfixture::appendRecords({erp, datos, 1}, sa::erpfixture::kObsClientes, {observacion});
    {
        // The inner block closes the file, so the change is on disk before the ERP connection
        // reads it.
        std::fstream f(datos / "CLIE.D01", std::ios::in | std::ios::out | std::ios::binary);
        std::string registro(580, '\0');
        bool hallado = false;
        // Record 0 is the control record, so the walk starts at 1, at byte 580. A read past the
        // end fails and stops the loop with `hallado` still false.
        for (int n = 1; !hallado && f.seekg(580 * n) && f.read(registro.data(), 580); ++n) {
            if (registro.compare(0, 5, "    1") != 0)
                continue;
            const std::int32_t uno = 1;
            // Goes back into the record just read; a file stream needs this seek before it changes
            // from reading to writing. For record 1 the position is 580 + 268 = 848.
            f.seekp(580 * n + 268);
            f.write(reinterpret_cast<const char*>(&uno), 4);
            hallado = true;
        }
        // Without the link to the observation the customer would have no text to lose.
        ASSERT_TRUE(hallado);
    }
    agregaClientes(*bd, {"    1"});
    sa::storeadmin::TiendaIni(q(tienda)).SetPrioridad(true);
    auto erpObj = conecta();
    auto r = corre(*erpObj, 0);
    EXPECT_TRUE(r.errores.empty());
    Query c(*bd, QStringLiteral("select OBSERVACIONES from CLIENTES"));
    c.open();
    // Proves that the text was copied once from a whole file, which the check after the cut
    // depends on.
    ASSERT_EQ(c.field(0).asString(), QStringLiteral("Entregar por la tarde"));
    // Closed here and opened again after the second run, so the same query reads the row afresh.
    c.close();
    Query(*bd, QStringLiteral("delete from BCLIENTES")).exec();

    // The observation file cut to its control record while connected.
    corta("OBCL.D01", 260);
    r = corre(*erpObj, 0);
    // Code 3, the customers set; a text that cannot be read is not taken for an empty one.
    EXPECT_EQ(r.errores, (std::vector<int>{3}));
    c.open();
    EXPECT_EQ(c.field(0).asString(), QStringLiteral("Entregar por la tarde"));
    c.close();
    // The failed run left no entry behind either.
    EXPECT_TRUE(entradasClientes(*bd).isEmpty());
}

TEST_F(ProductosYErp, OnAnErpAfter3TheCustomersSellerIsCopiedSoTheCustomerRests) {
    // Two customers whose sellers are "    1" and "    2" in the ERP, so one fixed value could not
    // satisfy both checks.
    agregaClientes(*bd, {"    1", "    2"});
    auto erpObj = conecta();
    // After the connection, whose version probe writes the fixture ERP's "30".
    sa::storeadmin::StoreAdminIni(q(programa) + u'/').SetVersionReal(QStringLiteral("40"));
    auto r = corre(*erpObj, 0);
    EXPECT_TRUE(r.errores.empty());
    Query c(*bd, QStringLiteral("select CVE_VEND, RETXFLETE from CLIENTES order by CVE_CLIENTE"));
    c.open();
    // The store rows were added without a seller, so this value came from the ERP.
    EXPECT_EQ(c.field(0).asString(), QStringLiteral("    1"));
    EXPECT_EQ(c.field(1).asString(), QStringLiteral("N"));
    c.next();
    EXPECT_EQ(c.field(0).asString(), QStringLiteral("    2"));
    c.close();
    // Emptied so that an entry found after the second run can only be its own.
    Query(*bd, QStringLiteral("delete from BCLIENTES")).exec();
    r = corre(*erpObj, 0);
    EXPECT_TRUE(r.errores.empty());
    // A field that is compared but not copied would differ again on each run and rewrite the
    // customer every time.
    EXPECT_TRUE(r.datos.empty()) << "rewritten on every run";
    EXPECT_TRUE(entradasClientes(*bd).isEmpty());
}

}  // namespace
