#pragma once
// UserReports: what runs a user report file for StoreAdmin (the role of the report
// print dialog): the report is loaded, its query run on the open store through the
// read-only connection, and the result previewed in TVistaPrevia (non-modal, one at
// a time: an open preview is brought to the front instead) or printed. A preview asked
// for from a modal window (the report list) belongs to that window, so that it takes
// input while the window is open, and closes with it.
//
// A report's query runs within the bounds of ReportLimits (STOREADMIN.Ini's report
// settings, LimitesDeReporte): one that goes past them is told in its own box, which
// says which bound it reached, and nothing is shown or printed.
//
// Printing opens the printer dialog, where the user picks a printer or a PDF file;
// the report's own page settings (orientation, margins) are kept. An empty report is
// printed too.

#include "reportes/ReportRun.h"

#include <QString>

#include <functional>

class QWidget;

namespace sa::storeadmin {

class TdtmPrincipal;

class UserReports {
public:
    // The folder of the store whose data reports read: empty while no store is open.
    using StoreFolder = std::function<QString()>;
    explicit UserReports(StoreFolder carpeta, ReportLimits limites = {})
        : m_carpeta(std::move(carpeta)), m_limites(limites) {}
    // Over the store that the data module has open, within the installation's bounds.
    explicit UserReports(TdtmPrincipal& dtm);

    // Loads and runs a report file; throws (ReportFormatError, ReportQueryError, the
    // table database's errors) when it cannot.
    ReportRun Ejecuta(const QString& archivo) const;

    // The preview: false when the report cannot be shown (nothing is shown then); a
    // report stopped at its bounds is told here, in its own box, and answers true.
    bool VistaPrevia(const QString& archivo) const;
    // Prints; false when the report cannot be run (nothing printed); a report stopped
    // at its bounds as for the preview.
    bool Imprime(const QString& archivo, QWidget* padre) const;

private:
    StoreFolder m_carpeta;
    ReportLimits m_limites;
};

// The bounds of a report's run that the installation's STOREADMIN.Ini gives.
ReportLimits LimitesDeReporte(const QString& carpetaPrograma);

}  // namespace sa::storeadmin
