#pragma once
// MainWindowController: the behaviour of StoreAdmin's main window TfrmPrincipal, as a
// plain object that tests drive without widgets. The form builds its widgets from
// the tables of Actions.h, sends every user command here (Ejecuta) and copies this
// object's state into its widgets each time it changes (PonAlCambiar).
//
// State. One ActionState per action and item; the page control's visibility and its
// active page; the title band; the window caption (also the application's title,
// Perfiles.h); the four status panels (0 hint, 1 ErpSync, 2 WebSync, 3 "Usuario:");
// the module whose frame menu is merged and the one the import item is bound to;
// TiendaAbierta (a store is open and its user logged in).
//
// Flows. Opening a store: the open-store dialog, the checks of the TIENDAS row
// (restore in progress, ERP folders, ERP version and library update), the login, the
// ERP-folder check, then the in-use counter ENUSO + 1, the registry's TiendaActiva and
// the central data module's AbreTienda; the rest (open-store record, companions,
// rights, orders frame) when WM_TIENDA_CONECTADA arrives. Closing: TiendaActiva
// "-1" with its counter - 1, the database closed, the open-store record cleared,
// WM_TIENDA_CERRADA posted to the companions that run and the program's ERP interface
// object freed (opening another store closes the first, so each store's ERP actions
// reach its own company). A new store: the login as
// "000" and the wizard, when there is one. What decides whether a store is in use by
// a station is the store folder's in-use marker, which the central data module holds
// while the store is open; ENUSO is only written.
//
// Messages. Mensaje handles the main window's messages (Messages.h): from the
// companions through the process's message endpoint, from this program's own windows
// directly. The controller is also the central data module's MainWindowLink: a
// sent message is handled before the call returns, a posted one from the event loop.
// Messages to the companions go to the windows of the handle table; an empty slot
// gets nothing, and the companion is started (and waited for, bounded) only to
// transmit or to synchronize.
//
// Rights. Every action that a right enables asks the rights buffer (TienePerfil) at
// the moment it is enabled; the actions of category "TiendaAbierta" are never enabled
// while no store is open, whichever message asks.
//
// The smaller duties (MainWindowControllerDuties.cpp). Locking puts the blank page in front
// and disables the store's actions until a user of the store logs in again; the store
// stays open and connected, and while the lock page is in front no message enables
// an action that the lock disabled, and no action of any module frame runs, whichever
// menu, tool button or shortcut reaches it (StoreModule::Bloquea). The user-reports submenu shows
// up to ten rows of RepUsr marked for the menu, each item remembering the row it was filled from.
// The file control entry lets one station in at a time (lock file 2 in the program folder) and only
// while no station holds any store open (the stores' in-use markers). The assistance centre and the
// update service are the suite's programs, found in the program folder.
//
// What is not there yet. An action whose companion (WebSync, ErpSync) neither runs nor
// is in the program folder, the assistance centre without the suite's common library,
// the update service without the suite's launcher, and transmitting a store without
// products while the inventory import does not exist, say "No disponible en esta
// versión" (MainWindowServices.h) instead of doing nothing.
//
// GUI thread only.

#include "frmprincipal/Actions.h"
#include "frmprincipal/MainWindowServices.h"
#include "frmprincipal/ServiceAddresses.h"
#include "frmprincipal/StoreModule.h"
#include "ipc/SharedRecords.h"
#include "messages/ErrorText.h"
#include "principal/MPrincipal.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace sa::storeadmin {

// The caption of the window while no store is open.
inline constexpr const char* kTituloPrincipal = "TOLVANE Mercalo Comercio Electrónico";

// The hosted web-store service's addresses, settings of STOREADMIN.Ini [SERVICIO].
// The user-reports submenu: ten items, hidden until a report fills them.
inline constexpr int kNumReportesMenu = 10;
// An item's tag: this plus the number (NUMERO) of the RepUsr row it shows.
inline constexpr int kBaseEtiquetaReporte = 50;
struct MenuReport {
    bool visible = false;
    QString texto;
    int etiqueta = 0;
    bool operator==(const MenuReport&) const = default;
};

// The title band while the lock page is in front.
inline constexpr const char* kTituloBloqueado = "Bloqueado -  TOLVANE Mercalo Comercio Electrónico";

class MainWindowController : public QObject, public MainWindowLink {
public:
    MainWindowController(TdtmPrincipal& dtm, const QString& carpetaPrograma,
                         MainWindowServices& servicios, QObject* parent = nullptr);
    ~MainWindowController() override;

    void SetModuleFactory(ModuleFactory fabrica) { m_fabrica = std::move(fabrica); }
    // The rights buffer by default; tests give their own.
    void PonDerechos(std::function<bool(int)> tienePerfil) {
        m_tienePerfil = std::move(tienePerfil);
    }
    // Called after every change of the state.
    void PonAlCambiar(std::function<void()> alCambiar) { m_alCambiar = std::move(alCambiar); }

    // MainWindowLink.
    std::int64_t EnviaMensaje(std::uint32_t mensaje, std::uint64_t wParam,
                              std::int64_t lParam) override;
    void PublicaMensaje(std::uint32_t mensaje, std::uint64_t wParam, std::int64_t lParam) override;
    void PonTitulo(const QString& titulo) override;

    // The main window's message handler.
    std::int64_t Mensaje(const sa::win::Message& mensaje);

    // The window's life: first show (its process in slot 0 of the handle table,
    // WM_ABRIR_TIENDA posted, the lock item disabled); the programs started from the
    // program folder, a companion only when it does not run already (a StoreAdmin
    // started again after a crash finds the ones it left), answering the names of
    // those started; closing (WM_TERMINAR to the companions, a pause, the store
    // closed).
    void Muestra(std::uint32_t proceso);
    QStringList IniciaProgramas();
    void CierraVentana();

