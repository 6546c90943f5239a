// The demo's store linked to the simulated web store.
#include "busqueda/BusquedaTienda.h"
#include "contrasena/CodificaContrasena.h"
#include "controlarchivos/ControlArchivos.h"
#include "erpfixture/ErpFixture.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/DemoStep.h"
#include "mkinstall/Installation.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"
#include "webstore/WebStore.h"
#include "websynclib/WebSyncApi.h"
#include "win/Cp1252.h"

#include <gtest/gtest.h>

#include <QImageReader>

#include <cstdlib>
#include <cstring>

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
TEST(DemoStore, ItsWaitingOrdersAreReceivedIntoTheStoreAsPending) {
    Demo d;
    Session session(QStringLiteral("S"));
    QString servidor, carpeta, contrasena;
    {
        Database registry(session, qpath(d.inst / "bin/Tiendas"));
        Table t(registry, QStringLiteral("TIENDAS"));
        t.open();
        ASSERT_TRUE(t.findKey({1}));
        servidor = t.value(QStringLiteral("SERVCOMM")).toString();
        carpeta = t.value(QStringLiteral("DIR_LOCAL")).toString();
        contrasena =
            sa::storeadmin::CodificaContrasena(t.value(QStringLiteral("CONTRASENA")).toString(),
                                               sa::storeadmin::ModoContrasena::Decodifica);
    }
    char* bloque = static_cast<char*>(std::calloc(1, 1));
    ASSERT_EQ(RecibePaqueteDll("demo", contrasena.toUtf8().constData(),
                               servidor.toUtf8().constData(), "11001", carpeta.toUtf8().constData(),
                               qpath(d.inst / "bin").toUtf8().constData(), &bloque),
              WS_OK)
        << bloque;
    EXPECT_STREQ(bloque, "conpaquete");
    std::free(bloque);
    Database store(session, carpeta);
    Query q(store, QStringLiteral("SELECT COUNT(*) AS N FROM PEDIDOS WHERE CVE_ESTATUS = 1"));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 3);
    Query p(store, QStringLiteral("SELECT COUNT(*) AS N FROM PARTIDAS"));
    p.open();
    EXPECT_EQ(p.field(0).asInteger(), 5);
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
