// The demo's store linked to the simulated web store.
#include "busqueda/BusquedaTienda.h"
#include "changelog/MBitacora.h"
#include "contrasena/CodificaContrasena.h"
#include "controlarchivos/ControlArchivos.h"
#include "erpfixture/ErpCommand.h"
#include "erpfixture/ErpFixture.h"
#include "erpfixture/SalesDocuments.h"
#include "interfaz/Interfaz.h"
#include "mapeo/Varo25.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/DemoStep.h"
#include "mkinstall/Installation.h"
#include "pedidos/PagosData.h"
#include "posteo/GrabaPedido.h"
#include "sincronizador/InterfazErp.h"
#include "sincronizador/PedidosVaro.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"
#include "webstore/WebStore.h"
#include "websynclib/WebSyncApi.h"
#include "win/Cp1252.h"
#include "win/WinPaths.h"

#include <gtest/gtest.h>

#include <QImageReader>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;
using namespace sa::tabledb;
using sa::test::TempDir;

namespace {

QString qpath(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// The demo store is created over the fixture ERP company, so the installation takes
// the ERP stack from the build's program folder.
struct Demo {
    TempDir inst{"inst"};
    sa::install::Options options() const {
        return {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false};
    }
    Demo() {
        sa::install::Report report;
        sa::install::buildInstallation(options());
        sa::install::writeDemoStore(options(), report);
    }
};

int contadorTiendas(const fs::path& inst) {
    Session session(QStringLiteral("S"));
    Database registry(session, qpath(inst / "bin/Tiendas"));
    Table control(registry, QStringLiteral("CONTROL"));
    control.open();
    return control.first()
               ? static_cast<int>(control.value(QStringLiteral("CONTROLTIENDA")).toInt())
               : -1;
}

bool hayTienda(const fs::path& inst, int tienda) {
    Session session(QStringLiteral("S"));
    Database registry(session, qpath(inst / "bin/Tiendas"));
    Table t(registry, QStringLiteral("TIENDAS"));
    t.open();
    return t.findKey({tienda});
}

}  // namespace

TEST(DemoStore, IsLinkedToASimulatedWebStoreWithThreeOrdersWaiting) {
    Demo d;
    sa::webstore::WebStore web(qpath(d.inst / "web"));
    EXPECT_EQ(web.espera(QLatin1String(sa::install::kDemoAfiliado)).pedidos, 3);
    EXPECT_TRUE(web.contrasenaCorrecta(QLatin1String(sa::install::kDemoAfiliado),
                                       QLatin1String(sa::install::kDemoContrasena)));

    Session session(QStringLiteral("S"));
    Database registry(session, qpath(d.inst / "bin/Tiendas"));
    Table t(registry, QStringLiteral("TIENDAS"));
    t.open();
    ASSERT_TRUE(t.findKey({1}));
    EXPECT_EQ(t.value(QStringLiteral("SERVCOMM")).toString(), qpath(d.inst / "web"));
    EXPECT_EQ(t.value(QStringLiteral("PUERTO")).toInt(), 11001);
    EXPECT_EQ(t.value(QStringLiteral("CVE_ASOCIADO")).toString(), QStringLiteral("demo"));
    EXPECT_EQ(sa::storeadmin::CodificaContrasena(t.value(QStringLiteral("CONTRASENA")).toString(),
                                                 sa::storeadmin::ModoContrasena::Decodifica),
              QLatin1String(sa::install::kDemoContrasena));
    EXPECT_TRUE(fs::is_directory(d.inst / "bin/Tiendas/Tienda1/Envio"));
    Table control(registry, QStringLiteral("CONTROL"));
    control.open();
    control.first();
    EXPECT_EQ(control.value(QStringLiteral("CONTROLTIENDA")).toInt(), 2);
}

// --fresh wipes the installation once, before anything is made: the demo store and the
// web store that the build made are there at its end.
TEST(DemoStore, AFreshDemoBuildWipesTheOldInstallationAndKeepsWhatItMade) {
    TempDir inst{"inst"};
    sa::install::Options o{inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(),
                           false};
    for (const bool antes : {false, true}) {
        SCOPED_TRACE(antes ? "over an installation" : "in an empty folder");
        if (antes)
            sa::test::writeFile(inst / "bin/Tiendas/viejo.txt", "de antes");
        o.fresh = true;
        sa::install::buildDemoInstallation(o);
        EXPECT_FALSE(fs::exists(inst / "bin/Tiendas/viejo.txt"));
        EXPECT_TRUE(fs::is_directory(inst / "bin/Tiendas/Tienda1/Envio"));
        sa::webstore::WebStore web(qpath(inst / "web"));
        EXPECT_EQ(web.espera(QLatin1String(sa::install::kDemoAfiliado)).pedidos, 3);
        Session session(QStringLiteral("S"));
        Database registry(session, qpath(inst / "bin/Tiendas"));
        Table t(registry, QStringLiteral("TIENDAS"));
        t.open();
        EXPECT_TRUE(t.findKey({1}));
    }
}

// The example store is usable: every list of the stores registry shows it, file
// control's included, as it shows the demo store.
TEST(DemoStore, TheExampleStoreIsListedByFileControlAsTheDemoStoreIs) {
    Demo d;
    Session session(QStringLiteral("S"));
    Database registry(session, qpath(d.inst / "bin/Tiendas"));
    {
        Table t(registry, QStringLiteral("TIENDAS"));
        t.open();
        ASSERT_TRUE(t.findKey({0}));
        EXPECT_EQ(t.value(QStringLiteral("NOMBRE_TIENDA")).toString(),
                  QStringLiteral("Tienda Ejemplo, S.A. de C.V."));
        EXPECT_EQ(t.value(QStringLiteral("TRADUCIDO")).toString(), QStringLiteral("2"));
    }
    sa::storeadmin::TControlArchivos control(session, registry);
    QList<int> claves;
    for (const auto& tienda : control.Tiendas())
        claves << tienda.clave;
    EXPECT_EQ(claves, (QList<int>{0, 1}));
}

// A demo made before: StoreAdmin made the example store's row at its first start,
// without TRADUCIDO. Building the demo again mends that, and only that.
TEST(DemoStore, AnExampleStoreRowWithoutTraducidoIsMended) {
    Demo d;
    {
        Session session(QStringLiteral("S"));
        Database registry(session, qpath(d.inst / "bin/Tiendas"));
        Table t(registry, QStringLiteral("TIENDAS"));
        t.open();
        ASSERT_TRUE(t.findKey({0}));
        t.edit();
        t.setValue(QStringLiteral("TRADUCIDO"), QVariant());
        t.setValue(QStringLiteral("RESPONSABLE"), QStringLiteral("Cambiado"));
        t.post();
    }
    sa::install::Report report;
    sa::install::writeDemoStore(d.options(), report);
    EXPECT_EQ(report.lines, std::vector<std::string>{
                                "bin/Tiendas: the example store (0) listed as a store of this "
                                "version"});
    Session session(QStringLiteral("S"));
    Database registry(session, qpath(d.inst / "bin/Tiendas"));
    Table t(registry, QStringLiteral("TIENDAS"));
    t.open();
    ASSERT_TRUE(t.findKey({0}));
    EXPECT_EQ(t.value(QStringLiteral("TRADUCIDO")).toString(), QStringLiteral("2"));
    EXPECT_EQ(t.value(QStringLiteral("RESPONSABLE")).toString(), QStringLiteral("Cambiado"));
}

// The wizard and the configuration's design tab have a template to offer (the
// example store's own), and each of the demo's stores has it applied.
TEST(DemoStore, CarriesTheExampleStoresDesignTemplate) {
    Demo d;
    EXPECT_TRUE(fs::is_regular_file(d.inst / "bin/Plantillas/00070/estilo.ini"));
    EXPECT_TRUE(fs::is_regular_file(d.inst / "bin/Plantillas/00070/preliminar.gif"));
    // Applied to both stores, as the wizard applies a template: the copy in the store's
    // folder names it, and so does the store's row.
    for (const char* tienda : {"TiendaEjemplo", "Tienda1"}) {
        SCOPED_TRACE(tienda);
        const fs::path plantillas = d.inst / "bin/Tiendas" / tienda / "Plantillas";
        EXPECT_NE(sa::test::readFile(plantillas / "estilo.ini").find("Clave=00070"),
                  std::string::npos);
        EXPECT_TRUE(fs::is_regular_file(plantillas / "preliminar.gif"));
        EXPECT_TRUE(fs::is_regular_file(plantillas / "EsqQSomos.html"));
    }
    Session session(QStringLiteral("S"));
    Database registry(session, qpath(d.inst / "bin/Tiendas"));
    Table t(registry, QStringLiteral("TIENDAS"));
    t.open();
    ASSERT_TRUE(t.findKey({1}));
    EXPECT_EQ(t.value(QStringLiteral("CVE_PLANTILLA")).toString(), QStringLiteral("00070"));
}

// Each store carries its logo as a store the wizard makes does, so that the design
// tab shows a picture: of its template's logo size and within the logo's size limit.
TEST(DemoStore, EachStoreCarriesItsLogoOfItsTemplatesSize) {
    Demo d;
    Session session(QStringLiteral("S"));
    Database registry(session, qpath(d.inst / "bin/Tiendas"));
    Table t(registry, QStringLiteral("TIENDAS"));
    t.open();
    const struct {
        int tienda;
        const char* carpeta;
        const char* logo;
    } casos[] = {{0, "TiendaEjemplo", "logo1compress.JPG"}, {1, "Tienda1", "LOGOTIPO.JPG"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.carpeta);
        ASSERT_TRUE(t.findKey({caso.tienda}));
        EXPECT_EQ(t.value(QStringLiteral("LOGOTIPO")).toString(), QString::fromLatin1(caso.logo));
        const fs::path archivo = d.inst / "bin/Tiendas" / caso.carpeta / "Imagenes" / caso.logo;
        ASSERT_TRUE(fs::is_regular_file(archivo));
        EXPECT_LE(fs::file_size(archivo), 10240u);
        QImageReader lector(qpath(archivo));
        EXPECT_EQ(lector.format(), QByteArray("jpeg"));
        EXPECT_EQ(lector.size(), QSize(293, 142));
    }
}

TEST(DemoStore, BuildingAgainChangesNothing) {
    Demo d;
    const auto before = sa::test::listTree(d.inst.path());
    sa::install::Report report;
    sa::install::writeDemoStore(d.options(), report);
    EXPECT_EQ(sa::test::listTree(d.inst.path()), before);
    EXPECT_TRUE(report.lines.empty());
}

// What a user of the demo does first: receive the waiting orders through the
// transmission library with the store's own settings.
// Receives the demo store's waiting web orders as its first transmission does, with
// the store's own settings; answers the store's folder.
QString recibePedidos(const Demo& d) {
    Session session(QStringLiteral("S"));
    QString servidor, carpeta, contrasena;
    {
        Database registry(session, qpath(d.inst / "bin/Tiendas"));
        Table t(registry, QStringLiteral("TIENDAS"));
        t.open();
        if (!t.findKey({1}))
            return {};
        servidor = t.value(QStringLiteral("SERVCOMM")).toString();
        carpeta = t.value(QStringLiteral("DIR_LOCAL")).toString();
        contrasena =
            sa::storeadmin::CodificaContrasena(t.value(QStringLiteral("CONTRASENA")).toString(),
                                               sa::storeadmin::ModoContrasena::Decodifica);
    }
    char* bloque = static_cast<char*>(std::calloc(1, 1));
    const int r = RecibePaqueteDll(
        "demo", contrasena.toUtf8().constData(), servidor.toUtf8().constData(), "11001",
        carpeta.toUtf8().constData(), qpath(d.inst / "bin").toUtf8().constData(), &bloque);
    EXPECT_EQ(r, WS_OK) << bloque;
    EXPECT_STREQ(bloque, "conpaquete");
    std::free(bloque);
    return r == WS_OK ? carpeta : QString();
}

TEST(DemoStore, ItsWaitingOrdersAreReceivedIntoTheStoreAsPending) {
    Demo d;
    const QString carpeta = recibePedidos(d);
    ASSERT_FALSE(carpeta.isEmpty());
    Session session(QStringLiteral("S"));
    Database store(session, carpeta);
    Query q(store, QStringLiteral("SELECT COUNT(*) AS N FROM PEDIDOS WHERE CVE_ESTATUS = 1"));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 3);
    Query p(store, QStringLiteral("SELECT COUNT(*) AS N FROM PARTIDAS"));
    p.open();
    EXPECT_EQ(p.field(0).asInteger(), 5);
}

