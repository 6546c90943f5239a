#pragma once
// A small store for the customers' tests: the store tables of the dictionary in one
// folder and the registry's TIENDAS row of store 1 (three zone levels, the store's
// address "tienda@ejemplo.mx", currency "1") in another.
//   ZONAS: 1 "México" (N1N) > 2 "Jalisco" (N2N) > 4 "Guadalajara" (N3S)
//   MONEDAS: "1" "$" 1.0; "2" "US$" 20.0 ... the store uses "2" (rate 20)
//   CLIENTES:
//     "    1" Ana     ana@a.mx   key "anakey"  pw "secreto1"  zone 1/2/4
//     "    2" Beto    (no mail)  no key        one order status 1 (new)
//     "    3" Carla   carla@c.mx                one cancelled order (6), two CLIEFON rows
//     "    4" Diego   diego@d.mx  came from visitor "V0001", which still exists
//     "    5" Elena                            no orders
//     "MOSTR" Mostrador
//   VISITANTES: "V0001" key "VisKey"; VENDEDORES: "   V1" key "VendKey"
//   CONFIGURACION: CORREO_CPO "Hola & adiós"

#include "tabledb/TableDb.h"

#include <QString>

#include <filesystem>
#include <set>
#include <string>

namespace clientes_test {

void creaTienda(const std::filesystem::path& folder, const std::filesystem::path& registro);
// The rows of a query as "a|b|c" texts.
std::set<std::string> filas(sa::tabledb::Database& db, const QString& sql);

}  // namespace clientes_test
