/*
 * Builds the password prompt for reading a backup and keeps its accept button in step with the
 * field: a change of the text re-evaluates the button, and the caller reads the text with
 * Contrasenia() once the dialog is accepted.
 */
#include "respaldo/DialogoContraseniaResta.h"

#include "respaldo/DialogoContrasenia.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sa::storeadmin {

namespace {

QLineEdit* campoContrasenia(QWidget* parent) {
    auto* campo = new QLineEdit(parent);
    campo->setEchoMode(QLineEdit::Password);
    campo->setMaxLength(kLargoContrasenia);
    campo->setMinimumWidth(160);
    return campo;
}

QLabel* etiqueta(const QString& texto, QLineEdit* campo, QWidget* parent) {
    auto* label = new QLabel(texto, parent);
    // The buddy turns the "&" of the text into a shortcut that moves the focus to the field.
    label->setBuddy(campo);
    return label;
}

}  // namespace

TfrmDialogoContraseniaResta::TfrmDialogoContraseniaResta(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDialogoContraseniaResta"));
    setWindowTitle(QStringLiteral("Contraseña de respaldo"));
    m_contrasenia = campoContrasenia(this);
    auto* form = new QFormLayout;
    form->addRow(etiqueta(QStringLiteral("&Introduce contraseña:"), m_contrasenia, this),
                 m_contrasenia);
    auto* botones = new QDialogButtonBox(this);
    m_aceptar = botones->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    m_cancelar = botones->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    m_aceptar->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(botones);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelar, &QPushButton::clicked, this, [this] {
        // Clearing first means Contrasenia() is already empty when the caller sees the rejection;
        // it also disables "Aceptar" through textChanged.
        m_contrasenia->clear();
        reject();
    });
    connect(m_contrasenia, &QLineEdit::textChanged, this,
            [this] { m_aceptar->setEnabled(!m_contrasenia->text().isEmpty()); });
    // textChanged does not fire for the initial empty text, so the starting state is set by hand.
    m_aceptar->setEnabled(false);
}

QString TfrmDialogoContraseniaResta::Contrasenia() const {
    return m_contrasenia->text();
}

}  // namespace sa::storeadmin
