/*
 * Runs the catalogue pane of the store administrator: a category tree beside a grid of the
 * products in the current category, with the toolbar, menus, drag and drop and clipboard-like cut,
 * copy and paste over both. Work on the store goes through a short-lived CatalogueData from
 * datos(), and afterwards cargaArbol or muestraCategoria reads the rows again instead of patching
 * the models. Choosing a category leads through cambioDeCategoria to muestraCategoria, which fills
 * the grid and ends in actualiza, the one place where the actions are enabled or disabled. The
 * pending paste lives in m_modoProductos and m_modoCategoria (0 none, 1 copy, 2 cut), with
 * m_pendientes and m_categoriaOrigen saying what is to be pasted. IniciarMostrador has to be
 * called with a store before there is anything to show.
 */
#include "catalogo/FMostrador.h"
#include "catalogo/FMostradorNvaCateg.h"
#include "catalogo/FMostradorProdDet.h"

#include "busqueda/FMostradorBuscarProductos.h"
#include "importa/FImpInventario.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "principal/MPrincipal.h"
#include "settings/TiendaIni.h"
#include "tabledb/TableDb.h"
#include "utils/Recursos.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace sa::storeadmin {

namespace {

// Marks a drag as one started by the product grid; the event filter accepts drags of this format
// only. The products themselves travel in m_pendientes, not in the mime data.
constexpr const char* kMimeProductos = "application/x-storeadmin-productos";
// In pixels: the tree's minimum width. The splitter starts the tree 70 wider, at 320.
constexpr int kAnchoArbol = 250;

// Gives a null pixmap when the resource does not exist or yields no image, so the caller has to
// test isNull before using it.
QPixmap imagen(const TRecursosDLL& recursos, const QString& nombre) {
    QList<QPixmap> lista;
    if (recursos.ExisteRecurso(nombre))
        recursos.LlenaListaImagenesMascara({nombre}, lista);
    return lista.isEmpty() ? QPixmap() : lista.first();
}

// Shows what went wrong in a piece of work the user started.
void muestraError(const std::exception& e) {
    ui::showError(ui::boxText(e));
}

// The products named in a category's delete question at most; the rest are counted.
constexpr int kProductosNombrados = 10;

}  // namespace

// Builds the tail that EliminarCategoria appends to its question. With no products it is empty and
// the question stays as it was; the singular and plural sentences are separate because the Spanish
// verb and pronouns change too. At most kProductosNombrados products are named: with 13, ten lines
// are written and then "y 3 más."
QString ProductosQueSeEliminan(const std::vector<std::pair<QString, QString>>& productos) {
    if (productos.empty())
        return {};
    QString texto = productos.size() == 1
                        ? QStringLiteral(
                              "\n\rTambién se eliminará de la tienda este producto, "
                              "que no está en otra categoría:")
                        : QStringLiteral(
                              "\n\rTambién se eliminarán de la tienda estos %1 "
                              "productos, que no están en otra categoría:")
                              .arg(productos.size());
    // min keeps the loop inside the vector when there are fewer products than the limit: 4
    // products give 4 names and no closing count.
    const std::size_t nombrados = std::min<std::size_t>(productos.size(), kProductosNombrados);
    for (std::size_t i = 0; i < nombrados; ++i) {
        texto += QStringLiteral("\n\r") + productos[i].first.trimmed();
        // A blank second value leaves the first alone on its line, without a dangling dash.
        if (!productos[i].second.trimmed().isEmpty())
            texto += QStringLiteral(" - ") + productos[i].second.trimmed();
    }
    if (productos.size() > nombrados)
        texto += QStringLiteral("\n\ry %1 más.").arg(productos.size() - nombrados);
    return texto;
}

// The order of these calls matters: creaVista puts the actions of creaAcciones on the toolbar,
// creaMenus connects to the two views, cargaImagenes looks for actions that already exist, and
// actualiza reads the models and the grid's rows. No store is read here; that waits for
// IniciarMostrador.
TfmeMostrador::TfmeMostrador(TdtmPrincipal& dtm, QWidget* parent) : QWidget(parent), m_dtm(dtm) {
    setObjectName(QStringLiteral("fmeMostrador"));
    creaAcciones();
    creaVista();
    creaMenus();
    cargaImagenes();
    actualiza();
}

TfmeMostrador::~TfmeMostrador() = default;

// Makes an action owned by this frame, which is what lets cargaImagenes find it later with
// findChildren. The picture is only noted as the "imagen" property here. Without a hint the
// tooltip falls back to the text with its & mnemonic marks removed.
QAction* TfmeMostrador::accion(const char* nombre, const QString& texto, const QString& pista,
                               const char* imagen) {
    auto* a = new QAction(texto, this);
    a->setObjectName(QString::fromLatin1(nombre));
    a->setStatusTip(pista);
    a->setToolTip(pista.isEmpty() ? QString(texto).remove(u'&') : pista);
    if (imagen)
        a->setProperty("imagen", QString::fromLatin1(imagen));
    return a;
}

