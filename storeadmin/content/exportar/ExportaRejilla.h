#pragma once
// Exporting a grid and opening a mail, the two helpers shared by the list frames.
//
// ExportaRejilla writes the rows of a model as a spreadsheet (XLSX, with
// libxlsxwriter), an HTML table or comma-separated text. Only what the grid shows is
// written: the header captions (Qt::DisplayRole of the horizontal header) and the
// Qt::DisplayRole texts of the given columns, row by row in the model's order (the
// caller hands a model that holds exactly the rows to export, e.g. a proxy of the
// selected rows). Layout of each format:
// - XLSX: one sheet "Hoja1", the captions in row 1, every cell written as text; the
//   workbook's title property is `titulo`. A text longer than a cell holds (32,767
//   characters) is written cut at that length, and once the file is saved a warning
//   through the message service says how many cells were cut.
// - HTML: UTF-8, <title> and <h1> `titulo`, one <table> with a <thead> of <th> captions
//   and one <tr> per row; every text is HTML-escaped.
// - CSV: UTF-8 with a byte-order mark (so that a spreadsheet reads the accents),
//   fields separated by "," and lines ended by CR LF (RFC 4180); a field holding a
//   comma, a quote, a line break or a leading or trailing blank is quoted and its
//   quotes doubled. A text starting with "=", "+", "-", "@", a tab or a CR is written
//   with a leading "'" so that a spreadsheet opening the file does not run it as a
//   formula; a plain number ("-12.50", "+3") is left as it is since it runs nothing.
// Every file is written to a temporary file in the target's folder and renamed over
// the target, so a failed export leaves an existing file as it was.

#include <QAbstractItemModel>
#include <QList>
#include <QString>

namespace sa::exportar {

enum class FormatoExportacion { Xlsx, Html, Csv };

// Writes the model's rows (columns in the given order; an empty list means every
// column) to `archivo`. Throws sa::UserError ("No se pudo guardar el archivo " + the
// file) when the file cannot be written.
void ExportaRejilla(const QAbstractItemModel& modelo, const QList<int>& columnas,
                    FormatoExportacion formato, const QString& archivo, const QString& titulo);

// What the formats are made of: the columns written (the given ones; none given means
// every column), a column's caption and a cell's text, as the grid shows them.
QList<int> ColumnasExportadas(const QAbstractItemModel& modelo, const QList<int>& columnas);
QString EncabezadoExportado(const QAbstractItemModel& modelo, int columna);
QString CeldaExportada(const QAbstractItemModel& modelo, int fila, int columna);

// Writes `texto` as UTF-8 to `archivo` as the formats are written (temporary file,
// then rename). Throws sa::UserError as ExportaRejilla does, also for a blank name.
void GuardaTexto(const QString& archivo, const QString& texto);

// The texts of the file formats, for tests and the dialog. The CSV text without its
// line of captions when `conTitulos` is false.
QString TextoCsv(const QAbstractItemModel& modelo, const QList<int>& columnas,
                 bool conTitulos = true);
QString TextoHtml(const QAbstractItemModel& modelo, const QList<int>& columnas,
                  const QString& titulo);
// One CSV field as it is written (quoted and protected as above).
QString CampoCsv(const QString& texto);

}  // namespace sa::exportar

// The windows call these without the namespace.
using sa::exportar::ExportaRejilla;
using sa::exportar::FormatoExportacion;
