#pragma once
// TFriendlyStatusBar: a status bar that holds other controls.
//
// A control placed on the bar (InsertControl, or made a child of the bar by its
// creator) keeps the place it is given, in the bar's coordinates, above the bar's
// message text; the bar is made tall enough for its controls. Controls that the
// status bar lays out itself (addWidget, addPermanentWidget) keep working as in any
// status bar.

#include <QStatusBar>

namespace sa::ui {

class TFriendlyStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TFriendlyStatusBar(QWidget* parent = nullptr);

    // Places `control` on the bar at `geometry` and shows it; the bar takes it over.
    void InsertControl(QWidget* control, const QRect& geometry);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void childEvent(QChildEvent* event) override;
};

}  // namespace sa::ui