// The waiting orders are taxed as the web store prices the products, by their tax
// scheme (IVA 16%, the company's fourth tax): each line carries its rates, each order
// its tax total, a total of subtotal and tax, and a payment of that total, so that the
// ERP's invoice of a posted order comes to what the buyer paid.
TEST(DemoStore, ItsWaitingOrdersCarryTheTaxOfTheirProductsScheme) {
    Demo d;
    const QString carpeta = recibePedidos(d);
    ASSERT_FALSE(carpeta.isEmpty());
    Session session(QStringLiteral("S"));
    Database store(session, carpeta);
    Query lineas(store, QStringLiteral("SELECT IMPUESTO_1, IMPUESTO_2, IMPUESTO_3, IMPUESTO_4 "
                                       "FROM PARTIDAS"));
    lineas.open();
    int n = 0;
    for (bool hay = lineas.first(); hay; hay = lineas.next(), ++n) {
        EXPECT_EQ(lineas.field(0).asFloat(), 0.0);
        EXPECT_EQ(lineas.field(1).asFloat(), 0.0);
        EXPECT_EQ(lineas.field(2).asFloat(), 0.0);
        EXPECT_EQ(lineas.field(3).asFloat(), 16.0);
    }
    EXPECT_EQ(n, 5);
    struct Esperado {
        const char* pedido;
        double subtotal, iva, total;
    };
    Table pedidos(store, QStringLiteral("PEDIDOS"));
    pedidos.open();
    Query pago(store, QStringLiteral("SELECT MONTO FROM PAGOS WHERE CVE_PEDIDO = :p"));
    for (const Esperado& e : {Esperado{"1", 55.0, 8.8, 63.8}, Esperado{"2", 120.0, 19.2, 139.2},
                              Esperado{"3", 181.0, 28.96, 209.96}}) {
        SCOPED_TRACE(e.pedido);
        Query q(store, QStringLiteral("SELECT SUBTOTAL, IEPS, IVA, IMP_TOT3, IMP_TOT4, TOTAL, "
                                      "SALDO FROM PEDIDOS WHERE TRIM(CVE_PEDIDO) = :p"));
        q.bind(QStringLiteral("p"), QLatin1String(e.pedido));
        q.open();
        ASSERT_FALSE(q.isEmpty());
        EXPECT_NEAR(q.field(0).asFloat(), e.subtotal, 1e-9);
        EXPECT_NEAR(q.field(1).asFloat(), 0.0, 1e-9);
        EXPECT_NEAR(q.field(2).asFloat(), 0.0, 1e-9);
        EXPECT_NEAR(q.field(3).asFloat(), 0.0, 1e-9);
        EXPECT_NEAR(q.field(4).asFloat(), e.iva, 1e-9);
        EXPECT_NEAR(q.field(5).asFloat(), e.total, 1e-9);
        EXPECT_NEAR(q.field(6).asFloat(), e.total, 1e-9);
        pago.bind(QStringLiteral("p"), QLatin1String(e.pedido));
        pago.open();
        ASSERT_FALSE(pago.isEmpty());
        EXPECT_NEAR(pago.field(0).asFloat(), e.total, 1e-9);
        pago.close();
    }
}

