// WebSync on an installation built in a temporary folder with the demo's store, which
// is linked to a simulated web store holding three waiting web orders: the binding of
// the transmission library, the station lock (also between processes), the entry
// routine, whole transmission runs of the window TFrmWebSync inside the test process,
// with a recording tray and the messages to StoreAdmin recorded, the web-order monitor
// and the settings dialog (on the offscreen platform).
#include "transmisor/BloqueoEstacion.h"
#include "transmisor/FrmWebSync.h"
#include "transmisor/InicioTransmisor.h"
#include "transmisor/LibreriaTransmision.h"
#include "transmisor/TfrmConfigurar.h"
#include "transmisor/TfrmProgreso.h"

#include "changelog/MBitacora.h"
#include "contrasena/CodificaContrasena.h"
#include "ipc/Messages.h"
#include "ipc/SharedRecords.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/DemoStep.h"
#include "mkinstall/Installation.h"
#include "settings/StoreAdminIni.h"
#include "settings/TiendaIni.h"
#include "tabledb/TableDb.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"
#include "trayicon/testing/FakeTrayBackend.h"
#include "webstore/WebStore.h"
#include "win/Registry.h"
#include "winipc/NamedMutex.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace sa::websync;
using namespace sa::storeadmin;
using namespace std::chrono_literals;

namespace {

// The path's narrow string is taken as UTF-8, which is what QString::fromStdString reads, so
// folder names with accents come through whole.
QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// ---------------------------------------------------------------------------
// The binding.

TEST(LibreriaTransmision, BindsTheEightExportsOfTheLibraryInTheBaseFolder) {
    // Cargada() shows just that the load succeeded, so the test also calls one of the exports,
    // which shows that the bound function can be reached with its real argument list.
    LibreriaTransmision l;
    l.Carga(q(sa::test::buildBinDir()));
    EXPECT_TRUE(l.Cargada());
    QString respuesta, bloque;
    // An unreachable server answers "no contact" through the bound export.
    EXPECT_EQ(l.MonitoreaCambiosWeb(respuesta, QStringLiteral("k"), QStringLiteral("p"),
                                    QStringLiteral("servidor"), QStringLiteral("11005"), bloque),
              WS_OK);
    // An unreachable server is not reported as a failed call: the return is WS_OK and the answer
    // stays empty. A caller therefore has to look at the answer as well as at the return code. The
    // comparison holds for a null and for an empty string, since QString treats the two as equal.
    EXPECT_EQ(respuesta, QString());
}

TEST(LibreriaTransmision, AFolderWithoutTheLibraryFailsWithTheSystemsText) {
    // The temporary folder is empty, so the load has nothing to find. FAIL() returns from the test
    // at once, and an exception other than LibreriaError would leave the try block and fail the
    // test too.
    sa::test::TempDir dir("sinlib");
    LibreriaTransmision l;
    try {
        l.Carga(q(dir.path()));
        FAIL() << "loaded";
    } catch (const LibreriaError& e) {
        // The texts are compared byte for byte, accents included, so a change of wording or of
        // encoding in the library's errors shows up here.
        EXPECT_STREQ(e.what(), "No se encontró la librería WebSync.dll");
    }
    EXPECT_FALSE(l.Cargada());
}

TEST(LibreriaTransmision, ARelativeFolderIsNeverSearched) {
    LibreriaTransmision l;
    // A relative folder would be resolved against the process's current directory, and the library
    // loaded would then depend on where WebSync was started. An empty folder is refused in the
    // same way.
    EXPECT_THROW(l.Carga(QStringLiteral(".")), LibreriaError);
    EXPECT_THROW(l.Carga(QString()), LibreriaError);
}

// The copied file is a real shared library, so opening it works and the failure comes from looking
// up the functions. ArmarPaqueteDll has to be the first one looked up, since its name is the one
// expected in the message.
TEST(LibreriaTransmision, ALibraryWithoutTheExportsNamesTheFirstMissingOne) {
    sa::test::TempDir dir("otralib");
    // Another shared library of the build under the transmission library's name.
    fs::copy_file(sa::test::buildBinDir() / "libDbCreate.so", dir / kArchivoLibreria);
    LibreriaTransmision l;
    try {
        l.Carga(q(dir.path()));
        FAIL() << "loaded";
    } catch (const LibreriaError& e) {
        EXPECT_STREQ(e.what(), "No se encontró la función ArmarPaqueteDll");
    }
    // A load that opened the file but missed a function counts as no load at all, so no caller
    // finds a half-bound library.
    EXPECT_FALSE(l.Cargada());
}

TEST(LibreriaTransmision, ACallWithoutTheLibraryFails) {
    LibreriaTransmision l;
    QString b;
    // Without a previous Carga the call has to raise LibreriaError; there is no bound function to
    // call at this point.
    EXPECT_THROW(l.ArmarPaquete(QString(), QString(), b), LibreriaError);
}

// ---------------------------------------------------------------------------
// The station lock.

std::string contenido(const fs::path& f) {
    return sa::test::readFile(f);
}

// The session is passed explicitly so that the whole file can be compared. Taking the lock writes
// three lines. Releasing it keeps the file, sets EnTransmision to 0, leaves the station empty and
// drops the session line.
TEST(BloqueoEstacion, TakingAndReleasingWritesTheLinesOfTheFile) {
    sa::test::TempDir dir("blq");
    BloqueaEstacion(q(dir.path()), QStringLiteral("caja1"), QStringLiteral("b/12/345"));
    EXPECT_EQ(contenido(dir / kArchivoBloqueo),
              "EnTransmision=1\r\nmq=caja1\r\nsesion=b/12/345\r\n");
    DesbloqueaEstacion(q(dir.path()), QStringLiteral("caja1"), QStringLiteral("b/12/345"));
    EXPECT_EQ(contenido(dir / kArchivoBloqueo), "EnTransmision=0\r\nmq=\r\n");
}

// Both calls come from this one process, so the station name alone makes them different holders.
// The refusal names the station that holds the lock, and the release asked for by caja2 must
// change nothing.
TEST(BloqueoEstacion, AnotherStationsLockRefusesAndIsLeftAlone) {
    sa::test::TempDir dir("blq");
    BloqueaEstacion(q(dir.path()), QStringLiteral("caja1"));
    try {
        BloqueaEstacion(q(dir.path()), QStringLiteral("caja2"));
        FAIL() << "taken twice";
    } catch (const BloqueoError& e) {
        EXPECT_STREQ(e.what(),
                     "Bloqueo de transmisión :La estación [caja1] se encuentra transmitiendo.");
    }
    DesbloqueaEstacion(q(dir.path()), QStringLiteral("caja2"));
    // No session was passed when the lock was taken, and the file holds SesionEstacion(): that is
    // the default session, the one of the calling process.
    EXPECT_EQ(contenido(dir / kArchivoBloqueo),
              ("EnTransmision=1\r\nmq=caja1\r\nsesion=" + SesionEstacion() + "\r\n").toStdString());
}

// Two WebSyncs of one machine (two desktops), each its own process: the second is
// refused, and the ending of its refused run leaves the first's lock alone; the first
// releases it. A lock of a session that runs no more refuses the next run once and that
// run's ending frees it.
TEST(BloqueoEstacion, ARefusedSecondSessionOfTheSameHostLeavesTheFirstSessionsLock) {
    sa::test::TempDir dir("blq");
    const fs::path carpeta = dir.path();
    const QString host = QStringLiteral("caja1");
    // Waits for a marker file, looking every 10 ms up to 2000 times, so about 20 seconds at most.
    // After that it throws, and a child whose partner failed ends with an error and does not wait
    // for good.
    const auto espera = [&](const char* senal) {
        for (int i = 0; i < 2000 && !fs::exists(carpeta / senal); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The loop ends both when the marker appears and when the tries run out, so the marker is
        // looked for once more to tell the two apart.
        if (!fs::exists(carpeta / senal))
            throw std::runtime_error(std::string("no ") + senal);
    };
    // Three marker files fix the order of the two processes. The first takes the lock and writes
    // "tomado"; the second is refused, runs its ending and writes "probado"; the first releases
    // the lock and writes "liberado"; then the second takes it. Without them the second could ask
    // before the lock exists, and no refusal would be tested.
    sa::test::runInChildren(2, [&](int i) {
        if (i == 0) {
            BloqueaEstacion(q(carpeta), host);
            std::ofstream(carpeta / "tomado");
            espera("probado");
            DesbloqueaEstacion(q(carpeta), host);
            // Checks inside the children throw and do not use EXPECT, because an expectation
            // failing in a child is recorded in that process's own copy of the test framework and
            // not in this one.
            if (contenido(carpeta / kArchivoBloqueo) != "EnTransmision=0\r\nmq=\r\n")
                throw std::runtime_error("the first session could not release its lock");
            std::ofstream(carpeta / "liberado");
            return;
        }
        espera("tomado");
        bool rechazado = false;
        try {
            BloqueaEstacion(q(carpeta), host);
        } catch (const BloqueoError&) {
            rechazado = true;
        }
        if (!rechazado)
            throw std::runtime_error("both sessions took the lock");
        DesbloqueaEstacion(q(carpeta), host);  // the refused run's ending
        // rfind with position 0 tests whether the text begins with the given line. Comparing just
        // the first line is enough here, as the session written further down belongs to the other
        // process.
        if (contenido(carpeta / kArchivoBloqueo).rfind("EnTransmision=1\r\n", 0) != 0)
            throw std::runtime_error("the refused session released the first one's lock");
        std::ofstream(carpeta / "probado");
        espera("liberado");
        BloqueaEstacion(q(carpeta), host);  // free now; this copy ends holding it
    });
    // The second copy ended holding the lock: this process is refused once, and its
    // refused run's ending frees the lock.
    EXPECT_THROW(BloqueaEstacion(q(carpeta), host), BloqueoError);
    // Inside the second child this same call, with the same station name, left the lock of a
    // running session in place. Here the session that holds the lock has ended, so the call clears
    // the file and the next attempt goes through.
    DesbloqueaEstacion(q(carpeta), host);
    EXPECT_EQ(contenido(carpeta / kArchivoBloqueo), "EnTransmision=0\r\nmq=\r\n");
    EXPECT_NO_THROW(BloqueaEstacion(q(carpeta), host));
}

TEST(BloqueoEstacion, AMissingFolderIsNamed) {
    sa::test::TempDir dir("blq");
    // The folder "no" is named below the temporary one but not created. The lock routine has to
    // report it with its full path, and must not create it.
    const QString falta = q(dir / "no");
    try {
        BloqueaEstacion(falta, QStringLiteral("caja1"));
        FAIL();
    } catch (const sa::UserError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("El directorio no existe :") + falta);
    }
}

// Four processes ask at the same moment, and this is repeated five times because a race seldom
// shows in a single try. The winner of a round does not release its lock, so each of the others is
// refused whenever it comes.
TEST(BloqueoEstacion, TwoStationsAskingAtOnceNeverBothHoldTheLock) {
    sa::test::TempDir dir("blq");
    const fs::path carpeta = dir.path();
    for (int ronda = 0; ronda < 5; ++ronda) {
        std::error_code ec;
        // The lock file of the round before still names its winner and would refuse all four, so
        // it goes first. In the first round there is no file yet, which fs::remove does not treat
        // as an error.
        fs::remove(carpeta / kArchivoBloqueo, ec);
        sa::test::runInChildren(4, [&](int i) {
            try {
                BloqueaEstacion(q(carpeta), QStringLiteral("caja%1").arg(i));
                std::ofstream(carpeta / ("gano" + std::to_string(i)));
            } catch (const BloqueoError&) {
            }
        });
        int ganadores = 0;
        for (int i = 0; i < 4; ++i)
            if (fs::exists(carpeta / ("gano" + std::to_string(i)))) {
                // The markers are removed while they are counted, so the next round starts from
                // none.
                ++ganadores;
                fs::remove(carpeta / ("gano" + std::to_string(i)));
            }
        // Exactly one is wanted: two would mean that the lock was shared, and none that the
        // stations had refused each other without any of them getting it.
        EXPECT_EQ(ganadores, 1) << "round " << ronda;
    }
}

// ---------------------------------------------------------------------------
// An installation with the demo's store and web store.

struct Instalacion : ::testing::Test {
    // The folders below are built from this one, and members are initialised in the order they are
    // declared, so it has to stay first. For the same reason it is destroyed last, after the
    // members that use its folders.
    sa::test::TempDir inst{"inst"};
    fs::path bin = inst / "bin";
    fs::path tiendas = bin / "Tiendas";
    fs::path tienda = tiendas / "Tienda1";
    fs::path web = inst / "web";
    // Records the message boxes, so the tests can compare their text, caption and kind without
    // anybody there to close them.
    sa::ui::ScriptedMessages cajas;
    std::unique_ptr<OpenStoreBlock> memoria;
    std::unique_ptr<HandleTable> handles;

