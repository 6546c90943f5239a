#pragma once
// RecordingDesktop: the desktop handler that tests install instead of starting
// programs. Each URL that passed the safety checks is recorded; the handler answers
// `succeed` (true unless a test wants a failing desktop).

#include "ui/DesktopOpener.h"

#include <QList>
#include <QUrl>
#include <mutex>

namespace sa::ui {

class RecordingDesktop {
public:
    explicit RecordingDesktop(bool succeed = true);
    ~RecordingDesktop();
    RecordingDesktop(const RecordingDesktop&) = delete;
    RecordingDesktop& operator=(const RecordingDesktop&) = delete;

    QList<QUrl> opened() const;
    void setSucceed(bool succeed);

private:
    mutable std::mutex m_mutex;
    QList<QUrl> m_opened;
    bool m_succeed;
    DesktopHandler m_previous;
};

}  // namespace sa::ui
