// The categorization dialog on the example store of an installation built in a
// temporary folder: a re-categorization run from the dialog records the new offers
// category in TIENDAS, saves the settings and shows the result in the catalogue frame.
#include "TiendaCatalogo.h"

#include "catalogo/FMostrador.h"
#include "categoriza/FHacerClasificacion.h"
#include "categoriza/FmeCategorizacion.h"
#include "changelog/MBitacora.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "principal/MPrincipal.h"
#include "testsupport/TestSupport.h"
#include "ui/Help.h"
#include "ui/testing/RecordingHelp.h"
#include "win/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using catalogo_test::filas;
using S = std::set<std::string>;

namespace {

QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// Each test gets its own installation in a temporary folder. The members are declared in the order
// they must live: the folder first, then the log and deletion modules, and last `dtm`, which is
// given the addresses of both and so must go before them.
struct Dialogo : ::testing::Test {
    sa::test::TempDir inst{"inst"};
    sa::ui::ScriptedMessages cajas;
    sa::changelog::TdtmBitacora bitacora;
    TdtmEliminar eliminar;
    std::unique_ptr<TdtmPrincipal> dtm;

    void SetUp() override {
        sa::install::buildInstallation(
            {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
        dtm = std::make_unique<TdtmPrincipal>(q(inst / "bin"));
        {
            // The preparation uses a session of its own, and the braces end it with its two
            // databases before AbreTienda opens the same store through `dtm`.
            Session otra(QStringLiteral("Preparacion"));
            Database registro(otra, q(inst / "bin/Tiendas"));
            // The offers category starts at 5 so that the 2 expected after the re-categorization
            // can come only from a write, not from a value already there.
            Query(registro, QStringLiteral("UPDATE TIENDAS SET CVE_FLETE='FLETE', CVE_OFERTAS=5 "
                                           "WHERE CVE_TIENDA=0"))
                .exec();
            Database tienda(otra, q(inst / "bin/Tiendas/TiendaEjemplo"));
            // The catalogue tables are emptied first, so the rows that llenaCatalogo adds do not
            // mix with those the example store brings.
            for (const char* t :
                 {"CATEGORIAS", "CATRIAPROD", "PRODUCTOS", "LINEAS", "PCRUZADOS", "CCRUZADAS"})
                Query(tienda, QStringLiteral("DELETE FROM ") + QString::fromLatin1(t)).exec();
            catalogo_test::llenaCatalogo(tienda);
        }
        dtm->PonBitacora(&bitacora);
        dtm->PonEliminar(&eliminar);
        dtm->AbreTienda(0);
    }
    // `dtm` is released here, while the log and deletion objects it was given still exist.
    void TearDown() override { dtm.reset(); }
};

TEST_F(Dialogo, ARecategorizationRecordsTheOffersAndShowsTheResult) {
    TfrmHacerClasificacion dialogo(*dtm);
    dialogo.AsignaDerechos(QList<bool>(TfmeMostrador::kDerechos, true));
    dialogo.IniciarClasificacion(0, true);
    TfmeCategorizacion& marco = *dialogo.Marco();
    EXPECT_TRUE(marco.Recategorizar);
    marco.Siguiente();  // by key: to the level editor
    // This mark at position 0 is what the settings check below reads back: a "1" followed by
    // fifteen zeros.
    marco.MarcaPosicion(0, 0, true);
    // The answer is queued before the step that asks for it. With none pending afterwards, the
    // question is known to have been asked.
    cajas.answer(sa::ui::Answer::Yes, QStringLiteral("categorizar nuevamente"));
    marco.Siguiente();
    EXPECT_EQ(cajas.pending(), 0u);
    ASSERT_EQ(dialogo.Pagina(), 1);

    Database& tienda = *dtm->BDStoreAdminTiendas();
    // The example store draws its category keys from 1 again: root 1, offers 2, "P" 3.
    EXPECT_EQ(filas(tienda, "SELECT CVE_CATEGORIA, PADRE, NOMBRE FROM CATEGORIAS"),
              (S{"1|0|Catálogo", "2|1|Categoría (Ofertas)", "3|1|Categoría (P)"}));
    // Puts tblTienda on the row of store 0. The check is an ASSERT because the next line reads a
    // field of that row.
    ASSERT_TRUE(dtm->BuscaTienda(0));
    EXPECT_EQ(dtm->tblTienda().field(QStringLiteral("CVE_OFERTAS")).asInteger(), 2);
    const sa::win::IniFile ini(std::filesystem::path(tienda.folder().toStdString()) / "TIENDA.INI");
    // The defaults given here, "1" and false, differ from the expected values, so a setting that
    // was not saved fails the test instead of passing by its default.
    EXPECT_EQ(ini.readString("CATEGORIZACION_FILAS", "1"), "1000000000000000");
    EXPECT_TRUE(ini.readBool("CATEGORIZACION_TIPO", "PRODUCTO", false));

    // The result page: the catalogue without search, import and classify.
    TfmeMostrador* mostrador = dialogo.Mostrador();
    // The lines below use the pointer, so the test must stop here when there is no catalogue
    // frame.
    ASSERT_NE(mostrador, nullptr);
    EXPECT_FALSE(mostrador->findChild<QAction*>(QStringLiteral("actBuscar"))->isEnabled());
    EXPECT_FALSE(mostrador->AccionImportar()->isEnabled());
    EXPECT_FALSE(mostrador->findChild<QAction*>(QStringLiteral("actClasificar"))->isEnabled());
    EXPECT_NE(dialogo.findChild<QPushButton*>(QStringLiteral("btnFinalizar")), nullptr);
}

TEST_F(Dialogo, CancelClosesTheDialogAndWritesNothing) {
    Database& tienda = *dtm->BDStoreAdminTiendas();
    // Taken before the dialog exists, so the comparison at the end also covers whatever building
    // and starting it might write.
    const S antes = filas(tienda, "SELECT CVE_CATEGORIA, PADRE, NOMBRE FROM CATEGORIAS");
    TfrmHacerClasificacion dialogo(*dtm);
    dialogo.IniciarClasificacion(0, true);
    dialogo.show();
    dialogo.Marco()->findChild<QPushButton*>(QStringLiteral("btnCancelar"))->click();
    EXPECT_EQ(dialogo.result(), QDialog::Rejected);
    EXPECT_EQ(filas(tienda, "SELECT CVE_CATEGORIA, PADRE, NOMBRE FROM CATEGORIAS"), antes);
}

// F1 anywhere in the dialog opens the page of the step shown, as its "Ayuda" buttons
// do: never the page of the window behind it (the main window's catalogue page).
TEST_F(Dialogo, F1OpensThePageOfTheStepShownNotThatOfTheWindowBehind) {
    sa::ui::setHelpProgramFolder(q(inst / "bin"));
    sa::ui::RecordingHelp ayuda;
    QWidget principal;
    // The window behind has a help page of its own. If the search for a context went past the
    // dialog, page 3 would be opened instead of 24.
    principal.setProperty("HelpContext", 3);
    TfrmHacerClasificacion dialogo(*dtm, &principal);
    dialogo.IniciarClasificacion(0, true);
    dialogo.show();
    QWidget* dentro = dialogo.Marco()->findChild<QPushButton*>(QStringLiteral("btnCancelar"));
    ASSERT_NE(dentro, nullptr);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // The key goes straight to a button inside the frame, without needing the focus, and has been
    // handled when sendEvent returns.
    QApplication::sendEvent(dentro, &f1);
    for (QPushButton* boton : dialogo.Marco()->findChildren<QPushButton*>())
        if (boton->text() == QStringLiteral("A&yuda"))
            boton->click();
    // One page comes from F1 and one from the click on "Ayuda"; both must be that of the step
    // shown.
    EXPECT_EQ(ayuda.pages(), (QStringList{QStringLiteral("24.htm"), QStringLiteral("24.htm")}));
    EXPECT_EQ(cajas.count(), 0u) << cajas.last().text.toStdString();
    sa::ui::setHelpProgramFolder(QString());
}

}  // namespace
