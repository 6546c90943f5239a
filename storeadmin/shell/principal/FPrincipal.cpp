/*
 * Builds the main window (title band, stacked pages, four-panel status bar, menus and tool bar)
 * around one table of actions, and leaves the decisions to the controller. A triggered action goes
 * to the controller's Ejecuta, except Salir, which closes the window, and Importar, which triggers
 * the current module's own action. When the controller reports a change, actualiza copies its
 * states, captions and active page into the widgets. In the other direction the controller gets
 * the open-store and login dialogs through ServiciosFormulario.
 */
#include "FPrincipal.h"

#include "FAbrirTn.h"
#include "FAcceso.h"
#include "Help.h"
#include "InstanciaUnica.h"
#include "ModuloProvisional.h"
#include "NetGradient.h"
#include "Recursos.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <unistd.h>

namespace sa::storeadmin {

using A = sa::storeadmin::Accion;

// The dialogs the main window shows itself: the open-store dialog and the login.
class ServiciosFormulario : public ServiciosPrincipal {
public:
    ServiciosFormulario(TdtmPrincipal& dtm, QWidget& ventana) : m_dtm(dtm), m_ventana(ventana) {}
    // Has to be called before AbrirTienda, which dereferences the controller. It cannot be a
    // constructor argument because the controller is itself built on these services.
    void PonControlador(ControladorPrincipal* controlador) { m_controlador = controlador; }

