/*
 * Shows one store's customers in a grid and runs the user's actions on them. IniciarClientes makes
 * the data object for a store, and llenaRejilla then reads its list into m_filas and rebuilds the
 * model from it row by row, so a grid row number is also an index into m_filas; the actions rely
 * on that match. Rights, row count, selection and focus meet in HabilitaAcciones, which must run
 * after each of them changes. The detail window, import and export go through replaceable function
 * members, and detail, delete and import are followed by a fresh read of the list.
 */
#include "clientes/FClientes.h"

#include "busqueda/BusquedaTienda.h"
#include "busqueda/FMostradorBuscarProductos.h"
#include "clientes/FClientesDetalle.h"
#include "clientes/FImportaClientes.h"
#include "exportar/Correo.h"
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

// The values are the grid's column numbers. kTitulos, celda and the field names handed to
// keepLayout follow the same order, so a new column has to be added in all four places, before
// NumColumnas.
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

// Fills the grid and also supplies the clipboard text, so both show a customer in the same way. A
// column outside the enum gives an empty text.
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

// Turns the shared list rules into this frame's actions. The rights go in by position (detail,
// delete, mail), and the focus flag is inverted because EnabledListActions is passed the opposite
// condition. Import follows its right alone: it stays available with an empty list or no
// selection.
AccionesClientes HabilitaAccionesClientes(const DerechosClientes& d, int filas, int seleccionadas,
                                          bool focoSeleccionado) {
    const ListActions l = EnabledListActions({d.detalle, d.eliminar, d.correo}, filas,
                                             seleccionadas, !focoSeleccionado);
    AccionesClientes a;
    a.detalle = l.detail;
    a.eliminar = l.remove;
    a.copiar = l.copy;
    a.seleccionar = l.selectAll;
    a.correo = l.mail;
    a.guardar = l.save;
    a.buscar = l.search;
    a.importar = d.importar;
    switch (l.mailHint) {
        case ListActions::MailHint::Several:
            a.pistaCorreo = QStringLiteral("Enviar un correo a los clientes seleccionados");
            break;
        case ListActions::MailHint::One:
            a.pistaCorreo = QStringLiteral("Enviar un correo al cliente seleccionado");
            break;
        case ListActions::MailHint::General:
        case ListActions::MailHint::Unchanged:
            a.pistaCorreo = QStringLiteral("Enviar un correo");
            break;
    }
    return a;
}

// The English locale is fixed so that the separator does not vary with the machine's settings:
// 1234 gives "Clientes=1,234".
QString PieClientes(int clientes) {
    return QStringLiteral("Clientes=") + QLocale(QLocale::English).toString(clientes);
}

// The lambda keeps a reference to dtm, so dtm must outlive the frame holding the source. Both
// databases are checked at each call rather than when the source is made; if either is not there
// the result is null, which the frame treats as having no data.
TfmeClientes::FuenteDatos TfmeClientes::FuenteDe(TdtmPrincipal& dtm) {
    return [&dtm](int tienda) -> std::unique_ptr<ClientesData> {
        if (!dtm.BDStoreAdmin() || !dtm.BDStoreAdminTiendas())
            return nullptr;
        return std::make_unique<ClientesData>(*dtm.BDStoreAdmin(), *dtm.BDStoreAdminTiendas(),
                                              tienda);
    };
}

// The delegated constructor runs first and sets importa to the "not available" notice; this body
// then replaces it with the real import, which needs dtm. That lambda too holds dtm by reference.
TfmeClientes::TfmeClientes(TdtmPrincipal& dtm, QWidget* parent)
    : TfmeClientes(FuenteDe(dtm), TfmePedidos::FuenteDe(dtm), parent) {
    importa = [&dtm](TfmeClientes& marco) { return ImportaClientes(dtm, marco.m_tienda, &marco); };
}

