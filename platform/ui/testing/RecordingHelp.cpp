/*
 * Installs a viewer that records each topic and answers m_succeed, and restores the previous
 * viewer on destruction, so nested instances must end in reverse order.
 */
#include "ui/testing/RecordingHelp.h"

namespace sa::ui {

RecordingHelp::RecordingHelp(bool succeed) : m_succeed(succeed) {
    m_previous = installHelpViewer([this](const HelpTopic& topic) {
        m_shown.append(topic);
        return m_succeed;
    });
}

RecordingHelp::~RecordingHelp() {
    installHelpViewer(std::move(m_previous));
}

QStringList RecordingHelp::pages() const {
    QStringList out;
    for (const HelpTopic& t : m_shown)
        out << (t.anchor.isEmpty() ? t.page : t.page + QLatin1Char('#') + t.anchor);
    return out;
}

}  // namespace sa::ui
