#pragma once
// GridFrame: the parts every list frame of StoreAdmin's main window builds the same
// way, kept by the frame as a member. It lays out, inside the frame, a text-only tool
// bar, the disabled hint "Para ordenar, arrastre aqui la cabecera de la columna", a
// read-only grid of whole rows with extended selection over a QStandardItemModel of
// the given captions, and the frame's pop-up menu (not laid out).
//
// Every widget it makes is a child of the frame, which owns them; GridFrame only keeps
// pointers, valid as long as the frame lives. Actions added through it go to the menu
// and, unless said otherwise, to the tool bar, and are listed in the order added; an
// action with a shortcut is also added to the frame so the shortcut works wherever the
// focus is inside it. Nothing here knows what the rows are: the frame says what a cell
// holds and which actions follow the selection. The list is saved from the model's
// display texts (ListExport.h).
//
// A frame that keeps its grid's layout per user (keepLayout) names the registry key
// and the columns' fields (GridLayout.h): the user may drag the columns into another
// order and size them; the layout kept is shown when the frame is made, "Restaurar"
// (restoreLayout) shows it again, and what the user left is kept when the frame goes.
// Until the user or a kept layout has sized the columns, they fit their texts.

#include "rejilla/ListActions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <span>
#include <vector>

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QStandardItemModel;
class QTableView;
class QToolBar;
class QVBoxLayout;
class QWidget;

namespace sa::storeadmin {

class GridFrame {
public:
    // What an action does when a call fails: a message box with the text for the
    // error, or nothing (the exception goes on).
    enum class OnError { ShowBox, Propagate };

    GridFrame(QWidget& frame, const QString& gridName, std::span<const char* const> captions,
              const QString& menuTitle);
    GridFrame(const GridFrame&) = delete;
    GridFrame& operator=(const GridFrame&) = delete;
    ~GridFrame();

    QVBoxLayout* layout() const { return m_layout; }
    QToolBar* bar() const { return m_bar; }
    QLabel* hint() const { return m_hint; }
    QTableView* grid() const { return m_grid; }
    QStandardItemModel* model() const { return m_model; }
    QMenu* menu() const { return m_menu; }

    // Adds an action to the menu and the tool bar. `shortcut` in portable text
    // ("Ctrl+C"), or none.
    QAction* addAction(const char* text, std::function<void()> run, const char* shortcut = nullptr,
                       OnError onError = OnError::ShowBox);
    // Adds an action to the menu only, with a shortcut.
    QAction* addMenuAction(const char* text, std::function<void()> run, const char* shortcut);
    // The listed action whose text is `text` (or whose icon text, when asked); null
    // when there is none.
    QAction* action(const QString& text, bool matchIconText = false) const;

    // Turns the shared actions on and off by their captions ("Detalle...", "Eliminar",
    // "Copiar", "Seleccionar", "Enviar correo", "Guardar como", "Buscar...") and gives
    // "Enviar correo" the tool tip `actions` asks for: the general one, or `several`
    // or `one` for the selected people.
    void enable(const ListActions& actions, const QString& several, const QString& one);

    // The selected rows, ascending.
    QList<int> selectedRows() const;
    // Selects exactly these rows and makes the first the current one. With
    // `keepCurrentIfOutside` a first row outside the grid leaves the current row as it
    // was; otherwise it clears it.
    void selectRows(const QList<int>& rows, bool keepCurrentIfOutside = false);

    // The grid's pop-up menu (after `enable`), the double click that opens the detail
    // while the action "Detalle..." is enabled, and `enable` on every selection change.
    void connectGrid(std::function<void()> enable, std::function<void()> detail);

    // Ctrl+Home and Ctrl+End select the first and the last of `rows` rows; Enter
    // opens the detail while "Detalle..." is enabled. True when the key was used.
    bool handleKey(const QKeyEvent& event, int rows, const std::function<void(int row)>& select,
                   const std::function<void()>& detail);

    // Columns as wide as their captions and texts; `stretched` takes the spare width.
    // Columns that the user or a kept layout sized keep their widths.
    void fitColumns(int stretched);
    // Keeps the grid's layout under `key` ("Clientes\Listado") below the user's key;
    // `fields` names the model's columns. Shows the layout kept there, if any.
    void keepLayout(const QString& key, const QStringList& fields);
    // "Restaurar": the kept layout again, or the grid's own when none is kept.
    void restoreLayout();
    // Keeps the layout now when the user changed it or one was kept (also done when
    // the frame goes).
    void saveLayout();
    // The columns not hidden, in order.
    QList<int> visibleColumns() const;
    // The selected rows as text: visible cells split by tabs, rows by line breaks.
    QString selectionText(const std::function<QString(int row, int column)>& cell) const;
    // "Guardar como": asks with the people's save dialog (ListExport.h) and saves the
    // visible columns of the whole list or of the selected rows; false when cancelled
    // or failed (the error was shown).
    bool saveList(const QString& title) const;

private:
    // Lists the action and gives it its shortcut, if any.
    QAction* list(QAction* action, const char* shortcut);

    QWidget& m_frame;
    QVBoxLayout* m_layout = nullptr;
    QToolBar* m_bar = nullptr;
    QLabel* m_hint = nullptr;
    QTableView* m_grid = nullptr;
    QStandardItemModel* m_model = nullptr;
    QMenu* m_menu = nullptr;
    std::vector<QAction*> m_actions;
    QString m_layoutKey;
    QStringList m_fields;
    bool m_sized = false;  // the user or a kept layout sized the columns
    int m_stretched = -1;
};

}  // namespace sa::storeadmin
