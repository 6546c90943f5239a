// The tasks after a store's creation, without widgets: what each task starts, what
// its outcome unlocks, the messages to the main window, and the inventory-only
// request to ErpSync, also to an ErpSync that never answers.
#include "Tienda.h"

#include "settings/TiendaIni.h"
#include "testsupport/ChildProcess.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace sa::storeadmin;
using namespace tareas_test;
using namespace std::chrono_literals;
using T = Tarea;

namespace {

// Two objects play the main window: principal receives the window messages, while ventanaPrincipal
// records which window the tasks asked to have results forwarded to. Both are declared before
// tareas, as is dialogos, whose answers the tests change after tareas has been built.
struct Tareas : ::testing::Test {
    sa::ui::ScriptedMessages cajas;
    Instalacion inst;
    PrincipalFalsa principal{inst.dtm()};
    PrincipalRegistrada ventanaPrincipal{inst.carpetaPrograma()};
    DialogosGuion dialogos;
    TareasTienda tareas{inst.dtm(), dialogos, ventanaPrincipal};
    sa::win::WindowHandle pagina = 0;
    std::vector<bool> cancelar;
    // Stays empty until AlPublicar is called, which lets a test tell "not published" from a store
    // published with empty texts.
    std::optional<TiendaEnInternet> publicada;

