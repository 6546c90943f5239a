/*
 * Tests a user's password change through CambioContrasena: which captures are refused, with what
 * text, caption and focus, what an accepted one stores, and that no password shows up in a
 * message, the log or the row. The fixture fills a temporary registry with two users. A test
 * builds a CambioContrasena over the registry's open table for one user code, calls Localiza to
 * find the row and then ValidaCaptura, which both checks the capture and stores the new password.
 * Stored values are read back through Registro::valor.
 */
#include "usuarios/CambioContrasena.h"

#include "RegistroPrueba.h"
#include "contrasena/HashContrasena.h"
#include "messages/testing/ScriptedMessages.h"

#include <QtGlobal>

#include <gtest/gtest.h>

using namespace sa::storeadmin::usuarios;
using namespace sa::storeadmin::prueba;
using CampoCambio = CambioContrasena::Campo;

namespace {

// GoogleTest builds a new fixture for each test, so a password changed by one test is not seen by
// the next.
class CambioDeContrasena : public ::testing::Test {
protected:
    void SetUp() override {
        // A bystander row: changing the password of 001 must leave this hash as it is.
        r.agrega({"000", "ADMINISTRADOR", "A", "KESTO4", hashRapido("KESTO4"), true,
                  QString(180, u'V'), -1});
        // The user code, the access key and the password are three different texts, so a mix-up
        // between them makes a test fail.
        r.agrega({"001", "JEFE", "S", "SUPER", hashRapido("ACTUAL"), true, QString(180, u'V'), 3});
    }
    Registro r;
};

// Every text that Qt's logging is handed while it lives.
class RegistroDeMensajes {
public:
    // Qt has one message handler for the whole process and takes a plain function pointer, which
    // is why guarda and its list are static. The previous handler is kept to be put back.
    RegistroDeMensajes() { m_anterior = qInstallMessageHandler(&RegistroDeMensajes::guarda); }
    ~RegistroDeMensajes() { qInstallMessageHandler(m_anterior); }
    static QStringList& textos() {
        static QStringList t;
        return t;
    }

private:
    // Nothing is passed on to the previous handler, so messages logged meanwhile are only
    // collected.
    static void guarda(QtMsgType, const QMessageLogContext&, const QString& texto) {
        textos() << texto;
    }
    QtMessageHandler m_anterior = nullptr;
};

}  // namespace

TEST_F(CambioDeContrasena, RefusesTheseCapturesAndWritesNothing) {
    // Each row departs from the good capture (ACTUAL, NUEVA, NUEVA) in one text. The rows with an
    // empty new password or confirmation also differ between the two, and the expected text shows
    // that emptiness is reported before the mismatch. Missing texts warn, wrong ones are errors,
    // and a mismatch sends the focus back to the new password.
    const struct {
        const char* que;
        QString actual, nueva, confirmacion;
        QString texto;
        CampoCambio enfoque;
        QString caption;
    } casos[] = {
        {"no current password", "", "NUEVA", "NUEVA", "Favor de ingresar su contraseña actual.",
         CampoCambio::Actual, sa::ui::captions::Warning},
        {"a wrong current password", "OTRA", "NUEVA", "NUEVA",
         "La contraseña ingresada es incorrecta.", CampoCambio::Actual, sa::ui::captions::Error},
        {"the current password in another case", "actual", "NUEVA", "NUEVA",
         "La contraseña ingresada es incorrecta.", CampoCambio::Actual, sa::ui::captions::Error},
        {"no new password", "ACTUAL", "", "NUEVA", "Favor de ingresar la nueva contraseña.",
         CampoCambio::Nueva, sa::ui::captions::Warning},
        {"no confirmation", "ACTUAL", "NUEVA", "", "Favor de confirmar la nueva contraseña.",
         CampoCambio::Confirmacion, sa::ui::captions::Warning},
        {"a confirmation that differs", "ACTUAL", "NUEVA", "NUEVO",
         "Las contraseñas nuevas no coinciden, favor de verificarlas.", CampoCambio::Nueva,
         sa::ui::captions::Error},
    };
    const QVariant antes = r.valor("001", "CONTRASENA");
    // One object serves all the rows, so a refusal must also leave it fit for the next capture.
    CambioContrasena cambio(r.usuarios(), QStringLiteral("001"));
    ASSERT_TRUE(cambio.Localiza());
    EXPECT_EQ(cambio.ClaveAcceso(), QStringLiteral("SUPER"));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        const auto respuesta = cambio.ValidaCaptura(c.actual, c.nueva, c.confirmacion);
        EXPECT_FALSE(respuesta.aceptada);
        EXPECT_EQ(respuesta.aviso.text, c.texto);
        EXPECT_EQ(respuesta.aviso.caption, c.caption);
        EXPECT_EQ(respuesta.enfoque, c.enfoque);
        EXPECT_EQ(r.valor("001", "CONTRASENA"), antes);
    }
}