    // Each test gets a whole installation of its own with the demo store. SA_REGISTRY then points
    // the registry into the same temporary folder, overwriting the value of the test before, so
    // settings stored by one test are not read by the next.
    void SetUp() override {
        sa::install::Options o{inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(),
                               false};
        sa::install::buildInstallation(o);
        sa::install::Report r;
        sa::install::writeDemoStore(o, r);
        ::setenv("SA_REGISTRY", (inst / "registry").c_str(), 1);
        memoria = std::make_unique<OpenStoreBlock>();
        handles = std::make_unique<HandleTable>();
    }

    // Plays StoreAdmin opening store n: first the shared record with the store and its folders,
    // then StoreAdmin's slot with this process's number. The program folder carries a slash at its
    // end and the stores folder does not. A second call replaces the record, but a window already
    // running learns of it only through WM_TIENDA_ABIERTA.
    void storeAdminAbre(int n) {
        ConnectedStore c;
        c.storeNumber = n;
        c.storesFolder = tiendas.string();
        c.programFolder = bin.string() + "/";
        memoria->writeStoreConnected(c);
        handles->setOwnSlot(Program::StoreAdmin, static_cast<std::uint32_t>(::getpid()));
    }

    // The texts come in the order shown. Tests compare the whole list, so an extra box fails them,
    // and an empty list states that the user was not disturbed.
    QStringList textos() const {
        QStringList t;
        for (const auto& c : cajas.boxes())
            t << c.text;
        return t;
    }
};

TEST_F(Instalacion, WithoutStoreAdminWebSyncShowsTheBoxAndEnds) {
    // StoreAdmin's mutex is not held here, unlike in the test of the second WebSync, and that is
    // what the entry routine takes as StoreAdmin not running. It ends before taking WebSync's
    // slot, so that slot is still 0.
    EXPECT_EQ(InicioTransmisor(q(bin)).Ejecuta(), InicioResultado::SinStoreAdmin);
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("No está en ejecución Mercalo Ventas"));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("WebSync"));
    EXPECT_EQ(cajas.last().kind, sa::ui::MessageKind::Information);
    EXPECT_EQ(handles->slot(Program::WebSync), 0u);
}

// Qt adds an application's display name to the title of every window, cutting the
// window's own caption short: WebSync gives it none.
TEST_F(Instalacion, WebSyncsWindowTitlesAreTheirOwnCaptions) {
    EXPECT_EQ(InicioTransmisor(q(bin)).Ejecuta(), InicioResultado::SinStoreAdmin);
    // Qt returns the application's name when no display name was set, so equality is the sign that
    // none was given. The entry routine runs first, so that a name it set would be in place by
    // now.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
}

// Holding the first mutex gets the entry routine past its StoreAdmin check; holding the second
// makes this test look like a WebSync already running. Without the first, the run would end with
// the other box.
TEST_F(Instalacion, ASecondWebSyncShowsTheBoxAndEnds) {
    sa::win::NamedMutex storeAdmin(kMercaloMutex);
    ASSERT_TRUE(storeAdmin.tryLock());
    sa::win::NamedMutex otro(kMercaloWebMutex);
    ASSERT_TRUE(otro.tryLock());
    EXPECT_EQ(InicioTransmisor(q(bin)).Ejecuta(), InicioResultado::YaEnEjecucion);
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("Ya está en ejecución WebSync"));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("WebSync"));
}

// One message for StoreAdmin as the window gave it: number, the two parameters, and whether it was
// sent or posted. It is filled by position from the arguments of Servicios::storeAdmin, so the
// order of the fields has to follow theirs.
struct Mensaje {
    std::uint32_t numero;
    std::uint64_t w;
    std::int64_t l;
    bool enviado;
};

// The window in the test process, StoreAdmin's window being the test.
struct Ventana : Instalacion {
    std::unique_ptr<sa::win::MessageEndpoint> endpoint;
    // The window owns the backend; this is just a view of it, usable while form exists and to be
    // renewed by each crea().
    sa::tray::FakeTrayBackend* tray = nullptr;
    std::unique_ptr<TFrmWebSync> form;
    std::vector<Mensaje> mensajes;
    // Called with each message right after it is recorded, from inside the window's own work.
    // Tests use it to act at a given step of a run that is still going on; set to null, runs go
    // undisturbed.
    std::function<void(const Mensaje&)> alRecibir;
    QString estacion = QStringLiteral("estacion1");

    void SetUp() override {
        Instalacion::SetUp();
        endpoint = std::make_unique<sa::win::MessageEndpoint>();
    }
    // The window goes first, since the progress window it holds has a number at the endpoint. The
    // shared records of the base fixture are still there at that moment, so the window can clear
    // its slot.
    void TearDown() override {
        form.reset();
        endpoint.reset();
    }
    // Builds the window the way a start of WebSync goes: StoreAdmin has its store open, the window
    // is created with the recording services, and the start message comes before the one about the
    // open store. Settings, registry rows or files that the window should find at its start have
    // to be written before this call. It sends StoreAdmin nothing, which the tests expecting an
    // empty list of messages rely on.
    void crea(int tiendaAbierta = 1) {
        storeAdminAbre(tiendaAbierta);
        auto [backend, view] = sa::tray::FakeTrayBackend::make();
        tray = view;
        TFrmWebSync::Servicios s;
        s.storeAdmin = [this](std::uint32_t m, std::uint64_t w, std::int64_t l, bool envia) {
            mensajes.push_back({m, w, l, envia});
            if (alRecibir)
                alRecibir(mensajes.back());
        };
        s.estacion = estacion;
        form = std::make_unique<TFrmWebSync>(q(bin), std::move(backend), s);
        form->Mensaje({WM_INICIAR_TRANSMISOR, 0, 0});
        form->Mensaje({WM_TIENDA_ABIERTA, 0, 0});
        QCoreApplication::processEvents();
    }
    // The steps StoreAdmin was told of, in order and with repetitions, taken from the first
    // parameter of each status message.
    std::vector<std::uint64_t> estados() const {
        std::vector<std::uint64_t> r;
        for (const Mensaje& m : mensajes)
            if (m.numero == WM_ESTADO_TRANSMISION)
                r.push_back(m.w);
        return r;
    }
    int cuenta(std::uint32_t numero) const {
        return static_cast<int>(
            std::count_if(mensajes.begin(), mensajes.end(),
                          [&](const Mensaje& m) { return m.numero == numero; }));
    }
    // Meant for count queries: it returns the first field of the first row as a number. Session
    // and database live just for this call, so the tests keep no table open while the window works
    // on the same store.
    long long filas(const char* sql) {
        sa::tabledb::Session s(QStringLiteral("prueba"));
        sa::tabledb::Database db(s, q(tienda));
        sa::tabledb::Query consulta(db, QString::fromLatin1(sql));
        consulta.open();
        return consulta.field(0).asInteger();
    }
    // The store asks for the transmission password at every run.
    void sinRecordarContrasena() {
        // An update would change nothing in an empty table, so the row is inserted when there is
        // none.
        if (filas("select count(*) from CONFIGURACION") == 0)
            ejecuta(QStringLiteral("insert into CONFIGURACION (RECORDARCONTRASENA) values (0)"));
        else
            ejecuta(QStringLiteral("update CONFIGURACION set RECORDARCONTRASENA = 0"));
    }
    void ejecuta(const QString& sql) {
        sa::tabledb::Session s(QStringLiteral("prueba"));
        sa::tabledb::Database db(s, q(tienda));
        sa::tabledb::Query(db, sql).exec();
    }
    // A product of the store changed as StoreAdmin changes it: the row and its log entry.
    void cambiaProducto(const QString& clave, const QString& descripcion) {
        sa::tabledb::Session s(QStringLiteral("prueba"));
        sa::tabledb::Database db(s, q(tienda));
        sa::tabledb::Table productos(db, QStringLiteral("PRODUCTOS"));
        productos.open();
        // A product that exists is edited and an unknown one is appended, so the same call serves
        // for a first and for a repeated change of one key.
        if (productos.findKey({clave}))
            productos.edit();
        else
            productos.append();
        productos.setValue(QStringLiteral("CVE_PRODUCTO"), clave);
        productos.setValue(QStringLiteral("DESCRIP_CORT"), descripcion);
        productos.post();
        // The row alone would not be sent: the run takes what it sends from the change log, where
        // this call adds one row to BPRODUCTOS. The tests count that row before and after a run to
        // see whether the change was sent or kept.
        sa::changelog::TdtmBitacora log(db);
        log.AbreBitacoras();
        log.RegistraProducto(clave, '*', false);
    }
    // Reads the status text from the shared record, which is where StoreAdmin sees it, and not
    // from the window's own labels.
    std::string estado() const { return memoria->read().webSyncStatus; }
    // The file's name carries the day, month and year: on the fifth of March it begins with
    // "transmision-05-03-".
    QString logDelDia() const {
        return QString::fromStdString(sa::test::readFile(
            tienda / "log" /
            ("transmision" +
             QDate::currentDate().toString(QStringLiteral("-dd-MM-yyyy")).toStdString() + ".log")));
    }
    // Opens the simulated web store directly on its folder, without the transmission library, so
    // what a run left there is checked independently of the code that sent it.
    sa::webstore::WebStore tiendaWeb() const { return sa::webstore::WebStore(q(web)); }
};

TEST_F(Ventana, TheWindowTakesSlotTwoAndBindsTheLibraryOfTheInstallation) {
    crea();
    // The slot holds the process number. It is this test's own number, because the window runs
    // inside the test; destroying the window has to put the slot back to 0.
    EXPECT_EQ(handles->slot(Program::WebSync), static_cast<std::uint32_t>(::getpid()));
    EXPECT_TRUE(form->Libreria().Cargada());
    EXPECT_TRUE(form->btnSincronizar()->isEnabled());
    EXPECT_EQ(form->txtClaveT()->text(), QStringLiteral("1"));
    form.reset();
    EXPECT_EQ(handles->slot(Program::WebSync), 0u);
}

