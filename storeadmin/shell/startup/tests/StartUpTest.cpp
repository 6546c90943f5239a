// The entry routine run inside the test process on an installation built in a
// temporary folder (registry hives through SA_REGISTRY), its boxes going to the
// scripted message service and its dialogs answered by a timer, as a user would.
#include "startup/StartUp.h"

#include "abretienda/FAbrirTn.h"
#include "frmprincipal/FPrincipal.h"
#include "ipc/SharedRecords.h"
#include "login/FAcceso.h"
#include "login/Perfiles.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "settings/StoreAdminIni.h"
#include "settings/StoreAdminRegistry.h"
#include "startup/InstanciaUnica.h"
#include "startup/VerificaBDE.h"
#include "testsupport/TestSupport.h"
#include "winipc/NamedMutex.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace fs = std::filesystem;
using namespace sa::storeadmin;

namespace {

// Finds a shown top-level window of type T, or nullptr. Hidden ones are passed over, so a dialog
// that was answered but not yet destroyed is not answered again.
template <typename T>
T* ventana() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = dynamic_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// Runs `paso` every 20 ms from the event loop (also inside modal dialogs) until it
// answers true; gives up after 10 s and closes every window.
class StartUpScript {
public:
    // The script must be made before Ejecuta is called, since Ejecuta does not return until the
    // windows are closed and only the timer can act meanwhile.
    explicit StartUpScript(std::function<bool()> paso) : m_paso(std::move(paso)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // 500 rounds of 20 ms are the 10 s; the 501st records the failure without calling the
            // step again. Closing the windows lets the blocked start-up return, so the test ends
            // instead of hanging.
            if (++m_vueltas > 500) {
                ADD_FAILURE() << "the script did not finish";
                m_timer.stop();
                QApplication::closeAllWindows();
                return;
            }
            if (m_paso())
                m_timer.stop();
        });
        m_timer.start(20);
    }

private:
    // Declared before the timer and so destroyed after it: the timer's handler uses this function.
    std::function<bool()> m_paso;
    QTimer m_timer;
    int m_vueltas = 0;
};

// Prepares what one run of StartUp needs and offers readers for the traces it leaves: the boxes
// shown, the counter in the ini file and the active store in the registry.
struct Arranque : ::testing::Test {
    sa::test::TempDir inst{"inst"};
    // Derived from inst, which therefore has to be declared first.
    QString bin = QString::fromStdString((inst / "bin").string());
    sa::ui::ScriptedMessages cajas;

    void SetUp() override {
        sa::install::buildInstallation(
            {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
        ::setenv("SA_REGISTRY", (inst / "registry").c_str(), 1);
    }
    // The texts of the boxes in the order they were shown, so that one comparison checks both
    // wording and order.
    QStringList textos() const {
        QStringList t;
        for (const auto& c : cajas.boxes())
            t << c.text;
        return t;
    }
    // This reader and the next build their settings object on each call, so they give the value of
    // that moment, whether the store is open or already closed.
    int enUso() const { return StoreAdminIni(bin).EnUso(0); }
    std::optional<QString> tiendaActiva() const { return InstallKey(bin).TiendaActiva(); }
};

}  // namespace

TEST_F(Arranque, WithoutTheDatabaseEngineShowsTheBoxAndMakesNothing) {
    // Removing this key from the freshly built installation is enough to make the engine check
    // fail.
    sa::win::RegistryKey(sa::win::RootKey::LocalMachine, kLlaveBdeBlw32).remove();
    EXPECT_EQ(StartUp(bin).Ejecuta(), StartUpResult::NoArranca);
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, kTextoSinBDE);
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Error de configuración."));
    EXPECT_EQ(cajas.last().kind, sa::ui::MessageKind::Error);
    // No lock file means that the start ended before the mutex was even created, so the engine
    // check has to stay ahead of it.
    EXPECT_FALSE(fs::exists(sa::win::NamedMutex::lockFile(kMercaloMutex)));
    EXPECT_EQ(ventana<TfrmPrincipal>(), nullptr);
}

