// The import window under offscreen, over a store database and ERP records in memory.
#include <gtest/gtest.h>

#include "ChangeLogFixture.h"
#include "clientes/FImportaClientes.h"
#include "consultaerp/Consulta.h"
#include "consultaerp/testing/CursorMemoria.h"
#include "messages/testing/ScriptedMessages.h"
#include "settings/StoreAdminIni.h"
#include "testsupport/TestSupport.h"
#include "ui/Help.h"
#include "ui/testing/RecordingHelp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <fstream>
#include <string>

using namespace sa::storeadmin;
using sa::storeadmin::testing::CursorMemoria;

namespace {

// Types `texto` into the widget, key by key, as the user would.
void teclea(QWidget* w, const QString& texto) {
    // The event has key code 0 and carries just the character as text, so it suits edit boxes that
    // insert text but not handlers that look at key codes. sendEvent delivers at once, so the box
    // holds the whole text when the function returns.
    for (const QChar c : texto) {
        QKeyEvent pulsada(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &pulsada);
    }
}

// Builds a 580-byte customer record of blanks with the key right-aligned in the first five bytes:
// "1" is written at offset 5 - 1 = 4 and reads as "    1". The key must have at most five
// characters, or the unsigned subtraction wraps round.
std::string registro(const std::string& clave, const std::string& nombre) {
    std::string r(580, ' ');
    r.replace(5 - clave.size(), clave.size(), clave);
    r[5] = 'A';
    r.replace(6, nombre.size(), nombre);
    // These four bytes hold the observation number. Left as blanks they would read as a large
    // non-zero number instead of "no observation".
    r.replace(268, 4, std::string(4, '\0'));
    return r;
}

// Gives each test a store database, a recorder for the message boxes and four active customers in
// memory, numbered 1 to 4.
struct Ventana : changelog_test::ChangeLogTest {
    sa::ui::ScriptedMessages cajas;
    CursorMemoria cursor;
    QString carpetaPrograma = changelog_test::qpath(programFolder);
    // Built from cursor and carpetaPrograma, so it has to stay declared below them: members are
    // initialised in the order of declaration.
    ImportaClientesData datos{*db, cursor, carpetaPrograma, "/erp/exe", {}};

    Ventana() {
        // File number 3 stands for the customers in these tests, and 7 for the price policies.
        cursor.PonRegistros(3,
                            {registro("1", "Ana Uno"), registro("2", "Beto Dos"),
                             registro("3", "Carla Tres"), registro("4", "Diego Cuatro")},
                            5);
    }
};

}  // namespace

TEST_F(Ventana, ImportAllGreysTheFiveFilterControls) {
    TfrmImpClientes v(datos, cursor);
    EXPECT_EQ(v.windowTitle(), "Importación de clientes");
    EXPECT_TRUE(v.cmbCveClienteInicial()->isEnabled());
    EXPECT_EQ(v.cmbCveClienteInicial()->toolTip(), "F2 - Catálogo de clientes");
    EXPECT_EQ(v.cmbCveVendedor()->toolTip(), "F2 - Catálogo de vendedores");
    // isEnabled answers without the window being shown, so this test works on the controls
    // directly and needs no focus or event loop.
    v.chkbTodos()->setChecked(true);
    for (QWidget* w :
         {static_cast<QWidget*>(v.cmbCveClienteInicial()),
          static_cast<QWidget*>(v.cmbCveClienteFinal()), static_cast<QWidget*>(v.cmbStatus()),
          static_cast<QWidget*>(v.edtClasificacion()), static_cast<QWidget*>(v.cmbCveVendedor())})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Copying the observations is a choice about what to import, not a filter, so it stays
    // available when everything is imported.
    EXPECT_TRUE(v.chkObservaciones()->isEnabled());
    v.chkbTodos()->setChecked(false);
    EXPECT_TRUE(v.cmbCveVendedor()->isEnabled());
}

TEST_F(Ventana, LeavingAKeyBoxPadsItAndLeavingAWrongRangeWarns) {
    TfrmImpClientes v(datos, cursor);
    v.show();
    // Focus events reach widgets of the active window only. Without this line the boxes would not
    // notice being left, and neither the padding nor the range check would run.
    QApplication::setActiveWindow(&v);
    v.cmbCveClienteInicial()->setFocus();
    teclea(v.cmbCveClienteInicial(), "4");
    v.cmbCveClienteFinal()->setFocus();
    EXPECT_EQ(v.cmbCveClienteInicial()->text(), "    4");
    teclea(v.cmbCveClienteFinal(), "2");
    // The wrong range is already typed, but the box still has the focus, so nothing may be said
    // yet.
    EXPECT_EQ(cajas.count(), 0u);
    // Leaving the upper box first pads "2" to "    2" and then compares the range: "    4" is
    // above "    2", so exactly one warning is expected.
    v.edtClasificacion()->setFocus();
    EXPECT_EQ(v.cmbCveClienteFinal()->text(), "    2");
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text,
              "El rango de claves de clientes es incorrecto.\r\nFavor de verificarlo.");
    EXPECT_EQ(cajas.last().caption, "Mercalo2.0 Precaución");
    // The seller box takes two characters typed.
    v.cmbCveVendedor()->setFocus();
    // The third character is dropped as it is typed, which leaves "12".
    teclea(v.cmbCveVendedor(), "123");
    EXPECT_EQ(v.cmbCveVendedor()->text(), "12");
}

