/*
 * Builds the state that a session shares with the databases opened through it, after refusing a
 * private folder that does not exist.
 */
#include "tabledb/Session.h"

#include "tabledb/Errors.h"

#include <QFileInfo>

namespace sa::tabledb {

Session::Session(const QString& name, const QString& privateFolder)
    : m_state(std::make_shared<detail::SessionState>()) {
    // A path that names a plain file is refused too.
    if (!privateFolder.isEmpty() && !QFileInfo(privateFolder).isDir())
        throw NotFoundError(QStringLiteral("the private folder %1 of session %2 does not exist")
                                .arg(privateFolder, name));
    m_state->name = name;
    m_state->privateFolder = privateFolder;
}

Session::~Session() = default;

}  // namespace sa::tabledb
