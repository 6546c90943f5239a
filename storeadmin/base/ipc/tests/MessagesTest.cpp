/*
 * Pins window-message constants to numbers written out by hand, so that a change to either side
 * fails here. One pass over the table compares each constant with its literal and collects the
 * constants in a set, which shows that no two rows share a number.
 */
#include <gtest/gtest.h>

#include <set>

#include "ipc/Messages.h"

using namespace sa::storeadmin;

// Only the constants listed in the table are compared; one left out is neither pinned nor tested
// for a clash, so a new message needs a row here.
TEST(MessageTable, EveryNameHasTheNumberOfTheTableAndNoNumberIsUsedTwice) {
    const struct {
        std::uint32_t constant;
        std::uint32_t number;
    } table[] = {
        {WM_ABRIR_TIENDA, 1026},
        {WM_CLASIFICAR_INVENTARIO, 1029},
        {WM_INICIAR_CLASIFICACION, 1030},
        {WM_TIENDA_CONECTADA, 1032},
        {WM_BUSCAR, 1034},
        {WM_CLAVE_ENCONTRADA, 1035},
        {WM_TRANSMITIR_TIENDA, 1037},
        {WM_NUEVA_TIENDA, 1045},
        {WM_TIENDA_ABIERTA, 1051},
        {WM_TIENDA_CERRADA, 1052},
        {WM_CERRAR_TIENDA, 1053},
        {WM_TERMINAR, 1054},
        {WM_CLASIFICACION_TERMINADA, 1058},
        {WM_SINCRONIZAR, 1059},
        {WM_DIRECCION_TIENDA, 1060},
        {WM_AVANCE_CREACION, 1062},
        {WM_PERFILES_SINCRONIZACION, 1064},
        {WM_PERFILES_TRANSMISION, 1065},
        {WM_PERFILES_PLANTILLAS, 1066},
        {WM_PERFILES_PRECIOS, 1067},
        {WM_ICONO_SINCRONIZADOR, 1081},
        {WM_CONFIGURAR_SINCRONIZACION, 1107},
        {WM_ESTADO_SINCRONIZADOR, 1109},
        {WM_INICIAR_SINCRONIZACION, 1110},
        {WM_REFRESCAR_ZONAS, 1126},
        {WM_DATOS_CAMBIADOS, 1139},
        {WM_TRANSMITIR, 1140},
        {WM_RESULTADO_TRANSMISION, 1143},
        {WM_CONFIGURAR_TRANSMISION, 1145},
        {WM_ICONO_TRANSMISOR, 1146},
        {WM_ENVIAR_PRECIOS, 1147},
        {WM_ENVIAR_PLANTILLAS, 1148},
        {WM_RECIBIR_PLANTILLAS, 1149},
        {WM_HABILITAR_TRANSMISION, 1150},
        {WM_CAMBIAR_CONTRASENA, 1151},
        {WM_ESTADO_TRANSMISION, 1152},
        {WM_TRANSMISION_CANCELADA, 1153},
        {WM_ERROR_SINCRONIZACION, 1106},
        {WM_SINCRONIZACION_TERMINADA, 1108},
        {WM_SUSPENDER_SINCRONIZACION, 1111},
        {WM_REANUDAR_SINCRONIZACION, 1112},
        {WM_MOSTRAR_SINCRONIZADOR, 1113},
        {WM_INICIAR_TRANSMISOR, 1141},
        {WM_CONSULTAR_CANCELACION, 1144},
    };
    // Holds the constants of the rows already passed. EXPECT keeps the loop going after a
    // mismatch, so one run reports every wrong row.
    std::set<std::uint32_t> seen;
    for (const auto& row : table) {
        EXPECT_EQ(row.constant, row.number);
        // insert gives false in second when the value is already in the set, and the row's number
        // is then printed.
        EXPECT_TRUE(seen.insert(row.constant).second) << row.number;
    }
}
