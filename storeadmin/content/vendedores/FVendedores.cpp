#include "vendedores/FVendedores.h"

#include "busqueda/BusquedaTienda.h"
#include "busqueda/FMostradorBuscarProductos.h"
#include "exportar/Correo.h"
#include "exportar/ExportaRejilla.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "principal/MPrincipal.h"
#include "vendedores/FVendedoresDetalle.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace sa::storeadmin {

namespace ui = sa::ui;

namespace {

const char* const kTitulos[TfmeVendedores::NumColumnas] = {"Vendedor", "Nombre",
                                                           "Correo Electrónico"};

}  // namespace

TfmeVendedores::FuenteDatos TfmeVendedores::FuenteDe(TdtmPrincipal& dtm) {
    return [&dtm](int tienda) -> std::unique_ptr<VendedoresData> {
        if (!dtm.BDStoreAdmin() || !dtm.BDStoreAdminTiendas())
            return nullptr;
        return std::make_unique<VendedoresData>(*dtm.BDStoreAdmin(), *dtm.BDStoreAdminTiendas(),
                                                tienda, dtm.CarpetaPrograma());
    };
}

TfmeVendedores::TfmeVendedores(TdtmPrincipal& dtm, QWidget* parent)
    : TfmeVendedores(FuenteDe(dtm), TfmePedidos::FuenteDe(dtm), parent) {}

TfmeVendedores::TfmeVendedores(FuenteDatos fuente, TfmePedidos::FuenteDatos pedidos,
                               QWidget* parent)
    : QWidget(parent), m_fuente(std::move(fuente)), m_fuentePedidos(std::move(pedidos)) {
    setObjectName(QStringLiteral("fmeVendedores"));
    setProperty("HelpContext", kAyuda);
    for (int i = 0; i < kDerechos; ++i)
        m_derechos << false;
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(2);
    m_barra = new QToolBar(this);
    m_barra->setToolButtonStyle(Qt::ToolButtonTextOnly);
    capa->addWidget(m_barra);
    auto* pista =
        new QLabel(QStringLiteral("Para ordenar, arrastre aqui la cabecera de la columna"), this);
    pista->setEnabled(false);
    capa->addWidget(pista);
    m_rejilla = new QTableView(this);
    m_rejilla->setObjectName(QStringLiteral("grdVendedores"));
    m_modelo = new QStandardItemModel(0, NumColumnas, this);
    for (int c = 0; c < NumColumnas; ++c)
        m_modelo->setHorizontalHeaderItem(c, new QStandardItem(QString::fromUtf8(kTitulos[c])));
    m_rejilla->setModel(m_modelo);
    m_rejilla->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rejilla->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_rejilla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rejilla->verticalHeader()->setVisible(false);
    capa->addWidget(m_rejilla, 1);

    m_menu = new QMenu(QStringLiteral("&Vendedores"), this);
    accion("Detalle...", &TfmeVendedores::Detalle);
    m_menu->addSeparator();
    accion("Copiar", &TfmeVendedores::Copiar, "Ctrl+C");
    QAction* todo = m_menu->addAction(QStringLiteral("Seleccionar"), this, [this] {
        m_rejilla->selectAll();
        HabilitaAcciones();
    });
    todo->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    todo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(todo);
    m_acciones.push_back(todo);
    accion("Enviar correo", &TfmeVendedores::Correo);
    accion("Importar...", &TfmeVendedores::Importar);
    accion("Guardar como", &TfmeVendedores::GuardarTexto);
    accion("Restaurar", &TfmeVendedores::Restaurar);
    accion("Buscar...", &TfmeVendedores::Buscar, "F3");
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
    HabilitaAcciones();
}

TfmeVendedores::~TfmeVendedores() = default;

