#include "clientes/FClientes.h"

#include "busqueda/BusquedaTienda.h"
#include "busqueda/FMostradorBuscarProductos.h"
#include "clientes/FClientesDetalle.h"
#include "clientes/FImportaClientes.h"
#include "exportar/Correo.h"
#include "exportar/ExportaRejilla.h"
#include "messages/MessageService.h"
#include "principal/MPrincipal.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace sa::storeadmin {

namespace {

// Help context of the customers frame (its page in the main help file).
constexpr int kAyudaClientes = 26;

enum Columna {
    ColCliente,
    ColNombre,
    ColCorreo,
    ColDireccion,
    ColClasificacion,
    ColCp,
    ColZona,
    NumColumnas
};

const char* const kTitulos[NumColumnas] = {"Cliente",   "Nombre",        "Correo electrónico",
                                           "Dirección", "Clasificación", "Código postal",
                                           "Zona"};

QString celda(const FilaCliente& f, int c) {
    switch (c) {
        case ColCliente:
            return f.clave;
        case ColNombre:
            return f.nombre;
        case ColCorreo:
            return f.correo;
        case ColDireccion:
            return f.direccion;
        case ColClasificacion:
            return f.clasificacion;
        case ColCp:
            return f.cp;
        case ColZona:
            return f.zona;
        default:
            return {};
    }
}

}  // namespace

AccionesClientes HabilitaAccionesClientes(const DerechosClientes& d, int filas, int seleccionadas,
                                          bool focoSeleccionado) {
    AccionesClientes a;
    a.pistaCorreo = QStringLiteral("Enviar un correo");
    if (filas == 0 || (seleccionadas > 0 && !focoSeleccionado)) {
        // nothing but the import
    } else if (seleccionadas > 1) {
        a.eliminar = d.eliminar;
        a.correo = d.correo;
        a.copiar = a.buscar = a.seleccionar = a.guardar = true;
        a.pistaCorreo = QStringLiteral("Enviar un correo a los clientes seleccionados");
    } else if (seleccionadas == 1) {
        a.detalle = d.detalle;
        a.correo = d.correo;
        a.eliminar = d.eliminar;
        a.buscar = a.copiar = a.seleccionar = a.guardar = true;
        a.pistaCorreo = QStringLiteral("Enviar un correo al cliente seleccionado");
    } else {
        a.buscar = a.seleccionar = true;
    }
    a.importar = d.importar;
    return a;
}

QString PieClientes(int clientes) {
    return QStringLiteral("Clientes=") + QLocale(QLocale::English).toString(clientes);
}

TfmeClientes::FuenteDatos TfmeClientes::FuenteDe(TdtmPrincipal& dtm) {
    return [&dtm](int tienda) -> std::unique_ptr<ClientesData> {
        if (!dtm.BDStoreAdmin() || !dtm.BDStoreAdminTiendas())
            return nullptr;
        return std::make_unique<ClientesData>(*dtm.BDStoreAdmin(), *dtm.BDStoreAdminTiendas(),
                                              tienda);
    };
}

TfmeClientes::TfmeClientes(TdtmPrincipal& dtm, QWidget* parent)
    : TfmeClientes(FuenteDe(dtm), TfmePedidos::FuenteDe(dtm), parent) {
    importa = [&dtm](TfmeClientes& marco) { return ImportaClientes(dtm, marco.m_tienda, &marco); };
}

