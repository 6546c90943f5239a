/*
 * Lists the orders of one store in a grid that can be grouped, folded, rearranged and totalled,
 * and runs the actions on them. IniciarPedidos obtains the data object for a store; the mode and
 * key must be set before it, because it is what hands them over. llenaRejilla is the centre: it
 * reads the orders, sorts them by the grouped columns, rebuilds the grid and puts the focus back.
 * Grid rows and orders are numbered separately, since group rows lie between the orders, and
 * m_renglones and m_renglonDeFila translate one into the other. Those numbers hold only until the
 * next refill, so whatever must survive one is kept by order key or by group path.
 */
#include "pedidos/FePedidos.h"

#include "busqueda/FMostradorBuscarProductos.h"
#include "exportar/Correo.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "pedidos/FPagos.h"
#include "pedidos/FPedidosDetalle.h"
#include "principal/MPrincipal.h"
#include "rejilla/GridLayout.h"
#include "rejilla/ListExport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace sa::storeadmin {

namespace ui = sa::ui;

namespace {

// Help context of the orders frame (its page in the main help file).
constexpr int kAyudaPedidos = 3;

// In the order of the column enum, as are the field names below. The three zone captions are
// replaced by the store's own in IniciarPedidos.
const char* const kTitulos[TfmePedidos::NumColumnas] = {
    "Pedido en Varo", "Estatus",       "Estado del pago", "Orden en la tienda virtual",
    "Cliente",        "Nombre",        "Elaborado",       "Tipo de pago",
    "Importe total",  "Pagos en Varo", "Saldo",           "Zona 1",
    "Zona 2",         "Zona 3"};

// These names identify the columns in a saved layout. One that is renamed here no longer matches
// the groupings users have stored.
const char* const kCampos[TfmePedidos::NumColumnas] = {"CVE_DOC",
                                                       "DESCRIPCION",
                                                       "EDOPAGO_CALCULADO",
                                                       "CVE_PEDIDO",
                                                       "CVE_CLIENTE",
                                                       "NOMBRECALCULADO",
                                                       "FECHA_ELAB",
                                                       "CXCCALCULADO",
                                                       "IMPORTETOTAL_CALCULADO",
                                                       "PAGOVAROCALCULADOS",
                                                       "SALDOCALCULADO",
                                                       "ZONAS1",
                                                       "ZONAS2",
                                                       "ZONAS3"};

// The drag carries the logical column number as decimal text under this private type, so the panel
// ignores drags of anything else.
const QString kMimeColumna = QStringLiteral("application/x-storeadmin-columna");
// Goes before each value in a group's path: a client A inside the status Nuevo has the path of
// separator, "Nuevo", separator, "A". A control character is used so that ordinary cell text does
// not split a path.
const QChar kSeparadorRuta(0x1f);

// Relies on total, payments and balance being neighbours in the enum.
bool esImporte(int columna) {
    return columna >= TfmePedidos::ColTotal && columna <= TfmePedidos::ColSaldo;
}

// Orders compared by a column as its field's type compares them.
int compara(const FilaPedido& a, const FilaPedido& b, int columna, const QString& ta,
            const QString& tb) {
    // The sign trick gives 1, 0 or -1: for 5 against 3 it is 1 - 0. Amounts and dates are compared
    // as values because their texts sort wrongly: "1,000.00" would come before "200.00", and
    // "02/01/2024" before "31/12/2023".
    switch (columna) {
        case TfmePedidos::ColTotal:
            return (a.importeTotal > b.importeTotal) - (a.importeTotal < b.importeTotal);
        case TfmePedidos::ColPagos:
            return (a.pagos > b.pagos) - (a.pagos < b.pagos);
        case TfmePedidos::ColSaldo:
            return (a.saldo > b.saldo) - (a.saldo < b.saldo);
        case TfmePedidos::ColElaborado:
            return (a.fechaElab > b.fechaElab) - (a.fechaElab < b.fechaElab);
        default:
            // Case and outer spaces do not count, so "Nuevo " and "nuevo" fall into the same
            // group.
            return ta.trimmed().compare(tb.trimmed(), Qt::CaseInsensitive);
    }
}

}  // namespace

// The grid: group rows carry no text in their cells; their line ("Estatus: Nuevo  (...)")
// is drawn over the whole row after the cells, wherever the user moved the columns.
class RejillaPedidos : public QTableView {
public:
    explicit RejillaPedidos(QWidget* parent) : QTableView(parent) {}
    std::function<QString(int renglon)> textoGrupo;

protected:
    // The cells are painted first and the bands over them, so a group's line can run across column
    // borders.
    void paintEvent(QPaintEvent* event) override {
        QTableView::paintEvent(event);
        if (!textoGrupo || !model())
            return;
        QPainter p(viewport());
        QFont negrita = font();
        negrita.setBold(true);
        p.setFont(negrita);
        // rowAt gives -1 where there is no row. At the top that becomes 0; at the bottom it means
        // the rows end before the view does, and the loop then runs to the last row.
        const int primera = std::max(0, rowAt(0));
        const int ultima = rowAt(viewport()->height() - 1);
        for (int r = primera; r < model()->rowCount() && (ultima < 0 || r <= ultima); ++r) {
            if (isRowHidden(r))
                continue;
            const QString texto = textoGrupo(r);
            if (texto.isEmpty())
                continue;
            // One band across the row, over the cells' lines.
            const QRect banda(0, rowViewportPosition(r), viewport()->width(), rowHeight(r) - 1);
            const bool elegido =
                selectionModel() && selectionModel()->isRowSelected(r, QModelIndex());
            // The band covers the cells' own highlight, so a selected group row has to be drawn as
            // selected here.
            p.fillRect(banda, palette().brush(elegido ? QPalette::Highlight : QPalette::Button));
            p.setPen(palette().color(elegido ? QPalette::HighlightedText : QPalette::ButtonText));
            p.drawText(banda.adjusted(4, 0, -4, 0),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, texto);
        }
    }
};

// The group panel over the grid: a column's header dropped here groups the orders.
class PanelAgrupar : public QFrame {
public:
    explicit PanelAgrupar(TfmePedidos& marco) : QFrame(&marco), m_marco(marco) {
        setObjectName(QStringLiteral("pnlAgrupar"));
        setAcceptDrops(true);
        setFrameShape(QFrame::StyledPanel);
        auto* capa = new QHBoxLayout(this);
        capa->setContentsMargins(4, 2, 4, 2);
        m_pista = new QLabel(
            QStringLiteral("Para ordenar, arrastre aqui la cabecera de la columna"), this);
        m_pista->setObjectName(QStringLiteral("lblPista"));
        m_pista->setEnabled(false);
        capa->addWidget(m_pista);
        capa->addStretch(1);
        // Keeps the panel's height when the hint is hidden, so the grid below does not jump as
        // grouping comes and goes.
        setMinimumHeight(m_pista->sizeHint().height() + 10);
    }

    QLabel* Pista() const { return m_pista; }

