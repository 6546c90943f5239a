/*
 * Sends a component's problem to its handler or, failing that and if wanted, to a message box. The
 * box takes its caption from one process-wide text.
 */
#include "components/Notices.h"

#include <mutex>

namespace sa::launcher {
namespace {

std::mutex g_captionMutex;
QString g_caption;

}  // namespace

void setMainFormCaption(const QString& caption) {
    std::lock_guard lock(g_captionMutex);
    g_caption = caption;
}

QString mainFormCaption() {
    std::lock_guard lock(g_captionMutex);
    // The copy is made while the lock is held, so callers never share the guarded text.
    return g_caption;
}

void notify(const NotifyEvent& event, bool wantEvents, sa::ui::MessageKind kind,
            const QString& text) {
    if (event) {
        event();
        return;
    }
    if (!wantEvents)
        return;
    sa::ui::MessageRequest request;
    request.kind = kind;
    request.caption = mainFormCaption();
    request.text = text;
    sa::ui::showMessage(request);
}

}  // namespace sa::launcher
