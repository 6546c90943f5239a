#include "Errors.h"

namespace sa::tabledb {

Error::Error(ErrorCode code, const QString& message)
    : std::runtime_error(message.toStdString()), m_code(code) {}

}  // namespace sa::tabledb