TEST_F(Ventana, AcceptRunsTheImportInTheProcessDialogAndSavesTheChoices) {
    // The saved filters come back only when the ini names the same ERP program folder they were
    // saved for, so it must match the folder given to datos.
    StoreAdminIni(carpetaPrograma).SetDirExeVaro("/erp/exe");
    TfrmImpClientes v(datos, cursor);
    // setText does not go through the focus change that pads a key, so the texts are given at
    // their full five characters.
    v.cmbCveClienteInicial()->setText("    2");
    v.cmbCveClienteFinal()->setText("    3");
    // The checks below need the import to be over when click returns, so the process dialog has to
    // hold this call until its run ends.
    v.btnAceptar()->click();
    EXPECT_TRUE(v.Ejecutado());
    // Of the customers 1 to 4, the range takes in both its ends, 2 and 3. Each one added also
    // leaves a row in the log table.
    EXPECT_EQ(count("CLIENTES"), 2);
    EXPECT_EQ(count("BCLIENTES"), 2);
    EXPECT_TRUE(v.btnAceptar()->isEnabled());
    EXPECT_TRUE(v.btnCancelar()->isEnabled());
    // The run says what it did.
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("Se importaron 2 clientes nuevos de Tolvane-Varo."));
    EXPECT_EQ(cajas.last().kind, sa::ui::MessageKind::Information);
    // A new window shows the filters saved.
    TfrmImpClientes otra(datos, cursor);
    // Nothing was typed into this second window, so its texts have to come from the choices saved
    // when the first one was accepted.
    EXPECT_EQ(otra.cmbCveClienteInicial()->text(), "    2");
    EXPECT_EQ(otra.cmbCveClienteFinal()->text(), "    3");
}

// Each run says what it did, also when it added nothing, and why: pressing "Aceptar"
// again never looks like nothing happened.
TEST_F(Ventana, EachRunSaysHowManyCustomersItAddedOrWhyNone) {
    // Three runs in one window: the first adds customer 2, the second meets it again in the store,
    // and the third uses a range that none of the four keys falls in. The last two both add
    // nothing, so the count of added customers alone cannot choose between their texts.
    TfrmImpClientes v(datos, cursor);
    v.cmbCveClienteInicial()->setText("    2");
    v.cmbCveClienteFinal()->setText("    2");
    v.btnAceptar()->click();
    v.btnAceptar()->click();
    v.cmbCveClienteInicial()->setText("ZZZZ1");
    v.cmbCveClienteFinal()->setText("ZZZZ9");
    v.btnAceptar()->click();
    QStringList textos;
    for (const auto& c : cajas.boxes())
        textos << c.text;
    EXPECT_EQ(textos,
              (QStringList{QStringLiteral("Se importó 1 cliente nuevo de Tolvane-Varo."),
                           QStringLiteral("No se importó ningún cliente nuevo: los clientes de "
                                          "Tolvane-Varo que cumplen con los filtros ya están en "
                                          "la tienda."),
                           QStringLiteral("No se importó ningún cliente: ninguno de los clientes "
                                          "de Tolvane-Varo leídos cumple con los filtros "
                                          "elegidos.")}));
    EXPECT_EQ(count("CLIENTES"), 1);
}

TEST_F(Ventana, AnErpErrorDuringTheRunIsReportedAndTheButtonsComeBack) {
    TfrmImpClientes v(datos, cursor);
    v.chkbTodos()->setChecked(true);
    // The third read fails, after customers 1 and 2 have been stored. The run does not undo them,
    // so a later run can go on from there.
    cursor.FallaEnLectura(3);
    v.btnAceptar()->click();
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, "Error: no hay conexión con BD Varo");
    // The customers read before the failure are in, each with its log.
    EXPECT_EQ(count("CLIENTES"), 2);
    EXPECT_EQ(count("BCLIENTES"), 2);
    EXPECT_TRUE(v.btnAceptar()->isEnabled());
    // The cursor has to be closed on the failing path too, not just after a complete run.
    EXPECT_FALSE(cursor.Abierto());
}

TEST_F(Ventana, ThePoliciesAreImportedAfterTheCustomersWhenChecked) {
    // One blank 115-byte record is enough: the test counts rows and does not look at what the
    // policy says.
    cursor.PonRegistros(7, {std::string(115, ' ')}, 0);
    TfrmImpClientes v(datos, cursor);
    v.chkbTodos()->setChecked(true);
    v.chkPoliticas()->setChecked(true);
    v.btnAceptar()->click();
    EXPECT_EQ(count("CLIENTES"), 4);
    EXPECT_EQ(count("POLITICAS"), 1);
    // The policies are logged as a whole, with one mark found under an empty key, unlike the
    // customers, which have a log row each.
    EXPECT_EQ(entry("BPOLITICAS", {})->movimiento, "true");
}

TEST_F(Ventana, HelpAndF1OpenTheImportsPage) {
    sa::test::TempDir programa("programa");
    // An empty file will do, since the test looks only at the page names that ayuda records.
    std::ofstream(programa / "merc15.qch") << "";
    sa::ui::setHelpProgramFolder(QString::fromStdString(programa.path().string()));
    sa::ui::RecordingHelp ayuda;
    TfrmImpClientes v(datos, cursor);
    v.findChild<QPushButton*>(QStringLiteral("btnAyuda"))->click();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // The key is sent to the window itself, so F1 is tried apart from the button. Both ways must
    // ask for the same page, once each.
    QCoreApplication::sendEvent(&v, &f1);
    EXPECT_EQ(ayuda.pages(), (QStringList{"61.htm", "61.htm"}));
    // The help folder is set through a free function and outlasts this test, so it is cleared
    // before the temporary folder it points to goes away.
    sa::ui::setHelpProgramFolder(QString());
}
