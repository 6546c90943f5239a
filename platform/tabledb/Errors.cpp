/*
 * Hands the message to the base as UTF-8, which `message()` decodes.
 */
#include "tabledb/Errors.h"

namespace sa::tabledb {

Error::Error(ErrorCode code, const QString& message)
    : sa::Error(message.toStdString(), static_cast<int>(code)), m_code(code) {}

}  // namespace sa::tabledb