TEST_F(Arranque, WhileAnotherStoreAdminRunsEndsWithoutAWindow) {
    // The test itself holds the mutex in the place of another running copy. Ending for this reason
    // counts as a normal result and shows no box.
    sa::win::NamedMutex otro(kMercaloMutex);
    ASSERT_TRUE(otro.tryLock());
    EXPECT_EQ(StartUp(bin).Ejecuta(), StartUpResult::Normal);
    EXPECT_EQ(cajas.count(), 0u);
    EXPECT_EQ(ventana<TfrmPrincipal>(), nullptr);
}

TEST_F(Arranque, WithoutDbTranslateEndsSilentlyAndReleasesTheMutex) {
    // The program folder belongs to this test, so the library can be deleted without touching the
    // build's own folder.
    fs::remove(inst / "bin" / "libDbTranslate.so");
    EXPECT_EQ(StartUp(bin).Ejecuta(), StartUpResult::SinTraduccion);
    EXPECT_EQ(cajas.count(), 0u);
    EXPECT_EQ(ventana<TfrmPrincipal>(), nullptr);
    // Asked after Ejecuta has returned: this early way out must also give the mutex back, or the
    // next start would take itself for a second copy.
    EXPECT_FALSE(sa::win::NamedMutex::isHeld(kMercaloMutex));
}

TEST_F(Arranque, TheAdministratorLogsInOpensTheExampleStoreAndClosesIt) {
    TfrmPrincipal* principal = nullptr;
    bool abierta = false;
    QString usuarioEnBarra, titulo;
    // Starts at -1, which is no count of users, so a script that never reached the open store
    // cannot pass for a counter of 0.
    int enUsoAbierta = -1;
    // The example store has no ERP folders: the user goes on without them.
    cajas.answer(sa::ui::Answer::No, QStringLiteral("modificar los directorios"));
    // Each round handles one window and returns false to be called again. The dialogs are looked
    // for before the main window, because that one may already be visible behind them.
    StartUpScript guion([&] {
        if (auto* abrir = ventana<TfrmAbrirTienda>()) {
            EXPECT_TRUE(abrir->SeleccionaTienda(0));
            abrir->btnAceptar()->click();
            return false;
        }
        // The user and password are those of the administrator that the first start seeds, as the
        // box text checked below says.
        if (auto* acceso = ventana<TfrmAcceso>()) {
            acceso->edtUsuario()->setText("KESTO4");
            acceso->edtContrasena()->setText("KESTO4");
            acceso->btnAceptar()->click();
            return false;
        }
        principal = ventana<TfrmPrincipal>();
        // The main window can be visible before its store is open, so visibility alone does not
        // end the wait.
        if (!principal || !principal->TiendaAbierta())
            return false;
        // What the window shows is copied into locals here, because the checks after Ejecuta run
        // when the window has been closed.
        abierta = true;
        usuarioEnBarra = principal->PanelUsuario()->text();
        titulo = principal->windowTitle();
        enUsoAbierta = enUso();
        EXPECT_TRUE(sa::win::NamedMutex::isHeld(kMercaloMutex));
        EXPECT_TRUE(TienePerfil(perfil::ControlUsuarios));
        EXPECT_EQ(tiendaActiva(), QStringLiteral("0"));
        EXPECT_EQ(OpenStoreBlock().read().storeOpen, true);
        // Closing the main window lets Ejecuta return; the checks of the open state must come
        // before it.
        principal->close();
        return true;
    });
    EXPECT_EQ(StartUp(bin).Ejecuta(), StartUpResult::Normal);

    // Shows that the script reached the open store; the checks inside it would otherwise be
    // skipped without notice.
    EXPECT_TRUE(abierta);
    EXPECT_EQ(usuarioEnBarra, QStringLiteral("Usuario: KESTO4"));
    EXPECT_EQ(titulo, QStringLiteral(
                          "0-Tienda Ejemplo, S.A. de C.V. -TOLVANE Mercalo Comercio Electrónico"));
    // The counter goes from 0 to 1 while the store is open and is back at 0 after closing.
    EXPECT_EQ(enUsoAbierta, 1);
    // The example store has no ERP folders, which the user is told; the first start
    // seeded the administrator and told so.
    EXPECT_EQ(textos(),
              (QStringList{"El directorio de Varo es incorrecto.",
                           "La tabla usuarios ha sido inicializada con el usuario: \n\r'KESTO4'.",
                           "¿Desea modificar los directorios para interactuar correctamente\r\n"
                           "con su tienda virtual?",
                           "Su tienda virtual requiere de directorios correctos\r\n"
                           "para funcionar correctamente"}));
    // Closed: the counter back, the registry's store "-1", the record cleared, the
    // mutex released.
    EXPECT_EQ(enUso(), 0);
    EXPECT_EQ(tiendaActiva(), QStringLiteral("-1"));
    EXPECT_FALSE(OpenStoreBlock().read().storeOpen);
    EXPECT_FALSE(sa::win::NamedMutex::isHeld(kMercaloMutex));
}

