/*
 * Shows messages and questions through a replaceable service and reduces every outcome to one
 * Answer. showMessage brings the call to the application's thread, and messageService then picks
 * the installed service or a default one: message boxes with widgets, stderr without. The kButtons
 * table ties answers, Qt buttons and captions together, and its order decides both the layout and
 * the fallback answer. The Windows-style entry point translates its flags into the same request
 * and the answer back into a Windows code.
 */
#include "MessageService.h"

#include "Help.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <exception>

namespace sa::ui {
namespace {

// One row links an answer to its Qt button and its caption. An answer without a row gets no button
// in the box and an empty buttonText.
struct ButtonInfo {
    Answer answer;
    QMessageBox::StandardButton standard;
    const char* text;  // UTF-8
};

// In the order the buttons are listed and offered.
const ButtonInfo kButtons[] = {
    {Answer::Yes, QMessageBox::Yes, "&Sí"},
    {Answer::YesToAll, QMessageBox::YesToAll, "Sí a &todo"},
    {Answer::No, QMessageBox::No, "&No"},
    {Answer::Ok, QMessageBox::Ok, "Aceptar"},
    {Answer::Abort, QMessageBox::Abort, "&Anular"},
    {Answer::Retry, QMessageBox::Retry, "&Reintentar"},
    {Answer::Ignore, QMessageBox::Ignore, "&Ignorar"},
    {Answer::Cancel, QMessageBox::Cancel, "Cancelar"},
};

QMessageBox::Icon iconOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::Error:
            return QMessageBox::Critical;
        case MessageKind::Information:
            return QMessageBox::Information;
        case MessageKind::Warning:
            return QMessageBox::Warning;
        case MessageKind::Question:
            return QMessageBox::Question;
        case MessageKind::None:
            break;
    }
    return QMessageBox::NoIcon;
}

class WidgetMessageService : public MessageService {
public:
    // Runs the box until a button other than Help ends it, then maps that button back to an Answer
    // through kButtons.
    Answer show(const MessageRequest& request) override {
        // A modal box under the offscreen platform would wait for ever for a click
        // nobody can give: a test that forgot its double stops here, loudly.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            qFatal("message box shown without a test double: [%s] %s",
                   qUtf8Printable(request.caption), qUtf8Printable(request.text));
        std::unique_ptr<QMessageBox> box = makeMessageBox(request, QApplication::activeWindow());
        // makeMessageBox stores this pointer only when the request has a help context; otherwise
        // the property is unset and the pointer is null.
        QAbstractButton* help = box->property("helpButton").value<QAbstractButton*>();
        for (;;) {
            box->exec();
            QAbstractButton* clicked = box->clickedButton();
            if (help && clicked == help) {
                // Clicking Help ends exec like any other button, so the loop runs the same box
                // again once help has been asked for.
                showApplicationHelp(request.helpContext);
                continue;
            }
            const QMessageBox::StandardButton standard = box->standardButton(clicked);
            for (const ButtonInfo& b : kButtons)
                if (b.standard == standard && (request.buttons & b.answer))
                    return b.answer;
            // Closed without a button (Escape or the close box where Qt allows it).
            if (request.buttons & Answer::Cancel)
                return Answer::Cancel;
            // Also reached when the request names no known button: the box then shows the Ok that
            // buttonOrder adds, the mask test above rejects it, and effectiveDefault returns Ok.
            return effectiveDefault(request);
        }
    }
};

// Writes the message to stderr and answers at once without reading input, so a question gets its
// default answer unattended.
class ConsoleMessageService : public MessageService {
public:
    Answer show(const MessageRequest& request) override {
        std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(request.caption),
                     qUtf8Printable(displayText(request.text)));
        return effectiveDefault(request);
    }
};

// Not owned: whoever installs a service must keep it alive while it is installed. Null selects the
// default service.
std::atomic<MessageService*> g_installed{nullptr};

MessageService& defaultService() {
    static WidgetMessageService widgets;
    static ConsoleMessageService console;
    // Tested on each call, so messages shown before the QApplication exists go to the console and
    // later ones to boxes.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return widgets;
    return console;
}

}  // namespace

bool isQuestion(const MessageRequest& request) {
    return request.buttons != buttons::Ok;
}

// The result follows the table, not the way the set was put together: Cancel, No and Yes come out
// as Yes, No, Cancel. It is never empty, which effectiveDefault relies on when it takes the front.
std::vector<Answer> buttonOrder(Buttons set) {
    std::vector<Answer> out;
    for (const ButtonInfo& b : kButtons)
        if (set & b.answer)
            out.push_back(b.answer);
    if (out.empty())
        out.push_back(Answer::Ok);
    return out;
}