// Creates two layers of actions. The act... ones do the work, with separate ones for the tree and
// for the grid; most of the btn... ones on the toolbar do nothing themselves and pass the click to
// the act... action of the pane in use. Rights and states are therefore decided on the act...
// actions and copied to the buttons in actualiza.
void TfmeMostrador::creaAcciones() {
    // Tree pane.
    m_actDetalleCat = accion("actDetalle", QStringLiteral("Detalle..."),
                             QStringLiteral("Detalle de la categoría seleccionada"));
    m_actCategoria =
        accion("actCategoria", QStringLiteral("Alta..."), QStringLiteral("Alta de una categoría"));
    m_actCortarCat = accion("actCortar", QStringLiteral("Cortar"),
                            QStringLiteral("Corta la categoría seleccionada"));
    m_actCopiarCat = accion("actCopiar", QStringLiteral("Copiar"),
                            QStringLiteral("Copia la categoría seleccionada"));
    m_actPegar = accion("actPegar", QStringLiteral("Pegar"),
                        QStringLiteral("Pegar los productos que se están copiando o cortando"));
    m_actPegarCategoria =
        accion("actPegarCategoria", QStringLiteral("Pegar"),
               QStringLiteral("Pegar la categoría que se está  copiando o cortando"));
    m_actEliminarCat = accion("actEliminar", QStringLiteral("Eliminar"),
                              QStringLiteral("Elimina la categoría seleccionada"));
    m_actCancelar = accion("actCancelar", QStringLiteral("Cancelar"),
                           QStringLiteral("Cancela la función de copiar o cortar"));
    // Product pane.
    m_actDetalleProd = accion("actDetalleProducto", QStringLiteral("Detalle..."),
                              QStringLiteral("Detalle del producto seleccionado"));
    m_actProducto = accion("actProducto", QStringLiteral("Alta..."),
                           QStringLiteral("Importa solo un producto de TOLVANE-VARO"));
    m_actCortarProd = accion("actCortarProductos", QStringLiteral("Cortar"),
                             QStringLiteral("Corta los productos seleccionados"));
    m_actCopiarProd = accion("actCopiarProductos", QStringLiteral("Copiar"),
                             QStringLiteral("Copia los productos seleccionados"));
    m_actEliminarProd = accion("actEliminarProductos", QStringLiteral("Eliminar"),
                               QStringLiteral("Elimina los productos seleccionados"));
    // Frame.
    m_actImportar = accion("actImportar", QStringLiteral("Importar..."),
                           QStringLiteral("Importar inventarios"), "BMP_IMPORTAR");
    m_actClasificar = accion(
        "actClasificar", QStringLiteral("Clasificar..."),
        QStringLiteral("Permite establecer una clasificación de los productos"), "BMP_CLASIFICAR");
    m_actBuscar = accion("actBuscar", QStringLiteral("Buscar..."),
                         QStringLiteral("Buscar un producto en particular"), "BMP_BUSCAR");
    // Buttons following the focused pane.
    m_btnDetalle = accion("btnDetalle", QStringLiteral("Detalle..."), QString(), "BMP_DETALLE");
    m_btnNuevo =
        accion("btnNvaCategoria", QStringLiteral("Alta..."), QString(), "BMP_NUEVACATEGORIA");
    m_btnCortar = accion("btnCortar", QStringLiteral("Cortar"), QString(), "BMP_CORTAR");
    m_btnCopiar = accion("btnCopiar", QStringLiteral("Copiar"), QString(), "BMP_COPIAR");
    m_btnPegar = accion("btnPegar", QStringLiteral("Pegar"), QString(), "BMP_PEGAR");
    m_btnEliminar = accion("btnEliminar", QStringLiteral("Eliminar"), QString(), "BMP_ELIMINAR");
    m_btnSubir = accion(
        "btnSubir", QStringLiteral("Subir"),
        QStringLiteral(
            "Mueve un elemento hacia arriba, modificando el orden de visualización en el WEB"),
        "BMP_SUBIR");
    m_btnBajar = accion(
        "btnBajar", QStringLiteral("Bajar"),
        QStringLiteral(
            "Mueve un elemento hacia abajo, modificando el orden de visualización en el WEB"),
        "BMP_BAJAR");
    m_btnRestaurar = accion("tbtnRestaurar", QStringLiteral("Restaurar"),
                            QStringLiteral("Restaurar el listado"), "BMP_RESTAURAR");
    // The shortcut works while the focus is in this frame or in one of its children. For that the
    // action must be added to the frame itself: being on the toolbar alone would not cover the
    // tree and the grid, which are not children of the toolbar.
    m_btnEliminar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    m_btnEliminar->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_btnEliminar);

    connect(m_actProducto, &QAction::triggered, this, [this] { AltaDeProducto(); });
    connect(m_actClasificar, &QAction::triggered, this, [this] { ClasificarInventario(); });
    connect(m_actImportar, &QAction::triggered, this, [this] { Importar(); });
    connect(m_actDetalleProd, &QAction::triggered, this, [this] { DetalleDeProducto(); });
    connect(m_actCategoria, &QAction::triggered, this, [this] { AltaDeCategoria(); });
    connect(m_actDetalleCat, &QAction::triggered, this, [this] { DetalleDeCategoria(); });
    connect(m_actBuscar, &QAction::triggered, this, [this] { Buscar(); });
    connect(m_actEliminarCat, &QAction::triggered, this, [this] { EliminarCategoria(); });
    connect(m_actEliminarProd, &QAction::triggered, this, [this] { EliminarProductos(); });
    connect(m_actCortarCat, &QAction::triggered, this, [this] { CortarCategoria(); });
    connect(m_actCopiarCat, &QAction::triggered, this, [this] { CopiarCategoria(); });
    connect(m_actCortarProd, &QAction::triggered, this, [this] { CortarProductos(); });
    connect(m_actCopiarProd, &QAction::triggered, this, [this] { CopiarProductos(); });
    // The false does not mean "copy": it leaves the mode as it is, and PegarProductos moves when
    // the pending mode is 2 and copies when it is 1.
    connect(m_actPegar, &QAction::triggered, this, [this] {
        if (m_categoriaActual)
            PegarProductos(m_categoriaActual, false);
    });
    connect(m_actPegarCategoria, &QAction::triggered, this,
            [this] { PegarCategoria(m_categoriaActual); });
    connect(m_actCancelar, &QAction::triggered, this, [this] { CancelarProductos(); });

    // Ties a button to a pair of actions, one for each pane. The pane is looked up at the click
    // and not when connecting, so the same button deletes a category or the selected products
    // according to m_panel at that moment.
    auto ruta = [this](QAction* boton, QAction* arbol, QAction* rejilla) {
        connect(boton, &QAction::triggered, this, [this, arbol, rejilla] {
            QAction* a = m_panel == Panel::Arbol ? arbol : rejilla;
            if (a->isEnabled())
                a->trigger();
        });
    };
    ruta(m_btnDetalle, m_actDetalleCat, m_actDetalleProd);
    ruta(m_btnNuevo, m_actCategoria, m_actProducto);
    ruta(m_btnEliminar, m_actEliminarCat, m_actEliminarProd);
    // Cut and Copy follow m_panelCorte instead of m_panel: while something is pending they stay
    // with the pane where the cut or copy began, even after the user has moved to the tree to
    // choose a destination.
    connect(m_btnCortar, &QAction::triggered, this, [this] {
        QAction* a = m_panelCorte == Panel::Arbol ? m_actCortarCat : m_actCortarProd;
        if (a->isEnabled())
            a->trigger();
    });
    connect(m_btnCopiar, &QAction::triggered, this, [this] {
        QAction* a = m_panelCorte == Panel::Arbol ? m_actCopiarCat : m_actCopiarProd;
        if (a->isEnabled())
            a->trigger();
    });
    // Products go first when both kinds are pending, which can happen because cutting or copying
    // products does not cancel a pending category. A second click then pastes the category.
    connect(m_btnPegar, &QAction::triggered, this, [this] {
        if (m_modoProductos != 0 && m_actPegar->isEnabled())
            m_actPegar->trigger();
        else if (m_modoCategoria != 0 && m_actPegarCategoria->isEnabled())
            m_actPegarCategoria->trigger();
    });
    connect(m_btnSubir, &QAction::triggered, this, [this] { Subir(); });
    connect(m_btnBajar, &QAction::triggered, this, [this] { Bajar(); });
    connect(m_btnRestaurar, &QAction::triggered, this, [this] { Restaurar(); });
}

