// The main window's form: its layout kept per user in the registry from one start to
// the next, the user-reports items and F1 wired to the controller.
#include "PrincipalPrueba.h"

#include "frmprincipal/FPrincipal.h"
#include "settings/StoreAdminRegistry.h"
#include "ui/FormProperties.h"
#include "ui/Help.h"
#include "ui/HelpWindow.h"
#include "ui/IniOut.h"
#include "ui/testing/RecordingDesktop.h"
#include "ui/testing/RecordingHelp.h"
#include "usuarios/OpcionesEntorno.h"
#include "winqt/RegistryKey.h"

#include "ipc/Messages.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

#include <fstream>
#include <map>

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using namespace sa::storeadmin::prueba;

namespace {

std::optional<QString> guardado(const char* subllave, const char* valor) {
    return sa::win::RegistryKey(sa::win::RootKey::CurrentUser,
                                LlaveUsuario(QString::fromLatin1(subllave)))
        .readString(QString::fromLatin1(valor));
}

}  // namespace

TEST_F(Principal, TheMainWindowsLayoutComesBackAtTheNextStart) {
    {
        TfrmPrincipal primera(*dtm, inst.carpetaPrograma());
        // The first start: the defaults.
        EXPECT_TRUE(primera.windowState() & Qt::WindowMaximized);
        EXPECT_EQ(primera.normalGeometry().size(), QSize(739, 462));
        EXPECT_EQ(primera.ToolBar1()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        EXPECT_EQ(primera.ToolBar1()->iconSize(), QSize(16, 16));

        primera.setWindowState(Qt::WindowNoState);
        primera.setGeometry(30, 40, 800, 500);
        ASSERT_TRUE(sa::ui::findProperty(primera.ToolBar1(), "ShowCaptions")->setText("False"));
        ASSERT_TRUE(sa::ui::findProperty(primera.ToolBar1(), "List")->setText("False"));
    }
    const struct {
        const char* subllave;
        const char* valor;
        const char* texto;
    } valores[] = {
        {"Principal", "frmIzq", "30"},
        {"Principal", "frmSup", "40"},
        {"Principal", "frmAncho", "800"},
        {"Principal", "frmAlto", "500"},
        {"Principal", "frmEstado", "wsNormal"},
        // Booleans are kept as "1" and "0" (a "True" stored by hand reads true too).
        {"General\\TBar", "MuestraCaptionTbar", "0"},
        {"General\\TBar", "AlineaTBar", "0"},
        {"General\\TBar", "VisibleTBar", "1"},
        {"General\\TBar", "TamanoBotonProcesos", "1"},
        {"General\\TBar", "TamanoBotonVerModulos", "1"},
        {"General\\TBar", "AltoImagenN", "16"},
    };
    for (const auto& v : valores)
        EXPECT_EQ(guardado(v.subllave, v.valor), QString::fromLatin1(v.texto)) << v.valor;

    {
        TfrmPrincipal segunda(*dtm, inst.carpetaPrograma());
        EXPECT_FALSE(segunda.windowState() & Qt::WindowMaximized);
        EXPECT_EQ(segunda.geometry(), QRect(30, 40, 800, 500));
        EXPECT_EQ(segunda.ToolBar1()->toolButtonStyle(), Qt::ToolButtonIconOnly);
        // Closed minimized: what it looked like then is not kept.
        segunda.setGeometry(0, 0, 300, 200);
        segunda.setWindowState(Qt::WindowMinimized);
    }
    EXPECT_EQ(guardado("Principal", "frmAncho"), QStringLiteral("800"));
    EXPECT_EQ(guardado("Principal", "frmEstado"), QStringLiteral("wsNormal"));
}

TEST_F(Principal, LargerToolBarPicturesAndButtonsOfOneWidthComeFromTheStoredSettings) {
    for (const char* valor : {"AltoImagenN", "AnchoImagenN", "AltoImagenR", "AnchoImagenR"})
        GrabaValorUsuario(QStringLiteral("General\\TBar"), QString::fromLatin1(valor), "28");
    GrabaValorUsuario(QStringLiteral("General\\TBar"), QStringLiteral("TamanoBotonAbrirTienda"),
                      "False");
    GrabaValorUsuario(QStringLiteral("General\\TBar"), QStringLiteral("TamanoBotonNuevaTienda"),
                      "False");
    TfrmPrincipal f(*dtm, inst.carpetaPrograma());
    EXPECT_EQ(f.ToolBar1()->iconSize(), QSize(28, 28));
    auto* abrir = f.ToolBar1()->findChild<QWidget*>("btnAbrirTienda");
    auto* nueva = f.ToolBar1()->findChild<QWidget*>("btnNuevaTienda");
    ASSERT_NE(abrir, nullptr);
    ASSERT_NE(nueva, nullptr);
    EXPECT_GT(abrir->minimumWidth(), 0);
    EXPECT_EQ(abrir->minimumWidth(), nueva->minimumWidth());
    EXPECT_EQ(f.ToolBar1()->findChild<QWidget*>("btnCerrarTienda")->minimumWidth(), 0);
}

// The environment options shape the tool bar through its stored settings: a change
// only shown goes back to what is stored, an accepted one comes back at the next
// start, and neither touches the window's layout.
TEST_F(Principal, TheEnvironmentOptionsShapeTheToolBarAndLeaveTheLayoutAlone) {
    {
        TfrmPrincipal f(*dtm, inst.carpetaPrograma());
        f.resize(900, 600);
        f.AplicaBarraEntorno(ModuloEntorno::General, {true, 1, 2}, false);
        EXPECT_EQ(f.ToolBar1()->toolButtonStyle(), Qt::ToolButtonIconOnly);
        f.RecargaEntorno();
        EXPECT_EQ(f.ToolBar1()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        EXPECT_EQ(f.size(), QSize(900, 600));
        f.AplicaBarraEntorno(ModuloEntorno::General, {true, 1, 0}, false);
        GrabaOpcionesBarra(ModuloEntorno::General, {true, 1, 0});
        f.GuardaEntorno();
        f.RecargaEntorno();
        EXPECT_EQ(f.ToolBar1()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    }
    TfrmPrincipal otra(*dtm, inst.carpetaPrograma());
    EXPECT_EQ(otra.ToolBar1()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
}

// Labels under the icons give the fitting buttons the width of the widest one; the
// other text options let each button fit its own label, and the choice is stored.
TEST_F(Principal, LabelsUnderTheIconsGiveTheToolBarButtonsOneWidth) {
    {
        TfrmPrincipal f(*dtm, inst.carpetaPrograma());
        auto* abrir = f.ToolBar1()->findChild<QWidget*>("btnAbrirTienda");
        auto* nueva = f.ToolBar1()->findChild<QWidget*>("btnNuevaTienda");
        ASSERT_NE(abrir, nullptr);
        ASSERT_NE(nueva, nullptr);
        f.AplicaBarraEntorno(ModuloEntorno::General, {true, 1, 0}, false);
        EXPECT_GT(abrir->minimumWidth(), 0);
        EXPECT_EQ(abrir->minimumWidth(), nueva->minimumWidth());
        f.GuardaEntorno();
        TfrmPrincipal otra(*dtm, inst.carpetaPrograma());
        auto* guardada = otra.ToolBar1()->findChild<QWidget*>("btnAbrirTienda");
        ASSERT_NE(guardada, nullptr);
        EXPECT_GT(guardada->minimumWidth(), 0);
        f.AplicaBarraEntorno(ModuloEntorno::General, {true, 1, 1}, false);
        EXPECT_EQ(abrir->minimumWidth(), 0);
        EXPECT_EQ(nueva->minimumWidth(), 0);
    }
}

// Each module frame keeps its own tool bar under "<module>\TBar": shown as kept when the
// frame is made, kept again when the environment options are accepted (also for a frame
// not made yet), and the main window's own settings never take a frame's bar for its.
TEST_F(Principal, EachFramesToolBarIsKeptPerUserUnderItsModulesKey) {
    GrabaValorUsuario(QStringLiteral("Clientes\\TBar"), QStringLiteral("VisibleTBar"), "0");
    GrabaValorUsuario(QStringLiteral("Zonas\\TBar"), QStringLiteral("AlineaTBar"), "False");
    GrabaValorUsuario(QStringLiteral("Pedidos\\TBar"), QStringLiteral("MuestraCaptionToolBar"),
                      "0");
    agregaTiendaConErp(1);
    abre(1);
    {
        TfrmPrincipal f(*dtm, inst.carpetaPrograma());
        f.Controlador().PonDerechos([](int) { return true; });
        f.Controlador().HabilitaAcciones(true);
        for (A a : {A::Pedidos, A::Clientes, A::Envios})
            f.Controlador().Ejecuta(a);
        procesa();
        const struct {
            ModuloEntorno modulo;
            bool visible;
            Qt::ToolButtonStyle estilo;
        } casos[] = {
            {ModuloEntorno::Pedidos, true, Qt::ToolButtonIconOnly},
            {ModuloEntorno::Clientes, false, Qt::ToolButtonTextBesideIcon},
            {ModuloEntorno::Zonas, true, Qt::ToolButtonTextUnderIcon},
        };
        for (const auto& caso : casos) {
            SCOPED_TRACE(NombreModuloEntorno(caso.modulo).toStdString());
            QToolBar* barra = f.BarraEntorno(caso.modulo);
            ASSERT_NE(barra, nullptr);
            EXPECT_EQ(!barra->isHidden(), caso.visible);
            EXPECT_EQ(barra->toolButtonStyle(), caso.estilo);
            EXPECT_NE(barra->objectName(), QStringLiteral("ToolBar1"));
        }
        // The main window's own bar kept its labels beside its pictures.
        EXPECT_EQ(f.ToolBar1()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

        // Options accepted: labels under the pictures for the customers; large pictures
        // hidden for the sellers, whose frame is not made yet.
        f.AplicaBarraEntorno(ModuloEntorno::Clientes, {true, 1, 0}, false);
        GrabaOpcionesBarra(ModuloEntorno::Clientes, {true, 1, 0});
        GrabaOpcionesBarra(ModuloEntorno::Vendedores, {false, 0, 2});
        f.GuardaEntorno();
        EXPECT_EQ(guardado("Clientes\\TBar", "AlineaTBar"), QStringLiteral("0"));
        EXPECT_EQ(guardado("Clientes\\TBar", "VisibleTBar"), QStringLiteral("1"));
        EXPECT_EQ(guardado("Clientes\\TBar", "TamanoBotonDetalle"), QStringLiteral("0"));
        EXPECT_EQ(guardado("Vendedores\\TBar", "VisibleTBar"), QStringLiteral("0"));
        EXPECT_EQ(guardado("Vendedores\\TBar", "MuestraCaptionToolBar"), QStringLiteral("0"));
        EXPECT_EQ(guardado("Vendedores\\TBar", "AltoImagen"), QStringLiteral("28"));
        EXPECT_EQ(guardado("General\\TBar", "AlineaTBar"), QStringLiteral("1"));

        f.Controlador().Ejecuta(A::Vendedores);
        procesa();
        ASSERT_NE(f.BarraEntorno(ModuloEntorno::Vendedores), nullptr);
        EXPECT_TRUE(f.BarraEntorno(ModuloEntorno::Vendedores)->isHidden());
        EXPECT_EQ(f.BarraEntorno(ModuloEntorno::Clientes)->toolButtonStyle(),
                  Qt::ToolButtonTextUnderIcon);
    }
    TfrmPrincipal otra(*dtm, inst.carpetaPrograma());
    EXPECT_EQ(otra.ToolBar1()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
}

// The orders list draws each state's "Estatus" cell in the font kept for the state under
// "Pedidos\Listado"; the environment options' fonts are kept there when accepted.
TEST_F(Principal, TheOrdersListDrawsEachStateInTheFontKeptForIt) {
    GrabaValorUsuario(QStringLiteral("Pedidos\\Listado"), QStringLiteral("FontRemFact"),
                      QStringLiteral("1|clRed|-13|DejaVu Sans|fpDefault|10|[fsBold]"));
    agregaTiendaConErp(1);
    abre(1);
    {
        sa::tabledb::Table pedidos(*dtm->BDStoreAdminTiendas(), QStringLiteral("PEDIDOS"));
        pedidos.open();
        for (const auto& [clave, estado] : {std::pair{"P1", 1}, std::pair{"P2", 7}}) {
            pedidos.append();
            pedidos.setValue(QStringLiteral("CVE_PEDIDO"), QString::fromLatin1(clave));
            pedidos.setValue(QStringLiteral("CVE_CLIENTE"), QStringLiteral("    1"));
            pedidos.setValue(QStringLiteral("CVE_ESTATUS"), estado);
            pedidos.post();
        }
    }
    // The first show of the window asks for a store: that dialog is closed as it shows.
    QTimer cierra;
    QObject::connect(&cierra, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->reject();
    });
    cierra.start(10);
    TfrmPrincipal f(*dtm, inst.carpetaPrograma());
    f.resize(1000, 700);
    f.show();
    procesa();
    f.Controlador().PonDerechos([](int) { return true; });
    f.Controlador().HabilitaAcciones(true);
    f.Controlador().Ejecuta(A::Pedidos);
    procesa();
    QTableView* lista = f.ListaPedidos();
    ASSERT_NE(lista, nullptr);
    lista->clearSelection();
    procesa();
    const QImage imagen = lista->viewport()->grab().toImage();
    const auto rojo = [&](int renglon) {
        const QRect celda = lista->visualRect(lista->model()->index(renglon, 1));
        for (int y = celda.top(); y <= celda.bottom(); ++y)
            for (int x = celda.left(); x <= celda.right(); ++x)
                if (imagen.pixelColor(x, y) == QColor(Qt::red))
                    return true;
        return false;
    };
    ASSERT_EQ(lista->model()->rowCount(), 2);
    ASSERT_EQ(lista->model()->index(1, 1).data().toString(), QStringLiteral("Remi_Fact"));
    EXPECT_FALSE(rojo(0));
    EXPECT_TRUE(rojo(1));

    // Accepted options keep their fonts for the orders list.
    FuentesEstado fuentes = LeeFuentesEstado();
    fuentes[0].color = QColor(Qt::blue);
    GrabaFuentesEstado(fuentes);
    f.GuardaEntorno();
    EXPECT_TRUE(guardado("Pedidos\\Listado", "FontNuevo")->contains(QStringLiteral("clBlue")))
        << guardado("Pedidos\\Listado", "FontNuevo")->toStdString();
}

TEST_F(Principal, TheReportItemsAndF1OfTheMainWindowFollowItsController) {
    sa::test::TempDir carpeta("reportes");
    const fs::path archivo = carpeta / "r.QR2";
    std::ofstream(archivo) << "reporte";
    sa::tabledb::Table& t = dtm->tblRepUsr();
    if (!t.isOpen())
        t.open();
    t.append();
    t.setValue(QStringLiteral("NOMBRE"), QStringLiteral("Ventas del mes"));
    t.setValue(QStringLiteral("VERENMENU"), QStringLiteral("T"));
    t.setValue(QStringLiteral("VERENPANTALLA"), QStringLiteral("T"));
    t.setValue(QStringLiteral("FORMATO"), q(archivo));
    t.post();

    TfrmPrincipal f(*dtm, inst.carpetaPrograma());
    ASSERT_EQ(f.MenuReportes()->actions().size(), kNumReportesMenu + 2);
    EXPECT_TRUE(f.Reporte(0)->isVisible());
    EXPECT_EQ(f.Reporte(0)->text(), QStringLiteral("Ventas del mes"));
    EXPECT_EQ(f.Reporte(0)->objectName(), QStringLiteral("Reporte0"));
    for (int i = 1; i < kNumReportesMenu; ++i)
        EXPECT_FALSE(f.Reporte(i)->isVisible());
    // The file is no report: its preview cannot be shown.
    f.Reporte(0)->trigger();
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("No es posible visualizar el reporte."));

    sa::ui::setHelpProgramFolder(inst.carpetaPrograma());
    sa::ui::RecordingHelp ayuda;
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&f, &f1);
    EXPECT_EQ(ayuda.pages(), QStringList{QStringLiteral("portada.htm")});
    sa::ui::setHelpProgramFolder(QString());
}

TEST_F(Principal, EveryHelpContextOfTheMainWindowOpensAShippedPage) {
    sa::ui::setHelpProgramFolder(inst.carpetaPrograma());
    QList<int> contextos{0, 400, 401, 402, 403, 404};
    for (const ActionDescription& d : Descripciones())
        if (d.ayuda != 0)
            contextos << d.ayuda;
    for (int contexto : contextos) {
        const QString pagina = sa::ui::applicationHelpPage(contexto);
        EXPECT_TRUE(sa::ui::helpPageExists(sa::ui::kMainHelpFile + QStringLiteral("::/") + pagina))
            << pagina.toStdString();
    }
    sa::ui::setHelpProgramFolder(QString());
}

// Every action of the main window, triggered as a user would with a store open and
// every right: it opens its window (a dialog, a page, the help window, an address on
// the desktop) or says in exactly one box what is not there yet; nothing is silent.
TEST_F(Principal, EveryActionOpensItsWindowOrSaysWhyNot) {
    agregaTiendaConErp(1);
    abre(1);
    ASSERT_EQ(dtm->TiendaActual(), 1);
    // This version has none of the suite's companions and outside programs.
    for (const char* programa : {"WebSync", "ErpSync", "SuiteLauncher", "libCommonUi.so"})
        fs::remove(inst.bin / programa);
    sa::ui::setHelpProgramFolder(inst.carpetaPrograma());
    sa::ui::RecordingDesktop escritorio;

    // A modal dialog is noted and closed as soon as it shows (the first show of the
    // window asks for a store, as at every start).
    // The login types the administrator's key while `entra` is set.
    QString dialogo;
    bool entra = false;
    QTimer cierra;
    QObject::connect(&cierra, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            dialogo = modal->objectName();
            if (dialogo == QStringLiteral("frmAcceso") && entra) {
                modal->findChild<QLineEdit*>(QStringLiteral("edtUsuario"))->setText("KESTO4");
                modal->findChild<QLineEdit*>(QStringLiteral("edtContrasena"))->setText("KESTO4");
                modal->findChild<QPushButton*>(QStringLiteral("btnAceptar"))->click();
            } else if (auto* d = qobject_cast<QDialog*>(modal)) {
                d->reject();
            }
        }
    });
    cierra.start(10);

    TfrmPrincipal f(*dtm, inst.carpetaPrograma());
    f.show();
    procesa();
    f.Controlador().PonDerechos([](int) { return true; });
    f.Controlador().HabilitaAcciones(true);
    f.Controlador().EnviaMensaje(WM_DIRECCION_TIENDA, 1, 0);
    procesa();

    const QString noDisponible = QStringLiteral("No disponible en esta versión");
    enum class Abre { Caja, Dialogo, Pagina, Ayuda, Escritorio, Ventana };
    const struct {
        A accion;
        Abre abre;
        const char* que;  // the dialog's or page's name, for a box its text
    } casos[] = {
        {A::TiendaAbrir, Abre::Dialogo, "frmAbrirTienda"},
        {A::Pedidos, Abre::Pagina, "tshPedidos"},
        {A::Inventarios, Abre::Pagina, "tshInventarios"},
        {A::Clientes, Abre::Pagina, "tshClientes"},
        {A::Visitantes, Abre::Pagina, "tshVisitantes"},
        {A::Envios, Abre::Pagina, "tshEnvios"},
        {A::Vendedores, Abre::Pagina, "tshVendedores"},
        {A::TiendaEnviarWEB, Abre::Caja,
         "Favor de realizar la Importación de Inventario,\r\npara transmitir su tienda virtual"},
        {A::Transmitir2, Abre::Caja,
         "Favor de realizar la Importación de Inventario,\r\npara transmitir su tienda virtual"},
        {A::EnvPlantillas, Abre::Caja, "No disponible en esta versión"},
        {A::EnvPrecios, Abre::Caja, "No disponible en esta versión"},
        {A::RecibPlantillas, Abre::Caja, "No disponible en esta versión"},
        {A::MonitorearVaro, Abre::Caja, "No disponible en esta versión"},
        {A::Configuracion, Abre::Dialogo, "frmConfiguracion"},
        {A::Opciones, Abre::Dialogo, "FrmOpcionesEntorno"},
        {A::Usuarios, Abre::Dialogo, "AdmonUsuario"},
        {A::CambiarContrasena, Abre::Dialogo, "UsuarioContrasena"},
        {A::Reportes, Abre::Ventana, "frmEditorReportes"},
        {A::ReporUsuario, Abre::Dialogo, "frmReporte"},
        {A::AyudaCont, Abre::Ayuda, "Contenido"},
        {A::AyudaBusClv, Abre::Ayuda, "Índice"},
        {A::AyudaBusqueda, Abre::Ayuda, "Búsqueda"},
        {A::MiTiendaInternet, Abre::Escritorio, "http://tiendas.ejemplo"},
        {A::MiTiendaInt, Abre::Escritorio, "http://tiendas.ejemplo"},
        {A::ConfigInt, Abre::Escritorio, ""},
        {A::ServicioWeb, Abre::Escritorio, ""},
        {A::IrAServicio, Abre::Escritorio, ""},
        {A::CentroAsistencia, Abre::Caja, "Error al cargar el centro de asistencia TOLVANE"},
        {A::ServicioActualizacion, Abre::Caja, "No disponible en esta versión"},
        {A::AcercaDe, Abre::Dialogo, "frmAcercaDe"},
        {A::BloquearTiendaBoton, Abre::Pagina, "tshBloqeo"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(Descripcion(caso.accion).nombre);
        QAction* accion = f.Action(caso.accion);
        ASSERT_TRUE(accion->isEnabled());
        cajas.clear();
        const auto abiertas = escritorio.opened().size();
        dialogo.clear();
        accion->trigger();
        procesa();
        switch (caso.abre) {
            case Abre::Caja:
                ASSERT_EQ(cajas.count(), 1u);
                EXPECT_EQ(cajas.last().text, QString::fromUtf8(caso.que));
                break;
            case Abre::Dialogo:
                EXPECT_EQ(dialogo, QString::fromUtf8(caso.que));
                EXPECT_EQ(cajas.count(), 0u);
                break;
            case Abre::Pagina:
                EXPECT_EQ(f.pgTiendaActual()->currentWidget()->objectName(),
                          QString::fromUtf8(caso.que));
                EXPECT_EQ(cajas.count(), 0u);
                break;
            case Abre::Ayuda: {
                sa::ui::HelpWindow* ayuda =
                    sa::ui::HelpWindow::of(sa::ui::compiledHelpFile(sa::ui::kMainHelpFile));
                ASSERT_NE(ayuda, nullptr);
                EXPECT_TRUE(ayuda->isVisible());
                EXPECT_EQ(ayuda->tabs()->tabText(ayuda->tabs()->currentIndex()),
                          QString::fromUtf8(caso.que));
                EXPECT_EQ(cajas.count(), 0u);
                break;
            }
            case Abre::Ventana: {
                // A window that is not modal: shown, and closed again here.
                QWidget* ventana = nullptr;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == QString::fromUtf8(caso.que) && w->isVisible())
                        ventana = w;
                ASSERT_NE(ventana, nullptr);
                ventana->close();
                EXPECT_EQ(cajas.count(), 0u);
                break;
            }
            case Abre::Escritorio:
                ASSERT_EQ(escritorio.opened().size(), abiertas + 1);
                EXPECT_TRUE(
                    escritorio.opened().last().toString().startsWith(QString::fromUtf8(caso.que)));
                EXPECT_EQ(cajas.count(), 0u);
                break;
        }
        EXPECT_EQ(dialogo.isEmpty(), caso.abre != Abre::Dialogo) << dialogo.toStdString();
    }
    EXPECT_EQ(noDisponible, QString::fromUtf8(kNoDisponible));

    // The last row locked the store: the login unlocks it.
    entra = true;
    f.Action(A::BloquearTiendaBoton)->trigger();
    procesa();
    entra = false;
    ASSERT_FALSE(f.Controlador().Bloqueada());

    // The inventory module's "Clasificar..." opens the automatic categorization.
    f.Action(A::Inventarios)->trigger();
    procesa();
    QAction* clasificar = f.findChild<QAction*>(QStringLiteral("actClasificar"));
    ASSERT_NE(clasificar, nullptr);
    cajas.clear();
    dialogo.clear();
    clasificar->setEnabled(true);
    clasificar->trigger();
    procesa();
    EXPECT_EQ(dialogo, QStringLiteral("frmHacerClasificacion"));
    EXPECT_EQ(cajas.count(), 0u);

    // Last, as it closes the open store: a new store asks for the login first.
    QAction* nueva = f.Action(A::TiendaNueva);
    cajas.clear();
    dialogo.clear();
    nueva->setEnabled(true);
    nueva->trigger();
    procesa();
    EXPECT_EQ(dialogo, QStringLiteral("frmAcceso"));
    EXPECT_EQ(cajas.count(), 0u);
    cierra.stop();
    sa::ui::HelpWindow::closeAll();
    sa::ui::setHelpProgramFolder(QString());
}

// While the store is locked no action of any module frame runs, whichever menu, tool
// button or shortcut reaches it: each is disabled (so no menu, tool button or
// shortcut fires it), a trigger does nothing, and neither the frame's own enabling (a
// new selection) nor another item used brings it back. Logging in again gives them
// back. As a table: each frame with the actions it must hold among its own.
TEST_F(Principal, WhileTheStoreIsLockedNoActionOfAnyFrameRuns) {
    agregaTiendaConErp(1);
    abre(1);
    // Modal dialogs: the login types the administrator's key when asked to, every
    // other one is noted and closed.
    QStringList dialogos;
    bool entra = false;
    QTimer cierra;
    QObject::connect(&cierra, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal)
            return;
        dialogos << modal->objectName();
        if (modal->objectName() == QStringLiteral("frmAcceso") && entra) {
            modal->findChild<QLineEdit*>(QStringLiteral("edtUsuario"))->setText("KESTO4");
            modal->findChild<QLineEdit*>(QStringLiteral("edtContrasena"))->setText("KESTO4");
            modal->findChild<QPushButton*>(QStringLiteral("btnAceptar"))->click();
        } else {
            modal->reject();
        }
    });
    cierra.start(10);
    TfrmPrincipal f(*dtm, inst.carpetaPrograma());
    f.show();
    procesa();
    f.Controlador().PonDerechos([](int) { return true; });
    f.Controlador().HabilitaAcciones(true);

    const std::map<Module, QStringList> tabla = {
        {Module::Pedidos,
         {"Detalle...", "Pagos...", "Grabar en Varo", "Cancelar pedido", "Eliminar",
          "Ver Datos del Cliente ...", "Enviar correo"}},
        {Module::Inventarios, {"Detalle...", "Alta...", "Eliminar", "Importar...", "Pegar"}},
        {Module::Clientes, {"Detalle...", "Eliminar", "Enviar correo", "Importar..."}},
        {Module::Visitantes,
         {"Detalle...", "Eliminar", "Grabar el visitante en Varo", "Enviar correo"}},
        {Module::Envios,
         {"Nueva Zona...", "Nuevo envío...", "Eliminar", "Redefinir zonas", "Editar envio..."}},
        {Module::Vendedores, {"Detalle...", "Importar...", "Enviar correo"}},
    };
    // Each frame made, and each of its actions enabled, as the frame does for a
    // selection that allows it.
    std::map<Module, QList<QAction*>> acciones;
    std::map<QAction*, int> disparos;
    for (const ModuleDescription& m : DescripcionesModulos()) {
        f.Action(m.accion)->trigger();
        procesa();
        StoreModule* marco = f.Controlador().Marco(m.modulo);
        ASSERT_NE(marco, nullptr) << Descripcion(m.accion).nombre;
        QStringList textos;
        for (QAction* a : marco->Marco()->findChildren<QAction*>()) {
            if (a->menu() || a->isSeparator())
                continue;
            a->setEnabled(true);
            acciones[m.modulo] << a;
            textos << a->text().remove(u'&');
            QObject::connect(a, &QAction::triggered, [&disparos, a] { ++disparos[a]; });
        }
        for (const QString& t : tabla.at(m.modulo))
            EXPECT_TRUE(textos.contains(t))
                << Descripcion(m.accion).nombre << ": " << t.toStdString();
    }
    f.Action(A::Pedidos)->trigger();
    procesa();
    ASSERT_TRUE(f.Action(A::BloquearTiendaBoton)->isEnabled());
    f.Action(A::BloquearTiendaBoton)->trigger();
    procesa();
    ASSERT_TRUE(f.Controlador().Bloqueada());

    const auto nadaCorre = [&](const char* momento) {
        for (const auto& [modulo, lista] : acciones)
            for (QAction* a : lista) {
                SCOPED_TRACE(std::string(momento) + ": " +
                             Descripcion(Descripcion(modulo).accion).nombre + " " +
                             a->text().toStdString());
                EXPECT_FALSE(a->isEnabled());
                a->trigger();
                EXPECT_EQ(disparos[a], 0);
            }
        EXPECT_FALSE(f.Action(A::Importar)->isEnabled()) << momento;
    };
    nadaCorre("locked");
    // The frame's own enabling, as a new selection runs it, and another item used.
    for (const auto& [modulo, lista] : acciones) {
        f.Controlador().Marco(modulo)->HabilitaAcciones();
        for (QAction* a : lista)
            a->setEnabled(true);
    }
    f.Action(A::AcercaDe)->trigger();
    procesa();
    f.Action(A::Pedidos)->trigger();
    f.Action(A::Clientes)->trigger();
    procesa();
    EXPECT_EQ(f.Controlador().PaginaActiva(), Page::Bloqueo);
    nadaCorre("after other items");

    // Logging in again: the actions are the frame's to enable, and they run.
    entra = true;
    f.Action(A::BloquearTiendaBoton)->trigger();
    procesa();
    cierra.stop();
    ASSERT_FALSE(f.Controlador().Bloqueada()) << dialogos.join(u' ').toStdString();
    for (const auto& [modulo, lista] : acciones)
        for (QAction* a : lista) {
            a->setEnabled(true);
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        }
    QAction* copiar = nullptr;
    for (QAction* a : acciones[Module::Pedidos])
        if (a->text() == QStringLiteral("Copiar"))
            copiar = a;
    ASSERT_NE(copiar, nullptr);
    copiar->trigger();
    EXPECT_EQ(disparos[copiar], 1);
    sa::ui::HelpWindow::closeAll();
}
