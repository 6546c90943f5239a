// The catalogue frame under the offscreen platform, on the example store of an
// installation built in a temporary folder: what it shows, how it follows the
// selection, which buttons the rights leave working, and its clipboard.
#include "TiendaCatalogo.h"

#include "busqueda/FMostradorBuscarProductos.h"
#include "catalogo/FMostrador.h"
#include "catalogo/FMostradorNvaCateg.h"
#include "changelog/MBitacora.h"
#include "erpfixture/ErpFixture.h"
#include "importa/FImpInventario.h"
#include "interfaz/Interfaz.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "principal/MPrincipal.h"
#include "settings/TiendaIni.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace sa::storeadmin;
using namespace sa::tabledb;
using catalogo_test::filas;
using S = std::set<std::string>;

namespace {

QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// Each test gets its own installation, store and visible frame. The members' order matters: the
// log and the deletion module are handed to the main module by address, and the frame holds a
// reference to the main module, so each is declared before what uses it.
struct Mostrador : ::testing::Test {
    sa::test::TempDir inst{"inst"};
    sa::ui::ScriptedMessages cajas;
    sa::changelog::TdtmBitacora bitacora;
    TdtmEliminar eliminar;
    std::unique_ptr<TdtmPrincipal> dtm;
    std::unique_ptr<TfmeMostrador> marco;

