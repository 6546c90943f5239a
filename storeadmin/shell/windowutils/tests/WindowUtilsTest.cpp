// The windows' helpers: the state of a line edit for the key filters, opening
// documents, and pictures of the picture library shown by a label.
#include "messages/testing/ScriptedMessages.h"
#include "testsupport/TestSupport.h"
#include "ui/Help.h"
#include "ui/testing/RecordingDesktop.h"
#include "utils/Recursos.h"
#include "windowutils/WindowUtils.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include <gtest/gtest.h>

using namespace sa::storeadmin;

// With the caret after "a", or with that "a" selected, the backspace and delete filters must both
// answer false.
TEST(KeyFilters, ReadTheCaretAndSelectionOfALineEdit) {
    QLineEdit edit(QStringLiteral("a1b"));
    edit.setCursorPosition(1);
    EXPECT_FALSE(FiltraTeclaClave(kRetroceso, editStateOf(edit)));
    edit.setSelection(0, 1);
    // Selecting one character from position 0 gives start 0 and length 1, although the caret then
    // stands at 1.
    EditState e = editStateOf(edit);
    EXPECT_EQ(e.start, 0);
    EXPECT_EQ(e.selection, 1);
    EXPECT_FALSE(FiltraSuprimirClave(kTeclaSuprimir, e));
}

TEST(Documents, OnlyAddressesAndTheInstallationsDocumentsReachTheDesktop) {
    sa::ui::RecordingDesktop desktop;
    sa::ui::ScriptedMessages boxes;
    sa::test::TempDir dir("docs");
    sa::test::writeFile(dir / "help/merc15/ayuda.htm", "x");
    // This file exists but lies outside the help folder, so its refusal below is due to its place
    // and not to a missing file.
    sa::test::writeFile(dir / "otro.htm", "x");
    sa::ui::setHelpProgramFolder(QString::fromStdString(dir.path().string()));
    EXPECT_TRUE(AbreDocumento(QStringLiteral("https://example.com/tienda")));
    EXPECT_TRUE(AbreDocumento(QString::fromStdString((dir / "help/merc15/ayuda.htm").string())));
    EXPECT_FALSE(AbreDocumento(QStringLiteral("ftp://example.com/x")));
    EXPECT_FALSE(AbreDocumento(QString::fromStdString((dir / "help/merc15/falta.htm").string())));
    EXPECT_FALSE(AbreDocumento(QString::fromStdString((dir / "otro.htm").string())));
    // The help folder is kept outside this test's objects, so it is reset before the temporary
    // folder goes away.
    sa::ui::setHelpProgramFolder({});
    // Of the five calls two reach the desktop, the https address and the existing help page. The
    // ftp address, the missing page and the file outside the help folder make the three boxes.
    EXPECT_EQ(desktop.opened().size(), 2);
    EXPECT_EQ(boxes.count(), 3u);  // one for each address that was not opened
    // A desktop without a program for the address: the user is told which one.
    boxes.clear();
    // From here the desktop refuses even an allowed address, which tests the failure after the
    // address was accepted.
    desktop.setSucceed(false);
    EXPECT_FALSE(AbreDocumento(QStringLiteral("https://example.com/")));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("No se pudo abrir la dirección https://example.com/"));
    EXPECT_EQ(boxes.last().kind, sa::ui::MessageKind::Warning);
}

TEST(PictureLibrary, ALabelShowsACopyOfThePicture) {
    TRecursosDLL recursos(QStringLiteral(SA_RECURSOS_RCC));
    QLabel control;
    recursos.AsignaJPEG(QStringLiteral("JPG_ABRIRTIENDA"), control);
    // Comparing with the size of the picture loaded directly shows that the label holds it
    // unscaled.
    EXPECT_EQ(control.pixmap().size(),
              recursos.CargaJPEG(QStringLiteral("JPG_ABRIRTIENDA")).size());
    recursos.AsignaBitmap(QStringLiteral("BMP_NIVEL1"), control);
    EXPECT_EQ(control.pixmap().size(), QSize(32, 32));
}

// The positions are relative to the available area of the primary screen, so the test does not
// depend on that screen's size.
TEST(DialogPlacement, ADialogIsCentredOverItsWindowOrTheScreenAndStaysOnIt) {
    const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget normal;
    normal.setGeometry(pantalla.left() + 40, pantalla.top() + 30, 300, 200);
    normal.show();
    QWidget maximizada;
    maximizada.setGeometry(pantalla.left(), pantalla.top(), 200, 150);
    // The state is set but the window is not shown, so it is placed over the whole screen and not
    // over its 200 by 150 geometry.
    maximizada.setWindowState(Qt::WindowMaximized);
    QWidget oculta;
    oculta.setGeometry(pantalla.left(), pantalla.top(), 100, 100);
    const struct {
        const char* caso;
        const QWidget* ventana;
        QSize tamano;
        QPoint centro;
    } casos[] = {
        {"over its window", &normal, QSize(120, 80), normal.frameGeometry().center()},
        // A window restored maximized has not got its maximized geometry yet.
        {"maximized", &maximizada, QSize(120, 80), pantalla.center()},
        {"not shown", &oculta, QSize(120, 80), pantalla.center()},
        {"no window", nullptr, QSize(120, 80), pantalla.center()},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        QDialog dialogo;
        // An explicit size keeps the placement from fitting the dialog to its empty contents.
        dialogo.resize(caso.tamano);
        CentraSobreVentana(dialogo, caso.ventana);
        // One pixel of difference is allowed, because the centre of a rectangle with an even side
        // is rounded to a whole pixel.
        EXPECT_LE((QRect(dialogo.pos(), dialogo.size()).center() - caso.centro).manhattanLength(),
                  1);
    }
    // Larger than the screen: nine tenths of it, inside it.
    QDialog grande;
    grande.resize(pantalla.width() * 2, pantalla.height() * 2);
    CentraSobreVentana(grande, &normal);
    // Both sides were twice the screen's, so both are cut to the limit.
    EXPECT_EQ(grande.size(), pantalla.size() * 9 / 10);
    EXPECT_TRUE(pantalla.contains(QRect(grande.pos(), grande.size())));
    // A dialog that would hang over the screen's edge is moved onto it.
    QDialog borde;
    // The window's centre is about 190 pixels from the left edge. On a screen 800 wide this dialog
    // is 400 wide and would begin about 10 pixels outside, so it has to be moved in.
    borde.resize(pantalla.width() / 2, pantalla.height() / 2);
    CentraSobreVentana(borde, &normal);
    EXPECT_TRUE(pantalla.contains(QRect(borde.pos(), borde.size())));
}
