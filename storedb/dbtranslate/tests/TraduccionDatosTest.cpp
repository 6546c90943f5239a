/*
 * Runs the migration of an old Paradox installation without a window and checks what it leaves in
 * the tables, the settings and the message boxes. Instalacion writes the old files to a temporary
 * folder and marks the migration pending; traduce() then takes the path of a program start, with a
 * hook that receives the name of a write and may throw or kill the process there. The checks open
 * new database sessions, so they see what was stored and not what a run had in memory. Several
 * tests start twice on one folder: the pending value and the list of waiting stores carry the work
 * from one start to the next.
 */
#include "dbtranslate/TraduccionDatos.h"
#include "dbtranslate/TraduceDatos.h"

#include "contrasena/HashContrasena.h"
#include "login/LoginCheck.h"
#include "mkinstall/Installation.h"

#include "messages/testing/ScriptedMessages.h"
#include "oldfixture/Instalacion10.h"
#include "oldfixture/ParadoxWriter.h"
#include "settings/StoreAdminIni.h"
#include "settings/StoreAdminRegistry.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"
#include "win/IniFile.h"
#include "win/NetworkPaths.h"
#include "win/Registry.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <functional>

namespace fs = std::filesystem;
using namespace sa::dbtranslate;
using namespace sa::storeadmin;
using sa::tabledb::Database;
using sa::tabledb::Session;
using sa::tabledb::Table;
using sa::win::RegistryKey;

namespace {

// The tables each migrated folder must end with, and their rows.
struct TablaEsperada {
    const char* carpeta;  // relative to the program folder
    const char* tabla;
    long long filas;
};
// The counts are those of the fixture's stores 1 and 2, so a test that writes other stores must
// filter this list. Each count is above zero, so a table created but left empty differs both from
// a whole one and from the -1 that filas() gives for a missing one.
const TablaEsperada kTablas[] = {
    {"", "Avisos", 2},
    {"Tiendas", "Tiendas", 2},
    {"Tiendas/Tienda1", "Productos", 3},
    {"Tiendas/Tienda1", "Categorias", 3},
    {"Tiendas/Tienda1", "Clientes", 3},
    {"Tiendas/Tienda1", "Pedidos", 2},
    {"Tiendas/Tienda1", "Partidas", 3},
    {"Tiendas/Tienda1", "Pagos", 2},
    {"Tiendas/Tienda1", "Zonas", 3},
    {"Tiendas/Tienda1", "Configuracion", 1},
    {"Tiendas/Tienda1/Envio", "Paquetes", 1},
    {"Tiendas/Tienda1/PaqEntrante", "Entrantes", 1},
    {"Tiendas/Tienda2", "Productos", 3},
    {"Tiendas/Tienda2", "Visitantes", 2},
};

// Takes the window's place as the listener of the migration. Log lines are kept in order for the
// tests to search; status and progress are dropped.
class SinVentana : public AvisosTraduccion {
public:
    void Registra(const QString& linea) override { lineas << linea; }
    void Estado(const QString&) override {}
    void Avance(int, bool) override {}
    QStringList lineas;
};

// The program folder as the old installation recorded it. Its stores are recorded below it, such
// as "...\Mercalo\Tiendas\Tienda2", while their files lie in the temporary folder, so the
// migration has to find them there before it can read them.
const QString kProgramaWindows = QStringLiteral("C:\\Archivos de programa\\Tolvane\\Mercalo");

// An old installation with its install key, migration pending.
struct Instalacion {
    // `usuarios`: the old registry has its users (each password costs a hash).
    explicit Instalacion(const QString& programaWindows = kProgramaWindows, bool usuarios = true)
        : Instalacion([&](sa::oldfixture::OpcionesInstalacion10& o) {
              o.programaWindows = programaWindows;
              o.usuarios = usuarios;
          }) {}
    // Two stores, a new server; `ajusta` changes the rest.
    explicit Instalacion(
        const std::function<void(sa::oldfixture::OpcionesInstalacion10&)>& ajusta) {
        sa::oldfixture::OpcionesInstalacion10 opciones;
        opciones.tiendas = {1, 2};
        opciones.servidorNuevo = "nuevo.example";
        // Called after the defaults are set and before anything is written, so a test can replace
        // the store list or the server and leave the rest alone.
        ajusta(opciones);
        sa::oldfixture::EscribeInstalacion10(carpeta(), opciones);
        // traduce() hands over only the program folder, so the settings file in it has to name the
        // install key. The key is then created and given "1", the value of a pending migration; a
        // run that leaves nothing waiting turns it into "0".
        SuiteConfigIni(carpeta()).GrabaInstalacion("HKEY_LOCAL_MACHINE", kLlave);
        RegistryKey::create(sa::win::RootKey::LocalMachine, kLlave);
        llave().SetCambiaFormatoBD("1");
    }
    // The key path is the same for every instance. Left behind, its pending value and its list of
    // waiting stores would reach the next test, and two instances alive at once would share them.
    ~Instalacion() { RegistryKey(sa::win::RootKey::LocalMachine, kLlave).remove(); }
    QString carpeta() const { return QString::fromStdString(bin.path().string()); }
    InstallKey llave() const {
        return InstallKey(InstallKeyPath{sa::win::RootKey::LocalMachine, kLlave});
    }

    // TraduceDatos with a window that presses "Iniciar" at once.
    bool traduce(const std::function<void(const QString&)>& antes = {}) {
        return TraduceDatos(carpeta(), [&](const QString& programa) {
            // Counts the starts that reached the migration. A start that finds nothing to do
            // returns without calling this function, which is how the tests tell "went on at once"
            // from "migrated again".
            ++ventanas;
            // Each start gets a new migration object, as a new process would, so nothing but the
            // disk and the install key links one run to the next. The listener is the exception:
            // its lines pile up over all the runs of an instance.
            TraduccionDatos t(programa, avisos);
            t.PonAntesDeEscribir(antes);
            // True does not mean that all is migrated: a run that leaves one store waiting also
            // ends in true. Tests that need the difference read the install key.
            return t.Inicia();
        });
    }

    // Rows of a migrated table; -1 when the folder has no such table.
    long long filas(const QString& sub, const QString& tabla) const {
        // An empty `sub` means the program folder itself. The database file is looked for before
        // anything is opened, so a folder the migration never reached gives -1 and the question
        // itself leaves no trace there.
        const QString dir = QDir(carpeta()).filePath(sub);
        if (!QFileInfo(QDir(dir).filePath(Database::kFileName)).exists())
            return -1;
        Session s("prueba");
        Database db(s, dir);
        if (!db.tableExists(tabla))
            return -1;
        Table t(db, tabla);
        t.open();
        return t.recordCount();
    }
    // Tests one exact name. Since a migrated file is renamed with ".migrado" added,
    // "Tiendas/Tiendas.DB" gives false after a success while "Tiendas/Tiendas.DB.migrado" gives
    // true.
    bool archivoViejo(const QString& ruta) const {
        return QFileInfo(QDir(carpeta()).filePath(ruta)).isFile();
    }

    static inline const QString kLlave = "Software\\TOLVANE\\PruebaMigracion\\2.00.0.0";
    sa::test::TempDir bin{"bin"};
    SinVentana avisos;
    int ventanas = 0;
};

// Every table of a final name is whole: either absent or with all its rows.
void tablasEnteras(const Instalacion& i, const std::string& cuando) {
    for (const TablaEsperada& t : kTablas) {
        // For Productos, with three rows, -1 and 3 pass. A 0, 1 or 2 would mean that the final
        // name was visible before the copy was complete, and a program opening the table then
        // would take the missing rows for deleted ones.
        const long long n = i.filas(t.carpeta, t.tabla);
        EXPECT_TRUE(n == -1 || n == t.filas)
            << cuando << ": " << t.carpeta << "/" << t.tabla << " " << n;
    }
}

void archivosViejosEnSuLugar(const Instalacion& i, const std::string& cuando) {
    // The old files are the only source for a rerun, so none may be renamed before the whole run
    // is through. The list samples the program folder, the registry, both stores and a subfolder,
    // with memo files (".MB") beside their tables, because a table without its memo file could not
    // be read again.
    for (const char* ruta : {"Avisos.DB", "Avisos.MB", "Tiendas/Tiendas.DB",
                             "Tiendas/Tienda1/Productos.DB", "Tiendas/Tienda1/Categorias.MB",
                             "Tiendas/Tienda2/Pedidos.DB", "Tiendas/Tienda1/Envio/Paquetes.DB"})
        EXPECT_TRUE(i.archivoViejo(ruta)) << cuando << ": " << ruta;
}

}  // namespace

