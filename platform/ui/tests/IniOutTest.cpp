/*
 * Checks that the settings of a form survive a trip through the registry, and that properties
 * convert to and from text. Load fills each property a settings line names from the stored text,
 * or from the line's default when nothing is stored; Save writes the current texts back. The tests
 * change controls directly, call Load or Save, then compare controls and registry. They count on
 * their keys being absent at the start, since leftover values would take the place of the
 * defaults. The last test leaves the registry out and works on findComponent and findProperty
 * alone.
 */
#include "ui/FormProperties.h"
#include "ui/IniOut.h"
#include "ui/NetGradient.h"
#include "winqt/RegistryKey.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <QWidget>
#include "ui/testing/QtPrinters.h"

#include <gtest/gtest.h>

using namespace sa::ui;
using sa::win::RegistryKey;
using sa::win::RootKey;

namespace {

const QString kPrincipal = "\\Software\\TOLVANE\\StoreAdmin\\Principal";
// The leading backslash does not change which key is meant: a test below creates this key without
// it, and Load still finds the values through the form's lines.
const QString kTBar = "\\Software\\TOLVANE\\StoreAdmin\\General\\TBar";
const QString kListado = "\\Software\\TOLVANE\\StoreAdmin\\Pedidos\\Listado";

// A window as the programs build them: named controls and its settings lines.
struct Form {
    // Parent of all the controls below, which are deleted with it, so the raw pointers are good
    // only while the Form lives.
    QWidget window;
    QToolBar* toolbar;
    QCheckBox* autoSize;
    QComboBox* icons;
    QTableWidget* grid;
    QAction* largeIcons;
    QLineEdit* font;
    TIniOut* settings;

    Form() {
        // The first field of a settings line refers to these object names, so a control renamed
        // here must be renamed in Items too.
        window.setObjectName("frmPrincipal");
        toolbar = new QToolBar(&window);
        toolbar->setObjectName("tbPrincipal");
        autoSize = new QCheckBox(&window);
        autoSize->setObjectName("chkTamanoTBar");
        icons = new QComboBox(&window);
        icons->setObjectName("cmbIcono");
        icons->addItems({"Iconos grandes", "Iconos pequeños"});
        grid = new QTableWidget(2, 3, &window);
        grid->setObjectName("grdPedidos");
        largeIcons = new QAction("Iconos grandes", &window);
        largeIcons->setObjectName("VistaIconosGrandes_PopupMenu");
        largeIcons->setCheckable(true);
        font = new QLineEdit(&window);
        font->setObjectName("dlgNuevo");
        // The grid's column widths are the form's own properties.
        for (int column = 0; column < 3; ++column)
            defineProperty(
                grid, QString("AnchoColumna%1").arg(column),
                [this, column] { return QString::number(grid->columnWidth(column)); },
                [this, column](const QString& text) {
                    // Text that is not a whole number returns false before the width is touched,
                    // so a bad stored value leaves the column as it was.
                    bool ok = false;
                    const int width = text.toInt(&ok);
                    if (ok)
                        grid->setColumnWidth(column, width);
                    return ok;
                });
        settings = new TIniOut(&window);
        // Fields are component, property, default, key and value name, then two numbers, the last
        // of which is 1 for a line that is loaded but never saved. The font default is itself a
        // list split by bars, so it can sit inside one field.
        settings->Items = {
            "frmPrincipal;Left;0;" + kPrincipal + ";frmIzq;1;0",
            "frmPrincipal;Top;0;" + kPrincipal + ";frmSup;1;0",
            "frmPrincipal;Height;462;" + kPrincipal + ";frmAlto;1;0",
            "frmPrincipal;Width;739;" + kPrincipal + ";frmAncho;1;0",
            "frmPrincipal;WindowState;wsMaximized;" + kPrincipal + ";frmEstado;1;0",
            "tbPrincipal;Visible;True;" + kTBar + ";VisibleTBar;1;0",
            "chkTamanoTBar;Checked;True;" + kTBar + ";TamanoTBar;1;0",
            "cmbIcono;ItemIndex;1;" + kTBar + ";ItemCmbIcono;1;0",
            "grdPedidos;AnchoColumna0;100;" + kTBar + ";Ancho0;1;0",
            "grdPedidos;AnchoColumna2;100;" + kTBar + ";Ancho2;1;0",
            "VistaIconosGrandes_PopupMenu;Checked;False;" + kTBar + ";VistaIconosGrandes;1;0",
            "dlgNuevo;Font;1|clWindowText|-11|MS Sans Serif|fpDefault|8|[];" + kListado +
                ";FontNuevo;1;0",
        };
    }
};

// An absent value comes back as a visible marker, so a failed comparison shows that nothing was
// stored instead of showing an empty text.
QString stored(const QString& key, const QString& name) {
    return RegistryKey(RootKey::CurrentUser, key).readString(name).value_or("<missing>");
}

}  // namespace