    void SetUp() override {
        // The page is only a handle here: what arrives at it goes straight to tareas.Mensaje, as a
        // real page would pass it on. The endpoint already exists because principal holds it.
        pagina = sa::win::MessageEndpoint::instance()->registerWindow(
            [this](const sa::win::Message& m) { return tareas.Mensaje(m); });
        tareas.AlHabilitarCancelar = [this](bool h) { cancelar.push_back(h); };
        tareas.AlPublicar = [this](const TiendaEnInternet& t) { publicada = t; };
        // Comes last because it needs the handle registered above. Tests of a translation call
        // Inicia again with true, which replaces this new-store state.
        tareas.Inicia(0, false, pagina);
    }
    bool habilitada(Tarea t) const { return tareas.Estado(t).habilitada; }
    bool hecha(Tarea t) const { return tareas.Estado(t).hecha; }
    // principal records every message it gets, so the requests of one kind are picked out here, in
    // their order of arrival.
    std::vector<sa::win::Message> recibidos(std::uint32_t numero) const {
        std::vector<sa::win::Message> r;
        for (const auto& m : principal.recibidos)
            if (m.message == numero)
                r.push_back(m);
        return r;
    }
    // A new TiendaIni is opened for each question, so the answer comes from the store's folder and
    // not from an object the tasks may hold.
    bool soloInventario() { return TiendaIni(inst.carpetaTienda()).TomaSoloInventario(); }
};

TEST_F(Tareas, ANewStoreStartsWithClassificationTransmissionAndOrdersLocked) {
    for (T t : {T::Inventario, T::Precios, T::Envio, T::Clientes})
        EXPECT_TRUE(habilitada(t));
    for (T t : {T::Clasificacion, T::Transmision, T::Pedidos})
        EXPECT_FALSE(habilitada(t));
    EXPECT_FALSE(tareas.Estado(T::Pedidos).visible);
    // Going from 0 to kNumTareas - 1 relies on the values of Tarea being consecutive from zero.
    for (int i = 0; i < kNumTareas; ++i)
        EXPECT_FALSE(hecha(static_cast<T>(i)));
}

TEST_F(Tareas, AnImportIntoTheRootCategoryUnlocksClassificationAndTransmission) {
    inst.ponCategorias();
    tareas.btnImportarInventariosClick();
    ASSERT_EQ(dialogos.categorias.size(), 1u);
    // Category 9 was stored first but hangs from 7; 7 has parent 0. Getting 7 shows that the root
    // is looked up by its parent and not taken as the first record.
    EXPECT_EQ(dialogos.categorias[0], 7);
    EXPECT_TRUE(hecha(T::Inventario));
    EXPECT_TRUE(habilitada(T::Clasificacion));
    EXPECT_TRUE(habilitada(T::Transmision));
    // A second import that brings nothing keeps what the first unlocked.
    dialogos.inventario = false;
    tareas.btnImportarInventariosClick();
    EXPECT_EQ(dialogos.categorias.size(), 2u);
    // Done is not taken back by a later import that returns false.
    EXPECT_TRUE(hecha(T::Inventario));
    EXPECT_TRUE(habilitada(T::Clasificacion));
}

TEST_F(Tareas, AnImportOfNoProductsLeavesClassificationLocked) {
    dialogos.inventario = false;
    tareas.btnImportarInventariosClick();
    EXPECT_FALSE(hecha(T::Inventario));
    EXPECT_FALSE(habilitada(T::Clasificacion));
    EXPECT_FALSE(habilitada(T::Transmision));
}

TEST_F(Tareas, AWarehouseMismatchLeftUnresolvedStartsNoImport) {
    // The warehouse check runs before the import, and its false ends the task there. The script
    // notes a category for each import, so an empty list proves that none was started.
    dialogos.multialmacen = false;
    tareas.btnImportarInventariosClick();
    EXPECT_TRUE(dialogos.categorias.empty());
    EXPECT_FALSE(hecha(T::Inventario));
}

TEST_F(Tareas, ClassificationAsksTheMainWindowAndKeepsItsResult) {
    tareas.btnImportarInventariosClick();
    // The main window reports the outcome in the wParam of WM_CLASIFICACION_TERMINADA: 0 leaves
    // the task undone, 1 marks it done.
    principal.resultadoClasificacion = 0;
    tareas.btnClasificarInventariosClick();
    EXPECT_FALSE(hecha(T::Clasificacion));
    principal.resultadoClasificacion = 1;
    tareas.btnClasificarInventariosClick();
    EXPECT_TRUE(hecha(T::Clasificacion));
    tareas.btnClasificarInventariosClick();
    const auto pedidos = recibidos(WM_CLASIFICAR_INVENTARIO);
    ASSERT_EQ(pedidos.size(), 3u);
    // wParam: the page's window; lParam: whether a classification was done before.
    for (const auto& m : pedidos)
        EXPECT_EQ(m.wParam, pagina);
    // The flag follows the result, not the number of attempts: the second request still carries 0
    // because the first one was answered with 0, and the third carries 1 after the success.
    EXPECT_EQ(pedidos[0].lParam, 0);
    EXPECT_EQ(pedidos[1].lParam, 0);
    EXPECT_EQ(pedidos[2].lParam, 1);
}

TEST_F(Tareas, EachDialogTaskIsDoneOnlyWhenItsDialogDidItsWork) {
    struct Caso {
        const char* nombre;
        T tarea;
        void (TareasTienda::*clic)();
        std::function<void(DialogosGuion&, bool)> guion;
    };
    const Caso casos[] = {
        {"prices", T::Precios, &TareasTienda::btnPreciosClick,
         [](DialogosGuion& d, bool ok) {
             // An empty optional means the dialog was closed without accepting. false means
             // accepted with no need to read prices again, so this row sends nothing to ErpSync.
             d.precios = ok ? std::optional<bool>(false) : std::nullopt;
         }},
        {"freight", T::Envio, &TareasTienda::btnEstablecerEnviosClick,
         [](DialogosGuion& d, bool ok) { d.envio = ok; }},
        {"customers", T::Clientes, &TareasTienda::btnImportarClientesClick,
         [](DialogosGuion& d, bool ok) { d.clientes = ok; }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        tareas.Inicia(0, false, pagina);
        // The refusal goes first: a task once done stays done, so after a success a refusal could
        // no longer be seen.
        c.guion(dialogos, false);
        (tareas.*c.clic)();
        EXPECT_FALSE(hecha(c.tarea));
        c.guion(dialogos, true);
        (tareas.*c.clic)();
        EXPECT_TRUE(hecha(c.tarea));
        // Nothing else is unlocked in a new store.
        EXPECT_FALSE(habilitada(T::Clasificacion));
        EXPECT_FALSE(habilitada(T::Transmision));
    }
}

TEST_F(Tareas, ATranslationUnlocksItsTasksInTheirFixedOrder) {
    // Replaces the mode chosen in SetUp, and with it which tasks start enabled.
    tareas.Inicia(0, true, pagina);
    EXPECT_TRUE(tareas.Estado(T::Pedidos).visible);
    struct Paso {
        const char* nombre;
        void (TareasTienda::*clic)();
        T unlocks;
    };
    const Paso pasos[] = {
        {"inventory", &TareasTienda::btnImportarInventariosClick, T::Precios},
        {"prices", &TareasTienda::btnPreciosClick, T::Envio},
        {"freight", &TareasTienda::btnEstablecerEnviosClick, T::Clientes},
        {"customers", &TareasTienda::btnImportarClientesClick, T::Pedidos},
        {"orders", &TareasTienda::btnTraducirPedidosClick, T::Transmision},
    };
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.nombre);
        // Checked before and after the click, so it is this step that opens the next one:
        // inventory opens prices, prices freight, and so on until the orders open the
        // transmission.
        EXPECT_FALSE(habilitada(p.unlocks));
        (tareas.*p.clic)();
        EXPECT_TRUE(habilitada(p.unlocks));
    }
    // The price dialog ran exactly once and was told that it is part of a translation.
    EXPECT_EQ(dialogos.preciosTraduccion, std::vector<bool>{true});
    // Translated, not imported: the import and its warehouse check never ran.
    EXPECT_TRUE(dialogos.categorias.empty());
}

