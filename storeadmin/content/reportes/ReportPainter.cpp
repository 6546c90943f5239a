/*
 * Puts a report run on a printer's pages, first measuring and then drawing. The same routines
 * serve both passes: each band of the page reports the height it takes, and a flag turns the
 * drawing off, so the page breaks come from the arithmetic that later places the text. Pintor
 * fixes the printable area and the millimetre scale, then the columns, then the list of items per
 * page, and draws page by page; each step needs the results of the one before. Saving as PDF
 * follows the same path into a temporary file that takes the target's name only at the end.
 */
#include "reportes/ReportPainter.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace sa::storeadmin {
namespace {

const QString kFamilia = QStringLiteral("DejaVu Sans");

QFont fuente(int puntos, bool negrita) {
    QFont f(kFamilia, puntos);
    f.setBold(negrita);
    // A spacing other than none keeps the shaper from joining letters into ligatures
    // ("fi"), so that the text of a PDF reads and searches as it was written.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
    return f;
}

Qt::Alignment alineacion(Alignment a) {
    switch (a) {
        case Alignment::Center:
            return Qt::AlignHCenter;
        case Alignment::Right:
            return Qt::AlignRight;
        case Alignment::Left:
            break;
    }
    return Qt::AlignLeft;
}

// One item of the body: a line of the run or a summary label.
struct Item {
    // One of the two pointers is set and the other stays null: cuerpo tests etiqueta first and
    // otherwise dereferences linea. Both borrow from the run and its definition, which have to
    // outlive the pagination.
    const ReportLine* linea = nullptr;
    const ReportLabel* etiqueta = nullptr;
    // Height in device pixels, filled in by pagina from a cuerpo call that draws nothing.
    double alto = 0;
};

// Serves for a single painting: columnas appends to m_x and m_ancho without clearing them, so
// DibujaReporte builds a new object for every call.
class Pintor {
public:
    Pintor(const ReportRun& run, QPrinter& impresora, const QDate& fecha)
        : m_run(run), m_def(run.definicion()), m_impresora(impresora), m_fecha(fecha) {}

    int pinta() {
        QPainter p;
        if (!p.begin(&m_impresora))
            throw ReportQueryError("the printer cannot be painted on");
        // The painter's origin is the corner of the printable area, not of the sheet, so the
        // rectangle keeps its size but is moved to 0,0.
        m_area = m_impresora.pageLayout().paintRectPixels(m_impresora.resolution());
        m_area.moveTo(0, 0);
        // Pixels per millimetre; at 1200 dots per inch this is about 47.2.
        m_mm = m_impresora.resolution() / 25.4;
        columnas();
        const std::vector<std::vector<Item>> paginas = pagina(p);
        const int total = static_cast<int>(paginas.size());
        for (int n = 0; n < total; ++n) {
            // begin already opened the first page, so a new one is asked for only between pages. A
            // run without lines still prints one page, with its header and footer, because pagina
            // starts from one empty page.
            if (n > 0)
                m_impresora.newPage();
            double y = encabezado(p, n == 0, n + 1, total, true);
            for (const Item& item : paginas[n])
                y += cuerpo(p, item, y, true);
            pie(p, n + 1, total, true);
        }
        p.end();
        return total;
    }

private:
    // Measured against the painter's device, since the same font takes more pixels on a printer
    // than on a screen; the extra quarter is the space between lines.
    double altoLinea(QPainter& p, const QFont& f) const {
        return QFontMetricsF(f, p.device()).height() * 1.25;
    }

    void columnas() {
        double total = 0;
        for (const ReportColumn& c : m_def.columnas)
            total += std::max(1.0, c.ancho) * m_mm;
        // Columns are never stretched, only shrunk. With 200 mm available and columns adding up to
        // 250 mm the factor is 0.8, and a 50 mm column becomes 40 mm.
        const double factor = total > m_area.width() ? m_area.width() / total : 1.0;
        double x = 0;
        for (const ReportColumn& c : m_def.columnas) {
            const double ancho = std::max(1.0, c.ancho) * m_mm * factor;
            m_x.push_back(x);
            m_ancho.push_back(ancho);
            x += ancho;
        }
    }

