/*
 * Builds the main window around MainWindowController: user actions and window messages become
 * controller calls, and actualiza copies the controller's state back into actions, menus, panels
 * and pages when the controller reports a change. Construction order matters: pages and status
 * panels come first, then the controller, the actions, the menus and tool bar that hold them, and
 * last the stored settings, which work on those widgets. Module frames come from a factory given
 * to the controller and sit in the stacked pages. The tool bar's look lives in fields and button
 * properties that m_iniOut loads and saves by name, so the options routines at the end change
 * those rather than the widgets alone.
 */
#include "frmprincipal/FPrincipal.h"

#include "frmprincipal/ApplicationHelp.h"
#include "frmprincipal/CatalogueFrame.h"
#include "frmprincipal/CustomersFrame.h"
#include "frmprincipal/FormServices.h"
#include "frmprincipal/FrameSettings.h"
#include "frmprincipal/OrdersFrame.h"
#include "frmprincipal/PlaceholderFrame.h"
#include "frmprincipal/SellersFrame.h"
#include "frmprincipal/VisitorsFrame.h"
#include "frmprincipal/ZonesFrame.h"
#include "settings/StoreAdminRegistry.h"
#include "startup/InstanciaUnica.h"
#include "ui/FormProperties.h"
#include "ui/IniOut.h"
#include "ui/NetGradient.h"
#include "ui/VclText.h"
#include "usuarios/OpcionesEntorno.h"
#include "utils/Recursos.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <tuple>

#include <unistd.h>