    std::optional<int> AbrirTienda() override {
        TfrmAbrirTienda dialogo(m_dtm, *m_controlador, *this, &m_ventana);
        // Without a value the user left the dialog; the selection is read while the dialog still
        // exists.
        if (dialogo.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialogo.Seleccion();
    }

    std::optional<QString> Acceso(sa::tabledb::Table& usuarios, int tienda,
                                  ModoAcceso modo) override {
        TfrmAcceso acceso(usuarios, tienda, &m_ventana);
        // The mode is set before exec(), since it decides which users the dialog accepts.
        if (modo == ModoAcceso::NuevaTienda)
            acceso.SetModo(QString::fromLatin1(kModoNuevaTienda));
        // An accepted dialog with an empty user also counts as no login, so a caller that gets a
        // value has a user to work with.
        if (acceso.exec() != QDialog::Accepted || acceso.Usuario().isEmpty())
            return std::nullopt;
        return acceso.Usuario();
    }

private:
    TdtmPrincipal& m_dtm;
    QWidget& m_ventana;
    ControladorPrincipal* m_controlador = nullptr;
};

namespace {

// The process id is one half of the window handle, next to kMainWindow, and is also what the
// controller receives when the window is first shown.
std::uint32_t procesoPropio() {
    return static_cast<std::uint32_t>(::getpid());
}

struct ImagenAccion {
    A accion;
    const char* nombre;  // without the "_N_16" / "_S_16" of a tool-bar picture
    bool herramienta;    // a tool-bar picture with a highlighted state
};

// Rows marked true hold a base name that cargaImagenes completes: BMP_ABRIRTIENDA becomes
// BMP_ABRIRTIENDA_N_16 and BMP_ABRIRTIENDA_S_16. The others, such as BMP_PEDIDOS_16, are complete
// names with a single picture.
const ImagenAccion kImagenes[] = {
    {A::TiendaAbrir, "BMP_ABRIRTIENDA", true},
    {A::TiendaNueva, "BMP_NUEVATIENDA", true},
    {A::CerrarTienda, "BMP_CERRARTIENDA", true},
    {A::TiendaEnviarWEB, "BMP_TRANSMITIR", true},
    {A::MonitorearVaro, "BMP_SINCRONIZARVARO", true},
    {A::VerModulos, "BMP_IRA", true},
    {A::BloquearTiendaBoton, "BMP_ACTIVATIENDA", true},
    {A::Pedidos, "BMP_PEDIDOS_16", false},
    {A::Inventarios, "BMP_INVENTARIO_16", false},
    {A::Clientes, "BMP_CLIENTES_16", false},
    {A::Visitantes, "BMP_VISITANTES_16", false},
    {A::Envios, "BMP_ZONASEIMPUESTOS_16", false},
    {A::MiTiendaInt, "BMP_MITIENDA_16", false},
    {A::ConfigInt, "BMP_CONFIGURAR_16", false},
    {A::Vendedores, "BMP_VENDEDORES_16", false},
};

// A resource that does not exist or loads nothing gives a null pixmap, which cargaImagenes can
// pass on without a special case.
QPixmap imagen(const TRecursosDLL& recursos, const QString& nombre) {
    QList<QPixmap> lista;
    if (recursos.ExisteRecurso(nombre))
        recursos.LlenaListaImagenesMascara({nombre}, lista);
    return lista.isEmpty() ? QPixmap() : lista.first();
}

}  // namespace

TfrmPrincipal::TfrmPrincipal(TdtmPrincipal& dtm, const QString& carpetaPrograma, QWidget* parent)
    : QMainWindow(parent), m_servicios(std::make_unique<ServiciosFormulario>(dtm, *this)) {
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
    // The order matters: m_pestanas is indexed by the page value in creaModulo and actualiza, so
    // these names have to follow the order of the page enumeration, and there must be one for each
    // element of the array.
    const char* const paginas[] = {"tshPedidos", "tshInventarios", "tshClientes",  "tshVisitantes",
                                   "tshEnvios",  "tshBloqeo",      "tshVendedores"};
    for (std::size_t i = 0; i < m_pestanas.size(); ++i) {
        auto* pagina = new QWidget(m_paginas);
        pagina->setObjectName(QString::fromLatin1(paginas[i]));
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
    // Stretch factors 2, 1, 1, 1 share the bar as 40, 20, 20 and 20 percent, the same split that
    // resizeEvent uses for the minimum widths.
    const int proporciones[] = {2, 1, 1, 1};
    for (std::size_t i = 0; i < m_paneles.size(); ++i) {
        auto* etiqueta = new QLabel(barra);
        etiqueta->setObjectName(QStringLiteral("Panel%1").arg(i));
        // With the Ignored policy the length of a text has no say in the layout, so a long hint in
        // one panel does not push the others aside.
        etiqueta->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        etiqueta->setFrameShape(QFrame::StyledPanel);
        etiqueta->setFrameShadow(QFrame::Sunken);
        barra->addWidget(etiqueta, proporciones[i]);
        m_paneles[i] = etiqueta;
    }

    // The controller is built on the services and then handed back to them, as each needs the
    // other.
    m_controlador = std::make_unique<ControladorPrincipal>(dtm, carpetaPrograma, *m_servicios);
    m_servicios->PonControlador(m_controlador.get());
    // The actions come first, because the menus, the tool bar and the pictures all look them up;
    // the menus precede the bar, whose two drop-down buttons take pop-up menus made there.
    creaAcciones();
    creaMenus();
    creaBarra();
    cargaImagenes();
    m_controlador->PonFabricaModulos([this](Modulo m) { return creaModulo(m); });
    // Set once the widgets exist, since actualiza touches the menus, band, pages and panels.
    m_controlador->PonAlCambiar([this] { actualiza(); });

    // The topic depends on the module that is marked at that moment, so the key leads to ayuda and
    // not to a fixed topic.
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, [this] { ayuda(); });
    // Brings the new widgets in line with the controller's starting state without waiting for a
    // change.
    actualiza();
}

TfrmPrincipal::~TfrmPrincipal() {
    // The callback captures this window, so it is removed before the members go and a late change
    // cannot reach widgets being destroyed.
    m_controlador->PonAlCambiar({});
    // The registered handler captures this window as well and must not outlive it. The checks
    // cover a process without an endpoint, a different thread, and a window that was never shown
    // and so never registered.
    if (auto* endpoint = sa::win::MessageEndpoint::instance();
        endpoint && endpoint->isOwnerThread() && endpoint->hasWindow(sa::win::kMainWindow))
        endpoint->unregisterWindow(
            sa::win::makeWindowHandle(procesoPropio(), sa::win::kMainWindow));
}

// The array is indexed by the action's value and is filled by creaAcciones, so nothing may ask for
// an action before that has run.
QAction* TfrmPrincipal::Accion(sa::storeadmin::Accion accion) const {
    return m_acciones[static_cast<std::size_t>(accion)];
}

void TfrmPrincipal::creaAcciones() {
    for (const DescripcionAccion& d : Descripciones()) {
        auto* accion = new QAction(QString::fromUtf8(d.texto), this);
        accion->setObjectName(QString::fromLatin1(d.nombre));
        // An empty shortcut text means that the action has none.
        if (*d.atajo)
            accion->setShortcut(QKeySequence(QString::fromLatin1(d.atajo)));
        // The hint is the caption without its mnemonic marker, so "&Archivo" would read "Archivo".
        accion->setStatusTip(QString(accion->text()).remove(u'&'));
        Modulo modulo;
        // Module actions can be checked because the mark shows which module is active; EsModulo is
        // asked for its yes or no, and the module it returns is not used.
        if (EsModulo(d.accion, &modulo))
            accion->setCheckable(true);
        // The handler keeps its own copy of the action value, so it does not depend on the loop's
        // reference.
        const A a = d.accion;
        connect(accion, &QAction::triggered, this, [this, a] {
            if (a == A::Salir)
                close();
            else if (a == A::Importar) {
                // Null while no module offers an import; the item then does nothing.
                if (m_importarDe)
                    m_importarDe->trigger();
            } else
                m_controlador->Ejecuta(a);
        });
        m_acciones[static_cast<std::size_t>(d.accion)] = accion;
    }
}

// The menus, pop-ups and tool bar share the same QAction objects, so a caption, state or picture
// set once shows in every place. Creating a second action for one of these items would leave it
// out of the refresh in actualiza.
void TfrmPrincipal::creaMenus() {
    QMenuBar* barra = menuBar();
    barra->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* archivo = barra->addMenu(QStringLiteral("&Archivo"));
    for (A a : {A::TiendaAbrir, A::TiendaNueva, A::CerrarTienda})
        archivo->addAction(Accion(a));
    archivo->addSeparator();
    archivo->addAction(Accion(A::BloquearTiendaMenu));
    archivo->addSeparator();
    archivo->addAction(Accion(A::Salir));

    // The caption and name come from the action table, but the entry is a submenu with an action
    // of its own, so actualiza has to enable it separately through menuAction().
    m_menuProcesos = barra->addMenu(QString::fromUtf8(Descripcion(A::Procesos).texto));
    m_menuProcesos->setObjectName(QString::fromLatin1(Descripcion(A::Procesos).nombre));
    for (A a : {A::Transmitir2, A::EnvPlantillas, A::EnvPrecios, A::RecibPlantillas})
        m_menuProcesos->addAction(Accion(a));
    m_menuProcesos->addSeparator();
    m_menuProcesos->addAction(Accion(A::MonitorearVaro));
    m_menuProcesos->addSeparator();
    m_menuProcesos->addAction(Accion(A::Importar));

    m_menuIrA = barra->addMenu(QStringLiteral("I&r a"));
    // Both this menu and popModulos are filled from the module table, so a module added there
    // appears in both, in the table's order.
    for (const DescripcionModulo& m : DescripcionesModulos())
        m_menuIrA->addAction(Accion(m.accion));
    m_menuIrA->addSeparator();
    m_menuIrA->addAction(Accion(A::MiTiendaInternet));

    m_menuUtilerias = barra->addMenu(QStringLiteral("&Utilerías"));
    for (A a :
         {A::Configuracion, A::Opciones, A::Usuarios, A::CambiarContrasena, A::ControlArchivos})
        m_menuUtilerias->addAction(Accion(a));
    m_menuUtilerias->addSeparator();
    m_menuUtilerias->addAction(Accion(A::Reportes));
    m_menuReportes =
        m_menuUtilerias->addMenu(QString::fromUtf8(Descripcion(A::ReportesUsuario).texto));
    m_menuReportes->setObjectName(QString::fromLatin1(Descripcion(A::ReportesUsuario).nombre));
    m_menuReportes->addAction(Accion(A::ReporUsuario));

    QMenu* menuAyuda = barra->addMenu(QStringLiteral("A&yuda"));
    for (A a : {A::AyudaCont, A::AyudaBusClv, A::AyudaBusqueda})
        menuAyuda->addAction(Accion(a));
    menuAyuda->addSeparator();
    for (A a : {A::MiTiendaInternet, A::ServicioWeb, A::CentroAsistencia, A::ServicioActualizacion})
        menuAyuda->addAction(Accion(a));
    menuAyuda->addSeparator();
    menuAyuda->addAction(Accion(A::AcercaDe));

    // Besides serving the tool-bar button, this pop-up is the source from which armaMenuIrA fills
    // the modules' own submenus, so its order is theirs too.
    m_popModulos = new QMenu(this);
    m_popModulos->setObjectName(QStringLiteral("popModulos"));
    for (const DescripcionModulo& m : DescripcionesModulos())
        m_popModulos->addAction(Accion(m.accion));
    m_popModulos->addSeparator();
    for (A a : {A::MiTiendaInt, A::ConfigInt, A::IrAServicio})
        m_popModulos->addAction(Accion(a));

    m_popTransmitir = new QMenu(this);
    m_popTransmitir->setObjectName(QStringLiteral("popTransmitir"));
    for (A a : {A::EnvPlantillas, A::EnvPrecios, A::RecibPlantillas})
        m_popTransmitir->addAction(Accion(a));
}

void TfrmPrincipal::creaBarra() {
    auto* barra = addToolBar(QStringLiteral("ToolBar1"));
    barra->setObjectName(QStringLiteral("ToolBar1"));
    barra->setMovable(false);
    barra->setFloatable(false);
    barra->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    barra->setIconSize(QSize(16, 16));

    m_btnVerModulos = new QToolButton(barra);
    m_btnVerModulos->setObjectName(QStringLiteral("btnVerModulos"));
    m_btnVerModulos->setDefaultAction(Accion(A::VerModulos));
    m_btnVerModulos->setMenu(m_popModulos);
    // With InstantPopup a click opens the list of modules at once and does not trigger the
    // button's own action, which supplies its caption, picture and state.
    m_btnVerModulos->setPopupMode(QToolButton::InstantPopup);
    m_btnVerModulos->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    barra->addWidget(m_btnVerModulos);
    barra->addSeparator();
    for (A a : {A::TiendaAbrir, A::TiendaNueva, A::CerrarTienda})
        barra->addAction(Accion(a));
    barra->addSeparator();
    m_btnProcesosMasivos = new QToolButton(barra);
    m_btnProcesosMasivos->setObjectName(QStringLiteral("btnProcesosMasivos"));
    m_btnProcesosMasivos->setDefaultAction(Accion(A::TiendaEnviarWEB));
    m_btnProcesosMasivos->setMenu(m_popTransmitir);
    // Here the button has two parts: its face triggers the default action and the arrow opens the
    // menu with the single transfers.
    m_btnProcesosMasivos->setPopupMode(QToolButton::MenuButtonPopup);
    m_btnProcesosMasivos->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    barra->addWidget(m_btnProcesosMasivos);
    barra->addAction(Accion(A::MonitorearVaro));
    barra->addSeparator();
    barra->addAction(Accion(A::BloquearTiendaBoton));
}

void TfrmPrincipal::cargaImagenes() {
    const TRecursosDLL* recursos = Recursos();
    // Without the resources the actions simply keep their captions and have no pictures.
    if (!recursos)
        return;
    for (const ImagenAccion& i : kImagenes) {
        QIcon icono;
        const QString nombre = QString::fromLatin1(i.nombre);
        if (i.herramienta) {
            icono.addPixmap(imagen(*recursos, nombre + QStringLiteral("_N_16")), QIcon::Normal);
            // The highlighted picture is optional; when it is absent, the normal one serves for
            // that state too.
            const QPixmap resaltada = imagen(*recursos, nombre + QStringLiteral("_S_16"));
            if (!resaltada.isNull())
                icono.addPixmap(resaltada, QIcon::Active);
        } else {
            icono.addPixmap(imagen(*recursos, nombre));
        }
        // Adding a null pixmap leaves an icon empty, so an action whose picture is missing is not
        // touched.
        if (!icono.isNull())
            Accion(i.accion)->setIcon(icono);
    }
    // These two have no row in the table and borrow the picture of a related action, which works
    // only after the loop has set it.
    Accion(A::Transmitir2)->setIcon(Accion(A::TiendaEnviarWEB)->icon());
    Accion(A::BloquearTiendaMenu)->setIcon(Accion(A::BloquearTiendaBoton)->icon());
}

// The controller calls this through the factory set in the constructor. The module's description
// names its page, and the frame is created with that page as its parent.
ModuloTienda* TfrmPrincipal::creaModulo(Modulo modulo) {
    QWidget* pagina = m_pestanas[static_cast<std::size_t>(Descripcion(modulo).pagina)];
    return new TfmeProvisional(modulo, pagina);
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

std::int64_t TfrmPrincipal::Mensaje(const sa::win::Message& m) {
    // Activation gets the first look: a message it handles ends here with 0, and anything else
    // goes on to the controller.
    if (AtiendeActivacion(*this, m))
        return 0;
    return m_controlador->Mensaje(m);
}

void TfrmPrincipal::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window can be shown many times, for example after having been hidden; registering it and
    // starting the programs must happen once.
    if (m_mostrada)
        return;
    m_mostrada = true;
    // The handler is registered before the controller learns that the window is shown, so messages
    // prompted by the two calls below already find it.
    if (auto* endpoint = sa::win::MessageEndpoint::instance())
        endpoint->registerWindow(sa::win::kMainWindow,
                                 [this](const sa::win::Message& m) { return Mensaje(m); });
    m_controlador->Muestra(procesoPropio());
    m_controlador->IniciaProgramas();
}

// The controller finishes its work first and the event is then accepted whatever came of it, so
// nothing in CierraVentana can keep the window open by way of this event.
void TfrmPrincipal::closeEvent(QCloseEvent* event) {
    m_controlador->CierraVentana();
    event->accept();
}

bool TfrmPrincipal::event(QEvent* event) {
    // The hints go to panel 0; the bar never replaces its panels with a message.
    if (event->type() == QEvent::StatusTip) {
        // An empty tip, as Qt sends when the pointer leaves an item, clears the panel.
        m_paneles[0]->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TfrmPrincipal::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Panel 0 takes 40 % of the bar, the three others 20 % each.
    const int ancho = statusBar()->width();
    // A bar 1000 wide gives 400, 200, 200 and 200, each less 8 for the minimum width. In a very
    // narrow one the subtraction could go below zero (30 / 5 - 8 = -2), hence the lower limit of
    // 0.
    const int anchos[] = {ancho * 2 / 5, ancho / 5, ancho / 5, ancho / 5};
    for (std::size_t i = 0; i < m_paneles.size(); ++i)
        m_paneles[i]->setMinimumWidth(std::max(0, anchos[i] - 8));
}

void TfrmPrincipal::ayuda() {
    // The first module in table order whose action is marked decides the topic; with none marked,
    // topic 0 is shown.
    for (const DescripcionModulo& m : DescripcionesModulos())
        if (m_controlador->Estado(m.accion).marcada) {
            ui::showApplicationHelp(Descripcion(m.accion).ayuda);
            return;
        }
    ui::showApplicationHelp(0);
}

// Refreshes the whole window from the controller's state whatever changed, so it can be called at
// any time after construction and repeating it does no harm.
void TfrmPrincipal::actualiza() {
    const ControladorPrincipal& c = *m_controlador;
    for (const DescripcionAccion& d : Descripciones()) {
        QAction* accion = Accion(d.accion);
        const EstadoAccion& e = c.Estado(d.accion);
        // Importar is left out because its caption and state may come from a module;
        // actualizaImportar settles them at the end.
        if (d.accion != A::Importar) {
            accion->setEnabled(e.habilitada);
            accion->setVisible(e.visible);
            if (accion->text() != e.texto) {
                accion->setText(e.texto);
                accion->setStatusTip(QString(e.texto).remove(u'&'));
            }
        }
        // Qt flips a checkable action on every click, even when the controller refuses the change,
        // so the mark is always set again from the controller's state.
        if (accion->isCheckable())
            accion->setChecked(e.marcada);
        // This action may have a hint of its own, which overrides the one derived from the
        // caption; when it is empty, the caption's hint comes back.
        if (d.accion == A::MiTiendaInternet)
            accion->setStatusTip(e.pista.isEmpty() ? QString(e.texto).remove(u'&') : e.pista);
    }
    m_menuProcesos->menuAction()->setEnabled(c.Estado(A::Procesos).habilitada);
    m_menuReportes->menuAction()->setEnabled(c.Estado(A::ReportesUsuario).habilitada);
    m_banda->setCaption(c.TituloBanda());
    if (windowTitle() != c.Titulo())
        setWindowTitle(c.Titulo());
    m_paginas->setVisible(c.PaginasVisibles());
    // The current page is set even while the pages are hidden, so the right one appears when they
    // are shown again.
    m_paginas->setCurrentWidget(m_pestanas[static_cast<std::size_t>(c.PaginaActiva())]);
    // Panel 0 belongs to the hints written by event(), so a refresh must not overwrite it.
    for (int i = 0; i < 4; ++i)
        if (i != 0)
            m_paneles[static_cast<std::size_t>(i)]->setText(c.Panel(i));
    combinaMenu();
    actualizaImportar();
}

// Puts the active module's menu into the menu bar and takes the previous one out. No combined
// module, no frame or a frame without a menu all lead to a null menu, which just removes the old
// one.
void TfrmPrincipal::combinaMenu() {
    const std::optional<Modulo> combinado = m_controlador->MenuCombinado();
    ModuloTienda* modulo = combinado ? m_controlador->Marco(*combinado) : nullptr;
    QMenu* menu = modulo ? modulo->Menu() : nullptr;
    // Done before the early return, because a menu already in the bar may still have an empty
    // submenu; armaMenuIrA leaves a filled one alone.
    if (modulo)
        armaMenuIrA(*modulo);
    if (menu == m_menuModulo)
        return;
    // The previous menu is dereferenced here, so a module's menu has to stay alive until a refresh
    // has taken it out of the bar.
    if (m_menuModulo)
        menuBar()->removeAction(m_menuModulo->menuAction());
    // Inserting before the Utilerías entry places the module's menu right after "Ir a".
    if (menu)
        menuBar()->insertMenu(m_menuUtilerias->menuAction(), menu);
    m_menuModulo = menu;
}

void TfrmPrincipal::armaMenuIrA(ModuloTienda& modulo) {
    QMenu* irA = modulo.MenuIrA();
    // The frame's "Ir a ..." submenu holds the same actions as popModulos, so their
    // captions and states follow by themselves.
    if (!irA || !irA->isEmpty())
        return;
    irA->addActions(m_popModulos->actions());
}

// Ties the Importar item to the import action of the module the controller names. It runs at each
// refresh and again whenever that module action changes.
void TfrmPrincipal::actualizaImportar() {
    const ControladorPrincipal& c = *m_controlador;
    QAction* item = Accion(A::Importar);
    const std::optional<Modulo> de = c.ImportarDe();
    ModuloTienda* modulo = de ? c.Marco(*de) : nullptr;
    QAction* accionModulo = modulo ? modulo->AccionImportar() : nullptr;
    // Reconnecting only when the action differs keeps a single connection; connecting at every
    // refresh would make one change run this method several times.
    if (accionModulo != m_importarDe) {
        // The null slot drops every connection from this signal to the window, which is needed
        // because the handler is a lambda and cannot be named here.
        if (m_importarDe)
            disconnect(m_importarDe, &QAction::changed, this, nullptr);
        m_importarDe = accionModulo;
        // The handler writes to the window's own item and not to the module's action, so it does
        // not set itself off again.
        if (m_importarDe)
            connect(m_importarDe, &QAction::changed, this, [this] { actualizaImportar(); });
    }
    if (m_importarDe) {
        // The frame's import action decides the item's caption, hint and visibility.
        item->setText(m_importarDe->text());
        item->setStatusTip(m_importarDe->statusTip());
        item->setVisible(m_importarDe->isVisible());
        item->setEnabled(m_importarDe->isEnabled());
    } else {
        item->setText(c.Estado(A::Importar).texto);
        item->setVisible(c.Estado(A::Importar).visible);
        // Disabled whatever the controller's state says, as there is no module action for the item
        // to trigger.
        item->setEnabled(false);
    }
}

}  // namespace sa::storeadmin
