/*
 * Describes the main window's actions and module frames in two constant tables and looks entries
 * up by using the enum value as the array index. That only works while the rows follow the order
 * of Action and Module, so the first lookup checks both tables and a mismatch throws
 * std::logic_error. The public lookups go through Descripciones, directly or by way of
 * DescripcionesModulos, to get that check. What a lock disables is kept apart from the tables, in
 * a switch.
 */
#include "frmprincipal/Actions.h"

#include "login/Perfiles.h"

#include <stdexcept>

namespace sa::storeadmin {
namespace {

using A = Action;
constexpr int kNo = kSinDerecho;

// Row i must describe the Action whose value is i: TiendaAbrir is row 0 and Salir row 39. A new
// action needs its row at the same position as its enumerator. A row left out still compiles,
// because the array fills its tail with zeroed entries, but those carry the value of TiendaAbrir
// and so fail the order check. Two actions may name the same right, as TiendaEnviarWEB and
// Transmitir2 do.
const std::array<ActionDescription, kNumAcciones> kAcciones{{
    {A::TiendaAbrir, "actTiendaAbrir", "Abrir tiend@", "", 1, kNo, false},
    {A::TiendaNueva, "actTiendaNueva", "Nueva tiend@", "", 70, perfil::NuevaTienda, false},
    {A::CerrarTienda, "actCerrarTienda", "&Cerrar tiend@", "", 25, kNo, true},
    {A::Pedidos, "actPedidos", "&Pedidos", "Ctrl+P", 3, kNo, true},
    {A::Inventarios, "actInventarios", "&Inventarios", "Ctrl+M", 44, kNo, true},
    {A::Clientes, "actClientes", "C&lientes", "Ctrl+L", 26, kNo, true},
    {A::Visitantes, "actVisitantes", "Visitantes", "", 90, kNo, true},
    {A::Envios, "actEnvios", "Envíos e impuestos", "", 110, kNo, true},
    {A::Vendedores, "actVendedores", "V&endedores", "", 161, kNo, true},
    {A::TiendaEnviarWEB, "actTiendaEnviarWEB", "Transmitir", "", 89, perfil::TransmitirRecibir,
     true},
    {A::MonitorearVaro, "MonitorearVaro", "Sincronizar con Varo", "", 95, perfil::Sincronizar,
     true},
    {A::Configuracion, "actConfiguracion", "Configuración...", "", 27, perfil::Configuracion, true},
    {A::Opciones, "actOpciones", "Opciones de Entorno...", "", 71, perfil::OpcionesEntorno, true},
    {A::Usuarios, "actUsuarios", "Control de usuarios...", "", 167, perfil::ControlUsuarios, true},
    {A::Reportes, "actReportes", "Editor de reportes...", "", 156, perfil::EditorReportes, true},
    {A::ReporUsuario, "actReporUsuario", "Más reportes del usuario", "", 157,
     perfil::ReportesUsuario, true},
    {A::AyudaCont, "actAyudaCont", "Tabla de contenido", "", 0, kNo, false},
    {A::AyudaBusClv, "actAyudaBusClv", "Indice de la ayuda", "", 0, kNo, false},
    {A::AyudaBusqueda, "Busquedaportemas1", "&Búsqueda por temas", "", 0, kNo, false},
    {A::ControlArchivos, "ControlArchivos", "Control de archivos...", "", 0,
     perfil::ControlArchivos, true},
    {A::BloquearTiendaMenu, "BloquearTienda1", "Bloquear tienda", "", 0, kNo, true},
    {A::BloquearTiendaBoton, "tbtnActivaTienda", "Bloquear tienda", "", 0, kNo, true},
    {A::CambiarContrasena, "Cambiarcontrasea1", "Cambiar contraseña...", "", 0,
     perfil::CambiarContrasena, true},
    {A::MiTiendaInternet, "MiTiendaenInternet1", "Mi Tiend@ en Internet", "", 0, kNo, false},
    {A::MiTiendaInt, "cmdMiTiendaInt", "Mi tienda ", "", 0, kNo, false},
    {A::ConfigInt, "cmdConfigInt", "Configurar ", "", 402, perfil::ConfigurarTiendaEnInternet,
     true},
    {A::ServicioWeb, "ServicioWeb1", "", "", 402, kNo, false},
    {A::IrAServicio, "cmdIrAServicio", "Ir a ", "", 402, kNo, false},
    {A::Transmitir2, "Transmitir2", "Transmitir y recibir...", "", 89, perfil::TransmitirRecibir,
     true},
    {A::EnvPlantillas, "EnvPlantillas", "Enviar plantillas", "", 0, perfil::EnviarPlantillas, true},
    {A::EnvPrecios, "EnvPrecios", "Enviar sólo precios", "", 0, perfil::EnviarSoloPrecios, true},
    {A::RecibPlantillas, "RecibPlantillas", "Recibir plantillas", "", 0, perfil::RecibirPlantillas,
     true},
    {A::Importar, "itmImportar", "Importar...", "", 0, kNo, true},
    {A::ReportesUsuario, "Reportesdelusuario1", "Reportes del usuario...", "", 0,
     perfil::ReportesUsuario, true},
    {A::Procesos, "Procesos1", "&Procesos", "", 0, kNo, true},
    {A::VerModulos, "btnVerModulos", "&Ir a...", "", 0, kNo, true},
    {A::CentroAsistencia, "CentrodeasistenciaTOLVANE1", "Centro de asistencia TOLVANE", "", 0, kNo,
     false},
    {A::ServicioActualizacion, "Serviciodeactualizacinenlnea1",
     "Servicio de actualización en línea", "", 0, kNo, false},
    {A::AcercaDe, "Acercade1", "A&cerca de...", "", 0, kNo, false},
    {A::Salir, "Salir1", "&Salir", "Ctrl+S", 0, kNo, false},
}};

// The rows follow Module, not Page: Vendedores is 5 in Module but 6 in Page, after Bloqueo, so a
// page has to be read from the row and not cast from the module. The order inside each list of
// rights matters too, because the same right sits at different positions: 60 is at index 0 for
// Pedidos, 3 for Clientes and 2 for Vendedores. Sorting a list would change what each position
// means.
const std::array<ModuleDescription, kNumModulos>& modulos() {
    static const std::array<ModuleDescription, kNumModulos> tabla{{
        {Module::Pedidos,
         A::Pedidos,
         Page::Pedidos,
         "tshPedidos",
         "Administrador de pedidos",
         {60, 61, 62, 63, 100, 140, 142, 64, 65}},
        {Module::Inventarios,
         A::Inventarios,
         Page::Inventarios,
         "tshInventarios",
         "Administrador de inventarios de la tienda en internet",
         {80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93}},
        {Module::Clientes,
         A::Clientes,
         Page::Clientes,
         "tshClientes",
         "Administrador de clientes",
         {100, 101, 102, 60, 61, 62, 63, 64, 65, 103}},
        {Module::Visitantes,
         A::Visitantes,
         Page::Visitantes,
         "tshVisitantes",
         "Administrador de visitantes (clientes de mostrador)",
         {140, 141, 142, 60, 61, 62, 63, 64, 65, 143}},
        {Module::Envios,
         A::Envios,
         Page::Envios,
         "tshEnvios",
         "Administrador de envíos e impuestos ",
         {160, 161, 162, 163, 164, 165, 166}},
        {Module::Vendedores,
         A::Vendedores,
         Page::Vendedores,
         "tshVendedores",
         "Administrador de Vendedores",
         {120, 121, 60, 61, 62, 63, 64, 65, 122}},
    }};
    return tabla;
}

// Reads kAcciones and modulos() directly. Going through Descripciones here would re-enter the
// initialisation of the static that is waiting for this result.
bool tablaEnOrden() {
    for (std::size_t i = 0; i < kNumAcciones; ++i)
        if (static_cast<std::size_t>(kAcciones[i].accion) != i)
            return false;
    for (std::size_t i = 0; i < kNumModulos; ++i)
        if (static_cast<std::size_t>(modulos()[i].modulo) != i)
            return false;
    return true;
}

}  // namespace

const std::array<ActionDescription, kNumAcciones>& Descripciones() {
    // The check runs once, on the first call, and its result is kept, so with a table out of order
    // every later call throws as well.
    static const bool enOrden = tablaEnOrden();
    if (!enOrden)
        throw std::logic_error("the action table is not in the order of Action");
    return kAcciones;
}

const ActionDescription& Descripcion(Action accion) {
    // The index is not range-checked, so accion has to be one of the enumerators.
    return Descripciones()[static_cast<std::size_t>(accion)];
}

const std::array<ModuleDescription, kNumModulos>& DescripcionesModulos() {
    // Called only for its check, which covers the modules table as well; the returned array is not
    // needed.
    Descripciones();
    return modulos();
}

const ModuleDescription& Descripcion(Module modulo) {
    return DescripcionesModulos()[static_cast<std::size_t>(modulo)];
}

// This set is not the tiendaAbierta column. TiendaAbrir and TiendaNueva are disabled by a lock
// though they need no open store, while Transmitir2 and Importar need one and are not listed here.
bool DesactivadaPorBloqueo(Action accion) {
    switch (accion) {
        case A::ControlArchivos:
        case A::Reportes:
        case A::ReportesUsuario:
        case A::TiendaNueva:
        case A::CerrarTienda:
        case A::TiendaAbrir:
        case A::Pedidos:
        case A::Inventarios:
        case A::Clientes:
        case A::Visitantes:
        case A::Envios:
        case A::Vendedores:
        case A::Opciones:
        case A::Configuracion:
        case A::MonitorearVaro:
        case A::TiendaEnviarWEB:
        case A::ReporUsuario:
        case A::Usuarios:
        case A::ConfigInt:
        case A::Procesos:
            return true;
        // An action added to the enum lands here and stays enabled under a lock until it gets a
        // case above; the default also keeps the compiler from warning about it.
        default:
            return false;
    }
}

// Searches the module rows for the action, so A::Envios gives Module::Envios and A::Salir gives
// false. When the result is false, *modulo keeps whatever the caller had in it.
bool EsModulo(Action accion, Module* modulo) {
    for (const ModuleDescription& d : DescripcionesModulos())
        if (d.accion == accion) {
            // Callers that only want the yes or no pass no pointer.
            if (modulo)
                *modulo = d.modulo;
            return true;
        }
    return false;
}

}  // namespace sa::storeadmin
