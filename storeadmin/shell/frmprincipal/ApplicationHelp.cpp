#include "frmprincipal/ApplicationHelp.h"

#include "ui/Help.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace sa::storeadmin {

void PonContextoAyuda(QWidget& widget, int contexto) {
    widget.setProperty(kPropiedadContextoAyuda, contexto);
}

int ContextoAyudaDe(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const int contexto = w->property(kPropiedadContextoAyuda).toInt();
        if (contexto != 0)
            return contexto;
    }
    return 0;
}

ApplicationHelp::ApplicationHelp(QObject* parent) : QObject(parent) {
    if (QCoreApplication* aplicacion = QCoreApplication::instance())
        aplicacion->installEventFilter(this);
}

ApplicationHelp::~ApplicationHelp() {
    if (QCoreApplication* aplicacion = QCoreApplication::instance())
        aplicacion->removeEventFilter(this);
}

bool ApplicationHelp::eventFilter(QObject* watched, QEvent* event) {
    // The key reaches the window system's window first and then the widget with the
    // focus; only the widget's delivery is answered.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::HelpContents)) {
        // A held key opens the page once.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
            ui::showApplicationHelp(ContextoAyudaDe(static_cast<QWidget*>(watched)));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace sa::storeadmin
