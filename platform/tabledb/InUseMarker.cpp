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

}  // namespace sa::tabledb