TEST_F(Ventana, ARunBringsTheWaitingWebOrdersInAsPendingAndTellsStoreAdmin) {
    crea();
    // The store starts without orders, so the three found after the run can have come only from
    // the web store.
    ASSERT_EQ(filas("select count(*) from PEDIDOS"), 0);
    form->Transmite();
    EXPECT_EQ(estado(), "7/7 - Transmisión completada.") << textos().join(u'|').toStdString();
    EXPECT_EQ(filas("select count(*) from PEDIDOS"), 3);
    EXPECT_EQ(filas("select count(*) from PEDIDOS where CVE_ESTATUS = 1"), 3);
    // StoreAdmin: transmit actions off then on, each step's status, and what changed.
    ASSERT_FALSE(mensajes.empty());
    EXPECT_EQ(mensajes.front().numero, WM_ESTADO_TRANSMISION);
    // The whole sequence is compared because other tests hook into it: step 0 is where they cancel
    // the receiving, step 4 where they break the packaging and step 5 where they cancel the
    // sending. A completed run ends with 7, a cancelled one with 10.
    EXPECT_EQ(estados(), (std::vector<std::uint64_t>{2, 2, 0, 4, 5, 7}));
    std::vector<std::int64_t> cambios;
    for (const Mensaje& m : mensajes)
        if (m.numero == WM_DATOS_CAMBIADOS)
            cambios.push_back(m.l);
    EXPECT_EQ(cambios, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(cuenta(WM_HABILITAR_TRANSMISION), 2);
    EXPECT_FALSE(form->Transmitiendo());
    EXPECT_TRUE(form->btnSincronizar()->isEnabled());
    // An order has to leave the web store's waiting list once it is in the store, or the next run
    // would be offered it again.
    EXPECT_EQ(tiendaWeb().espera(QStringLiteral("demo")).pedidos, 0);
    EXPECT_EQ(contenido(tienda / kArchivoBloqueo), "EnTransmision=0\r\nmq=\r\n");
}

TEST_F(Ventana, AProductChangeReachesTheWebStoreAndTheChangeLogIsEmptyAfterwards) {
    crea();
    // The demo store's own change log (its imported products) goes with this run too.
    const long long antes = filas("select count(*) from BPRODUCTOS");
    cambiaProducto(QStringLiteral("PWEB1"), QStringLiteral("Taza azul"));
    // The change adds one entry on top of those the demo store already had, so the comparison is
    // with the earlier count and not with 1.
    ASSERT_EQ(filas("select count(*) from BPRODUCTOS"), antes + 1);
    form->Transmite();
    EXPECT_EQ(estado(), "7/7 - Transmisión completada.");
    const std::optional<sa::webstore::Bloque> publicado = tiendaWeb().catalogo(
        QStringLiteral("demo"), QStringLiteral("PRODUCTOS"), QStringLiteral("PWEB1"));
    // A missing product gives an empty optional, and the next line reads through it, so the test
    // has to stop here in that case.
    ASSERT_TRUE(publicado);
    EXPECT_EQ(publicado->value(QStringLiteral("DESCRIP_CORT")), QStringLiteral("Taza azul"));
    // Zero, and not the earlier count: the run sends and clears the whole change log, the demo's
    // own entries included.
    EXPECT_EQ(filas("select count(*) from BPRODUCTOS"), 0);
}

// Presses "&Cancelar" of the progress window when StoreAdmin is told of step `paso`.
void cancelaEnPaso(Ventana& v, std::uint64_t paso) {
    // The press is queued and not made on the spot. It is then handled when the library's next
    // cancellation query processes the pending events, which is the path a real press takes. With
    // the progress window as the timer's context, the press is dropped if that window is gone by
    // then.
    v.alRecibir = [&v, paso](const Mensaje& m) {
        if (m.numero == WM_ESTADO_TRANSMISION && m.w == paso)
            QTimer::singleShot(0, &v.form->Progreso(),
                               [&v] { v.form->Progreso().cmdCancelarClick(); });
    };
}

TEST_F(Ventana, ARunCancelledWhileSendingLosesNothingAndTheNextSendsItOnce) {
    crea();
    const long long antes = filas("select count(*) from BPRODUCTOS");
    cambiaProducto(QStringLiteral("PWEB1"), QStringLiteral("Taza azul"));
    cancelaEnPaso(*this, 5);
    form->Transmite();
    EXPECT_EQ(estado(), "7/7 - Transmisión Cancelada.");
    // The text still says step 7 of 7, but the last number sent to StoreAdmin is 10, which sets a
    // cancelled run apart from a completed one.
    EXPECT_EQ(estados().back(), 10u);
    // The log entries are still there, because a run may clear them only once the web store has
    // the package. Cleared earlier, the change would be lost with the cancel.
    EXPECT_EQ(filas("select count(*) from BPRODUCTOS"), antes + 1);
    EXPECT_FALSE(tiendaWeb().catalogo(QStringLiteral("demo"), QStringLiteral("PRODUCTOS"),
                                      QStringLiteral("PWEB1")));
    // The count is kept so that the next run can be shown to add exactly one package: the change
    // cancelled here must go out neither twice nor in pieces.
    const int publicados = tiendaWeb().paquetesPublicados(QStringLiteral("demo"));
    // The orders received before the cancel are in, once.
    EXPECT_EQ(filas("select count(*) from PEDIDOS"), 3);

    // Without taking the hook away the second run would be cancelled at step 5 as well.
    alRecibir = nullptr;
    form->Transmite();
    EXPECT_EQ(estado(), "7/7 - Transmisión completada.");
    EXPECT_TRUE(tiendaWeb().catalogo(QStringLiteral("demo"), QStringLiteral("PRODUCTOS"),
                                     QStringLiteral("PWEB1")));
    EXPECT_EQ(tiendaWeb().paquetesPublicados(QStringLiteral("demo")), publicados + 1);
    EXPECT_EQ(filas("select count(*) from BPRODUCTOS"), 0);
    // Still three: the orders received before the cancel are not brought in a second time by the
    // run that follows.
    EXPECT_EQ(filas("select count(*) from PEDIDOS"), 3);
    EXPECT_EQ(contenido(tienda / kArchivoBloqueo), "EnTransmision=0\r\nmq=\r\n");
}

// Cancelled while receiving, the run leaves the store with no orders and the web store with all
// three still waiting. An order has to be in one of the two places at any moment; after the second
// run the numbers are the other way round.
TEST_F(Ventana, ARunCancelledWhileReceivingLosesNoOrderAndTheNextBringsEachOnce) {
    crea();
    cancelaEnPaso(*this, 0);
    form->Transmite();
    EXPECT_EQ(estado(), "7/7 - Transmisión Cancelada.");
    EXPECT_EQ(filas("select count(*) from PEDIDOS"), 0);
    EXPECT_EQ(tiendaWeb().espera(QStringLiteral("demo")).pedidos, 3);
    alRecibir = nullptr;
    form->Transmite();
    EXPECT_EQ(estado(), "7/7 - Transmisión completada.");
    EXPECT_EQ(filas("select count(*) from PEDIDOS"), 3);
    EXPECT_EQ(tiendaWeb().espera(QStringLiteral("demo")).pedidos, 0);
}

TEST_F(Ventana, AnotherStationTransmittingRefusesTheRunAndKeepsItsLock) {
    crea();
    // The other station is another process holding the lock of the store folder.
    sa::test::runInChildren(1,
                            [&](int) { BloqueaEstacion(q(tienda), QStringLiteral("estacion2")); });
    // The process that took the lock has ended, but its lock names another station, so this run is
    // refused and its ending leaves the lock as it was. For the same station name, an ended
    // session's lock is freed by the refused run.
    form->Transmite();
    EXPECT_EQ(estado(), "7/7 - Error en transmisión.");
    EXPECT_EQ(form->Progreso().lblTitulo()->text(),
              QStringLiteral(
                  "Bloqueo de transmisión :La estación [estacion2] se encuentra transmitiendo."));
    EXPECT_EQ(filas("select count(*) from PEDIDOS"), 0);
    // The comparison stops at "sesion=" because the value after it is the child process's own
    // session, which this process does not know.
    EXPECT_EQ(
        contenido(tienda / kArchivoBloqueo).rfind("EnTransmision=1\r\nmq=estacion2\r\nsesion=", 0),
        0u);
    EXPECT_TRUE(form->btnSincronizar()->isEnabled());
}

TEST_F(Ventana, ThePasswordNeverAppearsInTheLog) {
    // The password is asked for every run; the web store has another one, so the library
    // asks again through the progress window and the run fails.
    sinRecordarContrasena();
    tiendaWeb().cambiaContrasena(QStringLiteral("demo"), QStringLiteral("otra9876"));
    crea();
    // The first question is answered with the password the demo store had, any later one with
    // another wrong one. The web store holds a third, so whatever is typed the run cannot succeed,
    // and all three words have had a chance to reach the log.
    int preguntas = 0;
    auto responde = [&] {
        TfrmContrasena& d = form->DialogoContrasena();
        if (!d.isVisible())
            return false;
        ++preguntas;
        d.edtContrasena()->setText(preguntas == 1 ? QStringLiteral("demo1234")
                                                  : QStringLiteral("mala5555"));
        d.btnAceptarClick();
        return true;
    };
    // Transmite does not return while the password dialog is open, so the answers come from a
    // timer that fires inside the dialog's event loop. When the dialog is not showing, a tick does
    // nothing.
    QTimer reloj;
    QObject::connect(&reloj, &QTimer::timeout, [&] { responde(); });
    reloj.start(20);
    form->Transmite();
    reloj.stop();
    EXPECT_GE(preguntas, 1);
    EXPECT_EQ(estado(), "7/7 - Error en transmisión.");
    const QString log = logDelDia();
    // An empty log would pass the checks that follow without proving anything, so it has to hold
    // text first.
    EXPECT_FALSE(log.isEmpty());
    for (const char* secreto : {"demo1234", "otra9876", "mala5555"}) {
        EXPECT_FALSE(log.contains(QLatin1String(secreto))) << secreto;
        EXPECT_FALSE(form->Progreso().memoTrans()->toPlainText().contains(QLatin1String(secreto)));
    }
}

TEST_F(Ventana, CancellingThePasswordEndsTheRunCancelledAndTellsTheCancelWindow) {
    sinRecordarContrasena();
    crea();
    // The window StoreAdmin names in its request.
    std::vector<std::uint32_t> recibidos;
    // A window of the test's own, whose number travels in the second parameter of WM_TRANSMITIR.
    // The cancelled run has to answer to that number with exactly one message,
    // WM_TRANSMISION_CANCELADA.
    const sa::win::WindowHandle aviso = endpoint->registerWindow([&](const sa::win::Message& m) {
        recibidos.push_back(m.message);
        return std::int64_t{0};
    });
    // Queued before the request, because handling the request blocks in the password dialog and
    // the press can only arrive from within its event loop.
    QTimer::singleShot(50, [&] { form->DialogoContrasena().btnCancelarClick(); });
    form->Mensaje({WM_TRANSMITIR, 0, static_cast<std::int64_t>(aviso)});
    QCoreApplication::processEvents();
    EXPECT_EQ(recibidos, std::vector<std::uint32_t>{WM_TRANSMISION_CANCELADA});
    EXPECT_EQ(estado(), "7/7 - Transmisión Cancelada.");
    EXPECT_EQ(filas("select count(*) from PEDIDOS"), 0);
    // No notice of changed data may go out, since the run ended before anything was received.
    EXPECT_EQ(cuenta(WM_DATOS_CAMBIADOS), 0);
}

// The example store's row as StoreAdmin writes it: its folder "TiendaEjemplo", no web
// server yet.
void agregaTiendaEjemplo(const fs::path& tiendas) {
    // This writes just the registry row and does not create the folder it names. Tests in which
    // the window has to work in that folder create it themselves.
    sa::tabledb::Session s(QStringLiteral("prueba"));
    sa::tabledb::Database db(s, q(tiendas));
    // The demo installation may carry its own example store row: this one replaces it.
    sa::tabledb::Query(db, QStringLiteral("DELETE FROM TIENDAS WHERE CVE_TIENDA = 0")).exec();
    sa::tabledb::Table t(db, QStringLiteral("TIENDAS"));
    t.open();
    t.append();
    t.setValue(QStringLiteral("CVE_TIENDA"), 0);
    t.setValue(QStringLiteral("NOMBRE_TIENDA"), QStringLiteral("Tienda ejemplo"));
    t.setValue(QStringLiteral("DIR_LOCAL"), q(tiendas / "TiendaEjemplo") + u'/');
    t.setValue(QStringLiteral("SERVIDOR"), QStringLiteral("0"));
    t.post();
}

TEST_F(Ventana, TheExampleStoreIsRefusedBeforeAnythingIsDisabled) {
    agregaTiendaEjemplo(tiendas);
    crea(0);
    form->Transmite();
    EXPECT_EQ(textos(), QStringList{QStringLiteral("No puede transmitir la tienda ejemplo")});
    // An empty list shows that the refusal comes before the message that switches StoreAdmin's
    // transmit actions off. Sent first, it would need a second one to switch them on again.
    EXPECT_TRUE(mensajes.empty());
}

// The example store is never transmitted: it is shown with the service's example
// store address, as the store list shows it.
TEST_F(Ventana, TheExampleStoreIsReadInItsOwnFolderAndShowsTheExampleAddress) {
    agregaTiendaEjemplo(tiendas);
    fs::create_directories(tiendas / "TiendaEjemplo");
    crea(0);
    // The log path is taken from the registry row's folder, with the slash after "log" making sure
    // that it is this folder and not one whose name merely begins the same.
    EXPECT_TRUE(form->RutaLog().startsWith(q(tiendas / "TiendaEjemplo" / "log") + u'/'))
        << form->RutaLog().toStdString();
    EXPECT_EQ(form->txtClaveT()->text(), QStringLiteral("0"));
    EXPECT_EQ(form->lblUrl()->text(), QStringLiteral("http://localhost/tiendaejemplo"));
    EXPECT_TRUE(form->lblMensaje()->text().isEmpty());
    EXPECT_TRUE(textos().isEmpty()) << textos().join(u'|').toStdString();
}

// The web store's figures shown are the open store's as they stand after a run: not
// those read before it received the waiting orders, and none once the store is closed
// or another is open.
TEST_F(Ventana, TheFiguresShownAreTheOpenStoresAfterTheRun) {
    crea();
    form->Transmite();
    ASSERT_EQ(estado(), "7/7 - Transmisión completada.");
    // Three orders were waiting before the run and the run published one package. The label must
    // therefore have been read again afterwards; figures kept from before would still show the
    // three.
    EXPECT_EQ(form->lblMensaje()->text(),
              QStringLiteral("Paquetes publicados: 1. Pedidos en espera: 0."));
    form->Mensaje({WM_TIENDA_CERRADA, 0, 0});
    EXPECT_TRUE(form->lblMensaje()->text().isEmpty());
    // Back with the store, then another store opened.
    form->Mensaje({WM_TIENDA_ABIERTA, 0, 0});
    form->Transmite();
    // The label has to hold figures again before the other store is opened, or finding it empty
    // further down would prove nothing.
    ASSERT_FALSE(form->lblMensaje()->text().isEmpty());
    agregaTiendaEjemplo(tiendas);
    fs::create_directories(tiendas / "TiendaEjemplo");
    // The record changes first and the message follows, because the window reads the open store
    // from the record when the message arrives.
    storeAdminAbre(0);
    form->Mensaje({WM_TIENDA_ABIERTA, 0, 0});
    EXPECT_EQ(form->txtClaveT()->text(), QStringLiteral("0"));
    EXPECT_TRUE(form->lblMensaje()->text().isEmpty()) << form->lblMensaje()->text().toStdString();
}

TEST_F(Ventana, TheDemoStoresAddressIsItsFolderOfTheSimulatedWebStore) {
    crea();
    // In the demo the web store is a folder on disk, so the address shown is a file address made
    // from that folder and the affiliate's name.
    EXPECT_EQ(form->lblUrl()->text(), QUrl::fromLocalFile(q(web / "demo")).toString());
}

// A stores registry that cannot be read: "Enviar plantillas" marks nothing and sends
// nothing, and says so in a box and in the day's log.
TEST_F(Ventana, SendingTemplatesWithAnUnreadableStoresRegistrySendsNothingAndSaysSo) {
    crea();
    const fs::path registro = tiendas / "tablas.sqlite";
    const fs::path apartado = inst / "tablas.sqlite.apartado";
    // The registry file is set aside and not deleted, so it can be put back as soon as the call
    // returns. It goes outside the stores folder, where the window does not look.
    fs::rename(registro, apartado);
    form->EnviarPlantillas();
    fs::rename(apartado, registro);
    EXPECT_EQ(textos(), QStringList{QStringLiteral(
                            "No se pudo marcar el envío de plantillas en el registro de tiendas; "
                            "las plantillas no se enviaron.")});
    // No message to StoreAdmin means that no run was started after the mark could not be written.
    EXPECT_TRUE(mensajes.empty());
    EXPECT_TRUE(logDelDia().contains(QStringLiteral("Error al ejecutar consulta. ")));
}

// The open store's figures that cannot be read are not left as the store's before: the
// window shows none of them and says why, and a box tells the user.
TEST_F(Ventana, FiguresThatCannotBeReadLeaveNoneOfTheStoreBeforeAndTheUserIsTold) {
    crea();
    // The fields have to show store 1 first; only then does finding them empty afterwards mean
    // that the old figures were taken away.
    ASSERT_EQ(form->txtClaveT()->text(), QStringLiteral("1"));
    ASSERT_FALSE(form->lblUrl()->text().isEmpty());
    const fs::path registro = tiendas / "tablas.sqlite";
    const fs::path apartado = inst / "tablas.sqlite.apartado";
    fs::rename(registro, apartado);
    // StoreAdmin announces another store while the registry is away, so the window knows which
    // store is open but cannot read its data. Keeping the earlier fields would show store 1's
    // address under a different open store.
    storeAdminAbre(0);
    form->Mensaje({WM_TIENDA_ABIERTA, 0, 0});
    fs::rename(apartado, registro);
    const QString texto =
        QStringLiteral("No se pudieron leer los datos de la tienda en el registro de tiendas.");
    EXPECT_TRUE(form->txtClaveT()->text().isEmpty());
    EXPECT_TRUE(form->txtNombreT()->text().isEmpty());
    EXPECT_TRUE(form->lblUrl()->text().isEmpty());
    EXPECT_EQ(form->lblMensaje()->text(), texto);
    EXPECT_EQ(textos(), QStringList{texto});
}

// A store the new-store wizard makes in the demo installation has no transmission
// server of its own yet (SERVCOMM empty; SERVIDOR and PUERTO from the settings beside
// the programs): its first transmission takes the server from those settings, the
// demo's web store, and connects its new affiliate there. The settings file is the one
// beside the programs, whatever the case of its name.
TEST_F(Ventana, AStoreTheWizardMakesInTheDemoConnectsToTheDemosWebStore) {
    // The server setting of the demo installation is the web store's folder, and that same path
    // has to end up in the store's row after the first run.
    const StoreAdminIni ini(q(bin));
    EXPECT_EQ(ini.Servidor(), q(web));
    {
        // The block closes the session and the table before the window is created, so the window
        // opens a registry that nobody else is editing.
        sa::tabledb::Session s(QStringLiteral("prueba"));
        sa::tabledb::Database registro(s, q(tiendas));
        sa::tabledb::Table t(registro, QStringLiteral("TIENDAS"));
        t.open();
        ASSERT_TRUE(t.findKey({1}));
        t.edit();
        // As the wizard's creation writes a new store's row.
        t.setValue(QStringLiteral("SERVCOMM"), QVariant());
        t.setValue(QStringLiteral("SERVIDOR"), ini.Servidor(QStringLiteral("0")));
        t.setValue(QStringLiteral("PUERTO"), ini.Puerto(QStringLiteral("0")).trimmed().toInt());
        t.setValue(QStringLiteral("DIR_VIRTUAL"), QVariant());
        t.setValue(QStringLiteral("CVE_ASOCIADO"), QStringLiteral("nueva"));
        t.post();
    }
    crea();
    form->Transmite();
    EXPECT_EQ(estado(), "7/7 - Transmisión completada.") << textos().join(u'|').toStdString();
    // The affiliate "nueva" is known to the web store after the run, with the demo's password, so
    // the first transmission has created it there.
    EXPECT_TRUE(tiendaWeb().contrasenaCorrecta(QStringLiteral("nueva"),
                                               QLatin1String(sa::install::kDemoContrasena)));
    sa::tabledb::Session s(QStringLiteral("prueba"));
    sa::tabledb::Database registro(s, q(tiendas));
    sa::tabledb::Table t(registro, QStringLiteral("TIENDAS"));
    t.open();
    ASSERT_TRUE(t.findKey({1}));
    // The run writes the server it used into SERVCOMM, which was null before it, so later runs
    // find it in the row.
    EXPECT_EQ(t.value(QStringLiteral("SERVCOMM")).toString(), q(web));
    // QDir's name filter ignores case unless told otherwise, so this lists any spelling of the
    // settings file. One entry, under its original name, shows that no second file was written
    // beside it in lower case.
    EXPECT_EQ(QDir(q(bin)).entryList({QStringLiteral("storeadmin.ini")}, QDir::Files),
              QStringList{QStringLiteral("STOREADMIN.Ini")});
}

TEST_F(Ventana, AFailedChangeLogRebuildKeepsTheRequestAndTransmitsNothing) {
    crea();
    // TransmiteTodo is the request to send everything again. The window honours it by rebuilding
    // the change logs before the run, which cannot work once one of their tables has been dropped.
    sa::storeadmin::TiendaIni(q(tienda)).SetTransmiteTodo(true);
    // A change log table missing: the rebuild cannot be done.
    ejecuta(QStringLiteral("drop table BCLIENTES"));
    form->Transmite();
    EXPECT_EQ(textos(), QStringList{QStringLiteral(
                            "Error al reconstruir las bitacoras.Intente transmitir nuevamente.")});
    EXPECT_TRUE(mensajes.empty());
    // The request stays in Tienda.ini, so the next attempt rebuilds again. Cleared on failure, the
    // store's rows would go unsent without anybody noticing.
    EXPECT_TRUE(sa::storeadmin::TiendaIni(q(tienda)).TransmiteTodo());
}

TEST_F(Ventana, ASuccessfulRebuildClearsTheRequestBeforeTheRun) {
    crea();
    sa::storeadmin::TiendaIni(q(tienda)).SetTransmiteTodo(true);
    form->Transmite();
    // After a rebuild that worked the request is gone; left in place, it would make each following
    // run send the whole store again.
    EXPECT_FALSE(sa::storeadmin::TiendaIni(q(tienda)).TransmiteTodo());
    EXPECT_EQ(estado(), "7/7 - Transmisión completada.");
}

TEST_F(Ventana, TheBringToFrontMessageRaisesAShownWindowAndLeavesAHiddenOneHidden) {
    crea();
    form->Mensaje({WM_BRING_TO_FRONT, 0, 0});
    // The message alone must not open the window: it stays hidden until VerInformacion shows it,
    // and after that the same message leaves it visible.
    EXPECT_FALSE(form->isVisible());
    form->VerInformacion();
    form->Mensaje({WM_BRING_TO_FRONT, 0, 0});
    EXPECT_TRUE(form->isVisible());
}

// One button does two jobs. While a run can still be cancelled a press sets the cancel flag and
// turns the caption into "&Cerrar"; a press after that closes the window.
TEST_F(Ventana, TheProgressWindowsCancelButtonTurnsIntoCloseAndAnswersTheQuery) {
    crea();
    TfrmProgreso& p = form->Progreso();
    p.InicioTransmision();
    EXPECT_EQ(p.cmdCancelar()->text(), QStringLiteral("&Cancelar"));
    EXPECT_FALSE(p.ConsultaCancelacion());
    p.cmdCancelarClick();
    EXPECT_EQ(p.cmdCancelar()->text(), QStringLiteral("&Cerrar"));
    // The library asks through the window's message, which has to give the same answer as
    // ConsultaCancelacion: 1 once the user has cancelled, where the direct question before the
    // press gave false.
    EXPECT_EQ(p.Mensaje({WM_CONSULTAR_CANCELACION, 0, 0}), 1);
    p.show();
    p.cmdCancelarClick();
    EXPECT_FALSE(p.isVisible());
}

// The window is wide enough for the title bar's text (its caption), each button shows
// its longest caption whole, and the log shows its lines from their start.
TEST_F(Ventana, TheProgressWindowShowsItsTitleButtonsAndLogWhole) {
    crea();
    TfrmProgreso& p = form->Progreso();
    // The title is measured in bold, the wider form, so the window is also wide enough where the
    // title bar draws its text bold.
    QFont negrita = p.font();
    negrita.setBold(true);
    EXPECT_GE(p.width(), QFontMetrics(negrita).horizontalAdvance(p.windowTitle()));
    // Two presses show both captions of the details button, so each is measured against the
    // button's width and the window ends as it began.
    for (int vez = 0; vez < 2; ++vez) {
        p.Button1Click();
        for (QPushButton* b : {p.Button1(), p.cmdCancelar()})
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    }
    // InicioTransmision sets the caption "&Cancelar", so the button is measured again with it. The
    // lines after this check that the buttons' width is not gained by covering the check box or by
    // leaving the window.
    p.InicioTransmision();
    EXPECT_GE(p.cmdCancelar()->width(), p.cmdCancelar()->sizeHint().width());
    EXPECT_LE(p.chkCerrar()->geometry().right(), p.Button1()->geometry().left());
    EXPECT_GE(p.chkCerrar()->width(), p.chkCerrar()->sizeHint().width());
    EXPECT_LE(p.cmdCancelar()->geometry().right(), p.width());
    p.FinTransmision();
    p.show();
    p.Button1Click();
    QStringList renglones;
    // Forty long lines overflow the log in both directions, so both its scroll positions are put
    // to the test.
    for (int i = 0; i < 40; ++i)
        renglones << QStringLiteral(
                         "%1 - Enviando la tabla de productos de la tienda virtual "
                         "número uno con todos sus cambios pendientes")
                         .arg(i);
    p.CargaMemo(renglones.join(QStringLiteral("\r\n")));
    QCoreApplication::processEvents();
    // Bringing the newest line into view must not scroll the log sideways, or the beginning of
    // each line would be cut off.
    EXPECT_EQ(p.memoTrans()->horizontalScrollBar()->value(), 0);
    // The newest line is in view.
    EXPECT_TRUE(p.memoTrans()->viewport()->rect().contains(p.memoTrans()->cursorRect()));
    // The caret stands at the start of the last line and not at its end: an end-of-line caret
    // would pull the view to the right. Block numbers count from 0, so the last one is one less
    // than the number of blocks.
    EXPECT_TRUE(p.memoTrans()->textCursor().atBlockStart());
    EXPECT_EQ(p.memoTrans()->textCursor().blockNumber(),
              p.memoTrans()->document()->blockCount() - 1);
    // A line twice as long is added through the other way into the log, since appending has to
    // keep the same position as loading the whole text.
    p.AgregaAlMemo(renglones.first() + renglones.first());
    QCoreApplication::processEvents();
    EXPECT_EQ(p.memoTrans()->horizontalScrollBar()->value(), 0);
    p.hide();
}

TEST_F(Ventana, TwoClicksOnDetailsBringBackTheFirstHeight) {
    crea();
    TfrmProgreso& p = form->Progreso();
    const int alto = p.height();
    p.Button1Click();
    EXPECT_EQ(p.Button1()->text(), QStringLiteral("<< Ocultar &Detalles"));
    // With the details open the height is 152 + 25 + 215, which is 392. The second press has to
    // bring back the height measured before the first, so the two heights may not build up from
    // press to press.
    EXPECT_EQ(p.height(), 152 + 25 + 215);
    p.Button1Click();
    EXPECT_EQ(p.height(), alto);
    EXPECT_EQ(p.Button1()->text(), QStringLiteral("Ver &Detalles >>"));
}

// ---------------------------------------------------------------------------
// The Tienda.ini that asks for the change-log rebuild.

TEST_F(Ventana, ATiendaIniThatCannotBeReadStopsTheRunInsteadOfSkippingTheRebuild) {
    // Something named Tienda.ini that cannot be read as a file: a folder in its place
    // (file permissions do not stop the superuser the tests may run as).
    crea();
    // The file goes first because a folder cannot be created where a file of that name exists.
    fs::remove(tienda / "Tienda.ini");
    fs::create_directories(tienda / "Tienda.ini");
    form->Transmite();
    EXPECT_EQ(textos(), QStringList{QStringLiteral(
                            "Error al reconstruir las bitacoras.Intente transmitir nuevamente.")});
    // The run stops before StoreAdmin is told anything. Taking an unreadable file for one without
    // a request would skip a rebuild that may have been asked for.
    EXPECT_TRUE(mensajes.empty());
    EXPECT_EQ(filas("select count(*) from PEDIDOS"), 0);
    EXPECT_TRUE(logDelDia().contains(QStringLiteral("Error al reconstruir las bitacoras. ")));
    EXPECT_FALSE(form->Transmitiendo());
}

TEST_F(Ventana, AMissingTiendaIniMeansNoRebuildWasAsked) {
    crea();
    // The file may exist under any of these spellings, so each is removed; fs::remove simply
    // returns false for one that is not there. A missing file, unlike an unreadable one, lets the
    // run go on.
    for (const char* nombre : {"Tienda.ini", "TIENDA.INI", "Tienda.Ini", "tienda.ini"})
        fs::remove(tienda / nombre);
    form->Transmite();
    EXPECT_TRUE(textos().isEmpty()) << textos().join(u'|').toStdString();
    EXPECT_EQ(estado(), "7/7 - Transmisión completada.");
}

// StoreAdmin asks for everything to be sent again in the store's own Tienda.ini; a
// store the registry keeps outside the program folder is asked in its own folder, and
// rebuilt there.
TEST_F(Ventana, ARequestToSendEverythingIsHonouredForAStoreKeptOutsideTheProgramFolder) {
    const fs::path otra = inst / "otras" / "MiTienda";
    // Just the parent folder is created; the rename then puts the store's folder in place under
    // its new name.
    fs::create_directories(otra.parent_path());
    fs::rename(tienda, otra);
    {
        sa::tabledb::Session s(QStringLiteral("prueba"));
        sa::tabledb::Database db(s, q(tiendas));
        sa::tabledb::Query u(db, QStringLiteral("UPDATE TIENDAS SET DIR_LOCAL = :d WHERE "
                                                "CVE_TIENDA = 1"));
        u.bind(QStringLiteral("d"), q(otra) + u'/');
        u.exec();
    }
    // The helpers filas, ejecuta and logDelDia build their paths from this member, so from here on
    // they look at the store in its new place.
    tienda = otra;
    sa::storeadmin::TiendaIni(q(tienda)).SetTransmiteTodo(true);
    crea();
    form->Transmite();
    EXPECT_TRUE(textos().isEmpty()) << textos().join(u'|').toStdString();
    EXPECT_EQ(estado(), "7/7 - Transmisión completada.");
    // The request was read and cleared in the store's own folder. Looked for below the program
    // folder it would not have been found, and the run would have completed without the rebuild.
    EXPECT_FALSE(sa::storeadmin::TiendaIni(q(tienda)).TransmiteTodo());
    // The rebuild logged the store's rows, and the run sent them.
    EXPECT_GT(tiendaWeb().renglonesCatalogo(QStringLiteral("demo")), 0);
    EXPECT_EQ(filas("select count(*) from BPRODUCTOS"), 0);
}

// The stores registry cannot be read while the package is built: the run ends as failed
// and the change stays to be sent, instead of "completed" with nothing packaged.
TEST_F(Ventana, ARegistryReadFailingWhilePackagingEndsTheRunAsFailed) {
    crea();
    const long long antes = filas("select count(*) from BPRODUCTOS");
    cambiaProducto(QStringLiteral("PWEB1"), QStringLiteral("Taza azul"));
    const fs::path registro = tiendas / "tablas.sqlite";
    const fs::path apartado = inst / "tablas.sqlite.apartado";
    // The registry disappears when step 4 is announced and comes back with the next status
    // message, so the failure falls on the work done between the two and the rest of the run finds
    // the file again.
    alRecibir = [&](const Mensaje& m) {
        if (m.numero != WM_ESTADO_TRANSMISION)
            return;
        if (m.w == 4)
            fs::rename(registro, apartado);
        else if (fs::exists(apartado))
            fs::rename(apartado, registro);
    };
    form->Transmite();
    alRecibir = nullptr;
    // If no status message followed step 4, the hook did not put the file back. It is done here,
    // because the second run needs it.
    if (fs::exists(apartado))
        fs::rename(apartado, registro);
    EXPECT_EQ(estado(), "7/7 - Error en transmisión.");
    EXPECT_FALSE(tiendaWeb().catalogo(QStringLiteral("demo"), QStringLiteral("PRODUCTOS"),
                                      QStringLiteral("PWEB1")));
    // The change is still logged after the failed run, and the second run, with the registry back,
    // publishes it.
    EXPECT_EQ(filas("select count(*) from BPRODUCTOS"), antes + 1);
    form->Transmite();
    EXPECT_EQ(estado(), "7/7 - Transmisión completada.");
    EXPECT_TRUE(tiendaWeb().catalogo(QStringLiteral("demo"), QStringLiteral("PRODUCTOS"),
                                     QStringLiteral("PWEB1")));
}

// A web order under a number the store holds for another order stays on the web store:
// the run still brings the other orders and sends the store's changes, and ends as
// failed saying why.
TEST_F(Ventana, AWebOrderLeftWaitingEndsTheRunAsFailedAfterSendingAndSaysWhy) {
    sa::webstore::PedidoWeb p;
    p.encabezado.set(QStringLiteral("FECHA_ELAB"), QStringLiteral("2026-12-01"));
    p.encabezado.set(QStringLiteral("TOTAL"), QStringLiteral("10.00"));
    // The web store chooses the order's number. The same number is then used for a different order
    // in the local store, which makes the clash.
    const QString numero = tiendaWeb().colocaPedido(QStringLiteral("demo"), p);
    crea();
    {
        sa::tabledb::Session s(QStringLiteral("prueba"));
        sa::tabledb::Database db(s, q(tienda));
        sa::tabledb::Table t(db, QStringLiteral("PEDIDOS"));
        t.open();
        t.append();
        t.setValue(QStringLiteral("CVE_PEDIDO"), numero);
        t.setValue(QStringLiteral("FECHA_ELAB"), QDate(2018, 5, 6));
        t.post();
    }
    cambiaProducto(QStringLiteral("PWEB1"), QStringLiteral("Taza azul"));
    form->Transmite();
    EXPECT_EQ(estado(), "7/7 - Error en transmisión.");
    // The number appears twice in the text, and a single arg() call fills both places.
    EXPECT_EQ(form->Progreso().lblTitulo()->text(),
              QStringLiteral("El pedido %1 de la tienda virtual no se recibió: la tienda ya tiene "
                             "otro pedido con ese número. Sigue esperando en la tienda virtual y "
                             "se recibirá cuando el pedido %1 de la tienda se elimine en el "
                             "Administrador de pedidos.")
                  .arg(numero));
    EXPECT_EQ(filas("select count(*) from PEDIDOS"), 4);  // the demo's three and the store's
    // Of the four orders waiting, the three of the demo were received and just the clashing one
    // stays. The product change was published and its log cleared too, so the failed ending
    // reports the order left behind and not a run cut short.
    EXPECT_EQ(tiendaWeb().espera(QStringLiteral("demo")).pedidos, 1);
    EXPECT_TRUE(tiendaWeb().catalogo(QStringLiteral("demo"), QStringLiteral("PRODUCTOS"),
                                     QStringLiteral("PWEB1")));
    EXPECT_EQ(filas("select count(*) from BPRODUCTOS"), 0);
}

// ---------------------------------------------------------------------------
// The web-order monitor.

AjustesWebSync monitoreo(bool transmitir = false, const QString& unidades = QStringLiteral("1"),
                         TipoUnidad tipo = TipoUnidad::Pedidos) {
    // Watching is on in all the settings made here. With no arguments the monitor just shows what
    // is waiting; automatic transmission needs the first argument, and the threshold is then one
    // order unless another is given.
    AjustesWebSync a;
    a.monitorea = true;
    a.transmitir = transmitir;
    a.unidades = unidades;
    a.tipo = tipo;
    return a;
}

QString registro(const char* nombre) {
    // Reads the stored value itself and not through the settings class, turning numbers into text
    // so that both kinds compare alike. A value that does not exist gives "<missing>", which
    // cannot be taken for an empty one.
    const auto v = sa::win::registryValue(sa::win::RootKey::CurrentUser, kLlaveWebSync, nombre);
    if (!v)
        return QStringLiteral("<missing>");
    return v->type == sa::win::RegistryType::String ? QString::fromStdString(v->text)
                                                    : QString::number(v->number);
}

TEST_F(Ventana, TheMonitorPollsOnItsTimerAtTheStoredInterval) {
    AjustesWebSync a = monitoreo();
    a.segundos = QStringLiteral("90");
    // Stored before crea(), because the window reads its settings when it starts.
    ConfiguracionWebSync::GrabaAjustes(a);
    crea();
    EXPECT_TRUE(form->Monitoreando());
    ASSERT_TRUE(form->Timer1()->isActive());
    // The setting is in seconds and the timer in milliseconds, so 90 becomes 90000. The tick
    // itself is called directly in the next line, so the test does not wait for it.
    EXPECT_EQ(form->Timer1()->interval(), 90000);
    form->Timer1Timer();
    EXPECT_TRUE(form->txtMonitoreo()->text().startsWith(QStringLiteral(" 3 pedidos (")))
        << form->txtMonitoreo()->text().toStdString();
    EXPECT_TRUE(form->Monitoreando());
    // The tray's tip is a fixed beginning followed by the field's text, cut to 63 characters in
    // all.
    EXPECT_EQ(form->Tray().Tip(),
              (QStringLiteral("Transmisión a la tienda virtual - ") + form->txtMonitoreo()->text())
                  .left(63));
    form->Mensaje({WM_TIENDA_CERRADA, 0, 0});
    // With no store open there is nothing to ask the web store about, so the timer has to stop.
    EXPECT_FALSE(form->Timer1()->isActive());
}

TEST_F(Ventana, AWaitingWebOrderSeenByThePollStartsATransmission) {
    // The threshold is one order and three are waiting, so a single tick is enough to start the
    // run.
    ConfiguracionWebSync::GrabaAjustes(monitoreo(true, QStringLiteral("1")));
    crea();
    ASSERT_EQ(tiendaWeb().espera(QStringLiteral("demo")).pedidos, 3);
    form->Timer1Timer();
    EXPECT_EQ(estado(), "7/7 - Transmisión completada.") << textos().join(u'|').toStdString();
    EXPECT_EQ(filas("select count(*) from PEDIDOS"), 3);
    EXPECT_EQ(tiendaWeb().espera(QStringLiteral("demo")).pedidos, 0);
    EXPECT_TRUE(textos().isEmpty()) << textos().join(u'|').toStdString();
    // The monitor goes on watching after the run it started.
    EXPECT_TRUE(form->Monitoreando());
    EXPECT_TRUE(form->Timer1()->isActive());
    form->Timer1Timer();
    // The second tick finds nothing waiting and says so, and it does not start another run.
    EXPECT_EQ(form->txtMonitoreo()->text(), QStringLiteral("sin pedidos en web"));
}

TEST_F(Ventana, TheThresholdDecidesWhetherThePollTransmits) {
    crea();
    // The amount waiting is read from the web store and not written into the test, so the two
    // money cases lie exactly at the limit and one cent above it.
    const sa::tabledb::Currency total = tiendaWeb().espera(QStringLiteral("demo")).cantidad;
    const auto dinero = [](sa::tabledb::Currency c) {
        return QString::number(c.toDouble(), 'f', 2);
    };
    const sa::tabledb::Currency centavo = *sa::tabledb::Currency::parse(QStringLiteral("0.01"));
    // With three orders waiting, a threshold of 4 orders does not transmit, nor does the total
    // plus 0.01. The total itself does: reaching the threshold is enough, it need not be passed.
    struct Caso {
        const char* nombre;
        AjustesWebSync ajustes;
        bool transmite;
    };
    // Those that do not transmit first: a transmission brings the orders in.
    const Caso casos[] = {
        {"not ticked", monitoreo(false, QStringLiteral("1")), false},
        {"one order more than wait", monitoreo(true, QStringLiteral("4")), false},
        {"a cent more than waits", monitoreo(true, dinero(total + centavo), TipoUnidad::Moneda),
         false},
        {"exactly the amount waiting", monitoreo(true, dinero(total), TipoUnidad::Moneda), true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Messages to StoreAdmin are the sign of a run: a poll on its own sends none, so the list
        // grows only when the poll transmitted.
        const auto antes = mensajes.size();
        form->AplicaAjustes(c.ajustes);  // polls at once
        EXPECT_EQ(mensajes.size() > antes, c.transmite);
        EXPECT_EQ(filas("select count(*) from PEDIDOS"), c.transmite ? 3 : 0);
    }
    EXPECT_TRUE(textos().isEmpty()) << textos().join(u'|').toStdString();
}

void quitaTablaWeb(const fs::path& web, const char* tabla) {
    // Takes a table away from the web store's own database, so that the failure arises inside the
    // library while it answers a call.
    sa::tabledb::Session s(QStringLiteral("web"));
    sa::tabledb::Database db(s, q(web));
    sa::tabledb::Query(db, QStringLiteral("drop table ") + QLatin1String(tabla)).exec();
}

TEST_F(Ventana, APollThatFailsShowsItInTheFieldAndTheLogOnceAndNoBox) {
    ConfiguracionWebSync::GrabaAjustes(monitoreo(true));
    crea();
    struct Caso {
        const char* nombre;
        std::function<void(Ventana&)> rompe;
        QString texto;  // empty: the library's own text, whatever it is
    };
    // The order of the cases matters. The first releases the library, so the second has to bind it
    // again before it breaks the web store, or it would meet the first failure once more.
    const Caso casos[] = {
        {"library not bound", [](Ventana& v) { v.form->Libreria().Libera(); },
         QStringLiteral("No se encontró la librería WebSync.dll")},
        {"failure inside the library",
         [](Ventana& v) {
             v.form->CargaLibreriaTransmision();
             quitaTablaWeb(v.web, "PAQUETES");
         },
         QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        c.rompe(*this);
        // Three ticks meet the same failure. The field has to show it each time, but the log gets
        // a single line, since a monitor that logged each tick would fill the file while the fault
        // lasts.
        for (int tic = 0; tic < 3; ++tic)
            form->Timer1Timer();
        const QString campo = form->txtMonitoreo()->text();
        if (!c.texto.isEmpty()) {
            EXPECT_EQ(campo, c.texto);
        }
        EXPECT_FALSE(campo.isEmpty());
        // A fault in the library or in its data must not be shown as a server that cannot be
        // reached, which would send the user looking in the wrong place.
        EXPECT_NE(campo, QStringLiteral("No hay comunicación con el servidor"));
        EXPECT_EQ(form->txtMonitoreo()->toolTip(), campo);
        EXPECT_EQ(cajas.count(), 0u) << textos().join(u'|').toStdString();
        // The line is counted together with its line end, so a longer message that merely begins
        // with the same text is not counted.
        EXPECT_EQ(logDelDia().count(QStringLiteral("Monitoreo de pedidos: ") + campo +
                                    QStringLiteral("\r\n")),
                  1);
        // The monitor keeps watching: the next tick tries again.
        EXPECT_TRUE(form->Monitoreando());
        EXPECT_EQ(filas("select count(*) from PEDIDOS"), 0);
    }
}

TEST_F(Ventana, AStoreNotYetConnectedIsNeverPolled) {
    ConfiguracionWebSync::GrabaAjustes(monitoreo(true));
    {
        sa::tabledb::Session s(QStringLiteral("prueba"));
        sa::tabledb::Database db(s, q(tiendas));
        // Changed before the window starts, so the store is read as not yet connected. Watching
        // and automatic transmission are both on, and even so the tick leaves the field at
        // "desactivado" and starts no run.
        sa::tabledb::Query(db, QStringLiteral("update TIENDAS set PUERTO = '11004'")).exec();
    }
    crea();
    form->Timer1Timer();
    EXPECT_EQ(form->txtMonitoreo()->text(), QStringLiteral("desactivado"));
    EXPECT_EQ(filas("select count(*) from PEDIDOS"), 0);
}

// A password changed on the web reaches WebSync through the monitor: the store's row
// keeps it (scrambled), so the next runs use it, and so does a WebSync started again.
TEST_F(Ventana, APasswordChangedOnTheWebIsUsedByTheNextRunsAndAfterARestart) {
    const QString nueva = QStringLiteral("nueva5678");
    ConfiguracionWebSync::GrabaAjustes(monitoreo());
    crea();
    // Marks the new password on the web store's side, where the next tick finds it and tells the
    // user in a box.
    tiendaWeb().ponMarca(QStringLiteral("demo"), QStringLiteral("contrasena_nueva"), nueva);
    form->Timer1Timer();
    ASSERT_EQ(cajas.count(), 1u) << textos().join(u'|').toStdString();
    EXPECT_TRUE(
        cajas.last().text.contains(QStringLiteral("Se cambio la contraseña desde Tradevo")));
    // Any question for the password means the run had a wrong one: it is cancelled.
    int preguntas = 0;
    QTimer reloj;
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        // The window is destroyed and made again in the third round while this timer is running,
        // so form is checked before it is used.
        if (form && form->DialogoContrasena().isVisible()) {
            ++preguntas;
            form->DialogoContrasena().btnCancelarClick();
        }
    });
    reloj.start(20);
    // The first two runs use the window that learned the password. The third uses a new one, which
    // can know it only from the store's row.
    for (int corrida = 1; corrida <= 3; ++corrida) {
        SCOPED_TRACE(corrida);
        if (corrida == 3) {
            form.reset();
            crea();
        }
        form->Transmite();
        EXPECT_EQ(estado(), "7/7 - Transmisión completada.")
            << form->Progreso().lblTitulo()->text().toStdString();
    }
    reloj.stop();
    EXPECT_EQ(preguntas, 0);
    EXPECT_EQ(filas("select count(*) from PEDIDOS"), 3);
    sa::tabledb::Session s(QStringLiteral("prueba"));
    sa::tabledb::Database db(s, q(tiendas));
    sa::tabledb::Table t(db, QStringLiteral("TIENDAS"));
    t.open();
    ASSERT_TRUE(t.findKey({1}));
    // The stored text must differ from the password and yet decode to it: the first check shows
    // that it is not kept in plain form, the second that it can be used again.
    EXPECT_NE(t.value(QStringLiteral("CONTRASENA")).toString(), nueva);
    EXPECT_EQ(CodificaContrasena(t.value(QStringLiteral("CONTRASENA")).toString(),
                                 ModoContrasena::Decodifica),
              nueva);
    EXPECT_FALSE(logDelDia().contains(nueva));
}

// ---------------------------------------------------------------------------
// The settings dialog, alone.

struct Configurar : ::testing::Test {
    sa::ui::ScriptedMessages cajas;
    std::vector<AjustesWebSync> aplicados;
    bool monitoreando = false;
    // The store's setting as text, the way the main window hands it to the dialog. No value at all
    // stands for a setting that could not be read, which is different from an empty text.
    std::optional<QString> recordar = QStringLiteral("True");
    // Empty until the dialog writes the setting. EXPECT_FALSE on it therefore asks whether
    // anything was written, and a stored false would fail that check too.
    std::optional<bool> recordarGrabado;
    std::unique_ptr<TfrmConfigurar> dialogo;

    // The dialog reaches the main window through these four functions alone, so here they are
    // replaced by ones that answer from the fixture's members and record what they are given.
    void SetUp() override {
        TfrmConfigurar::Dueno d;
        d.monitoreando = [this] { return monitoreando; };
        d.aplica = [this](const AjustesWebSync& a) { aplicados.push_back(a); };
        d.recordarContrasena = [this] { return recordar; };
        d.grabaRecordarContrasena = [this](bool r) { recordarGrabado = r; };
        dialogo = std::make_unique<TfrmConfigurar>(std::move(d));
    }
    QStringList textos() const {
        QStringList t;
        for (const auto& c : cajas.boxes())
            t << c.text;
        return t;
    }
};

TEST_F(Configurar, TheFirstShowingWithoutAKeyCreatesItWithTheControlsStates) {
    // The test needs a registry without the key, since a key already there would be loaded and not
    // created.
    ASSERT_FALSE(ConfiguracionWebSync::ExisteLlave());
    dialogo->show();
    EXPECT_TRUE(dialogo->isVisible());
    EXPECT_TRUE(ConfiguracionWebSync::ExisteLlave());
    EXPECT_EQ(registro("segundos"), QStringLiteral("30"));
    EXPECT_EQ(registro("unidades"), QStringLiteral("1"));
    EXPECT_EQ(registro("monitorea_pedidos"), QStringLiteral("0"));
    EXPECT_EQ(registro("mostrar_avance"), QStringLiteral("1"));
    EXPECT_EQ(registro("transmitir_cada"), QStringLiteral("0"));
    EXPECT_EQ(registro("tipo_unidad"), QStringLiteral("0"));
    // Watching is off in the new key, so the interval, the threshold and its unit cannot be edited
    // until it is ticked.
    EXPECT_FALSE(dialogo->txtSegundos()->isEnabled());
    EXPECT_FALSE(dialogo->txtUnidades()->isEnabled());
    EXPECT_FALSE(dialogo->cmbTipo()->isEnabled());
}

TEST_F(Configurar, EachShowingLoadsTheStoredSettings) {
    // Each value differs from the one a new key gets, so a control that kept its default would be
    // noticed.
    AjustesWebSync a = monitoreo(true, QStringLiteral("250"), TipoUnidad::Moneda);
    a.segundos = QStringLiteral("120");
    a.mostrarAvance = false;
    ConfiguracionWebSync::GrabaAjustes(a);
    for (const char* valor : {"False", "True", ""}) {
        SCOPED_TRACE(valor);
        recordar = QString::fromLatin1(valor);
        dialogo->show();
        EXPECT_EQ(dialogo->Ajustes(), a);
        EXPECT_TRUE(dialogo->txtSegundos()->isEnabled());
        EXPECT_TRUE(dialogo->cmbTipo()->isEnabled());
        // Remembered unless the store's value begins with "F"; nothing stored: not.
        EXPECT_EQ(dialogo->chkRecordarContrasena()->isChecked(), recordar == u"True");
        // Settings are loaded when the dialog is shown, so it is hidden between rounds for the
        // next value to be read.
        dialogo->hide();
    }
}

TEST_F(Configurar, UncheckingMonitorearUnchecksTransmitirAndDisablesTheThreshold) {
    dialogo->show();
    dialogo->chkMonitorear()->setChecked(true);
    dialogo->chkTransmitir()->setChecked(true);
    EXPECT_TRUE(dialogo->txtUnidades()->isEnabled());
    // Transmitting depends on watching, so unticking the second has to untick the first; left
    // ticked, the dialog would hold a combination it does not allow.
    dialogo->chkMonitorear()->setChecked(false);
    EXPECT_FALSE(dialogo->chkTransmitir()->isChecked());
    EXPECT_FALSE(dialogo->txtSegundos()->isEnabled());
    EXPECT_FALSE(dialogo->txtUnidades()->isEnabled());
    EXPECT_FALSE(dialogo->cmbTipo()->isEnabled());
}

void ponNumero(QSpinBox* caja, const char* texto) {
    // An emptied box is a case of its own: setValue always leaves a number, so the text has to be
    // cleared to test a box with nothing in it.
    if (*texto)
        caja->setValue(QString::fromLatin1(texto).toInt());
    else
        caja->clear();
}

TEST_F(Configurar, AcceptingKeepsEachValueWithinItsRange) {
    struct Caso {
        bool monitorear, transmitir;
        const char* segundos;
        const char* unidades;
        TipoUnidad tipo;
        // What is stored and applied, and the message shown.
        bool monitoreaGuardado;
        const char* segundosGuardados;
        const char* unidadesGuardadas;
        TipoUnidad tipoGuardado;
        QStringList mensajes;
    };
    // A value outside its range is brought to the nearest limit and the user is told: 10 seconds
    // or an empty box give 30, and 5000 gives 3600. For the threshold, 0 or an empty box give 1,
    // and 9999 gives 3600.
    const QString minimoSegundos = QStringLiteral("El intervalo mínimo es de 30 segundos");
    const QString minimoUnidades = QStringLiteral("La unidad mínima es de 1 pedido");
    const Caso casos[] = {
        {true, false, "45", "7", TipoUnidad::Pedidos, true, "45", "7", TipoUnidad::Pedidos, {}},
        {true,
         false,
         "10",
         "1",
         TipoUnidad::Pedidos,
         true,
         "30",
         "1",
         TipoUnidad::Pedidos,
         {minimoSegundos}},
        {true,
         false,
         "",
         "1",
         TipoUnidad::Pedidos,
         true,
         "30",
         "1",
         TipoUnidad::Pedidos,
         {minimoSegundos}},
        {true,
         false,
         "5000",
         "1",
         TipoUnidad::Pedidos,
         true,
         "3600",
         "1",
         TipoUnidad::Pedidos,
         {QStringLiteral("El intervalo máximo es de 3600 segundos")}},
        {true,
         true,
         "60",
         "0",
         TipoUnidad::Moneda,
         true,
         "60",
         "1",
         TipoUnidad::Pedidos,
         {minimoUnidades}},
        {true,
         true,
         "60",
         "",
         TipoUnidad::Pedidos,
         true,
         "60",
         "1",
         TipoUnidad::Pedidos,
         {minimoUnidades}},
        {true,
         true,
         "60",
         "9999",
         TipoUnidad::Moneda,
         true,
         "60",
         "3600",
         TipoUnidad::Moneda,
         {QStringLiteral("La unidad máxima es de 3600")}},
        // Transmitting by itself needs watching: ticking it turns watching on.
        {false, true, "30", "2", TipoUnidad::Pedidos, true, "30", "2", TipoUnidad::Pedidos, {}},
        // Not watching: the interval is not checked.
        {false, false, "10", "1", TipoUnidad::Pedidos, false, "10", "1", TipoUnidad::Pedidos, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.segundos) + "/" + c.unidades);
        // The boxes of all the cases pile up in one list, so each case compares just those added
        // after this count.
        const auto antes = cajas.count();
        dialogo->show();
        // Watching is set before transmitting, because unticking it also unticks transmitting. In
        // the other order the case that ticks transmitting alone would lose its tick and not show
        // that it turns watching on.
        dialogo->chkMonitorear()->setChecked(c.monitorear);
        dialogo->chkTransmitir()->setChecked(c.transmitir);
        ponNumero(dialogo->txtSegundos(), c.segundos);
        ponNumero(dialogo->txtUnidades(), c.unidades);
        dialogo->cmbTipo()->setCurrentIndex(static_cast<int>(c.tipo));
        dialogo->cmdAceptarClick();
        EXPECT_FALSE(dialogo->isVisible());
        QStringList mostrados = textos().mid(static_cast<qsizetype>(antes));
        EXPECT_EQ(mostrados, c.mensajes);
        EXPECT_EQ(registro("segundos"), QLatin1String(c.segundosGuardados));
        EXPECT_EQ(registro("unidades"), QLatin1String(c.unidadesGuardadas));
        EXPECT_EQ(registro("monitorea_pedidos"), c.monitoreaGuardado ? u"1" : u"0");
        // When the threshold is raised to its minimum of one order, the unit goes back to orders,
        // even if money was chosen. Lowering it to the maximum keeps the chosen unit.
        EXPECT_EQ(registro("tipo_unidad"), QString::number(static_cast<int>(c.tipoGuardado)));
        ASSERT_FALSE(aplicados.empty());
        // What is handed to the main window has to equal what was stored, corrected values
        // included, or the running monitor and the next start would work with different settings.
        EXPECT_EQ(aplicados.back(), ConfiguracionWebSync::LeeAjustes());
    }
}

