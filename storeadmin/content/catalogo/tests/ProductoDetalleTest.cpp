// The product detail window under the offscreen platform, on the example store of an
// installation built in a temporary folder: opened from the catalogue's grid, its
// prices, applying and cancelling, a row held by another station, the navigation
// through the grid, the two picture pages (the image frame) and the cross-selling page
// with its two pickers.
#include "TiendaCatalogo.h"

#include "catalogo/FListaPrecios.h"
#include "catalogo/FMostrador.h"
#include "catalogo/FMostradorCCruzadas.h"
#include "catalogo/FMostradorNvaCateg.h"
#include "catalogo/FMostradorProdCruz.h"
#include "catalogo/FMostradorProdDet.h"
#include "changelog/MBitacora.h"
#include "imagenes/FmeMostradorImagen.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "principal/MPrincipal.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using catalogo_test::filas;
using S = std::set<std::string>;

namespace {

QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// The JPEG format is named because a memory buffer has no suffix to deduce it from. Tests compare
// the size with the row's height and width, so 40 by 25 is expected back as "25|40".
void jpeg(int w, int h, const std::filesystem::path& archivo) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(200, 40, 90));
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPEG");
    sa::test::writeFile(archivo, bytes.toStdString());
}

// The frame's open dialog answers `archivo`, and the frame shows it.
void elige(TfmeImagen* marco, const std::filesystem::path& archivo) {
    // The path is copied into the callback, which the frame keeps after this function has
    // returned. The click then takes the same route as a user pressing the button, with no real
    // file dialog.
    marco->SetDialogos([archivo](const QString&) { return q(archivo); }, nullptr, nullptr);
    marco->SpeedButton1Click();
}

// Runs `paso` on the modal window that the next call opens.
template <typename Ventana, typename Paso>
void enLaVentana(QObject* contexto, bool& visto, Paso paso) {
    // A modal call does not return until its window closes, so the step has to be queued before
    // that call; the zero timer then fires inside the window's own event loop. The step must close
    // the window, or the test hangs. `visto` is held by reference and must outlive the timer,
    // while `contexto` cancels the timer if it is destroyed first.
    QTimer::singleShot(0, contexto, [&visto, paso] {
        auto* v = dynamic_cast<Ventana*>(QApplication::activeModalWidget());
        // Inside the lambda an ASSERT leaves only the lambda, not the test. That is why callers
        // also check `visto`: it stays false when no window of the expected type was open.
        ASSERT_NE(v, nullptr);
        visto = true;
        paso(v);
    });
}

// The log and the deletion module are lent to `dtm` as plain pointers, so they are declared before
// it and outlive it. The temporary folder comes first and is removed last, after everything that
// has files open in it.
struct Detalle : ::testing::Test {
    sa::test::TempDir inst{"inst"};
    sa::ui::ScriptedMessages cajas;
    sa::changelog::TdtmBitacora bitacora;
    TdtmEliminar eliminar;
    std::unique_ptr<TdtmPrincipal> dtm;