TEST_F(CambioDeContrasena, TheNewPasswordIsStoredAsAHashThatVerifiesIt) {
    CambioContrasena cambio(r.usuarios(), QStringLiteral("001"));
    ASSERT_TRUE(cambio.Localiza());
    const auto respuesta = cambio.ValidaCaptura("ACTUAL", "NUEVA-1", "NUEVA-1");
    EXPECT_TRUE(respuesta.aceptada);
    EXPECT_EQ(respuesta.aviso.text, QStringLiteral("La contraseña ha sido actualizada."));
    EXPECT_EQ(respuesta.aviso.caption, sa::ui::captions::Information);
    // Read back from the table after the change, so the checks below work on the stored text and
    // not on what the object remembers.
    const QString guardada = r.valor("001", "CONTRASENA").toString();
    EXPECT_TRUE(sa::storeadmin::EsHashContrasena(guardada));
    EXPECT_TRUE(sa::storeadmin::VerificaContrasena("NUEVA-1", guardada));
    EXPECT_FALSE(sa::storeadmin::VerificaContrasena("ACTUAL", guardada));
    // The other users keep theirs.
    EXPECT_TRUE(
        sa::storeadmin::VerificaContrasena("KESTO4", r.valor("000", "CONTRASENA").toString()));
    // The old password no longer passes; the new one does.
    EXPECT_FALSE(cambio.ValidaCaptura("ACTUAL", "OTRA", "OTRA").aceptada);
    // This accepted call writes again, leaving OTRA as the password. It passes without a second
    // Localiza, so the object has to check against the password stored by its own earlier change.
    EXPECT_TRUE(cambio.ValidaCaptura("NUEVA-1", "OTRA", "OTRA").aceptada);
}

TEST_F(CambioDeContrasena, AnUnknownUserIsNotFound) {
    CambioContrasena cambio(r.usuarios(), QStringLiteral("077"));
    EXPECT_FALSE(cambio.Localiza());
    // The new password and its confirmation match, so only the missing user can explain the
    // answer.
    EXPECT_EQ(cambio.ValidaCaptura("X", "Y", "Y").aviso.text, kNoSeLocalizo);
}

TEST_F(CambioDeContrasena, NoPasswordReachesABoxTheLogOrTheRow) {
    sa::ui::ScriptedMessages cajas;
    RegistroDeMensajes registro;
    CambioContrasena cambio(r.usuarios(), QStringLiteral("001"));
    ASSERT_TRUE(cambio.Localiza());
    QStringList textos;
    // The attempts run in order: a wrong current password, a confirmation that differs, and a
    // capture that is accepted. The last one changes the row, so the text read from it below is
    // the hash of NUEVA2.
    for (const auto& intento : {std::array<const char*, 3>{"MALA1", "NUEVA2", "NUEVA2"},
                                std::array<const char*, 3>{"ACTUAL", "NUEVA2", "NUEVA3"},
                                std::array<const char*, 3>{"ACTUAL", "NUEVA2", "NUEVA2"}}) {
        const auto respuesta = cambio.ValidaCaptura(intento[0], intento[1], intento[2]);
        textos << respuesta.aviso.text << respuesta.aviso.caption;
    }
    for (const auto& caja : cajas.boxes())
        textos << caja.text;
    textos << RegistroDeMensajes::textos();
    textos << r.valor("001", "CONTRASENA").toString();
    // Every collected text is searched for each password typed in any attempt, including those of
    // the refused ones.
    for (const QString& t : textos)
        for (const char* clave : {"MALA1", "ACTUAL", "NUEVA2", "NUEVA3"})
            EXPECT_FALSE(t.contains(QLatin1String(clave))) << t.toStdString();
}