    // The steps depend on one another: the main module's first start creates the registry row that
    // the update below changes, and the store's contents are replaced before AbreTienda opens it
    // for the frame.
    void SetUp() override {
        sa::install::buildInstallation(
            {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
        // The first start seeds the example store's row in the registry.
        dtm = std::make_unique<TdtmPrincipal>(q(inst / "bin"));
        {
            // This session lives only inside the block, so its databases are closed before the
            // main module opens the store.
            Session otra(QStringLiteral("Preparacion"));
            Database registro(otra, q(inst / "bin/Tiendas"));
            // These two keys make category 5 the offers category and FLETE the freight product;
            // the tests of the red entry, the refused deletion and the classification rely on
            // them.
            Query(registro, QStringLiteral("UPDATE TIENDAS SET CVE_FLETE='FLETE', CVE_OFERTAS=5 "
                                           "WHERE CVE_TIENDA=0"))
                .exec();
            Database tienda(otra, q(inst / "bin/Tiendas/TiendaEjemplo"));
            // The example store's own rows go first, so exact figures such as six categories
            // depend on llenaCatalogo alone.
            for (const char* t :
                 {"CATEGORIAS", "CATRIAPROD", "PRODUCTOS", "LINEAS", "PCRUZADOS", "CCRUZADAS"})
                Query(tienda, QStringLiteral("DELETE FROM ") + QString::fromLatin1(t)).exec();
            catalogo_test::llenaCatalogo(tienda);
        }
        dtm->PonBitacora(&bitacora);
        dtm->PonEliminar(&eliminar);
        dtm->AbreTienda(0);
        marco = std::make_unique<TfmeMostrador>(*dtm);
        marco->resize(900, 500);
        marco->show();
        marco->IniciarMostrador(0);
        // With every right granted, an action found disabled in a test is off because of the
        // selection, the mode or the store's contents.
        todos(true);
    }
    // The frame goes first because it works on the main module it was given by reference.
    void TearDown() override {
        marco.reset();
        dtm.reset();
    }
    // Gives every right the same value and then refreshes the actions, so a test can check them
    // straight away.
    void todos(bool derecho) {
        marco->AsignaDerechos(QList<bool>(TfmeMostrador::kDerechos, derecho));
        marco->HabilitaAcciones();
    }
    QAction* accion(const char* nombre) {
        auto* a = marco->findChild<QAction*>(QString::fromLatin1(nombre));
        // The ASSERT macros need a function returning void; this one returns the action, so a
        // missing name is recorded with ADD_FAILURE.
        if (!a)
            ADD_FAILURE() << "no action " << nombre;
        return a;
    }
    bool activa(const char* nombre) { return accion(nombre)->isEnabled(); }
    // Moves the tree's current entry, which makes the frame load that category's products as a
    // user's choice would. A failed ASSERT here leaves only this helper, not the calling test.
    void eligeEnArbol(int clave) {
        const QModelIndex i = marco->ModeloArbol().IndiceDe(clave);
        ASSERT_TRUE(i.isValid());
        marco->Arbol()->setCurrentIndex(i);
    }
    // Gives the product keys in the grid's row order, so comparing the list also checks the order.
    QStringList claves() {
        QStringList r;
        for (int i = 0; i < marco->ModeloProductos().rowCount(); ++i)
            r << marco->ModeloProductos().Fila(i).clave;
        return r;
    }
};

TEST_F(Mostrador, TheTreeShowsTheCatalogueAndASelectionShowsItsProducts) {
    EXPECT_EQ(marco->ModeloArbol().Cuantas(), 6);
    EXPECT_EQ(marco->CategoriaActual(), 1);
    // The root is current at the start and has no products of its own, so the grid begins empty.
    EXPECT_TRUE(claves().isEmpty());
    eligeEnArbol(3);
    EXPECT_EQ(marco->CategoriaActual(), 3);
    EXPECT_EQ(claves(), (QStringList{"P1", "P2", "P3"}));
    // Column 2 of the grid carries the product's description.
    EXPECT_EQ(marco->ModeloProductos().data(marco->ModeloProductos().index(0, 2), Qt::DisplayRole),
              QStringLiteral("Producto P1"));
    // The offers category is drawn in red, and the freight product is not listed.
    eligeEnArbol(5);
    EXPECT_EQ(claves(), (QStringList{"P6"}));
    const QModelIndex ofertas = marco->ModeloArbol().IndiceDe(5);
    EXPECT_EQ(marco->ModeloArbol().data(ofertas, Qt::ForegroundRole).value<QBrush>().color(),
              QColor(Qt::red));
}

TEST_F(Mostrador, RightsDisableTheActionsTheyGovern) {
    eligeEnArbol(3);
    // Category 3 is not a root and has products, so the rights alone turn these actions off.
    todos(false);
    for (const char* a :
         {"btnDetalle", "btnNvaCategoria", "btnEliminar", "btnCortar", "btnCopiar", "btnSubir",
          "btnBajar", "actImportar", "actClasificar", "actCortar", "actCopiar", "actEliminar"})
        EXPECT_FALSE(activa(a)) << a;
    todos(true);
    for (const char* a : {"btnDetalle", "btnNvaCategoria", "btnEliminar", "btnCortar", "btnCopiar",
                          "btnSubir", "btnBajar", "actImportar", "actClasificar"})
        EXPECT_TRUE(activa(a)) << a;

    // Product rights off, category rights on: the buttons follow the focused pane.
    QList<bool> derechos(TfmeMostrador::kDerechos, true);
    // Only the four product rights are withdrawn; the category rights stay, which lets the two
    // panes give different answers.
    for (int d : {TfmeMostrador::DetalleProducto, TfmeMostrador::NuevoProducto,
                  TfmeMostrador::EliminaProducto, TfmeMostrador::MueveProducto})
        derechos[d] = false;
    marco->AsignaDerechos(derechos);
    // The shared buttons act on the focused pane: with the tree focused they follow the category
    // rights, and with the grid focused the product rights. Changing the focus must therefore
    // update them.
    marco->Enfoca(TfmeMostrador::Panel::Arbol);
    EXPECT_TRUE(activa("btnDetalle"));
    EXPECT_TRUE(activa("btnEliminar"));
    EXPECT_TRUE(activa("btnSubir"));
    marco->Enfoca(TfmeMostrador::Panel::Rejilla);
    EXPECT_FALSE(activa("btnDetalle"));
    EXPECT_FALSE(activa("btnNvaCategoria"));
    EXPECT_FALSE(activa("btnEliminar"));
    EXPECT_FALSE(activa("btnSubir"));
}

// Category 1 is the root and category 2 lies below it, so the same two actions change with the
// selection alone.
TEST_F(Mostrador, CategoryCutAndCopyAreOffOnARoot) {
    eligeEnArbol(1);
    EXPECT_FALSE(activa("actCortar"));
    EXPECT_FALSE(activa("actCopiar"));
    eligeEnArbol(2);
    EXPECT_TRUE(activa("actCortar"));
    EXPECT_TRUE(activa("actCopiar"));
}

TEST_F(Mostrador, ClassifyStaysOffWhileOnlyTheFreightProductIsInTheStore) {
    {
        Session otra(QStringLiteral("Otra"));
        Database tienda(otra, dtm->BDStoreAdminTiendas()->folder());
        // The rows are deleted through another session while the frame is open, so the frame has
        // to be started again below to take the new contents into account.
        Query(tienda, QStringLiteral("DELETE FROM PRODUCTOS WHERE CVE_PRODUCTO <> 'FLETE'")).exec();
    }
    marco->IniciarMostrador(0);
    todos(true);
    EXPECT_FALSE(activa("actClasificar"));
}

// The classification is the main window's: a frame on its own says it is not there.
TEST_F(Mostrador, ClassifyInAFrameOfItsOwnSaysItIsNotAvailable) {
    eligeEnArbol(3);
    // Drops earlier boxes, so the count below covers this action alone.
    cajas.clear();
    accion("actClasificar")->trigger();
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("No disponible en esta versión"));
}

// "Alta..." of the products (the menu's "Nuevo producto...") reaches the ERP: without
// one it says why, opens no catalogue and adds nothing.
TEST_F(Mostrador, NewProductWithoutAnErpSaysSoAndAddsNothing) {
    eligeEnArbol(3);
    marco->Enfoca(TfmeMostrador::Panel::Rejilla);
    bool elegido = false;
    marco->PonEligeProducto([&](CursorVaro&, short, QString&) { return elegido = true; });
    const QStringList antes = claves();
    cajas.clear();
    ASSERT_TRUE(activa("actProducto"));
    accion("actProducto")->trigger();
    EXPECT_FALSE(elegido);
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("No se logró cargar ErpLink.dll"));
    EXPECT_NE(cajas.last().text, QStringLiteral("No disponible en esta versión"));
    EXPECT_EQ(claves(), antes);
    // The menu's "Nuevo producto..." is the same action.
    QAction* nuevo = nullptr;
    // The menu entry is looked up by its text, as the user sees it, and not by the action's name.
    for (QAction* a : marco->Menu()->actions())
        if (a->text() == QStringLiteral("Nuevo producto..."))
            nuevo = a;
    ASSERT_NE(nuevo, nullptr);
    cajas.clear();
    nuevo->trigger();
    EXPECT_EQ(cajas.count(), 1u);
}

TEST_F(Mostrador, ImportWithoutAnErpSaysSoAndOpensNothing) {
    eligeEnArbol(3);
    // A window left open would be closed here (and the test fail).
    bool ventana = false;
    // The timer fires only once an event loop runs. If the import opened a modal window, that
    // window's own loop would run this, note it and close it, so the test would fail and not hang.
    // With no window, nothing runs it and the flag stays false.
    QTimer::singleShot(0, marco.get(), [&] {
        if (QWidget* d = QApplication::activeModalWidget()) {
            ventana = true;
            d->close();
        }
    });
    cajas.clear();
    accion("actImportar")->trigger();
    EXPECT_FALSE(ventana);
    ASSERT_EQ(cajas.count(), 1u);
    // The store names no ERP program folder: the ERP link cannot be loaded.
    EXPECT_EQ(cajas.last().text, QStringLiteral("No se logró cargar ErpLink.dll"));
}

TEST_F(Mostrador, SearchShowsTheChosenProductInItsCategory) {
    eligeEnArbol(5);
    // The checks inside the timer's function can only leave that function, so this flag proves to
    // the test that the dialog was found and driven.
    bool visto = false;
    // The dialog is modal: it is driven from the event loop it runs.
    QTimer::singleShot(0, marco.get(), [&] {
        auto* d = dynamic_cast<TfrmMostradorBuscarProductos*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        visto = true;
        EXPECT_EQ(d->Tipo(), TipoBusqueda::Productos);
        d->Clave()->setText(QStringLiteral("P5"));
        d->btnBuscarClick();
        d->btnAceptarClick();
    });
    // The call returns only when the modal dialog has closed, so the checks below see the finished
    // search.
    accion("actBuscar")->trigger();
    EXPECT_TRUE(visto);
    EXPECT_EQ(cajas.count(), 0u);
    // The search started from category 5; P5 is in category 6, so the frame has to move there,
    // focus the grid and select the row.
    EXPECT_EQ(marco->CategoriaActual(), 6);
    EXPECT_EQ(marco->PanelActivo(), TfmeMostrador::Panel::Rejilla);
    // This local hides the query helper of the same name for the rest of the test.
    const auto filas = marco->Rejilla()->selectionModel()->selectedRows();
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(claves().at(filas.first().row()), QStringLiteral("P5"));
}

TEST_F(Mostrador, NewCategoryAndItsDetailGoThroughTheCategoryDialog) {
    eligeEnArbol(2);
    QTimer::singleShot(0, marco.get(), [&] {
        auto* d = dynamic_cast<TfrmMostradorNuevaCategoria*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Nueva categoría"));
        // A category that does not exist yet has no products to apply a listing mode to, so the
        // box is disabled; for category 3 below it must be enabled.
        EXPECT_FALSE(d->Aplica()->isEnabled());
        d->Nombre()->setText(QStringLiteral("Sombreros"));
        d->accept();
    });
    accion("actCategoria")->trigger();
    // The helper gives each row as one text with its columns joined by "|", in a set, so the order
    // in which the query returns rows does not matter.
    const S nueva = filas(*dtm->BDStoreAdminTiendas(),
                          "SELECT PADRE, NOMBRE, ORDEN FROM CATEGORIAS WHERE NOMBRE='Sombreros'");
    EXPECT_EQ(nueva, (S{"2|Sombreros|300"}));
    EXPECT_EQ(marco->ModeloArbol().Cuantas(), 7);

    // The detail of a category with products applies a listing mode to them.
    eligeEnArbol(3);
    QTimer::singleShot(0, marco.get(), [&] {
        auto* d = dynamic_cast<TfrmMostradorNuevaCategoria*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Nombre()->text(), QStringLiteral("Camisas"));
        ASSERT_TRUE(d->Aplica()->isEnabled());
        d->Aplica()->setChecked(true);
        // The position in the list is the value stored: entry 1 becomes LISTADO 1 in the three
        // products of category 3.
        d->ModoListado()->setCurrentIndex(1);
        d->accept();
    });
    accion("actDetalle")->trigger();
    EXPECT_EQ(cajas.count(), 0u);
    EXPECT_EQ(filas(*dtm->BDStoreAdminTiendas(),
                    "SELECT CVE_PRODUCTO, LISTADO FROM PRODUCTOS WHERE CVE_PRODUCTO IN "
                    "('P1','P2','P3')"),
              (S{"P1|1", "P2|1", "P3|1"}));
}

