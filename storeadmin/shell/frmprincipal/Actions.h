#pragma once
// The actions and menu items of StoreAdmin's main window, and the module frames it
// hosts, as plain data: what each one is called, its shortcut, its help context, the
// right (position of the rights string, Perfiles.h) that enables it, and whether it
// is one of the store actions that no store means disabled. The main window's
// controller keeps one ActionState per action; the form makes one widget action per
// entry and copies the state into it.
//
// Several of the system's controls are one action here: an action and "its menu
// item" ("Configuración...", "Control de usuarios...", the report items) are one
// entry; the tool button and the menu item "Bloquear tienda" are two, because the
// system enables them at different moments. Both carry the caption that locking and
// unlocking give them ("Bloquear tienda"), from the start, so that the item reads the
// same before and after a lock.

#include <QList>
#include <QString>

#include <array>
#include <cstddef>

namespace sa::storeadmin {

enum class Action {
    // The action list.
    TiendaAbrir,
    TiendaNueva,
    CerrarTienda,
    Pedidos,
    Inventarios,
    Clientes,
    Visitantes,
    Envios,
    Vendedores,
    TiendaEnviarWEB,
    MonitorearVaro,
    Configuracion,
    Opciones,
    Usuarios,
    Reportes,
    ReporUsuario,
    AyudaCont,
    AyudaBusClv,
    // Menu items and buttons outside the action list.
    AyudaBusqueda,
    ControlArchivos,
    BloquearTiendaMenu,   // BloquearTienda1, "Bloquear tienda"
    BloquearTiendaBoton,  // tbtnActivaTienda, "Bloquear tienda"
    CambiarContrasena,
    MiTiendaInternet,  // "Mi Tiend@ en Internet"
    MiTiendaInt,       // cmdMiTiendaInt of popModulos: "Mi tienda " + address
    ConfigInt,         // cmdConfigInt: the service's affiliate page
    ServicioWeb,       // main-menu item captioned with the service's web name
    IrAServicio,       // popModulos: "Ir a " + the service's address
    Transmitir2,
    EnvPlantillas,
    EnvPrecios,
    RecibPlantillas,
    Importar,         // itmImportar, bound to the active frame's import action
    ReportesUsuario,  // submenu "Reportes del usuario..."
    Procesos,         // the main menu's "Procesos"
    VerModulos,       // btnVerModulos "&Ir a..."
    CentroAsistencia,
    ServicioActualizacion,
    AcercaDe,
    Salir,
};
inline constexpr std::size_t kNumAcciones = static_cast<std::size_t>(Action::Salir) + 1;

inline constexpr int kSinDerecho = -1;

struct ActionDescription {
    Action accion;
    const char* nombre;  // the system's component name
    const char* texto;   // caption (UTF-8)
    const char* atajo;   // shortcut in QKeySequence's portable form, or ""
    int ayuda;           // help context, 0 none
    int derecho;         // right that enables it (kSinDerecho: none)
    bool tiendaAbierta;  // category "TiendaAbierta": disabled while no store is open
};

const ActionDescription& Descripcion(Action accion);
const std::array<ActionDescription, kNumAcciones>& Descripciones();

// Whether locking the store disables the action (unlocking enables it again, by its
// right where it has one).
bool DesactivadaPorBloqueo(Action accion);

// What one action shows at a moment.
struct ActionState {
    bool habilitada = true;
    bool visible = true;
    bool marcada = false;
    QString texto;
    QString pista;
    bool operator==(const ActionState&) const = default;
};

// The subjects of the store, one frame each, each on its page.
enum class Module { Pedidos, Inventarios, Clientes, Visitantes, Envios, Vendedores };
inline constexpr std::size_t kNumModulos = 6;

// The pages of the page control: one per module and the blank page of a locked store.
enum class Page { Pedidos, Inventarios, Clientes, Visitantes, Envios, Bloqueo, Vendedores };

struct ModuleDescription {
    Module modulo;
    Action accion;
    Page pagina;
    const char* nombrePagina;  // tshPedidos, ...
    const char* titulo;        // the title band's text (UTF-8)
    QList<int> derechos;       // copied into the frame, in this order
};

const ModuleDescription& Descripcion(Module modulo);
const std::array<ModuleDescription, kNumModulos>& DescripcionesModulos();
// The module whose action it is, if any.
bool EsModulo(Action accion, Module* modulo = nullptr);

}  // namespace sa::storeadmin
