#pragma once
// The helpers of UDefinesMerc (utils/DefinesMerc.h) that StoreAdmin's windows use and
// that need the desktop or a widget: opening a document or an address with the
// desktop's handler, and the state of a QLineEdit as the key filters read it.

#include "utils/DefinesMerc.h"

class QLineEdit;
class QString;

namespace sa::storeadmin {

// Opens a file or an internet address with the desktop's default handler; false when
// it was refused or could not be opened. Only http, https and mailto addresses and
// the installation's own documents (help pages, reports) are ever opened
// (ui/DesktopOpener.h).
bool AbreDocumento(const QString& destino);

// The caret, the selection and the text of an edit, for the key filters.
EditState editStateOf(const QLineEdit& edit);

}  // namespace sa::storeadmin
