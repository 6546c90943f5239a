// The lookup edit and its catalogue window under offscreen, over an ERP cursor in
// memory.
#include <gtest/gtest.h>

#include "consultaerp/Consulta.h"
#include "consultaerp/FAyudaXDemanda.h"
#include "consultaerp/testing/CursorMemoria.h"
#include "messages/testing/ScriptedMessages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace sa::storeadmin;
using sa::storeadmin::testing::CursorMemoria;

namespace {

// Types `texto` into the widget, key by key, as the user would.
void teclea(QWidget* w, const QString& texto) {
    for (const QChar c : texto) {
        // The key code is 0 because the edit inserts the event's text; each character is a
        // separate press, so a typing limit applies as it would for a user.
        QKeyEvent pulsada(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &pulsada);
    }
}

// Builds a record in the layout FilaDe reads: cliente(120) has "  120" at 0 and "Cliente 120" at
// 6. The number must fit in 5 digits, or the key would push the rest along.
std::string cliente(int numero) {
    char clave[16];
    std::snprintf(clave, sizeof clave, "%5d", numero);
    std::string r(580, ' ');
    r.replace(0, 5, clave);
    const std::string nombre = "Cliente " + std::to_string(numero);
    r.replace(6, nombre.size(), nombre);
    return r;
}

std::vector<std::string> clientes(int n) {
    std::vector<std::string> r;
    for (int i = 1; i <= n; ++i)
        r.push_back(cliente(i));
    return r;
}

// Runs `accion` on the catalogue window once it is shown modally.
void enElCatalogo(std::function<void(TfrmAyudaXDemanda&)> accion) {
    // Opening the catalogue blocks in its own event loop, so the action is queued beforehand and
    // runs inside that loop. It has to close the window, or the test would hang.
    QTimer::singleShot(0, [accion] {
        auto* ventana = dynamic_cast<TfrmAyudaXDemanda*>(QApplication::activeModalWidget());
        ASSERT_NE(ventana, nullptr);
        accion(*ventana);
    });
}

// Delivered at once and through the grid's event filter, so the result can be checked right after
// the call.
void pulsa(QWidget* w, int tecla) {
    QKeyEvent evento(QEvent::KeyPress, tecla, Qt::NoModifier);
    QApplication::sendEvent(w, &evento);
}

}  // namespace

// A file name alone sets the hint but leaves box and button disabled, and Consulta answers false;
// the cursor enables both.
TEST(TConsulta, StaysDisabledUntilItHasAnErpCursorAndNamesItsCatalogueInTheHint) {
    CursorMemoria cursor;
    TConsulta caja;
    caja.PonArchivo("CLIENTES");
    EXPECT_FALSE(caja.isEnabled());
    EXPECT_FALSE(caja.Boton()->isEnabled());
    EXPECT_EQ(caja.toolTip(), "F2 - Catálogo de clientes");
    EXPECT_EQ(caja.Boton()->toolTip(), "F2 - Catálogo de clientes");
    EXPECT_FALSE(caja.Consulta());
    caja.PonTblDatos2(&cursor);
    EXPECT_TRUE(caja.isEnabled());
    EXPECT_TRUE(caja.Boton()->isEnabled());
    caja.PonArchivo("VENDEDORES");
    EXPECT_EQ(caja.toolTip(), "F2 - Catálogo de vendedores");
    caja.PonArchivo("PRODUCTOS");
    EXPECT_EQ(caja.toolTip(), "F2 - Catálogo de productos");
}

// The button keeps its 18 pixels at the right (120 - 18 = 102) and is one pixel taller than the
// box; the second resize checks that it follows.
TEST(TConsulta, TheButtonSitsAtTheBoxsRightEdge) {
    TConsulta caja;
    caja.resize(120, 22);
    caja.show();
    EXPECT_EQ(caja.Boton()->geometry(), QRect(120 - 18, 0, 18, 23));
    caja.resize(200, 24);
    EXPECT_EQ(caja.Boton()->geometry(), QRect(200 - 18, 0, 18, 25));
}

TEST(TConsulta, F2OpensTheCataloguePositionedAtTheTypedKeyAndPutsTheChosenKeyIn) {
    CursorMemoria cursor;
    cursor.PonRegistros(3, clientes(500), 5);
    TConsulta caja;
    caja.PonArchivo("CLIENTES");
    caja.PonTblDatos2(&cursor);
    caja.setText("120");
    int filas = 0;
    QString titulo;
    enElCatalogo([&](TfrmAyudaXDemanda& v) {
        titulo = v.windowTitle();
        filas = v.Rejilla()->rowCount();
        EXPECT_EQ(v.Rejilla()->item(v.Rejilla()->currentRow(), 0)->text(), "  120");
        // The row below is chosen and accepted.
        v.Rejilla()->setCurrentCell(v.Rejilla()->currentRow() + 1, 0);
        v.Aceptar()->click();
    });
    // The release of F2 opens the catalogue, and sendEvent returns only after the window has
    // closed.
    QKeyEvent f2(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier);
    QApplication::sendEvent(&caja, &f2);
    EXPECT_EQ(titulo, "Catálogo de Clientes");
    // Customers 120 to 220 make 101 rows. That is not below 100, so the page before is not loaded
    // and 120 stands at row 0.
    EXPECT_EQ(filas, 101);
    EXPECT_EQ(caja.text(), "  121");
    // Only one page was read.
    EXPECT_LE(cursor.Lecturas(), 101);
}

