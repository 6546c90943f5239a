#include "rejilla/ListExport.h"

#include "error/Error.h"
#include "exportar/ExportaRejilla.h"
#include "messages/MessageService.h"
#include "ui/SRDlgs.h"
#include "win/AtomicFile.h"
#include "win/WinPaths.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QStandardItemModel>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>

namespace sa::storeadmin {

namespace {

// The chosen rows and columns as a model of their own, which the grid export writes
// whole.
std::unique_ptr<QStandardItemModel> rowsOf(const QAbstractItemModel& model,
                                           const QList<int>& columns, const QList<int>& rows) {
    auto out = std::make_unique<QStandardItemModel>(0, static_cast<int>(columns.size()));
    QStringList captions;
    for (const int c : columns)
        captions << exportar::EncabezadoExportado(model, c);
    out->setHorizontalHeaderLabels(captions);
    for (const int r : rows) {
        QList<QStandardItem*> items;
        for (const int c : columns)
            items << new QStandardItem(exportar::CeldaExportada(model, r, c));
        out->appendRow(items);
    }
    return out;
}

[[noreturn]] void notSaved(const QString& file, const std::string& detail) {
    throw UserError((QStringLiteral("No se pudo guardar el archivo ") + file).toStdString(),
                    std::nullopt, detail);
}

ListSaveAsker& installedAsker() {
    static ListSaveAsker asker = AskListSave;
    return asker;
}

}  // namespace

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
    const auto index = static_cast<std::size_t>(
        std::clamp(dialog.FilterIndex, 1, static_cast<int>(offer.formats.size())) - 1);
    return ListSaveChoice{dialog.FileName, offer.formats[index],
                          wholeListEnabled && dialog.DialogoCheckBox()->isChecked()};
}

ListSaveAsker& ListSaveDialog() {
    return installedAsker();
}

ScopedListSaveDialog::ScopedListSaveDialog(ListSaveAsker asker)
    : m_before(std::exchange(installedAsker(), std::move(asker))) {}

ScopedListSaveDialog::~ScopedListSaveDialog() {
    installedAsker() = std::move(m_before);
}

QString ListText(const QAbstractItemModel& model, const QList<int>& columns, const QList<int>& rows,
                 ListFormat format) {
    const QList<int> shown = exportar::ColumnasExportadas(model, columns);
    QStringList lines;
    QStringList captions;
    QStringList rule;
    for (const int c : shown) {
        const QString text = exportar::EncabezadoExportado(model, c);
        captions << exportar::CampoCsv(text);
        rule << QString(text.size(), QLatin1Char('-'));
    }
    lines << captions.join(QLatin1Char(',')) << rule.join(QLatin1Char(','));
    for (const int r : rows) {
        QStringList fields;
        for (const int c : shown)
            fields << exportar::CampoCsv(exportar::CeldaExportada(model, r, c));
        lines << fields.join(QLatin1Char(','));
    }
    if (format == ListFormat::Outlook)
        lines.removeAt(1);
    else if (format == ListFormat::Netscape)
        lines.remove(0, 2);
    QString text(QChar(0xFEFF));
    for (const QString& line : std::as_const(lines))
        text += line + QStringLiteral("\r\n");
    return text;
}

void SaveList(const QAbstractItemModel& model, const QList<int>& columns, const QList<int>& rows,
              ListFormat format, const QString& file, const QString& title) {
    if (file.trimmed().isEmpty())
        notSaved(file, "no file name");
    const QList<int> shown = exportar::ColumnasExportadas(model, columns);
    switch (format) {
        case ListFormat::Spreadsheet:
        case ListFormat::Html: {
            const auto chosen = rowsOf(model, shown, rows);
            ExportaRejilla(
                *chosen, {},
                format == ListFormat::Html ? FormatoExportacion::Html : FormatoExportacion::Xlsx,
                file, title);
            return;
        }
        case ListFormat::Outlook:
        case ListFormat::Netscape: {
            const QByteArray bytes = ListText(model, shown, rows, format).toUtf8();
            try {
                win::writeFileAtomically(std::filesystem::path(file.toStdString()),
                                         std::string_view(bytes.constData(), bytes.size()));
            } catch (const std::exception& e) {
                notSaved(file, e.what());
            }
            return;
        }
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
        std::sort(rows.begin(), rows.end());
    }
    try {
        SaveList(model, columns, rows, choice->format, choice->file, title);
    } catch (const UserError& e) {
        ui::showError(QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

}  // namespace sa::storeadmin
