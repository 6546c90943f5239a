/*
 * Drives the main window's commands: it keeps the state of each action, opens and closes stores,
 * and passes work between the module frames, the dialogs and the companion programs ErpSync and
 * WebSync. Commands enter through Ejecuta and messages through Mensaje, and both show an exception
 * in a box instead of letting it out. Opening takes two stages: abreTiendaElegida closes the old
 * store, checks folders and login and opens the data, then tiendaConectada, on
 * WM_TIENDA_CONECTADA, enables the actions and enters the orders module. Enabling depends on the
 * current store, the lock and the user's rights, so these must be settled before
 * HabilitaAcciones(true) runs.
 */
#include "frmprincipal/MainWindowController.h"

#include "erpversion/ErpVersion.h"
#include "interfaz/Interfaz.h"
#include "ipc/Messages.h"
#include "login/Perfiles.h"
#include "messages/MessageService.h"
#include "settings/StoreAdminIni.h"
#include "settings/StoreAdminRegistry.h"
#include "tabledb/TableDb.h"
#include "ui/Help.h"
#include "utils/DefinesMerc.h"
#include "windowutils/WindowUtils.h"
#include "winipc/Launch.h"
#include "winipc/NamedMutex.h"
#include "winqt/QtPaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <chrono>

namespace sa::storeadmin {

using namespace sa::tabledb;
using A = Action;

namespace {

QString texto(Table& t, const char* campo) {
    return t.field(QString::fromLatin1(campo)).asString();
}

// A blank path counts as missing, and so does a path that names a file.
bool carpetaExiste(const QString& carpeta) {
    return !carpeta.trimmed().isEmpty() && QFileInfo(carpeta).isDir();
}

// Messages carry only integers, so a right travels as 1 or 0 in wParam or lParam.
std::uint64_t comoParametro(bool valor) {
    return valor ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation (FormCreate).

MainWindowController::MainWindowController(TdtmPrincipal& dtm, const QString& carpetaPrograma,
                                           MainWindowServices& servicios, QObject* parent)
    : QObject(parent),
      m_dtm(dtm),
      m_carpetaPrograma(carpetaPrograma),
      m_servicios(servicios),
      m_servicio(ServiceAddresses::Lee(carpetaPrograma)),
      m_tienePerfil(&TienePerfil),
      m_handles(this),
      m_memoria(this) {
    // Runs before the lines below, which replace some of these texts with ones built from the
    // service's name.
    for (const ActionDescription& d : Descripciones())
        estado(d.accion).texto = QString::fromUtf8(d.texto);
    // The service's items read with its name; the addresses they open are their hints.
    estado(A::ServicioWeb).texto = m_servicio.nombre;
    estado(A::ServicioWeb).pista = m_servicio.afiliados();
    estado(A::IrAServicio).texto = QStringLiteral("Ir a ") + m_servicio.nombre;
    estado(A::IrAServicio).pista = m_servicio.pagina;
    estado(A::ConfigInt).texto = QStringLiteral("Configurar tienda en ") + m_servicio.nombre;
    estado(A::ConfigInt).pista = m_servicio.afiliados();
    // The two MiTienda items wait for direccionTienda to find the store's address; the other three
    // come on when a store opens.
    for (Action a : {A::MiTiendaInternet, A::MiTiendaInt, A::ConfigInt, A::BloquearTiendaMenu,
                     A::BloquearTiendaBoton})
        estado(a).habilitada = false;
    // Shown only while EntraModulo has a module entered that offers the import item.
    estado(A::Importar).visible = false;
    // Panels 1 and 2 hold the status lines of ErpSync and WebSync (muestraEstado); panel 3 holds
    // the user.
    m_paneles[3] = QStringLiteral("Usuario:");

    m_memoria.writeMainWindowCreated();
    HabilitaAcciones(false);
    CargaReportesUsuario();
}

MainWindowController::~MainWindowController() {
    // The rights were read from the central data module's table, which may go first.
    AsignaTablaPerfiles(nullptr);
}

// The enumerator's value is the index into m_estados, so an action added to the enumeration needs
// its slot there.
const ActionState& MainWindowController::Estado(Action accion) const {
    return m_estados[static_cast<std::size_t>(accion)];
}

// Without a reader the answer is no right, so nothing is granted by omission.
bool MainWindowController::derecho(int posicion) const {
    return m_tienePerfil && m_tienePerfil(posicion);
}

// Enabling is a request that may end as a disabling, while disabling goes straight through. With
// TiendaActual() at -1, for example, habilita(a, true) writes false for an action whose
// description asks for an open store. Code that must pass over both tests writes
// estado(a).habilitada itself.
void MainWindowController::habilita(Action accion, bool habilitada) {
    // A store action is never enabled while no store is open, nor one that the lock
    // disabled while the store is locked.
    if (habilitada && Descripcion(accion).tiendaAbierta && m_dtm.TiendaActual() < 0)
        habilitada = false;
    if (habilitada && Bloqueada() && DesactivadaPorBloqueo(accion))
        habilitada = false;
    estado(accion).habilitada = habilitada;
}

// Also takes back an enabling given earlier: without the right the action ends disabled. The right
// tested is the one in the action's own description.
void MainWindowController::habilitaPorDerecho(Action accion) {
    habilita(accion, derecho(Descripcion(accion).derecho));
}

// Called once after a group of changes to states, panels or titles. A method that changes them and
// does not end here, or in a caller that does, leaves the listener with the old state.
void MainWindowController::cambio() {
    if (m_alCambiar)
        m_alCambiar();
}

void MainWindowController::muestraError(const std::exception& e, const QString& textoParte) {
    ui::showError(ui::boxText(e, textoParte));
}

// ---------------------------------------------------------------------------
// MainWindowLink.

std::int64_t MainWindowController::EnviaMensaje(std::uint32_t mensaje, std::uint64_t wParam,
                                                std::int64_t lParam) {
    // Handled at once, inside the caller's call. PublicaMensaje is the one to use where the caller
    // has to finish first.
    return Mensaje({mensaje, wParam, lParam});
}

void MainWindowController::PublicaMensaje(std::uint32_t mensaje, std::uint64_t wParam,
                                          std::int64_t lParam) {
    // The queued connection defers the handling to the event loop even when the caller is on this
    // thread. The lambda holds copies of the three numbers, and Qt drops the call if this object
    // is destroyed before it runs.
    QMetaObject::invokeMethod(
        this,
        [this, mensaje, wParam, lParam] {
            Mensaje({mensaje, wParam, lParam});
        },
        Qt::QueuedConnection);
}

void MainWindowController::PonTitulo(const QString& titulo) {
    m_titulo = titulo;
    PonTituloAplicacion(titulo);
    cambio();
}

// ---------------------------------------------------------------------------
// The companions.

sa::win::WindowHandle MainWindowController::ventana(Program companion) const {
    // A failed lookup gives the same 0 as a companion without a window, so callers have one value
    // to test.
    try {
        return m_handles.window(companion);
    } catch (const std::exception&) {
        return 0;
    }
}

void MainWindowController::publicaA(Program companion, std::uint32_t mensaje, std::uint64_t wParam,
                                    std::int64_t lParam) {
    // A message for a companion without a window is dropped in silence. Where the companion has to
    // be running, transmiteTienda and iniciaSincronizacion start it through arranca first.
    if (const auto w = ventana(companion))
        sa::win::postMessage(w, mensaje, wParam, lParam);
}

bool MainWindowController::enCarpetaPrograma(const char* archivo) const {
    // Resolves the name as arranca and IniciaProgramas do, so that all three agree on which file
    // is the program.
    return QFileInfo::exists(
        sa::win::resolvedNoCase(m_carpetaPrograma + u'/' + QString::fromLatin1(archivo)));
}

// A running companion is enough, even if its file is not in the program folder. On false the user
// has already been told, so the caller just leaves.
bool MainWindowController::companeroDisponible(Program companion, const char* programa) {
    if (ventana(companion) || enCarpetaPrograma(programa))
        return true;
    MuestraNoDisponible();
    return false;
}

// The window is tried first; the mutex then finds a companion that runs but has no window to be
// found yet. A mutex that cannot be tested counts as not running.
bool MainWindowController::companeroEnEjecucion(Program companion) const {
    if (ventana(companion))
        return true;
    try {
        return sa::win::NamedMutex::isHeld(companionMutex(companion));
    } catch (const std::exception&) {
        return false;
    }
}

// Gives a window that messages can be posted to, or 0 when there is none. Callers treat 0 as the
// end of the command and show nothing more.
sa::win::WindowHandle MainWindowController::arranca(Program companion, const char* programa) {
    if (companeroEnEjecucion(companion)) {
        // Another copy would only refuse with its box: the running one is waited for.
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Looks every 10 ms, so about 500 times at most. The steady clock keeps the limit at five
        // seconds even if the system's time is changed meanwhile.
        while (std::chrono::steady_clock::now() < fin) {
            if (const auto w = ventana(companion))
                return w;
            QThread::msleep(10);
        }
        return 0;
    }
    const QString ruta =
        sa::win::resolvedNoCase(m_carpetaPrograma + u'/' + QString::fromLatin1(programa));
    // A missing file and one without permission to run end alike, before any attempt to start it.
    if (!QFileInfo(ruta).isExecutable())
        return 0;
    try {
        const auto arrancado = sa::win::startCompanion(sa::win::toStdString(ruta));
        // The window found through m_handles is preferred; the handle that startCompanion returned
        // serves while the lookup still finds none.
        if (const auto w = ventana(companion))
            return w;
        return arrancado;
    } catch (const std::exception&) {
        return 0;
    }
}

// Each message carries two rights, one in wParam and one in lParam. A user with right 22 but not
// 23, for example, gives WM_PERFILES_TRANSMISION the values 1 and 0. The pairs are part of what
// the companions receive, so a change of position or order here needs the same change in them.
void MainWindowController::enviaDerechosCompanions() {
    publicaA(Program::WebSync, WM_PERFILES_TRANSMISION, comoParametro(derecho(22)),
             static_cast<std::int64_t>(comoParametro(derecho(23))));
    publicaA(Program::WebSync, WM_PERFILES_PLANTILLAS, comoParametro(derecho(24)),
             static_cast<std::int64_t>(comoParametro(derecho(26))));
    publicaA(Program::WebSync, WM_PERFILES_PRECIOS, comoParametro(derecho(25)),
             static_cast<std::int64_t>(comoParametro(derecho(27))));
    publicaA(Program::ErpSync, WM_PERFILES_SINCRONIZACION, comoParametro(derecho(20)),
             static_cast<std::int64_t>(comoParametro(derecho(21))));
}

// ---------------------------------------------------------------------------
// The window's life.

void MainWindowController::Muestra(std::uint32_t proceso) {
    // A failure to register the window is shown but does not stop the start: the opening of a
    // store is still posted below.
    try {
        m_handles.setOwnSlot(Program::StoreAdmin, proceso);
    } catch (const std::exception& e) {
        muestraError(e);
    }
    // Posted and not sent, so this method ends before the dialog to open a store comes up.
    PublicaMensaje(WM_ABRIR_TIENDA, 0, 0);
    habilita(A::BloquearTiendaMenu, false);
    cambio();
}

// Returns the names of the programs started by this call only; those already running, not found or
// failed are absent from the list.
QStringList MainWindowController::IniciaProgramas() {
    const struct {
        const char* programa;
        QStringList argumentos;
        // Empty for a program with no window or mutex to look up: SuiteNotice is therefore started
        // without a test for a running copy.
        std::optional<Program> companero;
    } programas[] = {{"SuiteNotice", {QStringLiteral("merc1_50.ver")}, std::nullopt},
                     {"ErpSync", {}, Program::ErpSync},
                     {"WebSync", {}, Program::WebSync}};
    QStringList iniciados;
    for (const auto& p : programas) {
        // A companion that runs already (left by a StoreAdmin that ended without closing
        // it) is used as it is: a second copy would only refuse with its box.
        if (p.companero && companeroEnEjecucion(*p.companero))
            continue;
        const QString ruta =
            sa::win::resolvedNoCase(m_carpetaPrograma + u'/' + QString::fromLatin1(p.programa));
        if (!QFileInfo(ruta).isExecutable())
            continue;
        try {
            sa::win::startProgram(sa::win::toStdString(ruta), p.argumentos);
            iniciados << QString::fromLatin1(p.programa);
        } catch (const std::exception&) {
            // A companion that cannot be started is left out.
        }
    }
    return iniciados;
}

void MainWindowController::CierraVentana() {
    for (Program companion : {Program::ErpSync, Program::WebSync})
        if (const auto w = ventana(companion))
            sa::win::sendMessage(w, WM_TERMINAR);
    // Handles what is pending and then waits half a second, which gives the companions told to end
    // some time to let go of the store before it is closed.
    QCoreApplication::processEvents();
    QThread::msleep(500);
    // Written directly because habilita could turn it down without an open store or under the
    // lock.
    estado(A::CerrarTienda).habilitada = true;
    actCerrarTiendaExecute();
}

// ---------------------------------------------------------------------------
// Enabling.

void MainWindowController::HabilitaAcciones(bool tiendaAbierta) {
    m_paginasVisibles = tiendaAbierta;
    // Clears the mark of the module in use too, so EntraModulo has to come after this method, as
    // it does in tiendaConectada.
    for (ActionState& e : m_estados)
        e.marcada = false;
    // habilita still tests the current store and the lock here, so the data module must already
    // have the store as its current one or the store actions stay off.
    if (tiendaAbierta) {
        for (const ModuleDescription& m : DescripcionesModulos())
            habilita(m.accion, true);
        for (Action a :
             {A::TiendaAbrir, A::CerrarTienda, A::AyudaCont, A::AyudaBusClv, A::AyudaBusqueda,
              A::Procesos, A::VerModulos, A::BloquearTiendaBoton, A::BloquearTiendaMenu})
            habilita(a, true);
        // These depend on the user, so LeePerfiles must have read the rights of the one who logged
        // in before this point.
        for (Action a : {A::Configuracion, A::TiendaNueva, A::TiendaEnviarWEB, A::Transmitir2,
                         A::EnvPlantillas, A::EnvPrecios, A::RecibPlantillas, A::MonitorearVaro,
                         A::Opciones, A::Reportes, A::ReporUsuario, A::ReportesUsuario, A::Usuarios,
                         A::ControlArchivos, A::ConfigInt})
            habilitaPorDerecho(a);
        habilita(A::CambiarContrasena, true);
        // This right hides the item instead of greying it: without the right it is enabled but not
        // seen.
        estado(A::CambiarContrasena).visible = derecho(perfil::CambiarContrasena);
        // The user may not be the previous store's, so the companions get the rights again at each
        // opening.
        enviaDerechosCompanions();
    } else {
        // Works in two passes: first the actions whose description asks for an open store, then a
        // fixed list that goes off whatever the description says.
        for (const ActionDescription& d : Descripciones())
            if (d.tiendaAbierta)
                estado(d.accion).habilitada = false;
        for (Action a : {A::Procesos, A::TiendaEnviarWEB, A::CerrarTienda, A::Configuracion,
                         A::VerModulos, A::BloquearTiendaBoton, A::ConfigInt, A::Reportes,
                         A::ReporUsuario, A::ReportesUsuario, A::Usuarios, A::ControlArchivos})
            estado(a).habilitada = false;
        estado(A::CambiarContrasena).visible = false;
        m_tituloBanda.clear();
        // Drops the title that PonTitulo set while the store was open.
        m_titulo = QString::fromUtf8(kTituloPrincipal);
        PonTituloAplicacion(m_titulo);
        m_tiendaAbierta = false;
        m_menuCombinado.reset();
        m_importarDe.reset();
        estado(A::Importar).visible = false;
    }
    cambio();
}

// ---------------------------------------------------------------------------
// Commands.

void MainWindowController::Ejecuta(Action accion) {
    // Whatever reaches it, an action the lock disabled does not run while it lasts.
    if (Bloqueada() && DesactivadaPorBloqueo(accion))
        return;
    try {
        Module modulo;
        // Modules leave early because EntraModulo reports the change itself. If it throws, the
        // catch below shows the error and the cambio at the end still runs.
        if (EsModulo(accion, &modulo)) {
            EntraModulo(modulo);
            return;
        }
        switch (accion) {
            case A::TiendaAbrir:
                actTiendaAbrirExecute();
                break;
            case A::TiendaNueva:
                actTiendaNuevaExecute();
                break;
            case A::CerrarTienda:
                actCerrarTiendaExecute();
                break;
            case A::TiendaEnviarWEB:
            case A::Transmitir2:
                // Posted, so the command ends before the run begins. The 0 in lParam is the place
                // of the cancellation window, which a run started from the menu does not have.
                PublicaMensaje(WM_TRANSMITIR_TIENDA,
                               static_cast<std::uint64_t>(m_dtm.TiendaActual()), 0);
                break;
            case A::MonitorearVaro:
                PublicaMensaje(WM_INICIAR_SINCRONIZACION, 0, 0);
                break;
            case A::EnvPlantillas:
                if (companeroDisponible(Program::WebSync, "WebSync"))
                    publicaA(Program::WebSync, WM_ENVIAR_PLANTILLAS);
                break;
            case A::EnvPrecios:
                if (companeroDisponible(Program::WebSync, "WebSync"))
                    publicaA(Program::WebSync, WM_ENVIAR_PRECIOS);
                break;
            case A::RecibPlantillas:
                if (companeroDisponible(Program::WebSync, "WebSync"))
                    publicaA(Program::WebSync, WM_RECIBIR_PLANTILLAS);
                break;
            case A::Configuracion:
                m_servicios.MuestraVentana(ModalWindow::Configuracion);
                break;
            case A::Opciones:
                m_servicios.MuestraVentana(ModalWindow::Opciones);
                break;
            case A::Usuarios:
                m_servicios.MuestraVentana(ModalWindow::Usuarios);
                break;
            case A::Reportes:
                m_servicios.MuestraVentana(ModalWindow::EditorReportes);
                break;
            case A::ReporUsuario:
                m_servicios.MuestraVentana(ModalWindow::ReportesUsuario);
                // The window just closed may have changed the user's reports, so they are loaded
                // again.
                CargaReportesUsuario();
                break;
            case A::CambiarContrasena:
                m_servicios.MuestraVentana(ModalWindow::CambiarContrasena);
                break;
            case A::ControlArchivos:
                ControlArchivosClick();
                break;
            case A::BloquearTiendaMenu:
            case A::BloquearTiendaBoton:
                tbtnActivaTiendaClick();
                break;
            case A::AcercaDe:
                m_servicios.MuestraVentana(ModalWindow::AcercaDe);
                break;
            case A::CentroAsistencia:
                CentrodeasistenciaTOLVANE1Click();
                break;
            case A::ServicioActualizacion:
                Serviciodeactualizacinenlnea1Click();
                break;
            case A::AyudaCont:
                ui::showHelpContents();
                break;
            case A::AyudaBusClv:
                ui::showHelpIndex();
                break;
            case A::AyudaBusqueda:
                ui::showHelpSearch();
                break;
            case A::MiTiendaInternet:
            case A::MiTiendaInt:
                // Both items open the same address: direccionTienda keeps it only in the hint of
                // MiTiendaInternet.
                AbreDocumento(Estado(A::MiTiendaInternet).pista);
                break;
            case A::ConfigInt:
            case A::ServicioWeb:
                AbreDocumento(m_servicio.afiliados());
                break;
            case A::IrAServicio:
                AbreDocumento(m_servicio.pagina);
                break;
            default:
                // Menus, the import item (the frame's action) and "Salir" (the form).
                break;
        }
    } catch (const std::exception& e) {
        muestraError(e);
    }
    cambio();
}

void MainWindowController::actTiendaAbrirExecute() {
    // abreTiendaElegida returns normally from a cancelled or refused opening, so the reports are
    // loaded after those as well.
    abreTiendaElegida();
    CargaReportesUsuario();
}

// The order is: choice, closing of the old store, checks of the registry row and folders, login,
// in-use marks, opening. Since the old store is closed before the checks, a refusal after the
// choice leaves no store open.
void MainWindowController::abreTiendaElegida() {
    std::optional<int> eleccion;
    try {
        eleccion = m_servicios.AbrirTienda();
    } catch (const std::exception& e) {
        muestraError(e, QStringLiteral("Ha ocurrido un error en el módulo Abrir una tienda"));
        return;
    }
    // On a cancel the current store stays open. The dialog may have asked for the addresses of
    // other stores, which changes DireccionWeb, so the current store's address is worked out
    // again.
    if (!eleccion) {
        EnviaMensaje(WM_DIRECCION_TIENDA, static_cast<std::uint64_t>(m_dtm.TiendaActual()), 0);
        return;
    }
    actCerrarTiendaExecute();
    // A negative choice shows the box and goes on as the example store: -1, for example, becomes
    // 0.
    int n = *eleccion;
    if (n < 0) {
        ui::showError(QStringLiteral("Error en:Abrir tienda."));
        n = 0;
    }
    try {
        Table& t = m_dtm.tblTienda();
        // Leaves the table's cursor on the store's row, from which the fields below are read.
        if (!m_dtm.BuscaTienda(n))
            return;
        if (t.field(QStringLiteral("ENRESTAURACION")).asBoolean()) {
            actCerrarTiendaExecute();
            ui::showError(
                QStringLiteral("Control de archivos está procesando la tienda.\n\r"
                               "Intente abrirla más tarde."));
            return;
        }
        const QString dirExe = texto(t, "DIR_EXEVARO");
        const QString dirBd = texto(t, "DIR_BDVARO");
        const bool exeExiste = carpetaExiste(dirExe);
        // Only a good program folder with a missing data folder ends the opening here. A missing
        // program folder gets its message below and goes on, so that after the login
        // VerificaDirectoriosVaro can offer to correct both.
        if (exeExiste && !carpetaExiste(dirBd)) {
            actCerrarTiendaExecute();
            ui::showError(QStringLiteral("No existe el directorio de datos de Varo."));
            return;
        }
        if (!exeExiste) {
            actCerrarTiendaExecute();
            ui::showError(QStringLiteral("El directorio de Varo es incorrecto."));
        }
        // The close above may have moved the registry's cursor.
        t.refresh();
        // Puts the cursor back on store n, whose row is read and perhaps written below.
        t.findKey({n});

        // The version kept in the registry is used when it can be. The program's file is asked for
        // store 0, for a table without the column, or when the program folder does not exist.
        if (exeExiste && t.hasField(QStringLiteral("VERSIONVARO")) && n != 0)
            VersionVaro = texto(t, "VERSIONVARO");
        else
            VersionVaro = QString::fromStdString(ObtenVersionVaro(
                sa::win::toStdString(
                    sa::win::resolvedNoCase(sa::win::withTrailingSlashQ(dirExe) + "ErpWin.EXE")),
                sa::win::toStdString(StoreAdminIni(m_carpetaPrograma).path())));
        // A version that begins with F is not taken as valid, here or in VerificaDirectoriosVaro,
        // so no libraries are brought up to date for it.
        if (exeExiste && !VersionVaro.startsWith(u'F'))
            m_servicios.ActualizaDllsVaro(dirExe, VersionVaro);

        // Only store 0 gets this default, and only while the field is empty, so a value already
        // there is kept.
        if (n == 0 && texto(t, "CVE_ASOCIADO").isEmpty()) {
            t.edit();
            t.setValue(QStringLiteral("CVE_ASOCIADO"), QStringLiteral("tiendaejemplo"));
            m_dtm.GrabaTienda();
        }
        m_dtm.AbreUsuarios();
        Table& usuarios = m_dtm.tblUsuarios();
        // The users table must be open before this, as the login works on it. An empty result
        // means that nobody logged in.
        const std::optional<QString> usuario = m_servicios.Acceso(usuarios, n, LoginMode::Normal);
        if (!usuario) {
            actCerrarTiendaExecute();
            m_tiendaAbierta = false;
            ui::showInformation(
                QStringLiteral("Para abrir una tienda es necesario introducir\r\n"
                               "una clave de usuario y contraseña válidos."));
            cambio();
            return;
        }
        // True does not prove the folders right: it is also the answer when the user declines to
        // correct them, and the store then opens as it is. On false nothing has been marked as in
        // use yet.
        if (VerificaDirectoriosVaro(n)) {
            // The table has to be assigned before LeePerfiles, which reads from it the rights that
            // derecho tests from here on.
            AsignaTablaPerfiles(&usuarios);
            LeePerfiles(*usuario);
            if (usuarios.findKey({*usuario}))
                m_paneles[3] = QStringLiteral("Usuario: ") + texto(usuarios, "CLAVEACCESO");
            habilitaPorDerecho(A::ControlArchivos);
            // The store is marked as in use and active before the data opens; the inner catch
            // takes back both marks if the opening fails.
            StoreAdminIni(m_carpetaPrograma).AbreEnUso(n);
            InstallKey(m_carpetaPrograma).SetTiendaActiva(n);
            m_tiendaAbierta = true;
            m_dtm.CreandoTienda = false;
            try {
                // Opens the data only. Most actions and the orders frame wait for
                // WM_TIENDA_CONECTADA, handled in tiendaConectada.
                m_dtm.AbreTienda(n);
            } catch (...) {
                // The store stayed closed: nothing may count it as open.
                StoreAdminIni(m_carpetaPrograma).CierraEnUso(n);
                InstallKey(m_carpetaPrograma).CierraTiendaActiva();
                // Goes on to the outer catch, which clears m_tiendaAbierta and shows the error.
                throw;
            }
            habilita(A::BloquearTiendaMenu, true);
            // Without the visitors' log the store is not counted as open, but the user is given
            // the command to close it.
            if (!m_dtm.ExisteBitacoraVisitantes()) {
                habilita(A::CerrarTienda, true);
                m_tiendaAbierta = false;
            }
            habilita(A::BloquearTiendaBoton, true);
        }
    } catch (const std::exception& e) {
        m_tiendaAbierta = false;
        muestraError(e, QStringLiteral("Error en:Abrir tienda."));
    }
    cambio();
}

// Asks again after each correction until the folders pass, the user declines, or the store or its
// data cannot be had. The row is looked up in each round because DatosTolvaneVaro may have changed
// it.
bool MainWindowController::VerificaDirectoriosVaro(int tienda) {
    Table& t = m_dtm.tblTienda();
    for (;;) {
        if (!m_dtm.BuscaTienda(tienda)) {
            ui::showWarning(QStringLiteral("No existe la tienda."));
            return false;
        }
        const QString dirExe = texto(t, "DIR_EXEVARO");
        const QString dirBd = texto(t, "DIR_BDVARO");
        bool valido =
            !dirExe.isEmpty() && !dirBd.isEmpty() && carpetaExiste(dirExe) && carpetaExiste(dirBd);
        if (valido) {
            const QString programa =
                sa::win::resolvedNoCase(sa::win::withTrailingSlashQ(dirExe) + "ErpWin.EXE");
            // The file has to exist before its version is read; the && stops at the first
            // condition that fails.
            valido =
                QFileInfo(programa).isFile() &&
                !ObtenVersionVaro(sa::win::toStdString(programa),
                                  sa::win::toStdString(StoreAdminIni(m_carpetaPrograma).path()))
                     .starts_with('F');
        }
        if (valido)
            return true;
        if (ui::ask(QStringLiteral("¿Desea modificar los directorios para interactuar "
                                   "correctamente\r\ncon su tienda virtual?")) != ui::Answer::Yes) {
            ui::showWarning(
                QStringLiteral("Su tienda virtual requiere de directorios correctos\r\n"
                               "para funcionar correctamente"));
            // Declining is a warning and not a refusal, so the caller goes on with the folders as
            // they are.
            return true;
        }
        if (!m_servicios.DatosTolvaneVaro(tienda))
            return false;
    }
}

// TraducirTienda is set by WM_NUEVA_TIENDA just before this runs. The exits below put it back to
// false, because the menu's command does not set it and would otherwise repeat the translation.
void MainWindowController::actTiendaNuevaExecute() {
    if (!m_servicios.AsistenteDisponible()) {
        TraducirTienda = false;
        MuestraNoDisponible();
        return;
    }
    // The open store is closed before the login, so a login that is cancelled leaves no store
    // open.
    actCerrarTiendaExecute();
    m_dtm.AbreUsuarios();
    Table& usuarios = m_dtm.tblUsuarios();
    if (!m_servicios.Acceso(usuarios, m_dtm.TiendaActual(), LoginMode::NuevaTienda)) {
        TraducirTienda = false;
        cambio();
        return;
    }
    const QString administrador = QString::fromLatin1(kUsuarioAdministrador);
    AsignaTablaPerfiles(&usuarios);
    // The rights read are those of kUsuarioAdministrador; the result of the login is used only to
    // know whether it succeeded.
    LeePerfiles(administrador);
    if (usuarios.findKey({administrador}))
        m_paneles[3] = QStringLiteral("Usuario: ") + texto(usuarios, "CLAVEACCESO");
    cambio();
    WizardResult resultado;
    try {
        resultado = m_servicios.NuevaTienda(TraducirTienda, TiendaATraducir);
    } catch (...) {
        TraducirTienda = false;
        // The flag is reset first, and then Ejecuta or Mensaje shows the error.
        throw;
    }
    TraducirTienda = false;
    if (!resultado.creada) {
        actCerrarTiendaExecute();
        habilita(A::TiendaNueva, true);
        habilita(A::TiendaAbrir, true);
        cambio();
        return;
    }
    // Both marks are what actCerrarTiendaExecute goes by later: it asks for the active store and
    // removes that store's in-use mark.
    InstallKey(m_carpetaPrograma).SetTiendaActiva(resultado.tienda);
    StoreAdminIni(m_carpetaPrograma).CreaEnUso(resultado.tienda);
    HabilitaAcciones(true);
}

// Also serves as a reset: it runs before an opening, after a refused one and when the window
// closes, so each step must work with no store open. The database closes before the companions are
// told, and the listener is notified at the end.
void MainWindowController::actCerrarTiendaExecute() {
    estado(A::MiTiendaInternet).habilitada = false;
    estado(A::MiTiendaInternet).pista.clear();
    estado(A::MiTiendaInt).habilitada = false;
    estado(A::ConfigInt).habilitada = false;
    try {
        // No number, or -1, means that no store was marked as active and there is no in-use mark
        // to remove. An error here is shown and the closing goes on, so the database is not left
        // open because of a mark.
        const std::optional<int> activa = InstallKey(m_carpetaPrograma).CierraTiendaActiva();
        if (activa && *activa != -1)
            StoreAdminIni(m_carpetaPrograma).CierraEnUso(*activa);
    } catch (const std::exception& e) {
        muestraError(e);
    }
    // If the lock stayed, the next store would open under it and habilita would turn down the
    // actions it covers.
    quitaBloqueo();
    // The orders frame lets its tables go before the database does.
    if (StoreModule* pedidos = Marco(Module::Pedidos))
        pedidos->CierraTablas();
    // -1 stands for no store: from here TiendaActual() < 0 makes habilita refuse the store
    // actions.
    m_dtm.AbreTienda(-1);
    m_tiendaAbierta = false;
    HabilitaAcciones(false);
    try {
        // Recorded before the companions get WM_TIENDA_CERRADA, so the record already says closed
        // when the message reaches them.
        m_memoria.writeStoreClosed();
    } catch (const std::exception& e) {
        muestraError(e);
    }
    publicaA(Program::ErpSync, WM_TIENDA_CERRADA);
    publicaA(Program::WebSync, WM_TIENDA_CERRADA);
    estado(A::MonitorearVaro).habilitada = false;
    // The ERP connection was the closed store's: the next store connects to its own.
    LiberaInterfaz();
    estado(A::BloquearTiendaBoton).habilitada = false;
    estado(A::BloquearTiendaMenu).habilitada = false;
    // The companions' status lines and the user were the closed store's: the next store
    // shows its own when its companions and its login report them.
    m_paneles[1].clear();
    m_paneles[2].clear();
    m_paneles[3] = QStringLiteral("Usuario:");
    cambio();
    m_servicios.TiendaCambiada();
}

void MainWindowController::EntraModulo(Module modulo) {
    const ModuleDescription& d = Descripcion(modulo);
    // A reference to the slot, not a copy, so that a frame made here is kept and found at the next
    // entry.
    StoreModule*& marco = m_modulos[static_cast<std::size_t>(modulo)];
    if (!marco && m_fabrica) {
        marco = m_fabrica(modulo);
        // A frame made while the store is locked was not there when the lock was set, so it
        // receives it now.
        if (marco && Bloqueada())
            marco->Bloquea(true);
    }
    // The frame's menu takes the place of the previous one; the import item follows
    // the catalogue's, the customers' and the sellers' import.
    m_menuCombinado = modulo;
    estado(A::Importar).visible = modulo == Module::Inventarios || modulo == Module::Clientes;
    if (modulo == Module::Inventarios || modulo == Module::Clientes || modulo == Module::Vendedores)
        m_importarDe = modulo;
    else
        m_importarDe.reset();
    // One mark at a time: all are cleared before the entered module gets its own.
    for (ActionState& e : m_estados)
        e.marcada = false;
    estado(d.accion).marcada = true;
    m_pagina = d.pagina;
    m_tituloBanda = QString::fromUtf8(d.titulo);
    cambio();
    // Without a frame the page, title and mark have changed all the same; there is just nothing to
    // start.
    if (!marco)
        return;
    // The mode is given before Inicia so that the frame starts with all the orders and no text to
    // search for.
    if (modulo == Module::Pedidos)
        marco->AsignaModo(kModoTodosLosPedidos, QString());
    marco->Inicia(m_dtm.TiendaActual());
    // Built in the order of d.derechos, with false kept in its place: if the second right is
    // missing, the second entry is false and the third does not move. The frame gets the list
    // before its HabilitaAcciones, which comes next.
    QList<bool> derechos;
    for (int posicion : d.derechos)
        derechos << derecho(posicion);
    marco->AsignaDerechos(derechos);
    marco->HabilitaAcciones();
    marco->EnfocaRejilla();
}

// ---------------------------------------------------------------------------
// Messages.

std::int64_t MainWindowController::Mensaje(const sa::win::Message& m) {
    // Messages sent or posted by this object arrive here. The result is 0 in every case; an
    // exception is shown and does not reach the sender, and an unknown message leaves without
    // reporting a change.
    try {
        switch (m.message) {
            case WM_ABRIR_TIENDA:
                actTiendaAbrirExecute();
                break;
            case WM_CLASIFICAR_INVENTARIO:
                clasifica(static_cast<sa::win::WindowHandle>(m.wParam), m.lParam);
                break;
            case WM_TIENDA_CONECTADA:
                tiendaConectada(static_cast<int>(m.wParam), m.lParam == 1);
                break;
            case WM_BUSCAR:
                m_servicios.Busqueda(static_cast<int>(m.wParam),
                                     static_cast<sa::win::WindowHandle>(m.lParam));
                break;
            case WM_TRANSMITIR_TIENDA:
                transmiteTienda(m.lParam);
                break;
            case WM_NUEVA_TIENDA:
                // wParam 1 asks to translate the store given in lParam: 1 and 4 translate store 4,
                // while 0 and 4 create a plain store and the number is set to 0.
                TraducirTienda = m.wParam == 1;
                TiendaATraducir = TraducirTienda ? static_cast<int>(m.lParam) : 0;
                actTiendaNuevaExecute();
                break;
            case WM_CERRAR_TIENDA:
                estado(A::CerrarTienda).habilitada = true;
                actCerrarTiendaExecute();
                break;
            case WM_SINCRONIZAR:
                // A busy synchronizer turns the action off for everyone; when it is free again,
                // the action comes back only to users with the right.
                if (m.wParam == kSincronizadorOcupado)
                    habilita(A::MonitorearVaro, false);
                else
                    habilitaPorDerecho(A::MonitorearVaro);
                break;
            case WM_DIRECCION_TIENDA:
                // The inner cast brings back the sign. TiendaActual() at -1 is sent as the
                // unsigned 18446744073709551615 and becomes -1 again here, which BuscaTienda can
                // then look for.
                direccionTienda(static_cast<int>(static_cast<std::int64_t>(m.wParam)));
                break;
            case WM_ESTADO_SINCRONIZADOR:
                muestraEstado(1);
                break;
            case WM_INICIAR_SINCRONIZACION:
                iniciaSincronizacion();
                break;
            case WM_REFRESCAR_ZONAS:
                // A frame that has not been made has nothing on screen to refresh.
                if (StoreModule* zonas = Marco(Module::Envios))
                    zonas->Refresca();
                break;
            case WM_DATOS_CAMBIADOS:
                datosCambiados(m.lParam);
                break;
            case WM_RESULTADO_TRANSMISION:
                // Passed on only while the wizard has a window. The result is reduced to 1 or 0,
                // so a wParam other than 1 counts as not done.
                if (VentanaAsistente)
                    sa::win::sendMessage(VentanaAsistente, WM_RESULTADO_TRANSMISION,
                                         comoParametro(m.wParam == 1));
                break;
            case WM_HABILITAR_TRANSMISION:
                habilitaTransmision(m.wParam == 1);
                break;
            case WM_ESTADO_TRANSMISION:
                muestraEstado(2);
                break;
            default:
                return 0;
        }
    } catch (const std::exception& e) {
        muestraError(e);
    }
    cambio();
    return 0;
}

void MainWindowController::tiendaConectada(int tienda, bool creando) {
    // A notice of a store that was closed again since it was posted.
    if (tienda != m_dtm.TiendaActual())
        return;
    // Posted, so it is handled after this method has ended, and also for a store being created,
    // which leaves further down.
    PublicaMensaje(WM_HABILITAR_TRANSMISION, 1, 0);
    // Without a last store's folder none of the three is touched; otherwise only the folders that
    // exist are handed on.
    if (!m_dtm.DirUltimaTienda().isEmpty())
        for (const QString& carpeta :
             {m_dtm.DirRegistro(), m_dtm.DirPrivado(), m_dtm.DirUltimaTienda()})
            if (QFileInfo(carpeta).isDir())
                BorraArchivosBloqueo(carpeta);
    ConnectedStore conectada;
    conectada.storeNumber = tienda;
    conectada.storesFolder = sa::win::toStdString(m_dtm.DirRegistro());
    conectada.privateFolder = sa::win::toStdString(m_dtm.DirPrivado());
    conectada.registrySession = "Sesion15";
    conectada.registryDatabase = "Ventas15";
    conectada.storeDatabase = "Ventas15Tiendas";
    conectada.programFolder = sa::win::toStdString(sa::win::withTrailingSlashQ(m_carpetaPrograma));
    // Written before the companions are told of the store, so the record already describes it when
    // WM_TIENDA_ABIERTA arrives.
    m_memoria.writeStoreConnected(conectada);
    // While a store is being created neither the companions nor the frames start;
    // actTiendaNuevaExecute enables the actions when the wizard has finished.
    if (creando)
        return;
    // ErpSync comes to the foreground first: its opening may ask for the ERP login.
    publicaA(Program::ErpSync, WM_BRING_TO_FRONT);
    publicaA(Program::ErpSync, WM_TIENDA_ABIERTA);
    habilitaPorDerecho(A::MonitorearVaro);
    publicaA(Program::WebSync, WM_TIENDA_ABIERTA);
    m_tiendaAbierta = true;
    HabilitaAcciones(true);
    EntraModulo(Module::Pedidos);
    m_servicios.TiendaCambiada();
}

void MainWindowController::transmiteTienda(std::int64_t ventanaCancelacion) {
    // Without products there is nothing to transmit. The user is asked to import the inventory, or
    // told that the import is not available.
    if (!m_dtm.ExisteProdEnInv()) {
        if (!m_servicios.ImportacionInventarioDisponible()) {
            MuestraNoDisponible();
            return;
        }
        ui::showInformation(
            QStringLiteral("Favor de realizar la Importación de Inventario,\r\n"
                           "para transmitir su tienda virtual"));
        return;
    }
    if (!companeroDisponible(Program::WebSync, "WebSync"))
        return;
    // Looked up here because companeroDisponible may have said yes for the program's file alone,
    // and then the program must be started.
    auto w = ventana(Program::WebSync);
    if (!w)
        w = arranca(Program::WebSync, "WebSync");
    if (!w)
        return;
    // WebSync comes to the foreground first: the run may ask for the password.
    sa::win::postMessage(w, WM_BRING_TO_FRONT);
    // The store is announced before the run is asked for. Both messages carry the cancellation
    // window, 0 if there is none.
    sa::win::postMessage(w, WM_TIENDA_ABIERTA, 0, ventanaCancelacion);
    sa::win::postMessage(w, WM_TRANSMITIR, 0, ventanaCancelacion);
}

void MainWindowController::iniciaSincronizacion() {
    if (!companeroDisponible(Program::ErpSync, "ErpSync"))
        return;
    auto w = ventana(Program::ErpSync);
    if (!w)
        w = arranca(Program::ErpSync, "ErpSync");
    if (!w)
        return;
    sa::win::postMessage(w, WM_SINCRONIZAR, 0, 0);
    // The synchronizer's window, hidden at rest, shows the run the user asked for.
    sa::win::postMessage(w, WM_MOSTRAR_SINCRONIZADOR, 0, 0);
}

void MainWindowController::direccionTienda(int tienda) {
    Table& t = m_dtm.tblTienda();
    // An unknown store leaves DireccionWeb and the menu items as they were.
    if (!m_dtm.BuscaTienda(tienda))
        return;
    QString direccion;
    if (tienda == 0) {
        direccion = m_servicio.tiendaEjemplo;
    } else {
        QString servidor = texto(t, "SERVIDOR");
        direccion = DireccionWebTienda(servidor);
        const QString virtualDir = texto(t, "DIR_VIRTUAL");
        // A store not yet connected has no server to join its folder to.
        if (!direccion.isEmpty() && !virtualDir.isEmpty() && !direccion.contains(virtualDir) &&
            t.field(QStringLiteral("TIPO_URL")).asInteger() < 2) {
            // The slash is added only if the folder lacks it: "servidor" with "tienda" or
            // "/tienda" gives "servidor/tienda". The result is saved in SERVIDOR, and the contains
            // test above then keeps the folder from being joined again at the next call. A
            // TIPO_URL of 2 or more leaves the server as it is.
            servidor +=
                (virtualDir.startsWith(u'/') ? QString() : QStringLiteral("/")) + virtualDir;
            t.edit();
            t.setValue(QStringLiteral("SERVIDOR"), servidor);
            m_dtm.GrabaTienda();
            // The first address was made without the folder, so it is worked out again from the
            // joined server.
            direccion = DireccionWebTienda(servidor);
        }
    }
    m_dtm.DireccionWeb = direccion;
    // The menu items follow the open store only (the open-store dialog asks for every
    // store it lists).
    if (tienda == m_dtm.TiendaActual()) {
        // Without an address (a store not yet connected) there is nothing to open.
        estado(A::MiTiendaInt).texto = QStringLiteral("Mi tienda ") + direccion;
        estado(A::MiTiendaInt).habilitada = !direccion.isEmpty();
        estado(A::MiTiendaInternet).pista = direccion;
        estado(A::MiTiendaInternet).habilitada = !direccion.isEmpty();
    }
}

void MainWindowController::habilitaTransmision(bool permitida) {
    if (!permitida) {
        // While transmission is not allowed the store may not be opened, closed, created or sent
        // again. The other branch gives back more than these four, since it also serves as the
        // first enabling after a store connects.
        for (Action a : {A::TiendaEnviarWEB, A::TiendaAbrir, A::CerrarTienda, A::TiendaNueva})
            estado(a).habilitada = false;
        return;
    }
    for (Action a :
         {A::TiendaEnviarWEB, A::Transmitir2, A::EnvPlantillas, A::EnvPrecios, A::RecibPlantillas})
        habilitaPorDerecho(a);
    // The same three pairs that enviaDerechosCompanions sends to WebSync; ErpSync takes no part in
    // a transmission.
    publicaA(Program::WebSync, WM_PERFILES_TRANSMISION, comoParametro(derecho(22)),
             static_cast<std::int64_t>(comoParametro(derecho(23))));
    publicaA(Program::WebSync, WM_PERFILES_PLANTILLAS, comoParametro(derecho(24)),
             static_cast<std::int64_t>(comoParametro(derecho(26))));
    publicaA(Program::WebSync, WM_PERFILES_PRECIOS, comoParametro(derecho(25)),
             static_cast<std::int64_t>(comoParametro(derecho(27))));
    habilita(A::TiendaAbrir, true);
    habilita(A::CerrarTienda, true);
    habilitaPorDerecho(A::TiendaNueva);
    // Sent and not posted, so the address items are up to date before this method returns.
    EnviaMensaje(WM_DIRECCION_TIENDA, static_cast<std::uint64_t>(m_dtm.TiendaActual()), 0);
}

void MainWindowController::clasifica(sa::win::WindowHandle destino, std::int64_t parametro) {
    QList<bool> derechos;
    // The entry for a right is at its position minus DetalleCategoria. ClasificarInventario is
    // passed as false instead of being left out, so the entries after it keep their index.
    for (int posicion = perfil::DetalleCategoria; posicion <= perfil::SubirBajarProducto;
         ++posicion)
        derechos << (posicion != perfil::ClasificarInventario && derecho(posicion));
    const int resultado = m_servicios.Clasificacion(m_dtm.TiendaActual(), parametro, derechos);
    // A destination of 0 means that nobody waits for the result.
    if (destino)
        sa::win::sendMessage(destino, WM_CLASIFICACION_TERMINADA,
                             static_cast<std::uint64_t>(resultado));
}

void MainWindowController::datosCambiados(std::int64_t tipo) {
    Module modulo;
    switch (tipo) {
        case kCambioPedidos:
            modulo = Module::Pedidos;
            break;
        case kCambioClientes:
            modulo = Module::Clientes;
            break;
        case kCambioVisitantes:
            modulo = Module::Visitantes;
            break;
        case kCambioInventario:
            modulo = Module::Inventarios;
            break;
        case kCambioVendedores:
            modulo = Module::Vendedores;
            break;
        default:
            // A kind of change without a module here is ignored.
            return;
    }
    StoreModule* marco = Marco(modulo);
    if (!marco)
        return;
    // Errors of the catalogue end here without a box, while those of the other modules go up to
    // Mensaje, which shows them.
    if (modulo == Module::Inventarios) {
        try {
            marco->Refresca();
        } catch (const std::exception&) {
            // The catalogue's product grid is refreshed on a best-effort basis.
        }
        return;
    }
    marco->Refresca();
}

// The message only says that a line changed; its text is read from the shared record. Only 1 and 2
// may be passed: a panel other than 1 gets WebSync's line and the number is used as the index into
// m_paneles.
void MainWindowController::muestraEstado(int panel) {
    // Held by value because linea below refers to a string inside it.
    const OpenStoreRecord registro = m_memoria.read();
    const std::string& linea = panel == 1 ? registro.erpSyncStatus : registro.webSyncStatus;
    m_paneles[static_cast<std::size_t>(panel)] = QString::fromStdString(linea);
}

}  // namespace sa::storeadmin