// What the README has a user of the demo try for a payment: a received order recorded
// in the ERP, then invoiced there with the fixture's tool, comes to an invoice whose
// amount is the buyer's web payment, so that the payments window lets that payment be
// recorded against the invoice.
TEST(DemoStore, AnOrderRecordedAndInvoicedInTheErpComesToItsWebPayment) {
    sa::ui::ScriptedMessages cajas;
    Demo d;
    const QString carpeta = recibePedidos(d);
    ASSERT_FALSE(carpeta.isEmpty());
    QString mensaje;
    ASSERT_EQ(sa::storeadmin::GrabaPedidoVaro(1, QStringLiteral("1"), qpath(d.inst / "bin/Tiendas"),
                                              carpeta, mensaje, false),
              0)
        << mensaje.toStdString();
    sa::storeadmin::LiberaInterfaz();
    double pagado = 0;
    QString documento;
    {
        Session session(QStringLiteral("S"));
        Database store(session, carpeta);
        Table pedidos(store, QStringLiteral("PEDIDOS"));
        pedidos.open();
        ASSERT_TRUE(pedidos.findKey({QStringLiteral("1")}));
        documento = pedidos.field(QStringLiteral("CVE_DOC")).asString();
        Query pago(store, QStringLiteral("SELECT MONTO FROM PAGOS WHERE CVE_PEDIDO = '1'"));
        pago.open();
        ASSERT_FALSE(pago.isEmpty());
        pagado = pago.field(0).asFloat();
    }
    EXPECT_NEAR(pagado, 63.8, 1e-9);

    std::ostringstream out, err;
    ASSERT_EQ(sa::erpfixture::runCommand(
                  {"factura", (d.inst / "erp").string(), documento.toStdString()}, out, err),
              0)
        << err.str();
    ASSERT_EQ(out.str().rfind("factura ", 0), 0u) << out.str();
    const int factura = std::stoi(out.str().substr(8));
    double importe = -1;
    sa::erpfixture::changeSalesHeader(d.inst / "erp/datos01", 1, 'F', factura, [&](char* h) {
        const auto a = [h](int k) {
            double v = 0;
            std::memcpy(&v, h + k, sizeof v);
            return v;
        };
        importe = a(37) - (a(61) + a(69)) + (a(45) + a(53) + a(236) + a(244));
    });
    EXPECT_NEAR(importe, pagado, 1e-6);

    // The synchronizer brings the invoice back ("Sincronizar con Varo"): the order is
    // invoiced, nothing of it collected, and its payment can be recorded against the
    // invoice.
    {
        Session session(QStringLiteral("S"));
        Database store(session, carpeta);
        sa::changelog::TdtmBitacora bitacora(store);
        bitacora.AbreBitacoras();
        const auto erp = sa::erpsync::creaInterfazErp(d.inst / "bin/STOREADMIN.Ini")(
            1, qpath(d.inst / "erp/datos01") + u'/', qpath(d.inst / "erp") + u'/');
        sa::erpsync::PedidosVaro set(store, bitacora, *erp, [] { return false; });
        EXPECT_TRUE(set.SincronizaPedidos30());
        set.SincronizaPagos30();
        Table pedidos(store, QStringLiteral("PEDIDOS"));
        pedidos.open();
        ASSERT_TRUE(pedidos.findKey({QStringLiteral("1")}));
        EXPECT_EQ(pedidos.field(QStringLiteral("CVE_ESTATUS")).asInteger(), 5);
        EXPECT_EQ(pedidos.field(QStringLiteral("COBRADO")).asInteger(), 3);
        Database registro(session, qpath(d.inst / "bin/Tiendas"));
        sa::storeadmin::PagosData pagos(registro, store, 1, QStringLiteral("1"));
        EXPECT_TRUE(pagos.CargaMovimientosVaro(false));
        sa::storeadmin::LiberaInterfaz();
    }
    EXPECT_EQ(cajas.count(), 0u) << cajas.last().text.toStdString();
}

