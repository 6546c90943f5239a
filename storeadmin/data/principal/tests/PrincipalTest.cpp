// The central data module on an installation built in a temporary folder: first
// start, opening and closing stores, the opening checks, the boxes of bad input, the
// creation of a store, and the catalogue's small operations.
#include "changelog/MBitacora.h"
#include "contrasena/HashContrasena.h"
#include "interfaz/Interfaz.h"
#include "ipc/Messages.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "principal/MPrincipal.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"
#include "utils/Recursos.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using sa::test::TempDir;
namespace fs = std::filesystem;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// One message as the window received it: enviado is true for EnviaMensaje and false for
// PublicaMensaje. The default comparison covers all the fields, so a test can compare a whole list
// at once.
struct Mensaje {
    bool enviado;
    std::uint32_t numero;
    std::uint64_t wParam;
    std::int64_t lParam;
    bool operator==(const Mensaje&) const = default;
};

// Stands in for the main window. Sent and posted messages go into one list, so a test can also
// check the order between the two kinds. Only the latest title is kept.
class FakeMainWindow : public MainWindowLink {
public:
    std::int64_t EnviaMensaje(std::uint32_t m, std::uint64_t w, std::int64_t l) override {
        mensajes.push_back({true, m, w, l});
        return 0;
    }
    void PublicaMensaje(std::uint32_t m, std::uint64_t w, std::int64_t l) override {
        mensajes.push_back({false, m, w, l});
    }
    void PonTitulo(const QString& t) override { titulo = t; }
    std::vector<Mensaje> mensajes;
    QString titulo;
};

QStringList textos(const sa::ui::ScriptedMessages& cajas) {
    QStringList t;
    for (const auto& c : cajas.boxes())
        t << c.text;
    return t;
}

// Builds a complete installation for each test but no module, so a test can first damage or change
// the files and then watch the start. The window, change log and delete module belong to the
// fixture and so outlive any module a test keeps in a local variable.
struct Instalacion : ::testing::Test {
    TempDir inst{"inst"};
    fs::path bin = inst / "bin";
    fs::path registro = inst / "bin/Tiendas";
    fs::path ejemplo = inst / "bin/Tiendas/TiendaEjemplo";
    sa::ui::ScriptedMessages cajas;
    FakeMainWindow ventana;
    sa::changelog::TdtmBitacora bitacora;
    TdtmEliminar eliminar;

