// The common-files chooser offscreen, and the assistant launchers that show it.
#include "commonui/Asistente.h"
#include "commonui/ComunDir.h"
#include "commonui/FrmBuscaComun.h"

#include "CommonUiPrueba.h"
#include "messages/testing/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace prueba;
using namespace sa::commonui;

namespace {

// Runs `paso` on the chooser once it shows modally.
void alMostrarse(std::function<void(TfrmBuscaComun&)> paso) {
    // The chooser blocks its caller while it is open, so the step has to be armed before the call
    // that shows it. The timer then fires inside the dialog's own event loop. It lives on the heap
    // because it must outlast this function.
    auto* reloj = new QTimer;
    // The step is captured by value, since the parameter is gone by the time the timer fires.
    // Locals that the step itself refers to must live until the dialog closes.
    QObject::connect(reloj, &QTimer::timeout, [reloj, paso] {
        // Until a chooser is the active modal window the cast gives null and the timer simply
        // tries again.
        if (auto* f = qobject_cast<TfrmBuscaComun*>(QApplication::activeModalWidget())) {
            // Stopped before the step runs, so the step happens once even if it lets events be
            // processed.
            reloj->stop();
            reloj->deleteLater();
            paso(*f);
        }
    });
    reloj->start(5);
}

// Messages shown by the code under test end up in cajas, where tests count them and read the last
// one. As comun is built from tmp, tmp must stay declared first.
struct Chooser : ::testing::Test {
    sa::test::TempDir tmp{"chooser"};
    fs::path comun = tmp / "Comun";
    sa::ui::ScriptedMessages cajas;
    std::string llamadas() {
        const fs::path f = comun / "Asistente/Log/llamadas.txt";
        return fs::exists(f) ? sa::test::readFile(f) : std::string();
    }
};

TEST_F(Chooser, AFolderIsValidOnlyWithTheLauncherTheIconsAndTheAssistant) {
    llenaComun(comun);
    EXPECT_TRUE(TfrmBuscaComun::ValidaDirComun(q(comun)));
    // Blanks around the path do not count against it.
    EXPECT_TRUE(TfrmBuscaComun::ValidaDirComun(QStringLiteral("  ") + q(comun) + u' '));
    for (const char* falta : {"SUITE-LAUNCHER/SuiteLauncher", "Extensiones/libPictaux.so",
                              "Asistente/libHelpdeskKit.so"}) {
        SCOPED_TRACE(falta);
        // Puts back the file removed in the previous round, so that just one of the three is
        // missing at a time.
        llenaComun(comun);
        fs::remove(comun / falta);
        EXPECT_FALSE(TfrmBuscaComun::ValidaDirComun(q(comun)));
    }
    EXPECT_FALSE(TfrmBuscaComun::ValidaDirComun(QString()));
}

TEST_F(Chooser, AnInvalidFolderIsRefusedAndTheChooserStaysOpen) {
    llenaComun(comun);
    fs::remove(comun / "SUITE-LAUNCHER/SuiteLauncher");
    // This chooser is never shown: click() runs the button's handler directly, so no event loop is
    // needed.
    TfrmBuscaComun f;
    f.edtRutaComun()->setText(q(comun));
    f.sbtnAceptar()->click();
    EXPECT_FALSE(f.aceptado());
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("El directorio proporcionado no es un directorio "
                                                "de archivos comunes válido."));
    EXPECT_EQ(cajas.last().kind, sa::ui::MessageKind::Warning);
}

TEST_F(Chooser, TheAcceptedFolderComesBackTrimmed) {
    llenaComun(comun);
    TfrmBuscaComun f;
    QString inicial;
    // Runs inside SeleccionaDirComun below, which is why it may use the test's locals by
    // reference.
    alMostrarse([&](TfrmBuscaComun& c) {
        inicial = c.edtRutaComun()->text();
        c.edtRutaComun()->setText(QStringLiteral(" ") + q(comun) + QStringLiteral("  "));
        c.sbtnAceptar()->click();
    });
    EXPECT_EQ(f.SeleccionaDirComun(QStringLiteral("inicio")), q(comun));
    EXPECT_EQ(inicial, QStringLiteral("inicio"));
}