TEST_F(Tareas, ATranslationAsksWhereTheDataComesFromBeforeInventoryAndCustomers) {
    tareas.Inicia(0, true, pagina);
    std::vector<T> preguntas;
    std::optional<bool> respuesta;
    // The answer has three values: empty cancels, true imports from the ERP, false translates. It
    // is captured by reference, so the test changes it between clicks.
    tareas.EligeOrigen = [&](T t) {
        preguntas.push_back(t);
        return respuesta;
    };
    // Cancelled: nothing runs, nothing changes.
    tareas.btnImportarInventariosClick();
    // The counter covers every dialog, the warehouse check included, so the question comes before
    // all of them.
    EXPECT_EQ(dialogos.llamadas, 0);
    EXPECT_FALSE(hecha(T::Inventario));
    // The ERP chosen: the ordinary import runs.
    respuesta = true;
    tareas.btnImportarInventariosClick();
    EXPECT_EQ(dialogos.categorias.size(), 1u);
    EXPECT_TRUE(hecha(T::Inventario));
    // Translation chosen for the customers: the import does not run.
    respuesta = false;
    const int antes = dialogos.llamadas;
    tareas.btnImportarClientesClick();
    // One more dialog ran, but the counter does not say which; ImportarDeVaro being false shows
    // that the translation was chosen over the import.
    EXPECT_EQ(dialogos.llamadas, antes + 1);
    EXPECT_FALSE(tareas.ImportarDeVaro);
    EXPECT_TRUE(hecha(T::Clientes));
    // The question is asked again on every click, also for a task that was cancelled before.
    EXPECT_EQ(preguntas, (std::vector<T>{T::Inventario, T::Inventario, T::Clientes}));
}

// Without the 1.0 order files (the copy said so) the orders' label reads done and its
// button goes off; the transmission is offered either way.
TEST_F(Tareas, TheOrdersTranslationOffersTheTransmissionEvenWhenItFoundNothing) {
    tareas.Inicia(0, true, pagina);
    // The handler is called while its button is still locked. The lock belongs to the button, so
    // the handler works all the same and opens the orders.
    tareas.btnImportarClientesClick();
    ASSERT_TRUE(habilitada(T::Pedidos));
    // Set only now because one script field answers all three translations, and the customers' had
    // to succeed first.
    dialogos.traduccion = false;
    tareas.btnTraducirPedidosClick();
    EXPECT_TRUE(hecha(T::Pedidos));
    EXPECT_FALSE(habilitada(T::Pedidos));
    EXPECT_TRUE(habilitada(T::Transmision));
}

