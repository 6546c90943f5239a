/*
 * Shows the stores in a tree and lets the user open, create or delete one, or change its folders.
 * The constructor builds the widgets, connects them and fills the tree from the nodes of
 * m_controlador, which does the actual work. Row i of the tree is node i of the controller, and
 * every action relies on that match, so the tree is refilled after a deletion. Opening and
 * creating return a DialogClose, which cierra turns into accepting, rejecting or staying open.
 * Column widths are fitted again whenever the tree is filled, shown or resized.
 */
#include "abretienda/FAbrirTn.h"

#include "ui/Help.h"
#include "utils/Recursos.h"
#include "windowutils/WindowUtils.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sa::storeadmin {
namespace {

constexpr int kAyuda = 1;
// The values are the column positions in the tree; NumColumnas must stay last, because it serves
// as their count.
enum Columna { Nombre, Ruta, Creada, UltimoPedido, Web, Directorios, Traducido, NumColumnas };

// The list may be shorter than expected, or empty when no library is loaded. An index beyond its
// end is skipped, so the icon lacks that state instead of reading outside the list.
QIcon icono(const QList<QPixmap>& imagenes, int normal, int seleccionada) {
    QIcon i;
    if (normal < imagenes.size())
        i.addPixmap(imagenes[normal], QIcon::Normal);
    if (seleccionada < imagenes.size())
        i.addPixmap(imagenes[seleccionada], QIcon::Selected);
    return i;
}

}  // namespace

TfrmAbrirTienda::TfrmAbrirTienda(TdtmPrincipal& dtm, MainWindowLink& ventana,
                                 StoreDialogs& dialogos, QWidget* parent)
    : QDialog(parent), m_controlador(dtm, ventana, dialogos) {
    setObjectName(QStringLiteral("frmAbrirTienda"));
    setWindowTitle(QStringLiteral("Abrir tienda"));
    // F1 in the dialog opens its help context (the main window's application help).
    setProperty("HelpContext", kAyuda);

    auto* imagen = new QLabel(this);
    imagen->setObjectName(QStringLiteral("imgPresentacion"));
    imagen->setAlignment(Qt::AlignTop);
    // With no library loaded the label simply stays empty.
    if (const TRecursosDLL* recursos = Recursos()) {
        try {
            recursos->AsignaJPEG(QStringLiteral("JPG_ABRIRTIENDA"), *imagen);
        } catch (const RecursosError&) {
            // The dialog works without its picture.
        }
    }

    auto* bienvenido = new QLabel(QStringLiteral("¡Bienvenido!"), this);
    QFont grande = bienvenido->font();
    grande.setPointSizeF(grande.pointSizeF() * 1.6);
    grande.setBold(true);
    bienvenido->setFont(grande);
    auto* indicacion = new QLabel(
        QStringLiteral("Seleccione una tienda de la lista o cree una nueva tienda para comenzar."),
        this);
    indicacion->setWordWrap(true);

    m_arbol = new QTreeWidget(this);
    m_arbol->setObjectName(QStringLiteral("dxTreeList1"));
    m_arbol->setColumnCount(NumColumnas);
    m_arbol->setHeaderHidden(true);
    m_arbol->setRootIsDecorated(false);
    m_arbol->setUniformRowHeights(true);
    m_arbol->setIconSize(QSize(28, 28));
    m_arbol->setAlternatingRowColors(true);
    // This policy makes the tree emit customContextMenuRequested, which the handler connected
    // below needs to show the menu.
    m_arbol->setContextMenuPolicy(Qt::CustomContextMenu);
    // The widths are set by ajustaColumnas alone; a stretched last column would change its width
    // by itself.
    m_arbol->header()->setStretchLastSection(false);
    m_arbol->setMinimumSize(640, 300);
    m_arbol->setTextElideMode(Qt::ElideMiddle);

    m_btnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_btnAceptar->setDefault(true);
    m_btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    auto* btnAyuda = new QPushButton(QStringLiteral("A&yuda"), this);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(m_btnAceptar);
    botones->addWidget(m_btnCancelar);
    botones->addWidget(btnAyuda);
    auto* derecha = new QVBoxLayout;
    derecha->addWidget(bienvenido);
    derecha->addWidget(indicacion);
    derecha->addSpacing(6);
    derecha->addWidget(m_arbol, 1);
    derecha->addLayout(botones);
    auto* todo = new QHBoxLayout(this);
    todo->addWidget(imagen);
    todo->addLayout(derecha, 1);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("popupMnuTiendas"));
    m_abrir = m_menu->addAction(QStringLiteral("A&brir tienda"));
    QFont negrita = m_abrir->font();
    negrita.setBold(true);
    m_abrir->setFont(negrita);
    m_nueva = m_menu->addAction(QStringLiteral("&Nueva tienda..."));
    m_eliminar = m_menu->addAction(QStringLiteral("&Eliminar"));
    m_eliminar->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    m_eliminar->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut works while the focus is in a widget that holds the action or in one of its
    // children. Held by the menu alone, Shift+Delete would not answer from the tree.
    addAction(m_eliminar);

    connect(m_btnAceptar, &QPushButton::clicked, this, [this] { actAbrirExecute(); });
    connect(m_btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAyuda, &QPushButton::clicked, this, [] { ui::MuestraAyuda(kAyuda); });
    connect(m_abrir, &QAction::triggered, this, [this] { actAbrirExecute(); });
    connect(m_nueva, &QAction::triggered, this, [this] { actNuevaExecute(); });
    connect(m_eliminar, &QAction::triggered, this, [this] { actEliminarExecute(); });
    connect(m_arbol, &QTreeWidget::itemDoubleClicked, this, [this] { actAbrirExecute(); });
    // Only the web column reacts to a single click. The address comes from the node of the same
    // row, and a store without one does nothing.
    connect(m_arbol, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int columna) {
        const int nodo = m_arbol->indexOfTopLevelItem(item);
        if (columna != Web || nodo < 0 || nodo >= m_controlador.Nodos().size())
            return;
        const QString direccion = m_controlador.Nodos()[nodo].web;
        if (!direccion.isEmpty())
            AbreDocumento(direccion);
    });
    // The menu's texts and states are set for the current row before it appears. The point is
    // relative to the viewport, not to the tree's outer frame, hence the mapping through the
    // viewport.
    connect(m_arbol, &QWidget::customContextMenuRequested, this, [this](const QPoint& punto) {
        popupMnuTiendasPopup();
        m_menu->popup(m_arbol->viewport()->mapToGlobal(punto));
    });

    llenaArbol();
    // The wished size is cut to the free screen area less 40 pixels each way: with 1024 x 768
    // available, the dialog gets 984 x 440.
    QSize tamano(1180, 440);
    if (const QScreen* pantalla = screen())
        tamano = tamano.boundedTo(pantalla->availableSize() - QSize(40, 40));
    resize(tamano);
}

