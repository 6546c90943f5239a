// The shipment-type editor under the offscreen platform, on the store of
// TiendaZonas.h: a formula that does not compile refused with the parser's position,
// the fixed shipment refused, the name rules of a new type, a row loaded and saved
// with its exception, and a formula taken from the catalogue.
#include "TiendaZonas.h"

#include "formulas/FCatalogoFormulas.h"
#include "messages/testing/ScriptedMessages.h"
#include "settings/TiendaIni.h"
#include "testsupport/TestSupport.h"
#include "zonas/EnviosData.h"
#include "zonas/FDetalleEnvio.h"
#include "zonas/FmeFletesInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using zonas_test::filas;
using S = std::set<std::string>;

namespace {

// Each test gets its own store and registry folders, two databases opened through one session, and
// message boxes captured in `cajas`. Members are destroyed in reverse order, so both databases go
// before the session they refer to, and the temporary folder goes last.
struct DetalleEnvio : ::testing::Test {
    sa::test::TempDir dir{"detalleenvio"};
    sa::ui::ScriptedMessages cajas;
    std::unique_ptr<Session> sesion;
    std::unique_ptr<Database> db;
    std::unique_ptr<Database> registro;
    void SetUp() override {
        // The folders must be set up first: the ini file and both databases below are placed in or
        // opened on these paths.
        zonas_test::creaTienda(dir / "tienda", dir / "registro");
        // The unnamed stream closes at the end of the statement, so the ini is on disk before a
        // dialog is built on this folder.
        std::ofstream(dir / "tienda" / "Tienda.ini") << "[General]\n";
        sesion = std::make_unique<Session>(QStringLiteral("Prueba"));
        db = std::make_unique<Database>(*sesion, QString::fromStdString((dir / "tienda").string()));
        registro = std::make_unique<Database>(*sesion,
                                              QString::fromStdString((dir / "registro").string()));
        zonas_test::llenaZonas(*db);
    }
    QString carpeta() const { return QString::fromStdString((dir / "tienda").string()); }
    // Builds the editor for a zone without showing it or loading a row. ComoNuevo runs before
    // Prepara, so the zone is prepared with the mode already set; with `nuevo` false the test
    // calls Carga itself to choose the row.
    std::unique_ptr<TfrmDetalleEnvio> dialogo(const QString& zona, bool nuevo) {
        auto d = std::make_unique<TfrmDetalleEnvio>(*db, *registro, 1, carpeta());
        if (nuevo)
            d->ComoNuevo();
        d->Marco()->Prepara(zona);
        return d;
    }
    // Types into the editable boxes without choosing a list entry, as a user would with a name or
    // formula that is not among the suggestions.
    static void escribe(TfrmDetalleEnvio& d, const QString& nombre, const QString& formula) {
        d.Marco()->CajaNombre()->setEditText(nombre);
        d.Marco()->CajaFormula()->setEditText(formula);
    }
};

TEST_F(DetalleEnvio, AFormulaWithASyntaxErrorIsRefusedWithItsPositionAndTheDialogStaysOpen) {
    auto d = dialogo("2", true);
    d->show();
    escribe(*d, "Express", "  5*/2");
    d->Aceptar();
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, "Error de sintaxis en la posición 3");
    EXPECT_EQ(cajas.last().caption, "Mercalo2.0 Error");
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_TRUE(d->isVisible());
    // The caret stands where the parser stopped, after the leading blanks.
    EXPECT_EQ(d->Marco()->CajaFormula()->lineEdit()->cursorPosition(), 4);

    // The exception formula is checked while the exception is active, on its page.
    d->Marco()->CajaFormula()->setEditText("PESO*5");
    // The main formula is valid from here on, so the next refusal can only come from the exception
    // formula.
    d->Marco()->Excepcion()->setChecked(true);
    // The missing parenthesis makes the text end too early. The check below takes just the start
    // of the message, so it does not depend on which position is reported for an unexpected end.
    d->Marco()->CajaFormulaE()->setEditText("MAX(PESO");
    d->Aceptar();
    EXPECT_TRUE(cajas.last().text.startsWith("Error de sintaxis en la posición"));
    // The page with the refused box, index 1, must be in front, or the user would read an error
    // about a formula that is out of sight.
    EXPECT_EQ(d->Marco()->Paginas()->currentIndex(), 1);
    EXPECT_NE(d->result(), QDialog::Accepted);
    // Query results are compared as a set of rows with fields joined by "|", so row order and
    // repeated rows do not show. Here the single row is the count: the four shipments of the
    // fixture, with nothing added by the two refusals.
    EXPECT_EQ(filas(*db, "SELECT COUNT(*) FROM ENVIOS"), (S{"4"}));