    // Shows the grouped columns (their captions), each a button that ungroups it.
    void Muestra(const QList<int>& columnas, const QAbstractItemModel& modelo) {
        // A button may be the one whose click ungroups: it goes once its click is over.
        for (QToolButton* b : m_botones) {
            layout()->removeWidget(b);
            b->hide();
            b->deleteLater();
        }
        m_botones.clear();
        m_pista->setVisible(columnas.isEmpty());
        // The constructor installs a QHBoxLayout, which is what makes this cast valid.
        auto* capa = static_cast<QHBoxLayout*>(layout());
        for (int i = 0; i < columnas.size(); ++i) {
            auto* boton = new QToolButton(this);
            boton->setText(modelo.headerData(columnas[i], Qt::Horizontal).toString() +
                           QStringLiteral("  ×"));
            boton->setToolTip(QStringLiteral("Quitar la agrupación por esta columna"));
            boton->setAutoRaise(false);
            const int columna = columnas[i];
            // Takes a copy of the grouping without this column and hands it to the frame. Agrupa
            // refills the grid, which comes back to Muestra and replaces the buttons while this
            // click is still being handled.
            QObject::connect(boton, &QToolButton::clicked, this, [this, columna] {
                QList<int> resto = m_marco.Agrupacion();
                resto.removeAll(columna);
                m_marco.Agrupa(resto);
            });
            // Position 0 belongs to the hint, hidden or not, so the first button goes to 1 and the
            // second to 2, both before the stretch.
            capa->insertWidget(1 + i, boton);
            m_botones.push_back(boton);
        }
    }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (e->mimeData()->hasFormat(kMimeColumna))
            e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override {
        bool ok = false;
        // Data that is not a number leaves ok false and the drop is ignored. Whether the number is
        // a real column is checked in Agrupa.
        const int columna = QString::fromLatin1(e->mimeData()->data(kMimeColumna)).toInt(&ok);
        if (!ok)
            return;
        e->acceptProposedAction();
        QList<int> grupos = m_marco.Agrupacion();
        if (!grupos.contains(columna)) {
            // A new column goes to the end and so becomes the innermost level; one that is already
            // grouped keeps its place.
            grupos << columna;
            m_marco.Agrupa(grupos);
        }
    }

private:
    TfmePedidos& m_marco;
    QLabel* m_pista = nullptr;
    std::vector<QToolButton*> m_botones;
};

// The footer: the list's totals under their columns, following the columns' places.
class PiePedidos : public QWidget {
public:
    // The footer has no columns of its own: it reads the header's geometry whenever it paints, so
    // any change of width, order or scroll position must trigger a repaint. The grid must outlive
    // the footer's use of it.
    PiePedidos(QTableView& rejilla, QWidget* parent) : QWidget(parent), m_rejilla(rejilla) {
        setObjectName(QStringLiteral("pnlPie"));
        setFixedHeight(fontMetrics().height() + 8);
        QHeaderView* cabecera = rejilla.horizontalHeader();
        const auto repinta = [this] { update(); };
        connect(cabecera, &QHeaderView::sectionResized, this, repinta);
        connect(cabecera, &QHeaderView::sectionMoved, this, repinta);
        connect(cabecera, &QHeaderView::geometriesChanged, this, repinta);
        connect(rejilla.horizontalScrollBar(), &QScrollBar::valueChanged, this, repinta);
    }
    void PonTextos(std::vector<QString> textos) {
        m_textos = std::move(textos);
        update();
    }
    // A column outside the stored texts gives an empty string, which is also the state before the
    // first PonTextos.
    QString Texto(int columna) const {
        return columna >= 0 && columna < static_cast<int>(m_textos.size())
                   ? m_textos[static_cast<std::size_t>(columna)]
                   : QString();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().color(QPalette::ButtonText));
        const QHeaderView* cabecera = m_rejilla.horizontalHeader();
        // The grid and the footer share the frame.
        const int origen = m_rejilla.viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
        // Walks the logical columns; the header supplies where each one now stands, so moved
        // columns keep their totals.
        for (int c = 0; c < static_cast<int>(m_textos.size()); ++c) {
            if (m_textos[static_cast<std::size_t>(c)].isEmpty() || cabecera->isSectionHidden(c))
                continue;
            // Three pixels are left free on each side: a column of 100 gives its text 94.
            const QRect celda(origen + cabecera->sectionViewportPosition(c) + 3, 0,
                              cabecera->sectionSize(c) - 6, height());
            p.save();
            // Clipped to the width of the grid's view, so the total of a column scrolled partly
            // out of sight is cut where its cells are.
            p.setClipRect(
                celda.intersected(QRect(origen, 0, m_rejilla.viewport()->width(), height())));
            p.drawText(celda,
                       (esImporte(c) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter |
                           Qt::TextSingleLine,
                       m_textos[static_cast<std::size_t>(c)]);
            p.restore();
        }
    }

private:
    QTableView& m_rejilla;
    std::vector<QString> m_textos;
};

// Restoring, reading and writing the layout share this key; with another one the saved layouts
// would no longer be found.
const QString TfmePedidos::kLlaveListado = QStringLiteral("Pedidos\\Listado");

QStringList TfmePedidos::CamposColumnas() {
    QStringList campos;
    for (const char* c : kCampos)
        campos << QString::fromLatin1(c);
    return campos;
}

// With the symbol "$", 1234.5 becomes "$ 1,234.50"; with no symbol the leading space goes too. The
// English locale fixes the separators whatever the user's settings are.
QString FormatoImporte(const QString& simbolo, double importe) {
    const QString n = QLocale(QLocale::English).toString(importe, 'f', 2);
    return simbolo.isEmpty() ? n : simbolo + u' ' + n;
}

QString FormatoCuentaPedidos(int pedidos) {
    return QLocale(QLocale::English).toString(pedidos) + QStringLiteral(" Pedido(s)");
}

// The databases are looked up when a store is opened, not when the frame is built, so the frame
// may be created before they are. A missing one gives null, which IniciarPedidos shows as an empty
// list without an error. The lambda keeps a reference to dtm, which must therefore outlive the
// frame.
TfmePedidos::FuenteDatos TfmePedidos::FuenteDe(TdtmPrincipal& dtm) {
    return [&dtm](int tienda) -> std::unique_ptr<PedidosData> {
        if (!dtm.BDStoreAdmin() || !dtm.BDStoreAdminTiendas())
            return nullptr;
        return std::make_unique<PedidosData>(*dtm.BDStoreAdmin(), *dtm.BDStoreAdminTiendas(),
                                             tienda, dtm.DirRegistro(), dtm.DirTienda());
    };
}

TfmePedidos::TfmePedidos(TdtmPrincipal& dtm, QWidget* parent)
    : TfmePedidos(FuenteDe(dtm), parent) {}

