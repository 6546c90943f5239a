// Helper program of the storeadmin_ipc tests, started by them as a second process:
//   storeadmin_ipc_peer slot N       registers its main window in slot N of the handle
//                                    table, prints "ready"; on WM_TERMINAR clears its
//                                    slot and ends
//   storeadmin_ipc_peer lock DIR ID  takes TUSRControl ID in DIR, prints "locked" or
//                                    "refused"; when its input ends, releases it and
//                                    prints "unlocked"
//   storeadmin_ipc_peer status TEXT  writes WebSync's status line, prints "written",
//                                    waits for its input to end
//   storeadmin_ipc_peer login USER PASSWORD   writes the ERP login, likewise
#include <unistd.h>

#include <QCoreApplication>
#include <iostream>
#include <string>

#include "ipc/Messages.h"
#include "ipc/SharedRecords.h"
#include "ipc/USRControl.h"

using namespace sa::storeadmin;

namespace {

void waitForEndOfInput() {
    std::string line;
    while (std::getline(std::cin, line)) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "slot" && argc == 3) {
        const auto self = static_cast<Program>(std::stoi(argv[2]));
        sa::win::MessageEndpoint endpoint;
        HandleTable table;
        endpoint.registerWindow(sa::win::kMainWindow, [&](const sa::win::Message& m) {
            if (m.message == WM_TERMINAR) {
                table.clearOwnSlot(self);
                app.quit();
            }
            return std::int64_t(0);
        });
        table.setOwnSlot(self, static_cast<std::uint32_t>(::getpid()));
        std::cout << "ready" << std::endl;
        return app.exec();
    }
    if (mode == "lock" && argc == 4) {
        TUSRControl control;
        control.SetPathName(QString::fromLocal8Bit(argv[2]));
        control.SetId(std::stoi(argv[3]));
        const bool locked = control.Lock();
        std::cout << (locked ? "locked" : "refused") << std::endl;
        waitForEndOfInput();
        if (locked)
            std::cout << (control.Unlock() ? "unlocked" : "kept") << std::endl;
        return 0;
    }
    if (mode == "status" && argc == 3) {
        OpenStoreBlock block;
        block.writeWebSyncStatus(argv[2]);
        std::cout << "written" << std::endl;
        waitForEndOfInput();
        return 0;
    }
    if (mode == "login" && argc == 4) {
        OpenStoreBlock block;
        block.writeErpLogin(argv[2], argv[3]);
        std::cout << "written" << std::endl;
        waitForEndOfInput();
        return 0;
    }
    std::cerr << "usage: storeadmin_ipc_peer slot N | lock DIR ID | status TEXT | login U P\n";
    return 2;
}
