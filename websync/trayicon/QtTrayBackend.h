#pragma once
// The tray backend of the programs: Qt's QSystemTrayIcon. Its activations become the
// Windows mouse messages that TTrayBarIcon dispatches: a click is a left press and
// release, a double click WM_LBUTTONDBLCLK, a middle click a middle press and
// release, the context request a right press and release (so that a menu popped up
// on the press is followed by OnRMouseUp on the release). Qt puts the icon back by
// itself when the desktop's tray comes back, so taskbarCreated is never reported.
// Without a system tray (offscreen, a bare X server) the icon is kept but not seen;
// the program goes on.

#include "trayicon/TBIcn.h"

#include <QSystemTrayIcon>

class QWidget;

namespace sa::tray {

class QtTrayBackend : public TrayBackend {
public:
    // `owner`: the window brought forward when a menu pops up (may be null).
    explicit QtTrayBackend(QWidget* owner = nullptr);
    ~QtTrayBackend() override;

    void add(const QIcon& icon, const QString& tip) override;
    void modify(const QIcon& icon, const QString& tip) override;
    void remove() override;
    void popup(QMenu& menu, QPoint cursor) override;
    QPoint cursorPosition() const override;

    static bool trayAvailable();

private:
    QPointer<QWidget> m_owner;
    QSystemTrayIcon m_icon;
};

}  // namespace sa::tray
