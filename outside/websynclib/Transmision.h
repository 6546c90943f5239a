#pragma once
// The transmission library stand-in: the work behind the eight exports of
// libWebSync.so (WebSyncApi.h), against the simulated web store (webstore/WebStore.h)
// whose folder is the server setting.
//
// What each operation does:
//   intentaConexion    creates the affiliate on the web store, or reconnects it, and
//                      answers its user, server, port and virtual folder
//   resultados         the web store's message and a password changed on the web
//   recibePaquete      each package of waiting web rows (orders with their lines and
//                      payments, visitors, customers) into the store database, one
//                      transaction per package; the web store is told only after the
//                      commit, and an order already in the store is never written again,
//                      so a package received twice arrives once
//   armaPaquete        the change log (the store's B-tables), and the INI files that
//                      storeadmin.ini names, into a package of the store's Envio folder
//                      (a PAQENVIO row and its file), replacing a package built earlier
//                      and never sent; a prices-only package carries the prices of the
//                      products the web store has
//   transmitePaquete   publishes the built package on the web store, then deletes from
//                      the change log exactly the entries it carried (an entry written
//                      again since keeps its newer movement), then marks the package sent
//   pidePlantillas     the web store's templates into the store's Plantillas folder, in
//                      bounded pieces; a link or anything but a plain file is refused
//   monitorea          waiting orders, their amount and the change markers
//
// Crash safety. Each step writes one database at a time and in an order that makes a
// repetition harmless: a package published but not cleared from the change log is
// simply published again (publishing replaces rows by key); a package applied to the
// store but not confirmed to the web store comes again and finds its orders present.
//
// Failures are thrown (sa::Error and its kinds; CanceladoError when the user cancels);
// the exports turn them into their failure texts.

#include "webstore/Bloque.h"
#include "websynclib/Progreso.h"

#include <QString>

namespace sa::websynclib {

using webstore::Bloque;

struct Credenciales {
    QString clave;
    QString contrasena;
    QString servidor;
    QString puerto;
};

// Step 1. Returns the failure text (empty on success); on success `c.clave` is replaced
// by the reply block. `c.clave` and `c.contrasena` also change when the user gives
// another key or password through the progress window.
QString intentaConexion(Credenciales& c, const Bloque& bloque, const QString& texto,
                        Progreso& progreso);
// Step 2: the reply block; the returned number is the count of published packages.
int resultados(const Credenciales& c, Bloque& bloque, Progreso& progreso);
// Step 3: "conpaquete" when something arrived, else empty.
QString recibePaquete(const Credenciales& c, const QString& carpetaTienda,
                      const QString& carpetaBase, const Bloque& bloque, Progreso& progreso);
// Step 4: builds the package; returns its row count (0: nothing to send, no package).
int armaPaquete(const QString& carpetaTienda, const QString& carpetaBase, const Bloque& bloque,
                Progreso& progreso);
// Step 5: the reply block ("error", "contrasena_nueva"); `enviados` the rows sent.
Bloque transmitePaquete(const Credenciales& c, const QString& carpetaBase, const Bloque& bloque,
                        Progreso& progreso, int& enviados);
// Templates into <carpetaTienda>/Plantillas.
void pidePlantillas(const Credenciales& c, const QString& carpetaTienda, Progreso& progreso);
// The monitor's reply; empty when the web store cannot be reached or refuses.
Bloque monitorea(const Credenciales& c, Progreso& progreso);

// For tests that stop a process at a write, or act between two steps: called after
// each write that matters with its name ("recepcion:tienda", "recepcion:web",
// "armado:archivo" (the package file put in place, its row not yet recorded),
// "envio:web", "envio:bitacora", "envio:enviado" (the package marked sent, its file not
// yet deleted), "envio:paquete"), and, while sending everything is packaged, after each
// log's additions are marked ("armado:altas") and after its table is read
// ("armado:lectura"). Null in normal use.
using PuntoDeEscritura = void (*)(const char* punto);
void setPuntoDeEscritura(PuntoDeEscritura punto);

}  // namespace sa::websynclib