TEST_F(Configurar, CancellingStoresNothingAndPutsTheMonitorBoxBack) {
    dialogo->show();
    // Read after the dialog was shown, because the first showing creates the key; read earlier,
    // the comparison at the end could differ without any fault of the cancel.
    const AjustesWebSync guardados = ConfiguracionWebSync::LeeAjustes();
    monitoreando = false;
    dialogo->chkMonitorear()->setChecked(true);
    dialogo->txtSegundos()->setValue(300);
    dialogo->cmdCancelarClick();
    EXPECT_FALSE(dialogo->isVisible());
    // The box returns to what the main window reports, here not watching, and does not keep the
    // tick from the cancelled session.
    EXPECT_FALSE(dialogo->chkMonitorear()->isChecked());
    EXPECT_EQ(ConfiguracionWebSync::LeeAjustes(), guardados);
    EXPECT_TRUE(aplicados.empty());
    EXPECT_FALSE(recordarGrabado);
}

TEST_F(Configurar, TheRememberBoxIsStoredWithTheSettings) {
    recordar = QStringLiteral("False");
    dialogo->show();
    dialogo->chkRecordarContrasena()->setChecked(true);
    dialogo->cmdAceptarClick();
    EXPECT_EQ(recordarGrabado, std::optional<bool>(true));
}

