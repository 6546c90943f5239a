#pragma once
// ListExport: "Guardar como" of the list frames. A save dialog with a check box
// "Guardar todo el listado" asks for the file and its form; the whole list is saved when
// the box is ticked, else the selected rows; only the columns the grid shows are
// written, with their captions, in the grid's order.
//
// The forms, one per filter of the dialog (the filter's position, from 1, picks it):
// - people (customers, sellers, visitors): default extension "csv", filters Excel,
//   HTML, Outlook and Netscape;
// - orders: default extension "html", filters HTML and Excel.
// Excel, HTML and Outlook are the spreadsheet, HTML table and comma text of the grid
// export (exportar/ExportaRejilla.h): the Outlook form is the comma text with the
// captions as its first line (the address book reads them as its field names), and
// the Netscape form the same text without them (its address book takes rows only).
// Text layout: UTF-8 with a byte-order mark first, fields quoted and protected as the
// grid export's CSV fields, lines ended by CR LF. A line is a record: a quoted field
// holding a line break stays in its line.
//
// Every file is written beside its target and renamed over it, so a failed save
// leaves an existing file as it was. The dialog is reached through a replaceable
// function (ListSaveAsker) so that tests answer it without showing it.

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QAbstractItemModel;
class QWidget;

namespace sa::storeadmin {

enum class ListFormat { Spreadsheet, Html, Outlook, Netscape };

// What the save dialog of a list offers.
struct ListSaveOffer {
    QString filter;                   // "description|patterns|..." as the dialog takes it
    QString defaultExt;               // without the dot
    std::vector<ListFormat> formats;  // by filter, in the filter's order
};

// Customers, sellers and visitors.
ListSaveOffer PeopleListOffer();
// Orders.
ListSaveOffer OrdersListOffer();

// What the user chose in the dialog.
struct ListSaveChoice {
    QString file;
    ListFormat format = ListFormat::Html;
    bool wholeList = false;
    bool operator==(const ListSaveChoice&) const = default;
};

// Shows the save dialog in the program folder (the check box enabled as asked);
// nothing when it was cancelled.
using ListSaveAsker = std::function<std::optional<ListSaveChoice>(
    QWidget* parent, const ListSaveOffer& offer, bool wholeListEnabled)>;
std::optional<ListSaveChoice> AskListSave(QWidget* parent, const ListSaveOffer& offer,
                                          bool wholeListEnabled);

// The asker the frames use: AskListSave unless a test installed another.
ListSaveAsker& ListSaveDialog();

// Installs an asker for the lifetime of the object (tests), then puts back the one
// before.
class ScopedListSaveDialog {
public:
    explicit ScopedListSaveDialog(ListSaveAsker asker);
    ~ScopedListSaveDialog();
    ScopedListSaveDialog(const ScopedListSaveDialog&) = delete;
    ScopedListSaveDialog& operator=(const ScopedListSaveDialog&) = delete;

private:
    ListSaveAsker m_before;
};

// The text of an Outlook or Netscape file for these rows and columns.
QString ListText(const QAbstractItemModel& model, const QList<int>& columns, const QList<int>& rows,
                 ListFormat format);

// Writes these rows and columns of the model in the form given. Throws sa::UserError
// ("No se pudo guardar el archivo " + the file) when the file cannot be written.
void SaveList(const QAbstractItemModel& model, const QList<int>& columns, const QList<int>& rows,
              ListFormat format, const QString& file, const QString& title);

// The whole action: asks with ListSaveDialog(), then saves every row of the model or
// the selected ones. False when cancelled or when the save failed (the error was
// shown through the message service).
bool SaveListAs(QWidget* parent, const QAbstractItemModel& model, const QList<int>& columns,
                const QList<int>& selectedRows, const ListSaveOffer& offer, const QString& title,
                bool wholeListEnabled = true);

}  // namespace sa::storeadmin