TEST(MigracionDatos, MigratesAnOldInstallationTableByTable) {
    sa::ui::ScriptedMessages boxes;
    Instalacion i;
    ASSERT_TRUE(i.traduce());
    EXPECT_EQ(i.ventanas, 1);
    EXPECT_EQ(i.llave().CambiaFormatoBD(), QStringLiteral("0"));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, QString::fromUtf8(kTextoExito));
    EXPECT_EQ(boxes.last().caption, QStringLiteral("Mercalo2.0 Información"));

    for (const TablaEsperada& t : kTablas)
        EXPECT_EQ(i.filas(t.carpeta, t.tabla), t.filas) << t.carpeta << "/" << t.tabla;

    Session s("prueba");
    {
        Database programa(s, i.carpeta());
        Table avisos(programa, "Avisos");
        avisos.open();
        // The old field is called 2DO. It is renamed because it does not start with a letter, and
        // the key built on it has to follow: the primary index below reads A2DO too.
        EXPECT_TRUE(avisos.hasField("A2DO"));
        EXPECT_TRUE(avisos.hasField("_RecordID"));
        ASSERT_TRUE(avisos.findKey({"uno"}));
        EXPECT_EQ(avisos.field("_RecordID").asInteger(), 1);
        // The end of this text lies outside the old record, in Avisos.MB, so the full sentence
        // shows that the memo file was read as well.
        EXPECT_EQ(avisos.field("TEXTO").asString(), "Un aviso que no cabe en el registro");
        EXPECT_EQ(programa.tableDef("Avisos").primaryIndex()->fieldsText(), "A2DO");
    }
    {
        Database registro(s, i.carpeta() + "/Tiendas");
        Table tiendas(registro, "Tiendas");
        tiendas.open();
        ASSERT_TRUE(tiendas.first());
        // Only the host inside the address is replaced: the "ftp." before it and the "/tienda"
        // after it stay, while SERVCOMM, which held the host alone, becomes the new one entirely.
        EXPECT_EQ(tiendas.field("SERVIDOR").asString(), "ftp.nuevo.example/tienda");
        EXPECT_EQ(tiendas.field("SERVCOMM").asString(), "nuevo.example");
        EXPECT_EQ(tiendas.field("PUERTO").asInteger(), 11004);
    }
    {
        Database tienda(s, i.carpeta() + "/Tiendas/Tienda1");
        Table productos(tienda, "Productos");
        productos.open();
        ASSERT_TRUE(productos.findKey({"P002"}));
        // The "ñ" shows that text is converted from the old table's character set and not copied
        // byte by byte.
        EXPECT_EQ(productos.field("DESCRIP_CORT").asString(), "Martillo de uña");
        EXPECT_EQ(productos.field("PRECIO").asCurrency(), sa::tabledb::Currency::fromDouble(80.25));
        EXPECT_TRUE(productos.field("OMITIR_IMAGEN").asBoolean());
        Table categorias(tienda, "Categorias");
        categorias.open();
        ASSERT_TRUE(categorias.findKey({1}));
        EXPECT_EQ(categorias.field("DESCRIPCION").asString(),
                  "La raíz del catálogo de la tienda, con todo lo que vende");
        Table pedidos(tienda, "Pedidos");
        pedidos.open();
        ASSERT_TRUE(pedidos.findKey({"000000001"}));
        EXPECT_EQ(pedidos.field("FECHA_ELAB").asDate(), QDate(2002, 3, 4));
        Database envio(s, i.carpeta() + "/Tiendas/Tienda1/Envio");
        Table paquetes(envio, "Paquetes");
        paquetes.open();
        ASSERT_TRUE(paquetes.first());
        EXPECT_EQ(paquetes.field("ENVIADO").asDateTime(),
                  QDateTime(QDate(2002, 3, 4), QTime(10, 20, 30)));
    }
    sa::win::IniFile envio((i.bin / "envio.ini"));
    EXPECT_EQ(envio.readString("archivos", "0", ""), "*.dat");
    EXPECT_EQ(envio.readString("archivos", "1", ""), "*.idx");
    // The new server goes to two places, the stores' rows and the settings file, and both have to
    // agree.
    EXPECT_EQ(StoreAdminIni(i.carpeta()).Servidor(), "nuevo.example");

    // A success keeps the old tables under a new name and deletes none. The suffix also takes memo
    // files, while Tienda.ini, which is no table, keeps its name.
    EXPECT_FALSE(i.archivoViejo("Tiendas/Tiendas.DB"));
    EXPECT_TRUE(i.archivoViejo("Tiendas/Tiendas.DB.migrado"));
    EXPECT_TRUE(i.archivoViejo("Avisos.MB.migrado"));
    EXPECT_TRUE(i.archivoViejo("Tiendas/Tienda2/Pedidos.DB.migrado"));
    EXPECT_TRUE(i.archivoViejo("Tiendas/Tienda1/Tienda.ini"));
    EXPECT_TRUE(
        i.avisos.lineas.contains("\t    El nombre del campo 2DO en la tabla Avisos.DB no inicia "
                                 "con una letra, renombrado como A2DO..."));
    EXPECT_TRUE(i.avisos.lineas.contains("Traduciendo tienda: Tienda vieja 2"));
}

TEST(MigracionDatos, AFailureHalfWayLeavesEveryTableWholeAndTheOldFilesInPlace) {
    // Steps inside a store cost only that store. Avisos, the registry, the list of waiting stores
    // and the final marking serve all the stores, so a failure there fails the run.
    const struct {
        const char* paso;
        int tienda;  // the store the failure leaves for a later start; 0: the whole run fails
    } casos[] = {{"crea Productos", 1},   {"lote Clientes", 1},     {"coloca Pedidos", 1},
                 {"coloca Tiendas", 0},   {"servidor 2", 2},        {"pendientes", 0},
                 {"marca Tiendas.DB", 0}, {"marca Productos.DB", 0}};
    for (const auto& c : casos) {
        const std::string paso = c.paso;
        sa::ui::ScriptedMessages boxes;
        Instalacion i(kProgramaWindows, false);
        int vistos = 0;
        // The hook throws at the first sight of the step only. "crea Productos" comes once for
        // each store: the first time is store 1, which fails, and the second is store 2, which
        // must go through. Throwing each time would leave both waiting and prove nothing about
        // their independence.
        EXPECT_EQ(i.traduce([&](const QString& p) {
            if (p == QString::fromLatin1(c.paso) && ++vistos == 1)
                throw sa::Error("disco lleno");
        }),
                  c.tienda != 0)
            << paso;
        // A step of a store fails once: the other store goes through it too.
        EXPECT_GE(vistos, 1) << paso;
        // The value stays "1" in both outcomes, whether the run failed or merely left one store,
        // because either way a later start has work to do.
        EXPECT_EQ(i.llave().CambiaFormatoBD(), QStringLiteral("1")) << paso;
        ASSERT_EQ(boxes.count(), 1u) << paso;
        EXPECT_EQ(boxes.last().kind,
                  c.tienda ? sa::ui::MessageKind::Warning : sa::ui::MessageKind::Error)
            << paso;
        tablasEnteras(i, paso);
        if (c.tienda) {
            // The other store and the registry went through; this store waits.
            EXPECT_EQ(i.llave().TiendasPorTraducir(), QStringList{QString::number(c.tienda)});
            // The registry is already renamed although a store still waits, so the next start has
            // to find its stores in the new registry and not in the old file.
            EXPECT_FALSE(i.archivoViejo("Tiendas/Tiendas.DB")) << paso;
            EXPECT_TRUE(
                i.archivoViejo(QStringLiteral("Tiendas/Tienda%1/Productos.DB").arg(c.tienda)))
                << paso;
            // -1 and not 0: the table of the failed store must not exist under its final name,
            // even empty.
            EXPECT_EQ(i.filas(QStringLiteral("Tiendas/Tienda%1").arg(c.tienda), "Productos"), -1)
                << paso;
        } else if (paso.rfind("marca", 0) != 0) {
            // Marking renames the old files one after another, so a failure in it may leave some
            // of them renamed already. The steps before it must have renamed none, which is why
            // only those are checked here.
            archivosViejosEnSuLugar(i, paso);
        }

        // The next start finishes the work.
        boxes.clear();
        // The same folder and key, now without a hook. The rerun has to cope with each halfway
        // state above, including tables already placed and old files partly renamed, and to empty
        // the list of waiting stores.
        ASSERT_TRUE(i.traduce()) << paso;
        EXPECT_EQ(i.llave().CambiaFormatoBD(), QStringLiteral("0")) << paso;
        EXPECT_TRUE(i.llave().TiendasPorTraducir().isEmpty()) << paso;
        for (const TablaEsperada& t : kTablas)
            EXPECT_EQ(i.filas(t.carpeta, t.tabla), t.filas) << paso << ": " << t.tabla;
    }
}

TEST(MigracionDatos, AProcessKilledAtAnyWriteLeavesEveryTableWhole) {
    for (const char* paso :
         {"crea Avisos", "lote Productos", "coloca Clientes", "ini envio.ini", "coloca Entrantes",
          "pendientes", "marca Tiendas.DB", "marca Visitantes.DB"}) {
        Instalacion i(kProgramaWindows, false);
        // The child works on the same folder but in its own memory. SIGKILL cannot be caught, so
        // no destructor, handler or rollback of the program runs: what the parent finds is just
        // what had been written by then, as after a crash.
        const pid_t hijo = ::fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            sa::ui::ScriptedMessages boxes;
            i.traduce([&](const QString& p) {
                // The process dies at the first sight of the step, before control returns to the
                // migration. With "lote Productos" that is in the middle of a copy, with "coloca
                // Clientes" when a finished table is about to be put in place.
                if (p == QString::fromLatin1(paso))
                    ::raise(SIGKILL);
            });
            ::_exit(0);
        }
        int estado = 0;
        ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
        // A child that never met the step leaves through _exit(0) and fails here, so a step
        // renamed in the migration cannot pass unnoticed. _exit also skips the destructors, which
        // in the child would remove the install key that the parent still needs.
        ASSERT_TRUE(WIFSIGNALED(estado)) << paso;
        tablasEnteras(i, paso);
        // Once the marking has begun, old files may be renamed already, so from there on only the
        // wholeness of the tables and the outcome of the next start are checked.
        if (std::string(paso).rfind("marca", 0) != 0) {
            archivosViejosEnSuLugar(i, paso);
            EXPECT_EQ(i.llave().CambiaFormatoBD(), QStringLiteral("1")) << paso;
        }

        // Created after the fork and apart from the child's own, since the parent now runs the
        // migration itself and its boxes need answers too.
        sa::ui::ScriptedMessages boxes;
        ASSERT_TRUE(i.traduce()) << paso;
        EXPECT_EQ(i.llave().CambiaFormatoBD(), QStringLiteral("0")) << paso;
        for (const TablaEsperada& t : kTablas)
            EXPECT_EQ(i.filas(t.carpeta, t.tabla), t.filas) << paso << ": " << t.tabla;
    }
}

