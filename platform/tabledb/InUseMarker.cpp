#include "tabledb/LockService.h"

#include "tabledb/Errors.h"
#include "tabledb/Session.h"
#include "win/UniqueFd.h"

#include <QFileInfo>

#include <fcntl.h>

namespace sa::tabledb {

struct InUseMarker::State {
    std::shared_ptr<detail::SessionState> session;
    QString folder;
};

InUseMarker::InUseMarker(Session& session, const QString& folder)
    : m_state(std::make_unique<State>(State{session.state(), folder})) {
    // Shared holders never exclude each other, so this waits only for an exclusive
    // holder: one that is checking whether the store is in use.
    if (!m_state->session->locks.acquire(folder, detail::LockService::markerOffset(),
                                         detail::LockService::Mode::Shared,
                                         m_state->session->retries))
        throw TableInUseError(
            QStringLiteral("the store in %1 is being checked by another station").arg(folder));
}

InUseMarker::~InUseMarker() {
    m_state->session->locks.release(m_state->folder, detail::LockService::markerOffset(),
                                    detail::LockService::Mode::Shared);
}

bool InUseMarker::isInUse(const QString& folder) {
    if (!QFileInfo(folder).isDir())
        return false;
    // Closing the descriptor at the end gives the test lock back.
    const win::UniqueFd fd(::open(detail::sidecarPath(folder).c_str(), O_RDWR | O_CLOEXEC));
    if (!fd)
        return false;  // no sidecar: nobody has ever locked anything there
    return !detail::setLock(fd.get(), detail::LockService::markerOffset(), F_WRLCK);
}

struct ExclusiveUse::State {
    std::shared_ptr<detail::SessionState> session;
    QString folder;
};

ExclusiveUse::ExclusiveUse(std::unique_ptr<State> state) : m_state(std::move(state)) {}

std::unique_ptr<ExclusiveUse> ExclusiveUse::tryTake(Session& session, const QString& folder) {
    auto state = std::make_unique<State>(State{session.state(), folder});
    try {
        // One try: a program that holds the store open keeps its shared marker for as
        // long as the store is open, so waiting would not help.
        if (!state->session->locks.acquire(folder, detail::LockService::markerOffset(),
                                           detail::LockService::Mode::Exclusive,
                                           LockRetries{1, std::chrono::milliseconds(0)}))
            return nullptr;
    } catch (const sa::Error&) {
        return nullptr;  // no folder, or no sidecar can be made there
    }
    return std::unique_ptr<ExclusiveUse>(new ExclusiveUse(std::move(state)));
}

ExclusiveUse::~ExclusiveUse() {
    m_state->session->locks.release(m_state->folder, detail::LockService::markerOffset(),
                                    detail::LockService::Mode::Exclusive);
}

const QString& ExclusiveUse::folder() const {
    return m_state->folder;
}

}  // namespace sa::tabledb
