// The main window's controller: rights and enabling, the open, close and new-store
// flows, the module frames, the store's web address and the windows of other parts.
#include "PrincipalPrueba.h"

#include "frmprincipal/ServiceAddresses.h"
#include "interfaz/Interfaz.h"
#include "ipc/Messages.h"
#include "ipc/SharedRecords.h"
#include "login/Perfiles.h"
#include "settings/StoreAdminIni.h"
#include "tabledb/Errors.h"

#include <QDir>

#include <set>

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using namespace sa::storeadmin::prueba;
using A = sa::storeadmin::Action;
using sa::ui::Answer;

namespace {

// Scripted answers are keyed by this piece of the box's text. The whole question, spelled out in
// TheStoreRowIsCheckedAroundTheLogin, contains it, so a change to that wording has to keep these
// words or change them here too.
const QString kPregunta = QStringLiteral("modificar los directorios");

// Collects the checked actions in the order of Descripciones(). Comparing the result with a
// one-element vector proves two things at once: that action is checked and no other is.
std::vector<A> marcadas(const MainWindowController& c) {
    std::vector<A> r;
    for (const ActionDescription& d : Descripciones())
        if (c.Estado(d.accion).marcada)
            r.push_back(d.accion);
    return r;
}

}  // namespace

// Tries a right in both directions: held alone it must enable its own actions and no others of the
// table, and missing alone it must disable just those. One direction by itself would not notice an
// action tied to the wrong right.
TEST_F(Principal, EachRightEnablesItsActionsOnceAStoreIsOpen) {
    agregaTiendaConErp(1);
    abre(1);
    ASSERT_TRUE(c->TiendaAbierta());

    // The rows must not share an action. The loops below check all rows against the right under
    // test, so an action listed under two rights would be expected both enabled and disabled in
    // the same pass.
    const struct {
        int derecho;
        std::vector<A> acciones;
    } casos[] = {
        {perfil::NuevaTienda, {A::TiendaNueva}},
        {perfil::ConfigurarTiendaEnInternet, {A::ConfigInt}},
        {perfil::Sincronizar, {A::MonitorearVaro}},
        {perfil::TransmitirRecibir, {A::TiendaEnviarWEB, A::Transmitir2}},
        {perfil::EnviarPlantillas, {A::EnvPlantillas}},
        {perfil::EnviarSoloPrecios, {A::EnvPrecios}},
        {perfil::RecibirPlantillas, {A::RecibPlantillas}},
        {perfil::Configuracion, {A::Configuracion}},
        {perfil::OpcionesEntorno, {A::Opciones}},
        {perfil::ControlArchivos, {A::ControlArchivos}},
        {perfil::ControlUsuarios, {A::Usuarios}},
        {perfil::EditorReportes, {A::Reportes}},
        {perfil::ReportesUsuario, {A::ReporUsuario, A::ReportesUsuario}},
    };
    // These depend on the open store and on no right: they have to stay enabled in both halves of
    // the check, even when a single unrelated right is held.
    const std::vector<A> siempre = {A::Pedidos,
                                    A::Inventarios,
                                    A::Clientes,
                                    A::Visitantes,
                                    A::Envios,
                                    A::Vendedores,
                                    A::TiendaAbrir,
                                    A::CerrarTienda,
                                    A::AyudaCont,
                                    A::AyudaBusClv,
                                    A::Procesos,
                                    A::VerModulos,
                                    A::BloquearTiendaBoton,
                                    A::BloquearTiendaMenu};
    for (const auto& caso : casos) {
        for (bool solo : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << "right " << caso.derecho << (solo ? " alone" : " missing"));
            // With solo true the predicate grants only caso.derecho; with solo false it grants
            // everything except it. The lambda refers to the loop's variables, so it belongs to
            // this pass, and the next pass sets its own before any state is read.
            c->PonDerechos([&](int p) { return (p == caso.derecho) == solo; });
            c->HabilitaAcciones(true);
            for (const auto& otro : casos)
                for (A a : otro.acciones) {
                    const bool suyo = otro.derecho == caso.derecho;
                    // Worked through for EnviarPlantillas: held alone, suyo is true for
                    // EnvPlantillas and true == true expects it enabled, while Opciones gives
                    // false == true, disabled. With the right missing, both expectations turn
                    // round.
                    EXPECT_EQ(c->Estado(a).habilitada, suyo == solo) << Descripcion(a).nombre;
                }
            for (A a : siempre)
                EXPECT_TRUE(c->Estado(a).habilitada) << Descripcion(a).nombre;
            // The right to change the password is not in the table, so it is absent whenever one
            // right is held alone and present whenever just one is missing. This action is hidden
            // rather than disabled, hence visible instead of habilitada.
            EXPECT_EQ(c->Estado(A::CambiarContrasena).visible, !solo);
        }
    }
    // Held alone, the right is enough to show the action. The loop could only show it together
    // with nearly all the other rights.
    c->PonDerechos([](int p) { return p == perfil::CambiarContrasena; });
    c->HabilitaAcciones(true);
    EXPECT_TRUE(c->Estado(A::CambiarContrasena).visible);
}

