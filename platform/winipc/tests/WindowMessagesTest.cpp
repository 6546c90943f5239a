/*
 * Checks window handles, posts, sends and the endpoint's lifetime, first inside one process and
 * then against peer programs. Each messaging test opens its own endpoint on the test thread, which
 * thereby becomes the owning thread. Posts and sends from other threads are handled only while
 * that thread runs its event loop, which runUntil does; a send to a peer needs no loop, because
 * sendMessage waits by itself. Endpoints are local to each test since a process can have just one
 * at a time.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <thread>
#include <vector>

#include "PeerProtocol.h"
#include "testsupport/ChildProcess.h"
#include "winipc/WindowMessages.h"

using namespace sa::win;
using namespace std::chrono_literals;
using sa::test::ChildProcess;

namespace {

// Runs the event loop until `done` holds or the time runs out.
template <typename Pred>
bool runUntil(Pred done, std::chrono::milliseconds timeout = 5000ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so one that already holds succeeds even with no
    // time left.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending; the pause keeps the loop from
        // spinning.
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A peer program with its endpoint up.
struct Peer {
    ChildProcess process{WINIPC_PEER, {"endpoint"}};
    WindowHandle window = 0;
    Peer() {
        // The peer prints "ready" after registering its main window, so messages sent from here on
        // find a handler.
        EXPECT_EQ(process.readLine(), "ready");
        window = mainWindowOf(static_cast<std::uint32_t>(process.pid()));
    }
    ~Peer() {
        // The result is ignored because a test may have killed the peer already, and then nobody
        // takes the post.
        postMessage(window, peer::kQuit);
        process.wait(2000ms);
    }
};

struct Received {
    std::vector<Message> messages;
};

}  // namespace

TEST(WindowHandles, CarryTheProcessInTheHighAndTheWindowInTheLowHalf) {
    const WindowHandle h = makeWindowHandle(0x12345678, 3);
    EXPECT_EQ(h, 0x1234567800000003ull);
    EXPECT_EQ(windowProcess(h), 0x12345678u);
    EXPECT_EQ(windowNumber(h), 3u);
    // The empty slot must give 0; combining process 0 with window 1 would give 1, which looks like
    // a handle.
    EXPECT_EQ(mainWindowOf(0), 0u);
    EXPECT_EQ(mainWindowOf(77), makeWindowHandle(77, 1));
}

TEST(WindowMessages, ASendOnTheOwningThreadCallsTheHandlerAtOnce) {
    MessageEndpoint endpoint;
    bool inside = false;
    const WindowHandle main = endpoint.registerWindow(kMainWindow, [&](const Message& m) {
        inside = true;
        return std::int64_t(m.message) + std::int64_t(m.wParam) + m.lParam;
    });
    EXPECT_EQ(main, makeWindowHandle(::getpid(), 1));
    // The handler adds up all three fields, 1060 + 5 - 1 = 1064, so a lost or swapped sign in
    // lParam would show.
    EXPECT_EQ(sendMessage(main, 1060, 5, -1), 1064);
    EXPECT_TRUE(inside);
    // Without a number the window gets the first free one from 2, as 1 is kept for the main
    // window.
    const WindowHandle wizard = endpoint.registerWindow([](const Message&) { return 9; });
    EXPECT_EQ(windowNumber(wizard), 2u);
    EXPECT_EQ(sendMessage(wizard, 1062), 9);
    endpoint.unregisterWindow(wizard);
    EXPECT_EQ(sendMessage(wizard, 1062), std::nullopt);
    EXPECT_FALSE(postMessage(wizard, 1062));
    EXPECT_FALSE(isWindowAlive(wizard));
    EXPECT_TRUE(isWindowAlive(main));
}

TEST(WindowMessages, APostWaitsForTheEventLoopAndPostsKeepTheirOrder) {
    MessageEndpoint endpoint;
    std::vector<std::int64_t> seen;
    const WindowHandle main = endpoint.registerWindow(kMainWindow, [&](const Message& m) {
        seen.push_back(m.lParam);
        return 0;
    });
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(postMessage(main, 1139, 0, i));
    // Even a post from the owning thread to its own window is queued; a direct call would have
    // filled the list by now.
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(runUntil([&] { return seen.size() == 5; }));
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
}

TEST(WindowMessages, ASendFromAnotherThreadRunsOnTheOwningThreadAndWaitsForTheAnswer) {
    MessageEndpoint endpoint;
    std::thread::id handledOn;
    const WindowHandle main = endpoint.registerWindow(kMainWindow, [&](const Message& m) {
        handledOn = std::this_thread::get_id();
        return std::int64_t(m.wParam * 2);
    });
    std::atomic<bool> finished{false};
    std::optional<std::int64_t> answer;
    std::thread worker([&] {
        answer = sendMessage(main, 1059, 21);
        finished = true;
    });
    // The loop must run before the join: the worker blocks until this thread handles its message,
    // so joining first would leave each waiting for the other.
    ASSERT_TRUE(runUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(handledOn, std::this_thread::get_id());
}

TEST(WindowMessages, AnotherProcessAnswersASendAndAPostComesBack) {
    MessageEndpoint endpoint;
    Received received;
    const WindowHandle main = endpoint.registerWindow(kMainWindow, [&](const Message& m) {
        received.messages.push_back(m);
        return 0;
    });
    Peer other;
    EXPECT_TRUE(isWindowAlive(other.window));
    EXPECT_EQ(sendMessage(other.window, peer::kEcho, 3, 4), 3004);
    // wParam 0 leaves just lParam, which shows that negative values cross the process boundary in
    // both directions.
    EXPECT_EQ(sendMessage(other.window, peer::kEcho, 0, -5), -5);
    // wParam carries this window's handle as the address for the reply; the peer posts back 41 + 1
    // = 42, which arrives through the event loop.
    ASSERT_TRUE(postMessage(other.window, peer::kPostBack, main, 41));
    ASSERT_TRUE(runUntil([&] { return !received.messages.empty(); }));
    EXPECT_EQ(received.messages[0].message, peer::kPosted);
    EXPECT_EQ(received.messages[0].lParam, 42);
    // A window number the peer never registered answers nothing.
    EXPECT_EQ(sendMessage(makeWindowHandle(windowProcess(other.window), 5), peer::kEcho, 1, 1),
              std::nullopt);
}

TEST(WindowMessages, ASendAnsweredBySendingBackIsHandledWhileWaiting) {
    MessageEndpoint endpoint;
    // Answers the peer's kEcho(7, 8) with 7008, to which the peer adds 1 before answering the
    // outer send. No event loop runs in this test, so the handler can be reached only from inside
    // the waiting sendMessage.
    const WindowHandle main = endpoint.registerWindow(kMainWindow, [](const Message& m) {
        return m.message == peer::kEcho ? std::int64_t(m.wParam) * 1000 + m.lParam : -1;
    });
    Peer other;
    // The peer sends kEcho(7, 8) to this process while this process waits for it.
    EXPECT_EQ(sendMessage(other.window, peer::kSendBack, main), 7009);
}

TEST(WindowMessages, TwoProcessesSendingToEachOtherAtOnceDoNotDeadlock) {
    MessageEndpoint endpoint;
    std::vector<std::int64_t> reports;
    const WindowHandle main = endpoint.registerWindow(kMainWindow, [&](const Message& m) {
        if (m.message == peer::kPosted)
            reports.push_back(m.lParam);
        return 0;
    });
    Peer a, b;
    // Each peer sends to the other, whose answer takes 100 ms: both wait on each other
    // at the same time, and each answers the other's send while it waits.
    ASSERT_TRUE(postMessage(a.window, peer::kSendAndReport, b.window, std::int64_t(main)));
    ASSERT_TRUE(postMessage(b.window, peer::kSendAndReport, a.window, std::int64_t(main)));
    // The limit is shorter than the 3000 ms the peers allow their own sends, so a deadlock that
    // ends only by time-out fails here.
    ASSERT_TRUE(runUntil([&] { return reports.size() == 2; }, 2500ms));
    // Each report is 7 * 1000 + 8; a peer whose send got no answer would report -1.
    EXPECT_EQ(reports, (std::vector<std::int64_t>{7008, 7008}));
}

TEST(WindowMessages, AHungPeerTimesOutWithoutHangingTheSender) {
    MessageEndpoint endpoint;
    Peer other;
    const auto start = std::chrono::steady_clock::now();
    // The peer sleeps for 600 ms while the sender allows 100 ms. The handler still finishes later,
    // and its late answer of 1 must not be taken for the answer to the next send.
    EXPECT_EQ(sendMessage(other.window, peer::kHang, 0, 600, 100ms), std::nullopt);
    const auto waited = std::chrono::steady_clock::now() - start;
    // 500 ms lies between the 100 ms time-out and the 600 ms sleep, so passing means the sender
    // did not wait for the handler.
    EXPECT_LT(waited, 500ms);
    // Once it is responsive again it answers as before.
    EXPECT_EQ(sendMessage(other.window, peer::kEcho, 1, 2), 1002);
}

TEST(WindowMessages, ASlotNamingAKilledProgramIsStaleAndAnswersAtOnce) {
    // The slot value outlives the Peer: its destructor has run by the time the lambda has
    // returned, leaving a process id that no longer names a running peer.
    const std::uint32_t slot = [] {
        Peer other;
        EXPECT_TRUE(isWindowAlive(other.window));
        other.process.kill9();
        return windowProcess(other.window);
    }();
    const WindowHandle stale = mainWindowOf(slot);
    EXPECT_FALSE(isWindowAlive(stale));
    EXPECT_FALSE(postMessage(stale, peer::kEcho));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sendMessage(stale, peer::kEcho, 1, 1), std::nullopt);
    // Far below the default 5 s time-out, so the send must fail on the missing endpoint and not by
    // waiting for an answer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
    // A live process without an endpoint (this test's parent) is no window either,
    // and neither is the empty slot.
    EXPECT_FALSE(isWindowAlive(mainWindowOf(static_cast<std::uint32_t>(::getppid()))));
    EXPECT_FALSE(isWindowAlive(mainWindowOf(0)));
}

TEST(WindowMessages, OnlyOneEndpointPerProcessAndItsSocketGoesWithIt) {
    std::filesystem::path socket;
    {
        // The inner scope destroys the endpoint, which has to remove the socket file and clear
        // instance() before the checks that follow.
        MessageEndpoint endpoint;
        socket = MessageEndpoint::endpointPath(::getpid());
        EXPECT_TRUE(std::filesystem::exists(socket));
        EXPECT_EQ(MessageEndpoint::instance(), &endpoint);
        EXPECT_THROW(MessageEndpoint{}, std::logic_error);
    }
    EXPECT_FALSE(std::filesystem::exists(socket));
    EXPECT_EQ(MessageEndpoint::instance(), nullptr);
    MessageEndpoint again;  // a stale socket file would not stop a new endpoint
}