TEST_F(Tareas, APriceChangeWithoutErpSyncLeavesTheFlagForItsNextRound) {
    // true is the dialog's answer for a changed price list, whose prices must be read again.
    dialogos.precios = true;
    tareas.btnPreciosClick();
    EXPECT_TRUE(hecha(T::Precios));
    ASSERT_TRUE(tareas.UltimaSincronizacion());
    // No program holds ErpSync's slot in the handle table, so there is no window to ask. The flag
    // in the store's folder carries the request instead.
    EXPECT_EQ(tareas.UltimaSincronizacion()->entrega, EntregaCompanero::SinCompanero);
    EXPECT_TRUE(soloInventario());
}

TEST_F(Tareas, APriceChoiceThatKeepsThePricesAsksNothingOfErpSync) {
    dialogos.precios = false;
    tareas.btnPreciosClick();
    EXPECT_TRUE(hecha(T::Precios));
    EXPECT_FALSE(tareas.UltimaSincronizacion());
    EXPECT_FALSE(soloInventario());
}

// Starts the companion in ErpSync's slot. Waiting for "listo" matters: the slot is taken before
// that line is printed, and a click made earlier could find no companion at all.
std::unique_ptr<sa::test::ChildProcess> companero(const char* modo) {
    auto hijo = std::make_unique<sa::test::ChildProcess>(
        std::filesystem::path(TAREAS_COMPANERO),
        std::vector<std::string>{std::to_string(int(Program::ErpSync)), modo});
    EXPECT_EQ(hijo->readLine(), "listo");
    return hijo;
}

TEST_F(Tareas, AnErpSyncThatNeverAnswersIsReportedAndTheTaskStillEnds) {
    auto erpSync = companero("mudo");
    dialogos.precios = true;
    // Shortens the wait for an answer that will not come; it has to be set before the click that
    // sends the request.
    tareas.EsperaCompanero = 300ms;
    tareas.btnPreciosClick();
    ASSERT_TRUE(tareas.UltimaSincronizacion());
    EXPECT_EQ(tareas.UltimaSincronizacion()->entrega, EntregaCompanero::SinRespuesta);
    ASSERT_EQ(cajas.count(), 1u);
    EXPECT_TRUE(cajas.boxes().front().text.startsWith(
        QStringLiteral("ErpSync no respondió a la solicitud de sincronización.")));
    EXPECT_TRUE(hecha(T::Precios));
    // The request is not lost: ErpSync's next round reads the flag.
    EXPECT_TRUE(soloInventario());
    // The companion ends when its input does and clears its slot first. Waiting for it keeps the
    // next test from finding ErpSync's slot still taken.
    erpSync->closeInput();
    EXPECT_EQ(erpSync->wait(), 0);
}

TEST_F(Tareas, AnErpSyncThatRunsGetsAnInventoryOnlyRound) {
    auto erpSync = companero("atento");
    dialogos.precios = true;
    tareas.btnPreciosClick();
    ASSERT_TRUE(tareas.UltimaSincronizacion());
    EXPECT_EQ(tareas.UltimaSincronizacion()->entrega, EntregaCompanero::Contestado);
    // 7 is what the companion returns for every message, so the value really travelled back from
    // the other process.
    EXPECT_EQ(tareas.UltimaSincronizacion()->respuesta, 7);
    EXPECT_EQ(erpSync->readLine(), "msg " + std::to_string(WM_SINCRONIZAR) + " 1 0");
    erpSync->closeInput();
    EXPECT_EQ(erpSync->wait(), 0);
}

TEST_F(Tareas, TransmittingPostsTheStoreAndThePageToTheMainWindow) {
    tareas.btnImportarInventariosClick();
    tareas.btnTransmisionClick();
    // The request is posted, not sent, so it reaches principal only once events are processed.
    principal.procesa();
    const auto pedidos = recibidos(WM_TRANSMITIR_TIENDA);
    ASSERT_EQ(pedidos.size(), 1u);
    // wParam is the store's number, 0 here, and lParam the page's handle.
    EXPECT_EQ(pedidos[0].wParam, 0u);
    EXPECT_EQ(pedidos[0].lParam, static_cast<std::int64_t>(pagina));
    EXPECT_EQ(ventanaPrincipal.asistentes, std::vector<sa::win::WindowHandle>{pagina});
    EXPECT_TRUE(cancelar.empty());  // a new store keeps its close button
}

