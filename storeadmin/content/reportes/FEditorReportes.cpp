/*
 * Lets the user design a store report in a window, save it to a file, reopen it and preview it
 * with the data of the open store. The widgets hold the report being edited: Definicion reads them
 * into a ReportDefinition and Pon writes one back, so adding or moving a column means read, change
 * and put back. The store side hangs on m_fuente, which conecta opens for the folder that
 * m_carpeta returns; llenaTablas and camposDeTabla fill the lists from it. SigueTienda repeats
 * that when the folder has changed, and runs on window activation and before a preview. Settings
 * in an INI file keep the file extension and the recent files.
 */
#include "reportes/FEditorReportes.h"

#include "messages/MessageService.h"
#include "principal/MPrincipal.h"
#include "reportes/Preview.h"
#include "reportes/ReportRun.h"
#include "reportes/ReportSource.h"
#include "reportes/UserReports.h"
#include "tabledb/Database.h"
#include "ui/Help.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace sa::storeadmin {
namespace {

// Shared by the toolbar action and the F1 key, so both open the same help.
const QString kHelpFile = QStringLiteral("Editor.chm");

// The choices of the closed lists, in the order of their enums.
const QStringList kAlineaciones{QStringLiteral("Izquierda"), QStringLiteral("Centro"),
                                QStringLiteral("Derecha")};
// Definicion casts the chosen position straight to ColumnFormat and Pon casts back, so a new
// format has to take the same position here as in the enum.
const QStringList kFormatos{QStringLiteral("Texto"),  QStringLiteral("Entero"),
                            QStringLiteral("Número"), QStringLiteral("Moneda"),
                            QStringLiteral("Fecha"),  QStringLiteral("Sí/No")};
// Position 0 is also what opcion returns when a cell has no combo box, which makes "no total" the
// fallback.
const QStringList kTotales{QStringLiteral("(ninguno)"), QStringLiteral("Suma"),
                           QStringLiteral("Cuenta")};
const QStringList kBandas{QStringLiteral("Título"), QStringLiteral("Encabezado de página"),
                          QStringLiteral("Resumen"), QStringLiteral("Pie de página")};

// Grid column numbers. They must follow the order of the header labels set in construye, and their
// count must match the 6 columns given to the grid there.
enum ColumnaCol { cCampo, cTitulo, cAncho, cAlineacion, cFormato, cTotal };
// The same for the labels grid: a value added here needs a header label and a larger column count
// in construye.
enum EtiquetaCol { eNombre, eBanda, eTexto, eAlineacion, eTamano, eNegrita };

// Returns a box without a parent; the table cell or layout that receives it becomes responsible
// for deleting it. An index outside the list leaves nothing selected, which opcion later reads as
// 0.
QComboBox* combo(const QStringList& opciones, int actual) {
    auto* c = new QComboBox;
    c->addItems(opciones);
    c->setCurrentIndex(actual);
    return c;
}

// Reads the position chosen in a combo box placed in a grid cell. A cell without a box, or a box
// with no selection (-1), gives 0, so the callers can cast the result to their enum without
// checking it.
int opcion(const QTableWidget* t, int fila, int col) {
    const auto* c = qobject_cast<const QComboBox*>(t->cellWidget(fila, col));
    return c ? std::max(0, c->currentIndex()) : 0;
}

// A cell that was never filled has no item at all, and counts as empty text.
QString celda(const QTableWidget* t, int fila, int col) {
    const QTableWidgetItem* i = t->item(fila, col);
    return i ? i->text().trimmed() : QString();
}

// Quotes a table or field name for SQL, so that names with spaces or reserved words work. A quote
// inside the name is doubled: a"b becomes "a""b".
QString nombreSql(const QString& nombre) {
    return QStringLiteral("\"") + QString(nombre).replace(u'"', QStringLiteral("\"\"")) +
           QStringLiteral("\"");
}

}  // namespace

// The order of the calls matters. conecta comes first because construye ends by filling the table
// list from m_fuente, and Nuevo comes last because it writes to the widgets that construye
// creates.
TfrmEditorReportes::TfrmEditorReportes(StoreFolder carpeta, QWidget* padre, ReportLimits limites)
    : QWidget(padre, Qt::Window), m_carpeta(std::move(carpeta)), m_limites(limites) {
    setObjectName(QString::fromLatin1(kNombre));
    // Closing the window deletes it, so an editor has to be created with new, and a pointer to it
    // must not be kept past its closing. Abierto looks it up afresh instead.
    setAttribute(Qt::WA_DeleteOnClose);
    // The generic location is not specific to one application, so the subfolder and file name are
    // added by hand.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    m_ajustes = std::make_unique<QSettings>(
        QDir(config).filePath(QStringLiteral("StoreSuite/EditorReportes.ini")),
        QSettings::IniFormat);
    conecta();
    construye();
    Nuevo();
    resize(980, 640);
}

