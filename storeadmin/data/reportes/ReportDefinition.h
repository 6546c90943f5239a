#pragma once
// ReportDefinition: StoreAdmin's own report definition, the content of a user report
// file (".QR2"), and its loader and saver.
//
// A report is one read-only query over the open store (a single SELECT) and the bands
// it is printed in: the title (first page), the page header (labels and the column
// captions, on every page), the group header and footer (when the report is grouped
// by a field: a new group starts where that field's value changes, so the query sorts
// by it), the detail (one line per row: the columns), the summary (after the last
// row) and the page footer (on every page). A column shows one field of the query
// with a caption, a width in millimetres, an alignment and a format; a column may be
// totalled (sum or count), in each group footer and in the summary. A label is a
// fixed text of one band; its text may hold "[PAGINA]", "[PAGINAS]" and "[FECHA]"
// (the page number, the page count, today's date). Labels are named; the names
// beginning with "tolvane" mark labels that a non-modal preview removes from the
// report once it has been produced (RemoveMarkedLabels).
//
// The file is UTF-8 JSON, one object:
//   {"formato": "StoreSuite.Reporte", "version": 1, "titulo": text,
//    "consulta": SQL text, "tabla": the table the designer started from,
//    "orientacion": "vertical" | "horizontal", "margen": millimetres,
//    "agrupacion": {"campo": field, "titulo": text before the value,
//                   "campoDescripcion": a field shown after the value (optional),
//                   "textoTotal": text of the group footer},
//    "textoTotal": text of the summary,
//    "columnas": [{"campo", "titulo", "ancho", "alineacion": "izquierda" | "centro" |
//                  "derecha", "formato": "texto" | "entero" | "numero" | "moneda" |
//                  "fecha" | "sino", "total": "" | "suma" | "cuenta"}],
//    "etiquetas": [{"nombre", "banda": "titulo" | "encabezado" | "resumen" | "pie",
//                   "texto", "alineacion", "tamano": points, "negrita": bool}]}
// A key that is missing takes its default; an unknown value of a closed list, a
// file that is not such an object, or another "formato" or a later "version" is a
// ReportFormatError. Saving writes the whole file atomically (a temporary file, then
// rename).

#include "error/Error.h"

#include <QList>
#include <QString>

namespace sa::storeadmin {

// A report file that cannot be read or written as a report.
class ReportFormatError : public sa::Error {
public:
    using sa::Error::Error;
};

enum class Alignment { Left, Center, Right };
enum class ColumnFormat { Text, Integer, Number, Money, Date, YesNo };
enum class TotalKind { None, Sum, Count };
enum class Band { Title, PageHeader, Summary, PageFooter };

struct ReportColumn {
    QString campo;
    QString titulo;
    double ancho = 30;  // millimetres
    Alignment alineacion = Alignment::Left;
    ColumnFormat formato = ColumnFormat::Text;
    TotalKind total = TotalKind::None;
    bool operator==(const ReportColumn&) const = default;
};

struct ReportLabel {
    QString nombre;
    Band banda = Band::Title;
    QString texto;
    Alignment alineacion = Alignment::Left;
    int tamano = 10;  // points
    bool negrita = false;
    bool operator==(const ReportLabel&) const = default;
};

struct ReportGrouping {
    QString campo;  // empty: the report is not grouped
    QString titulo;
    QString campoDescripcion;
    QString textoTotal;
    bool operator==(const ReportGrouping&) const = default;
};

struct ReportDefinition {
    static constexpr const char* kFormato = "StoreSuite.Reporte";
    static constexpr int kVersion = 1;
    static constexpr const char* kPrefijoMarcadas = "tolvane";

    QString titulo;
    QString consulta;
    QString tabla;
    bool horizontal = false;
    double margen = 15;  // millimetres
    ReportGrouping agrupacion;
    QString textoTotal = QStringLiteral("Total");
    QList<ReportColumn> columnas;
    QList<ReportLabel> etiquetas;

    bool agrupado() const { return !agrupacion.campo.trimmed().isEmpty(); }
    bool tieneTotales() const;
    // Removes every label whose name begins with "tolvane" (as written, lower case);
    // answers how many went.
    int RemoveMarkedLabels();

    QByteArray toJson() const;
    static ReportDefinition fromJson(const QByteArray& json);

    // Throws ReportFormatError naming the file when it cannot be read or is not a
    // report; save replaces the file atomically.
    static ReportDefinition load(const QString& archivo);
    void save(const QString& archivo) const;

    bool operator==(const ReportDefinition&) const = default;
};

}  // namespace sa::storeadmin
