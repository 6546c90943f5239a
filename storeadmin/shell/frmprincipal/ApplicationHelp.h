#pragma once
// ApplicationHelp: StoreAdmin's application-wide F1 (the main window's help event).
//
// F1 goes first to the window in front: the widget with the focus, its parents and at
// last the window itself may use it (a window with an F1 of its own opens its own page,
// at its anchor; so does a shortcut on F1, which sees the key before any widget). Only
// when none of them uses it does F1 ask for the help context of the widget that had
// the focus: the first "HelpContext" property found on it or on one of its parents, 0
// when none. A dialog's parent is the window that opened it, so a dialog without a
// context of its own takes its window's; the main window keeps the context of its
// active module. The page of that context opens through the help mapping of the
// application (Help.h, showApplicationHelp: 0 the front page, 400-404 named pages and
// anchors, any other n "n.htm"), and a missing help file is the warning
// "No se encontró el archivo de ayuda". A held key opens a page once.
//
// One object per program, made by the main window; GUI thread only.

#include <QObject>
#include <QPointer>

class QKeyEvent;

class QWidget;

namespace sa::storeadmin {

inline constexpr const char* kPropiedadContextoAyuda = "HelpContext";

// Sets the help context of a widget (0: none of its own).
void PonContextoAyuda(QWidget& widget, int contexto);
// The help context F1 asks for with the focus on `widget`.
int ContextoAyudaDe(const QWidget* widget);

class ApplicationHelp : public QObject {
public:
    // Watches the keys of every window of the application while it lives.
    explicit ApplicationHelp(QObject* parent = nullptr);
    ~ApplicationHelp() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The F1 being delivered, the widget it was delivered to first, and the window it
    // is handed to again while the filter lets the window try it.
    const QKeyEvent* m_tecla = nullptr;
    QPointer<QWidget> m_origen;
    QObject* m_reenvio = nullptr;
};

}  // namespace sa::storeadmin