// The store's setting could not be read: the box shows no answer read from nothing, and
// accepting the dialog leaves the stored setting as it is.
TEST_F(Configurar, ARememberSettingThatCannotBeReadIsNotWrittenBack) {
    ConfiguracionWebSync::GrabaAjustes(monitoreo());
    recordar = std::nullopt;
    dialogo->show();
    // The box is changed by hand before accepting, and still nothing is written: with the stored
    // value unknown, any answer taken from the box could overwrite the real one.
    dialogo->chkRecordarContrasena()->setChecked(false);
    dialogo->cmdAceptarClick();
    EXPECT_FALSE(recordarGrabado);
}

// ---------------------------------------------------------------------------
// The settings dialog with the main window.

TEST_F(Ventana, ConfigurarShowsTheSettingsDialogModallyAndItStoresTheStoresChoice) {
    sinRecordarContrasena();
    crea();
    bool visto = false;
    // Queued before the click, which does not return until the modal dialog closes. The checks and
    // the accepting press run inside the dialog's event loop.
    QTimer::singleShot(0, [&] {
        TfrmConfigurar& d = form->DialogoConfigurar();
        visto = d.isVisible() && d.isModal();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Configuración"));
        EXPECT_FALSE(d.chkRecordarContrasena()->isChecked());
        d.chkRecordarContrasena()->setChecked(true);
        d.cmdAceptar()->click();
    });
    form->btnConfigurar()->click();
    EXPECT_TRUE(visto);
    EXPECT_FALSE(form->DialogoConfigurar().isVisible());
    // The two counts are equal when each row of the table has the setting on;
    // sinRecordarContrasena made sure that there is a row and that it was off.
    EXPECT_EQ(filas("select count(*) from CONFIGURACION where RECORDARCONTRASENA = 1"),
              filas("select count(*) from CONFIGURACION"));
    EXPECT_TRUE(textos().isEmpty()) << textos().join(u'|').toStdString();
}