TfrmEditorReportes::~TfrmEditorReportes() = default;

// Finds the editor among the application's top-level windows, so no global pointer has to be
// cleared when the window deletes itself. Returns null when there is none.
TfrmEditorReportes* TfrmEditorReportes::Abierto() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<TfrmEditorReportes*>(w))
            return e;
    return nullptr;
}

// Reuses the open editor or creates one, which keeps it to one window with the report being edited
// intact. The folder function holds a reference to dtm, so dtm must outlive the editor. The limits
// are read only when the editor is created.
TfrmEditorReportes* TfrmEditorReportes::Muestra(TdtmPrincipal& dtm) {
    TfrmEditorReportes* editor = Abierto();
    if (editor)
        editor->SigueTienda();  // another store may have been opened since
    else
        editor = new TfrmEditorReportes(  // deletes itself when closed
            [&dtm] {
                // Evaluated at each call of m_carpeta, not once, which is how a change of store
                // gets noticed. A negative TiendaActual or a null database gives an empty folder,
                // which conecta takes as no store.
                sa::tabledb::Database* bd =
                    dtm.TiendaActual() >= 0 ? dtm.BDStoreAdminTiendas() : nullptr;
                return bd ? bd->folder() : QString();
            },
            nullptr, LimitesDeReporte(dtm.CarpetaPrograma()));
    // Brings back a minimized window as well; raise and activateWindow then put it in front of the
    // others.
    editor->showNormal();
    editor->raise();
    editor->activateWindow();
    return editor;
}

