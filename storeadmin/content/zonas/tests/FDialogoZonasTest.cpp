// The delivery-zone picker: the keys on each level of a chosen zone (a table over the
// three-level tree of TiendaZonas.h and a two-level one), and the dialog under the
// offscreen platform: only last-level zones can be accepted, what OK answers, its
// help pages, and a store without zones. The help of the new-zone name dialog.
#include "TiendaZonas.h"

#include "messages/testing/ScriptedMessages.h"
#include "testsupport/TestSupport.h"
#include "ui/Help.h"
#include "ui/testing/RecordingHelp.h"
#include "zonas/FDialogoZonas.h"
#include "zonas/FNuevoNivel.h"
#include "zonas/ZonasData.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fstream>

using namespace sa::storeadmin;
using namespace sa::tabledb;

namespace {

// Builds a row for the trees below. Names are read as UTF-8 because they carry accents; keys and
// node kinds are plain ASCII. In the node kind the digit is the level, and a final S marks the
// last level, the one that can be chosen.
FilaZona zona(const char* clave, const char* padre, const char* texto, const char* tnodo) {
    FilaZona f;
    f.clave = QString::fromLatin1(clave);
    f.padre = QString::fromLatin1(padre);
    f.texto = QString::fromUtf8(texto);
    f.tnodo = QString::fromLatin1(tnodo);
    return f;
}

TEST(ZonaDeEntrega, ALastLevelZoneAnswersItsKeyOnEachLevel) {
    // Zones 8 and 9 share the name "Otro", so a lookup by name instead of by key would give the
    // wrong zone.
    const std::vector<FilaZona> tres{
        zona("ZONAS", "", "Zonas", "N0N"), zona("1", "ZONAS", "México", "N1N"),
        zona("2", "1", "Jalisco", "N2N"),  zona("4", "2", "Guadalajara", "N3S"),
        zona("7", "ZONAS", "Perú", "N1N"), zona("8", "7", "Otro", "N2N"),
        zona("9", "8", "Otro", "N3S"),
    };
    const std::vector<FilaZona> dos{
        zona("ZONAS", "", "Zonas", "N0N"),
        zona("1", "ZONAS", "México", "N1N"),
        zona("2", "1", "Jalisco", "N2S"),
    };
    const std::vector<FilaZona> uno{
        zona("ZONAS", "", "Zonas", "N0N"),
        zona("1", "ZONAS", "México", "N1S"),
    };
    struct Caso {
        // Points to one of the trees above, so several cases can share it without copying.
        const std::vector<FilaZona>* arbol;
        const char* clave;
        std::optional<ZonaEntrega> esperada;
    };
    // The keys are found by climbing the parents: 4 is in 2, 2 is in 1, and the root does not
    // count, which gives levels 1, 2 and 4. In shallower trees the chosen zone fills its own level
    // and those below it stay empty. An unknown or empty key gives no answer, just like a zone
    // with a level below.
    const Caso casos[] = {
        {&tres, "4", ZonaEntrega{"4", "Guadalajara", "1", "2", "4"}},
        {&tres, "9", ZonaEntrega{"9", "Otro", "7", "8", "9"}},
        {&dos, "2", ZonaEntrega{"2", "Jalisco", "1", "2", ""}},
        {&uno, "1", ZonaEntrega{"1", "México", "1", "", ""}},
        // The root and the zones with a level below cannot be chosen.
        {&tres, "ZONAS", std::nullopt},
        {&tres, "1", std::nullopt},
        {&tres, "2", std::nullopt},
        {&dos, "1", std::nullopt},
        {&tres, "99", std::nullopt},
        {&tres, "", std::nullopt},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ZonaDeEntrega(*c.arbol, QString::fromLatin1(c.clave)), c.esperada)
            << "zone '" << c.clave << "'";
}

TEST(ZonaDeEntrega, AParentChainThatLoopsEnds) {
    // Zones 1 and 2 are each other's parent, so climbing from 3 goes to 2, 1 and back to 2 without
    // ever reaching a root. The search must stop by itself and still return the two levels it
    // found.
    const std::vector<FilaZona> arbol{zona("1", "2", "A", "N1N"), zona("2", "1", "B", "N2N"),
                                      zona("3", "2", "C", "N3S")};
    const auto r = ZonaDeEntrega(arbol, "3");
    // The result is dereferenced below, so the test has to stop here if it is empty.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->nivel2, "2");
    EXPECT_EQ(r->nivel1, "1");
}

// Just the store database is opened, since that is all the picker takes. It is declared after the
// session and the folder, so it is closed before either of them goes.
struct DialogoZonas : ::testing::Test {
    sa::test::TempDir dir{"dialogo"};
    sa::ui::ScriptedMessages cajas;
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> db;