// All rights are granted, so a disabled action here can only be due to the missing store. The two
// messages are ones that may touch the enabling while no store is open, and they must not bypass
// that condition.
TEST_F(Principal, WithoutAStoreNoMessageEnablesTheStoreActions) {
    c->PonDerechos([](int) { return true; });
    for (const sa::win::Message& m : {sa::win::Message{WM_HABILITAR_TRANSMISION, 1, 0},
                                      sa::win::Message{WM_SINCRONIZAR, kSincronizadorLibre, 0}}) {
        c->Mensaje(m);
        procesa();
        for (const ActionDescription& d : Descripciones()) {
            // The description itself says whether an action needs an open store, so a new action
            // marked tiendaAbierta is covered here without changing the test.
            if (d.tiendaAbierta) {
                EXPECT_FALSE(c->Estado(d.accion).habilitada) << d.nombre;
            }
        }
        // Opening and creating a store must remain possible, since they are the ways out of the
        // state with no store.
        EXPECT_TRUE(c->Estado(A::TiendaAbrir).habilitada);
        EXPECT_TRUE(c->Estado(A::TiendaNueva).habilitada);
    }
    EXPECT_FALSE(c->PaginasVisibles());
    // Hidden although the predicate grants every right: without a store there is no logged-in user
    // whose password could change.
    EXPECT_FALSE(c->Estado(A::CambiarContrasena).visible);
    EXPECT_EQ(c->Titulo(), QStringLiteral("TOLVANE Mercalo Comercio Electrónico"));
    EXPECT_EQ(TituloAplicacion(), c->Titulo());
}

// A busy synchronizer disables the action whatever the right says; a free one gives it back only
// to a user who holds the right. The disabled state is set first in each pass, so the second
// expectation shows what the free message itself does.
TEST_F(Principal, ErpSyncsStateSwitchesTheSyncActionByTheRight) {
    agregaTiendaConErp(1);
    abre(1);
    for (bool conDerecho : {true, false}) {
        SCOPED_TRACE(conDerecho);
        // Grants everything but Sincronizar, which follows conDerecho, so the two passes differ in
        // that one right and nothing else.
        c->PonDerechos([&](int p) { return p != perfil::Sincronizar || conDerecho; });
        c->Mensaje({WM_SINCRONIZAR, kSincronizadorOcupado, 0});
        EXPECT_FALSE(c->Estado(A::MonitorearVaro).habilitada);
        c->Mensaje({WM_SINCRONIZAR, kSincronizadorLibre, 0});
        EXPECT_EQ(c->Estado(A::MonitorearVaro).habilitada, conDerecho);
    }
}

// Follows one successful opening through all it has to leave behind: the login request, the ERP
// library update, the use counter, the shared record, the window's texts and the orders frame.
TEST_F(Principal, OpeningAStoreCountsItInUseAndShowsItsOrders) {
    agregaTiendaConErp(1);
    abre(1);

    // A box shown during a normal opening is a failure; its text is printed to tell which check
    // stopped the store.
    EXPECT_TRUE(textos().isEmpty()) << textos().join(u'|').toStdString();
    ASSERT_EQ(servicios.pedidosAcceso.size(), 1u);
    EXPECT_EQ(servicios.pedidosAcceso[0], std::make_pair(1, LoginMode::Normal));
    // The ERP libraries are brought up to date for the ERP version of the store.
    EXPECT_EQ(servicios.actualizaciones,
              (std::vector<std::pair<QString, QString>>{{q(inst.inst / "erp") + u'/', "30"}}));
    EXPECT_TRUE(c->TiendaAbierta());
    EXPECT_EQ(dtm->TiendaActual(), 1);
    EXPECT_EQ(enUso(1), 1);
    EXPECT_EQ(tiendaActiva(), QStringLiteral("1"));
    EXPECT_EQ(c->Panel(3), QStringLiteral("Usuario: KESTO4"));
    EXPECT_EQ(c->Titulo(), QStringLiteral("1-Tienda 1 -TOLVANE Mercalo Comercio Electrónico"));

    // Read through a new OpenStoreBlock, so the values come from the shared record that other
    // programs see and not from the controller's own state.
    const OpenStoreRecord registro = OpenStoreBlock().read();
    EXPECT_TRUE(registro.storeOpen);
    EXPECT_EQ(registro.storeNumber, 1);
    EXPECT_EQ(QString::fromStdString(registro.storesFolder), q(inst.registro));
    EXPECT_EQ(registro.storesFolder2, registro.storesFolder);
    EXPECT_EQ(registro.registrySession, "Sesion15");
    EXPECT_EQ(registro.registryDatabase, "Ventas15");
    EXPECT_EQ(registro.storeDatabase, "Ventas15Tiendas");
    EXPECT_EQ(QString::fromStdString(registro.programFolder), q(inst.bin) + u'/');
    // The record starts without a transmission status, so a line left by an earlier store cannot
    // be taken for this one's.
    EXPECT_TRUE(registro.webSyncStatus.empty());

    EXPECT_TRUE(c->PaginasVisibles());
    EXPECT_EQ(c->PaginaActiva(), Page::Pedidos);
    EXPECT_EQ(c->TituloBanda(), QStringLiteral("Administrador de pedidos"));
    EXPECT_EQ(marcadas(*c), std::vector<A>{A::Pedidos});
    FakeModule* pedidos = modulo(Module::Pedidos);
    ASSERT_NE(pedidos, nullptr);
    // The order is part of the check: the mode is assigned before Inicia, the rights are handed
    // over before HabilitaAcciones uses them, and the grid takes the focus last, when the frame is
    // ready.
    EXPECT_EQ(pedidos->llamadas,
              (std::vector<std::string>{"AsignaModo 2 ''", "Inicia 1", "AsignaDerechos",
                                        "HabilitaAcciones", "EnfocaRejilla"}));
    EXPECT_EQ(pedidos->derechos, QList<bool>(9, true));

    EXPECT_EQ(c->Estado(A::MiTiendaInt).texto, QStringLiteral("Mi tienda http://tiendas.ejemplo"));
    EXPECT_TRUE(c->Estado(A::MiTiendaInt).habilitada);
    EXPECT_EQ(c->Estado(A::MiTiendaInternet).pista, QStringLiteral("http://tiendas.ejemplo"));
    EXPECT_TRUE(c->Estado(A::BloquearTiendaBoton).habilitada);
}