// The category dialog's own "&Aceptar", reached from the frame's actions as the user
// does, stores every field the dialog edits: a new category under the chosen one, and
// the detail of an existing one.
TEST_F(Mostrador, TheCategoryDialogsAceptarStoresEveryFieldItEdits) {
    // Clicks the real button, found by its caption, so its connection to the dialog is tested too;
    // the previous test calls accept() directly and would not notice a button wired to nothing.
    const auto pulsaAceptar = [](QDialog* d) {
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("&Aceptar")) {
                b->click();
                return;
            }
        ADD_FAILURE() << "no &Aceptar";
    };
    eligeEnArbol(2);
    QTimer::singleShot(0, marco.get(), [&] {
        auto* d = dynamic_cast<TfrmMostradorNuevaCategoria*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->Nombre()->setText(QStringLiteral("Sombreros"));
        // The description is the dialog's plain text editor, found by its type.
        d->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("De ala ancha"));
        // click() emits the clicked signal as a user's press does, which setChecked() would not.
        // The row expected below then has LISTADO 1 and OMITIR_IMAGEN True.
        d->Mostrar()->click();
        d->Omitir()->click();
        pulsaAceptar(d);
    });
    accion("actCategoria")->trigger();
    EXPECT_EQ(cajas.count(), 0u);
    EXPECT_EQ(filas(*dtm->BDStoreAdminTiendas(),
                    "SELECT PADRE, NOMBRE, DESCRIPCION, LISTADO, OMITIR_IMAGEN FROM CATEGORIAS "
                    "WHERE NOMBRE='Sombreros'"),
              (S{"2|Sombreros|De ala ancha|1|True"}));

    // This time an existing category is edited, so the same row must change in place, found again
    // by its key 4.
    eligeEnArbol(4);
    QTimer::singleShot(0, marco.get(), [&] {
        auto* d = dynamic_cast<TfrmMostradorNuevaCategoria*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->Nombre()->setText(QStringLiteral("Abrigos largos"));
        d->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("Para el invierno"));
        // Both the choice to apply and the mode are kept in the category's row, as True and 2, and
        // the mode is also written to its product P4.
        d->Aplica()->setChecked(true);
        d->ModoListado()->setCurrentIndex(2);
        d->Omitir()->click();
        pulsaAceptar(d);
    });
    accion("actDetalle")->trigger();
    EXPECT_EQ(cajas.count(), 0u);
    EXPECT_EQ(filas(*dtm->BDStoreAdminTiendas(),
                    "SELECT NOMBRE, DESCRIPCION, APLICA_PRODUCTOS, LISTADO_PRODUCTOS, "
                    "OMITIR_IMAGEN FROM CATEGORIAS WHERE CVE_CATEGORIA=4"),
              (S{"Abrigos largos|Para el invierno|True|2|True"}));
    EXPECT_EQ(
        filas(*dtm->BDStoreAdminTiendas(), "SELECT LISTADO FROM PRODUCTOS WHERE CVE_PRODUCTO='P4'"),
        (S{"2"}));
}

