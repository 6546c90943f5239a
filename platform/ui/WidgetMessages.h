#pragma once
// The widget front of the message service (messages/MessageService.h): each box as a
// QMessageBox with the system's caption, icon and Spanish button texts, and the
// "A&yuda" button that opens the box's help context and leaves the box open.
//
// A program registers this service where it makes its QApplication
// (installWidgetMessages); from then on every box that no installed service takes
// is shown by it while the QApplication lives. A box shown under the offscreen
// platform (tests) stops the process loudly: nobody could ever answer it.

#include <memory>

class QFont;
class QMessageBox;
class QString;
class QWidget;

namespace sa::ui {

class MessageService;
struct MessageRequest;

// Registers the widget service as the application's message service.
void installWidgetMessages();
// The widget service itself.
MessageService& widgetMessageService();

// The widget box for a request, as the widget service shows it (for the service
// itself and for tests that look at it); `parent` may be null.
// The box is never narrower than messageBoxMinimumWidth of its caption.
std::unique_ptr<QMessageBox> makeMessageBox(const MessageRequest& request, QWidget* parent);
// The width a box needs for its caption in the title bar (text in `font`).
int messageBoxMinimumWidth(const QString& caption, const QFont& font);

}  // namespace sa::ui
