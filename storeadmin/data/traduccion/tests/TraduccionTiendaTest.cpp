/*
 * Exercises the copy of a version-1.0 store into a newly created one, against real databases in a
 * temporary folder. The fixture builds both stores, the new one holding the rows a creation leaves
 * and the old one with its files already migrated. The copy tests connect a TMTraduccion to the
 * old store, open the change log on the new one, hand both to TraduccionTienda and then read the
 * resulting tables back. Other stations are played by forked processes that take turns with the
 * test through pipes. Message boxes go to a scripted object that counts them and supplies the
 * answers.
 */
#include "traduccion/FinTraduccion.h"
#include "traduccion/MTraduccion.h"
#include "traduccion/TraduccionTienda.h"

#include "changelog/MBitacora.h"
#include "dbcreate/BaseDatos.h"
#include "dbtranslate/TraduccionDatos.h"
#include "error/Error.h"
#include "fonetico/ClavesFoneticas.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "mkinstall/RegistryStep.h"
#include "oldfixture/Instalacion10.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"
#include "win/IniFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using sa::tabledb::Currency;
using sa::tabledb::Database;
using sa::tabledb::FieldType;
using sa::tabledb::Session;
using sa::tabledb::Table;
using sa::ui::Answer;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Swallows what the migration reports, because the tests judge only the migrated tables.
class SinAvisos : public sa::dbtranslate::AvisosTraduccion {
public:
    void Registra(const QString&) override {}
    void Estado(const QString&) override {}
    void Avance(int, bool) override {}
};

// A new store created from the dictionary (with the rows the creation adds before
// the copies) and a version-1.0 store migrated in place.
struct TraduccionTienda10 : ::testing::Test {
    // Declared first because the paths below are built from it. Members are destroyed in reverse
    // order, so the folder outlives the database and the session opened inside it.
    sa::test::TempDir dir{"traduccion"};
    fs::path registro = dir / "Tiendas";
    fs::path nueva = dir / "Tiendas/Tienda1";
    fs::path vieja = dir / "v10/Tiendas/Tienda1";
    // The database is built on this session, so the session has to be declared before it and
    // destroyed after it.
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> base;
    sa::ui::ScriptedMessages cajas;

    void SetUp() override {
        fs::create_directories(nueva);
        sa::install::buildRegistryDatabase(sa::install::defaultDataDir(), registro);
        // The tables are created from the dictionary in the registry folder, which is why the
        // registry is built first.
        sa::dbcreate::createDatabaseOf(q(registro), QStringLiteral("Ventas15Tiendas"), q(nueva));
        sesion = std::make_unique<Session>(QStringLiteral("Sesion15Tiendas"));
        base = std::make_unique<Database>(*sesion, q(nueva));
        // The key counters are not left to createDatabaseOf; the fixture creates their table
        // itself, indexed by TABLA so that a counter can be found by its table's name.
        base->createTable(
            {"CONSECUTIVOS",
             {{"TABLA", FieldType::String, 20}, {"CONSECUTIVO", FieldType::Integer, 0}},
             {sa::tabledb::IndexDef::fromText("", "TABLA", "01")}});
        // The starting values differ from those the 1.0 store brings, so a copied counter can be
        // told from an untouched one: ZONAS must go from 1 to 12 and CATEGORIAS from 2 to 3, while
        // INVFON must stay at 0.
        agrega("CONSECUTIVOS", {{"TABLA", "ZONAS"}, {"CONSECUTIVO", 1}});
        agrega("CONSECUTIVOS", {{"TABLA", "CATEGORIAS"}, {"CONSECUTIVO", 2}});
        agrega("CONSECUTIVOS", {{"TABLA", "INVFON"}, {"CONSECUTIVO", 0}});
        // Six types with made-up names. After the copy type 1 must bear its 1.0 name and type 3
        // must still read "Tipo 3".
        for (int i = 1; i <= 6; ++i)
            agrega("TPAGOS", {{"CVE_TPAGO", i}, {"TIPO_PAGO", QString("Tipo %1").arg(i)}});
        // A default text for type 1, which the copy has to replace with the one of the 1.0 store.
        agrega("TINFOPAGOS", {{"CVE_TPAGO", 1}, {"LEYENDA", "por omisión"}});
        // Two schemes that tell a right match from a near one. The first has tax 4 alone at 15;
        // the second has tax 4 at 7.5 but tax 1 as well, so it must not be taken for a zone whose
        // own tax is 7.5.
        agrega("ESQIMPUESTOS", {{"CVEESQIMPU", "01"}, {"IMPUESTO4", 15.0}});
        agrega("ESQIMPUESTOS", {{"CVEESQIMPU", "02"}, {"IMPUESTO1", 1.0}, {"IMPUESTO4", 7.5}});
        agrega("LINEAS", {{"CLV_LIN", "L1"}});
        agrega("LINEAS", {{"CLV_LIN", "L2"}});
        // A zone the 1.0 store does not have. Its absence after the copy proves that the table was
        // emptied before being filled.
        agrega("ZONAS", {{"CVE_ZONA", "R"}, {"TEXTO", "Raíz de la creación"}});

        sa::oldfixture::EscribeTienda10(q(vieja), 1);
        SinAvisos avisos;
        sa::dbtranslate::TraduccionDatos migracion(q(dir / "v10"), avisos);
        for (const char* sub : {"", "/Envio", "/PaqEntrante"})
            migracion.TraduceDirectorio(q(vieja) + sub);
    }