// Separates the checks made before the login from those made after it. A store under restore or
// without its data folder is refused before a password is asked; a wrong program folder is noticed
// only after the login and may still let the store open.
TEST_F(Principal, TheStoreRowIsCheckedAroundTheLogin) {
    const QString incorrecto = QStringLiteral("El directorio de Varo es incorrecto.");
    const QString pregunta = QStringLiteral(
        "¿Desea modificar los directorios para interactuar correctamente\r\ncon su tienda "
        "virtual?");
    const struct {
        const char* caso;
        // Fields written over an otherwise good row, so the case fails, or goes on, for this
        // reason alone.
        std::map<QString, QVariant> cambios;
        std::vector<Answer> respuestas;
        // Kept apart from abierta because the last case passes the login and still ends with the
        // store closed.
        bool login;
        bool abierta;
        QStringList cajas;
    } casos[] = {
        {"restore in progress",
         {{"ENRESTAURACION", true}},
         {},
         false,
         false,
         {"Control de archivos está procesando la tienda.\n\rIntente abrirla más tarde."}},
        {"no ERP data folder",
         {{"DIR_BDVARO", "/no/existe/"}},
         {},
         false,
         false,
         {"No existe el directorio de datos de Varo."}},
        {"no ERP program folder, go on without it",
         {{"DIR_EXEVARO", "/no/existe/"}},
         {Answer::No},
         true,
         true,
         {incorrecto, pregunta,
          "Su tienda virtual requiere de directorios correctos\r\npara funcionar correctamente"}},
        {"no ERP program folder, the folders dialog cancelled",
         {{"DIR_EXEVARO", "/no/existe/"}},
         {Answer::Yes},
         true,
         false,
         {incorrecto, pregunta}},
    };
    // A new store number for each case keeps the rows and the use counters of the cases apart.
    int numero = 1;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        agregaTiendaConErp(numero);
        for (const auto& [campo, valor] : caso.cambios)
            inst.cambia(numero, campo, valor);
        for (Answer r : caso.respuestas)
            cajas.answer(r, kPregunta);
        // Empties what was recorded so far, so the expectations below see only the boxes, logins
        // and library updates of this opening.
        cajas.clear();
        servicios.pedidosAcceso.clear();
        servicios.actualizaciones.clear();
        abre(numero);
        EXPECT_EQ(textos(), caso.cajas);
        EXPECT_EQ(servicios.pedidosAcceso.size(), caso.login ? 1u : 0u);
        // The last case begins with store 3 still open from the case before. Expecting -1 shows
        // that store 3 was closed for the attempt and is not brought back when the opening of
        // store 4 is given up.
        EXPECT_EQ(dtm->TiendaActual(), caso.abierta ? numero : -1);
        EXPECT_EQ(enUso(numero), caso.abierta ? 1 : 0);
        // Without its ERP program folder no library is brought up to date.
        EXPECT_TRUE(servicios.actualizaciones.empty());
        ++numero;
    }
    // No scripted answer is left over, which confirms that the folders question was asked as often
    // as the cases supply an answer for it.
    EXPECT_EQ(cajas.pending(), 0u);
}