TEST(MigracionDatos, ASecondStartWithTheValueLostDoesNotMigrateAgain) {
    sa::ui::ScriptedMessages boxes;
    Instalacion i;
    ASSERT_TRUE(i.traduce());
    {
        Session s("prueba");
        Database tienda(s, i.carpeta() + "/Tiendas/Tienda1");
        Table productos(tienda, "Productos");
        productos.open();
        ASSERT_TRUE(productos.findKey({"P001"}));
        // A change made with the new program after the migration. Copying the old table again
        // would bring the earlier text back, so this row shows whether a second migration took
        // place.
        productos.edit();
        productos.field("DESCRIP_CORT").setString("Taladro nuevo");
        productos.post();
    }
    // The two ways of losing the value: set back to "1", or gone together with its key. In both
    // the key no longer tells that the work was done, so the folder has to.
    for (const char* valor : {"1", ""}) {
        if (*valor) {
            i.llave().SetCambiaFormatoBD(valor);
        } else {  // the key made again by an installer: the value is gone
            RegistryKey(sa::win::RootKey::LocalMachine, Instalacion::kLlave).remove();
            RegistryKey::create(sa::win::RootKey::LocalMachine, Instalacion::kLlave);
        }
        EXPECT_TRUE(i.traduce()) << valor;
        // Still the one call of the first start. The value is nevertheless put right to "0", so
        // that the following starts need not find it out again.
        EXPECT_EQ(i.ventanas, 1) << valor;
        EXPECT_EQ(i.llave().CambiaFormatoBD(), QStringLiteral("0"));
    }
    Session s("prueba");
    Database tienda(s, i.carpeta() + "/Tiendas/Tienda1");
    Table productos(tienda, "Productos");
    productos.open();
    ASSERT_TRUE(productos.findKey({"P001"}));
    EXPECT_EQ(productos.field("DESCRIP_CORT").asString(), "Taladro nuevo");
    // A second run would have moved the existing table aside under this name, so its absence
    // confirms that the tables were not touched.
    EXPECT_FALSE(tienda.tableExists("Productos_anterior"));
}

// A table with rows of the final name is kept aside while the migration is not done,
// never more than once whatever the number of failed runs (a rerun replaces its own
// earlier result), and none is left after the run that succeeds.
TEST(MigracionDatos, TablesOfTheFinalNameAreKeptAsideOnceAndDroppedAfterSuccess) {
    sa::ui::ScriptedMessages boxes;
    Instalacion i([](sa::oldfixture::OpcionesInstalacion10& o) {
        o.tiendas = {1};
        o.usuarios = false;
    });
    {
        Session s("prueba");
        Database registro(s, i.carpeta() + "/Tiendas", Database::Mode::OpenOrCreate);
        // A registry that already stands under the final name before the migration. Its only row
        // has number 99, which no store of the fixture uses, so it can be told from any row that a
        // run writes.
        registro.createTable({"Tiendas", {{"CVE_TIENDA", sa::tabledb::FieldType::Integer, 0}}, {}});
        Table t(registro, "Tiendas");
        t.open();
        t.append();
        t.field("CVE_TIENDA").setInteger(99);
        t.post();
    }
    // Opens the folder anew at each call and lists the tables whose names contain the suffix. The
    // folder must already have its database, as it has after any of the runs below.
    const auto apartes = [&](const char* sub) {
        Session s("prueba");
        Database db(s, QDir(i.carpeta()).filePath(sub));
        return db.tableNames().filter(QString::fromLatin1(kSufijoAparte));
    };
    // Runs that fail after every table was put in place: from the second on, the
    // store's tables of the run before are kept aside, one copy each.
    qsizetype tienda1 = 0;
    for (int vez = 0; vez < 3; ++vez) {
        EXPECT_FALSE(i.traduce([](const QString& p) {
            // This step comes after the tables are in place and before the old files are marked,
            // so each failed run leaves a full set of new tables for the next one to meet.
            if (p == QStringLiteral("pendientes"))
                throw sa::Error("disco lleno");
        })) << vez;
        EXPECT_EQ(apartes("Tiendas"), QStringList{"Tiendas_anterior"}) << vez;
        const QStringList aparte = apartes("Tiendas/Tienda1");
        // The suffix must end the name. A further copy told apart by something after it, such as a
        // number, would fail here.
        for (const QString& tabla : aparte)
            EXPECT_TRUE(tabla.endsWith(QString::fromLatin1(kSufijoAparte))) << tabla.toStdString();
        // The first run finds no tables in the store, so it sets none aside. The second finds
        // those of the first and keeps one copy of each. The third finds both the tables and their
        // copies, and must replace and not add, so the count stays that of the second.
        if (vez == 0)
            EXPECT_TRUE(aparte.isEmpty());
        else if (vez == 1)
            tienda1 = aparte.size();
        else
            EXPECT_EQ(aparte.size(), tienda1) << vez;
    }
    // Keeps the comparison above from passing with nothing counted: 0 equals 0 as well.
    EXPECT_GT(tienda1, 10);
    {
        Session s("prueba");
        Database registro(s, i.carpeta() + "/Tiendas");
        Table aparte(registro, "Tiendas_anterior");
        aparte.open();
        ASSERT_TRUE(aparte.first());
        // After three failed runs the copy still holds row 99. Had a rerun set aside the result of
        // the run before it, the copy would hold store 1 and the user's own row would be lost.
        EXPECT_EQ(aparte.field("CVE_TIENDA").asInteger(), 99);
    }
    EXPECT_TRUE(i.avisos.lineas.filter("fue conservada como Tiendas_anterior").size() >= 1);

    ASSERT_TRUE(i.traduce());
    for (const char* sub :
         {"", "Tiendas", "Tiendas/Tienda1", "Tiendas/Tienda1/Envio", "Tiendas/Tienda1/PaqEntrante"})
        EXPECT_TRUE(apartes(sub).isEmpty()) << sub << ": " << apartes(sub).join(", ").toStdString();
    // One store was written here, so the registry has one row and not the two listed in kTablas;
    // the loop below takes only the entries of store 1 for the same reason.
    EXPECT_EQ(i.filas("Tiendas", "Tiendas"), 1);
    for (const TablaEsperada& t : kTablas)
        if (QString::fromLatin1(t.carpeta).startsWith(QStringLiteral("Tiendas/Tienda1")))
            EXPECT_EQ(i.filas(t.carpeta, t.tabla), t.filas) << t.carpeta << "/" << t.tabla;
}

// The installation's own registry already has the current structure: the old rows
// replace its rows (kept aside), and the columns the programs read that the old table
// lacks stay there, empty.
TEST(MigracionDatos, TheCurrentRegistryLendsTheMigratedOneTheColumnsTheOldLacks) {
    // With rows, the existing registry has something to keep aside; without them, it has only its
    // structure to give. The columns must be lent in both cases.
    for (const bool conFilas : {true, false}) {
        sa::ui::ScriptedMessages boxes;
        Instalacion i;
        {
            Session s("prueba");
            Database registro(s, i.carpeta() + "/Tiendas", Database::Mode::OpenOrCreate);
            // The name is in capitals while the migrated table is "Tiendas", so the match must
            // ignore case. CVE_TIENDA and NOMBRE_TIENDA exist on both sides, which leaves
            // TRADUCIDO, HABILITADA and NUMERO as the three columns to lend.
            registro.createTable({"TIENDAS",
                                  {{"CVE_TIENDA", sa::tabledb::FieldType::Integer, 0},
                                   {"NOMBRE_TIENDA", sa::tabledb::FieldType::String, 40},
                                   {"TRADUCIDO", sa::tabledb::FieldType::String, 1},
                                   {"HABILITADA", sa::tabledb::FieldType::Boolean, 0},
                                   {"NUMERO", sa::tabledb::FieldType::AutoInc, 0}},
                                  {}});
            if (conFilas) {
                Table t(registro, "TIENDAS");
                t.open();
                t.append();
                t.field("CVE_TIENDA").setInteger(1);
                t.field("TRADUCIDO").setString("2");
                t.post();
            }
        }
        ASSERT_TRUE(i.traduce()) << conFilas;
        Session s("prueba");
        Database registro(s, i.carpeta() + "/Tiendas");
        // What was kept aside is gone once the run succeeded.
        EXPECT_FALSE(registro.tableExists("Tiendas_anterior"));
        Table tiendas(registro, "Tiendas");
        tiendas.open();
        // Two rows are the old ones alone. The row added above for store 1 must not be joined to
        // them, or there would be three.
        EXPECT_EQ(tiendas.recordCount(), 2);
        for (const char* campo : {"SERVCOMM", "BUSQXPROD", "TRADUCIDO", "HABILITADA", "NUMERO"})
            EXPECT_TRUE(tiendas.hasField(campo)) << campo;
        // The old fields keep their own size and type.
        EXPECT_EQ(registro.tableDef("Tiendas").fields[1].size, 80);
        ASSERT_TRUE(tiendas.findKey({2}));
        EXPECT_EQ(tiendas.field("NOMBRE_TIENDA").asString(), "Tienda vieja 2");
        // Only the structure is lent. The old table had nothing for these columns, so they are
        // null, not an empty text or a false that somebody might take for a stored answer.
        EXPECT_TRUE(tiendas.field("TRADUCIDO").isNull());
        EXPECT_TRUE(tiendas.field("HABILITADA").isNull());
        EXPECT_EQ(i.avisos.lineas.filter(".dat aporta los campos TRADUCIDO, HABILITADA, NUMERO...")
                      .size(),
                  1);
    }
}