TEST(TConsulta, CancelLeavesTheTextAsItWas) {
    CursorMemoria cursor;
    cursor.PonRegistros(3, clientes(20), 5);
    TConsulta caja;
    caja.PonArchivo("CLIENTES");
    caja.PonTblDatos2(&cursor);
    caja.setText("7");
    enElCatalogo([](TfrmAyudaXDemanda& v) {
        // Customers 7 to 20 load first and 1 to 6 come in front, so row 3 is customer 4. The text
        // must stay "7", neither replaced by that key nor padded.
        v.Rejilla()->setCurrentCell(3, 0);
        v.reject();
    });
    caja.Boton()->click();
    EXPECT_EQ(caja.text(), "7");
}

TEST(TConsulta, AKeyChosenFillsTheBoxWholeThoughTypingIsLimited) {
    CursorMemoria cursor;
    // Sellers have the same 5-byte key at 0 and description at 6, so the customer records serve
    // here too.
    cursor.PonRegistros(6, {cliente(1), cliente(2)}, 5);
    TConsulta caja;
    caja.PonArchivo("VENDEDORES");
    caja.PonTblDatos2(&cursor);
    caja.PonLargoTecleado(2);
    caja.show();
    caja.setFocus();
    teclea(&caja, "123");
    EXPECT_EQ(caja.text(), "12");
    caja.clear();
    enElCatalogo([](TfrmAyudaXDemanda& v) {
        v.Rejilla()->setCurrentCell(1, 0);
        v.Aceptar()->click();
    });
    EXPECT_TRUE(caja.Consulta());
    // Five characters although typing stops at two: the limit must not cut a key that the
    // catalogue puts in.
    EXPECT_EQ(caja.text(), "    2");
}

TEST(TConsulta, AnErrorOfTheErpIsReportedToTheUser) {
    CursorMemoria cursor;
    cursor.PonRegistros(3, clientes(20), 5);
    // Set before the cursor is opened and still in force after it. The first read throws while the
    // window is being positioned, before it is shown, so no action for the window is queued.
    cursor.FallaEnLectura(1);
    sa::ui::ScriptedMessages cajas;
    TConsulta caja;
    caja.PonArchivo("CLIENTES");
    caja.PonTblDatos2(&cursor);
    caja.setText("1");
    caja.Boton()->click();
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, "Error: no hay conexión con BD Varo");
    EXPECT_EQ(caja.text(), "1");
}

// Runs the window without showing it modally, so the test opens the cursor itself.
TEST(TfrmAyudaXDemanda, DownOnTheLastRowReadsTheNextPageAndEndReadsUpToTheLastRecord) {
    CursorMemoria cursor;
    cursor.PonRegistros(3, clientes(1000), 5);
    ASSERT_TRUE(cursor.Abre(3));
    TfrmAyudaXDemanda ventana(cursor, 3);
    ventana.Posiciona("1");
    QTableWidget* rejilla = ventana.Rejilla();
    ASSERT_EQ(rejilla->rowCount(), 101);
    rejilla->setCurrentCell(100, 0);
    const int lecturas = cursor.Lecturas();
    pulsa(rejilla, Qt::Key_Down);
    // Reading 102 to 202 would make 202 rows, so the first two are dropped and 200 remain,
    // customers 3 to 202. Customer 101 moves to row 98, and the key goes on to 102.
    EXPECT_EQ(rejilla->rowCount(), 200);
    EXPECT_EQ(rejilla->item(rejilla->currentRow(), 0)->text(), "  102");
    EXPECT_EQ(ventana.Clave(), "  102");
    EXPECT_EQ(cursor.Lecturas() - lecturas, 101);
    // An ordinary Down inside the grid reads nothing.
    rejilla->setCurrentCell(10, 0);
    pulsa(rejilla, Qt::Key_Down);
    EXPECT_EQ(cursor.Lecturas() - lecturas, 101);

    pulsa(rejilla, Qt::Key_End);
    // End starts a new list read backwards from 1000, which gives customers 900 to 1000.
    EXPECT_EQ(rejilla->rowCount(), 101);
    EXPECT_EQ(rejilla->item(rejilla->currentRow(), 0)->text(), " 1000");
    pulsa(rejilla, Qt::Key_Home);
    EXPECT_EQ(rejilla->item(rejilla->currentRow(), 0)->text(), "    1");
    EXPECT_EQ(rejilla->currentRow(), 0);
}

// With no records the grid has no rows, no key is held, and the click must not close the window.
TEST(TfrmAyudaXDemanda, AcceptingNeedsARowWithAKey) {
    CursorMemoria cursor;
    cursor.PonRegistros(3, {}, 5);
    cursor.Abre(3);
    TfrmAyudaXDemanda ventana(cursor, 3);
    ventana.Posiciona("1");
    ventana.show();
    ventana.Aceptar()->click();
    // This is the check that counts, since a dialog's result is Rejected before it has been closed
    // at all.
    EXPECT_TRUE(ventana.isVisible());
    EXPECT_EQ(ventana.result(), QDialog::Rejected);
}