    // Posts one row through a handle that lives only for the call. No table stays open behind it,
    // which matters because the inventory copies ask for their tables exclusively.
    void agrega(const char* tabla, const std::vector<std::pair<const char*, QVariant>>& campos) {
        Table t(*base, tabla);
        t.open();
        t.append();
        for (const auto& [campo, valor] : campos)
            t.setValue(campo, valor);
        t.post();
    }
    // Opens its own handle for the count and drops it on return, so counting between two copies
    // does not keep the table in use.
    long long filas(const char* tabla) {
        Table t(*base, tabla);
        t.open();
        return t.recordCount();
    }
    sa::win::IniFile tiendaIni() { return sa::win::IniFile(nueva / "Tienda.ini"); }
};

// A second process that holds a folder in use until it is told to end.
class OtraEstacion {
public:
    // Returns only after the child has sent its byte, so the folder is already marked in use when
    // the test goes on.
    explicit OtraEstacion(const QString& carpeta) {
        // Two pipes, one for each direction: the child reports through listo that it holds the
        // folder, and waits on fin for the parent to finish.
        int listo[2], fin[2];
        if (::pipe(listo) != 0 || ::pipe(fin) != 0)
            throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(listo[0]);
            ::close(fin[1]);
            {
                // The session and the marker live in an inner block because _exit runs no
                // destructors; leaving the block is what releases the folder.
                Session s("OtraEstacion");
                sa::tabledb::InUseMarker enUso(s, carpeta);
                char c = 1;
                (void)!::write(listo[1], &c, 1);
                (void)!::read(fin[0], &c, 1);  // until the parent closes its end
            }
            ::_exit(0);
        }
        ::close(listo[1]);
        ::close(fin[0]);
        // The parent keeps the writing end open for the object's whole life. Nothing is ever
        // written to it; closing it is the signal.
        m_fin = fin[1];
        char c = 0;
        (void)!::read(listo[0], &c, 1);
        ::close(listo[0]);
    }
    // Closing the pipe makes the child's read return, and only then can the wait end; in the
    // opposite order both would wait for each other. After the wait the folder is no longer held,
    // so the next user count is not a race.
    ~OtraEstacion() {
        ::close(m_fin);
        int estado = 0;
        ::waitpid(m_pid, &estado, 0);
    }

private:
    pid_t m_pid = -1;
    int m_fin = -1;
};

}  // namespace

