/*
 * Carries window messages between processes as fixed-size frames over Unix sockets, and within a
 * process through the one MessageEndpoint. An I/O thread accepts connections and cuts the byte
 * streams into frames, but runs no handler: posts go into the Qt event queue, sends into m_sends.
 * The endpoint's own thread then runs the handlers and writes the replies. A send that waits on
 * that thread also serves incoming sends, so two programs can send to each other at once. The
 * endpoint has to exist before windows can be registered, and its thread must run an event loop
 * for posts to arrive.
 */
#include "winipc/WindowMessages.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QMetaObject>
#include <QtGlobal>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "win/RuntimeDir.h"
#include "winipc/IpcError.h"

namespace sa::win {
namespace {

using Clock = std::chrono::steady_clock;

// One frame on the wire; both ends run on the same machine, so native layout.
constexpr std::uint32_t kMagic = 0x50454153;  // "SAEP"
enum : std::uint8_t { kPost = 1, kSend = 2, kReply = 3 };
// The receiver's verdict on a send. It travels apart from the result, because 0 is also a valid
// result of a handler.
enum : std::uint8_t { kHandled = 0, kNoWindow = 1, kFailed = 2 };

// The fields are ordered so that each is naturally aligned and no padding arises: 4+1+1+2+4+4
// bytes make 16, and the four 8-byte fields bring it to 48. The receiver cuts the stream by this
// size alone, so both ends must agree on it.
struct Frame {
    std::uint32_t magic = kMagic;
    std::uint8_t kind = 0;
    std::uint8_t status = 0;
    std::uint16_t reserved = 0;
    std::uint32_t window = 0;
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    std::uint64_t sequence = 0;
    std::int64_t result = 0;
};
static_assert(sizeof(Frame) == 48);

// Claimed by the constructor with a compare-exchange and cleared by the destructor; this is what
// limits a process to one endpoint.
std::atomic<MessageEndpoint*> g_instance{nullptr};
std::atomic<std::uint64_t> g_sequence{1};

// Rounds down to whole milliseconds, so 1.9 ms left gives 1 and 0.4 ms gives 0, which callers take
// as expired. The cap of 1 << 30 keeps the value inside the int that poll takes.
int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

sockaddr_un addressOf(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // The comparison is >= because the terminating NUL must fit as well: with a sun_path of 108
    // bytes the longest path has 107 characters.
    if (text.size() >= sizeof(address.sun_path))
        throw IpcError("endpoint path too long: " + text, ENAMETOOLONG);
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

// Connects to a process's endpoint; none when it has none or does not accept in time.
UniqueFd connectTo(std::uint32_t process, Clock::time_point deadline) {
    sockaddr_un address;
    try {
        address = addressOf(MessageEndpoint::endpointPath(process));
    } catch (const std::exception&) {
        return UniqueFd();
    }
    // Each try uses a new socket. Errors such as a missing file or a refused connection end the
    // loop at once, since waiting is only worthwhile for a receiver that is there.
    for (;;) {
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd)
            return fd;
        if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return fd;
        const int error = errno;
        // A full backlog answers EAGAIN: the receiver is there but busy; try again.
        if ((error != EAGAIN && error != EINTR) || Clock::now() >= deadline)
            return UniqueFd();
        ::usleep(2000);
    }
}

// Sends the whole frame, waiting for room in the socket buffer until the deadline. After false a
// part of the frame may already be out, which is why postMessage drops the connection then.
// MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the program.
bool writeFrame(int fd, const Frame& frame, Clock::time_point deadline) {
    const char* p = reinterpret_cast<const char*>(&frame);
    std::size_t left = sizeof frame;
    while (left > 0) {
        const ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            p += n;
            left -= std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd pfd{fd, POLLOUT, 0};
            const int ms = remainingMs(deadline);
            if (ms == 0 || ::poll(&pfd, 1, ms) <= 0)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

// Relies on the descriptor being non-blocking: the first read resets the counter to 0, the next
// one fails with EAGAIN and ends the loop.
void drainEventFd(int fd) {
    std::uint64_t value;
    while (::read(fd, &value, sizeof value) > 0) {
    }
}

// A write can be refused only when the counter is near its maximum, and then the descriptor is
// readable already, so the result does not matter.
void signalEventFd(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}

// Connections kept open for posting, one per receiving process, so that posts to one
// process arrive in order.
struct PostConnections {
    std::mutex mutex;
    std::map<std::uint32_t, UniqueFd> fds;
};
PostConnections& postConnections() {
    static PostConnections connections;
    return connections;
}

// Bounds a whole post, connecting included, and also the writing of one reply, so that a peer that
// stops reading cannot hold up the thread for longer.
constexpr std::chrono::milliseconds kPostTimeout{1000};

}  // namespace

// ---- the endpoint ----

struct MessageEndpoint::Connection {
    // Shared between the I/O loop and the sends waiting for an answer. The socket therefore stays
    // open until the last reply is written, even if the loop has already let go of it.
    explicit Connection(UniqueFd socket) : fd(std::move(socket)) {}
    UniqueFd fd;
    // Received bytes that do not make up a whole frame yet; touched by the I/O thread only.
    std::string buffer;
    std::mutex writeMutex;
};

// Where a sending thread and the endpoint's thread of the same process meet. finished is separate
// from result because an empty result is an answer too: there was no such window.
struct MessageEndpoint::LocalReply {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::optional<std::int64_t> result;
    std::exception_ptr error;
};

struct MessageEndpoint::PendingSend {
    std::uint32_t window = 0;
    Message message;
    // Exactly one of these says where the answer goes.
    std::shared_ptr<Connection> connection;
    // Copied from the request into the reply, where the sender compares it with its own number.
    std::uint64_t sequence = 0;
    std::shared_ptr<LocalReply> local;
};

// Built from the process id alone, so a sender finds the socket without any registry: process 4711
// listens on "ep-4711".
std::filesystem::path MessageEndpoint::endpointPath(std::uint32_t process) {
    return userRuntimeDir() / ("ep-" + std::to_string(process));
}

MessageEndpoint* MessageEndpoint::instance() {
    return g_instance.load();
}

MessageEndpoint::MessageEndpoint()
    : m_owner(std::this_thread::get_id()), m_pid(static_cast<std::uint32_t>(::getpid())) {
    MessageEndpoint* expected = nullptr;
    // Claimed before the path is touched and outside the try block: a second endpoint must neither
    // unlink the socket of the first nor clear g_instance on its way out.
    if (!g_instance.compare_exchange_strong(expected, this))
        throw std::logic_error("this process already has a message endpoint");
    try {
        m_path = endpointPath(m_pid);
        const sockaddr_un address = addressOf(m_path);
        m_stopFd.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        m_sendsReadyFd.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        m_listenFd.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!m_stopFd || !m_sendsReadyFd || !m_listenFd)
            throw IpcError(std::string("cannot open the endpoint: ") + std::strerror(errno), errno);
        // A socket under this process id can only be left by a dead program.
        ::unlink(m_path.c_str());
        // A connect is refused until listen has run, so the mode is already narrowed when the
        // first connection can come in.
        if (::bind(m_listenFd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
                0 ||
            ::chmod(m_path.c_str(), 0600) != 0 || ::listen(m_listenFd.get(), 64) != 0)
            throw IpcError(
                "cannot open the endpoint " + m_path.string() + ": " + std::strerror(errno), errno);
        // Started last, because the loop uses the descriptors set up above from its first round
        // on.
        m_io = std::thread([this] { ioLoop(); });
    } catch (...) {
        // The descriptors opened so far close with their members.
        g_instance.store(nullptr);
        throw;
    }
}

// The I/O thread is joined first, so that it can queue nothing more while the rest is taken down.
// Local senders are then woken with finished set and no result. Remote senders get no frame; they
// see their connection close when the last reference to it goes.
MessageEndpoint::~MessageEndpoint() {
    signalEventFd(m_stopFd.get());
    if (m_io.joinable())
        m_io.join();
    m_listenFd.reset();
    ::unlink(m_path.c_str());
    g_instance.store(nullptr);
    // Senders of this process still waiting get no answer.
    std::deque<std::shared_ptr<PendingSend>> left;
    {
        std::lock_guard lock(m_sendsMutex);
        left.swap(m_sends);
    }
    for (const auto& pending : left) {
        if (pending->local) {
            std::lock_guard lock(pending->local->mutex);
            pending->local->finished = true;
            pending->local->done.notify_all();
        }
    }
    m_stopFd.reset();
    m_sendsReadyFd.reset();
}

WindowHandle MessageEndpoint::registerWindow(std::uint32_t number, MessageHandler handler) {
    if (number == 0)
        throw std::invalid_argument("window number 0 is no window");
    std::lock_guard lock(m_windowsMutex);
    // A number registered already gets the new handler in place of the old one.
    m_windows[number] = std::move(handler);
    return makeWindowHandle(m_pid, number);
}

// Hands out the lowest free number from 2 up: with 2, 3 and 5 taken the new window becomes 4.
// Number 1 is only ever given by asking for it, and a number freed by unregisterWindow is given
// out again.
WindowHandle MessageEndpoint::registerWindow(MessageHandler handler) {
    std::lock_guard lock(m_windowsMutex);
    std::uint32_t number = 2;
    while (m_windows.count(number))
        ++number;
    m_windows[number] = std::move(handler);
    return makeWindowHandle(m_pid, number);
}

void MessageEndpoint::unregisterWindow(WindowHandle window) {
    // Handles of other processes are ignored; their number could match a window of this one.
    if (windowProcess(window) != m_pid)
        return;
    std::lock_guard lock(m_windowsMutex);
    m_windows.erase(windowNumber(window));
}

bool MessageEndpoint::hasWindow(std::uint32_t number) const {
    std::lock_guard lock(m_windowsMutex);
    return m_windows.count(number) != 0;
}

// Returns a copy, so that the handler runs without m_windowsMutex and may itself register or
// unregister windows, even its own.
std::optional<MessageHandler> MessageEndpoint::handlerFor(std::uint32_t number) const {
    std::lock_guard lock(m_windowsMutex);
    auto it = m_windows.find(number);
    if (it == m_windows.end())
        return std::nullopt;
    return it->second;
}

// May be called from any thread; the handler runs later on the endpoint's thread. It is looked up
// only at delivery, so a window closed in between is skipped. Exceptions are logged here because a
// post has no sender waiting and they must not escape into the Qt event loop.
void MessageEndpoint::queuePost(std::uint32_t number, const Message& message) {
    QMetaObject::invokeMethod(
        this,
        [this, number, message] {
            const std::optional<MessageHandler> handler = handlerFor(number);
            if (!handler)
                return;  // the window closed before the message arrived
            try {
                (*handler)(message);
            } catch (const std::exception& e) {
                qWarning("window message %u: %s", message.message, e.what());
            }
        },
        Qt::QueuedConnection);
}

// Wakes the endpoint's thread in two ways: the eventfd reaches it while it waits inside
// sendMessage, the queued call while it runs its event loop. Whichever comes first empties
// m_sends, and the other finds nothing to do. The entry must be in the queue before either
// wake-up.
void MessageEndpoint::queueSend(std::shared_ptr<PendingSend> pending) {
    {
        std::lock_guard lock(m_sendsMutex);
        m_sends.push_back(std::move(pending));
    }
    signalEventFd(m_sendsReadyFd.get());
    QMetaObject::invokeMethod(
        this, [this] { deliverPendingSends(); }, Qt::QueuedConnection);
}

void MessageEndpoint::deliverPendingSends() {
    // Drained before the queue is read: a send queued later raises the descriptor again. Draining
    // afterwards could swallow the signal for an entry not yet seen.
    drainEventFd(m_sendsReadyFd.get());
    for (;;) {
        // Entries are taken one at a time and the lock is dropped before the handler runs, because
        // a handler may call sendMessage and so enter this function again.
        std::shared_ptr<PendingSend> pending;
        {
            std::lock_guard lock(m_sendsMutex);
            if (m_sends.empty())
                return;
            pending = std::move(m_sends.front());
            m_sends.pop_front();
        }
        const std::optional<MessageHandler> handler = handlerFor(pending->window);
        std::optional<std::int64_t> result;
        std::exception_ptr error;
        // Stands unless a handler is found and either returns or throws.
        std::uint8_t status = kNoWindow;
        if (handler) {
            try {
                result = (*handler)(pending->message);
                status = kHandled;
            } catch (const std::exception& e) {
                // A sender in this process gets the exception rethrown; across processes only the
                // status kFailed travels, so the text is logged here.
                error = std::current_exception();
                status = kFailed;
                if (!pending->local)
                    qWarning("window message %u: %s", pending->message.message, e.what());
            }
        }
        if (pending->local) {
            std::lock_guard lock(pending->local->mutex);
            pending->local->result = result;
            pending->local->error = error;
            pending->local->finished = true;
            pending->local->done.notify_all();
        } else if (pending->connection) {
            Frame reply;
            reply.kind = kReply;
            reply.status = status;
            reply.sequence = pending->sequence;
            reply.result = result.value_or(0);
            std::lock_guard lock(pending->connection->writeMutex);
            // The outcome is not checked: the sender has a deadline of its own that ends its wait
            // if no reply comes.
            writeFrame(pending->connection->fd.get(), reply, Clock::now() + kPostTimeout);
        }
    }
}

// Hands the message to the endpoint's thread and blocks until delivery or the endpoint's
// destructor sets finished. Must not run on the endpoint's own thread, which would then wait for
// itself.
std::optional<std::int64_t> MessageEndpoint::sendFromOtherThread(std::uint32_t number,
                                                                 const Message& message) {
    auto pending = std::make_shared<PendingSend>();
    pending->window = number;
    pending->message = message;
    pending->local = std::make_shared<LocalReply>();
    std::shared_ptr<LocalReply> reply = pending->local;
    queueSend(std::move(pending));
    std::unique_lock lock(reply->mutex);
    // The predicate covers an answer that came before the wait began as well as spurious wake-ups.
    reply->done.wait(lock, [&] { return reply->finished; });
    if (reply->error)
        std::rethrow_exception(reply->error);
    return reply->result;
}

// Body of the I/O thread. Each round polls the stop event, the listening socket and the
// connections, accepts newcomers, then reads and dispatches. It ends when the destructor signals
// m_stopFd or when poll fails.
void MessageEndpoint::ioLoop() {
    std::vector<std::shared_ptr<Connection>> connections;
    const uid_t me = ::geteuid();
    for (;;) {
        // Rebuilt each round since the connections change: entry 0 is the stop event, entry 1 the
        // listener, and connection i sits at i + 2.
        std::vector<pollfd> fds{{m_stopFd.get(), POLLIN, 0}, {m_listenFd.get(), POLLIN, 0}};
        for (const auto& c : connections)
            fds.push_back({c->fd.get(), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            qWarning("message endpoint: poll failed: %s", std::strerror(errno));
            return;
        }
        if (fds[0].revents)
            return;
        // Connections accepted below were not polled this round: they are kept as they
        // are and read from the next round on.
        const std::size_t polled = connections.size();
        if (fds[1].revents & POLLIN) {
            for (;;) {
                UniqueFd fd(
                    ::accept4(m_listenFd.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
                if (!fd)
                    break;
                ucred peer{};
                socklen_t length = sizeof peer;
                if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
                    peer.uid != me)
                    continue;  // only this user's programs may talk to this one
                connections.push_back(std::make_shared<Connection>(std::move(fd)));
            }
        }
        std::vector<std::shared_ptr<Connection>> open;
        for (std::size_t i = 0; i < connections.size(); ++i) {
            const auto& c = connections[i];
            // With two connections polled and one accepted since, fds has 4 entries; index 2 is
            // not below polled, so it gets 0 instead of a read of fds[4] past the end.
            const short events = i < polled ? fds[i + 2].revents : 0;
            bool keep = true;
            if (events & (POLLIN | POLLHUP | POLLERR)) {
                char chunk[4096];
                // Reads until EAGAIN. At the end of the stream keep becomes false, but the frames
                // received so far are still dispatched below, so a sender may write and close
                // right away.
                for (;;) {
                    const ssize_t n = ::recv(c->fd.get(), chunk, sizeof chunk, 0);
                    if (n > 0) {
                        c->buffer.append(chunk, std::size_t(n));
                        continue;
                    }
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n == 0 || errno != EAGAIN)
                        keep = false;
                    break;
                }
                std::size_t used = 0;
                // Takes whole frames only: of 100 buffered bytes, 96 make two frames and 4 stay
                // for the next round.
                while (c->buffer.size() - used >= sizeof(Frame)) {
                    Frame frame;
                    std::memcpy(&frame, c->buffer.data() + used, sizeof frame);
                    used += sizeof frame;
                    // Frames have no other boundary than their size, so after a wrong magic the
                    // stream cannot be read any further. The connection is dropped, while frames
                    // before the bad one stay queued.
                    if (frame.magic != kMagic) {
                        keep = false;
                        break;
                    }
                    const Message message{frame.message, frame.wParam, frame.lParam};
                    if (frame.kind == kPost) {
                        queuePost(frame.window, message);
                    } else if (frame.kind == kSend) {
                        auto pending = std::make_shared<PendingSend>();
                        pending->window = frame.window;
                        pending->message = message;
                        pending->connection = c;
                        pending->sequence = frame.sequence;
                        queueSend(std::move(pending));
                    }
                }
                c->buffer.erase(0, used);
            }
            if (keep)
                open.push_back(c);
        }
        connections.swap(open);
    }
}

// ---- posting and sending ----

bool postMessage(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                 std::int64_t lParam) {
    const std::uint32_t process = windowProcess(window);
    if (process == 0 || windowNumber(window) == 0)
        return false;
    // Even for a window of this process the message is queued, never handled inside the call.
    const Message m{message, wParam, lParam};
    if (process == static_cast<std::uint32_t>(::getpid())) {
        MessageEndpoint* endpoint = MessageEndpoint::instance();
        if (!endpoint || !endpoint->hasWindow(windowNumber(window)))
            return false;
        endpoint->queuePost(windowNumber(window), m);
        return true;
    }
    Frame frame;
    frame.kind = kPost;
    frame.window = windowNumber(window);
    frame.message = message;
    frame.wParam = wParam;
    frame.lParam = lParam;
    PostConnections& cache = postConnections();
    // Held through connecting and writing, so frames of several threads do not mix on a shared
    // connection. A slow receiver thus delays posts to other processes too, for up to
    // kPostTimeout.
    std::lock_guard lock(cache.mutex);
    const Clock::time_point deadline = Clock::now() + kPostTimeout;
    // A kept connection may belong to a program that has since ended: one retry on a
    // fresh connection.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto it = cache.fds.find(process);
        if (it == cache.fds.end()) {
            UniqueFd fd = connectTo(process, deadline);
            if (!fd)
                return false;
            it = cache.fds.emplace(process, std::move(fd)).first;
        }
        // True says that the frame went into the socket, not that the window exists or has handled
        // it; a post gets no reply.
        if (writeFrame(it->second.get(), frame, deadline))
            return true;
        // The failed write may have left part of a frame behind, and anything sent after it would
        // be read out of step.
        cache.fds.erase(it);
    }
    return false;
}

std::optional<std::int64_t> sendMessage(WindowHandle window, std::uint32_t message,
                                        std::uint64_t wParam, std::int64_t lParam,
                                        std::chrono::milliseconds timeout) {
    const std::uint32_t process = windowProcess(window);
    const std::uint32_t number = windowNumber(window);
    if (process == 0 || number == 0)
        return std::nullopt;
    const Message m{message, wParam, lParam};
    MessageEndpoint* endpoint = MessageEndpoint::instance();
    if (process == static_cast<std::uint32_t>(::getpid())) {
        if (!endpoint)
            return std::nullopt;
        if (!endpoint->isOwnerThread())
            return endpoint->sendFromOtherThread(number, m);
        // On the endpoint's own thread the handler is called directly, since queueing would make
        // the thread wait for itself. Its exceptions reach the caller.
        const std::optional<MessageHandler> handler = endpoint->handlerFor(number);
        if (!handler)
            return std::nullopt;
        return (*handler)(m);
    }

    const Clock::time_point deadline = Clock::now() + timeout;
    // Each send has its own connection, so the only reply to arrive on it is the one awaited. It
    // shares no order with posts to the same process and may overtake an earlier one.
    const UniqueFd fd = connectTo(process, deadline);
    if (!fd)
        return std::nullopt;
    Frame frame;
    frame.kind = kSend;
    frame.window = number;
    frame.message = message;
    frame.wParam = wParam;
    frame.lParam = lParam;
    frame.sequence = g_sequence.fetch_add(1);
    if (!writeFrame(fd.get(), frame, deadline))
        return std::nullopt;

    // While the owning thread waits, sends addressed to its windows are handled.
    const bool handleIncoming = endpoint && endpoint->isOwnerThread();
    std::string buffer;
    for (;;) {
        const int ms = remainingMs(deadline);
        if (ms == 0)
            return std::nullopt;
        // poll ignores an entry with a negative descriptor; besides, only the first entry is
        // passed when incoming sends are not handled here.
        pollfd fds[2] = {{fd.get(), POLLIN, 0},
                         {handleIncoming ? endpoint->m_sendsReadyFd.get() : -1, POLLIN, 0}};
        const int ready = ::poll(fds, handleIncoming ? 2 : 1, ms);
        if (ready < 0 && errno != EINTR)
            return std::nullopt;
        // A timeout or a signal goes back to the top, where the remaining time decides.
        if (ready <= 0)
            continue;
        // Without this, two programs sending to each other would both wait until their deadlines.
        // The time these handlers take counts against this send's own deadline.
        if (handleIncoming && (fds[1].revents & POLLIN))
            endpoint->deliverPendingSends();
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char chunk[sizeof(Frame)];
            // Asks only for what the frame still lacks: after 20 bytes the next call wants 28, so
            // buffer never grows beyond one frame.
            const ssize_t n = ::recv(fd.get(), chunk, sizeof(Frame) - buffer.size(), 0);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                return std::nullopt;  // the receiver went away
            buffer.append(chunk, std::size_t(n));
            if (buffer.size() < sizeof(Frame))
                continue;
            Frame reply;
            std::memcpy(&reply, buffer.data(), sizeof reply);
            // A missing window and a throwing handler both arrive as a status other than kHandled
            // and give no value, so their filler result of 0 is not taken for an answer.
            if (reply.magic != kMagic || reply.kind != kReply || reply.sequence != frame.sequence ||
                reply.status != kHandled)
                return std::nullopt;
            return reply.result;
        }
    }
}

// Within this process the window number itself is looked up. For another process the answer is
// that the process runs and its endpoint accepts a connection; the number is not asked for.
bool isWindowAlive(WindowHandle window) {
    const std::uint32_t process = windowProcess(window);
    if (process == 0 || windowNumber(window) == 0)
        return false;
    if (process == static_cast<std::uint32_t>(::getpid())) {
        MessageEndpoint* endpoint = MessageEndpoint::instance();
        return endpoint && endpoint->hasWindow(windowNumber(window));
    }
    // Signal 0 delivers nothing and only tests for the process. EPERM means that it exists but
    // belongs to someone else, so the connection attempt decides.
    if (::kill(static_cast<pid_t>(process), 0) != 0 && errno != EPERM)
        return false;
    return connectTo(process, Clock::now() + std::chrono::milliseconds(200)).valid();
}

}  // namespace sa::win
