/*
 * Looks the main window up afresh among the application's top-level widgets on each call, so a
 * window closed or hidden since then is not handed out.
 */
#include "commonui/VentanaPrincipal.h"

#include <QApplication>
#include <QMainWindow>

namespace sa::commonui {

QWidget* ventanaPrincipal() {
    // Widgets exist only under a QApplication; a console or plain GUI application gets null here.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    return nullptr;
}

QString captionPrincipal() {
    if (QWidget* w = ventanaPrincipal())
        return w->windowTitle();
    return QGuiApplication::applicationDisplayName();
}

}  // namespace sa::commonui
