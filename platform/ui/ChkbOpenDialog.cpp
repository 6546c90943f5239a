/*
 * Adds a check box to the extra panel of the file dialog and passes its clicks to OnClickCheckBox.
 */
#include "ui/SRDlgs.h"

#include <QCheckBox>

namespace sa::ui {

TChkbOpenDialog::TChkbOpenDialog() : TChkbOpenDialog(Mode::Open) {}

TChkbOpenDialog::TChkbOpenDialog(Mode mode) : TExtDialog(mode) {
    m_check = new QCheckBox(ExtraPanel());
    m_check->setObjectName(QStringLiteral("DialogoCheckBox"));
    m_check->setMinimumSize(180, 20);
    setExtraControl(m_check);
    // clicked, unlike toggled, is not emitted by setChecked, so the reset in prepare does not call
    // the handler.
    QObject::connect(m_check, &QCheckBox::clicked, [this] {
        if (OnClickCheckBox)
            OnClickCheckBox(*this);
    });
}

QString TChkbOpenDialog::TextoCheckBox() const {
    return m_check->text();
}

void TChkbOpenDialog::setTextoCheckBox(const QString& text) {
    m_check->setText(text);
}

// Clears the mark left from an earlier use of the same dialog object.
void TChkbOpenDialog::prepare() {
    m_check->setChecked(false);
}

}  // namespace sa::ui
