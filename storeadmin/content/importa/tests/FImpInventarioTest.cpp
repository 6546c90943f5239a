// The product import window under offscreen, over ERP records kept in memory, and its
// entry from the catalogue frame on an installation whose example store points at a
// fixture ERP company.
#include "importa/CajaFecha.h"
#include "importa/FImpInventario.h"

#include "changelog/MBitacora.h"
#include "consultaerp/Consulta.h"
#include "consultaerp/FAyudaXDemanda.h"
#include "consultaerp/testing/CursorMemoria.h"
#include "erpfixture/ErpFixture.h"
#include "interfaz/Interfaz.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "principal/MPrincipal.h"
#include "settings/TiendaIni.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <optional>

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using sa::storeadmin::testing::CursorMemoria;

namespace {

// Takes the path's narrow string and reads it as UTF-8, so an accented folder name survives the
// trip to the QString arguments below.
QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

class VentanaPrincipal : public MainWindowLink {
public:
    std::int64_t EnviaMensaje(std::uint32_t, std::uint64_t, std::int64_t) override { return 0; }
    void PublicaMensaje(std::uint32_t, std::uint64_t, std::int64_t) override {}
    void PonTitulo(const QString&) override {}
};

// The window over an installation's example store and a cursor with no products.
struct VentanaImpInventario : ::testing::Test {
    // Members are destroyed in reverse order, and the order here relies on it: datos and dtm go
    // before the window, log and delete modules whose addresses dtm was given, and the temporary
    // folder goes last, once nothing uses the store inside it.
    sa::test::TempDir inst{"inst"};
    fs::path bin = inst / "bin";
    // Takes the place of the message boxes: a test queues the answers beforehand and afterwards
    // reads how many boxes came up and with what text, caption and kind.
    sa::ui::ScriptedMessages cajas;
    VentanaPrincipal ventana;
    sa::changelog::TdtmBitacora bitacora;
    TdtmEliminar eliminar;
    std::unique_ptr<TdtmPrincipal> dtm;
    // Holds no records, so a run started from the window brings nothing in. The same object is
    // handed to datos and to the window, which therefore read from one source.
    CursorMemoria cursor;
    std::unique_ptr<ImportaInventarioData> datos;

