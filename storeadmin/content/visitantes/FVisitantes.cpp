/*
 * Shows the store's visitors in a grid and runs the user's actions on the selected rows.
 * IniciarVisitantes obtains the data object, llenaRejilla copies its list into m_filas and the
 * model, and the actions turn selected row numbers into visitor keys through m_filas. Actions that
 * may change data reload the list afterwards, and those on a single visitor then find it again by
 * key, because a reload drops the selection. HabilitaAcciones has to run after a change of rows,
 * selection or rights to keep the menu in step.
 */
#include "visitantes/FVisitantes.h"

#include "busqueda/BusquedaTienda.h"
#include "busqueda/FMostradorBuscarProductos.h"
#include "exportar/Correo.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "principal/MPrincipal.h"
#include "visitantes/FVisitantesDetalle.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <QStandardItemModel>
#include <QTableView>

namespace sa::storeadmin {

namespace ui = sa::ui;

namespace {

// In the order of Columna, as are the field names given to keepLayout in the constructor. A new
// column needs an entry in each of these and a case in textoCelda.
const char* const kTitulos[TfmeVisitantes::NumColumnas] = {
    "Visitante", "Nombre",        "Clave como cliente Varo", "Correo",  "Dirección",
    "Población", "Código postal", "Fecha de registro",       "Accesos", "Zona"};

}  // namespace

// The returned function keeps a reference to `dtm`, which must therefore outlive the frame. The
// databases are tested at each call and not here, so the frame can be built before they are open;
// a null result leaves the list empty.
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
    : QWidget(parent),
      m_fuente(std::move(fuente)),
      m_fuentePedidos(std::move(pedidos)),
      m_marco(*this, QStringLiteral("grdVisitantes"), kTitulos, QStringLiteral("&Visitantes")) {
    setObjectName(QStringLiteral("fmeVisitantes"));
    setProperty("HelpContext", kAyuda);
    // All rights start refused, so rights-bound actions stay off until AsignaDerechos is called.
    // The list must hold kDerechos entries from here on, since it is read by index.
    for (int i = 0; i < kDerechos; ++i)
        m_derechos << false;

    auto accion = [this](const char* texto, void (TfmeVisitantes::*metodo)(),
                         const char* atajo = nullptr) {
        m_marco.addAction(
            texto, [this, metodo] { (this->*metodo)(); }, atajo);
    };
    accion("Detalle...", &TfmeVisitantes::Detalle);
    accion("Eliminar", &TfmeVisitantes::Eliminar, "Ctrl+Del");
    accion("Grabar en Varo", &TfmeVisitantes::GrabarEnVaro);
    Menu()->addSeparator();
    accion("Copiar", &TfmeVisitantes::Copiar, "Ctrl+C");
    m_marco.addMenuAction(
        "Seleccionar",
        [this] {
            Rejilla()->selectAll();
            HabilitaAcciones();
        },
        "Ctrl+E");
    accion("Enviar correo", &TfmeVisitantes::Correo);
    accion("Guardar como", &TfmeVisitantes::GuardarTexto);
    accion("Restaurar", &TfmeVisitantes::Restaurar);
    accion("Buscar...", &TfmeVisitantes::Buscar, "F3");
    // The pop-up menu names the ERP action in full.
    Accion(QStringLiteral("Grabar en Varo"))
        ->setText(QStringLiteral("Grabar el visitante en Varo"));
    // The first call has just replaced the text, so the action is looked up by its new one.
    // Setting the icon text back to the short form keeps "Grabar en Varo" usable as a search text,
    // which HabilitaAcciones relies on.
    Accion(QStringLiteral("Grabar el visitante en Varo"))
        ->setIconText(QStringLiteral("Grabar en Varo"));
    m_marco.connectGrid([this] { HabilitaAcciones(); }, [this] { Detalle(); });
    // The grid as this user left it (registry "Visitantes\\Listado").
    m_marco.keepLayout(QStringLiteral("Visitantes\\Listado"),
                       {"CVE_VISITANTE", "NOMBRE", "CVE_CLIENTE", "EMAIL", "DIRECCION", "POBLACION",
                        "CP", "FECHA_REGISTRO", "ACCESOS", "ZONACALCULADO"});
    HabilitaAcciones();
}

TfmeVisitantes::~TfmeVisitantes() = default;

QAction* TfmeVisitantes::Accion(const QString& texto) const {
    // The ERP action is found by its tool bar text too.
    return m_marco.action(texto, true);
}

void TfmeVisitantes::IniciarVisitantes(int tienda) {
    m_tienda = tienda;
    // Without a source, or when the source returns null, m_datos is null. The frame then shows an
    // empty grid, and the methods that need data test for it.
    m_datos = m_fuente ? m_fuente(tienda) : nullptr;
    llenaRejilla();
    if (!m_filas.empty())
        Selecciona({0});
    HabilitaAcciones();
}

// Rights missing from a short list count as refused and extra ones are ignored. The actions are
// not updated here; the new rights show at the next HabilitaAcciones.
void TfmeVisitantes::AsignaDerechos(const QList<bool>& derechos) {
    for (int i = 0; i < kDerechos; ++i)
        m_derechos[i] = i < derechos.size() && derechos[i];
}

void TfmeVisitantes::Refresca() {
    // Only a single selection is carried over the reload, and by key, because the visitor may come
    // back on another row. With several rows selected, none is selected again.
    const QList<int> antes = Seleccionadas();
    const QString actual = antes.size() == 1 && antes[0] < static_cast<int>(m_filas.size())
                               ? m_filas[static_cast<std::size_t>(antes[0])].clave
                               : QString();
    llenaRejilla();
    if (!actual.isEmpty())
        ClaveEncontrada(actual);
    HabilitaAcciones();
}

// Fills m_filas and the model in the same order, so grid row i is m_filas[i]. Every action depends
// on this match, and sorting the model alone would break it.
void TfmeVisitantes::llenaRejilla() {
    m_filas = m_datos ? m_datos->Lista() : std::vector<FilaVisitante>{};
    // Removes the rows but keeps the column headers, which clearing the whole model would lose.
    Modelo()->setRowCount(0);
    const QColor gris = palette().color(QPalette::Disabled, QPalette::Text);
    for (const FilaVisitante& f : m_filas) {
        QList<QStandardItem*> celdas;
        for (int c = 0; c < NumColumnas; ++c) {
            auto* item = new QStandardItem(textoCelda(f, c));
            if (f.grabado())
                item->setForeground(gris);
            celdas << item;
        }
        Modelo()->appendRow(celdas);
    }
    m_marco.fitColumns(ColNombre);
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
            // An invalid date gives an empty cell.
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
    return m_marco.selectedRows();
}

void TfmeVisitantes::Selecciona(const QList<int>& filas) {
    m_marco.selectRows(filas);
    HabilitaAcciones();
}

void TfmeVisitantes::ClaveEncontrada(const QString& clave) {
    // Both keys are cut to five characters and padded with spaces to five before they are
    // compared, so "AB" becomes "AB   " and "ABCDEFG" becomes "ABCDE". The first match wins; with
    // no match the selection stays cleared.
    const QString buscada = QStringLiteral("%1").arg(clave.left(5), -5);
    Rejilla()->clearSelection();
    for (std::size_t i = 0; i < m_filas.size(); ++i)
        if (QStringLiteral("%1").arg(m_filas[i].clave.left(5), -5) == buscada) {
            Selecciona({static_cast<int>(i)});
            Rejilla()->scrollTo(Modelo()->index(static_cast<int>(i), 0));
            return;
        }
}

void TfmeVisitantes::HabilitaAcciones() {
    const QList<int> sel = Seleccionadas();
    // The current row can lie outside the selection, for instance after a Ctrl+click that
    // deselects it. EnabledListActions is told so in its last argument.
    const int actual = Rejilla()->selectionModel()->currentIndex().row();
    const ListRights derechos{m_derechos[DerDetalle], m_derechos[DerEliminar],
                              m_derechos[DerCorreo]};
    m_marco.enable(
        EnabledListActions(derechos, static_cast<int>(m_filas.size()), static_cast<int>(sel.size()),
                           actual >= 0 && !sel.contains(actual)),
        QStringLiteral("Enviar un correo a los visitantes seleccionados"),
        QStringLiteral("Enviar un correo al visitante seleccionado"));
    // llenaRejilla replaces m_filas before it empties the model, so for a moment a selected row
    // may lie past the end of the list. The size test keeps the index below in range.
    const bool uno = sel.size() == 1 && sel[0] < static_cast<int>(m_filas.size());
    if (QAction* grabar = Accion(QStringLiteral("Grabar en Varo")))
        grabar->setEnabled(uno && !m_filas[static_cast<std::size_t>(sel[0])].grabado() &&
                           m_derechos[DerGrabar]);
}

void TfmeVisitantes::keyPressEvent(QKeyEvent* e) {
    const bool usada = m_marco.handleKey(
        *e, static_cast<int>(m_filas.size()), [this](int fila) { Selecciona({fila}); },
        [this] { Detalle(); });
    // Keys the grid frame does not use go on to the base class, so the parent widgets can still
    // receive them.
    if (!usada)
        QWidget::keyPressEvent(e);
}

void TfmeVisitantes::Detalle() {
    const QList<int> sel = Seleccionadas();
    if (sel.size() != 1 || sel[0] >= static_cast<int>(m_filas.size())) {
        ui::showWarning(QStringLiteral("Advertencia: No hay visitante seleccionado"));
        return;
    }
    // A copy and not a reference, because llenaRejilla below replaces m_filas while the key is
    // still needed.
    const QString clave = m_filas[static_cast<std::size_t>(sel[0])].clave;
    if (abreDetalle)
        abreDetalle(*this, clave);
    else
        abreDetallePorOmision(clave);
    // The list is read again however the window was closed, since Apply may have written changes
    // before a Cancel.
    llenaRejilla();
    ClaveEncontrada(clave);
    Rejilla()->setFocus();
}

void TfmeVisitantes::abreDetallePorOmision(const QString& visitante) {
    if (!m_datos)
        return;
    // Built in the order the orders frame expects, which differs from Derecho. Places 0 to 3 take
    // the first four order rights, place 4 is refused, 5 and 6 take the detail and ERP rights, and
    // 7 and 8 take the last two order rights.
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
    // Keys and names are gathered before anything is deleted, as row numbers mean nothing once the
    // list has been reloaded.
    QList<QPair<QString, QString>> lista;
    for (const QModelIndex& i : Rejilla()->selectionModel()->selectedRows()) {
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
    // Selects the visitor again, which also updates the actions: once its customer key is set, the
    // ERP action turns off.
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
    // Visitors with a blank address are left out without notice as long as one other has an
    // address. With three selected and one blank, two addresses are passed on; the warning below
    // appears only when none is left.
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
    // An empty store address becomes an empty list, not a list holding one empty string.
    AbreCorreo(tienda.isEmpty() ? QStringList{} : QStringList{tienda}, QStringLiteral("Aviso"),
               m_datos ? m_datos->CuerpoCorreo() : QString(), direcciones);
}

void TfmeVisitantes::Copiar() {
    // Cell texts come from textoCelda, the function that filled the grid, so the copy matches what
    // is shown.
    QApplication::clipboard()->setText(m_marco.selectionText([this](int fila, int c) {
        return textoCelda(m_filas[static_cast<std::size_t>(fila)], c);
    }));
}

void TfmeVisitantes::GuardarTexto() {
    m_marco.saveList(QStringLiteral("Visitantes"));
}

void TfmeVisitantes::Buscar() {
    // Tested before m_datos, so a frame without data also gets this message instead of doing
    // nothing.
    if (m_filas.empty()) {
        ui::showInformation(QStringLiteral("No hay visitantes para buscar"));
        return;
    }
    if (!m_datos)
        return;
    const auto encontrada =
        Busca(m_datos->Tienda(), static_cast<int>(TipoBusqueda::Visitantes), this);
    // A closed search without a choice leaves the selection as it was.
    if (encontrada)
        ClaveEncontrada(encontrada->clave);
}

// Puts the grid layout back first and then reads the list again. No row is selected afterwards, so
// the actions are updated explicitly.
void TfmeVisitantes::Restaurar() {
    m_marco.restoreLayout();
    llenaRejilla();
    HabilitaAcciones();
}

}  // namespace sa::storeadmin
