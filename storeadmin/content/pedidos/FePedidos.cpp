#include "pedidos/FePedidos.h"

#include "busqueda/FMostradorBuscarProductos.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "pedidos/FPagos.h"
#include "pedidos/FPedidosDetalle.h"
#include "principal/MPrincipal.h"
#include "rejilla/ListExport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace sa::storeadmin {

namespace ui = sa::ui;

namespace {

// Help context of the orders frame (its page in the main help file).
constexpr int kAyudaPedidos = 3;

enum Columna {
    ColDoc,
    ColEstatus,
    ColEdoPago,
    ColPedido,
    ColCliente,
    ColNombre,
    ColElaborado,
    ColTipoPago,
    ColTotal,
    ColPagos,
    ColSaldo,
    ColZona1,
    ColZona2,
    ColZona3,
    NumColumnas
};

const char* const kTitulos[NumColumnas] = {
    "Pedido en Varo", "Estatus",       "Estado del pago", "Orden en la tienda virtual",
    "Cliente",        "Nombre",        "Elaborado",       "Tipo de pago",
    "Importe total",  "Pagos en Varo", "Saldo",           "Zona",
    "Zona",           "Zona"};

}  // namespace

QString FormatoImporte(const QString& simbolo, double importe) {
    const QString n = QLocale(QLocale::English).toString(importe, 'f', 2);
    return simbolo.isEmpty() ? n : simbolo + u' ' + n;
}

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

TfmePedidos::TfmePedidos(FuenteDatos fuente, QWidget* parent)
    : QWidget(parent), m_fuente(std::move(fuente)) {
    setObjectName(QStringLiteral("fmePedidos"));
    setProperty("HelpContext", kAyudaPedidos);
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(2);
    m_barra = new QToolBar(this);
    m_barra->setToolButtonStyle(Qt::ToolButtonTextOnly);
    capa->addWidget(m_barra);
    m_zonas = new QTabBar(this);
    m_zonas->setExpanding(false);
    m_zonas->setVisible(false);
    capa->addWidget(m_zonas);
    m_pista =
        new QLabel(QStringLiteral("Para ordenar, arrastre aqui la cabecera de la columna"), this);
    m_pista->setEnabled(false);
    capa->addWidget(m_pista);
    m_rejilla = new QTableView(this);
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
    capa->addWidget(m_rejilla, 1);

    m_menu = new QMenu(QStringLiteral("&Pedidos"), this);
    accion("Detalle...", &TfmePedidos::Detalle);
    accion("Pagos...", &TfmePedidos::Pagos);
    accion("Grabar en Varo", &TfmePedidos::GrabarEnVaro);
    accion("Cancelar pedido", &TfmePedidos::CancelarPedido);
    accion("Eliminar", &TfmePedidos::Eliminar, "Del");
    m_barra->addSeparator();
    m_menu->addSeparator();
    auto noDisponible = [] { ui::showNotAvailable(); };
    QAction* ver =
        m_menu->addAction(QStringLiteral("Ver Datos del Cliente ..."), this, noDisponible);
    m_barra->addAction(ver);
    m_acciones.push_back(ver);
    QAction* correo = m_menu->addAction(QStringLiteral("Enviar correo"), this, noDisponible);
    m_barra->addAction(correo);
    m_acciones.push_back(correo);
    m_menu->addSeparator();
    accion("Guardar como...", &TfmePedidos::GuardarComo);
    accion("Copiar", &TfmePedidos::Copiar, "Ctrl+C");
    QAction* todo = m_menu->addAction(QStringLiteral("Seleccionar todo"), this,
                                      [this] { m_rejilla->selectAll(); });
    m_acciones.push_back(todo);
    accion("Buscar...", &TfmePedidos::Buscar, "F3");
    accion("Restaurar", &TfmePedidos::Restaurar);
    m_rejilla->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_rejilla, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_menu->popup(m_rejilla->viewport()->mapToGlobal(p)); });
    connect(m_rejilla, &QAbstractItemView::doubleClicked, this, [this] {
        if (Accion(QStringLiteral("Detalle..."))->isEnabled())
            Detalle();
    });
    connect(m_rejilla->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { HabilitaAcciones(); });
    connect(m_rejilla->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { HabilitaAcciones(); });
    connect(m_zonas, &QTabBar::currentChanged, this, [this] {
        if (!m_llenando)
            llenaRejilla();
    });

    abreDetalle = [](TfmePedidos& marco, const QString& pedido) {
        TfrmPedidosDetalle ventana(marco, pedido, &marco);
        ventana.exec();
    };
    abrePagos = [](TfmePedidos& marco, const QString& pedido) {
        PedidosData* d = marco.Datos();
        if (!d)
            return;
        TFrmPagos ventana(d->Registro(), d->Tienda(), d->NumTienda(), pedido, &marco);
        ventana.Prepara(marco.Derechos().pagos);
        ventana.exec();
    };
    HabilitaAcciones();
}

