#pragma once
// TBIcn: the notification-area ("tray") icon of the companion programs. WebSync's and
// ErpSync's main forms each hold one TTrayBarIcon with its pop-up menu, its mouse
// events and a list of animation frames that it cycles while the program is busy.
//
// Layout: the logic lives here, in plain classes; what the desktop shell does with
// the icon (add, modify, remove, pop a menu up) goes through a TrayBackend: Qt's
// QSystemTrayIcon in the programs (QtTrayBackend.h), a recording double in tests
// (testing/FakeTrayBackend.h). The backend reports mouse actions as the Windows mouse
// message numbers that the icon's callback message carried (WM_MOUSEMOVE 512 ..
// WM_MBUTTONDBLCLK 521) and a new taskbar as taskbarCreated().
//
// Invariants:
// - the backend holds an icon exactly while Shown() is true;
// - the animation runs on a QTimer of the owning (GUI) thread, so the icon, the events
//   and the frame list are only ever touched by that thread; the timer runs exactly
//   while Animating() is true;
// - every misuse raises one of the unit's exceptions with the component's Spanish
//   text; shell failures are not reported (a desktop without a tray still runs the
//   program, the icon is simply not seen).

#include "error/Error.h"

#include <QIcon>
#include <QList>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace sa::tray {

// The unit's exceptions; their texts are the component's own.
class ETrayBarIconException : public sa::UserError {
public:
    using sa::UserError::UserError;
};
class EIconAlreadyCreatedException : public ETrayBarIconException {
public:
    EIconAlreadyCreatedException();
};
class EIconNotYetCreatedException : public ETrayBarIconException {
public:
    EIconNotYetCreatedException();
};
class ENotYetAssignedException : public ETrayBarIconException {
public:
    using ETrayBarIconException::ETrayBarIconException;
};
class EGeneralTBIException : public ETrayBarIconException {
public:
    using ETrayBarIconException::ETrayBarIconException;
};

// The tooltip holds at most this many characters (the shell's 64 bytes with the NUL).
inline constexpr int kMaxTip = 63;
// The icon's callback message; the mouse message travels in lParam.
inline constexpr std::uint32_t kCallbackMessage = 1025;

namespace mouse {
inline constexpr std::int64_t WM_MOUSEMOVE = 512;
inline constexpr std::int64_t WM_LBUTTONDOWN = 513;
inline constexpr std::int64_t WM_LBUTTONUP = 514;
inline constexpr std::int64_t WM_LBUTTONDBLCLK = 515;
inline constexpr std::int64_t WM_RBUTTONDOWN = 516;
inline constexpr std::int64_t WM_RBUTTONUP = 517;
inline constexpr std::int64_t WM_RBUTTONDBLCLK = 518;
inline constexpr std::int64_t WM_MBUTTONDOWN = 519;
inline constexpr std::int64_t WM_MBUTTONUP = 520;
inline constexpr std::int64_t WM_MBUTTONDBLCLK = 521;
}  // namespace mouse

enum class TMouseButtonStat { bsDown, bsUp };

// The callback message as the events receive it.
struct TrayMessage {
    std::uint32_t message = kCallbackMessage;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;  // the mouse message
    std::int64_t result = 0;
};
// TMsAct: receives copies of the message record and of the cursor position.
using TMsAct = std::function<void(TrayMessage& message, QPoint& cursor)>;
using TNotifyEvent = std::function<void()>;

// What the desktop shell does with the icon.
class TrayBackend {
public:
    // A mouse message of the icon (numbers of namespace mouse) at a cursor position.
    using MouseSink = std::function<void(std::int64_t mouseMessage, QPoint cursor)>;
    using TaskbarSink = std::function<void()>;

    virtual ~TrayBackend() = default;
    virtual void add(const QIcon& icon, const QString& tip) = 0;
    virtual void modify(const QIcon& icon, const QString& tip) = 0;
    virtual void remove() = 0;
    // Brings the owner's window forward and shows the menu at `cursor`.
    virtual void popup(QMenu& menu, QPoint cursor) = 0;
    virtual QPoint cursorPosition() const = 0;

    // Set by the icon that owns the backend.
    void setSinks(MouseSink mouse, TaskbarSink taskbar) {
        m_mouse = std::move(mouse);
        m_taskbar = std::move(taskbar);
    }

protected:
    void mouseMessage(std::int64_t message, QPoint cursor) const {
        if (m_mouse)
            m_mouse(message, cursor);
    }
    void taskbarCreated() const {
        if (m_taskbar)
            m_taskbar();
    }

private:
    MouseSink m_mouse;
    TaskbarSink m_taskbar;
};