TEST_F(Chooser, EnterAndEscapeNeitherAcceptNorCancel) {
    llenaComun(comun);
    TfrmBuscaComun f;
    alMostrarse([&](TfrmBuscaComun& c) {
        // A plain QDialog closes on Escape and may press its default button on Enter. The keys go
        // to the dialog and also to the edit box, because a key the box does not use travels up to
        // its parent.
        for (int tecla : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QKeyEvent pulsada(QEvent::KeyPress, tecla, Qt::NoModifier);
            QApplication::sendEvent(&c, &pulsada);
            QKeyEvent enEdit(QEvent::KeyPress, tecla, Qt::NoModifier);
            QApplication::sendEvent(c.edtRutaComun(), &enEdit);
        }
        // Still open after six key presses, three on the dialog and three on the edit box.
        EXPECT_TRUE(c.isVisible());
        c.sbtnCancelar()->click();
    });
    // Cancelling gives an empty text even though the starting folder is a valid one.
    EXPECT_EQ(f.SeleccionaDirComun(q(comun)), QString());
}

TEST_F(Chooser, ThePickerFillsTheEditBoxWithTheNetworkFormFirst) {
    const fs::path montado = tmp / "montado";
    fs::create_directories(montado / "Comun");
    // Ties the share to the local folder montado, so a choice under montado has a network form as
    // well.
    mapeaRecurso("\\\\srv\\datos", montado);
    std::optional<QString> eleccion = q(montado / "Comun");
    TFolderLst::installDialog([&](const QString&) { return eleccion; });
    TfrmBuscaComun f;
    f.edtRutaComun()->setText(QStringLiteral("antes"));
    f.sbtnBuscaDir()->click();
    // The mounted part is replaced by the share and the rest is kept: montado/Comun becomes
    // //srv/datos/Comun, with forward slashes.
    EXPECT_EQ(f.edtRutaComun()->text(), QStringLiteral("//srv/datos/Comun"));
    // A cancelled picker gives back its previous choice.
    f.edtRutaComun()->setText(QStringLiteral("antes"));
    eleccion.reset();
    f.sbtnBuscaDir()->click();
    EXPECT_EQ(f.edtRutaComun()->text(), QStringLiteral("//srv/datos/Comun"));
    // The dialog is installed for the class, not for one chooser, and it refers to locals of this
    // test. It has to be removed before they go out of scope.
    TFolderLst::installDialog({});
}

TEST_F(Chooser, WithoutARecordedFolderTheChooserOpensWithTheMessage) {
    quitaComun();
    llenaComun(comun);
    QString inicial;
    TfrmBuscaComun* mostrado = nullptr;
    TfrmBuscaComun* visto = nullptr;
    alMostrarse([&](TfrmBuscaComun& c) {
        inicial = c.edtRutaComun()->text();
        // Copies the pointer while the chooser is open, the only time it is set. Afterwards visto
        // may be compared with null but not dereferenced.
        visto = mostrado;
        c.edtRutaComun()->setText(q(comun));
        c.sbtnAceptar()->click();
    });
    LanzaAsistenteComun(&mostrado);
    EXPECT_EQ(inicial, QString::fromUtf8(kNoExisteComun));
    EXPECT_NE(visto, nullptr);
    // The launcher clears the caller's pointer once the chooser has closed.
    EXPECT_EQ(mostrado, nullptr);
    // The folder chosen by hand was used for this launch.
    EXPECT_EQ(llamadas(), "0\n");
    // The choice is not stored: the next call asks again.
    EXPECT_EQ(ObtenComunDir(), QString::fromUtf8(kNoExisteComun));
}

TEST_F(Chooser, ARecordedFolderWithoutTheAssistantOffersTheChooserEachTime) {
    const fs::path vacio = tmp / "Vacio";
    fs::create_directories(vacio);
    registraComun(vacio.string() + "\\");
    llenaComun(comun);
    // Two rounds show that a cancelled chooser leaves nothing behind that would silence the next
    // call.
    for (int vez = 0; vez < 2; ++vez) {
        QString inicial;
        alMostrarse([&](TfrmBuscaComun& c) {
            inicial = c.edtRutaComun()->text();
            c.sbtnCancelar()->click();
        });
        LanzaAsistenteComun();
        // The chooser starts from the recorded folder, without the backslash it was recorded with.
        EXPECT_EQ(inicial, q(vacio));
    }
    EXPECT_EQ(llamadas(), "");
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(Chooser, TheEventLogWithoutARecordedFolderSaysSo) {
    quitaComun();
    // Unlike the common launcher, this one shows an error box and opens no chooser, so no step is
    // armed here.
    LanzaAsistenteBitacora();
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("No se encontró el directorio de arhivos comunes"));
    EXPECT_EQ(cajas.last().kind, sa::ui::MessageKind::Error);
    // A recorded folder without the assistant: nothing at all.
    cajas.clear();
    // The folder is recorded but not created on disk. Having a record is enough to avoid the error
    // box.
    registraComun((tmp / "Vacio").string());
    LanzaAsistenteBitacora();
    EXPECT_EQ(cajas.count(), 0u);
}

}  // namespace
