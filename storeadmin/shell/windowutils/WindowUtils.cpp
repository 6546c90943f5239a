#include "windowutils/WindowUtils.h"

#include "ui/DesktopOpener.h"

#include <QLineEdit>

namespace sa::storeadmin {

bool AbreDocumento(const QString& destino) {
    try {
        return ui::openDocument(destino);
    } catch (...) {
        return false;
    }
}

EditState editStateOf(const QLineEdit& edit) {
    EditState e;
    e.text = edit.text();
    if (edit.hasSelectedText()) {
        e.start = edit.selectionStart();
        e.selection = static_cast<int>(edit.selectedText().size());
    } else {
        e.start = edit.cursorPosition();
    }
    return e;
}

}  // namespace sa::storeadmin
