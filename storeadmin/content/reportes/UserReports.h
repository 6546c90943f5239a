#pragma once
// UserReports: what runs a user report file for StoreAdmin (the role of the report
// print dialog): the report is loaded, its query run on the open store through the
// read-only connection, and the result previewed in TVistaPrevia (non-modal, one at
// a time: an open preview is brought to the front instead) or printed. A preview asked
// for from a modal window (the report list) belongs to that window, so that it takes
// input while the window is open, and closes with it.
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
    explicit UserReports(StoreFolder carpeta) : m_carpeta(std::move(carpeta)) {}
    // Over the store that the data module has open.
    explicit UserReports(TdtmPrincipal& dtm);

    // Loads and runs a report file; throws (ReportFormatError, ReportQueryError, the
    // table database's errors) when it cannot.
    ReportRun Ejecuta(const QString& archivo) const;

    // The preview: false when the report cannot be shown (nothing is shown then).
    bool VistaPrevia(const QString& archivo) const;
    // Prints; false when the report cannot be run (nothing printed).
    bool Imprime(const QString& archivo, QWidget* padre) const;

private:
    StoreFolder m_carpeta;
};

}  // namespace sa::storeadmin
