/*
 * Checks the gradient band, the status bar that holds controls and the file dialogs with an extra
 * control. The gradient's arithmetic is checked on plain numbers, its painting on grabbed pixels.
 * The dialog tests arm whenShown before they call Execute, since Execute returns only once the
 * dialog has closed; the armed timer then acts on the open dialog from within its event loop. The
 * static filter functions are checked without showing a dialog.
 */
#include "testsupport/TestSupport.h"
#include "ui/FrStatus.h"
#include "ui/NetGradient.h"
#include "ui/SRDlgs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include "ui/testing/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sa::ui;

TEST(NetGradient, StartsWithTheDesignDefaults) {
    TNetGradient band;
    EXPECT_EQ(band.size(), QSize(400, 25));
    EXPECT_EQ(band.BeginColor(), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(band.EndColor(), band.palette().color(QPalette::Button));
    EXPECT_EQ(band.FillDirection(), TNetGradient::fdLeftToRight);
    EXPECT_EQ(band.NumberOfColors(), 255);
    EXPECT_EQ(band.Caption(), "TNetGradient");
    EXPECT_EQ(band.TextTop(), 5);
    EXPECT_EQ(band.TextLeft(), 12);
    EXPECT_TRUE(band.font().bold());
    EXPECT_FALSE(band.AutoSize());
}

TEST(NetGradient, BandsSplitTheWidthAndStepTheColours) {
    // Width 10 in 4 bands: edges 0, 2.5 -> 3, 5, 7.5 -> 8, 10; colours from (0,0,0) to
    // (255,30,9) in thirds, each division truncated.
    const auto bands = TNetGradient::bands(10, QColor(0, 0, 0), QColor(255, 30, 9), 4,
                                           TNetGradient::fdLeftToRight);
    ASSERT_EQ(bands.size(), 4u);
    // Each right edge is the next band's left edge, so the bands cover the width without gap or
    // overlap.
    const int edges[][2] = {{0, 3}, {3, 5}, {5, 8}, {8, 10}};
    const QColor colors[] = {QColor(0, 0, 0), QColor(85, 10, 3), QColor(170, 20, 6),
                             QColor(255, 30, 9)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bands[i].left, edges[i][0]) << i;
        EXPECT_EQ(bands[i].right, edges[i][1]) << i;
        EXPECT_EQ(bands[i].color, colors[i]) << i;
    }
    // Falling values: (200,100,50) to (0,0,0) in 3 bands halves each step.
    const auto falling = TNetGradient::bands(6, QColor(200, 100, 50), QColor(0, 0, 0), 3,
                                             TNetGradient::fdLeftToRight);
    // Band 1 of bands 0 to 2 lies halfway between the colours: 200 gives 100, 100 gives 50 and 50
    // gives 25.
    EXPECT_EQ(falling[1].color, QColor(100, 50, 25));
}

TEST(NetGradient, OneColourPaintsOneBandOfTheBeginColour) {
    // Four bands step the colour in thirds, so a single band leaves no step to divide by. Counts
    // of 1 and 0 both give one band over the whole width.
    for (int count : {1, 0}) {
        const auto bands =
            TNetGradient::bands(400, Qt::red, Qt::blue, count, TNetGradient::fdLeftToRight);
        ASSERT_EQ(bands.size(), 1u) << count;
        EXPECT_EQ(bands[0].left, 0);
        EXPECT_EQ(bands[0].right, 400);
        EXPECT_EQ(bands[0].color, QColor(Qt::red));
    }
}

TEST(NetGradient, RightToLeftPaintsTheEndColourAtTheLeft) {
    TNetGradient band;
    band.setCaption("");
    band.setBeginColor(QColor(0, 0, 255));
    band.setEndColor(QColor(255, 0, 0));
    band.setFillDirection(TNetGradient::fdRightToLeft);
    const QImage image = band.grab().toImage();
    // The band still has its default size of 400 by 25, so x 0 and x 399 are the outermost columns
    // and y 12 is the middle row.
    EXPECT_EQ(QColor(image.pixel(0, 12)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(399, 12)), QColor(0, 0, 255));
    band.setFillDirection(TNetGradient::fdLeftToRight);
    EXPECT_EQ(QColor(band.grab().toImage().pixel(0, 12)), QColor(0, 0, 255));
}

