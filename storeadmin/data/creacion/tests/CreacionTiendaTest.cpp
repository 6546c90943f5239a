// The creation of a new store on an installation built in a temporary folder with a
// fixture ERP company: the whole store, the warnings of missing ERP catalogues, a
// failure at each step undone whole and retried, and the saving again.
#include "catalogo/CatalogueData.h"
#include "changelog/MBitacora.h"
#include "creacion/CreacionTienda.h"
#include "creacion/ReservaTienda.h"
#include "erpfixture/ErpFixture.h"
#include "interfaz/Interfaz.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "principal/MPrincipal.h"
#include "settings/StoreAdminIni.h"
#include "tabledb/TableDb.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"
#include "win/IniFile.h"

#include <QDate>
#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using sa::test::TempDir;
namespace fs = std::filesystem;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// SetUp copies these libraries by name from the build directory into the fixture's ERP program
// folder. A missing one makes copy_file throw, so the test fails before its body runs.
const char* const kPila[] = {"libErpFiles.so", "libErpBase.so",      "libErpProc.so",
                             "libErpEnv.so",   "libErpLibShared.so", "libErpLink.so"};

// The store database's tables and their fields, as the data dictionary lists them.
std::map<QString, QStringList> tablasDelDiccionario() {
    // Answers the rows of one tab-separated dictionary file, split into columns. The first line is
    // read and dropped because it holds the column headings, and a file that cannot be opened
    // answers no rows.
    auto lee = [](const char* archivo) {
        std::vector<QStringList> filas;
        QFile f(q(sa::test::sourceDir() / "data/dictionary" / archivo));
        if (!f.open(QIODevice::ReadOnly))
            return filas;
        QTextStream s(&f);
        s.readLine();
        while (!s.atEnd())
            filas.push_back(s.readLine().split(u'\t'));
        return filas;
    };
    // First pass: table key to table name, for the rows with 1 in their first column. The size is
    // tested before the columns are read, so a short or blank line is passed over.
    std::map<QString, QString> nombres;
    for (const QStringList& f : lee("TABLAS.tsv"))
        if (f.size() > 2 && f[0] == u"1")
            nombres[f[1]] = f[2];
    std::map<QString, QStringList> tablas;
    // Naming the entry is enough to create it, so a table without field rows is still in the
    // result and its existence is still checked.
    for (const auto& [clave, nombre] : nombres)
        tablas[nombre];
    // Second pass: the key in the second column joins a field to its table. The count comes before
    // nombres[f[1]] because operator[] would insert an empty name for an unknown key, and the
    // field would be filed under that.
    for (const QStringList& f : lee("CAMPOS.tsv"))
        if (f.size() > 3 && f[0] == u"1" && nombres.count(f[1]))
            tablas[nombres[f[1]]] << f[3];
    return tablas;
}

// Counts through a table object of its own, made on each call, so the caller needs no open table,
// only the open database.
long long filas(Database& bd, const char* tabla) {
    Table t(bd, QString::fromLatin1(tabla));
    t.open();
    return t.recordCount();
}

// GoogleTest builds a new fixture for each test, so no installation or registry is shared between
// tests. The order of the members matters: the paths are computed from inst, and bitacora and
// eliminar, whose addresses principal is given, are declared before it so that they outlive it.
struct Creacion : ::testing::Test {
    TempDir inst{"inst"};
    fs::path bin = inst / "bin";
    fs::path erp = inst / "varo";
    fs::path datos = inst / "varo/Empresa01";
    sa::ui::ScriptedMessages cajas;
    sa::changelog::TdtmBitacora bitacora;
    TdtmEliminar eliminar;
    std::unique_ptr<TdtmPrincipal> principal;
    std::unique_ptr<TInterfaz> interfaz;
    // Steps reported by the creations made through creacion(), in order of arrival. It adds up
    // over the whole test, so a loop that checks it clears it before the creation it wants to
    // measure.
    std::vector<int> avance;