    // A user command.
    void Ejecuta(Action accion);
    void actTiendaAbrirExecute();
    void actTiendaNuevaExecute();
    void actCerrarTiendaExecute();
    void EntraModulo(Module modulo);
    bool VerificaDirectoriosVaro(int tienda);
    void HabilitaAcciones(bool tiendaAbierta);

    // The store lock ("Bloquear tienda" / "Desbloquear tienda"): locks, or unlocks
    // after a login.
    void tbtnActivaTiendaClick();
    // The rights of the user who unlocked, applied to the frame of the active page.
    void AplicaPerfiles();
    // The user-reports submenu rebuilt from RepUsr; a report item clicked (0-9).
    void CargaReportesUsuario();
    void Reporte0Click(int item);
    // "Control de archivos...", with its guard.
    void ControlArchivosClick();
    // The suite's assistance centre and update service.
    void CentrodeasistenciaTOLVANE1Click();
    void Serviciodeactualizacinenlnea1Click();

    // State.
    const ActionState& Estado(Action accion) const;
    bool TiendaAbierta() const { return m_tiendaAbierta; }
    bool PaginasVisibles() const { return m_paginasVisibles; }
    Page PaginaActiva() const { return m_pagina; }
    const QString& TituloBanda() const { return m_tituloBanda; }
    const QString& Titulo() const { return m_titulo; }
    const QString& Panel(int panel) const { return m_paneles.at(static_cast<std::size_t>(panel)); }
    std::optional<Module> MenuCombinado() const { return m_menuCombinado; }
    std::optional<Module> ImportarDe() const { return m_importarDe; }
    StoreModule* Marco(Module modulo) const { return m_modulos[static_cast<std::size_t>(modulo)]; }
    const ServiceAddresses& Servicio() const { return m_servicio; }
    // The lock page is in front; the page and title band it covers.
    bool Bloqueada() const { return m_pagina == Page::Bloqueo; }
    Page PaginaBloqueada() const { return m_paginaBloqueada; }
    const QString& TituloBloqueado() const { return m_tituloBloqueado; }
    const MenuReport& Reporte(int item) const {
        return m_reportes.at(static_cast<std::size_t>(item));
    }
    // The help context of the active page's module (0: none).
    int ContextoAyuda() const;

    bool TraducirTienda = false;
    int TiendaATraducir = 0;
    QString VersionVaro;
    // The new-store wizard's window while it runs (WM_RESULTADO_TRANSMISION goes to
    // it); 0 otherwise.
    sa::win::WindowHandle VentanaAsistente = 0;

private:
    ActionState& estado(Action accion) { return m_estados[static_cast<std::size_t>(accion)]; }
    void habilita(Action accion, bool habilitada);
    void habilitaPorDerecho(Action accion);
    bool derecho(int posicion) const;
    void cambio();
    // Shows the failure's own text when it is the system's text for the user, else
    // `textoParte` (ui::boxText).
    void muestraError(const std::exception& e, const QString& textoParte = ui::kGenericErrorText);
    void abreTiendaElegida();

    void bloquea();
    void desbloquea();
    void quitaBloqueo();
    // Every frame made so far follows the lock (StoreModule::Bloquea).
    void aplicaBloqueo();
    void habilitaMenuModulo(Page pagina, bool habilitado);
    int tiendasEnUso();

    void tiendaConectada(int tienda, bool creando);
    void transmiteTienda(std::int64_t ventana);
    void iniciaSincronizacion();
    void direccionTienda(int tienda);
    void habilitaTransmision(bool permitida);
    void clasifica(sa::win::WindowHandle ventana, std::int64_t parametro);
    void datosCambiados(std::int64_t tipo);
    void muestraEstado(int panel);
    void enviaDerechosCompanions();

    sa::win::WindowHandle ventana(Program companion) const;
    void publicaA(Program companion, std::uint32_t mensaje, std::uint64_t wParam = 0,
                  std::int64_t lParam = 0);
    // Whether a companion runs: its window in the handle table answers, or its
    // single-instance mutex is held (a copy starting, or one whose slot was lost).
    bool companeroEnEjecucion(Program companion) const;
    // Starts a companion that does not run and waits (bounded) for its window; one that
    // runs without a window yet is waited for instead of started again.
    sa::win::WindowHandle arranca(Program companion, const char* programa);
    // Whether a companion runs or its program is in the program folder; when neither,
    // "No disponible en esta versión" is shown and false answered.
    bool companeroDisponible(Program companion, const char* programa);
    // Whether a file of the suite is in the program folder (any case of its name).
    bool enCarpetaPrograma(const char* archivo) const;

    TdtmPrincipal& m_dtm;
    QString m_carpetaPrograma;
    MainWindowServices& m_servicios;
    ServiceAddresses m_servicio;
    ModuleFactory m_fabrica;
    std::function<bool(int)> m_tienePerfil;
    std::function<void()> m_alCambiar;
    HandleTable m_handles;
    OpenStoreBlock m_memoria;

    std::array<ActionState, kNumAcciones> m_estados;
    std::array<StoreModule*, kNumModulos> m_modulos{};
    bool m_tiendaAbierta = false;
    bool m_paginasVisibles = false;
    Page m_pagina = Page::Pedidos;
    QString m_tituloBanda;
    QString m_titulo;
    std::array<QString, 4> m_paneles;
    std::optional<Module> m_menuCombinado;
    std::optional<Module> m_importarDe;
    Page m_paginaBloqueada = Page::Pedidos;
    QString m_tituloBloqueado;
    std::array<MenuReport, kNumReportesMenu> m_reportes;
};

}  // namespace sa::storeadmin