// The demo store holds what a store the wizard made and filled holds: its products are
// found by the sound of their names, carry their store prices and lines, whose names
// the store keeps, and the store has its configuration row and its currency.
TEST(DemoStore, IsAStoreTheWizardMadeWithItsInventoryImported) {
    sa::ui::ScriptedMessages cajas;
    Demo d;
    EXPECT_EQ(cajas.count(), 0u) << cajas.last().text.toStdString();
    Session session(QStringLiteral("S"));
    QString carpeta, moneda;
    {
        Database registry(session, qpath(d.inst / "bin/Tiendas"));
        Table t(registry, QStringLiteral("TIENDAS"));
        t.open();
        ASSERT_TRUE(t.findKey({1}));
        carpeta = t.value(QStringLiteral("DIR_LOCAL")).toString();
        moneda = t.value(QStringLiteral("CVE_MONEDA")).toString().trimmed();
    }
    Database store(session, carpeta);

    struct Busqueda {
        const char* texto;
        const char* producto;
    };
    for (const Busqueda& b :
         {Busqueda{"martillo", "C003"}, Busqueda{"cafe", "D004"}, Busqueda{"arroz", "A001"}}) {
        SCOPED_TRACE(b.texto);
        sa::storeadmin::BusquedaTienda busqueda(store, sa::storeadmin::TipoBusqueda::Productos);
        const auto r = busqueda.BuscaFonetica(QString::fromLatin1(b.texto));
        ASSERT_TRUE(r.has_value());
        QStringList claves;
        for (const QStringList& fila : r->filas)
            for (const QString& celda : fila)
                claves << celda.trimmed();
        EXPECT_TRUE(claves.contains(QLatin1String(b.producto))) << claves.join(u',').toStdString();
    }

    Table productos(store, QStringLiteral("PRODUCTOS"));
    productos.open();
    Table lineas(store, QStringLiteral("LINEAS"));
    lineas.open();
    for (const auto& p : sa::erpfixture::fixtureProducts()) {
        SCOPED_TRACE(p.key);
        ASSERT_TRUE(productos.findKey({QString::fromStdString(p.key)}));
        EXPECT_EQ(productos.field(QStringLiteral("DESCRIP_CORT")).asString().toStdString(),
                  sa::win::cp1252::toUtf8(p.description));
        EXPECT_NEAR(productos.field(QStringLiteral("PRECIO_VENTAS")).asFloat(), p.price, 1e-4);
        EXPECT_NEAR(productos.field(QStringLiteral("PRECIO")).asFloat(), p.price, 1e-4);
        const QString linea = productos.field(QStringLiteral("CVE_LINEA")).asString();
        EXPECT_EQ(linea.trimmed().toStdString(), p.line);
        ASSERT_TRUE(lineas.findKey({linea}));
        EXPECT_FALSE(lineas.field(1).asString().trimmed().isEmpty());
    }
    Query enCategoria(store, QStringLiteral("SELECT COUNT(*) FROM CATRIAPROD"));
    enCategoria.open();
    EXPECT_EQ(enCategoria.field(0).asInteger(),
              static_cast<long long>(sa::erpfixture::fixtureProducts().size()));

    Query configuracion(store, QStringLiteral("SELECT COUNT(*) FROM CONFIGURACION"));
    configuracion.open();
    EXPECT_EQ(configuracion.field(0).asInteger(), 1);
    EXPECT_FALSE(moneda.isEmpty());
    Table monedas(store, QStringLiteral("MONEDAS"));
    monedas.open();
    bool hayMoneda = false;
    for (bool hay = monedas.first(); hay; hay = monedas.next())
        hayMoneda = hayMoneda || monedas.field(0).asString().trimmed() == moneda;
    EXPECT_TRUE(hayMoneda) << moneda.toStdString();
}