    // The order is needed: the ERP folder must exist before the libraries are copied into it, and
    // principal is built on bin once the installation is there.
    void SetUp() override {
        sa::install::buildInstallation(
            {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
        fs::create_directories(erp);
        for (const char* nombre : kPila)
            fs::copy_file(sa::test::buildBinDir() / nombre, erp / nombre);
        // Company 1 is the number that conectaErp, datosDe and the child program also use; the
        // four must agree.
        sa::erpfixture::Options o;
        o.programDir = erp;
        o.dataDir = datos;
        o.company = 1;
        sa::erpfixture::build(o);
        principal = std::make_unique<TdtmPrincipal>(q(bin));
        principal->PonBitacora(&bitacora);
        principal->PonEliminar(&eliminar);
        // Drops whatever boxes the preparation may have left, so a test counts just those of its
        // own creation.
        cajas.clear();
    }
    // Runs before the members are destroyed: principal goes first, while the log and deletion
    // objects it points at still exist, and both go before the temporary folder object does.
    void TearDown() override {
        principal.reset();
        interfaz.reset();
    }
    // Called by the tests that need the ERP. Without it interfaz stays null, creacion() hands over
    // that null, and the creation goes on with warnings for the catalogues it cannot read.
    void conectaErp() {
        interfaz =
            std::make_unique<TInterfaz>(1, erp.string(), datos.string(), bin / "STOREADMIN.Ini");
        ASSERT_TRUE(interfaz->Conectado());
    }
    TCreacionTienda creacion() {
        // The database is asked for when the callback runs, not when it is made: creacion() is
        // called before the new store's database exists. The callbacks capture the fixture and not
        // `c`, so they stay valid once `c` has been returned.
        TCreacionTienda c(*principal, [this](const QString& nombre, int padre) {
            CatalogueData catalogo(*principal->BDStoreAdminTiendas(), QString());
            return catalogo.AgregaCategoria(nombre, padre, true);
        });
        c.PonInterfaz(interfaz.get());
        c.PonAvance([this](int paso) { avance.push_back(paso); });
        return c;
    }
    fs::path carpeta(int n) const { return bin / "Tiendas" / ("Tienda" + std::to_string(n)); }
    // Page data for store `n`. The folder comes from carpeta(n), so number and folder agree, as
    // they do after a reservation. Fields left out here, such as the state, keep their defaults,
    // and tests change single fields on the copy they get.
    DatosNuevaTienda datosDe(int n) const {
        DatosNuevaTienda d;
        d.numero = n;
        d.nombre = QStringLiteral("Ferretería del Centro");
        d.carpeta = q(carpeta(n));
        d.dirExeVaro = q(erp);
        d.dirBdVaro = q(datos);
        d.empresa = 1;
        d.correo = QStringLiteral("ventas@example.com");
        d.responsable = QStringLiteral("Ana López");
        d.direccion = QStringLiteral("Juárez 10");
        d.poblacion = QStringLiteral("Puebla");
        d.codigoPostal = QStringLiteral("72000");
        d.cvePais = 484;
        d.otroPais = QStringLiteral("México");
        // The key is the part before the dot: the tests find "1" in CVE_MONEDA after a creation
        // with this text.
        d.moneda = QStringLiteral("1. Pesos");
        d.contrasena = QStringLiteral("secreto");
        d.versionVaro = QStringLiteral("30");
        return d;
    }
    // A found row also becomes the current one of tblTienda, which is why tests read its fields
    // straight after a successful BuscaTienda.
    bool existeFila(int n) { return principal->BuscaTienda(n); }
    // Store `n` as the open-store dialog registers a version-1.0 store.
    void registra10(int n, const QString& dirLocal) {
        // This is principal's shared registry table, which an earlier call may have left open, so
        // it is opened just when closed.
        Table& t = principal->tblTienda();
        if (!t.isOpen())
            t.open();
        t.append();
        t.setValue("CVE_TIENDA", n);
        t.setValue("NOMBRE_TIENDA", QStringLiteral("Tienda uno"));
        t.setValue("DIR_LOCAL", dirLocal);
        t.setValue("CVE_ASOCIADO", QStringLiteral("uno"));
        // "0" marks the store as not translated yet. The translation tests expect this value and
        // CVE_ASOCIADO to come through the creation unchanged.
        t.setValue("TRADUCIDO", QStringLiteral("0"));
        t.setValue("PUERTO", 11004);
        t.post();
    }
    // Reads one field of store `n` afresh. The refresh comes first because the row may have been
    // written by the child process through its own connection. A null and a blank field both come
    // out equal to QString().
    QString campo(int n, const char* nombre) {
        if (principal->tblTienda().isOpen())
            principal->tblTienda().refresh();
        EXPECT_TRUE(principal->BuscaTienda(n));
        return principal->tblTienda().field(nombre).asString().trimmed();
    }

    // A reserved store folder as the wizard leaves it: the images and an edited text.
    void reservaCarpeta(int n) {
        fs::create_directories(carpeta(n) / "Imagenes");
        fs::create_directories(carpeta(n) / "Plantillas/QuienesSomos");
        // The line ending and wording are compared exactly later: the retry test expects these
        // same bytes in Plantillas/EsqQSomos.html once the store is finished.
        sa::test::writeFile(carpeta(n) / "Plantillas/QuienesSomos/EsqQSomos.html", "Somos\r\n");
    }
    // The creation of store `n` in a process of its own, killed just before step
    // `paso`; false when it did not reach that step.
    bool creaYMata(int n, int paso, bool traduccion = false) {
        // The order follows the child program's command line: installation, ERP program folder,
        // ERP data folder, store number, step, and then the optional word for a translation.
        std::vector<std::string> argumentos{bin.string(), erp.string(), datos.string(),
                                            std::to_string(n), std::to_string(paso)};
        if (traduccion)
            argumentos.push_back("traduccion");
        sa::test::ChildProcess p(SA_CREACION_PASO, argumentos);
        // Other output is skipped until one of the known words arrives. Each read waits up to 60
        // seconds, so a child that hangs fails the test instead of blocking it.
        for (;;) {
            const std::optional<std::string> linea = p.readLine(std::chrono::seconds(60));
            if (!linea) {
                ADD_FAILURE() << "no answer from the creation";
                return false;
            }
            // At this word the child is blocked on its input just before step `paso`, with the
            // earlier steps done. SIGKILL cannot be handled, so no destructor or undo of the child
            // runs and the disk stays as a dead station would leave it.
            if (*linea == "PUNTO") {
                p.kill9();
                return true;
            }
            // The creation ended or failed without stopping at the step. ADD_FAILURE does not
            // leave the function, so false is returned for the caller's ASSERT_TRUE to end the
            // test.
            if (linea->rfind("FIN", 0) == 0 || linea->rfind("ERROR", 0) == 0) {
                ADD_FAILURE() << *linea;
                return false;
            }
        }
    }
};

}  // namespace

TEST_F(Creacion, ANewStoreIsCreatedWholeWithTheErpsCataloguesAndOpensAgain) {
    conectaErp();
    auto c = creacion();
    c.CreaTiendaLocal(datosDe(5));
    EXPECT_EQ(avance, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(cajas.count(), 0u) << cajas.last().text.toStdString();
    // A finished creation leaves the new store open and the flag set. Closing with AbreTienda(-1)
    // and clearing CreandoTienda is left to the caller, as is done below before the store is
    // opened normally.
    EXPECT_EQ(principal->TiendaActual(), 5);
    EXPECT_TRUE(principal->CreandoTienda);

    ASSERT_TRUE(principal->BuscaTienda(5));
    Table& t = principal->tblTienda();
    EXPECT_EQ(t.field(QStringLiteral("NOMBRE_TIENDA")).asString(),
              QStringLiteral("Ferretería del Centro"));
    EXPECT_EQ(t.field(QStringLiteral("CVE_MONEDA")).asString(), QStringLiteral("1"));
    EXPECT_EQ(t.field(QStringLiteral("DIR_LOCAL")).asString(), q(carpeta(5)));
    EXPECT_EQ(t.field(QStringLiteral("NUM_EMPRESA")).asInteger(), 1);
    EXPECT_EQ(t.field(QStringLiteral("TAM_DEMANDA")).asInteger(), 5);
    EXPECT_EQ(t.field(QStringLiteral("LUGAR_AUT")).asInteger(), 2);
    EXPECT_TRUE(t.field(QStringLiteral("CVE_ESTADO")).isNull());
    // The typed password must not be found in the registry as it was written.
    EXPECT_NE(t.field(QStringLiteral("CONTRASENA")).asString(), QStringLiteral("secreto"));
    EXPECT_GT(t.field(QStringLiteral("CVE_OFERTAS")).asInteger(), 0);

    // Opened again as any store is.
    principal->AbreTienda(-1);
    principal->CreandoTienda = false;
    principal->AbreTienda(5);
    Database& bd = *principal->BDStoreAdminTiendas();
    // The expected structure comes from the dictionary files and not from a list in this test, so
    // a table or field added there is checked here without a change.
    for (const auto& [tabla, campos] : tablasDelDiccionario()) {
        SCOPED_TRACE(tabla.toStdString());
        ASSERT_TRUE(bd.tableExists(tabla));
        Table tt(bd, tabla);
        tt.open();
        for (const QString& campo : campos)
            EXPECT_TRUE(tt.hasField(campo)) << campo.toStdString();
    }
    // Row counts for the fixture company. Some depend on the ERP: CONCCXC has 5 and MONEDAS 2
    // here, against 1 and 0 in the test that runs without it.
    const std::map<std::string, long long> esperadas = {
        {"CATEGORIAS", 2}, {"TPAGOS", 6},  {"TINFOPAGOS", 6},    {"SUBCATEGORIAS", 1},
        {"ERPSYNC", 10},   {"ZONAS", 1},   {"CONFIGURACION", 1}, {"LINEAS", 3},
        {"MONEDAS", 2},    {"CONCCXC", 5}, {"VENDEDORES", 2},    {"ESQIMPUESTOS", 1}};
    for (const auto& [tabla, n] : esperadas)
        EXPECT_EQ(filas(bd, tabla.c_str()), n) << tabla;
    // Logged: the payment texts, the see-also group, the zone, lines and currencies.
    EXPECT_EQ(filas(bd, "BTINFOPAGOS"), 6);
    Table conceptos(bd, QStringLiteral("CONCCXC"));
    conceptos.open();
    ASSERT_TRUE(conceptos.findKey({-1}));
    EXPECT_EQ(conceptos.field(QStringLiteral("DESCR")).asString(), QStringLiteral("Ninguno"));

    sa::win::IniFile ini(carpeta(5) / "Tienda.ini");
    EXPECT_EQ(ini.readString("IMAGENES", "Ruta", ""), (carpeta(5) / "Imagenes").string());
    // The default passed to each read differs from the expected value (0 against 30, false against
    // true, true against false), so a key missing from the file fails instead of passing by
    // chance.
    EXPECT_EQ(ini.readInteger("TRAY_Mercalo_Varo", "Intervalo", 0), 30);
    EXPECT_TRUE(ini.readBool("TRAY_Mercalo_Varo", "Manual", false));
    EXPECT_FALSE(ini.readBool("TRAY_Mercalo_Varo", "Auto", true));
}

// Each failure is undone: no TIENDAS row, no files, the store closed; the same number
// then creates the whole store.
TEST_F(Creacion, AFailureAtAnyStepLeavesNothingAndTheSameNumberSucceedsAfterwards) {
    conectaErp();
    for (int fallo = 1; fallo <= kPasosCreacion; ++fallo) {
        SCOPED_TRACE(fallo);
        // A number of its own per round, 11 to 22 for the twelve steps, so a leftover of one round
        // cannot disturb the next.
        const int n = 10 + fallo;
        auto c = creacion();
        // The hook runs before the step, so with fallo = 4 steps 1 to 3 have been done and must be
        // undone, while step 4 has not begun. With fallo = 1 no step has run.
        c.PonAntesDePaso([fallo](int paso) {
            if (paso == fallo)
                throw sa::Error("injected failure");
        });
        EXPECT_THROW(c.CreaTiendaLocal(datosDe(n)), sa::Error);
        EXPECT_FALSE(existeFila(n));
        EXPECT_FALSE(fs::exists(carpeta(n)));
        EXPECT_EQ(principal->TiendaActual(), -1);
        EXPECT_FALSE(principal->CreandoTienda);

        // The retry uses the same object with the hook removed, so a failed creation must also
        // leave TCreacionTienda itself fit for use. The steps noted by the failed attempt are
        // cleared before the twelve are counted.
        c.PonAntesDePaso(nullptr);
        avance.clear();
        c.CreaTiendaLocal(datosDe(n));
        EXPECT_EQ(avance.size(), static_cast<std::size_t>(kPasosCreacion));
        EXPECT_TRUE(existeFila(n));
        EXPECT_EQ(filas(*principal->BDStoreAdminTiendas(), "TPAGOS"), 6);
        principal->AbreTienda(-1);
        principal->CreandoTienda = false;
    }
}

TEST_F(Creacion, ATranslationEditsTheRegisteredRowCopiesInStepSixAndFailingPutsTheRowBack) {
    conectaErp();
    const QString v10 = q(inst / "v10/Tiendas/Tienda");
    // One round more than there are steps: in rounds 1 to 12 the hook throws, and in round 13 no
    // step matches, so that translation runs to its end and reaches the checks after the
    // `continue`.
    for (int fallo = 1; fallo <= kPasosCreacion + 1; ++fallo) {
        SCOPED_TRACE(fallo);
        const int n = 20 + fallo;
        registra10(n, v10 + QString::number(n));
        auto c = creacion();
        int copias = 0;
        // Stands in for the copy of the 1.0 data: it counts its calls and copies nothing, so the
        // row counts further down show what the creation itself puts in.
        c.PonTraduccion([&](sa::changelog::TdtmBitacora&) { ++copias; });
        c.PonAntesDePaso([fallo](int paso) {
            if (paso == fallo)
                throw sa::Error("injected failure");
        });
        avance.clear();
        if (fallo <= kPasosCreacion) {
            EXPECT_THROW(c.CreaTiendaLocal(datosDe(n)), sa::Error);
            // The row registered from 1.0 is kept, as it was.
            EXPECT_EQ(campo(n, "DIR_LOCAL"), v10 + QString::number(n));
            EXPECT_EQ(campo(n, "CORREO"), QString());
            EXPECT_FALSE(fs::exists(carpeta(n)));
            continue;
        }
        c.CreaTiendaLocal(datosDe(n));
        EXPECT_EQ(copias, 1);
        // Step 6 is not reported in a translation.
        EXPECT_EQ(std::count(avance.begin(), avance.end(), 6), 0);
        // Eleven reports for twelve steps, because the step that runs the copy is left out.
        EXPECT_EQ(avance.size(), static_cast<std::size_t>(kPasosCreacion - 1));
        EXPECT_EQ(campo(n, "DIR_LOCAL"), q(carpeta(n)));
        EXPECT_EQ(campo(n, "CORREO"), QStringLiteral("ventas@example.com"));
        EXPECT_EQ(campo(n, "CVE_ASOCIADO"), QStringLiteral("uno"));
        EXPECT_EQ(campo(n, "TRADUCIDO"), QStringLiteral("0"));
        EXPECT_EQ(campo(n, "CVE_OFERTAS"), QString());
        // The 1.0 store's payments, zones and configuration replace the defaults.
        EXPECT_EQ(filas(*principal->BDStoreAdminTiendas(), "TPAGOS"), 6);
        // A new store has 6, 1 and 1 rows in these three tables. Here they stay empty, since the
        // counting callback brought nothing to fill them.
        EXPECT_EQ(filas(*principal->BDStoreAdminTiendas(), "TINFOPAGOS"), 0);
        EXPECT_EQ(filas(*principal->BDStoreAdminTiendas(), "ZONAS"), 0);
        EXPECT_EQ(filas(*principal->BDStoreAdminTiendas(), "CONFIGURACION"), 0);
        principal->AbreTienda(-1);
        principal->CreandoTienda = false;
    }
}

TEST_F(Creacion, AnInterruptedTranslationIsUndoneKeepingTheRowPointedAtThe10Store) {
    // CarpetaTienda10 is worked out from this setting. The rows are registered with an unrelated
    // folder, so the final check shows that recovery takes DIR_LOCAL from the setting and not from
    // the value the row had before.
    StoreAdminIni(q(bin)).SetVentas10(q(inst / "v10"));
    // Starts at 2 because the check after the kill needs the row to point at the new folder
    // already, which holds once step 1 has been done.
    for (int paso = 2; paso <= kPasosCreacion; ++paso) {
        SCOPED_TRACE(paso);
        const int n = 70 + paso;
        registra10(n, QStringLiteral("/otra/parte"));
        reservaCarpeta(n);
        ASSERT_TRUE(creaYMata(n, paso, true));
        // State before the recovery: the row names the half-made folder. Without this check the
        // test could pass on a row that had not been touched.
        EXPECT_EQ(campo(n, "DIR_LOCAL"), q(carpeta(n)));
        TCreacionTienda::RecuperaInterrumpidas(*principal);
        ASSERT_TRUE(existeFila(n));
        EXPECT_EQ(campo(n, "TRADUCIDO"), QStringLiteral("0"));
        EXPECT_EQ(campo(n, "DIR_LOCAL"), CarpetaTienda10(*principal, n));
        EXPECT_FALSE(fs::exists(carpeta(n)));
    }
}

// What the wizard put into a reserved store folder before the creation stays there.
TEST_F(Creacion, AFailureKeepsWhatTheFolderHeldBefore) {
    const fs::path textos = carpeta(3) / "Plantillas/QuienesSomos";
    fs::create_directories(textos);
    { std::ofstream(textos / "EsqQSomos.html") << "Somos"; }
    auto c = creacion();
    c.PonAntesDePaso([](int paso) {
        // Stopping this late means that most of the store has been made, so the undo has to tell
        // the creation's files from the one that was there before.
        if (paso == 11)
            throw sa::Error("injected failure");
    });
    EXPECT_THROW(c.CreaTiendaLocal(datosDe(3)), sa::Error);
    EXPECT_TRUE(fs::exists(textos / "EsqQSomos.html"));
    EXPECT_FALSE(fs::exists(carpeta(3) / "tablas.sqlite"));
    EXPECT_FALSE(fs::exists(carpeta(3) / "Envio"));
    // The creation then puts the edited texts over the template's.
    c.PonAntesDePaso(nullptr);
    c.CreaTiendaLocal(datosDe(3));
    // The edited text ends up directly in Plantillas and its working folder is gone, which tells a
    // finished store from a reserved one.
    EXPECT_TRUE(fs::exists(carpeta(3) / "Plantillas/EsqQSomos.html"));
    EXPECT_FALSE(fs::exists(textos));
}

TEST_F(Creacion, MissingErpCataloguesOnlyWarn) {
    struct Caso {
        bool bufferVaro25;
        QStringList avisos;
    };
    // conectaErp is not called, so no catalogue can be read. The warnings are compared as a list,
    // so their order counts too. With bufferVaro25 set, the salesmen and tax scheme warnings are
    // not given.
    const Caso casos[] = {
        {false,
         {QStringLiteral("No existen registros en el catálogo de vendedores."),
          QStringLiteral("No existen registros en el catálogo de esquemas de impuestos."),
          QStringLiteral("No existen registros en el catálogo de líneas"),
          QStringLiteral("No existen registros en el catálogo de monedas"),
          QStringLiteral("No existen registros en el catálogo de conceptos")}},
        {true,
         {QStringLiteral("No existen registros en el catálogo de líneas"),
          QStringLiteral("No existen registros en el catálogo de monedas"),
          QStringLiteral("No existen registros en el catálogo de conceptos")}},
    };
    int n = 20;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.bufferVaro25);
        cajas.clear();
        auto c = creacion();
        c.PonBufferVaro25(caso.bufferVaro25);
        DatosNuevaTienda d = datosDe(++n);
        // With no currency chosen and none read, CVE_MONEDA has to end up empty; the default "1.
        // Pesos" would hide that.
        d.moneda.clear();
        c.CreaTiendaLocal(d);
        QStringList textos;
        for (const auto& b : cajas.boxes()) {
            textos << b.text;
            EXPECT_EQ(b.caption, QStringLiteral("Mercalo2.0 Precaución"));
        }
        EXPECT_EQ(textos, caso.avisos);
        Database& bd = *principal->BDStoreAdminTiendas();
        // One concept row is there even without the ERP, while the currency table stays empty.
        EXPECT_EQ(filas(bd, "CONCCXC"), 1);
        EXPECT_EQ(filas(bd, "MONEDAS"), 0);
        ASSERT_TRUE(principal->BuscaTienda(n));
        EXPECT_EQ(principal->tblTienda().field(QStringLiteral("CVE_MONEDA")).asString().trimmed(),
                  QString());
        principal->AbreTienda(-1);
    }
}

