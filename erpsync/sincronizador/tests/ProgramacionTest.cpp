// The schedule dialog TForm2 and ErpSync's INI settings component TIniOut, on their
// own: files in a scratch folder, widgets under the offscreen platform, boxes to the
// scripted message service.
#include "sincronizador/Form1.h"
#include "sincronizador/Form2.h"
#include "sincronizador/IniOut.h"

#include "messages/testing/ScriptedMessages.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace sa::erpsync;
using sa::test::readFile;
using sa::test::writeFile;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// The names in a folder, sorted.
std::vector<std::string> nombres(const fs::path& carpeta) {
    // The directory iterator gives no guaranteed order, so the names are sorted before a test
    // compares them with a fixed list. Hidden names such as the lock file are included.
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(carpeta))
        n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
}

// A form with one component of each property kind the settings hold.
struct Forma {
    // Member order matters here. The window comes first because the child widgets and ini take its
    // address, and members are destroyed in reverse, so ini goes while the window and its children
    // still exist. The window owns the widgets made with new; nothing else deletes them.
    QWidget ventana;
    QCheckBox* casilla = new QCheckBox(&ventana);           // Boolean
    QSpinBox* numero = new QSpinBox(&ventana);              // integer
    QLineEdit* texto = new QLineEdit(&ventana);             // text
    QComboBox* unidad = new QComboBox(&ventana);            // text of a list
    QDoubleSpinBox* factor = new QDoubleSpinBox(&ventana);  // floating point
    QLabel* etiqueta = new QLabel(&ventana);                // enumeration
    TIniOut ini{&ventana};

    explicit Forma(const fs::path& archivo) {
        ventana.setObjectName("frmPrueba");
        casilla->setObjectName("CheckBox1");
        numero->setObjectName("UpDown1");
        // A spin box stops at 99 unless told otherwise, and the tests load 123 and set 250, which
        // would be clamped without this wider range.
        numero->setRange(0, 500);
        texto->setObjectName("Edit1");
        unidad->setObjectName("ComboBox1");
        // Adding items to an empty combo box selects the first, so the form starts on "Minutos"
        // and a test must move to "Horas" to see a change.
        unidad->addItems({"Minutos", "Horas"});
        factor->setObjectName("Factor");
        factor->setDecimals(2);
        etiqueta->setObjectName("Etiqueta");
        ini.setFileName(q(archivo));
        // Each line reads component;property;default;section;key, then two more fields, the last
        // of which marks a load-only line when it is 1. So "UpDown1;Position;7;Prueba;Numero;1;0"
        // ties the spin box's number to key Numero of [Prueba], with 7 used when the key is
        // missing. Save writes new keys in the order of this list.
        ini.Items = {
            "CheckBox1;Checked;False;Prueba;Marca;1;0",
            "UpDown1;Position;7;Prueba;Numero;1;0",
            "Edit1;Text;nada;Prueba;Nombre;1;0",
            "ComboBox1;Text;Minutos;Prueba;Unidad;1;0",
            "Factor;value;1.5;Prueba;Factor;1;0",
            "Etiqueta;textFormat;PlainText;Prueba;Formato;1;0",
            // The owner by its own name, in another case.
            "FRMPRUEBA;windowTitle;Sin título;Prueba;Titulo;1;0",
        };
    }
};

