/*
 * Drives the login dialog through its own widgets, with a two-user registry behind it and the
 * message boxes recorded for inspection. The tests fill the edits, click a button and then look at
 * the dialog's result, the user it answers, the recorded box and where focus and selection ended
 * up. The store number given to the constructor is compared with the user's own store, so the same
 * two users produce accepted and refused logins.
 */
#include "login/FAcceso.h"

#include "RegistroPrueba.h"
#include "messages/testing/ScriptedMessages.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace sa::storeadmin;
using namespace sa::storeadmin::prueba;

namespace {

// Types `texto` into the edit key by key, as a user does.
void teclea(QLineEdit* edit, const QString& texto) {
    // Real key events run the edit's own input handling for each character, which the upper-case
    // and length test relies on; the key code stays 0 because the character travels in the event's
    // text.
    for (const QChar c : texto) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

class DialogoAcceso : public ::testing::Test {
protected:
    void SetUp() override {
        // The last value is the user's store: -1 admits the user to every store, while 3 ties user
        // 001 to store 3.
        r.agrega({"000", "ADMINISTRADOR", "A", "KESTO4", hashRapido("KESTO4"), true, "V", -1});
        r.agrega({"001", "VENDEDOR", "U", "VENDE", hashRapido("CLAVE1"), true, "V", 3});
    }
    Registro r;
    sa::ui::ScriptedMessages boxes;
};

}  // namespace

TEST_F(DialogoAcceso, LooksAsTheSystemShowsIt) {
    TfrmAcceso dlg(r.usuarios(), 0);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Mercalo Comercio Electrónico"));
    EXPECT_EQ(dlg.btnAceptar()->text(), QStringLiteral("&Aceptar"));
    EXPECT_EQ(dlg.btnCancelar()->text(), QStringLiteral("&Cancelar"));
    EXPECT_TRUE(dlg.btnAceptar()->isDefault());
    EXPECT_EQ(dlg.edtContrasena()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dlg.edtUsuario()->maxLength(), 10);
    EXPECT_EQ(dlg.edtContrasena()->maxLength(), 10);
    // focusWidget() answers the child chosen inside the dialog, so this check does not need the
    // window to be active.
    EXPECT_EQ(dlg.focusWidget(), dlg.edtUsuario());
}

TEST_F(DialogoAcceso, TurnsWhatIsTypedIntoUpperCaseAndLogsTheUserIn) {
    TfrmAcceso dlg(r.usuarios(), 0);
    dlg.show();
    teclea(dlg.edtUsuario(), "kesto4");
    // Fourteen keystrokes against a limit of 10: the edit keeps KESTO4XXXX and drops the last
    // four.
    teclea(dlg.edtContrasena(), "kesto4xxxxxxxx");
    EXPECT_EQ(dlg.edtUsuario()->text(), QStringLiteral("KESTO4"));
    EXPECT_EQ(dlg.edtContrasena()->text(), QStringLiteral("KESTO4XXXX"));
    // The cut-off text is not the stored password, so the right one is put in before accepting.
    dlg.edtContrasena()->setText("KESTO4");
    dlg.btnAceptar()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Usuario(), QStringLiteral("000"));
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(DialogoAcceso, AWrongPasswordKeepsTheDialogOpenWithThePasswordSelected) {
    TfrmAcceso dlg(r.usuarios(), 0);
    dlg.show();
    dlg.edtUsuario()->setText("KESTO4");
    dlg.edtContrasena()->setText("MALA");
    dlg.btnAceptar()->click();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("La contraseña es incorrecta.\r\nInténtelo de nuevo."));
    EXPECT_EQ(boxes.last().caption, QStringLiteral("Mercalo2.0 Error"));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.Usuario().isEmpty());
    // The wrong password stays in place but selected, so the next key typed replaces it.
    EXPECT_EQ(dlg.edtContrasena()->text(), QStringLiteral("MALA"));
    EXPECT_EQ(dlg.edtContrasena()->selectedText(), QStringLiteral("MALA"));
    EXPECT_EQ(dlg.focusWidget(), dlg.edtContrasena());
}

TEST_F(DialogoAcceso, ARefusedUserClearsThePasswordAndGoesBackToTheUser) {
    // The dialog opens store 5 while VENDE belongs to store 3, so the right password does not
    // help.
    TfrmAcceso dlg(r.usuarios(), 5);
    dlg.show();
    dlg.edtUsuario()->setText("VENDE");
    dlg.edtContrasena()->setText("CLAVE1");
    // Focus leaves the user edit first; otherwise the focus check below would pass without the
    // dialog having moved it back.
    dlg.edtContrasena()->setFocus();
    dlg.btnAceptar()->click();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("El usuario se encuentra registrado en otra tienda."));
    EXPECT_TRUE(dlg.edtContrasena()->text().isEmpty());
    EXPECT_EQ(dlg.focusWidget(), dlg.edtUsuario());
    EXPECT_EQ(dlg.edtUsuario()->selectedText(), QStringLiteral("VENDE"));
}

TEST_F(DialogoAcceso, TheNewStoreModeAnswersUser000) {
    TfrmAcceso dlg(r.usuarios(), 5);
    // In the normal mode VENDE would be refused here for belonging to store 3; this mode answers
    // with its own box about user 000.
    dlg.SetModo("NUEVATIENDA");
    dlg.show();
    dlg.edtUsuario()->setText("VENDE");
    dlg.edtContrasena()->setText("CLAVE1");
    dlg.btnAceptar()->click();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_TRUE(boxes.last().text.startsWith("Solo el usuario número 000"));
    dlg.edtUsuario()->setText("KESTO4");
    dlg.edtContrasena()->setText("KESTO4");
    dlg.btnAceptar()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Usuario(), QStringLiteral("000"));
}

TEST_F(DialogoAcceso, CancelLogsNobodyIn) {
    TfrmAcceso dlg(r.usuarios(), 0);
    dlg.show();
    // The credentials are valid, so the empty user below can come only from the Cancel button.
    dlg.edtUsuario()->setText("KESTO4");
    dlg.edtContrasena()->setText("KESTO4");
    dlg.btnCancelar()->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(dlg.Usuario().isEmpty());
}