TfrmAbrirTienda::~TfrmAbrirTienda() = default;

// Rebuilds all rows from the controller's nodes, adding one item per node in order. Skipping or
// sorting items here would break the match between row and node.
void TfrmAbrirTienda::llenaArbol() {
    m_arbol->clear();
    // Filled in the order of the names below: 0 and 1 are the new-store picture, highlighted and
    // normal, 2 and 3 the open-store one. The indexes passed to icono depend on this order.
    QList<QPixmap> imagenes;
    if (const TRecursosDLL* recursos = Recursos())
        recursos->LlenaListaImagenesMascara(
            {QStringLiteral("BMP_NUEVATIENDA_S_28"), QStringLiteral("BMP_NUEVATIENDA_N_28"),
             QStringLiteral("BMP_ABRIRTIENDA_S_28"), QStringLiteral("BMP_ABRIRTIENDA_N_28")},
            imagenes);
    // A store shows the open-store picture, highlighted when selected: the close-store
    // picture (a red cross) would mark every store not selected as unusable.
    const QIcon iconoNueva = icono(imagenes, 1, 0);
    const QIcon iconoTienda = icono(imagenes, 3, 2);

    QFont negrita = m_arbol->font();
    negrita.setBold(true);
    QFont enlace = m_arbol->font();
    enlace.setUnderline(true);

    const QList<StoreNode>& nodos = m_controlador.Nodos();
    for (int i = 0; i < nodos.size(); ++i) {
        const StoreNode& n = nodos[i];
        auto* item = new QTreeWidgetItem(m_arbol);
        item->setText(Nombre, n.nombre);
        item->setToolTip(Nombre, n.nombre);
        item->setFont(Nombre, negrita);
        item->setIcon(Nombre, n.esNueva() ? iconoNueva : iconoTienda);
        item->setText(Ruta, n.ruta);
        item->setToolTip(Ruta, n.ruta);
        item->setText(Creada, n.creada);
        item->setText(Traducido, n.traducido);
        item->setFont(Traducido, negrita);
        item->setForeground(Traducido, QColor(Qt::red));
        // The new-store row ends here: it has no last order, web address or folders button.
        if (n.esNueva())
            continue;
        item->setText(UltimoPedido, n.ultimoPedido);
        item->setText(Web, n.web);
        item->setFont(Web, enlace);
        item->setForeground(Web, QColor(Qt::blue));
        item->setToolTip(Web, n.web);
        auto* boton = new QToolButton(m_arbol);
        boton->setText(QStringLiteral("Directorios Varo..."));
        boton->setToolTip(QStringLiteral("Directorios Tolvane Varo"));
        boton->setAutoRaise(true);
        // The button keeps its row number. That stays right because a deletion refills the whole
        // tree and makes new buttons.
        connect(boton, &QToolButton::clicked, this, [this, i] { directorios(i); });
        m_arbol->setItemWidget(item, Directorios, boton);
    }
    ajustaColumnas();
    // The second row is made current when there is one; the first only when it stands alone.
    if (m_arbol->topLevelItemCount() > 0)
        m_arbol->setCurrentItem(m_arbol->topLevelItem(m_arbol->topLevelItemCount() > 1 ? 1 : 0));
}

