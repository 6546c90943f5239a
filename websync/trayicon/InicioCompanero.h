#pragma once
// The start of a companion program of StoreAdmin (ErpSync, WebSync): it refuses to run
// without StoreAdmin (its mutex not held) and beside another copy of itself (its own
// mutex taken), then makes the message endpoint and the program's window, whose tray
// icon and messages keep it alive, and runs the event loop until the window ends it.
// Everything is let go in reverse order.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace sa::tray {

enum class InicioResultado : int {
    Normal = 0,         // ran and ended through "Salir" or WM_TERMINAR
    SinStoreAdmin = 1,  // StoreAdmin is not running
    YaEnEjecucion = 2,  // another copy of the program runs
    NoArranca = 3,      // the mutex, the endpoint or the window could not be made
};

struct Companero {
    std::string mutex;           // the program's own named mutex
    QString caption;             // of its boxes
    QString textoSinStoreAdmin;  // the box when StoreAdmin does not run
    QString textoYaEnEjecucion;  // the box when another copy runs
    // Makes the program's window, once the endpoint exists; may throw.
    std::function<std::unique_ptr<QObject>()> creaVentana;
};

InicioResultado EjecutaCompanero(const Companero& companero);

}  // namespace sa::tray
