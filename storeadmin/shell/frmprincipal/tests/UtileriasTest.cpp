// The main window's smaller duties: the store lock and its login, the user-reports
// submenu, the file control entry and its guard between stations, the suite's
// assistance and update services, and F1.
#include "PrincipalPrueba.h"

#include "catalogo/FMostradorNvaCateg.h"
#include "catalogo/FMostradorProdDet.h"
#include "contrasena/HashContrasena.h"
#include "formulas/FCatalogoFormulas.h"
#include "formulas/FFormula.h"
#include "frmprincipal/ApplicationHelp.h"
#include "ipc/Messages.h"
#include "ipc/USRControl.h"
#include "login/Perfiles.h"
#include "tabledb/TableDb.h"
#include "testsupport/ChildProcess.h"
#include "ui/Help.h"
#include "ui/testing/QtPrinters.h"
#include "ui/testing/RecordingDesktop.h"
#include "ui/testing/RecordingHelp.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using namespace sa::storeadmin::prueba;
using namespace std::chrono_literals;
using A = sa::storeadmin::Action;
using sa::ui::Answer;

namespace {

// Compared as a whole, so the two spaces after the hyphen count.
const QString kBloqueado = QStringLiteral("Bloqueado -  TOLVANE Mercalo Comercio Electrónico");

// A user of the stores registry; `sinDerechos` are the positions not granted.
void agregaUsuario(TdtmPrincipal& dtm, const QString& usuario, const QString& clave,
                   const QString& contrasena, int tienda, const QList<int>& sinDerechos = {}) {
    // One letter per right, all granted at first. Each position in `sinDerechos` must be below
    // kNumPerfiles, because it indexes the string directly.
    QString perfil(kNumPerfiles, u'V');
    for (int p : sinDerechos)
        perfil[p] = u'F';
    dtm.AbreUsuarios();
    sa::tabledb::Table& t = dtm.tblUsuarios();
    t.append();
    t.setValue(QStringLiteral("USUARIO"), usuario);
    // The name and the access key get the same text, so a check of the user panel cannot tell
    // which of the two it shows.
    t.setValue(QStringLiteral("NOMBRE"), clave);
    t.setValue(QStringLiteral("TIPO"), QStringLiteral("U"));
    t.setValue(QStringLiteral("CLAVEACCESO"), clave);
    // The row holds the hash, while the tests type the plain password through `tecleos`.
    t.setValue(QStringLiteral("CONTRASENA"), HashContrasena(contrasena, 1000));
    t.setValue(QStringLiteral("ACTIVO"), true);
    t.setValue(QStringLiteral("PERFIL"), perfil);
    t.setValue(QStringLiteral("CVETIENDA"), tienda);
    t.post();
}

// A RepUsr row; answers its number.
int agregaReporte(TdtmPrincipal& dtm, const QString& nombre, bool enMenu, bool enPantalla,
                  const QString& formato) {
    sa::tabledb::Table& t = dtm.tblRepUsr();
    if (!t.isOpen())
        t.open();
    t.append();
    t.setValue(QStringLiteral("NOMBRE"), nombre);
    t.setValue(QStringLiteral("VERENMENU"), enMenu ? QStringLiteral("T") : QStringLiteral("F"));
    t.setValue(QStringLiteral("VERENPANTALLA"),
               enPantalla ? QStringLiteral("T") : QStringLiteral("F"));
    t.setValue(QStringLiteral("FORMATO"), formato);
    t.post();
    // NUMERO is not set above, so it is read back from the table once the row is posted and
    // refreshed.
    t.refresh();
    return static_cast<int>(t.field(QStringLiteral("NUMERO")).asInteger());
}

// Texts of the visible entries in menu order. Hidden entries are skipped, so a gap between two
// visible ones would not show in the result.
QStringList reportesVisibles(const MainWindowController& c) {
    QStringList r;
    for (int i = 0; i < kNumReportesMenu; ++i)
        if (c.Reporte(i).visible)
            r << c.Reporte(i).texto;
    return r;
}

// Gives up after five seconds without failing by itself; the caller's check of the contents is
// what fails then. The steady clock keeps the limit independent of changes to the system time.
void esperaArchivo(const fs::path& archivo) {
    const auto fin = std::chrono::steady_clock::now() + 5s;
    while (!fs::exists(archivo) && std::chrono::steady_clock::now() < fin)
        std::this_thread::sleep_for(10ms);
}

// sendEvent delivers the key before it returns, so the caller can check the outcome at once. The
// widget needs neither to be shown nor to have the focus. `repetida` marks the press as one
// produced by holding the key down.
void pulsaF1(QWidget* w, bool repetida = false) {
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier, QString(), repetida);
    QApplication::sendEvent(w, &f1);
}

}  // namespace

// ---------------------------------------------------------------------------
// The store lock.