// Runs all the copies on one pair of stores, as a full translation would, and then checks the
// rules of each table on a few chosen rows. No message box may appear on the way.
TEST_F(TraduccionTienda10, ATranslatedStoreHasTheOrdersCustomersAndProductsOfVersionOne) {
    TMTraduccion origen(q(vieja));
    ASSERT_TRUE(origen.ConectaTienda10());
    sa::changelog::TdtmBitacora bitacora(*base);
    // The logs are opened before any copy because each table is replaced together with its log
    // entries.
    bitacora.AbreBitacoras();
    TraduccionTienda traduccion(origen, *base, bitacora);
    QList<int> avances;
    traduccion.PonAvance([&](const QString&, int p) { avances << p; });

    traduccion.CopiaDatosCreacion();
    bool clasificada = false;
    ASSERT_TRUE(traduccion.TraduceInventario(
        [](const QString& clave) -> std::optional<PreciosErp> {
            // Only P001 is known to the ERP here, so one run covers both sources of prices: P001
            // takes the ERP's, the others keep those of the 1.0 store.
            if (clave != "P001")
                return std::nullopt;  // gone from the ERP
            // The values follow the order of the struct: price, prices 2 to 4, minimum price and
            // tax scheme. That is why PRECIO4 is expected to be 1000 and not 900.
            return PreciosErp{1300, 1200, 1100, 1000, 900, "01"};
        },
        &clasificada));
    EXPECT_TRUE(clasificada);
    bool visitantes = false;
    ASSERT_TRUE(traduccion.TraduceClientes(&visitantes));
    EXPECT_TRUE(visitantes);
    // The seller's key is passed padded to five characters and must reach CVE_VEND with its blanks
    // intact.
    ASSERT_TRUE(traduccion.TraducePedidos("    7"));
    EXPECT_EQ(cajas.count(), 0u);
    // The last progress call must say 100, or the progress window would end short of full.
    EXPECT_EQ(avances.last(), 100);

    using C = sa::oldfixture::Contenido10;
    EXPECT_EQ(filas("PRODUCTOS"), C::kProductos);
    EXPECT_EQ(filas("CLIENTES"), C::kClientes);
    EXPECT_EQ(filas("VISITANTES"), C::kVisitantes);
    EXPECT_EQ(filas("PEDIDOS"), C::kPedidos);
    EXPECT_EQ(filas("PARTIDAS"), C::kPartidas);
    EXPECT_EQ(filas("PAGOS"), C::kPagos);
    EXPECT_EQ(filas("CATEGORIAS"), C::kCategorias);
    EXPECT_EQ(filas("ZONAS"), C::kZonas);
    EXPECT_EQ(filas("SUBCATEGORIAS"), 2);
    EXPECT_EQ(filas("CATRIAPROD"), 3);
    EXPECT_EQ(filas("CCRUZADAS"), 1);
    EXPECT_EQ(filas("PCRUZADOS"), 1);
    EXPECT_EQ(filas("INVFON"), 3);
    EXPECT_EQ(filas("VISFON"), 2);
    EXPECT_EQ(filas("ZONADEF"), 2);
    EXPECT_EQ(filas("ENVIOS"), 1);
    EXPECT_EQ(filas("TINFOPAGOS"), 2);
    EXPECT_EQ(filas("TPAGOS"), 6);

    Table productos(*base, "PRODUCTOS");
    productos.open();
    ASSERT_TRUE(productos.findKey({"P001"}));
    EXPECT_EQ(productos.field("PRECIO").asCurrency(), Currency::fromDouble(1300));
    EXPECT_EQ(productos.field("PRECIO4").asCurrency(), Currency::fromDouble(1000));
    EXPECT_EQ(productos.field("CVEESQIMP").asString(), "01");
    EXPECT_EQ(productos.field("DESCRIP_CORT").asString(), "Taladro 1");
    // With no answer from the ERP, the 1.0 price of 80.25 stays and PRECIO2 is left at zero
    // instead of repeating it.
    ASSERT_TRUE(productos.findKey({"P002"}));
    EXPECT_EQ(productos.field("DESCRIP_CORT").asString(), "Martillo de uña");
    EXPECT_EQ(productos.field("PRECIO").asCurrency(), Currency::fromDouble(80.25));
    EXPECT_EQ(productos.field("PRECIO2").asCurrency(), Currency::fromDouble(0));
    EXPECT_TRUE(productos.field("OMITIR_IMAGEN").asBoolean());

    Table clientes(*base, "CLIENTES");
    clientes.open();
    ASSERT_TRUE(clientes.findKey({"MOSTR"}));
    EXPECT_EQ(clientes.field("NOMBRE").asString(), "MOSTR");
    // Numeric customer keys are right-aligned to five characters, so customer 1 is found only with
    // four blanks in front.
    ASSERT_TRUE(clientes.findKey({"    1"}));
    EXPECT_EQ(clientes.field("NOMBRE").asString(), "Ferretería López");
    EXPECT_EQ(clientes.field("SALDO").asCurrency(), Currency::fromDouble(1500.75));
    Table cliefon(*base, "CLIEFON");
    cliefon.open();
    EXPECT_TRUE(cliefon.locate("CVE_CLIENTE", {"    1"}));
    EXPECT_TRUE(cliefon.locate("CVE_CLIENTE", {"MOSTR"}));

    Table pedidos(*base, "PEDIDOS");
    pedidos.open();
    ASSERT_TRUE(pedidos.findKey({"000000001"}));
    // The order's tax of 15 is expected in IMP_TOT4 with IVA and IMP_TOT3 at zero, while the total
    // remains 115. A sum of the tax fields therefore counts it once.
    EXPECT_EQ(pedidos.field("IMP_TOT4").asCurrency(), Currency::fromDouble(15));
    EXPECT_EQ(pedidos.field("IVA").asCurrency(), Currency::fromDouble(0));
    EXPECT_EQ(pedidos.field("IMP_TOT3").asCurrency(), Currency::fromDouble(0));
    EXPECT_EQ(pedidos.field("CVE_VEND").asString(), "    7");
    EXPECT_EQ(pedidos.field("TOTAL").asCurrency(), Currency::fromDouble(115));
    EXPECT_EQ(pedidos.field("FECHA_ELAB").asDate(), QDate(2002, 3, 4));
    EXPECT_EQ(pedidos.field("OBSERVACIONES").asString(), "Entregar por la tarde");
    Table partidas(*base, "PARTIDAS");
    partidas.open();
    ASSERT_TRUE(partidas.findKey({"000000001", "P001"}));
    // The line follows its order: the rate of 15 stands under tax 4, and taxes 2 and 3 are zero.
    EXPECT_DOUBLE_EQ(partidas.field("IMPUESTO_4").asFloat(), 15);
    EXPECT_DOUBLE_EQ(partidas.field("IMPUESTO_2").asFloat(), 0);
    EXPECT_DOUBLE_EQ(partidas.field("IMPUESTO_3").asFloat(), 0);
    EXPECT_EQ(partidas.field("IMP1APLICA_A").asString(), "0");
    EXPECT_EQ(partidas.field("IMP4APLICA_A").asString(), "1");
    Table pagos(*base, "PAGOS");
    pagos.open();
    // The key is the order followed by a number, so this finds the second payment of the first
    // order.
    ASSERT_TRUE(pagos.findKey({"000000001", 2}));
    EXPECT_EQ(pagos.field("MONTO").asCurrency(), Currency::fromDouble(15));

    Table zonas(*base, "ZONAS");
    zonas.open();
    EXPECT_FALSE(zonas.findKey({"R"}));
    ASSERT_TRUE(zonas.findKey({"2"}));  // 15 %: the scheme with only tax 4 at 15
    // A zone matched to a scheme gets "P", an IMP_MONTO of 1 and the flag of tax 4. Zone 3, which
    // finds no match, gets "F" and 0.
    EXPECT_EQ(zonas.field("IMP_APLICA").asString(), "P");
    EXPECT_DOUBLE_EQ(zonas.field("IMP_MONTO").asFloat(), 1);
    EXPECT_TRUE(zonas.field("IMP_4APLI").asBoolean());
    EXPECT_TRUE(zonas.field("IMP_ARITMETICA").isNull());
    ASSERT_TRUE(zonas.findKey({"3"}));  // 7.5 %: only a scheme with tax 1 too
    EXPECT_EQ(zonas.field("IMP_APLICA").asString(), "F");
    EXPECT_DOUBLE_EQ(zonas.field("IMP_MONTO").asFloat(), 0);
    Table configuracion(*base, "CONFIGURACION");
    configuracion.open();
    ASSERT_TRUE(configuracion.first());
    EXPECT_EQ(configuracion.field("NUMALMACEN").asInteger(), 3);
    EXPECT_TRUE(configuracion.field("AUTOPRECIO").asBoolean());
    Table tpagos(*base, "TPAGOS");
    tpagos.open();
    ASSERT_TRUE(tpagos.findKey({1}));
    EXPECT_EQ(tpagos.field("TIPO_PAGO").asString(), "Depósito bancario");
    EXPECT_EQ(tpagos.field("CVE_CXC").asInteger(), 7);
    // Type 3 keeps its created name and the table still has six rows, so payment types are updated
    // by key and not replaced as a whole.
    ASSERT_TRUE(tpagos.findKey({3}));
    EXPECT_EQ(tpagos.field("TIPO_PAGO").asString(), "Tipo 3");
    Table info(*base, "TINFOPAGOS");
    info.open();
    // Type 6 had no text in the new store, so this row was added, while the one of type 1 was
    // overwritten. Together they make the two rows counted above.
    ASSERT_TRUE(info.findKey({6}));
    EXPECT_EQ(info.field("LEYENDA").asString(), "¡Gracias por su compra!");
    ASSERT_TRUE(info.findKey({1}));
    EXPECT_EQ(info.field("LEYENDA").asString(), "Deposite en la cuenta 123");
    Table consecutivos(*base, "CONSECUTIVOS");
    consecutivos.open();
    ASSERT_TRUE(consecutivos.findKey({"ZONAS"}));
    EXPECT_EQ(consecutivos.field("CONSECUTIVO").asInteger(), 12);
    ASSERT_TRUE(consecutivos.findKey({"CATEGORIAS"}));
    EXPECT_EQ(consecutivos.field("CONSECUTIVO").asInteger(), 3);
    ASSERT_TRUE(consecutivos.findKey({"INVFON"}));
    EXPECT_EQ(consecutivos.field("CONSECUTIVO").asInteger(), 0);  // not in 1.0

    // The change log has what the web store must receive.
    for (const auto& [tabla, clave] :
         std::vector<std::pair<const char*, QString>>{{"BPRODUCTOS", "P003"},
                                                      {"BCLIENTES", "MOSTR"},
                                                      {"BPEDIDOS", "000000002"},
                                                      {"BVISITANTES", "V0002"},
                                                      {"BZONAS", "3"},
                                                      {"BCATEGORIAS", "2"},
                                                      {"BTINFOPAGOS", "6"}}) {
        Table log(*base, tabla);
        log.open();
        // The key is the first field of each of these log tables. Taking its name from the
        // definition lets one loop check them all without listing the field names.
        const QString primero = log.definition().fields.first().name;
        EXPECT_TRUE(log.locate(primero, {clave})) << tabla;
    }

    sa::win::IniFile ini = tiendaIni();
    EXPECT_EQ(ini.readString("TRAY_Mercalo_Varo", "PatronTiempo", ""), "Minutos");
    EXPECT_EQ(ini.readString("TRAY_Mercalo_Varo", "Intervalo", ""), "45");
    // The inventory copy switches the synchronizer from automatic to manual and leaves CAMBIAR
    // behind; RestableceModoAutomatico undoes this in a later test.
    EXPECT_TRUE(ini.readBool("TRAY_Mercalo_Varo", "CAMBIAR", false));
    EXPECT_TRUE(ini.readBool("TRAY_Mercalo_Varo", "Manual", false));
    // The default is the opposite of the expected value here and in the checks above, so a missing
    // key fails the test instead of passing unnoticed.
    EXPECT_FALSE(ini.readBool("TRAY_Mercalo_Varo", "Auto", true));
    EXPECT_EQ(ini.readString("Formulas_Variables", "1", ""), "PESO_KG");
    EXPECT_EQ(ini.readString("Formulas_Variables", "2", ""), "VOLUMEN");
    EXPECT_EQ(ini.readString("Envios_Desc", "1", ""), "Envío express");
    EXPECT_EQ(ini.readString("IMPORTARPRODUCTOS", "FILTRADO", ""), "0");
    EXPECT_EQ(ini.readString("IMPORTARPRODUCTOS", "CveArticuloInicial", ""), "A");
    EXPECT_EQ(ini.readString("IMPORTARPRODUCTOS", "ExistenciaIncluye", ""), "2");
    EXPECT_EQ(ini.readString("IMPORTARPRODUCTOS", "Servicios", ""), "1");
    EXPECT_EQ(ini.readString("IMPORTARPRODUCTOS", "TipoRangoUltimaCompra", ""), "3");
    EXPECT_EQ(ini.readString("IMPORTARPRODUCTOS_LINEAS", "1", ""), "L1");
    EXPECT_EQ(ini.readString("IMPORTARPRODUCTOS_LINEAS", "2", ""), "L2");
}