    void SetUp() override {
        sa::install::buildInstallation(
            {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
        dtm = std::make_unique<TdtmPrincipal>(q(inst / "bin"));
        {
            // Preparation uses a session and connections of its own, which close at the end of
            // this block. The main module therefore opens a store that is already complete and
            // that nobody else is holding.
            Session otra(QStringLiteral("Preparacion"));
            Database registro(otra, q(inst / "bin/Tiendas"));
            // Store 0 is the one opened at the end of SetUp. Currency '1' is the peso row added
            // below, so the price tests convert into pesos.
            Query(registro, QStringLiteral("UPDATE TIENDAS SET CVE_FLETE='FLETE', CVE_OFERTAS=5, "
                                           "CVE_MONEDA='1' WHERE CVE_TIENDA=0"))
                .exec();
            Database tienda(otra, carpeta());
            // The installation's own rows are removed first so that the tests can compare whole
            // tables exactly. The four log tables are emptied too, otherwise older entries would
            // mix with those a test causes.
            for (const char* t :
                 {"CATEGORIAS", "CATRIAPROD", "PRODUCTOS", "LINEAS", "PCRUZADOS", "CCRUZADAS",
                  "SUBCATEGORIAS", "MONEDAS", "ESQIMPUESTOS", "CONFIGURACION", "BPRODUCTOS",
                  "BSUBCATEGORIAS", "BPCRUZADOS", "BCCRUZADAS"})
                Query(tienda, QStringLiteral("DELETE FROM ") + QString::fromLatin1(t)).exec();
            catalogo_test::llenaCatalogo(tienda);
            // These rows complete the catalogue: groups 7 and 8, a dollar worth 11.5 pesos, prices
            // that can be typed (AUTOPRECIO 0), each product in currency '1', and P1 placed in
            // category 6 besides its own.
            for (const char* sql :
                 {"INSERT INTO SUBCATEGORIAS (CVE_SUBCATEGORIA, DESCRIPCION) VALUES (7, 'Combina "
                  "con'), (8, 'Abrigos')",
                  "INSERT INTO MONEDAS (NUM_MONED, DESCR, SIMBOLO, TCAMBIO) VALUES ('1', 'Pesos', "
                  "'$', 1.0), ('2', 'Dolares', 'US$', 11.5)",
                  "INSERT INTO ESQIMPUESTOS (CVEESQIMPU, DESCRIPESQ) VALUES ('1', 'IVA general')",
                  "INSERT INTO CONFIGURACION (AUTOPRECIO) VALUES (0)",
                  "UPDATE PRODUCTOS SET NUM_MONED = '1', CVEESQIMP = '1'",
                  "INSERT INTO CATRIAPROD (CVE_CATEGORIA, CVE_PRODUCTO, ORDEN) VALUES (6, 'P1', "
                  "200)"})
                Query(tienda, QString::fromUtf8(sql)).exec();
            Table p(tienda, QStringLiteral("PRODUCTOS"));
            p.open();
            ASSERT_TRUE(p.findKey({QStringLiteral("P1")}));
            p.edit();
            // The units are ten-thousandths: 1,000,000 units are the 100.00 that the price box
            // shows later.
            p.field(QStringLiteral("PRECIO_VENTAS")).setCurrency(Currency::fromUnits(1000000));
            // Only P1 is switched to dollars; the others stay in the store's currency. Tests use
            // P1 against P3 to see both cases.
            p.setValue(QStringLiteral("NUM_MONED"), QStringLiteral("2"));
            p.post();
        }
        dtm->PonBitacora(&bitacora);
        // A raw pointer is passed, so the fixture keeps ownership and `eliminar` must not be
        // destroyed before `dtm`.
        dtm->PonEliminar(&eliminar);
        dtm->AbreTienda(0);
    }
    // Closes the store explicitly while the log and the deletion module it points to are still
    // alive.
    void TearDown() override { dtm.reset(); }
    QString carpeta() const { return q(inst / "bin/Tiendas/TiendaEjemplo"); }
    Database& db() { return *dtm->BDStoreAdminTiendas(); }
    // Gives weight and listing mode as "weight|mode". COALESCE turns a column never filled in into
    // 0, so an untouched product reads "0|0".
    S producto(const char* clave) {
        return filas(db(), QStringLiteral("SELECT COALESCE(PESO_KG, 0), COALESCE(LISTADO, 0) FROM "
                                          "PRODUCTOS WHERE "
                                          "CVE_PRODUCTO = '") +
                               QString::fromLatin1(clave) + u'\'');
    }
    // Equal entries fold into one in the set, so several logged changes of P1 read the same as a
    // single one.
    S logProductos() {
        return filas(db(), "SELECT CVE_PRODUCTO, CVE_CATEGORIA, MOVIMIENTO FROM BPRODUCTOS");
    }
    // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    // A failed load is therefore reported, yet the test still receives its window.
    std::unique_ptr<TfrmProductoDetalle> ventana(const char* clave, int categoria = 3) {
        auto v = std::make_unique<TfrmProductoDetalle>(*dtm, 0, categoria);
        v->show();
        EXPECT_TRUE(v->MuestraProducto(QString::fromLatin1(clave)));
        return v;
    }
    // Flattens the tree to one string per group so that a whole page can be compared at once. Each
    // child gives its name and its third column, which holds the product key and is blank for a
    // category: "Complementos[Producto P4/P4,Ofertas/]" has one of each.
    static QStringList nodos(QTreeWidget* arbol) {
        QStringList r;
        for (int i = 0; i < arbol->topLevelItemCount(); ++i) {
            QTreeWidgetItem* g = arbol->topLevelItem(i);
            QStringList hijos;
            for (int j = 0; j < g->childCount(); ++j)
                hijos << g->child(j)->text(0) + u'/' + g->child(j)->text(2);
            r << g->text(0) + u'[' + hijos.join(u',') + u']';
        }
        return r;
    }
};

TEST_F(Detalle, ItShowsTheProductWithItsPricesCurrenciesAndCategories) {
    auto v = ventana("P1");
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Detalle de producto"));
    EXPECT_EQ(v->Paginas()->currentIndex(), 0);
    EXPECT_EQ(v->Paginas()->tabText(0), QStringLiteral("Generales"));
    // 100.00 dollars at 11.5 pesos each, in a store that sells in pesos.
    EXPECT_EQ(v->Precio()->text(), QStringLiteral("US$ 100.00"));
    // 100.00 times 11.5 gives 1,150.00, written with the store currency's symbol.
    EXPECT_EQ(v->PrecioTienda()->text(), QStringLiteral("$ 1,150.00"));
    EXPECT_FALSE(v->Precio()->isReadOnly());
    EXPECT_EQ(v->Esquema()->text(), QStringLiteral("IVA general"));
    EXPECT_EQ(v->TituloOtrasCategorias()->text(),
              QStringLiteral("El producto P1 también se encuentra incluido en las categorías"));
    ASSERT_EQ(v->OtrasCategorias()->count(), 1);
    // "Largos" is category 6, where SetUp put P1 a second time. The window was opened from
    // category 3, so that one is not listed among the others.
    EXPECT_EQ(v->OtrasCategorias()->item(0)->text(), QStringLiteral("Largos"));
    EXPECT_EQ(v->ModoListado()->currentIndex(), 0);
    EXPECT_EQ(v->ModoListado()->count(), 4);
    // Choosing a mode changes its description at once, with nothing saved.
    v->ModoListado()->setCurrentIndex(3);
    EXPECT_EQ(v->DescripcionModo()->text(), QStringLiteral("El producto no será listado."));

    // In the store's own currency both boxes show the same price.
    auto p3 = ventana("P3");
    EXPECT_EQ(p3->Precio()->text(), QStringLiteral("$ 0.00"));
    EXPECT_EQ(p3->PrecioTienda()->text(), QStringLiteral("$ 0.00"));

    // A product that is gone is said so, and the window keeps what it showed.
    EXPECT_FALSE(v->MuestraProducto(QStringLiteral("NOEXISTE")));
    EXPECT_EQ(cajas.last().text, QStringLiteral("No se encontró el producto."));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Error"));
    // The failed load must not change the current product: a later save has to go to P1, which is
    // still on the screen, and not to the key that was not found.
    EXPECT_EQ(v->Producto(), QStringLiteral("P1"));
}

TEST_F(Detalle, AWorkedOutPriceCannotBeTyped) {
    // Written before the window is created, since the price boxes are already expected to be
    // read-only when it first shows the product.
    Query(db(), QStringLiteral("UPDATE CONFIGURACION SET AUTOPRECIO = 1")).exec();
    auto v = ventana("P1");
    EXPECT_TRUE(v->Precio()->isReadOnly());
    EXPECT_TRUE(v->PrecioTienda()->isReadOnly());
}

TEST_F(Detalle, ATypedPriceIsStoredAndShownInTheStoreCurrency) {
    auto v = ventana("P1");
    v->Precio()->setText(QStringLiteral("US$ 1,250.5"));
    // Qt emits textEdited only for typing by the user, not for setText(), so the signal is sent by
    // hand to make the window react as it does to the keyboard.
    emit v->Precio()->textEdited(v->Precio()->text());
    // 1,250.50 times 11.5 is 14,380.75. The other box follows while typing, before anything is
    // applied.
    EXPECT_EQ(v->PrecioTienda()->text(), QStringLiteral("$ 14,380.75"));
    ASSERT_TRUE(v->btnAplicarClick());
    // The row keeps the amount in the product's own currency, dollars, and not the converted one.
    EXPECT_EQ(filas(db(), "SELECT PRECIO_VENTAS FROM PRODUCTOS WHERE CVE_PRODUCTO = 'P1'"),
              (S{"1250.5"}));
    // After the apply the box is rewritten in its full format, so the typed "1,250.5" gains its
    // second decimal.
    EXPECT_EQ(v->Precio()->text(), QStringLiteral("US$ 1,250.50"));
}

TEST_F(Detalle, ThePriceListConvertsOnlyForAProductInAnotherCurrency) {
    for (const char* clave : {"P1", "P3"}) {
        auto v = ventana(clave);
        bool visto = false;
        enLaVentana<TListaPrecios>(v.get(), visto, [clave](TListaPrecios* d) {
            // The box for the converted price exists only when the product's currency differs from
            // the store's: P1 is in dollars and has it, P3 is in pesos and does not.
            EXPECT_EQ(d->Caja(0, true) != nullptr, QByteArray(clave) == "P1") << clave;
            d->reject();
        });
        // Returns only after the queued step has rejected the list, so `visto` can be checked
        // straight away.
        v->btnPreciosClick();
        EXPECT_TRUE(visto) << clave;
    }
}

TEST_F(Detalle, AppliedChangesAreStoredAndCancelledOnesAreNot) {
    {
        // This window lives in a block of its own so that it is gone before the second one opens
        // on the same product.
        auto v = ventana("P1");
        v->Peso()->setValue(3);
        v->btnCancelarClick();
        EXPECT_FALSE(v->isVisible());
        EXPECT_EQ(producto("P1"), (S{"0|0"}));
        EXPECT_TRUE(logProductos().empty());
    }
    auto v = ventana("P1");
    v->Peso()->setValue(3);
    v->ModoListado()->setCurrentIndex(1);
    EXPECT_TRUE(v->btnAplicarClick());
    EXPECT_TRUE(v->isVisible());
    // Weight 3 and listing mode 1, in the order the helper reads them.
    EXPECT_EQ(producto("P1"), (S{"3|1"}));
    EXPECT_EQ(logProductos(), (S{"P1|0|*"}));
    // A change not applied yet goes with "Cancelar".
    v->Peso()->setValue(4);
    v->btnCancelarClick();
    // The weight stays at the applied 3: cancelling drops what came after the last apply and does
    // not undo the apply itself.
    EXPECT_EQ(producto("P1"), (S{"3|1"}));
    EXPECT_EQ(cajas.count(), 0u);
}

// Each field the window edits, changed through its control and saved with the window's
// own button ("A&plicar", then "&Aceptar" for the last), is what the store holds
// afterwards, each save logged.
TEST_F(Detalle, ItsButtonsStoreEveryFieldItEdits) {
    auto v = ventana("P1");
    const auto numero = [&](const char* nombre) {
        return v->findChild<QDoubleSpinBox*>(QString::fromLatin1(nombre));
    };
    const auto texto = [&](const char* nombre) {
        return v->findChild<QLineEdit*>(QString::fromLatin1(nombre));
    };
    // The controls are changed through closures that capture the window and the two finder lambdas
    // by reference, so the cases must stay within this test. `guardado` is the column's value as
    // text, which is how the query helper returns it.
    struct Caso {
        const char* columna;
        std::function<void()> cambia;
        const char* guardado;
    };
    const Caso casos[] = {
        {"PESO_KG", [&] { numero("edtPeso")->setValue(2.5); }, "2.5"},
        {"VOLUMEN", [&] { numero("edtVolumen")->setValue(0.75); }, "0.75"},
        {"CANTIDAD_MIN", [&] { numero("edtMinima")->setValue(2); }, "2"},
        {"CANTIDAD_MAX", [&] { numero("edtMaxima")->setValue(12); }, "12"},
        {"PRECIO_VENTAS",
         [&] {
             // The price needs the signal as well as the text, because setText() alone does not
             // count as typing.
             v->Precio()->setText(QStringLiteral("US$ 80"));
             emit v->Precio()->textEdited(v->Precio()->text());
         },
         "80"},
        {"LISTADO", [&] { v->ModoListado()->setCurrentIndex(2); }, "2"},
        {"DESCRIP_LAR1", [&] { texto("edtDescripLar1")->setText(QStringLiteral("Algodón")); },
         "Algodón"},
        {"DESCRIP_LAR2", [&] { texto("edtDescripLar2")->setText(QStringLiteral("Talla M")); },
         "Talla M"},
        {"VER_PCRUZADOS",
         [&] { v->findChild<QCheckBox*>(QStringLiteral("chkVerPCruzados"))->click(); }, "True"},
        {"OMITIR_IMAGEN", [&] { v->OmitirImagen()->click(); }, "True"},
    };
    auto* aplicar = v->findChild<QPushButton*>(QStringLiteral("btnAplicar"));
    auto* aceptar = v->findChild<QPushButton*>(QStringLiteral("btnAceptar"));
    // Both buttons are checked before the loop, which clicks them without looking.
    ASSERT_NE(aplicar, nullptr);
    ASSERT_NE(aceptar, nullptr);
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const Caso& c = casos[i];
        SCOPED_TRACE(c.columna);
        c.cambia();
        // Only the last case goes through the accepting button, because that one closes the window
        // and the remaining fields could not be changed after it.
        const bool ultimo = i + 1 == std::size(casos);
        (ultimo ? aceptar : aplicar)->click();
        // The message's text is read only if there is one, so a failure tells which message got in
        // the way.
        EXPECT_EQ(cajas.count(), 0u) << (cajas.count() ? cajas.last().text.toStdString() : "");
        EXPECT_EQ(v->isVisible(), !ultimo);
        EXPECT_EQ(filas(db(), QStringLiteral("SELECT %1 FROM PRODUCTOS WHERE CVE_PRODUCTO = 'P1'")
                                  .arg(QString::fromLatin1(c.columna))),
                  (S{c.guardado}));
    }
    EXPECT_EQ(logProductos(), (S{"P1|0|*"}));
}

TEST_F(Detalle, ARowHeldByAnotherStationKeepsTheWindowOpenWithTheMessage) {
    auto v = ventana("P1");
    v->Peso()->setValue(7);
    // A separate process puts the row of P1 in edit and keeps it there, as a second station would.
    // The lock is then a real one between processes.
    sa::test::ChildProcess otra(TABLEDB_LOCK_HELPER,
                                {carpeta().toStdString(), "edit", "PRODUCTOS", "P1"});
    // Waiting for this line guarantees that the row is already held before the save is tried.
    ASSERT_EQ(otra.readLine(), "ready");
    EXPECT_FALSE(v->btnAceptarClick());
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("El registro esta siendo usado por otro usuario"));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Error"));
    EXPECT_TRUE(v->isVisible());
    // A refused save leaves both the row and the log as they were, while the window keeps the
    // typed weight for another try.
    EXPECT_EQ(producto("P1"), (S{"0|0"}));
    EXPECT_TRUE(logProductos().empty());
    // Once the other station lets go, the same changes go in.
    otra.closeInput();
    // Closing its input tells the helper to finish; waiting for it to end makes sure that the row
    // is free before the second try.
    otra.wait();
    EXPECT_TRUE(v->btnAceptarClick());
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(producto("P1"), (S{"7|0"}));
    EXPECT_EQ(logProductos(), (S{"P1|0|*"}));
}

