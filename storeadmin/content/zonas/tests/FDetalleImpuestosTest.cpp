// The tax dialog under the offscreen platform, on the zone tree of TiendaZonas.h with
// México combining schemes (scheme 2 substituting its second tax): how the boxes move
// one another when clicked, what "&Aceptar" writes with its change-log row and how a
// sub-zone then inherits it, and that cancelling writes nothing.
#include "TiendaZonas.h"

#include "StoreFixture.h"
#include "messages/testing/ScriptedMessages.h"
#include "testsupport/TestSupport.h"
#include "ui/Help.h"
#include "ui/testing/RecordingHelp.h"
#include "zonas/FDetalleImpuestos.h"
#include "zonas/ZonasData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using changelog_test::addRow;
using zonas_test::filas;
using S = std::set<std::string>;

namespace {

// Holds one store with its tax schemes and the ZonasData through which the dialogs read and save.
// `datos` is declared after the databases it uses, so it is destroyed before them; the dialogs are
// locals of the tests and go earlier still.
struct DetalleImpuestos : ::testing::Test {
    sa::test::TempDir dir{"detalle"};
    sa::ui::ScriptedMessages cajas;
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> db;
    std::unique_ptr<Database> registro;
    std::unique_ptr<ZonasData> datos;
    // Passed to each dialog in tax order, so index 3 is the fourth tax, "IVA".
    const QStringList nombres{"IEPS", "Impuesto 2", "Impuesto 3", "IVA"};

    void SetUp() override {
        zonas_test::creaTienda(dir / "tienda", dir / "registro");
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        db = std::make_unique<Database>(*sesion, QString::fromStdString((dir / "tienda").string()));
        registro = std::make_unique<Database>(*sesion,
                                              QString::fromStdString((dir / "registro").string()));
        zonas_test::llenaZonas(*db);
        // Turns on the second tax flag of México, so that it and the zones inheriting from it show
        // a combination and not a plain scheme.
        Query(*db, QStringLiteral("UPDATE ZONAS SET IMP_2APLI=1 WHERE CVE_ZONA='1'")).exec();
        Table esquemas(*db, QStringLiteral("ESQIMPUESTOS"));
        esquemas.open();
        // The first row is written as a std::tuple so that the type of the list can be deduced;
        // the braced rows after it convert to that type. Just the fourth tax differs between
        // schemes, which makes its rate enough to tell which one is shown. Key 15 cannot be
        // mistaken for a position in a list of four.
        for (auto [clave, descripcion, tasa] : {std::tuple{"1", "Exento", 0.0},
                                                {"2", "Frontera", 11.0},
                                                {"3", "General", 16.0},
                                                {"15", "Especial", 8.0}})
            addRow(esquemas, {{"CVEESQIMPU", QString::fromLatin1(clave)},
                              {"DESCRIPESQ", QString::fromLatin1(descripcion)},
                              {"IMPUESTO1", 0.0},
                              {"IMP1APLICA", "1"},
                              {"IMPUESTO2", 0.0},
                              {"IMP2APLICA", "1"},
                              {"IMPUESTO3", 0.0},
                              {"IMP3APLICA", "1"},
                              {"IMPUESTO4", tasa},
                              {"IMP4APLICA", "6"}});
        datos = std::make_unique<ZonasData>(*db, *registro, 1);
    }

