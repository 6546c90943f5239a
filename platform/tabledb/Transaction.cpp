#include "tabledb/Database.h"

#include "tabledb/DatabaseCore.h"
#include "tabledb/Errors.h"

namespace sa::tabledb {

Transaction::Transaction(Database& database) : Transaction(database.core()) {}

Transaction::Transaction(detail::DatabaseCore& core) : m_core(&core) {
    m_depth = m_core->begin();
    m_active = true;
}

Transaction::~Transaction() {
    if (m_active) {
        try {
            m_core->rollback(m_depth);
        } catch (...) {
        }
    }
}

void Transaction::commit() {
    if (!m_active)
        throw Error(ErrorCode::InvalidState, QStringLiteral("the transaction has already ended"));
    // Ended whatever comes of it: a commit that fails has rolled the level back.
    m_active = false;
    m_core->commit(m_depth);
}

void Transaction::rollback() {
    if (!m_active)
        return;
    m_active = false;
    m_core->rollback(m_depth);
}

}  // namespace sa::tabledb