void TfrmAbrirTienda::ajustaColumnas() {
    // Starting again from the contents lets columns that were squeezed in a narrow window grow
    // back when it widens.
    for (int c = 0; c < NumColumnas; ++c)
        m_arbol->resizeColumnToContents(c);
    // Long folders and addresses are shown shortened in the middle, whole in a tip.
    for (const auto& [columna, maximo] : {std::pair{Ruta, 200}, std::pair{Web, 200}})
        m_arbol->setColumnWidth(columna, std::min(m_arbol->columnWidth(columna), maximo));
    // The extra room is added before the overflow is measured, so it is counted in it.
    m_arbol->setColumnWidth(Nombre, m_arbol->columnWidth(Nombre) + 12);
    // What does not fit is taken from the folders, then the addresses, then the names.
    int sobra = m_arbol->header()->length() - m_arbol->viewport()->width();
    // With an overflow of 100 and both Ruta and Web at 200, Ruta drops to its minimum of 120 and
    // gives 80, Web gives the other 20 and ends at 180, and Nombre is untouched. If all three
    // reach their minimum, the rest stays as overflow.
    for (const auto& [columna, minimo] :
         {std::pair{Ruta, 120}, std::pair{Web, 140}, std::pair{Nombre, 180}}) {
        if (sobra <= 0)
            break;
        const int ancho = m_arbol->columnWidth(columna);
        // The inner minimum keeps a narrow column from being widened: one of 90 with a minimum of
        // 120 stays at 90.
        const int nuevo = std::max(std::min(minimo, ancho), ancho - sobra);
        m_arbol->setColumnWidth(columna, nuevo);
        sobra -= ancho - nuevo;
    }
}

void TfrmAbrirTienda::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ajustaColumnas();
}

// The fit made in the constructor may have measured the tree before it had its final width, so it
// is repeated on showing.
void TfrmAbrirTienda::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ajustaColumnas();
}

// Gives -1 when no row is current; callers that need a node check for it.
int TfrmAbrirTienda::NodoActual() const {
    QTreeWidgetItem* item = m_arbol->currentItem();
    return item ? m_arbol->indexOfTopLevelItem(item) : -1;
}

// Looks a store up by its number, not its row. When it is not found, the current row stays as it
// was.
bool TfrmAbrirTienda::SeleccionaTienda(int numero) {
    const QList<StoreNode>& nodos = m_controlador.Nodos();
    for (int i = 0; i < nodos.size(); ++i)
        if (nodos[i].numero == numero) {
            m_arbol->setCurrentItem(m_arbol->topLevelItem(i));
            return true;
        }
    return false;
}

// Any other value leaves the dialog open, so the user can go on choosing.
void TfrmAbrirTienda::cierra(DialogClose cierre) {
    if (cierre == DialogClose::Aceptar)
        accept();
    else if (cierre == DialogClose::Cancelar)
        reject();
}

void TfrmAbrirTienda::actAbrirExecute() {
    const int nodo = NodoActual();
    if (nodo >= 0)
        cierra(m_controlador.Abre(nodo));
}

void TfrmAbrirTienda::actNuevaExecute() {
    // Cleared first, so that a value left from earlier does not reach Nueva. Unlike opening and
    // deleting, this passes the node on even when it is -1.
    m_controlador.EsTraduccion = false;
    cierra(m_controlador.Nueva(NodoActual()));
}

void TfrmAbrirTienda::actEliminarExecute() {
    const int nodo = NodoActual();
    // The tree is refilled only when Elimina returns true; the current row is then the default one
    // again.
    if (nodo >= 0 && m_controlador.Elimina(nodo))
        llenaArbol();
}

void TfrmAbrirTienda::directorios(int nodo) {
    // A click on the button does not by itself make its row current, so that is done here before
    // the controller acts.
    m_arbol->setCurrentItem(m_arbol->topLevelItem(nodo));
    m_controlador.CambiaDirectorios(nodo);
}

// Only the open and delete entries follow the current row; the new-store entry keeps its text and
// state.
void TfrmAbrirTienda::popupMnuTiendasPopup() {
    const StoreMenu menu = m_controlador.Menu(NodoActual());
    m_abrir->setText(menu.abrir);
    m_abrir->setEnabled(menu.habilitado);
    m_eliminar->setText(menu.eliminar);
    m_eliminar->setEnabled(menu.habilitado);
}

}  // namespace sa::storeadmin
