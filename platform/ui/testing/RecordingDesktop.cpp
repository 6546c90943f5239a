/*
 * Installs a recording handler for the object's lifetime and puts the previous one back on
 * destruction, so nested instances must end in reverse order; one mutex guards list and answer.
 */
#include "ui/testing/RecordingDesktop.h"

namespace sa::ui {

RecordingDesktop::RecordingDesktop(bool succeed) : m_succeed(succeed) {
    m_previous = installDesktopHandler([this](const QUrl& url) {
        std::lock_guard lock(m_mutex);
        m_opened.append(url);
        return m_succeed;
    });
}

RecordingDesktop::~RecordingDesktop() {
    installDesktopHandler(std::move(m_previous));
}

QList<QUrl> RecordingDesktop::opened() const {
    std::lock_guard lock(m_mutex);
    return m_opened;
}

void RecordingDesktop::setSucceed(bool succeed) {
    std::lock_guard lock(m_mutex);
    m_succeed = succeed;
}

}  // namespace sa::ui
