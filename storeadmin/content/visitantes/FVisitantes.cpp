#include "visitantes/FVisitantes.h"

#include "busqueda/BusquedaTienda.h"
#include "busqueda/FMostradorBuscarProductos.h"
#include "exportar/Correo.h"
#include "exportar/ExportaRejilla.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "principal/MPrincipal.h"
#include "visitantes/FVisitantesDetalle.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace sa::storeadmin {

namespace ui = sa::ui;

namespace {

const char* const kTitulos[TfmeVisitantes::NumColumnas] = {
    "Visitante", "Nombre",        "Clave como cliente Varo", "Correo",  "Dirección",
    "Población", "Código postal", "Fecha de registro",       "Accesos", "Zona"};

}  // namespace

TfmeVisitantes::FuenteDatos TfmeVisitantes::FuenteDe(TdtmPrincipal& dtm) {
    return [&dtm](int tienda) -> std::unique_ptr<VisitantesData> {
        if (!dtm.BDStoreAdmin() || !dtm.BDStoreAdminTiendas())
            return nullptr;
        return std::make_unique<VisitantesData>(*dtm.BDStoreAdmin(), *dtm.BDStoreAdminTiendas(),
                                                tienda);
    };
}

TfmeVisitantes::TfmeVisitantes(TdtmPrincipal& dtm, QWidget* parent)
    : TfmeVisitantes(FuenteDe(dtm), TfmePedidos::FuenteDe(dtm), parent) {}

