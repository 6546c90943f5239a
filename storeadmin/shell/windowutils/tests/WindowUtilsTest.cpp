// The windows' helpers: the state of a line edit for the key filters, opening
// documents, and pictures of the picture library shown by a label.
#include "testsupport/TestSupport.h"
#include "ui/Help.h"
#include "ui/testing/RecordingDesktop.h"
#include "utils/Recursos.h"
#include "windowutils/WindowUtils.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace sa::storeadmin;

TEST(KeyFilters, ReadTheCaretAndSelectionOfALineEdit) {
    QLineEdit edit(QStringLiteral("a1b"));
    edit.setCursorPosition(1);
    EXPECT_FALSE(FiltraTeclaClave(kRetroceso, editStateOf(edit)));
    edit.setSelection(0, 1);
    EditState e = editStateOf(edit);
    EXPECT_EQ(e.start, 0);
    EXPECT_EQ(e.selection, 1);
    EXPECT_FALSE(FiltraSuprimirClave(kTeclaSuprimir, e));
}

TEST(Documents, OnlyAddressesAndTheInstallationsDocumentsReachTheDesktop) {
    sa::ui::RecordingDesktop desktop;
    sa::test::TempDir dir("docs");
    sa::test::writeFile(dir / "help/merc15/ayuda.htm", "x");
    sa::test::writeFile(dir / "otro.htm", "x");
    sa::ui::setHelpProgramFolder(QString::fromStdString(dir.path().string()));
    EXPECT_TRUE(AbreDocumento(QStringLiteral("https://example.com/tienda")));
    EXPECT_TRUE(AbreDocumento(QString::fromStdString((dir / "help/merc15/ayuda.htm").string())));
    EXPECT_FALSE(AbreDocumento(QStringLiteral("ftp://example.com/x")));
    EXPECT_FALSE(AbreDocumento(QString::fromStdString((dir / "help/merc15/falta.htm").string())));
    EXPECT_FALSE(AbreDocumento(QString::fromStdString((dir / "otro.htm").string())));
    sa::ui::setHelpProgramFolder({});
    EXPECT_EQ(desktop.opened().size(), 2);
    desktop.setSucceed(false);
    EXPECT_FALSE(AbreDocumento(QStringLiteral("https://example.com/")));
}

TEST(PictureLibrary, ALabelShowsACopyOfThePicture) {
    TRecursosDLL recursos(QStringLiteral(SA_RECURSOS_RCC));
    QLabel control;
    recursos.AsignaJPEG(QStringLiteral("JPG_ABRIRTIENDA"), control);
    EXPECT_EQ(control.pixmap().size(),
              recursos.CargaJPEG(QStringLiteral("JPG_ABRIRTIENDA")).size());
    recursos.AsignaBitmap(QStringLiteral("BMP_NIVEL1"), control);
    EXPECT_EQ(control.pixmap().size(), QSize(32, 32));
}