    d->Marco()->CajaFormulaE()->setEditText("MAX(PESO*5, VOLUMEN*3)");
    d->Aceptar();
    // The same dialog is accepted after two refusals, so a refusal must leave it usable and keep
    // what was typed in the other boxes.
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

TEST_F(DetalleEnvio, EditingTheFixedShipmentIsRefusedWithAMessage) {
    // The row is inserted by SQL, past the editor, because the test needs a fixed shipment to
    // exist before the editor is asked to change it.
    Query(*db, QStringLiteral("INSERT INTO ENVIOS (CVE_ZONA, CVE_TFLETE, TEXTO, FORMULA, FORMULAE) "
                              "VALUES ('ZONAS', 'EFIJO', 'Fijo', '5', '0')"))
        .exec();
    auto d = dialogo("ZONAS", false);
    // Loading the fixed shipment is allowed; it is the save that is refused.
    ASSERT_TRUE(d->Marco()->Carga("EFIJO"));
    escribe(*d, "Cambiado", "9");
    // The key is passed in lower case while the row holds "EFIJO", so the protection has to ignore
    // case.
    EXPECT_FALSE(d->Marco()->GuardaCambios("ZONAS", "efijo"));
    EXPECT_EQ(cajas.last().text, "El envío fijo no puede modificarse ni eliminarse.");
    EXPECT_EQ(filas(*db, "SELECT TEXTO, FORMULA FROM ENVIOS WHERE CVE_TFLETE='EFIJO'"),
              (S{"Fijo|5"}));
    // A refused change must leave no log row either, or the log would report a change that the
    // table does not have.
    EXPECT_TRUE(filas(*db, "SELECT * FROM BENVIOS").empty());
}

TEST_F(DetalleEnvio, ANewTypesNameIsCheckedInItsZoneAndAboveIt) {
    struct Caso {
        const char* zona;
        const char* nombre;
        sa::ui::Answer respuesta;  // None: no question expected
        const char* mensaje;       // the last box, or nullptr
        bool aceptado;
    };
    // Zone 2 has its own "Terrestre", so the upper-case spelling is a duplicate and is refused
    // outright. Zone 3 has none, but zone 1 above it does, so there the user is asked and the
    // answer decides. "Nocturno" is found in neither place and passes without a question.
    const Caso casos[] = {
        {"2", "  ", sa::ui::Answer::None,
         "Por favor introduzca un nombre para el nuevo tipo de envío.", false},
        {"2", "TERRESTRE", sa::ui::Answer::None,
         "Ya existe un envío con este nombre dentro de esta zona.", false},
        {"3", "terrestre", sa::ui::Answer::Cancel, nullptr, false},
        {"3", "terrestre", sa::ui::Answer::Ok, nullptr, true},
        {"3", "Nocturno", sa::ui::Answer::None, nullptr, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Without the reset, `last` could return a box left by the previous case.
        cajas.clear();
        // The reply is scripted before the dialog runs because the question comes up inside
        // Aceptar, which does not return until it is answered.
        if (c.respuesta != sa::ui::Answer::None)
            cajas.answer(c.respuesta, "reemplazar un envío ya existente en un nivel superior");
        auto d = dialogo(c.zona, true);
        escribe(*d, c.nombre, "10");
        d->Aceptar();
        EXPECT_EQ(d->result() == QDialog::Accepted, c.aceptado);
        if (c.mensaje) {
            EXPECT_EQ(cajas.last().text, QString::fromUtf8(c.mensaje));
        }
        if (c.respuesta != sa::ui::Answer::None) {
            // The question carries the same help context as the editor when it is creating a type,
            // 115.
            EXPECT_EQ(cajas.last().helpContext, 115);
        }
    }
    // Editing an existing type asks nothing about names used elsewhere.
    cajas.clear();
    // Opened without ComoNuevo, so this is an edit of row 11 and the checks for new names must
    // stay silent.
    auto d = dialogo("2", false);
    ASSERT_TRUE(d->Marco()->Carga("11"));
    d->Marco()->CajaNombre()->setEditText("Aérea");
    d->Aceptar();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(cajas.count(), 0u);
    // An accepted name joins the suggestions.
    EXPECT_TRUE(TiendaIni(carpeta()).LeeNombresEnvio().contains("Nocturno"));
}

TEST_F(DetalleEnvio, ARowIsLoadedAndItsChangesAreSavedWithTheException) {
    auto d = dialogo("1", false);
    // Row 10 has no exception, which is why the checks below expect the box unticked, the limit
    // disabled and both exception values shown as "0.00".
    ASSERT_TRUE(d->Marco()->Carga("10"));
    EXPECT_EQ(d->windowTitle(), "Detalle de envío");
    // Editing uses help context 116; a new type uses 115.
    EXPECT_EQ(d->ContextoAyuda(), 116);
    EXPECT_EQ(d->Marco()->Nombre(), "Terrestre");
    EXPECT_EQ(d->Marco()->CajaFormula()->currentText(), "10");
    EXPECT_FALSE(d->Marco()->Excepcion()->isChecked());
    EXPECT_FALSE(d->Marco()->Limite()->isEnabled());
    EXPECT_EQ(d->Marco()->CajaFormulaE()->currentText(), "0.00");
    EXPECT_EQ(d->Marco()->Limite()->text(), "0.00");
    EXPECT_EQ(d->Marco()->CajaNombre()->count(), 4);  // the four suggested names

    d->Marco()->Excepcion()->setChecked(true);
    EXPECT_TRUE(d->Marco()->Limite()->isEnabled());
    // Typed without a thousands separator. The row must hold 1500.5, while a later load shows
    // "1,500.50": the grouping belongs to the display and must not reach the table.
    d->Marco()->Limite()->setText("1500.5");
    d->Marco()->CajaFormulaE()->setEditText("PESO*4");
    // Saves directly, without going through Aceptar, so the zone and key are given here.
    ASSERT_TRUE(d->Marco()->GuardaCambios("1", "10"));
    EXPECT_EQ(filas(*db,
                    "SELECT TEXTO, FORMULA, FORMULAE, CANT_MAX FROM ENVIOS WHERE "
                    "CVE_TFLETE='10'"),
              (S{"Terrestre|10|PESO*4|1500.5"}));
    // An edit is logged with "*"; a new type is logged with "+".
    EXPECT_EQ(filas(*db, "SELECT CVE_ZONA, CVE_TFLETE, MOVIMIENTO FROM BENVIOS"), (S{"1|10|*"}));

    // A second dialog is used so that the values come from the saved row and not from the boxes
    // filled above.
    auto otro = dialogo("1", false);
    ASSERT_TRUE(otro->Marco()->Carga("10"));
    EXPECT_TRUE(otro->Marco()->Excepcion()->isChecked());
    EXPECT_EQ(otro->Marco()->Limite()->text(), "1,500.50");
    EXPECT_EQ(otro->Marco()->CajaFormulaE()->currentText(), "PESO*4");

    // An unknown key returns false and shows a box with the caution caption, not the error one
    // used for a bad formula.
    EXPECT_FALSE(otro->Marco()->Carga("99"));
    EXPECT_EQ(cajas.last().text, "Advertencia: Clave de envío no encontrada");
    EXPECT_EQ(cajas.last().caption, "Mercalo2.0 Precaución");
}

TEST_F(DetalleEnvio, ANewTypeIsSavedWithItsKeyAndLogged) {
    auto d = dialogo("3", true);
    EXPECT_EQ(d->ContextoAyuda(), 115);
    escribe(*d, "Express", "MONTO*0.02");
    ASSERT_TRUE(d->Marco()->GuardaNuevo("3", "Express"));
    // The key is assigned during the save and read back from the frame; the queries below use it
    // to find the row.
    EXPECT_EQ(d->Marco()->ClaveNueva(), "21");
    // With the exception left off, its formula, its text and the limit are stored as "0", not left
    // empty. The delivery text is filled in from the default, trimmed of surrounding blanks.
    EXPECT_EQ(filas(*db,
                    "SELECT CVE_ZONA, TEXTO, FORMULA, TEXTO_ENTREGA, FORMULAE, TXTFORMULAE, "
                    "CANT_MAX FROM ENVIOS WHERE CVE_TFLETE='21'"),
              (S{"3|Express|MONTO*0.02|" +
                 QString::fromUtf8(kTextoEntrega).trimmed().toStdString() + "|0|0|0"}));
    EXPECT_EQ(filas(*db, "SELECT CVE_ZONA, CVE_TFLETE, MOVIMIENTO FROM BENVIOS"), (S{"3|21|+"}));
}

TEST_F(DetalleEnvio, APredefinedFormulaGoesToTheBoxOfThePageInView) {
    auto d = dialogo("3", true);
    // Replaces the modal run of the catalogue, which would otherwise wait for a user. The list is
    // loaded first because the choice is made by position in it, and the returned result tells the
    // frame whether a formula was accepted.
    d->Marco()->SetEjecutor([](TfrmCatalogoFormulas& catalogo) {
        catalogo.Carga();
        catalogo.Lista()->setCurrentItem(catalogo.Lista()->topLevelItem(1));
        catalogo.Aceptar();
        return catalogo.result();
    });
    d->Marco()->FormulasPredefinidas();
    EXPECT_EQ(d->Marco()->CajaFormula()->currentText(), "MONTO*0.02");
    EXPECT_FALSE(d->Marco()->TextoFormula()->text().isEmpty());
    // The exception is switched on and its page brought forward, so the same catalogue choice must
    // now land in the other box.
    d->Marco()->Excepcion()->setChecked(true);
    d->Marco()->Paginas()->setCurrentIndex(1);
    d->Marco()->FormulasPredefinidas();
    EXPECT_EQ(d->Marco()->CajaFormulaE()->currentText(), "MONTO*0.02");
    // The same entry was chosen both times, so both descriptions must match.
    EXPECT_EQ(d->Marco()->TextoFormulaE()->text(), d->Marco()->TextoFormula()->text());
    // The boxes list the catalogue, and the menu offers variables and formulas.
    EXPECT_EQ(d->Marco()->CajaFormula()->count(), 5);
    // Stops the test here if there is no menu, since the next line dereferences it.
    ASSERT_NE(d->Marco()->MenuFormula(), nullptr);
    EXPECT_EQ(d->Marco()->MenuFormula()->actions().first()->text(), "Variables");
}

}  // namespace
