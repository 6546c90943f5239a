#pragma once
// The window messages between StoreAdmin, ErpSync and WebSync: one table of numbers
// for the three programs, WM_USER + n as on Windows. The names are the system's own.
// Messages private to one window of StoreAdmin (categorization, catalogue frame,
// wizard) are declared with those windows.

#include <cstdint>

namespace sa::storeadmin {

inline constexpr std::uint32_t WM_USER = 1024;

// Between the programs and to StoreAdmin's main window.
inline constexpr std::uint32_t WM_ABRIR_TIENDA = WM_USER + 2;                // 1026
inline constexpr std::uint32_t WM_CLASIFICAR_INVENTARIO = WM_USER + 5;       // 1029
inline constexpr std::uint32_t WM_INICIAR_CLASIFICACION = WM_USER + 6;       // 1030
inline constexpr std::uint32_t WM_TIENDA_CONECTADA = WM_USER + 8;            // 1032
inline constexpr std::uint32_t WM_BUSCAR = WM_USER + 10;                     // 1034
inline constexpr std::uint32_t WM_CLAVE_ENCONTRADA = WM_USER + 11;           // 1035
inline constexpr std::uint32_t WM_TRANSMITIR_TIENDA = WM_USER + 13;          // 1037
inline constexpr std::uint32_t WM_NUEVA_TIENDA = WM_USER + 21;               // 1045
inline constexpr std::uint32_t WM_TIENDA_ABIERTA = WM_USER + 27;             // 1051
inline constexpr std::uint32_t WM_TIENDA_CERRADA = WM_USER + 28;             // 1052
inline constexpr std::uint32_t WM_CERRAR_TIENDA = WM_USER + 29;              // 1053
inline constexpr std::uint32_t WM_TERMINAR = WM_USER + 30;                   // 1054
inline constexpr std::uint32_t WM_CLASIFICACION_TERMINADA = WM_USER + 34;    // 1058
inline constexpr std::uint32_t WM_SINCRONIZAR = WM_USER + 35;                // 1059
inline constexpr std::uint32_t WM_DIRECCION_TIENDA = WM_USER + 36;           // 1060
inline constexpr std::uint32_t WM_AVANCE_CREACION = WM_USER + 38;            // 1062
inline constexpr std::uint32_t WM_PERFILES_SINCRONIZACION = WM_USER + 40;    // 1064
inline constexpr std::uint32_t WM_PERFILES_TRANSMISION = WM_USER + 41;       // 1065
inline constexpr std::uint32_t WM_PERFILES_PLANTILLAS = WM_USER + 42;        // 1066
inline constexpr std::uint32_t WM_PERFILES_PRECIOS = WM_USER + 43;           // 1067
inline constexpr std::uint32_t WM_ICONO_SINCRONIZADOR = WM_USER + 57;        // 1081
inline constexpr std::uint32_t WM_CONFIGURAR_SINCRONIZACION = WM_USER + 83;  // 1107
inline constexpr std::uint32_t WM_ESTADO_SINCRONIZADOR = WM_USER + 85;       // 1109
inline constexpr std::uint32_t WM_INICIAR_SINCRONIZACION = WM_USER + 86;     // 1110
inline constexpr std::uint32_t WM_REFRESCAR_ZONAS = WM_USER + 102;           // 1126
inline constexpr std::uint32_t WM_DATOS_CAMBIADOS = WM_USER + 115;           // 1139
inline constexpr std::uint32_t WM_TRANSMITIR = WM_USER + 116;                // 1140
inline constexpr std::uint32_t WM_RESULTADO_TRANSMISION = WM_USER + 119;     // 1143
inline constexpr std::uint32_t WM_CONFIGURAR_TRANSMISION = WM_USER + 121;    // 1145
inline constexpr std::uint32_t WM_ICONO_TRANSMISOR = WM_USER + 122;          // 1146
inline constexpr std::uint32_t WM_ENVIAR_PRECIOS = WM_USER + 123;            // 1147
inline constexpr std::uint32_t WM_ENVIAR_PLANTILLAS = WM_USER + 124;         // 1148
inline constexpr std::uint32_t WM_RECIBIR_PLANTILLAS = WM_USER + 125;        // 1149
inline constexpr std::uint32_t WM_HABILITAR_TRANSMISION = WM_USER + 126;     // 1150
inline constexpr std::uint32_t WM_CAMBIAR_CONTRASENA = WM_USER + 127;        // 1151
inline constexpr std::uint32_t WM_ESTADO_TRANSMISION = WM_USER + 128;        // 1152
inline constexpr std::uint32_t WM_TRANSMISION_CANCELADA = WM_USER + 129;     // 1153

// ErpSync's own windows.
inline constexpr std::uint32_t WM_ERROR_SINCRONIZACION = WM_USER + 82;      // 1106
inline constexpr std::uint32_t WM_SINCRONIZACION_TERMINADA = WM_USER + 84;  // 1108
inline constexpr std::uint32_t WM_SUSPENDER_SINCRONIZACION = WM_USER + 87;  // 1111
inline constexpr std::uint32_t WM_REANUDAR_SINCRONIZACION = WM_USER + 88;   // 1112
inline constexpr std::uint32_t WM_MOSTRAR_SINCRONIZADOR = WM_USER + 89;     // 1113

// WebSync's own windows.
inline constexpr std::uint32_t WM_INICIAR_TRANSMISOR = WM_USER + 117;     // 1141
inline constexpr std::uint32_t WM_CONSULTAR_CANCELACION = WM_USER + 120;  // 1144

// Ours, outside the system's WM_USER table (WM_APP + 1): "bring your main window to
// the foreground", what SetForegroundWindow on another program's window did. A
// companion answers by raising and activating its window when it is shown; a hidden
// window stays hidden.
inline constexpr std::uint32_t WM_APP = 0x8000;
inline constexpr std::uint32_t WM_BRING_TO_FRONT = WM_APP + 1;  // 32769

// lParam of WM_DATOS_CAMBIADOS: which data changed.
inline constexpr std::int64_t kCambioPedidos = 1;
inline constexpr std::int64_t kCambioClientes = 2;
inline constexpr std::int64_t kCambioVisitantes = 3;
inline constexpr std::int64_t kCambioInventario = 4;
inline constexpr std::int64_t kCambioVendedores = 5;

// wParam of WM_SINCRONIZAR from ErpSync to StoreAdmin.
inline constexpr std::uint64_t kSincronizadorOcupado = 1;
inline constexpr std::uint64_t kSincronizadorLibre = 2;

}  // namespace sa::storeadmin