// Another station saved the weight after this window showed the product: this
// window's weight is refused with the message, and the window shows the other
// station's value, its own change to the product gone.
TEST_F(Detalle, AStaleSaveIsRefusedAndTheWindowShowsTheOtherStationsChange) {
    // The order matters: the window must read the product before the other station saves,
    // otherwise it would already show 9 and its own save would not be stale.
    auto v = ventana("P1");
    sa::test::ChildProcess otra(CATALOGO_ESTACION, {carpeta().toStdString(), "P1", "peso", "9"});
    ASSERT_EQ(otra.readLine(std::chrono::seconds(30)), "ok");
    // The other process is finished by now, so the refusal that follows comes from the changed
    // value and not from a row still held.
    otra.wait();
    v->Peso()->setValue(7);
    EXPECT_FALSE(v->btnAceptarClick());
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("Otro usuario modificó este producto mientras usted lo editaba. Sus "
                             "cambios a este producto no se grabaron; se muestra como quedó."));
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(producto("P1"), (S{"9|0"}));
    // The window has reloaded the product: the typed 7 is replaced by the stored 9. The next save
    // starts from that 9, which is why the same 7 is accepted the second time.
    EXPECT_EQ(v->Peso()->value(), 9);
    // Changed again, now over what it shows, it goes in.
    v->Peso()->setValue(7);
    EXPECT_TRUE(v->btnAceptarClick());
    EXPECT_EQ(producto("P1"), (S{"7|0"}));
}

