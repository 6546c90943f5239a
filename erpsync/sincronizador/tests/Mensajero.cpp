// Helper program for trying ErpSync by hand: plays StoreAdmin's side of a store
// opening and posts window messages to the ErpSync that runs.
//   erpsync_mensajero abre <store number> <stores-registry folder>
//       writes the open-store record as StoreAdmin does and posts WM_TIENDA_ABIERTA;
//   erpsync_mensajero <message number> [wParam]
//       posts that message to ErpSync's window.
#include "ipc/Messages.h"
#include "ipc/SharedRecords.h"

#include <QCoreApplication>

#include <iostream>
#include <string>

using namespace sa::storeadmin;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: erpsync_mensajero abre N FOLDER | MESSAGE [WPARAM]\n";
        return 2;
    }
    HandleTable handles;
    const auto ventana = handles.window(Program::ErpSync);
    if (!ventana) {
        std::cerr << "ErpSync is not running\n";
        return 1;
    }
    if (std::string(argv[1]) == "abre" && argc == 4) {
        ConnectedStore c;
        c.storeNumber = std::stoi(argv[2]);
        c.storesFolder = argv[3];
        OpenStoreBlock().writeStoreConnected(c);
        return sa::win::postMessage(ventana, WM_TIENDA_ABIERTA) ? 0 : 1;
    }
    const auto mensaje = static_cast<std::uint32_t>(std::stoul(argv[1]));
    const std::uint64_t w = argc > 2 ? std::stoull(argv[2]) : 0;
    return sa::win::postMessage(ventana, mensaje, w) ? 0 : 1;
}