TEST(FriendlyStatusBar, HoldsControlsWhereTheyArePlaced) {
    TFriendlyStatusBar bar;
    bar.resize(600, 30);
    // The buttons start without a parent; InsertControl makes the bar their parent, which then
    // also deletes them.
    auto* close = new QPushButton("Cerrar");
    auto* help = new QPushButton("Ayuda");
    bar.InsertControl(close, QRect(420, 2, 75, 25));
    bar.InsertControl(help, QRect(510, 2, 75, 25));
    bar.show();
    // The message is shown before the checks, so they also prove that a message neither hides nor
    // moves the controls.
    bar.showMessage("Verificando la tabla Productos");
    QApplication::processEvents();
    EXPECT_EQ(close->parentWidget(), &bar);
    EXPECT_EQ(close->geometry(), QRect(420, 2, 75, 25));
    EXPECT_EQ(help->geometry(), QRect(510, 2, 75, 25));
    EXPECT_TRUE(close->isVisible());
    EXPECT_TRUE(help->isVisible());
    // The controls reach down to 2 + 25 = 27, so a height of 29 leaves the same 2 pixels below
    // them as above.
    EXPECT_GE(bar.sizeHint().height(), 29);
}

namespace {

// Runs `act` on the file dialog once it is shown.
void whenShown(TExtDialog& dialog, std::function<void(QFileDialog*)> act) {
    // Polls every 10 ms, because Dialog() can still be null or hidden when the test arms the
    // timer. The lambda copies `act` but holds the dialog by reference, so the dialog must outlive
    // the polling.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, &dialog, act] {
        if (QFileDialog* shown = dialog.Dialog(); shown && shown->isVisible()) {
            // Stopped before `act` runs, so that `act` runs once even if it lets events through.
            // The timer is emitting its own signal here, hence deleteLater and not delete.
            timer->stop();
            timer->deleteLater();
            act(shown);
        }
    });
    timer->start();
}

}  // namespace

