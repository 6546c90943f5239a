#pragma once
// The application's main window as the suite's components see it: the owner of their
// windows and the caption of their message boxes. It is the first visible top-level
// main window (QMainWindow) of the application; without one, nothing and the
// application's display name.
#include <QString>

class QWidget;

namespace sa::commonui {

QWidget* ventanaPrincipal();
QString captionPrincipal();

}  // namespace sa::commonui