// Creates the widgets and connects them. The table list must stay empty until the end: its change
// signal runs camposDeTabla, which uses m_grupo and m_grupoDescripcion, and these are created
// further down.
void TfrmEditorReportes::construye() {
    auto* barra = new QToolBar(this);
    barra->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Adds a toolbar button whose object name lets it be found from outside. Using this as the
    // context of the connection ends it together with the window.
    auto accion = [&](const QString& nombre, const QString& texto, auto&& hace) {
        QAction* a = barra->addAction(texto);
        a->setObjectName(nombre);
        connect(a, &QAction::triggered, this, hace);
        return a;
    };
    accion(QStringLiteral("actNuevo"), QStringLiteral("Nuevo"), [this] { Nuevo(); });
    accion(QStringLiteral("actAbrir"), QStringLiteral("Abrir..."), [this] {
        // The filter offers the extension as configured and in lower case, for file systems that
        // tell them apart: .QR2 gives (*.QR2 *.qr2).
        const QString archivo =
            QFileDialog::getOpenFileName(this, QStringLiteral("Abrir"), QString(),
                                         QStringLiteral("Archivos de reportes \"*%1\" (*%1 *%2)")
                                             .arg(Extension(), Extension().toLower()));
        if (!archivo.isEmpty())
            Abre(archivo);
    });
    auto guardaComo = [this] {
        QString archivo =
            QFileDialog::getSaveFileName(this, QStringLiteral("Guardar como"), m_archivo,
                                         QStringLiteral("Archivos de reportes \"*%1\" (*%1 *%2)")
                                             .arg(Extension(), Extension().toLower()));
        if (archivo.isEmpty())
            return;
        // Only a name without a suffix gets the configured one: "ventas" becomes "ventas.QR2",
        // while "ventas.txt" stays as typed.
        if (QFileInfo(archivo).suffix().isEmpty())
            archivo += Extension();
        GuardaEn(archivo);
    };
    // guardaComo is captured by value because it is a local variable, gone by the time the button
    // is pressed. A report that has no file yet is sent to it to get a name.
    accion(QStringLiteral("actGuardar"), QStringLiteral("Guardar"), [this, guardaComo] {
        if (m_archivo.isEmpty())
            guardaComo();
        else
            GuardaEn(m_archivo);
    });
    accion(QStringLiteral("actGuardarComo"), QStringLiteral("Guardar como..."), guardaComo);
    auto* recientes = new QToolButton(barra);
    recientes->setText(QStringLiteral("Recientes"));
    recientes->setPopupMode(QToolButton::InstantPopup);
    m_recientes = new QMenu(recientes);
    recientes->setMenu(m_recientes);
    barra->addWidget(recientes);
    barra->addSeparator();
    accion(QStringLiteral("actVistaPrevia"), QStringLiteral("Vista previa"),
           [this] { VistaPrevia(); });
    accion(QStringLiteral("actAyuda"), QStringLiteral("Ayuda"),
           [] { ui::HtmlHelp(kHelpFile, ui::HelpCommand::TableOfContents); });
    accion(QStringLiteral("actCerrar"), QStringLiteral("Cerrar"), [this] { close(); });

    // The store's side: tables and fields.
    m_tabla = new QComboBox;
    m_tabla->setObjectName(QStringLiteral("cmbTabla"));
    m_sinTienda = new QLabel(QStringLiteral("No hay una tienda abierta."));
    m_sinTienda->setObjectName(QStringLiteral("lblSinTienda"));
    m_campos = new QListWidget;
    m_campos->setObjectName(QStringLiteral("lstCampos"));
    auto* agregar = new QPushButton(QStringLiteral("Agregar columna"));
    auto* generar = new QPushButton(QStringLiteral("Generar consulta"));
    connect(m_tabla, &QComboBox::currentTextChanged, this, [this] { camposDeTabla(); });
    connect(agregar, &QPushButton::clicked, this, [this] {
        // Each call rewrites the form through Pon, but with the table already selected. The table
        // list therefore signals no change, camposDeTabla does not clear the fields, and the item
        // pointers of this loop stay valid.
        for (QListWidgetItem* i : m_campos->selectedItems())
            AgregaColumna(nombreCampo(i->text()));
    });
    connect(m_campos, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* i) { AgregaColumna(nombreCampo(i->text())); });
    connect(generar, &QPushButton::clicked, this, [this] { GeneraConsulta(); });
    m_campos->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* izquierda = new QVBoxLayout;
    izquierda->addWidget(new QLabel(QStringLiteral("Tabla")));
    izquierda->addWidget(m_tabla);
    izquierda->addWidget(new QLabel(QStringLiteral("Campos")));
    izquierda->addWidget(m_campos, 1);
    izquierda->addWidget(agregar);
    izquierda->addWidget(generar);
    izquierda->addWidget(m_sinTienda);

    // The report.
    m_titulo = new QLineEdit;
    m_titulo->setObjectName(QStringLiteral("edtTitulo"));
    m_orientacion = combo({QStringLiteral("Vertical"), QStringLiteral("Horizontal")}, 0);
    m_margen = new QDoubleSpinBox;
    // The range also applies to values that Pon sets: a report with a margin of 60 shows 50, and
    // 50 is what Definicion then returns.
    m_margen->setRange(0, 50);
    m_margen->setSuffix(QStringLiteral(" mm"));
    m_consulta = new QPlainTextEdit;
    m_consulta->setObjectName(QStringLiteral("edtConsulta"));
    // Tab moves to the next widget instead of inserting a tab character in the query.
    m_consulta->setTabChangesFocus(true);
    m_grupo = new QComboBox;
    // Editable so that a field missing from the selected table can be typed, such as an alias
    // defined in the query.
    m_grupo->setEditable(true);
    m_grupoTitulo = new QLineEdit;
    m_grupoDescripcion = new QComboBox;
    m_grupoDescripcion->setEditable(true);
    m_grupoTotal = new QLineEdit;
    m_textoTotal = new QLineEdit;
    auto* reporte = new QWidget;
    auto* formaReporte = new QFormLayout(reporte);
    formaReporte->addRow(QStringLiteral("Título"), m_titulo);
    auto* pagina = new QHBoxLayout;
    pagina->addWidget(m_orientacion);
    pagina->addWidget(new QLabel(QStringLiteral("Margen")));
    pagina->addWidget(m_margen);
    pagina->addStretch();
    formaReporte->addRow(QStringLiteral("Orientación"), pagina);
    formaReporte->addRow(QStringLiteral("Consulta"), m_consulta);
    auto* grupo = new QGroupBox(QStringLiteral("Agrupación"));
    auto* formaGrupo = new QFormLayout(grupo);
    formaGrupo->addRow(QStringLiteral("Agrupar por"), m_grupo);
    formaGrupo->addRow(QStringLiteral("Título del grupo"), m_grupoTitulo);
    formaGrupo->addRow(QStringLiteral("Campo descriptivo"), m_grupoDescripcion);
    formaGrupo->addRow(QStringLiteral("Texto del total del grupo"), m_grupoTotal);
    formaReporte->addRow(grupo);
    formaReporte->addRow(QStringLiteral("Texto del total general"), m_textoTotal);

    m_columnas = new QTableWidget(0, 6);
    m_columnas->setObjectName(QStringLiteral("grdColumnas"));
    m_columnas->setHorizontalHeaderLabels(
        {QStringLiteral("Campo"), QStringLiteral("Título"), QStringLiteral("Ancho (mm)"),
         QStringLiteral("Alineación"), QStringLiteral("Formato"), QStringLiteral("Total")});
    m_columnas->horizontalHeader()->setSectionResizeMode(cTitulo, QHeaderView::Stretch);
    m_columnas->verticalHeader()->hide();
    auto* columnas = new QWidget;
    auto* capaColumnas = new QVBoxLayout(columnas);
    capaColumnas->addWidget(m_columnas, 1);
    auto* botonesColumnas = new QHBoxLayout;
    auto boton = [&](QHBoxLayout* capa, const QString& texto, auto&& hace) {
        auto* b = new QPushButton(texto);
        connect(b, &QPushButton::clicked, this, hace);
        capa->addWidget(b);
    };
    boton(botonesColumnas, QStringLiteral("Quitar"), [this] {
        if (m_columnas->currentRow() >= 0)
            m_columnas->removeRow(m_columnas->currentRow());
    });
    // Moves the current column by paso rows, -1 up or 1 down. It swaps the entries in the
    // definition and rebuilds the grid, since the combo boxes in the cells would not follow items
    // moved by hand.
    auto mueve = [this](int paso) {
        ReportDefinition d = Definicion();
        const int fila = m_columnas->currentRow();
        // Refuses when no row is current (-1) or the target falls outside the list: with 3
        // columns, moving row 2 down would give 3.
        if (fila < 0 || fila + paso < 0 || fila + paso >= d.columnas.size())
            return;
        d.columnas.swapItemsAt(fila, fila + paso);
        Pon(d);
        // Pon has rebuilt the rows, so the selection is set again on the moved column; pressing
        // the button repeatedly keeps moving the same one.
        m_columnas->setCurrentCell(fila + paso, cCampo);
    };
    boton(botonesColumnas, QStringLiteral("Subir"), [mueve] { mueve(-1); });
    boton(botonesColumnas, QStringLiteral("Bajar"), [mueve] { mueve(1); });
    botonesColumnas->addStretch();
    capaColumnas->addLayout(botonesColumnas);

    m_etiquetas = new QTableWidget(0, 6);
    m_etiquetas->setObjectName(QStringLiteral("grdEtiquetas"));
    m_etiquetas->setHorizontalHeaderLabels({QStringLiteral("Nombre"), QStringLiteral("Banda"),
                                            QStringLiteral("Texto"), QStringLiteral("Alineación"),
                                            QStringLiteral("Tamaño"), QStringLiteral("Negrita")});
    m_etiquetas->horizontalHeader()->setSectionResizeMode(eTexto, QHeaderView::Stretch);
    m_etiquetas->verticalHeader()->hide();
    auto* etiquetas = new QWidget;
    auto* capaEtiquetas = new QVBoxLayout(etiquetas);
    capaEtiquetas->addWidget(m_etiquetas, 1);
    auto* botonesEtiquetas = new QHBoxLayout;
    boton(botonesEtiquetas, QStringLiteral("Agregar"), [this] {
        ReportDefinition d = Definicion();
        // The proposed name counts from the labels present: with two in the grid the new one is
        // Etiqueta3.
        d.etiquetas.append({QStringLiteral("Etiqueta%1").arg(d.etiquetas.size() + 1),
                            Band::PageHeader, QString()});
        Pon(d);
    });
    boton(botonesEtiquetas, QStringLiteral("Quitar"), [this] {
        if (m_etiquetas->currentRow() >= 0)
            m_etiquetas->removeRow(m_etiquetas->currentRow());
    });
    botonesEtiquetas->addStretch();
    capaEtiquetas->addLayout(botonesEtiquetas);

    auto* pestanas = new QTabWidget;
    pestanas->addTab(reporte, QStringLiteral("Reporte"));
    pestanas->addTab(columnas, QStringLiteral("Columnas"));
    pestanas->addTab(etiquetas, QStringLiteral("Etiquetas"));

    auto* cuerpo = new QHBoxLayout;
    cuerpo->addLayout(izquierda, 1);
    cuerpo->addWidget(pestanas, 3);
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(barra);
    todo->addLayout(cuerpo, 1);
    // Both calls need the finished widgets. llenaTablas also runs camposDeTabla, which fills the
    // field list and the two grouping boxes.
    menuRecientes();
    llenaTablas();
}

