/*
 * Shows the rows of TDatosXDemanda in a grid and turns keys at the grid's edges into page loads. A
 * key passes from eventFilter through pagina to the data object, and llenaRejilla then rebuilds
 * the grid and takes over the data's selection. In the other direction, filaElegida reports the
 * grid's current row to the data and keeps its key, which acepta needs to close the window.
 * MuestraAyudaXDemanda opens the cursor on the entity before the first positioning, since the
 * window itself does not open it.
 */
#include "consultaerp/FAyudaXDemanda.h"

#include "consultaerp/CursorVaro.h"
#include "erpversion/Varo25.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>

namespace sa::storeadmin {

namespace {
constexpr int kAnchoClave = 110;
constexpr int kAnchoDescripcion = 262;
constexpr int kAltoFila = 17;
}  // namespace

QString TfrmAyudaXDemanda::Titulo(short entidad) {
    switch (entidad) {
        case entidad::Clientes:
            return QStringLiteral("Catálogo de Clientes");
        case entidad::Productos:
            return QStringLiteral("Catálogo de Productos");
        case entidad::Vendedores:
            return QStringLiteral("Catálogo de Vendedores");
        case entidad::ConceptosCxC:
            return QStringLiteral("Catálogo de Conceptos");
        default:
            return {};
    }
}

// Keeps a reference to the cursor through m_datos, so the cursor must outlive the window.
TfrmAyudaXDemanda::TfrmAyudaXDemanda(CursorVaro& cursor, short entidad, short almacen,
                                     QWidget* parent)
    : QDialog(parent), m_datos(cursor, entidad, almacen) {
    setObjectName(QStringLiteral("frmAyudaXDemanda"));
    setWindowTitle(Titulo(entidad));
    m_rejilla = new QTableWidget(0, 2, this);
    m_rejilla->setObjectName(QStringLiteral("grdDatos"));
    m_rejilla->horizontalHeader()->hide();
    m_rejilla->verticalHeader()->hide();
    m_rejilla->setColumnWidth(0, kAnchoClave);
    m_rejilla->setColumnWidth(1, kAnchoDescripcion);
    m_rejilla->verticalHeader()->setDefaultSectionSize(kAltoFila);
    m_rejilla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rejilla->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rejilla->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rejilla->setMinimumWidth(kAnchoClave + kAnchoDescripcion + 24);
    // Lets eventFilter see the grid's keys before the grid moves its current row.
    m_rejilla->installEventFilter(this);

    m_aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_aceptar->setObjectName(QStringLiteral("btnAceptar"));
    m_aceptar->setDefault(true);
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("btnCancelar"));

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(m_aceptar);
    botones->addWidget(cancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_rejilla);
    layout->addLayout(botones);