TEST_F(Creacion, SavingAgainRewritesTheAddressAndDateOnly) {
    auto c = creacion();
    c.CreaTiendaLocal(datosDe(7));
    c.GuardaAlmacen(0);
    // Three fields differ from the saved row: address, currency and logo. The address must change,
    // while the currency stays "1" and the logo stays empty.
    DatosNuevaTienda d = datosDe(7);
    d.direccion = QStringLiteral("Reforma 200");
    d.moneda = QStringLiteral("2. Dólares");
    d.logotipo = QStringLiteral("otro.jpg");
    EXPECT_TRUE(c.ActualizaTienda(d));
    ASSERT_TRUE(principal->BuscaTienda(7));
    Table& t = principal->tblTienda();
    EXPECT_EQ(t.field(QStringLiteral("DIRECCION")).asString(), QStringLiteral("Reforma 200"));
    EXPECT_EQ(t.field(QStringLiteral("CVE_MONEDA")).asString(), QStringLiteral("1"));
    EXPECT_EQ(t.field(QStringLiteral("LOGOTIPO")).asString(), QString());
    EXPECT_EQ(t.field(QStringLiteral("FECHA_ALTA")).asDate(), QDate::currentDate());
    // Store 99 has no registry row, so there is nothing to update and the answer is false, without
    // an exception.
    EXPECT_FALSE(c.ActualizaTienda(datosDe(99)));
    Table& conf = principal->tblConfiguracion();
    conf.open();
    ASSERT_TRUE(conf.first());
    EXPECT_EQ(conf.field(QStringLiteral("NUMALMACEN")).asInteger(), 0);
}