// Types text one character at a time. The key code is 0, so a handler can recognise the key only
// by its text. sendEvent delivers at once, without an event loop or focus, so the caller can check
// the widget straight after. A disabled widget ignores these events.
void escribe(QWidget* w, const QString& texto) {
    for (const QChar c : texto) {
        QKeyEvent evento(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &evento);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// TIniOut

TEST(IniOutErpSync, EachPropertyKindIsSavedAsTheTextWorkedOutByHand) {
    sa::test::TempDir dir;
    // The file does not exist yet, so Save has to create both the section and its keys.
    Forma f(dir / "Prueba.ini");
    f.casilla->setChecked(true);
    f.numero->setValue(42);
    f.texto->setText("Sucursal Norte");
    f.unidad->setCurrentIndex(1);
    f.factor->setValue(2.25);
    f.etiqueta->setTextFormat(Qt::RichText);
    f.ventana.setWindowTitle("Hola");
    EXPECT_TRUE(f.ini.Save());
    // A checked box is stored as 1, an enumeration by the name of its value and a list by its
    // current text, not its index.
    EXPECT_EQ(readFile(dir / "Prueba.ini"),
              "[Prueba]\n"
              "Marca=1\n"
              "Numero=42\n"
              "Nombre=Sucursal Norte\n"
              "Unidad=Horas\n"
              "Factor=2.25\n"
              "Formato=RichText\n"
              "Titulo=Hola\n");
}

TEST(IniOutErpSync, EachPropertyKindIsLoadedFromHandWrittenText) {
    sa::test::TempDir dir;
    // The text differs on purpose from what Save would write: section and key in lower case,
    // blanks around the equals sign, CRLF line ends, and quotes that keep the outer blanks of a
    // value but are not part of it.
    writeFile(dir / "Prueba.ini",
              "[prueba]\r\n"
              "marca = 1\r\n"
              "Numero=123\r\n"
              "Nombre=\"  con blancos  \"\r\n"
              "Unidad=Horas\r\n"
              "Factor=0.75\r\n"
              "Formato=MarkdownText\r\n"
              "Titulo=Programación\r\n");
    Forma f(dir / "Prueba.ini");
    f.ini.Load();
    EXPECT_TRUE(f.casilla->isChecked());
    EXPECT_EQ(f.numero->value(), 123);
    EXPECT_EQ(f.texto->text(), "  con blancos  ");
    EXPECT_EQ(f.unidad->currentText(), "Horas");
    EXPECT_DOUBLE_EQ(f.factor->value(), 0.75);
    EXPECT_EQ(f.etiqueta->textFormat(), Qt::MarkdownText);
    EXPECT_EQ(f.ventana.windowTitle(), "Programación");
}

TEST(IniOutErpSync, BooleansAreTrueOnlyForTextStartingWithOneTOrY) {
    // Only the first character counts, in either case: "yes" is true through its y, while "2" and
    // "Si" are false although they might look like a yes.
    const struct {
        const char* texto;
        bool marcado;
    } casos[] = {{"1", true},   {"True", true}, {"true", true},   {"Y", true},
                 {"yes", true}, {"0", false},   {"False", false}, {"no", false},
                 {"2", false},  {" ", false},   {"Si", false}};
    for (const auto& caso : casos) {
        sa::test::TempDir dir;
        writeFile(dir / "b.ini", std::string("[Prueba]\nMarca=") + caso.texto + "\n");
        Forma f(dir / "b.ini");
        // Starting from the opposite state means that a Load that did nothing would fail every
        // case.
        f.casilla->setChecked(!caso.marcado);
        f.ini.Load();
        EXPECT_EQ(f.casilla->isChecked(), caso.marcado) << caso.texto;
    }
}

TEST(IniOutErpSync, MissingKeysTakeTheLineDefaultsAndAnEmptyNumberChangesNothing) {
    sa::test::TempDir dir;
    {
        Forma f(dir / "nuevo.ini");  // no file at all
        // Checked beforehand so that the default False has to be applied actively; an untouched
        // box would already be unchecked.
        f.casilla->setChecked(true);
        f.ini.Load();
        EXPECT_FALSE(f.casilla->isChecked());
        EXPECT_EQ(f.numero->value(), 7);
        EXPECT_EQ(f.texto->text(), "nada");
        EXPECT_DOUBLE_EQ(f.factor->value(), 1.5);
        EXPECT_EQ(f.ventana.windowTitle(), "Sin título");
        EXPECT_FALSE(fs::exists(dir / "nuevo.ini"));  // loading creates nothing
    }
    // Both keys are present here, so their defaults 7 and 1.5 do not apply. A value that is empty
    // or not a number leaves the widget as it was, which is why the form is first set to 250 and
    // 3.5.
    writeFile(dir / "vacio.ini", "[Prueba]\nNumero=\nFactor=mucho\n");
    Forma f(dir / "vacio.ini");
    f.numero->setValue(250);
    f.factor->setValue(3.5);
    f.ini.Load();
    EXPECT_EQ(f.numero->value(), 250);
    EXPECT_DOUBLE_EQ(f.factor->value(), 3.5);
    EXPECT_EQ(f.texto->text(), "nada");  // later lines still applied
}

TEST(IniOutErpSync, TheFileIsFoundInTheCaseItHasOnDiskAndWrittenInPlace) {
    sa::test::TempDir dir;
    // The leading comment and the Usuario_ana key belong to no settings line, so Save must carry
    // them through unchanged.
    writeFile(dir / "tienda.ini",
              "; horario\n[TRAY_Mercalo_Varo]\nUsuario_ana=1111111110\nAuto=1\nIntervalo=5\n");
    QWidget ventana;
    ventana.setObjectName("Form2");
    auto* numero = new QSpinBox(&ventana);
    numero->setObjectName("UpDown1");
    numero->setRange(1, 99);
    auto* automatico = new QCheckBox(&ventana);
    automatico->setObjectName("RadioButton3");
    TIniOut ini(&ventana);
    // The first line has one field more than the others and must still load and save normally.
    ini.Items = {"RadioButton3;Checked;False;TRAY_Mercalo_Varo;Auto;1;0;0",
                 "UpDown1;Position;0;TRAY_Mercalo_Varo;Intervalo;1;0"};
    // The name differs from the file on disk only in case. FileName keeps what was given, while
    // resolvedFileName gives the existing file that Load and Save work on.
    ini.setFileName(q(dir.path()) + "/Tienda.Ini");
    EXPECT_EQ(ini.FileName(), q(dir.path()) + "/Tienda.Ini");  // never upper-cased
    EXPECT_EQ(ini.resolvedFileName(), q(dir / "tienda.ini"));
    ini.Load();
    EXPECT_TRUE(automatico->isChecked());
    EXPECT_EQ(numero->value(), 5);
    numero->setValue(12);
    EXPECT_TRUE(ini.Save());
    // One INI file in the folder proves that no second Tienda.Ini was created beside the first.
    // The lock file remains after saving and sorts first because of its leading dot.
    EXPECT_EQ(nombres(dir.path()), (std::vector<std::string>{".tienda.ini.lock", "tienda.ini"}));
    EXPECT_EQ(readFile(dir / "tienda.ini"),
              "; horario\n[TRAY_Mercalo_Varo]\nUsuario_ana=1111111110\nAuto=1\nIntervalo=12\n");
}

TEST(IniOutErpSync, TheNameTakesTheIniExtensionUnlessItHasItInSomeCase) {
    // Only the suffix of the last path part is replaced: "/t/a.b/Horario.txt" keeps the dot in its
    // folder name. An empty name stays empty instead of becoming a bare ".INI", so it still counts
    // as not specified.
    const struct {
        const char* dado;
        const char* guardado;
    } casos[] = {{"/t/Tienda.Ini", "/t/Tienda.Ini"},
                 {"/t/tienda.ini", "/t/tienda.ini"},
                 {"/t/TIENDA.INI", "/t/TIENDA.INI"},
                 {"/t/Config", "/t/Config.INI"},
                 {"/t/Config.cfg", "/t/Config.INI"},
                 {"/t/a.b/Horario.txt", "/t/a.b/Horario.INI"},
                 {"", ""}};
    QObject dueno;
    TIniOut ini(&dueno);
    for (const auto& caso : casos) {
        ini.setFileName(QString::fromUtf8(caso.dado));
        EXPECT_EQ(ini.FileName(), QString::fromUtf8(caso.guardado)) << caso.dado;
    }
}

TEST(IniOutErpSync, WithoutAFileNameLoadAndSaveSayItAndDoNothing) {
    sa::ui::ScriptedMessages cajas;
    QWidget ventana;
    ventana.setObjectName("Form2");
    auto* casilla = new QCheckBox(&ventana);
    casilla->setObjectName("RadioButton1");
    TIniOut ini(&ventana);
    ini.Items = {"RadioButton1;Checked;True;TRAY_Mercalo_Varo;Manual;1;0"};
    ini.Load();
    // The line's default is True, so a box that stays unchecked shows that Load stopped before
    // applying defaults.
    EXPECT_FALSE(casilla->isChecked());
    EXPECT_FALSE(ini.Save());
    // One box comes from Load and one from Save. ASSERT ends the test here if the count is wrong.
    ASSERT_EQ(cajas.count(), 2u);
    for (const auto& caja : cajas.boxes()) {
        EXPECT_EQ(caja.kind, sa::ui::MessageKind::Error);
        EXPECT_EQ(caja.caption, "IniOut Property Manager");
        EXPECT_EQ(caja.text, "No INI Filename Specified.");
    }
}

TEST(IniOutErpSync, LinesForAbsentComponentsOrPropertiesAndLoadOnlyLinesAreSkipped) {
    sa::test::TempDir dir;
    writeFile(dir / "x.ini", "[S]\nSoloLee=0\nFalta=1\n");
    QWidget ventana;
    ventana.setObjectName("Form2");
    auto* casilla = new QCheckBox(&ventana);
    casilla->setObjectName("RadioButton1");
    auto* numero = new QSpinBox(&ventana);
    numero->setObjectName("UpDown1");
    TIniOut ini(&ventana);
    ini.setFileName(q(dir / "x.ini"));
    // In order: a load-only line, a component the window lacks, a property the component lacks, a
    // line of blank fields, and a normal line. The normal one is last, so it also shows that the
    // skipped lines do not stop the rest.
    ini.Items = {
        "RadioButton1;Checked;True;S;SoloLee;1;1", "Falta;Checked;True;S;Falta;1;0",
        "UpDown1;NoExiste;1;S;NoExiste;1;0",       " \t; ;x; ; ;1;0",
        "UpDown1;Position;3;S;Numero;1;0",
    };
    casilla->setChecked(true);
    ini.Load();
    EXPECT_FALSE(casilla->isChecked());  // a load-only line is read
    EXPECT_EQ(numero->value(), 3);
    // Load left the box unchecked, matching SoloLee=0. Checking it again makes a wrong write
    // visible, since the key would turn into 1.
    casilla->setChecked(true);
    numero->setValue(9);
    EXPECT_TRUE(ini.Save());
    // ... and never written back; the other lines write nothing of theirs.
    EXPECT_EQ(readFile(dir / "x.ini"), "[S]\nSoloLee=0\nFalta=1\nNumero=9\n");
}

TEST(IniOutErpSync, AFileThatCannotBeWrittenIsLeftAsItWasAndSaveSaysSo) {
    sa::test::TempDir dir;
    QWidget ventana;
    auto* numero = new QSpinBox(&ventana);
    numero->setObjectName("UpDown1");
    TIniOut ini(&ventana);
    // The parent folders are missing, so the write fails whatever rights the test runs with. Save
    // must not create them either, as the check on "no" shows.
    ini.setFileName(q(dir / "no" / "existe" / "x.ini"));
    ini.Items = {"UpDown1;Position;3;S;Numero;1;0"};
    EXPECT_FALSE(ini.Save());
    EXPECT_FALSE(fs::exists(dir / "no"));
}

// ---------------------------------------------------------------------------
// TForm2

TEST(Form2, ItOpensOnManualWithTheIntervalControlsDisabled) {
    TForm2 f;
    EXPECT_EQ(f.windowTitle(), "Configuración");
    EXPECT_EQ(f.GroupBox1()->title(), "Sincronización con Varo");
    EXPECT_EQ(f.RadioButton1()->text(), "Manual");
    EXPECT_EQ(f.RadioButton3()->text(), "Automático");
    EXPECT_EQ(f.Label1()->text(), "Cada");
    EXPECT_EQ(f.btnAceptar()->text(), "&Aceptar");
    EXPECT_EQ(f.btnCancelar()->text(), "&Cancelar");
    EXPECT_TRUE(f.RadioButton1()->isChecked());
    EXPECT_FALSE(f.RadioButton3()->isChecked());
    EXPECT_EQ(f.Edit1()->text(), "30");
    EXPECT_EQ(f.UpDown1()->value(), 30);
    EXPECT_EQ(f.ComboBox1()->currentText(), "Minutos");
    QStringList unidades;
    for (int i = 0; i < f.ComboBox1()->count(); ++i)
        unidades << f.ComboBox1()->itemText(i);
    EXPECT_EQ(unidades, (QStringList{"Minutos", "Horas"}));
    // The list type is spelled out because the four pointers have different widget types, from
    // which no common type would be deduced.
    for (QWidget* w :
         std::initializer_list<QWidget*>{f.Label1(), f.Edit1(), f.UpDown1(), f.ComboBox1()})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(f.IniOut1().Items.size(), 4);
}

TEST(Form2, AutomaticByClickOrByLoadingEnablesTheIntervalAndManualDisablesIt) {
    const QColor ventana = QApplication::palette().color(QPalette::Base);
    const QColor boton = QApplication::palette().color(QPalette::Button);
    const auto habilitados = [](TForm2& f) {
        return f.Label1()->isEnabled() && f.Edit1()->isEnabled() && f.UpDown1()->isEnabled() &&
               f.ComboBox1()->isEnabled();
    };
    // Not simply the negation of the lambda above, which would already hold with a single control
    // disabled; this one needs all four disabled.
    const auto deshabilitados = [](TForm2& f) {
        return !f.Label1()->isEnabled() && !f.Edit1()->isEnabled() && !f.UpDown1()->isEnabled() &&
               !f.ComboBox1()->isEnabled();
    };
    TForm2 f;
    EXPECT_EQ(f.UpDown1()->palette().color(QPalette::Base), boton);
    EXPECT_EQ(f.ComboBox1()->palette().color(QPalette::Base), boton);
    f.RadioButton3()->click();
    EXPECT_TRUE(habilitados(f));
    EXPECT_EQ(f.UpDown1()->palette().color(QPalette::Base), ventana);
    EXPECT_EQ(f.ComboBox1()->palette().color(QPalette::Base), ventana);
    f.RadioButton1()->click();
    EXPECT_TRUE(deshabilitados(f));
    EXPECT_EQ(f.ComboBox1()->palette().color(QPalette::Base), boton);

    sa::test::TempDir dir;
    // No click happens for this form. Setting the radio button from the file must enable the
    // interval controls just as the user's click does.
    writeFile(dir / "Tienda.ini", "[TRAY_Mercalo_Varo]\nAuto=1\nManual=0\n");
    TForm2 cargada;
    cargada.IniOut1().setFileName(q(dir / "Tienda.ini"));
    cargada.IniOut1().Load();
    EXPECT_TRUE(cargada.RadioButton3()->isChecked());
    EXPECT_TRUE(habilitados(cargada));
}

TEST(Form2, TheUpDownRunsFromOneToNinetyNineWithoutWrapping) {
    TForm2 f;
    f.RadioButton3()->click();
    EXPECT_EQ(f.UpDown1()->minimum(), 1);
    EXPECT_EQ(f.UpDown1()->maximum(), 99);
    EXPECT_EQ(f.Edit1()->maxLength(), 2);
    // The value stops at each end: a step up from 99 stays at 99 instead of wrapping to 1, and
    // values set from code are clamped, 0 to 1 and 150 to 99.
    f.UpDown1()->setValue(99);
    f.UpDown1()->stepUp();
    EXPECT_EQ(f.UpDown1()->value(), 99);
    f.UpDown1()->setValue(1);
    f.UpDown1()->stepDown();
    EXPECT_EQ(f.UpDown1()->value(), 1);
    f.UpDown1()->setValue(0);
    EXPECT_EQ(f.UpDown1()->value(), 1);
    f.UpDown1()->setValue(150);
    EXPECT_EQ(f.UpDown1()->value(), 99);
    EXPECT_EQ(f.Edit1()->text(), "99");
}

TEST(Form2, TheNumberBoxTakesOnlyDigits) {
    TForm2 f;
    // The interval controls start disabled and would ignore the typed keys, so automatic mode has
    // to come first.
    f.RadioButton3()->click();
    // With "30" selected, the first accepted digit replaces it and the next is appended, giving
    // "7" and then 75. Rejected characters must leave both text and selection alone. Keys are sent
    // to the spin box and to its inner edit, since either can receive them.
    f.Edit1()->selectAll();
    escribe(f.UpDown1(), "a");
    escribe(f.Edit1(), "-x ");
    EXPECT_EQ(f.Edit1()->text(), "30");
    EXPECT_EQ(f.UpDown1()->value(), 30);
    escribe(f.UpDown1(), "7");
    EXPECT_EQ(f.Edit1()->text(), "7");
    escribe(f.UpDown1(), "5");
    EXPECT_EQ(f.UpDown1()->value(), 75);
    // Backspace arrives as a character too, so a filter that let only digits through would stop
    // the user from deleting.
    EXPECT_TRUE(f.Edit1KeyPress(u'\b'));
    for (const QChar c : QStringLiteral("a-+. "))
        EXPECT_FALSE(f.Edit1KeyPress(c)) << QString(c).toStdString();
}

TEST(Form2, TheUnitBoxTakesMAndHAndNoOtherText) {
    TForm2 f;
    f.RadioButton3()->click();
    escribe(f.ComboBox1(), "x");
    EXPECT_EQ(f.ComboBox1()->currentText(), "Minutos");
    // One letter picks the whole item, in either case, whether the key goes to the combo box or to
    // its inner edit.
    escribe(f.ComboBox1(), "h");
    EXPECT_EQ(f.ComboBox1()->currentText(), "Horas");
    escribe(f.ComboBox1()->lineEdit(), "M");
    EXPECT_EQ(f.ComboBox1()->currentText(), "Minutos");
    escribe(f.ComboBox1(), "H");
    EXPECT_EQ(f.ComboBox1()->currentText(), "Horas");
    escribe(f.ComboBox1(), "zq1");
    EXPECT_EQ(f.ComboBox1()->currentText(), "Horas");
    // Text that reaches the box otherwise (pasted) becomes "Minutos".
    f.ComboBox1()->lineEdit()->selectAll();
    // insert() involves no key event, so the letter filter never sees this text. "Horas" was
    // current, so the result is a real change to "Minutos" and not the old value being kept.
    f.ComboBox1()->lineEdit()->insert("Días");
    EXPECT_EQ(f.ComboBox1()->currentText(), "Minutos");
}

TEST(Form2, AFileWithoutItsKeysShowsManualAndMinutesAndSavingWritesTheFourKeys) {
    sa::test::TempDir dir;
    // A section the form knows nothing about; it must survive the save, with the form's own
    // section added after it.
    writeFile(dir / "Tienda.ini", "[TRANSMISION]\nTODO=1\n");
    TForm2 f;
    f.IniOut1().setFileName(q(dir.path()) + "/Tienda.Ini");
    // Loading replaces the 30 the form opens with: the missing Intervalo takes its default 0, the
    // range lifts that to 1, and 1 is what gets saved.
    f.IniOut1().Load();
    EXPECT_TRUE(f.RadioButton1()->isChecked());
    EXPECT_FALSE(f.RadioButton3()->isChecked());
    EXPECT_EQ(f.ComboBox1()->currentText(), "Minutos");
    EXPECT_EQ(f.UpDown1()->value(), 1);  // the default 0, kept within the range
    EXPECT_TRUE(f.IniOut1().Save());
    EXPECT_EQ(readFile(dir / "Tienda.ini"),
              "[TRANSMISION]\nTODO=1\n"
              "[TRAY_Mercalo_Varo]\nAuto=0\nManual=1\nIntervalo=1\nPatronTiempo=Minutos\n");
}

TEST(Form2, SavingAutomaticEveryTwoHoursWritesTheFourKeys) {
    sa::test::TempDir dir;
    // The keys stand in another order than the form's own and the lines end in CRLF. Save must
    // replace each value in place and keep both.
    writeFile(dir / "Tienda.ini",
              "[TRAY_Mercalo_Varo]\r\nManual=1\r\nAuto=0\r\nPatronTiempo=Minutos\r\n"
              "Intervalo=30\r\n");
    TForm2 f;
    f.IniOut1().setFileName(q(dir / "Tienda.ini"));
    f.IniOut1().Load();
    EXPECT_EQ(f.UpDown1()->value(), 30);
    f.RadioButton3()->click();
    f.UpDown1()->setValue(2);
    escribe(f.ComboBox1(), "h");
    EXPECT_TRUE(f.IniOut1().Save());
    EXPECT_EQ(readFile(dir / "Tienda.ini"),
              "[TRAY_Mercalo_Varo]\r\nManual=0\r\nAuto=1\r\nPatronTiempo=Horas\r\n"
              "Intervalo=2\r\n");
    // 2 hours × 3600 seconds × 1000 = 7200000 milliseconds.
    EXPECT_EQ(TForm1::TotalMiliSegundos(f.UpDown1()->value(), f.ComboBox1()->currentText()),
              7200000);

    // A unit stored in another spelling is shown as it stands.
    writeFile(dir / "Tienda.ini", "[TRAY_Mercalo_Varo]\nPatronTiempo=horas\n");
    // A fresh form, so no state from the first can hide the result. Loaded text does not get the
    // "Minutos" replacement that text inserted into the box gets.
    TForm2 otra;
    otra.IniOut1().setFileName(q(dir / "Tienda.ini"));
    otra.IniOut1().Load();
    EXPECT_EQ(otra.ComboBox1()->currentText(), "horas");
}

TEST(Form2, AcceptAndCancelEndTheDialogWithTheirResults) {
    TForm2 f;
    // open() shows the dialog and returns at once, so the test can click the buttons itself;
    // exec() would block here. The same form is opened twice, so the second result must replace
    // the first.
    f.open();
    f.btnAceptar()->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_FALSE(f.isVisible());
    f.open();
    f.btnCancelar()->click();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_TRUE(f.btnAceptar()->isDefault());
}

TEST(TotalMiliSegundos, UnitsAndNumbersOutsideATimersRange) {
    // "Dias" is counted like hours, so 2 gives 7200000. Zero and negative numbers give 0. 1000
    // hours would be 3600000000 ms, more than an int holds, so the result is capped at 2147483647.
    const struct {
        int n;
        const char* unidad;
        int ms;
    } casos[] = {{2, "Horas", 7200000},      {2, "Dias", 7200000}, {30, "Minutos", 1800000},
                 {5, "Segundos", 5000},      {0, "Minutos", 0},    {-3, "Minutos", 0},
                 {1000, "Horas", 2147483647}};
    for (const auto& caso : casos)
        EXPECT_EQ(TForm1::TotalMiliSegundos(caso.n, QString::fromUtf8(caso.unidad)), caso.ms)
            << caso.n << " " << caso.unidad;
}
