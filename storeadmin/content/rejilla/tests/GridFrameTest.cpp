// The list frames' shared grid machinery on a bare frame under offscreen: where the
// actions go, what a failing action shows, the selection and its current row, the
// text copied from the selection, and the keys of the grid.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QWidget>

#include "error/Error.h"
#include "messages/testing/ScriptedMessages.h"
#include "rejilla/GridFrame.h"

using namespace sa::storeadmin;

namespace {

// One caption per column; the rows made by llena hold three cells to match.
const char* const kTitulos[] = {"Clave", "Nombre", "Correo"};

// A frame without any action, so each test adds just the ones it checks. The widget is declared
// before the grid frame because the frame is built on it, and members are destroyed in reverse
// order.
struct GridFrameTest : ::testing::Test {
    QWidget marco;
    GridFrame rejilla{marco, QStringLiteral("grdPrueba"), kTitulos, QStringLiteral("&Prueba")};

    // Row f holds "K", "N" and "C" followed by f, so a text read back tells both its row and its
    // column. The model owns the items.
    void llena(int filas) {
        for (int f = 0; f < filas; ++f)
            rejilla.model()->appendRow({new QStandardItem(QStringLiteral("K%1").arg(f)),
                                        new QStandardItem(QStringLiteral("N%1").arg(f)),
                                        new QStandardItem(QStringLiteral("C%1").arg(f))});
    }
    // The current row is apart from the selected ones; without a valid current index this gives
    // -1.
    int actual() const { return rejilla.grid()->selectionModel()->currentIndex().row(); }
};

// An action with a shortcut is also added to the frame's widget, while "Detalle...", which has
// none, is missing from the widget's own list.
TEST_F(GridFrameTest, ActionsGoToMenuAndBarAndAMenuActionOnlyToTheMenu) {
    QAction* detalle = rejilla.addAction("Detalle...", [] {});
    QAction* copiar = rejilla.addAction(
        "Copiar", [] {}, "Ctrl+C");
    QAction* todo = rejilla.addMenuAction(
        "Seleccionar", [] {}, "Ctrl+E");

    EXPECT_EQ(rejilla.menu()->actions(), (QList<QAction*>{detalle, copiar, todo}));
    EXPECT_EQ(rejilla.bar()->actions(), (QList<QAction*>{detalle, copiar}));
    // Shortcuts work anywhere inside the frame.
    EXPECT_EQ(marco.actions(), (QList<QAction*>{copiar, todo}));
    EXPECT_EQ(copiar->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
    EXPECT_EQ(copiar->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    EXPECT_EQ(rejilla.grid()->objectName(), QStringLiteral("grdPrueba"));
    EXPECT_EQ(rejilla.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Correo"));
}

// The icon text is set explicitly because Qt otherwise derives it from the text. The two then
// differ, and a search for "Grabar" finds the action only when the last argument asks for icon
// texts too.
TEST_F(GridFrameTest, AnActionIsFoundByItsTextAndByItsIconTextOnlyWhenAsked) {
    QAction* grabar = rejilla.addAction("Grabar", [] {});
    grabar->setText(QStringLiteral("Grabar el registro"));
    grabar->setIconText(QStringLiteral("Grabar"));

    EXPECT_EQ(rejilla.action(QStringLiteral("Grabar el registro")), grabar);
    EXPECT_EQ(rejilla.action(QStringLiteral("Grabar")), nullptr);
    EXPECT_EQ(rejilla.action(QStringLiteral("Grabar"), true), grabar);
}

// The exception must stop inside the frame's handler: trigger returns normally, and the message is
// caught by the scripted boxes instead of being shown.
TEST_F(GridFrameTest, AFailingActionShowsTheSystemsTextInAnErrorBox) {
    sa::ui::ScriptedMessages cajas;
    QAction* a = rejilla.addAction("Eliminar", [] { throw sa::UserError("No se pudo borrar."); });

    a->trigger();

    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().kind, sa::ui::MessageKind::Error);
    EXPECT_EQ(cajas.last().text, QStringLiteral("No se pudo borrar."));
}

// "Importar..." is no shared action, so enable must leave it as it was; it is switched off first
// to show that.
TEST_F(GridFrameTest, TheSharedActionsAreSetByCaptionAndTheMailHintOnlyWhenAsked) {
    QAction* detalle = rejilla.addAction("Detalle...", [] {});
    QAction* correo = rejilla.addAction("Enviar correo", [] {});
    QAction* propia = rejilla.addAction("Importar...", [] {});
    propia->setEnabled(false);
    ListActions a;
    a.mail = true;
    a.mailHint = ListActions::MailHint::One;

    rejilla.enable(a, QStringLiteral("varios"), QStringLiteral("uno"));
    EXPECT_FALSE(detalle->isEnabled());
    EXPECT_TRUE(correo->isEnabled());
    EXPECT_FALSE(propia->isEnabled());
    EXPECT_EQ(correo->toolTip(), QStringLiteral("uno"));

    // The tool tip "uno" from the round before must survive, although the detail flag changes in
    // the same call.
    a.mailHint = ListActions::MailHint::Unchanged;
    a.detail = true;
    rejilla.enable(a, QStringLiteral("varios"), QStringLiteral("uno"));
    EXPECT_TRUE(detalle->isEnabled());
    EXPECT_EQ(correo->toolTip(), QStringLiteral("uno"));

    a.mailHint = ListActions::MailHint::General;
    rejilla.enable(a, QStringLiteral("varios"), QStringLiteral("uno"));
    EXPECT_EQ(correo->toolTip(), QStringLiteral("Enviar un correo"));
}

// The first row passed becomes the current one, here 3, while the selected rows are reported
// sorted.
TEST_F(GridFrameTest, SelectedRowsComeInAscendingOrder) {
    llena(5);
    rejilla.selectRows({3, 1, 4});

    EXPECT_EQ(rejilla.selectedRows(), (QList<int>{1, 3, 4}));
    EXPECT_EQ(actual(), 3);
}

// With three rows, 7 and -1 lie outside. For {7, 1} row 1 is selected either way, but the current
// row goes to -1 or stays at 2, depending on the flag. An empty list leaves the current row at 2
// even when the flag is false.
TEST_F(GridFrameTest, AFirstRowOutsideTheGridClearsOrKeepsTheCurrentRowAsAsked) {
    struct Caso {
        QList<int> filas;
        bool conserva;
        QList<int> seleccionadas;
        int actual;
    };
    const Caso casos[] = {
        {{7, 1}, false, {1}, -1}, {{7, 1}, true, {1}, 2}, {{-1}, true, {}, 2},
        {{0}, true, {0}, 0},      {{}, false, {}, 2},
    };
    llena(3);
    for (const Caso& c : casos) {
        // Puts selection and current row back on 2 before each case, so a current row of 2
        // afterwards means it was kept.
        rejilla.selectRows({2});
        rejilla.selectRows(c.filas, c.conserva);
        EXPECT_EQ(rejilla.selectedRows(), c.seleccionadas) << c.filas.size();
        EXPECT_EQ(actual(), c.actual) << c.filas.size();
    }
}

// Column 1 is hidden and the rows are selected backwards, so the text must skip the "N" cells and
// still run from row 0 to row 2. The last row has no line break after it.
TEST_F(GridFrameTest, TheSelectionTextHoldsTheVisibleCellsByTabsAndRowsByLineBreaks) {
    llena(3);
    rejilla.grid()->setColumnHidden(1, true);
    rejilla.selectRows({2, 0});

    EXPECT_EQ(rejilla.visibleColumns(), (QList<int>{0, 2}));
    EXPECT_EQ(rejilla.selectionText(
                  [this](int fila, int c) { return rejilla.model()->item(fila, c)->text(); }),
              QStringLiteral("K0\tC0\nK2\tC2"));
}

// The result of handleKey tells whether the key was used. Home and End need Ctrl and at least one
// row: with 4 rows End chooses 3, with none Home is not taken.
TEST_F(GridFrameTest, CtrlHomeAndCtrlEndSelectTheEndsAndEnterOpensAnEnabledDetail) {
    QAction* detalle = rejilla.addAction("Detalle...", [] {});
    int elegida = -1;
    int detalles = 0;
    auto elige = [&](int fila) { elegida = fila; };
    auto abre = [&] { ++detalles; };
    auto tecla = [&](int key, Qt::KeyboardModifiers mods, int filas) {
        const QKeyEvent e(QEvent::KeyPress, key, mods);
        return rejilla.handleKey(e, filas, elige, abre);
    };

    EXPECT_TRUE(tecla(Qt::Key_End, Qt::ControlModifier, 4));
    EXPECT_EQ(elegida, 3);
    EXPECT_TRUE(tecla(Qt::Key_Home, Qt::ControlModifier, 4));
    EXPECT_EQ(elegida, 0);
    EXPECT_FALSE(tecla(Qt::Key_Home, Qt::ControlModifier, 0));
    EXPECT_FALSE(tecla(Qt::Key_Home, Qt::NoModifier, 4));
    EXPECT_TRUE(tecla(Qt::Key_Return, Qt::NoModifier, 4));
    // The keypad's Enter is a key of its own and arrives with the keypad modifier, which must not
    // stop it from opening the detail.
    EXPECT_TRUE(tecla(Qt::Key_Enter, Qt::KeypadModifier, 4));
    EXPECT_EQ(detalles, 2);
    // With the detail switched off, Enter is not taken and the counter stays at 2.
    detalle->setEnabled(false);
    EXPECT_FALSE(tecla(Qt::Key_Return, Qt::NoModifier, 4));
    EXPECT_EQ(detalles, 2);
}

}  // namespace
