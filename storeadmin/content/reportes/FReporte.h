#pragma once
// TfrmReporte: the list of user reports ("Reportes del usuario"), over ReportList
// (the table RepUsr) and UserReports (preview and print). Its toolbar: "Nuevo",
// "Modificar" (also a double click on a row), "Eliminar", "Vista previa" and
// "Imprimir"; its grid shows "Nombre", "Ver en pantalla", "Ver en menú" and
// "Formato". "Nuevo" and "Modificar" open the entry dialog TfrmNueva (with its menu
// mark disabled when ten reports are in the menu already and the row is not one of
// them). "Vista previa" brings an open preview to the front or previews the file, and
// says "No es posible visualizar el reporte." when that fails; "Imprimir" prints it.
// A missing file is a warning first (ReportList::Archivo). Help 157.

#include "reportes/ReportList.h"
#include "reportes/UserReports.h"

#include <QDialog>

#include <functional>
#include <optional>

class QAction;
class QStandardItemModel;
class QTableView;

namespace sa::storeadmin {

class TdtmPrincipal;

class TfrmReporte : public QDialog {
    Q_OBJECT
public:
    static constexpr int kAyuda = 157;
    // The entry dialog: the values given, nothing when cancelled.
    using Entrada =
        std::function<std::optional<UserReport>(const UserReport& valores, bool menuHabilitado)>;

    TfrmReporte(TdtmPrincipal& dtm, QWidget* padre = nullptr);
    ~TfrmReporte() override;

    void PonEntrada(Entrada entrada) { m_entrada = std::move(entrada); }

    QTableView* Rejilla() const { return m_rejilla; }
    QStandardItemModel* Modelo() const { return m_modelo; }
    // The NUMERO of the current row, -1 when none.
    int Actual() const;
    void SeleccionaFila(int fila);

    void actNuevoExecute();
    void actModificarExecute();
    void actEliminarExecute();
    void tbtnPreviewClick();
    void tbtnImprimirClick();

protected:
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void refresca(int numero = -1);
    // Runs a change of the list; a failure of the table is an error box.
    void alTabla(const std::function<void()>& accion);
    // Runs `accion` on the selected report's file (its missing file is warned of by
    // the list); a failed action is "No es posible visualizar el reporte.".
    void conArchivoActual(const std::function<bool(const QString&)>& accion);
    QAction* accion(const QString& nombre, const QString& texto, const QString& ayuda,
                    const char* nombreImagen);

    TdtmPrincipal& m_dtm;
    ReportList m_lista;
    UserReports m_reportes;
    Entrada m_entrada;
    QTableView* m_rejilla;
    QStandardItemModel* m_modelo;
};

}  // namespace sa::storeadmin
