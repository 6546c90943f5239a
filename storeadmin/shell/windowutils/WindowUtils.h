#pragma once
// The helpers of UDefinesMerc (utils/DefinesMerc.h) that StoreAdmin's windows use and
// that need the desktop or a widget: opening a document or an address with the
// desktop's handler, and the state of a QLineEdit as the key filters read it; and the
// title band that several of the windows show over their pages.

#include "utils/DefinesMerc.h"

class QLineEdit;
class QString;
class QWidget;

namespace sa::ui {
class TNetGradient;
}

namespace sa::storeadmin {

// Opens a file or an internet address with the desktop's default handler; false when
// it was refused or could not be opened, and then the user is told which address
// could not be opened. Only http, https and mailto addresses and the installation's
// own documents (help pages, reports) are ever opened (ui/DesktopOpener.h).
bool AbreDocumento(const QString& destino);

// Places a dialog about to be shown centred over the window `ventana` (its top-level
// window), inside the available part of that window's screen: over the whole screen
// when the window is maximized, full screen or not shown yet, because its own
// geometry is then still the one it will leave (a window restored maximized at a
// start has not been maximized by the window manager yet when its first dialog
// opens). A dialog larger than nine tenths of the screen is made that size.
void CentraSobreVentana(QWidget& dialogo, const QWidget* ventana);

// The caret, the selection and the text of an edit, for the key filters.
EditState editStateOf(const QLineEdit& edit);

// The title band over the pages of StoreAdmin's windows: a gradient from dark to
// light blue in 64 colours, with the caption in white bold type, `alto` pixels high.
void PreparaBandaTitulo(ui::TNetGradient& banda, int alto);

}  // namespace sa::storeadmin