// The combo box and the toolbar are first moved away from their defaults (index 0 against 1,
// hidden against visible), so the checks prove that Load really set them.
TEST(IniOut, AnEmptyRegistryGivesEveryPropertyItsDefault) {
    Form form;
    form.icons->setCurrentIndex(0);
    form.toolbar->hide();
    form.settings->Load();
    // The rectangle holds the four numbers of the Left, Top, Width and Height lines although the
    // state is maximized, because the window is never shown and so never resized to the screen.
    EXPECT_EQ(form.window.geometry(), QRect(0, 0, 739, 462));
    EXPECT_TRUE(form.window.windowState() & Qt::WindowMaximized);
    // isHidden reports the toolbar's own flag; isVisible would be false here in any case, as the
    // parent window is not on screen.
    EXPECT_FALSE(form.toolbar->isHidden());
    EXPECT_TRUE(form.autoSize->isChecked());
    EXPECT_EQ(form.icons->currentIndex(), 1);
    EXPECT_EQ(form.grid->columnWidth(0), 100);
    EXPECT_FALSE(form.largeIcons->isChecked());
    EXPECT_EQ(form.font->font().family(), "MS Sans Serif");
    EXPECT_EQ(form.font->font().pointSize(), 8);
    EXPECT_FALSE(RegistryKey(RootKey::CurrentUser, kPrincipal).exists());  // Load writes nothing
}

