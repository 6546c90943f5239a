#pragma once
// A session: the context in which a program opens databases, as an engine session
// was. It has a name, a private folder for its own temporary files, and the lock
// retries that every lock taken through it uses. Each session holds its own locks:
// two sessions of one process exclude each other as two stations do.
//
// A session and everything opened through it are used by one thread at a time.

#include "tabledb/LockService.h"

#include <QString>

#include <memory>

namespace sa::tabledb {

namespace detail {
struct SessionState {
    QString name;
    QString privateFolder;
    LockRetries retries;
    LockService locks;
};
}  // namespace detail

class Session {
public:
    // `privateFolder` must exist when it is given; an empty one means none.
    explicit Session(const QString& name, const QString& privateFolder = QString());
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const QString& name() const { return m_state->name; }
    const QString& privateFolder() const { return m_state->privateFolder; }
    const LockRetries& lockRetries() const { return m_state->retries; }
    void setLockRetries(const LockRetries& retries) { m_state->retries = retries; }

    // Shared with the databases opened through the session (internal).
    const std::shared_ptr<detail::SessionState>& state() const { return m_state; }

private:
    std::shared_ptr<detail::SessionState> m_state;
};

}  // namespace sa::tabledb