// Builds an empty frame: there are no orders until IniciarPedidos supplies the data object.
TfmePedidos::TfmePedidos(FuenteDatos fuente, QWidget* parent)
    : QWidget(parent), m_fuente(std::move(fuente)) {
    setObjectName(QStringLiteral("fmePedidos"));
    setProperty("HelpContext", kAyudaPedidos);
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(2);
    m_barra = new QToolBar(this);
    m_barra->setObjectName(QStringLiteral("tbPedidos"));
    m_barra->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    capa->addWidget(m_barra);
    m_zonas = new QTabBar(this);
    m_zonas->setObjectName(QStringLiteral("tabZonas"));
    m_zonas->setExpanding(false);
    m_zonas->setVisible(false);
    capa->addWidget(m_zonas);
    m_panel = new PanelAgrupar(*this);
    capa->addWidget(m_panel);
    auto* rejilla = new RejillaPedidos(this);
    // Called while the grid paints. An empty answer marks an ordinary order row, over which no
    // band is drawn.
    rejilla->textoGrupo = [this](int renglon) -> QString {
        if (!EsGrupo(renglon))
            return {};
        // The group's line is kept under UserRole so that the cell itself displays nothing beneath
        // the band.
        return m_modelo->data(m_modelo->index(renglon, 0), Qt::UserRole).toString();
    };
    m_rejilla = rejilla;
    m_rejilla->setObjectName(QStringLiteral("grdPedidos"));
    m_modelo = new QStandardItemModel(0, NumColumnas, this);
    for (int c = 0; c < NumColumnas; ++c)
        m_modelo->setHorizontalHeaderItem(c, new QStandardItem(QString::fromUtf8(kTitulos[c])));
    m_rejilla->setModel(m_modelo);
    m_rejilla->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rejilla->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_rejilla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rejilla->verticalHeader()->setVisible(false);
    m_rejilla->setAlternatingRowColors(true);
    // From here on the visual order may differ from the logical one; code that outputs columns as
    // seen has to go through the header's logicalIndex.
    MakeColumnsMovable(*m_rejilla);
    capa->addWidget(m_rejilla, 1);
    m_pie = new PiePedidos(*m_rejilla, this);
    capa->addWidget(m_pie);

    QHeaderView* cabecera = m_rejilla->horizontalHeader();
    cabecera->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cabecera, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { menuCabecera(p); });
    // The first flag stops ajustaColumnas from overriding the user's widths; the second makes
    // GuardaListado write the layout.
    WatchUserLayout(*m_rejilla, [this] { m_anchosDelUsuario = m_listadoCambiado = true; });
    // Mouse events reach the header's viewport and not the header itself, so the filter goes
    // there.
    cabecera->viewport()->installEventFilter(this);

    m_menu = new QMenu(QStringLiteral("&Pedidos"), this);
    // The caption also serves as the action's key: Accion and HabilitaAcciones find it by its
    // exact text. A caption changed here must be changed in those places too.
    accion("Detalle...", &TfmePedidos::Detalle);
    accion("Pagos...", &TfmePedidos::Pagos);
    accion("Grabar en Varo", &TfmePedidos::GrabarEnVaro);
    accion("Cancelar pedido", &TfmePedidos::CancelarPedido);
    accion("Eliminar", &TfmePedidos::Eliminar, "Del");
    m_barra->addSeparator();
    m_menu->addSeparator();
    accion("Ver Datos del Cliente ...", &TfmePedidos::VerDatosCliente);
    accion("Enviar correo", &TfmePedidos::EnviarCorreo);
    m_menu->addSeparator();
    accion("Guardar como...", &TfmePedidos::GuardarComo);
    accion("Copiar", &TfmePedidos::Copiar, "Ctrl+C");
    QAction* todo = m_menu->addAction(QStringLiteral("Seleccionar todo"), this,
                                      [this] { m_rejilla->selectAll(); });
    // This action bypasses the helper, so it has no toolbar button, and it is registered by hand
    // for HabilitaAcciones to find it.
    m_acciones.push_back(todo);
    accion("Buscar...", &TfmePedidos::Buscar, "F3");
    accion("Restaurar", &TfmePedidos::Restaurar);
    Accion(QStringLiteral("Restaurar"))->setToolTip(QStringLiteral("Restaurar el listado"));
    m_rejilla->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_rejilla, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_menu->popup(m_rejilla->viewport()->mapToGlobal(p)); });
    // On a group row a double click reverses the fold. On an order it acts only while the detail
    // action is enabled, so the mouse cannot go round the user's rights.
    connect(m_rejilla, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (EsGrupo(i.row()))
            PliegaGrupo(i.row(),
                        !m_plegados.count(m_renglones[static_cast<std::size_t>(i.row())].ruta));
        else if (Accion(QStringLiteral("Detalle..."))->isEnabled())
            Detalle();
    });
    // Selection and focus can change separately and the actions depend on both, so both signals
    // are followed.
    connect(m_rejilla->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { HabilitaAcciones(); });
    connect(m_rejilla->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { HabilitaAcciones(); });
    // IniciarPedidos raises the flag while it rebuilds the tabs; otherwise each tab removed or
    // added could reload the list.
    connect(m_zonas, &QTabBar::currentChanged, this, [this] {
        if (!m_llenando)
            llenaRejilla();
    });

    // The default openers, both modal. They are replaceable members, and the detail window reaches
    // the payments through abrePagos as well.
    abreDetalle = [](TfmePedidos& marco, const QString& pedido) {
        TfrmPedidosDetalle ventana(marco, pedido, &marco);
        ventana.exec();
    };
    abrePagos = [](TfmePedidos& marco, const QString& pedido) {
        PedidosData* d = marco.Datos();
        if (!d)
            return;
        TFrmPagos ventana(d->Registro(), d->Tienda(), d->NumTienda(), pedido, &marco);
        // Before exec, because Prepara sets up the buttons and pages by the user's rights and the
        // order's state.
        ventana.Prepara(marco.Derechos().pagos);
        ventana.exec();
    };
    // The layout comes first: it decides the grouping and whether the widths are the user's, and
    // llenaRejilla uses both.
    muestraListado();
    llenaRejilla();
}

// The grid still exists at this point, since child widgets are destroyed only after this body, so
// its columns can still be read.
TfmePedidos::~TfmePedidos() {
    GuardaListado();
}

