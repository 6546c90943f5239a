// ErpSync on an installation built in a temporary folder (registry hives through
// SA_REGISTRY): the entry routine inside the test process with its boxes going to the
// scripted message service; the window TForm1 inside the test process with a
// recording tray; and the program itself as a second process beside a stand-in for
// StoreAdmin that holds StoreAdmin's mutex and prints each message it receives.
#include "sincronizador/Form1.h"
#include "sincronizador/Form2.h"
#include "sincronizador/InicioSincronizador.h"

#include "ipc/Messages.h"
#include "ipc/SharedRecords.h"
#include "ipc/USRControl.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "settings/StoreAdminRegistry.h"
#include "settings/TiendaIni.h"
#include "tabledb/TableDb.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"
#include "trayicon/testing/FakeTrayBackend.h"
#include "winipc/NamedMutex.h"
#include "winqt/QtPaths.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace sa::erpsync;
using namespace sa::storeadmin;
using namespace std::chrono_literals;
using sa::test::ChildProcess;
using sa::tray::FakeTrayBackend;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Runs the event loop until `hecho` answers true (at most 60 s). The worker runs at
// idle priority: on a machine busy with other tests it gets the processor only when
// nothing else wants it, and a round of a fraction of a second can take half a minute.
bool espera(const std::function<bool()>& hecho) {
    QElapsedTimer reloj;
    reloj.start();
    while (!hecho()) {
        if (reloj.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The ERP interface objects the form makes, as the form asked for them.
struct Interfaces {
    struct Pedida {
        int empresa;
        QString dirBd, dirExe;
    };
    std::vector<Pedida> pedidas;
    int vivas = 0;
    bool rechaza = false;
    // Reads of sales documents: when set, each read waits for `suelta` and then shows
    // a box from the worker's thread, as the ERP libraries do on a file error.
    bool conCaja = false;
    std::atomic<bool> leyendo{false};
    std::atomic<bool> suelta{false};
    // The company's multi-warehouse switch.
    std::atomic<bool> multialmacen{false};
    // Opening this entity waits for `suelta` (0: none waits): a run kept under way.
    std::atomic<short> esperaEntidad{0};
    // The entities the sets opened, in order (written by the worker).
    std::mutex mutex;
    std::vector<short> entidades;
    std::vector<short> abiertas() {
        std::lock_guard<std::mutex> l(mutex);
        return entidades;
    }

    class Registrada : public InterfazVaro {
    public:
        Registrada(Interfaces& dueno, Pedida p) : m_dueno(dueno), m_p(std::move(p)) {
            ++m_dueno.vivas;
        }
        ~Registrada() override { --m_dueno.vivas; }
        int NumEmpresa() const override { return m_p.empresa; }
        const QString& DirBdVaro() const override { return m_p.dirBd; }
        const QString& DirExeVaro() const override { return m_p.dirExe; }
        bool Conectada() const override { return true; }
        // Catalogue files without records: the catalogue sets have nothing to do.
        bool AbreEntidad(short entidad) override {
            {
                std::lock_guard<std::mutex> l(m_dueno.mutex);
                m_dueno.entidades.push_back(entidad);
            }
            if (entidad == m_dueno.esperaEntidad) {
                m_dueno.leyendo = true;
                while (!m_dueno.suelta)
                    std::this_thread::sleep_for(1ms);
            }
            return false;
        }
        bool EsMultialmacen() override { return m_dueno.multialmacen; }
        bool AbreDocumentos() override {
            if (!m_dueno.conCaja)
                return InterfazVaro::AbreDocumentos();
            return true;
        }
        std::optional<std::string> LeeDocumento(char, const QString&) override {
            m_dueno.leyendo = true;
            while (!m_dueno.suelta)
                std::this_thread::sleep_for(1ms);
            sa::ui::showError(QStringLiteral("Error de lectura"));
            return std::nullopt;
        }

    private:
        Interfaces& m_dueno;
        Pedida m_p;
    };

    CreaInterfazVaro fabrica() {
        return
            [this](int e, const QString& bd, const QString& exe) -> std::unique_ptr<InterfazVaro> {
                pedidas.push_back({e, bd, exe});
                if (rechaza)
                    throw sa::UserError("Error: no hay conexión con BD Varo");
                return std::make_unique<Registrada>(*this, pedidas.back());
            };
    }
};

struct Instalacion : ::testing::Test {
    sa::test::TempDir inst{"inst"};
    fs::path bin = inst / "bin";
    fs::path registro = bin / "Tiendas";
    fs::path tienda = registro / "TiendaEjemplo";
    fs::path erp = inst / "erp";
    fs::path datos = inst / "erp" / "datos01";
    sa::ui::ScriptedMessages cajas;
    // A named block lives while some program maps it: the test keeps StoreAdmin's.
    std::unique_ptr<OpenStoreBlock> memoria;
    std::unique_ptr<HandleTable> handles;
    HandleTable& tabla() { return *handles; }

    void SetUp() override {
        sa::install::buildInstallation(
            {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
        ::setenv("SA_REGISTRY", (inst / "registry").c_str(), 1);
        memoria = std::make_unique<OpenStoreBlock>();
        handles = std::make_unique<HandleTable>();
    }

    // A stores-registry row for store `n` in the example store's folder, with its ERP
    // folders.
    void agregaTienda(int n, const fs::path& dirExe, const fs::path& dirBd) {
        sa::tabledb::Session s(QStringLiteral("prueba"));
        sa::tabledb::Database db(s, q(registro));
        sa::tabledb::Table t(db, QStringLiteral("TIENDAS"));
        t.open();
        t.append();
        t.setValue(QStringLiteral("CVE_TIENDA"), n);
        t.setValue(QStringLiteral("NOMBRE_TIENDA"), QStringLiteral("Tienda %1").arg(n));
        t.setValue(QStringLiteral("DIR_LOCAL"), q(tienda) + u'/');
        t.setValue(QStringLiteral("DIR_EXEVARO"), q(dirExe));
        t.setValue(QStringLiteral("DIR_BDVARO"), q(dirBd));
        t.setValue(QStringLiteral("NUM_EMPRESA"), 1);
        t.post();
    }

    // What StoreAdmin writes when it has connected store `n`.
    void storeAdminAbre(int n) {
        ConnectedStore c;
        c.storeNumber = n;
        c.storesFolder = registro.string();
        c.programFolder = bin.string() + "/";
        memoria->writeStoreConnected(c);
    }
    void storeAdminCierra() { memoria->writeStoreClosed(); }

    // What StoreAdmin hears while ErpSync opens the store: busy, the status line
    // emptied, idle.
    static void esperaApertura(ChildProcess& storeAdmin) {
        EXPECT_EQ(storeAdmin.readLine(10s), "mensaje 1059 1");
        EXPECT_EQ(storeAdmin.readLine(10s), "mensaje 1109 0");
        EXPECT_EQ(storeAdmin.readLine(10s), "mensaje 1059 2");
    }

    QStringList textos() const {
        QStringList t;
        for (const auto& c : cajas.boxes())
            t << c.text;
        return t;
    }
};

// The window inside the test process, with the process's endpoint.
struct Ventana : Instalacion {
    std::unique_ptr<sa::win::MessageEndpoint> endpoint;
    Interfaces interfaces;
    FakeTrayBackend* tray = nullptr;
    std::unique_ptr<TForm1> form;

    void SetUp() override {
        Instalacion::SetUp();
        endpoint = std::make_unique<sa::win::MessageEndpoint>();
    }
    void TearDown() override {
        form.reset();
        endpoint.reset();
    }
    void crea() {
        auto [backend, view] = FakeTrayBackend::make();
        tray = view;
        form = std::make_unique<TForm1>(q(bin), std::move(backend), interfaces.fabrica());
    }
    void mensaje(std::uint32_t numero, std::uint64_t w = 0, std::int64_t l = 0) {
        form->Mensaje({numero, w, l});
        QCoreApplication::processEvents();
    }
    bool botonesHabilitados() const {
        return form->btnSincronizar()->isEnabled() && form->btnConfig()->isEnabled() &&
               form->ListView1()->isEnabled();
    }
    bool botonesDeshabilitados() const {
        return !form->btnSincronizar()->isEnabled() && !form->btnConfig()->isEnabled() &&
               !form->ListView1()->isEnabled();
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// The entry routine.

TEST_F(Instalacion, WithoutStoreAdminErpSyncShowsTheBoxAndEnds) {
    EXPECT_EQ(InicioSincronizador(q(bin)).Ejecuta(), InicioResultado::SinStoreAdmin);
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("Se requiere Mercalo Ventas en ejecución"));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Sincronizador Varo"));
    EXPECT_EQ(cajas.last().kind, sa::ui::MessageKind::Information);
    EXPECT_FALSE(sa::win::NamedMutex::isHeld(kMercaloVaroMutex));
    EXPECT_EQ(tabla().slot(Program::ErpSync), 0u);
}

TEST_F(Instalacion, ErpSyncStartsBesideStoreAdminASecondOneEndsAndTerminarEndsTheFirst) {
    ChildProcess storeAdmin(fs::path(STOREADMIN_PRIMERA_INSTANCIA), {});
    ASSERT_EQ(storeAdmin.readLine(5s), "lista");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ChildProcess erpSync(bin / "ErpSync", {});
    ASSERT_TRUE(espera([&] { return tabla().slot(Program::ErpSync) != 0; }));
    EXPECT_EQ(tabla().slot(Program::ErpSync), static_cast<std::uint32_t>(erpSync.pid()));
    EXPECT_TRUE(sa::win::NamedMutex::isHeld(kMercaloVaroMutex));

    // A second ErpSync: the box, and the end; the first one goes on.
    EXPECT_EQ(InicioSincronizador(q(bin)).Ejecuta(), InicioResultado::YaEnEjecucion);
    EXPECT_EQ(textos(), QStringList{QStringLiteral("Ya está en ejecución el Sincronizador")});
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Sincronizador Varo"));
    EXPECT_EQ(cajas.last().kind, sa::ui::MessageKind::Information);
    EXPECT_FALSE(erpSync.wait(100ms).has_value());

    // StoreAdmin closing sends WM_TERMINAR: ErpSync ends, its slot and mutex free.
    ASSERT_TRUE(sa::win::postMessage(tabla().window(Program::ErpSync), WM_TERMINAR));
    EXPECT_EQ(erpSync.wait(10s), 0);
    EXPECT_EQ(tabla().slot(Program::ErpSync), 0u);
    EXPECT_FALSE(sa::win::NamedMutex::isHeld(kMercaloVaroMutex));
}

TEST_F(Instalacion, ErpSyncFollowsTheStoreThatStoreAdminOpensAndCloses) {
    // The installation's demo ERP (the build's ERP stack beside a fixture company): the
    // program connects through StoreAdmin's ERP interface object with the shared login.
    memoria->writeErpLogin("ADMIN", "secreto");
    agregaTienda(0, erp, datos);
    ChildProcess storeAdmin(fs::path(STOREADMIN_PRIMERA_INSTANCIA), {});
    ASSERT_EQ(storeAdmin.readLine(5s), "lista");
    // StoreAdmin has the store open already: ErpSync opens it by itself at its start
    // (busy, the status line emptied, idle) and holds the store folder in use.
    storeAdminAbre(0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ChildProcess erpSync(bin / "ErpSync", {});
    esperaApertura(storeAdmin);
    EXPECT_TRUE(sa::tabledb::InUseMarker::isInUse(q(tienda)));
    const auto ventana = tabla().window(Program::ErpSync);
    ASSERT_NE(ventana, 0u);

    // Closed: the status line emptied and told; the store folder let go.
    memoria->writeErpSyncStatus("Mercalo Sincronizado");
    storeAdminCierra();
    ASSERT_TRUE(sa::win::postMessage(ventana, WM_TIENDA_CERRADA));
    EXPECT_EQ(storeAdmin.readLine(10s), "mensaje 1109 0");
    EXPECT_FALSE(sa::tabledb::InUseMarker::isInUse(q(tienda)));
    EXPECT_EQ(memoria->read().erpSyncStatus, "");

    // Opened again by StoreAdmin's notice.
    storeAdminAbre(0);
    ASSERT_TRUE(sa::win::postMessage(ventana, WM_TIENDA_ABIERTA));
    esperaApertura(storeAdmin);
    EXPECT_TRUE(sa::tabledb::InUseMarker::isInUse(q(tienda)));

    ASSERT_TRUE(sa::win::postMessage(ventana, WM_TERMINAR));
    EXPECT_EQ(storeAdmin.readLine(10s), "mensaje 1109 0");
    EXPECT_EQ(erpSync.wait(10s), 0);
    EXPECT_FALSE(sa::tabledb::InUseMarker::isInUse(q(tienda)));
}

// StoreAdmin's file control closes the store and sends the close notice once more
// before it counts the stores in use: the answer comes once ErpSync has let go.
TEST_F(Instalacion, ASentCloseNoticeIsAnsweredOnceErpSyncHasLetTheStoreGo) {
    memoria->writeErpLogin("ADMIN", "secreto");
    agregaTienda(0, erp, datos);
    ChildProcess storeAdmin(fs::path(STOREADMIN_PRIMERA_INSTANCIA), {});
    ASSERT_EQ(storeAdmin.readLine(5s), "lista");
    storeAdminAbre(0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ChildProcess erpSync(bin / "ErpSync", {});
    esperaApertura(storeAdmin);
    ASSERT_TRUE(sa::tabledb::InUseMarker::isInUse(q(tienda)));
    const auto ventana = tabla().window(Program::ErpSync);

    storeAdminCierra();
    ASSERT_TRUE(sa::win::postMessage(ventana, WM_TIENDA_CERRADA));
    ASSERT_TRUE(sa::win::sendMessage(ventana, WM_TIENDA_CERRADA, 0, 0, 10s).has_value());
    EXPECT_FALSE(sa::tabledb::InUseMarker::isInUse(q(tienda)));

    ASSERT_TRUE(sa::win::postMessage(ventana, WM_TERMINAR));
    EXPECT_EQ(erpSync.wait(10s), 0);
}

// ---------------------------------------------------------------------------
// The window.

TEST_F(Ventana, AtStartItTakesSlotOneAndShowsTheTrayIconByTheUsersFlag) {
    for (bool bandera : {true, false}) {
        LeeGrabaBandera(QString::fromLatin1(kBanderaErpSync), kModoGraba, bandera);
        crea();
        EXPECT_EQ(tabla().slot(Program::ErpSync), static_cast<std::uint32_t>(::getpid()));
        EXPECT_EQ(form->Tray().Shown(), bandera);
        EXPECT_EQ(form->Tray().Tip(), QStringLiteral("Sincronizador Varo"));
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->Edit1()->text(), QStringLiteral("Ninguna"));
        EXPECT_EQ(form->edtEstado()->text(), QStringLiteral("Detenido"));
        EXPECT_TRUE(botonesDeshabilitados());
        form.reset();
        EXPECT_EQ(tabla().slot(Program::ErpSync), 0u);
    }
}

TEST_F(Ventana, StartedWhileStoreAdminHasAStoreOpenItOpensThatStoreByItself) {
    agregaTienda(7, erp, datos);
    storeAdminAbre(7);
    crea();
    ASSERT_TRUE(espera([&] { return form->TiendaAbierta() == 7; }));
    EXPECT_EQ(form->Edit1()->text(), QStringLiteral("7"));
    EXPECT_EQ(form->Edit2()->text(), QStringLiteral("Tienda 7"));
    EXPECT_EQ(form->Edit2()->toolTip(), QStringLiteral("Tienda 7"));
    EXPECT_EQ(form->Edit3()->text(), q(datos));
    EXPECT_EQ(form->edtDirTienda()->text(), q(tienda));
    EXPECT_TRUE(botonesHabilitados());
    ASSERT_EQ(interfaces.pedidas.size(), 1u);
    EXPECT_EQ(interfaces.pedidas[0].empresa, 1);
    EXPECT_EQ(interfaces.pedidas[0].dirBd, q(datos));
    EXPECT_EQ(interfaces.pedidas[0].dirExe, q(erp));
    EXPECT_EQ(interfaces.vivas, 1);
    EXPECT_FALSE(form->isVisible()) << "the window hides after the opening";
    EXPECT_EQ(cajas.count(), 0u);

    // Closed: the boxes and the list cleared, the ERP object gone, the status empty.
    memoria->writeErpSyncStatus("Mercalo Sincronizado");
    storeAdminCierra();
    mensaje(WM_TIENDA_CERRADA);
    EXPECT_EQ(form->TiendaAbierta(), -1);
    EXPECT_EQ(form->Edit1()->text(), QStringLiteral("Ninguna"));
    for (QLineEdit* caja : {form->Edit2(), form->Edit3(), form->edtDirTienda()}) {
        EXPECT_EQ(caja->text(), QStringLiteral("Ninguno"));
        EXPECT_TRUE(caja->toolTip().isEmpty());
    }
    EXPECT_TRUE(botonesDeshabilitados());
    EXPECT_EQ(interfaces.vivas, 0);
    EXPECT_EQ(memoria->read().erpSyncStatus, "");
    EXPECT_FALSE(sa::tabledb::InUseMarker::isInUse(q(tienda)));
}

TEST_F(Ventana, AnOpeningThatFailsLeavesTheStoreClosedAndSaysWhatTheUserCanMend) {
    struct Caso {
        const char* que;
        int tienda;  // the store number in the record
        std::function<void(Ventana&)> prepara;
        QString edit1;
        QStringList cajas;
    };
    const std::vector<Caso> casos = {
        {"no row for the store", 5, [](Ventana&) {}, QStringLiteral("Inválida"), {}},
        {"ERP program folder missing",
         6,
         [](Ventana& v) { v.agregaTienda(6, v.inst / "noexiste", v.datos); },
         QStringLiteral("Ninguna"),
         {QStringLiteral("No existe el directorio del ejecutable Varo")}},
        {"ERP data folder missing",
         7,
         [](Ventana& v) { v.agregaTienda(7, v.erp, v.inst / "noexiste"); },
         QStringLiteral("Ninguna"),
         {QStringLiteral("No existe el directorio de la base de datos Varo")}},
        {"the ERP refuses the connection",
         8,
         [](Ventana& v) {
             v.agregaTienda(8, v.erp, v.datos);
             v.interfaces.rechaza = true;
         },
         QStringLiteral("Ninguna"),
         {}},
        // Last: the store loses its table.
        {"ErpSync.dat missing",
         9,
         [](Ventana& v) {
             v.interfaces.rechaza = false;
             v.agregaTienda(9, v.erp, v.datos);
             sa::tabledb::Session s(QStringLiteral("prueba"));
             sa::tabledb::Database db(s, q(v.tienda));
             db.dropTable(QStringLiteral("ERPSYNC"));
         },
         QStringLiteral("Ninguna"),
         {QStringLiteral("No existe archivo ErpSync.dat")}},
    };
    crea();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        cajas.clear();
        c.prepara(*this);
        storeAdminAbre(c.tienda);
        mensaje(WM_TIENDA_ABIERTA);
        EXPECT_EQ(form->TiendaAbierta(), -1);
        EXPECT_FALSE(form->Abriendo());
        EXPECT_EQ(form->Edit1()->text(), c.edit1);
        EXPECT_TRUE(botonesDeshabilitados());
        EXPECT_EQ(interfaces.vivas, 0);
        EXPECT_EQ(textos(), c.cajas);
        for (const auto& caja : cajas.boxes()) {
            EXPECT_EQ(caja.kind, sa::ui::MessageKind::Error);
            EXPECT_EQ(caja.caption, QStringLiteral("Mercalo2.0 Error"));
        }
        EXPECT_FALSE(sa::tabledb::InUseMarker::isInUse(q(tienda)));
    }
}

TEST_F(Ventana, AStoreLinkedToNoErpOpensQuietlyUntilASynchronizationIsAskedFor) {
    // The example store: no ERP folders at all.
    agregaTienda(0, fs::path(), fs::path());
    crea();
    storeAdminAbre(0);
    mensaje(WM_TIENDA_ABIERTA);
    EXPECT_EQ(form->TiendaAbierta(), -1);
    EXPECT_FALSE(form->Abriendo());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(cajas.count(), 0u);
    EXPECT_TRUE(botonesDeshabilitados());

    // Asked to synchronize, it says why it cannot.
    form->Mensaje({WM_SINCRONIZAR, 0, 0});
    ASSERT_TRUE(espera([&] { return cajas.count() > 0; }));
    EXPECT_EQ(textos(), QStringList{QStringLiteral("No existe el directorio del ejecutable Varo")});
    EXPECT_EQ(form->TiendaAbierta(), -1);
}

TEST_F(Ventana, ASynchronizeRequestWithNoStoreOpenOpensTheStoreFirst) {
    agregaTienda(2, erp, datos);
    crea();
    storeAdminAbre(2);
    form->Mensaje({WM_SINCRONIZAR, 0, 0});
    EXPECT_EQ(form->TiendaAbierta(), -1);
    ASSERT_TRUE(espera([&] { return form->TiendaAbierta() == 2; }));
    // The run itself does not exist in this version: no box for a request by message.
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(Ventana, TheTrayIconMessageShowsOrHidesTheIconOnlyWhenItChanges) {
    using Call = FakeTrayBackend::Call;
    struct Caso {
        bool mostrado;
        std::uint64_t wParam;
        std::vector<Call> llamadas;
        bool despues;
    };
    const std::vector<Caso> casos = {
        {false, 1, {Call::Add}, true},    {true, 1, {}, true},
        {true, 0, {Call::Remove}, false}, {false, 0, {}, false},
        {true, 7, {Call::Remove}, false},
    };
    for (const Caso& c : casos) {
        LeeGrabaBandera(QString::fromLatin1(kBanderaErpSync), kModoGraba, c.mostrado);
        crea();
        tray->records.clear();
        mensaje(WM_ICONO_SINCRONIZADOR, c.wParam);
        std::vector<Call> llamadas;
        for (const auto& r : tray->records)
            llamadas.push_back(r.call);
        EXPECT_EQ(llamadas, c.llamadas) << c.mostrado << " " << c.wParam;
        EXPECT_EQ(form->Tray().Shown(), c.despues);
        form.reset();
    }
}

TEST_F(Ventana, ASetThatFailedShowsItsMessageAndTheWindow) {
    const std::vector<std::pair<std::uint64_t, const char*>> casos = {
        {1, "Ocurrió un error al sincronizar pedidos"},
        {3, "Ocurrió un error al sincronizar clientes"},
        {4, "Ocurrió un error al sincronizar inventarios"},
        {6, "Ocurrió un error al sincronizar vendedores"},
        {7, "Ocurrió un error al sincronizar políticas"},
        {8, "Ocurrió un error al sincronizar lineas de productos"},
        {9, "Ocurrió un error al sincronizar monedas"},
        {10, "Ocurrió un error al sincronizar conceptos de CXC"},
        {13, "Ocurrió un error al sincronizar esquema de impuestos"},
        {30, "Ocurrió un error al sincronizar descripción de impuestos"},
        {0, "Ha ocurrido una excepción en Sincronizador Varo\rSe suspenderá la sincronización"},
        {2, "Ha ocurrido una excepción en Sincronizador Varo\rSe suspenderá la sincronización"},
    };
    crea();
    for (const auto& [archivo, texto] : casos) {
        cajas.clear();
        form->hide();
        mensaje(WM_ERROR_SINCRONIZACION, archivo);
        ASSERT_EQ(cajas.count(), 1u) << archivo;
        EXPECT_EQ(cajas.last().text, QString::fromUtf8(texto));
        EXPECT_EQ(cajas.last().kind, sa::ui::MessageKind::None);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->TiendaAbierta(), -1);
    }
}

TEST_F(Ventana, EachErpFileIsClaimedByOneUserFromTheOpeningToTheClosing) {
    agregaTienda(7, erp, datos);
    // Another user synchronizes the customers already.
    const auto usuarios = [&] {
        sa::tabledb::Session s(QStringLiteral("claims"));
        sa::tabledb::Database db(s, q(tienda));
        sa::tabledb::Table t(db, QStringLiteral("ErpSync"));
        t.open();
        std::map<int, QString> filas;
        for (t.first(); !t.eof(); t.next())
            filas[static_cast<int>(t.field(QStringLiteral("ARCHIVO")).asInteger())] =
                t.field(QStringLiteral("USUARIO")).asString();
        return filas;
    };
    {
        sa::tabledb::Session s(QStringLiteral("claims"));
        sa::tabledb::Database db(s, q(tienda));
        sa::tabledb::Table t(db, QStringLiteral("ErpSync"));
        t.open();
        ASSERT_TRUE(t.findKey({3}));
        t.edit();
        t.setValue(QStringLiteral("USUARIO"), QStringLiteral("otra"));
        t.post();
    }
    storeAdminAbre(7);
    crea();
    ASSERT_TRUE(espera([&] { return form->TiendaAbierta() == 7; }));
    const QString yo = form->Usuario();
    ASSERT_FALSE(yo.isEmpty());
    auto filas = usuarios();
    EXPECT_EQ(filas[3], QStringLiteral("otra"));
    for (int archivo : {4, 8, 9, 1, 7, 10, 6, 13, 30})
        EXPECT_EQ(filas[archivo], yo) << archivo;
    QTreeWidget* lista = form->ListView1();
    EXPECT_EQ(lista->topLevelItem(0)->text(2), QStringLiteral("otra"));
    EXPECT_EQ(lista->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(lista->topLevelItem(4)->text(2), yo);
    EXPECT_EQ(lista->topLevelItem(4)->checkState(0), Qt::Checked);
    EXPECT_FALSE(form->Mascara()[0]);
    EXPECT_TRUE(form->Mascara()[4]);

    // Checking the other user's row is refused with a box.
    lista->topLevelItem(0)->setCheckState(0, Qt::Checked);
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("Usuario otra está sincronizando este archivo"));
    EXPECT_EQ(lista->topLevelItem(0)->checkState(0), Qt::Unchecked);
    // Unchecking one's own row lets it go.
    lista->topLevelItem(4)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(usuarios()[1], QString());
    EXPECT_FALSE(form->Mascara()[4]);

    // Closing lets go of this user's claims and keeps the wanted sets, the last one
    // always off.
    storeAdminCierra();
    mensaje(WM_TIENDA_CERRADA);
    filas = usuarios();
    EXPECT_EQ(filas[3], QStringLiteral("otra"));
    for (int archivo : {4, 8, 9, 1, 7, 10, 6, 13, 30})
        EXPECT_EQ(filas[archivo], QString()) << archivo;
    EXPECT_EQ(sa::storeadmin::TiendaIni(q(tienda)).ini().readString(
                  QStringLiteral("TRAY_Mercalo_Varo"), QStringLiteral("Usuario_") + yo, QString()),
              QStringLiteral("0111011110"));
}

TEST_F(Ventana, TwoStationsNeverRunAtOnce) {
    agregaTienda(7, erp, datos);
    storeAdminAbre(7);
    crea();
    ASSERT_TRUE(espera([&] { return form->TiendaAbierta() == 7; }));

    // The other station: a second process that holds the run's lock file in the
    // shared program folder until it is told to let go.
    int tomado[2], suelta[2];
    ASSERT_EQ(::pipe(tomado), 0);
    ASSERT_EQ(::pipe(suelta), 0);
    const pid_t otra = ::fork();
    ASSERT_GE(otra, 0);
    if (otra == 0) {
        TUSRControl candado;
        candado.SetPathName(q(bin));
        candado.SetId(1);
        char c = candado.Lock() ? '1' : '0';
        (void)!::write(tomado[1], &c, 1);
        (void)!::read(suelta[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(tomado[0], &c, 1), 1);
    ASSERT_EQ(c, '1');

    form->btnSincronizar()->click();
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("Otro usuario se encuentra sincronizando, intentelo mas tarde."));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Información"));
    EXPECT_FALSE(form->Sincronizando());
    // The timer of this station is refused the same way.
    cajas.clear();
    form->Timer1Timer();
    EXPECT_EQ(cajas.count(), 1u);
    EXPECT_FALSE(form->Sincronizando());

    // The other station's run ends: this one runs, and lets go of the lock at its end.
    (void)!::write(suelta[1], &c, 1);
    int estado = 0;
    ASSERT_EQ(::waitpid(otra, &estado, 0), otra);
    for (int fd : {tomado[0], tomado[1], suelta[0], suelta[1]})
        ::close(fd);
    cajas.clear();
    // The button refused above starts a run now.
    form->btnSincronizar()->click();
    EXPECT_TRUE(espera([&] { return cajas.count() > 0; })) << "a refused click blocks the button";
    // The run's end notice comes last (after the failed set's, with the scripted ERP
    // object that reads nothing): then the lock is free again.
    TUSRControl despues;
    despues.SetPathName(q(bin));
    despues.SetId(1);
    EXPECT_TRUE(espera([&] { return despues.Lock(); })) << "the lock is let go when the run ends";
    EXPECT_FALSE(form->Sincronizando());
    despues.Unlock();
}

TEST_F(Ventana, StoppingARunWhoseWorkerWaitsForABoxDoesNotHang) {
    agregaTienda(7, erp, datos);
    {
        sa::tabledb::Session s(QStringLiteral("pedido"));
        sa::tabledb::Database db(s, q(tienda));
        sa::tabledb::Table t(db, QStringLiteral("PEDIDOS"));
        t.open();
        t.append();
        t.setValue(QStringLiteral("CVE_PEDIDO"), QStringLiteral("W1"));
        t.setValue(QStringLiteral("CVE_DOC"), QStringLiteral("      1"));
        t.setValue(QStringLiteral("CVE_ESTATUS"), 3);
        t.post();
    }
    interfaces.conCaja = true;
    storeAdminAbre(7);
    crea();
    ASSERT_TRUE(espera([&] { return form->TiendaAbierta() == 7; }));
    mensaje(WM_SINCRONIZAR, 0);
    ASSERT_TRUE(form->Sincronizando());
    ASSERT_TRUE(espera([&] { return interfaces.leyendo.load(); }));
    // The worker asks for its box while this thread is stopping it.
    interfaces.suelta = true;
    mensaje(WM_SUSPENDER_SINCRONIZACION);
    EXPECT_FALSE(form->Sincronizando());
    ASSERT_GE(cajas.count(), 1u);
    EXPECT_EQ(cajas.boxes().front().text, QStringLiteral("Error de lectura"));
}

// StoreAdmin asks for an inventory-only round (a warehouse changed in the product
// import) while a round of the customers is under way: the request is run once that
// round is over, in this one process.
TEST_F(Ventana, ARequestThatArrivesDuringARoundIsRunAfterIt) {
    agregaTienda(7, erp, datos);
    storeAdminAbre(7);
    crea();
    ASSERT_TRUE(espera([&] { return form->TiendaAbierta() == 7; }));
    // This user synchronizes the customers alone.
    for (int k = 1; k < 10; ++k)
        form->ListView1()->topLevelItem(k)->setCheckState(0, Qt::Unchecked);
    ASSERT_EQ(form->ListView1()->topLevelItem(0)->checkState(0), Qt::Checked);
    interfaces.esperaEntidad = 3;

    mensaje(WM_SINCRONIZAR, 0);
    ASSERT_TRUE(form->Sincronizando());
    ASSERT_TRUE(espera([&] { return interfaces.leyendo.load(); }));
    mensaje(WM_SINCRONIZAR, 1);
    EXPECT_TRUE(form->Sincronizando());
    EXPECT_EQ(interfaces.abiertas(), std::vector<short>{3}) << "no second round meanwhile";

    interfaces.suelta = true;
    // The customers' round ends, then the products' round runs and ends.
    ASSERT_TRUE(
        espera([&] { return interfaces.abiertas().size() == 2 && !form->Sincronizando(); }));
    EXPECT_EQ(interfaces.abiertas(), (std::vector<short>{3, 4}));
    EXPECT_EQ(form->TiendaAbierta(), 7);
    EXPECT_EQ(cajas.count(), 0u) << cajas.last().text.toStdString();
    // Nothing more follows.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->Sincronizando());
    EXPECT_EQ(interfaces.abiertas().size(), 2u);
}

// The multi-warehouse check before each round, as a table of cases over one open
// store: the warehouse number is read again for each round.
TEST_F(Ventana, TheProductsSetRunsOnlyWhenTheWarehouseStillMakesSense) {
    agregaTienda(7, erp, datos);
    storeAdminAbre(7);
    crea();
    ASSERT_TRUE(espera([&] { return form->TiendaAbierta() == 7; }));
    struct Caso {
        const char* que;
        int almacen;  // NUMALMACEN of the store
        bool multialmacen;
        std::optional<sa::ui::Answer> respuesta;  // the question, when it is asked
        bool productos;                           // the products set ran
        int almacenDespues;
    };
    const std::vector<Caso> casos = {
        {"no warehouse", 0, false, std::nullopt, true, 0},
        {"a warehouse of a multi-warehouse ERP", 3, true, std::nullopt, true, 3},
        {"the ERP stopped, the store follows", 3, false, sa::ui::Answer::Yes, true, 0},
        {"the ERP stopped, the store keeps its warehouse", 3, false, sa::ui::Answer::No, false, 3},
        {"without a warehouse nothing is asked", 0, false, std::nullopt, true, 0},
    };
    const auto almacen = [&] {
        sa::tabledb::Session s(QStringLiteral("almacen"));
        sa::tabledb::Database db(s, q(tienda));
        sa::tabledb::Query c(db, QStringLiteral("SELECT NUMALMACEN FROM CONFIGURACION"));
        c.open();
        return c.first() ? static_cast<int>(c.field(0).asInteger()) : -1;
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        {
            sa::tabledb::Session s(QStringLiteral("almacen"));
            sa::tabledb::Database db(s, q(tienda));
            sa::tabledb::Table t(db, QStringLiteral("CONFIGURACION"));
            t.open();
            if (t.first())
                t.edit();
            else
                t.append();
            t.setValue(QStringLiteral("NUMALMACEN"), c.almacen);
            t.post();
        }
        interfaces.multialmacen = c.multialmacen;
        cajas.clear();
        if (c.respuesta)
            cajas.answer(*c.respuesta, QStringLiteral("Se ha deshabilitado el manejo de "
                                                      "multialmacén de Tolvane-Varo."));
        const std::size_t antes = interfaces.abiertas().size();
        mensaje(WM_SINCRONIZAR, 1);
        ASSERT_TRUE(espera([&] { return !form->Sincronizando(); }));
        const std::vector<short> abiertas = interfaces.abiertas();
        EXPECT_EQ(abiertas.size() - antes, c.productos ? 1u : 0u);
        EXPECT_EQ(almacen(), c.almacenDespues);
        ASSERT_EQ(cajas.count(), c.respuesta ? 1u : 0u);
        if (c.respuesta) {
            EXPECT_EQ(cajas.last().text,
                      QStringLiteral("Se ha deshabilitado el manejo de multialmacén de "
                                     "Tolvane-Varo.\r\n¿Desea sincronizar este parámetro con "
                                     "StoreAdmin?"));
            EXPECT_TRUE(form->isVisible()) << "the window shows itself to ask";
            form->hide();
        }
        EXPECT_EQ(form->TiendaAbierta(), 7) << "the store stays open";
    }
}

TEST_F(Ventana, TheRightsMessageEnablesTheButtonsItNames) {
    crea();
    mensaje(WM_PERFILES_SINCRONIZACION, 1, 0);
    EXPECT_TRUE(form->btnSincronizar()->isEnabled());
    EXPECT_FALSE(form->btnConfig()->isEnabled());
    EXPECT_FALSE(form->ListView1()->isEnabled());
    mensaje(WM_PERFILES_SINCRONIZACION, 0, 1);
    EXPECT_FALSE(form->btnSincronizar()->isEnabled());
    EXPECT_TRUE(form->btnConfig()->isEnabled());
    EXPECT_TRUE(form->ListView1()->isEnabled());
}

TEST_F(Ventana, ClosingTheWindowOnlyHidesItAndShowMessagesBringItBack) {
    crea();
    mensaje(WM_MOSTRAR_SINCRONIZADOR);
    EXPECT_TRUE(form->isVisible());
    form->Button1()->click();
    EXPECT_FALSE(form->isVisible());
    // Bringing a hidden window to the front leaves it hidden; a shown one stays shown.
    mensaje(WM_BRING_TO_FRONT);
    EXPECT_FALSE(form->isVisible());
    form->VerInformacion();
    mensaje(WM_BRING_TO_FRONT);
    EXPECT_TRUE(form->isVisible());
    form->close();
    EXPECT_FALSE(form->isVisible());
    // The tray's double click shows it.
    LeeGrabaBandera(QString::fromLatin1(kBanderaErpSync), kModoGraba, true);
    form.reset();
    crea();
    tray->press(sa::tray::mouse::WM_LBUTTONDBLCLK);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(Ventana, TheListOfFilesHasItsTenRowsAndCannotBeEdited) {
    crea();
    QStringList filas;
    for (int i = 0; i < form->ListView1()->topLevelItemCount(); ++i) {
        filas << form->ListView1()->topLevelItem(i)->text(0);
        EXPECT_FALSE(form->ListView1()->topLevelItem(i)->flags() & Qt::ItemIsEditable);
    }
    EXPECT_EQ(filas, (QStringList{"Clientes", "Inventarios", "Líneas de inventarios", "Monedas",
                                  "Pedidos", "Políticas", "Conceptos CxC", "Vendedores",
                                  "Esquema Impuestos", "Descripcion Impuestos"}));
}

TEST_F(Ventana, SalirEmptiesSlotOneAndRemovesTheTrayIcon) {
    LeeGrabaBandera(QString::fromLatin1(kBanderaErpSync), kModoGraba, true);
    crea();
    ASSERT_TRUE(form->Tray().Shown());
    form->Salir1Click();
    EXPECT_EQ(tabla().slot(Program::ErpSync), 0u);
    EXPECT_FALSE(form->Tray().Shown());
    EXPECT_FALSE(tray->visible);
}

// ---------------------------------------------------------------------------
// The schedule dialog.

namespace {

// The schedule dialogs that the window has now.
std::vector<TForm2*> dialogosDe(TForm1& form) {
    std::vector<TForm2*> d;
    for (QDialog* hijo : form.findChildren<QDialog*>())
        if (auto* dialogo = dynamic_cast<TForm2*>(hijo))
            d.push_back(dialogo);
    return d;
}

// Presses "C&onfigurar..." and runs `accion` on the dialog from inside its modal loop;
// `accion` must end the dialog. False when no dialog was shown.
bool configura(TForm1& form, const std::function<void(TForm2&)>& accion) {
    bool visto = false;
    QTimer::singleShot(0, &form, [&] {
        const std::vector<TForm2*> d = dialogosDe(form);
        if (d.size() != 1 || !d.front()->isVisible()) {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            return;
        }
        visto = true;
        accion(*d.front());
    });
    form.btnConfig()->click();
    return visto;
}

// The store's settings files, in whatever case they are spelt.
std::vector<std::string> archivosTiendaIni(const fs::path& carpeta) {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(carpeta))
        if (QString::fromStdString(e.path().filename().string())
                .compare(QStringLiteral("tienda.ini"), Qt::CaseInsensitive) == 0)
            n.push_back(e.path().filename().string());
    return n;
}

}  // namespace

TEST_F(Ventana, TheScheduleIsSavedInTheStoresIniAndReadBackAtTheNextOpening) {
    agregaTienda(7, erp, datos);
    for (const std::string& n : archivosTiendaIni(tienda))
        fs::remove(tienda / n);
    // The store's file is spelt in lower case: the dialog reads and writes that file.
    sa::test::writeFile(tienda / "tienda.ini", "[TRAY_Mercalo_Varo]\nPrioridad=1\n");
    storeAdminAbre(7);
    crea();
    ASSERT_TRUE(espera([&] { return form->TiendaAbierta() == 7; }));
    EXPECT_FALSE(form->Automatico());
    EXPECT_FALSE(form->Timer1()->isActive());

    // Automatic every two hours.
    ASSERT_TRUE(configura(*form, [](TForm2& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Configuración"));
        EXPECT_TRUE(d.RadioButton1()->isChecked());
        EXPECT_FALSE(d.UpDown1()->isEnabled());
        EXPECT_EQ(d.ComboBox1()->currentText(), QStringLiteral("Minutos"));
        d.RadioButton3()->click();
        d.UpDown1()->setValue(2);
        d.ComboBox1()->setCurrentIndex(1);
        d.btnAceptar()->click();
    }));
    EXPECT_TRUE(form->Automatico());
    EXPECT_EQ(form->Intervalo(), 7200000);
    EXPECT_TRUE(form->Timer1()->isActive());
    EXPECT_EQ(form->Timer1()->interval(), 7200000);
    EXPECT_TRUE(dialogosDe(*form).empty());
    EXPECT_EQ(archivosTiendaIni(tienda), std::vector<std::string>{"tienda.ini"});
    EXPECT_EQ(sa::test::readFile(tienda / "tienda.ini"),
              "[TRAY_Mercalo_Varo]\nPrioridad=1\nAuto=1\nManual=0\nIntervalo=2\n"
              "PatronTiempo=Horas\n");

    // The next opening reads it back and runs the timer.
    storeAdminCierra();
    mensaje(WM_TIENDA_CERRADA);
    EXPECT_FALSE(form->Timer1()->isActive());
    storeAdminAbre(7);
    mensaje(WM_TIENDA_ABIERTA);
    ASSERT_TRUE(espera([&] { return form->TiendaAbierta() == 7; }));
    EXPECT_TRUE(form->Automatico());
    EXPECT_EQ(form->Intervalo(), 7200000);
    EXPECT_TRUE(form->Timer1()->isActive());
    EXPECT_EQ(form->Timer1()->interval(), 7200000);

    // Cancel changes and saves nothing.
    const std::string antes = sa::test::readFile(tienda / "tienda.ini");
    ASSERT_TRUE(configura(*form, [](TForm2& d) {
        EXPECT_TRUE(d.RadioButton3()->isChecked());
        EXPECT_TRUE(d.UpDown1()->isEnabled());
        EXPECT_EQ(d.UpDown1()->value(), 2);
        EXPECT_EQ(d.ComboBox1()->currentText(), QStringLiteral("Horas"));
        d.RadioButton1()->click();
        d.btnCancelar()->click();
    }));
    EXPECT_TRUE(form->Automatico());
    EXPECT_TRUE(form->Timer1()->isActive());
    EXPECT_EQ(sa::test::readFile(tienda / "tienda.ini"), antes);

    // Manual stops the timer.
    ASSERT_TRUE(configura(*form, [](TForm2& d) {
        d.RadioButton1()->click();
        d.btnAceptar()->click();
    }));
    EXPECT_FALSE(form->Automatico());
    EXPECT_FALSE(form->Timer1()->isActive());
    TiendaIni ini(q(tienda));
    EXPECT_FALSE(ini.ini().readBool("TRAY_Mercalo_Varo", "Auto", true));
    EXPECT_TRUE(ini.ini().readBool("TRAY_Mercalo_Varo", "Manual", false));
    EXPECT_EQ(archivosTiendaIni(tienda), std::vector<std::string>{"tienda.ini"});
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(Ventana, TheScheduleDialogComesForwardAndClosesUnappliedWhenTheStoreCloses) {
    agregaTienda(7, erp, datos);
    storeAdminAbre(7);
    crea();
    ASSERT_TRUE(espera([&] { return form->TiendaAbierta() == 7; }));
    ASSERT_TRUE(configura(*form, [&](TForm2& d) {
        d.RadioButton3()->click();
        // StoreAdmin asks for the dialog again: the open one comes forward, no other.
        form->Mensaje({WM_CONFIGURAR_SINCRONIZACION, 0, 0});
        EXPECT_EQ(dialogosDe(*form).size(), 1u);
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(d.isVisible());
        storeAdminCierra();
        form->Mensaje({WM_TIENDA_CERRADA, 0, 0});
        EXPECT_FALSE(d.isVisible());
    }));
    EXPECT_TRUE(dialogosDe(*form).empty());
    EXPECT_EQ(form->TiendaAbierta(), -1);
    EXPECT_FALSE(form->Automatico());
    EXPECT_FALSE(form->Timer1()->isActive());
    EXPECT_FALSE(TiendaIni(q(tienda)).ini().valueExists("TRAY_Mercalo_Varo", "Auto"));
}

TEST_F(Ventana, TheOpeningReadsTheScheduleAndAZeroIntervalNeverStartsTheTimer) {
    agregaTienda(7, erp, datos);
    const struct {
        const char* horario;
        bool automatico;
        int intervalo;
    } casos[] = {
        {"", false, 60000},
        {"Auto=1\n", true, 60000},
        {"Auto=1\nIntervalo=3\nPatronTiempo=Segundos\n", true, 3000},
        {"Auto=1\nIntervalo=5\nPatronTiempo=Minutos\n", true, 300000},
        {"Auto=1\nIntervalo=2\nPatronTiempo=Dias\n", true, 7200000},
        {"Auto=0\nManual=1\nIntervalo=2\nPatronTiempo=Horas\n", false, 7200000},
        {"Auto=1\nIntervalo=0\n", false, 0},
        {"Auto=1\nIntervalo=-4\n", false, 0},
    };
    crea();
    for (const auto& caso : casos) {
        for (const std::string& n : archivosTiendaIni(tienda))
            fs::remove(tienda / n);
        sa::test::writeFile(tienda / "Tienda.ini",
                            std::string("[TRAY_Mercalo_Varo]\n") + caso.horario);
        storeAdminAbre(7);
        mensaje(WM_TIENDA_ABIERTA);
        ASSERT_TRUE(espera([&] { return form->TiendaAbierta() == 7; })) << caso.horario;
        EXPECT_EQ(form->Automatico(), caso.automatico) << caso.horario;
        EXPECT_EQ(form->Intervalo(), caso.intervalo) << caso.horario;
        EXPECT_EQ(form->Timer1()->isActive(), caso.automatico) << caso.horario;
        storeAdminCierra();
        mensaje(WM_TIENDA_CERRADA);
        ASSERT_EQ(form->TiendaAbierta(), -1);
    }
}
