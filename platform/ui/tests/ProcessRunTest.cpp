/*
 * Drives the job loop of ProcessRun without a real window. A Job ties together the dialog's
 * settings and callbacks, a view that records each request, and the run itself. During run() the
 * driver calls the job's callback, which advances a counter passed by reference, then updates the
 * view and lets events through, until the counter reaches maximum minus minimum or a cancel or an
 * exception stops it. The end handler must be called once per run and the window closed, however
 * the run ended.
 */
#include "ui/ProcessDialog.h"

#include "ui/testing/QtPrinters.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace sa::ui;

namespace {

// Records what the driver asks of the window; can press the cancel button from
// inside the event processing, as a user's click arrives there.
class FakeView : public ProcessView {
public:
    std::vector<int> processBar;
    std::vector<int> subprocessBar;
    std::vector<QString> shownProcessTexts;
    std::vector<bool> buttonVisible;
    int eventRounds = 0;
    int closed = 0;
    bool endPicture = false;
    bool animationStopped = false;
    // Not owned, and set after construction, because the run needs the view before it can be built
    // itself.
    ProcessRun* run = nullptr;
    // Rounds are counted from 1, so -1 never matches and no click is made.
    int cancelAtRound = -1;

    void showTexts(const QString&, const QString& process, const QString&) override {
        shownProcessTexts.push_back(process);
    }
    void setProcessBar(int value) override { processBar.push_back(value); }
    void setSubprocessBar(int value) override { subprocessBar.push_back(value); }
    void setButtonVisible(bool visible) override { buttonVisible.push_back(visible); }
    void processEvents() override {
        // Counted before the test, so cancelAtRound = 4 presses the button in the fourth round.
        // The cancel then arrives while run() is still on the stack, as a real click would.
        ++eventRounds;
        if (run && eventRounds == cancelAtRound)
            run->cancel();
    }
    void stopAnimation() override { animationStopped = true; }
    void showEndPicture() override { endPicture = true; }
    void showAnimationPage() override {}
    void closeWindow() override { ++closed; }
};

struct Job {
    TDialogoProcesos dialog;
    FakeView view;
    // Must stay declared after dialog and view: members are built in this order, and the run is
    // given both.
    ProcessRun run{dialog, view};
    int calls = 0;
    int subCalls = 0;
    int endCalls = 0;
    int exceptions = 0;
    std::vector<bool> cancelSeen;

    Job(TipoProceso mode, int minimum, int maximum) {
        dialog.ElegirProceso = mode;
        dialog.MinimoProceso = minimum;
        dialog.MaximoProceso = maximum;
        // The callbacks hold this and the view holds a pointer to run, so a Job has to stay where
        // it was built.
        dialog.OnProceso = [this](TDialogoProcesos&, int& counter, bool& cancel) {
            cancelSeen.push_back(cancel);
            ++calls;
            ++counter;
        };
        dialog.OnCancelarButton = [this](TDialogoProcesos&) { ++endCalls; };
        dialog.OnException = [this](TDialogoProcesos&, std::exception_ptr) { ++exceptions; };
        view.run = &run;
    }
};

}  // namespace

// The range is 11 - 1 = 10 and the counter goes from 0 to 10, not from minimum to maximum. The bar
// gets ten redraws and one last fill, eleven values in all.
TEST(ProcessRun, RunsOneUnitPerCallUntilTheCounterReachesItsRange) {
    Job job(TipoProceso::Sincrono1, 1, 11);
    job.run.run();
    EXPECT_EQ(job.calls, 10);
    EXPECT_EQ(job.run.processCounter(), 10);
    // Redrawn after every call (refresh 1), then filled at the end.
    EXPECT_EQ(job.view.processBar, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10}));
    EXPECT_EQ(job.endCalls, 1);
    EXPECT_EQ(job.view.closed, 1);
    EXPECT_TRUE(job.view.animationStopped);
    EXPECT_TRUE(job.run.cancelled());  // the end sets the flag
    EXPECT_FALSE(job.run.running());
}

// The range is 5 - 5 = 0, reached before the first call; the end handler and the closing still
// take place.
TEST(ProcessRun, AJobWithMaximumEqualToMinimumNeverCallsAndClosesAtOnce) {
    Job job(TipoProceso::Sincrono1, 5, 5);
    job.run.run();
    EXPECT_EQ(job.calls, 0);
    EXPECT_EQ(job.endCalls, 1);
    EXPECT_EQ(job.view.closed, 1);
}

