#pragma once
// TfrmEditorReportes: the report designer ("Editor de reportes"), one window at a time
// (Muestra brings an open one to the front), non-modal.
//
// The designer reads the open store through the read-only connection of ReportSource
// only: it lists the tables it offers that the store has (never `Usuarios`) and their
// fields without password columns, the fields IMP_TOT1 and IMP_TOT2 shown as "IEPS"
// and "IVA". It follows the store that is open: when it is shown or brought to the
// front, when it becomes the active window and before each preview it looks at the
// store open now, and when another one has been opened (or the store was closed) it
// reads that one, or none, and lists that store's tables, keeping the chosen table
// when the new store has it. The report is edited as a form: its title, orientation
// and query (written by "Generar consulta" from the table, the columns and the
// grouping, and free to be edited), the columns (field, caption, width, alignment,
// format, total), the grouping (field, title, description field, total text), the
// summary's total text and the labels (name, band, text, alignment, size, bold). A
// query that would write is refused by the connection: the preview then says "No es
// posible visualizar el reporte." and the store is left as it was. A query that goes
// past the bounds of a report's run (ReportSource.h) stops, and its box says which.
//
// "Vista previa" runs the report and opens TVistaPrevia; once it has been produced,
// the labels marked "tolvane" are removed from the report being edited too.
// Files: "Nuevo", "Abrir...", "Guardar", "Guardar como..." and the recently used
// files; the designer keeps its file extension (".QR2" by default) and its recent
// files (at most eight) in its own settings, the INI file "EditorReportes.ini" of the
// user's configuration folder. Help: "Editor.chm".

#include "reportes/ReportDefinition.h"
#include "reportes/ReportSource.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QSettings;
class QTableWidget;

namespace sa::storeadmin {

class TdtmPrincipal;

class TfrmEditorReportes : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kNombre = "frmEditorReportes";
    static constexpr int kMaxRecientes = 8;
    using StoreFolder = std::function<QString()>;

    // The folder of the store the designer reads (empty: none is open).
    // Its previews run within `limites` (ReportSource.h).
    explicit TfrmEditorReportes(StoreFolder carpeta, QWidget* padre = nullptr,
                                ReportLimits limites = {});
    ~TfrmEditorReportes() override;

    // Shows the designer over the data module's open store, bringing an open one to
    // the front instead of making a second.
    static TfrmEditorReportes* Muestra(TdtmPrincipal& dtm);
    static TfrmEditorReportes* Abierto();

    // The report as the form holds it, and the form filled from a report.
    ReportDefinition Definicion() const;
    void Pon(const ReportDefinition& definicion);

    // Connects to the store open now when it is not the one the designer reads, and
    // then lists that store's tables. The main window calls it too, when a store is
    // closed and when another has been connected.
    void SigueTienda();

    // What the designer offers.
    QStringList Tablas() const;
    QStringList Campos() const;  // display labels of the chosen table's fields

    const QString& Archivo() const { return m_archivo; }
    QString Extension() const;
    QStringList Recientes() const;

    void SeleccionaTabla(const QString& tabla);
    void AgregaColumna(const QString& campo);
    void GeneraConsulta();
    bool Abre(const QString& archivo);
    bool GuardaEn(const QString& archivo);
    void Nuevo();
    // "Vista previa": false (after the box) when the report cannot be shown.
    bool VistaPrevia();

    QPlainTextEdit* edtConsulta() const { return m_consulta; }

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    bool event(QEvent* evento) override;

private:
    // Opens the read-only connection on the store open now, unless it is open on it;
    // true when the store the designer reads has changed.
    bool conecta();
    void llenaTablas();
    void construye();
    void camposDeTabla();
    void agregaReciente(const QString& archivo);
    void menuRecientes();
    void titulo();
    QString nombreCampo(const QString& etiqueta) const;

    StoreFolder m_carpeta;
    ReportLimits m_limites;
    std::unique_ptr<ReportSource> m_fuente;
    QString m_carpetaFuente;
    std::unique_ptr<QSettings> m_ajustes;
    QString m_archivo;

    QLineEdit* m_titulo = nullptr;
    QComboBox* m_orientacion = nullptr;
    QDoubleSpinBox* m_margen = nullptr;
    QComboBox* m_tabla = nullptr;
    QLabel* m_sinTienda = nullptr;
    QListWidget* m_campos = nullptr;
    QPlainTextEdit* m_consulta = nullptr;
    QTableWidget* m_columnas = nullptr;
    QComboBox* m_grupo = nullptr;
    QLineEdit* m_grupoTitulo = nullptr;
    QComboBox* m_grupoDescripcion = nullptr;
    QLineEdit* m_grupoTotal = nullptr;
    QLineEdit* m_textoTotal = nullptr;
    QTableWidget* m_etiquetas = nullptr;
    QMenu* m_recientes = nullptr;
};

}  // namespace sa::storeadmin
