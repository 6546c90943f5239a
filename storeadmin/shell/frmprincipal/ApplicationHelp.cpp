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
    // focus, which hands it on to its parents while none of them uses it: only the
    // widgets' deliveries are looked at.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || watched == m_reenvio ||
        !static_cast<QKeyEvent*>(event)->matches(QKeySequence::HelpContents))
        return QObject::eventFilter(watched, event);
    auto* tecla = static_cast<QKeyEvent*>(event);
    auto* widget = static_cast<QWidget*>(watched);
    // The key goes on from a widget only to its parents: any other delivery is a new
    // key, and the widget it reaches first is the one whose context the page is.
    const bool sigue =
        m_tecla == tecla && m_origen && (m_origen == widget || widget->isAncestorOf(m_origen));
    if (!sigue) {
        m_tecla = tecla;
        m_origen = widget;
    }
    if (!widget->isWindow())
        return false;
    // Nothing inside the window used the key: the window itself has it next (a window
    // with an F1 of its own opens its page, with its anchor), and only when it does not
    // use it either the page of the context opens.
    m_reenvio = widget;
    tecla->accept();
    QCoreApplication::sendEvent(widget, tecla);
    m_reenvio = nullptr;
    const QWidget* origen = m_origen ? m_origen.data() : widget;
    m_tecla = nullptr;
    m_origen = nullptr;
    if (!tecla->isAccepted() && !tecla->isAutoRepeat())
        ui::showApplicationHelp(ContextoAyudaDe(origen));
    // A held key opens the page once.
    tecla->accept();
    return true;
}

}  // namespace sa::storeadmin
