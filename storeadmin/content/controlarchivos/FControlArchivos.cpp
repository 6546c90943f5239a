/*
 * Runs the dialog that lists the registered stores and verifies, backs up, restores or rebuilds
 * the files of the one chosen. Tool bar commands pass through protegido, which turns an sa::Error
 * into a message. Most of the state hangs on m_controlada, the index in m_tiendas of the store
 * whose tables are listed, or -1; listaTablasDe sets it and the commands read it. Listing a store
 * does not hold it: commands that change a listed store's files first call tiendaTomada. Restores
 * let the marker go, and renuevaSesion then takes it back through a new session. View styles, size
 * and the repair option are read from the registry at the start and written back on closing.
 */
#include "controlarchivos/FControlArchivos.h"

#include "controlarchivos/FOpcionesControl.h"
#include "controlarchivos/FVerificacion.h"
#include "controlarchivos/PaginaRespaldos.h"
#include "controlarchivos/VistasLista.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "reconstruccion/ReconstruccionLogica.h"
#include "settings/StoreAdminIni.h"
#include "ui/Help.h"
#include "ui/NetGradient.h"
#include "windowutils/WindowUtils.h"
#include "winqt/RegistryKey.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace sa::storeadmin {

namespace {

const QString kClaveRegistro = QStringLiteral("Software\\Tolvane\\StoreAdmin\\Control_Archivos");
// These texts are also the keys of m_detalles, so Detalle has to be asked with the same text,
// colon included.
const char* const kEtiquetasDetalle[] = {
    "Campos:",          "Indices:", "Registros:", "Tamaño de Registro:", "Versión Restructura:",
    "Tamaño de Bloque:"};

}  // namespace

// Members are initialised in the order the class declares them, so m_sesion must be declared
// before m_control, which is built on *m_sesion. In the body, construye comes first because the
// other steps work on its widgets, and habilitaBotones comes last because it looks at the selected
// row and the visible page.
TfrmControlArchivos::TfrmControlArchivos(tabledb::Database& registro,
                                         const QString& carpetaPrograma, int tiendaAbierta,
                                         QWidget* parent)
    : QDialog(parent),
      m_registro(registro),
      m_sesion(std::make_unique<tabledb::Session>(QStringLiteral("SesionControlArchivos"))),
      m_control(std::make_unique<TControlArchivos>(*m_sesion, registro)),
      m_carpetaPrograma(carpetaPrograma),
      m_tiendaAbierta(tiendaAbierta) {
    setObjectName(QStringLiteral("frmControlArchivos"));
    setWindowTitle(QStringLiteral("Control de Archivos de Tiendas."));
    setMinimumSize(600, 450);
    construye();
    cargarRegistro();
    llenarListaTiendas();
    habilitaBotones();
    // The store list as wide as its longest caption, so that the stores' names show whole.
    if (auto* divisor = qobject_cast<QSplitter*>(m_listaTiendas->parentWidget())) {
        // A column hint of 300 gives 324 for the stores; in a window 1000 wide the right side then
        // gets 676. Short captions still get 190, and the right side is asked for at least 410.
        const int ancho = std::max(190, m_listaTiendas->sizeHintForColumn(0) + 24);
        divisor->setSizes({ancho, std::max(410, width() - ancho)});
    }
}

TfrmControlArchivos::~TfrmControlArchivos() {
    // Reached with m_guardado false when the window goes away without passing through done. The
    // error is swallowed because an exception leaving a destructor ends the program.
    if (!m_guardado) {
        try {
            guardarRegistro();
        } catch (const sa::Error&) {
        }
    }
}

