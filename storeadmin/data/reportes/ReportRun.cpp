/*
 * Turns query rows into a flat list of formatted body lines, all of it in the ReportRun
 * constructor. Field names are first resolved to column positions; then one pass over the rows
 * emits group headers, details and footers. Two accumulators run side by side, one reset at each
 * group end and one kept for the closing summary. Cells and totals go through the same value
 * formatter, so a sum looks like the column above it when that column is an integer, number or
 * money one.
 */
#include "reportes/ReportRun.h"

#include <QDateTime>
#include <QLocale>

#include <vector>

namespace sa::storeadmin {
namespace {

QString separado(double valor) {
    // Commas between thousands and a point before the decimals, whatever the desktop's
    // locale: reports print the same everywhere.
    static const QLocale c(QLocale::English, QLocale::UnitedStates);
    // Rounds to two decimals: 1234567.891 becomes "1,234,567.89".
    return c.toString(valor, 'f', 2);
}

// Running sums and counts, one slot per report column. Slot k belongs to columnas[k], and
// indices[k] says where that column sits in the row, so the lists must keep the same order and
// length.
struct Totales {
    std::vector<double> sumas;
    std::vector<int> cuentas;
    explicit Totales(qsizetype n) : sumas(n, 0.0), cuentas(n, 0) {}
    void agrega(const QVariantList& fila, const QList<int>& indices) {
        for (qsizetype k = 0; k < indices.size(); ++k) {
            const QVariant& v = fila[indices[k]];
            // Nulls touch neither counter. A value that is not a number is counted but adds
            // nothing: 10, null and "x" give a count of 2 and a sum of 10.
            if (v.isNull())
                continue;
            ++cuentas[k];
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (ok)
                sumas[k] += d;
        }
    }
    QStringList celdas(const QList<ReportColumn>& columnas) const {
        QStringList out;
        for (qsizetype k = 0; k < columnas.size(); ++k) {
            switch (columnas[k].total) {
                case TotalKind::None:
                    out << QString();
                    break;
                case TotalKind::Count:
                    out << QString::number(cuentas[k]);
                    break;
                case TotalKind::Sum: {
                    // A sum needs a numeric format, so a column formatted as text, date or yes/no
                    // shows its sum as a plain number: 12.5 prints as "12.50". Integer columns
                    // drop any fraction of the sum.
                    const ColumnFormat f =
                        columnas[k].formato == ColumnFormat::Integer ? ColumnFormat::Integer
                        : columnas[k].formato == ColumnFormat::Money ? ColumnFormat::Money
                                                                     : ColumnFormat::Number;
                    out << FormateaValor(
                        f == ColumnFormat::Integer
                            ? QVariant::fromValue<qint64>(static_cast<qint64>(sumas[k]))
                            : QVariant(sumas[k]),
                        f);
                    break;
                }
            }
        }
        return out;
    }
};

}  // namespace

QString FormateaValor(const QVariant& valor, ColumnFormat formato) {
    if (valor.isNull() || !valor.isValid())
        return QString();
    switch (formato) {
        case ColumnFormat::Text:
            // Dates and booleans get the report's own spelling even in a text column; other types
            // go on to the trimming at the end.
            if (valor.metaType().id() == QMetaType::QDate)
                return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
            if (valor.metaType().id() == QMetaType::Bool)
                return valor.toBool() ? QStringLiteral("Sí") : QStringLiteral("No");
            break;
        case ColumnFormat::Integer:
            return QString::number(valor.toLongLong());
        case ColumnFormat::Number:
            return separado(valor.toDouble());
        case ColumnFormat::Money: {
            const double d = valor.toDouble();
            // The sign goes before the currency mark, so -1234.5 prints as "-$1,234.50".
            return (d < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + separado(d < 0 ? -d : d);
        }
        case ColumnFormat::Date: {
            const QDate d = valor.metaType().id() == QMetaType::QDateTime
                                ? valor.toDateTime().date()
                                : valor.toDate();
            // A value that does not convert to a date is shown as it came instead of leaving the
            // cell blank.
            return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : valor.toString();
        }
        case ColumnFormat::YesNo:
            return valor.toBool() ? QStringLiteral("Sí") : QStringLiteral("No");
    }
    QString s = valor.toString();
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}

QString TextoEtiqueta(const QString& texto, int pagina, int paginas, const QDate& fecha) {
    QString s = texto;
    // The closing bracket is part of each mark, so "[PAGINA]" never matches inside "[PAGINAS]".
    // For page 2 of 5, "[PAGINA]/[PAGINAS]" becomes "2/5".
    s.replace(QLatin1String("[PAGINAS]"), QString::number(paginas));
    s.replace(QLatin1String("[PAGINA]"), QString::number(pagina));
    s.replace(QLatin1String("[FECHA]"), fecha.toString(QStringLiteral("dd/MM/yyyy")));
    return s;
}

ReportRun::ReportRun(const ReportDefinition& definicion, const ReportTable& datos)
    : m_definicion(definicion) {
    const QList<ReportColumn>& columnas = m_definicion.columnas;
    QList<int> indices;
    // Maps a field name to its position in the query's rows. A missing field throws here, before
    // any line is built, so the row loop can index without checking.
    auto indice = [&](const QString& campo) {
        const int i = datos.columna(campo.trimmed());
        if (i < 0)
            throw ReportQueryError("the report's query returns no field " + campo.toStdString());
        return i;
    };
    for (const ReportColumn& c : columnas)
        indices << indice(c.campo);
    const bool agrupado = m_definicion.agrupado();
    // The grouping field is looked up only when the report groups; -1 otherwise, and the loop
    // tests agrupado before using it.
    const int grupo = agrupado ? indice(m_definicion.agrupacion.campo) : -1;
    const int descripcion =
        agrupado && !m_definicion.agrupacion.campoDescripcion.trimmed().isEmpty()
            ? indice(m_definicion.agrupacion.campoDescripcion)
            : -1;
    const bool totales = m_definicion.tieneTotales();

    Totales general(columnas.size());
    Totales parcial(columnas.size());
    bool abierto = false;
    QVariant actual;
    auto cierraGrupo = [&] {
        if (!abierto)
            return;
        m_lineas.append({LineKind::GroupFooter, m_definicion.agrupacion.textoTotal,
                         totales ? parcial.celdas(columnas) : QStringList()});
        parcial = Totales(columnas.size());
        abierto = false;
    };
    for (const QVariantList& fila : datos.filas) {
        // Only neighbouring rows are compared, so the query must sort by the grouping field: A, A,
        // B, A yields three groups. Testing abierto first lets the first row open a group even
        // when its value is null, which would equal the empty actual.
        if (agrupado && (!abierto || fila[grupo] != actual)) {
            cierraGrupo();
            actual = fila[grupo];
            QString texto =
                m_definicion.agrupacion.titulo + FormateaValor(actual, ColumnFormat::Text);
            if (descripcion >= 0) {
                const QString d = FormateaValor(fila[descripcion], ColumnFormat::Text);
                if (!d.isEmpty())
                    texto += QStringLiteral("  ") + d;
            }
            m_lineas.append({LineKind::GroupHeader, texto, {}});
            abierto = true;
        }
        QStringList celdas;
        for (qsizetype k = 0; k < columnas.size(); ++k)
            celdas << FormateaValor(fila[indices[k]], columnas[k].formato);
        m_lineas.append({LineKind::Detail, QString(), celdas});
        general.agrega(fila, indices);
        // Without grouping this also accumulates but is never printed, since no group is ever
        // open.
        parcial.agrega(fila, indices);
        ++m_filas;
    }
    // No later row closes the last group, so it is closed here, ahead of the summary. With no rows
    // this does nothing, and a totalled report still gets a summary of zeros.
    cierraGrupo();
    if (totales)
        m_lineas.append({LineKind::Summary, m_definicion.textoTotal, general.celdas(columnas)});
}

}  // namespace sa::storeadmin
