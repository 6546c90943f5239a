/*
 * Shows the sellers of one store in a grid and runs the actions on them: detail, copy, mail,
 * import, save, restore and search. IniciarVendedores must come first, since it obtains the data
 * object from the source function; without it the list stays empty. llenaRejilla fills m_filas and
 * the grid model in the same order, so a row number from the selection indexes both. Because a
 * reload can move rows, a seller is remembered by key and found again with ClaveEncontrada.
 * HabilitaAcciones recomputes the enabled actions from the rights, the row count and the
 * selection.
 */
#include "vendedores/FVendedores.h"

#include "busqueda/BusquedaTienda.h"
#include "busqueda/FMostradorBuscarProductos.h"
#include "exportar/Correo.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "principal/MPrincipal.h"
#include "vendedores/FVendedoresDetalle.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>

namespace sa::storeadmin {

namespace ui = sa::ui;

namespace {

const char* const kTitulos[TfmeVendedores::NumColumnas] = {"Vendedor", "Nombre",
                                                           "Correo Electrónico"};

}  // namespace

TfmeVendedores::FuenteDatos TfmeVendedores::FuenteDe(TdtmPrincipal& dtm) {
    // The returned function keeps a reference to dtm, so dtm must outlive the frame that holds it.
    // The connections are tested at each call rather than here, and a null result means there is
    // no data for the store.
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
    : QWidget(parent),
      m_fuente(std::move(fuente)),
      m_fuentePedidos(std::move(pedidos)),
      m_marco(*this, QStringLiteral("grdVendedores"), kTitulos, QStringLiteral("&Vendedores")) {
    setObjectName(QStringLiteral("fmeVendedores"));
    setProperty("HelpContext", kAyuda);
    // The list must have its kDerechos entries before HabilitaAcciones runs at the end of this
    // constructor, because that method and AsignaDerechos index it directly. Until rights are
    // assigned, all are denied.
    for (int i = 0; i < kDerechos; ++i)
        m_derechos << false;

    // Takes a pointer to a method without arguments and binds it to this frame, so each plain
    // action below needs a single line. Seleccionar has its own lambda because it works on the
    // grid directly.
    auto accion = [this](const char* texto, void (TfmeVendedores::*metodo)(),
                         const char* atajo = nullptr) {
        m_marco.addAction(
            texto, [this, metodo] { (this->*metodo)(); }, atajo);
    };
    accion("Detalle...", &TfmeVendedores::Detalle);
    Menu()->addSeparator();
    accion("Copiar", &TfmeVendedores::Copiar, "Ctrl+C");
    m_marco.addMenuAction(
        "Seleccionar",
        [this] {
            Rejilla()->selectAll();
            HabilitaAcciones();
        },
        "Ctrl+E");
    accion("Enviar correo", &TfmeVendedores::Correo);
    accion("Importar...", &TfmeVendedores::Importar);
    accion("Guardar como", &TfmeVendedores::GuardarTexto);
    accion("Restaurar", &TfmeVendedores::Restaurar);
    accion("Buscar...", &TfmeVendedores::Buscar, "F3");
    m_marco.connectGrid([this] { HabilitaAcciones(); }, [this] { Detalle(); });
    // The grid as this user left it (registry "Vendedores\\Listado").
    m_marco.keepLayout(QStringLiteral("Vendedores\\Listado"), {"CVE_VEND", "NOMBRE", "CORREO"});
    HabilitaAcciones();
}

TfmeVendedores::~TfmeVendedores() = default;

QAction* TfmeVendedores::Accion(const QString& texto) const {
    return m_marco.action(texto);
}

void TfmeVendedores::IniciarVendedores(int tienda) {
    m_tienda = tienda;
    // An empty source function or a null result both leave m_datos null; llenaRejilla then yields
    // an empty list and importing stays disabled.
    m_datos = m_fuente ? m_fuente(tienda) : nullptr;
    m_importable = m_datos && ImportacionPermitida(m_datos->CarpetaPrograma());
    llenaRejilla();
    if (!m_filas.empty())
        Selecciona({0});
    // Needed for the empty list, where Selecciona, which also updates the actions, is not called.
    HabilitaAcciones();
}

void TfmeVendedores::AsignaDerechos(const QList<bool>& derechos) {
    // A list shorter than kDerechos denies the remaining rights, and extra entries are ignored.
    // The actions reflect the new rights at the next HabilitaAcciones.
    for (int i = 0; i < kDerechos; ++i)
        m_derechos[i] = i < derechos.size() && derechos[i];
}

void TfmeVendedores::Refresca() {
    // The key has to be taken before llenaRejilla replaces m_filas. Only a single selected row is
    // restored; with several selected, the key stays empty and none is looked up.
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
    Modelo()->setRowCount(0);
    for (const FilaVendedor& f : m_filas)
        Modelo()->appendRow(
            {new QStandardItem(f.clave), new QStandardItem(f.nombre), new QStandardItem(f.correo)});
    m_marco.fitColumns(ColNombre);
}

QList<int> TfmeVendedores::Seleccionadas() const {
    return m_marco.selectedRows();
}

void TfmeVendedores::Selecciona(const QList<int>& filas) {
    m_marco.selectRows(filas);
    HabilitaAcciones();
}

void TfmeVendedores::ClaveEncontrada(const QString& clave) {
    // Seller keys are aligned to the right in 5 characters.
    const QString buscada = QStringLiteral("%1").arg(clave.left(5), 5);
    // Cleared before the search, so a key that is no longer listed ends with no row selected
    // instead of leaving the old one marked.
    Rejilla()->clearSelection();
    for (std::size_t i = 0; i < m_filas.size(); ++i)
        if (QStringLiteral("%1").arg(m_filas[i].clave.left(5), 5) == buscada) {
            Selecciona({static_cast<int>(i)});
            Rejilla()->scrollTo(Modelo()->index(static_cast<int>(i), 0));
            return;
        }
}

void TfmeVendedores::HabilitaAcciones() {
    const QList<int> sel = Seleccionadas();
    // The row is -1 when the grid has no current cell. The last argument below is therefore true
    // only when a current row exists and lies outside the selection, for example current row 3
    // with rows 0 and 1 selected.
    const int actual = Rejilla()->selectionModel()->currentIndex().row();
    const ListRights derechos{m_derechos[DerDetalle], false, m_derechos[DerCorreo]};
    m_marco.enable(
        EnabledListActions(derechos, static_cast<int>(m_filas.size()), static_cast<int>(sel.size()),
                           actual >= 0 && !sel.contains(actual)),
        QStringLiteral("Enviar un correo a los vendedores seleccionados"),
        QStringLiteral("Enviar un correo al vendedor seleccionado"));
    // Importing depends on both the program folder, tested in IniciarVendedores, and the user's
    // right, not on the selection, so it is set apart from the other list actions.
    if (QAction* importar = Accion(QStringLiteral("Importar...")))
        importar->setEnabled(m_importable && m_derechos[DerImportar]);
}

void TfmeVendedores::keyPressEvent(QKeyEvent* e) {
    const bool usada = m_marco.handleKey(
        *e, static_cast<int>(m_filas.size()), [this](int fila) { Selecciona({fila}); },
        [this] { Detalle(); });
    if (!usada)
        QWidget::keyPressEvent(e);
}

void TfmeVendedores::Detalle() {
    const QList<int> sel = Seleccionadas();
    // Exactly one row is required; the bound check protects the access to m_filas that follows.
    if (sel.size() != 1 || sel[0] >= static_cast<int>(m_filas.size())) {
        ui::showWarning(QStringLiteral("Advertencia: No hay vendedor seleccionado"));
        return;
    }
    // Held as a copy, because the reload after the window closes replaces m_filas and the key is
    // still needed to select the seller again.
    const QString clave = m_filas[static_cast<std::size_t>(sel[0])].clave;
    // When set, abreDetalle replaces the built-in window. Either way the list is reread
    // afterwards, so edits made in the detail show in the grid.
    if (abreDetalle)
        abreDetalle(*this, clave);
    else
        abreDetallePorOmision(clave);
    llenaRejilla();
    ClaveEncontrada(clave);
    Rejilla()->setFocus();
}

void TfmeVendedores::abreDetallePorOmision(const QString& vendedor) {
    if (!m_datos)
        return;
    // The orders frame's nine rights: 60, 61, 62, 63, 100, 140, 142, 64, 65.
    QList<bool> pedidos;
    // The seller rights hold six order rights in a row from DerPedidos0, while the orders frame
    // expects nine by position. The first four go to positions 0 to 3, positions 4 to 6 (100, 140
    // and 142) are denied, and the last two go to 7 and 8.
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
    // Sellers with a blank address are skipped without notice as long as one address remains:
    // three selected with one blank gives two recipients. Only when none is left does the warning
    // below appear, worded for one seller or several.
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
    // A store without an address gives an empty list rather than a list holding one empty string.
    AbreCorreo(tienda.isEmpty() ? QStringList{} : QStringList{tienda}, QStringLiteral("Aviso"),
               m_datos ? m_datos->CuerpoCorreo() : QString(), direcciones);
}

void TfmeVendedores::Copiar() {
    QApplication::clipboard()->setText(
        m_marco.selectionText([this](int fila, int c) { return Modelo()->item(fila, c)->text(); }));
}

void TfmeVendedores::GuardarTexto() {
    m_marco.saveList(QStringLiteral("Vendedores"));
}

void TfmeVendedores::Buscar() {
    // This also catches a frame without data, since llenaRejilla leaves m_filas empty when m_datos
    // is null.
    if (m_filas.empty()) {
        ui::showInformation(QStringLiteral("No hay vendedores para buscar."));
        return;
    }
    if (!m_datos)
        return;
    const auto encontrada =
        Busca(m_datos->Tienda(), static_cast<int>(TipoBusqueda::Vendedores), this);
    // With no result from the search, the current selection is left as it was.
    if (encontrada)
        ClaveEncontrada(encontrada->clave);
}

void TfmeVendedores::Restaurar() {
    m_marco.restoreLayout();
    // Rereads the sellers as well as the layout, which is why Importar can rely on this method to
    // show its result. The reload clears the model, so the actions are computed again afterwards.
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
