#pragma once
// ReportRun: a report definition applied to the rows of its query, as the lines of
// its body in order, each cell already formatted; the renderer only places them on
// pages (it repeats the page header and footer and fills in page numbers).
//
// Body lines: a group header where the grouping field's value changes (its title,
// the value and the description field's value), one detail line per row, a group
// footer after each group (its total text and the group's totals), and the summary
// after the last row (the total text and the report's totals) when any column is
// totalled. A sum adds the column's numbers; a count counts the rows with a value.
//
// Formats: text as stored without trailing blanks; integers plainly; numbers with
// two decimals and money with "$" and two decimals, both with thousands separated by
// commas; dates dd/MM/yyyy; yes/no "Sí"/"No". An empty field is an empty cell.

#include "reportes/ReportDefinition.h"
#include "reportes/ReportSource.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace sa::storeadmin {

enum class LineKind { GroupHeader, Detail, GroupFooter, Summary };

struct ReportLine {
    LineKind tipo = LineKind::Detail;
    QString texto;       // group header and footer, summary
    QStringList celdas;  // one per column (totals: empty where a column has none)
    bool operator==(const ReportLine&) const = default;
};

// Formats one value of a column.
QString FormateaValor(const QVariant& valor, ColumnFormat formato);
// A label's text with "[PAGINA]", "[PAGINAS]" and "[FECHA]" filled in.
QString TextoEtiqueta(const QString& texto, int pagina, int paginas, const QDate& fecha);

class ReportRun {
public:
    // Throws ReportQueryError when a column or the grouping names a field that the
    // query does not return.
    ReportRun(const ReportDefinition& definicion, const ReportTable& datos);

    const ReportDefinition& definicion() const { return m_definicion; }
    // Removes the marked labels from the report held here (a non-modal preview does
    // so once it has been produced).
    int RemoveMarkedLabels() { return m_definicion.RemoveMarkedLabels(); }
    const QList<ReportLine>& lineas() const { return m_lineas; }
    int filas() const { return m_filas; }

private:
    ReportDefinition m_definicion;
    QList<ReportLine> m_lineas;
    int m_filas = 0;
};

}  // namespace sa::storeadmin