TEST(ActualizaServidores, ReplacesTheOldServerWithoutRegardToCase) {
    // First case: SERVCOMM holds "viejo.mx", which is found in "ftp.VIEJO.mx/t" despite the
    // capitals, and only that part changes. Second: with SERVCOMM empty there is no old host to
    // look for, so the whole of SERVIDOR becomes the new server and SERVCOMM stays empty. Third:
    // an empty new server changes nothing.
    const struct {
        QString servidor, comm, nuevo, servidorEsperado, commEsperado;
    } casos[] = {
        {"ftp.VIEJO.mx/t", "viejo.mx", "nuevo.mx", "ftp.nuevo.mx/t", "nuevo.mx"},
        {"ftp.viejo.mx", "", "nuevo.mx", "nuevo.mx", ""},
        {"ftp.viejo.mx", "viejo.mx", "", "ftp.viejo.mx", "viejo.mx"},
    };
    for (const auto& c : casos) {
        sa::test::TempDir dir("reg");
        Session s("prueba");
        Database db(s, QString::fromStdString(dir.path().string()), Database::Mode::OpenOrCreate);
        db.createTable({"Tiendas",
                        {{"SERVIDOR", sa::tabledb::FieldType::String, 255},
                         {"SERVCOMM", sa::tabledb::FieldType::String, 255}},
                        {}});
        Table t(db, "Tiendas");
        t.open();
        t.append();
        t.field("SERVIDOR").setString(c.servidor);
        t.field("SERVCOMM").setString(c.comm);
        t.post();
        // ActualizaServidores changes the row the table stands on, so the cursor is put on the
        // only row before the call.
        t.first();
        TraduccionDatos::ActualizaServidores(t, c.nuevo);
        t.refresh();
        EXPECT_EQ(t.field("SERVIDOR").asString(), c.servidorEsperado);
        EXPECT_EQ(t.field("SERVCOMM").asString(), c.commEsperado);
    }
}

// Names read from an old table never change what the statements on the new table do:
// a field named like the table database's row number is renamed, and every row
// stays a row of its own.
TEST(MigracionDatos, AFieldNamedLikeTheRowNumberKeepsEveryRowApart) {
    sa::ui::ScriptedMessages boxes;
    sa::test::TempDir dir("carpeta");
    const QString carpeta = QString::fromStdString(dir.path().string());
    using sa::oldfixture::TipoParadox;
    // ROWID holds 7 and oid holds "u" in all three rows. If a statement meant to reach one row by
    // its number reached these fields instead, it would match A, B and C together. The last name
    // carries a quote and a statement, which must be taken as a mere name.
    sa::oldfixture::EscribeTablaParadox(
        carpeta, {"Raras",
                  {{"CLAVE", TipoParadox::Alpha, 4},
                   {"ROWID", TipoParadox::Long},
                   {"oid", TipoParadox::Alpha, 4},
                   {"x\"); DROP TABLE Otra; --", TipoParadox::Alpha, 4}},
                  1,
                  {{"A", 7, "u", "1"}, {"B", 7, "u", "2"}, {"C", 7, "u", "3"}}});
    // The table that would vanish if the text in that field's name were carried out.
    sa::oldfixture::EscribeTablaParadox(carpeta,
                                        {"Otra", {{"CLAVE", TipoParadox::Alpha, 4}}, 1, {{"Z"}}});
    SinVentana avisos;
    // Translates a single folder directly: this path needs no install key, no registry of stores
    // and no window.
    TraduccionDatos(carpeta, avisos).TraduceDirectorio(carpeta);

    Session s("prueba");
    Database db(s, carpeta);
    ASSERT_TRUE(db.tableExists("Otra"));
    Table raras(db, "Raras");
    raras.open();
    EXPECT_TRUE(raras.hasField("_ROWID"));
    EXPECT_TRUE(raras.hasField("_oid"));
    EXPECT_TRUE(raras.hasField("x\"); DROP TABLE Otra; --"));
    ASSERT_EQ(raras.recordCount(), 3);
    ASSERT_TRUE(raras.findKey({"B"}));
    // Deleting B must leave two rows. Were rows told apart by the old ROWID field, with 7 in each,
    // all three would go.
    raras.deleteRecord();
    raras.refresh();
    EXPECT_EQ(raras.recordCount(), 2);
    ASSERT_TRUE(raras.findKey({"C"}));
    raras.edit();
    // The same question for an update: C becomes 9 and A must still have 7.
    raras.field("_ROWID").setInteger(9);
    raras.post();
    ASSERT_TRUE(raras.findKey({"A"}));
    EXPECT_EQ(raras.field("_ROWID").asInteger(), 7);
    EXPECT_EQ(raras.field("x\"); DROP TABLE Otra; --").asString(), "1");
}

// The stores of a real earlier installation are recorded as Windows folders: below its
// own program folder, or on a network share. Each is found where this machine keeps it
// (below the program folder it was copied with, or through the share mapping), every
// store migrates, and its registry row records the folder found.
TEST(MigracionDatos, StoresRecordedAsWindowsFoldersAreFoundAndRecordedWhereTheyAre) {
    // The first two cases record the stores as Windows paths, one below a local drive and one on a
    // share. In the third the recorded folder is already right on this machine, so nothing has to
    // be searched.
    const struct {
        const char* que;
        QString programaWindows;
        bool compartida;  // the program folder is the mapped share "\\srv\datos"
    } casos[] = {
        {"below the old program folder", "C:\\Archivos de programa\\Tolvane\\Mercalo", false},
        {"on a mapped network share", "\\\\srv\\datos", true},
        {"as this machine sees it", "", false},
    };
    for (const auto& c : casos) {
        sa::ui::ScriptedMessages boxes;
        Instalacion i(c.programaWindows, false);
        // The mapping is registered as "\\SRV\datos" while the rows record "\\srv\datos", so the
        // lookup must ignore case as Windows does.
        if (c.compartida)
            sa::win::setRegistryValue(sa::win::RootKey::LocalMachine, sa::win::kSharesKey,
                                      "\\\\SRV\\datos",
                                      sa::win::RegistryValue::string(i.bin.path().string()));
        ASSERT_TRUE(i.traduce()) << c.que;
        for (const TablaEsperada& t : kTablas)
            EXPECT_EQ(i.filas(t.carpeta, t.tabla), t.filas) << c.que << ": " << t.tabla;
        Session s("prueba");
        Database registro(s, i.carpeta() + "/Tiendas");
        Table tiendas(registro, "Tiendas");
        tiendas.open();
        for (int n : {1, 2}) {
            ASSERT_TRUE(tiendas.findKey({n})) << c.que;
            EXPECT_EQ(tiendas.field("DIR_LOCAL").asString(),
                      i.carpeta() + QStringLiteral("/Tiendas/Tienda%1").arg(n))
                << c.que;
        }
        // One line for each store found somewhere other than recorded, thus two. With an empty
        // programaWindows the recorded folders are right and the log must not claim a search.
        EXPECT_EQ(i.avisos.lineas.filter(" de la tienda se encontró en ").size(),
                  c.programaWindows.isEmpty() ? 0 : 2)
            << c.que;
        // The mapping is a registry value and no part of this installation, so without this it
        // would still turn "\\srv\datos" into the temporary folder of an earlier case.
        sa::win::deleteRegistryValue(sa::win::RootKey::LocalMachine, sa::win::kSharesKey,
                                     "\\\\SRV\\datos");
    }
}