QAction* TfmeVendedores::accion(const char* texto, void (TfmeVendedores::*metodo)(),
                                const char* atajo) {
    QAction* a = m_menu->addAction(QString::fromUtf8(texto), this, [this, metodo] {
        try {
            (this->*metodo)();
        } catch (const std::exception& e) {
            ui::showError(ui::boxText(e));
        }
    });
    if (atajo) {
        a->setShortcut(QKeySequence(QLatin1String(atajo)));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    m_barra->addAction(a);
    m_acciones.push_back(a);
    return a;
}

QAction* TfmeVendedores::Accion(const QString& texto) const {
    for (QAction* a : m_acciones)
        if (a->text() == texto)
            return a;
    return nullptr;
}

void TfmeVendedores::IniciarVendedores(int tienda) {
    m_tienda = tienda;
    m_datos = m_fuente ? m_fuente(tienda) : nullptr;
    m_importable = m_datos && ImportacionPermitida(m_datos->CarpetaPrograma());
    llenaRejilla();
    if (!m_filas.empty())
        Selecciona({0});
    HabilitaAcciones();
}

void TfmeVendedores::AsignaDerechos(const QList<bool>& derechos) {
    for (int i = 0; i < kDerechos; ++i)
        m_derechos[i] = i < derechos.size() && derechos[i];
}

void TfmeVendedores::Refresca() {
    const QList<int> antes = Seleccionadas();
    const QString actual = antes.size() == 1 && antes[0] < static_cast<int>(m_filas.size())
                               ? m_filas[static_cast<std::size_t>(antes[0])].clave
                               : QString();
    llenaRejilla();
    if (!actual.isEmpty())
        ClaveEncontrada(actual);
    HabilitaAcciones();
}

void TfmeVendedores::llenaRejilla() {
    m_filas = m_datos ? m_datos->Lista() : std::vector<FilaVendedor>{};
    m_modelo->setRowCount(0);
    for (const FilaVendedor& f : m_filas)
        m_modelo->appendRow(
            {new QStandardItem(f.clave), new QStandardItem(f.nombre), new QStandardItem(f.correo)});
    // Columns as wide as their captions and texts; the name takes the spare width.
    m_rejilla->resizeColumnsToContents();
    m_rejilla->horizontalHeader()->setSectionResizeMode(ColNombre, QHeaderView::Stretch);
}

QList<int> TfmeVendedores::Seleccionadas() const {
    QList<int> r;
    for (const QModelIndex& i : m_rejilla->selectionModel()->selectedRows())
        r << i.row();
    std::sort(r.begin(), r.end());
    return r;
}

void TfmeVendedores::Selecciona(const QList<int>& filas) {
    m_rejilla->clearSelection();
    for (int f : filas)
        m_rejilla->selectionModel()->select(
            m_modelo->index(f, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!filas.isEmpty())
        m_rejilla->selectionModel()->setCurrentIndex(m_modelo->index(filas.front(), 0),
                                                     QItemSelectionModel::NoUpdate);
    HabilitaAcciones();
}

void TfmeVendedores::ClaveEncontrada(const QString& clave) {
    // Seller keys are aligned to the right in 5 characters.
    const QString buscada = QStringLiteral("%1").arg(clave.left(5), 5);
    m_rejilla->clearSelection();
    for (std::size_t i = 0; i < m_filas.size(); ++i)
        if (QStringLiteral("%1").arg(m_filas[i].clave.left(5), 5) == buscada) {
            Selecciona({static_cast<int>(i)});
            m_rejilla->scrollTo(m_modelo->index(static_cast<int>(i), 0));
            return;
        }
}

void TfmeVendedores::HabilitaAcciones() {
    const QList<int> sel = Seleccionadas();
    const int actual = m_rejilla->selectionModel()->currentIndex().row();
    auto pon = [this](const char* texto, bool on) {
        if (QAction* a = Accion(QString::fromUtf8(texto)))
            a->setEnabled(on);
    };
    QAction* correo = Accion(QStringLiteral("Enviar correo"));
    if (m_filas.empty() || (actual >= 0 && !sel.contains(actual) && !sel.isEmpty())) {
        for (const char* t :
             {"Enviar correo", "Detalle...", "Copiar", "Buscar...", "Guardar como", "Seleccionar"})
            pon(t, false);
        correo->setToolTip(QStringLiteral("Enviar un correo"));
    } else if (sel.size() > 1) {
        pon("Enviar correo", m_derechos[DerCorreo]);
        for (const char* t : {"Copiar", "Buscar...", "Seleccionar", "Guardar como"})
            pon(t, true);
        pon("Detalle...", false);
        correo->setToolTip(QStringLiteral("Enviar un correo a los vendedores seleccionados"));
    } else if (sel.size() == 1) {
        pon("Detalle...", m_derechos[DerDetalle]);
        pon("Enviar correo", m_derechos[DerCorreo]);
        for (const char* t : {"Copiar", "Buscar...", "Seleccionar", "Guardar como"})
            pon(t, true);
        correo->setToolTip(QStringLiteral("Enviar un correo al vendedor seleccionado"));
    } else {
        for (const char* t : {"Enviar correo", "Detalle...", "Copiar"})
            pon(t, false);
        pon("Buscar...", true);
        pon("Seleccionar", true);
        pon("Guardar como", false);
    }
    pon("Importar...", m_importable && m_derechos[DerImportar]);
}

void TfmeVendedores::keyPressEvent(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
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

void TfmeVendedores::Detalle() {
    const QList<int> sel = Seleccionadas();
    if (sel.size() != 1 || sel[0] >= static_cast<int>(m_filas.size())) {
        ui::showWarning(QStringLiteral("Advertencia: No hay vendedor seleccionado"));
        return;
    }
    const QString clave = m_filas[static_cast<std::size_t>(sel[0])].clave;
    if (abreDetalle)
        abreDetalle(*this, clave);
    else
        abreDetallePorOmision(clave);
    llenaRejilla();
    ClaveEncontrada(clave);
    m_rejilla->setFocus();
}

void TfmeVendedores::abreDetallePorOmision(const QString& vendedor) {
    if (!m_datos)
        return;
    // The orders frame's nine rights: 60, 61, 62, 63, 100, 140, 142, 64, 65.
    QList<bool> pedidos;
    for (int i = 0; i < 4; ++i)
        pedidos << m_derechos[DerPedidos0 + i];
    pedidos << false << false << false << m_derechos[DerPedidos0 + 4]
            << m_derechos[DerPedidos0 + 5];
    TfrmVendedoresDetalle detalle(*m_datos, vendedor, m_fuentePedidos, pedidos, this);
    detalle.exec();
}

void TfmeVendedores::Correo() {
    const QList<int> sel = Seleccionadas();
    if (sel.isEmpty()) {
        ui::showWarning(QStringLiteral("Advertencia: No hay vendedor seleccionado."));
        return;
    }
    QStringList direcciones;
    for (int f : sel)
        if (f < static_cast<int>(m_filas.size()) &&
            !m_filas[static_cast<std::size_t>(f)].correo.trimmed().isEmpty())
            direcciones << m_filas[static_cast<std::size_t>(f)].correo.trimmed();
    if (direcciones.isEmpty()) {
        ui::showWarning(
            sel.size() == 1
                ? QStringLiteral(
                      "El vendedor seleccionado no tiene una cuenta de correo electrónico.")
                : QStringLiteral("Ninguno de los vendedores seleccionados tiene una cuenta de "
                                 "correo electrónico."));
        return;
    }
    const QString tienda = m_datos ? m_datos->CorreoTienda() : QString();
    AbreCorreo(tienda.isEmpty() ? QStringList{} : QStringList{tienda}, QStringLiteral("Aviso"),
               m_datos ? m_datos->CuerpoCorreo() : QString(), direcciones);
}

void TfmeVendedores::Copiar() {
    QStringList lineas;
    for (int f : Seleccionadas()) {
        QStringList celdas;
        for (int c = 0; c < NumColumnas; ++c)
            if (!m_rejilla->isColumnHidden(c))
                celdas << m_modelo->item(f, c)->text();
        lineas << celdas.join(u'\t');
    }
    QApplication::clipboard()->setText(lineas.join(u'\n'));
}

void TfmeVendedores::GuardarTexto() {
    QList<int> columnas;
    for (int c = 0; c < NumColumnas; ++c)
        if (!m_rejilla->isColumnHidden(c))
            columnas << c;
    ExportaRejillaConDialogo(this, *m_modelo, columnas, QStringLiteral("Vendedores"));
}

void TfmeVendedores::Buscar() {
    if (m_filas.empty()) {
        ui::showInformation(QStringLiteral("No hay vendedores para buscar."));
        return;
    }
    if (!m_datos)
        return;
    const auto encontrada =
        Busca(m_datos->Tienda(), static_cast<int>(TipoBusqueda::Vendedores), this);
    if (encontrada)
        ClaveEncontrada(encontrada->clave);
}

void TfmeVendedores::Restaurar() {
    m_rejilla->horizontalHeader()->reset();
    llenaRejilla();
    HabilitaAcciones();
}

void TfmeVendedores::Importar() {
    if (!m_datos)
        return;
    m_datos->Importa();
    Restaurar();
}

}  // namespace sa::storeadmin
