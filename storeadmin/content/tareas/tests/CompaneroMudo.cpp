// Test helper: a companion program (ErpSync or WebSync) that takes its slot of the
// handle table with a live main window and prints "listo". Mode "mudo": its GUI thread
// then only waits for its input to end, so no message it is sent is ever answered.
// Mode "atento": it answers every message with 7 and prints "msg N W L" for each.
// Either way it clears its slot and ends when its input ends.
//
//   storeadmin_tareas_companero SLOT mudo|atento
#include "ipc/SharedRecords.h"

#include <QCoreApplication>

#include <iostream>
#include <string>
#include <thread>

#include <unistd.h>

using namespace sa::storeadmin;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: storeadmin_tareas_companero SLOT mudo|atento\n";
        return 2;
    }
    const auto propio = static_cast<Program>(std::stoi(argv[1]));
    const bool atento = std::string(argv[2]) == "atento";
    sa::win::MessageEndpoint endpoint;
    HandleTable handles;
    endpoint.registerWindow(sa::win::kMainWindow, [](const sa::win::Message& m) {
        std::cout << "msg " << m.message << ' ' << m.wParam << ' ' << m.lParam << std::endl;
        return std::int64_t(7);
    });
    handles.setOwnSlot(propio, static_cast<std::uint32_t>(::getpid()));
    std::cout << "listo" << std::endl;
    if (atento) {
        std::thread lector([&] {
            std::string linea;
            while (std::getline(std::cin, linea)) {
            }
            QMetaObject::invokeMethod(
                &app, [&] { app.quit(); }, Qt::QueuedConnection);
        });
        lector.detach();
        app.exec();
    } else {
        std::string linea;
        while (std::getline(std::cin, linea)) {
        }
    }
    handles.clearOwnSlot(propio);
    std::_Exit(0);
}