// Store 0 is the example store. Its row gets an affiliate key on opening, and that same key ends
// its local web address.
TEST_F(Principal, TheExampleStoreGetsItsAffiliateKeyBeforeTheLogin) {
    // The opening is expected to go on after this No, as in the case without a program folder
    // above.
    cajas.answer(Answer::No, kPregunta);
    abre(0);
    EXPECT_EQ(inst.valor(0, QStringLiteral("CVE_ASOCIADO")).toString(),
              QStringLiteral("tiendaejemplo"));
    EXPECT_EQ(inst.valor(0, QStringLiteral("MOV")).toString(), QStringLiteral("*"));
    EXPECT_TRUE(c->TiendaAbierta());
    EXPECT_EQ(c->Estado(A::MiTiendaInt).texto,
              QStringLiteral("Mi tienda http://localhost/tiendaejemplo"));
}

// The hosted service's items read with the service's name, never with an address
// ("localhost", "http://..."); the addresses they open are their hints. The name is
// the installation's setting [SERVICIO] NOMBRE, "Tradevo" without it.
TEST_F(Principal, TheServicesItemsReadWithItsNameAndHintTheirAddresses) {
    const QString nombre = QStringLiteral("Tradevo");
    EXPECT_EQ(c->Estado(A::ServicioWeb).texto, nombre);
    EXPECT_EQ(c->Estado(A::IrAServicio).texto, QStringLiteral("Ir a ") + nombre);
    EXPECT_EQ(c->Estado(A::ConfigInt).texto, QStringLiteral("Configurar tienda en ") + nombre);
    EXPECT_EQ(c->Estado(A::IrAServicio).pista, QStringLiteral("http://localhost"));
    EXPECT_EQ(c->Estado(A::ServicioWeb).pista,
              QStringLiteral("http://localhost/pls/sec/acceso.home_afil"));
    EXPECT_EQ(c->Estado(A::ConfigInt).pista, c->Estado(A::ServicioWeb).pista);
    // The name is the setting's when it gives one.
    struct Caso {
        const char* nombre;
        const char* esperado;
    };
    // A name made only of blanks counts as no name and falls back to the default; any other text
    // is taken as written. Both cases write the same key, so the second replaces the first.
    for (const Caso& caso : {Caso{"  ", "Tradevo"}, Caso{"Mi Servicio", "Mi Servicio"}}) {
        StoreAdminIni(inst.carpetaPrograma())
            .ini()
            .writeString(QStringLiteral("SERVICIO"), QStringLiteral("NOMBRE"),
                         QString::fromLatin1(caso.nombre));
        // Reads the addresses straight from the settings in the program folder, because the menu
        // texts of the controller were already checked above.
        EXPECT_EQ(ServiceAddresses::Lee(inst.carpetaPrograma()).nombre,
                  QString::fromLatin1(caso.esperado));
    }
}

// The dialog returns store 1 but no access is queued for the login, and that stands for a refusal.
// Nothing of the opening may remain: no current store, no use counted and no open store in the
// shared record.
TEST_F(Principal, ARefusedLoginLeavesTheStoreClosed) {
    agregaTiendaConErp(1);
    servicios.aperturas.push_back(1);
    c->actTiendaAbrirExecute();
    procesa();
    EXPECT_EQ(textos(), QStringList{"Para abrir una tienda es necesario introducir\r\nuna clave de "
                                    "usuario y contraseña válidos."});
    EXPECT_EQ(cajas.last().caption, QStringLiteral("Mercalo2.0 Información"));
    EXPECT_FALSE(c->TiendaAbierta());
    EXPECT_EQ(dtm->TiendaActual(), -1);
    EXPECT_EQ(enUso(1), 0);
    EXPECT_FALSE(OpenStoreBlock().read().storeOpen);
}

// An empty optional is the dialog's cancel. The open store must not be closed until another has
// really been chosen, so its counter, its address and its menu items stay as they were.
TEST_F(Principal, CancellingTheOpenStoreDialogKeepsTheOpenStore) {
    agregaTiendaConErp(1);
    abre(1);
    servicios.aperturas.push_back(std::nullopt);
    c->actTiendaAbrirExecute();
    procesa();
    EXPECT_TRUE(c->TiendaAbierta());
    EXPECT_EQ(dtm->TiendaActual(), 1);
    EXPECT_EQ(enUso(1), 1);
    EXPECT_EQ(dtm->DireccionWeb, QStringLiteral("http://tiendas.ejemplo"));
    EXPECT_TRUE(c->Estado(A::MiTiendaInt).habilitada);
}

