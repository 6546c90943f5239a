/*
 * Carries "Guardar como" from the question to the written file. SaveListAs asks through the
 * installed asker, settles which rows go out and hands them to SaveList, which picks the writer by
 * format; both text forms pass through ListText. The writers get a copy made by rowsOf, so cells
 * that were not chosen are gone before any format code runs. The asker is the one piece of shared
 * state, swapped for a while by ScopedListSaveDialog. A UserError thrown while saving becomes a
 * message and a false result.
 */
#include "rejilla/ListExport.h"

#include "error/Error.h"
#include "exportar/ExportaRejilla.h"
#include "messages/MessageService.h"
#include "ui/SRDlgs.h"
#include "win/WinPaths.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QStandardItemModel>

#include <algorithm>
#include <memory>
#include <utility>

namespace sa::storeadmin {

namespace {

// The chosen rows and columns as a model of their own, which the grid export writes
// whole.
std::unique_ptr<QStandardItemModel> rowsOf(const QAbstractItemModel& model,
                                           const QList<int>& columns, const QList<int>& rows) {
    // Starts with no rows but the full column count. Row r of the copy is the r-th chosen row, not
    // row r of the source.
    auto out = std::make_unique<QStandardItemModel>(0, static_cast<int>(columns.size()));
    QStringList captions;
    for (const int c : columns)
        captions << exportar::EncabezadoExportado(model, c);
    out->setHorizontalHeaderLabels(captions);
    for (const int r : rows) {
        QList<QStandardItem*> items;
        for (const int c : columns)
            items << new QStandardItem(exportar::CeldaExportada(model, r, c));
        // The copy takes ownership of the items here, so they go away with the returned model.
        out->appendRow(items);
    }
    return out;
}

// Returned by reference, because ScopedListSaveDialog replaces the function held here; the static
// is set to the real dialog on first use.
ListSaveAsker& installedAsker() {
    static ListSaveAsker asker = AskListSave;
    return asker;
}

}  // namespace

// The formats must stand in the order of the filter's description and pattern pairs, since
// AskListSave turns the filter's position into an index.
ListSaveOffer PeopleListOffer() {
    return {QStringLiteral("Archivos de Excel (*.xls)|*.XLS|Archivos HTML (*.htm,*.html)|*.htm;"
                           "*.html|Archivos para Outlook (*.csv)|*.csv|Archivos para Netscape "
                           "(*.csv)|*.csv"),
            QStringLiteral("csv"),
            {ListFormat::Spreadsheet, ListFormat::Html, ListFormat::Outlook, ListFormat::Netscape}};
}

ListSaveOffer OrdersListOffer() {
    return {
        QStringLiteral("Archivos HTML (*.htm,*.html)|*.htm;*.html|Archivos de Excel (*.xls)|*.XLS"),
        QStringLiteral("html"),
        {ListFormat::Html, ListFormat::Spreadsheet}};
}

std::optional<ListSaveChoice> AskListSave(QWidget* parent, const ListSaveOffer& offer,
                                          bool wholeListEnabled) {
    ui::TChkbSaveDialog dialog;
    dialog.InitialDir = QString::fromStdString(win::programDir().string());
    dialog.DefaultExt = offer.defaultExt;
    dialog.Filter = offer.filter;
    dialog.FilterIndex = 1;
    dialog.setTextoCheckBox(QStringLiteral("Guardar todo el listado"));
    dialog.DialogoCheckBox()->setEnabled(wholeListEnabled);
    if (!dialog.Execute(parent) || dialog.FileName.isEmpty() || offer.formats.empty())
        return std::nullopt;
    // Positions count from 1, so filter 3 gives formats[2], and a position out of range goes to
    // the nearest end. The empty check above keeps clamp's upper bound from falling below its
    // lower one.
    const auto index = static_cast<std::size_t>(
        std::clamp(dialog.FilterIndex, 1, static_cast<int>(offer.formats.size())) - 1);
    return ListSaveChoice{dialog.FileName, offer.formats[index],
                          wholeListEnabled && dialog.DialogoCheckBox()->isChecked()};
}

ListSaveAsker& ListSaveDialog() {
    return installedAsker();
}

// Keeps the asker that was installed, so nested objects unwind to the right one when destroyed in
// reverse order.
ScopedListSaveDialog::ScopedListSaveDialog(ListSaveAsker asker)
    : m_before(std::exchange(installedAsker(), std::move(asker))) {}

ScopedListSaveDialog::~ScopedListSaveDialog() {
    installedAsker() = std::move(m_before);
}

QString ListText(const QAbstractItemModel& model, const QList<int>& columns, const QList<int>& rows,
                 ListFormat format) {
    const auto chosen = rowsOf(model, exportar::ColumnasExportadas(model, columns), rows);
    // The last argument is false for Netscape alone, which leaves out the caption line.
    return exportar::TextoCsv(*chosen, {}, format != ListFormat::Netscape);
}

void SaveList(const QAbstractItemModel& model, const QList<int>& columns, const QList<int>& rows,
              ListFormat format, const QString& file, const QString& title) {
    switch (format) {
        case ListFormat::Spreadsheet:
        case ListFormat::Html: {
            const auto chosen = rowsOf(model, exportar::ColumnasExportadas(model, columns), rows);
            ExportaRejilla(
                *chosen, {},
                format == ListFormat::Html ? FormatoExportacion::Html : FormatoExportacion::Xlsx,
                file, title);
            return;
        }
        case ListFormat::Outlook:
        case ListFormat::Netscape:
            exportar::GuardaTexto(file, ListText(model, columns, rows, format));
            return;
    }
}

bool SaveListAs(QWidget* parent, const QAbstractItemModel& model, const QList<int>& columns,
                const QList<int>& selectedRows, const ListSaveOffer& offer, const QString& title,
                bool wholeListEnabled) {
    const std::optional<ListSaveChoice> choice = ListSaveDialog()(parent, offer, wholeListEnabled);
    if (!choice)
        return false;
    QList<int> rows;
    if (choice->wholeList) {
        for (int r = 0; r < model.rowCount(); ++r)
            rows << r;
    } else {
        rows = selectedRows;
        // Rows are written in the grid's order whatever order they were selected in: 3, 1, 4 goes
        // out as 1, 3, 4.
        std::sort(rows.begin(), rows.end());
    }
    // Only UserError is turned into a message here; other exceptions go on to the caller.
    try {
        SaveList(model, columns, rows, choice->format, choice->file, title);
    } catch (const UserError& e) {
        ui::showError(QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

}  // namespace sa::storeadmin