namespace sa::storeadmin {

using A = sa::storeadmin::Action;

namespace {

// The window handle dropped in the destructor and the number given to the controller's Muestra are
// both built from this value.
std::uint32_t procesoPropio() {
    return static_cast<std::uint32_t>(::getpid());
}

struct ActionPicture {
    A accion;
    const char* nombre;  // without the "_N_16" / "_S_16" of a tool-bar picture
    bool herramienta;    // a tool-bar picture with a highlighted state
};

// The tool-bar buttons whose size the stored settings keep, and their value names
// ("TamanoBoton" + name).
struct FittingButton {
    A accion;
    const char* nombre;  // the button's component name
    const char* valor;
};
// One table feeds three places: the settings lines, the object names given in creaBarra and the
// AutoSize properties defined in creaAjustes. A row whose nombre matches no tool button of the bar
// gets no AutoSize property, because creaAjustes skips it.
const FittingButton kBotonesAjustables[] = {
    {A::VerModulos, "btnVerModulos", "TamanoBotonVerModulos"},
    {A::TiendaAbrir, "btnAbrirTienda", "TamanoBotonAbrirTienda"},
    {A::TiendaNueva, "btnNuevaTienda", "TamanoBotonNuevaTienda"},
    {A::CerrarTienda, "btnCerrarTienda", "TamanoBotonCerrarTienda"},
    {A::TiendaEnviarWEB, "btnProcesosMasivos", "TamanoBotonProcesos"},
    {A::MonitorearVaro, "btnMonitorear", "TamanoBotonMonitorear"},
};

// The stored form settings: component; property; default; key; value; 1; load only.
QStringList lineasIniOut() {
    const QString barra = QLatin1Char('\\') + LlaveUsuario(QStringLiteral("General\\TBar"));
    const QString ventana = QLatin1Char('\\') + LlaveUsuario(QStringLiteral("Principal"));
    auto linea = [](const char* componente, const char* propiedad, const char* defecto,
                    const QString& llave, const char* valor) {
        // The first line starts "ToolBar1;List;True;" and ends ";AlineaTBar;1;0"; the final 0
        // means it is saved as well as loaded. Passing all the texts in one arg call fills the
        // places in a single pass, so a percent sign inside a key is not taken for another place.
        return QStringLiteral("%1;%2;%3;%4;%5;1;0")
            .arg(QLatin1String(componente), QLatin1String(propiedad), QLatin1String(defecto), llave,
                 QLatin1String(valor));
    };
    QStringList lineas{linea("ToolBar1", "List", "True", barra, "AlineaTBar")};
    for (const FittingButton& b : kBotonesAjustables)
        lineas << linea(b.nombre, "AutoSize", "True", barra, b.valor);
    lineas << linea("ToolBar1", "ShowCaptions", "True", barra, "MuestraCaptionTbar")
           << linea("ToolBar1", "Visible", "True", barra, "VisibleTBar")
           << linea("ToolBar1", "AutoSize", "True", barra, "TamanoTBar")
           << linea("imgsResaltadas", "Height", "16", barra, "AltoImagenR")
           << linea("imgsResaltadas", "Width", "16", barra, "AnchoImagenR")
           << linea("imgsNormales", "Height", "16", barra, "AltoImagenN")
           << linea("imgsNormales", "Width", "16", barra, "AnchoImagenN")
           << linea("frmPrincipal", "Left", "0", ventana, "frmIzq")
           << linea("frmPrincipal", "Top", "0", ventana, "frmSup")
           << linea("frmPrincipal", "Height", "462", ventana, "frmAlto")
           << linea("frmPrincipal", "Width", "739", ventana, "frmAncho")
           << linea("frmPrincipal", "WindowState", "wsMaximized", ventana, "frmEstado");
    return lineas;
}

// A Boolean of the stored settings kept in a field of the form.
void defineBooleano(QObject* componente, const char* propiedad, bool& campo,
                    std::function<void()> aplica) {
    // Both lambdas hold campo by reference, so the field has to stay alive for as long as the
    // property can be read or written.
    sa::ui::defineProperty(
        componente, QString::fromLatin1(propiedad), [&campo] { return ui::vcl::boolText(campo); },
        [&campo, aplica](const QString& texto) {
            // The field is set before aplica runs, because a callback such as ajustaBarra reads
            // the new value from it.
            campo = ui::vcl::boolFromText(texto);
            aplica();
            return true;
        });
}

// A picture size of the stored settings (a positive number of pixels).
void defineTamano(QObject* componente, const char* propiedad, int& campo) {
    sa::ui::defineProperty(
        componente, QString::fromLatin1(propiedad), [&campo] { return QString::number(campo); },
        [&campo](const QString& texto) {
            bool ok = false;
            const int valor = texto.trimmed().toInt(&ok);
            // Text that is not a positive number is refused and the field keeps its size: "abc",
            // "0" and "-16" change nothing, while " 24 " is trimmed and stored as 24. Nothing is
            // redrawn here; cargaImagenes picks the value up later.
            if (!ok || valor <= 0)
                return false;
            campo = valor;
            return true;
        });
}

// Dynamic property with two uses: its presence marks a button whose size the settings keep, and
// its value tells whether that button fits its own content (true) or takes the widest width
// (false).
const char* const kAjustado = "sa_autosize";

const ActionPicture kImagenes[] = {
    {A::TiendaAbrir, "BMP_ABRIRTIENDA", true},
    {A::TiendaNueva, "BMP_NUEVATIENDA", true},
    {A::CerrarTienda, "BMP_CERRARTIENDA", true},
    {A::TiendaEnviarWEB, "BMP_TRANSMITIR", true},
    {A::MonitorearVaro, "BMP_SINCRONIZARVARO", true},
    {A::VerModulos, "BMP_IRA", true},
    {A::BloquearTiendaBoton, "BMP_ACTIVATIENDA", true},
    {A::BloquearTiendaMenu, "BMP_DESACTIVATIENDA", true},
    {A::Pedidos, "BMP_PEDIDOS_16", false},
    {A::Inventarios, "BMP_INVENTARIO_16", false},
    {A::Clientes, "BMP_CLIENTES_16", false},
    {A::Visitantes, "BMP_VISITANTES_16", false},
    {A::Envios, "BMP_ZONASEIMPUESTOS_16", false},
    {A::MiTiendaInt, "BMP_MITIENDA_16", false},
    {A::ConfigInt, "BMP_CONFIGURAR_16", false},
    {A::Vendedores, "BMP_VENDEDORES_16", false},
};

// A name that the resources lack gives a null pixmap and no error; cargaImagenes relies on this to
// leave out a highlighted state or to skip an action altogether.
QPixmap imagen(const TRecursosDLL& recursos, const QString& nombre) {
    QList<QPixmap> lista;
    if (recursos.ExisteRecurso(nombre))
        recursos.LlenaListaImagenesMascara({nombre}, lista);
    return lista.isEmpty() ? QPixmap() : lista.first();
}

}  // namespace

TfrmPrincipal::TfrmPrincipal(TdtmPrincipal& dtm, const QString& carpetaPrograma, QWidget* parent)
    : QMainWindow(parent), m_servicios(std::make_unique<FormServices>(dtm, *this)) {
    setObjectName(QStringLiteral("frmPrincipal"));
    resize(739, 462);

    auto* fondo = new QWidget(this);
    auto* capa = new QVBoxLayout(fondo);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    m_banda = new sa::ui::TNetGradient(fondo);
    m_banda->setObjectName(QStringLiteral("NetGradient1"));
    m_banda->setBeginColor(QColor(0, 51, 102));
    m_banda->setEndColor(QColor(153, 187, 221));
    m_banda->setNumberOfColors(64);
    m_banda->setCaption(QString());
    QFont letraBanda = m_banda->font();
    letraBanda.setBold(true);
    letraBanda.setPointSizeF(letraBanda.pointSizeF() * 1.25);
    m_banda->setFont(letraBanda);
    QPalette paleta = m_banda->palette();
    paleta.setColor(QPalette::WindowText, Qt::white);
    m_banda->setPalette(paleta);
    m_banda->setFixedHeight(30);
    capa->addWidget(m_banda);
    m_paginas = new QStackedWidget(fondo);
    m_paginas->setObjectName(QStringLiteral("pgTiendaActual"));
    // The position in this list is the page number: Descripcion(m).pagina and PaginaActiva are
    // used as indexes into m_pestanas, so reordering the names alone would put them on the wrong
    // pages. The loop runs over m_pestanas, so there must be at least as many names as it has
    // places.
    const char* const paginas[] = {"tshPedidos", "tshInventarios", "tshClientes",  "tshVisitantes",
                                   "tshEnvios",  "tshBloqeo",      "tshVendedores"};
    for (std::size_t i = 0; i < m_pestanas.size(); ++i) {
        auto* pagina = new QWidget(m_paginas);
        pagina->setObjectName(QString::fromLatin1(paginas[i]));
        // The page gets an empty layout now because a module frame adds itself to it when it is
        // made; CustomersFrame, for one, is not placed at all on a page without a layout.
        auto* capaPagina = new QVBoxLayout(pagina);
        capaPagina->setContentsMargins(0, 0, 0, 0);
        m_paginas->addWidget(pagina);
        m_pestanas[i] = pagina;
    }
    capa->addWidget(m_paginas, 1);
    // Keeps the title band at the top while the page control is hidden.
    capa->addStretch(0);
    setCentralWidget(fondo);

    QStatusBar* barra = statusBar();
    barra->setObjectName(QStringLiteral("StatusBar1"));
    // The stretches add up to 5, so panel 0 gets two fifths of the bar and the others one fifth
    // each, the same shares that resizeEvent uses. The Ignored policy below keeps a long text from
    // widening its panel.
    const int proporciones[] = {2, 1, 1, 1};
    for (std::size_t i = 0; i < m_paneles.size(); ++i) {
        auto* etiqueta = new QLabel(barra);
        etiqueta->setObjectName(QStringLiteral("Panel%1").arg(i));
        etiqueta->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        etiqueta->setFrameShape(QFrame::StyledPanel);
        etiqueta->setFrameShadow(QFrame::Sunken);
        barra->addWidget(etiqueta, proporciones[i]);
        m_paneles[i] = etiqueta;
    }

    m_controlador = std::make_unique<MainWindowController>(dtm, carpetaPrograma, *m_servicios);
    // The services had to exist before the controller, whose constructor takes them, so the link
    // back can only be set here.
    m_servicios->PonControlador(m_controlador.get());
    creaAcciones();
    creaMenus();
    creaBarra();
    creaAjustes();
    // Load needs the properties that creaAjustes defines, and must come before cargaImagenes
    // because the picture sizes it restores are only stored until then. ajustaBarra goes in
    // between to lay the buttons out with the full set of values in place.
    m_iniOut->Load();
    ajustaBarra();
    cargaImagenes();
    // Each frame is handed the page that its module's description names. A module with no frame of
    // its own falls through to creaModulo. The lambda keeps dtm by reference, so dtm must outlive
    // the controller.
    m_controlador->SetModuleFactory([this, &dtm](Module m) -> StoreModule* {
        if (m == Module::Pedidos)
            return new OrdersFrame(dtm,
                                   m_pestanas[static_cast<std::size_t>(Descripcion(m).pagina)]);
        if (m == Module::Inventarios)
            return new CatalogueFrame(dtm,
                                      m_pestanas[static_cast<std::size_t>(Descripcion(m).pagina)]);
        if (m == Module::Envios)
            return new ZonesFrame(dtm, m_pestanas[static_cast<std::size_t>(Descripcion(m).pagina)]);
        if (m == Module::Clientes)
            return new CustomersFrame(dtm,
                                      m_pestanas[static_cast<std::size_t>(Descripcion(m).pagina)]);
        if (m == Module::Visitantes)
            return new VisitorsFrame(dtm,
                                     m_pestanas[static_cast<std::size_t>(Descripcion(m).pagina)]);
        if (m == Module::Vendedores)
            return new SellersFrame(dtm,
                                    m_pestanas[static_cast<std::size_t>(Descripcion(m).pagina)]);
        return creaModulo(m);
    });
    // Connected this late because actualiza touches the actions, menus, panels, pages and icons,
    // which must all exist by then. The direct call below shows the first state without waiting
    // for a change.
    m_controlador->PonAlCambiar([this] { actualiza(); });
    m_ayuda = std::make_unique<ApplicationHelp>();
    actualiza();
}

TfrmPrincipal::~TfrmPrincipal() {
    // A minimized window would come back minimized: its layout is kept as it was.
    if (!(windowState() & Qt::WindowMinimized))
        m_iniOut->Save();
    m_ayuda.reset();
    // The callback captures this window, so it is dropped before the members go; a change reported
    // during destruction would otherwise run actualiza on a half-destroyed form.
    m_controlador->PonAlCambiar({});
    // The registration is made in showEvent, so a window that was never shown may have nothing to
    // remove; hasWindow covers that case. The handler registered there also captures this window,
    // which is why it must not stay behind.
    if (auto* endpoint = sa::win::MessageEndpoint::instance();
        endpoint && endpoint->isOwnerThread() && endpoint->hasWindow(sa::win::kMainWindow))
        endpoint->unregisterWindow(
            sa::win::makeWindowHandle(procesoPropio(), sa::win::kMainWindow));
}

// The enum value is the index, so creaAcciones must have filled the array first. Inside the class
// this method hides the enum of the same name, which is why the code uses the alias A for the
// enum.
QAction* TfrmPrincipal::Action(sa::storeadmin::Action accion) const {
    return m_acciones[static_cast<std::size_t>(accion)];
}

void TfrmPrincipal::creaAcciones() {
    for (const ActionDescription& d : Descripciones()) {
        auto* accion = new QAction(QString::fromUtf8(d.texto), this);
        accion->setObjectName(QString::fromLatin1(d.nombre));
        // An empty string stands for no shortcut. The pointer itself is read here, so a
        // description without one needs "" and not null.
        if (*d.atajo)
            accion->setShortcut(QKeySequence(QString::fromLatin1(d.atajo)));
        // The hint is the caption without its mnemonic mark: "I&r a" would give "Ir a".
        accion->setStatusTip(QString(accion->text()).remove(u'&'));
        Module modulo;
        // Module actions are checkable so that actualiza can mark them from the controller's
        // state. Only the answer of EsModulo matters here; the module it writes is not used.
        if (EsModulo(d.accion, &modulo))
            accion->setCheckable(true);
        const A a = d.accion;
        // Two actions do not reach Ejecuta. Salir closes the window and so passes through
        // closeEvent, and Importar hands the click to the current frame's own import action, or
        // does nothing when there is none or it is disabled.
        connect(accion, &QAction::triggered, this, [this, a] {
            if (a == A::Salir)
                close();
            else if (a == A::Importar) {
                if (m_importarDe && m_importarDe->isEnabled())
                    m_importarDe->trigger();
            } else
                m_controlador->Ejecuta(a);
        });
        m_acciones[static_cast<std::size_t>(d.accion)] = accion;
    }
}

void TfrmPrincipal::creaMenus() {
    QMenuBar* barra = menuBar();
    barra->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* archivo = barra->addMenu(QStringLiteral("&Archivo"));
    for (A a : {A::TiendaAbrir, A::TiendaNueva, A::CerrarTienda})
        archivo->addAction(Action(a));
    archivo->addSeparator();
    archivo->addAction(Action(A::BloquearTiendaMenu));
    archivo->addSeparator();
    archivo->addAction(Action(A::Salir));

    m_menuProcesos = barra->addMenu(QString::fromUtf8(Descripcion(A::Procesos).texto));
    m_menuProcesos->setObjectName(QString::fromLatin1(Descripcion(A::Procesos).nombre));
    for (A a : {A::Transmitir2, A::EnvPlantillas, A::EnvPrecios, A::RecibPlantillas})
        m_menuProcesos->addAction(Action(a));
    m_menuProcesos->addSeparator();
    m_menuProcesos->addAction(Action(A::MonitorearVaro));
    m_menuProcesos->addSeparator();
    m_menuProcesos->addAction(Action(A::Importar));

    m_menuIrA = barra->addMenu(QStringLiteral("I&r a"));
    // These are the same QAction objects that the pop-up menus and the tool bar use, so one change
    // in actualiza shows in each place where an action appears.
    for (const ModuleDescription& m : DescripcionesModulos())
        m_menuIrA->addAction(Action(m.accion));
    m_menuIrA->addSeparator();
    m_menuIrA->addAction(Action(A::MiTiendaInternet));

    m_menuUtilerias = barra->addMenu(QStringLiteral("&Utilerías"));
    for (A a :
         {A::Configuracion, A::Opciones, A::Usuarios, A::CambiarContrasena, A::ControlArchivos})
        m_menuUtilerias->addAction(Action(a));
    m_menuUtilerias->addSeparator();
    m_menuUtilerias->addAction(Action(A::Reportes));
    m_menuReportes =
        m_menuUtilerias->addMenu(QString::fromUtf8(Descripcion(A::ReportesUsuario).texto));
    m_menuReportes->setObjectName(QString::fromLatin1(Descripcion(A::ReportesUsuario).nombre));
    // The report items are made once, hidden and without text; actualiza fills them from the
    // controller. The index i serves both Reporte0Click and Reporte(i), so an item's place decides
    // which report it runs.
    for (int i = 0; i < kNumReportesMenu; ++i) {
        auto* item = new QAction(m_menuReportes);
        item->setObjectName(QStringLiteral("Reporte%1").arg(i));
        item->setVisible(false);
        connect(item, &QAction::triggered, this, [this, i] { m_controlador->Reporte0Click(i); });
        m_menuReportes->addAction(item);
        m_reportes[static_cast<std::size_t>(i)] = item;
    }
    m_menuReportes->addSeparator();
    m_menuReportes->addAction(Action(A::ReporUsuario));

    QMenu* menuAyuda = barra->addMenu(QStringLiteral("A&yuda"));
    for (A a : {A::AyudaCont, A::AyudaBusClv, A::AyudaBusqueda})
        menuAyuda->addAction(Action(a));
    menuAyuda->addSeparator();
    for (A a : {A::MiTiendaInternet, A::ServicioWeb, A::CentroAsistencia, A::ServicioActualizacion})
        menuAyuda->addAction(Action(a));
    menuAyuda->addSeparator();
    menuAyuda->addAction(Action(A::AcercaDe));

    // Besides being the drop-down of btnVerModulos, this menu is the source from which armaMenuIrA
    // fills a frame's own submenu, separators included.
    m_popModulos = new QMenu(this);
    m_popModulos->setObjectName(QStringLiteral("popModulos"));
    for (const ModuleDescription& m : DescripcionesModulos())
        m_popModulos->addAction(Action(m.accion));
    m_popModulos->addSeparator();
    for (A a : {A::MiTiendaInt, A::ConfigInt, A::IrAServicio})
        m_popModulos->addAction(Action(a));

    m_popTransmitir = new QMenu(this);
    m_popTransmitir->setObjectName(QStringLiteral("popTransmitir"));
    for (A a : {A::EnvPlantillas, A::EnvPrecios, A::RecibPlantillas})
        m_popTransmitir->addAction(Action(a));
}

// Must run after creaMenus, because the two drop-down buttons take m_popModulos and
// m_popTransmitir.
void TfrmPrincipal::creaBarra() {
    auto* barra = addToolBar(QStringLiteral("ToolBar1"));
    m_barra = barra;
    barra->setObjectName(QStringLiteral("ToolBar1"));
    barra->setMovable(false);
    barra->setFloatable(false);
    barra->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    barra->setIconSize(QSize(16, 16));

    m_btnVerModulos = new QToolButton(barra);
    m_btnVerModulos->setObjectName(QStringLiteral("btnVerModulos"));
    m_btnVerModulos->setDefaultAction(Action(A::VerModulos));
    m_btnVerModulos->setMenu(m_popModulos);
    // With InstantPopup a click anywhere on the button opens the menu and does not trigger
    // VerModulos itself.
    m_btnVerModulos->setPopupMode(QToolButton::InstantPopup);
    m_btnVerModulos->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    barra->addWidget(m_btnVerModulos);
    barra->addSeparator();
    for (A a : {A::TiendaAbrir, A::TiendaNueva, A::CerrarTienda})
        barra->addAction(Action(a));
    barra->addSeparator();
    m_btnProcesosMasivos = new QToolButton(barra);
    m_btnProcesosMasivos->setObjectName(QStringLiteral("btnProcesosMasivos"));
    m_btnProcesosMasivos->setDefaultAction(Action(A::TiendaEnviarWEB));
    m_btnProcesosMasivos->setMenu(m_popTransmitir);
    // MenuButtonPopup splits the button: its body triggers TiendaEnviarWEB and only the arrow
    // opens the menu.
    m_btnProcesosMasivos->setPopupMode(QToolButton::MenuButtonPopup);
    m_btnProcesosMasivos->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    barra->addWidget(m_btnProcesosMasivos);
    barra->addAction(Action(A::MonitorearVaro));
    barra->addSeparator();
    barra->addAction(Action(A::BloquearTiendaBoton));
    // widgetForAction finds the buttons that the bar made for actions added with addAction. The
    // two buttons built by hand sit in the bar under widget actions of their own, so the lookup
    // gives null for them and they keep the names set above. creaAjustes later finds the buttons
    // by these names.
    for (const FittingButton& b : kBotonesAjustables)
        if (QWidget* boton = barra->widgetForAction(Action(b.accion)))
            if (boton != m_btnProcesosMasivos)
                boton->setObjectName(QString::fromLatin1(b.nombre));
    // The lookup can be used directly because this action was added to the bar just above.
    barra->widgetForAction(Action(A::BloquearTiendaBoton))
        ->setObjectName(QString::fromLatin1(Descripcion(A::BloquearTiendaBoton).nombre));
}

// Links the component and property names listed in lineasIniOut to the form's fields and buttons.
// A name spelled differently in the two places would leave its setting without effect on the
// field.
void TfrmPrincipal::creaAjustes() {
    m_iniOut = new sa::ui::TIniOut(this);
    m_iniOut->setObjectName(QStringLiteral("IniOut1"));
    m_iniOut->Items = lineasIniOut();

    defineBooleano(m_barra, "List", m_barraLista, [this] { ajustaBarra(); });
    defineBooleano(m_barra, "ShowCaptions", m_barraTextos, [this] { ajustaBarra(); });
    // A tool bar here always fits its buttons; the value is kept for the options.
    defineBooleano(m_barra, "AutoSize", m_barraAjustada, [] {});
    for (const FittingButton& b : kBotonesAjustables) {
        // Asking for a QToolButton keeps an action with the same name from being found instead.
        auto* boton = m_barra->findChild<QToolButton*>(QString::fromLatin1(b.nombre));
        if (!boton)
            continue;
        // Starts as true, the default that lineasIniOut gives for AutoSize, so a button without a
        // stored value fits its own content.
        boton->setProperty(kAjustado, true);
        // The settings find the first component of the name, which for "&Ir a..." is
        // the action that shares the button's name; either carries the button's size.
        QObject* componente = sa::ui::findComponent(this, QString::fromLatin1(b.nombre));
        sa::ui::defineProperty(
            componente ? componente : boton, QStringLiteral("AutoSize"),
            [boton] { return ui::vcl::boolText(boton->property(kAjustado).toBool()); },
            [this, boton](const QString& texto) {
                boton->setProperty(kAjustado, ui::vcl::boolFromText(texto));
                ajustaBarra();
                return true;
            });
    }
    for (auto [nombre, alto, ancho] :
         {std::tuple{"imgsNormales", &m_altoImagenN, &m_anchoImagenN},
          std::tuple{"imgsResaltadas", &m_altoImagenR, &m_anchoImagenR}}) {
        // These objects do nothing themselves; they carry the two names so that the settings have
        // a component for Height and Width. The numbers stay in the form's fields.
        auto* lista = new QObject(this);
        lista->setObjectName(QString::fromLatin1(nombre));
        defineTamano(lista, "Height", *alto);
        defineTamano(lista, "Width", *ancho);
    }
}

void TfrmPrincipal::ajustaBarra() {
    // m_barraTextos decides first: when it is false the bar shows icons only, whatever
    // m_barraLista says. With captions on, m_barraLista true puts them beside the icons and false
    // puts them underneath.
    const Qt::ToolButtonStyle estilo = !m_barraTextos ? Qt::ToolButtonIconOnly
                                       : m_barraLista ? Qt::ToolButtonTextBesideIcon
                                                      : Qt::ToolButtonTextUnderIcon;
    m_barra->setToolButtonStyle(estilo);
    // The bar passes its style on to the buttons it makes for actions, but not to those put in
    // with addWidget, so these two are set by hand.
    m_btnVerModulos->setToolButtonStyle(estilo);
    m_btnProcesosMasivos->setToolButtonStyle(estilo);
    // A button that does not size itself takes the width of the widest one.
    const QList<QToolButton*> botones = m_barra->findChildren<QToolButton*>();
    int ancho = 0;
    // Minimum widths from an earlier pass are cleared so that a button that fits itself again can
    // shrink. All tool buttons count for the widest width, but only those with kAjustado false
    // take it: with hints of 60, 85 and 40, such a button gets a minimum of 85 and the others stay
    // free.
    for (QToolButton* boton : botones) {
        boton->setMinimumWidth(0);
        ancho = std::max(ancho, boton->sizeHint().width());
    }
    for (QToolButton* boton : botones)
        if (boton->property(kAjustado).isValid() && !boton->property(kAjustado).toBool())
            boton->setMinimumWidth(ancho);
}

void TfrmPrincipal::cargaImagenes() {
    // The 28-pixel pictures when either tool-bar list is not 16 pixels high.
    const bool grandes = m_altoImagenN != 16 || m_altoImagenR != 16;
    const QString normal = grandes ? QStringLiteral("_N_28") : QStringLiteral("_N_16");
    const QString resaltado = grandes ? QStringLiteral("_S_28") : QStringLiteral("_S_16");
    m_barra->setIconSize(QSize(m_anchoImagenN, m_altoImagenN));
    // Without the resources the actions keep the icons they had, though the bar already has its
    // new icon size.
    const TRecursosDLL* recursos = Recursos();
    if (!recursos)
        return;
    for (const ActionPicture& i : kImagenes) {
        QIcon icono;
        const QString nombre = QString::fromLatin1(i.nombre);
        // The row "BMP_IRA" loads "BMP_IRA_N_16" as the normal picture and "BMP_IRA_S_16" as the
        // active one. Rows with herramienta false hold the complete name and have a single
        // picture, whatever size the bar uses.
        if (i.herramienta) {
            icono.addPixmap(imagen(*recursos, nombre + normal), QIcon::Normal);
            const QPixmap resaltada = imagen(*recursos, nombre + resaltado);
            if (!resaltada.isNull())
                icono.addPixmap(resaltada, QIcon::Active);
        } else {
            icono.addPixmap(imagen(*recursos, nombre));
        }
        // Adding a null pixmap leaves an icon empty, so when no picture was found the action keeps
        // its earlier icon instead of losing it.
        if (icono.isNull())
            continue;
        // The lock's two pictures take turns on its button and its item.
        if (i.accion == A::BloquearTiendaBoton)
            m_iconoBloquear = icono;
        else if (i.accion == A::BloquearTiendaMenu)
            m_iconoDesbloquear = icono;
        else
            Action(i.accion)->setIcon(icono);
    }
    // Copied after the loop, once TiendaEnviarWEB has its picture, because Transmitir2 has no row
    // in kImagenes.
    Action(A::Transmitir2)->setIcon(Action(A::TiendaEnviarWEB)->icon());
}

StoreModule* TfrmPrincipal::creaModulo(Module modulo) {
    QWidget* pagina = m_pestanas[static_cast<std::size_t>(Descripcion(modulo).pagina)];
    return new PlaceholderFrame(modulo, pagina);
}

std::int64_t TfrmPrincipal::EnviaMensaje(std::uint32_t mensaje, std::uint64_t wParam,
                                         std::int64_t lParam) {
    return m_controlador->EnviaMensaje(mensaje, wParam, lParam);
}

void TfrmPrincipal::PublicaMensaje(std::uint32_t mensaje, std::uint64_t wParam,
                                   std::int64_t lParam) {
    m_controlador->PublicaMensaje(mensaje, wParam, lParam);
}

void TfrmPrincipal::PonTitulo(const QString& titulo) {
    m_controlador->PonTitulo(titulo);
}

// AtiendeActivacion sees each message first; one that it takes is answered with 0 and does not
// reach the controller.
std::int64_t TfrmPrincipal::Mensaje(const sa::win::Message& m) {
    if (AtiendeActivacion(*this, m))
        return 0;
    return m_controlador->Mensaje(m);
}

void TfrmPrincipal::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The rest belongs to the first show only. Without this check, hiding and showing the window
    // again would register it and start the programs a second time.
    if (m_mostrada)
        return;
    m_mostrada = true;
    // A window restored maximized where no window manager maximizes it (a bare X
    // server) takes the screen itself, as the stored state asks.
    if (isMaximized())
        QTimer::singleShot(300, this, [this] {
            const QScreen* pantalla = screen();
            if (isMaximized() && pantalla &&
                frameGeometry().size() != pantalla->availableGeometry().size())
                setGeometry(pantalla->availableGeometry());
        });
    // Registered before the two controller calls below, so that a message arriving because of them
    // finds its handler.
    if (auto* endpoint = sa::win::MessageEndpoint::instance())
        endpoint->registerWindow(sa::win::kMainWindow,
                                 [this](const sa::win::Message& m) { return Mensaje(m); });
    m_controlador->Muestra(procesoPropio());
    m_controlador->IniciaProgramas();
}