    void SetUp() override {
        zonas_test::creaTienda(dir / "tienda", dir / "registro");
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        db = std::make_unique<Database>(*sesion, QString::fromStdString((dir / "tienda").string()));
        zonas_test::llenaZonas(*db);
    }
};

TEST_F(DialogoZonas, OpensOnTheRootWithNothingToAccept) {
    TfrmDialogoZonas d(*db);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Zonas de envío");
    // The tree is read through its model because the order and nesting of the items are under
    // test, not their drawing.
    auto* modelo = qobject_cast<QStandardItemModel*>(d.Arbol()->model());
    ASSERT_EQ(modelo->rowCount(), 1);
    EXPECT_EQ(modelo->item(0)->text(), "Zonas");
    // Ordered by node kind, then name.
    ASSERT_EQ(modelo->item(0)->rowCount(), 2);
    EXPECT_EQ(modelo->item(0)->child(0)->text(), "México");
    EXPECT_EQ(modelo->item(0)->child(1)->text(), "Perú");
    EXPECT_EQ(modelo->item(0)->child(0)->child(0)->text(), "Colima");
    // The root starts expanded, so the countries are in view at once.
    EXPECT_TRUE(d.Arbol()->isExpanded(modelo->index(0, 0)));
    EXPECT_FALSE(d.Aceptar()->isEnabled());
    EXPECT_FALSE(d.Eleccion());
}

TEST_F(DialogoZonas, OnlyALastLevelZoneCanBeAcceptedAndOkAnswersItsKeys) {
    TfrmDialogoZonas d(*db);
    d.show();
    // Selecting these succeeds, because they are in the tree, but none is on the last level, so OK
    // stays disabled and the three keys stay empty.
    for (const char* intermedia : {"1", "2", "ZONAS"}) {
        ASSERT_TRUE(d.SeleccionaZona(QString::fromLatin1(intermedia)));
        EXPECT_FALSE(d.Aceptar()->isEnabled()) << intermedia;
        EXPECT_TRUE(d.Nivel1().isEmpty() && d.Nivel2().isEmpty() && d.Nivel3().isEmpty());
    }
    ASSERT_TRUE(d.SeleccionaZona("5"));
    EXPECT_TRUE(d.Aceptar()->isEnabled());
    // Queued before exec because exec does not return until the dialog closes; the timer fires
    // inside its event loop and presses OK there.
    QTimer::singleShot(0, &d, [&d] { d.Aceptar()->click(); });
    ASSERT_EQ(d.exec(), QDialog::Accepted);
    // The keys are read after the dialog has closed, as a caller would, so closing must not clear
    // them. Zapopan, 5, is in Jalisco, 2, in México, 1.
    EXPECT_EQ(d.Nivel1(), "1");
    EXPECT_EQ(d.Nivel2(), "2");
    EXPECT_EQ(d.Nivel3(), "5");
    ASSERT_TRUE(d.Eleccion());
    EXPECT_EQ(d.Eleccion()->clave, "5");
    EXPECT_EQ(d.Eleccion()->nombre, "Zapopan");
    // Moving to a zone that cannot be chosen clears the results.
    ASSERT_TRUE(d.SeleccionaZona("3"));
    // Colima has a town below it, so the earlier answer must not survive the move, even though it
    // had been accepted.
    EXPECT_FALSE(d.Eleccion());
}

TEST_F(DialogoZonas, InATwoLevelSchemeAStateAnswersItsCountryItselfAndNoThirdKey) {
    // Removing the towns and then marking the states as last level turns the tree into one of two
    // levels. Both changes come before the dialog is built, because it reads the zones in its
    // constructor.
    Query(*db, QStringLiteral("DELETE FROM ZONAS WHERE TNODO='N3S'")).exec();
    Query(*db, QStringLiteral("UPDATE ZONAS SET TNODO='N2S' WHERE TNODO='N2N'")).exec();
    TfrmDialogoZonas d(*db);
    ASSERT_TRUE(d.SeleccionaZona("3"));
    EXPECT_TRUE(d.Aceptar()->isEnabled());
    EXPECT_EQ(d.Nivel1(), "1");
    EXPECT_EQ(d.Nivel2(), "3");
    // The third key is empty, not a repeat of the second, so callers can tell that the scheme has
    // no third level.
    EXPECT_EQ(d.Nivel3(), "");
}

TEST_F(DialogoZonas, AStoreWithoutTheZoneTableSaysSoAndOffersNothing) {
    Query(*db, QStringLiteral("DROP TABLE ZONAS")).exec();
    TfrmDialogoZonas d(*db);
    // The message is already there after construction, before the dialog is shown.
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, "Error en:No es posible abrir la tabla ZONAS.DAT");
    EXPECT_EQ(cajas.last().caption, "Mercalo2.0 Error");
    // The tree still has a model, just an empty one, so code that asks it for rows keeps working.
    EXPECT_EQ(d.Arbol()->model()->rowCount(), 0);
    EXPECT_FALSE(d.Aceptar()->isEnabled());
}