// Cheap to call often: the lists are refilled only when conecta reports that it changed or retried
// the source.
void TfrmEditorReportes::SigueTienda() {
    if (conecta())
        llenaTablas();
}

// Reloads the tables and keeps the selected one if the new store has a table of that name,
// ignoring case. Otherwise the first table is chosen, or none when the list is empty.
void TfrmEditorReportes::llenaTablas() {
    const QString elegida = m_tabla->currentText();
    {
        // The fields follow once the list is whole, not at each table added.
        const QSignalBlocker bloqueo(m_tabla);
        m_tabla->clear();
        if (m_fuente)
            m_tabla->addItems(m_fuente->TablasDisponibles());
        const int i = m_tabla->findText(elegida, Qt::MatchFixedString);
        m_tabla->setCurrentIndex(i >= 0 ? i : (m_tabla->count() > 0 ? 0 : -1));
    }
    m_sinTienda->setVisible(!m_fuente);
    // Called directly because the signals were blocked above. It is needed even if the table name
    // is unchanged, since another store may have other fields under it.
    camposDeTabla();
}

QStringList TfrmEditorReportes::Tablas() const {
    QStringList out;
    for (int i = 0; i < m_tabla->count(); ++i)
        out << m_tabla->itemText(i);
    return out;
}

// Returns the labels shown to the user; the field names behind them are obtained with nombreCampo.
QStringList TfrmEditorReportes::Campos() const {
    QStringList out;
    for (int i = 0; i < m_campos->count(); ++i)
        out << m_campos->item(i)->text();
    return out;
}