TfmeClientes::TfmeClientes(FuenteDatos fuente, TfmePedidos::FuenteDatos pedidos, QWidget* parent)
    : QWidget(parent),
      m_fuente(std::move(fuente)),
      m_fuentePedidos(std::move(pedidos)),
      m_marco(*this, QStringLiteral("grdClientes"), kTitulos, QStringLiteral("&Clientes")) {
    setObjectName(QStringLiteral("fmeClientes"));
    setProperty("HelpContext", kAyudaClientes);
    Rejilla()->setAlternatingRowColors(true);
    m_pie = new QLabel(PieClientes(0), this);
    m_marco.layout()->addWidget(m_pie);

    // A failure that leaves an action ends in the error box: an exception must not
    // cross Qt's event loop.
    auto accion = [this](const char* texto, void (TfmeClientes::*metodo)(),
                         const char* atajo = nullptr) {
        return m_marco.addAction(
            texto, [this, metodo] { (this->*metodo)(); }, atajo);
    };
    accion("Detalle...", &TfmeClientes::Detalle);
    accion("Eliminar", &TfmeClientes::Eliminar, "Ctrl+Del");
    Menu()->addSeparator();
    m_marco.bar()->addSeparator();
    accion("Copiar", &TfmeClientes::Copiar, "Ctrl+C");
    accion("Seleccionar", &TfmeClientes::SeleccionarTodo, "Ctrl+E");
    Menu()->addSeparator();
    accion("Enviar correo", &TfmeClientes::Correo);
    // setIconText alters only the short caption used by tool buttons. The action's own text
    // remains "Importar...", the name under which HabilitaAcciones looks it up.
    m_importarAccion = accion("Importar...", &TfmeClientes::Importar);
    m_importarAccion->setIconText(QStringLiteral("Importar de Varo..."));
    accion("Guardar como", &TfmeClientes::GuardarComo);
    Menu()->addSeparator();
    accion("Restaurar", &TfmeClientes::Restaurar);
    accion("Buscar...", &TfmeClientes::Buscar, "F3");

    m_marco.connectGrid([this] { HabilitaAcciones(); }, [this] { Detalle(); });
    // The grid as this user left it (registry "Clientes\\Listado").
    m_marco.keepLayout(
        QStringLiteral("Clientes\\Listado"),
        {"CVE_CLIENTE", "NOMBRE", "EMAIL", "DIRECCION", "CLASIFICACION", "CP", "ZONACALCULADO"});
    // The focused row can move without the selection changing, for instance with Ctrl and an arrow
    // key. Since the enabling depends on whether the focused row is selected, focus moves need
    // their own refresh.
    connect(Rejilla()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { HabilitaAcciones(); });

    // The window works directly on the frame's data object, so that object must not be replaced
    // while the window is open. exec() returns only after it closes, which lets Detalle reread the
    // list straight afterwards.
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
        return marco.m_marco.saveList(QStringLiteral("Clientes"));
    };
    HabilitaAcciones();
}

TfmeClientes::~TfmeClientes() = default;

QAction* TfmeClientes::Accion(const QString& texto) const {
    return m_marco.action(texto);
}

QAction* TfmeClientes::AccionImportar() const {
    return m_importarAccion;
}

// The old data object is released before the new one is made. If opening throws, or the source is
// empty or returns null, m_datos stays null and llenaRejilla leaves an empty grid instead of the
// previous store's customers. Only an exception is reported to the user.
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

// Rights are read by position, and one beyond the end of the list counts as denied. A list of
// three values, for example, can grant detail, delete and import, while mail (position 9) and the
// order rights stay off.
void TfmeClientes::AsignaDerechos(const QList<bool>& d) {
    auto en = [&d](int i) { return i < d.size() && d[i]; };
    m_derechos = DerechosClientes{en(0), en(1), en(2), en(9)};
    // The orders frame's order: 60, 61, 62, 63, 100, 140, 142, 64, 65. Inside the
    // customer's own window it does not open the customer again nor visitors.
    m_pedidos = DerechosPedidos{en(3), en(4), en(5), en(6), false, false, false, en(7), en(8)};
    HabilitaAcciones();
}