TEST_F(Arranque, ACancelledLoginLeavesTheStoreClosed) {
    // Remembers that the login was dismissed. Without it the script could close a main window that
    // is visible before the login appears, and the cancel would never be exercised.
    bool cancelado = false;
    StartUpScript guion([&] {
        if (auto* abrir = ventana<TfrmAbrirTienda>()) {
            EXPECT_TRUE(abrir->SeleccionaTienda(0));
            abrir->btnAceptar()->click();
            return false;
        }
        if (auto* acceso = ventana<TfrmAcceso>()) {
            acceso->btnCancelar()->click();
            cancelado = true;
            return false;
        }
        auto* principal = ventana<TfrmPrincipal>();
        if (!cancelado || !principal)
            return false;
        // The main window stays up without a store, and its title has neither the store's number
        // nor its name in front.
        EXPECT_FALSE(principal->TiendaAbierta());
        EXPECT_EQ(principal->windowTitle(), QStringLiteral("TOLVANE Mercalo Comercio Electrónico"));
        principal->close();
        return true;
    });
    EXPECT_EQ(StartUp(bin).Ejecuta(), StartUpResult::Normal);
    // Stops here if the login was never cancelled, since the box checks below would then describe
    // another course.
    ASSERT_TRUE(cancelado);
    // Only the last of the three boxes belongs to the cancelled login, so only its text is
    // compared.
    ASSERT_EQ(cajas.count(), 3u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("Para abrir una tienda es necesario introducir\r\n"
                                                "una clave de usuario y contraseña válidos."));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Información"));
    EXPECT_EQ(enUso(), 0);
    // Only "0", the store chosen in the dialog, is ruled out; a missing value or another one also
    // passes.
    EXPECT_NE(tiendaActiva(), QStringLiteral("0"));
}

TEST(AtiendeActivacion, TheRestoreCommandBringsAMinimizedWindowBack) {
    QWidget w;
    w.showMinimized();
    // Both parts have to match: first the right message with another command, then the right
    // command in another message. Each must return false and leave the window minimized.
    EXPECT_FALSE(AtiendeActivacion(w, {WM_SYSCOMMAND, 0, 0}));
    EXPECT_FALSE(AtiendeActivacion(w, {WM_SYSCOMMAND + 1, SC_RESTORE, 0}));
    EXPECT_TRUE(w.isMinimized());
    EXPECT_TRUE(AtiendeActivacion(w, {WM_SYSCOMMAND, SC_RESTORE, 0}));
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
}

// Restoring takes away the minimized state alone. Minimized together with maximized comes back
// maximized, while minimized alone comes back at normal size; a window that was not minimized
// keeps its state.
TEST(AtiendeActivacion, TheRestoredWindowKeepsTheStateItHadBeforeMinimizing) {
    const struct {
        Qt::WindowStates antes;
        bool maximizada;
    } casos[] = {
        {Qt::WindowNoState, false},
        {Qt::WindowMaximized, true},
        {Qt::WindowMinimized, false},
        {Qt::WindowMinimized | Qt::WindowMaximized, true},
    };
    for (const auto& caso : casos) {
        QWidget w;
        w.setWindowState(caso.antes);
        w.show();
        EXPECT_TRUE(AtiendeActivacion(w, {WM_SYSCOMMAND, SC_RESTORE, 0}));
        EXPECT_FALSE(w.isMinimized());
        // The starting state is printed on a failure, because the loop gives no other hint of the
        // case.
        EXPECT_EQ(w.isMaximized(), caso.maximizada) << caso.antes;
        EXPECT_TRUE(w.isVisible());
    }
}