void TfrmPrincipal::closeEvent(QCloseEvent* event) {
    // The controller is told before the window closes but cannot stop it: the event is accepted
    // whatever CierraVentana does.
    m_controlador->CierraVentana();
    event->accept();
}

bool TfrmPrincipal::event(QEvent* event) {
    // The hints go to panel 0; the bar never replaces its panels with a message.
    if (event->type() == QEvent::StatusTip) {
        // Qt sends an empty tip when the pointer leaves an item, and that clears the panel.
        // Returning true keeps the event from QMainWindow, which would show the tip as a
        // status-bar message.
        m_paneles[0]->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TfrmPrincipal::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Panel 0 takes 40 % of the bar, the three others 20 % each.
    const int ancho = statusBar()->width();
    // A bar 1000 pixels wide gives 400, 200, 200 and 200, and after the 8 pixels taken off below,
    // minimums of 392, 192, 192 and 192. On a very narrow bar the subtraction can go below zero,
    // so it is held at 0.
    const int anchos[] = {ancho * 2 / 5, ancho / 5, ancho / 5, ancho / 5};
    for (std::size_t i = 0; i < m_paneles.size(); ++i)
        m_paneles[i]->setMinimumWidth(std::max(0, anchos[i] - 8));
}

// Copies the controller's whole state each time instead of tracking what changed, so it may be
// called at any moment after construction and as often as needed.
void TfrmPrincipal::actualiza() {
    const MainWindowController& c = *m_controlador;
    for (const ActionDescription& d : Descripciones()) {
        QAction* accion = Action(d.accion);
        const ActionState& e = c.Estado(d.accion);
        // Importar is left out because a module frame's own action may decide its caption and
        // state; actualizaImportar deals with it at the end.
        if (d.accion != A::Importar) {
            accion->setEnabled(e.habilitada);
            accion->setVisible(e.visible);
            if (accion->text() != e.texto) {
                accion->setText(e.texto);
                accion->setStatusTip(QString(e.texto).remove(u'&'));
            }
        }
        if (accion->isCheckable())
            accion->setChecked(e.marcada);
        // A hint from the controller replaces the one made from the caption. MiTiendaInternet is
        // handled even when its hint is empty, which puts the caption back in place of an earlier
        // hint.
        if (d.accion == A::MiTiendaInternet || !e.pista.isEmpty())
            accion->setStatusTip(e.pista.isEmpty() ? QString(e.texto).remove(u'&') : e.pista);
    }
    // These menus have menu actions of their own, separate from the Procesos and ReportesUsuario
    // entries in m_acciones, so the loop above does not reach them.
    m_menuProcesos->menuAction()->setEnabled(c.Estado(A::Procesos).habilitada);
    m_menuReportes->menuAction()->setEnabled(c.Estado(A::ReportesUsuario).habilitada);
    for (int i = 0; i < kNumReportesMenu; ++i) {
        const MenuReport& r = c.Reporte(i);
        QAction* item = m_reportes[static_cast<std::size_t>(i)];
        item->setVisible(r.visible);
        item->setText(r.texto);
        item->setData(r.etiqueta);
    }
    // The button and the menu item share one picture, chosen here from the two that cargaImagenes
    // only stored.
    const QIcon& candado = c.Bloqueada() ? m_iconoDesbloquear : m_iconoBloquear;
    Action(A::BloquearTiendaBoton)->setIcon(candado);
    Action(A::BloquearTiendaMenu)->setIcon(candado);
    PonContextoAyuda(*this, c.ContextoAyuda());
    m_banda->setCaption(c.TituloBanda());
    if (windowTitle() != c.Titulo())
        setWindowTitle(c.Titulo());
    m_paginas->setVisible(c.PaginasVisibles());
    m_paginas->setCurrentWidget(m_pestanas[static_cast<std::size_t>(c.PaginaActiva())]);
    // Panel 0 is skipped because it belongs to the hints that event writes; filling it here would
    // wipe the hint being shown.
    for (int i = 0; i < 4; ++i)
        if (i != 0)
            m_paneles[static_cast<std::size_t>(i)]->setText(c.Panel(i));
    combinaMenu();
    actualizaImportar();
}

// Keeps at most one module menu in the menu bar, placed just before the Utilerías menu.
// m_menuModulo remembers which one is there, so repeated calls with the same menu leave the bar
// alone, and no module, or a module without a menu, takes the old one out.
void TfrmPrincipal::combinaMenu() {
    const std::optional<Module> combinado = m_controlador->MenuCombinado();
    StoreModule* modulo = combinado ? m_controlador->Marco(*combinado) : nullptr;
    QMenu* menu = modulo ? modulo->Menu() : nullptr;
    if (modulo)
        armaMenuIrA(*modulo);
    if (menu == m_menuModulo)
        return;
    // removeAction only takes the menu out of the bar and does not delete it, so it can be
    // inserted again when its module returns.
    if (m_menuModulo)
        menuBar()->removeAction(m_menuModulo->menuAction());
    if (menu)
        menuBar()->insertMenu(m_menuUtilerias->menuAction(), menu);
    m_menuModulo = menu;
}

void TfrmPrincipal::armaMenuIrA(StoreModule& modulo) {
    QMenu* irA = modulo.MenuIrA();
    // The frame's "Ir a ..." submenu holds the same actions as popModulos, so their
    // captions and states follow by themselves.
    if (!irA || !irA->isEmpty())
        return;
    // addActions shares the action objects rather than copying them. A submenu that already has
    // entries was left alone above, so calling this on every update does not repeat them.
    irA->addActions(m_popModulos->actions());
}

// Makes the Importar item mirror the import action of the module that the controller names. It
// runs from actualiza and again whenever that action itself changes.
void TfrmPrincipal::actualizaImportar() {
    const MainWindowController& c = *m_controlador;
    QAction* item = Action(A::Importar);
    const std::optional<Module> de = c.ImportarDe();
    StoreModule* modulo = de ? c.Marco(*de) : nullptr;
    QAction* accionModulo = modulo ? modulo->AccionImportar() : nullptr;
    // The connection is renewed only when the source differs; connecting on every update would
    // pile up calls for a single change. The old source is disconnected so that it no longer
    // alters the item.
    if (accionModulo != m_importarDe) {
        if (m_importarDe)
            disconnect(m_importarDe, &QAction::changed, this, nullptr);
        m_importarDe = accionModulo;
        if (m_importarDe)
            connect(m_importarDe, &QAction::changed, this, [this] { actualizaImportar(); });
    }
    // Writing to the item fires the item's own changed signal and not that of m_importarDe, so
    // this routine does not set itself off again.
    if (m_importarDe) {
        // The frame's import action decides the item's caption, hint and visibility.
        item->setText(m_importarDe->text());
        item->setStatusTip(m_importarDe->statusTip());
        item->setVisible(m_importarDe->isVisible());
        item->setEnabled(m_importarDe->isEnabled());
    } else {
        // With no frame action to pass the click to, the caption and visibility come from the
        // controller and the item stays disabled.
        item->setText(c.Estado(A::Importar).texto);
        item->setVisible(c.Estado(A::Importar).visible);
        item->setEnabled(false);
    }
}

namespace {

// The module frame whose bar each page of the options dialog shapes.
std::optional<Module> moduloDe(ModuloEntorno modulo) {
    // General gives no module. BarraEntorno takes that as the main window's own bar, while
    // AjustesDe takes it as having no frame settings.
    switch (modulo) {
        case ModuloEntorno::General:
            break;
        case ModuloEntorno::Pedidos:
            return Module::Pedidos;
        case ModuloEntorno::Inventario:
            return Module::Inventarios;
        case ModuloEntorno::Clientes:
            return Module::Clientes;
        case ModuloEntorno::Vendedores:
            return Module::Vendedores;
        case ModuloEntorno::Visitantes:
            return Module::Visitantes;
        case ModuloEntorno::Zonas:
            return Module::Envios;
    }
    return std::nullopt;
}

// General is absent because m_iniOut keeps the main window's own settings; the loops over this
// list handle the module frames only.
constexpr ModuloEntorno kModulosEntorno[] = {ModuloEntorno::Pedidos,    ModuloEntorno::Inventario,
                                             ModuloEntorno::Clientes,   ModuloEntorno::Vendedores,
                                             ModuloEntorno::Visitantes, ModuloEntorno::Zonas};

}  // namespace

// Returns null when the module's frame has not been made or holds no tool bar, so a caller has to
// check the result.
QToolBar* TfrmPrincipal::BarraEntorno(ModuloEntorno modulo) {
    const std::optional<Module> m = moduloDe(modulo);
    if (!m)
        return m_barra;
    StoreModule* marco = m_controlador->Marco(*m);
    QWidget* widget = marco ? marco->Marco() : nullptr;
    return widget ? widget->findChild<QToolBar*>() : nullptr;
}

// The cast gives null both when there is no orders frame yet and when the module is served by
// another kind of frame.
QTableView* TfrmPrincipal::ListaPedidos() {
    auto* pedidos = dynamic_cast<OrdersFrame*>(m_controlador->Marco(Module::Pedidos));
    return pedidos ? pedidos->Rejilla() : nullptr;
}

// Null covers three cases alike: General, a module whose frame is not made, and a frame that keeps
// no settings.
FrameSettings* TfrmPrincipal::AjustesDe(ModuloEntorno modulo) {
    const std::optional<Module> m = moduloDe(modulo);
    StoreModule* marco = m ? m_controlador->Marco(*m) : nullptr;
    return marco ? marco->Ajustes() : nullptr;
}

void TfrmPrincipal::AplicaBarraEntorno(ModuloEntorno modulo, const OpcionesBarra& opciones,
                                       bool iconos) {
    // For a module whose frame settings are not available, the base class applies the options
    // instead. Either way the main window's bar is left as it is.
    if (modulo != ModuloEntorno::General) {
        // Through the frame's own settings, so that their Save keeps what is shown.
        if (FrameSettings* ajustes = AjustesDe(modulo))
            ajustes->Aplica(opciones, iconos);
        else
            EntornoVentana::AplicaBarraEntorno(modulo, opciones, iconos);
        return;
    }
    // Through the fields that IniOut1 keeps, so that its Save stores what is shown.
    m_barra->setVisible(opciones.visible);
    // One option value is split into two flags. Etiquetas gives list false and captions true, so
    // labels go under the icons; SinEtiquetas gives true and false, so only icons show; another
    // value gives true for both, with labels beside the icons.
    m_barraLista = opciones.texto != static_cast<int>(TextoBarra::Etiquetas);
    m_barraTextos = opciones.texto != static_cast<int>(TextoBarra::SinEtiquetas);
    // Labels under the icons: the fitting buttons take the width of the widest one;
    // beside the icons or without labels each fits its own.
    for (QToolButton* boton : m_barra->findChildren<QToolButton*>())
        if (boton->property(kAjustado).isValid())
            boton->setProperty(kAjustado, m_barraLista);
    ajustaBarra();
    if (iconos) {
        // The four fields get the same number, so both picture states agree: 16 selects the "_16"
        // names and a different size the "_28" ones.
        m_altoImagenN = m_anchoImagenN = m_altoImagenR = m_anchoImagenR = opciones.TamanoIcono();
        cargaImagenes();
    }
}

void TfrmPrincipal::GuardaEntorno() {
    m_iniOut->Save();
    // Each frame keeps what it shows; a frame not made yet keeps the options accepted
    // for its module, and shows them when it is made.
    for (ModuloEntorno m : kModulosEntorno) {
        FrameSettings* ajustes = AjustesDe(m);
        // Only the orders module has state fonts to keep. They are given to the frame before the
        // Save below, so that it already holds the accepted fonts when it saves.
        if (m == ModuloEntorno::Pedidos) {
            if (ajustes)
                ajustes->PonFuentes(LeeFuentesEstado());
            else
                FrameSettings::GrabaFuentes(LeeFuentesEstado());
        }
        if (ajustes)
            ajustes->Save();
        else
            FrameSettings::GrabaOpciones(m, LeeOpcionesBarra(m));
    }
}

void TfrmPrincipal::RecargaEntorno() {
    EntornoVentana::RecargaEntorno();
    // Frames that do not exist yet are passed over; CustomersFrame, for example, loads its
    // settings when it is constructed.
    for (ModuloEntorno m : kModulosEntorno)
        if (FrameSettings* ajustes = AjustesDe(m))
            ajustes->Load();
}

}  // namespace sa::storeadmin
