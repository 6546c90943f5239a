// The main window's controller with its companions running as other processes
// (storeadmin_principal_companero in the slots of ErpSync and WebSync): what it posts
// to them when a store opens, closes and opens again, and how it answers what they
// post and send.
#include "PrincipalPrueba.h"

#include "ipc/Messages.h"
#include "ipc/SharedRecords.h"
#include "tabledb/TableDb.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"
#include "winipc/NamedMutex.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using namespace sa::storeadmin::prueba;
using namespace std::chrono_literals;
using A = sa::storeadmin::Action;
using sa::test::ChildProcess;

namespace {

std::string msg(std::uint32_t n, std::uint64_t w = 0, std::int64_t l = 0) {
    return "msg " + std::to_string(n) + ' ' + std::to_string(w) + ' ' + std::to_string(l);
}

struct Companeros : Principal {
    std::unique_ptr<sa::win::MessageEndpoint> endpoint;
    std::unique_ptr<HandleTable> handles;
    std::unique_ptr<ChildProcess> erp, web;

    void SetUp() override {
        Principal::SetUp();
        endpoint = std::make_unique<sa::win::MessageEndpoint>();
        endpoint->registerWindow(sa::win::kMainWindow,
                                 [this](const sa::win::Message& m) { return c->Mensaje(m); });
        handles = std::make_unique<HandleTable>();
        handles->setOwnSlot(Program::StoreAdmin, static_cast<std::uint32_t>(::getpid()));
        erp = companero(Program::ErpSync);
        web = companero(Program::WebSync);
    }
    void TearDown() override {
        erp.reset();
        web.reset();
        endpoint.reset();
        Principal::TearDown();
        handles->clearOwnSlot(Program::StoreAdmin);
    }
    static std::unique_ptr<ChildProcess> companero(Program p) {
        auto hijo = std::make_unique<ChildProcess>(
            fs::path(STOREADMIN_COMPANERO), std::vector<std::string>{std::to_string(int(p))});
        EXPECT_EQ(hijo->readLine(), "listo");
        return hijo;
    }
    // The companion's next line, this process handling its messages meanwhile.
    static std::optional<std::string> linea(ChildProcess& hijo,
                                            std::chrono::milliseconds limite = 5s) {
        const auto fin = std::chrono::steady_clock::now() + limite;
        while (std::chrono::steady_clock::now() < fin) {
            QCoreApplication::processEvents();
            if (auto l = hijo.readLine(10ms))
                return l;
        }
        return std::nullopt;
    }
    // The next `n` lines.
    static std::vector<std::string> lineas(ChildProcess& hijo, std::size_t n) {
        std::vector<std::string> r;
        while (r.size() < n)
            if (auto l = linea(hijo))
                r.push_back(*l);
            else
                break;
        return r;
    }
    // Handles this process's messages until `condicion` holds (bounded).
    static bool espera(const std::function<bool()>& condicion) {
        const auto fin = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < fin) {
            QCoreApplication::processEvents();
            if (condicion())
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    // Nothing more arrives at the companion for a short while.
    static bool callado(ChildProcess& hijo) {
        procesa();
        return !hijo.readLine(150ms).has_value();
    }
};

}  // namespace

TEST_F(Companeros, OpeningClosingAndOpeningAgainTellTheCompanions) {
    agregaTiendaConErp(1);
    abre(1);
    // Opening closes whatever was open, then brings ErpSync forward and announces the
    // store and the user's rights (the administrator has them all); WebSync hears the
    // rights again once the transmission actions are enabled.
    EXPECT_EQ(lineas(*erp, 4), (std::vector<std::string>{
                                   msg(WM_TIENDA_CERRADA), msg(WM_BRING_TO_FRONT),
                                   msg(WM_TIENDA_ABIERTA), msg(WM_PERFILES_SINCRONIZACION, 1, 1)}));
    EXPECT_EQ(lineas(*web, 8),
              (std::vector<std::string>{
                  msg(WM_TIENDA_CERRADA), msg(WM_TIENDA_ABIERTA),
                  msg(WM_PERFILES_TRANSMISION, 1, 1), msg(WM_PERFILES_PLANTILLAS, 1, 1),
                  msg(WM_PERFILES_PRECIOS, 1, 1), msg(WM_PERFILES_TRANSMISION, 1, 1),
                  msg(WM_PERFILES_PLANTILLAS, 1, 1), msg(WM_PERFILES_PRECIOS, 1, 1)}));
    EXPECT_TRUE(callado(*erp));

    // ErpSync connects to the ERP; the store is announced again without a close (as
    // the wizard does): the record is rewritten and the ERP login survives.
    erp->writeLine("login ADMIN secreto");
    ASSERT_EQ(linea(*erp), "written");
    dtm->AbreTienda(1);
    EXPECT_EQ(lineas(*erp, 3),
              (std::vector<std::string>{msg(WM_BRING_TO_FRONT), msg(WM_TIENDA_ABIERTA),
                                        msg(WM_PERFILES_SINCRONIZACION, 1, 1)}));
    OpenStoreRecord registro = OpenStoreBlock().read();
    EXPECT_TRUE(registro.storeOpen);
    EXPECT_EQ(registro.erpUser, "ADMIN");
    EXPECT_EQ(registro.erpPassword, "secreto");
    EXPECT_FALSE(registro.noErpLogin);

    // Closing clears the login and tells both.
    c->Ejecuta(A::CerrarTienda);
    EXPECT_EQ(linea(*erp), msg(WM_TIENDA_CERRADA));
    registro = OpenStoreBlock().read();
    EXPECT_FALSE(registro.storeOpen);
    EXPECT_EQ(registro.erpUser, "");
    EXPECT_EQ(registro.erpPassword, "");
    EXPECT_TRUE(registro.noErpLogin);

    // Opening again announces it again.
    abre(1);
    EXPECT_EQ(lineas(*erp, 4), (std::vector<std::string>{
                                   msg(WM_TIENDA_CERRADA), msg(WM_BRING_TO_FRONT),
                                   msg(WM_TIENDA_ABIERTA), msg(WM_PERFILES_SINCRONIZACION, 1, 1)}));
    EXPECT_TRUE(OpenStoreBlock().read().storeOpen);
}

// ErpSync holds the store open until it has handled the notice of the close; file
// control, which closes the store first, counts the stores in use only after that.
TEST_F(Companeros, FileControlClosesTheStoreAndFindsItFreeOnceTheCompanionsLetItGo) {
    const fs::path tienda = agregaTiendaConErp(1);
    abre(1);
    lineas(*erp, 4);
    erp->writeLine("abre " + tienda.string());
    ASSERT_EQ(linea(*erp), "held");
    ASSERT_TRUE(sa::tabledb::InUseMarker::isInUse(QString::fromStdString(tienda.string())));

    cajas.answer(sa::ui::Answer::Yes, QStringLiteral("Debe cerrar la tienda actual."));
    c->Ejecuta(A::ControlArchivos);
    EXPECT_EQ(textos(), QStringList{"Debe cerrar la tienda actual.\n\r¿Desea cerrarla ahora?"});
    EXPECT_EQ(dtm->TiendaActual(), -1);
    EXPECT_EQ(servicios.ventanas, std::vector<ModalWindow>{ModalWindow::ControlArchivos});
    EXPECT_FALSE(sa::tabledb::InUseMarker::isInUse(QString::fromStdString(tienda.string())));
}

TEST_F(Companeros, TheRightsTravelAsOnesAndZeros) {
    agregaTiendaConErp(1);
    abre(1);
    lineas(*erp, 4);
    lineas(*web, 8);
    c->PonDerechos([](int p) { return p == 20 || p == 23 || p == 24 || p == 27; });
    c->HabilitaAcciones(true);
    EXPECT_EQ(lineas(*erp, 1), std::vector<std::string>{msg(WM_PERFILES_SINCRONIZACION, 1, 0)});
    EXPECT_EQ(lineas(*web, 3), (std::vector<std::string>{msg(WM_PERFILES_TRANSMISION, 0, 1),
                                                         msg(WM_PERFILES_PLANTILLAS, 1, 0),
                                                         msg(WM_PERFILES_PRECIOS, 0, 1)}));
}

TEST_F(Companeros, TheCompanionsStatusLinesReachTheStatusPanels) {
    web->writeLine("web Transmitiendo: paso 3 de 8");
    ASSERT_EQ(linea(*web), "written");
    web->writeLine("post " + std::to_string(WM_ESTADO_TRANSMISION) + " 3 0");
    ASSERT_EQ(linea(*web), "posted");
    EXPECT_TRUE(
        espera([&] { return c->Panel(2) == QStringLiteral("Transmitiendo: paso 3 de 8"); }));

    erp->writeLine("erp Sincronizando clientes");
    ASSERT_EQ(linea(*erp), "written");
    erp->writeLine("post " + std::to_string(WM_ESTADO_SINCRONIZADOR) + " 0 0");
    ASSERT_EQ(linea(*erp), "posted");
    EXPECT_TRUE(espera([&] { return c->Panel(1) == QStringLiteral("Sincronizando clientes"); }));
    EXPECT_EQ(c->Panel(2), QStringLiteral("Transmitiendo: paso 3 de 8"));
}

TEST_F(Companeros, ErpSyncBusyOrIdleSwitchesTheSyncAction) {
    agregaTiendaConErp(1);
    abre(1);
    ASSERT_TRUE(c->Estado(A::MonitorearVaro).habilitada);
    erp->writeLine("post " + std::to_string(WM_SINCRONIZAR) + " 1 0");
    EXPECT_TRUE(espera([&] { return !c->Estado(A::MonitorearVaro).habilitada; }));
    erp->writeLine("post " + std::to_string(WM_SINCRONIZAR) + " 2 0");
    EXPECT_TRUE(espera([&] { return c->Estado(A::MonitorearVaro).habilitada; }));
}

TEST_F(Companeros, TransmittingIsRefusedWithoutProductsAndReachesWebSyncWithThem) {
    agregaTiendaConErp(1);
    abre(1);
    lineas(*web, 8);

    c->Ejecuta(A::TiendaEnviarWEB);
    procesa();
    EXPECT_EQ(textos(), QStringList{"Favor de realizar la Importación de Inventario,\r\npara "
                                    "transmitir su tienda virtual"});
    EXPECT_TRUE(callado(*web));
    // Until the import exists, the request for it says that it is not available.
    servicios.importacion = false;
    c->Ejecuta(A::TiendaEnviarWEB);
    procesa();
    EXPECT_EQ(textos().last(), QStringLiteral("No disponible en esta versión"));
    EXPECT_TRUE(callado(*web));
    servicios.importacion = true;

    {
        sa::tabledb::Session otra(QStringLiteral("OtraEstacion"));
        sa::tabledb::Database db(otra, q(inst.registro / "Tienda1"));
        sa::tabledb::Table productos(db, QStringLiteral("PRODUCTOS"));
        productos.open();
        productos.append();
        productos.setValue(QStringLiteral("CVE_PRODUCTO"), QStringLiteral("P-001"));
        productos.setValue(QStringLiteral("DESCRIP_CORT"), QStringLiteral("Producto de prueba"));
        productos.post();
    }
    c->Ejecuta(A::Transmitir2);
    procesa();
    EXPECT_EQ(lineas(*web, 3),
              (std::vector<std::string>{msg(WM_BRING_TO_FRONT), msg(WM_TIENDA_ABIERTA),
                                        msg(WM_TRANSMITIR)}));

    for (const auto& [accion, mensaje] : {std::pair{A::EnvPlantillas, WM_ENVIAR_PLANTILLAS},
                                          std::pair{A::EnvPrecios, WM_ENVIAR_PRECIOS},
                                          std::pair{A::RecibPlantillas, WM_RECIBIR_PLANTILLAS}}) {
        c->Ejecuta(accion);
        EXPECT_EQ(linea(*web), msg(mensaje));
    }
}

TEST_F(Companeros, SynchronizingAsksErpSyncAndShowsItsWindow) {
    agregaTiendaConErp(1);
    abre(1);
    lineas(*erp, 4);
    c->Ejecuta(A::MonitorearVaro);
    procesa();
    EXPECT_EQ(linea(*erp), msg(WM_SINCRONIZAR, 0, 0));
    EXPECT_EQ(linea(*erp), msg(WM_MOSTRAR_SINCRONIZADOR, 0, 0));
}

TEST_F(Companeros, ACategorizationRequestIsAnsweredToTheWindowThatSentIt) {
    agregaTiendaConErp(1);
    abre(1);
    lineas(*erp, 4);
    servicios.clasificacion = 3;
    erp->writeLine("sendself " + std::to_string(WM_CLASIFICAR_INVENTARIO));
    EXPECT_EQ(linea(*erp), msg(WM_CLASIFICACION_TERMINADA, 3, 0));
    EXPECT_EQ(linea(*erp), "answer 0");
    ASSERT_EQ(servicios.clasificaciones.size(), 1u);
    const auto& [tienda, parametro, derechos] = servicios.clasificaciones[0];
    EXPECT_EQ(tienda, 1);
    EXPECT_EQ(parametro, 0);
    // Rights 80 to 93, with 87 never granted.
    QList<bool> esperados(14, true);
    esperados[7] = false;
    EXPECT_EQ(derechos, esperados);
}

TEST_F(Companeros, ClosingTheWindowTellsTheCompanionsToQuitAndClosesTheStore) {
    agregaTiendaConErp(1);
    abre(1);
    lineas(*erp, 4);
    lineas(*web, 8);
    c->CierraVentana();
    EXPECT_EQ(linea(*erp), msg(WM_TERMINAR));
    EXPECT_EQ(linea(*web), msg(WM_TERMINAR));
    EXPECT_EQ(erp->wait(), 0);
    EXPECT_EQ(web->wait(), 0);
    EXPECT_EQ(handles->slot(Program::ErpSync), 0u);
    EXPECT_EQ(handles->slot(Program::WebSync), 0u);
    EXPECT_EQ(dtm->TiendaActual(), -1);
    EXPECT_EQ(enUso(1), 0);
}

// A StoreAdmin started again after a crash finds the companions it left running (their
// windows in the handle table, or their single-instance mutexes alone) and uses them:
// a second copy would only answer "Ya está en ejecución" in a box. Those that are gone
// are started.
TEST_F(Companeros, AStoreAdminStartedAgainUsesTheCompanionsThatRunAndStartsTheOthers) {
    // Stand-ins in the program folder that leave a note when they are started.
    const fs::path notas = inst.inst / "arrancados";
    fs::create_directories(notas);
    for (const char* programa : {"SuiteNotice", "ErpSync", "WebSync"}) {
        const fs::path ruta = inst.bin / programa;
        fs::remove(ruta);  // a link into the build, never written through
        sa::test::writeFile(ruta, "#!/bin/sh\n: > '" + (notas / programa).string() + "'\n");
        fs::permissions(ruta, fs::perms::owner_all, fs::perm_options::replace);
    }
    const auto arrancado = [&](const char* programa) {
        return espera([&] { return fs::exists(notas / programa); });
    };

    // Both run, each with its window in its slot: only the notice program starts, and
    // the store opened next is announced to the running companions.
    // The programs started, by name.
    const auto inicia = [&] { return c->IniciaProgramas().join(u' ').toStdString(); };
    EXPECT_EQ(inicia(), "SuiteNotice");
    ASSERT_TRUE(arrancado("SuiteNotice"));
    agregaTiendaConErp(1);
    abre(1);
    const auto aErp = lineas(*erp, 4);
    EXPECT_NE(std::find(aErp.begin(), aErp.end(), msg(WM_TIENDA_ABIERTA)), aErp.end());
    const auto aWeb = lineas(*web, 2);
    EXPECT_NE(std::find(aWeb.begin(), aWeb.end(), msg(WM_TIENDA_ABIERTA)), aWeb.end());

    // ErpSync is gone (its slot names a dead process); WebSync holds its mutex without a
    // window in the table (a copy still starting): ErpSync alone is started.
    erp->kill9();
    web->kill9();
    {
        sa::win::NamedMutex webSync(kWebSyncMutex);
        ASSERT_TRUE(webSync.tryLock());
        EXPECT_EQ(inicia(), "SuiteNotice ErpSync");
        ASSERT_TRUE(arrancado("ErpSync"));
        EXPECT_FALSE(fs::exists(notas / "WebSync"));
    }

    // Neither runs: both are started.
    EXPECT_EQ(inicia(), "SuiteNotice ErpSync WebSync");
    EXPECT_TRUE(arrancado("WebSync"));
}
