#pragma once
// ScriptedMessages: the message service that tests install instead of real boxes.
//
// While it lives, every box of the process comes here (it installs itself and puts
// the previous service back when it goes). Each box is recorded with its kind,
// caption, text, buttons, help context, the answer given and whether it was shown on
// the GUI thread. A box with OK alone is answered OK. A question (any other set of
// buttons) takes the next scripted answer; a question without one, an answer that is
// not among the box's buttons, or a text that does not contain the fragment the
// script expects, fails the running test (and is answered Cancel, else No, else the
// first button). Scripted answers left over when the double goes fail the test too.

#include "messages/MessageService.h"

#include <QThread>
#include <deque>
#include <mutex>
#include <vector>

namespace sa::ui {

struct RecordedBox {
    MessageKind kind = MessageKind::None;
    QString caption;
    QString text;
    Buttons buttons;
    int helpContext = 0;
    Answer answer = Answer::None;
    bool onGuiThread = false;
};

class ScriptedMessages : public MessageService {
public:
    ScriptedMessages();
    ~ScriptedMessages() override;
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    // The answer to the next question; with a fragment, that question's text must
    // contain it.
    ScriptedMessages& answer(Answer answer, const QString& textFragment = {});

    std::vector<RecordedBox> boxes() const;
    RecordedBox last() const;
    std::size_t count() const;
    void clear();
    // Scripted answers not used yet.
    std::size_t pending() const;

    Answer show(const MessageRequest& request) override;

private:
    struct Scripted {
        Answer answer;
        QString fragment;
    };
    mutable std::mutex m_mutex;
    std::vector<RecordedBox> m_boxes;
    std::deque<Scripted> m_script;
    MessageService* m_previous;
};

}  // namespace sa::ui
