/*
 * Adds frame animation to the tray icon. StartAnimation checks its arguments, stores the range and
 * loop limit, starts the timer and shows the first frame at once; each timeout then runs
 * NextFrame, which shows a frame, advances and calls StopAnimation when the last round ends.
 * m_displayed holds the icon meant for the tray, static or frame, and UpdateIcon sends it with the
 * current tip. An icon must be shown before an animation can start.
 */
#include "trayicon/TBIcn.h"

#include <algorithm>
#include <string>

namespace sa::tray {

TTrayBarIcon::TTrayBarIcon(std::unique_ptr<TrayBackend> backend)
    : TCustomTrayIcon(std::move(backend)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // A frame queued before a stop is dropped.
        if (m_animating)
            NextFrame();
    });
}

TTrayBarIcon::~TTrayBarIcon() {
    // Ends without calling OnStopAnimation; the base destructor then takes the icon away.
    m_timer.stop();
    m_animating = false;
}

bool TTrayBarIcon::anyEventAssigned() const {
    return TCustomTrayIcon::anyEventAssigned() || OnAnimated || OnAnimating || OnStopAnimation;
}

void TTrayBarIcon::CreateIcon() {
    if (Shown())
        throw EIconAlreadyCreatedException();
    // Back to the static icon, so a frame left by an animation stopped without restore does not
    // return.
    m_displayed = Icon();
    addIcon(m_displayed);
}

void TTrayBarIcon::DeleteIcon() {
    // Passing false spares a change to the static icon just before its removal.
    if (m_animating)
        StopAnimation(false);
    if (!Shown())
        throw EIconNotYetCreatedException();
    removeIcon();
}

void TTrayBarIcon::UpdateIcon() {
    if (!Shown())
        throw EIconNotYetCreatedException();
    modifyIcon(m_displayed);
}

void TTrayBarIcon::StartAnimation(int first, int last, int loopLimit, int delayMs, bool restore) {
    if (!m_aniIcons)
        throw ENotYetAssignedException("¡ La propiedad \"AniIconsList\" aún no ha sido asignada !");
    const int count = static_cast<int>(m_aniIcons->size());
    if (count == 0)
        throw EGeneralTBIException("¡ No existen iconos in el objeto ImageList !");
    if (!Shown())
        throw EIconNotYetCreatedException();
    if (m_animating)
        throw EGeneralTBIException("¡ La animación esta activada !");
    if (first >= last)
        throw EGeneralTBIException(
            "Conflicto de parametro :StartPic es mayor que o igual a StopPic !!!");
    if (last >= count)
        throw EGeneralTBIException("Conflicto de parametro :StopPic es demasiado grande (" +
                                   std::to_string(last) + ", pero maximo. " +
                                   std::to_string(count - 1) + ") !!!");
    // A negative first frame would index outside the list; the component's own
    // parameter is unsigned.
    if (first < 0)
        throw EGeneralTBIException(
            "Conflicto de parametro :StartPic es mayor que o igual a StopPic !!!");
    m_timer.setInterval(delayMs <= 0 ? 1 : delayMs);
    m_current = first;
    m_framesShown = 0;
    m_loops = 0;
    m_first = first;
    m_last = last;
    // Clamped to one byte: 300 becomes 255, and -5 becomes 0, which means endless.
    m_loopLimit = static_cast<std::uint8_t>(std::clamp(loopLimit, 0, 255));
    m_restoreOnStop = restore;
    m_timer.start();
    // Set before NextFrame, whose handlers may call StopAnimation, which throws when nothing is
    // animating.
    m_animating = true;
    NextFrame();
}

void TTrayBarIcon::StopAnimation(bool restore) {
    if (!m_animating)
        throw EGeneralTBIException("¡ No en animación, no puedo detener !");
    m_timer.stop();
    m_animating = false;
    if (restore) {
        m_displayed = Icon();
        UpdateIcon();
    }
    if (OnStopAnimation)
        OnStopAnimation();
}

void TTrayBarIcon::NextFrame() {
    if (OnAnimating)
        OnAnimating();
    m_displayed = m_aniIcons->at(m_current);
    UpdateIcon();
    ++m_current;
    bool stop = false;
    if (m_current > m_last) {
        m_current = m_first;
        ++m_loops;  // one byte, as the component counts
        // With frames 0..3 and limit 1, the fourth frame takes m_current to 4, it returns to 0,
        // m_loops becomes 1 and the animation stops. With limit 0 the count may wrap past 255
        // without effect.
        stop = m_loopLimit != 0 && m_loops == m_loopLimit;
    }
    if (stop)
        StopAnimation(m_restoreOnStop);
    // Counted after the stop, so OnStopAnimation still sees the total without the last frame.
    ++m_framesShown;
    if (OnAnimated)
        OnAnimated();
}

}  // namespace sa::tray
