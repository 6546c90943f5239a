/*
 * Shows the stored user reports in a read-only grid and runs the toolbar's actions on the current
 * one. The grid is a copy that refresca rebuilds from m_lista; each row carries its report's
 * number, which Actual reads back, so the actions work with numbers and not with row positions.
 * Adding, modifying and deleting run inside alTabla, which turns a failure into a box. Preview and
 * print run inside conArchivoActual, which finds the report's file first.
 */
#include "reportes/FReporte.h"

#include "error/Error.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "principal/MPrincipal.h"
#include "reportes/FNueva.h"
#include "ui/Help.h"
#include "utils/Recursos.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace sa::storeadmin {

// The data module is held by reference, also for the entry dialog made later, so it must outlive
// this window.
TfrmReporte::TfrmReporte(TdtmPrincipal& dtm, QWidget* padre)
    : QDialog(padre), m_dtm(dtm), m_lista(dtm.tblRepUsr()), m_reportes(dtm) {
    setObjectName(QStringLiteral("frmReporte"));
    setWindowTitle(QStringLiteral("Reportes del usuario"));
    // The default way to ask for a report's values, shared by "Nuevo" and "Modificar" and
    // replaceable through PonEntrada. The dialog lives on the stack, so its values are read before
    // the function returns.
    m_entrada = [this](const UserReport& valores,
                       bool menuHabilitado) -> std::optional<UserReport> {
        TfrmNueva dialogo(m_dtm.CarpetaPrograma(), this);
        dialogo.Pon(valores, menuHabilitado);
        if (dialogo.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialogo.Valores();
    };

    auto* barra = new QToolBar(this);
    barra->setObjectName(QStringLiteral("ToolBar1"));
    barra->setIconSize(QSize(18, 18));
    barra->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    barra->addAction(accion(QStringLiteral("actNuevo"), QStringLiteral("Nuevo"),
                            QStringLiteral("Nuevo reporte"), "BMP_NUEVO_18"));
    barra->addAction(accion(QStringLiteral("actModificar"), QStringLiteral("Modificar"),
                            QStringLiteral("Modificar reporte"), "BMP_MODIFICAR_18"));
    barra->addAction(accion(QStringLiteral("actEliminar"), QStringLiteral("Eliminar"),
                            QStringLiteral("Eliminar reporte"), "BMP_ELIMINAR_18"));
    barra->addSeparator();
    barra->addAction(accion(QStringLiteral("tbtnPreview"), QStringLiteral("Vista previa"),
                            QStringLiteral("Vista previa"), "BMP_VISTAPREVIA_18"));
    barra->addAction(accion(QStringLiteral("tbtnImprimir"), QStringLiteral("Imprimir"),
                            QStringLiteral("Imprimir"), "BMP_IMPRIMIR_18"));

    // The four columns follow the order in which refresca appends the items of a row; change both
    // together.
    m_modelo = new QStandardItemModel(0, 4, this);
    m_modelo->setHorizontalHeaderLabels({QStringLiteral("Nombre"),
                                         QStringLiteral("Ver en pantalla"),
                                         QStringLiteral("Ver en menú"), QStringLiteral("Formato")});
    m_rejilla = new QTableView(this);
    m_rejilla->setObjectName(QStringLiteral("DBGrid1"));
    m_rejilla->setModel(m_modelo);
    m_rejilla->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rejilla->setSelectionMode(QAbstractItemView::SingleSelection);
    // Typing into a cell would change only this copy and never reach the table, so changes go
    // through the entry dialog.
    m_rejilla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rejilla->verticalHeader()->hide();
    m_rejilla->horizontalHeader()->setStretchLastSection(true);
    m_rejilla->setColumnWidth(0, 190);
    m_rejilla->setColumnWidth(1, 120);
    m_rejilla->setColumnWidth(2, 110);
    connect(m_rejilla, &QTableView::doubleClicked, this, [this] { actModificarExecute(); });

    auto* botones = new QDialogButtonBox(this);
    botones->addButton(QStringLiteral("Cerrar"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnCerrar"));
    QPushButton* ayuda = botones->addButton(QStringLiteral("A&yuda"), QDialogButtonBox::HelpRole);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::MuestraAyuda(kAyuda); });

    auto* todo = new QVBoxLayout(this);
    todo->addWidget(barra);
    todo->addWidget(m_rejilla, 1);
    todo->addWidget(botones);
    resize(760, 380);
    // Must come after the model and the grid exist. On this first fill no row is current, so
    // Actual gives -1, no report matches it and the first row is selected.
    refresca();
}

TfrmReporte::~TfrmReporte() = default;

// Makes one toolbar action and picks its handler by object name. A name that matches none of the
// first four is connected to printing, so a new button needs a branch of its own.
QAction* TfrmReporte::accion(const QString& nombre, const QString& texto, const QString& ayuda,
                             const char* nombreImagen) {
    auto* a = new QAction(texto, this);
    a->setObjectName(nombre);
    a->setToolTip(ayuda);
    a->setStatusTip(ayuda);
    // Without the resource library the action keeps its text and simply has no picture.
    if (const TRecursosDLL* recursos = Recursos()) {
        // The library's toolbar pictures are transparent where they are magenta.
        QList<QPixmap> imagen;
        recursos->LlenaListaImagenesMascara({QString::fromLatin1(nombreImagen)}, imagen);
        if (!imagen.isEmpty())
            a->setIcon(QIcon(imagen.first()));
    }
    if (nombre == QLatin1String("actNuevo"))
        connect(a, &QAction::triggered, this, &TfrmReporte::actNuevoExecute);
    else if (nombre == QLatin1String("actModificar"))
        connect(a, &QAction::triggered, this, &TfrmReporte::actModificarExecute);
    else if (nombre == QLatin1String("actEliminar"))
        connect(a, &QAction::triggered, this, &TfrmReporte::actEliminarExecute);
    else if (nombre == QLatin1String("tbtnPreview"))
        connect(a, &QAction::triggered, this, &TfrmReporte::tbtnPreviewClick);
    else
        connect(a, &QAction::triggered, this, &TfrmReporte::tbtnImprimirClick);
    return a;
}

// Rebuilds the grid and selects the report `numero`, or the current one when it is negative. The
// current number must be read before the rows are removed, because emptying the model loses the
// current index. After deleting report 7, for example, 7 is still read from the old grid, no new
// row has it, and the first row is selected.
void TfrmReporte::refresca(int numero) {
    if (numero < 0)
        numero = Actual();
    m_modelo->removeRows(0, m_modelo->rowCount());
    int seleccion = 0;
    for (const UserReport& r : m_lista.Filas()) {
        auto* nombre = new QStandardItem(r.nombre);
        nombre->setData(r.numero, Qt::UserRole);
        // The count before appending is the position the row is about to take: the third report
        // gets 2.
        if (r.numero == numero)
            seleccion = m_modelo->rowCount();
        m_modelo->appendRow({nombre, new QStandardItem(r.PANTALLACAL()),
                             new QStandardItem(r.MENUCAL()), new QStandardItem(r.formato)});
    }
    // An empty list leaves no current row, so Actual then gives -1.
    if (m_modelo->rowCount() > 0)
        SeleccionaFila(seleccion);
}

int TfrmReporte::Actual() const {
    const QModelIndex i = m_rejilla ? m_rejilla->currentIndex() : QModelIndex();
    if (!i.isValid())
        return -1;
    // The number is stored in the first column only, whichever cell of the row is current.
    return m_modelo->item(i.row(), 0)->data(Qt::UserRole).toInt();
}

void TfrmReporte::SeleccionaFila(int fila) {
    // Actual reads the current index, not the selection; both are set so that the highlighted row
    // is the one the actions use.
    m_rejilla->setCurrentIndex(m_modelo->index(fila, 0));
    m_rejilla->selectRow(fila);
}

void TfrmReporte::alTabla(const std::function<void()>& accion) {
    // A row another station holds, or a table that cannot be written, is said in a
    // box; the list loses nothing, since a row that could not be posted is cancelled.
    try {
        // Only sa::Error is turned into a box; an exception of another type passes on to the
        // caller.
        accion();
    } catch (const sa::Error& e) {
        ui::showError(ui::boxText(e));
    }
}

void TfrmReporte::actNuevoExecute() {
    alTabla([this] {
        const std::optional<UserReport> r = m_entrada(UserReport{}, m_lista.MenuHabilitadoNuevo());
        // A cancelled entry leaves only the lambda, before the table or the grid has been touched.
        if (!r)
            return;
        // Agrega returns a number, which refresca uses to choose the row it selects.
        refresca(m_lista.Agrega(*r));
    });
}

void TfrmReporte::actModificarExecute() {
    alTabla([this] {
        const int numero = Actual();
        // The values come from the list and not from the grid's texts. With no current row, or
        // when the list does not find the number, nothing is opened.
        const std::optional<UserReport> actual = numero < 0 ? std::nullopt : m_lista.Fila(numero);
        if (!actual)
            return;
        const std::optional<UserReport> r =
            m_entrada(*actual, m_lista.MenuHabilitadoModificar(numero));
        if (!r)
            return;
        // The number is passed apart because the values returned by TfrmNueva do not carry it.
        m_lista.Modifica(numero, *r);
        refresca(numero);
    });
}

void TfrmReporte::actEliminarExecute() {
    alTabla([this] {
        // The grid is rebuilt only when Elimina returns true; otherwise the rows and the selection
        // stay as they are.
        if (m_lista.Elimina(Actual()))
            refresca();
    });
}

// Shared path of preview and print. Without a current row or a file it ends without a box of its
// own; the error box is for an action that ran and returned false.
void TfrmReporte::conArchivoActual(const std::function<bool(const QString&)>& accion) {
    const int numero = Actual();
    if (numero < 0)
        return;
    const std::optional<QString> archivo = m_lista.Archivo(numero);
    if (!archivo)
        return;
    if (!accion(*archivo))
        ui::showError(QStringLiteral("No es posible visualizar el reporte."));
}

void TfrmReporte::tbtnPreviewClick() {
    conArchivoActual([this](const QString& archivo) { return m_reportes.VistaPrevia(archivo); });
}

void TfrmReporte::tbtnImprimirClick() {
    conArchivoActual([this](const QString& archivo) { return m_reportes.Imprime(archivo, this); });
}

void TfrmReporte::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_F1) {
        ui::showWindowHelp(kAyuda);
        return;
    }
    QDialog::keyPressEvent(evento);
}

}  // namespace sa::storeadmin
