/*
 * Builds a list page inside a given frame and ties its actions, selection, keys and column layout
 * together. Tool bar buttons, menu entries and shortcuts share the same QAction objects, so
 * enabling one by its caption changes it wherever it appears. Column widths hang on one flag,
 * m_sized: a mouse change or a kept layout sets it, fitColumns obeys it and saveLayout consults it
 * before writing. Until keepLayout has supplied a key, restoreLayout and saveLayout do nothing.
 * Actions have to be added before enable, handleKey or the double click looks them up by caption.
 */
#include "rejilla/GridFrame.h"

#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "rejilla/GridLayout.h"
#include "rejilla/ListExport.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

namespace sa::storeadmin {

GridFrame::GridFrame(QWidget& frame, const QString& gridName, std::span<const char* const> captions,
                     const QString& menuTitle)
    : m_frame(frame) {
    m_layout = new QVBoxLayout(&frame);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    m_bar = new QToolBar(&frame);
    m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_layout->addWidget(m_bar);
    m_hint =
        new QLabel(QStringLiteral("Para ordenar, arrastre aqui la cabecera de la columna"), &frame);
    m_hint->setEnabled(false);
    m_layout->addWidget(m_hint);
    m_grid = new QTableView(&frame);
    m_grid->setObjectName(gridName);
    const int columns = static_cast<int>(captions.size());
    m_model = new QStandardItemModel(0, columns, &frame);
    for (int c = 0; c < columns; ++c)
        m_model->setHorizontalHeaderItem(
            c, new QStandardItem(QString::fromUtf8(captions[static_cast<std::size_t>(c)])));
    // setModel also gives the view its selection model, so it has to come before anything that
    // reads or connects to the selection.
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setVisible(false);
    m_layout->addWidget(m_grid, 1);
    m_menu = new QMenu(menuTitle, &frame);
    // The callback holds this object's address, so a GridFrame has to stay where it was built; the
    // deleted copy constructor sees to that.
    WatchUserLayout(*m_grid, [this] { m_sized = true; });
}

GridFrame::~GridFrame() {
    // The grid must still exist here: as a member of the frame, this object is destroyed before
    // the frame's base class deletes its child widgets.
    saveLayout();
}

void GridFrame::keepLayout(const QString& key, const QStringList& fields) {
    m_layoutKey = key;
    m_fields = fields;
    MakeColumnsMovable(*m_grid);
    restoreLayout();
}

void GridFrame::restoreLayout() {
    if (m_layoutKey.isEmpty())
        return;
    // Settled before fitColumns, which branches on it. When nothing is kept this also forgets the
    // user's sizing, so the columns are fitted again, provided an earlier fitColumns call has
    // named the column to stretch.
    m_sized = GridLayout::Restore(*m_grid, m_layoutKey, m_fields).has_value();
    if (!m_sized && m_stretched >= 0)
        fitColumns(m_stretched);
}

void GridFrame::saveLayout() {
    if (m_layoutKey.isEmpty() || !m_grid)
        return;
    // Widths that were only fitted automatically are not written. Once a layout exists under the
    // key, the current one replaces it even if the user touched nothing this time.
    if (m_sized || GridLayout::Read(m_layoutKey))
        GridLayout::Of(*m_grid, m_fields).Write(m_layoutKey);
}

QAction* GridFrame::list(QAction* action, const char* shortcut) {
    if (shortcut) {
        action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        // This context answers while the focus is in a widget that holds the action or in one of
        // its children, which is why the action is also added to the frame itself.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_frame.addAction(action);
    }
    m_actions.push_back(action);
    return action;
}

QAction* GridFrame::addAction(const char* text, std::function<void()> run, const char* shortcut,
                              OnError onError) {
    QAction* a =
        m_menu->addAction(QString::fromUtf8(text), &m_frame, [run = std::move(run), onError] {
            if (onError == OnError::Propagate) {
                run();
                return;
            }
            // Only exceptions derived from std::exception end in the message box; others leave the
            // handler as under Propagate.
            try {
                run();
            } catch (const std::exception& e) {
                ui::showError(ui::boxText(e));
            }
        });
    m_bar->addAction(a);
    return list(a, shortcut);
}

QAction* GridFrame::addMenuAction(const char* text, std::function<void()> run,
                                  const char* shortcut) {
    return list(m_menu->addAction(QString::fromUtf8(text), &m_frame, std::move(run)), shortcut);
}

// The first match in the order added wins. Unless set explicitly, Qt derives the icon text from
// the text without its trailing dots, so "Detalle" finds "Detalle..." only with matchIconText.
QAction* GridFrame::action(const QString& text, bool matchIconText) const {
    for (QAction* a : m_actions)
        if (a->text() == text || (matchIconText && a->iconText() == text))
            return a;
    return nullptr;
}

void GridFrame::enable(const ListActions& a, const QString& several, const QString& one) {
    const std::pair<const char*, bool> states[] = {
        {"Detalle...", a.detail},     {"Eliminar", a.remove},    {"Copiar", a.copy},
        {"Seleccionar", a.selectAll}, {"Enviar correo", a.mail}, {"Guardar como", a.save},
        {"Buscar...", a.search}};
    // A frame need not offer all of these actions; captions it never added are skipped.
    for (const auto& [text, on] : states)
        if (QAction* found = action(QString::fromUtf8(text)))
            found->setEnabled(on);
    QAction* mail = action(QStringLiteral("Enviar correo"));
    if (!mail)
        return;
    switch (a.mailHint) {
        case ListActions::MailHint::General:
            mail->setToolTip(QStringLiteral("Enviar un correo"));
            break;
        case ListActions::MailHint::Several:
            mail->setToolTip(several);
            break;
        case ListActions::MailHint::One:
            mail->setToolTip(one);
            break;
        case ListActions::MailHint::Unchanged:
            break;
    }
}

QList<int> GridFrame::selectedRows() const {
    QList<int> rows;
    for (const QModelIndex& i : m_grid->selectionModel()->selectedRows())
        rows << i.row();
    // The selection model promises no order, and selectionText relies on rows running from top to
    // bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void GridFrame::selectRows(const QList<int>& rows, bool keepCurrentIfOutside) {
    m_grid->clearSelection();
    // An index outside the model is invalid and selects nothing.
    for (int r : rows)
        m_grid->selectionModel()->select(m_model->index(r, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (rows.isEmpty())
        return;
    // The first row is the first as passed, not the lowest: {5, 2} makes row 5 current.
    const bool inside = rows.front() >= 0 && rows.front() < m_model->rowCount();
    // NoUpdate moves the current row without touching the selection just built, which may span
    // several rows.
    if (inside || !keepCurrentIfOutside)
        m_grid->selectionModel()->setCurrentIndex(m_model->index(rows.front(), 0),
                                                  QItemSelectionModel::NoUpdate);
}

void GridFrame::connectGrid(std::function<void()> enable, std::function<void()> detail) {
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(m_grid, &QWidget::customContextMenuRequested, &m_frame,
                     [this, enable](const QPoint& p) {
                         // Runs before the menu opens so that its entries already match the
                         // selection when shown.
                         enable();
                         // For a scroll area such as the grid the requested point is in viewport
                         // coordinates, so the viewport does the mapping.
                         m_menu->popup(m_grid->viewport()->mapToGlobal(p));
                     });
    // The frame must have added "Detalle..." by the time of a double click, since its state is
    // read directly; handleKey has the same precondition for Enter.
    QObject::connect(m_grid, &QAbstractItemView::doubleClicked, &m_frame,
                     [this, detail = std::move(detail)] {
                         if (action(QStringLiteral("Detalle..."))->isEnabled())
                             detail();
                     });
    QObject::connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, &m_frame,
                     [enable] { enable(); });
}

bool GridFrame::handleKey(const QKeyEvent& e, int rows, const std::function<void(int row)>& select,
                          const std::function<void()>& detail) {
    const bool ctrl = e.modifiers() & Qt::ControlModifier;
    // With 8 rows, Ctrl+End selects row 7. An empty list leaves the key unused, so no row -1 is
    // ever requested.
    if (ctrl && (e.key() == Qt::Key_Home || e.key() == Qt::Key_End) && rows > 0) {
        select(e.key() == Qt::Key_Home ? 0 : rows - 1);
        return true;
    }
    if ((e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter) &&
        action(QStringLiteral("Detalle..."))->isEnabled()) {
        detail();
        return true;
    }
    return false;
}

void GridFrame::fitColumns(int stretched) {
    // Remembered even when m_sized ignores it, because restoreLayout needs it if it later finds no
    // kept layout.
    m_stretched = stretched;
    QHeaderView* header = m_grid->horizontalHeader();
    if (m_sized) {
        // The user's widths: every column keeps its own.
        for (int c = 0; c < header->count(); ++c)
            if (header->sectionResizeMode(c) != QHeaderView::Interactive) {
                // Read before the mode changes, so that a stretched column keeps the width it
                // shows now.
                const int width = header->sectionSize(c);
                header->setSectionResizeMode(c, QHeaderView::Interactive);
                header->resizeSection(c, width);
            }
    } else {
        // Stretching is suspended while the columns are measured and switched back on afterwards,
        // so this column is fitted like the others before it takes the spare width.
        header->setSectionResizeMode(stretched, QHeaderView::Interactive);
        m_grid->resizeColumnsToContents();
        header->setSectionResizeMode(stretched, QHeaderView::Stretch);
    }
}

// Runs in model order, not screen order: dragging a column elsewhere does not change its place in
// the copied text or in the saved list.
QList<int> GridFrame::visibleColumns() const {
    QList<int> columns;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (!m_grid->isColumnHidden(c))
            columns << c;
    return columns;
}

QString GridFrame::selectionText(const std::function<QString(int row, int column)>& cell) const {
    QStringList lines;
    const QList<int> columns = visibleColumns();
    for (int r : selectedRows()) {
        QStringList cells;
        for (int c : columns)
            cells << cell(r, c);
        // Two selected rows of two visible columns give "a", tab, "b", line break, "c", tab, "d".
        // An empty cell keeps its tab, and no line break follows the last row.
        lines << cells.join(u'\t');
    }
    return lines.join(u'\n');
}

bool GridFrame::saveList(const QString& title) const {
    return SaveListAs(&m_frame, *m_model, visibleColumns(), selectedRows(), PeopleListOffer(),
                      title);
}

}  // namespace sa::storeadmin