TEST_F(Detalle, TheGridsDetailOpensOnTheFocusedProductAndStepsThroughTheGrid) {
    TfmeMostrador marco(*dtm);
    marco.resize(900, 500);
    marco.show();
    marco.IniciarMostrador(0);
    // Grants each of the frame's rights, so that a disabled action cannot be due to a missing
    // permission.
    marco.AsignaDerechos(QList<bool>(TfmeMostrador::kDerechos, true));
    ASSERT_TRUE(marco.SeleccionaCategoria(3));
    // The detail opens on the selected product; P2 is in the middle of the grid, which leaves a
    // row to step to on either side.
    marco.SeleccionaProductos({QStringLiteral("P2")});
    marco.Enfoca(TfmeMostrador::Panel::Rejilla);
    auto* accion = marco.findChild<QAction*>(QStringLiteral("actDetalleProducto"));
    ASSERT_NE(accion, nullptr);
    ASSERT_TRUE(accion->isEnabled());
    bool visto = false;
    // This step runs while trigger() below is still waiting for the detail window, so it can use
    // the frame's own objects by reference.
    enLaVentana<TfrmProductoDetalle>(&marco, visto, [&](TfrmProductoDetalle* v) {
        EXPECT_EQ(v->Producto(), QStringLiteral("P2"));
        // Not applied before stepping away, so the change to P2 has to stay pending while other
        // products are shown.
        v->Peso()->setValue(1.5);
        v->Navegar(Navega::Siguiente);
        EXPECT_EQ(v->Producto(), QStringLiteral("P3"));
        v->Navegar(Navega::Siguiente);  // no row after the last
        EXPECT_EQ(v->Producto(), QStringLiteral("P3"));
        v->Navegar(Navega::Primero);
        EXPECT_EQ(v->Producto(), QStringLiteral("P1"));
        // The grid follows the window: after moving to the first product its current row is P1
        // too.
        const QModelIndex actual = marco.Rejilla()->currentIndex();
        EXPECT_EQ(marco.ModeloProductos().Fila(actual.row()).clave, QStringLiteral("P1"));
        // With two rows selected in the grid the buttons do not move.
        marco.SeleccionaProductos({QStringLiteral("P1"), QStringLiteral("P2")});
        v->Navegar(Navega::Siguiente);
        EXPECT_EQ(v->Producto(), QStringLiteral("P1"));
        // The change made to P2 before moving on is applied with the rest.
        v->btnAceptarClick();
    });
    accion->trigger();
    EXPECT_TRUE(visto);
    EXPECT_EQ(cajas.count(), 0u);
    EXPECT_EQ(producto("P2"), (S{"1.5|0"}));
    // P1 and P3 were shown but not changed, so accepting logs P2 alone.
    EXPECT_EQ(logProductos(), (S{"P2|0|*"}));
}