// Page 2's currency list: every currency, or only the first for a one-currency company.
TEST_F(Creacion, TheCurrencyListHoldsTheFirstCurrencyOnlyWithoutMultiCurrency) {
    conectaErp();
    const QStringList todas = ListaMonedasVaro(*interfaz, true);
    // An ASSERT, because the lines below index the list.
    ASSERT_EQ(todas.size(), 2);
    EXPECT_TRUE(todas[0].startsWith(QStringLiteral("1.- "))) << todas[0].toStdString();
    EXPECT_EQ(ListaMonedasVaro(*interfaz, false), QStringList{todas[0]});
    EXPECT_EQ(cajas.count(), 0u);
}

// A process killed before each step leaves its mark; the next creation of the same
// store undoes what it left and creates the whole store, with the wizard's texts.
TEST_F(Creacion, AProcessKilledAtAnyStepIsUndoneByTheRetryWhichCreatesTheWholeStore) {
    conectaErp();
    for (int paso = 1; paso <= kPasosCreacion; ++paso) {
        SCOPED_TRACE(paso);
        const int n = 30 + paso;
        reservaCarpeta(n);
        ASSERT_TRUE(creaYMata(n, paso));
        // The mark is there even when the process dies before step 1, so it is written ahead of
        // the first step. It is what lets a later run recognise the folder as half made.
        EXPECT_TRUE(fs::exists(carpeta(n) / ".creacion"));

        auto c = creacion();
        avance.clear();
        c.CreaTiendaLocal(datosDe(n));
        // The retry does not resume at the step where the other process died: it undoes the
        // remains and reports the full twelve steps again.
        EXPECT_EQ(avance.size(), static_cast<std::size_t>(kPasosCreacion));
        ASSERT_TRUE(existeFila(n));
        Database& bd = *principal->BDStoreAdminTiendas();
        // The same counts as for a store made in one go; rows left over from the killed attempt
        // would make them higher.
        EXPECT_EQ(filas(bd, "TPAGOS"), 6);
        EXPECT_EQ(filas(bd, "CATEGORIAS"), 2);
        EXPECT_EQ(filas(bd, "ZONAS"), 1);
        EXPECT_EQ(sa::test::readFile(carpeta(n) / "Plantillas/EsqQSomos.html"), "Somos\r\n");
        EXPECT_FALSE(fs::exists(carpeta(n) / "Plantillas/QuienesSomos"));
        // Mark and lock file both have to go at the end, since a mark left behind would make a
        // finished store look interrupted.
        EXPECT_FALSE(fs::exists(carpeta(n) / ".creacion"));
        EXPECT_FALSE(fs::exists(carpeta(n) / ".creacion.lock"));
        principal->AbreTienda(-1);
        principal->CreandoTienda = false;
    }
}