// Builds the toolbar, the two models with their views, and the splitter. The actions must exist
// already. A model is set on its view before the selection signals are connected, because setModel
// is what gives the view the selection model those connections use.
void TfmeMostrador::creaVista() {
    m_barra = new QToolBar(this);
    m_barra->setObjectName(QStringLiteral("ToolBar1"));
    m_barra->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_barra->setIconSize(QSize(16, 16));
    m_barra->addActions({m_btnDetalle, m_btnNuevo});
    m_barra->addSeparator();
    m_barra->addActions({m_btnCortar, m_btnCopiar, m_btnPegar});
    m_barra->addSeparator();
    m_barra->addAction(m_btnEliminar);
    m_barra->addSeparator();
    m_barra->addAction(m_actBuscar);
    m_barra->addSeparator();
    m_barra->addActions({m_actImportar, m_actClasificar, m_btnSubir, m_btnBajar, m_btnRestaurar});
    // Replaces only the tooltip; the status tip given in creaAcciones stays.
    m_actImportar->setToolTip(QStringLiteral("Importar inventarios en la categoría seleccionada"));

    m_modeloArbol = new CategoryTreeModel(this);
    m_modeloProductos = new ProductListModel(this);

    m_arbol = new QTreeView(this);
    m_arbol->setObjectName(QStringLiteral("fmeMostradorArbol1"));
    m_arbol->setModel(m_modeloArbol);
    m_arbol->setUniformRowHeights(true);
    m_arbol->setSelectionMode(QAbstractItemView::SingleSelection);
    m_arbol->setAcceptDrops(true);
    m_arbol->setDropIndicatorShown(true);
    // The tree receives drops but starts no drags of its own: categories are moved by cut and
    // paste, or up and down with the order buttons.
    m_arbol->setDragDropMode(QAbstractItemView::DropOnly);
    m_arbol->setContextMenuPolicy(Qt::CustomContextMenu);
    m_arbol->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_arbol->setIconSize(QSize(20, 20));
    QHeaderView* cabeza = m_arbol->header();
    // Turned off so that the name column, set to Stretch below, takes the free width and not the
    // order column at the end.
    cabeza->setStretchLastSection(false);
    cabeza->setSectionResizeMode(CategoryTreeModel::ColNombre, QHeaderView::Stretch);
    cabeza->setSectionResizeMode(CategoryTreeModel::ColImagen, QHeaderView::Fixed);
    cabeza->setSectionResizeMode(CategoryTreeModel::ColOrden, QHeaderView::Interactive);
    cabeza->resizeSection(CategoryTreeModel::ColImagen, 52);
    cabeza->resizeSection(CategoryTreeModel::ColOrden, 60);
    // Only the order column sorts (by ORDEN, the web's order); the name and picture
    // columns do not, and a second click goes back to the names.
    cabeza->setSectionsClickable(true);
    connect(cabeza, &QHeaderView::sectionClicked, this, [this](int seccion) {
        if (seccion != CategoryTreeModel::ColOrden)
            return;
        // Toggles between the two orders. The rows come already ordered from
        // CatalogueData::Categorias, so changing the order means loading the tree again, with the
        // current category kept in focus.
        m_orden = m_orden == CategoryOrder::PorNombre ? CategoryOrder::PorOrden
                                                      : CategoryOrder::PorNombre;
        cargaArbol(m_categoriaActual);
    });

    m_rejilla = new QTableView(this);
    m_rejilla->setObjectName(QStringLiteral("fmeMostradorProductos1"));
    m_rejilla->setModel(m_modeloProductos);
    m_rejilla->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rejilla->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_rejilla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rejilla->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid takes drops as well, because dropping the products back on it is handled in
    // eventFilter as a cancel. Its drags are started there too.
    m_rejilla->setAcceptDrops(true);
    m_rejilla->setWordWrap(false);
    m_rejilla->setAlternatingRowColors(true);
    m_rejilla->setIconSize(QSize(20, 20));
    m_rejilla->verticalHeader()->setVisible(false);
    m_rejilla->verticalHeader()->setDefaultSectionSize(24);
    QHeaderView* columnas = m_rejilla->horizontalHeader();
    columnas->setHighlightSections(false);
    columnas->resizeSection(ProductListModel::ColImagen, 60);
    columnas->resizeSection(ProductListModel::ColClave, 130);
    columnas->resizeSection(ProductListModel::ColDescripcion, 300);
    columnas->resizeSection(ProductListModel::ColLinea, 60);
    columnas->setStretchLastSection(true);

    auto* divisor = new QSplitter(Qt::Horizontal, this);
    divisor->setObjectName(QStringLiteral("Splitter1"));
    divisor->addWidget(m_arbol);
    divisor->addWidget(m_rejilla);
    divisor->setStretchFactor(0, 0);
    divisor->setStretchFactor(1, 1);
    divisor->setSizes({kAnchoArbol + 70, 600});
    divisor->setChildrenCollapsible(false);
    m_arbol->setMinimumWidth(kAnchoArbol);

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(2);
    capa->addWidget(m_barra);
    capa->addWidget(divisor, 1);

    // This signal also fires when SeleccionaCategoria changes the current node from code, not just
    // on a click or a key.
    connect(m_arbol->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { cambioDeCategoria(); });
    connect(m_rejilla->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { actualiza(); });
    // A double click goes through the action and not straight to the method, so the user's rights
    // and the current state, as actualiza left them, apply here as well.
    connect(m_arbol, &QTreeView::doubleClicked, this, [this] {
        if (m_actDetalleCat->isEnabled())
            m_actDetalleCat->trigger();
    });
    connect(m_rejilla, &QTableView::doubleClicked, this, [this] {
        if (m_actDetalleProd->isEnabled())
            m_actDetalleProd->trigger();
    });
    // Both the view and its viewport need the filter: focus and keys arrive at the view, while
    // mouse, drag and drop events arrive at the viewport. eventFilter accepts either object for
    // each pane.
    for (QWidget* w : {static_cast<QWidget*>(m_arbol), static_cast<QWidget*>(m_rejilla)}) {
        w->installEventFilter(this);
        static_cast<QAbstractItemView*>(w)->viewport()->installEventFilter(this);
    }
}

// Builds the context menu of both panes, the small menu shown when a drag with the right button is
// dropped on the tree, and the menu for the main window. It needs the actions and the two views,
// so it runs after creaAcciones and creaVista.
void TfmeMostrador::creaMenus() {
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMostrador"));
    // Adds an entry with its own text that stands in for an existing action. It triggers that
    // action and copies its enabled state on each change, so actualiza need not know about these
    // entries. The initial setEnabled is needed because changed is emitted only on later changes.
    auto item = [](QMenu* menu, QAction* a, const QString& texto) {
        QAction* i = menu->addAction(texto);
        i->setStatusTip(a->statusTip());
        QObject::connect(i, &QAction::triggered, a, &QAction::trigger);
        QObject::connect(a, &QAction::changed, i, [i, a] { i->setEnabled(a->isEnabled()); });
        i->setEnabled(a->isEnabled());
        return i;
    };
    item(m_popup, m_btnDetalle, QStringLiteral("Detalle"));
    item(m_popup, m_btnNuevo, QStringLiteral("Nuevo"));
    m_popup->addSeparator();
    item(m_popup, m_btnCortar, QStringLiteral("Cortar"));
    item(m_popup, m_btnCopiar, QStringLiteral("Copiar"));
    item(m_popup, m_btnPegar, QStringLiteral("Pegar"));
    m_popup->addSeparator();
    item(m_popup, m_btnEliminar, QStringLiteral("Eliminar"));
    m_popup->addSeparator();
    m_popup->addAction(m_actBuscar);
    m_popup->addSeparator();
    m_popup->addAction(m_actImportar);
    m_popup->addAction(m_actClasificar);
    m_popup->addSeparator();
    m_menuIrA = m_popup->addMenu(QStringLiteral("Ir a ..."));
    m_menuIrA->setObjectName(QStringLiteral("IrA"));

    m_popupArrastre = new QMenu(this);
    m_popupArrastre->setObjectName(QStringLiteral("popmnuArrrastraRight"));
    m_itmMoverAqui = m_popupArrastre->addAction(QStringLiteral("Mover aquí"));
    m_itmCopiarAqui = m_popupArrastre->addAction(QStringLiteral("Copiar aquí"));
    m_popupArrastre->addSeparator();
    m_popupArrastre->addAction(m_actCancelar);
    // The true makes PegarProductos switch to mode 2: a drag with the right button leaves the mode
    // at 0 until the user chooses here. With nothing pending any more, the choice merely cleans
    // up.
    connect(m_itmMoverAqui, &QAction::triggered, this, [this] {
        if (m_pendientes.isEmpty())
            CancelarProductos();
        else
            PegarProductos(m_destinoArrastre, true);
    });
    // With false the mode stays at 0, which PegarProductos treats as a copy.
    connect(m_itmCopiarAqui, &QAction::triggered, this, [this] {
        if (m_pendientes.isEmpty())
            CancelarProductos();
        else
            PegarProductos(m_destinoArrastre, false);
    });

    for (QAbstractItemView* v :
         {static_cast<QAbstractItemView*>(m_arbol), static_cast<QAbstractItemView*>(m_rejilla)})
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& p) {
            // While the frame serves only for selecting, there is no context menu.
            if (m_seleccion)
                return;
            // Done before the menu opens: Enfoca makes the clicked pane the active one and runs
            // actualiza, so the entries show the states of that pane and act on it.
            Enfoca(v == m_arbol ? Panel::Arbol : Panel::Rejilla);
            m_popup->popup(v->viewport()->mapToGlobal(p));
        });

    // The menu the main window merges: "Edición", with "Ver" inside it (the window
    // merges one menu per frame).
    m_menuEdicion = new QMenu(QStringLiteral("&Edición"), this);
    m_menuEdicion->setObjectName(QStringLiteral("mnuInventarios"));
    QAction* nuevo = item(m_menuEdicion, m_actProducto, QStringLiteral("Nuevo producto..."));
    nuevo->setStatusTip(QStringLiteral("Importa solo un producto de TOLVANE-VARO"));
    item(m_menuEdicion, m_btnCortar, QStringLiteral("Cortar"));
    item(m_menuEdicion, m_btnCopiar, QStringLiteral("Copiar"));
    item(m_menuEdicion, m_btnEliminar, QStringLiteral("Eliminar"));
    item(m_menuEdicion, m_btnPegar, QStringLiteral("Pegar"));
    m_menuEdicion->addSeparator();
    QMenu* ver = m_menuEdicion->addMenu(QStringLiteral("&Ver"));
    ver->setObjectName(QStringLiteral("mnuVer"));
    ver->addAction(m_actBuscar);
    item(ver, m_btnDetalle, QStringLiteral("Detalle"));
}