TEST_F(Detalle, ACrossSellGroupWithAProductAndACategoryIsAddedThenDeleted) {
    auto v = ventana("P1");
    v->Paginas()->setCurrentIndex(3);
    // Both groups are listed although P1 has nothing in them, because groups belong to the store
    // and not to one product.
    EXPECT_EQ(nodos(v->Arbol()), (QStringList{"Combina con[]", "Abrigos[]"}));
    bool visto = false;
    enLaVentana<TfrmMostradorNuevaCategoria>(v.get(), visto, [](TfrmMostradorNuevaCategoria* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Nueva agrupación"));
        EXPECT_EQ(d->Nombre()->text(), QStringLiteral("Agrupación"));
        d->Nombre()->setText(QStringLiteral("Complementos"));
        d->accept();
    });
    // The call waits for the dialog, so when it returns the group is already in the tree and
    // focused.
    v->AgregarAgrupacion();
    ASSERT_TRUE(visto);
    // The new group is focused: what is added next goes into it.
    ASSERT_NE(v->Arbol()->currentItem(), nullptr);
    EXPECT_EQ(v->Arbol()->currentItem()->text(0), QStringLiteral("Complementos"));

    visto = false;
    enLaVentana<TfrmMostradorProdCruz>(v.get(), visto, [](TfrmMostradorProdCruz* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Elegir el producto a cruzar"));
        // Opened on the detail's category and product.
        EXPECT_EQ(d->Mostrador()->CategoriaActual(), 3);
        // The picker starts on the detail's category, so it has to move to category 4 before P4
        // can be selected in its grid.
        ASSERT_TRUE(d->Mostrador()->SeleccionaCategoria(4));
        d->Mostrador()->SeleccionaProductos({QStringLiteral("P4")});
        d->accept();
    });
    v->AgregarProductoCruzado();
    ASSERT_TRUE(visto);
    visto = false;
    enLaVentana<TfrmMostradorCCruzadas>(v.get(), visto, [](TfrmMostradorCCruzadas* d) {
        EXPECT_FALSE(d->Aceptar()->isEnabled());  // the detail's own category
        // Category 5 is "Ofertas", as the tree below shows. Moving off the detail's own category
        // enables the button.
        d->Enfoca(5);
        EXPECT_TRUE(d->Aceptar()->isEnabled());
        d->accept();
    });
    v->AgregarCategoriaCruzada();
    ASSERT_TRUE(visto);
    EXPECT_EQ(nodos(v->Arbol()),
              (QStringList{"Combina con[]", "Abrigos[]", "Complementos[Producto P4/P4,Ofertas/]"}));
    // Nothing is stored before the apply.
    EXPECT_TRUE(filas(db(), "SELECT * FROM BSUBCATEGORIAS").empty());
    ASSERT_TRUE(v->btnAceptarClick());
    EXPECT_EQ(cajas.count(), 0u);
    // The new group takes 9, the number after the stored 7 and 8, and its rows in the other tables
    // carry that same key.
    EXPECT_EQ(filas(db(), "SELECT CVE_SUBCATEGORIA, DESCRIPCION FROM SUBCATEGORIAS"),
              (S{"7|Combina con", "8|Abrigos", "9|Complementos"}));
    // The product's link also records the category it was picked from: P4 in category 4, under
    // group 9.
    EXPECT_EQ(filas(db(),
                    "SELECT CVE_PRODUCTO, CVE_SUBCATEGORIA, CVE_PCATEGORIA, CVE_PCRUZADO "
                    "FROM PCRUZADOS WHERE CVE_PRODUCTO = 'P1'"),
              (S{"P1|9|4|P4"}));
    EXPECT_EQ(filas(db(),
                    "SELECT CVE_PRODUCTO, CVE_SUBCATEGORIA, CVE_CATEGORIA FROM CCRUZADAS "
                    "WHERE CVE_PRODUCTO = 'P1'"),
              (S{"P1|9|5"}));
    EXPECT_EQ(filas(db(), "SELECT CVE_SUBCATEGORIA, MOVIMIENTO FROM BSUBCATEGORIAS"), (S{"9|+"}));
    EXPECT_EQ(filas(db(), "SELECT CVE_SUBCATEGORIA, CVE_PCRUZADO, MOVIMIENTO FROM BPCRUZADOS"),
              (S{"9|P4|+"}));
    EXPECT_EQ(filas(db(), "SELECT CVE_SUBCATEGORIA, CVE_CATEGORIA, MOVIMIENTO FROM BCCRUZADAS"),
              (S{"9|5|+"}));

    // The transmission took the entries; the group goes again with its rows.
    for (const char* t : {"BSUBCATEGORIAS", "BPCRUZADOS", "BCCRUZADAS"})
        Query(db(), QStringLiteral("DELETE FROM ") + QString::fromLatin1(t)).exec();
    // A new window reads the group back from the tables, so the deletion works on stored rows and
    // not on the pending ones of the first window.
    auto otra = ventana("P1");
    otra->Paginas()->setCurrentIndex(3);
    ASSERT_TRUE(otra->EnfocaNodo(9));
    // The answer must be queued before the deletion asks its question.
    cajas.answer(sa::ui::Answer::Yes, QStringLiteral("Esta agrupación será eliminada"));
    otra->EliminarNodo();
    EXPECT_EQ(nodos(otra->Arbol()), (QStringList{"Combina con[]", "Abrigos[]"}));
    ASSERT_TRUE(otra->btnAceptarClick());
    EXPECT_EQ(filas(db(), "SELECT CVE_SUBCATEGORIA FROM SUBCATEGORIAS"), (S{"7", "8"}));
    // The query is limited to P1 because P2 has a cross-sell of its own, which must stay.
    EXPECT_TRUE(filas(db(), "SELECT * FROM PCRUZADOS WHERE CVE_PRODUCTO = 'P1'").empty());
    EXPECT_TRUE(filas(db(), "SELECT * FROM CCRUZADAS WHERE CVE_PRODUCTO = 'P1'").empty());
    // Deleting the group logs a "-" for the group and one for each of its links, and not just for
    // the group itself.
    EXPECT_EQ(filas(db(), "SELECT CVE_SUBCATEGORIA, MOVIMIENTO FROM BSUBCATEGORIAS"), (S{"9|-"}));
    EXPECT_EQ(filas(db(), "SELECT CVE_SUBCATEGORIA, CVE_PCRUZADO, MOVIMIENTO FROM BPCRUZADOS"),
              (S{"9|P4|-"}));
    EXPECT_EQ(filas(db(), "SELECT CVE_SUBCATEGORIA, CVE_CATEGORIA, MOVIMIENTO FROM BCCRUZADAS"),
              (S{"9|5|-"}));
}

