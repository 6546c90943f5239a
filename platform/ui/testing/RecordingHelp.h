#pragma once
// RecordingHelp: the help viewer that tests install instead of the help window. Each
// topic asked for is recorded; the viewer answers `succeed` (true unless a test wants
// a failing viewer).

#include "ui/Help.h"

#include <QList>

namespace sa::ui {

class RecordingHelp {
public:
    explicit RecordingHelp(bool succeed = true);
    ~RecordingHelp();
    RecordingHelp(const RecordingHelp&) = delete;
    RecordingHelp& operator=(const RecordingHelp&) = delete;

    const QList<HelpTopic>& shown() const { return m_shown; }
    // The page of each topic shown, with "#anchor" when it has one.
    QStringList pages() const;

private:
    QList<HelpTopic> m_shown;
    bool m_succeed;
    HelpViewer m_previous;
};

}  // namespace sa::ui