    // The order matters: the installation has to exist before dtm is given its bin folder, the
    // window, log and delete modules are linked before the store opens, and datos comes last
    // because it takes the database and the folder of the opened store.
    void SetUp() override {
        sa::install::buildInstallation(
            {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
        dtm = std::make_unique<TdtmPrincipal>(q(bin));
        dtm->PonVentanaPrincipal(&ventana);
        dtm->PonBitacora(&bitacora);
        dtm->PonEliminar(&eliminar);
        dtm->AbreTienda(0);
        // Both callbacks are fixed answers. The first claims that the product was placed without
        // writing any membership, and the second says that the warehouse has no stock for the
        // product and leaves its output argument untouched.
        datos = std::make_unique<ImportaInventarioData>(
            *dtm->BDStoreAdminTiendas(), cursor, dtm->DirTienda(),
            [](const QString&, int) { return true; },
            [](const std::string&, short, double&) { return false; });
    }
    // datos keeps working on the database of the open store, so it is released before
    // AbreTienda(-1) moves dtm away from store 0.
    void TearDown() override {
        datos.reset();
        dtm->AbreTienda(-1);
    }
    // Builds a new window on the shared datos and cursor with three ERP lines, target category
    // 9000 named "Ofertas" and stored warehouse 3. The caller owns it, and several may exist at
    // once. multialmacen decides whether the warehouse box can be edited.
    std::unique_ptr<TfrmImpInventario> abre(bool multialmacen = false) {
        return std::make_unique<TfrmImpInventario>(
            *datos, cursor, dtm->DirTienda(),
            QStringList{QStringLiteral("LIN01"), QStringLiteral("LIN02"), QStringLiteral("LIN03")},
            9000, QStringLiteral("Ofertas"), 3, multialmacen);
    }
};

// Both windows receive stored warehouse 3. Without several warehouses the box is disabled and
// shows 0 instead of the stored number; with them it is enabled and shows 3.
TEST_F(VentanaImpInventario, ShowsTheTargetCategoryAndTheWarehouseOnlyWithSeveral) {
    auto v = abre(false);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Importación de Inventario"));
    EXPECT_EQ(v->lblDestino()->text(), QStringLiteral("y se depositarán en Ofertas"));
    EXPECT_FALSE(v->edtAlmacen()->isEnabled());
    EXPECT_EQ(v->edtAlmacen()->text(), QStringLiteral("0"));
    auto w = abre(true);
    EXPECT_TRUE(w->edtAlmacen()->isEnabled());
    EXPECT_EQ(w->edtAlmacen()->text(), QStringLiteral("3"));
}

// A number typed into the warehouse box is kept only once the user confirmed it, with
// the question of the catalogue helpers (its ending names the import); leaving the box
// towards "&Cancelar" or "A&yuda" asks nothing and keeps nothing.
TEST_F(VentanaImpInventario, ANewWarehouseIsKeptOnlyOnceTheUserConfirmsIt) {
    // Compared character for character with the box, including the \r\n breaks and the blanks
    // before them, so a change to the wording in the window has to be repeated here.
    const QString kConProductos = QStringLiteral(
        "Si cambia el número del almacén notará lo siguiente: \r\n\r\nSe actualizarán las "
        "existencias de los productos por las del nuevo almacén, \r\nse eliminarán productos "
        "que no existan en éste (nuevo almacén) por medio de \r\nla sincronización, que tendrá "
        "efecto al finalizar la Importación de inventario.\r\n\r\n¿Está seguro que desea "
        "modificarlo?");
    const QString kSinProductos = QStringLiteral("¿Está seguro que desea modificar el almacén?");
    // One departure from the warehouse box. respuesta does double duty: its value is the scripted
    // answer, and its absence means that no question may appear at all.
    struct Caso {
        const char* que;
        QString tecleado;
        // Object name of the control, looked up with findChild in the window, so it has to match
        // the name the window gives its button. nullptr stands for a focus that goes to none of
        // the window's controls.
        const char* destino;  // the control taking the focus
        bool productos;
        std::optional<sa::ui::Answer> respuesta;
        QString pregunta;
        short almacen;  // Almacen() afterwards (3 is the stored one)
        QString caja;   // the box afterwards
    };
    // All cases start from stored warehouse 3. Typing 3 again is no change, so nothing is asked.
    // Typing 5 and leaving towards a button that abandons the edit keeps 3 in Almacen() while the
    // box goes on showing 5. An empty box counts as 0, which differs from 3 and so is asked about;
    // after Yes the box shows "0".
    const std::vector<Caso> casos = {
        {"the same number",
         QStringLiteral("3"),
         nullptr,
         true,
         std::nullopt,
         {},
         3,
         QStringLiteral("3")},
        {"towards Cancelar",
         QStringLiteral("5"),
         "btnCancelar",
         true,
         std::nullopt,
         {},
         3,
         QStringLiteral("5")},
        {"towards Ayuda",
         QStringLiteral("5"),
         "btnAyuda",
         true,
         std::nullopt,
         {},
         3,
         QStringLiteral("5")},
        {"with products, Yes", QStringLiteral("5"), "btnAceptar", true, sa::ui::Answer::Yes,
         kConProductos, 5, QStringLiteral("5")},
        {"without products, Yes", QStringLiteral("6"), nullptr, false, sa::ui::Answer::Yes,
         kSinProductos, 6, QStringLiteral("6")},
        {"No puts the stored number back", QStringLiteral("7"), nullptr, true, sa::ui::Answer::No,
         kConProductos, 3, QStringLiteral("3")},
        {"an empty box is warehouse 0", QString(), nullptr, false, sa::ui::Answer::Yes,
         kSinProductos, 0, QStringLiteral("0")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // Boxes recorded by the previous case would otherwise be counted in this one.
        cajas.clear();
        auto v = abre(true);
        // Replaces the window's own check for products, which selects the long or the short
        // question. Capturing c by reference works because v is destroyed at the end of this pass,
        // while c is still alive.
        v->HayProductos = [&c] { return c.productos; };
        if (c.respuesta)
            cajas.answer(*c.respuesta);
        v->edtAlmacen()->setText(c.tecleado);
        QWidget* destino =
            c.destino ? v->findChild<QWidget*>(QString::fromLatin1(c.destino)) : nullptr;
        // Calls the exit handler directly instead of moving the focus, which gives full control
        // over the destination. An empty optional never equals Yes, so the cases without a
        // question expect false here just like the one answered No.
        EXPECT_EQ(v->NumAlmacenExit(destino), c.respuesta == sa::ui::Answer::Yes);
        ASSERT_EQ(cajas.count(), c.respuesta ? 1u : 0u);
        if (c.respuesta) {
            EXPECT_EQ(cajas.last().text, c.pregunta);
            EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Precaución"));
            EXPECT_EQ(cajas.last().kind, sa::ui::MessageKind::Warning);
        }
        EXPECT_EQ(v->Almacen(), c.almacen);
        // The change flag is judged against stored warehouse 3, not against what was typed: after
        // No, or on the way to a cancelling button, it has to stay false even if the box was
        // edited.
        EXPECT_EQ(v->AlmacenCambiado(), c.almacen != 3);
        EXPECT_EQ(v->edtAlmacen()->text(), c.caja);
    }
}

// The window opens with at least one kind ticked. With all three unticked there is nothing to
// import, so accepting, the line list and the stock filter are switched off together; ticking a
// single kind again is enough to bring them back.
TEST_F(VentanaImpInventario, WithoutAnyKindTickedAcceptAndTheFiltersAreDisabled) {
    auto v = abre();
    EXPECT_TRUE(v->btnAceptar()->isEnabled());
    v->chkProductos()->setChecked(false);
    v->chkServicios()->setChecked(false);
    v->chkKits()->setChecked(false);
    EXPECT_FALSE(v->btnAceptar()->isEnabled());
    EXPECT_FALSE(v->lstLineas()->isEnabled());
    EXPECT_FALSE(v->edtExistencia()->isEnabled());
    v->chkKits()->setChecked(true);
    EXPECT_TRUE(v->btnAceptar()->isEnabled());
    EXPECT_TRUE(v->edtExistencia()->isEnabled());
}

// The box and the list drive each other: a click on the box sets the lines, and a change to one
// line is reflected in the box. The partial state stands for some lines ticked and some not.
TEST_F(VentanaImpInventario, AllLinesBoxFollowsTheLinesTicked) {
    auto v = abre();
    // Missing section: every ERP line ticked; "Sin línea" is not among them.
    EXPECT_EQ(v->chkTodasLineas()->checkState(), Qt::PartiallyChecked);
    // From the partial state a click goes to fully ticked, and that has to include the "Sin línea"
    // entry which was left out at the start.
    v->chkTodasLineas()->click();
    EXPECT_EQ(v->chkTodasLineas()->checkState(), Qt::Checked);
    for (int i = 0; i < v->lstLineas()->count(); ++i)
        EXPECT_EQ(v->lstLineas()->item(i)->checkState(), Qt::Checked);
    v->lstLineas()->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(v->chkTodasLineas()->checkState(), Qt::PartiallyChecked);
    // Brings the box to a known state from code, then sends two real clicks. They have to end at
    // unticked again with the list following, so that no line is left in the options.
    v->chkTodasLineas()->setCheckState(Qt::Unchecked);
    v->chkTodasLineas()->click();
    v->chkTodasLineas()->click();
    EXPECT_EQ(v->chkTodasLineas()->checkState(), Qt::Unchecked);
    EXPECT_TRUE(v->Opciones().lineas.isEmpty());
}

TEST_F(VentanaImpInventario, ABadDateIsRefusedAndADateRangeBackwardsWarned) {
    auto v = abre();
    // February has no 31st day, so this text has the right shape but names no date. setText does
    // not emit editingFinished, which is why the signal is emitted by hand to run the check that
    // leaving the box would run.
    v->edtVentaInicial()->setText(QStringLiteral("31/02/2024"));
    emit v->edtVentaInicial()->editingFinished();
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("Fecha inválida. Favor de verificarlo."));
    EXPECT_TRUE(v->edtVentaInicial()->text().isEmpty());
    // Each date is valid by itself; only the pair is wrong, as the start of 30 June falls after
    // the end of 1 January. The check runs when the end box is left.
    v->edtVentaInicial()->setText(QStringLiteral("30/06/2024"));
    v->edtVentaFinal()->setText(QStringLiteral("01/01/2024"));
    emit v->edtVentaFinal()->editingFinished();
    ASSERT_EQ(cajas.count(), 2u);
    EXPECT_EQ(cajas.last().text,
              QStringLiteral("El rango de fechas es incorrecto.\r\nFavor de verificarlo."));
    // The warning leaves both dates in place. The range type follows from which boxes are filled:
    // 2 with both dates, and 0 once the end box is cleared and only the start date remains.
    EXPECT_EQ(v->Opciones().filtros.tipoRangoUltimaVenta, 2);
    v->edtVentaFinal()->clear();
    EXPECT_EQ(v->Opciones().filtros.tipoRangoUltimaVenta, 0);
}

// F2 on a date box opens its calendar on the box's date; a day chosen there is the
// box's date.
TEST_F(VentanaImpInventario, F2OnADateBoxOpensItsCalendar) {
    auto v = abre();
    // The four boxes get the same treatment in turn. Each pass ends with its box empty and its
    // calendar hidden, so the next one starts clean and the options read after the loop see no
    // dates.
    for (QLineEdit* caja :
         {v->edtCompraInicial(), v->edtCompraFinal(), v->edtVentaInicial(), v->edtVentaFinal()}) {
        SCOPED_TRACE(caja->objectName().toStdString());
        // The window hands its date boxes out as plain QLineEdit pointers; the cast proves that
        // each one really is a CajaFecha before its calendar is used.
        auto* fecha = dynamic_cast<CajaFecha*>(caja);
        ASSERT_NE(fecha, nullptr);
        caja->setText(QStringLiteral("15/03/2024"));
        // sendEvent delivers the key synchronously and does not take ownership, so the event can
        // live on the stack and be sent a second time further down.
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QApplication::sendEvent(caja, &f2);
        ASSERT_TRUE(fecha->Calendario()->isVisible());
        EXPECT_EQ(fecha->Calendario()->selectedDate(), QDate(2024, 3, 15));
        // Emitting clicked plays the part of the mouse. The calendar has to close by itself and
        // write the day in day/month/year form: 6 May 2024 becomes 06/05/2024, a date that would
        // show up swapped if day and month were confused.
        emit fecha->Calendario()->clicked(QDate(2024, 5, 6));
        EXPECT_FALSE(fecha->Calendario()->isVisible());
        EXPECT_EQ(caja->text(), QStringLiteral("06/05/2024"));
        // An empty box opens on today.
        caja->clear();
        QApplication::sendEvent(caja, &f2);
        EXPECT_EQ(fecha->Calendario()->selectedDate(), QDate::currentDate());
        fecha->Calendario()->hide();
    }
    // Both purchase boxes were cleared in the loop, and a range without any date has type 3. No
    // date warning may have appeared on the way either.
    EXPECT_EQ(v->Opciones().filtros.tipoRangoUltimaCompra, 3);
    EXPECT_EQ(cajas.count(), 0u);
}

// The check runs when the end key is left, and "A" sorts before "B". Setting the texts from code
// raises nothing, so exactly one box is expected.
TEST_F(VentanaImpInventario, EndKeyBeforeStartKeyIsWarned) {
    auto v = abre();
    v->cmbCveArticuloInicial()->setText(QStringLiteral("B"));
    v->cmbCveArticuloFinal()->setText(QStringLiteral("A"));
    emit v->cmbCveArticuloFinal()->editingFinished();
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_EQ(cajas.last().text, QStringLiteral("El producto final no debe ser menor al inicial."));
}

TEST_F(VentanaImpInventario, AnImportThatLeavesTheStoreEmptyAsksAndNoKeepsTheWindowOpen) {
    // The store has to be empty beforehand: the cursor has no records either, so the run ends
    // without a product in the store and has to ask whether to go on.
    sa::tabledb::Query(*dtm->BDStoreAdminTiendas(), QStringLiteral("delete from PRODUCTOS")).exec();
    auto v = abre();
    // No leaves the run unfinished, so Completado() stays false and the same window can be run
    // again. The second run asks the same question, and Yes accepts the empty result as complete.
    cajas.answer(sa::ui::Answer::No);
    v->Ejecuta();
    ASSERT_GE(cajas.count(), 1u);
    EXPECT_TRUE(cajas.last().text.startsWith(
        QStringLiteral("No se logró importar producto alguno con el rango proporcionado.")));
    EXPECT_FALSE(v->Completado());
    cajas.answer(sa::ui::Answer::Yes);
    v->Ejecuta();
    EXPECT_TRUE(v->Completado());
}

TEST_F(VentanaImpInventario, AdditionalLinesAreKeptInTheStoresSettings) {
    TfrmLineasAdicionales d(dtm->DirTienda());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Lineas Adicionales"));
    d.edtLinea(0)->setText(QStringLiteral("A?"));
    d.edtLinea(4)->setText(QStringLiteral("??9"));
    d.Acepta();
    const QStringList m = TiendaIni(dtm->DirTienda()).LineasAdicionales();
    EXPECT_EQ(m, (QStringList{QStringLiteral("A?"), {}, {}, {}, QStringLiteral("??9")}));
    // A second dialog on the same folder proves that the values are read back from the store's
    // settings, not remembered by the first dialog.
    TfrmLineasAdicionales otra(dtm->DirTienda());
    EXPECT_EQ(otra.edtLinea(4)->text(), QStringLiteral("??9"));
}

// --- the entry ------------------------------------------------------------------------------

const char* const kPilaErp[] = {"libErpFiles.so", "libErpBase.so",      "libErpProc.so",
                                "libErpEnv.so",   "libErpLibShared.so", "libErpLink.so"};

// Runs the real entry function from end to end: it builds an ERP company in the temporary folder,
// points store 0 at it, accepts the window from a timer and then looks for the fixture's products
// in the category.
TEST_F(VentanaImpInventario, EntryImportsTheErpProductsIntoTheCategory) {
    const fs::path erp = inst / "varo";
    const fs::path datosErp = erp / "datos01";
    fs::create_directories(erp);
    for (const char* nombre : kPilaErp)
        fs::copy_file(sa::test::buildBinDir() / nombre, erp / nombre);
    // The company's program folder already holds the copied libraries, and the data folder lies
    // below it; build fills both places with what the ERP connection needs.
    sa::erpfixture::Options opciones;
    opciones.programDir = erp;
    opciones.dataDir = datosErp;
    sa::erpfixture::build(opciones);
    // Places tblTienda on the record of store 0. The edit below applies to the current record, so
    // without this step the ERP paths could end up in another store.
    ASSERT_TRUE(dtm->BuscaTienda(0));
    sa::tabledb::Table& tienda = dtm->tblTienda();
    tienda.edit();
    tienda.setValue("NUM_EMPRESA", 1);
    tienda.setValue("DIR_EXEVARO", q(erp));
    tienda.setValue("DIR_BDVARO", q(datosErp));
    dtm->GrabaTienda();

    // Set inside the timer callback, so that a run which returns without ever showing the window
    // is reported as a failure.
    bool vista = false;
    // The entry shows a modal window and returns only when that closes, so the click has to be
    // queued before the call. The zero timer fires as soon as the window's own event loop runs.
    QTimer::singleShot(0, [&] {
        auto* v = dynamic_cast<TfrmImpInventario*>(QApplication::activeModalWidget());
        ASSERT_NE(v, nullptr);
        vista = true;
        v->btnAceptar()->click();
        // A refused accept leaves the window open and the modal call would wait forever. The
        // failure is noted with the last message shown, and the window is then rejected so that
        // the test can end.
        if (v->isVisible()) {
            ADD_FAILURE() << "the window stayed open: "
                          << (cajas.count() ? cajas.last().text.toStdString() : "");
            v->reject();
        }
    });
    EXPECT_TRUE(ImportaInventario(*dtm, 9000, nullptr));
    EXPECT_TRUE(vista);
    // The text after << is evaluated only when the check fails, that is, when a box exists, so
    // last() is not called on an empty list.
    EXPECT_EQ(cajas.count(), 0u) << cajas.last().text.toStdString();
    // Memberships are looked up by category and product together, so a product placed in some
    // other category does not satisfy the check.
    sa::tabledb::Table membresias(*dtm->BDStoreAdminTiendas(), QStringLiteral("CATRIAPROD"));
    membresias.open();
    for (const auto& p : sa::erpfixture::fixtureProducts())
        EXPECT_TRUE(membresias.findKey({9000, QString::fromStdString(p.key)})) << p.key;
    // Interfaz is not a member of the fixture, and TearDown does not release it. Resetting it
    // here, while the temporary folder still exists, keeps it from being carried into the next
    // test.
    Interfaz.reset();
}

// "Alta..." of the catalogue: the product chosen in the ERP's catalogue window joins
// the category; cancelling the catalogue adds nothing.
TEST_F(VentanaImpInventario, TheNewProductEntryAddsTheProductChosenInTheErpsCatalogue) {
    const fs::path erp = inst / "varo";
    const fs::path datosErp = erp / "datos01";
    fs::create_directories(erp);
    for (const char* nombre : kPilaErp)
        fs::copy_file(sa::test::buildBinDir() / nombre, erp / nombre);
    sa::erpfixture::Options opciones;
    opciones.programDir = erp;
    opciones.dataDir = datosErp;
    sa::erpfixture::build(opciones);
    ASSERT_TRUE(dtm->BuscaTienda(0));
    sa::tabledb::Table& tienda = dtm->tblTienda();
    tienda.edit();
    tienda.setValue("NUM_EMPRESA", 1);
    tienda.setValue("DIR_EXEVARO", q(erp));
    tienda.setValue("DIR_BDVARO", q(datosErp));
    dtm->GrabaTienda();
    // Removes B002 from all categories, so the membership found at the end can only come from this
    // entry.
    sa::tabledb::Query(*dtm->BDStoreAdminTiendas(),
                       QStringLiteral("DELETE FROM CATRIAPROD WHERE CVE_PRODUCTO = 'B002'"))
        .exec();

    // Arms one answer to the catalogue window and therefore has to be called before each
    // AltaProductoVaro. An empty key means cancel.
    auto eligeEnElCatalogo = [&](const QString& clave) {
        // clave is captured by value because the argument is a temporary that is gone by the time
        // the timer fires inside the modal loop.
        QTimer::singleShot(0, [&, clave] {
            auto* v = dynamic_cast<TfrmAyudaXDemanda*>(QApplication::activeModalWidget());
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->windowTitle(), TfrmAyudaXDemanda::Titulo(4));
            if (clave.isEmpty()) {
                v->reject();
                return;
            }
            QTableWidget* rejilla = v->Rejilla();
            // The first column holds the product key, possibly with padding, hence the trimming.
            // If no row matches, the current row stays as it was and would be the one accepted.
            for (int fila = 0; fila < rejilla->rowCount(); ++fila)
                if (rejilla->item(fila, 0) && rejilla->item(fila, 0)->text().trimmed() == clave)
                    rejilla->setCurrentCell(fila, 0);
            v->Aceptar()->click();
        });
    };
    // Cancelling comes first, so that its empty result is seen before anything has been added.
    eligeEnElCatalogo(QString());
    EXPECT_EQ(AltaProductoVaro(*dtm, 9000, nullptr), QString());
    eligeEnElCatalogo(QStringLiteral("B002"));
    EXPECT_EQ(AltaProductoVaro(*dtm, 9000, nullptr), QStringLiteral("B002"));
    EXPECT_EQ(cajas.count(), 0u) << cajas.last().text.toStdString();
    sa::tabledb::Table membresias(*dtm->BDStoreAdminTiendas(), QStringLiteral("CATRIAPROD"));
    membresias.open();
    EXPECT_TRUE(membresias.findKey({9000, QStringLiteral("B002")}));
    // A001 is in the ERP's products as well but was not chosen; its absence shows that the entry
    // adds the chosen product and not the whole catalogue.
    EXPECT_FALSE(membresias.findKey({9000, QStringLiteral("A001")}));
    Interfaz.reset();
}

// Follows a warehouse change through the entry: it is confirmed on accept, stored in NUMALMACEN,
// and leaves a mark in the store's settings that asks for an inventory-only run.
TEST_F(VentanaImpInventario, ChangingTheWarehouseKeepsItAndAsksForAnInventoryOnlyRun) {
    const fs::path erp = inst / "varo";
    const fs::path datosErp = erp / "datos01";
    fs::create_directories(erp);
    for (const char* nombre : kPilaErp)
        fs::copy_file(sa::test::buildBinDir() / nombre, erp / nombre);
    sa::erpfixture::Options opciones;
    opciones.programDir = erp;
    opciones.dataDir = datosErp;
    sa::erpfixture::build(opciones);
    // Several warehouses.
    sa::erpfixture::setParameter(erp, 1, 34, 'S');
    ASSERT_TRUE(dtm->BuscaTienda(0));
    sa::tabledb::Table& tienda = dtm->tblTienda();
    tienda.edit();
    tienda.setValue("NUM_EMPRESA", 1);
    tienda.setValue("DIR_EXEVARO", q(erp));
    tienda.setValue("DIR_BDVARO", q(datosErp));
    dtm->GrabaTienda();
    // The settings table may have no row yet. One with warehouse 0 is added in that case, so that
    // there is a stored number to compare with and a record for the new one.
    sa::tabledb::Table& configuracion = dtm->tblConfiguracion();
    if (!configuracion.isOpen())
        configuracion.open();
    if (!configuracion.first()) {
        configuracion.append();
        configuracion.setValue("NUMALMACEN", 0);
        configuracion.post();
    }
    ASSERT_TRUE(configuracion.first());
    // Read before the run so that the number typed later, antes + 1, differs from the stored one
    // whatever that is; an equal number would not be asked about.
    const int antes = static_cast<int>(configuracion.field("NUMALMACEN").asInteger());

    // The new number is confirmed when "&Aceptar" takes it; the fixture keeps no stock
    // per warehouse: nothing comes in, and the user goes on.
    cajas.answer(sa::ui::Answer::Yes, QStringLiteral("almacén"));
    // The second argument is a fragment of the question the answer belongs to. "almacén" occurs in
    // both wordings of the warehouse question, so it does not matter which of them appears; this
    // one covers the empty result that follows.
    cajas.answer(sa::ui::Answer::Yes, QStringLiteral("No se logró importar producto alguno"));
    QTimer::singleShot(0, [&] {
        auto* v = dynamic_cast<TfrmImpInventario*>(QApplication::activeModalWidget());
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(v->edtAlmacen()->isEnabled());
        v->edtAlmacen()->setText(QString::number(antes + 1));
        v->btnAceptar()->click();
        if (v->isVisible()) {
            ADD_FAILURE() << "the window stayed open: "
                          << (cajas.count() ? cajas.last().text.toStdString() : "");
            v->reject();
        }
    });
    EXPECT_TRUE(ImportaInventario(*dtm, 9000, nullptr));
    ASSERT_GE(cajas.count(), 1u);
    // The warehouse question has to be the first box: the number is confirmed before the run
    // starts, since the run reads the stock of that warehouse.
    EXPECT_EQ(cajas.boxes().front().caption, QStringLiteral("Mercalo2.0 Precaución"));
    // This table object was opened before the import, so its rows are read again before looking
    // for the new number.
    configuracion.refresh();
    ASSERT_TRUE(configuracion.first());
    EXPECT_EQ(configuracion.field("NUMALMACEN").asInteger(), antes + 1);
    EXPECT_TRUE(TiendaIni(dtm->DirTienda()).TomaSoloInventario());
    Interfaz.reset();
}

}  // namespace