// One needed table is removed for each copy: CCruzadas for the classification, Visitantes for the
// visitors and Pagos for the orders.
TEST_F(TraduccionTienda10, MissingVersionOneTablesEndEachCopyWithTheSystemsText) {
    {
        // The session and database end with the block, so the store is closed again before
        // TMTraduccion connects to it.
        Session s("quita");
        Database v(s, q(vieja));
        for (const char* tabla : {"CCruzadas", "Visitantes", "Pagos"})
            v.dropTable(tabla);
    }
    TMTraduccion origen(q(vieja));
    ASSERT_TRUE(origen.ConectaTienda10());
    sa::changelog::TdtmBitacora bitacora(*base);
    bitacora.AbreBitacoras();
    TraduccionTienda traduccion(origen, *base, bitacora);

    // Starts as true so that the check proves the copy itself set it to false. The visitors' flag
    // below does the same.
    bool clasificada = true;
    // An empty price function stands for an ERP that cannot be reached. The products are copied
    // all the same, and the result speaks only for them.
    EXPECT_TRUE(traduccion.TraduceInventario({}, &clasificada));
    EXPECT_FALSE(clasificada);
    EXPECT_EQ(filas("PRODUCTOS"), 3);
    // The 1.0 store does have categories, but without CCruzadas none is copied: the classification
    // goes over complete or not at all.
    EXPECT_EQ(filas("CATEGORIAS"), 0);
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_TRUE(
        cajas.last().text.startsWith("No se encuentra la información necesaria para realizar "
                                     "la traducción de\n\rla clasificación"));
    EXPECT_EQ(cajas.last().caption, "Mercalo2.0 Error");

    bool visitantes = true;
    EXPECT_TRUE(traduccion.TraduceClientes(&visitantes));
    EXPECT_FALSE(visitantes);
    EXPECT_EQ(filas("CLIENTES"), 3);
    EXPECT_EQ(cajas.last().text,
              "No se ha encontrado la información de sus visitantes.\n\r"
              "Imposible traducir visitantes.");

    // Orders and lines are present, yet the missing payments alone stop the copy before any order
    // is written.
    EXPECT_FALSE(traduccion.TraducePedidos(""));
    EXPECT_EQ(filas("PEDIDOS"), 0);
    EXPECT_EQ(cajas.last().text,
              "No se ha encontrado la información necesaria\n\rpara poder traducir sus pedidos.");
}