// Refills the field list and the choices of both grouping boxes for the selected table. The
// grouping texts belong to the report and not to the table, so they are saved before the boxes are
// cleared and restored at the end, even if the new table lacks those fields.
void TfrmEditorReportes::camposDeTabla() {
    m_campos->clear();
    const QString grupo = m_grupo->currentText();
    const QString descripcion = m_grupoDescripcion->currentText();
    m_grupo->clear();
    m_grupoDescripcion->clear();
    // The blank entry stands for no grouping. It also comes first because a combo box selects the
    // first item added to it while empty.
    m_grupo->addItem(QString());
    m_grupoDescripcion->addItem(QString());
    if (m_fuente) {
        for (const OfferedField& f : m_fuente->CamposDisponibles(m_tabla->currentText())) {
            // The list as parent makes the item add itself. The label is what the user sees, and
            // the real field name travels in UserRole for nombreCampo.
            auto* i = new QListWidgetItem(f.etiqueta, m_campos);
            i->setData(Qt::UserRole, f.nombre);
            m_grupo->addItem(f.nombre);
            m_grupoDescripcion->addItem(f.nombre);
        }
    }
    m_grupo->setCurrentText(grupo);
    m_grupoDescripcion->setCurrentText(descripcion);
}

// Translates a label into its field name, taking the first item with that text. Text that matches
// no item is returned unchanged, so a real field name can be passed too.
QString TfrmEditorReportes::nombreCampo(const QString& etiqueta) const {
    for (int i = 0; i < m_campos->count(); ++i)
        if (m_campos->item(i)->text() == etiqueta)
            return m_campos->item(i)->data(Qt::UserRole).toString();
    return etiqueta;
}

// Ignores case. A table that the store does not have leaves the current selection as it is.
void TfrmEditorReportes::SeleccionaTabla(const QString& tabla) {
    const int i = m_tabla->findText(tabla, Qt::MatchFixedString);
    if (i >= 0)
        m_tabla->setCurrentIndex(i);
}

// Appends a column with the defaults of ReportColumn and a title derived from the field name.
// Passing through Definicion and Pon keeps what the user has already typed in the other rows.
void TfrmEditorReportes::AgregaColumna(const QString& campo) {
    ReportDefinition d = Definicion();
    ReportColumn c;
    c.campo = campo;
    c.titulo = ReportSource::EtiquetaCampo(campo);
    d.columnas.append(c);
    Pon(d);
}