TEST_F(Detalle, CancellingTheWindowDropsTheCrossSellsAddedAndDeleted) {
    auto v = ventana("P2");
    v->Paginas()->setCurrentIndex(3);
    EXPECT_EQ(nodos(v->Arbol()), (QStringList{"Combina con[Producto P1/P1]", "Abrigos[Abrigos/]"}));
    // The node is found by group, product and category together: P1, from category 3, under group
    // 7.
    ASSERT_TRUE(v->EnfocaNodo(7, QStringLiteral("P1"), 3));
    cajas.answer(sa::ui::Answer::Yes, QStringLiteral("producto cruzado"));
    v->EliminarNodo();
    EXPECT_EQ(nodos(v->Arbol()), (QStringList{"Combina con[]", "Abrigos[Abrigos/]"}));
    v->btnCancelarClick();
    // The link taken out of the tree is still in its table, because the deletion was only pending
    // when the window was cancelled.
    EXPECT_EQ(filas(db(), "SELECT CVE_PRODUCTO, CVE_PCRUZADO FROM PCRUZADOS"), (S{"P2|P1"}));
    EXPECT_TRUE(filas(db(), "SELECT * FROM BPCRUZADOS").empty());
}

TEST_F(Detalle, DeletingAGroupAnotherProductUsesKeepsTheGroup) {
    // P1 shares group 7 with P2.
    Query(db(), QStringLiteral("INSERT INTO CCRUZADAS (CVE_PRODUCTO, CVE_SUBCATEGORIA, "
                               "CVE_CATEGORIA) VALUES ('P1', 7, 6)"))
        .exec();
    auto v = ventana("P1");
    v->Paginas()->setCurrentIndex(3);
    ASSERT_TRUE(v->EnfocaNodo(7));
    cajas.answer(sa::ui::Answer::Yes);
    v->EliminarNodo();
    ASSERT_TRUE(v->btnAceptarClick());
    // Group 7 stays because P2 still has a product in it; in the earlier test nobody else used
    // group 9 and its row went.
    EXPECT_EQ(filas(db(), "SELECT CVE_SUBCATEGORIA FROM SUBCATEGORIAS"), (S{"7", "8"}));
    // What is removed is the link of P1 to the group; the link of P2 to category 4 is left alone.
    EXPECT_EQ(filas(db(), "SELECT CVE_PRODUCTO, CVE_CATEGORIA FROM CCRUZADAS"), (S{"P2|4"}));
    // The group itself was not deleted, so it must not be logged as such. Only the removed link
    // appears in the log, checked next.
    EXPECT_TRUE(filas(db(), "SELECT * FROM BSUBCATEGORIAS").empty());
    EXPECT_EQ(filas(db(), "SELECT CVE_PRODUCTO, CVE_CATEGORIA, MOVIMIENTO FROM BCCRUZADAS"),
              (S{"P1|6|-"}));
}

TEST_F(Detalle, CrossSellsThatCannotBeAddedAreRefusedWithTheirMessages) {
    auto v = ventana("P2");
    v->Paginas()->setCurrentIndex(3);
    // The additions are aimed at group 8 on purpose. P1 is already in group 7, so its refusal
    // shows that the whole product is searched and not just the focused group.
    ASSERT_TRUE(v->EnfocaNodo(8));
    struct Caso {
        int categoria;
        const char* producto;
        const char* mensaje;
    };
    for (const Caso& c :
         {Caso{3, "P2",
               "El producto seleccionado es el mismo que el del detalle, por lo tanto no puede "
               "ser su producto cruzado"},
          Caso{3, "P1", "Ya se encuentra referenciado en la agrupación7"}}) {
        // The messages start from none in each case, so the count of one refers to this refusal.
        cajas.clear();
        bool visto = false;
        // Capturing the case by reference is fine here: the step runs inside the modal call below,
        // before the loop moves on.
        enLaVentana<TfrmMostradorProdCruz>(v.get(), visto, [&c](TfrmMostradorProdCruz* d) {
            ASSERT_TRUE(d->Mostrador()->SeleccionaCategoria(c.categoria));
            d->Mostrador()->SeleccionaProductos({QString::fromLatin1(c.producto)});
            d->accept();
        });
        v->AgregarProductoCruzado();
        ASSERT_TRUE(visto);
        ASSERT_EQ(cajas.count(), 1u) << c.producto;
        EXPECT_EQ(cajas.last().text, QString::fromUtf8(c.mensaje));
        EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Información"));
    }
    // A category already cross-sold.
    cajas.clear();
    bool visto = false;
    enLaVentana<TfrmMostradorCCruzadas>(v.get(), visto, [](TfrmMostradorCCruzadas* d) {
        // Category 4 is "Abrigos" and already hangs from group 8, which has the same name; that is
        // why the message says the word twice.
        d->Enfoca(4);
        d->accept();
    });
    v->AgregarCategoriaCruzada();
    ASSERT_TRUE(visto);
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(
        cajas.last().text,
        QStringLiteral("Este producto ya hace referencia a Abrigos de la agrupación Abrigos"));
    // None of the three refusals may leave a change behind, otherwise closing the window would
    // have something to store.
    EXPECT_FALSE(v->Datos().HayPendientes());
}