// Builds all the widgets and their connections. Other methods address the pages by number, so the
// order in which pages and tabs are added here is part of their contract.
void TfrmControlArchivos::construye() {
    m_barra = new QToolBar(this);
    m_barra->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Takes a pointer to any method without parameters; a result, such as the bool of
    // LimpiarArchivosTemporales, is dropped. The text becomes the key by which Accion finds the
    // button, so it must stay equal, final dot included, to the one used in habilitaBotones.
    auto agrega = [this](const QString& texto, QStyle::StandardPixmap icono, auto metodo) {
        QAction* a = m_barra->addAction(QApplication::style()->standardIcon(icono), texto);
        a->setIconText(texto);  // "Reinstalar ..." keeps its dots
        connect(a, &QAction::triggered, this,
                [this, metodo] { protegido([this, metodo] { (this->*metodo)(); }); });
        return a;
    };
    agrega(QStringLiteral("Vistas"), QStyle::SP_FileDialogListView,
           &TfrmControlArchivos::VistasClick);
    QAction* todo = agrega(QStringLiteral("Seleccionar todo"), QStyle::SP_DialogApplyButton,
                           &TfrmControlArchivos::SeleccionarTodo);
    todo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // Attached to the dialog as well, so that Ctrl+E does not depend on the tool bar being
    // visible.
    addAction(todo);
    m_barra->addSeparator();
    agrega(QStringLiteral("Abrir tienda."), QStyle::SP_DirOpenIcon,
           &TfrmControlArchivos::AbrirTiendaExecute);
    agrega(QStringLiteral("Verificación física."), QStyle::SP_DriveHDIcon,
           &TfrmControlArchivos::VerificacionFisicaExecute);
    agrega(QStringLiteral("Verificación lógica."), QStyle::SP_FileDialogDetailedView,
           &TfrmControlArchivos::VerificacionLogicaExecute);
    m_barra->addSeparator();
    agrega(QStringLiteral("Respaldar."), QStyle::SP_DialogSaveButton,
           &TfrmControlArchivos::RespaldarExecute);
    agrega(QStringLiteral("Reinstalar."), QStyle::SP_BrowserReload,
           &TfrmControlArchivos::RestaurarExecute);
    agrega(QStringLiteral("Reinstalar ..."), QStyle::SP_DialogOpenButton,
           &TfrmControlArchivos::ReinstalarClick);
    agrega(QStringLiteral("Reconstruir"), QStyle::SP_BrowserReload,
           &TfrmControlArchivos::ReconstruirClick);
    m_barra->addSeparator();
    agrega(QStringLiteral("Limpiar archivos temporales"), QStyle::SP_TrashIcon,
           &TfrmControlArchivos::LimpiarArchivosTemporales);
    agrega(QStringLiteral("Corregir reservas"), QStyle::SP_DialogResetButton,
           &TfrmControlArchivos::CorregirReservasClick);
    agrega(QStringLiteral("Opciones"), QStyle::SP_FileDialogContentsView,
           &TfrmControlArchivos::OpcionesClick);

    auto* divisor = new QSplitter(this);
    m_listaTiendas = new QListWidget(divisor);
    m_listaTiendas->setObjectName(QStringLiteral("lvTiendas"));
    m_listaTiendas->setMinimumWidth(170);
    // Moving along the list just shows a store; the double click below is what takes it for
    // control.
    connect(m_listaTiendas, &QListWidget::currentRowChanged, this, [this] { seleccionaTienda(); });
    connect(m_listaTiendas, &QListWidget::itemDoubleClicked, this,
            [this] { protegido([this] { AbrirTiendaExecute(); }); });
    m_listaTiendas->installEventFilter(this);

    auto* derecha = new QWidget(divisor);
    auto* columna = new QVBoxLayout(derecha);
    columna->setContentsMargins(0, 0, 0, 0);
    m_banda = new ui::TNetGradient(derecha);
    PreparaBandaTitulo(*m_banda, 28);
    m_banda->setTextLeft(8);
    m_banda->setTextTop(6);
    columna->addWidget(m_banda);
    // Page 0 is the information and page 1 the tabs. MuestraTablas, seleccionaTienda and
    // listaTablasDe count on these two numbers.
    m_paginas = new QStackedWidget(derecha);
    columna->addWidget(m_paginas, 1);

    // "Informacion"
    auto* info = new QWidget(m_paginas);
    auto* infoCol = new QVBoxLayout(info);
    m_ubicacion = new QLabel(info);
    m_ubicacion->setWordWrap(true);
    m_informacion = new QListWidget(info);
    infoCol->addWidget(m_ubicacion);
    infoCol->addWidget(m_informacion, 1);
    m_paginas->addWidget(info);

    // "TablasyRespaldos"
    m_tabs = new QTabWidget(m_paginas);
    auto* tablas = new QWidget(m_tabs);
    auto* tablasCol = new QVBoxLayout(tablas);
    m_rutaTablas = new QLabel(tablas);
    m_rutaTablas->setWordWrap(true);
    tablasCol->addWidget(m_rutaTablas);
    auto* tablasFila = new QHBoxLayout;
    m_listaTablas = new QListWidget(tablas);
    m_listaTablas->setObjectName(QStringLiteral("lvTablas"));
    // Several tables can be selected for verifica, while the details panel follows the current row
    // alone.
    m_listaTablas->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(m_listaTablas, &QListWidget::currentRowChanged, this,
            [this] { muestraDetallesTabla(); });
    tablasFila->addWidget(m_listaTablas, 1);
    auto* panel = new QWidget(tablas);
    auto* forma = new QFormLayout(panel);
    m_tablaActual = new QLabel(panel);
    forma->addRow(m_tablaActual);
    for (const char* e : kEtiquetasDetalle) {
        auto* valor = new QLabel(QStringLiteral("0"), panel);
        forma->addRow(QString::fromUtf8(e), valor);
        m_detalles.insert(QString::fromUtf8(e), valor);
    }
    panel->setMinimumWidth(190);
    tablasFila->addWidget(panel);
    tablasCol->addLayout(tablasFila, 1);
    m_tabs->addTab(tablas, QStringLiteral("Tablas"));

    m_respaldos = new TPaginaRespaldos(m_tabs);
    m_tabs->addTab(m_respaldos, QStringLiteral("Respaldos"));

    auto* envio = new QWidget(m_tabs);
    auto* envioCol = new QVBoxLayout(envio);
    m_tituloTransmision = new QLabel(envio);
    m_carpetaTransmision = new QLabel(envio);
    m_carpetaTransmision->setWordWrap(true);
    m_listaTransmision = new QListWidget(envio);
    m_listaTransmision->setObjectName(QStringLiteral("lvTransmision"));
    m_numeroTransmision = new QLabel(envio);
    m_reconstruir = new QPushButton(QStringLiteral("Reconstruir"), envio);
    connect(m_reconstruir, &QPushButton::clicked, this,
            [this] { protegido([this] { ReconstruirClick(); }); });
    envioCol->addWidget(m_tituloTransmision);
    envioCol->addWidget(m_carpetaTransmision);
    envioCol->addWidget(m_listaTransmision, 1);
    auto* envioPie = new QHBoxLayout;
    envioPie->addWidget(m_numeroTransmision, 1);
    envioPie->addWidget(m_reconstruir);
    envioCol->addLayout(envioPie);
    m_tabs->addTab(envio, QStringLiteral("Archivos de transmisión"));
    // Connected once the three tabs are in: adding the first one already changes the current
    // index, and habilitaBotones would then run before m_reconstruir exists.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { habilitaBotones(); });
    m_paginas->addWidget(m_tabs);

    // View menus of the lists: the store list has its own style, the other lists share one.
    auto menuVistas = [this](QListWidget* lista, bool tiendas) {
        lista->setContextMenuPolicy(Qt::ActionsContextMenu);
        const char* const textos[] = {"Iconos grandes", "Iconos pequeños", "Detalles"};
        for (int estilo = 0; estilo < 3; ++estilo) {
            auto* a = new QAction(QString::fromUtf8(textos[estilo]), lista);
            connect(a, &QAction::triggered, this, [this, estilo, tiendas] {
                if (tiendas) {
                    m_vistaTiendas = estilo;
                    AplicaVista(m_listaTiendas, estilo);
                    return;
                }
                m_vistaTablas = estilo;
                for (QListWidget* l : {m_listaTablas, m_respaldos->Lista(), m_listaTransmision})
                    AplicaVista(l, estilo);
            });
            lista->addAction(a);
        }
    };
    menuVistas(m_listaTiendas, true);
    for (QListWidget* l : {m_listaTablas, m_respaldos->Lista(), m_listaTransmision})
        menuVistas(l, false);
    auto* limpiar = new QAction(QStringLiteral("Limpiar archivos temporales"), m_listaTiendas);
    connect(limpiar, &QAction::triggered, this, [this] { LimpiarArchivosTemporales(); });
    m_listaTiendas->addAction(limpiar);

    divisor->setStretchFactor(0, 0);
    divisor->setStretchFactor(1, 1);
    // Starting widths; the constructor sets them again once the stores' captions are known.
    divisor->setSizes({190, 410});

    auto* estado = new QStatusBar(this);
    estado->setSizeGripEnabled(false);
    auto* cerrar = new QPushButton(QStringLiteral("Cerrar"), estado);
    auto* ayuda = new QPushButton(QStringLiteral("Ayuda"), estado);
    // accept ends in done, so this button also releases the store and saves the settings.
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::MuestraAyuda(30); });
    auto* botones = new QWidget(estado);
    auto* fila = new QHBoxLayout(botones);
    fila->setContentsMargins(0, 2, 15, 2);
    fila->addWidget(cerrar);
    fila->addWidget(ayuda);
    estado->addPermanentWidget(botones);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(m_barra);
    raiz->addWidget(divisor, 1);
    raiz->addWidget(estado);
}

