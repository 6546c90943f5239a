/*
 * Adds a push button to the extra panel of the file dialog and passes its clicks to OnClickBoton.
 * The button's caption is the text property that TextoBoton and setTextoBoton share.
 */
#include "ui/SRDlgs.h"

#include <QPushButton>

namespace sa::ui {

TBotonOpenDialog::TBotonOpenDialog() : TBotonOpenDialog(Mode::Open) {}

TBotonOpenDialog::TBotonOpenDialog(Mode mode) : TExtDialog(mode) {
    m_button = new QPushButton(ExtraPanel());
    m_button->setObjectName(QStringLiteral("ExtraBoton"));
    m_button->setMinimumSize(75, 25);
    // Keeps Enter in the dialog from pressing this button.
    m_button->setAutoDefault(false);
    setExtraControl(m_button);
    QObject::connect(m_button, &QPushButton::clicked, [this] {
        if (OnClickBoton)
            OnClickBoton(*this);
    });
}

QString TBotonOpenDialog::TextoBoton() const {
    return m_button->text();
}

void TBotonOpenDialog::setTextoBoton(const QString& text) {
    m_button->setText(text);
}

}  // namespace sa::ui