// ModoProductos tells what is pending: 0 for nothing and 1 for a copy. The copy goes through a
// category change, and the paste must end it.
TEST_F(Mostrador, CopyingProductsWaitsForThePasteWithCopyOffAndCutOn) {
    eligeEnArbol(3);
    marco->Enfoca(TfmeMostrador::Panel::Rejilla);
    // With nothing selected "Copiar" cancels instead of starting a copy.
    marco->CopiarProductos();
    EXPECT_EQ(marco->ModoProductos(), 0);
    marco->SeleccionaProductos({"P1", "P3"});
    // The shared button copies products here because the grid has the focus.
    accion("btnCopiar")->trigger();
    EXPECT_EQ(marco->ModoProductos(), 1);
    EXPECT_FALSE(activa("actCopiarProductos"));
    EXPECT_TRUE(activa("actCortarProductos"));
    EXPECT_TRUE(activa("btnPegar"));
    // Choosing another category must keep the pending copy, since that is how the user picks the
    // target.
    eligeEnArbol(6);
    marco->Enfoca(TfmeMostrador::Panel::Arbol);
    // The tree is focused, yet the paste takes the products, because they are what was copied.
    accion("btnPegar")->trigger();
    EXPECT_EQ(marco->CategoriaActual(), 6);
    // P5 was already in category 6; the pasted products follow it in their original order.
    EXPECT_EQ(claves(), (QStringList{"P5", "P1", "P3"}));
    EXPECT_EQ(marco->ModoProductos(), 0);
    EXPECT_FALSE(activa("btnPegar"));
    // The two pasted products stay selected, so the next action applies to them.
    EXPECT_EQ(marco->Rejilla()->selectionModel()->selectedRows().size(), 2);
    // The paste leaves the products focused, ready for another cut or copy.
    EXPECT_EQ(marco->PanelActivo(), TfmeMostrador::Panel::Rejilla);
    EXPECT_TRUE(activa("btnCopiar"));
    EXPECT_TRUE(activa("btnCortar"));
}