// A default outside the offered set is ignored: Cancel as default for a Yes/No question gives Yes,
// the first button in order.
Answer effectiveDefault(const MessageRequest& request) {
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
    // The pairs must go before the lone carriage returns; otherwise "a\r\nb" would turn into two
    // line breaks instead of one.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

MessageService& messageService() {
    MessageService* installed = g_installed.load();
    return installed ? *installed : defaultService();
}

MessageService* installMessageService(MessageService* service) {
    // Returns the service installed before, so a caller can put it back later; passing null
    // restores the default.
    return g_installed.exchange(service);
}

// May be called from any thread. A worker is blocked until the application's thread has shown the
// message, so that thread must be running its event loop and must not itself be waiting for the
// worker, or both hang.
Answer showMessage(const MessageRequest& request) {
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call to one's own thread would deadlock, so the application's thread calls
    // directly. Without an application there is no thread to hand over to.
    if (!app || QThread::currentThread() == app->thread())
        return messageService().show(request);
    Answer answer = Answer::None;
    std::exception_ptr error;
    // Capturing the locals by reference is sound because this call does not return until the
    // lambda has finished.
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                answer = messageService().show(request);
            } catch (...) {
                // An exception must not travel through Qt's event loop, so it is carried across
                // and thrown again in the calling thread.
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

void showWarning(const QString& text, const QString& caption) {
    showMessage({MessageKind::Warning, caption, text, buttons::Ok});
}

Answer ask(const QString& text, Buttons set, const QString& caption, MessageKind kind) {
    return showMessage({kind, caption, text, set});
}

// Splits the flags into their hexadecimal digits: the lowest picks the buttons, the next the icon,
// the third the default button. For example 0x124 is MB_YESNO, MB_ICONQUESTION and MB_DEFBUTTON2,
// giving Yes and No with a question icon and No as default.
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
        // A button value not listed above falls back to a single Ok.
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
    const std::size_t position = (flags & 0xF00) >> 8;
    // Position 0 is the first button, which effectiveDefault picks anyway when no default is set.
    // A position past the last button is ignored, such as the third of a Yes/No box.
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
        // Windows has no code for this answer, so it is reported as a plain yes.
        case Answer::YesToAll:
            return IDYES;
        case Answer::No:
            return IDNO;
        case Answer::None:
            break;
    }
    // Reached for Answer::None, which callers see as a cancelled box.
    return IDCANCEL;
}

// Builds the box without running it; the caller owns it even when a parent is given. The standard
// buttons keep their Qt identity under the replaced captions, which is how show recognises the one
// clicked.
std::unique_ptr<QMessageBox> makeMessageBox(const MessageRequest& request, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(request.caption);
    box->setText(displayText(request.text));
    // Keeps Qt from guessing rich text, so a message containing angle brackets appears exactly as
    // written.
    box->setTextFormat(Qt::PlainText);
    box->setIcon(iconOf(request.kind));
    const Answer preferred = effectiveDefault(request);
    for (Answer a : buttonOrder(request.buttons)) {
        for (const ButtonInfo& b : kButtons) {
            if (b.answer != a)
                continue;
            QPushButton* button = box->addButton(b.standard);
            button->setText(QString::fromUtf8(b.text));
            if (a == preferred)
                box->setDefaultButton(button);
        }
    }
    if (request.helpContext != 0) {
        QPushButton* help = box->addButton(QStringLiteral("A&yuda"), QMessageBox::HelpRole);
        // Kept as a property because this button has no row in kButtons; show reads it back by the
        // same name.
        box->setProperty("helpButton", QVariant::fromValue<QAbstractButton*>(help));
    }
    // Escape stands for Cancel where it is offered, and for Ok when that is the only button. For
    // other sets, such as Yes/No, no escape button is set here and Qt's own rules apply.
    if (request.buttons & Answer::Cancel)
        box->setEscapeButton(box->button(QMessageBox::Cancel));
    else if (request.buttons == buttons::Ok)
        box->setEscapeButton(box->button(QMessageBox::Ok));
    // A short text would make a box narrower than its caption, which the window
    // manager then cuts; a strut across the last row keeps the box wide enough.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(messageBoxMinimumWidth(request.caption, box->font()), 0,
                                      QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

int messageBoxMinimumWidth(const QString& caption, const QFont& font) {
    // The title bar draws the caption in a bold font, with the window's icon on one
    // side and its buttons on the other.
    QFont bold = font;
    bold.setBold(true);
    // A quarter more than the measured width, plus 120 pixels for the icon and the title bar
    // buttons: a caption of 200 pixels gives 250 + 120 = 370. Multiplying before dividing keeps
    // the integer rounding below one pixel.
    return QFontMetrics(bold).horizontalAdvance(caption) * 5 / 4 + 120;
}

}  // namespace sa::ui