TEST_F(Ventana, AcceptingWithWatchingOnSetsTheIntervalAndPollsAtOnce) {
    crea();
    EXPECT_FALSE(form->Monitoreando());
    TfrmConfigurar& d = form->DialogoConfigurar();
    d.show();
    d.chkMonitorear()->setChecked(true);
    d.txtSegundos()->setValue(75);
    d.cmdAceptarClick();
    EXPECT_TRUE(form->Monitoreando());
    // The 75 seconds become 75000 ms. The field is already filled without a tick having been
    // called, so accepting has to poll by itself.
    EXPECT_EQ(form->Timer1()->interval(), 75000);
    EXPECT_TRUE(form->txtMonitoreo()->text().startsWith(QStringLiteral(" 3 pedidos (")))
        << form->txtMonitoreo()->text().toStdString();
    d.show();
    d.chkMonitorear()->setChecked(false);
    d.cmdAceptarClick();
    EXPECT_FALSE(form->Monitoreando());
    EXPECT_EQ(form->txtMonitoreo()->text(), QStringLiteral("desactivado"));
    // With watching off the tip loses the figures too and returns to its plain text, whose last
    // character is a blank.
    EXPECT_EQ(form->Tray().Tip(), QStringLiteral("Sincronizador WEB "));
}

TEST_F(Ventana, EliminarDeletesTheStoresTransmissionLogsAndEmptiesTheMemo) {
    crea();
    fs::create_directories(tienda / "log");
    // Two spellings of the name check that letter case does not save a log from being deleted,
    // while "otro.log" checks that other files of the folder are left alone.
    for (const char* nombre : {"transmision-01-02-2026.log", "TRANSMISION-03-02-2026.LOG"})
        std::ofstream(tienda / "log" / nombre) << "linea\r\n";
    std::ofstream(tienda / "log" / "otro.log") << "queda\r\n";
    form->Progreso().AgregaAlMemo(QStringLiteral("linea"));
    form->DialogoConfigurar().SpeedButton1Click();
    EXPECT_EQ(textos(),
              QStringList{QStringLiteral("Archivos de registro de transmisión eliminados")});
    EXPECT_FALSE(fs::exists(tienda / "log" / "transmision-01-02-2026.log"));
    EXPECT_FALSE(fs::exists(tienda / "log" / "TRANSMISION-03-02-2026.LOG"));
    EXPECT_TRUE(fs::exists(tienda / "log" / "otro.log"));
    EXPECT_TRUE(form->Progreso().memoTrans()->toPlainText().isEmpty());
}