TfmeVisitantes::TfmeVisitantes(FuenteDatos fuente, TfmePedidos::FuenteDatos pedidos,
                               QWidget* parent)
    : QWidget(parent), m_fuente(std::move(fuente)), m_fuentePedidos(std::move(pedidos)) {
    setObjectName(QStringLiteral("fmeVisitantes"));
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
    m_rejilla->setObjectName(QStringLiteral("grdVisitantes"));
    m_modelo = new QStandardItemModel(0, NumColumnas, this);
    for (int c = 0; c < NumColumnas; ++c)
        m_modelo->setHorizontalHeaderItem(c, new QStandardItem(QString::fromUtf8(kTitulos[c])));
    m_rejilla->setModel(m_modelo);
    m_rejilla->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rejilla->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_rejilla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rejilla->verticalHeader()->setVisible(false);
    capa->addWidget(m_rejilla, 1);

    m_menu = new QMenu(QStringLiteral("&Visitantes"), this);
    accion("Detalle...", &TfmeVisitantes::Detalle);
    accion("Eliminar", &TfmeVisitantes::Eliminar, "Ctrl+Del");
    accion("Grabar en Varo", &TfmeVisitantes::GrabarEnVaro);
    m_menu->addSeparator();
    accion("Copiar", &TfmeVisitantes::Copiar, "Ctrl+C");
    QAction* todo = m_menu->addAction(QStringLiteral("Seleccionar"), this, [this] {
        m_rejilla->selectAll();
        HabilitaAcciones();
    });
    todo->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    todo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(todo);
    m_acciones.push_back(todo);
    accion("Enviar correo", &TfmeVisitantes::Correo);
    accion("Guardar como", &TfmeVisitantes::GuardarTexto);
    accion("Restaurar", &TfmeVisitantes::Restaurar);
    accion("Buscar...", &TfmeVisitantes::Buscar, "F3");
    // The pop-up menu names the ERP action in full.
    Accion(QStringLiteral("Grabar en Varo"))
        ->setText(QStringLiteral("Grabar el visitante en Varo"));
    Accion(QStringLiteral("Grabar el visitante en Varo"))
        ->setIconText(QStringLiteral("Grabar en Varo"));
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

TfmeVisitantes::~TfmeVisitantes() = default;

QAction* TfmeVisitantes::accion(const char* texto, void (TfmeVisitantes::*metodo)(),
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

QAction* TfmeVisitantes::Accion(const QString& texto) const {
    for (QAction* a : m_acciones)
        if (a->text() == texto || a->iconText() == texto)
            return a;
    return nullptr;
}

void TfmeVisitantes::IniciarVisitantes(int tienda) {
    m_tienda = tienda;
    m_datos = m_fuente ? m_fuente(tienda) : nullptr;
    llenaRejilla();
    if (!m_filas.empty())
        Selecciona({0});
    HabilitaAcciones();
}

void TfmeVisitantes::AsignaDerechos(const QList<bool>& derechos) {
    for (int i = 0; i < kDerechos; ++i)
        m_derechos[i] = i < derechos.size() && derechos[i];
}

void TfmeVisitantes::Refresca() {
    const QList<int> antes = Seleccionadas();
    const QString actual = antes.size() == 1 && antes[0] < static_cast<int>(m_filas.size())
                               ? m_filas[static_cast<std::size_t>(antes[0])].clave
                               : QString();
    llenaRejilla();
    if (!actual.isEmpty())
        ClaveEncontrada(actual);
    HabilitaAcciones();
}

void TfmeVisitantes::llenaRejilla() {
    m_filas = m_datos ? m_datos->Lista() : std::vector<FilaVisitante>{};
    m_modelo->setRowCount(0);
    const QColor gris = palette().color(QPalette::Disabled, QPalette::Text);
    for (const FilaVisitante& f : m_filas) {
        QList<QStandardItem*> celdas;
        for (int c = 0; c < NumColumnas; ++c) {
            auto* item = new QStandardItem(textoCelda(f, c));
            if (f.grabado())
                item->setForeground(gris);
            celdas << item;
        }
        m_modelo->appendRow(celdas);
    }
    // Columns as wide as their captions and texts; the name takes the spare width.
    m_rejilla->resizeColumnsToContents();
    m_rejilla->horizontalHeader()->setSectionResizeMode(ColNombre, QHeaderView::Stretch);
}

QString TfmeVisitantes::textoCelda(const FilaVisitante& f, int columna) const {
    switch (columna) {
        case ColVisitante:
            return f.clave;
        case ColNombre:
            return f.nombre;
        case ColCliente:
            return f.cveCliente;
        case ColCorreo:
            return f.correo;
        case ColDireccion:
            return f.direccion;
        case ColPoblacion:
            return f.poblacion;
        case ColCp:
            return f.cp;
        case ColFecha:
            return f.fechaRegistro.isValid()
                       ? f.fechaRegistro.toString(QStringLiteral("dd/MM/yyyy"))
                       : QString();
        case ColAccesos:
            return QString::number(f.accesos);
        case ColZona:
            return f.zona;
        default:
            return {};
    }
}

QList<int> TfmeVisitantes::Seleccionadas() const {
    QList<int> r;
    for (const QModelIndex& i : m_rejilla->selectionModel()->selectedRows())
        r << i.row();
    std::sort(r.begin(), r.end());
    return r;
}

void TfmeVisitantes::Selecciona(const QList<int>& filas) {
    m_rejilla->clearSelection();
    for (int f : filas)
        m_rejilla->selectionModel()->select(
            m_modelo->index(f, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!filas.isEmpty())
        m_rejilla->selectionModel()->setCurrentIndex(m_modelo->index(filas.front(), 0),
                                                     QItemSelectionModel::NoUpdate);
    HabilitaAcciones();
}

void TfmeVisitantes::ClaveEncontrada(const QString& clave) {
    const QString buscada = QStringLiteral("%1").arg(clave.left(5), -5);
    m_rejilla->clearSelection();
    for (std::size_t i = 0; i < m_filas.size(); ++i)
        if (QStringLiteral("%1").arg(m_filas[i].clave.left(5), -5) == buscada) {
            Selecciona({static_cast<int>(i)});
            m_rejilla->scrollTo(m_modelo->index(static_cast<int>(i), 0));
            return;
        }
}

void TfmeVisitantes::HabilitaAcciones() {
    const QList<int> sel = Seleccionadas();
    const int actual = m_rejilla->selectionModel()->currentIndex().row();
    auto pon = [this](const char* texto, bool on) {
        if (QAction* a = Accion(QString::fromUtf8(texto)))
            a->setEnabled(on);
    };
    const bool hayFilas = !m_filas.empty();
    if (!hayFilas || (actual >= 0 && !sel.contains(actual) && !sel.isEmpty())) {
        for (const char* t : {"Enviar correo", "Detalle...", "Copiar", "Eliminar", "Buscar...",
                              "Guardar como", "Seleccionar"})
            pon(t, false);
        Accion(QStringLiteral("Enviar correo"))->setToolTip(QStringLiteral("Enviar un correo"));
    } else if (sel.size() > 1) {
        pon("Eliminar", m_derechos[DerEliminar]);
        pon("Enviar correo", m_derechos[DerCorreo]);
        for (const char* t : {"Copiar", "Buscar...", "Seleccionar", "Guardar como"})
            pon(t, true);
        pon("Detalle...", false);
        Accion(QStringLiteral("Enviar correo"))
            ->setToolTip(QStringLiteral("Enviar un correo a los visitantes seleccionados"));
    } else if (sel.size() == 1) {
        pon("Detalle...", m_derechos[DerDetalle]);
        pon("Enviar correo", m_derechos[DerCorreo]);
        pon("Eliminar", m_derechos[DerEliminar]);
        for (const char* t : {"Copiar", "Buscar...", "Seleccionar", "Guardar como"})
            pon(t, true);
        Accion(QStringLiteral("Enviar correo"))
            ->setToolTip(QStringLiteral("Enviar un correo al visitante seleccionado"));
    } else {
        for (const char* t : {"Enviar correo", "Detalle...", "Copiar", "Eliminar"})
            pon(t, false);
        pon("Buscar...", true);
        pon("Seleccionar", true);
        pon("Guardar como", false);
    }
    const bool uno = sel.size() == 1 && sel[0] < static_cast<int>(m_filas.size());
    pon("Grabar en Varo",
        uno && !m_filas[static_cast<std::size_t>(sel[0])].grabado() && m_derechos[DerGrabar]);
}

void TfmeVisitantes::keyPressEvent(QKeyEvent* e) {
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

void TfmeVisitantes::Detalle() {
    const QList<int> sel = Seleccionadas();
    if (sel.size() != 1 || sel[0] >= static_cast<int>(m_filas.size())) {
        ui::showWarning(QStringLiteral("Advertencia: No hay visitante seleccionado"));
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

void TfmeVisitantes::abreDetallePorOmision(const QString& visitante) {
    if (!m_datos)
        return;
    QList<bool> pedidos;
    // The orders frame's nine rights: 60, 61, 62, 63, 100, 140, 142, 64, 65.
    for (int i = 0; i < 4; ++i)
        pedidos << m_derechos[DerPedidos0 + i];
    pedidos << false << m_derechos[DerDetalle] << m_derechos[DerGrabar]
            << m_derechos[DerPedidos0 + 4] << m_derechos[DerPedidos0 + 5];
    TfrmVisitantesDetalle detalle(*m_datos, visitante, m_fuentePedidos, pedidos,
                                  m_derechos[DerGrabar], this);
    detalle.exec();
}

void TfmeVisitantes::Eliminar() {
    if (!m_datos)
        return;
    QList<QPair<QString, QString>> lista;
    for (const QModelIndex& i : m_rejilla->selectionModel()->selectedRows()) {
        if (i.row() >= static_cast<int>(m_filas.size()))
            continue;
        const FilaVisitante& f = m_filas[static_cast<std::size_t>(i.row())];
        lista << qMakePair(f.clave, f.nombre);
    }
    m_datos->Elimina(lista);
    llenaRejilla();
    HabilitaAcciones();
}

void TfmeVisitantes::GrabarEnVaro() {
    const QList<int> sel = Seleccionadas();
    if (!m_datos || sel.size() != 1 || sel[0] >= static_cast<int>(m_filas.size()))
        return;
    const QString clave = m_filas[static_cast<std::size_t>(sel[0])].clave;
    m_datos->GrabaEnVaro(clave, false);
    llenaRejilla();
    ClaveEncontrada(clave);
}

void TfmeVisitantes::Correo() {
    const QList<int> sel = Seleccionadas();
    if (sel.isEmpty()) {
        ui::showInformation(QStringLiteral(
            "No hay cliente seleccionado. No se le sugerirá una dirección de correo."));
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
                      "El visitante seleccionado no tiene una cuenta de correo electrónico.")
                : QStringLiteral("Ninguno de los visitantes seleccionados tiene una cuenta de "
                                 "correo electrónico."));
        return;
    }
    const QString tienda = m_datos ? m_datos->CorreoTienda() : QString();
    AbreCorreo(tienda.isEmpty() ? QStringList{} : QStringList{tienda}, QStringLiteral("Aviso"),
               m_datos ? m_datos->CuerpoCorreo() : QString(), direcciones);
}

void TfmeVisitantes::Copiar() {
    QStringList lineas;
    for (int f : Seleccionadas()) {
        QStringList celdas;
        for (int c = 0; c < NumColumnas; ++c)
            if (!m_rejilla->isColumnHidden(c))
                celdas << textoCelda(m_filas[static_cast<std::size_t>(f)], c);
        lineas << celdas.join(u'\t');
    }
    QApplication::clipboard()->setText(lineas.join(u'\n'));
}

void TfmeVisitantes::GuardarTexto() {
    QList<int> columnas;
    for (int c = 0; c < NumColumnas; ++c)
        if (!m_rejilla->isColumnHidden(c))
            columnas << c;
    ExportaRejillaConDialogo(this, *m_modelo, columnas, QStringLiteral("Visitantes"));
}

void TfmeVisitantes::Buscar() {
    if (m_filas.empty()) {
        ui::showInformation(QStringLiteral("No hay visitantes para buscar"));
        return;
    }
    if (!m_datos)
        return;
    const auto encontrada =
        Busca(m_datos->Tienda(), static_cast<int>(TipoBusqueda::Visitantes), this);
    if (encontrada)
        ClaveEncontrada(encontrada->clave);
}

void TfmeVisitantes::Restaurar() {
    m_rejilla->horizontalHeader()->reset();
    llenaRejilla();
    HabilitaAcciones();
}

}  // namespace sa::storeadmin