// The focused key is taken first because ClienteActual reads it from m_filas, which is cleared
// next. If Lista throws, m_filas remains empty and the rest still runs, so the hint, the footer
// and the actions agree with the empty grid.
void TfmeClientes::llenaRejilla() {
    const QString actual = ClienteActual();
    m_filas.clear();
    Modelo()->removeRows(0, Modelo()->rowCount());
    if (m_datos) {
        try {
            m_filas = m_datos->Lista();
        } catch (const std::exception&) {
            ui::showError(
                QStringLiteral("Error al intentar mostrar la información correspondiente"));
        }
    }
    // Row of the customer focused before the refill, or -1 if that key is gone. In that case, as
    // after deleting the focused customer, row 0 is selected.
    int volver = -1;
    for (std::size_t i = 0; i < m_filas.size(); ++i) {
        QList<QStandardItem*> items;
        for (int c = 0; c < NumColumnas; ++c)
            items << new QStandardItem(celda(m_filas[i], c));
        Modelo()->appendRow(items);
        if (m_filas[i].clave == actual)
            volver = static_cast<int>(i);
    }
    m_marco.hint()->setVisible(m_filas.empty());
    m_pie->setText(PieClientes(static_cast<int>(m_filas.size())));
    m_marco.fitColumns(ColNombre);
    if (!m_filas.empty())
        Selecciona({volver >= 0 ? volver : 0});
    HabilitaAcciones();
}

QList<int> TfmeClientes::seleccionadas() const {
    return m_marco.selectedRows();
}

void TfmeClientes::Selecciona(const QList<int>& filas) {
    m_marco.selectRows(filas, true);
    HabilitaAcciones();
}

// Compares trimmed keys without regard to case, so a padded key finds its unpadded form: "   12"
// matches "12". The first match wins; without a match the selection is left as it was.
bool TfmeClientes::SeleccionaClave(const QString& clave) {
    const QString buscada = clave.trimmed();
    for (std::size_t i = 0; i < m_filas.size(); ++i)
        if (m_filas[i].clave.trimmed().compare(buscada, Qt::CaseInsensitive) == 0) {
            Selecciona({static_cast<int>(i)});
            Rejilla()->scrollTo(Modelo()->index(static_cast<int>(i), 0));
            return true;
        }
    return false;
}

// Gives the key of the focused row, which need not be a selected one, untrimmed as listed. The
// range check matters during a refill, when m_filas is emptied while the model still has its rows.
QString TfmeClientes::ClienteActual() const {
    const QModelIndex i = Rejilla()->currentIndex();
    if (!i.isValid() || i.row() >= static_cast<int>(m_filas.size()))
        return {};
    return m_filas[static_cast<std::size_t>(i.row())].clave;
}

// An empty selection is passed as if the focus were selected, so the "focus outside the selection"
// case arises only when something is selected. With rows 2 and 3 selected and the focus on 5 the
// flag is false; with nothing selected it is true.
void TfmeClientes::HabilitaAcciones() {
    const QList<int> sel = seleccionadas();
    const QModelIndex foco = Rejilla()->currentIndex();
    const bool focoSeleccionado =
        foco.isValid() && Rejilla()->selectionModel()->isRowSelected(foco.row(), QModelIndex());
    const AccionesClientes a =
        HabilitaAccionesClientes(m_derechos, static_cast<int>(m_filas.size()),
                                 static_cast<int>(sel.size()), focoSeleccionado || sel.isEmpty());
    // These texts are lookup keys and must equal the ones given in the constructor; an action not
    // found is skipped without a sign. Restaurar is not in the table, so its state does not depend
    // on rights or rows.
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
    const bool usada = m_marco.handleKey(
        *e, static_cast<int>(m_filas.size()),
        [this](int fila) {
            Selecciona({fila});
            Rejilla()->scrollTo(Modelo()->index(fila, 0));
        },
        [this] { Detalle(); });
    if (!usada)
        QWidget::keyPressEvent(e);
}