TEST_F(DialogoZonas, HelpOpensTheDetailPageOfWhoAsksAndTheButtonItsOwnPage) {
    sa::test::TempDir programa("programa");
    std::ofstream(programa / "merc15.qch") << "";
    sa::ui::setHelpProgramFolder(QString::fromStdString(programa.path().string()));
    sa::ui::RecordingHelp ayuda;
    // F1 depends on who opened the picker and gives a different page for a client and a visitor.
    // The button is pressed for the client alone, so three pages are recorded, in the order of the
    // calls.
    for (auto origen : {TfrmDialogoZonas::Origen::Cliente, TfrmDialogoZonas::Origen::Visitante}) {
        TfrmDialogoZonas d(*db, origen);
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        // Delivered at once and without taking ownership, so an event on the stack is fine and the
        // page is recorded before the next line.
        QCoreApplication::sendEvent(&d, &f1);
        if (origen == TfrmDialogoZonas::Origen::Cliente)
            d.findChild<QPushButton*>(QStringLiteral("btnAyuda"))->click();
    }
    EXPECT_EQ(ayuda.pages(),
              (QStringList{"38.htm#Zonas_de_entrega", "110.htm", "43.htm#Zona_de_entrega"}));
    // Cleared so that later tests do not look for help in a folder that is about to be deleted.
    sa::ui::setHelpProgramFolder(QString());
}

TEST(NuevoNivel, HelpAndF1OpenThePageOfNewZones) {
    sa::test::TempDir programa("programa");
    std::ofstream(programa / "merc15.qch") << "";
    sa::ui::setHelpProgramFolder(QString::fromStdString(programa.path().string()));
    sa::ui::RecordingHelp ayuda;
    // The constructor needs a function that takes a name; no name is entered here, so a fixed
    // answer is enough.
    TfrmNuevoNivel d([](const QString&) { return false; });
    d.findChild<QPushButton*>(QStringLiteral("btnAyuda"))->click();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&d, &f1);
    // The button and F1 lead to the same page, so it is recorded twice; a single entry would mean
    // that one of the two did nothing.
    EXPECT_EQ(ayuda.pages(), (QStringList{"111.htm", "111.htm"}));
    sa::ui::setHelpProgramFolder(QString());
}

}  // namespace
