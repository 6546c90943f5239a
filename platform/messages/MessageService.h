#pragma once
// The message service: every message box of every program goes through here.
//
// A box is a MessageRequest (icon kind, caption, text, buttons, default button, help
// context). `showMessage` hands it to the message service and returns the button
// pressed. The service is the one installed (tests install a scripted double,
// messages/testing/ScriptedMessages.h, that records each box and answers questions
// from a script); else, while a QApplication exists, the widget service that the
// widget front registered (a QMessageBox with Spanish button texts, see
// ui/WidgetMessages.h: each program registers it where it makes its QApplication);
// else a console service that writes the box to stderr and answers its default
// button. This library needs Qt Core only, so that code below the windows (data
// modules, the change log, the databases' libraries) asks its questions without
// linking Qt Widgets.
//
// Threads: the service itself always runs on the GUI thread (the thread of the
// QCoreApplication). `showMessage` called from any other thread hands the box to the
// GUI thread with a blocking queued call and waits for the answer, so a worker never
// touches a widget. The GUI thread must therefore be running its event loop while a
// worker asks (never block the GUI thread waiting on a worker that may show a box).
// Without an application object the call runs directly on the calling thread.
//
// Texts are kept exactly as the caller gives them (a test double sees "\n\r" where
// the program wrote it); the widget service shows "\r\n", "\n\r" and a lone "\r" as
// one line break (displayText).
//
// `windowsMessageBox` is the entry for code that speaks in Windows terms (the ERP
// libraries' host callback): MB_* flags in, ID* answers out.

#include <QFlags>
#include <QString>
#include <vector>

