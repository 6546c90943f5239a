#pragma once
/* The transmission library's C interface (libWebSync.so), as WebSync binds it.
 *
 * Eight exports, C calling convention. Every text is UTF-8 and NUL-terminated.
 * A text passed by value is a `const char*` (NULL reads as the empty text). A text
 * passed by reference is a `char**` whose text was allocated with malloc (or is NULL,
 * the empty text): the library may free it and store a new malloc'ed text in its
 * place, so the C heap is the one memory manager both sides share. The caller frees
 * what it finally holds.
 *
 * Blocks are lines "name=value", each ended by CR LF.
 *
 * Results. Each export returns WS_FALLA when the call failed inside (the failure's
 * text is then in its reply text, named per export below); otherwise WS_OK or, where
 * the export returns a number, that number (never negative). No C++ exception ever
 * leaves an export.
 *
 * The progress window. AsignaMemoDll hands the library the progress window's
 * interface: its log memo and the answers to the window messages that the library
 * sends it during a call (cancellation query, password request, progress). From then
 * on, while a call runs whose block names "HandleDlgProgreso=", the library calls
 * them with that handle. The password the user types reaches the library only through
 * the password request and is never written to the memo or to any log.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WS_EXPORT __attribute__((visibility("default")))

enum { WS_OK = 0, WS_FALLA = -1 };

typedef struct WsVentanaProgreso {
    /* sizeof(WsVentanaProgreso) as the caller knows it. */
    size_t tamano;
    void* contexto;
    /* One line for the log memo (without line end). */
    void (*escribeMemo)(void* contexto, const char* linea);
    /* WM_CONSULTAR_CANCELACION: 1 when the user has cancelled, else 0. */
    int (*consultaCancelacion)(void* contexto, uint64_t ventana);
    /* WM_CAMBIAR_CONTRASENA with wParam `solicitud` and lParam `claveExiste` (1 when the
     * affiliate key already exists on the web service). The host asks the user and
     * answers 1 with the affiliate key and password now held (malloc'ed texts put in
     * *clave and *contrasena, replacing what they hold), or 0 when the user cancelled. */
    int (*cambiaContrasena)(void* contexto, uint64_t ventana, int solicitud, int claveExiste,
                            char** clave, char** contrasena);
    /* Progress of the running call: `posicion` 0..100 of its work and a short text. */
    void (*avance)(void* contexto, uint64_t ventana, int posicion, const char* texto);
} WsVentanaProgreso;

/* Step 1. In: key, password, server, port, block, text (the stores folder or
 * "Traduccion de tienda"). Out: text empty on success, the reply block in key
 * ("Usuario", "servidor", "Puerto", "Dir_virtual"); else the failure in text, which may
 * hold "reiniciar=1". When the key already belongs to another affiliate the library
 * asks through the progress window (claveExiste 1) and goes on with the key and
 * password given, replacing the password parameter with the one given. Returns WS_OK,
 * or WS_FALLA with the failure in text ("Proceso cancelado por el usuario" when the
 * user cancelled). */
WS_EXPORT int IntentarConexionDll(char** clave, char** contrasena, char** servidor, char** puerto,
                                  char** bloque, char** texto);

/* Step 2. Reply in block: "mensaje", "contrasena_nueva". Returns the number of
 * packages published (not used by WebSync) or WS_FALLA with the failure in block. */
WS_EXPORT int ResultadosTransmisionDll(const char* clave, const char* contrasena,
                                       const char* servidor, const char* puerto, char** bloque);

/* Step 3. Writes the waiting orders, customers, visitors and payments into the store
 * database of `carpetaTienda`. Reply in block: "conpaquete" when data arrived, empty
 * when nothing did, any other text a failure. WS_FALLA with the failure in block. */
WS_EXPORT int RecibePaqueteDll(const char* clave, const char* contrasena, const char* servidor,
                               const char* puerto, const char* carpetaTienda,
                               const char* carpetaBase, char** bloque);

/* Step 4. Builds the package from the change log into the store's transmission
 * tables. Block empty on success, else the failure. */
WS_EXPORT int ArmarPaqueteDll(const char* carpetaTienda, const char* carpetaBase, char** bloque);

/* Step 5. Publishes the package, then clears what it sent from the change log. Reply
 * in block: "error", "contrasena_nueva". Returns the number of rows sent or WS_FALLA
 * with the failure in block. */
WS_EXPORT int TransmitirPaqueteDll(const char* clave, const char* contrasena, const char* servidor,
                                   const char* puerto, const char* carpetaBase, char** bloque);

/* Templates into the store folder. Block empty on success, else the failure. */
WS_EXPORT int PedirPlantillasDll(const char* clave, const char* contrasena, const char* servidor,
                                 const char* puerto, const char* carpetaTienda, char** bloque);

/* The order monitor. Reply block: "pedidos", "cantidad", "paquetes" and the change
 * markers; empty when the server could not be reached. */
WS_EXPORT int MonitoreaCambiosWebDll(char** respuesta, const char* clave, const char* contrasena,
                                     const char* servidor, const char* puerto, char** bloque);

/* The progress window's interface (copied; NULL forgets it). */
WS_EXPORT int AsignaMemoDll(const WsVentanaProgreso* ventana);

#ifdef __cplusplus
}
#endif