TfmeClientes::TfmeClientes(FuenteDatos fuente, TfmePedidos::FuenteDatos pedidos, QWidget* parent)
    : QWidget(parent), m_fuente(std::move(fuente)), m_fuentePedidos(std::move(pedidos)) {
    setObjectName(QStringLiteral("fmeClientes"));
    setProperty("HelpContext", kAyudaClientes);
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(2);
    m_barra = new QToolBar(this);
    m_barra->setToolButtonStyle(Qt::ToolButtonTextOnly);
    capa->addWidget(m_barra);
    m_pista =
        new QLabel(QStringLiteral("Para ordenar, arrastre aqui la cabecera de la columna"), this);
    m_pista->setEnabled(false);
    capa->addWidget(m_pista);
    m_rejilla = new QTableView(this);
    m_rejilla->setObjectName(QStringLiteral("grdClientes"));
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
    m_pie = new QLabel(PieClientes(0), this);
    capa->addWidget(m_pie);

    m_menu = new QMenu(QStringLiteral("&Clientes"), this);
    accion("Detalle...", &TfmeClientes::Detalle);
    accion("Eliminar", &TfmeClientes::Eliminar, "Ctrl+Del");
    m_menu->addSeparator();
    m_barra->addSeparator();
    accion("Copiar", &TfmeClientes::Copiar, "Ctrl+C");
    accion("Seleccionar", &TfmeClientes::SeleccionarTodo, "Ctrl+E");
    m_menu->addSeparator();
    accion("Enviar correo", &TfmeClientes::Correo);
    m_importarAccion = accion("Importar...", &TfmeClientes::Importar);
    m_importarAccion->setIconText(QStringLiteral("Importar de Varo..."));
    accion("Guardar como", &TfmeClientes::GuardarComo);
    m_menu->addSeparator();
    accion("Restaurar", &TfmeClientes::Restaurar);
    accion("Buscar...", &TfmeClientes::Buscar, "F3");

    m_rejilla->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_rejilla, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        HabilitaAcciones();
        m_menu->popup(m_rejilla->viewport()->mapToGlobal(p));
    });
    connect(m_rejilla, &QAbstractItemView::doubleClicked, this, [this] {
        if (Accion(QStringLiteral("Detalle..."))->isEnabled())
            Detalle();
    });
    connect(m_rejilla->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { HabilitaAcciones(); });
    connect(m_rejilla->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { HabilitaAcciones(); });

    abreDetalle = [](TfmeClientes& marco, const QStringList& claves, int actual) {
        if (!marco.Datos())
            return;
        TfrmClientesDetalle ventana(*marco.Datos(), claves, actual, TfrmClientesDetalle::kModoLista,
                                    marco.DerechosDePedidos(), marco.FuentePedidos(), &marco);
        ventana.exec();
    };
    importa = [](TfmeClientes&) {
        ui::showNotAvailable();
        return false;
    };
    exporta = [](TfmeClientes& marco) {
        return ExportaRejillaConDialogo(&marco, *marco.Modelo(), {}, QStringLiteral("Clientes"));
    };
    HabilitaAcciones();
}

TfmeClientes::~TfmeClientes() = default;

