// Helper program for trying WebSync by hand (and for screenshots): a stand-in for
// StoreAdmin that holds StoreAdmin's mutex, takes slot 0 of the handle table with a
// window that prints every message it receives, writes the open-store record of one
// store and, once WebSync runs, asks it for one transmission.
//   websync_storeadmin_suplente <installation bin folder> <store number> [seconds]
// Start WebSync (<bin>/WebSync) beside it; the stand-in ends after the given seconds
// (60 by default).
#include "ipc/Messages.h"
#include "ipc/SharedRecords.h"
#include "winipc/NamedMutex.h"

#include <QCoreApplication>
#include <QTimer>

#include <iostream>
#include <string>

#include <unistd.h>

using namespace sa::storeadmin;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::cerr << "usage: websync_storeadmin_suplente BIN STORE [SECONDS]\n";
        return 2;
    }
    sa::win::NamedMutex mutex(kMercaloMutex);
    if (!mutex.tryLock()) {
        std::cerr << "StoreAdmin's mutex is held already\n";
        return 1;
    }
    sa::win::MessageEndpoint endpoint;
    endpoint.registerWindow(sa::win::kMainWindow, [](const sa::win::Message& m) {
        std::cout << "message " << m.message << " " << m.wParam << " " << m.lParam << std::endl;
        return std::int64_t{0};
    });
    HandleTable handles;
    handles.setOwnSlot(Program::StoreAdmin, static_cast<std::uint32_t>(::getpid()));
    OpenStoreBlock memoria;
    memoria.writeMainWindowCreated();
    ConnectedStore c;
    c.storeNumber = std::stoi(argv[2]);
    c.storesFolder = std::string(argv[1]) + "/Tiendas";
    c.programFolder = std::string(argv[1]) + "/";
    memoria.writeStoreConnected(c);

    bool pedido = false;
    QTimer sondeo;
    QObject::connect(&sondeo, &QTimer::timeout, [&] {
        const auto web = handles.window(Program::WebSync);
        if (!web || pedido)
            return;
        pedido = true;
        sa::win::postMessage(web, WM_BRING_TO_FRONT);
        sa::win::postMessage(web, WM_TIENDA_ABIERTA);
        sa::win::postMessage(web, WM_TRANSMITIR, 0, 0);
    });
    sondeo.start(200);
    QTimer::singleShot((argc > 3 ? std::stoi(argv[3]) : 60) * 1000,
                       [] { QCoreApplication::quit(); });
    const int r = QCoreApplication::exec();
    handles.clearOwnSlot(Program::StoreAdmin);
    return r;
}