// When no one retries (the wizard died with the process), the next wizard's start
// removes the half store: no registry row, no folder; a finished store is left alone.
TEST_F(Creacion, AProcessKilledAtAnyStepLeavesNothingOnceInterruptedCreationsAreRecovered) {
    // A finished store as the control: it goes through all the recoveries below and is checked at
    // the end.
    auto c = creacion();
    c.CreaTiendaLocal(datosDe(1));
    principal->AbreTienda(-1);
    principal->CreandoTienda = false;
    for (int paso = 1; paso <= kPasosCreacion; ++paso) {
        SCOPED_TRACE(paso);
        const int n = 50 + paso;
        reservaCarpeta(n);
        ASSERT_TRUE(creaYMata(n, paso));
        TCreacionTienda::RecuperaInterrumpidas(*principal);
        EXPECT_FALSE(existeFila(n));
        // The whole folder goes, the wizard's reserved text included. A failure inside a living
        // process is different: there the text is kept for another try.
        EXPECT_FALSE(fs::exists(carpeta(n)));
    }
    EXPECT_TRUE(existeFila(1));
    EXPECT_TRUE(fs::exists(carpeta(1) / "Tienda.ini"));
}

// A mark that is there and cannot be read is told to the user: the store stays out of
// the list and cannot be opened, so it must not go unexplained.
TEST_F(Creacion, AnUnreadableCreationMarkIsReportedNotTakenForAFinishedStore) {
    reservaCarpeta(71);
    fs::create_directories(carpeta(71) / ".creacion");  // reading it fails
    const auto recuperadas = TCreacionTienda::RecuperaInterrumpidas(*principal);
    // The store is listed with deshecha false, so the caller can tell the user about it. Row and
    // folder are left as they were because the mark could not say what to undo.
    ASSERT_EQ(recuperadas.size(), 1u);
    EXPECT_EQ(recuperadas[0].numero, 71);
    EXPECT_FALSE(recuperadas[0].deshecha);
    EXPECT_TRUE(TCreacionTienda::AvisoRecuperada(recuperadas[0]).contains(
        QStringLiteral("no se pudo deshacer")));
    EXPECT_TRUE(fs::exists(carpeta(71))) << "nothing is removed on a guess";
}

// A creation still running (its process alive) is not taken for an interrupted one.
TEST_F(Creacion, ACreationStillRunningIsLeftAlone) {
    reservaCarpeta(70);
    sa::test::ChildProcess p(SA_CREACION_PASO,
                             {bin.string(), erp.string(), datos.string(), "70", "5"});
    // Waiting for this word makes sure that the child is inside the creation, stopped before step
    // 5, when the recovery runs.
    ASSERT_EQ(p.readLine(std::chrono::seconds(60)), std::optional<std::string>("PUNTO"));
    TCreacionTienda::RecuperaInterrumpidas(*principal);
    // Row, mark and edited text all have to survive the recovery, as the living process still
    // needs them to go on.
    EXPECT_TRUE(existeFila(70));
    EXPECT_TRUE(fs::exists(carpeta(70) / ".creacion"));
    EXPECT_TRUE(fs::exists(carpeta(70) / "Plantillas/QuienesSomos/EsqQSomos.html"));
    // Killed after the checks and not before: it is the child being alive that keeps the recovery
    // away from its store.
    p.kill9();
}