// A demo store that could not be made, in its creation or after it, gives back the
// store number its reservation took: once the cause is gone, the next build makes the
// demo store under its own number.
TEST(DemoStore, AFailedDemoStoreGivesItsNumberBackSoTheNextBuildMakesIt) {
    // The ERP's products of a line the ERP does not list: the creation passes, the
    // inventory import after it brings nothing.
    const auto lineas = [](const fs::path& inst, bool propias) {
        sa::erpfixture::changeRecords(inst / "erp/datos01", 1, "INVE", 361, [&](char* r) {
            for (const auto& p : sa::erpfixture::fixtureProducts())
                if (std::string(r, p.key.size()) == p.key)
                    std::memcpy(r + 64, propias ? p.line.data() : "LIN99", 5);
            return true;
        });
    };
    // The model package damaged: the creation itself fails.
    std::string paquete;
    const auto modelo = [&paquete](const fs::path& inst, bool sano) {
        const fs::path archivo = inst / "bin/TModelo.pqt";
        if (!sano) {
            paquete = sa::test::readFile(archivo);
            std::string danado = paquete;
            danado[danado.size() / 2] ^= 0x55;
            sa::test::writeFile(archivo, danado);
        } else {
            sa::test::writeFile(archivo, paquete);
        }
    };
    struct Caso {
        const char* falla;  // the start of the failure's text
        std::function<void(const fs::path&, bool)> causa;
    };
    for (const Caso& caso : {Caso{"cannot fill the demo store", lineas},
                             Caso{"cannot create the demo store", modelo}}) {
        SCOPED_TRACE(caso.falla);
        TempDir inst{"inst"};
        const sa::install::Options o{inst.path(), sa::test::buildBinDir(),
                                     sa::install::defaultDataDir(), false};
        sa::install::buildInstallation(o);
        caso.causa(inst.path(), false);
        sa::install::Report report;
        try {
            sa::install::writeDemoStore(o, report);
            ADD_FAILURE() << "the demo store was made";
        } catch (const sa::install::InstallError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(caso.falla, 0), 0u) << e.what();
        }
        EXPECT_FALSE(hayTienda(inst.path(), sa::install::kDemoTienda));
        EXPECT_FALSE(fs::exists(inst / "bin/Tiendas/Tienda1"));
        EXPECT_EQ(contadorTiendas(inst.path()), sa::install::kDemoTienda);

        caso.causa(inst.path(), true);
        report = {};
        sa::install::writeDemoStore(o, report);
        EXPECT_TRUE(hayTienda(inst.path(), sa::install::kDemoTienda));
        EXPECT_TRUE(fs::is_directory(inst / "bin/Tiendas/Tienda1/Envio"));
        EXPECT_EQ(contadorTiendas(inst.path()), sa::install::kDemoTienda + 1);
    }
}