// Checks the order of steps in connecting: the users are counted and asked about first, and the
// lock files are deleted only once nobody else has the store.
TEST_F(TraduccionTienda10, UsersAreCountedBeforeAnyLockFileIsTouched) {
    // Empty files are enough, since only whether they still exist is checked.
    sa::test::writeFile(vieja / "PARADOX.LCK", "");
    sa::test::writeFile(vieja / "PDOXUSRS.NET", "");
    sa::test::writeFile(vieja / "dbisam.lck", "");
    {
        // Another station (another process) has the 1.0 store open.
        OtraEstacion otra(q(vieja));
        TMTraduccion origen(q(vieja));
        // The count includes the caller: this station and the other one make 2, and with the other
        // gone the result is 1.
        EXPECT_EQ(origen.CuentaUsuarios10(), 2);
        // Yes to the first box makes the connection count again. The other station is still there,
        // so a second box appears, and No gives up; hence exactly two boxes.
        cajas.answer(Answer::Yes, "usuarios conectados").answer(Answer::No, "¿Reintentar?");
        EXPECT_FALSE(origen.ConectaTienda10());
        EXPECT_FALSE(origen.Conectada());
        EXPECT_EQ(cajas.count(), 2u);
        EXPECT_EQ(cajas.last().text, QString::fromUtf8(kPreguntaUsuarios10));
        EXPECT_EQ(cajas.last().caption, "Pregunta");
        // A refused connection must leave the locks of the station still at work in place.
        EXPECT_TRUE(fs::exists(vieja / "PARADOX.LCK"));
        EXPECT_TRUE(fs::exists(vieja / "PDOXUSRS.NET"));
    }
    TMTraduccion origen(q(vieja));
    EXPECT_EQ(origen.CuentaUsuarios10(), 1);
    ASSERT_TRUE(origen.ConectaTienda10());
    // Still the two boxes from before: connecting to a store nobody else uses asks nothing.
    EXPECT_EQ(cajas.count(), 2u);
    EXPECT_FALSE(fs::exists(vieja / "PARADOX.LCK"));
    EXPECT_FALSE(fs::exists(vieja / "PDOXUSRS.NET"));
    // Connecting removes the two Paradox lock files but must keep this one.
    EXPECT_TRUE(fs::exists(vieja / "dbisam.lck"));
    // While connected, the 1.0 store counts as in use for every other station.
    EXPECT_TRUE(sa::tabledb::InUseMarker::isInUse(q(vieja)));
    origen.CierraTablas10();
    EXPECT_FALSE(sa::tabledb::InUseMarker::isInUse(q(vieja)));
}