// No answer is scripted, because both refusals must come before any question. Category 1 is the
// root and category 5 the offers category set in the registry; the boxes are recorded in the order
// of the two calls.
TEST_F(Mostrador, DeletingTheRootOrTheOffersIsRefusedBeforeAnyQuestion) {
    eligeEnArbol(1);
    marco->EliminarCategoria();
    eligeEnArbol(5);
    marco->EliminarCategoria();
    ASSERT_EQ(cajas.count(), 2u);
    EXPECT_EQ(cajas.boxes()[0].text, QStringLiteral("Esta es la categoría principal."));
    EXPECT_EQ(cajas.boxes()[1].text, QStringLiteral("Esta es la categoría de Ofertas."));
    EXPECT_EQ(marco->ModeloArbol().Cuantas(), 6);
}

TEST_F(Mostrador, DeletingACategoryAsksAndTakesItsSubtree) {
    eligeEnArbol(4);
    // The answer is set before the call and tied to a part of the question's text.
    cajas.answer(sa::ui::Answer::Yes, QStringLiteral("eliminar la categoría \"Abrigos\""));
    marco->EliminarCategoria();
    // The question names the products that leave the store with the subtree.
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("¿Está seguro que desea eliminar la categoría \"Abrigos\"?\n\r"
                             "También se eliminarán de la tienda estos 2 productos, que no están "
                             "en otra categoría:\n\rP4 - Producto P4\n\rP5 - Producto P5"));
    // Two of the six categories go: 4 and its child 6. P4 belonged to the first and P5 to the
    // second, which is why the question names both.
    EXPECT_EQ(marco->ModeloArbol().Cuantas(), 4);
    // The selection moves to the parent of the deleted category.
    EXPECT_EQ(marco->CategoriaActual(), 2);
    EXPECT_EQ(filas(*dtm->BDStoreAdminTiendas(),
                    "SELECT CVE_PRODUCTO FROM PRODUCTOS WHERE CVE_PRODUCTO IN ('P4','P5')"),
              S{});
}

// A category whose products all stay in other categories asks the plain question; a
// long list names ten products and counts the rest.
TEST(ProductosQueSeEliminan, NamesTenProductsAndCountsTheRest) {
    // An empty list adds nothing, so the caller's question stays as it is.
    EXPECT_EQ(ProductosQueSeEliminan({}), QString());
    // One product takes the singular wording, and without a description its line is the key alone,
    // with no dash.
    EXPECT_EQ(ProductosQueSeEliminan({{QStringLiteral("A1"), QString()}}),
              QStringLiteral("\n\rTambién se eliminará de la tienda este producto, que no está "
                             "en otra categoría:\n\rA1"));
    // Twelve products are two over the limit: the heading counts all 12, the lines stop at K10,
    // and the ending says 2 more.
    std::vector<std::pair<QString, QString>> doce;
    for (int i = 1; i <= 12; ++i)
        doce.emplace_back(QStringLiteral("K%1").arg(i), QStringLiteral("D%1").arg(i));
    const QString texto = ProductosQueSeEliminan(doce);
    EXPECT_TRUE(
        texto.startsWith(QStringLiteral("\n\rTambién se eliminarán de la tienda estos 12 "
                                        "productos")));
    EXPECT_TRUE(texto.contains(QStringLiteral("\n\rK10 - D10\n\ry 2 más.")));
    EXPECT_FALSE(texto.contains(QStringLiteral("K11")));
}