namespace sa::ui {

// The icon of a box. None is a plain box without icon.
enum class MessageKind { None, Error, Information, Warning, Question };

// One button of a box, also the answer a box gives.
enum class Answer : unsigned {
    None = 0,  // no answer (the box was not shown)
    Ok = 0x1,
    Cancel = 0x2,
    Yes = 0x4,
    No = 0x8,
    YesToAll = 0x10,
    Abort = 0x20,
    Retry = 0x40,
    Ignore = 0x80,
};
Q_DECLARE_FLAGS(Buttons, Answer)
Q_DECLARE_OPERATORS_FOR_FLAGS(Buttons)

namespace buttons {
inline constexpr Buttons Ok{Answer::Ok};
inline constexpr Buttons OkCancel{Answer::Ok | Answer::Cancel};
inline constexpr Buttons YesNo{Answer::Yes | Answer::No};
inline constexpr Buttons YesNoCancel{Answer::Yes | Answer::No | Answer::Cancel};
inline constexpr Buttons YesNoCancelYesToAll{Answer::Yes | Answer::No | Answer::Cancel |
                                             Answer::YesToAll};
inline constexpr Buttons AbortRetryIgnore{Answer::Abort | Answer::Retry | Answer::Ignore};
inline constexpr Buttons RetryCancel{Answer::Retry | Answer::Cancel};
}  // namespace buttons

// The captions the programs use.
namespace captions {
inline const QString Error = QStringLiteral("Mercalo2.0 Error");
inline const QString Information = QStringLiteral("Mercalo2.0 Información");
inline const QString Warning = QStringLiteral("Mercalo2.0 Precaución");
inline const QString Question = QStringLiteral("Mercalo2.0 Pregunta");
// The ERP writers and the ERP library installer of StoreAdmin.
inline const QString ErpError = QStringLiteral("Mercalo1.5 Error");
// The start-up boxes of the two companions.
inline const QString ErpSync = QStringLiteral("Sincronizador Varo");
inline const QString WebSync = QStringLiteral("WebSync");
}  // namespace captions

struct MessageRequest {
    MessageKind kind = MessageKind::Information;
    QString caption;
    QString text;
    Buttons buttons = buttons::Ok;
    // The button that Enter presses; None = the first of the box's buttons.
    Answer defaultButton = Answer::None;
    // Not 0: the box also has a "Ayuda" button that opens this application help
    // context (see ui/Help.h, showApplicationHelp) and leaves the box open.
    int helpContext = 0;
};

// Whether a box asks something: it has another button than OK alone.
bool isQuestion(const MessageRequest& request);
// The buttons of a box in the order they are shown (Yes, Yes to all, No, OK, Abort,
// Retry, Ignore, Cancel), and the box's default button.
std::vector<Answer> buttonOrder(Buttons buttons);
Answer effectiveDefault(const MessageRequest& request);
// The Spanish text of a button ("&Sí", "Sí a &todo", "&No", "Aceptar", "Cancelar", ...).
QString buttonText(Answer button);
// The text as the widget box shows it: "\r\n", "\n\r" and a lone "\r" become "\n".
QString displayText(const QString& text);

class MessageService {
public:
    virtual ~MessageService() = default;
    // Shows one box and answers the button pressed (one of request.buttons). Runs on
    // the GUI thread.
    virtual Answer show(const MessageRequest& request) = 0;
};

// The service every box goes to: the one installed, else the application's service
// when a QApplication exists and one was registered, else a console service that
// writes the box to stderr and answers its default button.
MessageService& messageService();
// Installs `service` (not owned; nullptr brings back the default) and returns the
// one it replaces.
MessageService* installMessageService(MessageService* service);
// Registers the service used by default while a QApplication exists (not owned;
// the widget front registers its QMessageBox service, ui/WidgetMessages.h) and
// returns the one it replaces.
MessageService* setApplicationMessageService(MessageService* service);

// Installs a service for the life of the object, then puts the previous one back.
class ScopedMessageService {
public:
    explicit ScopedMessageService(MessageService& service)
        : m_previous(installMessageService(&service)) {}
    ~ScopedMessageService() { installMessageService(m_previous); }
    ScopedMessageService(const ScopedMessageService&) = delete;
    ScopedMessageService& operator=(const ScopedMessageService&) = delete;

private:
    MessageService* m_previous;
};

// Shows a box from any thread (see above) and answers the button pressed.
Answer showMessage(const MessageRequest& request);

// The usual boxes, with StoreAdmin's captions unless told otherwise.
void showError(const QString& text, const QString& caption = captions::Error);
void showInformation(const QString& text, const QString& caption = captions::Information);
void showWarning(const QString& text, const QString& caption = captions::Warning);
// What a window or companion not part of this version answers when asked for.
inline constexpr const char* kNotAvailable = "No disponible en esta versión";
void showNotAvailable();
// A question; the icon is the question mark unless told otherwise.
Answer ask(const QString& text, Buttons buttons = buttons::YesNo,
           const QString& caption = captions::Question, MessageKind kind = MessageKind::Question);

// Windows message box flags and answers, for callers that speak them.
namespace win32 {
inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_OKCANCEL = 0x0001;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr unsigned MB_YESNOCANCEL = 0x0003;
inline constexpr unsigned MB_YESNO = 0x0004;
inline constexpr unsigned MB_RETRYCANCEL = 0x0005;
inline constexpr unsigned MB_ICONERROR = 0x0010;
inline constexpr unsigned MB_ICONQUESTION = 0x0020;
inline constexpr unsigned MB_ICONWARNING = 0x0030;
inline constexpr unsigned MB_ICONINFORMATION = 0x0040;
inline constexpr unsigned MB_DEFBUTTON2 = 0x0100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x0200;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
}  // namespace win32

// The request a Windows message box call describes (buttons, icon and default
// button from the MB_* flags; unknown button sets show OK).
MessageRequest requestFromWindowsFlags(const QString& text, const QString& caption, unsigned flags);
// Shows a box described by MB_* flags, from any thread, and answers IDOK, IDYES, ...
int windowsMessageBox(const QString& text, const QString& caption, unsigned flags);

}  // namespace sa::ui