TEST_F(TraduccionTienda10, AFolderWithoutDatabaseDoesNotConnect) {
    sa::test::TempDir vacia("vacia");
    TMTraduccion origen(q(vacia.path()));
    EXPECT_FALSE(origen.ConectaTienda10());
    // Without a connection there is no database to hand out, so the accessor throws instead of
    // returning a reference to nothing.
    EXPECT_THROW(origen.base10(), sa::Error);
}

// Covers both closing steps of a translation: deleting the store's row from the 1.0 installation,
// and undoing the change the inventory copy made to the synchronizer's settings.
TEST_F(TraduccionTienda10, TheEndTakesTheStoreOutOfVersionOneAndGivesBackTheAutomaticMode) {
    const fs::path v10 = dir / "v10b";
    sa::oldfixture::OpcionesInstalacion10 opciones;
    // Two stores, so that the test can tell deleting the asked row from emptying the table.
    opciones.tiendas = {1, 2};
    sa::oldfixture::EscribeInstalacion10(q(v10), opciones);
    SinAvisos avisos;
    sa::dbtranslate::TraduccionDatos(q(v10), avisos).TraduceDirectorio(q(v10 / "Tiendas"));

    EXPECT_TRUE(BorraTiendaDe10(q(v10), 2));
    // The row is already gone, so the second call answers false. So does the next one, whose
    // folder does not exist, without throwing.
    EXPECT_FALSE(BorraTiendaDe10(q(v10), 2));
    EXPECT_FALSE(BorraTiendaDe10(q(dir / "nada"), 1));
    {
        Session s("prueba");
        Database registro10(s, q(v10 / "Tiendas"));
        Table t(registro10, "Tiendas");
        t.open();
        EXPECT_EQ(t.recordCount(), 1);
        EXPECT_TRUE(t.locate("CVE_TIENDA", {1}));
    }

    // The inventory copy set the synchronizer aside; the end gives it back.
    TMTraduccion origen(q(vieja));
    ASSERT_TRUE(origen.ConectaTienda10());
    sa::changelog::TdtmBitacora bitacora(*base);
    bitacora.AbreBitacoras();
    // Run only for its effect on Tienda.ini, which the next call has to undo.
    TraduccionTienda(origen, *base, bitacora).TraduceInventario({});
    EXPECT_TRUE(RestableceModoAutomatico(q(nueva)));
    sa::win::IniFile ini = tiendaIni();
    EXPECT_TRUE(ini.readBool("TRAY_Mercalo_Varo", "Auto", false));
    EXPECT_FALSE(ini.readBool("TRAY_Mercalo_Varo", "Manual", true));
    EXPECT_FALSE(ini.valueExists("TRAY_Mercalo_Varo", "CAMBIAR"));
    // CAMBIAR was removed by the first call, so nothing is left to give back and the answer is
    // false.
    EXPECT_FALSE(RestableceModoAutomatico(q(nueva)));
}