// A pending cut is mode 2. Category 4 starts under category 2, and the paste must hang it under 5
// and return the mode to 0.
TEST_F(Mostrador, CutAndPasteOfACategoryMovesItUnderTheTarget) {
    eligeEnArbol(4);
    accion("btnCortar")->trigger();
    EXPECT_EQ(marco->ModoCategoria(), 2);
    eligeEnArbol(5);
    accion("btnPegar")->trigger();
    EXPECT_EQ(marco->ModoCategoria(), 0);
    EXPECT_EQ(marco->ModeloArbol().Padre(marco->ModeloArbol().IndiceDe(4)), 5);
}

// P2 trades places with P1, and the current row moves from 1 to 0 with it, so pressing the button
// again would go on with the same product.
TEST_F(Mostrador, UpInTheGridSwapsTheFocusedProductWithTheOneAbove) {
    eligeEnArbol(3);
    marco->Enfoca(TfmeMostrador::Panel::Rejilla);
    marco->SeleccionaProductos({"P2"});
    accion("btnSubir")->trigger();
    EXPECT_EQ(claves(), (QStringList{"P2", "P1", "P3"}));
    EXPECT_EQ(marco->Rejilla()->currentIndex().row(), 0);
}

// All rights are granted and category 3 has products, so it is the picker mode alone that turns
// the actions off.
TEST_F(Mostrador, ThePickerModeHidesTheToolBarAndDisablesEverything) {
    eligeEnArbol(3);
    marco->ModoSeleccion(true);
    EXPECT_FALSE(marco->Barra()->isVisible());
    for (const char* a :
         {"btnDetalle", "btnCortar", "btnCopiar", "btnEliminar", "actImportar", "btnSubir"})
        EXPECT_FALSE(activa(a)) << a;
}

TEST_F(Mostrador, TheSearchsAnswerSelectsTheProductInItsCategory) {
    // Calls the frame's handler with a key and its category, without the search dialog. P3 is the
    // third product of category 3, so row 2 must be selected.
    marco->ClaveEncontrada(QStringLiteral("P3"), 3);
    EXPECT_EQ(marco->CategoriaActual(), 3);
    const auto filasElegidas = marco->Rejilla()->selectionModel()->selectedRows();
    ASSERT_EQ(filasElegidas.size(), 1);
    EXPECT_EQ(filasElegidas[0].row(), 2);
}

// Another station holds the inventory lock (the row "PRODUCTOS" of CONSECUTIVOS in
// edit): this station's import and classification are refused with the lock's text
// and open nothing; once the other lets go they run, and give the lock back.
TEST_F(Mostrador, AnotherStationsInventoryLockRefusesTheImportAndTheClassification) {
    const QString kEnUso =
        QStringLiteral("El Administrador de Inventarios esta siendo usado por otro usuario");
    eligeEnArbol(3);
    const std::string carpeta = dtm->BDStoreAdminTiendas()->folder().toStdString();
    {
        // The lock is held by a separate process, as another station would hold it. Reading
        // "ready" waits until the helper has the row in edit; without that wait the actions could
        // run before the lock exists.
        sa::test::ChildProcess otra(TABLEDB_LOCK_HELPER,
                                    {carpeta, "edit", "CONSECUTIVOS", "PRODUCTOS"});
        ASSERT_EQ(otra.readLine(), "ready");
        for (const char* a : {"actImportar", "actClasificar"}) {
            SCOPED_TRACE(a);
            bool ventana = false;
            // Closes and notes a window opened by mistake, which would otherwise block the test in
            // its own event loop.
            QTimer::singleShot(0, marco.get(), [&] {
                if (QWidget* d = QApplication::activeModalWidget()) {
                    ventana = true;
                    d->close();
                }
            });
            // Clears the previous action's box, so each one must produce exactly one.
            cajas.clear();
            accion(a)->trigger();
            EXPECT_FALSE(ventana);
            ASSERT_EQ(cajas.count(), 1u);
            EXPECT_EQ(cajas.last().text, kEnUso);
            EXPECT_EQ(cajas.last().kind, sa::ui::MessageKind::Error);
        }
        // Closing its input makes the helper finish; waiting for its exit ensures that the lock is
        // gone before the next attempt.
        otra.closeInput();
        EXPECT_EQ(otra.wait(), 0);
    }
    // Free again: the classification runs (this frame alone has no dialog for it).
    cajas.clear();
    accion("actClasificar")->trigger();
    ASSERT_EQ(cajas.count(), 1u);
    // This text comes from the classification itself, so the lock was obtained this time.
    EXPECT_EQ(cajas.last().text, QStringLiteral("No disponible en esta versión"));
    // ... and has given the lock back: another station takes it.
    sa::test::ChildProcess tercera(TABLEDB_LOCK_HELPER,
                                   {carpeta, "edit", "CONSECUTIVOS", "PRODUCTOS"});
    EXPECT_EQ(tercera.readLine(), "ready");
    tercera.closeInput();
    tercera.wait();
}

