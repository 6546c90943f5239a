/*
 * Routes message boxes to one service and translates between Windows flags and the box's own
 * types. The convenience calls and windowsMessageBox build a MessageRequest for showMessage, which
 * changes to the application's thread when needed and there asks messageService() whom to use. Two
 * atomic pointers hold that choice; neither owns its service, so a service has to be taken out
 * before it is destroyed. The order of kButtons fixes the order of the buttons and, through it,
 * the default button.
 */
#include "messages/MessageService.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <exception>

namespace sa::ui {
namespace {

struct ButtonInfo {
    Answer answer;
    const char* text;  // UTF-8
};

// In the order the buttons are listed and offered.
const ButtonInfo kButtons[] = {
    {Answer::Yes, "&Sí"},         {Answer::YesToAll, "Sí a &todo"}, {Answer::No, "&No"},
    {Answer::Ok, "Aceptar"},      {Answer::Abort, "&Anular"},       {Answer::Retry, "&Reintentar"},
    {Answer::Ignore, "&Ignorar"}, {Answer::Cancel, "Cancelar"},
};

class ConsoleMessageService : public MessageService {
public:
    // Waits for no input: a question gets its default at once, so a YesNo box that names no
    // default button answers Yes.
    Answer show(const MessageRequest& request) override {
        std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(request.caption),
                     qUtf8Printable(displayText(request.text)));
        return effectiveDefault(request);
    }
};

// Atomic, as a service may be installed on one thread and looked up on another. Only the pointer
// is covered; the service itself must outlive its use.
std::atomic<MessageService*> g_installed{nullptr};
std::atomic<MessageService*> g_application{nullptr};

MessageService& defaultService() {
    static ConsoleMessageService console;
    // Only a QApplication can show widgets; a QCoreApplication or a
    // QGuiApplication keeps the console.
    const QCoreApplication* app = QCoreApplication::instance();
    MessageService* application = g_application.load();
    // Asks for the class by its name through Qt's meta-object, which needs no link to Qt Widgets.
    if (application && app && app->inherits("QApplication"))
        return *application;
    return console;
}

}  // namespace

bool isQuestion(const MessageRequest& request) {
    // An empty set counts as a question too, because it differs from Ok, although buttonOrder
    // lists a lone OK for it.
    return request.buttons != buttons::Ok;
}

std::vector<Answer> buttonOrder(Buttons set) {
    std::vector<Answer> out;
    for (const ButtonInfo& b : kButtons)
        if (set & b.answer)
            out.push_back(b.answer);
    // The list is never empty, which effectiveDefault relies on when it takes front().
    if (out.empty())
        out.push_back(Answer::Ok);
    return out;
}

Answer effectiveDefault(const MessageRequest& request) {
    // A default that is not among the box's buttons is passed over: Cancel on a YesNo box gives
    // Yes, the first in order.
    if (request.defaultButton != Answer::None && (request.buttons & request.defaultButton))
        return request.defaultButton;
    return buttonOrder(request.buttons).front();
}

QString buttonText(Answer button) {
    for (const ButtonInfo& b : kButtons)
        if (b.answer == button)
            return QString::fromUtf8(b.text);
    return {};
}

QString displayText(const QString& text) {
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    // Comes after the pairs: done first, it would turn one "\r\n" into two line breaks.
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

MessageService& messageService() {
    MessageService* installed = g_installed.load();
    return installed ? *installed : defaultService();
}

MessageService* installMessageService(MessageService* service) {
    // Swaps and hands back the old pointer in one step, so the caller can restore it; nested
    // installs have to be undone in reverse order.
    return g_installed.exchange(service);
}

MessageService* setApplicationMessageService(MessageService* service) {
    return g_application.exchange(service);
}

Answer showMessage(const MessageRequest& request) {
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call to the caller's own thread would deadlock, so the GUI thread calls
    // the service directly.
    if (!app || QThread::currentThread() == app->thread())
        return messageService().show(request);
    Answer answer = Answer::None;
    std::exception_ptr error;
    // The lambda can use the locals by reference because this call returns only after it has run.
    QMetaObject::invokeMethod(
        app,
        [&] {
            // An exception must not escape into the event loop that runs this lambda, so it is
            // kept and thrown again on the calling thread.
            try {
                answer = messageService().show(request);
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
    return answer;
}

void showError(const QString& text, const QString& caption) {
    showMessage({MessageKind::Error, caption, text, buttons::Ok});
}

void showInformation(const QString& text, const QString& caption) {
    showMessage({MessageKind::Information, caption, text, buttons::Ok});
}

void showNotAvailable() {
    showInformation(QString::fromUtf8(kNotAvailable));
}

void showWarning(const QString& text, const QString& caption) {
    showMessage({MessageKind::Warning, caption, text, buttons::Ok});
}

Answer ask(const QString& text, Buttons set, const QString& caption, MessageKind kind) {
    return showMessage({kind, caption, text, set});
}

MessageRequest requestFromWindowsFlags(const QString& text, const QString& caption,
                                       unsigned flags) {
    using namespace win32;
    MessageRequest request;
    request.text = text;
    request.caption = caption;
    switch (flags & 0x0F) {
        case MB_OKCANCEL:
            request.buttons = buttons::OkCancel;
            break;
        case MB_ABORTRETRYIGNORE:
            request.buttons = buttons::AbortRetryIgnore;
            break;
        case MB_YESNOCANCEL:
            request.buttons = buttons::YesNoCancel;
            break;
        case MB_YESNO:
            request.buttons = buttons::YesNo;
            break;
        case MB_RETRYCANCEL:
            request.buttons = buttons::RetryCancel;
            break;
        default:
            request.buttons = buttons::Ok;
            break;
    }
    switch (flags & 0xF0) {
        case MB_ICONERROR:
            request.kind = MessageKind::Error;
            break;
        case MB_ICONQUESTION:
            request.kind = MessageKind::Question;
            break;
        case MB_ICONWARNING:
            request.kind = MessageKind::Warning;
            break;
        case MB_ICONINFORMATION:
            request.kind = MessageKind::Information;
            break;
        default:
            request.kind = MessageKind::None;
            break;
    }
    // MB_DEFBUTTONn counts in Windows' order of the buttons, which for these sets is
    // the order of buttonOrder.
    const std::vector<Answer> order = buttonOrder(request.buttons);
    // For 0x0113 the digit 3 gives Yes, No, Cancel, 0x10 the error icon, and position 1 makes No
    // the default. Position 0, or one past the list, leaves None, which stands for the first
    // button.
    const std::size_t position = (flags & 0xF00) >> 8;
    if (position > 0 && position < order.size())
        request.defaultButton = order[position];
    return request;
}

int windowsMessageBox(const QString& text, const QString& caption, unsigned flags) {
    using namespace win32;
    switch (showMessage(requestFromWindowsFlags(text, caption, flags))) {
        case Answer::Ok:
            return IDOK;
        case Answer::Cancel:
            return IDCANCEL;
        case Answer::Abort:
            return IDABORT;
        case Answer::Retry:
            return IDRETRY;
        case Answer::Ignore:
            return IDIGNORE;
        case Answer::Yes:
        case Answer::YesToAll:
            return IDYES;
        case Answer::No:
            return IDNO;
        case Answer::None:
            break;
    }
    // A box that gave no answer counts as cancelled.
    return IDCANCEL;
}

}  // namespace sa::ui