TEST_F(Ventana, ContrasenaAsksForTheNewTransmissionPassword) {
    crea();
    bool preguntada = false;
    // The password dialog blocks the button's handler, so the press on Cancel has to be waiting in
    // the event queue beforehand.
    QTimer::singleShot(0, [&] {
        TfrmContrasena& d = form->DialogoContrasena();
        preguntada = d.isVisible();
        d.btnCancelarClick();
    });
    form->DialogoConfigurar().SpeedButton2Click();
    EXPECT_TRUE(preguntada);
    EXPECT_FALSE(form->DialogoContrasena().isVisible());
}

// Accepts `ajustes` in the settings dialog when StoreAdmin is told of step 5 of a run.
void aceptaEnPaso5(Ventana& v, const AjustesWebSync& ajustes, bool& pendientes) {
    // The dialog is accepted from inside the notice of step 5, while the run is still going on.
    // Just watching and its interval are taken from the given settings; the rest stays as the
    // dialog loaded it, so callers pass settings that agree with the stored ones there.
    v.alRecibir = [&v, ajustes, &pendientes](const Mensaje& m) {
        if (m.numero != WM_ESTADO_TRANSMISION || m.w != 5)
            return;
        TfrmConfigurar& d = v.form->DialogoConfigurar();
        d.show();
        d.chkMonitorear()->setChecked(ajustes.monitorea);
        d.txtSegundos()->setValue(ajustes.segundos.toInt());
        d.cmdAceptarClick();
        // Noted at this very moment, since after the run there is nothing left to see: the new
        // settings are waiting and the window still works with the old ones.
        pendientes = v.form->HayAjustesPendientes() && !(v.form->Ajustes() == ajustes);
        v.alRecibir = nullptr;
    };
}