// An engine error carries technical details such as a file path, so the user gets a general text
// naming the module instead. A refusal raised by the dialog itself is already written for the user
// and is shown word for word.
TEST_F(Principal, AFailingOpenStoreDialogShowsTheSystemsTextNeverTheEngines) {
    struct Caso {
        const char* quien;
        std::function<void()> falla;
        QString texto;
    } casos[] = {
        {"the table database",
         [] {
             throw sa::tabledb::Error(sa::tabledb::ErrorCode::Io,
                                      QStringLiteral("cannot open the lock file of /x: denied"));
         },
         QStringLiteral("Ha ocurrido un error en el módulo Abrir una tienda")},
        {"the dialog's own refusal",
         [] {
             throw AbrirTiendaError(QStringLiteral(
                 "No se ha podido obtener la información de sus tiendas de la version 1.0"));
         },
         QStringLiteral("No se ha podido obtener la información de sus tiendas de la version 1.0")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.quien);
        // Makes the fake dialog throw the error of this case when the controller opens it, so the
        // text passes through the controller's own error handling.
        servicios.falloApertura = caso.falla;
        c->actTiendaAbrirExecute();
        procesa();
        EXPECT_EQ(cajas.last().text, caso.texto);
        EXPECT_EQ(cajas.last().kind, sa::ui::MessageKind::Error);
    }
}

// The status bar shows the open store's: its companions' status lines and its user go
// with it when it is closed.
TEST_F(Principal, ClosingAStoreClearsItsStatusLinesAndUser) {
    agregaTiendaConErp(1);
    abre(1);
    OpenStoreBlock memoria;
    // The companions leave their text in the shared block and then send a message that only says
    // it changed. The writes therefore have to come before the two messages below, or the panels
    // would show the old text.
    memoria.writeErpSyncStatus("Sincronizado");
    memoria.writeWebSyncStatus("7/7 - Transmisión completada.");
    c->Mensaje({WM_ESTADO_SINCRONIZADOR, 0, 0});
    c->Mensaje({WM_ESTADO_TRANSMISION, 7, 0});
    // Confirms that the lines were really there; without this the empty panels expected after
    // closing would prove nothing.
    ASSERT_EQ(c->Panel(2), QStringLiteral("7/7 - Transmisión completada."));
    ASSERT_EQ(c->Panel(1), QStringLiteral("Sincronizado"));
    c->Ejecuta(A::CerrarTienda);
    EXPECT_EQ(c->Panel(1), QString());
    EXPECT_EQ(c->Panel(2), QString());
    // The label stays and only the user's name goes.
    EXPECT_EQ(c->Panel(3), QStringLiteral("Usuario:"));
}

// Goes through closing, closing twice, reopening and changing store, since each step moves the use
// counter and the active store that are kept outside the controller.
TEST_F(Principal, ClosingAndReopeningKeepTheCountersRight) {
    agregaTiendaConErp(1);
    agregaTiendaConErp(2);
    abre(1);
    // Windows that follow the open store hear of each change.
    const int cambios = servicios.cambiosDeTienda;
    // Only a lower bound, because the opening may announce itself more than once. Closing is held
    // to exactly one announcement.
    EXPECT_GE(cambios, 1);
    c->Ejecuta(A::CerrarTienda);
    EXPECT_EQ(servicios.cambiosDeTienda, cambios + 1);
    EXPECT_FALSE(c->TiendaAbierta());
    EXPECT_EQ(dtm->TiendaActual(), -1);
    EXPECT_EQ(enUso(1), 0);
    EXPECT_EQ(tiendaActiva(), QStringLiteral("-1"));
    const OpenStoreRecord registro = OpenStoreBlock().read();
    EXPECT_FALSE(registro.storeOpen);
    EXPECT_TRUE(registro.noErpLogin);
    EXPECT_FALSE(c->PaginasVisibles());
    EXPECT_TRUE(c->TituloBanda().isEmpty());
    EXPECT_EQ(c->Titulo(), QStringLiteral("TOLVANE Mercalo Comercio Electrónico"));
    EXPECT_EQ(c->Panel(3), QStringLiteral("Usuario:"));
    EXPECT_FALSE(c->Estado(A::MiTiendaInt).habilitada);
    EXPECT_FALSE(c->MenuCombinado().has_value());
    // The frame outlives the store, so it has to be told to close its tables; it would otherwise
    // keep them open for a store no longer in use.
    EXPECT_EQ(modulo(Module::Pedidos)->llamadas.back(), "CierraTablas");

    // Closing again never takes the counter below 0.
    c->Ejecuta(A::CerrarTienda);
    EXPECT_EQ(enUso(1), 0);

    // Reopening uses the frame made the first time; opening another store closes
    // the first.
    abre(1);
    EXPECT_EQ(enUso(1), 1);
    // Store 2 is opened without closing store 1 by hand, so the drop of enUso(1) to 0 comes from
    // the opening itself.
    abre(2);
    EXPECT_EQ(enUso(1), 0);
    EXPECT_EQ(enUso(2), 1);
    EXPECT_EQ(tiendaActiva(), QStringLiteral("2"));
    // Three openings have shown the orders and only one frame was made.
    EXPECT_EQ(modulosCreados, 1);
}

