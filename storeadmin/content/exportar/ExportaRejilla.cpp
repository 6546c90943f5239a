/*
 * Exports the display texts of a table model to a workbook, an HTML page or a CSV file.
 * ExportaRejilla picks the format; the two text formats are built whole in memory and saved by
 * GuardaTexto, while the workbook is written cell by cell to a temporary file that then takes the
 * target's name. Failures to save end in noSeGuardo, which throws a UserError naming the file.
 */
#include "exportar/ExportaRejilla.h"

#include "error/Error.h"
#include "messages/MessageService.h"
#include "win/AtomicFile.h"

#include <xlsxwriter.h>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace sa::exportar {

namespace {

// Keeps the technical reason apart from the sentence for the user. It never returns, so callers
// need no return after it.
[[noreturn]] void noSeGuardo(const QString& archivo, const std::string& detalle) {
    throw UserError((QStringLiteral("No se pudo guardar el archivo ") + archivo).toStdString(),
                    std::nullopt, detalle);
}

// The most characters a cell of a sheet holds.
constexpr qsizetype kMaximoCelda = 32767;

// The text as a cell holds it: cut at the cell's limit (never between the two halves
// of a character outside the basic plane); `recortadas` counts the texts cut.
QString textoDeCelda(const QString& texto, int& recortadas) {
    if (texto.size() <= kMaximoCelda)
        return texto;
    ++recortadas;
    // Lengths are in UTF-16 units. If unit 32767 is the first half of a pair, the text is cut to
    // 32766 units instead.
    qsizetype largo = kMaximoCelda;
    if (texto.at(largo - 1).isHighSurrogate())
        --largo;
    return texto.left(largo);
}

void escribeXlsx(const QAbstractItemModel& modelo, const QList<int>& columnas,
                 const QString& archivo, const QString& titulo) {
    const QFileInfo destino(archivo);
    // The workbook is written under a temporary name beside the target, then renamed.
    QTemporaryFile temporal(destino.absolutePath() + QStringLiteral("/.") + destino.fileName() +
                            QStringLiteral(".XXXXXX"));
    // Opening creates the file and settles its unique name, which fileName() gives afterwards.
    if (!temporal.open())
        noSeGuardo(archivo, temporal.errorString().toStdString());
    const QByteArray nombreTemporal = QFile::encodeName(temporal.fileName());
    // Closed so that the workbook library can open it by name. The object still removes the file
    // when it is destroyed, until that is switched off below.
    temporal.close();

    lxw_workbook* libro = workbook_new(nombreTemporal.constData());
    if (!libro)
        noSeGuardo(archivo, "the workbook could not be created");
    const QByteArray tituloUtf8 = titulo.toUtf8();
    lxw_doc_properties propiedades{};
    propiedades.title = const_cast<char*>(tituloUtf8.constData());
    workbook_set_properties(libro, &propiedades);
    lxw_worksheet* hoja = workbook_add_worksheet(libro, "Hoja1");
    // Without a sheet the error is set from the start, so the lambda below returns early and never
    // uses the null pointer.
    lxw_error error = hoja ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    int recortadas = 0;
    const auto escribe = [&](int fila, int columna, const QString& texto) {
        // The first error is kept and stops all later writes. An empty text leaves its cell out of
        // the sheet.
        if (error != LXW_NO_ERROR || texto.isEmpty())
            return;
        error = worksheet_write_string(
            hoja, static_cast<lxw_row_t>(fila), static_cast<lxw_col_t>(columna),
            textoDeCelda(texto, recortadas).toUtf8().constData(), nullptr);
    };
    for (int c = 0; c < columnas.size(); ++c)
        escribe(0, c, EncabezadoExportado(modelo, columnas[c]));
    // Row 0 of the sheet holds the headings, so row 0 of the model goes to row 1.
    for (int f = 0; f < modelo.rowCount(); ++f)
        for (int c = 0; c < columnas.size(); ++c)
            escribe(f + 1, c, CeldaExportada(modelo, f, columnas[c]));
    // Called even after an error, because closing also frees the workbook. Its own result counts
    // only if nothing failed before.
    const lxw_error cierre = workbook_close(libro);
    if (error == LXW_NO_ERROR)
        error = cierre;
    if (error != LXW_NO_ERROR) {
        QFile::remove(temporal.fileName());
        noSeGuardo(archivo, lxw_strerror(error));
    }
    // The rename replaces an existing target in one step, so until here the old file is intact.
    if (std::rename(nombreTemporal.constData(), QFile::encodeName(archivo).constData()) != 0) {
        // Copied before the removal, which could change errno.
        const std::string detalle = std::strerror(errno);
        QFile::remove(temporal.fileName());
        noSeGuardo(archivo, detalle);
    }
    // The temporary name is gone after the rename, so there is nothing left to remove.
    temporal.setAutoRemove(false);
    // Temporary files are created for their owner alone; this lets the group and others read the
    // result.
    QFile(archivo).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // A cut text is no failure: the file is already in place and the user is only told.
    if (recortadas > 0) {
        ui::MessageRequest aviso;
        aviso.kind = ui::MessageKind::Warning;
        aviso.caption = ui::captions::Warning;
        aviso.text = QStringLiteral(
                         "Se guardó el archivo %1, pero %2 celda(s) tenían más de "
                         "32,767 caracteres, el máximo de una celda de Excel, y se "
                         "guardaron recortadas a ese largo.")
                         .arg(archivo, QString::number(recortadas));
        ui::showMessage(aviso);
    }
}

// Accepts "-1,234.50" and "+5", but not ".5", "1e5" or "5%". It lets signed numbers through
// CampoCsv without an apostrophe.
bool esNumero(const QString& texto) {
    static const QRegularExpression numero(QStringLiteral("^[-+]?[0-9][0-9,]*(\\.[0-9]+)?$"));
    return numero.match(texto).hasMatch();
}

}  // namespace