// A store migrates whole or not at all. One that cannot (a table damaged or encrypted,
// its checks or an index damaged, a row its checks refuse, its folder not found) is
// logged with the reason and named in the end; the other stores and the registry
// migrate and StoreAdmin starts, and the store is recorded for a later start. Once
// mended, the next start migrates it.
TEST(MigracionDatos, AStoreThatCannotMigrateIsNamedAndMigratesOnceMended) {
    // Each case damages store 2 before the run and gives the log line that must explain it. Store
    // 1 is left whole to show that the damage does not spread.
    const struct {
        const char* que;
        std::function<void(const fs::path& tienda2)> dana;
        const char* linea;
    } casos[] = {
        {"an encrypted table",
         [](const fs::path& t) {
             std::string db = sa::test::readFile(t / "Clientes.DB");
             db.replace(0x5C, 4, std::string("\x01\x00\x00\x00", 4));
             db.resize(4096, '\x5A');
             sa::test::writeFile(t / "Clientes.DB", db);
         },
         "    Tienda no traducida: La tabla Clientes.DB está protegida con contraseña; no puede "
         "traducirse."},
        {"damaged validity checks",
         [](const fs::path& t) {
             sa::test::writeFile(t / "Clientes.VAL",
                                 sa::test::readFile(t / "Clientes.VAL").substr(0, 40));
         },
         "    Tienda no traducida: Las validaciones de la tabla Clientes.DB están dañadas; no "
         "puede traducirse."},
        {"a damaged index",
         [](const fs::path& t) {
             sa::test::writeFile(t / "Clientes.XG0",
                                 sa::test::readFile(t / "Clientes.XG0").replace(4, 1, "\x02"));
         },
         "    Tienda no traducida: El índice Clientes.XG0 de la tabla Clientes.DB está dañado; no "
         "puede traducirse."},
        {"a row its checks refuse",
         [](const fs::path& t) {
             // CVE_ZONA at most 1: the second customer has zone 2.
             std::string val = sa::test::readFile(t / "Clientes.VAL");
             // These four bytes are the maximum 99 as the file stores a whole number: the high bit
             // set, then 0x63. Replacing them by 0x01 at the end makes the maximum 1. The
             // assertion stops the case from passing over a fixture that no longer has this limit.
             const std::size_t maximo = val.find(std::string("\x80\x00\x00\x63", 4));
             ASSERT_NE(maximo, std::string::npos);
             sa::test::writeFile(t / "Clientes.VAL",
                                 val.replace(maximo, 4, std::string("\x80\x00\x00\x01", 4)));
         },
         "    Tienda no traducida: El registro 2 de la tabla Clientes.DB no cumple las "
         "validaciones o la llave de la tabla; no puede traducirse."},
        {"a folder that is not found",
         [](const fs::path& t) { fs::rename(t, t.parent_path() / "Perdida"); },
         "    Tienda no traducida: No existe el directorio: C:\\Archivos de programa\\Tolvane\\"
         "Mercalo\\Tiendas\\Tienda2"},
    };
    for (const auto& c : casos) {
        sa::ui::ScriptedMessages boxes;
        Instalacion i(kProgramaWindows, false);
        const fs::path tienda2 = i.bin / "Tiendas" / "Tienda2";
        c.dana(tienda2);
        // True, because StoreAdmin must start with the stores it has; what is left to do is told
        // by the two checks on the key that follow.
        EXPECT_TRUE(i.traduce()) << c.que;
        EXPECT_EQ(i.llave().CambiaFormatoBD(), QStringLiteral("1")) << c.que;
        EXPECT_EQ(i.llave().TiendasPorTraducir(), QStringList{"2"}) << c.que;
        ASSERT_EQ(boxes.count(), 1u) << c.que;
        EXPECT_EQ(boxes.last().kind, sa::ui::MessageKind::Warning);
        // The log and the message box must give the same reason. Cutting the log's prefix off the
        // line leaves the text that the box shows after "2.- Tienda vieja 2: ".
        const QString razon =
            QString::fromUtf8(c.linea).mid(QStringLiteral("    Tienda no traducida: ").size());
        EXPECT_EQ(boxes.last().text,
                  QString::fromUtf8(kTextoIncompleta) + QStringLiteral("\r\n2.- Tienda vieja 2: ") +
                      razon + QStringLiteral("\r\n") + QString::fromUtf8(kTextoPendientes))
            << c.que;
        EXPECT_TRUE(i.avisos.lineas.contains(QString::fromUtf8(c.linea)))
            << c.que << "\n"
            << i.avisos.lineas.join("\n").toStdString();
        // The registry and the other store are migrated and marked.
        EXPECT_FALSE(i.archivoViejo("Tiendas/Tiendas.DB")) << c.que;
        EXPECT_FALSE(i.archivoViejo("Tiendas/Tienda1/Productos.DB")) << c.que;
        EXPECT_EQ(i.filas("Tiendas/Tienda1", "Productos"), 3) << c.que;
        // Damage in Clientes also holds back Productos and Pedidos, which are sound: a store with
        // some tables new and others old could be used by neither program.
        for (const char* tabla : {"Productos", "Clientes", "Pedidos"})
            EXPECT_EQ(i.filas("Tiendas/Tienda2", tabla), -1) << c.que << " " << tabla;
        {
            // The store's row is as it was.
            Session s("prueba");
            Database registro(s, i.carpeta() + "/Tiendas");
            Table tiendas(registro, "Tiendas");
            tiendas.open();
            ASSERT_TRUE(tiendas.findKey({2})) << c.que;
            EXPECT_EQ(tiendas.field("DIR_LOCAL").asString(),
                      kProgramaWindows + QStringLiteral("\\Tiendas\\Tienda2"));
            // The new server is not written for a store that stayed behind, so its row still has
            // the default of the fixture's options.
            EXPECT_EQ(tiendas.field("SERVCOMM").asString(),
                      sa::oldfixture::OpcionesInstalacion10().servCommTienda);
        }

        // Mended, the next start migrates the store left out.
        fs::remove_all(tienda2);
        fs::remove_all(tienda2.parent_path() / "Perdida");
        // The folder is emptied and the store written again, which undoes each of the damages in
        // one way; for the lost folder, the renamed copy is removed above.
        sa::oldfixture::EscribeTienda10(QString::fromStdString(tienda2.string()), 2);
        boxes.clear();
        ASSERT_TRUE(i.traduce()) << c.que;
        // The second call shows that a recorded store which can now be migrated reopens the work,
        // although the registry and store 1 were finished by the first start.
        EXPECT_EQ(i.ventanas, 2) << c.que;
        EXPECT_EQ(i.llave().CambiaFormatoBD(), QStringLiteral("0"));
        EXPECT_TRUE(i.llave().TiendasPorTraducir().isEmpty()) << c.que;
        ASSERT_EQ(boxes.count(), 1u) << c.que;
        EXPECT_EQ(boxes.last().text, QString::fromUtf8(kTextoExito)) << c.que;
        // Both stores are counted, so the second start must have added store 2 and left the tables
        // of store 1 as they were.
        for (const TablaEsperada& t : kTablas)
            EXPECT_EQ(i.filas(t.carpeta, t.tabla), t.filas) << c.que << ": " << t.tabla;
        EXPECT_FALSE(i.archivoViejo("Tiendas/Tienda2/Productos.DB")) << c.que;
    }
}