// Compares the whole text: "Reinstalar." and "Reinstalar ..." are two different actions. Returns
// null when no action has that text.
QAction* TfrmControlArchivos::Accion(const QString& texto) const {
    for (QAction* a : m_barra->actions())
        if (a->text() == texto)
            return a;
    return nullptr;
}

// Restores the view styles, the size and the repair option. The locals start at the default size,
// so a read that fails halfway still leaves usable numbers for the resize below.
void TfrmControlArchivos::cargarRegistro() {
    int alto = 450, ancho = 600;
    try {
        const win::RegistryKey clave(win::RootKey::CurrentUser, kClaveRegistro);
        m_vistaTiendas = EstiloDeNombre(clave.readString(QStringLiteral("VistaTiendas")), 1);
        m_vistaTablas = EstiloDeNombre(clave.readString(QStringLiteral("VistaTablas")), 1);
        alto =
            clave.readString(QStringLiteral("AltoForma")).value_or(QStringLiteral("450")).toInt();
        ancho =
            clave.readString(QStringLiteral("AnchoForma")).value_or(QStringLiteral("600")).toInt();
        m_reparaAutomatico =
            clave.readBool(QStringLiteral("RepararAutomaticamente")).value_or(false);
    } catch (const sa::Error&) {
        // If the settings cannot be read, tables are not repaired automatically.
        m_reparaAutomatico = false;
    }
    // The tool bar's buttons all show from the first start on.
    const int anchoBarra = m_barra->sizeHint().width() + 20;
    // Text that is not a number reads as 0 and is lifted to the minimum here. With a saved width
    // of 700 and a bar hint of 900, the window opens 920 wide.
    resize(std::max({ancho, 600, anchoBarra}), std::max(alto, 450));
    AplicaVista(m_listaTiendas, m_vistaTiendas);
    for (QListWidget* l : {m_listaTablas, m_respaldos->Lista(), m_listaTransmision})
        AplicaVista(l, m_vistaTablas);
}