// Writes a SELECT over the chosen table with the fields that the report uses, replacing the text
// of the query box and its undo history. Grouping by Depto with columns depto and Total on Ventas
// gives SELECT "Depto", "Total" FROM "Ventas" ORDER BY "Depto". Without a table it does nothing.
void TfrmEditorReportes::GeneraConsulta() {
    const ReportDefinition d = Definicion();
    const QString tabla = m_tabla->currentText();
    if (tabla.isEmpty())
        return;
    QStringList campos;
    // Skips blanks and repeated names regardless of case, so a grouping field that is also a
    // column is selected once, with the spelling met first.
    auto agrega = [&](const QString& c) {
        if (!c.isEmpty() && !campos.contains(c, Qt::CaseInsensitive))
            campos << c;
    };
    agrega(d.agrupacion.campo.trimmed());
    agrega(d.agrupacion.campoDescripcion.trimmed());
    for (const ReportColumn& c : d.columnas)
        agrega(c.campo.trimmed());
    QStringList nombres;
    for (const QString& c : campos)
        nombres << nombreSql(c);
    // With neither grouping nor columns there is no list to write, and all fields are requested.
    QString sql = QStringLiteral("SELECT ") +
                  (nombres.isEmpty() ? QStringLiteral("*") : nombres.join(QStringLiteral(", "))) +
                  QStringLiteral(" FROM ") + nombreSql(tabla);
    // Sorting by the grouping field brings the rows of each group together.
    if (d.agrupado())
        sql += QStringLiteral(" ORDER BY ") + nombreSql(d.agrupacion.campo.trimmed());
    m_consulta->setPlainText(sql);
}

// Builds the definition from the current contents of the form, replacing unusable numbers with
// defaults. Saving, previewing and the changes to the grids start from it, so a new report
// property must be read here and written in Pon, or it is lost at the next change.
ReportDefinition TfrmEditorReportes::Definicion() const {
    ReportDefinition d;
    d.titulo = m_titulo->text();
    d.consulta = m_consulta->toPlainText();
    d.tabla = m_tabla->currentText();
    d.horizontal = m_orientacion->currentIndex() == 1;
    d.margen = m_margen->value();
    d.agrupacion = {m_grupo->currentText().trimmed(), m_grupoTitulo->text(),
                    m_grupoDescripcion->currentText().trimmed(), m_grupoTotal->text()};
    d.textoTotal = m_textoTotal->text();
    for (int f = 0; f < m_columnas->rowCount(); ++f) {
        ReportColumn c;
        c.campo = celda(m_columnas, f, cCampo);
        // Taken without celda, because spaces around a title are kept.
        c.titulo = m_columnas->item(f, cTitulo) ? m_columnas->item(f, cTitulo)->text() : QString();
        bool ok = false;
        const double ancho = celda(m_columnas, f, cAncho).toDouble(&ok);
        // Blank, zero, negative or non-numeric text gives 30. The conversion expects a decimal
        // point whatever the system language, as Pon writes it: "12.5" is read as 12.5, but "12,5"
        // as 30.
        c.ancho = ok && ancho > 0 ? ancho : 30;
        c.alineacion = static_cast<Alignment>(opcion(m_columnas, f, cAlineacion));
        c.formato = static_cast<ColumnFormat>(opcion(m_columnas, f, cFormato));
        c.total = static_cast<TotalKind>(opcion(m_columnas, f, cTotal));
        d.columnas.append(c);
    }
    for (int f = 0; f < m_etiquetas->rowCount(); ++f) {
        ReportLabel l;
        l.nombre = celda(m_etiquetas, f, eNombre);
        l.banda = static_cast<Band>(opcion(m_etiquetas, f, eBanda));
        l.texto = m_etiquetas->item(f, eTexto) ? m_etiquetas->item(f, eTexto)->text() : QString();
        l.alineacion = static_cast<Alignment>(opcion(m_etiquetas, f, eAlineacion));
        bool ok = false;
        const int tamano = celda(m_etiquetas, f, eTamano).toInt(&ok);
        // The size is held between 4 and 72, so 2 becomes 4 and 100 becomes 72; text that is not a
        // whole number gives 10.
        l.tamano = ok ? std::clamp(tamano, 4, 72) : 10;
        const QTableWidgetItem* negrita = m_etiquetas->item(f, eNegrita);
        l.negrita = negrita && negrita->checkState() == Qt::Checked;
        d.etiquetas.append(l);
    }
    return d;
}