// Every picture that a demo store's rows name (its products' catalogue and detail
// pictures, its categories' pictures) is a file of the store's Imagenes folder within
// the size limit of its kind, as in any store the wizard makes: the installation ships
// the default pictures the import and new categories name.
TEST(DemoStore, EveryPictureItsRowsNameIsAFileOfItsImagenesFolder) {
    Demo d;
    for (const char* nombre : {sa::mapeo::kImagenChica, sa::mapeo::kImagenGrande}) {
        SCOPED_TRACE(nombre);
        EXPECT_TRUE(sa::win::findNoCase(d.inst / "bin" / nombre).has_value());
    }
    Session session(QStringLiteral("S"));
    Database registry(session, qpath(d.inst / "bin/Tiendas"));
    Table t(registry, QStringLiteral("TIENDAS"));
    t.open();
    int productos = 0;
    for (const int tienda : {0, sa::install::kDemoTienda}) {
        SCOPED_TRACE(tienda);
        ASSERT_TRUE(t.findKey({tienda}));
        const QString carpeta = t.value(QStringLiteral("DIR_LOCAL")).toString().trimmed();
        Database store(session, carpeta);
        struct Columna {
            const char* tabla;
            const char* campo;
            std::uintmax_t limite;
        };
        for (const Columna& c :
             {Columna{"PRODUCTOS", "IMAGEN_C", 10240}, Columna{"PRODUCTOS", "IMAGEN_D", 51200},
              Columna{"CATEGORIAS", "IMAGEN_C", 10240}}) {
            Query q(store, QStringLiteral("SELECT %1 FROM %2")
                               .arg(QLatin1String(c.campo), QLatin1String(c.tabla)));
            q.open();
            for (bool hay = q.first(); hay; hay = q.next()) {
                const QString imagen = q.field(0).asString().trimmed();
                SCOPED_TRACE(imagen.toStdString());
                ASSERT_TRUE(imagen.startsWith(QStringLiteral("Imagenes/"), Qt::CaseInsensitive));
                const auto archivo =
                    sa::win::findNoCase(fs::path(carpeta.toStdString()) / "Imagenes" /
                                        imagen.mid(imagen.lastIndexOf(u'/') + 1).toStdString());
                ASSERT_TRUE(archivo.has_value()) << c.tabla << "." << c.campo;
                EXPECT_LE(fs::file_size(*archivo), c.limite);
                EXPECT_EQ(QImageReader(qpath(*archivo)).format(), QByteArray("jpeg"));
                if (std::string_view(c.tabla) == "PRODUCTOS")
                    ++productos;
            }
        }
    }
    EXPECT_EQ(productos, 2 * static_cast<int>(sa::erpfixture::fixtureProducts().size()));
}
