/*
 * Passes QSystemTrayIcon activations to the base class's mouse sink and carries icon changes the
 * other way. The connection is made at construction, but mouseMessage drops whatever arrives
 * before setSinks has supplied a sink. Removing only hides the one QSystemTrayIcon, so a later add
 * can show it again.
 */
#include "trayicon/QtTrayBackend.h"

#include <QCursor>
#include <QMenu>
#include <QWidget>

namespace sa::tray {

QtTrayBackend::QtTrayBackend(QWidget* owner) : m_owner(owner) {
    QObject::connect(&m_icon, &QSystemTrayIcon::activated,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         // The signal carries no position, so the cursor is read once and both
                         // halves of a click report the same point: a Trigger sends 513, then 514.
                         const QPoint at = QCursor::pos();
                         switch (reason) {
                             case QSystemTrayIcon::Trigger:
                                 mouseMessage(mouse::WM_LBUTTONDOWN, at);
                                 mouseMessage(mouse::WM_LBUTTONUP, at);
                                 break;
                             case QSystemTrayIcon::DoubleClick:
                                 mouseMessage(mouse::WM_LBUTTONDBLCLK, at);
                                 break;
                             case QSystemTrayIcon::MiddleClick:
                                 mouseMessage(mouse::WM_MBUTTONDOWN, at);
                                 mouseMessage(mouse::WM_MBUTTONUP, at);
                                 break;
                             case QSystemTrayIcon::Context:
                                 mouseMessage(mouse::WM_RBUTTONDOWN, at);
                                 mouseMessage(mouse::WM_RBUTTONUP, at);
                                 break;
                             case QSystemTrayIcon::Unknown:
                                 break;
                         }
                     });
}

QtTrayBackend::~QtTrayBackend() {
    m_icon.hide();
}

bool QtTrayBackend::trayAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTrayBackend::add(const QIcon& icon, const QString& tip) {
    m_icon.setIcon(icon);
    m_icon.setToolTip(tip);
    m_icon.show();
}

void QtTrayBackend::modify(const QIcon& icon, const QString& tip) {
    m_icon.setIcon(icon);
    m_icon.setToolTip(tip);
}

void QtTrayBackend::remove() {
    m_icon.hide();
}

void QtTrayBackend::popup(QMenu& menu, QPoint cursor) {
    // The QPointer turns null when the window is destroyed; the menu then still opens.
    if (m_owner) {
        m_owner->raise();
        m_owner->activateWindow();
    }
    // Unlike exec(), popup() returns while the menu is still open, so the menu must outlive this
    // call.
    menu.popup(cursor);
}

QPoint QtTrayBackend::cursorPosition() const {
    return QCursor::pos();
}

}  // namespace sa::tray