// The store's settings are copied in one write of the new Tienda.ini, however many
// formulas the old one holds (a write per key took time in the square of the keys).
TEST_F(TraduccionTienda10, TheSettingsCopyWritesTheNewIniOnceWhateverItCopies) {
    // Enough keys that one write for each would show up as hundreds of events instead of one.
    constexpr int kFormulas = 300;
    {
        sa::win::IniFile vieja10(vieja / "Tienda.ini");
        // All the keys are set inside a single update, so preparing the old file is quick as well.
        vieja10.update([](sa::win::IniDocument& ini) {
            for (int i = 0; i < kFormulas; ++i)
                ini.setValue("Formulas_exp", "F" + std::to_string(i), std::to_string(i) + "*2");
            // Declares a million rows while the file lists none of them. The copy must carry the
            // number over without producing an entry for each row it announces.
            ini.setValue("CATEGORIZACION_AUTOMATICA", "FILAS", "1000000");
        });
    }
    TMTraduccion origen(q(vieja));
    ASSERT_TRUE(origen.ConectaTienda10());
    sa::changelog::TdtmBitacora bitacora(*base);
    bitacora.AbreBitacoras();
    // Non-blocking, so the reading loop below ends when no events are left instead of waiting for
    // more.
    const int vigia = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(vigia, 0);
    // A file replaced by renaming arrives as IN_MOVED_TO, one written in place as IN_CLOSE_WRITE,
    // so either way of saving is counted. The watch starts after the fixture has done its own
    // writing.
    ASSERT_GE(::inotify_add_watch(vigia, nueva.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    TraduccionTienda(origen, *base, bitacora).TraduceInventario({});
    int escrituras = 0;
    alignas(inotify_event) char eventos[1 << 16];
    // One read can return several events of different lengths, so the buffer is walked with a
    // pointer and not indexed as an array.
    for (ssize_t n; (n = ::read(vigia, eventos, sizeof eventos)) > 0;)
        for (char* p = eventos; p < eventos + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            // The watch covers the whole folder, so the database files report here too and are
            // told apart by name. The name is present only when len is above zero.
            if (e->len > 0 && std::string(e->name) == "Tienda.ini")
                ++escrituras;
            // len includes the padding after the name, so header plus len lands exactly on the
            // next event.
            p += sizeof(inotify_event) + e->len;
        }
    ::close(vigia);
    EXPECT_EQ(escrituras, 1);
    const sa::win::IniDocument ini = tiendaIni().load();
    const auto formulas = ini.entries("Formulas_exp");
    ASSERT_EQ(formulas.size(), static_cast<std::size_t>(kFormulas));
    // The old names are dropped and the entries numbered from 1 in their original order: F0 with
    // "0*2" becomes key 1, and F299 with "299*2" becomes key 300.
    for (int i = 0; i < kFormulas; ++i)
        EXPECT_EQ(formulas[i], std::make_pair(std::to_string(i + 1), std::to_string(i) + "*2"));
    // The rows the old file names stand within what it can hold.
    EXPECT_EQ(ini.value("CATEGORIZACION_AUTOMATICA", "FILAS"), "1000000");
    // The bound lies far below the million declared, so a copy that trusted that number would fail
    // here.
    EXPECT_LT(ini.entries("CATEGORIZACION_FILAS").size(), 100000u);
}

// Checks that a table held by another process is asked for and then replaced, with no more
// requests than needed.
TEST_F(TraduccionTienda10, TheInventoryCopyAsksErpSyncToLetTheStoreGo) {
    // Another station (ErpSync) has the products open until it is asked to close the
    // store.
    int pide[2], listo[2];
    // The test asks through pide and the child reports through listo, first that the table is open
    // and later that it is closed.
    ASSERT_EQ(::pipe(pide), 0);
    ASSERT_EQ(::pipe(listo), 0);
    const pid_t erpSync = ::fork();
    ASSERT_GE(erpSync, 0);
    if (erpSync == 0) {
        {
            Session s("ErpSync");
            Database db(s, q(nueva));
            Table productos(db, "PRODUCTOS");
            productos.open();
            char c = 1;
            (void)!::write(listo[1], &c, 1);
            (void)!::read(pide[0], &c, 1);  // WM_TIENDA_CERRADA
        }
        // Sent after the inner block has closed the table and the database, so this second byte
        // really means that the store is free.
        char c = 2;
        (void)!::write(listo[1], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    // Waits until the child has the table open; otherwise the copy could take it first and never
    // need to ask.
    ASSERT_EQ(::read(listo[0], &c, 1), 1);

    TMTraduccion origen(q(vieja));
    ASSERT_TRUE(origen.ConectaTienda10());
    sa::changelog::TdtmBitacora bitacora(*base);
    bitacora.AbreBitacoras();
    TraduccionTienda traduccion(origen, *base, bitacora);
    int avisos = 0;
    // Plays the part of the window message. It blocks until the child reports the store closed, so
    // the next try finds the table free and one request is enough.
    traduccion.PonLiberaTienda([&] {
        ++avisos;
        char m = 1;
        (void)!::write(pide[1], &m, 1);
        (void)!::read(listo[0], &m, 1);  // the store is closed
    });
    ASSERT_TRUE(traduccion.TraduceInventario({}));
    EXPECT_EQ(avisos, 1);
    EXPECT_EQ(filas("PRODUCTOS"), 3);
    int estado = 0;
    ::waitpid(erpSync, &estado, 0);
    for (int fd : {pide[0], pide[1], listo[0], listo[1]})
        ::close(fd);
}

// The phonetic step binds a global key table while it works, and an exception must not leave it
// bound.
TEST_F(TraduccionTienda10, AFailedPhoneticCopyLeavesNoKeyTableBoundToTheStore) {
    // Without this table the customers' copy fails at their phonetic keys.
    base->dropTable("CLIEFON");
    TMTraduccion origen(q(vieja));
    ASSERT_TRUE(origen.ConectaTienda10());
    sa::changelog::TdtmBitacora bitacora(*base);
    bitacora.AbreBitacoras();
    TraduccionTienda traduccion(origen, *base, bitacora);

    EXPECT_THROW(traduccion.TraduceClientes(), sa::Error);
    // The key table is global: left bound, it would outlive the store's database.
    EXPECT_EQ(TablaFonetica(), nullptr);
    // Runs even when the check above fails, since EXPECT does not stop the test, so a table left
    // bound cannot disturb the tests that follow.
    LiberaTablaFonetica();
}