TEST_F(Principal, LockingKeepsTheStoreOpenBehindTheBlankPageUntilAUserLogsInAgain) {
    agregaTiendaConErp(1);
    abre(1);
    c->Ejecuta(A::Clientes);
    FakeModule* clientes = modulo(Module::Clientes);
    ASSERT_NE(clientes, nullptr);
    // Forgets the calls made on entering the page, so that the list below holds just what the lock
    // causes.
    clientes->llamadas.clear();

    c->Ejecuta(A::BloquearTiendaBoton);
    EXPECT_TRUE(c->Bloqueada());
    EXPECT_EQ(c->PaginaActiva(), Page::Bloqueo);
    EXPECT_EQ(c->TituloBanda(), kBloqueado);
    EXPECT_EQ(c->Estado(A::BloquearTiendaBoton).texto, QStringLiteral("Desbloquear tienda"));
    EXPECT_EQ(c->Estado(A::BloquearTiendaMenu).texto, QStringLiteral("Desbloquear tienda..."));
    // Both lock items must stay enabled, since they are how the user gets back in.
    EXPECT_TRUE(c->Estado(A::BloquearTiendaBoton).habilitada);
    EXPECT_TRUE(c->Estado(A::BloquearTiendaMenu).habilitada);
    // The expected set comes from the controller's own action table, so an action added there with
    // this mark is covered without touching the test.
    for (const ActionDescription& d : Descripciones())
        if (DesactivadaPorBloqueo(d.accion)) {
            EXPECT_FALSE(c->Estado(d.accion).habilitada) << d.nombre;
        }
    EXPECT_FALSE(c->Estado(A::CambiarContrasena).visible);
    // The recorded text is the enabled flag followed by the item count: disabled, two items. The
    // zones page is given one item instead.
    EXPECT_EQ(clientes->llamadas, std::vector<std::string>{"HabilitaMenu 0 2"});
    // Only the window is closed to the user: the store stays open and connected.
    EXPECT_TRUE(c->TiendaAbierta());
    EXPECT_EQ(dtm->TiendaActual(), 1);
    EXPECT_NE(dtm->BDStoreAdminTiendas(), nullptr);
    EXPECT_EQ(enUso(1), 1);
    // Still the single login made by abre(1): locking asks for none.
    EXPECT_EQ(servicios.pedidosAcceso.size(), 1u);

    clientes->llamadas.clear();
    servicios.accesos.push_back(QStringLiteral("000"));
    // Locked from the button and unlocked from the menu, which shows that both actions switch the
    // same state.
    c->Ejecuta(A::BloquearTiendaMenu);
    EXPECT_FALSE(c->Bloqueada());
    ASSERT_EQ(servicios.pedidosAcceso.size(), 2u);
    EXPECT_EQ(servicios.pedidosAcceso.back(), std::make_pair(1, LoginMode::Normal));
    // The page that was active before the lock comes back, not the orders page that a newly opened
    // store starts on.
    EXPECT_EQ(c->PaginaActiva(), Page::Clientes);
    EXPECT_EQ(c->TituloBanda(), QStringLiteral("Administrador de clientes"));
    EXPECT_EQ(c->Estado(A::BloquearTiendaBoton).texto, QStringLiteral("Bloquear tienda"));
    EXPECT_EQ(c->Estado(A::BloquearTiendaMenu).texto, QStringLiteral("Bloquear tienda"));
    // The item reads after a lock as it read before it.
    for (A a : {A::BloquearTiendaBoton, A::BloquearTiendaMenu})
        EXPECT_EQ(c->Estado(a).texto, QString::fromUtf8(Descripcion(a).texto));
    for (const ActionDescription& d : Descripciones())
        if (DesactivadaPorBloqueo(d.accion)) {
            EXPECT_TRUE(c->Estado(d.accion).habilitada) << d.nombre;
        }
    EXPECT_TRUE(c->Estado(A::CambiarContrasena).visible);
    EXPECT_EQ(c->Panel(3), QStringLiteral("Usuario: KESTO4"));
    // The order matters to the frame: it has the rights of whoever logged in before its menu and
    // actions are enabled, and it is started and focused last.
    EXPECT_EQ(clientes->llamadas,
              (std::vector<std::string>{"AsignaDerechos", "HabilitaMenu 1 2", "HabilitaAcciones",
                                        "Inicia 1", "EnfocaRejilla"}));
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(Principal, AStoreLockedOnTheZonesPageDisablesOnlyTheFirstItemOfItsMenu) {
    agregaTiendaConErp(1);
    abre(1);
    c->Ejecuta(A::Envios);
    FakeModule* zonas = modulo(Module::Envios);
    ASSERT_NE(zonas, nullptr);
    // Not cleared again between the two clicks, so one list covers the lock and the unlock in
    // sequence.
    zonas->llamadas.clear();
    // The same click handler locks an open store and, when it is locked, asks for the login.
    c->tbtnActivaTiendaClick();
    servicios.accesos.push_back(QStringLiteral("000"));
    c->tbtnActivaTiendaClick();
    // The zones frame is neither started again nor given the focus.
    EXPECT_EQ(zonas->llamadas, (std::vector<std::string>{"HabilitaMenu 0 1", "AsignaDerechos",
                                                         "HabilitaMenu 1 1", "HabilitaAcciones"}));
}

TEST_F(Principal, UnlockingWithCancelKeepsEveryActionDisabled) {
    agregaTiendaConErp(1);
    abre(1);
    c->tbtnActivaTiendaClick();
    // One cancelled login. The lock must survive it with the title and the disabled actions as
    // they were.
    servicios.accesos.push_back(std::nullopt);
    c->tbtnActivaTiendaClick();
    EXPECT_TRUE(c->Bloqueada());
    EXPECT_EQ(c->TituloBanda(), kBloqueado);
    for (const ActionDescription& d : Descripciones())
        if (DesactivadaPorBloqueo(d.accion)) {
            EXPECT_FALSE(c->Estado(d.accion).habilitada) << d.nombre;
        }
    // Cancelling is the user's choice, so no box is shown, unlike a refused key or password.
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(Principal, WhileLockedNoCompanionMessageEnablesWhatTheLockDisabled) {
    agregaTiendaConErp(1);
    abre(1);
    c->tbtnActivaTiendaClick();
    // Messages from the companion programs enter here and not through Ejecuta, so they could
    // change the state of an action without passing the check made on running one.
    c->Mensaje({WM_HABILITAR_TRANSMISION, 1, 0});
    c->Mensaje({WM_SINCRONIZAR, kSincronizadorLibre, 0});
    // Lets any work posted by the two messages run before the states are read.
    procesa();
    for (A a :
         {A::TiendaEnviarWEB, A::TiendaAbrir, A::CerrarTienda, A::TiendaNueva, A::MonitorearVaro})
        EXPECT_FALSE(c->Estado(a).habilitada) << Descripcion(a).nombre;
}

// Whatever reaches the controller while the store is locked, an action the lock
// disabled does not run, and every frame made so far is locked with the store; logging
// in again unlocks them.
TEST_F(Principal, WhileLockedNeitherTheLockedActionsNorTheFramesRun) {
    agregaTiendaConErp(1);
    abre(1);
    c->Ejecuta(A::Clientes);
    c->Ejecuta(A::Vendedores);
    c->tbtnActivaTiendaClick();
    ASSERT_TRUE(c->Bloqueada());
    // The orders frame is in the list although the test does not ask for it: opening the store
    // enters its page and creates it.
    for (Module m : {Module::Pedidos, Module::Clientes, Module::Vendedores})
        EXPECT_TRUE(modulo(m)->Bloqueado()) << static_cast<int>(m);
    // Taken after the lock. Inventarios and Visitantes have no frame yet, so a locked action that
    // ran anyway would raise the count as well as change the page.
    const int creados = modulosCreados;
    for (A a : {A::Pedidos, A::Inventarios, A::Visitantes, A::Configuracion, A::CerrarTienda}) {
        c->Ejecuta(a);
        EXPECT_EQ(c->PaginaActiva(), Page::Bloqueo) << Descripcion(a).nombre;
    }
    EXPECT_EQ(modulosCreados, creados);
    EXPECT_TRUE(servicios.ventanas.empty());
    // CerrarTienda was among the actions tried, so the store must still be open here.
    EXPECT_TRUE(c->TiendaAbierta());

    servicios.accesos.push_back(QStringLiteral("000"));
    c->tbtnActivaTiendaClick();
    ASSERT_FALSE(c->Bloqueada());
    for (Module m : {Module::Pedidos, Module::Clientes, Module::Vendedores})
        EXPECT_FALSE(modulo(m)->Bloqueado()) << static_cast<int>(m);
    // Running an action that was refused a moment ago shows that the unlock restores the running
    // of actions and not just their enabled state.
    c->Ejecuta(A::Pedidos);
    EXPECT_EQ(c->PaginaActiva(), Page::Pedidos);
}

TEST_F(Principal, UnlockingAsAnotherUserGivesTheActiveFrameThatUsersRightsAtOnce) {
    agregaTiendaConErp(1);
    // Added for store 1 and without two of the rights, so that the change from the administrator
    // shows both in an action and in the lists given to the frames.
    agregaUsuario(*dtm, "001", "CAJERO", "CLAVE1", 1,
                  {perfil::ControlUsuarios, perfil::DetalleCliente});
    abre(1);
    FakeModule* pedidos = modulo(Module::Pedidos);
    ASSERT_NE(pedidos, nullptr);
    c->Ejecuta(A::Clientes);
    c->tbtnActivaTiendaClick();
    // Cleared after the lock, so that whatever is recorded from here on belongs to the unlock.
    pedidos->llamadas.clear();

    servicios.accesos.push_back(QStringLiteral("001"));
    c->tbtnActivaTiendaClick();
    ASSERT_FALSE(c->Bloqueada());
    EXPECT_EQ(c->Panel(3), QStringLiteral("Usuario: CAJERO"));
    // Just the action tied to a denied right goes off; Configuracion, checked next, stays
    // available to this user.
    EXPECT_FALSE(c->Estado(A::Usuarios).habilitada);
    EXPECT_TRUE(c->Estado(A::Configuracion).habilitada);
    // The customers frame: 100 (missing), 101, 102, 60 ... 65, 103.
    QList<bool> esperados(10, true);
    esperados[0] = false;
    EXPECT_EQ(modulo(Module::Clientes)->derechos, esperados);
    // The orders frame takes the new rights when it is entered next.
    EXPECT_TRUE(pedidos->llamadas.empty());
    c->Ejecuta(A::Pedidos);
    // Each frame receives a list of its own: ten entries with the first denied for customers, nine
    // with the fifth denied for orders. An index in one list therefore means nothing in the other.
    QList<bool> pedido(9, true);
    pedido[4] = false;
    EXPECT_EQ(pedidos->derechos, pedido);
}

TEST_F(Principal, OnlyAUserOfTheStoreWithItsPasswordUnlocksIt) {
    agregaTiendaConErp(1);
    // A valid key and password, but registered for store 2, so the refusal below can come from the
    // store alone.
    agregaUsuario(*dtm, "002", "OTRA", "CLAVE2", 2);
    agregaUsuario(*dtm, "003", "VENDE", "CLAVE3", 1);
    abre(1);
    c->tbtnActivaTiendaClick();
    cajas.clear();
    // The three refusals come before the accepted entry because a click on an unlocked store would
    // lock it again instead of asking for a login. A null `caja` means that no box is expected.
    const struct {
        const char* clave;
        const char* contrasena;
        bool desbloquea;
        const char* caja;
    } intentos[] = {
        {"OTRA", "CLAVE2", false, "registrado en otra tienda"},
        {"VENDE", "MALA", false, "La contraseña es incorrecta."},
        {"NADIE", "CLAVE3", false, "Usuario Invalido."},
        {"vende", "CLAVE3", true, nullptr},
    };
    for (const auto& intento : intentos) {
        SCOPED_TRACE(intento.clave);
        cajas.clear();
        // Goes through the real LoginCheck in FakeServices::Acceso. The last entry types the key
        // in lower case although it was stored as VENDE, so the case of the key must not matter.
        servicios.tecleos.push_back({intento.clave, intento.contrasena});
        c->tbtnActivaTiendaClick();
        EXPECT_EQ(c->Bloqueada(), !intento.desbloquea);
        if (intento.caja) {
            ASSERT_EQ(cajas.count(), 1u);
            // Part of the text is enough, as the first case gives just a fragment of its box.
            EXPECT_TRUE(cajas.last().text.contains(QString::fromUtf8(intento.caja)))
                << cajas.last().text.toStdString();
        } else {
            EXPECT_EQ(cajas.count(), 0u);
        }
    }
    EXPECT_EQ(c->Panel(3), QStringLiteral("Usuario: VENDE"));
    // VENDE was added without denied positions, so the profile in force is kNumPerfiles letters V.
    EXPECT_EQ(PerfilesActuales(), QString(kNumPerfiles, u'V'));
}

TEST_F(Principal, ClosingALockedStoreLeavesNoLockBehind) {
    agregaTiendaConErp(1);
    abre(1);
    c->tbtnActivaTiendaClick();
    // Closing arrives as a message because the CerrarTienda action itself is disabled by the lock.
    c->Mensaje({WM_CERRAR_TIENDA, 1, 0});
    EXPECT_FALSE(c->Bloqueada());
    EXPECT_EQ(c->Estado(A::BloquearTiendaBoton).texto, QStringLiteral("Bloquear tienda"));
    // With no store open there is nothing to lock, so the item reads as unlocked but cannot be
    // used.
    EXPECT_FALSE(c->Estado(A::BloquearTiendaBoton).habilitada);

    abre(1);
    EXPECT_EQ(c->PaginaActiva(), Page::Pedidos);
    EXPECT_EQ(c->TituloBanda(), QStringLiteral("Administrador de pedidos"));
    // The button locks again, without a login.
    const std::size_t accesos = servicios.pedidosAcceso.size();
    // Had the earlier lock survived the closing, this press would be taken as an unlock and would
    // ask for a login, and the count below would grow by one.
    c->Ejecuta(A::BloquearTiendaBoton);
    EXPECT_TRUE(c->Bloqueada());
    EXPECT_EQ(servicios.pedidosAcceso.size(), accesos);
}

TEST_F(Principal, TheHelpContextIsTheActiveModulesAndNoneWhileLockedOrClosed) {
    // No store is open yet, so the context is 0, the same value that is expected once the store is
    // locked.
    EXPECT_EQ(c->ContextoAyuda(), 0);
    agregaTiendaConErp(1);
    abre(1);
    EXPECT_EQ(c->ContextoAyuda(), 3);
    c->Ejecuta(A::Vendedores);
    // The value follows the active page: it was 3 on the orders page and changes on entering the
    // sellers page.
    EXPECT_EQ(c->ContextoAyuda(), 161);
    c->tbtnActivaTiendaClick();
    EXPECT_EQ(c->ContextoAyuda(), 0);
}

// ---------------------------------------------------------------------------
// The user reports.

TEST_F(Principal, TheReportsMenuShowsTheFirstTenRowsMarkedForIt) {
    QStringList marcados;
    QList<int> etiquetas;
    // Thirteen rows without numbers 2 and 5 leave eleven marked ones, one more than the menu
    // holds. The tenth entry is R11, and R12 must be dropped.
    for (int i = 0; i < 13; ++i) {
        const QString nombre = QStringLiteral("R%1").arg(i);
        const bool enMenu = i != 2 && i != 5;
        // The report path does not exist and still no box is expected: filling the menu does not
        // look for the files.
        const int numero = agregaReporte(*dtm, nombre, enMenu, true, "/no/existe.QR2");
        if (enMenu) {
            marcados << nombre;
            // The label carries the row number on top of a fixed base, so an entry leads back to
            // its row even where unmarked rows make menu positions and row positions differ.
            etiquetas << kBaseEtiquetaReporte + numero;
        }
    }
    // Stops here if the rows are not as planned, since the loop below reads `etiquetas` by index.
    ASSERT_EQ(marcados.size(), 11);
    c->CargaReportesUsuario();
    EXPECT_EQ(reportesVisibles(*c), marcados.mid(0, 10));
    for (int i = 0; i < kNumReportesMenu; ++i)
        EXPECT_EQ(c->Reporte(i).etiqueta, etiquetas[i]);
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(Principal, AReportItemOpensTheRowThatFilledIt) {
    sa::test::TempDir reportes("reportes");
    auto archivo = [&](const char* nombre) {
        const fs::path p = reportes / nombre;
        std::ofstream(p) << "reporte";
        return q(p);
    };
    // Named `cc` because `c` is the fixture's controller, which the lambda and the checks below
    // still need.
    const QString a = archivo("a.QR2"), b = archivo("b.QR2"), cc = archivo("c.QR2");
    // The unmarked rows lie between the marked ones so that positions differ: item 1 is B, the
    // third row, and item 2 is C, the fifth. Using the item as a row position would open the wrong
    // file.
    agregaReporte(*dtm, "A", true, true, a);
    agregaReporte(*dtm, "oculto", false, true, a);
    agregaReporte(*dtm, "B", true, false, b);
    agregaReporte(*dtm, "oculto 2", false, false, b);
    agregaReporte(*dtm, "C", true, true, cc);
    agregaReporte(*dtm, "D", true, true, q(reportes / "falta.QR2"));
    c->CargaReportesUsuario();
    ASSERT_EQ(reportesVisibles(*c), (QStringList{"A", "B", "C", "D"}));

    // The third argument of agregaReporte decides the route: C is previewed, while B was added
    // with VERENPANTALLA off and goes to the printer. An empty `caja` means that no box is
    // expected.
    const struct {
        const char* caso;
        int item;
        bool vistaPosible;
        std::vector<QString> vistas, impresiones;
        QString caja, titulo;
    } casos[] = {
        {"previewed", 2, true, {cc}, {}, {}, {}},
        {"printed", 1, true, {}, {b}, {}, {}},
        {"file missing",
         3,
         true,
         {},
         {},
         "No existe el archivo en la ruta especificada",
         "Mercalo2.0 Precaución"},
        {"preview failed",
         0,
         false,
         {a},
         {},
         "No es posible visualizar el reporte.",
         "Mercalo2.0 Error"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        servicios.vistas.clear();
        servicios.impresiones.clear();
        servicios.vistaPosible = caso.vistaPosible;
        cajas.clear();
        c->Reporte0Click(caso.item);
        // The failed preview is recorded too, because the double notes the request before it
        // answers. For the missing file both lists stay empty: the check of the file comes before
        // any preview or printing.
        EXPECT_EQ(servicios.vistas, caso.vistas);
        EXPECT_EQ(servicios.impresiones, caso.impresiones);
        if (caso.caja.isEmpty()) {
            EXPECT_EQ(cajas.count(), 0u);
        } else {
            ASSERT_EQ(cajas.count(), 1u);
            EXPECT_EQ(cajas.last().text, caso.caja);
            EXPECT_EQ(cajas.last().caption, caso.titulo);
        }
    }
}

TEST_F(Principal, TheReportsMenuIsRebuiltAfterTheReportsWindowAndTheOpenStoreDialog) {
    EXPECT_TRUE(reportesVisibles(*c).isEmpty());
    // Adds the row while the reports window is shown, as a user would in it, so the entry can
    // appear just if the menu is filled again after the window closes.
    servicios.alMostrar = [&](ModalWindow v) {
        if (v == ModalWindow::ReportesUsuario)
            agregaReporte(*dtm, "Nuevo", true, true, "x.QR2");
    };
    agregaTiendaConErp(1);
    abre(1);
    c->Ejecuta(A::ReporUsuario);
    EXPECT_EQ(reportesVisibles(*c), QStringList{"Nuevo"});

    // Added behind the controller's back. The next action finds no queued answer in `aperturas`,
    // which the double treats as a cancel, and the menu must be refilled all the same.
    agregaReporte(*dtm, "Otro", true, true, "y.QR2");
    c->actTiendaAbrirExecute();  // the dialog is cancelled
    EXPECT_EQ(reportesVisibles(*c), (QStringList{"Nuevo", "Otro"}));
}

TEST_F(Principal, ADamagedReportsTableIsReportedAndLeavesTheMenuEmpty) {
    agregaReporte(*dtm, "R", true, true, "r.QR2");
    c->CargaReportesUsuario();
    // The menu holds one entry before the table is dropped, so finding it empty later proves that
    // the failed load cleared it.
    ASSERT_EQ(reportesVisibles(*c).size(), 1);
    // Closed before it is dropped, so that the data module does not keep a table open that no
    // longer exists.
    dtm->tblRepUsr().close();
    dtm->BDStoreAdmin()->dropTable(QStringLiteral("RepUsr"));
    cajas.clear();
    c->CargaReportesUsuario();
    EXPECT_TRUE(reportesVisibles(*c).isEmpty());
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("Probablemente la tabla de reportes se encuentre dañada o bloqueada"));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Precaución"));
}

// ---------------------------------------------------------------------------
// The file control entry.

TEST_F(Principal, FileControlClosesTheOpenStoreFirstAndHoldsItsLockWhileItsWindowIsOpen) {
    agregaTiendaConErp(1);
    abre(1);
    // The answer is tied to the opening words of the question; the full text, checked below, goes
    // on with a second line.
    cajas.answer(Answer::No, QStringLiteral("Debe cerrar la tienda actual."));
    c->Ejecuta(A::ControlArchivos);
    EXPECT_EQ(textos(), (QStringList{"Debe cerrar la tienda actual.\n\r¿Desea cerrarla ahora?",
                                     "Debe cerrar su tienda para tener acceso a control de "
                                     "archivos."}));
    // Refusing to close leaves the store open and shows no window, just the second box.
    EXPECT_EQ(dtm->TiendaActual(), 1);
    EXPECT_TRUE(servicios.ventanas.empty());

    cajas.clear();
    bool bloqueado = false;
    // Runs while the window is open. A second control object on the same folder, with another id,
    // tries to take the lock, and its failure shows that the controller holds it. `bloqueado`
    // starts as false, so the check also fails if the window is not shown at all.
    servicios.alMostrar = [&](ModalWindow) {
        TUSRControl otro;
        otro.SetPathName(inst.carpetaPrograma());
        otro.SetId(2);
        bloqueado = !otro.Lock();
    };
    cajas.answer(Answer::Yes, QStringLiteral("Debe cerrar la tienda actual."));
    c->Ejecuta(A::ControlArchivos);
    EXPECT_EQ(textos(), QStringList{"Debe cerrar la tienda actual.\n\r¿Desea cerrarla ahora?"});
    // -1 stands for no open store, and the use count of store 1 goes back from 1 to 0.
    EXPECT_EQ(dtm->TiendaActual(), -1);
    EXPECT_EQ(enUso(1), 0);
    EXPECT_EQ(servicios.ventanas, std::vector<ModalWindow>{ModalWindow::ControlArchivos});
    EXPECT_TRUE(bloqueado);
    // Released with the window.
    TUSRControl despues;
    despues.SetPathName(inst.carpetaPrograma());
    despues.SetId(2);
    // The same attempt that failed during the window succeeds now. The lock is given back
    // explicitly, so that nothing stays held when the installation is removed.
    EXPECT_TRUE(despues.Lock());
    despues.Unlock();
}

TEST_F(Principal, FileControlIsRefusedWhileAnotherStationHoldsAStoreOrRunsFileControl) {
    const fs::path tienda = agregaTiendaConErp(2);
    // The station is given the folder it works on: a store's own folder for an open store, the
    // program folder for file control. Each kind of hold leads to its own box.
    const struct {
        const char* modo;
        fs::path carpeta;
        QString caja;
    } casos[] = {
        {"tienda", tienda,
         "Existen otras tiendas abiertas, asegurese de cerrar todas las tiendas e intentelo "
         "nuevamente."},
        {"control", inst.bin,
         "Control de archivos esta siendo ejecutado por otro usuario, intentelo más tarde."},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.modo);
        servicios.ventanas.clear();
        cajas.clear();
        {
            // The hold is taken by a separate process, as another station would do, and not by a
            // second object in this one.
            sa::test::ChildProcess estacion(fs::path(STOREADMIN_ESTACION),
                                            {caso.modo, caso.carpeta.string()});
            // Waits for the station to report that it is ready. Clicking earlier could win the
            // race and open the window.
            ASSERT_EQ(estacion.readLine(), "listo");
            c->ControlArchivosClick();
            EXPECT_EQ(textos(), QStringList{caso.caja});
            EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Información"));
            EXPECT_TRUE(servicios.ventanas.empty());
            // Closing its input lets the station finish. Waiting for its exit ensures that its
            // hold is gone before the second attempt.
            estacion.closeInput();
            EXPECT_EQ(estacion.wait(), 0);
        }
        cajas.clear();
        // The same click now opens the window, so the refusal came from the station and left
        // nothing behind in the controller.
        c->ControlArchivosClick();
        EXPECT_EQ(cajas.count(), 0u);
        EXPECT_EQ(servicios.ventanas, std::vector<ModalWindow>{ModalWindow::ControlArchivos});
    }
}

// ---------------------------------------------------------------------------
// The suite's services.

TEST_F(Principal, TheAssistanceCentreOpensThePageTheCommonServicesGive) {
    sa::ui::RecordingDesktop escritorio;
    const fs::path biblioteca = inst.bin / "libCommonUi.so";
    const fs::path pagina = inst.inst / "comun/Centro de asistencia/asistencia.htm";
    fs::create_directories(pagina.parent_path());
    std::ofstream(pagina) << "<html></html>";
    // `copia` has three meanings: null for no file, an empty string for a file that is not a
    // library, and otherwise the path of the library to copy. A null `entorno` stands for the path
    // of the page. The box title defaults to the error one.
    const struct {
        const char* caso;
        const char* copia;  // the library in the program folder, or none
        const char* entorno;
        QString caja;
        bool abre;
        QString titulo = QStringLiteral("Mercalo2.0 Error");
    } casos[] = {
        // A missing library cannot be loaded.
        {"no library", nullptr, "", "Error al cargar el centro de asistencia TOLVANE", false},
        {"a library that does not load", "", "", "Error al cargar el centro de asistencia TOLVANE",
         false},
        {"no common folder", STOREADMIN_COMUNES, "falla",
         "No se logro iniciar el centro de asistencia TOLVANE", false},
        {"the page", STOREADMIN_COMUNES, nullptr, {}, true},
        {"no export", STOREADMIN_COMUNES_SIN_CENTRO, "", {}, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        // Each case starts without the library. This also matters to copy_file, which by default
        // fails when the target exists.
        fs::remove(biblioteca);
        if (caso.copia && *caso.copia)
            fs::copy_file(caso.copia, biblioteca);
        else if (caso.copia)
            std::ofstream(biblioteca) << "no es una biblioteca";
        ::setenv("SA_PRUEBA_CENTRO", caso.entorno ? caso.entorno : pagina.c_str(), 1);
        cajas.clear();
        // The recorder lives through all the cases, so each one compares with the count before its
        // own action.
        const auto abiertas = escritorio.opened().size();
        c->Ejecuta(A::CentroAsistencia);
        if (caso.caja.isEmpty()) {
            EXPECT_EQ(cajas.count(), 0u);
        } else {
            ASSERT_EQ(cajas.count(), 1u);
            EXPECT_EQ(cajas.last().text, caso.caja);
            EXPECT_EQ(cajas.last().caption, caso.titulo);
        }
        // Only the case that gives the page opens anything. The library without the export opens
        // nothing and shows no box either, unlike one that cannot be loaded.
        ASSERT_EQ(escritorio.opened().size(), abiertas + (caso.abre ? 1 : 0));
        if (caso.abre) {
            EXPECT_EQ(escritorio.opened().last(), QUrl::fromLocalFile(q(pagina)));
        }
    }
    ::unsetenv("SA_PRUEBA_CENTRO");
}

TEST_F(Principal, TheUpdateServiceStartsTheSuiteLauncherWithTheVersionFile) {
    // Without the launcher the item says that the service is not available.
    fs::remove(inst.bin / "SuiteLauncher");
    // The missing launcher is reported with an information box, and the action simply ends.
    c->Ejecuta(A::ServicioActualizacion);
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("No disponible en esta versión"));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Información"));
    cajas.clear();

    const fs::path salida = inst.inst / "lanzador.txt";
    const fs::path lanzador = inst.bin / "SuiteLauncher";
    // A small script stands in for the launcher. It writes its arguments to a .tmp file and then
    // renames it, so the awaited name appears with its contents complete. The stream is a
    // temporary and is closed at the end of the statement, before the script is run.
    std::ofstream(lanzador) << "#!/bin/sh\necho \"$@\" > '" << salida.string() << ".tmp'\nmv '"
                            << salida.string() << ".tmp' '" << salida.string() << "'\n";
    // A newly written file is not executable, so the permission has to be added before the
    // launcher can be started.
    fs::permissions(lanzador, fs::perms::owner_all);
    c->Ejecuta(A::ServicioActualizacion);
    // The launcher runs as a separate process, so its result may arrive after Ejecuta has
    // returned.
    esperaArchivo(salida);
    std::ifstream leido(salida);
    std::string argumentos;
    std::getline(leido, argumentos);
    // The script writes its arguments joined on one line, so this also proves that the version
    // file is the sole argument.
    EXPECT_EQ(argumentos, "merc1_50.ver");
    EXPECT_EQ(cajas.count(), 0u);
}

// ---------------------------------------------------------------------------
// F1.

TEST(ApplicationHelp, F1OpensTheHelpOfTheFocusedWidgetsContextOrItsWindows) {
    sa::test::TempDir programa("programa");
    // An empty file is enough here: the help is recorded and not shown, so the file just has to
    // exist.
    std::ofstream(programa / "merc15.qch") << "";
    // The folder is a setting of the whole process, so it is put back to empty at the end for the
    // tests that follow.
    sa::ui::setHelpProgramFolder(q(programa.path()));
    sa::ui::ScriptedMessages cajas;
    sa::ui::RecordingHelp ayuda;

    QWidget ventana;
    PonContextoAyuda(ventana, 26);
    auto* campo = new QLineEdit(&ventana);
    // The dialogs are children of `ventana` but live on the stack, so they must be declared after
    // it. They are then destroyed first and leave their parent, which would otherwise delete them
    // itself.
    QDialog sinContexto(&ventana);
    auto* campoDialogo = new QLineEdit(&sinContexto);
    QDialog conContexto(&ventana);
    PonContextoAyuda(conContexto, 1);
    auto* campoPropio = new QLineEdit(&conContexto);
    QWidget suelta;
    QWidget servicio;
    PonContextoAyuda(servicio, 402);

    {
        // Lives in a block of its own so that the check after it can press F1 once the object is
        // gone.
        ApplicationHelp f1;
        // The search goes outwards: the field takes 26 from its window, the one in the dialog
        // without a context takes 26 from the dialog's parent, and the one in the dialog with
        // context 1 stops there. A lone widget without a context gets the cover page. Context 402
        // shows that not all pages are named after their number.
        const struct {
            QWidget* foco;
            const char* pagina;
        } casos[] = {
            {campo, "26.htm"},        {campoDialogo, "26.htm"},   {campoPropio, "1.htm"},
            {&suelta, "portada.htm"}, {&servicio, "Tradevo.htm"},
        };
        for (const auto& caso : casos) {
            pulsaF1(caso.foco);
            ASSERT_FALSE(ayuda.pages().isEmpty());
            EXPECT_EQ(ayuda.pages().last(), QString::fromLatin1(caso.pagina));
        }
        const auto abiertas = ayuda.shown().size();
        // A held key must not open the help again and again, so the repeated press adds nothing.
        pulsaF1(campo, true);
        EXPECT_EQ(ayuda.shown().size(), abiertas);

        // Removed after help has already been opened, which shows that the file is looked for on
        // each press and not once at the start.
        fs::remove(programa / "merc15.qch");
        pulsaF1(campo);
        EXPECT_EQ(ayuda.shown().size(), abiertas);
        ASSERT_EQ(cajas.count(), 1u);
        EXPECT_EQ(cajas.last().text, QStringLiteral("No se encontró el archivo de ayuda"));
        EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Precaución"));
    }
    // Gone with the main window.
    pulsaF1(campo);
    // The help file is still missing, so a press that was still handled would have shown a second
    // box.
    EXPECT_EQ(cajas.count(), 1u);
    sa::ui::setHelpProgramFolder(QString());
}

TEST_F(Principal, F1InEachWindowOpensThatWindowsOwnPage) {
    // The windows below work on the folder of an open store, so one is opened first.
    agregaTiendaConErp(1);
    abre(1);
    ASSERT_EQ(dtm->TiendaActual(), 1);
    const QString carpeta = dtm->DirTienda();
    sa::test::TempDir programa("programa");
    std::ofstream(programa / "merc15.qch") << "";
    sa::ui::setHelpProgramFolder(q(programa.path()));
    sa::ui::RecordingHelp ayuda;
    // Takes care of F1 for the rest of the test; the windows themselves are just sent the key.
    ApplicationHelp f1;

    // The main window's context is its module's (the orders frame): a window that
    // opened its own page never shows this one.
    QWidget principal;
    PonContextoAyuda(principal, 3);
    // Each entry builds its window as a child of `principal`, whose page would be 3.htm. A window
    // that lost its own context would therefore open 3.htm instead of failing silently.
    const struct {
        const char* ventana;
        std::function<std::unique_ptr<QWidget>(QWidget*)> crea;
        const char* pagina;
    } casos[] = {
        {"new category",
         [&](QWidget* p) {
             return std::make_unique<TfrmMostradorNuevaCategoria>(
                 TfrmMostradorNuevaCategoria::NuevaCategoria, carpeta, p);
         },
         "6.htm"},
        {"category detail",
         [&](QWidget* p) {
             return std::make_unique<TfrmMostradorNuevaCategoria>(
                 TfrmMostradorNuevaCategoria::DetalleCategoria, carpeta, p);
         },
         "36.htm"},
        {"product detail",
         [&](QWidget* p) { return std::make_unique<TfrmProductoDetalle>(*dtm, 1, 0, p); },
         "42.htm"},
        {"formula catalogue",
         [&](QWidget* p) {
             return std::make_unique<TfrmCatalogoFormulas>(carpeta, nullptr, nullptr, p);
         },
         "118.htm"},
        {"formula editor",
         [&](QWidget* p) {
             // The editor is given its context from outside. With the catalogue's value for
             // editing, the expected page is 123.htm, and not the catalogue's own 118.htm.
             auto formula = std::make_unique<TfrmFormula>(carpeta, p);
             formula->SetHelpContext(TfrmCatalogoFormulas::kAyudaEditar);
             return formula;
         },
         "123.htm"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.ventana);
        // Destroyed at the end of each round, which also takes it off `principal` before that goes
        // away.
        std::unique_ptr<QWidget> ventana = caso.crea(&principal);
        // The key reaches a control of the window first, as it does with the focus there.
        QWidget* foco = ventana.get();
        // Picks the first descendant that can take the focus and is not a window itself, as a
        // popup or inner dialog would be. If there is none, the window receives the key directly.
        for (QWidget* w : ventana->findChildren<QWidget*>())
            if (w->focusPolicy() != Qt::NoFocus && !w->isWindow()) {
                foco = w;
                break;
            }
        const auto antes = ayuda.pages().size();
        pulsaF1(foco);
        // Exactly one page more: the press must not open the window's page and then reach the
        // parent and open that one too.
        ASSERT_EQ(ayuda.pages().size(), antes + 1) << ayuda.pages().join(u'|').toStdString();
        EXPECT_EQ(ayuda.pages().last(), QString::fromLatin1(caso.pagina));
    }
    // Building the windows and asking for help must not have raised any box; if one did, its text
    // is printed.
    EXPECT_TRUE(textos().isEmpty()) << textos().join(u'|').toStdString();
    sa::ui::setHelpProgramFolder(QString());
}
