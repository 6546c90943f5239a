#pragma once
// What the components of the maker's component set share: the boxes they show for a
// problem when no event handler is assigned.
//
// Each component reports a problem through a notification: its event when one is
// assigned, otherwise, when the component's WantEvents is true, a box through the
// message service captioned with the main form's caption. A program with a main form
// names its caption here once it has one; a program without one (the Launcher) leaves
// it empty, and the boxes then have an empty caption.

#include "messages/MessageService.h"

#include <QString>
#include <functional>

namespace sa::launcher {

// The event of a notification without arguments.
using NotifyEvent = std::function<void()>;

void setMainFormCaption(const QString& caption);
QString mainFormCaption();

// Fires `event` when assigned; otherwise shows the box when `wantEvents` is true.
void notify(const NotifyEvent& event, bool wantEvents, sa::ui::MessageKind kind,
            const QString& text);

}  // namespace sa::launcher
