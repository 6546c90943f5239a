/*
 * Keeps a grid's column order and widths as text in the current user's registry and puts them back
 * on a grid. Of captures a layout from the header and Write stores it; Restore reads it and hands
 * it to ApplyTo. Columns are identified by field name rather than position, so a stored layout can
 * still be applied when the set of columns differs. A separate event filter on the header tells
 * changes made with the mouse from those made by code.
 */
#include "rejilla/GridLayout.h"

#include "settings/StoreAdminRegistry.h"
#include "winqt/RegistryKey.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>

#include <exception>

namespace sa::storeadmin {
namespace {

const QString kColumnas = QStringLiteral("Columnas");
const QString kAgrupar = QStringLiteral("Agrupar");

}  // namespace

std::optional<GridLayout> GridLayout::Read(const QString& key) {
    try {
        const sa::win::RegistryKey llave(sa::win::RootKey::CurrentUser, LlaveUsuario(key));
        const std::optional<QString> columnas = llave.readString(kColumnas);
        // A missing value means no layout is kept, whereas one that is present but empty yields a
        // layout without columns, which callers still count as kept.
        if (!columnas)
            return std::nullopt;
        GridLayout g;
        for (const QString& parte : columnas->split(u'|', Qt::SkipEmptyParts)) {
            // The last colon separates the width, so a name may hold colons itself: "Hora:Min:90"
            // gives "Hora:Min" and 90. A name must not contain the bar that separates the entries.
            const qsizetype dos = parte.lastIndexOf(u':');
            const QString nombre = (dos < 0 ? parte : parte.left(dos)).trimmed();
            bool ok = false;
            const int ancho = dos < 0 ? 0 : parte.mid(dos + 1).trimmed().toInt(&ok);
            // Width 0 stands for no usable width: "Nombre", "Nombre:abc" and "Nombre:-5" all end
            // up with it, and ApplyTo then places the column without sizing it.
            if (!nombre.isEmpty())
                g.columns.append({nombre, ok && ancho > 0 ? ancho : 0});
        }
        for (const QString& nombre :
             llave.readString(kAgrupar).value_or(QString()).split(u'|', Qt::SkipEmptyParts))
            if (!nombre.trimmed().isEmpty())
                g.grouped << nombre.trimmed();
        return g;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void GridLayout::Write(const QString& key) const {
    QStringList columnas;
    for (const auto& [nombre, ancho] : columns)
        columnas << nombre + u':' + QString::number(ancho);
    // A failed write is dropped because GridFrame saves from its destructor, where an escaping
    // exception would end the program.
    try {
        GrabaValorUsuario(key, kColumnas, columnas.join(u'|'));
        GrabaValorUsuario(key, kAgrupar, grouped.join(u'|'));
    } catch (const std::exception&) {
    }
}

GridLayout GridLayout::Of(const QTableView& grid, const QStringList& fields) {
    GridLayout g;
    const QHeaderView* cabecera = grid.horizontalHeader();
    // Walking by visual position makes the list's order the screen order. A hidden section reports
    // size 0, which ApplyTo later leaves alone.
    for (int visual = 0; visual < cabecera->count(); ++visual) {
        const int columna = cabecera->logicalIndex(visual);
        if (columna < 0 || columna >= fields.size())
            continue;
        g.columns.append({fields[columna], cabecera->sectionSize(columna)});
    }
    return g;
}

void GridLayout::ApplyTo(QTableView& grid, const QStringList& fields) const {
    QHeaderView* cabecera = grid.horizontalHeader();
    // Advances only for names the grid knows, so unknown ones leave no gap. With columns A, B, C
    // and a kept order of C, A, first C moves from 2 to 0, then A already stands at 1, and the
    // unlisted B ends up last.
    int destino = 0;
    for (const auto& [nombre, ancho] : columns) {
        const int columna = static_cast<int>(fields.indexOf(nombre));
        if (columna < 0 || columna >= cabecera->count())
            continue;
        // Looked up anew on each pass, since every move shifts the sections between.
        const int visual = cabecera->visualIndex(columna);
        if (visual != destino)
            cabecera->moveSection(visual, destino);
        ++destino;
        if (ancho > 0) {
            // A stretched section would not hold a fixed width, so it becomes Interactive before
            // being resized.
            cabecera->setSectionResizeMode(columna, QHeaderView::Interactive);
            cabecera->resizeSection(columna, ancho);
        }
    }
}

std::optional<GridLayout> GridLayout::Restore(QTableView& grid, const QString& key,
                                              const QStringList& fields) {
    QHeaderView* header = grid.horizontalHeader();
    // Returns the columns to model order first, even when nothing is kept. Positions below c are
    // already settled, so each move leaves them in place.
    for (int c = 0; c < header->count(); ++c)
        if (header->visualIndex(c) != c)
            header->moveSection(header->visualIndex(c), c);
    std::optional<GridLayout> kept = Read(key);
    if (kept)
        kept->ApplyTo(grid, fields);
    return kept;
}

namespace {

// Whether a mouse button is down on the header: what the header does then is the
// user's doing.
class UserLayoutWatch : public QObject {
public:
    UserLayoutWatch(QHeaderView& header, std::function<void()> changed)
        : QObject(&header), m_changed(std::move(changed)) {
        // Mouse events of a scroll area arrive at its viewport, so the filter has to sit there and
        // not on the header.
        header.viewport()->installEventFilter(this);
        const auto seen = [this] {
            if (m_pressed)
                m_changed();
        };
        connect(&header, &QHeaderView::sectionResized, this, seen);
        connect(&header, &QHeaderView::sectionMoved, this, seen);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            // Qt sends this in place of the second press; without it, a double click that resizes
            // a column would not count as the user's.
            case QEvent::MouseButtonDblClick:
                m_pressed = true;
                break;
            case QEvent::MouseButtonRelease:
                // The header acts on the release before this filter's next event.
                QMetaObject::invokeMethod(
                    this, [this] { m_pressed = false; }, Qt::QueuedConnection);
                break;
            default:
                break;
        }
        // The base filter returns false, so the header still receives the event.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_changed;
    bool m_pressed = false;
};

}  // namespace

void WatchUserLayout(QTableView& grid, std::function<void()> changed) {
    // Not leaked: the watch makes the header its parent and is deleted with it.
    new UserLayoutWatch(*grid.horizontalHeader(), std::move(changed));
}

void MakeColumnsMovable(QTableView& grid) {
    grid.horizontalHeader()->setSectionsMovable(true);
    grid.horizontalHeader()->setFirstSectionMovable(true);
}

}  // namespace sa::storeadmin
