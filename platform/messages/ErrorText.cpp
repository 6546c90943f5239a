/*
 * Turns a caught exception into Qt strings, choosing by its run-time type, so a caller needs only
 * a std::exception reference and no knowledge of the module that failed.
 */
#include "messages/ErrorText.h"

#include "error/Error.h"

namespace sa::ui {

QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

QString errorDetail(const std::exception& e) {
    if (const auto* error = dynamic_cast<const sa::Error*>(&e))
        return QString::fromStdString(error->detail());
    return {};
}

QString boxText(const std::exception& e, const QString& partText) {
    if (dynamic_cast<const sa::UserError*>(&e))
        return errorText(e);
    return partText;
}

}  // namespace sa::ui