QAction* TfmeClientes::accion(const char* texto, void (TfmeClientes::*metodo)(),
                              const char* atajo) {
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

QAction* TfmeClientes::Accion(const QString& texto) const {
    for (QAction* a : m_acciones)
        if (a->text() == texto)
            return a;
    return nullptr;
}

QAction* TfmeClientes::AccionImportar() const {
    return m_importarAccion;
}

void TfmeClientes::IniciarClientes(int tienda) {
    m_tienda = tienda;
    m_datos.reset();
    try {
        m_datos = m_fuente ? m_fuente(tienda) : nullptr;
    } catch (const std::exception&) {
        m_datos.reset();
        ui::showError(QStringLiteral(
            "Se produjo un error al intentar abrir las tablas de Varo Comercio Electrónico."));
    }
    llenaRejilla();
}

void TfmeClientes::Refresca() {
    llenaRejilla();
}

void TfmeClientes::AsignaDerechos(const QList<bool>& d) {
    auto en = [&d](int i) { return i < d.size() && d[i]; };
    m_derechos = DerechosClientes{en(0), en(1), en(2), en(9)};
    // The orders frame's order: 60, 61, 62, 63, 100, 140, 142, 64, 65. Inside the
    // customer's own window it does not open the customer again nor visitors.
    m_pedidos = DerechosPedidos{en(3), en(4), en(5), en(6), false, false, false, en(7), en(8)};
    HabilitaAcciones();
}

void TfmeClientes::llenaRejilla() {
    const QString actual = ClienteActual();
    m_filas.clear();
    m_modelo->removeRows(0, m_modelo->rowCount());
    if (m_datos) {
        try {
            m_filas = m_datos->Lista();
        } catch (const std::exception&) {
            ui::showError(
                QStringLiteral("Error al intentar mostrar la información correspondiente"));
        }
    }
    int volver = -1;
    for (std::size_t i = 0; i < m_filas.size(); ++i) {
        QList<QStandardItem*> items;
        for (int c = 0; c < NumColumnas; ++c)
            items << new QStandardItem(celda(m_filas[i], c));
        m_modelo->appendRow(items);
        if (m_filas[i].clave == actual)
            volver = static_cast<int>(i);
    }
    m_pista->setVisible(m_filas.empty());
    m_pie->setText(PieClientes(static_cast<int>(m_filas.size())));
    m_rejilla->resizeColumnsToContents();
    m_rejilla->horizontalHeader()->setSectionResizeMode(ColNombre, QHeaderView::Stretch);
    if (!m_filas.empty())
        Selecciona({volver >= 0 ? volver : 0});
    HabilitaAcciones();
}

QList<int> TfmeClientes::seleccionadas() const {
    QList<int> filas;
    for (const QModelIndex& i : m_rejilla->selectionModel()->selectedRows())
        filas << i.row();
    std::sort(filas.begin(), filas.end());
    return filas;
}

void TfmeClientes::Selecciona(const QList<int>& filas) {
    m_rejilla->clearSelection();
    for (int f : filas) {
        if (f < 0 || f >= m_modelo->rowCount())
            continue;
        m_rejilla->selectionModel()->select(
            m_modelo->index(f, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (!filas.isEmpty() && filas.front() >= 0 && filas.front() < m_modelo->rowCount())
        m_rejilla->selectionModel()->setCurrentIndex(m_modelo->index(filas.front(), 0),
                                                     QItemSelectionModel::NoUpdate);
    HabilitaAcciones();
}

bool TfmeClientes::SeleccionaClave(const QString& clave) {
    const QString buscada = clave.trimmed();
    for (std::size_t i = 0; i < m_filas.size(); ++i)
        if (m_filas[i].clave.trimmed().compare(buscada, Qt::CaseInsensitive) == 0) {
            Selecciona({static_cast<int>(i)});
            m_rejilla->scrollTo(m_modelo->index(static_cast<int>(i), 0));
            return true;
        }
    return false;
}

QString TfmeClientes::ClienteActual() const {
    const QModelIndex i = m_rejilla->currentIndex();
    if (!i.isValid() || i.row() >= static_cast<int>(m_filas.size()))
        return {};
    return m_filas[static_cast<std::size_t>(i.row())].clave;
}

void TfmeClientes::HabilitaAcciones() {
    const QList<int> sel = seleccionadas();
    const QModelIndex foco = m_rejilla->currentIndex();
    const bool focoSeleccionado =
        foco.isValid() && m_rejilla->selectionModel()->isRowSelected(foco.row(), QModelIndex());
    const AccionesClientes a =
        HabilitaAccionesClientes(m_derechos, static_cast<int>(m_filas.size()),
                                 static_cast<int>(sel.size()), focoSeleccionado || sel.isEmpty());
    const std::pair<const char*, bool> estados[] = {
        {"Detalle...", a.detalle},      {"Eliminar", a.eliminar},    {"Copiar", a.copiar},
        {"Seleccionar", a.seleccionar}, {"Enviar correo", a.correo}, {"Importar...", a.importar},
        {"Guardar como", a.guardar},    {"Buscar...", a.buscar}};
    for (const auto& [texto, habilitada] : estados)
        if (QAction* accion = Accion(QString::fromUtf8(texto)))
            accion->setEnabled(habilitada);
    if (QAction* correo = Accion(QStringLiteral("Enviar correo")))
        correo->setToolTip(a.pistaCorreo);
}

void TfmeClientes::keyPressEvent(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && (e->key() == Qt::Key_Home || e->key() == Qt::Key_End) && !m_filas.empty()) {
        const int fila = e->key() == Qt::Key_Home ? 0 : static_cast<int>(m_filas.size()) - 1;
        Selecciona({fila});
        m_rejilla->scrollTo(m_modelo->index(fila, 0));
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        Accion(QStringLiteral("Detalle..."))->isEnabled()) {
        Detalle();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TfmeClientes::Detalle() {
    const QList<int> sel = seleccionadas();
    const QString actual = ClienteActual();
    if (sel.size() != 1 || actual.isEmpty()) {
        ui::showWarning(QString::fromUtf8(clientes::kNoHaySeleccion));
        return;
    }
    QStringList claves;
    for (const FilaCliente& f : m_filas)
        claves << f.clave;
    if (abreDetalle)
        abreDetalle(*this, claves, sel.front());
    llenaRejilla();
    SeleccionaClave(actual);
    m_rejilla->setFocus();
}

void TfmeClientes::Eliminar() {
    if (!m_datos)
        return;
    QList<QPair<QString, QString>> lista;
    // In selection order, as the user picked them.
    for (const QModelIndex& i : m_rejilla->selectionModel()->selectedRows()) {
        const auto& f = m_filas[static_cast<std::size_t>(i.row())];
        lista << qMakePair(f.clave, f.nombre);
    }
    m_datos->Elimina(lista);
    llenaRejilla();
}

void TfmeClientes::Copiar() {
    QStringList lineas;
    for (int f : seleccionadas()) {
        QStringList celdas;
        for (int c = 0; c < NumColumnas; ++c)
            if (!m_rejilla->isColumnHidden(c))
                celdas << celda(m_filas[static_cast<std::size_t>(f)], c);
        lineas << celdas.join(u'\t');
    }
    QApplication::clipboard()->setText(lineas.join(u'\n'));
}

void TfmeClientes::SeleccionarTodo() {
    m_rejilla->selectAll();
    HabilitaAcciones();
}

void TfmeClientes::Correo() {
    const QList<int> sel = seleccionadas();
    if (sel.isEmpty() || !m_datos) {
        ui::showWarning(QString::fromUtf8(clientes::kCorreoSinSeleccion));
        return;
    }
    QStringList direcciones;
    for (int f : sel) {
        const QString correo = m_filas[static_cast<std::size_t>(f)].correo.trimmed();
        if (!correo.isEmpty())
            direcciones << correo;
    }
    if (direcciones.isEmpty()) {
        ui::showWarning(QString::fromUtf8(sel.size() == 1 ? clientes::kSinCorreoUno
                                                          : clientes::kSinCorreoVarios));
        return;
    }
    const QString tienda = m_datos->CorreoTienda();
    // The customers go as blind copies so that none sees the others' addresses; a
    // store without an address of its own writes to the one customer directly.
    if (tienda.isEmpty() && direcciones.size() == 1)
        AbreCorreo(direcciones, QStringLiteral("Aviso"), m_datos->CuerpoCorreo());
    else
        AbreCorreo(tienda.isEmpty() ? QStringList() : QStringList{tienda}, QStringLiteral("Aviso"),
                   m_datos->CuerpoCorreo(), direcciones);
}

void TfmeClientes::Importar() {
    if (importa)
        importa(*this);
    Restaurar();
}

void TfmeClientes::GuardarComo() {
    if (exporta)
        exporta(*this);
}

void TfmeClientes::Restaurar() {
    m_rejilla->horizontalHeader()->reset();
    llenaRejilla();
}

void TfmeClientes::Buscar() {
    if (m_filas.empty()) {
        ui::showInformation(QString::fromUtf8(clientes::kNoHayParaBuscar));
        return;
    }
    if (!m_datos)
        return;
    const auto encontrada =
        Busca(m_datos->Tienda(), static_cast<int>(TipoBusqueda::Clientes), this);
    if (!encontrada)
        return;
    m_rejilla->clearSelection();
    SeleccionaClave(QStringLiteral("%1").arg(encontrada->clave, 5));
}

}  // namespace sa::storeadmin
