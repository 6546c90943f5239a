/*
 * Drives a job by calling its callbacks in a loop on the caller's thread and reporting progress to
 * a view. Each step makes one callback call, refreshes the texts, perhaps moves a bar, and then
 * lets events run, which is where cancel can come in. Normal end, cancellation and a throwing job
 * callback all lead to finish, and a flag shared by finish and cancel keeps the end notification
 * to one per run.
 */
#include "ui/ProcessDialog.h"

#include <cmath>

namespace sa::ui {

int redrawInterval(PorcentajeRefresco percentage, int refresco, int range) {
    int percent = 0;
    switch (percentage) {
        case PorcentajeRefresco::Ninguno:
            return refresco;
        case PorcentajeRefresco::Diez:
            percent = 10;
            break;
        case PorcentajeRefresco::Veinte:
            percent = 20;
            break;
        case PorcentajeRefresco::Treinta:
            percent = 30;
            break;
        case PorcentajeRefresco::Cuarenta:
            percent = 40;
            break;
        case PorcentajeRefresco::Cincuenta:
            percent = 50;
            break;
    }
    // A range of 99 at 10 percent gives 9.9, so 10 calls; a range of 4 gives 0.4, so 0.
    return static_cast<int>(std::lround(range * percent / 100.0));
}

ProcessRun::ProcessRun(TDialogoProcesos& dialog, ProcessView& view)
    : m_dialog(dialog), m_view(view) {}

void ProcessRun::showTexts() {
    m_view.showTexts(m_dialog.TextoTitulo, m_dialog.TextoProceso, m_dialog.TextoSubProceso);
}

// The interval counts calls, not counter values: with interval 10 the bar moves on calls 10, 20
// and so on, to wherever the counter then stands. The callback gets the counter and m_cancel by
// reference, so it alone advances the loop.
void ProcessRun::step(const EventoProceso& callback, int& counter, int& calls, int interval,
                      bool subprocess) {
    callback(m_dialog, counter, m_cancel);
    ++calls;
    showTexts();
    if (interval > 0 && calls % interval == 0) {
        if (subprocess)
            m_view.setSubprocessBar(counter);
        else
            m_view.setProcessBar(counter);
    }
    m_view.processEvents();
}

void ProcessRun::run() {
    // Clears m_running on every way out, including an exception thrown from OnException or
    // OnCancelarButton.
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(m_running);
    m_process = 0;
    m_subprocess = 0;
    m_endNotified = false;
    // The default limits 1 and 100 give 99, so a callback that adds 1 per call is called 99 times.
    const int processMax = m_dialog.MaximoProceso - m_dialog.MinimoProceso;
    const int subprocessMax = m_dialog.MaximoSubproceso - m_dialog.MinimoSubproceso;
    const int processInterval =
        redrawInterval(m_dialog.PorcentajeRefrescoProceso, m_dialog.RefrescoProceso, processMax);
    const int subprocessInterval =
        redrawInterval(m_dialog.PorcentajeRefrescoSub, m_dialog.RefrescoSubproceso, subprocessMax);
    int processCalls = 0;
    int subprocessCalls = 0;
    try {
        if (m_dialog.ElegirProceso == TipoProceso::Sincrono2) {
            // Both callbacks are needed: without OnProceso the process counter
            // would never move and the loop would never end.
            if (m_dialog.OnSubProceso && m_dialog.OnProceso) {
                m_cancel = false;
                while (m_process < processMax && !m_cancel) {
                    m_view.processEvents();
                    step(m_dialog.OnProceso, m_process, processCalls, processInterval, false);
                    // A cancel during the OnProceso step skips this loop as well. The sub-process
                    // call count is not reset between passes, so its redraw rhythm carries over
                    // from one pass to the next.
                    while (m_subprocess < subprocessMax && !m_cancel)
                        step(m_dialog.OnSubProceso, m_subprocess, subprocessCalls,
                             subprocessInterval, true);
                    m_subprocess = 0;
                }
            }
        } else if (m_dialog.OnProceso) {
            m_cancel = false;
            while (m_process < processMax && !m_cancel)
                step(m_dialog.OnProceso, m_process, processCalls, processInterval, false);
        }
    } catch (...) {
        // Both counters are put at their maximum before OnException runs, so the handler sees a
        // run that has ended.
        m_process = processMax;
        m_subprocess = subprocessMax;
        m_view.setButtonVisible(true);
        if (m_dialog.OnException)
            m_dialog.OnException(m_dialog, std::current_exception());
    }
    finish();
}

void ProcessRun::finish() {
    m_view.stopAnimation();
    m_view.setProcessBar(m_dialog.MaximoProceso - m_dialog.MinimoProceso);
    m_view.setSubprocessBar(m_dialog.MaximoSubproceso - m_dialog.MinimoSubproceso);
    m_view.setButtonVisible(false);
    m_view.showEndPicture();
    // Set before the notification, so a handler that looks at cancelled() finds it true.
    m_cancel = true;
    notifyEnd();
    m_view.showAnimationPage();
    m_view.closeWindow();
}

void ProcessRun::notifyEnd() {
    // After cancel has notified, the loop ends and finish gets here too; this test stops a second
    // OnCancelarButton call.
    if (m_endNotified)
        return;
    m_endNotified = true;
    if (m_dialog.OnCancelarButton)
        m_dialog.OnCancelarButton(m_dialog);
}

// Usually reached from inside processEvents, with run still on the stack: the window closes at
// once, and the loop sees m_cancel when the current step returns.
void ProcessRun::cancel() {
    m_cancel = true;
    notifyEnd();
    m_view.showAnimationPage();
    m_view.closeWindow();
}

}  // namespace sa::ui