TEST_F(Tareas, AFailedTransmissionMakesTheWizardClosableAndMayBeRepeated) {
    tareas.btnImportarInventariosClick();
    tareas.btnTransmisionClick();
    // Sent straight to the page, in place of the main window forwarding WebSync's result. 0 means
    // that the transmission failed.
    sa::win::sendMessage(pagina, WM_RESULTADO_TRANSMISION, 0);
    EXPECT_EQ(cancelar, std::vector<bool>{true});
    EXPECT_FALSE(publicada);
    EXPECT_TRUE(habilitada(T::Transmision));
    tareas.btnTransmisionClick();
    principal.procesa();
    // The first request was still waiting in the queue, so this single procesa() delivers both.
    EXPECT_EQ(recibidos(WM_TRANSMITIR_TIENDA).size(), 2u);
}

TEST_F(Tareas, ACancelledTransmissionEnablesTransmittingAgain) {
    tareas.Inicia(0, true, pagina);
    EXPECT_FALSE(habilitada(T::Transmision));
    // Unlocks the transmission even though none of the translation's earlier steps was done.
    sa::win::sendMessage(pagina, WM_TRANSMISION_CANCELADA);
    EXPECT_TRUE(habilitada(T::Transmision));
}

TEST_F(Tareas, ATranslationAsksBeforeTransmittingAndLocksTheCloseButton) {
    tareas.Inicia(0, true, pagina);
    bool respuesta = false;
    tareas.ConfirmaTransmision = [&] { return respuesta; };
    tareas.btnTransmisionClick();
    principal.procesa();
    // A refused confirmation stops before anything is posted and before the close button is
    // touched.
    EXPECT_TRUE(recibidos(WM_TRANSMITIR_TIENDA).empty());
    EXPECT_TRUE(cancelar.empty());
    respuesta = true;
    tareas.btnTransmisionClick();
    principal.procesa();
    EXPECT_EQ(recibidos(WM_TRANSMITIR_TIENDA).size(), 1u);
    // false disables closing for the time of the transmission; only the accepted attempt reported
    // it.
    EXPECT_EQ(cancelar, std::vector<bool>{false});
}

TEST_F(Tareas, ASuccessfulTransmissionPublishesTheStoresAddresses) {
    tareas.btnImportarInventariosClick();
    tareas.btnTransmisionClick();
    // While this result is handled the tasks ask window 1 for the address. PrincipalFalsa writes
    // it into the data module before returning, so the store is published by the time the send
    // ends.
    sa::win::sendMessage(pagina, WM_RESULTADO_TRANSMISION, 1);
    ASSERT_TRUE(publicada);
    // Places tblTienda on store 0, whose name is read from the current record below.
    ASSERT_TRUE(inst.dtm().BuscaTienda(0));
    EXPECT_EQ(publicada->nombre,
              inst.dtm().tblTienda().field(QStringLiteral("NOMBRE_TIENDA")).asString());
    EXPECT_FALSE(publicada->nombre.isEmpty());
    // The main window was asked for the address of this store.
    const auto direcciones = recibidos(WM_DIRECCION_TIENDA);
    ASSERT_EQ(direcciones.size(), 1u);
    EXPECT_EQ(direcciones[0].wParam, 0u);
    EXPECT_EQ(publicada->direccion, QString::fromLatin1(kDireccion));
    // Only the end is compared, because the front of the address comes from the installation's
    // settings.
    EXPECT_TRUE(publicada->administracion.endsWith(QStringLiteral("/pls/sec/acceso.home_afil")));
    EXPECT_TRUE(cancelar.empty());
    // The main window no longer forwards results to the page.
    EXPECT_EQ(ventanaPrincipal.asistentes.back(), 0u);
}

}  // namespace