    // Prepares the dialog before showing it. The check is an EXPECT because an ASSERT cannot be
    // used in a function that returns a value. Showing it matters for the visibility tests: a
    // child of a hidden window reports itself as not visible.
    std::unique_ptr<TfrmDetalleImpuestos> abre(const QString& zona) {
        auto d = std::make_unique<TfrmDetalleImpuestos>(*datos, nombres);
        EXPECT_TRUE(d->Prepara(zona));
        d->show();
        return d;
    }
};

// The boxes as the dialog shows them: T whole scheme, F parent, U product, then the
// four taxes, "-" for unticked; "|" and the panel ("on"/"off"); "|" and the scheme in
// the box ("" while it is empty).
std::string estado(const TfrmDetalleImpuestos& d) {
    // For example, a zone that inherits a combination substituting its second tax by scheme 2
    // gives "-F--2--|off|2". Taxes are indexed from 0 but printed from 1.
    std::string s;
    s += d.Todo()->isChecked() ? 'T' : '-';
    s += d.Padre()->isChecked() ? 'F' : '-';
    s += d.Producto()->isChecked() ? 'U' : '-';
    for (int i = 0; i < 4; ++i)
        s += d.Impuesto(i)->isChecked() ? char('1' + i) : '-';
    s += d.Panel()->isEnabled() ? "|on|" : "|off|";
    const auto e = d.EsquemaElegido();
    // With no scheme chosen nothing follows the last bar, so an empty box cannot be confused with
    // a scheme number.
    if (e)
        s += std::to_string(*e);
    return s;
}

// Clicks by the letters of `estado`: T, F, U, or a tax number 1 to 4.
void clic(TfrmDetalleImpuestos& d, char caja) {
    // Uses click and not setChecked, so the dialog reacts as it does to a user and a disabled box
    // stays as it is.
    switch (caja) {
        case 'T':
            d.Todo()->click();
            break;
        case 'F':
            d.Padre()->click();
            break;
        case 'U':
            d.Producto()->click();
            break;
        default:
            // Turns the digit into an index: '4' - '1' = 3. There is no check for other letters,
            // so the tables must use just T, F, U and 1 to 4.
            d.Impuesto(caja - '1')->click();
            break;
    }
}

TEST_F(DetalleImpuestos, TheBoxesMoveOneAnotherAsTheyAreClicked) {
    struct Caso {
        const char* zona;
        const char* clics;
        const char* resultado;
    };
    // "F3F" in zone 3 shows the rules in turn: leaving the parent ticks the whole scheme and its
    // four taxes, unticking tax 3 also drops the whole box, and going back to the parent restores
    // the inherited flags. Ticking the last missing tax sets the whole box again, as "134" does in
    // México. Clearing all four leaves México with nothing ticked, while at the root the product
    // box takes over.
    const Caso casos[] = {
        // Colima inherits México's combination: its flags are shown, the panel is off.
        {"3", "", "-F--2--|off|2"},
        {"3", "F", "T--1234|on|2"},
        {"3", "F3", "---12-4|on|2"},
        {"3", "F3F", "-F--2--|off|2"},
        // Jalisco applies scheme 3 wholly.
        {"2", "", "T--1234|on|3"},
        {"2", "1", "----234|on|3"},
        {"2", "F", "-F--2--|off|2"},
        {"2", "FT", "T--1234|on|2"},
        // México combines scheme 2 with the products' own.
        {"1", "", "----2--|on|2"},
        {"1", "134", "T--1234|on|2"},
        {"1", "2", "-------|on|2"},
        // Perú inherits nothing but the products' own schemes: the box is empty.
        {"7", "", "-F-----|off|"},
        {"7", "F", "T--1234|on|1"},
        // The root: the product box, and the scheme it keeps (15).
        {"ZONAS", "", "-FU----|off|15"},
        {"ZONAS", "T", "T--1234|on|15"},
        {"ZONAS", "T1234", "--U----|on|15"},
        {"ZONAS", "T2", "---1-34|on|15"},
        {"ZONAS", "TU", "--U----|on|15"},
        {"ZONAS", "TUT", "T--1234|on|15"},
    };
    for (const Caso& c : casos) {
        // A new dialog for each case, and none is accepted, so each one starts from the rows that
        // SetUp wrote.
        auto d = abre(QString::fromLatin1(c.zona));
        for (const char* p = c.clics; *p; ++p)
            clic(*d, *p);
        EXPECT_EQ(estado(*d), c.resultado) << c.zona << " after '" << c.clics << "'";
    }
}

TEST_F(DetalleImpuestos, TheBoxesShownDependOnTheZoneAndTheParentBoxNamesTheTaxOwner) {
    auto colima = abre(QStringLiteral("3"));
    EXPECT_EQ(colima->windowTitle(), "Detalle de esquemas de impuestos.");
    EXPECT_TRUE(colima->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(colima->Padre()->isVisible());
    EXPECT_FALSE(colima->Producto()->isVisible());
    // The text names the zone the taxes come from, México here; the ampersand marks the shortcut
    // letter.
    EXPECT_EQ(colima->Padre()->text(), QStringLiteral("Usar el e&squema de México."));
    EXPECT_EQ(colima->NombreImpuesto(3)->text(), "IVA");
    EXPECT_EQ(colima->Descripcion()->text(), "Frontera");
    // Colima has no scheme of its own in force, so the description and the rate, 11 shown with two
    // decimals, are those of México's scheme 2.
    EXPECT_EQ(colima->Tasa(3)->text(), "11.00");

    // No zone above Perú sets a scheme, so the same box speaks of the products instead of naming a
    // zone.
    auto peru = abre(QStringLiteral("7"));
    EXPECT_EQ(peru->Padre()->text(),
              QStringLiteral("Aplicar el e&squema definido para cada producto."));

    // The root has no parent to inherit from, so the product box is shown in place of the parent
    // box.
    auto raiz = abre(QStringLiteral("ZONAS"));
    EXPECT_FALSE(raiz->Padre()->isVisible());
    EXPECT_TRUE(raiz->Producto()->isVisible());
}

TEST_F(DetalleImpuestos, OnlyTheSecondTaxOfAStateIsSavedAndItsTownsInheritIt) {
    auto d = abre(QStringLiteral("3"));
    // From "-F--2--", F opens the panel with all four taxes ticked, and unticking 1, 3 and 4
    // leaves just the second. The order matters: the tax boxes cannot be clicked until F has
    // enabled the panel.
    for (char caja : {'F', '1', '3', '4'})
        clic(*d, caja);
    // The scheme is looked up by its text because its position in the list need not match its
    // number.
    d->Esquemas()->setCurrentIndex(d->Esquemas()->findText("3"));
    d->Aceptar()->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // "P" stands for a scheme applied in part, and the four flags say which taxes it replaces.
    EXPECT_EQ(filas(*db,
                    "SELECT IMP_APLICA, IMP_MONTO, IMP_ARITMETICA, IMP_1APLI, IMP_2APLI, "
                    "IMP_3APLI, IMP_4APLI FROM ZONAS WHERE CVE_ZONA='3'"),
              (S{"P|3|E|False|True|False|False"}));
    EXPECT_EQ(filas(*db, "SELECT CVE_ZONA, MOVIMIENTO FROM BZONAS"), (S{"3|*"}));
    // The answer is the key of the zone that sets the tax, not the scheme number. Both are 3 here;
    // the test of Jalisco tells them apart, with zone 1 and scheme 2.
    EXPECT_EQ(datos->dameimpuesto("6"), "3");
    EXPECT_EQ(datos->FraseImpuesto("6"),
              QStringLiteral("En Manzanillo se está aplicando una combinación entre el esquema "
                             "del producto y el esquema número 3 definido en Colima."));

    // Opened again, the dialog shows what was saved.
    auto otra = abre(QStringLiteral("3"));
    EXPECT_EQ(estado(*otra), "----2--|on|3");
}

TEST_F(DetalleImpuestos, AStateBackToItsParentInheritsAgainAndKeepsItsNumber) {
    auto d = abre(QStringLiteral("2"));
    clic(*d, 'F');
    d->Aceptar()->click();
    // Inheriting again changes the mode to "F" but leaves the zone's own scheme number, 3, in the
    // row, although México's scheme 2 is the one that applies.
    EXPECT_EQ(filas(*db, "SELECT IMP_APLICA, IMP_MONTO FROM ZONAS WHERE CVE_ZONA='2'"), (S{"F|3"}));
    // Guadalajara is below Jalisco, which no longer sets anything, so the search goes on up to
    // México, zone 1.
    EXPECT_EQ(datos->dameimpuesto("4"), "1");
    EXPECT_EQ(datos->FraseImpuesto("4"),
              QStringLiteral("En Guadalajara se está aplicando una combinación entre el esquema "
                             "del producto y el esquema número 2 definido en México."));
}

TEST_F(DetalleImpuestos, TheRootSavesWhatItsBoxesSay) {
    struct Caso {
        const char* clics;
        const char* fila;
    };
    // The flags are written just for a partial scheme. With "T" all four boxes are ticked, yet the
    // flags are saved as False because the mode already says it; with "T4" the mode is "P" and the
    // flags carry the choice. Scheme 15 is kept in all cases, even when the products' own schemes
    // apply.
    const Caso casos[] = {
        {"T", "T|15|False|False|False|False"},
        {"T4", "P|15|True|True|True|False"},
        {"TU", "F|15|False|False|False|False"},
        {"", "F|15|False|False|False|False"},
    };
    for (const Caso& c : casos) {
        // Each case saves the root, so it is put back to inheriting with no flags; otherwise the
        // clicks would start from the result of the case before.
        Query(*db, QStringLiteral("UPDATE ZONAS SET IMP_APLICA='F', IMP_1APLI=0, IMP_2APLI=0, "
                                  "IMP_3APLI=0, IMP_4APLI=0 WHERE CVE_ZONA='ZONAS'"))
            .exec();
        auto d = abre(QStringLiteral("ZONAS"));
        for (const char* p = c.clics; *p; ++p)
            clic(*d, *p);
        d->Aceptar()->click();
        EXPECT_EQ(filas(*db,
                        "SELECT IMP_APLICA, IMP_MONTO, IMP_1APLI, IMP_2APLI, IMP_3APLI, "
                        "IMP_4APLI FROM ZONAS WHERE CVE_ZONA='ZONAS'"),
                  (S{c.fila}))
            << "after '" << c.clics << "'";
    }
}

TEST_F(DetalleImpuestos, CancellingWritesNothing) {
    auto d = abre(QStringLiteral("2"));
    clic(*d, 'F');
    // The click has already changed the boxes, so this shows that clicks stay in the dialog until
    // it is accepted.
    d->reject();
    EXPECT_EQ(filas(*db, "SELECT IMP_APLICA FROM ZONAS WHERE CVE_ZONA='2'"), (S{"T"}));
    EXPECT_TRUE(filas(*db, "SELECT * FROM BZONAS").empty());
}

TEST_F(DetalleImpuestos, TheHelpButtonOpensItsPage) {
    sa::test::TempDir programa("programa");
    // Creates an empty help file; the recorder notes which page is asked for, so no content is
    // needed.
    std::ofstream(programa / "merc15.qch") << "";
    sa::ui::setHelpProgramFolder(QString::fromStdString(programa.path().string()));
    sa::ui::RecordingHelp ayuda;
    auto d = abre(QStringLiteral("2"));
    // The button is found by its object name, so renaming it in the dialog breaks this line.
    d->findChild<QPushButton*>(QStringLiteral("btnAyuda"))->click();
    EXPECT_EQ(ayuda.pages(), QStringList{"114.htm"});
    // The folder is set through a free function and outlasts this test, so it is cleared before
    // the temporary folder is removed.
    sa::ui::setHelpProgramFolder(QString());
}

TEST(NombresImpuestos, TheTaxNamesComeFromStoreAdminIniWithTheirDefaults) {
    sa::test::TempDir programa("programa");
    // Just names 1 and 4 are given, so 2 and 3 must come from the defaults. The lines end in CR
    // LF, and the names must be read without the CR.
    std::ofstream(programa / "STOREADMIN.Ini")
        << "[IMPUESTOS]\r\nDESC_IMP1=IEPS\r\nDESC_IMP4=IVA\r\n";
    EXPECT_EQ(NombresImpuestos(QString::fromStdString(programa.path().string())),
              (QStringList{"IEPS", "Impuesto 2", "Impuesto 3", "IVA"}));
}

}  // namespace