// A frame whose categorization records how it was asked for.
class MostradorQueClasifica : public TfmeMostrador {
public:
    using TfmeMostrador::TfmeMostrador;
    // One entry per call, holding the argument the frame passed.
    std::vector<bool> recategorizar;
    // What the replaced categorization reports back: in the cases below 1 stands for applied and 0
    // for cancelled.
    int resultado = 1;

protected:
    // Takes the place of the real categorization, so the test sees the frame's decision without
    // any dialog.
    int Clasificar(bool r) override {
        recategorizar.push_back(r);
        return resultado;
    }
};

// The categorization is asked to re-categorize (and so to warn that the catalogue
// will be lost) only when the store was categorized before or holds more than its
// root and "Ofertas".
TEST_F(Mostrador, ClassifyAsksToRecategorizeOnlyACatalogueThatWasMadeBefore) {
    struct Caso {
        const char* que;
        // True cuts the catalogue down to categories 1 and 5; false leaves the six that
        // llenaCatalogo makes.
        bool soloRaizYOfertas;
        const char* tipo;          // the key of [CATEGORIZACION_TIPO] set true, if any
        std::vector<int> previas;  // results of earlier categorizations in this frame
        bool recategorizar;
    };
    // Each row changes one condition against the first, which is the only one, besides a cancelled
    // attempt, that must not ask to re-categorize.
    const std::vector<Caso> casos = {
        {"a new store's first categorization", true, nullptr, {}, false},
        {"a catalogue of more than two categories", false, nullptr, {}, true},
        {"Tienda.ini says it was categorized by key", true, "PRODUCTO", {}, true},
        {"... by line", true, "LINEA", {}, true},
        {"... by hand", true, "PERSONALIZADA", {}, true},
        {"a categorization applied before", true, nullptr, {1}, true},
        {"one cancelled before", true, nullptr, {0}, false},
    };
    const QString carpeta = dtm->BDStoreAdminTiendas()->folder();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        {
            Session otra(QStringLiteral("Otra"));
            Database tienda(otra, carpeta);
            // The store is shared by all the rows, so it is emptied and filled again for each one.
            for (const char* t :
                 {"CATEGORIAS", "CATRIAPROD", "PRODUCTOS", "LINEAS", "PCRUZADOS", "CCRUZADAS"})
                Query(tienda, QStringLiteral("DELETE FROM ") + QString::fromLatin1(t)).exec();
            catalogo_test::llenaCatalogo(tienda);
            // A new store: the root and "Ofertas" that its creation made.
            if (c.soloRaizYOfertas)
                Query(tienda,
                      QStringLiteral("DELETE FROM CATEGORIAS WHERE CVE_CATEGORIA NOT IN (1, 5)"))
                    .exec();
        }
        TiendaIni ini(carpeta);
        // Removes the key written for the previous row, which would otherwise make the later rows
        // count as categorized before.
        ini.ini().eraseSection(QStringLiteral("CATEGORIZACION_TIPO"));
        if (c.tipo)
            ini.ini().writeBool(QStringLiteral("CATEGORIZACION_TIPO"), QString::fromLatin1(c.tipo),
                                true);
        // A new frame for each row, because a frame remembers that a categorization was applied:
        // the "cancelled before" row follows the "applied before" one and must not inherit its
        // result.
        MostradorQueClasifica m(*dtm);
        m.IniciarMostrador(0);
        m.AsignaDerechos(QList<bool>(TfmeMostrador::kDerechos, true));
        // Replays the earlier categorizations with their results, so the frame's memory comes from
        // real calls.
        for (int previa : c.previas) {
            m.resultado = previa;
            m.ClasificarInventario();
        }
        // Forgets the earlier calls, so only the argument of the last one is checked.
        m.recategorizar.clear();
        m.ClasificarInventario();
        ASSERT_EQ(m.recategorizar.size(), 1u);
        EXPECT_EQ(m.recategorizar[0], c.recategorizar);
        // The warning is left to the categorization, so the frame itself shows no box.
        EXPECT_EQ(cajas.count(), 0u) << cajas.last().text.toStdString();
    }
}

// The ERP libraries copied into the program folder that the store's row will name.
const char* const kPilaErp[] = {"libErpFiles.so", "libErpBase.so",      "libErpProc.so",
                                "libErpEnv.so",   "libErpLibShared.so", "libErpLink.so"};