// The ERP connection is a global that belongs to the open store. Were it to survive a change of
// store, the next posting could go to the ERP of the previous one.
TEST_F(Principal, ClosingTheStoreOrOpeningAnotherEndsTheErpConnection) {
    agregaTiendaConErp(1);
    agregaTiendaConErp(2);
    // The connection a posting or an import of the open store makes.
    const auto conecta = [&] {
        Interfaz = std::make_unique<TInterfaz>(1, (inst.inst / "erp").string(),
                                               (inst.inst / "erp/datos01").string(),
                                               inst.bin / "STOREADMIN.Ini");
        ASSERT_TRUE(Interfaz->Conectado());
    };
    abre(1);
    conecta();
    c->Ejecuta(A::CerrarTienda);
    EXPECT_FALSE(Interfaz);

    abre(1);
    conecta();
    // Changes store directly, the second way in which the connection has to end.
    abre(2);
    EXPECT_EQ(dtm->TiendaActual(), 2);
    EXPECT_FALSE(Interfaz);
    // Interfaz is shared by the whole process. Freeing it here keeps a connection from reaching
    // the next test when an expectation above has failed.
    LiberaInterfaz();
}

TEST_F(Principal, AModuleActionChecksItselfAloneAndTakesItsFramesMenuAndRights) {
    agregaTiendaConErp(1);
    abre(1);
    // A mixed pattern of rights, so a frame that received them in the wrong order would be
    // noticed. With all rights granted any order would look the same.
    c->PonDerechos([](int p) { return p % 3 == 0; });
    const struct {
        Module modulo;
        Page pagina;
        const char* titulo;
        // Separate from importarDe: for the sellers ImportarDe() names the module although the
        // import item stays hidden.
        bool importarVisible;
        std::optional<Module> importarDe;
    } casos[] = {
        {Module::Inventarios, Page::Inventarios,
         "Administrador de inventarios de la tienda en internet", true, Module::Inventarios},
        {Module::Clientes, Page::Clientes, "Administrador de clientes", true, Module::Clientes},
        {Module::Vendedores, Page::Vendedores, "Administrador de Vendedores", false,
         Module::Vendedores},
        {Module::Visitantes, Page::Visitantes,
         "Administrador de visitantes (clientes de mostrador)", false, std::nullopt},
        {Module::Envios, Page::Envios, "Administrador de envíos e impuestos ", false, std::nullopt},
        {Module::Pedidos, Page::Pedidos, "Administrador de pedidos", false, std::nullopt},
    };
    // Pedidos comes last on purpose of the sequence: its frame was made when the store opened, so
    // the final step checks the return to an existing frame as well.
    for (const auto& caso : casos) {
        const ModuleDescription& d = Descripcion(caso.modulo);
        SCOPED_TRACE(d.nombrePagina);
        c->Ejecuta(d.accion);
        EXPECT_EQ(marcadas(*c), std::vector<A>{d.accion});
        EXPECT_EQ(c->MenuCombinado(), caso.modulo);
        EXPECT_EQ(c->PaginaActiva(), caso.pagina);
        EXPECT_EQ(c->TituloBanda(), QString::fromUtf8(caso.titulo));
        EXPECT_EQ(c->Estado(A::Importar).visible, caso.importarVisible);
        EXPECT_EQ(c->ImportarDe(), caso.importarDe);
        QList<bool> esperados;
        // Built from the module's own list of rights in its order. A right numbered 6 gives true,
        // since 6 % 3 is 0, and one numbered 7 gives false.
        for (int p : d.derechos)
            esperados << (p % 3 == 0);
        ASSERT_NE(modulo(caso.modulo), nullptr);
        EXPECT_EQ(modulo(caso.modulo)->derechos, esperados);
        EXPECT_EQ(modulo(caso.modulo)->llamadas.back(), "EnfocaRejilla");
    }
    // One frame for each module, the orders frame made on opening included; showing it again made
    // no other.
    EXPECT_EQ(modulosCreados, 6);
}