    // The row can be -1 when the grid loses its current cell; filaElegida ignores that.
    connect(m_rejilla, &QTableWidget::currentCellChanged, this,
            [this](int fila, int, int, int) { filaElegida(fila); });
    connect(m_rejilla, &QTableWidget::cellDoubleClicked, this, [this](int, int) { acepta(); });
    connect(m_aceptar, &QPushButton::clicked, this, [this] { acepta(); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmAyudaXDemanda::Posiciona(const QString& texto) {
    m_datos.Posiciona(texto);
    llenaRejilla();
}

void TfrmAyudaXDemanda::llenaRejilla() {
    const auto& filas = m_datos.Filas();
    // With the signals on, resizing and filling could call filaElegida with passing rows and
    // overwrite the remembered row and key. Because they are blocked, filaElegida is called by
    // hand below.
    const QSignalBlocker bloqueo(m_rejilla);
    m_rejilla->setRowCount(static_cast<int>(filas.size()));
    for (int i = 0; i < static_cast<int>(filas.size()); ++i) {
        const FilaCatalogo& f = filas[static_cast<std::size_t>(i)];
        // The table owns its items and deletes the one replaced in the cell.
        m_rejilla->setItem(i, 0, new QTableWidgetItem(f.clave));
        m_rejilla->setItem(i, 1, new QTableWidgetItem(f.descripcion));
    }
    const int seleccion = m_datos.Seleccion();
    if (seleccion >= 0 && seleccion < m_rejilla->rowCount()) {
        m_rejilla->setCurrentCell(seleccion, 0);
        filaElegida(seleccion);
    } else {
        // Without a row to select, the old key must go, or Aceptar could return a key that is no
        // longer shown.
        m_clave.clear();
    }
}

void TfrmAyudaXDemanda::filaElegida(int fila) {
    if (fila < 0 || fila >= static_cast<int>(m_datos.Filas().size()))
        return;
    m_datos.PonFilaRecordada(fila);
    // A copy, so the key stays valid when paging drops the row from the list.
    m_clave = m_datos.Filas()[static_cast<std::size_t>(fila)].clave;
}

void TfrmAyudaXDemanda::acepta() {
    if (!m_clave.isEmpty())
        accept();
}

// Can be defined here rather than in the header because its only callers are in this file.
template <typename Operacion>
void TfrmAyudaXDemanda::pagina(Operacion operacion) {
    try {
        operacion();
    } catch (const std::exception& e) {
        // A failed operation may already have cleared or extended the list, so the grid is rebuilt
        // before the message shows; otherwise its row numbers would not match the data. The error
        // stops here and does not pass through Qt's event handling.
        llenaRejilla();
        ui::showError(ui::boxText(e));
        return;
    }
    llenaRejilla();
}

// Returning true keeps the key from the grid; keys not handled here go on to it as usual.
bool TfrmAyudaXDemanda::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto != m_rejilla || evento->type() != QEvent::KeyPress)
        return QDialog::eventFilter(objeto, evento);
    const auto* tecla = static_cast<QKeyEvent*>(evento);
    const int fila = m_rejilla->currentRow();
    const int ultima = m_rejilla->rowCount() - 1;
    switch (tecla->key()) {
        case Qt::Key_Home:
            pagina([this] { m_datos.Inicio(); });
            return true;
        case Qt::Key_End:
            pagina([this] { m_datos.Fin(); });
            return true;
        case Qt::Key_Down:
            // In an empty grid the current row and the last row are both -1 and compare equal,
            // hence the second test.
            if (fila != ultima || ultima < 0)
                break;
            // The row stood on stays selected; the key's own move then goes on to the
            // first row of the page after it.
            pagina([this] { m_datos.PaginaSiguiente(); });
            // For customers 1 to 101 with the last one current, the load leaves customer 101 at
            // row 98 and this step goes to 102 at row 99. At the file's end there is no row below
            // and the selection stays.
            if (m_rejilla->currentRow() + 1 < m_rejilla->rowCount())
                m_rejilla->setCurrentCell(m_rejilla->currentRow() + 1, 0);
            return true;
        case Qt::Key_Up:
            if (fila != 0)
                break;
            pagina([this] { m_datos.PaginaAnterior(); });
            // After 101 rows come in front, the old top row is at 101 and the step goes to row
            // 100, the record just before it. In an empty grid the current row is -1, so this case
            // is not reached.
            if (m_rejilla->currentRow() > 0)
                m_rejilla->setCurrentCell(m_rejilla->currentRow() - 1, 0);
            return true;
        default:
            break;
    }
    return QDialog::eventFilter(objeto, evento);
}

bool MuestraAyudaXDemanda(QWidget* owner, const QString& archivo, const QString& texto,
                          QString& resultado, short almacen, CursorVaro& cursor) {
    // Set first, so that a cancel or an error from the cursor leaves the caller with the typed
    // text.
    resultado = texto;
    const short entidad = IndiceArchivoVaro(archivo.toStdString());
    TfrmAyudaXDemanda ventana(cursor, entidad, almacen, owner);
    // The cursor may still be open on another entity, so it is closed before it is opened on this
    // one. It stays open on this entity after the return.
    cursor.Cierra();
    cursor.Abre(entidad);  // an empty file shows an empty catalogue
    ventana.Posiciona(texto);
    if (ventana.exec() != QDialog::Accepted)
        return false;
    resultado = ventana.Clave();
    return true;
}

}  // namespace sa::storeadmin