// Without a percentage the interval is the count as given (7). Otherwise it is that share of the
// range, rounded with halves going up: 10% of 4 is 0.4 and gives 0, 10% of 5 is 0.5 and gives 1,
// 30% of 15 is 4.5 and gives 5.
TEST(ProcessRun, RedrawIntervalFollowsTheCountOrThePercentageOfTheRange) {
    struct Case {
        PorcentajeRefresco percentage;
        int refresco;
        int range;
        int interval;
    };
    const Case cases[] = {
        {PorcentajeRefresco::Ninguno, 7, 100, 7}, {PorcentajeRefresco::Diez, 1, 100, 10},
        {PorcentajeRefresco::Diez, 1, 4, 0},      {PorcentajeRefresco::Diez, 1, 5, 1},
        {PorcentajeRefresco::Veinte, 1, 12, 2},   {PorcentajeRefresco::Treinta, 1, 15, 5},
        {PorcentajeRefresco::Cuarenta, 1, 11, 4}, {PorcentajeRefresco::Cincuenta, 1, 3, 2},
        {PorcentajeRefresco::Cincuenta, 1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(redrawInterval(c.percentage, c.refresco, c.range), c.interval)
            << int(c.percentage) << " of " << c.range;
}

// 10% of the range 4 rounds to an interval of 0, which means no redraw during the run, so the
// single 4 is the final fill.
TEST(ProcessRun, WithTenPercentOfFourTheBarMovesOnlyToFullAtTheEnd) {
    Job job(TipoProceso::Sincrono1, 1, 5);
    job.dialog.PorcentajeRefrescoProceso = PorcentajeRefresco::Diez;
    job.run.run();
    EXPECT_EQ(job.calls, 4);
    EXPECT_EQ(job.view.processBar, (std::vector<int>{4}));
}

TEST(ProcessRun, ACallbackThatThrowsOnItsThirdCallEndsTheRunAfterOnException) {
    Job job(TipoProceso::Sincrono1, 1, 101);
    job.dialog.OnProceso = [&job](TDialogoProcesos&, int& counter, bool&) {
        // Throws before advancing the counter, which therefore stands at 2 when the driver catches
        // the error.
        if (++job.calls == 3)
            throw std::runtime_error("registro dañado");
        ++counter;
    };
    std::string message;
    job.dialog.OnException = [&](TDialogoProcesos&, std::exception_ptr error) {
        ++job.exceptions;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            message = e.what();
        }
    };
    job.run.run();
    EXPECT_EQ(job.calls, 3);
    EXPECT_EQ(job.exceptions, 1);
    EXPECT_EQ(message, "registro dañado");
    EXPECT_EQ(job.endCalls, 1);  // still runs
    // After an exception the counter reads as the full range, 101 - 1 = 100, although just two
    // units were finished.
    EXPECT_EQ(job.run.processCounter(), 100);
    EXPECT_EQ(job.view.buttonVisible, (std::vector<bool>{true, false}));
    EXPECT_EQ(job.view.closed, 1);
}

// Three process steps (4 - 1) times five subprocess steps (5 - 0) make 15 calls.
TEST(ProcessRun, TwoBarsRunTheWholeSubprocessForEachProcessStep) {
    Job job(TipoProceso::Sincrono2, 1, 4);
    job.dialog.MinimoSubproceso = 0;
    job.dialog.MaximoSubproceso = 5;
    std::vector<int> subStarts;
    job.dialog.OnSubProceso = [&](TDialogoProcesos&, int& counter, bool&) {
        // A counter of 0 marks the start of a subprocess. The recorded 1, 2, 3 show that the
        // process callback runs before its subprocess, and that the subprocess counter goes back
        // to 0 for each step.
        if (counter == 0)
            subStarts.push_back(job.calls);
        ++job.subCalls;
        ++counter;
    };
    job.run.run();
    EXPECT_EQ(job.calls, 3);
    EXPECT_EQ(job.subCalls, 15);
    EXPECT_EQ(subStarts, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(job.view.subprocessBar.back(), 5);
}

// The Job sets no OnSubProceso, so this mode skips the process callback as well, yet still ends
// and closes as usual.
TEST(ProcessRun, TwoBarsWithoutASubprocessCallbackRunNothing) {
    Job job(TipoProceso::Sincrono2, 1, 10);
    job.run.run();
    EXPECT_EQ(job.calls, 0);
    EXPECT_EQ(job.endCalls, 1);
    EXPECT_EQ(job.view.closed, 1);
}

TEST(ProcessRun, TheCancelButtonMidwayStopsTheJobAtItsNextTest) {
    Job job(TipoProceso::Asincrono, 1, 1001);
    job.view.cancelAtRound = 4;  // pressed while events run after the fourth call
    job.run.run();
    EXPECT_EQ(job.calls, 4);
    // Unlike a run ended by an exception, a cancelled one does not have its counter moved up to
    // the range.
    EXPECT_LT(job.run.processCounter(), 1000);
    // The button's own call is the one call of the run.
    EXPECT_EQ(job.endCalls, 1);
    EXPECT_TRUE(job.run.cancelled());
}

// The third call sets the flag, and its text is still shown: the view is updated after the
// callback even when that call ends the job.
TEST(ProcessRun, TheJobEndsItselfBySettingTheCancelFlag) {
    Job job(TipoProceso::Sincrono1, 1, 1001);
    job.dialog.OnProceso = [&job](TDialogoProcesos& sender, int& counter, bool& cancel) {
        ++job.calls;
        ++counter;
        sender.TextoProceso = QString("Registro %1").arg(counter);
        if (counter == 3)
            cancel = true;
    };
    job.run.run();
    EXPECT_EQ(job.calls, 3);
    EXPECT_EQ(job.view.shownProcessTexts,
              (std::vector<QString>{"Registro 1", "Registro 2", "Registro 3"}));
}

// Each run makes 4 - 1 = 3 calls. A counter left at 3, or the cancel flag left set by the end of
// the first run, would keep the second from making any.
TEST(ProcessRun, CountersStartAtZeroOnEveryRun) {
    Job job(TipoProceso::Sincrono1, 1, 4);
    job.run.run();
    job.run.run();
    EXPECT_EQ(job.calls, 6);
    EXPECT_EQ(job.endCalls, 2);
}