// Damage that only copying finds (a row the new table refuses, a blob beyond its file)
// in a store's "Envio" or "PaqEntrante", or a write that fails while its last folder is
// put in place or its registry row written: the store's main folder, already built by
// then, is not put in place, no table of the three folders changes, and its registry
// row keeps its server and folder. Once mended, the store migrates whole, with
// nothing kept aside.
TEST(MigracionDatos, DamageFoundWhileCopyingASubfolderLeavesTheWholeStoreAsItWas) {
    using sa::oldfixture::TipoParadox;
    // The first two cases plant a table that can be opened but not copied; the other two have no
    // damage and name a write that fails instead, so their folder, table and log line are null.
    const struct {
        const char* que;
        const char* carpeta;  // of Tienda1
        const char* tabla;
        std::function<void(const QString& carpeta)> dana;
        const char* linea;
        const char* paso = nullptr;  // a write of the migration that fails once
    } casos[] = {
        {"a row its key refuses, in Envio", "Envio", "Rotos",
         [](const QString& carpeta) {
             // The table has one key field and the same key twice. Each record is well formed, so
             // nothing is wrong until the second one is inserted, and by then the tables of the
             // store's main folder are already built.
             sa::oldfixture::EscribeTablaParadox(
                 carpeta, {"Rotos", {{"CLAVE", TipoParadox::Alpha, 4}}, 1, {{"K1"}, {"K1"}}});
         },
         "    Tienda no traducida: El registro 2 de la tabla Rotos.DB no cumple las validaciones "
         "o la llave de la tabla; no puede traducirse."},
        {"a blob beyond its file, in PaqEntrante", "PaqEntrante", "Notas",
         [](const QString& carpeta) {
             sa::oldfixture::EscribeTablaParadox(
                 carpeta, {"Notas",
                           {{"CLAVE", TipoParadox::Alpha, 4}, {"TEXTO", TipoParadox::Memo, 11}},
                           1,
                           {{"N1", QString(300, u'n')}}});
             // The 300 characters do not fit in the field, so the record points into Notas.MB.
             // Cutting that file to 4096 bytes leaves the pointer beyond its end, which shows only
             // when the text is fetched.
             const fs::path mb = fs::path(carpeta.toStdString()) / "Notas.MB";
             sa::test::writeFile(mb, sa::test::readFile(mb).substr(0, 4096));
         },
         "    Tienda no traducida: La tabla Notas.DB está dañada; no puede traducirse."},
        {"a failure placing PaqEntrante", nullptr, nullptr, {}, nullptr, "coloca Entrantes"},
        {"a failure writing the registry row", nullptr, nullptr, {}, nullptr, "servidor 1"},
    };
    // The fixture's default options, kept to know which server values the store's row had before
    // the run.
    const sa::oldfixture::OpcionesInstalacion10 viejas;
    for (const auto& c : casos) {
        sa::ui::ScriptedMessages boxes;
        Instalacion i(kProgramaWindows, false);
        // For the cases without a folder this is just the path of the store and is not used: both
        // the damage and the later removal are skipped there.
        const QString danada =
            i.carpeta() + QStringLiteral("/Tiendas/Tienda1/") + QString::fromLatin1(c.carpeta);
        if (c.dana)
            c.dana(danada);
        int vistos = 0;
        EXPECT_TRUE(i.traduce([&](const QString& p) {
            // Fails once and only in the cases that name a write; the others run with a hook that
            // does nothing.
            if (c.paso && p == QString::fromLatin1(c.paso) && ++vistos == 1)
                throw sa::Error("disco lleno");
        })) << c.que;
        if (c.linea) {
            EXPECT_TRUE(i.avisos.lineas.contains(QString::fromUtf8(c.linea)))
                << c.que << "\n"
                << i.avisos.lineas.join("\n").toStdString();
        }
        ASSERT_EQ(boxes.count(), 1u) << c.que;
        // Only the beginning is compared, because the reason that follows differs from case to
        // case.
        EXPECT_TRUE(boxes.last().text.startsWith(QString::fromUtf8(kTextoIncompleta) +
                                                 QStringLiteral("\r\n1.- Tienda vieja 1: ")))
            << c.que << ": " << boxes.last().text.toStdString();
        EXPECT_EQ(i.llave().CambiaFormatoBD(), QStringLiteral("1")) << c.que;
        EXPECT_EQ(i.llave().TiendasPorTraducir(), QStringList{"1"}) << c.que;

        // No table of the store's folders was placed, kept aside or left half-built.
        for (const char* sub :
             {"Tiendas/Tienda1", "Tiendas/Tienda1/Envio", "Tiendas/Tienda1/PaqEntrante"}) {
            const QString dir = QDir(i.carpeta()).filePath(sub);
            // A folder where no database was made meets the condition too. Skipping it also keeps
            // the check from opening one there.
            if (!QFileInfo(QDir(dir).filePath(Database::kFileName)).exists())
                continue;
            Session s("prueba");
            Database db(s, dir);
            // No table at all, not even under a temporary or kept-aside name: the three folders of
            // a store are put in place together or not at all, so failing in the last must also
            // undo or hold back the first.
            EXPECT_TRUE(db.tableNames().isEmpty())
                << c.que << ": " << sub << ": " << db.tableNames().join(", ").toStdString();
        }
        for (const char* ruta :
             {"Tiendas/Tienda1/Productos.DB", "Tiendas/Tienda1/Categorias.MB",
              "Tiendas/Tienda1/Envio/Paquetes.DB", "Tiendas/Tienda1/PaqEntrante/Entrantes.DB"})
            EXPECT_TRUE(i.archivoViejo(ruta)) << c.que << ": " << ruta;
        {
            Session s("prueba");
            Database registro(s, i.carpeta() + "/Tiendas");
            Table tiendas(registro, "Tiendas");
            tiendas.open();
            ASSERT_TRUE(tiendas.findKey({1})) << c.que;
            EXPECT_EQ(tiendas.field("DIR_LOCAL").asString(),
                      kProgramaWindows + QStringLiteral("\\Tiendas\\Tienda1"))
                << c.que;
            EXPECT_EQ(tiendas.field("SERVIDOR").asString(), viejas.servidorTienda) << c.que;
            // The registry row belongs to the same whole. A new folder or server in it would send
            // programs to a store whose tables are still the old ones.
            EXPECT_EQ(tiendas.field("SERVCOMM").asString(), viejas.servCommTienda) << c.que;
            // The other store went through.
            ASSERT_TRUE(tiendas.findKey({2})) << c.que;
            EXPECT_EQ(tiendas.field("SERVCOMM").asString(), "nuevo.example") << c.que;
        }
        EXPECT_EQ(i.filas("Tiendas/Tienda2", "Productos"), 3) << c.que;

        // Mended, the next start migrates the whole store and keeps nothing aside.
        for (const char* ext : {".DB", ".MB"}) {
            // Mends the two damaged cases by removing the planted table, which is not in kTablas.
            // A ".MB" that does not exist is simply not removed, and the cases with a failed write
            // have nothing to mend.
            if (c.tabla)
                QFile::remove(danada + u'/' + QString::fromLatin1(c.tabla) +
                              QString::fromLatin1(ext));
        }
        boxes.clear();
        ASSERT_TRUE(i.traduce()) << c.que;
        EXPECT_EQ(i.llave().CambiaFormatoBD(), QStringLiteral("0")) << c.que;
        for (const TablaEsperada& t : kTablas)
            EXPECT_EQ(i.filas(t.carpeta, t.tabla), t.filas) << c.que << ": " << t.tabla;
        for (const char* sub :
             {"Tiendas/Tienda1", "Tiendas/Tienda1/Envio", "Tiendas/Tienda1/PaqEntrante"}) {
            Session s("prueba");
            Database db(s, QDir(i.carpeta()).filePath(sub));
            // With the first attempt withdrawn cleanly, the second finds no tables to set aside. A
            // name with either suffix would mean that remains of the failed run were taken for the
            // user's data.
            for (const QString& tabla : db.tableNames())
                EXPECT_FALSE(tabla.contains(QString::fromLatin1(kSufijoAparte)) ||
                             tabla.contains(QString::fromLatin1(kSufijoTemporal)))
                    << c.que << ": " << sub << "/" << tabla.toStdString();
        }
        Session s("prueba");
        Database registro(s, i.carpeta() + "/Tiendas");
        Table tiendas(registro, "Tiendas");
        tiendas.open();
        ASSERT_TRUE(tiendas.findKey({1})) << c.que;
        EXPECT_EQ(tiendas.field("DIR_LOCAL").asString(), i.carpeta() + "/Tiendas/Tienda1") << c.que;
        EXPECT_EQ(tiendas.field("SERVCOMM").asString(), "nuevo.example") << c.que;
    }
}

// The users of the earlier version log in with their passwords: the scrambled form
// became the salted hash the login checks, in a field wide enough for it.
TEST(MigracionDatos, AMigratedUserLogsInWithTheOldPassword) {
    sa::ui::ScriptedMessages boxes;
    Instalacion i;
    ASSERT_TRUE(i.traduce());
    Session s("prueba");
    Database registro(s, i.carpeta() + "/Tiendas");
    // The hash is longer than the scrambled password, so the field has to be widened during the
    // migration. At its old size the hash would not fit, and no user could log in.
    EXPECT_EQ(registro.tableDef("Usuarios").field("CONTRASENA")->size, kLargoContrasena);
    Table usuarios(registro, "Usuarios");
    usuarios.open();
    ASSERT_EQ(usuarios.recordCount(), 2);
    // Each row is checked, because one password left in its old form would shut out only its own
    // user and easily go unnoticed.
    for (usuarios.first(); !usuarios.eof(); usuarios.next())
        EXPECT_TRUE(sa::storeadmin::EsHashContrasena(usuarios.field("CONTRASENA").asString()));
    const sa::storeadmin::LoginCheck login(usuarios);
    // The refused rows show that the check still tells passwords apart: one is a wrong word and
    // the other is the administrator's valid password given for another user. The user's key is
    // typed in small and in capital letters.
    const struct {
        const char* clave;
        const char* contrasena;
        int tienda;
        const char* usuario;  // accepted as, or refused (empty)
    } casos[] = {
        {"admin", sa::oldfixture::Contenido10::kContrasenaAdministrador, 2, "000"},
        {"ADMIN", "OTRA", 2, ""},
        {"pepe", sa::oldfixture::Contenido10::kContrasenaVendedor, 1, "001"},
        {"PEPE", sa::oldfixture::Contenido10::kContrasenaAdministrador, 1, ""},
    };
    for (const auto& c : casos) {
        const sa::storeadmin::LoginAnswer r =
            login.Acepta(sa::storeadmin::LoginMode::Normal, c.clave, c.contrasena, c.tienda);
        EXPECT_EQ(r.aceptado, *c.usuario != '\0') << c.clave << " " << c.contrasena;
        if (r.aceptado) {
            EXPECT_EQ(r.usuario, c.usuario);
        }
    }
}