TfmePedidos::~TfmePedidos() = default;

QAction* TfmePedidos::accion(const char* texto, void (TfmePedidos::*metodo)(), const char* atajo) {
    QAction* a =
        m_menu->addAction(QString::fromUtf8(texto), this, [this, metodo] { (this->*metodo)(); });
    if (atajo) {
        a->setShortcut(QKeySequence(QString::fromLatin1(atajo)));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    m_barra->addAction(a);
    m_acciones.push_back(a);
    return a;
}

QAction* TfmePedidos::Accion(const QString& texto) const {
    for (QAction* a : m_acciones)
        if (a->text() == texto)
            return a;
    return nullptr;
}

void TfmePedidos::AsignaModo(ModoPedidos modo) {
    m_modo = modo;
}

void TfmePedidos::AsignaClave(const QString& clave) {
    m_clave = clave;
}

void TfmePedidos::IniciarPedidos(int tienda) {
    m_tienda = tienda;
    m_datos.reset();
    m_filas.clear();
    try {
        m_datos = m_fuente ? m_fuente(tienda) : nullptr;
        if (!m_datos) {
            llenaRejilla();
            return;
        }
        m_datos->AsignaModo(m_modo, m_clave);
        m_simbolo = m_datos->Simbolo();
        m_niveles = m_datos->NumNiveles();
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
        m_llenando = false;
        m_datos.reset();
        ui::showError(QStringLiteral(
            "Se produjo un error al intentar abrir las tablas de Varo Comercio Electrónico."));
    }
    llenaRejilla();
}

void TfmePedidos::CierraTablas() {
    m_datos.reset();
    m_filas.clear();
    m_modelo->removeRows(0, m_modelo->rowCount());
    HabilitaAcciones();
}

void TfmePedidos::Refresca() {
    llenaRejilla();
}

void TfmePedidos::AsignaDerechos(const QList<bool>& d) {
    auto en = [&d](int i) { return i < d.size() && d[i]; };
    m_derechos = DerechosPedidos{en(0), en(1), en(2), en(3), en(4), en(5), en(6), en(7), en(8)};
}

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

void TfmePedidos::llenaRejilla() {
    const QString actual = PedidoActual();
    m_filas.clear();
    m_modelo->removeRows(0, m_modelo->rowCount());
    if (m_datos) {
        try {
            const QString zona =
                m_zonas->count() > 0 ? m_zonas->tabText(m_zonas->currentIndex()) : QString();
            m_filas = m_datos->Lista(zona);
        } catch (const std::exception&) {
            ui::showError(
                QStringLiteral("Error al intentar mostrar la información correspondiente"));
        }
    }
    int volver = -1;
    for (std::size_t i = 0; i < m_filas.size(); ++i) {
        QList<QStandardItem*> items;
        for (int c = 0; c < NumColumnas; ++c) {
            auto* item = new QStandardItem(textoCelda(m_filas[i], c));
            if (c >= ColTotal && c <= ColSaldo)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        }
        m_modelo->appendRow(items);
        if (m_filas[i].cvePedido == actual)
            volver = static_cast<int>(i);
    }
    // The zone columns by the number of levels the store uses.
    for (int n = 0; n < 3; ++n)
        m_rejilla->setColumnHidden(ColZona1 + n, n >= m_niveles);
    m_pista->setVisible(m_filas.empty());
    m_rejilla->resizeColumnsToContents();
    m_rejilla->horizontalHeader()->setSectionResizeMode(ColNombre, QHeaderView::Stretch);
    if (!m_filas.empty())
        Selecciona({volver >= 0 ? volver : 0});
    HabilitaAcciones();
}

QList<int> TfmePedidos::seleccionadas() const {
    QList<int> filas;
    for (const QModelIndex& i : m_rejilla->selectionModel()->selectedRows())
        filas << i.row();
    std::sort(filas.begin(), filas.end());
    return filas;
}

void TfmePedidos::Selecciona(const QList<int>& filas) {
    m_rejilla->clearSelection();
    for (int f : filas) {
        if (f < 0 || f >= m_modelo->rowCount())
            continue;
        m_rejilla->selectionModel()->select(
            m_modelo->index(f, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (!filas.isEmpty() && filas.front() < m_modelo->rowCount())
        m_rejilla->selectionModel()->setCurrentIndex(m_modelo->index(filas.front(), 0),
                                                     QItemSelectionModel::NoUpdate);
    HabilitaAcciones();
}

QString TfmePedidos::PedidoActual() const {
    const QModelIndex i = m_rejilla->currentIndex();
    if (!i.isValid() || i.row() >= static_cast<int>(m_filas.size()))
        return {};
    return m_filas[static_cast<std::size_t>(i.row())].cvePedido;
}

void TfmePedidos::HabilitaAcciones() {
    const QList<int> sel = seleccionadas();
    PedidoEnFoco foco;
    const QModelIndex i = m_rejilla->currentIndex();
    if (i.isValid() && i.row() < static_cast<int>(m_filas.size())) {
        const FilaPedido& f = m_filas[static_cast<std::size_t>(i.row())];
        foco = PedidoEnFoco{f.estatus, f.mostrador()};
    }
    const AccionesPedidos a =
        HabilitaAccionesPedidos(m_derechos, static_cast<int>(m_filas.size()),
                                static_cast<int>(sel.size()), foco, m_modo == ModoPedidos::Todos);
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
        m_zonas->setCurrentIndex((n + m_zonas->count()) % m_zonas->count());
        return;
    }
    if (ctrl && (e->key() == Qt::Key_Home || e->key() == Qt::Key_End) && !m_filas.empty()) {
        Selecciona({e->key() == Qt::Key_Home ? 0 : static_cast<int>(m_filas.size()) - 1});
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        Accion(QStringLiteral("Detalle..."))->isEnabled()) {
        Detalle();
        return;
    }
    QWidget::keyPressEvent(e);
}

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
    llenaRejilla();
}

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
    for (int f : seleccionadas())
        lista.append({m_filas[static_cast<std::size_t>(f)].cvePedido,
                      m_filas[static_cast<std::size_t>(f)].nombre});
    m_datos->Elimina(lista);
    llenaRejilla();
}

void TfmePedidos::Copiar() {
    QStringList lineas;
    for (int f : seleccionadas()) {
        QStringList celdas;
        for (int c = 0; c < NumColumnas; ++c)
            if (!m_rejilla->isColumnHidden(c))
                celdas << textoCelda(m_filas[static_cast<std::size_t>(f)], c);
        lineas << celdas.join(u'\t');
    }
    QApplication::clipboard()->setText(lineas.join(u'\n'));
}

void TfmePedidos::GuardarComo() {
    // The grid is never grouped, so "Guardar todo el listado" is always offered.
    QList<int> columnas;
    for (int c = 0; c < NumColumnas; ++c)
        if (!m_rejilla->isColumnHidden(c))
            columnas << c;
    SaveListAs(this, *m_modelo, columnas, seleccionadas(), OrdersListOffer(),
               QStringLiteral("Pedidos"));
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

void TfmePedidos::Restaurar() {
    m_rejilla->horizontalHeader()->reset();
    llenaRejilla();
}

}  // namespace sa::storeadmin