    // Text is cut to the width of its rectangle and never wrapped, so no height depends on the
    // text's length. The cut is measured with the painter's current font, which callers must set
    // first.
    void texto(QPainter& p, const QRectF& r, const QString& t, Qt::Alignment a, bool dibuja) {
        if (!dibuja)
            return;
        const QString corto =
            QFontMetricsF(p.font(), p.device()).elidedText(t, Qt::ElideRight, r.width());
        p.drawText(r, a | Qt::AlignVCenter | Qt::TextSingleLine, corto);
    }

    double etiqueta(QPainter& p, const ReportLabel& l, double y, int pagina, int paginas,
                    bool dibuja) {
        const QFont f = fuente(l.tamano, l.negrita);
        p.setFont(f);
        const double alto = altoLinea(p, f);
        texto(p, QRectF(0, y, m_area.width(), alto),
              TextoEtiqueta(l.texto, pagina, paginas, m_fecha), alineacion(l.alineacion), dibuja);
        // Returned whether or not the label was drawn, so callers can add up heights in the
        // measuring pass too.
        return alto;
    }

    // The title (first page), the page header and the captions; answers where the
    // body starts.
    double encabezado(QPainter& p, bool primera, int pagina, int paginas, bool dibuja) {
        double y = 0;
        if (primera)
            for (const ReportLabel& l : m_def.etiquetas)
                if (l.banda == Band::Title)
                    y += etiqueta(p, l, y, pagina, paginas, dibuja);
        for (const ReportLabel& l : m_def.etiquetas)
            if (l.banda == Band::PageHeader)
                y += etiqueta(p, l, y, pagina, paginas, dibuja);
        // Without columns there are no captions and no rule, and m_x.back() below must not be
        // reached with an empty vector.
        if (m_def.columnas.isEmpty())
            return y;
        y += 1.5 * m_mm;
        const QFont f = fuente(9, true);
        p.setFont(f);
        const double alto = altoLinea(p, f);
        for (qsizetype k = 0; k < m_def.columnas.size(); ++k)
            texto(p, celda(k, y, alto), m_def.columnas[k].titulo,
                  alineacion(m_def.columnas[k].alineacion), dibuja);
        y += alto;
        if (dibuja)
            p.drawLine(QPointF(0, y), QPointF(m_x.back() + m_ancho.back(), y));
        return y + 1 * m_mm;
    }

    // Has to add up the same heights as pie: pagina ends the body at this distance from the
    // bottom, and pie starts drawing there.
    double altoPie(QPainter& p) {
        double alto = 0;
        for (const ReportLabel& l : m_def.etiquetas)
            if (l.banda == Band::PageFooter)
                alto += altoLinea(p, fuente(l.tamano, l.negrita));
        return alto;
    }

    void pie(QPainter& p, int pagina, int paginas, bool dibuja) {
        double y = m_area.height() - altoPie(p);
        for (const ReportLabel& l : m_def.etiquetas)
            if (l.banda == Band::PageFooter)
                y += etiqueta(p, l, y, pagina, paginas, dibuja);
    }

    QRectF celda(qsizetype k, double y, double alto) const {
        const double margen = 1 * m_mm;
        // Half a millimetre is left free on each side so that neighbouring cells do not touch; a
        // column narrower than the margin gets width 0 instead of a negative one.
        return QRectF(m_x[k] + margen / 2, y, std::max(0.0, m_ancho[k] - margen), alto);
    }

