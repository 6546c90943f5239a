#pragma once
// The texts of failures as Qt code and message boxes use them (see error/Error.h).

#include <QString>

#include <exception>

namespace sa::ui {

// The system's text for a failure that it does not word otherwise.
inline const QString kGenericErrorText = QStringLiteral("Ha ocurrido un error.");

// The failure's text (what(), UTF-8) as a QString.
QString errorText(const std::exception& e);
// The failure's detail (sa::Error::detail()); empty for other exceptions.
QString errorDetail(const std::exception& e);

// The text a message box shows for a failure: its own text when that is the system's
// text for the user (an sa::UserError), else `partText`, the system's text for what
// was being done. An engine's or our own English text never reaches a box.
QString boxText(const std::exception& e, const QString& partText = kGenericErrorText);

}  // namespace sa::ui