// What an old table's ".VAL" and ".Xhh"/".XGh" files said holds for the new table.
TEST(MigracionDatos, ValidityChecksAndSecondaryIndexesSurviveTheMigration) {
    sa::ui::ScriptedMessages boxes;
    Instalacion i;
    ASSERT_TRUE(i.traduce());
    Session s("prueba");
    Database tienda(s, i.carpeta() + "/Tiendas/Tienda1");
    // An empty text means that the old table set no such limit. Limits are kept as text whatever
    // the type of the field, and CURRENT_DATE stands for a default worked out for each new row.
    const struct {
        const char* tabla;
        const char* campo;
        bool requerido;
        const char *minimo, *maximo, *defecto;
    } campos[] = {
        {"Clientes", "NOMBRE", true, "", "", ""},
        {"Clientes", "CVE_ZONA", false, "1", "99", "1"},
        {"Clientes", "EMAIL", false, "", "", ""},
        {"Productos", "EXISTENCIA", false, "0", "", ""},
        {"Productos", "TIEMPO_SURT", false, "", "", "1"},
        {"Visitantes", "FECHA_REGISTRO", false, "", "", "CURRENT_DATE"},
    };
    for (const auto& c : campos) {
        const sa::tabledb::TableDef tabla = tienda.tableDef(c.tabla);
        const sa::tabledb::FieldDef* f = tabla.field(c.campo);
        ASSERT_NE(f, nullptr) << c.campo;
        EXPECT_EQ(f->required, c.requerido) << c.campo;
        EXPECT_EQ(f->minimum, c.minimo) << c.campo;
        EXPECT_EQ(f->maximum, c.maximo) << c.campo;
        EXPECT_EQ(f->defaultValue, c.defecto) << c.campo;
    }
    // The order of the fields counts: PorZona sorts by zone first and by name within it, so the
    // list is compared as a whole.
    const struct {
        const char* indice;
        QStringList campos;
    } indices[] = {
        {"NOMBRE", {"NOMBRE"}},
        {"PorZona", {"CVE_ZONA", "NOMBRE"}},
    };
    const sa::tabledb::TableDef clientes = tienda.tableDef("Clientes");
    for (const auto& c : indices) {
        const sa::tabledb::IndexDef* indice = clientes.index(c.indice);
        ASSERT_NE(indice, nullptr) << c.indice;
        EXPECT_EQ(indice->fields, c.campos) << c.indice;
    }

    // The checks hold for new rows.
    Table t(tienda, "Clientes");
    t.open();
    // One record goes through all the refusals. The zone is already 1 before the post, from the
    // default. The first post fails for lack of NOMBRE and leaves the record open for correction;
    // the second fails because 100 is above the maximum 99; with 99 itself it is accepted, so the
    // limit is inclusive.
    t.append();
    t.field("CVE_CLIENTE").setString("  777");
    EXPECT_EQ(t.field("CVE_ZONA").asInteger(), 1);
    EXPECT_THROW(t.post(), sa::tabledb::Error);  // no NOMBRE
    t.field("NOMBRE").setString("Nuevo");
    t.field("CVE_ZONA").setInteger(100);
    EXPECT_THROW(t.post(), sa::tabledb::Error);
    t.field("CVE_ZONA").setInteger(99);
    EXPECT_NO_THROW(t.post());

    // "Today" of the old table is the day of each new row.
    Table visitantes(tienda, "Visitantes");
    visitantes.open();
    visitantes.append();
    visitantes.field("CVE_VISITANTE").setString("V0009");
    visitantes.post();
    // The row is looked up again after the post, so the date compared is the stored one and not
    // what the edit buffer held.
    ASSERT_TRUE(visitantes.findKey({"V0009"}));
    EXPECT_EQ(visitantes.field("FECHA_REGISTRO").asDate(), QDate::currentDate());
}

// An installation ships DbTranslate.ini: the migration of an earlier installation
// copied into it keeps a server for StoreAdmin's new stores (never a blank one) and
// points the migrated stores at the installation's web store.
TEST(MigracionDatos, AnInstallationsOwnServerSurvivesTheMigration) {
    sa::ui::ScriptedMessages boxes;
    sa::test::TempDir build("build");
    sa::test::TempDir inst("inst");
    // The installation builder copies programs from this folder; the content does not matter here,
    // because the test never runs it.
    sa::test::writeFile(build / "bin/StoreAdmin", "binary");
    // Makes a current installation with its own registry file, and the next statement points the
    // process at that file. This has to happen before the first InstallKey below, which would
    // otherwise look in another registry.
    sa::install::buildInstallation(
        {inst.path(), build / "bin", sa::install::defaultDataDir(), false});
    ::setenv("SA_REGISTRY", (inst / "registry").c_str(), 1);
    const QString bin = QString::fromStdString((inst / "bin").string());
    sa::oldfixture::OpcionesInstalacion10 opciones;
    opciones.tiendas = {7};
    // The old tables are written over the new installation's program folder, as when a user copies
    // them there. The options give no new server, so the one expected below has to come from the
    // installation.
    sa::oldfixture::EscribeInstalacion10(bin, opciones);
    ASSERT_TRUE(InstallKey(bin).SetCambiaFormatoBD("1"));
    SinVentana avisos;
    // Called directly and not through Instalacion, which would write an install key of its own;
    // here the key that came with the installation must be the one used.
    ASSERT_TRUE(TraduceDatos(
        bin, [&](const QString& programa) { return TraduccionDatos(programa, avisos).Inicia(); }));

    const QString web = QString::fromStdString((inst / "web").string());
    EXPECT_EQ(StoreAdminIni(bin).Servidor(), web);
    Session s("prueba");
    Database registro(s, bin + "/Tiendas");
    Table tiendas(registro, "Tiendas");
    tiendas.open();
    ASSERT_TRUE(tiendas.findKey({7}));
    // The store and the settings file both point to the installation's own web folder, so the
    // migrated store no longer depends on the server of the earlier installation.
    EXPECT_EQ(tiendas.field("SERVCOMM").asString(), web);
    EXPECT_EQ(tiendas.field("DIR_LOCAL").asString(), bin + "/Tiendas/Tienda7");
}

namespace {

const QString kErpWindows = QStringLiteral("\\\\SERVIDOR\\Varo");

// The ERP of the earlier installation on a network share, mounted on this machine.
struct ErpCompartido {
    // Maps the share to a temporary folder for as long as the object lives. Declare it before the
    // Instalacion that uses it, so that the mapping goes away last.
    sa::test::TempDir dir{"erp"};
    ErpCompartido() {
        // One company folder for each of the two stores: a path found through the share is
        // recorded only if the folder exists on this machine.
        fs::create_directories(dir / "Empresa1");
        fs::create_directories(dir / "Empresa2");
        sa::win::setRegistryValue(sa::win::RootKey::LocalMachine, sa::win::kSharesKey,
                                  kErpWindows.toStdString(),
                                  sa::win::RegistryValue::string(dir.path().string()));
    }
    ~ErpCompartido() {
        sa::win::deleteRegistryValue(sa::win::RootKey::LocalMachine, sa::win::kSharesKey,
                                     kErpWindows.toStdString());
    }
    QString carpeta() const { return QString::fromStdString(dir.path().string()); }
};

// Plain copies of one store's row, so they can be compared after the session and the table they
// came from are closed.
struct FilaTienda {
    QString dirLocal, dirExe, dirBd, servComm;
};

// Reads through a new session at each call, so it can be used before and after a run to compare.
// An unknown store number fails the test here, with the number in the message.
FilaTienda filaTienda(const Instalacion& i, int n) {
    Session s("prueba");
    Database registro(s, i.carpeta() + "/Tiendas");
    Table tiendas(registro, "Tiendas");
    tiendas.open();
    EXPECT_TRUE(tiendas.findKey({n})) << n;
    return {tiendas.field("DIR_LOCAL").asString(), tiendas.field("DIR_EXEVARO").asString(),
            tiendas.field("DIR_BDVARO").asString(), tiendas.field("SERVCOMM").asString()};
}

// Lists what a finished migration must not leave: tables kept aside and half-built ones, in the
// program folder, the registry and both stores with their subfolders. Folders without a database
// are skipped, and each name carries its folder so that a failure tells where to look.
QStringList tablasApartadas(const Instalacion& i) {
    QStringList r;
    for (const char* sub :
         {"", "Tiendas", "Tiendas/Tienda1", "Tiendas/Tienda1/Envio", "Tiendas/Tienda1/PaqEntrante",
          "Tiendas/Tienda2", "Tiendas/Tienda2/Envio", "Tiendas/Tienda2/PaqEntrante"}) {
        const QString dir = QDir(i.carpeta()).filePath(QString::fromLatin1(sub));
        if (!QFileInfo(QDir(dir).filePath(Database::kFileName)).exists())
            continue;
        Session s("prueba");
        Database db(s, dir);
        for (const QString& t : db.tableNames())
            if (t.contains(QString::fromLatin1(kSufijoAparte)) ||
                t.contains(QString::fromLatin1(kSufijoTemporal)))
                r << QString::fromLatin1(sub) + u'/' + t;
    }
    return r;
}

}  // namespace