TEST_F(Principal, ChangedDataRefreshesOnlyTheFrameOfItsKind) {
    agregaTiendaConErp(1);
    abre(1);
    // The catalogue was never shown: nothing is made for it.
    c->Mensaje({WM_DATOS_CAMBIADOS, 0, kCambioInventario});
    EXPECT_EQ(modulo(Module::Inventarios), nullptr);
    // Shows the other five modules so that all six frames exist. Otherwise a message could not be
    // seen to leave the wrong frame alone.
    for (A a : {A::Inventarios, A::Clientes, A::Visitantes, A::Envios, A::Vendedores})
        c->Ejecuta(a);
    const struct {
        std::int64_t tipo;
        Module modulo;
    } casos[] = {{kCambioPedidos, Module::Pedidos},
                 {kCambioClientes, Module::Clientes},
                 {kCambioVisitantes, Module::Visitantes},
                 {kCambioInventario, Module::Inventarios},
                 {kCambioVendedores, Module::Vendedores}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tipo);
        // The counts are taken just before the message, so refreshes caused by showing a frame or
        // by an earlier case do not matter; only the difference of this message counts.
        std::map<Module, int> antes;
        for (auto& [m, f] : modulos)
            antes[m] = f->refrescos;
        c->Mensaje({WM_DATOS_CAMBIADOS, 0, caso.tipo});
        for (auto& [m, f] : modulos)
            EXPECT_EQ(f->refrescos - antes[m], m == caso.modulo ? 1 : 0);
    }
    c->Mensaje({WM_REFRESCAR_ZONAS, 0, 0});
    // An absolute count, unlike the loop above: the shipping frame must not have been refreshed by
    // being shown or by the other kinds of change.
    EXPECT_EQ(modulo(Module::Envios)->refrescos, 1);
}

TEST_F(Principal, TheWebAddressOfAStoreJoinsItsServerAndVirtualFolder) {
    // Server and folder are joined with exactly one slash: "tiendas.ejemplo" with "mitienda" or
    // "/mitienda" gives the same address. Type 2 leaves the folder out, and a server that already
    // ends with the folder, as in 34, does not get it twice, so asking again for the same store
    // changes nothing. A server given as a path becomes a file address.
    const struct {
        int numero;
        const char* servidor;
        const char* virtualDir;
        int tipoUrl;
        const char* direccion;
        const char* servidorDespues;
    } casos[] = {
        {31, "tiendas.ejemplo", "mitienda", 0, "http://tiendas.ejemplo/mitienda",
         "tiendas.ejemplo/mitienda"},
        {32, "tiendas.ejemplo", "/mitienda", 1, "http://tiendas.ejemplo/mitienda",
         "tiendas.ejemplo/mitienda"},
        {33, "tiendas.ejemplo", "mitienda", 2, "http://tiendas.ejemplo", "tiendas.ejemplo"},
        {34, "tiendas.ejemplo/mitienda", "mitienda", 0, "http://tiendas.ejemplo/mitienda",
         "tiendas.ejemplo/mitienda"},
        {35, "tiendas.ejemplo", "", 0, "http://tiendas.ejemplo", "tiendas.ejemplo"},
        // Not yet connected: no address, and the server is left as it is.
        {36, "0", "mitienda", 0, "", "0"},
        // The web store simulated in a folder.
        {37, "/inst/web/demo", "demo", 0, "file:///inst/web/demo", "/inst/web/demo"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.numero);
        inst.agregaTienda(caso.numero, inst.registro / ("Tienda" + std::to_string(caso.numero)),
                          {{"SERVIDOR", caso.servidor},
                           {"DIR_VIRTUAL", caso.virtualDir},
                           {"TIPO_URL", caso.tipoUrl}});
        // Several consecutive cases expect the same address, 31 and 32 among them. Without
        // clearing it, a message that did nothing would pass on the value of the case before.
        dtm->DireccionWeb.clear();
        c->EnviaMensaje(WM_DIRECCION_TIENDA, static_cast<std::uint64_t>(caso.numero), 0);
        EXPECT_EQ(dtm->DireccionWeb, QString::fromUtf8(caso.direccion));
        EXPECT_EQ(inst.valor(caso.numero, QStringLiteral("SERVIDOR")).toString(),
                  QString::fromUtf8(caso.servidorDespues));
    }
    // The example store's address is the service's setting.
    c->EnviaMensaje(WM_DIRECCION_TIENDA, 0, 0);
    EXPECT_EQ(dtm->DireccionWeb, QStringLiteral("http://localhost/tiendaejemplo"));
    // The menu items follow the open store only.
    EXPECT_FALSE(c->Estado(A::MiTiendaInt).habilitada);
    EXPECT_TRUE(textos().isEmpty()) << textos().join(u'|').toStdString();
}

TEST_F(Principal, WithoutTheWizardANewStoreIsNotAvailable) {
    // Sent with two sets of parameters because both must be refused alike, before any login is
    // asked and without leaving TraducirTienda set.
    for (const sa::win::Message& m :
         {sa::win::Message{WM_NUEVA_TIENDA, 0, 0}, sa::win::Message{WM_NUEVA_TIENDA, 1, 7}}) {
        cajas.clear();
        c->Mensaje(m);
        EXPECT_EQ(textos(), QStringList{"No disponible en esta versión"});
        EXPECT_TRUE(servicios.pedidosAcceso.empty());
        EXPECT_FALSE(c->TraducirTienda);
    }
}