    void SetUp() override {
        sa::install::buildInstallation(
            {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
    }
    // The module gets plain pointers to fixture members, so it must not outlive the test. They are
    // set only after construction, which means that the work done in the constructor runs without
    // window, change log or delete module.
    std::unique_ptr<TdtmPrincipal> modulo() {
        auto m = std::make_unique<TdtmPrincipal>(q(bin));
        m->PonVentanaPrincipal(&ventana);
        m->PonBitacora(&bitacora);
        m->PonEliminar(&eliminar);
        return m;
    }
    // Direct access to a database, as another station.
    Session otra{QStringLiteral("OtraEstacion")};
    // Returned by value and built directly in the caller's variable; it closes at the end of the
    // caller's block, which is why the tests wrap such access in braces.
    Database bd(const fs::path& carpeta) { return Database(otra, q(carpeta)); }

    // Writes only the row in the registry. It creates neither the folder nor its database, so a
    // test can register a store whose files are missing.
    void agregaTienda(int numero, const fs::path& carpeta) {
        Database db = bd(registro);
        Table t(db, QStringLiteral("TIENDAS"));
        t.open();
        t.append();
        t.setValue(QStringLiteral("CVE_TIENDA"), numero);
        t.setValue(QStringLiteral("NOMBRE_TIENDA"), QStringLiteral("Tienda %1").arg(numero));
        t.setValue(QStringLiteral("DIR_LOCAL"), q(carpeta));
        t.post();
    }
};

}  // namespace

TEST_F(Instalacion, FirstStartSeedsTheExampleStoreAndTheAdministrator) {
    auto m = modulo();
    EXPECT_TRUE(textos(cajas).isEmpty()) << textos(cajas).join(u'|').toStdString();
    // -1 means that no store is open; starting the module does not open the example store.
    EXPECT_EQ(m->TiendaActual(), -1);
    EXPECT_NE(Recursos(), nullptr);
    {
        Database db = bd(registro);
        Table t(db, QStringLiteral("TIENDAS"));
        t.open();
        ASSERT_TRUE(t.findKey({0}));
        EXPECT_EQ(t.value(QStringLiteral("DIR_LOCAL")).toString(), q(ejemplo));
        EXPECT_EQ(t.value(QStringLiteral("NOMBRE_TIENDA")).toString(),
                  QStringLiteral("Tienda Ejemplo, S.A. de C.V."));
        // The order number is kept as text, aligned to the right with leading blanks, so the
        // comparison must include them.
        EXPECT_EQ(t.value(QStringLiteral("ULTIMO_PEDIDO")).toString(), QStringLiteral("        1"));
        EXPECT_EQ(t.value(QStringLiteral("CVE_MONEDA")).toString(), QStringLiteral("1"));
        EXPECT_EQ(t.value(QStringLiteral("SERVIDOR")).toString(), QStringLiteral("0"));
        EXPECT_EQ(t.value(QStringLiteral("PUERTO")).toInt(), 0);
        EXPECT_EQ(t.value(QStringLiteral("CVE_PAIS")).toInt(), 484);
        EXPECT_TRUE(t.field(QStringLiteral("PRE_CON_IVA")).asBoolean());
        EXPECT_FALSE(t.field(QStringLiteral("USAR_ZONAS")).asBoolean());
        EXPECT_EQ(t.field(QStringLiteral("FECHA_ALTA")).asDate(), QDate::currentDate());
        Table control(db, QStringLiteral("CONTROL"));
        control.open();
        ASSERT_EQ(control.recordCount(), 1);
        EXPECT_EQ(control.value(QStringLiteral("CONTROLTIENDA")).toInt(), 1);
    }

    // The first user is created when the users are opened, not when the module starts: no box had
    // appeared up to this point.
    m->AbreUsuarios();
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(
        cajas.last().text,
        QStringLiteral("La tabla usuarios ha sido inicializada con el usuario: \n\r'KESTO4'."));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Información"));
    Table& usuarios = m->tblUsuarios();
    ASSERT_EQ(usuarios.recordCount(), 1);
    usuarios.first();
    EXPECT_EQ(usuarios.value(QStringLiteral("USUARIO")).toString(), QStringLiteral("000"));
    EXPECT_EQ(usuarios.value(QStringLiteral("NOMBRE")).toString(), QStringLiteral("ADMINISTRADOR"));
    EXPECT_EQ(usuarios.value(QStringLiteral("TIPO")).toString(), QStringLiteral("A"));
    EXPECT_EQ(usuarios.value(QStringLiteral("CLAVEACCESO")).toString(), QStringLiteral("KESTO4"));
    EXPECT_EQ(usuarios.value(QStringLiteral("PERFIL")).toString(), QString(180, u'V'));
    EXPECT_EQ(usuarios.value(QStringLiteral("CVETIENDA")).toInt(), -1);
    EXPECT_TRUE(usuarios.field(QStringLiteral("ACTIVO")).asBoolean());
    const QString hash = usuarios.value(QStringLiteral("CONTRASENA")).toString();
    // The stored text begins with the hashing scheme and its iteration count. The password itself
    // is checked through VerificaContrasena instead of against a fixed hash.
    EXPECT_TRUE(hash.startsWith(QStringLiteral("pbkdf2-sha256$100000$")));
    EXPECT_TRUE(VerificaContrasena(QStringLiteral("KESTO4"), hash));

    // A second start finds everything in place.
    m.reset();
    cajas.clear();
    m = modulo();
    m->AbreUsuarios();
    // No box means that the users table was not seeded again.
    EXPECT_EQ(cajas.count(), 0u);
    Database db = bd(registro);
    Table control(db, QStringLiteral("CONTROL"));
    control.open();
    EXPECT_EQ(control.value(QStringLiteral("CONTROLTIENDA")).toInt(), 1);
    Table tiendas(db, QStringLiteral("TIENDAS"));
    tiendas.open();
    EXPECT_EQ(tiendas.recordCount(), 1);
}

TEST_F(Instalacion, TheAdministratorsKeyAndPasswordAreInstallationSettings) {
    // Written before the module is created, so that the settings are in place whenever it reads
    // them.
    sa::test::writeFile(bin / "STOREADMIN.Ini",
                        "[ADMINISTRADOR]\nCLAVEACCESO=JEFE01\nCONTRASENA=Otra-Clave\n");
    auto m = modulo();
    m->AbreUsuarios();
    // The box names the access key from the settings but does not show the password.
    EXPECT_EQ(
        cajas.last().text,
        QStringLiteral("La tabla usuarios ha sido inicializada con el usuario: \n\r'JEFE01'."));
    m->tblUsuarios().first();
    EXPECT_EQ(m->tblUsuarios().value(QStringLiteral("CLAVEACCESO")).toString(),
              QStringLiteral("JEFE01"));
    EXPECT_TRUE(
        VerificaContrasena(QStringLiteral("Otra-Clave"),
                           m->tblUsuarios().value(QStringLiteral("CONTRASENA")).toString()));
}

TEST_F(Instalacion, AMissingExampleFolderOrPictureLibraryIsReportedAndNothingIsCreated) {
    // Two things are missing at once. Each must give its own box, in this order, and the first
    // must not keep the second from being reported.
    fs::remove_all(ejemplo);
    fs::remove(bin / "StoreAdmin.rcc");
    auto m = modulo();
    EXPECT_EQ(textos(cajas),
              (QStringList{QStringLiteral("No se logró crear la tienda ejemplo."),
                           QStringLiteral("Error en:No se pudo cargar el DLL de Recursos")}));
    EXPECT_EQ(Recursos(), nullptr);
    EXPECT_FALSE(fs::exists(ejemplo));
    Database db = bd(registro);
    Table t(db, QStringLiteral("TIENDAS"));
    t.open();
    // The registry still gets its row for store 0, although the store's folder is missing and is
    // not created.
    EXPECT_TRUE(t.findKey({0}));
}

TEST_F(Instalacion, ARegistryThatCannotBeOpenedIsReportedAndNothingIsCreated) {
    fs::remove(registro / "tablas.sqlite");
    // Listed after the removal, so a database file created again by the start would show up as a
    // difference.
    const auto antes = sa::test::listTree(registro);
    auto m = modulo();
    EXPECT_EQ(
        textos(cajas),
        (QStringList{
            QStringLiteral(
                "En la creación del módulo principal: \r\nNo se logró abrir la tabla Tiendas.dat."),
            QStringLiteral("En la creación del módulo principal: \r\nNo se logró abrir la tabla "
                           "Giros.dat.")}));
    // The module is constructed even without a registry. Its later operations throw PrincipalError
    // instead of using a null database.
    EXPECT_EQ(m->BDStoreAdmin(), nullptr);
    EXPECT_THROW(m->AbreTienda(0), PrincipalError);
    EXPECT_EQ(m->TiendaActual(), -1);
    EXPECT_THROW(m->AbreUsuarios(), PrincipalError);
    // The module is destroyed before the second listing, so files left by its closing would be
    // noticed too.
    m.reset();
    EXPECT_EQ(sa::test::listTree(registro), antes);
}

TEST_F(Instalacion, OpeningTheSameStoreTwiceDoesNotReconnectNorCheckAgain) {
    auto m = modulo();
    m->AbreTienda(0);
    EXPECT_EQ(m->TiendaActual(), 0);
    ASSERT_NE(m->BDStoreAdminTiendas(), nullptr);
    // Kept to compare addresses later: the same pointer after the second opening means that the
    // connection was not replaced.
    Database* conectada = m->BDStoreAdminTiendas();
    EXPECT_TRUE(InUseMarker::isInUse(q(ejemplo)));
    EXPECT_EQ(
        ventana.titulo,
        QStringLiteral("0-Tienda Ejemplo, S.A. de C.V. -TOLVANE Mercalo Comercio Electrónico"));
    // The folder message is sent and comes first; the connected message is posted after it.
    EXPECT_EQ(ventana.mensajes, (std::vector<Mensaje>{{true, WM_DIRECCION_TIENDA, 0, 0},
                                                      {false, WM_TIENDA_CONECTADA, 0, 0}}));
    EXPECT_EQ(m->DirTienda(), q(ejemplo));
    EXPECT_EQ(m->DirRegistro(), q(registro));
    EXPECT_EQ(m->DirPrivado(),
              QDir(QDir::tempPath()).filePath(QStringLiteral("StoreAdmin/PrivDir/TiendaN")));
    EXPECT_TRUE(bitacora.isBound());
    // The delete module must work on the very same database object as the main module, not on a
    // second connection.
    EXPECT_EQ(eliminar.Tienda(), conectada);
    EXPECT_TRUE(m->ExisteBitacoraVisitantes());

    // A table changed behind the module's back is not checked again by a second opening.
    {
        Database db = bd(ejemplo);
        Table c(db, QStringLiteral("CATRIAPROD"));
        c.openExclusive();
        c.close();
    }
    ventana.mensajes.clear();
    // With this flag set, the posted message carries 1 in its last parameter instead of 0; the
    // sent one does not change.
    m->CreandoTienda = true;
    m->AbreTienda(0);
    EXPECT_EQ(m->BDStoreAdminTiendas(), conectada);
    EXPECT_EQ(ventana.mensajes, (std::vector<Mensaje>{{true, WM_DIRECCION_TIENDA, 0, 0},
                                                      {false, WM_TIENDA_CONECTADA, 0, 1}}));

    ventana.mensajes.clear();
    // Store -1 closes the current one. The in-use mark goes, the change log and the delete module
    // are unbound, and the window gets no message.
    m->AbreTienda(-1);
    EXPECT_EQ(m->TiendaActual(), -1);
    EXPECT_EQ(m->BDStoreAdminTiendas(), nullptr);
    EXPECT_FALSE(InUseMarker::isInUse(q(ejemplo)));
    EXPECT_FALSE(bitacora.isBound());
    EXPECT_EQ(eliminar.Tienda(), nullptr);
    EXPECT_TRUE(ventana.mensajes.empty());
    // The folder of the last store is remembered after closing, while access to a store table now
    // throws.
    EXPECT_EQ(m->DirUltimaTienda(), q(ejemplo));
    EXPECT_THROW(m->tblProducto(), PrincipalError);
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(Instalacion, TheOpeningUpgradesATableOfTheEarlierLayout) {
    {
        Database db = bd(ejemplo);
        db.dropTable(QStringLiteral("CATEGORIAS"));
        // The earlier layout has an automatic key and only two columns. The row is added without a
        // key, so the table numbers it 1.
        db.createTable(
            {QStringLiteral("CATEGORIAS"),
             {{QStringLiteral("CVE_CATEGORIA"), FieldType::AutoInc, 0},
              {QStringLiteral("NOMBRE"), FieldType::String, 60}},
             {IndexDef::fromText({}, QStringLiteral("CVE_CATEGORIA"), QStringLiteral("01"))}});
        Table t(db, QStringLiteral("CATEGORIAS"));
        t.open();
        t.append();
        t.setValue(QStringLiteral("NOMBRE"), QStringLiteral("Única"));
        t.post();
    }
    auto m = modulo();
    m->AbreTienda(0);
    EXPECT_EQ(cajas.count(), 0u);
    Table& categorias = m->tblCategorias();
    // After the upgrade the key is a plain integer, and the old row must keep both its number 1
    // and its accented name.
    categorias.open();
    EXPECT_EQ(categorias.definition().field(QStringLiteral("CVE_CATEGORIA"))->type,
              FieldType::Integer);
    ASSERT_TRUE(categorias.first());
    EXPECT_EQ(categorias.value(QStringLiteral("CVE_CATEGORIA")).toInt(), 1);
    EXPECT_EQ(categorias.value(QStringLiteral("NOMBRE")).toString(), QStringLiteral("Única"));
}

TEST_F(Instalacion, AStoreWithoutTheVisitorLogGetsTheRegistrysOrIsClosedLater) {
    {
        Database db = bd(ejemplo);
        // Only the store loses the table here; the registry still has its own, so the opening ends
        // without a box.
        db.dropTable(QStringLiteral("BVISITANTES"));
    }
    auto m = modulo();
    m->AbreTienda(0);
    EXPECT_EQ(cajas.count(), 0u);
    EXPECT_TRUE(m->ExisteBitacoraVisitantes());
    // The store has to be closed first, because opening a store that is already open skips the
    // checks.
    m->AbreTienda(-1);

    {
        Database db = bd(ejemplo);
        db.dropTable(QStringLiteral("BVISITANTES"));
        Database reg = bd(registro);
        // With the table gone from the registry as well, there is nothing left to supply it from.
        reg.dropTable(QStringLiteral("BVISITANTES"));
    }
    ventana.mensajes.clear();
    m->AbreTienda(0);
    const QString aviso =
        QStringLiteral("Se le informa que: Es necesario ejecutar la opción de Control de archivos");
    // The same notice is shown twice during one opening.
    EXPECT_EQ(textos(cajas), (QStringList{aviso, aviso}));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Información"));
    EXPECT_EQ(m->TiendaActual(), 0);
    EXPECT_NE(m->BDStoreAdminTiendas(), nullptr);
    EXPECT_FALSE(m->ExisteBitacoraVisitantes());
    // The request to close is posted, not sent, so AbreTienda returns with the store still open
    // and the closing is left to the window.
    EXPECT_EQ(ventana.mensajes.back(), (Mensaje{false, WM_CERRAR_TIENDA, 0, 0}));
}

TEST_F(Instalacion, AStoreWhoseFolderOrDatabaseIsMissingIsReportedAndLeftClosed) {
    const QStringList esperados{
        QStringLiteral("Error en apertura de la tabla CatriaProd ejecute Control de Archivos."),
        QStringLiteral("Error en apertura de la tabla Categorias ejecute Control de Archivos."),
        QStringLiteral("Error en apertura de la tabla Configuracion ejecute Control de Archivos."),
        QStringLiteral("Error en apertura de la tabla Envios ejecute Control de Archivos."),
        QStringLiteral("Error en:Ha ocurrido un error")};
    const fs::path sinCarpeta = registro / "Tienda5";
    const fs::path sinBase = registro / "Tienda6";
    // Store 6 has a folder without a database, while store 5 does not even have the folder. Both
    // must give the same boxes.
    fs::create_directories(sinBase);
    agregaTienda(5, sinCarpeta);
    agregaTienda(6, sinBase);
    auto m = modulo();
    // A store is opened first to show that a failed opening does not leave the earlier store
    // connected.
    m->AbreTienda(0);
    for (const auto& [numero, carpeta] : {std::pair{5, sinCarpeta}, std::pair{6, sinBase}}) {
        SCOPED_TRACE(numero);
        cajas.clear();
        // The boxes come first and the exception still reaches the caller, so a caller must expect
        // both.
        EXPECT_THROW(m->AbreTienda(numero), Error);
        EXPECT_EQ(textos(cajas), esperados);
        EXPECT_EQ(m->TiendaActual(), -1);
        EXPECT_EQ(m->BDStoreAdminTiendas(), nullptr);
    }
    // The failed attempts must leave nothing on disk, neither the missing folder nor a new
    // database in the empty one.
    EXPECT_FALSE(fs::exists(sinCarpeta));
    EXPECT_TRUE(sa::test::listTree(sinBase).empty());
    // The mark of the example store is gone, so it was really closed and not just forgotten.
    EXPECT_FALSE(InUseMarker::isInUse(q(ejemplo)));
    // Nothing was lost: the example store opens as before.
    cajas.clear();
    m->AbreTienda(0);
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(Instalacion, ANewStoreGetsItsFoldersDatabasesAndTheModelPackage) {
    auto m = modulo();
    const fs::path nueva = registro / "Tienda1";
    // The folders come first: creating the databases needs the Envio folder to exist, as a later
    // test shows.
    m->CreaDirectoriosTienda(q(nueva));
    for (const char* sub : {"Envio", "Plantillas", "Imagenes", "PaqEntrante"})
        EXPECT_TRUE(fs::is_directory(nueva / sub)) << sub;
    // The path is given with a closing slash here and without one in other tests; both forms must
    // work.
    m->CreaBaseDatosTienda(q(nueva) + QStringLiteral("/"));
    {
        Database db = bd(nueva);
        for (const char* t : {"PRODUCTOS", "CATEGORIAS", "BVISITANTES", "CONSECUTIVOS"})
            EXPECT_TRUE(db.tableExists(QString::fromLatin1(t))) << t;
        // The Envio folder has a database of its own, separate from that of the store.
        EXPECT_FALSE(bd(nueva / "Envio").tableNames().isEmpty());
    }
    // Creating the files does not register the store; AbreTienda needs this row to find the folder
    // for number 1.
    agregaTienda(1, nueva);
    m->AbreTienda(1);
    EXPECT_EQ(cajas.count(), 0u);
    Table zonas(*m->BDStoreAdminTiendas(), QStringLiteral("ZONAS"));
    // The table is handed over without being opened. In a new store the first key is 1.
    EXPECT_EQ(m->ObtenConsecutivo(QStringLiteral("CVE_ZONA"), zonas), 1);
    EXPECT_TRUE(m->TomaBloqueoInventario());
    m->LiberaBloqueoInventario();
}

// DbCreate missing, not loading or without its export creates nothing: the caller is
// told (it shows the box), never handed a store without tables.
TEST_F(Instalacion, ADbCreateThatCannotBeUsedFailsTheCreationWithTheReason) {
    auto m = modulo();
    const fs::path otra = registro / "Tienda2";
    m->CreaDirectoriosTienda(q(otra));
    const fs::path biblioteca = bin / "libDbCreate.so";
    // Each case names a state of the library, the step that produces it, and a piece of the reason
    // expected in the exception's detail.
    const struct {
        const char* nombre;
        std::function<void()> prepara;
        const char* razon;
    } casos[] = {
        {"missing", [&] { fs::remove(biblioteca); }, "cannot be loaded"},
        {"no library", [&] { sa::test::writeFile(biblioteca, "no es una biblioteca"); },
         "cannot be loaded"},
        {"no export",
         [&] { fs::create_symlink(sa::test::buildBinDir() / "libHelpdeskKit.so", biblioteca); },
         "no export CrearBaseDeDatosDel"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Clears what the installation or the previous case left. Creating the link in the last
        // case would fail on an existing file, and removing a link leaves its target alone.
        fs::remove(biblioteca);
        c.prepara();
        try {
            m->CreaBaseDatosTienda(q(otra));
            ADD_FAILURE() << "no error";
        } catch (const PrincipalError& e) {
            // The message is the same for all three cases; only the detail tells them apart.
            EXPECT_EQ(e.Mensaje(),
                      QStringLiteral("No se pudo crear la base de datos en ") + q(otra) + u'.');
            EXPECT_NE(e.detail().find(c.razon), std::string::npos) << e.detail();
        }
        // The store's database and the one in Envio must both be absent after the failure.
        EXPECT_FALSE(fs::exists(otra / "tablas.sqlite"));
        EXPECT_FALSE(fs::exists(otra / "Envio" / "tablas.sqlite"));
    }
    EXPECT_EQ(cajas.count(), 0u);
}

// A creation that DbCreate refuses is the caller's error, with DbCreate's reason; the
// caller shows it (nothing is shown here) and nothing after it runs.
TEST_F(Instalacion, ADatabaseThatCannotBeCreatedFailsWithTheReason) {
    auto m = modulo();
    const fs::path nueva = registro / "Tienda1";
    m->CreaDirectoriosTienda(q(nueva));
    // This first creation succeeds, and the tables it leaves are what the first two cases run
    // into.
    m->CreaBaseDatosTienda(q(nueva));
    const fs::path sinEnvio = registro / "Tienda2";
    // Made by hand instead of with CreaDirectoriosTienda, so that it has no Envio folder.
    fs::create_directories(sinEnvio);
    struct Caso {
        const char* nombre;
        std::function<void()> crea;
        // The folder the message must name. For the transmission database that is the Envio
        // subfolder, although the call receives the store's folder.
        fs::path destino;
        const char* razon;  // a part of DbCreate's reason
    };
    const Caso casos[] = {
        {"the store's tables exist", [&] { m->CreaBaseDatosTienda(q(nueva)); }, nueva, "PRODUCTOS"},
        {"the transmission tables exist", [&] { m->CreaBaseDatosEnvio(q(nueva)); }, nueva / "Envio",
         "PAQENVIO"},
        {"no Envio folder", [&] { m->CreaBaseDatosEnvio(q(sinEnvio) + QStringLiteral("/")); },
         sinEnvio / "Envio", "Envio"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        try {
            c.crea();
            ADD_FAILURE() << "no error";
        } catch (const PrincipalError& e) {
            // The text is the module's own; DbCreate's reason is only the detail.
            EXPECT_EQ(e.Mensaje(), QStringLiteral("No se pudo crear la base de datos en ") +
                                       q(c.destino) + u'.');
            EXPECT_NE(e.detail().find(c.razon), std::string::npos) << e.detail();
        }
    }
    // The failure must not create the missing folder on the way.
    EXPECT_FALSE(fs::exists(sinEnvio / "Envio"));
    EXPECT_FALSE(fs::exists(sinEnvio / "tablas.sqlite"));
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(Instalacion, ProductsAreClassifiedOnceEachWithTheirOrderAndLog) {
    auto m = modulo();
    m->AbreTienda(0);
    // With nothing classified yet the highest order is 0, so the first product placed in a
    // category gets 100.
    EXPECT_EQ(m->ObtenMaxOrdenProductos(7), 0);
    EXPECT_EQ(m->ObtenMaxOrdenCategorias(0), 0);
    EXPECT_FALSE(m->ExisteProdEnInv());
    Table& productos = m->tblProducto();
    productos.open();
    for (const char* clave : {"FLETE", "P1", "P'2", "P3"}) {
        productos.append();
        productos.setValue(QStringLiteral("CVE_PRODUCTO"), QString::fromLatin1(clave));
        productos.post();
    }
    EXPECT_TRUE(m->ClasificaProducto(QStringLiteral("P1"), 7));
    // A second placement in the same category is refused with false and adds neither a row nor a
    // log entry, as the counts below confirm.
    EXPECT_FALSE(m->ClasificaProducto(QStringLiteral("P1"), 7));
    EXPECT_EQ(m->ObtenMaxOrdenProductos(7), 100);
    // P1 is skipped because it already has category 7. The other three go into 9 with orders 100,
    // 200 and 300, in key order.
    m->ClasificaProductosSinCategoria(9);

    Table& membresias = m->tblCatriaProd();
    std::vector<std::tuple<int, QString, int>> filas;
    for (bool hay = membresias.first(); hay; hay = membresias.next())
        filas.emplace_back(membresias.value(QStringLiteral("CVE_CATEGORIA")).toInt(),
                           membresias.value(QStringLiteral("CVE_PRODUCTO")).toString(),
                           membresias.value(QStringLiteral("ORDEN")).toInt());
    EXPECT_EQ(filas, (std::vector<std::tuple<int, QString, int>>{
                         {7, "P1", 100}, {9, "FLETE", 100}, {9, "P'2", 200}, {9, "P3", 300}}));
    Table& log = bitacora.tblProducto();
    // Four placements give four entries, one for each row listed above.
    EXPECT_EQ(log.recordCount(), 4);
    // The log is searched by product and category, and the key with the quote must appear there as
    // it was stored.
    ASSERT_TRUE(log.findKey({QStringLiteral("P'2"), 9}));
    EXPECT_EQ(log.value(QStringLiteral("MOVIMIENTO")).toString(), QStringLiteral("+"));

    // The freight product alone is no inventory.
    EXPECT_TRUE(m->ExisteProdEnInv());
    Table& t = m->tblTienda();
    ASSERT_TRUE(t.findKey({0}));
    t.edit();
    t.setValue(QStringLiteral("CVE_FLETE"), QStringLiteral("FLETE"));
    // The row is still in edit here: GrabaTienda saves it and also sets MOV, which the test did
    // not touch.
    m->GrabaTienda();
    EXPECT_EQ(t.value(QStringLiteral("MOV")).toString(), QStringLiteral("*"));
    for (const char* clave : {"P1", "P'2", "P3"}) {
        ASSERT_TRUE(productos.findKey({QString::fromLatin1(clave)}));
        productos.deleteRecord();
    }
    // Only FLETE is left, and the store now names it as its freight product, so the answer changes
    // to false.
    EXPECT_FALSE(m->ExisteProdEnInv());
}

TEST_F(Instalacion, TheMultiWarehouseSettingFollowsTheErpWhenTheUserAgrees) {
    struct Erp : MultiWarehouseQuery {
        bool multialmacen = false;
        bool EsMultialmacen() override { return multialmacen; }
    } erp;
    auto m = modulo();
    m->AbreTienda(0);
    Table& configuracion = m->tblConfiguracion();
    configuracion.open();
    auto ponAlmacen = [&](int n) {
        configuracion.edit();
        configuracion.setValue(QStringLiteral("NUMALMACEN"), n);
        configuracion.post();
    };
    // Warehouse 0 agrees with an ERP without multiple warehouses, and below 3 agrees with one that
    // has them. Neither case asks anything.
    ponAlmacen(0);
    EXPECT_TRUE(m->VerificaMultialmacen(erp));
    ponAlmacen(3);
    erp.multialmacen = true;
    EXPECT_TRUE(m->VerificaMultialmacen(erp));
    EXPECT_EQ(cajas.count(), 0u);

    // The setting is still 3 while the ERP now says no, and this mismatch brings up the question.
    // The answer is prepared before the call because the call itself shows the box.
    erp.multialmacen = false;
    cajas.answer(sa::ui::Answer::No, QStringLiteral("multialmacén"));
    EXPECT_FALSE(m->VerificaMultialmacen(erp));
    // After No the setting is left as it was and the result is false. After Yes it becomes 0 and
    // the result is true.
    EXPECT_EQ(configuracion.value(QStringLiteral("NUMALMACEN")).toInt(), 3);
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Pregunta"));
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("Se ha deshabilitado el manejo de multialmacén de Tolvane-Varo.\r\n"
                             "¿Desea sincronizar este parámetro con StoreAdmin?"));
    cajas.answer(sa::ui::Answer::Yes);
    EXPECT_TRUE(m->VerificaMultialmacen(erp));
    EXPECT_EQ(configuracion.value(QStringLiteral("NUMALMACEN")).toInt(), 0);
}

TEST_F(Instalacion, TheMultiWarehouseQuestionGoesToTheConnectedErp) {
    // The installation's ERP company keeps one warehouse.
    TInterfaz erp(1, (inst / "erp").string(), (inst / "erp/datos01").string(),
                  inst / "STOREADMIN.Ini");
    // Checked first because the rest of the test is about the answer of a connected ERP.
    ASSERT_TRUE(erp.Conectado());
    auto m = modulo();
    m->AbreTienda(0);
    Table& configuracion = m->tblConfiguracion();
    configuracion.open();
    configuracion.edit();
    // Warehouse 2 conflicts with an ERP that keeps one warehouse, so the question appears and Yes
    // sets the value to 0.
    configuracion.setValue(QStringLiteral("NUMALMACEN"), 2);
    configuracion.post();
    cajas.answer(sa::ui::Answer::Yes, QStringLiteral("multialmacén"));
    EXPECT_TRUE(m->VerificaMultialmacen(erp));
    EXPECT_EQ(configuracion.value(QStringLiteral("NUMALMACEN")).toInt(), 0);
}

TEST_F(Instalacion, FoldersAreCopiedAndDeletedWholeAndMissingParentsAreRespected) {
    auto m = modulo();
    const fs::path origen = inst / "origen";
    sa::test::writeFile(origen / "a.txt", "a");
    // A file inside a subfolder checks that copying and deleting go below the first level.
    sa::test::writeFile(origen / "sub/b.txt", "b");
    m->CopiaDirectorio(q(origen), q(inst / "copia"));
    EXPECT_EQ(sa::test::listTree(inst / "copia"), sa::test::listTree(origen));
    EXPECT_EQ(sa::test::readFile(inst / "copia/sub/b.txt"), "b");

    // The parent of the destination does not exist. The copy does nothing: it does not create the
    // parent and shows no box.
    m->CopiaDirectorio(q(origen), q(inst / "falta/copia"));
    EXPECT_FALSE(fs::exists(inst / "falta"));
    EXPECT_EQ(cajas.count(), 0u);
    // A missing source, in contrast, is reported with its path, and the destination is not
    // created.
    m->CopiaDirectorio(q(inst / "nada/origen"), q(inst / "copia2"));
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("Advertencia: No existe el directorio ") + q(inst / "nada/origen"));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Precaución"));
    EXPECT_FALSE(fs::exists(inst / "copia2"));

    m->BorraDirectorio(q(inst / "copia"));
    EXPECT_FALSE(fs::exists(inst / "copia"));
    // Qt takes an empty path as the current folder, so an empty name must delete nothing.
    m->BorraDirectorio(QString());
    EXPECT_TRUE(fs::exists(origen / "a.txt"));
}
