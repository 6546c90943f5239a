/*
 * Runs the process dialog with its real window and event loop, where the driver tests use a fake
 * view. Ejecuta returns when the job is over, so callbacks can safely refer to the test's local
 * variables and the results are read right after it. Clicks and Escape are queued from inside a
 * callback and take effect when the driver next handles events. The window stays reachable through
 * Ventana() after it closes, which lets the tests read its final state. Two tests make the end
 * handler throw and check the message shown.
 */
#include "error/Error.h"
#include "messages/testing/ScriptedMessages.h"
#include "ui/ProcessWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include "ui/testing/QtPrinters.h"

#include <gtest/gtest.h>

using namespace sa::ui;

TEST(ProcessWindow, CancellingMidwayStopsTheJobAndClosesTheWindow) {
    TDialogoProcesos dialog;
    dialog.Caption = "Importación de clientes";
    dialog.ElegirProceso = TipoProceso::Sincrono1;
    dialog.MinimoProceso = 1;
    dialog.MaximoProceso = 100001;
    dialog.TextoProceso = "Importando clientes";
    int calls = 0;
    int ends = 0;
    bool userCancelled = false;
    dialog.OnProceso = [&](TDialogoProcesos& sender, int& counter, bool& cancel) {
        // As the importers do: the cancel request seen in the next call ends the job.
        if (userCancelled) {
            cancel = true;
            return;
        }
        ++calls;
        ++counter;
        if (counter == 3) {
            // The user presses the button; the click arrives with the next events.
            QPushButton* button = sender.Ventana()->cancelButton();
            EXPECT_TRUE(button->isVisible());
            // Queued, so the click is handled after this callback returns; a direct call would run
            // the end handler in the middle of the job's own step.
            QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
        }
    };
    dialog.OnCancelarButton = [&](TDialogoProcesos&) {
        ++ends;
        // The button's handler just leaves a note for the job; it runs once, and the end of the
        // run does not call it again.
        userCancelled = true;
    };
    dialog.Ejecuta();

    EXPECT_EQ(calls, 3);
    EXPECT_EQ(ends, 1);
    TfrmVentanaProcesos* window = dialog.Ventana();
    // Stops here if there is no window, since the checks below use the pointer.
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->run().cancelled());
    EXPECT_EQ(window->windowTitle(), "Importación de clientes");
    // The bar is filled at the end of a cancelled run too, although 3 of 100000 units were done.
    EXPECT_EQ(window->processBar()->value(), window->processBar()->maximum());
}

TEST(ProcessWindow, EscapeWhileRunningIsTheCancelButton) {
    TDialogoProcesos dialog;
    dialog.ElegirProceso = TipoProceso::Asincrono;
    dialog.MaximoProceso = 1000000;
    int calls = 0;
    int ends = 0;
    dialog.OnProceso = [&](TDialogoProcesos& sender, int& counter, bool&) {
        // Escape reaches a QDialog through its reject slot, so queuing that slot by name acts as
        // the key would. The second call still finishes, and there is no third.
        if (++calls == 2)
            QMetaObject::invokeMethod(sender.Ventana(), "reject", Qt::QueuedConnection);
        ++counter;
    };
    dialog.OnCancelarButton = [&](TDialogoProcesos&) { ++ends; };
    dialog.Ejecuta();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ends, 1);
}

// The process range is 4 - 1 = 3 and the subprocess range 3 - 1 = 2, which gives 3 * 2 = 6
// subprocess steps. The label keeps the text set when the counter reached 3.
TEST(ProcessWindow, AFinishedJobClosesByItselfAndShowsTheLastTexts) {
    TDialogoProcesos dialog;
    dialog.ElegirProceso = TipoProceso::Sincrono2;
    dialog.MinimoProceso = 1;
    dialog.MaximoProceso = 4;
    dialog.MinimoSubproceso = 1;
    dialog.MaximoSubproceso = 3;
    int steps = 0;
    dialog.OnProceso = [&](TDialogoProcesos& sender, int& counter, bool&) {
        ++counter;
        sender.TextoProceso = QString("Categoría %1").arg(counter);
    };
    dialog.OnSubProceso = [&](TDialogoProcesos& sender, int& counter, bool&) {
        ++counter;
        ++steps;
        sender.TextoSubProceso = QString("Producto %1").arg(counter);
    };
    dialog.Ejecuta();
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(dialog.Ventana()->processLabel()->text(), "Categoría 3");
    EXPECT_FALSE(dialog.Ventana()->isVisible());
}

