/*
 * Keeps one icon in the system tray through a TrayBackend and turns the mouse messages it reports
 * into events or a pop-up menu. Calls that add, change or remove the icon go out to the backend,
 * while mouse messages and the notice of a new taskbar come back through the two sinks set in the
 * constructor. m_shown guards both directions: creating twice or deleting too early throws, and
 * messages are ignored while no icon is shown. Full event dispatch or pop-up only is chosen when
 * the icon is added, so a first handler assigned later takes effect only at the next add.
 */
#include "trayicon/TBIcn.h"

#include <QGuiApplication>
#include <QMenu>

namespace sa::tray {

EIconAlreadyCreatedException::EIconAlreadyCreatedException()
    : ETrayBarIconException("¡ El Tray-Bar-Icon ya ha sido creado !") {}

EIconNotYetCreatedException::EIconNotYetCreatedException()
    : ETrayBarIconException("¡ El Tray-Bar-Icon aún no ha sido creado !") {}

TCustomTrayIcon::TCustomTrayIcon(std::unique_ptr<TrayBackend> backend)
    : m_backend(std::move(backend)), m_icon(QGuiApplication::windowIcon()) {
    // Both lambdas hold this, so the sinks must not outlive the object; the destructor clears
    // them.
    m_backend->setSinks([this](std::int64_t m, QPoint p) { HandleMouse(m, p); },
                        [this] { HandleTaskbarCreated(); });
}

TCustomTrayIcon::~TCustomTrayIcon() {
    // Cleared before the removal, so that nothing the backend reports can reach an object being
    // destroyed.
    m_backend->setSinks({}, {});
    if (m_shown)
        m_backend->remove();
}

// Only stores the cut text; the shell gets it with the next add or modify.
void TCustomTrayIcon::SetTip(const QString& tip) {
    m_tip = tip.left(kMaxTip);
}

void TCustomTrayIcon::CreateIcon() {
    if (m_shown)
        throw EIconAlreadyCreatedException();
    addIcon(m_icon);
}

void TCustomTrayIcon::DeleteIcon() {
    if (!m_shown)
        throw EIconNotYetCreatedException();
    removeIcon();
}

void TCustomTrayIcon::RecreateIcon() {
    // The qualified calls bypass overrides, so a running animation in TTrayBarIcon is not stopped,
    // and the icon added again is m_icon.
    TCustomTrayIcon::DeleteIcon();
    TCustomTrayIcon::CreateIcon();
}

void TCustomTrayIcon::addIcon(const QIcon& icon) {
    m_eventsProcedure = anyEventAssigned();
    m_backend->add(icon, m_tip);
    m_shown = true;
}

void TCustomTrayIcon::modifyIcon(const QIcon& icon) {
    m_backend->modify(icon, m_tip);
}

void TCustomTrayIcon::removeIcon() {
    m_backend->remove();
    m_shown = false;
}

bool TCustomTrayIcon::anyEventAssigned() const {
    for (const TMsAct* e :
         {&OnAction, &OnLMouseDwn, &OnLMouseUp, &OnMMouseDwn, &OnMMouseUp, &OnMouseMove,
          &OnRMouseDwn, &OnRMouseUp, &OnLDblClk, &OnRDblClk, &OnMDblClk})
        if (*e)
            return true;
    // OnTBCreate takes no arguments and so is tested apart; alone it is enough to select the full
    // dispatch.
    return static_cast<bool>(OnTBCreate);
}

void TCustomTrayIcon::fire(const TMsAct& event, const TrayMessage& message, QPoint cursor) {
    if (!event)
        return;
    // Handlers get copies: what they change goes nowhere.
    TrayMessage copy = message;
    event(copy, cursor);
}

void TCustomTrayIcon::doPopup(QPoint cursor) {
    if (m_popupMenu)
        m_backend->popup(*m_popupMenu, cursor);
}

void TCustomTrayIcon::HandleMouse(std::int64_t mouseMessage, QPoint) {
    if (!m_shown)
        return;
    // The cursor is read first, as the callback did, not taken from the event.
    const QPoint cursor = m_backend->cursorPosition();
    const TrayMessage message{kCallbackMessage, 0, mouseMessage, 0};
    const bool popupReady = AutoPopup && m_popupMenu;
    if (!m_eventsProcedure) {
        // The pop-up-only procedure pops up on the press and on the release alike.
        if ((mouseMessage == mouse::WM_RBUTTONDOWN || mouseMessage == mouse::WM_RBUTTONUP) &&
            popupReady && AutoPopupOn == TMouseButtonStat::bsDown)
            doPopup(cursor);
        return;
    }
    switch (mouseMessage) {
        case mouse::WM_MOUSEMOVE:
            fire(OnMouseMove, message, cursor);
            break;
        case mouse::WM_LBUTTONDOWN:
            fire(OnLMouseDwn, message, cursor);
            break;
        case mouse::WM_LBUTTONUP:
            fire(OnLMouseUp, message, cursor);
            break;
        case mouse::WM_LBUTTONDBLCLK:
            fire(OnLDblClk, message, cursor);
            break;
        // The pop-up takes the place of the event: with bsDown the press opens the menu and only
        // the release reaches its handler.
        case mouse::WM_RBUTTONDOWN:
            if (popupReady && AutoPopupOn == TMouseButtonStat::bsDown)
                doPopup(cursor);
            else
                fire(OnRMouseDwn, message, cursor);
            break;
        case mouse::WM_RBUTTONUP:
            if (popupReady && AutoPopupOn == TMouseButtonStat::bsUp)
                doPopup(cursor);
            else
                fire(OnRMouseUp, message, cursor);
            break;
        case mouse::WM_RBUTTONDBLCLK:
            fire(OnRDblClk, message, cursor);
            break;
        case mouse::WM_MBUTTONDOWN:
            fire(OnMMouseDwn, message, cursor);
            break;
        case mouse::WM_MBUTTONUP:
            fire(OnMMouseUp, message, cursor);
            break;
        case mouse::WM_MBUTTONDBLCLK:
            fire(OnMDblClk, message, cursor);
            break;
        default:
            fire(OnAction, message, cursor);
            break;
    }
}

void TCustomTrayIcon::HandleTaskbarCreated() {
    if (!m_shown)
        return;
    if (AutoRestoreIcon)
        RecreateIcon();
    // Tested after the re-add, which refreshes m_eventsProcedure; the handler runs even when
    // AutoRestoreIcon is off.
    if (m_eventsProcedure && OnTBCreate)
        OnTBCreate();
}

}  // namespace sa::tray
