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

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

const char* const kStack[] = {"libErpFiles.so", "libErpBase.so",      "libErpProc.so",
                              "libErpEnv.so",   "libErpLibShared.so", "libErpLink.so"};

struct Corrida {
    std::vector<int> errores;
    std::vector<int> datos;
    int fines = 0;
};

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

        for (const auto& p : sa::erpfixture::fixtureProducts())
            agrega(QString::fromStdString(p.key), 1);
    }

    std::unique_ptr<InterfazVaro> conecta() {
        return creaInterfazErp(programa / "STOREADMIN.Ini")(1, q(datos), q(erp));
    }

    // A store product in category `categoria`.
    void agrega(const QString& clave, int categoria) {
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

    QVariant campo(const char* clave, const char* nombre) {
        Table t(*bd, QStringLiteral("PRODUCTOS"));
        t.open();
        if (!t.findKey({QString::fromLatin1(clave)}))
            return QStringLiteral("<sin producto>");
        return t.value(QString::fromLatin1(nombre));
    }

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
        Query c(*bd, QStringLiteral("select CVE_PRODUCTO, MOVIMIENTO from BPRODUCTOS "
                                    "order by CVE_PRODUCTO"));
        c.open();
        QStringList filas;
        for (c.first(); !c.eof(); c.next())
            filas << c.field(0).asString().trimmed() + u':' + c.field(1).asString();
        return filas;
    }

    void limpiaBitacora() { Query(*bd, QStringLiteral("delete from BPRODUCTOS")).exec(); }

    void ponPrecioYExistencia(const char* clave, double precio, double existencia) {
        Table t(*bd, QStringLiteral("PRODUCTOS"));
        t.open();
        ASSERT_TRUE(t.findKey({QString::fromLatin1(clave)}));
        t.edit();
        t.setValue(QStringLiteral("PRECIO"), precio);
        t.setValue(QStringLiteral("EXISTENCIA"), existencia);
        t.post();
    }

    // Runs the worker over one set alone (the products by default) and waits for it.
    Corrida corre(InterfazVaro& erpObj, int set = 1) {
        ConfiguracionHilo c;
        c.dirTienda = q(tienda);
        c.carpetaPrograma = q(programa) + u'/';
        c.mascara[static_cast<std::size_t>(set)] = true;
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
        avisos.Fin = [&] {
            std::lock_guard l(m);
            ++r.fines;
        };
        THiloMonitorVaro hilo(c, erpObj, avisos);
        hilo.Inicia();
        hilo.wait();
        return r;
    }

    QString estampa() {
        return sa::storeadmin::TiendaIni(q(tienda)).ini().readString(
            QStringLiteral("TRAY_Mercalo_Varo"), QStringLiteral("Fecha_Inventarios"), QString());
    }
};

TEST_F(ProductosYErp, AChangedPriceAndStockAreCopiedWithChangeLogEntries) {
    auto erpObj = conecta();
    // The first run fills every product from the ERP.
    auto r = corre(*erpObj);
    EXPECT_TRUE(r.errores.empty());
    EXPECT_EQ(r.datos, (std::vector<int>{4}));
    EXPECT_EQ(campo("A001", "DESCRIP_CORT").toString(), QStringLiteral("Arroz grano largo 1 kg"));
    EXPECT_EQ(campo("C003", "DESCRIP_CORT").toString(), QStringLiteral("Martillo de uña 16 oz"));
    EXPECT_DOUBLE_EQ(numero("A001", "PRECIO"), 10.0);
    EXPECT_DOUBLE_EQ(numero("A001", "PRECIO_VENTAS"), 10.0);
    EXPECT_DOUBLE_EQ(numero("A001", "EXISTENCIA"), 98.0);
    EXPECT_EQ(campo("A001", "CVE_LINEA").toString(), QStringLiteral("LIN01"));
    EXPECT_EQ(campo("A001", "NUM_MONED").toString(), QStringLiteral("1"));
    EXPECT_EQ(bitacora().size(), 4);
    EXPECT_FALSE(estampa().isEmpty());

    // A second run finds everything in step: no write, no entry.
    limpiaBitacora();
    r = corre(*erpObj);
    EXPECT_TRUE(r.errores.empty());
    EXPECT_TRUE(r.datos.empty());
    EXPECT_TRUE(bitacora().isEmpty());

    // A price and a stock changed on the store's side are brought back and logged.
    ponPrecioYExistencia("A001", 1.0, 0.0);
    r = corre(*erpObj);
    EXPECT_TRUE(r.errores.empty());
    EXPECT_EQ(r.datos, (std::vector<int>{4}));
    EXPECT_DOUBLE_EQ(numero("A001", "PRECIO"), 10.0);
    EXPECT_DOUBLE_EQ(numero("A001", "EXISTENCIA"), 98.0);
    EXPECT_EQ(bitacora(), QStringList{QStringLiteral("A001:*")});
}