// Needs exactly one selected row. All listed keys are passed in m_filas order, so the selected row
// number serves as the navigator's starting index. After the window closes, the customer is looked
// up again by key because the reread list may place it on another row.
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
    Rejilla()->setFocus();
}

void TfmeClientes::Eliminar() {
    if (!m_datos)
        return;
    // Keys and names are copied out before Elimina runs, so the request does not depend on
    // m_filas, which is rebuilt right after.
    QList<QPair<QString, QString>> lista;
    // In selection order, as the user picked them.
    for (const QModelIndex& i : Rejilla()->selectionModel()->selectedRows()) {
        const auto& f = m_filas[static_cast<std::size_t>(i.row())];
        lista << qMakePair(f.clave, f.nombre);
    }
    m_datos->Elimina(lista);
    llenaRejilla();
}

void TfmeClientes::Copiar() {
    QApplication::clipboard()->setText(m_marco.selectionText(
        [this](int fila, int c) { return celda(m_filas[static_cast<std::size_t>(fila)], c); }));
}

void TfmeClientes::SeleccionarTodo() {
    Rejilla()->selectAll();
    HabilitaAcciones();
}

void TfmeClientes::Correo() {
    const QList<int> sel = seleccionadas();
    if (sel.isEmpty() || !m_datos) {
        ui::showWarning(QString::fromUtf8(clientes::kCorreoSinSeleccion));
        return;
    }
    // Customers without an e-mail are passed over: three selected with one blank give two
    // addresses. The warning appears only when no address is left, and its wording depends on how
    // many rows were selected.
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
    // With no store address, one customer address becomes the direct recipient, while two leave
    // the recipient list empty and both go as blind copies. With a store address, the store is the
    // recipient and even a single customer is a blind copy.
    const QString tienda = m_datos->CorreoTienda();
    // The customers go as blind copies so that none sees the others' addresses; a
    // store without an address of its own writes to the one customer directly.
    if (tienda.isEmpty() && direcciones.size() == 1)
        AbreCorreo(direcciones, QStringLiteral("Aviso"), m_datos->CuerpoCorreo());
    else
        AbreCorreo(tienda.isEmpty() ? QStringList() : QStringList{tienda}, QStringLiteral("Aviso"),
                   m_datos->CuerpoCorreo(), direcciones);
}

// The result of importa is not consulted: the layout is restored and the list reread even when the
// import reports false.
void TfmeClientes::Importar() {
    if (importa)
        importa(*this);
    Restaurar();
}

void TfmeClientes::GuardarComo() {
    if (exporta)
        exporta(*this);
}

// The layout comes first because llenaRejilla finishes by fitting the columns, which then works on
// the restored ones.
void TfmeClientes::Restaurar() {
    m_marco.restoreLayout();
    llenaRejilla();
}

void TfmeClientes::Buscar() {
    if (m_filas.empty()) {
        ui::showInformation(QString::fromUtf8(clientes::kNoHayParaBuscar));
        return;
    }
    if (!m_datos)
        return;
    // An empty answer leaves the present selection untouched. The selection is cleared only once
    // there is a customer to look for, so a key missing from the list does not leave the earlier
    // customer selected.
    const auto encontrada =
        Busca(m_datos->Tienda(), static_cast<int>(TipoBusqueda::Clientes), this);
    if (!encontrada)
        return;
    Rejilla()->clearSelection();
    // Pads the key on the left to five characters, so 12 becomes "   12"; longer keys are not cut.
    // SeleccionaClave trims both sides, so the padding does not affect the match.
    SeleccionaClave(QStringLiteral("%1").arg(encontrada->clave, 5));
}

}  // namespace sa::storeadmin