// Gathers the values in one batch that commit writes at the end. Errors go to the caller; done and
// the destructor both swallow them, so a failed save does not keep the window open.
void TfrmControlArchivos::guardarRegistro() {
    win::RegistryBatch lote(win::RootKey::CurrentUser);
    lote.createKey(kClaveRegistro);
    lote.setString(kClaveRegistro, QStringLiteral("VistaTiendas"), NombreDeEstilo(m_vistaTiendas));
    lote.setString(kClaveRegistro, QStringLiteral("VistaTablas"), NombreDeEstilo(m_vistaTablas));
    // The ticks of the view menus follow the styles: the store popup the store list's,
    // the table popup and the view menu of the other lists the style they share.
    const struct {
        const char* nombre;
        int vista;
        int estilo;
    } marcas[] = {
        {"VistaIconosGrandes_PopupMenu", m_vistaTablas, kIconosGrandes},
        {"VistaIconosSmalls_PopupMenu", m_vistaTablas, kIconosPequenos},
        {"VistaDetalles_PopupMenu", m_vistaTablas, kDetalles},
        {"VistaIconosGrandesTienda_PopupMenu", m_vistaTiendas, kIconosGrandes},
        {"VistaIconosPekeniosTienda_PopupMenu", m_vistaTiendas, kIconosPequenos},
        {"VistaDetallesTienda_PopupMenu", m_vistaTiendas, kDetalles},
        {"VistaIconosGrandesTablas_PopupMenu", m_vistaTablas, kIconosGrandes},
        {"VistaIconosPekeniosTablas_PopupMenu", m_vistaTablas, kIconosPequenos},
        {"VistaDetallesTablas_PopupMenu", m_vistaTablas, kDetalles},
    };
    // In each group of three the mark whose style equals the current one is set. With the tables
    // in kDetalles, VistaDetalles_PopupMenu and VistaDetallesTablas_PopupMenu are true and the
    // other four table marks false.
    for (const auto& m : marcas)
        lote.setBool(kClaveRegistro, QString::fromLatin1(m.nombre), m.vista == m.estilo);
    lote.setString(kClaveRegistro, QStringLiteral("AltoForma"), QString::number(height()));
    lote.setString(kClaveRegistro, QStringLiteral("AnchoForma"), QString::number(width()));
    lote.setBool(kClaveRegistro, QStringLiteral("RepararAutomaticamente"), m_reparaAutomatico);
    lote.commit();
}

// Closing through accept or reject comes by here. Each step catches its own sa::Error, so a store
// that cannot be released does not stop the settings from being saved or the dialog from closing.
void TfrmControlArchivos::done(int resultado) {
    // LiberaTienda, then GuardarRegistro.
    try {
        m_control->LiberaTienda();
    } catch (const sa::Error&) {
        // The marker went back all the same; the flag of a store nobody holds is
        // taken over by the next window.
    }
    try {
        guardarRegistro();
    } catch (const sa::Error&) {
    }
    // Set even when the save failed, so the destructor does not try a second time.
    m_guardado = true;
    QDialog::done(resultado);
}

void TfrmControlArchivos::protegido(const std::function<void()>& comando) {
    // A command that fails says so and leaves the window as it is: nothing thrown
    // crosses Qt's event loop.
    try {
        comando();
    } catch (const sa::Error& e) {
        ui::showError(ui::boxText(e));
    }
}