// The new store needs its own kind of login, and the wizard then runs with the parameters of the
// message. Store 1 is given up on the way, and the store the wizard reports becomes the open one.
TEST_F(Principal, ANewStoreIsMadeByTheAdministratorAndCountedInUse) {
    agregaTiendaConErp(1);
    agregaTiendaConErp(40);
    abre(1);
    servicios.asistente = true;
    // What the fake wizard reports back: whether a store was made, and its number.
    servicios.resultado = {true, 40};
    servicios.accesos.push_back(QStringLiteral("000"));
    c->Mensaje({WM_NUEVA_TIENDA, 1, 7});
    procesa();
    EXPECT_EQ(servicios.pedidosAcceso.back().second, LoginMode::NuevaTienda);
    // The message's 1 and 7 reach the wizard as true and 7.
    EXPECT_EQ(servicios.asistentes, (std::vector<std::pair<bool, int>>{{true, 7}}));
    EXPECT_FALSE(c->TraducirTienda);
    EXPECT_EQ(enUso(1), 0);
    EXPECT_EQ(enUso(40), 1);
    EXPECT_EQ(tiendaActiva(), QStringLiteral("40"));
    EXPECT_EQ(dtm->TiendaActual(), 40);
    EXPECT_TRUE(c->PaginasVisibles());
    EXPECT_EQ(c->Panel(3), QStringLiteral("Usuario: KESTO4"));
    EXPECT_TRUE(OpenStoreBlock().read().storeOpen);

    // A wizard that made nothing leaves no store open, and a new try possible.
    servicios.resultado = {false, -1};
    servicios.accesos.push_back(QStringLiteral("000"));
    c->Ejecuta(A::TiendaNueva);
    procesa();
    EXPECT_EQ(dtm->TiendaActual(), -1);
    EXPECT_EQ(enUso(40), 0);
    EXPECT_TRUE(c->Estado(A::TiendaNueva).habilitada);
    EXPECT_TRUE(c->Estado(A::TiendaAbrir).habilitada);

    // A refused login makes nothing.
    c->Ejecuta(A::TiendaNueva);
    // No access was queued for this third try, so the login is refused and the count stays at the
    // two runs above.
    EXPECT_EQ(servicios.asistentes.size(), 2u);
}

TEST_F(Principal, TheWindowsOfTheMenusAreAskedOfTheirParts) {
    agregaTiendaConErp(1);
    abre(1);
    const struct {
        A accion;
        ModalWindow ventana;
    } casos[] = {
        {A::Configuracion, ModalWindow::Configuracion},
        {A::Opciones, ModalWindow::Opciones},
        {A::Usuarios, ModalWindow::Usuarios},
        {A::Reportes, ModalWindow::EditorReportes},
        {A::ReporUsuario, ModalWindow::ReportesUsuario},
        {A::CambiarContrasena, ModalWindow::CambiarContrasena},
        {A::AcercaDe, ModalWindow::AcercaDe},
    };
    for (const auto& caso : casos) {
        // Emptied for each action, so the comparison also fails when an action opens a second
        // window or none.
        servicios.ventanas.clear();
        c->Ejecuta(caso.accion);
        EXPECT_EQ(servicios.ventanas, std::vector<ModalWindow>{caso.ventana})
            << Descripcion(caso.accion).nombre;
    }
}

namespace {

// Overrides just these two functions, so the other calls in the test below reach the defaults of
// MainWindowServices. Both return an empty optional, the answer of a cancelled dialog.
class MinimalServices : public MainWindowServices {
public:
    std::optional<int> AbrirTienda() override { return std::nullopt; }
    std::optional<QString> Acceso(sa::tabledb::Table&, int, LoginMode) override {
        return std::nullopt;
    }
};

}  // namespace

TEST(MainWindowServices, WindowsNotBuiltYetSayTheyAreNotAvailableAndAnswerCancelled) {
    sa::ui::ScriptedMessages cajas;
    MinimalServices s;
    // This call and the three after it each show one box, which gives the four counted below.
    // Those that return something answer false or 0, so a caller goes on as if the user had
    // cancelled.
    s.MuestraVentana(ModalWindow::Configuracion);
    EXPECT_FALSE(s.DatosTolvaneVaro(1));
    EXPECT_EQ(s.Clasificacion(1, 0, {}), 0);
    s.Busqueda(0, 0);
    ASSERT_EQ(cajas.count(), 4u);
    for (const auto& caja : cajas.boxes()) {
        EXPECT_EQ(caja.text, QStringLiteral("No disponible en esta versión"));
        EXPECT_EQ(caja.caption, QStringLiteral("Mercalo2.0 Información"));
    }
    // There is no wizard yet.
    EXPECT_FALSE(s.AsistenteDisponible());
    // Asking whether there is a wizard is a plain query: the count is still 4, so it showed no box
    // of its own.
    EXPECT_EQ(cajas.count(), 4u);
}
