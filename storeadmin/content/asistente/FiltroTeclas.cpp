/*
 * Watches one line edit's key presses and swallows those the access-key rules refuse, judging each
 * against the text, position and selection the edit has before the key acts.
 */
#include "asistente/FiltroTeclas.h"

#include "utils/DefinesMerc.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace sa::storeadmin {

FiltroTeclas::FiltroTeclas(Modo modo, QLineEdit* edit) : QObject(edit), m_modo(modo), m_edit(edit) {
    edit->installEventFilter(this);
}

bool FiltroTeclas::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto != m_edit || evento->type() != QEvent::KeyPress)
        return false;
    const auto* tecla = static_cast<QKeyEvent*>(evento);
    EditState estado;
    estado.text = m_edit->text();
    // With a selection the key acts where the selection starts; the caret may stand at its other
    // end.
    estado.start = m_edit->hasSelectedText() ? m_edit->selectionStart() : m_edit->cursorPosition();
    estado.selection = static_cast<int>(m_edit->selectedText().size());
    if (tecla->key() == Qt::Key_Delete)
        return !FiltraSuprimirClave(kTeclaSuprimir, estado);
    if (tecla->key() == Qt::Key_Backspace)
        return false;
    const QString texto = tecla->text();
    if (texto.isEmpty() || !texto.at(0).isPrint())
        return false;
    const QChar c = texto.at(0);
    // The key rules answer true for a key that may pass, while true from an event filter swallows
    // it, hence the negation.
    return m_modo == Modo::Clave ? !FiltraTeclaClave(c, estado)
                                 : !FiltraTeclaAlfanumerica(c, estado);
}

}  // namespace sa::storeadmin
