/*
 * Asks for a backup password in one of two forms: typed twice when a backup is made, typed once
 * when one is restored. The presence of the confirmation field, not a stored mode, drives the
 * later checks. Edits re-evaluate the accept button, and accepting checks the text again before
 * the dialog closes, so the caller reads the password after exec() returns Accepted.
 */
#include "respaldo/DialogoContrasenia.h"

#include "messages/MessageService.h"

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
    // The limit applies to both fields alike, so a long password is cut the same way in each and
    // can still match.
    campo->setMaxLength(kLargoContrasenia);
    campo->setMinimumWidth(160);
    return campo;
}

QLabel* etiqueta(const QString& texto, QLineEdit* campo, QWidget* parent) {
    auto* label = new QLabel(texto, parent);
    label->setBuddy(campo);
    return label;
}

}  // namespace

TfrmDialogoContrasenia::TfrmDialogoContrasenia(Uso uso, QWidget* parent) : QDialog(parent) {
    setObjectName(uso == Uso::Respaldo ? QStringLiteral("frmDialogoContrasenia")
                                       : QStringLiteral("frmDialogoContraseniaResta"));
    setWindowTitle(QStringLiteral("Contraseña de respaldo"));
    m_contrasenia = campoContrasenia(this);
    auto* form = new QFormLayout;
    form->addRow(etiqueta(QStringLiteral("&Introduce contraseña:"), m_contrasenia, this),
                 m_contrasenia);
    if (uso == Uso::Respaldo) {
        m_confirmacion = campoContrasenia(this);
        form->addRow(etiqueta(QStringLiteral("C&onfirma contraseña:"), m_confirmacion, this),
                     m_confirmacion);
    }
    auto* botones = new QDialogButtonBox(this);
    m_aceptar = botones->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    m_cancelar = botones->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    m_aceptar->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(botones);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_aceptar, &QPushButton::clicked, this, [this] { aceptar(); });
    connect(m_cancelar, &QPushButton::clicked, this, [this] { cancelar(); });
    // The confirmation pointer is null in the restore form, hence the test inside the loop.
    for (QLineEdit* campo : {m_contrasenia, m_confirmacion})
        if (campo)
            connect(campo, &QLineEdit::textChanged, this, [this] { actualiza(); });
    // Sets the button's first state, as no textChanged signal has been sent yet.
    actualiza();
}

QString TfrmDialogoContrasenia::Contrasenia() const {
    return m_contrasenia->text();
}

void TfrmDialogoContrasenia::actualiza() {
    // Two empty fields count as equal, so the backup form starts with the button enabled;
    // aceptar() is what turns an empty password down.
    m_aceptar->setEnabled(m_confirmacion ? m_contrasenia->text() == m_confirmacion->text()
                                         : !m_contrasenia->text().isEmpty());
}

void TfrmDialogoContrasenia::aceptar() {
    if (m_confirmacion && m_contrasenia->text() != m_confirmacion->text()) {
        ui::showWarning(QStringLiteral("Advertencia: Confirmación de la contraseña incorrecta."));
        // Only the confirmation is cleared, so the first entry need not be retyped.
        m_confirmacion->clear();
        m_confirmacion->setFocus();
        return;
    }
    if (m_contrasenia->text().isEmpty()) {
        ui::showWarning(QStringLiteral("Advertencia: Contraseña inválida o vacía."));
        m_contrasenia->setFocus();
        return;
    }
    accept();
}

void TfrmDialogoContrasenia::cancelar() {
    // Clearing first means Contrasenia() returns empty text after this button.
    m_contrasenia->clear();
    if (m_confirmacion)
        m_confirmacion->clear();
    reject();
}

}  // namespace sa::storeadmin