class TCustomTrayIcon {
public:
    // Owns the backend. The static icon starts as a copy of the application's icon.
    explicit TCustomTrayIcon(std::unique_ptr<TrayBackend> backend);
    virtual ~TCustomTrayIcon();
    TCustomTrayIcon(const TCustomTrayIcon&) = delete;
    TCustomTrayIcon& operator=(const TCustomTrayIcon&) = delete;

    const QString& Tip() const { return m_tip; }
    // Keeps the first kMaxTip characters; the shell sees it at the next update.
    void SetTip(const QString& tip);
    const QIcon& Icon() const { return m_icon; }
    void SetIcon(const QIcon& icon) { m_icon = icon; }
    QMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }
    bool AutoPopup = false;
    TMouseButtonStat AutoPopupOn = TMouseButtonStat::bsUp;
    bool AutoRestoreIcon = false;

    TMsAct OnAction, OnLMouseDwn, OnLMouseUp, OnMMouseDwn, OnMMouseUp, OnMouseMove, OnRMouseDwn,
        OnRMouseUp, OnLDblClk, OnRDblClk, OnMDblClk;
    TNotifyEvent OnTBCreate;

    bool Shown() const { return m_shown; }

    // The shell shows Icon with Tip. Throws EIconAlreadyCreatedException when shown.
    virtual void CreateIcon();
    // Removes the icon. Throws EIconNotYetCreatedException when not shown.
    virtual void DeleteIcon();
    // The base class's delete, then its create.
    void RecreateIcon();

    // The backend's entry points (public so that a backend and tests can reach them):
    // one callback message of the icon, and the shell's new taskbar.
    void HandleMouse(std::int64_t mouseMessage, QPoint cursor);
    void HandleTaskbarCreated();

    TrayBackend& backend() const { return *m_backend; }

protected:
    // Whether the events' procedure was chosen when the icon was created (any event
    // assigned), else the pop-up-only one.
    virtual bool anyEventAssigned() const;
    // What the shell shows now.
    virtual const QIcon& displayedIcon() const { return m_icon; }
    void addIcon(const QIcon& icon);
    void modifyIcon(const QIcon& icon);
    void removeIcon();

private:
    void doPopup(QPoint cursor);
    static void fire(const TMsAct& event, const TrayMessage& message, QPoint cursor);

    std::unique_ptr<TrayBackend> m_backend;
    QString m_tip;
    QIcon m_icon;
    QPointer<QMenu> m_popupMenu;
    bool m_shown = false;
    bool m_eventsProcedure = false;
};

class TTrayBarIcon : public TCustomTrayIcon {
public:
    explicit TTrayBarIcon(std::unique_ptr<TrayBackend> backend);
    ~TTrayBarIcon() override;

    // The frames; not assigned until set (an assigned empty list has no images).
    const std::optional<QList<QIcon>>& AniIconsList() const { return m_aniIcons; }
    void SetAniIconsList(std::optional<QList<QIcon>> icons) { m_aniIcons = std::move(icons); }
    TNotifyEvent OnAnimated, OnAnimating, OnStopAnimation;

    // Shows the displayed icon (Icon) with Tip.
    void CreateIcon() override;
    // Stops a running animation without restoring, then removes the icon.
    void DeleteIcon() override;
    // The shell shows the displayed icon with the current Tip.
    void UpdateIcon();

    // Checks, in order: list assigned, list not empty, icon shown, not animating,
    // first < last, last < image count; each failure raises its exception. Then shows
    // frame `first` at once and every `delayMs` (1 when 0) the next one; after
    // `loopLimit` rounds (0 = endless) it stops, restoring Icon when `restore`.
    void StartAnimation(int first, int last, int loopLimit, int delayMs, bool restore);
    // Throws EGeneralTBIException when not animating.
    void StopAnimation(bool restore);
    // One frame (what the animation timer runs).
    void NextFrame();

    bool Animating() const { return m_animating; }
    int CurrentFrame() const { return m_current; }
    int FramesShown() const { return m_framesShown; }
    int LoopsCompleted() const { return m_loops; }
    // The animation timer's interval and whether it runs.
    int FrameDelay() const { return m_timer.interval(); }
    bool TimerActive() const { return m_timer.isActive(); }

protected:
    bool anyEventAssigned() const override;
    const QIcon& displayedIcon() const override { return m_displayed; }

private:
    std::optional<QList<QIcon>> m_aniIcons;
    QIcon m_displayed;
    QTimer m_timer;
    int m_current = 0;
    int m_first = 0;
    int m_last = 0;
    std::uint8_t m_loopLimit = 0;
    std::uint8_t m_loops = 0;
    int m_framesShown = 0;
    bool m_restoreOnStop = false;
    bool m_animating = false;
};

}  // namespace sa::tray
