/*
 * Tests the evaluator, the formula window and the catalogue window against a real Tienda.ini in a
 * temporary folder. A test usually writes the file, opens a window, drives it through its public
 * methods or widgets and then checks texts, recorded messages and the file read back. Message
 * boxes go to ScriptedMessages, and the catalogue's formula window is answered by an executor set
 * with SetEjecutor, so nothing waits for a user. What the file holds at the start matters, since a
 * missing, an empty and a partly filled file lead to different seeded contents.
 */
#include "formulas/EvaluadorFormula.h"
#include "formulas/FCatalogoFormulas.h"
#include "formulas/FFormula.h"
#include "messages/testing/ScriptedMessages.h"
#include "settings/TiendaIni.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <fstream>
#include <numbers>

namespace sa::storeadmin {
namespace {

using sa::ui::ScriptedMessages;

class FormulaWindows : public ::testing::Test {
protected:
    QString carpeta() const { return QString::fromStdString(m_dir.path().string()); }
    std::filesystem::path ini() const { return m_dir / "Tienda.ini"; }
    // The temporary stream is closed at the end of the statement, so the text is written out
    // before a window reads it. An empty text still creates the file, which is enough for the
    // variables to be seeded.
    void escribeIni(const std::string& texto) const { std::ofstream(ini()) << texto; }
    std::string leeIni() const {
        std::ifstream in(ini());
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The row must exist: item() gives null outside the grid, so the file has to define enough
    // variables before the window is built.
    void valor(TfrmFormula& ventana, int fila, const QString& texto) {
        ventana.Rejilla()->item(fila, 1)->setText(texto);
    }

    sa::test::TempDir m_dir{"formulas"};
    // Takes the place of the real message boxes while the test runs, keeps what was shown and
    // supplies the answers queued with answer().
    ScriptedMessages m_mensajes;
};

// PESO is the third variable, hence row 2 and parameter %2; with 4 typed there, PESO*2 gives 8.
TEST_F(FormulaWindows, StoreWithThreeVariablesShowsThreeRowsAndEvaluatesWithThem) {
    escribeIni("[Formulas_Variables]\n1=ENVIOVARO\n2=MONTO\n3=PESO\n");
    TfrmFormula ventana(carpeta());
    ASSERT_EQ(ventana.Rejilla()->rowCount(), 3);
    EXPECT_EQ(ventana.Rejilla()->item(2, 0)->text(), "PESO");
    EXPECT_EQ(ventana.Rejilla()->item(2, 1)->text(), "0");
    EXPECT_EQ(ventana.EtiquetaResultado()->text(), "El monto del flete es:");
    ventana.SetFormula("PESO*2");
    valor(ventana, 2, "4");
    ventana.show();
    ventana.BotonEvaluar()->click();
    EXPECT_EQ(ventana.EtiquetaResultado()->text(), "El resultado de la fórmula es : 8");
    EXPECT_EQ(m_mensajes.count(), 0u);
}

// A missing file gives no variables and is not created, while an existing file without the section
// gets the six defaults.
TEST_F(FormulaWindows, VariablesAreSeededOnlyWhenTheFileExists) {
    {
        TfrmFormula ventana(carpeta());
        EXPECT_EQ(ventana.Rejilla()->rowCount(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(ini()));
    escribeIni("[Otra]\nA=1\n");
    TfrmFormula ventana(carpeta());
    ASSERT_EQ(ventana.Rejilla()->rowCount(), 6);
    EXPECT_EQ(TiendaIni(carpeta()).LeeLista(TiendaIni::kFormulasVariables),
              (QStringList{"ENVIOVARO", "MONTO", "PESO", "VOLUMEN", "PARTIDAS", "CANTIDAD"}));
}

// Row 1 is MONTO of the seeded variables. A decimal comma is refused, and the result label must
// keep its first text.
TEST_F(FormulaWindows, AValueThatIsNoNumberIsReportedWithItsText) {
    escribeIni("");
    TfrmFormula ventana(carpeta());
    ventana.SetFormula("MONTO*0.02");
    valor(ventana, 1, "1,5");
    ventana.Evaluar();
    ASSERT_EQ(m_mensajes.count(), 1u);
    EXPECT_EQ(m_mensajes.last().text, "El valor de 1,5 es incorrecto.");
    EXPECT_EQ(m_mensajes.last().kind, sa::ui::MessageKind::Error);
    EXPECT_EQ(ventana.EtiquetaResultado()->text(), "El monto del flete es:");
    EXPECT_TRUE(ventana.isHidden() || ventana.isVisible());
}

TEST_F(FormulaWindows, ErrorsOfTheTestedFormulaAreShownWithTheirTexts) {
    escribeIni("");
    // MONTO is 3 and the other values stay 0, so the second case is 3/0 and the fourth e^20003,
    // about 1E8687, beyond even an extended number. The six seeded variables supply %0 to %5,
    // which leaves %7 without a value.
    const std::pair<const char*, const char*> casos[] = {
        // 'PESO*' is '%2*' once the variable is replaced: the error is at 4.
        {"PESO*", "Error de sintaxis en la posición 4"},
        {"MONTO/ENVIOVARO", "Floating point division by zero"},
        {"LN(0-1)", "Invalid floating point operation"},
        {"EXP(MONTO+20000)", "Floating point overflow"},
        {"%7", "Nombre de variable desconocido"},
    };
    TfrmFormula ventana(carpeta());
    valor(ventana, 1, "3");
    for (const auto& [formula, texto] : casos) {
        m_mensajes.clear();
        ventana.SetFormula(formula);
        ventana.Evaluar();
        ASSERT_EQ(m_mensajes.count(), 1u) << formula;
        EXPECT_EQ(m_mensajes.last().text, texto) << formula;
        EXPECT_EQ(m_mensajes.last().caption, "Mercalo2.0 Error");
    }
}

TEST_F(FormulaWindows, FixedAliasesAndTheStoreVariablesNameTheParameters) {
    EvaluadorFormula evaluador({"ENVIOVARO", "MONTO", "PESO", "VOLUMEN", "PI", "AÑO"});
    // The powers of ten put each of the first four values in its own digit, so an alias that is
    // missing or counted twice would change 1111.
    const QStringList valores{"1", "10", "100", "1000", "5", "6"};
    EXPECT_EQ(evaluador.Evalua("PRECIO_ENVIOVARO+PEDIDO_MONTO+PEDIDO_PESO+PEDIDO_VOLUMEN", valores),
              1111);
    // PESO*5 is 500 and VOLUMEN*3 is 3000, so the second argument wins.
    EXPECT_EQ(evaluador.Evalua("MAX(PESO*5, VOLUMEN*3)", valores), 3000);
    // A variable named like a built-in is not usable: PI stays the constant.
    EXPECT_EQ(evaluador.Evalua("PI", valores), std::numbers::pi_v<long double>);
    // The "Ñ" makes the name no identifier for the library, so the alias is not added; its value
    // is still passed, but this name does not reach it.
    EXPECT_EQ(evaluador.Biblioteca().IndexOfAlias("AÑO"), -1);
    EXPECT_EQ(evaluador.Evalua("12.5", valores), 12.5L);
}

TEST_F(FormulaWindows, ResultsAreWrittenInTheGeneralFormat) {
    // 1/3 shows the limit of 15 digits, 2.5e-7 the removal of the exponent's zero, and 1e400 a
    // value past the range of a double, which would print as INF if it were narrowed.
    const std::pair<long double, const char*> casos[] = {
        {8, "8"},          {0.25L, "0.25"},     {-1.5L, "-1.5"},
        {1e20L, "1E20"},   {2.5e-7L, "2.5E-7"}, {1.0L / 3, "0.333333333333333"},
        {1e400L, "1E400"},
    };
    for (const auto& [valor, texto] : casos)
        EXPECT_EQ(FormatoGeneral(valor), texto);
}

TEST_F(FormulaWindows, EvaluateIsEnabledOnlyWhileThereIsAFormula) {
    escribeIni("");
    TfrmFormula ventana(carpeta());
    ventana.show();
    EXPECT_FALSE(ventana.BotonEvaluar()->isEnabled());
    ventana.SetFormula("1");
    EXPECT_TRUE(ventana.BotonEvaluar()->isEnabled());
    ventana.SetFormula("");
    EXPECT_FALSE(ventana.BotonEvaluar()->isEnabled());
}

TEST_F(FormulaWindows, AFormulaIsCutTo255Characters) {
    escribeIni("");
    TfrmFormula ventana(carpeta());
    // Exactly 255 characters are allowed and raise no message; the 256th does.
    ventana.SetFormula(QString(255, u'1'));
    EXPECT_EQ(m_mensajes.count(), 0u);
    // SetFormula leaves the caret at the start. Without this move the "2" would go in front and
    // the cut would remove a final "1", leaving a different text.
    ventana.MemoFormula()->moveCursor(QTextCursor::End);
    ventana.Inserta("2");
    EXPECT_EQ(ventana.Formula(), QString(255, u'1'));
    ASSERT_EQ(m_mensajes.count(), 1u);
    EXPECT_EQ(m_mensajes.last().text, "La fórmula no puede exceder los 255 caracteres.");
    EXPECT_EQ(m_mensajes.last().caption, "Mercalo2.0 Información");
}

TEST_F(FormulaWindows, EnterTypesNoLineBreak) {
    escribeIni("");
    TfrmFormula ventana(carpeta());
    ventana.show();
    for (QPlainTextEdit* memo : {ventana.MemoFormula(), ventana.MemoDescripcion()}) {
        memo->setFocus();
        // Sent straight to the editor, the event passes through the window's filter. The letter
        // that follows shows that the editor still takes ordinary keys.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(memo, &enter);
        QKeyEvent letra(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(memo, &letra);
        EXPECT_EQ(memo->toPlainText(), "a");
    }
    EXPECT_TRUE(ventana.isVisible());
}

// Looks for an item by the captions of its submenu and itself, one level deep. Gives null when
// either is absent, so the caller checks before triggering.
QAction* accion(QMenu* menu, const QString& submenu, const QString& texto) {
    for (QAction* a : menu->actions()) {
        if (a->menu() == nullptr || a->text() != submenu)
            continue;
        for (QAction* b : a->menu()->actions()) {
            if (b->text() == texto)
                return b;
        }
    }
    return nullptr;
}

TEST_F(FormulaWindows, TheContextMenuInsertsAtTheCaret) {
    // Key 2 has an empty formula, which the count at the end expects to be missing from the menu.
    escribeIni("[Formulas_Variables]\n1=ENVIOVARO\n2=MONTO\n[Formulas_exp]\n1=MONTO*0.02\n2=\n");
    TfrmFormula ventana(carpeta());
    QMenu* menu = ventana.MenuFormula();
    const struct {
        const char* submenu;
        const char* item;
        const char* inserted;
    } casos[] = {
        {"Variables", "MONTO", " MONTO "},
        {"Mas Usadas", "PTENCIA", " PTENCIA( , )"},
        {"Mas Usadas", "SUMA", " SUMA( )"},
        {"Lógicas", "SI", " SI( , , )"},
        {"Lógicas", "NO", " NO( )"},
        {"Estadísticas", "MAX", " MAX( )"},
        {"Fórmulas", "MONTO*0.02", " MONTO*0.02 "},
    };
    for (const auto& c : casos) {
        ventana.SetFormula("1+");
        ventana.MemoFormula()->moveCursor(QTextCursor::End);
        QAction* a = accion(menu, QString::fromUtf8(c.submenu), QString::fromUtf8(c.item));
        ASSERT_NE(a, nullptr) << c.item;
        a->trigger();
        EXPECT_EQ(ventana.Formula(), QStringLiteral("1+") + QString::fromUtf8(c.inserted));
    }
    // Empty catalogue formulas are left out of the menu.
    for (QAction* a : menu->actions()) {
        if (a->text() == QStringLiteral("Fórmulas")) {
            EXPECT_EQ(a->menu()->actions().size(), 1);
        }
    }
}

// Unlike the variables, the catalogue is seeded even without a file. The list is read back through
// a second TiendaIni, so it comes from the store and not from the window.
TEST_F(FormulaWindows, CatalogueIsSeededWithTheFiveDefaultsWhenTheFileIsMissing) {
    TfrmCatalogoFormulas catalogo(carpeta(), nullptr, nullptr);
    catalogo.Carga();
    ASSERT_EQ(catalogo.Lista()->topLevelItemCount(), 5);
    EXPECT_EQ(catalogo.Lista()->topLevelItem(2)->text(1), "MAX(PESO*5, VOLUMEN*3)");
    EXPECT_EQ(catalogo.Lista()->topLevelItem(1)->text(0), "Cobrar el 2% sobre el monto del pedido");
    const auto formulas = TiendaIni(carpeta()).LeeLista(TiendaIni::kFormulasExp);
    EXPECT_EQ(formulas, (QStringList{"ENVIOVARO", "MONTO*0.02", "MAX(PESO*5, VOLUMEN*3)", "PESO*5",
                                     "VOLUMEN*3"}));
}

// With no description at all, the stored PESO*9 is dropped in favour of the defaults, so the first
// row is ENVIOVARO.
TEST_F(FormulaWindows, CatalogueWithoutDescriptionsIsResetToTheDefaults) {
    escribeIni("[Formulas_exp]\n1=PESO*9\n[Formulas_Texto]\n");
    TfrmCatalogoFormulas catalogo(carpeta(), nullptr, nullptr);
    catalogo.Carga();
    ASSERT_EQ(catalogo.Lista()->topLevelItemCount(), 5);
    EXPECT_EQ(catalogo.Lista()->topLevelItem(0)->text(1), "ENVIOVARO");
}

// One description is enough to keep the stored formulas. It has key 2, so it must go with MONTO
// and not slide up to the first row.
TEST_F(FormulaWindows, AMissingDescriptionReadsSinDescripcion) {
    escribeIni("[Formulas_exp]\n1=PESO*9\n2=MONTO\n[Formulas_Texto]\n2=Por monto\n");
    TfrmCatalogoFormulas catalogo(carpeta(), nullptr, nullptr);
    catalogo.Carga();
    ASSERT_EQ(catalogo.Lista()->topLevelItemCount(), 2);
    EXPECT_EQ(catalogo.Lista()->topLevelItem(0)->text(0), "Sin Descripción");
    EXPECT_EQ(catalogo.Lista()->topLevelItem(1)->text(0), "Por monto");
}

TEST_F(FormulaWindows, AddedFormulaKeepsBlanksForItsLineBreaksAndAcceptWritesTheList) {
    escribeIni("[Formulas_exp]\n1=PESO*9\n[Formulas_Texto]\n1=Por peso\n");
    // Line edits receive the chosen row through their user property, text. They are declared
    // before the dialog, so they outlive it.
    QLineEdit formula, descripcion;
    TfrmCatalogoFormulas catalogo(carpeta(), &formula, &descripcion);
    catalogo.Carga();
    QString caption;
    int ayuda = 0;
    // Plays the user in place of exec(): it notes how the window was set up, fills in both texts
    // and accepts.
    catalogo.SetEjecutor([&](TfrmFormula& ventana) {
        caption = ventana.windowTitle();
        ayuda = ventana.HelpContext();
        // The editor turns "\r\n" into one line break, so the row gets a single blank, as the
        // check of the saved text expects.
        ventana.SetDescripcion("Por\r\nvolumen");
        ventana.SetFormula("VOLUMEN\n*3");
        return int(QDialog::Accepted);
    });
    catalogo.Agregar();
    EXPECT_EQ(caption, "Nueva fórmula");
    EXPECT_EQ(ayuda, 122);
    ASSERT_EQ(catalogo.Lista()->topLevelItemCount(), 2);
    EXPECT_EQ(catalogo.Lista()->currentItem(), catalogo.Lista()->topLevelItem(1));
    EXPECT_EQ(catalogo.Lista()->topLevelItem(1)->text(1), "VOLUMEN *3");
    // Nothing is written before "Aceptar".
    EXPECT_EQ(TiendaIni(carpeta()).LeeLista(TiendaIni::kFormulasExp), QStringList{"PESO*9"});
    catalogo.Aceptar();
    EXPECT_EQ(TiendaIni(carpeta()).LeeLista(TiendaIni::kFormulasExp),
              (QStringList{"PESO*9", "VOLUMEN *3"}));
    EXPECT_EQ(TiendaIni(carpeta()).LeeLista(TiendaIni::kFormulasTexto),
              (QStringList{"Por peso", "Por volumen"}));
    EXPECT_EQ(formula.text(), "VOLUMEN *3");
    EXPECT_EQ(descripcion.text(), "Por volumen");
    EXPECT_EQ(catalogo.result(), QDialog::Accepted);
}

TEST_F(FormulaWindows, EditAndEvaluateOpenTheFormulaWindowAsTheyShould) {
    escribeIni("[Formulas_exp]\n1=PESO*9\n[Formulas_Texto]\n1=Por peso\n");
    TfrmCatalogoFormulas catalogo(carpeta(), nullptr, nullptr);
    catalogo.Carga();
    catalogo.SetEjecutor([&](TfrmFormula& ventana) {
        EXPECT_EQ(ventana.windowTitle(), "Editar fórmula");
        EXPECT_EQ(ventana.HelpContext(), 123);
        EXPECT_EQ(ventana.Formula(), "PESO*9");
        EXPECT_FALSE(ventana.MemoFormula()->isReadOnly());
        ventana.SetFormula("PESO*10");
        return int(QDialog::Accepted);
    });
    catalogo.Editar();
    EXPECT_EQ(catalogo.Lista()->topLevelItem(0)->text(1), "PESO*10");
    catalogo.SetEjecutor([&](TfrmFormula& ventana) {
        EXPECT_EQ(ventana.windowTitle(), "Evaluar fórmula");
        EXPECT_EQ(ventana.HelpContext(), 124);
        EXPECT_TRUE(ventana.MemoFormula()->isReadOnly());
        EXPECT_TRUE(ventana.MemoDescripcion()->isReadOnly());
        return int(QDialog::Rejected);
    });
    catalogo.Evaluar();
}

TEST_F(FormulaWindows, DeleteAsksAndCancelWritesNothing) {
    escribeIni("[Formulas_exp]\n1=A\n2=B\n[Formulas_Texto]\n1=a\n2=b\n");
    TfrmCatalogoFormulas catalogo(carpeta(), nullptr, nullptr);
    catalogo.Carga();
    // The first answer refuses, so both rows stay; the two Ok answers below then remove them one
    // by one.
    m_mensajes.answer(sa::ui::Answer::Cancel, "¿Realmente desea eliminar la fórmula?");
    catalogo.Eliminar();
    EXPECT_EQ(catalogo.Lista()->topLevelItemCount(), 2);
    EXPECT_EQ(m_mensajes.last().helpContext, 126);
    m_mensajes.answer(sa::ui::Answer::Ok);
    catalogo.Eliminar();
    m_mensajes.answer(sa::ui::Answer::Ok);
    catalogo.Eliminar();
    EXPECT_EQ(catalogo.Lista()->topLevelItemCount(), 0);
    m_mensajes.clear();
    catalogo.Eliminar();
    ASSERT_EQ(m_mensajes.count(), 1u);
    EXPECT_EQ(m_mensajes.last().text, "Advertencia: No existe la formula.");
    EXPECT_EQ(m_mensajes.last().caption, "Mercalo2.0 Precaución");
    const std::string antes = leeIni();
    catalogo.reject();
    EXPECT_EQ(leeIni(), antes);
}

TEST_F(FormulaWindows, AcceptWithNoRowsWritesEmptySectionsInOneWrite) {
    escribeIni("; notas\n[Formulas_exp]\n1=A\n[Formulas_Texto]\n1=a\n[Otra]\nX=1\n");
    TfrmCatalogoFormulas catalogo(carpeta(), nullptr, nullptr);
    catalogo.Carga();
    m_mensajes.answer(sa::ui::Answer::Ok);
    catalogo.Eliminar();
    catalogo.Aceptar();
    // An empty list removes both sections, headers included, while the comment line and the
    // unrelated section stay as they were.
    EXPECT_EQ(leeIni(), "; notas\n[Otra]\nX=1\n");
}

// Shows both windows for a look at them (xvfb-run and a screenshot); not run by CTest.
TEST_F(FormulaWindows, DISABLED_ShowForScreenshot) {
    escribeIni("");
    TfrmCatalogoFormulas catalogo(carpeta(), nullptr, nullptr);
    catalogo.move(0, 0);
    catalogo.show();
    TfrmFormula ventana(carpeta());
    ventana.setWindowTitle("Evaluar fórmula");
    ventana.SetDescripcion("Cobrar el 2% sobre el monto del pedido");
    ventana.SetFormula("MAX(PESO*5, VOLUMEN*3)");
    // PESO 4.5 and VOLUMEN 2 give MAX(22.5, 6), so the label shows 22.5.
    valor(ventana, 2, "4.5");
    valor(ventana, 3, "2");
    ventana.move(0, 360);
    ventana.show();
    ventana.Evaluar();
    // Keeps the windows up for this many milliseconds; unset means 0, which quits as soon as the
    // loop gets to the timer.
    const char* espera = std::getenv("SA_SHOW_MS");
    const int ms = espera ? std::atoi(espera) : 0;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    const char* salida = std::getenv("SA_SHOW_PNG");
    // The value is a path prefix: one picture is saved per window, and none when it is unset.
    if (salida) {
        catalogo.grab().save(QString::fromLocal8Bit(salida) + "-catalogo.png");
        ventana.grab().save(QString::fromLocal8Bit(salida) + "-formula.png");
    }
}

}  // namespace
}  // namespace sa::storeadmin