// The catalogue's import on a store of the freight product alone, linked to a fixture
// ERP company with one warehouse while the store still takes stock from warehouse 3:
// the multi-warehouse question comes first and a No opens nothing; after a Yes the
// import window runs, and then the frame shows the imported products and lets
// "Clasificar..." work.
TEST_F(Mostrador, TheImportChecksTheWarehousesFirstAndThenLetsTheNewProductsBeClassified) {
    // The ERP lives inside the installation's temporary folder and goes away with it.
    const std::filesystem::path erp = inst / "varo";
    const std::filesystem::path datosErp = erp / "datos01";
    std::filesystem::create_directories(erp);
    for (const char* nombre : kPilaErp)
        std::filesystem::copy_file(sa::test::buildBinDir() / nombre, erp / nombre);
    sa::erpfixture::Options opciones;
    opciones.programDir = erp;
    opciones.dataDir = datosErp;
    sa::erpfixture::build(opciones);
    // Places the table on the store's row, which edit() then changes; GrabaTienda saves the
    // company number and both folders.
    ASSERT_TRUE(dtm->BuscaTienda(0));
    Table& tienda = dtm->tblTienda();
    tienda.edit();
    tienda.setValue("NUM_EMPRESA", 1);
    tienda.setValue("DIR_EXEVARO", q(erp));
    tienda.setValue("DIR_BDVARO", q(datosErp));
    dtm->GrabaTienda();
    {
        Session otra(QStringLiteral("Otra"));
        Database bd(otra, dtm->BDStoreAdminTiendas()->folder());
        Query(bd, QStringLiteral("DELETE FROM PRODUCTOS WHERE CVE_PRODUCTO <> 'FLETE'")).exec();
        // The links between products and categories go as well, so category 3 is really empty when
        // the import begins.
        Query(bd, QStringLiteral("DELETE FROM CATRIAPROD WHERE CVE_PRODUCTO <> 'FLETE'")).exec();
        Table configuracion(bd, QStringLiteral("CONFIGURACION"));
        configuracion.open();
        // The configuration table may have no row yet, so the one row is either edited or added.
        if (configuracion.first())
            configuracion.edit();
        else
            configuracion.append();
        configuracion.setValue("NUMALMACEN", 3);
        configuracion.post();
    }
    marco->IniciarMostrador(0);
    todos(true);
    eligeEnArbol(3);
    // These two fix the starting point; without them the final checks could pass without any
    // import.
    ASSERT_TRUE(claves().isEmpty());
    ASSERT_FALSE(activa("actClasificar"));
    const QString kPregunta =
        QStringLiteral("Se ha deshabilitado el manejo de multialmacén de Tolvane-Varo.");

    // No: the store keeps its warehouse and the window is not shown.
    bool ventana = false;
    // This timer expects no window. It is still pending after the refusal, so processEvents below
    // has to run it.
    QTimer::singleShot(0, marco.get(), [&] {
        if (QWidget* d = QApplication::activeModalWidget()) {
            ventana = true;
            d->close();
        }
    });
    cajas.answer(sa::ui::Answer::No, kPregunta);
    accion("actImportar")->trigger();
    // Runs the pending timer now. Left waiting, it would fire inside the import window's loop
    // further down and close that window before its button is pressed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ventana);
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Pregunta"));

    // Yes: the warehouse goes, the window imports into the focused category.
    cajas.clear();
    cajas.answer(sa::ui::Answer::Yes, kPregunta);
    QTimer::singleShot(0, marco.get(), [&] {
        auto* v = dynamic_cast<TfrmImpInventario*>(QApplication::activeModalWidget());
        ASSERT_NE(v, nullptr);
        ventana = true;
        // A successful import closes the window by itself.
        v->btnAceptar()->click();
        // If the window is still open, the import did not finish; rejecting it ends its modal
        // loop, so the test reports a failure and does not hang.
        if (v->isVisible()) {
            ADD_FAILURE() << "the window stayed open";
            v->reject();
        }
    });
    accion("actImportar")->trigger();
    EXPECT_TRUE(ventana);
    // The question must be the only box, so the import raised no error or warning of its own.
    EXPECT_EQ(cajas.count(), 1u) << cajas.last().text.toStdString();
    Table& configuracion = dtm->tblConfiguracion();
    // The row was changed during the import, so the main module's table is read again before it is
    // checked.
    configuracion.refresh();
    ASSERT_TRUE(configuracion.first());
    // After a Yes the store's warehouse goes from 3 to 0, meaning none; a No would have kept the
    // 3.
    EXPECT_EQ(configuracion.field("NUMALMACEN").asInteger(), 0);
    EXPECT_EQ(marco->CategoriaActual(), 3);
    // Every fixture product must have landed in category 3, the one focused when the import was
    // started.
    EXPECT_EQ(claves().size(), static_cast<int>(sa::erpfixture::fixtureProducts().size()));
    // The store now holds more than the freight product, which is the condition for classifying.
    EXPECT_TRUE(activa("actClasificar"));
    // The ERP link is shared beyond this test, so it is released here, before the temporary folder
    // with its libraries is removed and before another test runs.
    Interfaz.reset();
}

}  // namespace