bool TfrmControlArchivos::eventFilter(QObject* objeto, QEvent* evento) {
    // Enter on the store list lists the selected store's tables without holding it.
    if (objeto == m_listaTiendas && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        const int i = m_listaTiendas->currentRow();
        if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && i >= 0 && i < m_tiendas.size()) {
            try {
                listaTablasDe(i);
            } catch (const sa::Error& e) {
                ui::showError(ui::boxText(e));
            }
            // Enter is consumed here; otherwise it could go on to the dialog and press its default
            // button.
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmControlArchivos::VistasClick() {
    // Details, then large icons, then small icons, then details...
    m_vistaTiendas = m_vistaTiendas == 2 ? 0 : m_vistaTiendas + 1;
    AplicaVista(m_listaTiendas, m_vistaTiendas);
}

// Reads the registered stores again. Row i of the list must stay m_tiendas[i], since the other
// methods use the row number as the index.
void TfrmControlArchivos::llenarListaTiendas() {
    m_listaTiendas->clear();
    // The index refers to the old m_tiendas, which is about to be replaced; afterwards no store
    // counts as listed until listaTablasDe runs again.
    m_controlada = -1;
    try {
        m_tiendas = m_control->Tiendas();
    } catch (const sa::Error& e) {
        ui::showError(ui::boxText(e));
        // On failure both the list and m_tiendas end up empty, so no row is left without its
        // store.
        m_tiendas.clear();
    }
    for (const TiendaRegistrada& t : m_tiendas)
        AgregaRenglon(m_listaTiendas, t.Titulo(), t.descripcion, kImagenTienda);
    AplicaVista(m_listaTiendas, m_vistaTiendas);
    m_ubicacion->clear();
    m_banda->setCaption(QString());
    if (!m_tiendas.isEmpty())
        m_listaTiendas->setCurrentRow(0);
    // Called directly because setCurrentRow gives no signal when the row does not change, and with
    // no stores it is not called at all.
    seleccionaTienda();
}

// Shows what is known of the selected row without touching m_controlada. With store 2 listed,
// moving to row 0 shows its information, and going back to row 2 shows the tables again without
// reading them a second time.
void TfrmControlArchivos::seleccionaTienda() {
    const int i = m_listaTiendas->currentRow();
    if (i < 0 || i >= m_tiendas.size()) {
        m_paginas->setCurrentIndex(0);
        return;
    }
    if (i == m_controlada) {
        m_paginas->setCurrentIndex(1);
        m_banda->setCaption(m_tiendas[i].Titulo());
        habilitaBotones();
        return;
    }
    const TiendaRegistrada& t = m_tiendas[i];
    m_paginas->setCurrentIndex(0);
    m_banda->setCaption(t.Titulo());
    m_ubicacion->setText(QStringLiteral("Ubicación de la tienda: ") + t.carpeta);
    m_informacion->clear();
    m_informacion->addItems({QStringLiteral("Clave de Tienda: ") + QString::number(t.clave),
                             QString(), QStringLiteral("Usuarios activos en el sistema:")});
    // After the page is set, because the buttons depend on which page is showing.
    habilitaBotones();
}

QString TfrmControlArchivos::carpetaControlada() const {
    return m_controlada >= 0 ? m_tiendas[m_controlada].carpeta : QString();
}

// Reads the lists of one store and makes it the listed one; returns false if either table listing
// was cancelled. It does not take the store, so a caller that is going to change files must do
// that itself.
bool TfrmControlArchivos::listaTablasDe(int indice) {
    const TiendaRegistrada& t = m_tiendas[indice];
    if (m_controlada >= 0 && m_controlada < m_listaTiendas->count())
        m_listaTiendas->item(m_controlada)->setIcon(ImagenDeLista(kImagenTienda));
    // Cleared before the lists: emptying m_listaTablas can call muestraDetallesTabla, which at -1
    // blanks the panel and asks for no table. If the transmission listing is then cancelled or
    // fails, no store remains marked as listed.
    m_controlada = -1;
    m_listaTablas->clear();
    m_listaTransmision->clear();
    m_respaldos->Limpia();

    // Transmission tables.
    const QString envio = CarpetaEnvio(t.carpeta);
    const sa::storeadmin::ListaTablas transmision =
        m_control->Tablas(envio, QString::fromLatin1(kAliasEnvio));
    if (transmision.cancelada)
        return false;
    for (const TablaListada& tabla : transmision.tablas)
        AgregaRenglon(m_listaTransmision, tabla.nombre.toUpper(), tabla.descripcion, kImagenTabla);
    m_tituloTransmision->setText(QStringLiteral("Archivos de transmision de la tienda: ") +
                                 t.nombre);
    m_carpetaTransmision->setText(envio);
    m_numeroTransmision->setText(QStringLiteral("Número de archivos de transmision: ") +
                                 QString::number(transmision.tablas.size()));
    AplicaVista(m_listaTransmision, m_vistaTablas);

    // Backups, then the store's tables.
    m_controlada = indice;
    llenarListaRespaldos();
    const sa::storeadmin::ListaTablas tablas =
        m_control->Tablas(t.carpeta, QString::fromLatin1(kAliasTienda));
    if (tablas.cancelada) {
        // A cancelled listing is undone: with half a list the store must not pass for the listed
        // one.
        m_controlada = -1;
        return false;
    }
    for (const TablaListada& tabla : tablas.tablas)
        AgregaRenglon(m_listaTablas, tabla.nombre.toUpper(), tabla.descripcion, kImagenTabla);
    AplicaVista(m_listaTablas, m_vistaTablas);
    m_rutaTablas->setText(t.carpeta);
    m_listaTiendas->item(indice)->setIcon(ImagenDeLista(kImagenTiendaControlada));
    m_banda->setCaption(t.Titulo());
    m_paginas->setCurrentIndex(1);
    m_tabs->setCurrentIndex(0);
    // Choosing the first row fills the details panel through muestraDetallesTabla, which needs
    // m_controlada, set above.
    if (m_listaTablas->count() > 0)
        m_listaTablas->setCurrentRow(0);
    habilitaBotones();
    return true;
}

// Opens the selected store for control: temporary files are removed, the store StoreAdmin itself
// has open is refused, then the store is taken and its tables are listed. Taking comes before
// listing, so a store that cannot be taken leaves the lists as they were.
void TfrmControlArchivos::AbrirTiendaExecute() {
    const int i = m_listaTiendas->currentRow();
    if (i < 0 || i >= m_tiendas.size()) {
        ui::showInformation(QStringLiteral("Seleccione una tienda."));
        return;
    }
    const TiendaRegistrada& t = m_tiendas[i];
    TControlArchivos::LimpiaArchivosTemporales(t.carpeta);
    if (t.clave == m_tiendaAbierta) {
        ui::showInformation(QStringLiteral("La tienda ") + t.nombre +
                            QStringLiteral("\r\n actualmente está en uso. Cierre la tienda e "
                                           "inténtelo nuevamente."));
        return;
    }
    // Caught here as well as in protegido, so that abreParaControl gets control back after a
    // failure and the reinstall that called it can go on.
    try {
        if (!m_control->TomaTienda(t.clave))
            return;
        listaTablasDe(i);
    } catch (const sa::Error& e) {
        // A table that cannot be opened is named (ErrorApertura); other failures get
        // the system's general text.
        ui::showError(ui::boxText(e));
    }
}

void TfrmControlArchivos::CorregirReservasClick() {
    const int i = m_listaTiendas->currentRow();
    if (i < 0 || i >= m_tiendas.size()) {
        ui::showInformation(QStringLiteral("Seleccione una tienda."));
        return;
    }
    // Each reservation cleared is told by the ERP libraries themselves; then the count.
    const int corregidas = m_control->ReparaReservasErp(m_tiendas[i].clave);
    if (corregidas < 0)
        ui::showError(QStringLiteral("No es posible corregir las reservas de los archivos "
                                     "del ERP de la tienda ") +
                      m_tiendas[i].nombre + QStringLiteral("."));
    else if (corregidas == 0)
        ui::showInformation(QStringLiteral("No hay reservas por corregir en los archivos del "
                                           "ERP de la tienda ") +
                            m_tiendas[i].nombre + QStringLiteral("."));
    else
        ui::showInformation(QStringLiteral("Reservas corregidas en los archivos del ERP de la "
                                           "tienda ") +
                            m_tiendas[i].nombre + QStringLiteral(": ") +
                            QString::number(corregidas) + QStringLiteral("."));
}

void TfrmControlArchivos::llenarListaRespaldos() {
    if (m_controlada < 0)
        m_respaldos->Limpia();
    else
        m_respaldos->Llena(carpetaControlada(), m_tiendas[m_controlada].nombre, m_vistaTablas);
}

// Sets every figure back to 0 before asking, so that a table whose details cannot be read does not
// show those of the table before it.
void TfrmControlArchivos::muestraDetallesTabla() {
    QListWidgetItem* item = m_listaTablas->currentItem();
    for (QLabel* l : m_detalles)
        l->setText(QStringLiteral("0"));
    m_tablaActual->clear();
    if (!item || m_controlada < 0)
        return;
    // The name comes from the row's data, as in verifica, and not from its caption.
    const QString tabla = item->data(Qt::UserRole).toString();
    m_tablaActual->setText(tabla);
    try {
        const DetallesTabla d = m_control->Detalles(carpetaControlada(), tabla);
        // Same order as kEtiquetasDetalle, because the loop joins them by position: valores[2],
        // the records, goes to "Registros:". A new figure needs its entry in both arrays and a
        // higher loop limit.
        const QString valores[] = {QString::number(d.campos),    QString::number(d.indices),
                                   QString::number(d.registros), QString::number(d.tamanoRegistro),
                                   QString::number(d.version),   QString::number(d.tamanoBloque)};
        for (int i = 0; i < 6; ++i)
            m_detalles[QString::fromUtf8(kEtiquetasDetalle[i])]->setText(valores[i]);
    } catch (const sa::Error&) {
        // A table in use elsewhere: its figures stay 0.
    }
}

// Derives the buttons from the visible page. On the information page pagina is -1: both
// verifications are on and backup, restore and rebuild off. On the backups tab it is 1:
// "Respaldar." and "Reinstalar." are on and the verifications off. Must run again after a change
// of page, tab or row.
void TfrmControlArchivos::habilitaBotones() {
    const bool tablas = MuestraTablas();
    const int pagina = tablas ? m_tabs->currentIndex() : -1;
    const bool hayTienda = m_listaTiendas->currentRow() >= 0;
    auto habilita = [this](const char* texto, bool si) {
        // A text that matches no action is passed over in silence, so a caption changed in
        // construye has to be changed here too.
        if (QAction* a = Accion(QString::fromUtf8(texto)))
            a->setEnabled(si);
    };
    habilita("Abrir tienda.", hayTienda);
    habilita("Corregir reservas", hayTienda);
    habilita("Verificación física.", pagina == 0 || !tablas);
    habilita("Verificación lógica.", pagina == 0 || !tablas);
    habilita("Respaldar.", pagina == 1);
    habilita("Reinstalar.", pagina == 1);
    habilita("Reconstruir", pagina == 2);
    m_reconstruir->setEnabled(pagina == 2);
}

QListWidget* TfrmControlArchivos::ListaRespaldos() const {
    return m_respaldos->Lista();
}

bool TfrmControlArchivos::MuestraTablas() const {
    return m_paginas->currentIndex() == 1;
}

QString TfrmControlArchivos::Banda() const {
    return m_banda->Caption();
}

QString TfrmControlArchivos::Ruta() const {
    return m_rutaTablas->text();
}

QStringList TfrmControlArchivos::Informacion() const {
    QStringList r;
    for (int i = 0; i < m_informacion->count(); ++i)
        r << m_informacion->item(i)->text();
    return r;
}

QString TfrmControlArchivos::Detalle(const QString& etiqueta) const {
    // An unknown label gives a null pointer and so an empty text.
    const QLabel* l = m_detalles.value(etiqueta);
    return l ? l->text() : QString();
}

void TfrmControlArchivos::SeleccionarTodo() {
    m_listaTablas->selectAll();
    // selectAll need not change the current row, so the panel is refreshed here instead of waiting
    // for the signal.
    muestraDetallesTabla();
}

// The listed store goes before the selected one: with store 2 listed and the cursor on row 0, the
// files of store 2 are cleaned. Returns false when there is neither.
bool TfrmControlArchivos::LimpiarArchivosTemporales() {
    const int i = m_controlada >= 0 ? m_controlada : m_listaTiendas->currentRow();
    if (i < 0 || i >= m_tiendas.size())
        return false;
    return TControlArchivos::LimpiaArchivosTemporales(m_tiendas[i].carpeta);
}

void TfrmControlArchivos::VerificacionFisicaExecute() {
    verifica(TVerificacionTablas::Tipo::Fisica);
}

void TfrmControlArchivos::VerificacionLogicaExecute() {
    verifica(TVerificacionTablas::Tipo::Logica);
}

// Verifies either a whole store or the selected tables. Started from the store list or the
// information page, it lists the selected store if need be and takes all its tables; started from
// the tables page, it keeps the user's selection.
void TfrmControlArchivos::verifica(TVerificacionTablas::Tipo tipo) {
    LimpiarArchivosTemporales();
    const int i = m_listaTiendas->currentRow();
    if (m_listaTiendas->hasFocus() || !MuestraTablas()) {
        if (i < 0 || i >= m_tiendas.size())
            return;
        // A store that is already listed is not read again; a cancelled listing ends the command.
        if (i != m_controlada && !listaTablasDe(i))
            return;
        m_listaTablas->selectAll();
    }
    if (m_controlada < 0)
        return;
    // Repairs and rebuilds change the store's files: the store is held for control
    // while they run, as when it is opened for control.
    if (!tiendaTomada())
        return;
    const TiendaRegistrada& t = m_tiendas[m_controlada];
    QStringList tablas;
    for (int r = 0; r < m_listaTablas->count(); ++r)
        if (m_listaTablas->item(r)->isSelected())
            tablas << m_listaTablas->item(r)->data(Qt::UserRole).toString();
    // Nothing selected, or a store without tables: no window is opened.
    if (tablas.isEmpty())
        return;
    // The callback shows in this dialog the table being worked on. It holds its own copy of the
    // folder.
    TfrmVerificacion ventana(
        tipo, *m_sesion, m_registro, t.carpeta, m_reparaAutomatico, tablas,
        [this, carpeta = t.carpeta](const QString& tabla) {
            m_tablaActual->setText(tabla);
            m_rutaTablas->setText(carpeta);
        },
        this);
    // When m_ejecutor is set it receives the window in place of exec, so the caller decides how
    // the verification runs.
    if (m_ejecutor)
        m_ejecutor(ventana);
    else
        ventana.exec();
    // The callback left the name of another table in the panel; this goes back to the current row
    // and reads its figures again.
    muestraDetallesTabla();
}

// Rebuilds the transmission tables of the listed store. The question comes before tiendaTomada, so
// answering no does not change which store is held.
void TfrmControlArchivos::ReconstruirClick() {
    if (m_controlada < 0)
        return;
    const TiendaRegistrada& t = m_tiendas[m_controlada];
    if (ui::ask(
            QStringLiteral("A continuación se reconstruirán las tablas de envío de la tienda: ") +
                t.nombre + QStringLiteral(", ¿Desea continuar?"),
            ui::buttons::YesNo, ui::captions::Warning) != ui::Answer::Yes)
        return;
    if (!tiendaTomada())
        return;
    try {
        m_control->ReconstruirTablasEnvios(t.carpeta, t.nombre);
    } catch (const sa::UserError& e) {
        ui::showError(QString::fromUtf8(e.what()));
    }
    // listaTablasDe ends on tab 0, so the transmission tab has to be chosen after it.
    listaTablasDe(m_controlada);
    m_tabs->setCurrentIndex(2);
}

void TfrmControlArchivos::OpcionesClick() {
    StoreAdminIni ini(m_carpetaPrograma);
    TfrmOpcionesControl opciones(m_reparaAutomatico, ini.Contrasena(), this);
    if (opciones.exec() != QDialog::Accepted)
        return;
    // The repair option stays in memory for the next verification and reaches the registry when
    // the window closes; the password option is handed to the ini at once.
    m_reparaAutomatico = opciones.Reparar();
    ini.SetContrasena(opciones.Proteger());
}

// Makes sure the listed store is held and returns its data, or nothing if it cannot be. With store
// 3 held and store 5 listed through Enter, TomaTienda(5) is called; if 5 is already held, its
// marker is taken again, and failing that the user is told the store is in use.
std::optional<StoreUnderControl> TfrmControlArchivos::tiendaTomada() {
    if (m_controlada < 0)
        return std::nullopt;
    const TiendaRegistrada& t = m_tiendas[m_controlada];
    if (m_control->TiendaTomada() != t.clave) {
        if (!m_control->TomaTienda(t.clave))
            return std::nullopt;
    } else if (!m_control->RetomaMarcador()) {
        ui::showInformation(QString::fromUtf8(kTiendaEnUso));
        return std::nullopt;
    }
    return StoreUnderControl{t.clave, t.nombre, t.carpeta};
}

// The new session is handed to m_control while the old one still exists; the assignment then
// destroys the old one. The other way round, m_control would be left on a destroyed session.
void TfrmControlArchivos::renuevaSesion() {
    // Locks and connections of the old session stand on the files that a restore
    // replaced: the store is held again through a new session.
    auto nueva = std::make_unique<tabledb::Session>(QStringLiteral("SesionControlArchivos"));
    m_control->RetomaMarcador(nueva.get());
    m_sesion = std::move(nueva);
}

// Reads the tables again and verifies all of them, first physically and then logically. Does
// nothing if no store is listed or the listing is cancelled.
void TfrmControlArchivos::verificaTodo() {
    if (m_controlada < 0 || !listaTablasDe(m_controlada))
        return;
    const struct {
        TVerificacionTablas::Tipo tipo;
        const char* aviso;
    } verificaciones[] = {
        {TVerificacionTablas::Tipo::Fisica,
         "Por seguridad de la información reinstalada, \r\na continuación se ejecutará la "
         "verficación física."},
        {TVerificacionTablas::Tipo::Logica,
         "Por seguridad de la información reinstalada, \r\na continuación se ejecutará la "
         "verficación lógica."},
    };
    for (const auto& v : verificaciones) {
        // Focus and selection steer verifica: with the focus still on the store list it would go
        // by the selected row there, and without selectAll it would check just the first table,
        // the one listaTablasDe selects.
        m_tabs->setCurrentIndex(0);
        m_listaTablas->setFocus();
        m_listaTablas->selectAll();
        ui::showInformation(QString::fromUtf8(v.aviso));
        verifica(v.tipo);
    }
}

// Refilling the list gives a newly registered store its row and sets m_controlada to -1, so even a
// store that was listed before is opened from the start.
void TfrmControlArchivos::abreParaControl(int clave) {
    llenarListaTiendas();
    for (int i = 0; i < m_tiendas.size(); ++i)
        if (m_tiendas[i].clave == clave)
            m_listaTiendas->setCurrentRow(i);
    AbrirTiendaExecute();
}

void TfrmControlArchivos::RespaldarExecute() {
    const std::optional<StoreUnderControl> tienda = tiendaTomada();
    if (!tienda)
        return;
    TControlArchivos::LimpiaArchivosTemporales(tienda->folder);
    // The password option is read from the ini for each backup, so a change made in OpcionesClick
    // counts at once. The backups are listed again when the backup reports success.
    if (RespaldaTienda(this, *m_sesion, m_registro, *tienda,
                       StoreAdminIni(m_carpetaPrograma).Contrasena(), m_dialogos))
        llenarListaRespaldos();
}

// Restores a backup over the listed store. The store is taken first, its marker is let go during
// the restore, and a new session takes it back before the verifications and again at the end.
void TfrmControlArchivos::RestaurarExecute() {
    const std::optional<StoreUnderControl> tienda = tiendaTomada();
    if (!tienda)
        return;
    // Kept aside because verificaTodo lists the tables again, and a cancelled listing sets
    // m_controlada to -1.
    const int controlada = m_controlada;
    // The restore wants the store in use by nobody; its flag keeps StoreAdmin out.
    m_control->SueltaMarcador();
    const bool hecha = RestauraTienda(
        this, *m_sesion, m_registro, *tienda,
        [this] {
            renuevaSesion();
            verificaTodo();
        },
        m_dialogos);
    // Also needed when the restore was not done: the callback may not have run, and the marker let
    // go above has to be taken back.
    renuevaSesion();
    // The listing ends on the tables tab, so the backups tab is chosen again afterwards.
    if (hecha && controlada >= 0 && listaTablasDe(controlada))
        m_tabs->setCurrentIndex(1);
}

// Reinstalls without needing a listed store: a selected row just has its temporary files cleaned.
// The callback receives the key of the store to open.
void TfrmControlArchivos::ReinstalarClick() {
    const int seleccionada = m_listaTiendas->currentRow();
    if (seleccionada >= 0 && seleccionada < m_tiendas.size())
        TControlArchivos::LimpiaArchivosTemporales(m_tiendas[seleccionada].carpeta);
    m_control->SueltaMarcador();
    // The destructor renews the session however the function ends, by return or by exception, so
    // the marker let go above is asked for again in both cases.
    struct Retoma {
        TfrmControlArchivos& v;
        ~Retoma() { v.renuevaSesion(); }
    } retoma{*this};
    ReinstalaTienda(
        this, *m_sesion, m_registro, m_carpetaPrograma, m_registro.folder(),
        [this](int clave) {
            // The order matters: the new session comes first, then opening the store sets
            // m_controlada, without which verificaTodo would return at once.
            renuevaSesion();
            abreParaControl(clave);
            verificaTodo();
            // Opened for control again: its flag is taken anew (the registration
            // cleared it).
            abreParaControl(clave);
        },
        m_dialogos);
}

}  // namespace sa::storeadmin