    // Draws one item at y and returns the height it uses. The result must not depend on y or
    // dibuja, because pagina measures at 0 without drawing and pinta advances by the same value.
    double cuerpo(QPainter& p, const Item& item, double y, bool dibuja) {
        if (item.etiqueta)
            return etiqueta(p, *item.etiqueta, y, 0, 0, dibuja);
        const ReportLine& l = *item.linea;
        const bool negrita = l.tipo != LineKind::Detail;
        const QFont f = fuente(9, negrita);
        p.setFont(f);
        const double alto = altoLinea(p, f);
        const double ancho = m_x.empty() ? m_area.width() : m_x.back() + m_ancho.back();
        switch (l.tipo) {
            case LineKind::GroupHeader:
                texto(p, QRectF(0, y + alto * 0.25, ancho, alto), l.texto, Qt::AlignLeft, dibuja);
                return alto * 1.25;
            case LineKind::Detail:
                // Bounded by both lists, so a line with more cells than the definition has columns
                // loses the extra ones and a shorter line leaves columns blank.
                for (qsizetype k = 0; k < l.celdas.size() && k < m_def.columnas.size(); ++k)
                    texto(p, celda(k, y, alto), l.celdas[k],
                          alineacion(m_def.columnas[k].alineacion), dibuja);
                return alto;
            case LineKind::GroupFooter:
            case LineKind::Summary: {
                if (dibuja) {
                    QPen pen = p.pen();
                    pen.setWidthF(l.tipo == LineKind::Summary ? 0.5 * m_mm : 0.2 * m_mm);
                    // The wider pen is for this rule alone; restoring keeps it away from the
                    // caption rule of later pages.
                    p.save();
                    p.setPen(pen);
                    p.drawLine(QPointF(0, y + 0.5 * m_mm), QPointF(ancho, y + 0.5 * m_mm));
                    p.restore();
                }
                // The text stands left of the first totalled column; when the first
                // column is totalled, the text takes a line of its own above the totals.
                qsizetype primera = 0;
                // For cells "", "", "12" this stops at 2, and the text may run up to the left edge
                // of the third column. When every cell is empty and there is one per column, it
                // ends past the last column and the text gets the full width.
                while (primera < l.celdas.size() && l.celdas[primera].isEmpty())
                    ++primera;
                const bool lineaPropia = primera == 0 && !l.celdas.isEmpty() && !l.texto.isEmpty();
                const double hasta = primera > 0 && primera < static_cast<qsizetype>(m_x.size())
                                         ? m_x[primera]
                                         : ancho;
                const double ty = y + 1 * m_mm;
                texto(p, QRectF(0.5 * m_mm, ty, hasta - m_mm, alto), l.texto, Qt::AlignLeft,
                      dibuja);
                const double ly = lineaPropia ? ty + alto : ty;
                for (qsizetype k = 0; k < l.celdas.size() && k < m_def.columnas.size(); ++k)
                    if (!l.celdas[k].isEmpty())
                        texto(p, celda(k, ly, alto), l.celdas[k],
                              alineacion(m_def.columnas[k].alineacion), dibuja);
                return (lineaPropia ? 2 * alto : alto) + 2 * m_mm;
            }
        }
        return alto;
    }

    // The items of each page.
    std::vector<std::vector<Item>> pagina(QPainter& p) {
        std::vector<Item> items;
        for (const ReportLine& l : m_run.lineas())
            items.push_back({&l, nullptr, 0});
        for (const ReportLabel& l : m_def.etiquetas)
            if (l.banda == Band::Summary)
                items.push_back({nullptr, &l, 0});
        for (Item& item : items)
            item.alto = cuerpo(p, item, 0, false);

        const double limite = m_area.height() - altoPie(p);
        std::vector<std::vector<Item>> paginas(1);
        double y = encabezado(p, true, 1, 1, false);
        // Later pages lack the title labels, so their body starts higher whenever there are any.
        // The page numbers passed here have no effect, as heights come from fonts alone.
        const double inicio = encabezado(p, false, 1, 1, false);
        for (std::size_t i = 0; i < items.size(); ++i) {
            double necesario = items[i].alto;
            // A group header keeps its first line with it.
            if (items[i].linea && items[i].linea->tipo == LineKind::GroupHeader &&
                i + 1 < items.size())
                necesario += items[i + 1].alto;
            // With the limit at 250, y at 240, a group header of 6 and a following line of 5, 251
            // does not fit and the header opens a new page. An item too tall for any page is still
            // placed on an empty one, so no blank page comes before it.
            if (y + necesario > limite && !paginas.back().empty()) {
                paginas.emplace_back();
                y = inicio;
            }
            paginas.back().push_back(items[i]);
            // Only the item's own height is added; the following line counts for itself on its
            // turn.
            y += items[i].alto;
        }
        return paginas;
    }