// An old installation with one store folder missing: the other store migrates and
// reaches its ERP, StoreAdmin starts and the missing store is named; later starts
// without the folder ask nothing; the start after the folder is back migrates it, and
// nothing is kept aside.
TEST(MigracionDatos, AMissingStoreFolderNeverKeepsStoreAdminFromStarting) {
    sa::ui::ScriptedMessages boxes;
    ErpCompartido erp;
    Instalacion i([](sa::oldfixture::OpcionesInstalacion10& o) {
        o.usuarios = false;
        o.erpWindows = kErpWindows;
    });
    const fs::path tienda2 = i.bin / "Tiendas" / "Tienda2";
    const fs::path aparte = i.bin / "Respaldo";
    // The folder is moved and not deleted, so that the same old tables can come back later in the
    // test.
    fs::rename(tienda2, aparte);

    EXPECT_TRUE(i.traduce());
    EXPECT_EQ(i.llave().CambiaFormatoBD(), QStringLiteral("1"));
    EXPECT_EQ(i.llave().TiendasPorTraducir(), QStringList{"2"});
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().kind, sa::ui::MessageKind::Warning);
    EXPECT_TRUE(
        boxes.last().text.contains(QStringLiteral("2.- Tienda vieja 2: No existe el directorio: ") +
                                   kProgramaWindows + QStringLiteral("\\Tiendas\\Tienda2")))
        << boxes.last().text.toStdString();
    const FilaTienda t1 = filaTienda(i, 1);
    EXPECT_EQ(t1.dirLocal, i.carpeta() + "/Tiendas/Tienda1");
    // The recorded "\\SERVIDOR\Varo\" becomes the folder mapped to that share, with the separators
    // of this machine and the final one kept.
    EXPECT_EQ(t1.dirExe, erp.carpeta() + "/");
    EXPECT_EQ(t1.dirBd, erp.carpeta() + "/Empresa1/");
    EXPECT_TRUE(QFileInfo(t1.dirBd).isDir());
    EXPECT_EQ(StoreAdminIni(i.carpeta()).DirExeVaro(), erp.carpeta() + "/");
    const FilaTienda t2 = filaTienda(i, 2);
    EXPECT_EQ(t2.dirLocal, kProgramaWindows + QStringLiteral("\\Tiendas\\Tienda2"));
    // The share can be reached, yet the row of the waiting store keeps its Windows path: its ERP
    // folders are translated together with its tables, not ahead of them.
    EXPECT_EQ(t2.dirExe, kErpWindows + u'\\');
    EXPECT_EQ(t2.servComm, sa::oldfixture::OpcionesInstalacion10().servCommTienda);

    // Without its folder, the next starts go on at once.
    boxes.clear();
    EXPECT_TRUE(i.traduce());
    // Still one, and no box: a store whose folder is absent does not reopen the migration. The
    // value stays "1", so each start looks again, but the user is not asked every time.
    EXPECT_EQ(i.ventanas, 1);
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(i.llave().CambiaFormatoBD(), QStringLiteral("1"));

    // The folder is back: the next start migrates the store.
    fs::rename(aparte, tienda2);
    EXPECT_TRUE(i.traduce());
    // The folder alone is the signal. Nothing was changed in the key between the two starts, so
    // the recorded store number is enough to take the work up again.
    EXPECT_EQ(i.ventanas, 2);
    EXPECT_EQ(i.llave().CambiaFormatoBD(), QStringLiteral("0"));
    EXPECT_TRUE(i.llave().TiendasPorTraducir().isEmpty());
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, QString::fromUtf8(kTextoExito));
    const FilaTienda t2b = filaTienda(i, 2);
    EXPECT_EQ(t2b.dirLocal, i.carpeta() + "/Tiendas/Tienda2");
    EXPECT_EQ(t2b.dirExe, erp.carpeta() + "/");
    EXPECT_EQ(t2b.dirBd, erp.carpeta() + "/Empresa2/");
    EXPECT_EQ(t2b.servComm, "nuevo.example");
    for (const TablaEsperada& t : kTablas)
        EXPECT_EQ(i.filas(t.carpeta, t.tabla), t.filas) << t.carpeta << "/" << t.tabla;
    // Only store 2 was built in the last start. A copy kept aside in store 1 or in the registry
    // would mean that finished parts had been migrated a second time.
    EXPECT_TRUE(tablasApartadas(i).isEmpty()) << tablasApartadas(i).join(", ").toStdString();
    // The server of the settings file was set by the first run and left alone since.
    EXPECT_EQ(StoreAdminIni(i.carpeta()).Servidor(), "nuevo.example");
}

// ERP folders that are not found on this machine keep their values and are named to
// the user once the migration is done.
TEST(MigracionDatos, ErpFoldersNotFoundAreNamedAfterTheMigration) {
    sa::ui::ScriptedMessages boxes;
    Instalacion i([](sa::oldfixture::OpcionesInstalacion10& o) {
        o.usuarios = false;
        // A local drive path with no mapping and no counterpart on this machine, so neither the
        // ERP folder nor the companies' folders can be found.
        o.erpWindows = QStringLiteral("C:\\Varo");
    });
    ASSERT_TRUE(i.traduce());
    // Unlike a missing store folder, a missing ERP folder holds nothing back: the tables are
    // migrated and the work counts as done, with a warning in place of the plain message.
    EXPECT_EQ(i.llave().CambiaFormatoBD(), QStringLiteral("0"));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().kind, sa::ui::MessageKind::Warning);
    // The success text comes first, then a heading and five lines: one for the system's own ERP
    // folder and two for each store, its program folder and its company database, with the
    // recorded paths unchanged so that the user can recognise them.
    EXPECT_EQ(boxes.last().text,
              QString::fromUtf8(kTextoExito) + QStringLiteral("\r\n\r\n") +
                  QString::fromUtf8(kTextoErpNoEncontrado) + QStringLiteral("\r\n") +
                  QString::fromUtf8(kErpDelSistema) + QStringLiteral(" C:\\Varo\\\r\n") +
                  QStringLiteral("1.- Tienda vieja 1: Directorio Varo C:\\Varo\\\r\n") +
                  QStringLiteral("1.- Tienda vieja 1: Base de datos de la empresa "
                                 "C:\\Varo\\Empresa1\\\r\n") +
                  QStringLiteral("2.- Tienda vieja 2: Directorio Varo C:\\Varo\\\r\n") +
                  QStringLiteral("2.- Tienda vieja 2: Base de datos de la empresa "
                                 "C:\\Varo\\Empresa2\\"));
    EXPECT_EQ(filaTienda(i, 1).dirExe, QStringLiteral("C:\\Varo\\"));
    EXPECT_EQ(filaTienda(i, 2).dirBd, QStringLiteral("C:\\Varo\\Empresa2\\"));
}

// Two rows whose recorded folders end alike are never given one folder: the second is
// named as not found and waits.
TEST(MigracionDatos, AFolderTakenByOneRowIsNotGivenToAnother) {
    sa::ui::ScriptedMessages boxes;
    Instalacion i([](sa::oldfixture::OpcionesInstalacion10& o) {
        o.usuarios = false;
        // Row 2 ends in "Tiendas\Tienda1" just like row 1, and that folder exists below the
        // program folder. A search by the end of the path alone would give both rows the same
        // tables.
        o.registradas.insert(2, QStringLiteral("D:\\Respaldo\\Mercalo\\Tiendas\\Tienda1"));
    });
    EXPECT_TRUE(i.traduce());
    EXPECT_EQ(filaTienda(i, 1).dirLocal, i.carpeta() + "/Tiendas/Tienda1");
    EXPECT_EQ(filaTienda(i, 2).dirLocal, QStringLiteral("D:\\Respaldo\\Mercalo\\Tiendas\\Tienda1"));
    EXPECT_EQ(i.llave().TiendasPorTraducir(), QStringList{"2"});
    ASSERT_EQ(boxes.count(), 1u);
    // The message names the recorded folder and also the one that was found but taken, so the user
    // can tell a duplicate row from a folder that is really missing.
    EXPECT_TRUE(boxes.last().text.contains(
        QStringLiteral("2.- Tienda vieja 2: No existe el directorio: "
                       "D:\\Respaldo\\Mercalo\\Tiendas\\Tienda1 (") +
        i.carpeta() + QStringLiteral("/Tiendas/Tienda1 ya es el directorio de otra tienda)")))
        << boxes.last().text.toStdString();
    // Its tables are the first row's, once.
    EXPECT_EQ(i.filas("Tiendas/Tienda1", "Productos"), 3);
    EXPECT_TRUE(tablasApartadas(i).isEmpty()) << tablasApartadas(i).join(", ").toStdString();
}

// The engine's lock files of a migrated folder go ("*.LCK" but "dbisam.lck", "*.NET"),
// unless a station holds the folder in use.
TEST(MigracionDatos, LockFilesOfAMigratedFolderAreDeletedUnlessItIsInUse) {
    sa::ui::ScriptedMessages boxes;
    Instalacion i(kProgramaWindows, false);
    // The names mix capitals and small letters, so the patterns must match without regard to case.
    // The text file stands for anything else that a user may keep in the folder.
    const char* const archivos[] = {"PDOXUSRS.LCK", "Paradox.lck", "dbisam.lck", "PDOXUSRS.NET",
                                    "Notas.txt"};
    for (const char* sub : {"Tiendas/Tienda1", "Tiendas/Tienda2"})
        for (const char* a : archivos)
            sa::test::writeFile(i.bin / sub / a, "x");
    Session otra("otra");
    // Another session holds store 2 in use during the whole run. That protects its lock files but
    // does not stop the migration, which must still succeed.
    const sa::tabledb::InUseMarker enUso(otra, i.carpeta() + "/Tiendas/Tienda2");
    ASSERT_TRUE(i.traduce());
    for (const char* a : archivos) {
        const std::string n = a;
        // In store 1 the two engine ".LCK" files and the ".NET" file go, while dbisam.lck and
        // Notas.txt stay. In store 2 all five must remain.
        const bool bloqueo = n != "dbisam.lck" && n != "Notas.txt";
        EXPECT_EQ(fs::exists(i.bin / "Tiendas/Tienda1" / a), !bloqueo) << a;
        EXPECT_TRUE(fs::exists(i.bin / "Tiendas/Tienda2" / a)) << a;
    }
    EXPECT_EQ(boxes.count(), 1u);
}

// Without the stores registry after the folders were translated, the migration stops
// with the log line and marks nothing.
TEST(MigracionDatos, WithoutTheRegistryTableTheMigrationIsAborted) {
    sa::ui::ScriptedMessages boxes;
    sa::test::TempDir dir("programa");
    const QString programa = QString::fromStdString(dir.path().string());
    // The folder has one sound table, so the translation of the folder itself succeeds and the run
    // gets as far as needing the registry, which was never there.
    sa::oldfixture::EscribeTablaParadox(
        programa, {"Avisos", {{"CLAVE", sa::oldfixture::TipoParadox::Alpha, 4}}, 1, {{"A"}}});
    SinVentana avisos;
    TraduccionDatos t(programa, avisos);
    EXPECT_FALSE(t.Inicia());
    EXPECT_FALSE(t.Exito());
    EXPECT_TRUE(avisos.lineas.contains(
        QStringLiteral("Traducción abortada: No existe la tabla Tiendas.dat")));
    // Avisos was translated by then, but its old file keeps its name: marking is the last step,
    // and an aborted run must leave the source for the next one.
    EXPECT_TRUE(QFileInfo(programa + "/Avisos.DB").isFile());
    EXPECT_EQ(boxes.count(), 0u);
}