void TfmeMostrador::cargaImagenes() {
    const TRecursosDLL* recursos = Recursos();
    if (!recursos)
        return;
    for (QAction* a : findChildren<QAction*>()) {
        const QString nombre = a->property("imagen").toString();
        if (nombre.isEmpty())
            continue;
        const QPixmap p = imagen(*recursos, nombre + QStringLiteral("_16"));
        if (!p.isNull())
            a->setIcon(QIcon(p));
    }
}

// --- the store -------------------------------------------------------------------------

std::unique_ptr<CatalogueData> TfmeMostrador::datos() {
    tabledb::Database* db = m_dtm.BDStoreAdminTiendas();
    // A null result means that no store database is open; each caller has to test for it before
    // using the object.
    if (!db)
        return nullptr;
    // Built anew for each piece of work with the m_flete of that moment, so leeTienda has to run
    // before it when the store changes.
    return std::make_unique<CatalogueData>(*db, m_flete);
}

// Reads what the pane needs from the store's registry row. The fields are emptied first, so a
// store without a row, or a failed read, does not keep the values of the store before it. An
// m_ofertas of 0 then means that no offers category is known, and EliminarCategoria skips its test
// for it.
void TfmeMostrador::leeTienda() {
    m_flete.clear();
    m_ofertas = 0;
    m_carpeta.clear();
    QString carpeta;
    try {
        if (m_tienda >= 0 && m_dtm.BuscaTienda(m_tienda)) {
            tabledb::Table& t = m_dtm.tblTienda();
            m_flete = t.field(QStringLiteral("CVE_FLETE")).asString().trimmed();
            m_ofertas = static_cast<int>(t.field(QStringLiteral("CVE_OFERTAS")).asInteger());
            carpeta = t.field(QStringLiteral("DIR_LOCAL")).asString();
        }
    } catch (const std::exception&) {
        // Without the registry row the catalogue shows every product and no pictures.
    }
    // When the row gave no folder, the folder of the open database is used; with no database
    // either, the picture store gets an empty path.
    if (carpeta.isEmpty() && m_dtm.BDStoreAdminTiendas())
        carpeta = m_dtm.BDStoreAdminTiendas()->folder();
    m_carpeta = carpeta;
    m_imagenes.PonCarpeta(carpeta.isEmpty() ? QString() : carpeta + QStringLiteral("/Imagenes"));
}

// Switches the pane to a store and drops any pending cut or copy, whose keys belong to the
// previous one. m_tienda is set before leeTienda, which looks the store up by it, and leeTienda
// runs before datos, which uses the m_flete it read. The final cargaArbol(0) asks for no
// particular category and so opens on the first.
void TfmeMostrador::IniciarMostrador(int tienda) {
    // What the categorization left known belongs to the store it was known of.
    if (tienda != m_tienda)
        m_categorizacionHecha = false;
    m_tienda = tienda;
    m_pendientes.clear();
    m_modoProductos = 0;
    m_modoCategoria = 0;
    leeTienda();
    try {
        auto d = datos();
        // Decides whether classifying is offered. A failure here is not shown to the user; it just
        // counts as "no products".
        m_hayProductos = d && d->ExisteProdEnInv();
    } catch (const std::exception&) {
        m_hayProductos = false;
    }
    cargaArbol(0);
}

// Reads the categories again and puts the focus on the given one. After an error, or without a
// store, the tree is loaded with no rows instead of keeping old ones. A category that is 0 or no
// longer in the tree is replaced by the first one, and if not even that can be selected, the
// product grid is emptied.
void TfmeMostrador::cargaArbol(int enfocar) {
    std::vector<CategoryRow> filas;
    try {
        if (auto d = datos())
            filas = d->Categorias(m_orden);
    } catch (const std::exception& e) {
        muestraError(e);
    }
    {
        // While the model is replaced, the current node changes on its own; with the signals
        // blocked this does not read products for nodes in passing. SeleccionaCategoria below
        // makes the one change that counts and calls cambioDeCategoria itself.
        const QSignalBlocker bloqueo(m_arbol->selectionModel());
        m_modeloArbol->Carga(std::move(filas), m_ofertas, &m_imagenes);
    }
    // The arrow only shows which order is in force; the view does not sort anything.
    m_arbol->header()->setSortIndicatorShown(m_orden == CategoryOrder::PorOrden);
    if (m_orden == CategoryOrder::PorOrden)
        m_arbol->header()->setSortIndicator(CategoryTreeModel::ColOrden, Qt::AscendingOrder);
    if (m_modeloArbol->Cuantas() > 0 && m_modeloArbol->rowCount() > 0)
        m_arbol->expand(m_modeloArbol->index(0, 0));
    if (!enfocar || !m_modeloArbol->IndiceDe(enfocar).isValid())
        enfocar = m_modeloArbol->Primera();
    if (!SeleccionaCategoria(enfocar))
        muestraCategoria(0);
}