// Replaces the whole form with d; anything not carried in d is lost. Callers that change one
// detail therefore start from Definicion.
void TfrmEditorReportes::Pon(const ReportDefinition& d) {
    m_titulo->setText(d.titulo);
    if (!d.tabla.isEmpty())
        SeleccionaTabla(d.tabla);
    m_consulta->setPlainText(d.consulta);
    m_orientacion->setCurrentIndex(d.horizontal ? 1 : 0);
    m_margen->setValue(d.margen);
    m_grupo->setCurrentText(d.agrupacion.campo);
    m_grupoTitulo->setText(d.agrupacion.titulo);
    m_grupoDescripcion->setCurrentText(d.agrupacion.campoDescripcion);
    m_grupoTotal->setText(d.agrupacion.textoTotal);
    m_textoTotal->setText(d.textoTotal);
    // Removing the rows also deletes their items and combo boxes, so the grid is rebuilt from
    // nothing.
    m_columnas->setRowCount(0);
    for (const ReportColumn& c : d.columnas) {
        const int f = m_columnas->rowCount();
        m_columnas->insertRow(f);
        m_columnas->setItem(f, cCampo, new QTableWidgetItem(c.campo));
        m_columnas->setItem(f, cTitulo, new QTableWidgetItem(c.titulo));
        m_columnas->setItem(f, cAncho, new QTableWidgetItem(QString::number(c.ancho)));
        m_columnas->setCellWidget(f, cAlineacion,
                                  combo(kAlineaciones, static_cast<int>(c.alineacion)));
        m_columnas->setCellWidget(f, cFormato, combo(kFormatos, static_cast<int>(c.formato)));
        m_columnas->setCellWidget(f, cTotal, combo(kTotales, static_cast<int>(c.total)));
    }
    m_etiquetas->setRowCount(0);
    for (const ReportLabel& l : d.etiquetas) {
        const int f = m_etiquetas->rowCount();
        m_etiquetas->insertRow(f);
        m_etiquetas->setItem(f, eNombre, new QTableWidgetItem(l.nombre));
        m_etiquetas->setCellWidget(f, eBanda, combo(kBandas, static_cast<int>(l.banda)));
        m_etiquetas->setItem(f, eTexto, new QTableWidgetItem(l.texto));
        m_etiquetas->setCellWidget(f, eAlineacion,
                                   combo(kAlineaciones, static_cast<int>(l.alineacion)));
        m_etiquetas->setItem(f, eTamano, new QTableWidgetItem(QString::number(l.tamano)));
        auto* negrita = new QTableWidgetItem;
        // Without the editable flag the cell accepts a tick but no text.
        negrita->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        negrita->setCheckState(l.negrita ? Qt::Checked : Qt::Unchecked);
        m_etiquetas->setItem(f, eNegrita, negrita);
    }
}

// Ensures the leading point that the file filters and guardaComo count on: a setting of qr3 yields
// .qr3.
QString TfrmEditorReportes::Extension() const {
    QString e =
        m_ajustes->value(QStringLiteral("Editor/Extension"), QStringLiteral(".QR2")).toString();
    if (!e.startsWith(u'.'))
        e.prepend(u'.');
    return e;
}

QStringList TfrmEditorReportes::Recientes() const {
    return m_ajustes->value(QStringLiteral("Editor/Recientes")).toStringList();
}

// Puts the file first in the list. An earlier entry with exactly the same path is removed
// beforehand, so with A, B, C opening C gives C, A, B. The oldest entries fall off beyond
// kMaxRecientes.
void TfrmEditorReportes::agregaReciente(const QString& archivo) {
    QStringList r = Recientes();
    r.removeAll(archivo);
    r.prepend(archivo);
    while (r.size() > kMaxRecientes)
        r.removeLast();
    m_ajustes->setValue(QStringLiteral("Editor/Recientes"), r);
    // Writes the extension in use, so the default also appears in the INI file, where it can be
    // changed.
    m_ajustes->setValue(QStringLiteral("Editor/Extension"), Extension());
    m_ajustes->sync();
    menuRecientes();
}

// Rebuilds the menu from the settings. Each action keeps its own copy of the path, since the loop
// variable is gone when it is chosen.
void TfrmEditorReportes::menuRecientes() {
    m_recientes->clear();
    for (const QString& archivo : Recientes())
        connect(m_recientes->addAction(archivo), &QAction::triggered, this,
                [this, archivo] { Abre(archivo); });
    m_recientes->setEnabled(!m_recientes->isEmpty());
}