TEST(ExtraControlDialogs, TheCheckBoxCaptionChangesAtOnceAndStartsUncheckedEveryTime) {
    sa::test::TempDir dir("export");
    TChkbSaveDialog dialog;
    dialog.InitialDir = QString::fromStdString(dir.path().string());
    dialog.DefaultExt = "csv";
    dialog.Filter =
        "Archivos de Excel (*.xls)|*.XLS|Archivos HTML (*.htm,*.html)|*.htm;*.html|"
        "Archivos para Outlook (*.csv)|*.csv";
    dialog.FilterIndex = 3;
    dialog.setTextoCheckBox("Guardar todo el listado");
    int clicks = 0;
    dialog.OnClickCheckBox = [&](TChkbOpenDialog& sender) {
        ++clicks;
        EXPECT_TRUE(sender.DialogoCheckBox()->isChecked());
    };
    // Checked before the dialog opens, to show that Execute clears the box. As `clicks` ends at 1,
    // neither this call nor the clearing reaches OnClickCheckBox; only the click does.
    dialog.DialogoCheckBox()->setChecked(true);

    // These are filled in while the dialog is open, because after Execute the dialog is gone and
    // the panel has been taken out of it.
    QString captionWhileShown;
    bool uncheckedWhenShown = false;
    bool insideDialog = false;
    whenShown(dialog, [&](QFileDialog* shown) {
        uncheckedWhenShown = !dialog.DialogoCheckBox()->isChecked();
        insideDialog =
            shown->isAncestorOf(dialog.DialogoCheckBox()) && dialog.DialogoCheckBox()->isVisible();
        dialog.setTextoCheckBox("Guardar sólo lo seleccionado");
        // Looked up by object name inside the shown dialog, which proves that the new caption
        // reached the box the user sees.
        captionWhileShown = shown->findChild<QCheckBox*>("DialogoCheckBox")->text();
        dialog.DialogoCheckBox()->click();
        // The name has no extension; the "csv" expected below is the one that filter 3 lists.
        shown->selectFile(QString::fromStdString((dir / "clientes").string()));
        // QFileDialog::accept is protected, so it is invoked by name through the meta-object.
        QMetaObject::invokeMethod(shown, "accept");
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(uncheckedWhenShown);
    EXPECT_TRUE(insideDialog);
    EXPECT_EQ(captionWhileShown, "Guardar sólo lo seleccionado");
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(dialog.DialogoCheckBox()->isChecked());  // read by the caller afterwards
    EXPECT_EQ(dialog.FileName, QString::fromStdString((dir / "clientes.csv").string()));
    EXPECT_EQ(dialog.FilterIndex, 3);
    EXPECT_EQ(dialog.Dialog(), nullptr);
    EXPECT_EQ(dialog.ExtraPanel()->parent(), nullptr);  // taken back from the closed dialog
}

TEST(ExtraControlDialogs, TheButtonDialogCallsItsHandlerAndCancelChoosesNothing) {
    TBotonOpenDialog dialog;
    dialog.setTextoBoton("Vista previa");
    // Set beforehand to show that a cancelled dialog leaves the earlier name untouched.
    dialog.FileName = "anterior.zip";
    int clicks = 0;
    dialog.OnClickBoton = [&](TBotonOpenDialog&) { ++clicks; };
    QString title;
    whenShown(dialog, [&](QFileDialog* shown) {
        title = shown->windowTitle();
        EXPECT_EQ(shown->findChild<QPushButton*>("ExtraBoton")->text(), "Vista previa");
        dialog.ExtraBoton()->click();
        shown->reject();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(clicks, 1);
    // No title was set, so this is the dialog's default one.
    EXPECT_EQ(title, "Abrir");
    EXPECT_EQ(dialog.FileName, "anterior.zip");
}

// The dialog shows the filters without their patterns; the one chosen is still read
// back, and a name typed without an extension takes the chosen filter's.
TEST(ExtraControlDialogs, TheChosenFilterIsReadBackAndGivesItsExtension) {
    sa::test::TempDir dir;
    // Each dialog starts at filter 3, so the rows with 1 and 2 prove that the user's choice is
    // read back. Filter 2 lists two patterns and gives the first, "htm"; a name typed with its own
    // extension keeps it, as "lista.txt" does.
    const struct {
        int chosen;
        const char* typed;
        const char* file;
    } cases[] = {
        {1, "lista", "lista.xls"},
        {2, "lista", "lista.htm"},
        {3, "lista", "lista.csv"},
        {2, "lista.txt", "lista.txt"},
    };
    for (const auto& c : cases) {
        TChkbSaveDialog dialog;
        dialog.InitialDir = QString::fromStdString(dir.path().string());
        dialog.DefaultExt = "csv";
        dialog.Filter =
            "Archivos de Excel (*.xls)|*.XLS|Archivos HTML (*.htm,*.html)|*.htm;*.html|"
            "Archivos para Outlook (*.csv)|*.csv";
        dialog.FilterIndex = 3;
        whenShown(dialog, [&](QFileDialog* shown) {
            // Filters count from 1 and the list from 0, hence the minus one.
            shown->selectNameFilter(TExtDialog::nameFilters(dialog.Filter).at(c.chosen - 1));
            // What the user types (selectFile leaves a focused name box alone).
            shown->setDirectory(QString::fromStdString(dir.path().string()));
            // "fileNameEdit" is the object name of the name box in Qt's own file dialog; a native
            // dialog would have no such child.
            shown->findChild<QLineEdit*>("fileNameEdit")->setText(c.typed);
            QMetaObject::invokeMethod(shown, "accept");
        });
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(dialog.FilterIndex, c.chosen) << c.file;
        EXPECT_EQ(dialog.FileName, QString::fromStdString((dir / c.file).string()));
    }
}

TEST(ExtraControlDialogs, ADefaultExtensionFollowsTheFilterThatNamesOne) {
    const QString filter =
        "Archivos HTML (*.htm,*.html)|*.htm;*.html|Archivos de Excel "
        "(*.xls)|*.XLS|Todos|*.*";
    EXPECT_EQ(TExtDialog::defaultSuffix(filter, 1, "html"), "html");  // listed by the filter
    EXPECT_EQ(TExtDialog::defaultSuffix(filter, 1, "csv"), "htm");
    // The extension comes out in lower case although the pattern is written *.XLS.
    EXPECT_EQ(TExtDialog::defaultSuffix(filter, 2, "html"), "xls");
    EXPECT_EQ(TExtDialog::defaultSuffix(filter, 3, "html"), "html");  // names no extension
    // Filters count from 1, so index 0 selects none and the default extension stands.
    EXPECT_EQ(TExtDialog::defaultSuffix(filter, 0, "html"), "html");
    EXPECT_EQ(TExtDialog::defaultSuffix(filter, 2, ""), "");  // none asked for
    // A filter is found by its description alone or with the patterns that nameFilters appends.
    // The result counts from 1, and 0 means that no filter matches.
    EXPECT_EQ(TExtDialog::filterIndex(filter, "Archivos de Excel (*.xls)"), 2);
    EXPECT_EQ(TExtDialog::filterIndex(filter, "Archivos de Excel (*.xls) (*.XLS)"), 2);
    EXPECT_EQ(TExtDialog::filterIndex(filter, "Otra"), 0);
}

TEST(ExtraControlDialogs, FiltersBecomeNameFiltersInOrder) {
    // The text is split at "|" into pairs of description and patterns. The semicolons between
    // patterns become the blanks that Qt's name filters use, and the patterns keep their case.
    EXPECT_EQ(TExtDialog::nameFilters("Archivos HTML (*.htm,*.html)|*.htm;*.html|Archivos de "
                                      "Excel (*.xls)|*.XLS"),
              (QStringList{"Archivos HTML (*.htm,*.html) (*.htm *.html)",
                           "Archivos de Excel (*.xls) (*.XLS)"}));
    EXPECT_EQ(TExtDialog::nameFilters(""), QStringList{});
    // A description with no pattern part after it makes no pair, so no filter results.
    EXPECT_EQ(TExtDialog::nameFilters("Sin patrón"), QStringList{});
}