// Makes a category current and shows its products; false, with nothing changed, when the tree does
// not hold it. The ancestors are expanded first so that the node is visible when the tree scrolls
// to it.
bool TfmeMostrador::SeleccionaCategoria(int clave) {
    const QModelIndex i = m_modeloArbol->IndiceDe(clave);
    if (!i.isValid())
        return false;
    for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
        m_arbol->expand(p);
    m_arbol->selectionModel()->setCurrentIndex(
        i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_arbol->scrollTo(i);
    // The same node again still shows its products afresh.
    cambioDeCategoria();
    return true;
}

// Copies the current node into m_categoriaActual and m_padreActual, on which the actions depend,
// and then loads its products. With no current node the lookup goes through an invalid index.
void TfmeMostrador::cambioDeCategoria() {
    const QModelIndex i = m_arbol->currentIndex();
    m_categoriaActual = m_modeloArbol->Clave(i);
    m_padreActual = m_modeloArbol->Padre(i);
    // Walks from the node up to the root and puts each name in front, so "Zapatos" under "Ropa"
    // gives the tooltip "\Ropa\Zapatos".
    QStringList ruta;
    for (QModelIndex p = i; p.isValid(); p = p.parent())
        ruta.prepend(m_modeloArbol->Nombre(p));
    m_arbol->setToolTip(ruta.isEmpty() ? QString() : u'\\' + ruta.join(u'\\'));
    muestraCategoria(m_categoriaActual);
}

// Loads the grid with the products of a category; 0, a missing store or an error gives an empty
// grid. It does not change m_categoriaActual, and it finishes with actualiza because several
// actions depend on whether there are rows.
void TfmeMostrador::muestraCategoria(int categoria) {
    std::vector<ProductRow> filas;
    try {
        if (categoria)
            if (auto d = datos())
                filas = d->Productos(categoria);
    } catch (const std::exception& e) {
        muestraError(e);
    }
    m_modeloProductos->Carga(categoria, std::move(filas), &m_imagenes);
    actualiza();
}

// Brings a single product into the current category. The category is copied first and used
// throughout, for the import as well as for the reload. An empty key back from AltaProductoVaro
// ends the method without a reload.
void TfmeMostrador::AltaDeProducto() {
    const int categoria = m_categoriaActual;
    if (categoria <= 0)
        return;
    m_rejilla->clearSelection();
    QString clave;
    try {
        // An inventory manager like the import: one station at a time.
        const InventoryLockScope bloqueo(m_dtm);
        // Without the lock nothing is done. The lock object lives only until the end of this try
        // block, so it is gone before the products are read again below.
        if (!bloqueo.Tomado())
            return;
        clave = AltaProductoVaro(m_dtm, categoria, this, m_eligeProducto);
    } catch (const std::exception& e) {
        muestraError(e);
        return;
    }
    if (clave.isEmpty())
        return;
    // As WM_REFRESCAR_CATALOGO: the products again, and classifying becomes possible.
    try {
        if (auto d = datos())
            m_hayProductos = d->ExisteProdEnInv();
    } catch (const std::exception& e) {
        muestraError(e);
    }
    muestraCategoria(categoria);
    SeleccionaProductos({clave});
    m_rejilla->setFocus();
    Enfoca(Panel::Rejilla);
}

// Reads the registry row again as well as the tree, so a changed offers category, freight key or
// folder takes effect too.
void TfmeMostrador::Restaurar() {
    leeTienda();
    cargaArbol(m_categoriaActual);
}

// --- rights and states -----------------------------------------------------------------

void TfmeMostrador::AsignaDerechos(const QList<bool>& derechos) {
    // Rights missing from a short list count as denied: with three entries, the fourth and the
    // following ones become false. Entries beyond kDerechos are ignored.
    for (int i = 0; i < kDerechos; ++i)
        m_derechos[static_cast<std::size_t>(i)] = i < derechos.size() && derechos[i];
    actualiza();
}

void TfmeMostrador::HabilitaAcciones() {
    actualiza();
}

void TfmeMostrador::HabilitaEdicion() {
    actualiza();
}

// Turns the frame into a plain picker and back. Besides hiding the toolbar, the flag stops the
// context menu and the product drags, and disables paste, cancel, search and restore.
void TfmeMostrador::ModoSeleccion(bool activo) {
    m_seleccion = activo;
    m_barra->setVisible(!activo);
    actualiza();
}

// Having no category counts as the root too, so cut and copy are disabled in both cases.
bool TfmeMostrador::esRaiz() const {
    return m_categoriaActual == 0 || m_padreActual == 0;
}

// The selection model gives the rows in the order they were selected; sorting them makes cut, copy
// and delete work from the top of the grid down.
QList<int> TfmeMostrador::filasSeleccionadas() const {
    QList<int> filas;
    for (const QModelIndex& i : m_rejilla->selectionModel()->selectedRows())
        filas << i.row();
    std::sort(filas.begin(), filas.end());
    return filas;
}

// Recomputes the state of the actions from the rights, the current category, the rows and the
// pending modes. The act... actions come first because the buttons below copy their state from
// them. Any method that changes one of these inputs has to end here, directly or through another
// method, or the toolbar and menus show an old state.
void TfmeMostrador::actualiza() {
    const bool hayFilas = m_modeloProductos->rowCount() > 0;
    const bool hayCategoria = m_categoriaActual != 0;
    const bool pendienteProductos = m_modoProductos != 0;
    const bool pendienteCategoria = m_modoCategoria != 0;

    m_actDetalleCat->setEnabled(derecho(DetalleCategoria) && hayCategoria);
    m_actCategoria->setEnabled(derecho(NuevaCategoria) && hayCategoria);
    m_actEliminarCat->setEnabled(derecho(EliminaCategoria) && hayCategoria);
    // A pending cut disables Cut but leaves Copy enabled, and the reverse, so the user can still
    // change a cut into a copy. The product pair below works the same way.
    m_actCortarCat->setEnabled(derecho(CortaCategoria) && !esRaiz() && m_modoCategoria != 2);
    m_actCopiarCat->setEnabled(derecho(CopiaCategoria) && !esRaiz() && m_modoCategoria != 1);
    m_actPegarCategoria->setEnabled(!m_seleccion && pendienteCategoria && hayCategoria);
    m_actPegar->setEnabled(!m_seleccion && pendienteProductos && hayCategoria);
    m_actCancelar->setEnabled(!m_seleccion);

    m_actDetalleProd->setEnabled(derecho(DetalleProducto) && hayFilas);
    m_actProducto->setEnabled(derecho(NuevoProducto) && hayCategoria);
    m_actEliminarProd->setEnabled(derecho(EliminaProducto) && hayFilas);
    m_actCortarProd->setEnabled(derecho(CortaProductos) && hayFilas && m_modoProductos != 2);
    m_actCopiarProd->setEnabled(derecho(CopiaProductos) && hayFilas && m_modoProductos != 1);

    m_actImportar->setEnabled(derecho(ImportaInventario));
    m_actClasificar->setEnabled(derecho(Clasifica) && m_hayProductos);
    m_actBuscar->setEnabled(!m_seleccion);

    const bool arbol = m_panel == Panel::Arbol;
    // The Cut and Copy pane follows the active pane only while nothing is pending. After cutting
    // products, a click on the tree changes m_panel to the tree, yet m_panelCorte stays on the
    // grid until the paste or the cancel.
    if (!pendienteProductos && !pendienteCategoria)
        m_panelCorte = m_panel;
    const bool corteArbol = m_panelCorte == Panel::Arbol;
    m_btnDetalle->setEnabled((arbol ? m_actDetalleCat : m_actDetalleProd)->isEnabled());
    m_btnNuevo->setEnabled((arbol ? m_actCategoria : m_actProducto)->isEnabled());
    m_btnNuevo->setStatusTip((arbol ? m_actCategoria : m_actProducto)->statusTip());
    m_btnDetalle->setStatusTip((arbol ? m_actDetalleCat : m_actDetalleProd)->statusTip());
    m_btnEliminar->setEnabled((arbol ? m_actEliminarCat : m_actEliminarProd)->isEnabled());
    m_btnEliminar->setStatusTip((arbol ? m_actEliminarCat : m_actEliminarProd)->statusTip());
    m_btnCortar->setEnabled((corteArbol ? m_actCortarCat : m_actCortarProd)->isEnabled());
    m_btnCortar->setStatusTip((corteArbol ? m_actCortarCat : m_actCortarProd)->statusTip());
    m_btnCopiar->setEnabled((corteArbol ? m_actCopiarCat : m_actCopiarProd)->isEnabled());
    m_btnCopiar->setStatusTip((corteArbol ? m_actCopiarCat : m_actCopiarProd)->statusTip());
    m_btnPegar->setEnabled(m_actPegar->isEnabled() || m_actPegarCategoria->isEnabled());
    m_btnPegar->setStatusTip((pendienteProductos ? m_actPegar : m_actPegarCategoria)->statusTip());
    // Only the right is tested here; whether there is something to move is checked in mueve.
    const bool mover = derecho(arbol ? MueveCategoria : MueveProducto);
    m_btnSubir->setEnabled(mover);
    m_btnBajar->setEnabled(mover);
    m_btnRestaurar->setEnabled(!m_seleccion);
}

// Records which pane the shared buttons act on. With a pending cut or copy of products the
// selection is kept on entering the tree, so the user still sees what is about to be pasted.
// actualiza runs even when the pane is the same, since callers also count on it for a refresh.
void TfmeMostrador::Enfoca(Panel panel) {
    if (panel != m_panel) {
        m_panel = panel;
        // Entering the tree clears the products' multiple selection.
        if (panel == Panel::Arbol && m_modoProductos == 0)
            m_rejilla->clearSelection();
    }
    actualiza();
}

// Handles focus, keys and product dragging for both panes. Returning true keeps the event from the
// view; the cases that break let it go on to its normal handling.
bool TfmeMostrador::eventFilter(QObject* objeto, QEvent* evento) {
    const bool enArbol = objeto == m_arbol || objeto == m_arbol->viewport();
    const bool enRejilla = objeto == m_rejilla || objeto == m_rejilla->viewport();
    if (!enArbol && !enRejilla)
        return QWidget::eventFilter(objeto, evento);
    switch (evento->type()) {
        case QEvent::FocusIn:
            Enfoca(enArbol ? Panel::Arbol : Panel::Rejilla);
            break;
        case QEvent::KeyPress: {
            auto* tecla = static_cast<QKeyEvent*>(evento);
            // Escape drops a pending category and pending products alike, whichever pane has the
            // focus.
            if (tecla->key() == Qt::Key_Escape) {
                CancelarCategoria();
                CancelarProductos();
                return true;
            }
            // Enter opens the detail of the active pane. It is consumed even when the detail is
            // disabled, so the view does not act on it.
            if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
                if (m_btnDetalle->isEnabled())
                    m_btnDetalle->trigger();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonPress:
            if (enRejilla && objeto == m_rejilla->viewport()) {
                auto* raton = static_cast<QMouseEvent*>(evento);
                // The starting point is kept because MouseMove measures from it how far the
                // pointer has travelled.
                m_inicioArrastre = raton->position().toPoint();
                m_botonArrastre = raton->button();
                if (raton->button() == Qt::RightButton &&
                    m_rejilla->selectionModel()->isRowSelected(
                        m_rejilla->indexAt(m_inicioArrastre).row(), {}))
                    return true;  // a right press keeps the selection for a drag
            }
            break;
        case QEvent::MouseMove:
            if (enRejilla && objeto == m_rejilla->viewport() && !m_seleccion) {
                auto* raton = static_cast<QMouseEvent*>(evento);
                const bool izquierdo = raton->buttons() & Qt::LeftButton;
                const bool derecho = raton->buttons() & Qt::RightButton;
                if ((!izquierdo && !derecho) || m_modeloProductos->rowCount() == 0 ||
                    !m_rejilla->selectionModel()->hasSelection())
                    break;
                // Less than this distance is still a click. The left button uses the system's
                // setting, the right one a fixed 10 pixels. manhattanLength adds both axes: 6
                // across and 4 down make 10, which is enough for the right button.
                if ((raton->position().toPoint() - m_inicioArrastre).manhattanLength() <
                    (izquierdo ? QApplication::startDragDistance() : 10))
                    break;
                // The button decides the meaning of the drop. The left one cuts the products (mode
                // 2), so dropping them on a category moves them at once. The right one only notes
                // them and leaves the mode at 0, which makes the drop open the "Mover aquí" /
                // "Copiar aquí" menu.
                if (izquierdo) {
                    CortarProductos();
                } else {
                    marcaProductos();
                    m_modoProductos = 0;
                    actualiza();
                }
                if (m_pendientes.isEmpty())
                    break;
                // The drag object takes over the mime data. exec runs until the drop or the end of
                // the drag, so the Drop case below is handled inside this call.
                auto* arrastre = new QDrag(m_rejilla);
                auto* mime = new QMimeData;
                mime->setData(QString::fromLatin1(kMimeProductos),
                              QByteArray::number(izquierdo ? 2 : 0));
                arrastre->setMimeData(mime);
                arrastre->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
                return true;
            }
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Both drag events derive from QDropEvent, so one cast serves for the two. Accepting
            // DragMove as well as DragEnter keeps the drop allowed while the pointer moves.
            auto* arrastre = static_cast<QDropEvent*>(evento);
            if (arrastre->mimeData()->hasFormat(QString::fromLatin1(kMimeProductos))) {
                arrastre->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto* suelta = static_cast<QDropEvent*>(evento);
            if (!suelta->mimeData()->hasFormat(QString::fromLatin1(kMimeProductos)))
                break;
            suelta->acceptProposedAction();
            // Dropped back on the grid: the user gave up, so everything pending is cancelled.
            if (enRejilla) {
                CancelarProductos();
                CancelarCategoria();
                return true;
            }
            const QPoint punto = suelta->position().toPoint();
            // A drop on the empty area under the nodes goes to the current category. If there is
            // none either, the key is 0 and the drop does nothing.
            QModelIndex destino = m_arbol->indexAt(punto);
            if (!destino.isValid())
                destino = m_arbol->currentIndex();
            const int categoria = m_modeloArbol->Clave(destino);
            if (!categoria)
                return true;
            // Mode 2 means the left button: the false leaves that mode alone, and so the products
            // are moved.
            if (m_modoProductos == 2)
                PegarProductos(categoria, false);
            else
                menuArrastre(m_arbol->viewport()->mapToGlobal(punto), categoria);
            return true;
        }
        default:
            break;
    }
    return QWidget::eventFilter(objeto, evento);
}

// The destination is kept in a member because popup returns at once; the menu entries use it
// later, when the user chooses.
void TfmeMostrador::menuArrastre(const QPoint& global, int destino) {
    m_destinoArrastre = destino;
    m_popupArrastre->popup(global);
}

void TfmeMostrador::noDisponible() {
    ui::showNotAvailable();
}

int TfmeMostrador::Clasificar(bool) {
    noDisponible();
    return 0;
}

// Needs a chosen store. The call is written with its namespace because inside this class the bare
// name ImportaInventario is the right tested in actualiza. The pane is read again afterwards in
// any case, whatever the import did.
void TfmeMostrador::Importar() {
    if (m_tienda < 0)
        return;
    // The import takes the inventory lock and checks the warehouses itself, and
    // reports its failures.
    sa::storeadmin::ImportaInventario(m_dtm, m_categoriaActual, this, true);
    releeInventario();
}

// Works under the inventory lock and does nothing when it cannot be had. The lock lives for the
// try block only, so the rereading at the end happens after it, and also after an error.
void TfmeMostrador::ClasificarInventario() {
    if (m_tienda < 0)
        return;
    try {
        const InventoryLockScope bloqueo(m_dtm);
        if (!bloqueo.Tomado())
            return;
        // Tienda.ini is consulted only while no categorization is known for this store; any one of
        // the three settings is enough to count as done.
        if (!m_categorizacionHecha && !m_carpeta.isEmpty()) {
            const Categorizacion c = TiendaIni(m_carpeta).LeeCategorizacion();
            m_categorizacionHecha = c.producto || c.linea || c.personalizada;
        }
        // A new store holds its root and "Ofertas" only: its first categorization
        // asks nothing and keeps them.
        long long categorias = 0;
        if (tabledb::Database* db = m_dtm.BDStoreAdminTiendas()) {
            tabledb::Query q(*db, QStringLiteral("SELECT COUNT(*) FROM CATEGORIAS"));
            q.open();
            if (q.first())
                categorias = q.field(0).asInteger();
        }
        m_categorizacionHecha = Clasificar(m_categorizacionHecha || categorias > 2) != 0;
    } catch (const std::exception& e) {
        muestraError(e);
    }
    releeInventario();
}

// Refreshes whether there are products at all and then the whole pane. The flag comes first,
// because Restaurar ends in actualiza, which uses it to enable classifying.
void TfmeMostrador::releeInventario() {
    try {
        auto d = datos();
        m_hayProductos = d && d->ExisteProdEnInv();
    } catch (const std::exception&) {
        m_hayProductos = false;
    }
    Restaurar();
}

// --- products --------------------------------------------------------------------------

void TfmeMostrador::marcaProductos() {
    // Replaces the pending list with the selected rows, each with the category it was taken from.
    // The keys are copied, so the list stays valid when the grid later shows another category. The
    // mode is left to the caller.
    m_pendientes.clear();
    for (int fila : filasSeleccionadas())
        m_pendientes << PendingProduct{m_modeloProductos->Fila(fila).clave,
                                       m_modeloProductos->Categoria()};
}

// With nothing selected, cutting acts as a cancel and also drops what was pending before. Nothing
// changes in the store until PegarProductos runs.
void TfmeMostrador::CortarProductos() {
    if (!m_rejilla->selectionModel()->hasSelection()) {
        CancelarProductos();
        return;
    }
    marcaProductos();
    m_modoProductos = 2;
    // Set here because, once a mode is pending, actualiza no longer updates it. The copy methods
    // and the category ones do the same.
    m_panelCorte = Panel::Rejilla;
    actualiza();
}

void TfmeMostrador::CopiarProductos() {
    if (!m_rejilla->selectionModel()->hasSelection()) {
        CancelarProductos();
        return;
    }
    marcaProductos();
    m_modoProductos = 1;
    m_panelCorte = Panel::Rejilla;
    actualiza();
}

// Pastes the pending products in a category. mover set to true forces a move; false keeps the
// pending mode, so it moves after a cut and copies otherwise. The pending state ends here even
// after an error. Then the destination is opened with the pasted products selected, so the user
// sees the result.
void TfmeMostrador::PegarProductos(int destino, bool mover) {
    if (mover)
        m_modoProductos = 2;
    // A copy, because m_pendientes is cleared below while the keys are still needed for selecting
    // the products.
    const QList<PendingProduct> pendientes = m_pendientes;
    const bool mueve = m_modoProductos == 2;
    try {
        if (auto d = datos())
            d->PegaProductos(pendientes, destino, mueve);
    } catch (const std::exception& e) {
        muestraError(e);
    }
    m_pendientes.clear();
    m_modoProductos = 0;
    SeleccionaCategoria(destino);
    if (!pendientes.isEmpty()) {
        QStringList claves;
        for (const PendingProduct& p : pendientes)
            claves << p.clave;
        SeleccionaProductos(claves);
        m_rejilla->setFocus();
        Enfoca(Panel::Rejilla);
    }
    actualiza();
}

// Selects the rows of these products in place of the earlier selection; keys the grid does not
// show are skipped, and if none is found the selection ends up empty. The category must be loaded
// before the call.
void TfmeMostrador::SeleccionaProductos(const QStringList& claves) {
    QItemSelection seleccion;
    int primera = -1;
    for (const QString& clave : claves) {
        const int fila = m_modeloProductos->FilaDe(clave);
        if (fila < 0)
            continue;
        if (primera < 0)
            primera = fila;
        seleccion.select(m_modeloProductos->index(fila, 0),
                         m_modeloProductos->index(fila, ProductListModel::kColumnas - 1));
    }
    m_rejilla->selectionModel()->select(seleccion, QItemSelectionModel::ClearAndSelect);
    if (primera >= 0) {
        // NoUpdate moves the current cell without touching the selection; otherwise making one row
        // current could undo a selection of several. The current row is the first key found in the
        // order of the list: keys at rows 7 and 2 make row 7 current.
        m_rejilla->selectionModel()->setCurrentIndex(m_modeloProductos->index(primera, 0),
                                                     QItemSelectionModel::NoUpdate);
        m_rejilla->scrollTo(m_modeloProductos->index(primera, 0));
    }
}

// The selection is cleared only if something was pending, so pressing Escape with nothing to
// cancel keeps the selected rows.
void TfmeMostrador::CancelarProductos() {
    if (m_modoProductos != 0 || !m_pendientes.isEmpty())
        m_rejilla->clearSelection();
    m_pendientes.clear();
    m_modoProductos = 0;
    actualiza();
}

// Takes the selected products out of the category shown, after asking. The category comes from the
// grid's model, which is the one these rows were loaded for.
void TfmeMostrador::EliminarProductos() {
    const QList<int> filas = filasSeleccionadas();
    if (filas.isEmpty())
        return;
    const int categoria = m_modeloProductos->Categoria();
    const QModelIndex actual = m_rejilla->currentIndex();
    const int enfocada = actual.isValid() ? actual.row() : filas.first();
    const QString pregunta =
        filas.size() == 1 ? QStringLiteral("¿Está seguro que desea eliminar al producto \"") +
                                m_modeloProductos->Fila(enfocada).clave + QStringLiteral("\"?")
                          : QStringLiteral("¿Está seguro que desea eliminar estos %1 productos?")
                                .arg(filas.size());
    if (ui::ask(pregunta) != ui::Answer::Yes)
        return;
    // The keys are collected before anything is removed, so the loop below does not depend on row
    // numbers.
    QStringList claves;
    for (int fila : filas)
        claves << m_modeloProductos->Fila(fila).clave;
    try {
        if (auto d = datos())
            for (const QString& clave : claves)
                d->QuitaProducto(categoria, clave);
        if (auto d = datos())
            m_hayProductos = d->ExisteProdEnInv();
    } catch (const std::exception& e) {
        muestraError(e);
    }
    // Cleared before the reload, which also runs after an error so that the grid shows what the
    // store really holds.
    m_rejilla->clearSelection();
    muestraCategoria(categoria);
    const int n = m_modeloProductos->rowCount();
    if (n > 0) {
        // Puts the current cell where it was, or on the new last row: with 5 rows and the last one
        // (4) removed, 4 remain and row 3 becomes current. No row is selected by this.
        const int fila = std::min(enfocada, n - 1);
        m_rejilla->selectionModel()->setCurrentIndex(m_modeloProductos->index(fila, 0),
                                                     QItemSelectionModel::NoUpdate);
    }
    actualiza();
}

// --- categories ------------------------------------------------------------------------

void TfmeMostrador::CortarCategoria() {
    // Pending products are dropped first, so cutting or copying a category leaves only the
    // category pending. Called before the test, so this happens even without a current category.
    CancelarProductos();
    if (!m_categoriaActual)
        return;
    m_modoCategoria = 2;
    m_categoriaOrigen = m_categoriaActual;
    m_panelCorte = Panel::Arbol;
    actualiza();
}

void TfmeMostrador::CopiarCategoria() {
    CancelarProductos();
    if (!m_categoriaActual)
        return;
    m_modoCategoria = 1;
    m_categoriaOrigen = m_categoriaActual;
    m_panelCorte = Panel::Arbol;
    actualiza();
}

// Does nothing without a pending category or a destination. As with products, the pending state
// ends even if the paste fails, and the tree is read again and opened on the destination.
void TfmeMostrador::PegarCategoria(int destino) {
    if (m_modoCategoria == 0 || !destino)
        return;
    const bool mover = m_modoCategoria == 2;
    try {
        if (auto d = datos())
            d->PegaCategoria(m_categoriaOrigen, destino, mover);
    } catch (const std::exception& e) {
        muestraError(e);
    }
    m_modoCategoria = 0;
    m_categoriaOrigen = 0;
    cargaArbol(destino);
    m_arbol->setFocus();
    Enfoca(Panel::Arbol);
}

void TfmeMostrador::CancelarCategoria() {
    m_modoCategoria = 0;
    m_categoriaOrigen = 0;
    actualiza();
}

// Refuses the offers category and the main one, then asks, naming the products that would leave
// the store along with the category. After the deletion the tree opens on the parent.
void TfmeMostrador::EliminarCategoria() {
    if (!m_categoriaActual)
        return;
    // m_ofertas is tested first because 0 stands for "not known".
    if (m_ofertas && m_categoriaActual == m_ofertas) {
        ui::showError(QStringLiteral("Esta es la categoría de Ofertas."));
        return;
    }
    // Key 1 and the first category of the tree are both protected, whether or not they are the
    // same.
    if (m_categoriaActual == 1 || m_categoriaActual == m_modeloArbol->Primera()) {
        ui::showError(QStringLiteral("Esta es la categoría principal."));
        return;
    }
    const QString nombre = m_modeloArbol->Nombre(m_arbol->currentIndex());
    QString pregunta = QStringLiteral("¿Está seguro que desea eliminar la categoría \"") + nombre +
                       QStringLiteral("\"?");
    try {
        if (auto d = datos())
            pregunta += ProductosQueSeEliminan(d->ProductosSoloEn(m_categoriaActual));
    } catch (const std::exception& e) {
        muestraError(e);
        // If the list of affected products cannot be read, the deletion is given up: the question
        // would not tell the user what goes with the category.
        return;
    }
    if (ui::ask(pregunta) != ui::Answer::Yes)
        return;
    const int padre = m_padreActual;
    try {
        if (auto d = datos()) {
            d->EliminaCategoria(m_categoriaActual);
            m_hayProductos = d->ExisteProdEnInv();
        }
    } catch (const std::exception& e) {
        muestraError(e);
    }
    cargaArbol(padre);
}

// --- order -----------------------------------------------------------------------------

void TfmeMostrador::Subir() {
    mueve(true);
}

void TfmeMostrador::Bajar() {
    mueve(false);
}

// Moves the current category or the current product one step, according to the active pane. The
// buttons are enabled by the right alone, so a missing category, row or selection is caught here.
// A false result from the move leaves the pane as it is.
void TfmeMostrador::mueve(bool arriba) {
    try {
        auto d = datos();
        if (!d)
            return;
        if (m_panel == Panel::Arbol) {
            if (!derecho(MueveCategoria) || !m_categoriaActual)
                return;
            const int categoria = m_categoriaActual;
            if (d->MueveOrdenCategoria(categoria, arriba)) {
                // Releases this CatalogueData before the reload, which opens one of its own. The
                // other methods that call reset do it for the same reason.
                d.reset();
                cargaArbol(categoria);
            }
            return;
        }
        if (!derecho(MueveProducto))
            return;
        const QModelIndex actual = m_rejilla->currentIndex();
        if (!actual.isValid() || !m_rejilla->selectionModel()->hasSelection())
            return;
        // The key is kept because the row number changes with the move; the product is found again
        // by its key after the reload.
        const QString clave = m_modeloProductos->Fila(actual.row()).clave;
        const int categoria = m_modeloProductos->Categoria();
        if (d->MueveOrdenProducto(categoria, clave, arriba)) {
            d.reset();
            muestraCategoria(categoria);
            SeleccionaProductos({clave});
        }
    } catch (const std::exception& e) {
        muestraError(e);
    }
}

// Adds a category under the current one and opens the tree on it. The database object is asked for
// only after the dialog is accepted, so none is held while the user types.
void TfmeMostrador::AltaDeCategoria() {
    const int padre = m_categoriaActual;
    if (padre <= 0)
        return;
    TfrmMostradorNuevaCategoria dialogo(TfrmMostradorNuevaCategoria::NuevaCategoria,
                                        m_dtm.DirTienda(), this);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    try {
        auto d = datos();
        if (!d)
            return;
        const int clave = d->AltaCategoria(padre, dialogo.Datos());
        d.reset();
        cargaArbol(clave);
    } catch (const std::exception& e) {
        muestraError(e);
    }
}

void TfmeMostrador::DetalleDeCategoria() {
    const int clave = m_categoriaActual;
    try {
        auto d = datos();
        if (!d || clave <= 0)
            return;
        // An empty result means the category is not there to be read; the dialog is then not
        // opened.
        const auto categoria = d->LeeCategoria(clave);
        if (!categoria)
            return;
        TfrmMostradorNuevaCategoria dialogo(TfrmMostradorNuevaCategoria::DetalleCategoria,
                                            m_dtm.DirTienda(), this);
        dialogo.CargaCategoria(clave, *categoria, d->TieneProductos(clave));
        // Let go while the dialog is open and asked for again after it, which is why the null test
        // is repeated before saving.
        d.reset();
        if (dialogo.exec() != QDialog::Accepted)
            return;
        d = datos();
        if (!d)
            return;
        d->GrabaCategoria(clave, dialogo.Datos(), dialogo.ImagenAlMostrar());
        d.reset();
        cargaArbol(clave);
    } catch (const std::exception& e) {
        muestraError(e);
    }
}

// Opens the detail of the current row, or of the first selected one when there is no current cell.
// At least one row has to be selected.
void TfmeMostrador::DetalleDeProducto() {
    const QList<int> filas = filasSeleccionadas();
    if (filas.isEmpty() || m_modeloProductos->rowCount() == 0)
        return;
    const QModelIndex actual = m_rejilla->currentIndex();
    const int fila = actual.isValid() ? actual.row() : filas.first();
    const int categoria = m_modeloProductos->Categoria();
    // The detail steps through this pane's rows while exactly one is selected.
    auto destino = [this](Navega hacia) -> int {
        // Rows and selection are read at each call and not captured, since stepping changes them
        // while the dialog is open.
        const int n = m_modeloProductos->rowCount();
        const QModelIndex i = m_rejilla->currentIndex();
        if (filasSeleccionadas().size() != 1 || !i.isValid() || n == 0)
            return -1;
        const int desde = i.row();
        // Out of range or the same row gives -1, "nowhere to go". With 5 rows and the first
        // current: Primero gives 0, the same row, so -1; Anterior gives -1; Siguiente gives 1; the
        // last case gives 4.
        const int hasta = hacia == Navega::Primero     ? 0
                          : hacia == Navega::Anterior  ? desde - 1
                          : hacia == Navega::Siguiente ? desde + 1
                                                       : n - 1;
        return hasta >= 0 && hasta < n && hasta != desde ? hasta : -1;
    };
    NavegacionProductos navegacion;
    // Only tells which product lies in that direction, or nothing at the ends; the selection in
    // the grid is changed by mueve below.
    navegacion.vecino = [this, destino](Navega hacia) -> std::optional<QString> {
        const int f = destino(hacia);
        if (f < 0)
            return std::nullopt;
        return m_modeloProductos->Fila(f).clave;
    };
    navegacion.mueve = [this, destino](Navega hacia) {
        const int f = destino(hacia);
        if (f >= 0)
            SeleccionaProductos({m_modeloProductos->Fila(f).clave});
    };
    try {
        TfrmProductoDetalle detalle(m_dtm, m_tienda, categoria, this);
        // Set before MuestraProducto, so the navigation is in place when the first product is
        // shown.
        detalle.PonNavegacion(navegacion);
        if (!detalle.MuestraProducto(m_modeloProductos->Fila(fila).clave))
            return;
        detalle.exec();
        // The user may have stepped to another product, so the one shown last is selected after
        // the reload, not the one the dialog was opened with.
        const QString ultimo = detalle.Producto();
        muestraCategoria(categoria);
        SeleccionaProductos({ultimo});
    } catch (const std::exception& e) {
        muestraError(e);
    }
}

void TfmeMostrador::Buscar() {
    tabledb::Database* db = m_dtm.BDStoreAdminTiendas();
    if (!db)
        return;
    if (const auto r = Busca(*db, static_cast<int>(TipoBusqueda::Productos), this))
        ClaveEncontrada(r->clave, r->categoria);
}

// Jumps to a product found by the search. If the tree does not hold its category, the pane stays
// where it is. The category is opened first, because only then does the grid have the row to
// select.
void TfmeMostrador::ClaveEncontrada(const QString& clave, int categoria) {
    if (clave.isEmpty() || !SeleccionaCategoria(categoria))
        return;
    SeleccionaProductos({clave});
    m_rejilla->setFocus();
    Enfoca(Panel::Rejilla);
}

}  // namespace sa::storeadmin
