/*
 * Checks how a box finds its service, what the scripted double records and rejects, the way from a
 * worker thread to the GUI thread, and the Windows flags. The tests share the process-wide service
 * pointers, so the doubles and registrations are scoped objects that put the previous service
 * back. An application object is made only inside the tests that need one and goes with them,
 * because the first test requires that none exists.
 */
#include "messages/MessageService.h"
#include "messages/testing/ScriptedMessages.h"

#include <gtest/gtest-spi.h>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace sa::ui;

namespace {

// A QCoreApplication for the tests that need an event loop; these tests run without
// one otherwise, as the code below the windows does.
class Application {
public:
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so both are
    // members declared before m_app: they are initialized first and destroyed last.
    Application() : m_app(m_argc, m_argv) {}

private:
    int m_argc = 1;
    char m_name[16] = "messages_tests";
    char* m_argv[2] = {m_name, nullptr};
    QCoreApplication m_app;
};

// A service that only counts the boxes it is given.
class CountingService : public MessageService {
public:
    Answer show(const MessageRequest&) override {
        ++shown;
        // Differs from what the console would give where the default is No or OK, so a box that
        // came here by mistake also shows in the answer.
        return Answer::Yes;
    }
    int shown = 0;
};

// Registers a service as the application's service for the life of the object.
class RegisteredApplicationService {
public:
    explicit RegisteredApplicationService(MessageService& service)
        : m_previous(setApplicationMessageService(&service)) {}
    ~RegisteredApplicationService() { setApplicationMessageService(m_previous); }

private:
    MessageService* m_previous;
};

}  // namespace

TEST(MessageService, RunsWithoutAnyApplicationObject) {
    // With an application present, showMessage would compare threads; this test is about the
    // branch that calls the service directly.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    ScriptedMessages boxes;
    boxes.answer(Answer::No);
    EXPECT_EQ(ask("¿Desea continuar?"), Answer::No);
    // Without an application there is no GUI thread to compare with, and the double counts any
    // thread as the right one.
    EXPECT_TRUE(boxes.last().onGuiThread);
}

TEST(MessageService, WithoutAQApplicationABoxGoesToTheConsoleAndAnswersItsDefault) {
    CountingService widgets;
    RegisteredApplicationService registered(widgets);
    // The console gives the requested default No and not Yes, the first button, because No is
    // among the box's buttons.
    EXPECT_EQ(showMessage({MessageKind::Question, captions::Question, "¿Desea continuar?",
                           buttons::YesNoCancel, Answer::No}),
              Answer::No);
    {
        Application app;
        // A plain QCoreApplication does not inherit QApplication, so the registered service is
        // still passed over. No default is named, so OK, the first of OK and Cancel, is the
        // answer.
        EXPECT_EQ(ask("¿Desea continuar?", buttons::OkCancel), Answer::Ok);
    }
    EXPECT_EQ(widgets.shown, 0);
}

TEST(MessageService, AnInstalledServiceComesBeforeTheApplicationService) {
    CountingService widgets;
    RegisteredApplicationService registered(widgets);
    ScriptedMessages boxes;
    showError("No es posible visualizar el reporte.");
    EXPECT_EQ(boxes.count(), 1u);
    EXPECT_EQ(widgets.shown, 0);
}

TEST(MessageService, TheDoubleRecordsEveryBoxWithItsKindCaptionAndText) {
    ScriptedMessages boxes;
    // Two answers are enough for six boxes: the four with OK alone take nothing from the queue.
    boxes.answer(Answer::Yes).answer(Answer::No);
    showError("No es posible visualizar el reporte.");
    showInformation("No se grabó el pedido en Varo");
    showWarning("No existe el archivo en la ruta especificada");
    EXPECT_EQ(ask("¿Desea cerrarla ahora?"), Answer::Yes);
    EXPECT_EQ(ask("El archivo ya existe,¿Desea reemplazarlo?", buttons::YesNo, captions::Warning,
                  MessageKind::Warning),
              Answer::No);
    showError("Error al cargar", captions::ErpError);

    struct Expected {
        MessageKind kind;
        const char* caption;
        const char* text;
        Buttons buttons;
        Answer answer;
    };
    const Expected expected[] = {
        {MessageKind::Error, "Mercalo2.0 Error", "No es posible visualizar el reporte.",
         buttons::Ok, Answer::Ok},
        {MessageKind::Information, "Mercalo2.0 Información", "No se grabó el pedido en Varo",
         buttons::Ok, Answer::Ok},
        {MessageKind::Warning, "Mercalo2.0 Precaución",
         "No existe el archivo en la ruta especificada", buttons::Ok, Answer::Ok},
        {MessageKind::Question, "Mercalo2.0 Pregunta", "¿Desea cerrarla ahora?", buttons::YesNo,
         Answer::Yes},
        {MessageKind::Warning, "Mercalo2.0 Precaución", "El archivo ya existe,¿Desea reemplazarlo?",
         buttons::YesNo, Answer::No},
        {MessageKind::Error, "Mercalo1.5 Error", "Error al cargar", buttons::Ok, Answer::Ok},
    };
    const std::vector<RecordedBox> shown = boxes.boxes();
    // Stops the test on a wrong count, as the loop below uses the same index for both lists.
    ASSERT_EQ(shown.size(), std::size(expected));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].kind, expected[i].kind) << i;
        EXPECT_EQ(shown[i].caption, QString::fromUtf8(expected[i].caption)) << i;
        EXPECT_EQ(shown[i].text, QString::fromUtf8(expected[i].text)) << i;
        EXPECT_EQ(shown[i].buttons, expected[i].buttons) << i;
        EXPECT_EQ(shown[i].answer, expected[i].answer) << i;
        EXPECT_TRUE(shown[i].onGuiThread);
    }
}