// Spreadsheets may run a text starting with one of these characters as a formula, so an apostrophe
// is put before it. "-5" is a number and stays, while "-5+A1" becomes "'-5+A1".
QString CampoCsv(const QString& texto) {
    QString campo = texto;
    if (!campo.isEmpty() && !esNumero(campo)) {
        const QChar primero = campo.front();
        if (primero == u'=' || primero == u'+' || primero == u'-' || primero == u'@' ||
            primero == u'\t' || primero == u'\r')
            campo.prepend(QLatin1Char('\''));
    }
    const bool entreComillas =
        campo.contains(QLatin1Char(',')) || campo.contains(QLatin1Char('"')) ||
        campo.contains(QLatin1Char('\n')) || campo.contains(QLatin1Char('\r')) ||
        (!campo.isEmpty() && (campo.front().isSpace() || campo.back().isSpace()));
    if (!entreComillas)
        return campo;
    // Inner quotes are doubled before the outer ones are added; the other way round the outer ones
    // would be doubled too.
    campo.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + campo + QLatin1Char('"');
}

QString TextoCsv(const QAbstractItemModel& modelo, const QList<int>& columnas, bool conTitulos) {
    const QList<int> cols = ColumnasExportadas(modelo, columnas);
    // A byte order mark, so that a spreadsheet program reads the saved file as UTF-8.
    QString texto(QChar(0xFEFF));
    QStringList campos;
    if (conTitulos) {
        for (const int c : cols)
            campos << CampoCsv(EncabezadoExportado(modelo, c));
        texto += campos.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    for (int f = 0; f < modelo.rowCount(); ++f) {
        campos.clear();
        for (const int c : cols)
            campos << CampoCsv(CeldaExportada(modelo, f, c));
        texto += campos.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return texto;
}

QString TextoHtml(const QAbstractItemModel& modelo, const QList<int>& columnas,
                  const QString& titulo) {
    const QList<int> cols = ColumnasExportadas(modelo, columnas);
    // Escaped once for both places where it appears, the page title and the heading.
    const QString t = titulo.toHtmlEscaped();
    QString html = QStringLiteral(
                       "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>%1</title>\n</head>\n<body>\n<h1>%1</h1>\n"
                       "<table border=\"1\">\n<thead>\n<tr>")
                       .arg(t);
    for (const int c : cols)
        html += QStringLiteral("<th>") + EncabezadoExportado(modelo, c).toHtmlEscaped() +
                QStringLiteral("</th>");
    html += QStringLiteral("</tr>\n</thead>\n<tbody>\n");
    for (int f = 0; f < modelo.rowCount(); ++f) {
        html += QStringLiteral("<tr>");
        for (const int c : cols)
            html += QStringLiteral("<td>") + CeldaExportada(modelo, f, c).toHtmlEscaped() +
                    QStringLiteral("</td>");
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</tbody>\n</table>\n</body>\n</html>\n");
    return html;
}

// An empty list means all columns of the model. A given list is returned unchanged, so its order
// and any repeats show in the export.
QList<int> ColumnasExportadas(const QAbstractItemModel& modelo, const QList<int>& columnas) {
    if (!columnas.isEmpty())
        return columnas;
    QList<int> todas;
    for (int c = 0; c < modelo.columnCount(); ++c)
        todas << c;
    return todas;
}

QString EncabezadoExportado(const QAbstractItemModel& modelo, int columna) {
    return modelo.headerData(columna, Qt::Horizontal, Qt::DisplayRole).toString();
}

// Reads the display role, so the export has the text a view would show, not the raw value. Only
// top-level rows are reached.
QString CeldaExportada(const QAbstractItemModel& modelo, int fila, int columna) {
    return modelo.index(fila, columna).data(Qt::DisplayRole).toString();
}

void GuardaTexto(const QString& archivo, const QString& texto) {
    if (archivo.trimmed().isEmpty())
        noSeGuardo(archivo, "no file name");
    const QByteArray bytes = texto.toUtf8();
    // Any standard exception becomes the same UserError that a failed workbook gives, with its
    // text as the detail.
    try {
        win::writeFileAtomically(std::filesystem::path(archivo.toStdString()),
                                 std::string_view(bytes.constData(), bytes.size()));
    } catch (const std::exception& e) {
        noSeGuardo(archivo, e.what());
    }
}

void ExportaRejilla(const QAbstractItemModel& modelo, const QList<int>& columnas,
                    FormatoExportacion formato, const QString& archivo, const QString& titulo) {
    // Checked here as well as in GuardaTexto because the workbook branch does not pass through it.
    if (archivo.trimmed().isEmpty())
        noSeGuardo(archivo, "no file name");
    switch (formato) {
        case FormatoExportacion::Xlsx:
            // The empty list is resolved here because escribeXlsx uses the columns as given; the
            // text builders resolve it themselves.
            escribeXlsx(modelo, ColumnasExportadas(modelo, columnas), archivo, titulo);
            return;
        case FormatoExportacion::Html:
            GuardaTexto(archivo, TextoHtml(modelo, columnas, titulo));
            return;
        case FormatoExportacion::Csv:
            GuardaTexto(archivo, TextoCsv(modelo, columnas));
            return;
    }
}

}  // namespace sa::exportar