// The first row shows that Asincrono has the animation and title even with both options off, and
// no bars. The Sincrono2 rows differ just in the options, which there decide whether the two
// appear.
TEST(ProcessWindow, EachModeShowsItsBarsAnimationAndTitle) {
    struct Case {
        TipoProceso mode;
        bool verAnimacion;
        bool verTitulo;
        bool processBar;
        bool subprocessBar;
        bool animation;
        bool title;
    };
    const Case cases[] = {
        {TipoProceso::Asincrono, false, false, false, false, true, true},
        {TipoProceso::Sincrono1, false, false, true, false, false, false},
        {TipoProceso::Sincrono2, false, false, true, true, false, false},
        {TipoProceso::Sincrono2, true, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        TDialogoProcesos dialog;
        dialog.ElegirProceso = c.mode;
        dialog.VerAnimacion = c.verAnimacion;
        dialog.VerTextoTitulo = c.verTitulo;
        dialog.BotonCancelar.Caption = "&Detener";
        // Built directly and never run, so the checks use isHidden, the widget's own flag, instead
        // of isVisible, which is false until the window is shown.
        TfrmVentanaProcesos window(dialog);
        EXPECT_EQ(!window.processGroup()->isHidden(), c.processBar);
        EXPECT_EQ(!window.subprocessGroup()->isHidden(), c.subprocessBar);
        // The animation is hidden through its parent, so that is the widget to ask. The lookup
        // goes by object name and gives null if "AVI" is renamed, as does the title's below.
        EXPECT_EQ(!window.findChild<QWidget*>("AVI")->parentWidget()->isHidden(), c.animation);
        EXPECT_EQ(!window.findChild<QLabel*>("lblTitulo")->isHidden(), c.title);
        EXPECT_EQ(window.cancelButton()->text(), "&Detener");
    }
}

TEST(ProcessWindow, AFailingEndHandlerIsShownAsAnErrorAndTheWindowStillCloses) {
    // Has to exist before Ejecuta, since the message comes up while the dialog is ending.
    ScriptedMessages boxes;
    TDialogoProcesos dialog;
    dialog.ElegirProceso = TipoProceso::Sincrono1;
    dialog.MaximoProceso = 3;
    dialog.OnProceso = [](TDialogoProcesos&, int& counter, bool&) { ++counter; };
    // A UserError carries text meant for the user, so it is shown word for word. The exception
    // must not leave Ejecuta or keep the window open.
    dialog.OnCancelarButton = [](TDialogoProcesos&) {
        throw sa::UserError("No se pudo cerrar la tabla");
    };
    dialog.Ejecuta();
    EXPECT_FALSE(dialog.Ventana()->isVisible());
    // Exactly one box, and the test stops otherwise, because last() is read next.
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, "No se pudo cerrar la tabla");
    EXPECT_EQ(boxes.last().kind, MessageKind::Error);
}

TEST(ProcessWindow, AnEngineFailureOfTheEndHandlerShowsTheSystemsTextNotTheEngines) {
    ScriptedMessages boxes;
    TDialogoProcesos dialog;
    dialog.ElegirProceso = TipoProceso::Sincrono1;
    dialog.MaximoProceso = 3;
    dialog.OnProceso = [](TDialogoProcesos&, int& counter, bool&) { ++counter; };
    // Any text from a plain runtime_error is technical, so the user gets the general message in
    // its place; compare the UserError above, whose own text is kept.
    dialog.OnCancelarButton = [](TDialogoProcesos&) {
        throw std::runtime_error("database is locked");
    };
    dialog.Ejecuta();
    EXPECT_FALSE(dialog.Ventana()->isVisible());
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, "Ha ocurrido un error.");
}