TEST(MessageService, TheDoubleKeepsTextsExactlyAsGiven) {
    ScriptedMessages boxes;
    const QString text = "Debe cerrar la tienda actual.\n\r¿Desea cerrarla ahora?";
    // The fragment has to be contained in the text, not equal to it.
    boxes.answer(Answer::Yes, "Debe cerrar la tienda");
    ask(text);
    // The "\n\r" has to survive: the double stores the text as passed and does not run it through
    // displayText.
    EXPECT_EQ(boxes.last().text, text);
}

TEST(MessageService, AnUnscriptedQuestionFailsTheTestLoudly) {
    // EXPECT_NONFATAL_FAILURE wants exactly one failure with the given text. The inner EXPECT_EQ
    // must therefore hold, and the double lives inside the braces so that failures from its
    // destructor are counted too.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessages boxes;
            EXPECT_EQ(ask("¿Borrar el cliente 1?", buttons::YesNoCancelYesToAll), Answer::Cancel);
        },
        "unscripted question: [Mercalo2.0 Pregunta] ¿Borrar el cliente 1?");
    // OK is not a button of a YesNo box, so the double falls back: there is no Cancel, hence No.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessages boxes;
            boxes.answer(Answer::Ok);
            EXPECT_EQ(ask("¿Desea continuar?"), Answer::No);
        },
        "scripted answer is not a button");
    // Yes is a valid button here, so the wrong fragment is the one failure; the answer is used up
    // and nothing is left over to report.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessages boxes;
            boxes.answer(Answer::Yes, "almacén");
            ask("¿Desea continuar?");
        },
        "expected a question with \"almacén\"");
    // No question is asked, so the failure comes from the double's destructor at the closing
    // brace.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessages boxes;
            boxes.answer(Answer::Yes);
        },
        "scripted answer never asked for");
}

TEST(MessageService, ABoxFromAWorkerThreadIsShownOnTheGuiThread) {
    Application app;
    ScriptedMessages boxes;
    boxes.answer(Answer::No, "esquemas");
    std::atomic<bool> done{false};
    Answer workerAnswer = Answer::None;
    std::thread worker([&] {
        // This text also contains "esquemas", but a box with OK alone takes no scripted answer, so
        // the No is left for the question that follows.
        showWarning(
            "No se pudo sincronizar la tabla de esquemas de impuestos por que se "
            "encuentra en uso.",
            "Advertencia!!");
        workerAnswer = ask("¿Desea sincronizar los esquemas?");
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    // The worker blocks in showMessage until this thread handles its queued call, so events have
    // to be processed here. The limit of 5000 ms ends the loop if the worker never finishes.
    while (!done && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Joined before the ASSERT, which returns from the test on failure: destroying a thread that
    // is still joinable ends the program. The join also makes workerAnswer readable here.
    worker.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(workerAnswer, Answer::No);
    const std::vector<RecordedBox> shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "Advertencia!!");
    EXPECT_TRUE(shown[0].onGuiThread);
    EXPECT_TRUE(shown[1].onGuiThread);
}

TEST(MessageService, WindowsFlagsDescribeTheBoxAndItsAnswer) {
    using namespace win32;
    struct Case {
        unsigned flags;
        MessageKind kind;
        Buttons buttons;
        Answer defaultButton;
        // None means that nothing is scripted, as for the box with OK alone.
        Answer scripted;
        int answer;
    };
    // The third case has MB_DEFBUTTON2, position 1 in Yes, No, Cancel, so No; the fifth has
    // MB_DEFBUTTON3, position 2 in Abort, Retry, Ignore, so Ignore. The scripted answers mostly
    // differ from the defaults, which shows that the button pressed is returned.
    const Case cases[] = {
        {MB_OK | MB_ICONWARNING, MessageKind::Warning, buttons::Ok, Answer::Ok, Answer::None, IDOK},
        {MB_YESNO | MB_ICONQUESTION, MessageKind::Question, buttons::YesNo, Answer::Yes, Answer::No,
         IDNO},
        {MB_YESNOCANCEL | MB_ICONERROR | MB_DEFBUTTON2, MessageKind::Error, buttons::YesNoCancel,
         Answer::No, Answer::Cancel, IDCANCEL},
        {MB_OKCANCEL | MB_ICONINFORMATION, MessageKind::Information, buttons::OkCancel, Answer::Ok,
         Answer::Ok, IDOK},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, MessageKind::None, buttons::AbortRetryIgnore,
         Answer::Ignore, Answer::Retry, IDRETRY},
        {MB_RETRYCANCEL, MessageKind::None, buttons::RetryCancel, Answer::Retry, Answer::Cancel,
         IDCANCEL},
    };
    for (const Case& c : cases) {
        const MessageRequest request =
            requestFromWindowsFlags("Campo Inválido", "ZUBBDEMessage", c.flags);
        EXPECT_EQ(request.kind, c.kind) << c.flags;
        EXPECT_EQ(request.buttons, c.buttons) << c.flags;
        EXPECT_EQ(effectiveDefault(request), c.defaultButton) << c.flags;

        // A new double for each case, so an unused answer fails in its own round and last() cannot
        // see an earlier box.
        ScriptedMessages boxes;
        // An answer queued for a box with OK alone would never be taken, and the double would fail
        // the test for it.
        if (c.scripted != Answer::None)
            boxes.answer(c.scripted);
        EXPECT_EQ(windowsMessageBox("Campo Inválido", "ZUBBDEMessage", c.flags), c.answer);
        EXPECT_EQ(boxes.last().caption, "ZUBBDEMessage");
    }
}
