#pragma once
// ApplicationHelp: StoreAdmin's application-wide F1 (the main window's help event).
//
// F1 pressed in any window of the program asks for the help context of the widget
// that has the focus: the first "HelpContext" property found on it or on one of its
// parents, 0 when none. A dialog's parent is the window that opened it, so a dialog
// without a context of its own takes its window's; the main window keeps the context
// of its active module. The page of that context opens through the help mapping of
// the application (Help.h, showApplicationHelp: 0 the front page, 400-404 named pages
// and anchors, any other n "n.htm"), and a missing help file is the warning
// "No se encontró el archivo de ayuda". A window that has an F1 of its own (a shortcut
// on F1) keeps it: shortcuts see the key before this filter does.
//
// One object per program, made by the main window; GUI thread only.

#include <QObject>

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
};

}  // namespace sa::storeadmin