TEST_F(ProductosYErp, ActualizaPrecioRewritesEveryProductOnceAndIsResetAfterwards) {
    auto erpObj = conecta();
    corre(*erpObj);
    limpiaBitacora();
    sa::storeadmin::TiendaIni(q(tienda)).SetActualizaPrecio(true);
    const auto r = corre(*erpObj);
    EXPECT_TRUE(r.errores.empty());
    EXPECT_EQ(bitacora().size(), 4);
    EXPECT_FALSE(sa::storeadmin::TiendaIni(q(tienda)).ActualizaPrecio());
}

TEST_F(ProductosYErp, AChangeWhoseLogEntryFailsIsNotKeptAndTheForcedUpdateWaits) {
    auto erpObj = conecta();
    corre(*erpObj);
    limpiaBitacora();
    ponPrecioYExistencia("A001", 1.0, 0.0);
    sa::storeadmin::TiendaIni(q(tienda)).SetActualizaPrecio(true);
    // Every change-log write of products fails.
    for (const char* cuando : {"INSERT", "UPDATE"})
        Query(*bd, QStringLiteral("create trigger falla_%1 before %1 on BPRODUCTOS "
                                  "begin select raise(abort, 'sin bitacora'); end")
                       .arg(QLatin1String(cuando)))
            .exec();
    corre(*erpObj);
    EXPECT_DOUBLE_EQ(numero("A001", "PRECIO"), 1.0) << "a change kept without its log entry";
    EXPECT_TRUE(sa::storeadmin::TiendaIni(q(tienda)).ActualizaPrecio());

    // Once the log takes entries again, the next run brings the change and its entry.
    for (const char* cuando : {"INSERT", "UPDATE"})
        Query(*bd, QStringLiteral("drop trigger falla_%1").arg(QLatin1String(cuando))).exec();
    corre(*erpObj);
    EXPECT_DOUBLE_EQ(numero("A001", "PRECIO"), 10.0);
    EXPECT_TRUE(bitacora().contains(QStringLiteral("A001:*")));
    EXPECT_FALSE(sa::storeadmin::TiendaIni(q(tienda)).ActualizaPrecio());
}

TEST_F(ProductosYErp, TheMinimumPriceSettingPutsTheMinimumPriceIntoTheStorePrice) {
    sa::storeadmin::TiendaIni(q(tienda)).SetPrecio(sa::storeadmin::PrecioStoreAdmin::PrecioMinimo);
    auto erpObj = conecta();
    corre(*erpObj);
    // The fixture's lists go down 5 % each: the fifth (minimum) is 80 % of price 1.
    EXPECT_DOUBLE_EQ(numero("A001", "PRECIO_VENTAS"), 10.0 * 0.8);
}

TEST_F(ProductosYErp, AProductMissingInTheErpIsRemovedFromTheStore) {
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
    corre(*erpObj);
    erpObj.reset();
    // The product index's pages overwritten past its header: no key can be found.
    fs::path indice;
    for (const auto& e : fs::directory_iterator(datos))
        if (e.path().filename().string().starts_with("INVE1."))
            indice = e.path();
    ASSERT_FALSE(indice.empty());
    {
        std::fstream f(indice, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(512);
        const std::string basura(4096, '\xFF');
        f.write(basura.data(), static_cast<std::streamsize>(basura.size()));
    }
    erpObj = conecta();
    corre(*erpObj);
    for (const auto& p : sa::erpfixture::fixtureProducts())
        EXPECT_TRUE(existe(p.key.c_str())) << p.key;
}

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
    agregaVendedor(*bd, "    9", "Sin vendedor en el ERP");
    auto erpObj = conecta();
    const auto r = corre(*erpObj, 7);
    EXPECT_TRUE(r.errores.empty());
    EXPECT_EQ(r.datos, (std::vector<int>{5}));
    Query v(*bd,
            QStringLiteral("select CVE_VEND, NOMBRE, CORREO from VENDEDORES order by CVE_VEND"));
    v.open();
    ASSERT_FALSE(v.eof());
    EXPECT_EQ(v.field(0).asString(), QStringLiteral("    1"));
    EXPECT_EQ(v.field(1).asString(), QStringLiteral("Laura Méndez Ruiz"));
    EXPECT_EQ(v.field(2).asString(), QStringLiteral("laura.mendez@ejemplo.mx"));
    v.next();
    EXPECT_TRUE(v.eof());
    v.close();
    // The whole-table log row is marked changed.
    Query b(*bd, QStringLiteral("select count(*) from BVENDEDORES"));
    b.open();
    EXPECT_GE(b.field(0).asInteger(), 1);
}

TEST_F(ProductosYErp, TheCustomersSetCopiesACustomerRemovesOneTheErpLacksAndThenRests) {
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
    EXPECT_TRUE(entradas.contains(QStringLiteral("    1:*")));
    EXPECT_TRUE(entradas.contains(QStringLiteral("    7:-")));

    // In step now: a second run writes nothing.
    r = corre(*erpObj, 0);
    EXPECT_TRUE(r.errores.empty());
    EXPECT_TRUE(r.datos.empty());
}

}  // namespace
