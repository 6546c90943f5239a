/*
 * Shows two yes/no choices and hands them back: the constructor puts the caller's values in two
 * check boxes, and the getters read the boxes once the dialog has closed. Nothing is saved or
 * applied here. The getters return whatever the boxes hold, also after "Cancelar", so a caller
 * must look at the dialog's result before using them.
 */
#include "controlarchivos/FOpcionesControl.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace sa::storeadmin {

TfrmOpcionesControl::TfrmOpcionesControl(bool reparar, bool proteger, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmOpcionesControl"));
    setWindowTitle(QStringLiteral("Opciones de control de archivos"));
    m_reparar = new QCheckBox(QStringLiteral("Reparar errores automáticamente"), this);
    m_reparar->setChecked(reparar);
    m_proteger = new QCheckBox(QStringLiteral("Proteger con contraseña"), this);
    m_proteger->setChecked(proteger);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Only the captions are replaced; the buttons keep their Ok and Cancel roles, which decide
    // whether accepted or rejected is emitted.
    botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(m_reparar);
    raiz->addWidget(m_proteger);
    raiz->addStretch();
    raiz->addWidget(botones);
    setMinimumWidth(320);
}

bool TfrmOpcionesControl::Reparar() const {
    return m_reparar->isChecked();
}

bool TfrmOpcionesControl::Proteger() const {
    return m_proteger->isChecked();
}

}  // namespace sa::storeadmin
