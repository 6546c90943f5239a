/*
 * Stands in for the real boxes in a test: show() records each box and answers questions from a
 * queue that answer() fills, first in, first out. A mismatch is reported as a non-fatal test
 * failure and still gets an answer, so the code under test runs on. One mutex guards queue and
 * records, because a test may read them while boxes arrive from another thread.
 */
#include "messages/testing/ScriptedMessages.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

namespace sa::ui {
namespace {

QString describe(const MessageRequest& request) {
    // Both values go into one arg() call, so a "%2" inside the caption is not taken for a
    // placeholder.
    return QStringLiteral("[%1] %2").arg(request.caption, request.text);
}

Answer fallback(Buttons set) {
    if (set & Answer::Cancel)
        return Answer::Cancel;
    if (set & Answer::No)
        return Answer::No;
    // Reached by a set such as AbortRetryIgnore, which gives Abort.
    return buttonOrder(set).front();
}

}  // namespace

// m_previous is the last member declared, so the mutex, records and queue exist before boxes can
// arrive.
ScriptedMessages::ScriptedMessages() : m_previous(installMessageService(this)) {}

ScriptedMessages::~ScriptedMessages() {
    installMessageService(m_previous);
    for (const Scripted& s : m_script)
        ADD_FAILURE() << "scripted answer never asked for"
                      << (s.fragment.isEmpty()
                              ? std::string()
                              : " (question with \"" + s.fragment.toStdString() + "\")");
}

ScriptedMessages& ScriptedMessages::answer(Answer answer, const QString& textFragment) {
    std::lock_guard lock(m_mutex);
    m_script.push_back({answer, textFragment});
    return *this;
}

Answer ScriptedMessages::show(const MessageRequest& request) {
    RecordedBox box;
    box.kind = request.kind;
    box.caption = request.caption;
    box.text = request.text;
    box.buttons = request.buttons;
    box.helpContext = request.helpContext;
    const QCoreApplication* app = QCoreApplication::instance();
    box.onGuiThread = !app || QThread::currentThread() == app->thread();

    std::lock_guard lock(m_mutex);
    // A box with OK alone leaves the queue untouched, so tests script answers for questions only.
    if (!isQuestion(request)) {
        box.answer = Answer::Ok;
    } else if (m_script.empty()) {
        ADD_FAILURE() << "unscripted question: " << describe(request).toStdString();
        box.answer = fallback(request.buttons);
    } else {
        const Scripted next = m_script.front();
        m_script.pop_front();
        box.answer = next.answer;
        // Wrong text fails the test, but the scripted answer is used up and still given if the box
        // has that button.
        if (!next.fragment.isEmpty() && !request.text.contains(next.fragment))
            ADD_FAILURE() << "the scripted answer expected a question with \""
                          << next.fragment.toStdString()
                          << "\", got: " << describe(request).toStdString();
        if (!(request.buttons & next.answer)) {
            ADD_FAILURE() << "scripted answer is not a button of: "
                          << describe(request).toStdString();
            box.answer = fallback(request.buttons);
        }
    }
    m_boxes.push_back(box);
    return box.answer;
}

std::vector<RecordedBox> ScriptedMessages::boxes() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy made under the lock, so the caller can walk it while further boxes are
    // recorded.
    return m_boxes;
}

RecordedBox ScriptedMessages::last() const {
    std::lock_guard lock(m_mutex);
    if (m_boxes.empty()) {
        ADD_FAILURE() << "no box was shown";
        return {};
    }
    return m_boxes.back();
}

std::size_t ScriptedMessages::count() const {
    std::lock_guard lock(m_mutex);
    return m_boxes.size();
}

void ScriptedMessages::clear() {
    std::lock_guard lock(m_mutex);
    // Forgets the recorded boxes only; scripted answers stay queued and are still checked at
    // destruction.
    m_boxes.clear();
}

std::size_t ScriptedMessages::pending() const {
    std::lock_guard lock(m_mutex);
    return m_script.size();
}

}  // namespace sa::ui