    const ReportRun& m_run;
    const ReportDefinition& m_def;
    QPrinter& m_impresora;
    QDate m_fecha;
    QRectF m_area;
    double m_mm = 1;
    // Left edge and width of each column in pixels, after shrinking, with the same index as
    // m_def.columnas.
    std::vector<double> m_x, m_ancho;
};

}  // namespace

// The one margin applies to all four sides. Call it before painting, because pinta reads the page
// layout once at its start.
void ConfiguraImpresora(const ReportDefinition& definicion, QPrinter& impresora) {
    impresora.setPageOrientation(definicion.horizontal ? QPageLayout::Landscape
                                                       : QPageLayout::Portrait);
    const double m = definicion.margen;
    impresora.setPageMargins(QMarginsF(m, m, m, m), QPageLayout::Millimeter);
}

int DibujaReporte(const ReportRun& run, QPrinter& impresora, const QDate& fecha) {
    return Pintor(run, impresora, fecha).pinta();
}

int GuardaPdf(const ReportRun& run, const QString& archivo, const QDate& fecha) {
    // QPrinter says nothing when its file cannot be written (a full disk), so the PDF
    // goes to a temporary file beside the target, is checked to end whole and only
    // then replaces the target: a failed save is an error and leaves the old file.
    QTemporaryFile temporal(archivo + QStringLiteral(".XXXXXX"));
    if (!temporal.open())
        throw ReportQueryError("cannot write " + archivo.toStdString(), std::nullopt,
                               temporal.errorString().toStdString());
    // Readable as a file saved anew would be; a temporary file is the owner's alone.
    temporal.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Closing keeps the file and its name, which QPrinter then opens by itself. Any exception from
    // here on makes the destructor delete it.
    temporal.close();
    QPrinter impresora(QPrinter::HighResolution);
    impresora.setOutputFormat(QPrinter::PdfFormat);
    impresora.setOutputFileName(temporal.fileName());
    impresora.setPageSize(QPageSize(QPageSize::Letter));
    impresora.setDocName(run.definicion().titulo);
    ConfiguraImpresora(run.definicion(), impresora);
    const int paginas = DibujaReporte(run, impresora, fecha);
    // A whole PDF ends with the "%%EOF" marker, looked for in the last 16 bytes. The size is
    // tested first so that seek never gets a negative position.
    if (!temporal.open() || temporal.size() < 16 || !temporal.seek(temporal.size() - 16) ||
        !temporal.read(16).contains("%%EOF"))
        throw ReportQueryError("cannot write " + archivo.toStdString());
    temporal.close();
    std::error_code error;
    // Used instead of QFile::rename, which refuses to replace an existing file.
    std::filesystem::rename(QFile::encodeName(temporal.fileName()).toStdString(),
                            QFile::encodeName(archivo).toStdString(), error);
    if (error)
        throw ReportQueryError("cannot write " + archivo.toStdString(), std::nullopt,
                               error.message());
    // Done only after the rename succeeded; until then the temporary file must still be removed on
    // failure.
    temporal.setAutoRemove(false);
    return paginas;
}

}  // namespace sa::storeadmin
