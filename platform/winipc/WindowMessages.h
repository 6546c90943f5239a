#pragma once
// Window handles and window messages between the system's programs, in place of
// Win32 windows, PostMessage and SendMessage.
//
// A handle is 64 bits: the process id in the high 32 bits, the window's number
// within its process in the low 32 bits; 1 is the main window. A handle-table slot
// holds a process id (0: not running); mainWindowOf turns it into a handle.
//
// Each program that receives messages opens one MessageEndpoint, on the thread that
// owns its windows (the GUI thread), and registers a handler per window. The endpoint
// is the local socket "ep-<pid>" in the user's runtime folder (only the same user may
// connect; other users' connections are refused). A background thread accepts and
// reads; handlers always run on the owning thread:
// - postMessage queues the message on the receiver's event loop and returns at once
//   (bounded: a receiver that cannot take it loses it, as a full Windows queue does).
//   Posts from one process to another arrive in the order they were posted.
// - sendMessage to a window of the same process from its owning thread calls the
//   handler directly; from another thread of the process it is a blocking queued
//   call. To another process it waits for the answer up to a time-out (5 s by
//   default) and gives nothing when none comes; while the owning thread waits, it
//   keeps handling the sends (not the posts) addressed to its own windows, so two
//   programs sending to each other at once never deadlock.
// - isWindowAlive: the process exists and its endpoint accepts a connection (a
//   window of this process: it is registered). A slot naming a dead program, or a
//   process id reused by a program without an endpoint, is not alive.
// wParam and lParam are 64-bit; the system's message numbers are WM_USER + n as in
// Windows.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include "win/UniqueFd.h"

#include <QObject>

namespace sa::win {

using WindowHandle = std::uint64_t;

inline constexpr std::uint32_t kMainWindow = 1;
inline constexpr std::chrono::milliseconds kSendTimeout{5000};

constexpr WindowHandle makeWindowHandle(std::uint32_t process, std::uint32_t number) {
    return (WindowHandle(process) << 32) | number;
}
constexpr std::uint32_t windowProcess(WindowHandle window) {
    return static_cast<std::uint32_t>(window >> 32);
}
constexpr std::uint32_t windowNumber(WindowHandle window) {
    return static_cast<std::uint32_t>(window & 0xFFFFFFFFu);
}
// The main window of the program whose process id a handle-table slot holds; 0 for
// an empty slot.
constexpr WindowHandle mainWindowOf(std::uint32_t slot) {
    return slot == 0 ? 0 : makeWindowHandle(slot, kMainWindow);
}

struct Message {
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
};
using MessageHandler = std::function<std::int64_t(const Message&)>;

class MessageEndpoint : public QObject {
public:
    // Opens this process's endpoint. One per process (std::logic_error for a
    // second); throws IpcError when the socket cannot be set up.
    MessageEndpoint();
    ~MessageEndpoint() override;
    MessageEndpoint(const MessageEndpoint&) = delete;
    MessageEndpoint& operator=(const MessageEndpoint&) = delete;

    // The process's endpoint, or nullptr.
    static MessageEndpoint* instance();
    static std::filesystem::path endpointPath(std::uint32_t process);

    // Registers the window of that number (1 = main window), replacing a handler
    // already there; returns its handle. Only on the owning thread.
    WindowHandle registerWindow(std::uint32_t number, MessageHandler handler);
    // Registers a window under the next free number from 2 (a wizard, a progress
    // window that a message names).
    WindowHandle registerWindow(MessageHandler handler);
    void unregisterWindow(WindowHandle window);
    bool hasWindow(std::uint32_t number) const;
    bool isOwnerThread() const { return std::this_thread::get_id() == m_owner; }

    // Handles the sends that wait for the owning thread (used while it waits itself).
    void deliverPendingSends();

private:
    struct Connection;
    struct LocalReply;
    struct PendingSend;
    friend std::optional<std::int64_t> sendMessage(WindowHandle, std::uint32_t, std::uint64_t,
                                                   std::int64_t, std::chrono::milliseconds);
    friend bool postMessage(WindowHandle, std::uint32_t, std::uint64_t, std::int64_t);

    void ioLoop();
    void queuePost(std::uint32_t number, const Message& message);
    void queueSend(std::shared_ptr<PendingSend> pending);
    std::optional<MessageHandler> handlerFor(std::uint32_t number) const;
    std::optional<std::int64_t> sendFromOtherThread(std::uint32_t number, const Message& message);

    std::thread::id m_owner;
    std::uint32_t m_pid;
    std::filesystem::path m_path;
    UniqueFd m_listenFd;
    UniqueFd m_stopFd;        // eventfd: stops the reading thread
    UniqueFd m_sendsReadyFd;  // eventfd: sends wait for the owning thread
    std::thread m_io;

    mutable std::mutex m_windowsMutex;
    std::map<std::uint32_t, MessageHandler> m_windows;

    std::mutex m_sendsMutex;
    std::deque<std::shared_ptr<PendingSend>> m_sends;
};

// Posts a message; false when it could not be queued (no such window in this
// process, no endpoint of that process, or the receiver does not take it).
bool postMessage(WindowHandle window, std::uint32_t message, std::uint64_t wParam = 0,
                 std::int64_t lParam = 0);

// Sends a message and returns the handler's answer; nothing when the window does not
// exist, its program is gone, or (another process) no answer came within `timeout`.
std::optional<std::int64_t> sendMessage(WindowHandle window, std::uint32_t message,
                                        std::uint64_t wParam = 0, std::int64_t lParam = 0,
                                        std::chrono::milliseconds timeout = kSendTimeout);

bool isWindowAlive(WindowHandle window);

}  // namespace sa::win
