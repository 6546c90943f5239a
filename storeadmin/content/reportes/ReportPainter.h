#pragma once
// ReportPainter: puts a report run on the pages of a printer (a real printer, the
// print preview's or a PDF file), with QPainter.
//
// Page layout, from the top of the printable area: the title labels (first page
// only), the page header labels and the column captions with a rule under them (every
// page), the body lines as ReportRun gives them, and after the last line the summary
// labels; at the bottom of every page the page footer labels. A body line never
// splits across pages; a group header is not left alone at the bottom of a page.
// Columns take their widths in millimetres; when they are wider than the page all of
// them shrink in proportion, and a text too long for its cell is cut with "…".
// The pages are counted first so that "[PAGINAS]" is known on every page.

#include "reportes/ReportRun.h"

#include <QDate>
#include <QString>

class QPrinter;

namespace sa::storeadmin {

// Sets the printer's orientation and margins from the definition.
void ConfiguraImpresora(const ReportDefinition& definicion, QPrinter& impresora);

// Paints the run on the printer's pages; answers the page count. Throws
// ReportQueryError when the printer cannot be painted on.
int DibujaReporte(const ReportRun& run, QPrinter& impresora,
                  const QDate& fecha = QDate::currentDate());

// Writes the run as a PDF file (replaced when it exists, atomically); answers the page
// count. Throws ReportQueryError when the file cannot be written whole.
int GuardaPdf(const ReportRun& run, const QString& archivo,
              const QDate& fecha = QDate::currentDate());

}  // namespace sa::storeadmin