// The inner block destroys the first form before the second is built, so the registry is the one
// thing that can carry the layout across.
TEST(IniOut, AFormLayoutIsRestoredWhenTheFormIsCreatedAgain) {
    {
        Form form;
        form.settings->Load();
        // Load has just applied the default wsMaximized; without clearing it the state would not
        // be stored as wsNormal below.
        form.window.setWindowState(Qt::WindowNoState);
        form.window.setGeometry(40, 30, 800, 600);
        form.toolbar->hide();
        form.autoSize->setChecked(false);
        form.icons->setCurrentIndex(0);
        form.grid->setColumnWidth(0, 55);
        form.grid->setColumnWidth(2, 210);
        form.largeIcons->setChecked(true);
        QFont bold("DejaVu Sans");
        bold.setPointSize(11);
        bold.setBold(true);
        form.font->setFont(bold);
        QPalette red = form.font->palette();
        red.setColor(QPalette::WindowText, Qt::red);
        form.font->setPalette(red);
        form.settings->Save();
    }
    EXPECT_EQ(stored(kPrincipal, "frmAncho"), "800");
    EXPECT_EQ(stored(kPrincipal, "frmEstado"), "wsNormal");
    // Booleans are written as 0 or 1, although the defaults in the lines are spelled True and
    // False.
    EXPECT_EQ(stored(kTBar, "VisibleTBar"), "0");
    // The third field is the height in pixels, negative, next to the size in points: 11 points at
    // 96 dots per inch is 11 * 96 / 72 = 14.67, stored as -15. The default pairs 8 points with -11
    // in the same way.
    EXPECT_EQ(stored(kListado, "FontNuevo"), "1|clRed|-15|DejaVu Sans|fpDefault|11|[fsBold]");

    Form again;  // a restart: a new form over the same registry
    again.settings->Load();
    EXPECT_EQ(again.window.geometry(), QRect(40, 30, 800, 600));
    EXPECT_FALSE(again.window.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(again.toolbar->isHidden());
    EXPECT_FALSE(again.autoSize->isChecked());
    EXPECT_EQ(again.icons->currentIndex(), 0);
    EXPECT_EQ(again.grid->columnWidth(0), 55);
    EXPECT_EQ(again.grid->columnWidth(2), 210);
    EXPECT_TRUE(again.largeIcons->isChecked());
    EXPECT_EQ(again.font->font().pointSize(), 11);
    EXPECT_TRUE(again.font->font().bold());
    EXPECT_EQ(again.font->palette().color(QPalette::WindowText), QColor(Qt::red));
}

TEST(IniOut, StoredTextsAreReadAsTheFormatSays) {
    RegistryKey key =
        RegistryKey::create(RootKey::CurrentUser, "Software\\TOLVANE\\StoreAdmin\\General\\TBar");
    key.writeString("TamanoTBar", "True");
    key.writeString("VisibleTBar", "no");
    key.writeString("ItemCmbIcono", "grande");  // not a number: left unchanged
    key.writeDWord("VistaIconosGrandes", 1);    // another type: the line fails
    Form form;
    form.autoSize->setChecked(false);
    // Index 0 differs from the line's default of 1, so the check after Load can tell a property
    // left alone from one that fell back to its default.
    form.icons->setCurrentIndex(0);
    form.largeIcons->setChecked(false);
    form.settings->Load();
    EXPECT_TRUE(form.autoSize->isChecked());
    // The text "no" counts as false; had it been refused or ignored, the toolbar would still be
    // showing.
    EXPECT_TRUE(form.toolbar->isHidden());
    EXPECT_EQ(form.icons->currentIndex(), 0);
    EXPECT_FALSE(form.largeIcons->isChecked());
    EXPECT_EQ(form.grid->columnWidth(0), 100);  // later lines still processed
}

// Of the five lines just one may reach the registry. The first is load-only, the third names a
// component that does not exist, the fourth a property that UpDown1 lacks, and the fifth has blank
// names. Neither Load nor Save may stop at the bad ones.
TEST(IniOut, ALoadOnlyLineIsReadButNeverWrittenBack) {
    QWidget window;
    window.setObjectName("TForm2");
    auto* manual = new QCheckBox(&window);
    manual->setObjectName("RadioButton1");
    auto* interval = new QSpinBox(&window);
    interval->setObjectName("UpDown1");
    interval->setRange(1, 99);
    TIniOut settings(&window);
    settings.Items = {
        "RadioButton1;Checked;True;Software\\Tolvane\\StoreAdmin\\Sync;Manual;1;1",
        "UpDown1;Position;30;Software\\Tolvane\\StoreAdmin\\Sync;Intervalo;1;0",
        "Falta;Checked;True;Software\\Tolvane\\StoreAdmin\\Sync;Falta;1;0",
        "UpDown1;NoExiste;1;Software\\Tolvane\\StoreAdmin\\Sync;NoExiste;1;0",
        " ; ;x; ; ;1;0",
    };
    settings.Load();
    EXPECT_TRUE(manual->isChecked());
    EXPECT_EQ(interval->value(), 30);
    interval->setValue(45);
    settings.Save();
    const RegistryKey key(RootKey::CurrentUser, "Software\\Tolvane\\StoreAdmin\\Sync");
    // Comparing the whole list of names also catches a value written by mistake for one of the
    // other four lines.
    EXPECT_EQ(key.valueNames(), QStringList{"Intervalo"});
    EXPECT_EQ(key.readString("Intervalo"), "45");
}

// With a root that has no keys, Load still applies the defaults and Save does nothing.
TEST(IniOut, RootsWithoutKeysLoadDefaultsAndSaveNothing) {
    QWidget window;
    window.setObjectName("frmOpciones");
    auto* check = new QCheckBox(&window);
    check->setObjectName("ChecaConfTBar");
    TIniOut settings(&window);
    settings.RegistryRoot = TRegRoots::DYN_DATA;
    settings.Items = {"ChecaConfTBar;Checked;True;Software\\X;ChecaConfTBar;1;0"};
    settings.Load();
    EXPECT_TRUE(check->isChecked());
    settings.Save();
    // Guards against a Save that falls back to the current user's root when its own cannot be
    // used.
    EXPECT_FALSE(RegistryKey(RootKey::CurrentUser, "Software\\X").exists());
    // The root is taken from the field at the time of the call, so the same object can be switched
    // to another root between two saves.
    settings.RegistryRoot = TRegRoots::LOCAL_MACHINE;
    settings.Save();
    EXPECT_EQ(RegistryKey(RootKey::LocalMachine, "Software\\X").readString("ChecaConfTBar"), "1");
}

TEST(FormProperties, QtPropertiesAreConvertedByTheirType) {
    QWidget window;
    window.setObjectName("frmControlArchivos");
    auto* band = new TNetGradient(&window);
    band->setObjectName("NetGradient1");

    // Components are found without regard to case, the owner by its own name.
    EXPECT_EQ(findComponent(&window, "netgradient1"), band);
    EXPECT_EQ(findComponent(&window, "FRMCONTROLARCHIVOS"), &window);
    EXPECT_EQ(findComponent(&window, "Nada"), nullptr);

    // Each row gives a property's text on a new gradient, then a different text to set, which must
    // read back unchanged.
    struct Case {
        const char* property;
        const char* before;
        const char* text;
    };
    const Case cases[] = {
        {"FillDirection", "fdLeftToRight", "fdRightToLeft"},
        {"NumberOfColors", "255", "16"},
        {"BeginColor", "clGray", "clRed"},
        {"Caption", "TNetGradient", "Tienda 1"},
        {"AutoSize", "0", "1"},
        {"TextLeft", "12", "20"},
    };
    for (const Case& c : cases) {
        // The lower-case name shows that properties, like components, are found without regard to
        // case.
        auto p = findProperty(band, QString(c.property).toLower());
        // Stops the test when the property is not found, because the next lines use the pointer.
        ASSERT_TRUE(p) << c.property;
        EXPECT_EQ(p->text(), c.before) << c.property;
        EXPECT_TRUE(p->setText(c.text)) << c.property;
        EXPECT_EQ(p->text(), c.text) << c.property;
    }
    EXPECT_EQ(band->FillDirection(), TNetGradient::fdRightToLeft);
    EXPECT_EQ(band->BeginColor(), QColor(Qt::red));
    // A text that does not convert leaves the property as it was.
    EXPECT_FALSE(findProperty(band, "NumberOfColors")->setText("muchos"));
    EXPECT_FALSE(findProperty(band, "FillDirection")->setText("fdArriba"));
    EXPECT_EQ(band->NumberOfColors(), 16);
    EXPECT_EQ(findProperty(band, "Inexistente"), nullptr);
    // Visible and Enabled are the control's own flags, whatever its window's.
    EXPECT_EQ(findProperty(band, "Visible")->text(), "1");
    // Qt reports a child of a disabled window as disabled too, so a plain isEnabled would give 0
    // here; the property must keep the control's own setting.
    window.setEnabled(false);
    EXPECT_EQ(findProperty(band, "Enabled")->text(), "1");
}