TEST_F(Ventana, SettingsAcceptedDuringARunAreAppliedWhenItEnds) {
    // Watching with automatic transmission: the poll starts a run, during which
    // watching is switched off.
    ConfiguracionWebSync::GrabaAjustes(monitoreo(true));
    crea();
    bool pendientes = false;
    // Settings as they are by default, with watching off. Unticking it in the dialog also clears
    // the automatic transmission stored above, so the accepted settings come out equal to these.
    const AjustesWebSync apagado;
    aceptaEnPaso5(*this, apagado, pendientes);
    form->Timer1Timer();
    EXPECT_EQ(estado(), "7/7 - Transmisión completada.");
    EXPECT_EQ(filas("select count(*) from PEDIDOS"), 3);
    EXPECT_TRUE(pendientes);
    // Once the run has ended the waiting settings have been taken over, and applying them has
    // stopped the monitor that had started this very run.
    EXPECT_FALSE(form->HayAjustesPendientes());
    EXPECT_EQ(form->Ajustes(), apagado);
    EXPECT_FALSE(form->Monitoreando());
    EXPECT_EQ(form->txtMonitoreo()->text(), QStringLiteral("desactivado"));
    EXPECT_EQ(registro("monitorea_pedidos"), QStringLiteral("0"));

    // A run started by hand, during which watching is switched on every two minutes.
    AjustesWebSync cada2min = monitoreo();
    cada2min.segundos = QStringLiteral("120");
    pendientes = false;
    aceptaEnPaso5(*this, cada2min, pendientes);
    form->Transmite();
    EXPECT_EQ(estado(), "7/7 - Transmisión completada.");
    EXPECT_TRUE(pendientes);
    EXPECT_FALSE(form->HayAjustesPendientes());
    EXPECT_TRUE(form->Monitoreando());
    EXPECT_TRUE(form->Timer1()->isActive());
    EXPECT_EQ(form->Timer1()->interval(), 120000);
    EXPECT_EQ(registro("monitorea_pedidos"), QStringLiteral("1"));
    EXPECT_EQ(registro("segundos"), QStringLiteral("120"));
    EXPECT_TRUE(textos().isEmpty()) << textos().join(u'|').toStdString();
}

}  // namespace

// ---------------------------------------------------------------------------
// The affiliate key and password dialog's rules.

namespace {

// The dialog without the main window or a database: the statements it would run are collected
// here. The state and the list are declared before the dialog, because it works on them from its
// construction on.
struct DialogoSolo {
    sa::ui::ScriptedMessages cajas;
    EstadoContrasena estado;
    std::vector<std::pair<QString, QVariantMap>> sentencias;
    TfrmContrasena dialogo{estado, [this](const QString& sql, const QVariantMap& valores) {
                               sentencias.emplace_back(sql, valores);
                           }};
    // Types and accepts; true when the dialog closed accepted.
    bool acepta(TfrmContrasena::Modo modo, const QString& contrasena, const QString& confirmacion,
                const QString& clave = QStringLiteral("mitienda")) {
        dialogo.Prepara(modo, QString());
        // The mode given to Prepara decides whether the key can be edited, so it is typed only
        // where a user could type it.
        if (dialogo.edtClaveAsociado()->isEnabled())
            dialogo.edtClaveAsociado()->setText(clave);
        dialogo.edtContrasena()->setText(contrasena);
        dialogo.edtConfirmContrasena()->setText(confirmacion);
        return dialogo.btnAceptarClick();
    }
};

// One text serves for both reasons, a confirmation that differs and a password that is too short.
const QString kNoCoinciden = QStringLiteral("Las contraseñas no coinciden o sin longitud mínima.");

}  // namespace

TEST(DialogoContrasena, TheConfirmationIgnoresCaseAndFewerThanFourCharactersAreRefused) {
    using Modo = TfrmContrasena::Modo;
    const struct {
        const char* que;
        Modo modo;
        const char *contrasena, *confirmacion;
        bool aceptada;
    } casos[] = {
        {"equal but for case", Modo::Alta, "abcd", "ABCD", true},
        {"three characters each", Modo::Alta, "abc", "abc", false},
        {"different", Modo::Alta, "abcd", "abce", false},
        {"no confirmation", Modo::Alta, "abcd", "", false},
        {"forced change, three characters", Modo::CambioForzado, "xyz", "XYZ", false},
        {"enter mode, blank", Modo::Entrada, "   ", "", false},
    };
    for (const auto& c : casos) {
        // A new dialog for each case, so a password accepted in one does not affect what the next
        // one compares with.
        DialogoSolo d;
        EXPECT_EQ(d.acepta(c.modo, QString::fromLatin1(c.contrasena),
                           QString::fromLatin1(c.confirmacion)),
                  c.aceptada)
            << c.que;
        if (c.aceptada) {
            EXPECT_EQ(d.cajas.count(), 0u) << c.que;
            // An accepted password settles the request, so nothing may remain pending.
            EXPECT_FALSE(d.estado.pendiente) << c.que;
        } else {
            ASSERT_EQ(d.cajas.count(), 1u) << c.que;
            EXPECT_EQ(d.cajas.last().text, kNoCoinciden) << c.que;
            EXPECT_EQ(d.cajas.last().kind, sa::ui::MessageKind::Error) << c.que;
            // A refused password must not reach the store's row, so no statement may have been
            // issued.
            EXPECT_TRUE(d.sentencias.empty()) << c.que;
        }
    }
}

// The forced change writes the new password, scrambled, as the pending one and marks
// the row; until the server confirms it, the enter mode takes only that one.
TEST(DialogoContrasena, AForcedChangeWritesThePendingPasswordAndMarksTheRow) {
    DialogoSolo d;
    d.estado.clave = QStringLiteral("mitienda");
    d.estado.contrasena = QStringLiteral("vieja1");
    ASSERT_TRUE(d.acepta(TfrmContrasena::Modo::CambioForzado, QStringLiteral("nueva12"),
                         QStringLiteral("NUEVA12")));
    // Two statements: the first writes the pending password and the second the affiliate's key.
    ASSERT_EQ(d.sentencias.size(), 2u);
    EXPECT_EQ(d.sentencias[0].first,
              QStringLiteral("update tiendas set contrasena_nueva = :valor, mov = '*' "
                             "where cve_tienda = :tienda"));
    EXPECT_EQ(d.sentencias[0].second.value(QStringLiteral("valor")).toString(),
              CodificaContrasena(QStringLiteral("nueva12"), ModoContrasena::Codifica));
    EXPECT_EQ(d.sentencias[1].second.value(QStringLiteral("valor")).toString(),
              QStringLiteral("mitienda"));
    // The new password is held apart from the current one, which stays "vieja1" until the server
    // has confirmed the change.
    EXPECT_EQ(d.estado.contrasenaNueva, QStringLiteral("nueva12"));
    EXPECT_EQ(d.estado.contrasena, QStringLiteral("vieja1"));

    // The old password is refused, and so is the new one in capitals. The confirmation typed at
    // the change ignored case, but checking a password against the one held does not.
    for (const char* mala : {"vieja1", "NUEVA12"}) {
        d.cajas.clear();
        EXPECT_FALSE(d.acepta(TfrmContrasena::Modo::Entrada, QString::fromLatin1(mala), QString()))
            << mala;
        ASSERT_EQ(d.cajas.count(), 1u);
        EXPECT_EQ(d.cajas.last().text, QStringLiteral("La contraseña es incorrecta"));
    }
    EXPECT_TRUE(d.acepta(TfrmContrasena::Modo::Entrada, QStringLiteral("nueva12"), QString()));
}

// The key goes to the statement as a bound value, a quote in it untouched.
TEST(DialogoContrasena, AKeyWithAQuoteIsABoundValue) {
    DialogoSolo d;
    ASSERT_TRUE(d.acepta(TfrmContrasena::Modo::Alta, QStringLiteral("abcd1"),
                         QStringLiteral("abcd1"), QStringLiteral("la'tienda")));
    ASSERT_EQ(d.sentencias.size(), 2u);
    // In the set-up mode the key's statement comes first. The quote may be in the bound value but
    // not in the SQL text, where it would end the string early and break the statement.
    EXPECT_FALSE(d.sentencias[0].first.contains(QStringLiteral("la'tienda")));
    EXPECT_EQ(d.sentencias[0].second.value(QStringLiteral("valor")).toString(),
              QStringLiteral("la'tienda"));
    EXPECT_EQ(d.estado.clave, QStringLiteral("la'tienda"));
    EXPECT_EQ(d.estado.contrasena, QStringLiteral("abcd1"));
}

// A request telling that the key already exists shows that message with the set-up
// dialog, and lets the next ordinary request pass without a dialog; the key typed then,
// a quote in it, is stored as typed.
TEST_F(Ventana, AnExistingKeyIsToldAndTheNextRequestPassesWithoutADialog) {
    sinRecordarContrasena();
    crea();
    std::vector<TfrmContrasena::Modo> modos;
    // Queues one answer for the dialog that the next request opens. The password is captured by
    // copy, because the timer fires after this function has returned, and an answer that finds no
    // dialog does nothing.
    const auto responde = [&](const QString& contrasena) {
        QTimer::singleShot(0, [&, contrasena] {
            TfrmContrasena& d = form->DialogoContrasena();
            if (!d.isVisible())
                return;
            modos.push_back(d.modo());
            if (d.edtClaveAsociado()->isEnabled())
                d.edtClaveAsociado()->setText(QStringLiteral("o'tienda"));
            d.edtContrasena()->setText(contrasena);
            d.edtConfirmContrasena()->setText(contrasena);
            d.btnAceptarClick();
        });
    };
    cajas.clear();
    // The enter mode accepts only the password already held, so that one is typed when there is
    // one and the demo's otherwise.
    const QString held = form->Contrasena().contrasena.isEmpty() ? QStringLiteral("demo1234")
                                                                 : form->Contrasena().contrasena;
    responde(held);
    // The second argument tells that the key already exists. The request opens the dialog in
    // set-up mode, where the key can be typed, and the box explains why.
    form->CambiarContrasena(2, 1);
    ASSERT_EQ(modos.size(), 1u);
    EXPECT_EQ(modos[0], TfrmContrasena::Modo::Alta);
    EXPECT_TRUE(textos().contains(kClaveYaExiste));
    EXPECT_FALSE(form->Contrasena().pendiente);

    // The next ordinary request: no dialog.
    form->CambiarContrasena(0, 0);
    QCoreApplication::processEvents();
    // Still one mode recorded, and no answer had been queued for this request: it passed without
    // asking. saltaSiguiente is then off again, so just one request is let through.
    EXPECT_EQ(modos.size(), 1u);
    EXPECT_FALSE(form->Contrasena().pendiente);
    EXPECT_FALSE(form->Contrasena().saltaSiguiente);

    // The one after: the password is asked again.
    responde(held);
    form->CambiarContrasena(0, 0);
    ASSERT_EQ(modos.size(), 2u);
    // The password is asked for again, now in the enter mode and no longer as a set-up.
    EXPECT_EQ(modos[1], TfrmContrasena::Modo::Entrada);

    sa::tabledb::Session s(QStringLiteral("prueba"));
    sa::tabledb::Database registro(s, q(tiendas));
    sa::tabledb::Table t(registro, QStringLiteral("TIENDAS"));
    t.open();
    ASSERT_TRUE(t.findKey({1}));
    // Read from the registry itself, so the check covers the real statement and its bound value as
    // well as the state held in memory.
    EXPECT_EQ(t.field(QStringLiteral("CVE_ASOCIADO")).asString(), QStringLiteral("o'tienda"));
}
