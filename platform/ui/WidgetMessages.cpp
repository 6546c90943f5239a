#include "ui/WidgetMessages.h"

#include "messages/MessageService.h"
#include "ui/Help.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace sa::ui {
namespace {

struct StandardButton {
    Answer answer;
    QMessageBox::StandardButton standard;
};

const StandardButton kStandardButtons[] = {
    {Answer::Yes, QMessageBox::Yes},       {Answer::YesToAll, QMessageBox::YesToAll},
    {Answer::No, QMessageBox::No},         {Answer::Ok, QMessageBox::Ok},
    {Answer::Abort, QMessageBox::Abort},   {Answer::Retry, QMessageBox::Retry},
    {Answer::Ignore, QMessageBox::Ignore}, {Answer::Cancel, QMessageBox::Cancel},
};

QMessageBox::StandardButton standardOf(Answer answer) {
    for (const StandardButton& b : kStandardButtons)
        if (b.answer == answer)
            return b.standard;
    return QMessageBox::NoButton;
}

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

// The window a box belongs over: the active one; where nothing is active (a window
// manager that has not activated anything yet, or none at all), the modal dialog in
// front, else the program's visible main window.
QWidget* ownerOfBox() {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QMainWindow"))
            return w;
    return nullptr;
}

class WidgetMessageService : public MessageService {
public:
    Answer show(const MessageRequest& request) override {
        // A modal box under the offscreen platform would wait for ever for a click
        // nobody can give: a test that forgot its double stops here, loudly.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            qFatal("message box shown without a test double: [%s] %s",
                   qUtf8Printable(request.caption), qUtf8Printable(request.text));
        std::unique_ptr<QMessageBox> box = makeMessageBox(request, ownerOfBox());
        QAbstractButton* help = box->property("helpButton").value<QAbstractButton*>();
        for (;;) {
            box->exec();
            QAbstractButton* clicked = box->clickedButton();
            if (help && clicked == help) {
                showApplicationHelp(request.helpContext);
                continue;
            }
            const QMessageBox::StandardButton standard = box->standardButton(clicked);
            for (const StandardButton& b : kStandardButtons)
                if (b.standard == standard && (request.buttons & b.answer))
                    return b.answer;
            // Closed without a button (Escape or the close box where Qt allows it).
            if (request.buttons & Answer::Cancel)
                return Answer::Cancel;
            return effectiveDefault(request);
        }
    }
};

}  // namespace

MessageService& widgetMessageService() {
    static WidgetMessageService service;
    return service;
}

void installWidgetMessages() {
    setApplicationMessageService(&widgetMessageService());
}

std::unique_ptr<QMessageBox> makeMessageBox(const MessageRequest& request, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(request.caption);
    box->setText(displayText(request.text));
    box->setTextFormat(Qt::PlainText);
    box->setIcon(iconOf(request.kind));
    const Answer preferred = effectiveDefault(request);
    for (Answer a : buttonOrder(request.buttons)) {
        QPushButton* button = box->addButton(standardOf(a));
        button->setText(buttonText(a));
        if (a == preferred)
            box->setDefaultButton(button);
    }
    if (request.helpContext != 0) {
        QPushButton* help = box->addButton(QStringLiteral("A&yuda"), QMessageBox::HelpRole);
        box->setProperty("helpButton", QVariant::fromValue<QAbstractButton*>(help));
    }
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
    return QFontMetrics(bold).horizontalAdvance(caption) * 5 / 4 + 120;
}

}  // namespace sa::ui