void TfrmEditorReportes::titulo() {
    setWindowTitle(QStringLiteral("Editor de reportes") +
                   (m_archivo.isEmpty() ? QString()
                                        : QStringLiteral(" - ") + QFileInfo(m_archivo).fileName()));
}

// Starts a report with the default values but keeps the selected table. Clearing m_archivo makes
// the next Guardar ask for a name.
void TfrmEditorReportes::Nuevo() {
    m_archivo.clear();
    ReportDefinition d;
    d.tabla = m_tabla->currentText();
    Pon(d);
    titulo();
}

bool TfrmEditorReportes::Abre(const QString& archivo) {
    try {
        // The file is read completely before Pon touches the form, so a failed load leaves the
        // report being edited and its file name as they were.
        Pon(ReportDefinition::load(archivo));
    } catch (const std::exception&) {
        ui::showError(QStringLiteral("No es posible abrir el reporte ") + archivo);
        return false;
    }
    m_archivo = archivo;
    agregaReciente(archivo);
    titulo();
    return true;
}

// Saves the form as it stands. Only after a successful write does the file become the current one
// and enter the recent list; a failure leaves m_archivo unchanged and returns false.
bool TfrmEditorReportes::GuardaEn(const QString& archivo) {
    try {
        Definicion().save(archivo);
    } catch (const std::exception&) {
        ui::showError(QStringLiteral("No es posible guardar el reporte en ") + archivo);
        return false;
    }
    m_archivo = archivo;
    agregaReciente(archivo);
    titulo();
    return true;
}

// Brings m_fuente in line with the store folder and returns true when the lists need refilling.
// The same folder with a working source, or still no folder, gives false. A new folder, a lost one
// or a repeated attempt gives true, even if opening fails.
bool TfrmEditorReportes::conecta() {
    const QString tienda = m_carpeta ? m_carpeta() : QString();
    // A store that could not be opened is tried again.
    if (tienda == m_carpetaFuente && (m_fuente || tienda.isEmpty()))
        return false;
    // The old source is released before the next is opened, so a failure leaves no source instead
    // of the previous store's.
    m_fuente.reset();
    m_carpetaFuente = tienda;
    if (tienda.isEmpty())
        return true;
    try {
        m_fuente = std::make_unique<ReportSource>(tienda, m_limites);
    } catch (const std::exception&) {
        // Without the store the designer still edits files; its preview then says that
        // the report cannot be shown.
    }
    return true;
}

// Runs the query of the report as it is in the form and shows the result in its own window.
// Returns false, after a message, if there is no store or the query or preview fails.
bool TfrmEditorReportes::VistaPrevia() {
    ReportDefinition d = Definicion();
    // The store open now: another may have been opened since the designer was.
    SigueTienda();
    try {
        if (!m_fuente)
            throw ReportQueryError("no store is open");
        // One preview at a time: the designer's shows the report as it is now.
        if (TVistaPrevia* abierta = TVistaPrevia::Abierta())
            abierta->close();
        // The previous preview is already closed when the query runs, so a failing query leaves
        // none open. The editor as parent deletes the preview with it, and the Qt::Window flag
        // below keeps it a separate window in spite of that parent.
        auto* vista = new TVistaPrevia(ReportRun(d, m_fuente->Ejecuta(d.consulta)), this);
        vista->setAttribute(Qt::WA_DeleteOnClose);
        vista->setWindowFlag(Qt::Window);
        vista->show();
    } catch (const ReportLimitError& e) {
        // The limit error has its own handler, ahead of the general one, because its text is meant
        // for the user; other failures get a fixed message.
        ui::showError(QString::fromStdString(e.what()));
        return false;
    } catch (const std::exception&) {
        ui::showError(QStringLiteral("No es posible visualizar el reporte."));
        return false;
    }
    // The preview has been produced: the marked labels leave the report being edited.
    if (d.RemoveMarkedLabels() > 0)
        Pon(d);
    return true;
}

bool TfrmEditorReportes::event(QEvent* evento) {
    // Another store may have been opened while the user was in another window.
    if (evento->type() == QEvent::WindowActivate)
        SigueTienda();
    // The event is only observed, so it still has to reach the base class, which does the normal
    // handling.
    return QWidget::event(evento);
}

// F1 opens the help and stops there; other keys go on to the base class, which lets unused ones
// pass to a parent.
void TfrmEditorReportes::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_F1) {
        ui::HtmlHelp(kHelpFile, ui::HelpCommand::TableOfContents);
        return;
    }
    QWidget::keyPressEvent(evento);
}

}  // namespace sa::storeadmin