TEST_F(Detalle, ACategoryTheProductBelongsToIsCrossSoldOnlyAfterTheQuestion) {
    auto v = ventana("P1");
    v->Paginas()->setCurrentIndex(3);
    ASSERT_TRUE(v->EnfocaNodo(8));
    // "No" has to come first: after it nothing may be pending, and that could not be seen once a
    // "Yes" had added the category.
    for (auto respuesta : {sa::ui::Answer::No, sa::ui::Answer::Yes}) {
        bool visto = false;
        enLaVentana<TfrmMostradorCCruzadas>(v.get(), visto, [](TfrmMostradorCCruzadas* d) {
            // P1 is in category 6, "Largos", since SetUp, and this is what raises the question.
            d->Enfoca(6);
            d->accept();
        });
        cajas.answer(respuesta, QStringLiteral("Este producto ya se encuentra clasificado en "
                                               "Largos ¿Desea que ésta forme parte"));
        v->AgregarCategoriaCruzada();
        ASSERT_TRUE(visto);
        EXPECT_EQ(v->Datos().HayPendientes(), respuesta == sa::ui::Answer::Yes);
    }
    EXPECT_EQ(nodos(v->Arbol()), (QStringList{"Combina con[]", "Abrigos[Largos/]"}));
}

TEST_F(Detalle, TheCategoryPickerRefusesRootsAndTheDetailsCategory) {
    TfrmMostradorCCruzadas d(db(), 3, 5);
    struct Caso {
        int categoria;
        bool aceptar;
    };
    // Category 1 is a root and 3 is the detail's own, so both are refused; 2 and 6 are neither.
    // The button is checked after each move, so it must also become enabled again after a refusal.
    for (const Caso& c : {Caso{1, false}, Caso{3, false}, Caso{2, true}, Caso{6, true}}) {
        ASSERT_TRUE(d.Enfoca(c.categoria));
        EXPECT_EQ(d.Aceptar()->isEnabled(), c.aceptar) << c.categoria;
    }
}

// --- the picture pages ----------------------------------------------------------------

struct Imagenes : Detalle {
    // The path is worked out from the temporary installation on each call, so it stays valid while
    // tests delete and create the folder.
    std::filesystem::path imagenes() const { return inst / "bin/Tiendas/TiendaEjemplo/Imagenes"; }
    void SetUp() override {
        // The base set-up goes first, because it creates the installation and opens the store
        // whose folder and rows are changed below.
        Detalle::SetUp();
        // The example store starts with the installation's default pictures; these tests
        // follow the one picture they put into its Imagenes folder.
        std::filesystem::remove_all(imagenes());
        std::filesystem::create_directories(imagenes());
        jpeg(30, 20, imagenes() / "camisas.jpg");
        // The size fields are wrong on purpose: an untouched page leaves them alone.
        Query(db(), QStringLiteral("UPDATE PRODUCTOS SET IMAGEN_C = 'Imagenes/camisas.jpg', "
                                   "PREDETERMINADO_C = 0, ALTOIMG_C = 7, ANCHOIMG_C = 7 WHERE "
                                   "CVE_PRODUCTO = 'P1'"))
            .exec();
    }
    S archivos() const {
        S r;
        for (const auto& n : sa::test::listTree(imagenes()))
            r.insert(n);
        return r;
    }
    // The suffix chooses the page: "_C" for the catalogue picture and "_D" for the detail one. The
    // result reads path, default flag, height and width, in that order.
    S campos(const char* sufijo) {
        const QString x = QString::fromLatin1(sufijo);
        return filas(db(), QStringLiteral("SELECT IMAGEN%1, PREDETERMINADO%1, ALTOIMG%1, "
                                          "ANCHOIMG%1 FROM PRODUCTOS WHERE CVE_PRODUCTO = 'P1'")
                               .arg(x));
    }
    // Adds the image flag to the log entry, which tells a changed picture from a change in other
    // fields.
    S logImagen() { return filas(db(), "SELECT CVE_PRODUCTO, MOVIMIENTO, IMAGEN FROM BPRODUCTOS"); }
};

TEST_F(Imagenes, ThePagesShowTheStoredPicturesWithTheirLimits) {
    auto v = ventana("P1");
    EXPECT_EQ(v->Paginas()->tabText(1), QStringLiteral("Imagen catálogo"));
    EXPECT_EQ(v->Paginas()->tabText(2), QStringLiteral("Imagen detalle"));
    EXPECT_EQ(v->Paginas()->widget(1), v->ImagenCatalogo());
    EXPECT_EQ(v->Paginas()->widget(2), v->ImagenDetalle());
    // The catalogue picture is limited to 10 KB and the detail picture to 50 KB, both in bytes of
    // 1,024 to the KB.
    EXPECT_EQ(v->ImagenCatalogo()->LimiteBytes(), 10240);
    EXPECT_EQ(v->ImagenDetalle()->LimiteBytes(), 51200);
    // This page is not the current tab, so isVisible() would be false in any case. isVisibleTo()
    // tells whether the group itself has been hidden.
    EXPECT_FALSE(v->ImagenCatalogo()->GrupoPredeterminado()->isVisibleTo(v.get()));
    EXPECT_EQ(v->ImagenCatalogo()->Nombre(), QStringLiteral("camisas.JPG"));
    // The height is measured from the file, 20, and not taken from the row, which says 7.
    EXPECT_EQ(v->ImagenCatalogo()->LblAlto()->text(), QStringLiteral("Alto: 20"));
    EXPECT_TRUE(v->ImagenDetalle()->Nombre().isEmpty());
    EXPECT_EQ(cajas.count(), 0u);
}

