/*
 * Sizes the bar as the larger of QStatusBar's own hint and the room its hand-placed children need,
 * and has the hints read again when a child joins or leaves the bar.
 */
#include "ui/FrStatus.h"

#include <QChildEvent>
#include <QLayout>

namespace sa::ui {
namespace {

// The bottom edge of the controls placed on the bar by hand (not in its layout).
int placedBottom(const QStatusBar* bar) {
    int bottom = 0;
    for (QObject* child : bar->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isHidden() || w->isWindow())
            continue;
        if (bar->layout() && bar->layout()->indexOf(w) >= 0)
            continue;
        if (w->inherits("QSizeGrip"))
            continue;
        // QRect::bottom() is top + height - 1, so the 1 gives the real edge: a control at y 2, 20
        // high, yields 22, and the hints then ask for at least 24.
        bottom = qMax(bottom, w->geometry().bottom() + 1);
    }
    return bottom;
}

}  // namespace

TFriendlyStatusBar::TFriendlyStatusBar(QWidget* parent) : QStatusBar(parent) {}

void TFriendlyStatusBar::InsertControl(QWidget* control, const QRect& geometry) {
    control->setParent(this);
    control->setGeometry(geometry);
    control->show();
    control->raise();
    // The ChildAdded event came during setParent, before the control had its place or was shown,
    // so the hints must be invalidated again here.
    updateGeometry();
}

QSize TFriendlyStatusBar::minimumSizeHint() const {
    QSize size = QStatusBar::minimumSizeHint();
    size.setHeight(qMax(size.height(), placedBottom(this) + 2));
    return size;
}

QSize TFriendlyStatusBar::sizeHint() const {
    QSize size = QStatusBar::sizeHint();
    size.setHeight(qMax(size.height(), placedBottom(this) + 2));
    return size;
}

void TFriendlyStatusBar::childEvent(QChildEvent* event) {
    QStatusBar::childEvent(event);
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
        updateGeometry();
}

}  // namespace sa::ui
