#pragma once
// GridLayout: the layout a user gave a list's grid, kept per user in the registry
// under the list's key below the user's Software\Tolvane\StoreAdmin ("Pedidos\Listado",
// "Clientes\Listado", ...), so that the grid looks the same at the next start and
// "Restaurar" brings back what was kept.
//
// Layout of the values (registry strings):
//   Columnas  the columns in the order shown, each as its field name, ":" and its width
//             in pixels, joined by "|" ("CVE_DOC:90|DESCRIPCION:80|...")
//   Agrupar   the columns the rows are grouped by, outermost first, joined by "|"
//             (empty: not grouped; only grids that group keep it)
// Columns are named by their fields, so a kept layout survives columns added or moved
// in a later version: a stored name the grid does not have is skipped, and a column the
// stored layout does not name keeps its width and goes after the ones it names. A
// width that is not a positive number keeps the column's width. Nothing stored is the
// grid's own layout.
//
// The grid is a QTableView whose model's column n is the field names' entry n; the
// header is made movable so the user can drag columns into another order.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTableView;

namespace sa::storeadmin {

struct GridLayout {
    QList<QPair<QString, int>> columns;  // in the order shown: field name, width
    QStringList grouped;                 // outermost first
    bool operator==(const GridLayout&) const = default;

    // What is kept under `key` (below the user's key); nothing when no layout is kept.
    static std::optional<GridLayout> Read(const QString& key);
    // Keeps it under `key`; a registry that cannot be written loses it silently (the
    // grid is only shown otherwise).
    void Write(const QString& key) const;

    // The layout the grid shows now, and showing one.
    static GridLayout Of(const QTableView& grid, const QStringList& fields);
    void ApplyTo(QTableView& grid, const QStringList& fields) const;
    // Puts the grid's columns back in their own order, then shows what is kept under
    // `key` (so that columns the kept layout does not name go back to their places);
    // what was kept, nothing when no layout is.
    static std::optional<GridLayout> Restore(QTableView& grid, const QString& key,
                                             const QStringList& fields);
};

// Lets the user drag the grid's columns into another order.
void MakeColumnsMovable(QTableView& grid);

// Calls `changed` each time the user moves or sizes a column of the grid with the
// mouse (the grid's own sizing, done by the program, is not the user's).
void WatchUserLayout(QTableView& grid, std::function<void()> changed);

}  // namespace sa::storeadmin