TEST_F(Imagenes, AChosenPictureReachesImagenesTheRowAndTheLogOnApply) {
    jpeg(40, 25, inst / "nueva foto.jpg");
    auto v = ventana("P1");
    elige(v->ImagenCatalogo(), inst / "nueva foto.jpg");
    elige(v->ImagenDetalle(), inst / "nueva foto.jpg");
    // The choice is held in the frame alone; the folder changes only with the apply.
    EXPECT_EQ(archivos(), (S{"camisas.jpg"}));  // nothing written before the apply
    ASSERT_TRUE(v->btnAplicarClick());
    EXPECT_EQ(cajas.count(), 0u);
    // Both pages chose the same file: the second gets a name of its own.
    EXPECT_EQ(archivos(), (S{"camisas.jpg", "nuevafoto.JPG", "nuevafoto_1.JPG"}));
    // The sizes now come from the new picture, 25 high and 40 wide, and replace the wrong 7 and 7.
    EXPECT_EQ(campos("_C"), (S{"Imagenes/nuevafoto.JPG|True|25|40"}));
    EXPECT_EQ(campos("_D"), (S{"Imagenes/nuevafoto_1.JPG|True|25|40"}));
    EXPECT_EQ(logImagen(), (S{"P1|*|True"}));
    // Shown again as stored: nothing left to write or to ask about.
    EXPECT_FALSE(v->ImagenCatalogo()->ImagenCambiada());
    EXPECT_FALSE(v->Datos().HayPendientes());
}

TEST_F(Imagenes, AnUnchangedPictureWritesNothingAndKeepsTheRowsPictureFields) {
    const std::string antes = sa::test::readFile(imagenes() / "camisas.jpg");
    auto v = ventana("P1");
    v->Peso()->setValue(2);
    ASSERT_TRUE(v->btnAceptarClick());
    EXPECT_EQ(archivos(), (S{"camisas.jpg"}));
    EXPECT_EQ(sa::test::readFile(imagenes() / "camisas.jpg"), antes);
    // The 7 and 7 survive although the file is 20 by 30, so the save skips the picture fields
    // altogether when the page was not touched.
    EXPECT_EQ(campos("_C"), (S{"Imagenes/camisas.jpg|False|7|7"}));
    // The product is logged for its weight, with the image flag False because its picture did not
    // change.
    EXPECT_EQ(logImagen(), (S{"P1|*|False"}));
}

TEST_F(Imagenes, APictureThatCannotBeWrittenKeepsTheWindowOpenWithNothingApplied) {
    jpeg(40, 25, inst / "foto.jpg");
    auto v = ventana("P1");
    v->Peso()->setValue(5);
    // Chosen while Imagenes is still a folder, so the choice succeeds and the failure comes from
    // writing the file.
    elige(v->ImagenCatalogo(), inst / "foto.jpg");
    // Imagenes is a file now: nothing can be written into it.
    std::filesystem::remove_all(imagenes());
    sa::test::writeFile(imagenes(), "no es carpeta");
    EXPECT_FALSE(v->btnAceptarClick());
    EXPECT_TRUE(v->isVisible());
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("El formato de la imagen no es valido."));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Error"));
    // The weight was changed too, and it must not be stored without the picture: one failed write
    // holds back the whole apply.
    EXPECT_EQ(producto("P1"), (S{"0|0"}));
    EXPECT_EQ(campos("_C"), (S{"Imagenes/camisas.jpg|False|7|7"}));
    EXPECT_TRUE(logProductos().empty());
    // Once Imagenes can take it, the same apply goes in.
    std::filesystem::remove(imagenes());
    std::filesystem::create_directories(imagenes());
    // Nothing is chosen or typed again: the picture and the weight are still pending in the window
    // from the failed try.
    EXPECT_TRUE(v->btnAceptarClick());
    EXPECT_EQ(producto("P1"), (S{"5|0"}));
    EXPECT_EQ(campos("_C"), (S{"Imagenes/foto.JPG|True|25|40"}));
    EXPECT_EQ(logImagen(), (S{"P1|*|True"}));
}

TEST_F(Imagenes, MovingOnWithAChangedPictureAsksAndNoKeepsItPending) {
    jpeg(40, 25, inst / "foto.jpg");
    auto v = ventana("P1");
    // In place of a grid, the first function answers P2 for whatever move is asked and the second
    // does nothing. The second move below therefore lands on P2 again.
    v->PonNavegacion(
        {[](Navega) { return std::optional<QString>(QStringLiteral("P2")); }, [](Navega) {}});
    elige(v->ImagenDetalle(), inst / "foto.jpg");
    // "No" does not drop the picture: the move goes on and the change stays pending for P1.
    cajas.answer(sa::ui::Answer::No, QStringLiteral("La imagen ha cambiado"));
    v->Navegar(Navega::Siguiente);
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("La imagen ha cambiado. ¿Desea guardar los cambios?"));
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Pregunta"));
    EXPECT_EQ(v->Producto(), QStringLiteral("P2"));
    // Written into Imagenes on moving, stored with the apply.
    EXPECT_EQ(archivos(), (S{"camisas.jpg", "foto.JPG"}));
    EXPECT_TRUE(logProductos().empty());
    // Nothing changed on P2: moving on does not ask.
    v->Navegar(Navega::Siguiente);
    // The count is still one, so the question belongs to the picture of the product being left and
    // is not repeated for P1's pending change.
    EXPECT_EQ(cajas.count(), 1u);
    ASSERT_TRUE(v->btnAceptarClick());
    // The window is showing P2 when it is accepted, yet the detail picture goes into the row of
    // P1, the product it was chosen for.
    EXPECT_EQ(campos("_D"), (S{"Imagenes/foto.JPG|True|25|40"}));
    EXPECT_EQ(logImagen(), (S{"P1|*|True"}));
}

}  // namespace
