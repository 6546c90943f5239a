/*
 * Runs a report file against the open store and hands the result to the preview window or to a
 * printer. Both ways go through Ejecuta, which loads the definition, finds the store's folder and
 * runs the query. They sort failures alike: a run stopped at its limits is told to the user here
 * and answers true, while any other standard exception becomes false for the caller to deal with.
 */
#include "reportes/UserReports.h"

#include "messages/MessageService.h"
#include "principal/MPrincipal.h"
#include "reportes/Preview.h"
#include "reportes/ReportPainter.h"
#include "reportes/ReportSource.h"
#include "settings/StoreAdminIni.h"
#include "tabledb/Database.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

namespace sa::storeadmin {

// The values ReportLimits starts with are handed to the ini reader, and its answers replace them;
// the time travels as whole seconds.
ReportLimits LimitesDeReporte(const QString& carpetaPrograma) {
    const StoreAdminIni ini(carpetaPrograma);
    ReportLimits limites;
    limites.filas = ini.FilasMaximasReporte(limites.filas);
    limites.tiempo = std::chrono::seconds(ini.SegundosMaximosReporte(static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(limites.tiempo).count())));
    return limites;
}

UserReports::UserReports(TdtmPrincipal& dtm)
    : m_carpeta([&dtm] {
          // Looked up at each run, not at construction, so reports follow a change of store; dtm
          // is held by reference and must outlive this object. The limits are read just once.
          sa::tabledb::Database* bd = dtm.TiendaActual() >= 0 ? dtm.BDStoreAdminTiendas() : nullptr;
          return bd ? bd->folder() : QString();
      }),
      m_limites(LimitesDeReporte(dtm.CarpetaPrograma())) {}

ReportRun UserReports::Ejecuta(const QString& archivo) const {
    const ReportDefinition definicion = ReportDefinition::load(archivo);
    const QString carpeta = m_carpeta ? m_carpeta() : QString();
    if (carpeta.isEmpty())
        throw ReportQueryError("no store is open");
    ReportSource fuente(carpeta, m_limites);
    return ReportRun(definicion, fuente.Ejecuta(definicion.consulta));
}

bool UserReports::VistaPrevia(const QString& archivo) const {
    // An open preview wins whatever archivo is: the requested report is not even loaded.
    if (TVistaPrevia* abierta = TVistaPrevia::Abierta()) {
        abierta->showNormal();
        abierta->raise();
        abierta->activateWindow();
        return true;
    }
    try {
        // Over the modal window that asks (the report list), if any: a window outside
        // it would take no input while it is open. Deletes itself when closed.
        auto* vista = new TVistaPrevia(Ejecuta(archivo), QApplication::activeModalWidget());
        vista->show();
        return true;
    } catch (const ReportLimitError& e) {
        ui::showError(QString::fromStdString(e.what()));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool UserReports::Imprime(const QString& archivo, QWidget* padre) const {
    try {
        const ReportRun run = Ejecuta(archivo);
        QPrinter impresora(QPrinter::HighResolution);
        impresora.setPageSize(QPageSize(QPageSize::Letter));
        impresora.setDocName(run.definicion().titulo);
        ConfiguraImpresora(run.definicion(), impresora);
        QPrintDialog dialogo(&impresora, padre);
        dialogo.setWindowTitle(QStringLiteral("Imprimir"));
        // Cancelling is not a failure, so it also answers true. The query has already run by now,
        // so a report that fails never opens the dialog.
        if (dialogo.exec() != QDialog::Accepted)
            return true;
        DibujaReporte(run, impresora);
        return true;
    } catch (const ReportLimitError& e) {
        ui::showError(QString::fromStdString(e.what()));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace sa::storeadmin