// Makes one action for the menu and the toolbar and registers it in m_acciones, where Accion looks
// it up.
QAction* TfmePedidos::accion(const char* texto, void (TfmePedidos::*metodo)(), const char* atajo) {
    QAction* a = m_menu->addAction(QString::fromUtf8(texto), this, [this, metodo] {
        // A failure ends in the error box: an exception must not cross the event loop.
        try {
            (this->*metodo)();
        } catch (const std::exception& e) {
            ui::showError(ui::boxText(e));
        }
    });
    if (atajo) {
        a->setShortcut(QKeySequence(QString::fromLatin1(atajo)));
        // The shortcut works only while the focus is in the frame or its children, and for that
        // the action must belong to the frame itself and not just to its menu.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    m_barra->addAction(a);
    m_acciones.push_back(a);
    return a;
}

// Null when no caption matches. Several callers use the result directly, so the texts they ask for
// must be among those built in the constructor.
QAction* TfmePedidos::Accion(const QString& texto) const {
    for (QAction* a : m_acciones)
        if (a->text() == texto)
            return a;
    return nullptr;
}

// PanelAgrupar is defined only in this source file, so the conversion to QWidget has to be made
// here.
QWidget* TfmePedidos::PanelAgrupacion() const {
    return m_panel;
}

// The data object learns of a new mode or key only in the next IniciarPedidos; HabilitaAcciones
// reads the mode directly.
void TfmePedidos::AsignaModo(ModoPedidos modo) {
    m_modo = modo;
}

void TfmePedidos::AsignaClave(const QString& clave) {
    m_clave = clave;
}

// Opens a store: the old data object goes first, then the new one is obtained and the captions and
// zone tabs are set from it. Each way out ends in llenaRejilla, so the grid does not keep rows of
// the previous store.
void TfmePedidos::IniciarPedidos(int tienda) {
    m_tienda = tienda;
    m_datos.reset();
    // With no rows, PedidoActual has nothing to return in llenaRejilla, so a newly opened store
    // starts on its first order.
    m_filas.clear();
    try {
        m_datos = m_fuente ? m_fuente(tienda) : nullptr;
        if (!m_datos) {
            llenaRejilla();
            return;
        }
        // The mode and key go in before the data object is asked for anything else.
        m_datos->AsignaModo(m_modo, m_clave);
        m_simbolo = m_datos->Simbolo();
        m_niveles = m_datos->NumNiveles();
        const QStringList titulos = m_datos->TitulosZona();
        // At most three zone captions, and only as many as the store supplies.
        for (int n = 0; n < 3 && n < titulos.size(); ++n)
            m_modelo->setHeaderData(ColZona1 + n, Qt::Horizontal, titulos[n]);
        m_llenando = true;
        while (m_zonas->count() > 0)
            m_zonas->removeTab(0);
        const QStringList pestanas = m_datos->PestanasZona();
        for (const QString& p : pestanas)
            m_zonas->addTab(p);
        m_zonas->setVisible(!pestanas.isEmpty());
        if (!pestanas.isEmpty())
            m_zonas->setCurrentIndex(0);
        m_llenando = false;
    } catch (const std::exception&) {
        // The flag must come down here too, or the zone tabs would stop reloading the list.
        // Dropping the data object turns a half-opened store into an empty list.
        m_llenando = false;
        m_datos.reset();
        ui::showError(QStringLiteral(
            "Se produjo un error al intentar abrir las tablas de Varo Comercio Electrónico."));
    }
    llenaRejilla();
}

// The frame stays usable without data: the list empties, and the methods that need the data object
// check for it first.
void TfmePedidos::CierraTablas() {
    m_datos.reset();
    m_filas.clear();
    llenaRejilla();
}

void TfmePedidos::Refresca() {
    llenaRejilla();
}

// The rights are taken by position, in the order of the fields of DerechosPedidos. A short list
// denies the rest: with three entries, positions 3 to 8 are false.
void TfmePedidos::AsignaDerechos(const QList<bool>& d) {
    auto en = [&d](int i) { return i < d.size() && d[i]; };
    m_derechos = DerechosPedidos{en(0), en(1), en(2), en(3), en(4), en(5), en(6), en(7), en(8)};
}

// The one source of cell text for the grid, the group values and the clipboard. Group paths are
// built from it, so a change of format here also changes which folds are recognised.
QString TfmePedidos::textoCelda(const FilaPedido& f, int c) const {
    switch (c) {
        case ColDoc:
            return f.cveDoc;
        case ColEstatus:
            return f.descripcion;
        case ColEdoPago:
            return f.edoPago;
        case ColPedido:
            return f.cvePedido;
        case ColCliente:
            return f.cveCliente;
        case ColNombre:
            return f.nombre;
        case ColElaborado:
            return QLocale().toString(f.fechaElab, QStringLiteral("dd/MM/yyyy"));
        case ColTipoPago:
            return f.tipoPago;
        case ColTotal:
            return FormatoImporte(m_simbolo, f.importeTotal);
        case ColPagos:
            return FormatoImporte(m_simbolo, f.pagos);
        case ColSaldo:
            return FormatoImporte(m_simbolo, f.saldo);
        case ColZona1:
            return f.zonas[0];
        case ColZona2:
            return f.zonas[1];
        case ColZona3:
            return f.zonas[2];
        default:
            return {};
    }
}

// Sums the half-open range from desde up to but not including hasta; an empty range gives a count
// of 0 and zero sums. The parts are divided by exactly three spaces, as in "2 Pedido(s)   Total= $
// 300.00   Pago= ...", and llenaRejilla splits the footer at them.
QString TfmePedidos::totales(std::size_t desde, std::size_t hasta) const {
    double total = 0, pagos = 0, saldo = 0;
    for (std::size_t i = desde; i < hasta; ++i) {
        total += m_filas[i].importeTotal;
        pagos += m_filas[i].pagos;
        saldo += m_filas[i].saldo;
    }
    return FormatoCuentaPedidos(static_cast<int>(hasta - desde)) + QStringLiteral("   Total= ") +
           FormatoImporte(m_simbolo, total) + QStringLiteral("   Pago= ") +
           FormatoImporte(m_simbolo, pagos) + QStringLiteral("   Saldo= ") +
           FormatoImporte(m_simbolo, saldo);
}

// Sorts the orders themselves, so their indexes change with the grouping. The first grouped column
// decides and each later one breaks ties; full ties keep the order in which the data object listed
// them, because the sort is stable.
void TfmePedidos::ordenaPorGrupos() {
    if (m_agrupar.isEmpty())
        return;
    std::stable_sort(
        m_filas.begin(), m_filas.end(), [this](const FilaPedido& a, const FilaPedido& b) {
            for (int columna : m_agrupar) {
                const int r =
                    compara(a, b, columna, textoCelda(a, columna), textoCelda(b, columna));
                if (r != 0)
                    return r < 0;
            }
            return false;
        });
}

// Adds the order to the model, to m_renglones and to m_renglonDeFila in one go. Row r of the model
// must stay entry r of m_renglones, so rows must not be added to one without the other.
void TfmePedidos::agregaPedido(std::size_t fila) {
    QList<QStandardItem*> items;
    for (int c = 0; c < NumColumnas; ++c) {
        auto* item = new QStandardItem(textoCelda(m_filas[fila], c));
        if (esImporte(c))
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        items << item;
    }
    m_modelo->appendRow(items);
    m_renglonDeFila[fila] = m_modelo->rowCount() - 1;
    Renglon r;
    r.fila = static_cast<int>(fila);
    // One deeper than the innermost group (groups use 0 to size - 1), so that any folded group
    // above it hides the order.
    r.nivel = static_cast<int>(m_agrupar.size());
    m_renglones.push_back(r);
}

// Writes the range as nested groups, recursing one grouped column at a time, and relies on
// ordenaPorGrupos having put equal values together. Grouped by status and client, the orders
// Cancelado/B, Nuevo/A and Nuevo/A give rows 0 Cancelado, 1 B, 2 order 0, 3 Nuevo, 4 A, 5 order 1
// and 6 order 2, so m_renglonDeFila holds 2, 5 and 6. With no grouping the first test holds at
// once and the list is flat.
void TfmePedidos::agregaGrupos(int nivel, std::size_t desde, std::size_t hasta,
                               const QString& ruta) {
    if (nivel >= m_agrupar.size()) {
        for (std::size_t i = desde; i < hasta; ++i) {
            agregaPedido(i);
            // An order carries the path of its innermost group, by which Selecciona knows which
            // folds hide it.
            m_renglones.back().ruta = ruta;
        }
        return;
    }
    const int columna = m_agrupar[nivel];
    const QString titulo = m_modelo->headerData(columna, Qt::Horizontal).toString();
    for (std::size_t i = desde; i < hasta;) {
        const QString valor = textoCelda(m_filas[i], columna);
        // Extends the run while the column compares equal, with the same comparison as the sort; a
        // different one could split a group in two.
        std::size_t fin = i + 1;
        while (fin < hasta && compara(m_filas[i], m_filas[fin], columna, valor,
                                      textoCelda(m_filas[fin], columna)) == 0)
            ++fin;
        const QString rutaGrupo = ruta + kSeparadorRuta + valor;
        QList<QStandardItem*> items;
        const QBrush fondo = palette().brush(QPalette::Button);
        for (int c = 0; c < NumColumnas; ++c) {
            auto* item = new QStandardItem;
            item->setBackground(fondo);
            items << item;
        }
        // Folds are remembered by path and not by row number, so they survive a refill that moves
        // the rows.
        const bool plegado = m_plegados.count(rutaGrupo) > 0;
        // Four spaces of indent per level, the fold mark, the caption and value, and the totals of
        // the orders in the group.
        items[0]->setData(QString(nivel * 4, u' ') + (plegado ? u'►' : u'▼') + u' ' + titulo +
                              QStringLiteral(": ") + valor + QStringLiteral("     (") +
                              totales(i, fin) + u')',
                          Qt::UserRole);
        m_modelo->appendRow(items);
        // The order index is left unset: EsGrupo recognises a group row by a negative one.
        Renglon r;
        r.nivel = nivel;
        r.ruta = rutaGrupo;
        m_renglones.push_back(r);
        // After the group's own row, so that a parent always precedes its contents; aplicaPliegues
        // depends on that.
        agregaGrupos(nivel + 1, i, fin, rutaGrupo);
        i = fin;
    }
}

// One pass from top to bottom, with corte as the level of the fold in force and INT_MAX for none.
// For row levels 0, 1, 2, 0, 1, 2, 2 with row 3 folded, corte becomes 0 there and rows 4 to 6 are
// hidden; the next row of level 0 would lift it.
void TfmePedidos::aplicaPliegues() {
    int corte = INT_MAX;
    for (int r = 0; r < static_cast<int>(m_renglones.size()); ++r) {
        const Renglon& renglon = m_renglones[static_cast<std::size_t>(r)];
        if (renglon.nivel <= corte)
            corte = INT_MAX;
        const bool oculto = renglon.nivel > corte;
        m_rejilla->setRowHidden(r, oculto);
        // A hidden group does not start a fold of its own: replacing corte with its deeper level
        // would bring back rows that the outer fold must hide.
        if (!oculto && renglon.fila < 0 && m_plegados.count(renglon.ruta))
            corte = renglon.nivel;
    }
}

// Rebuilds everything the frame shows from a fresh read, in an order that matters: rows, sorting,
// groups, folds, footer, widths and then the focus. Row numbers and order indexes obtained before
// the call are void after it.
void TfmePedidos::llenaRejilla() {
    // The key is taken before the rows are cleared; it is how the same order is found again at the
    // end.
    const QString actual = PedidoActual();
    m_filas.clear();
    if (m_datos) {
        try {
            // The caption of the current tab is itself the zone filter; without tabs the filter is
            // empty.
            const QString zona =
                m_zonas->count() > 0 ? m_zonas->tabText(m_zonas->currentIndex()) : QString();
            m_filas = m_datos->Lista(zona);
        } catch (const std::exception&) {
            // The data object is kept after a failed read, so a later refresh can try again; for
            // now the list is empty.
            ui::showError(
                QStringLiteral("Error al intentar mostrar la información correspondiente"));
        }
    }
    ordenaPorGrupos();
    // Removing rows keeps the captions in the header, which clearing the whole model would drop.
    m_modelo->removeRows(0, m_modelo->rowCount());
    m_renglones.clear();
    m_renglonDeFila.assign(m_filas.size(), -1);
    agregaGrupos(0, 0, m_filas.size(), QString());
    aplicaPliegues();
    m_panel->Muestra(m_agrupar, *m_modelo);
    // The zone columns by the number of levels the store uses.
    for (int n = 0; n < 3; ++n)
        m_rejilla->setColumnHidden(ColZona1 + n, n >= m_niveles);

    std::vector<QString> pie(NumColumnas);
    if (m_datos) {
        // Takes the footer's texts from the same line the groups use: the count goes under the
        // order key and the three sums under their own columns. value() gives an empty text for a
        // missing part.
        const QStringList partes = totales(0, m_filas.size()).split(QStringLiteral("   "));
        pie[ColPedido] = partes.value(0);
        pie[ColTotal] = partes.value(1);
        pie[ColPagos] = partes.value(2);
        pie[ColSaldo] = partes.value(3);
    }
    // Before ajustaColumnas, which widens the columns to these texts.
    m_pie->PonTextos(std::move(pie));
    ajustaColumnas();

    int volver = -1;
    for (std::size_t i = 0; i < m_filas.size(); ++i)
        if (m_filas[i].cvePedido == actual)
            volver = static_cast<int>(i);
    // An order that is gone from the list, or no earlier focus, leads to the first one. Selecciona
    // also unfolds the group around the order it goes to.
    if (!m_filas.empty())
        Selecciona({volver >= 0 ? volver : 0});
    // Needed for an empty list, where Selecciona is not called and the actions would keep their
    // former state.
    HabilitaAcciones();
    m_rejilla->viewport()->update();
}

// Works only while the widths are the program's own; once the user has set them, or a saved layout
// has, it leaves them alone.
void TfmePedidos::ajustaColumnas() {
    if (m_anchosDelUsuario)
        return;
    QHeaderView* cabecera = m_rejilla->horizontalHeader();
    // A stretched section takes its width from the header, so the name column is released before
    // it is measured and stretched again at the end.
    cabecera->setSectionResizeMode(ColNombre, QHeaderView::Interactive);
    m_rejilla->resizeColumnsToContents();
    // A column is as wide as its total under it, too.
    const QFontMetrics medidas(m_pie->font());
    for (int c : {static_cast<int>(ColPedido), static_cast<int>(ColTotal),
                  static_cast<int>(ColPagos), static_cast<int>(ColSaldo)}) {
        const int ancho = medidas.horizontalAdvance(m_pie->Texto(c)) + 12;
        if (cabecera->sectionSize(c) < ancho)
            cabecera->resizeSection(c, ancho);
    }
    // The name takes the width the other columns leave.
    cabecera->setSectionResizeMode(ColNombre, QHeaderView::Stretch);
}

// Goes back to the saved layout, or to no grouping and automatic widths when there is none. It
// does not refill the grid, so llenaRejilla has to follow.
void TfmePedidos::muestraListado() {
    const std::optional<GridLayout> guardado =
        GridLayout::Restore(*m_rejilla, kLlaveListado, CamposColumnas());
    m_agrupar.clear();
    if (guardado) {
        for (const QString& campo : guardado->grouped) {
            const int columna = static_cast<int>(CamposColumnas().indexOf(campo));
            // A stored field that no longer exists gives -1 and is left out, and a repeated one
            // counts once.
            if (columna >= 0 && !m_agrupar.contains(columna))
                m_agrupar << columna;
        }
    }
    m_anchosDelUsuario = guardado.has_value();
    // Cleared after the restore, so that moving and sizing the columns here does not pass for a
    // change by the user.
    m_listadoCambiado = false;
    // The remembered paths belong to the previous grouping.
    m_plegados.clear();
}

void TfmePedidos::GuardaListado() {
    // Nothing is written when the user changed nothing and nothing was saved before. Saving the
    // automatic widths would make the next session take them for the user's and stop fitting the
    // columns.
    if (!m_listadoCambiado && !GridLayout::Read(kLlaveListado))
        return;
    GridLayout g = GridLayout::Of(*m_rejilla, CamposColumnas());
    // Grouped columns are stored by field name and not by number, as muestraListado expects.
    for (int columna : m_agrupar)
        g.grouped << CamposColumnas().value(columna);
    g.Write(kLlaveListado);
    m_listadoCambiado = false;
}

// The order of the list is the nesting, outermost first. Out-of-range and repeated columns are
// dropped, and a result equal to the present grouping returns without reading the orders again.
void TfmePedidos::Agrupa(const QList<int>& columnas) {
    QList<int> nuevas;
    for (int c : columnas)
        if (c >= 0 && c < NumColumnas && !nuevas.contains(c))
            nuevas << c;
    if (nuevas == m_agrupar)
        return;
    m_agrupar = nuevas;
    m_listadoCambiado = true;
    llenaRejilla();
}

// From an order's index to its grid row, or -1 when the index is out of range.
int TfmePedidos::RenglonDe(int fila) const {
    return fila >= 0 && fila < static_cast<int>(m_renglonDeFila.size())
               ? m_renglonDeFila[static_cast<std::size_t>(fila)]
               : -1;
}

// A row outside the list is not a group, so callers may pass the -1 of an empty focus.
bool TfmePedidos::EsGrupo(int renglon) const {
    return renglon >= 0 && renglon < static_cast<int>(m_renglones.size()) &&
           m_renglones[static_cast<std::size_t>(renglon)].fila < 0;
}

// Gives a negative result both for a group row and for a row out of range; callers need only one
// test.
int TfmePedidos::filaDeRenglon(int renglon) const {
    return renglon >= 0 && renglon < static_cast<int>(m_renglones.size())
               ? m_renglones[static_cast<std::size_t>(renglon)].fila
               : -1;
}

// Records the fold by path, changes the mark in the row's text and shows or hides rows. The orders
// are not read again and row numbers stay valid.
void TfmePedidos::PliegaGrupo(int renglon, bool plegado) {
    if (!EsGrupo(renglon))
        return;
    const QString& ruta = m_renglones[static_cast<std::size_t>(renglon)].ruta;
    if (plegado)
        m_plegados.insert(ruta);
    else
        m_plegados.erase(ruta);
    // The row's fold mark.
    QString texto = m_modelo->data(m_modelo->index(renglon, 0), Qt::UserRole).toString();
    // Looks for the opposite mark. When the row already shows the right one there is normally
    // nothing to find, so repeating the present state, as Selecciona does, leaves the text alone.
    const qsizetype marca = texto.indexOf(plegado ? u'▼' : u'►');
    if (marca >= 0)
        texto[marca] = plegado ? u'►' : u'▼';
    m_modelo->setData(m_modelo->index(renglon, 0), texto, Qt::UserRole);
    aplicaPliegues();
    m_rejilla->viewport()->update();
}

QString TfmePedidos::Pie(int columna) const {
    return m_pie->Texto(columna);
}

// The selected orders as indexes in list order. Group rows are skipped, and the sort is needed
// because selectedRows promises no order.
QList<int> TfmePedidos::seleccionadas() const {
    QList<int> filas;
    for (const QModelIndex& i : m_rejilla->selectionModel()->selectedRows()) {
        const int fila = filaDeRenglon(i.row());
        if (fila >= 0)
            filas << fila;
    }
    std::sort(filas.begin(), filas.end());
    return filas;
}

// Returns copies, which stay good if the list is refilled.
std::vector<FilaPedido> TfmePedidos::filasSeleccionadas() const {
    std::vector<FilaPedido> r;
    for (int f : seleccionadas())
        r.push_back(m_filas[static_cast<std::size_t>(f)]);
    return r;
}

// Selects the given orders and no others, and puts the focus on the first one passed. Indexes
// without a grid row are skipped.
void TfmePedidos::Selecciona(const QList<int>& filas) {
    // An order inside a folded group comes out of it.
    bool desplegado = false;
    for (int f : filas) {
        const int renglon = RenglonDe(f);
        if (renglon < 0 || !m_rejilla->isRowHidden(renglon))
            continue;
        const QString& ruta = m_renglones[static_cast<std::size_t>(renglon)].ruta;
        // Removes the folds on the order's own group and on its ancestors. The separator in the
        // test keeps a group "Nue" from counting as an ancestor of "Nuevo".
        for (auto i = m_plegados.begin(); i != m_plegados.end();)
            i = ruta == *i || ruta.startsWith(*i + kSeparadorRuta) ? m_plegados.erase(i)
                                                                   : std::next(i);
        desplegado = true;
    }
    if (desplegado) {
        // Applies the remaining folds again to every group row, which brings marks and hidden rows
        // into line with the set.
        for (std::size_t r = 0; r < m_renglones.size(); ++r)
            if (m_renglones[r].fila < 0)
                PliegaGrupo(static_cast<int>(r), m_plegados.count(m_renglones[r].ruta) > 0);
    }
    m_rejilla->clearSelection();
    for (int f : filas) {
        const int renglon = RenglonDe(f);
        if (renglon < 0)
            continue;
        m_rejilla->selectionModel()->select(
            m_modelo->index(renglon, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (!filas.isEmpty() && RenglonDe(filas.front()) >= 0) {
        const QModelIndex i = m_modelo->index(RenglonDe(filas.front()), 0);
        // NoUpdate moves the focus without touching the selection just made, which may hold
        // several orders.
        m_rejilla->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
        m_rejilla->scrollTo(i);
    }
    // Called directly because the signals stay silent when the selection and focus end up where
    // they were.
    HabilitaAcciones();
}

// The order in focus, which need not be a selected one; empty on a group row or without focus.
QString TfmePedidos::PedidoActual() const {
    const int fila = filaDeRenglon(m_rejilla->currentIndex().row());
    // The upper bound matters as well: IniciarPedidos and CierraTablas clear the orders while
    // m_renglones still describes the old rows.
    if (fila < 0 || fila >= static_cast<int>(m_filas.size()))
        return {};
    return m_filas[static_cast<std::size_t>(fila)].cvePedido;
}

// Collects the focus, the selection size, the rights and the mode, leaves the decision to
// HabilitaAccionesPedidos and spreads the answer over the actions by caption.
void TfmePedidos::HabilitaAcciones() {
    const QList<int> sel = seleccionadas();
    PedidoEnFoco foco;
    int fila = filaDeRenglon(m_rejilla->currentIndex().row());
    // A group row in focus with one order selected: that order.
    if (fila < 0 && sel.size() == 1)
        fila = sel.front();
    if (fila >= 0 && fila < static_cast<int>(m_filas.size())) {
        const FilaPedido& f = m_filas[static_cast<std::size_t>(fila)];
        foco = PedidoEnFoco{f.estatus, f.mostrador()};
    }
    const AccionesPedidos a =
        HabilitaAccionesPedidos(m_derechos, static_cast<int>(m_filas.size()),
                                static_cast<int>(sel.size()), foco, m_modo == ModoPedidos::Todos);
    // These texts must equal those given in the constructor. One that matches no action is skipped
    // silently, and that action would then keep whatever state it had.
    const std::pair<const char*, bool> estados[] = {
        {"Detalle...", a.detalle},    {"Pagos...", a.pagos},
        {"Grabar en Varo", a.grabar}, {"Cancelar pedido", a.cancelar},
        {"Eliminar", a.eliminar},     {"Ver Datos del Cliente ...", a.verCliente},
        {"Enviar correo", a.correo},  {"Guardar como...", a.guardar},
        {"Copiar", a.copiar},         {"Seleccionar todo", a.seleccionarTodo},
        {"Buscar...", a.buscar},      {"Restaurar", a.restaurar}};
    for (const auto& [texto, habilitada] : estados)
        if (QAction* accion = Accion(QString::fromUtf8(texto)))
            accion->setEnabled(habilitada);
}

void TfmePedidos::keyPressEvent(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown) && m_zonas->count()) {
        const int n = m_zonas->currentIndex() + (e->key() == Qt::Key_PageUp ? -1 : 1);
        // Wraps round at both ends: with three tabs, going back from 0 gives (-1 + 3) % 3 = 2, and
        // going on from 2 gives 6 % 3 = 0. The tab's signal reloads the list.
        m_zonas->setCurrentIndex((n + m_zonas->count()) % m_zonas->count());
        return;
    }
    if (ctrl && (e->key() == Qt::Key_Home || e->key() == Qt::Key_End) && !m_filas.empty()) {
        Selecciona({e->key() == Qt::Key_Home ? 0 : static_cast<int>(m_filas.size()) - 1});
        return;
    }
    const int renglon = m_rejilla->currentIndex().row();
    if (EsGrupo(renglon) && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ||
                             e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)) {
        // Left folds, Right unfolds and Enter reverses the present state.
        const bool plegado =
            e->key() == Qt::Key_Left ||
            ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
             !m_plegados.count(m_renglones[static_cast<std::size_t>(renglon)].ruta));
        PliegaGrupo(renglon, plegado);
        return;
    }
    // Same condition as the double click: no detail window when its action is disabled.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        Accion(QStringLiteral("Detalle..."))->isEnabled()) {
        Detalle();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool TfmePedidos::eventFilter(QObject* watched, QEvent* event) {
    // A column's header dragged up out of the header goes to the group panel.
    if (watched == m_rejilla->horizontalHeader()->viewport()) {
        QHeaderView* cabecera = m_rejilla->horizontalHeader();
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* raton = static_cast<QMouseEvent*>(event);
            if (raton->button() == Qt::LeftButton) {
                // -1 when the press is not on a section, and the later moves are then ignored.
                m_seccionArrastrada = cabecera->logicalIndexAt(raton->position().toPoint());
                m_puntoArrastre = raton->position().toPoint();
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_seccionArrastrada = -1;
        } else if (event->type() == QEvent::MouseMove && m_seccionArrastrada >= 0) {
            const auto* raton = static_cast<QMouseEvent*>(event);
            // The pointer must leave through the top by more than the drag distance: with a
            // distance of 10, y = -11 starts the drag. Sideways movement is left to the header,
            // which reorders columns with it.
            if ((raton->buttons() & Qt::LeftButton) &&
                raton->position().y() < -QApplication::startDragDistance()) {
                // Saved before the field is reset. The release sent below passes through this same
                // filter, which resets the field as well.
                const int columna = m_seccionArrastrada;
                m_seccionArrastrada = -1;
                // The header ends the move it began where it began it.
                QMouseEvent suelta(QEvent::MouseButtonRelease, QPointF(m_puntoArrastre),
                                   cabecera->viewport()->mapToGlobal(QPointF(m_puntoArrastre)),
                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(cabecera->viewport(), &suelta);
                auto* datos = new QMimeData;
                datos->setData(kMimeColumna, QByteArray::number(columna));
                // Qt takes care of the drag object and the drag owns its data, so neither is
                // deleted here.
                auto* arrastre = new QDrag(cabecera);
                arrastre->setMimeData(datos);
                const QRect seccion(cabecera->sectionViewportPosition(columna), 0,
                                    cabecera->sectionSize(columna), cabecera->height());
                arrastre->setPixmap(cabecera->viewport()->grab(seccion));
                // Blocks until the drop; the panel's dropEvent, with the refill it causes, runs
                // inside this call.
                arrastre->exec(Qt::MoveAction);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Offers only what would change something. To the right of the last column the index is -1, so
// there only removing the whole grouping can appear, and with nothing to offer no menu opens.
void TfmePedidos::menuCabecera(const QPoint& punto) {
    QHeaderView* cabecera = m_rejilla->horizontalHeader();
    const int columna = cabecera->logicalIndexAt(punto);
    QMenu menu(this);
    if (columna >= 0 && !m_agrupar.contains(columna))
        menu.addAction(QStringLiteral("Agrupar por esta columna"), this,
                       [this, columna] { Agrupa(m_agrupar + QList<int>{columna}); });
    if (columna >= 0 && m_agrupar.contains(columna))
        menu.addAction(QStringLiteral("Quitar la agrupación por esta columna"), this,
                       [this, columna] {
                           QList<int> resto = m_agrupar;
                           resto.removeAll(columna);
                           Agrupa(resto);
                       });
    if (!m_agrupar.isEmpty())
        menu.addAction(QStringLiteral("Quitar toda la agrupación"), this, [this] { Agrupa({}); });
    if (!menu.isEmpty())
        menu.exec(cabecera->viewport()->mapToGlobal(punto));
}

// Keeps a copy of the key, since the window can refresh the list while it is open. Its navigator
// moves the focus here, so the refill afterwards stays on the last order visited.
void TfmePedidos::Detalle() {
    const QString pedido = PedidoActual();
    if (!pedido.isEmpty() && abreDetalle)
        abreDetalle(*this, pedido);
    llenaRejilla();
}

void TfmePedidos::Pagos() {
    const QString pedido = PedidoActual();
    if (!pedido.isEmpty() && abrePagos)
        abrePagos(*this, pedido);
    // The payments and balances shown in the list may have changed in the window.
    llenaRejilla();
}

// Works on the order in focus alone, even when several are selected.
void TfmePedidos::GrabarEnVaro() {
    const QString pedido = PedidoActual();
    if (pedido.isEmpty() || !m_datos)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_datos->GrabaEnVaro(pedido);
    QApplication::restoreOverrideCursor();
    llenaRejilla();
}

void TfmePedidos::CancelarPedido() {
    const QString pedido = PedidoActual();
    if (pedido.isEmpty() || !m_datos)
        return;
    m_datos->Cancela(pedido);
    llenaRejilla();
}

void TfmePedidos::Eliminar() {
    if (!m_datos)
        return;
    QList<QPair<QString, QString>> lista;
    // Nothing is taken when the first selected row is a group row.
    int primero = INT_MAX;
    for (const QModelIndex& i : m_rejilla->selectionModel()->selectedRows())
        primero = std::min(primero, i.row());
    // The topmost selected row decides. Group rows further down are left out by seleccionadas, and
    // each order goes with its key and name.
    if (primero != INT_MAX && !EsGrupo(primero))
        for (int f : seleccionadas())
            lista.append({m_filas[static_cast<std::size_t>(f)].cvePedido,
                          m_filas[static_cast<std::size_t>(f)].nombre});
    m_datos->Elimina(lista);
    llenaRejilla();
}

void TfmePedidos::VerDatosCliente() {
    const QString pedido = PedidoActual();
    int fila = -1;
    for (std::size_t i = 0; i < m_filas.size(); ++i)
        if (m_filas[i].cvePedido == pedido)
            fila = static_cast<int>(i);
    if (fila < 0)
        return;
    // A copy and not a reference: the opened window may cause a refill that replaces m_filas.
    const FilaPedido f = m_filas[static_cast<std::size_t>(fila)];
    // A counter order is identified by its visitor key, any other by its client key. An opener
    // that has not been set simply opens nothing.
    if (f.mostrador()) {
        if (abreVisitante)
            abreVisitante(*this, f.cveVisitante);
    } else if (abreCliente) {
        abreCliente(*this, f.cveCliente);
    }
    llenaRejilla();
}

void TfmePedidos::EnviarCorreo() {
    if (!m_datos)
        return;
    const std::vector<FilaPedido> filas = filasSeleccionadas();
    if (filas.empty())
        return;
    const QStringList direcciones = m_datos->Correos(filas);
    // There may be rows and yet no address at all; the wording then depends on how many orders
    // were selected.
    if (direcciones.isEmpty()) {
        ui::showWarning(
            filas.size() == 1
                ? QStringLiteral("El cliente seleccionado no tiene una cuenta de correo "
                                 "electrónico.")
                : QStringLiteral("Ninguno de los cliente seleccionados tiene una "
                                 "cuenta de correo electrónico."));
        return;
    }
    const QString tienda = m_datos->CorreoTienda();
    // The buyers go as blind copies so that none sees the others' addresses; a store
    // without an address of its own writes to the one buyer directly.
    if (tienda.isEmpty() && direcciones.size() == 1)
        exportar::AbreCorreo(direcciones, QStringLiteral("Aviso"), m_datos->CorreoPedidos());
    else
        exportar::AbreCorreo(tienda.isEmpty() ? QStringList() : QStringList{tienda},
                             QStringLiteral("Aviso"), m_datos->CorreoPedidos(), direcciones);
}

// Orders go one per line with tabs between cells, which spreadsheets paste as a table. Hidden
// columns and group rows are left out, and the lines follow the list and not the order of the
// clicks.
void TfmePedidos::Copiar() {
    // The columns as the grid shows them.
    QStringList lineas;
    const QHeaderView* cabecera = m_rejilla->horizontalHeader();
    for (int f : seleccionadas()) {
        QStringList celdas;
        for (int visual = 0; visual < cabecera->count(); ++visual) {
            const int c = cabecera->logicalIndex(visual);
            if (!m_rejilla->isColumnHidden(c))
                celdas << textoCelda(m_filas[static_cast<std::size_t>(f)], c);
        }
        lineas << celdas.join(u'\t');
    }
    QApplication::clipboard()->setText(lineas.join(u'\n'));
}

void TfmePedidos::GuardarComo() {
    // Logical column numbers in the order seen on screen, because the model knows nothing of moved
    // or hidden columns.
    QList<int> columnas;
    const QHeaderView* cabecera = m_rejilla->horizontalHeader();
    for (int visual = 0; visual < cabecera->count(); ++visual) {
        const int c = cabecera->logicalIndex(visual);
        if (!m_rejilla->isColumnHidden(c))
            columnas << c;
    }
    QList<int> renglones;
    // The export reads the model, so order indexes are turned into grid rows, which differ as soon
    // as group rows lie between them.
    for (int f : seleccionadas())
        renglones << RenglonDe(f);
    // A grouped grid saves the orders selected: its group rows are no orders.
    SaveListAs(this, *m_modelo, columnas, renglones, OrdersListOffer(), QStringLiteral("Pedidos"),
               m_agrupar.isEmpty());
}

void TfmePedidos::Buscar() {
    if (m_filas.empty()) {
        ui::showInformation(QStringLiteral("No hay pedidos para buscar."));
        return;
    }
    if (!m_datos)
        return;
    const auto encontrada = Busca(m_datos->Tienda(), static_cast<int>(TipoBusqueda::Pedidos), this);
    if (!encontrada)
        return;
    // The found order is selected when the list shows it (a zone tab may hide it).
    for (std::size_t i = 0; i < m_filas.size(); ++i)
        if (m_filas[i].cvePedido.trimmed() == encontrada->clave.trimmed()) {
            Selecciona({static_cast<int>(i)});
            return;
        }
}

// Discards layout changes not yet saved, folds included, and refills so that the restored grouping
// takes effect.
void TfmePedidos::Restaurar() {
    muestraListado();
    llenaRejilla();
}

}  // namespace sa::storeadmin
