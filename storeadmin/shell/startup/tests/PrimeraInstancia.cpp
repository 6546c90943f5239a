// Helper program of the start-up tests: stands in for a running StoreAdmin. It takes
// "Mercalo_Mutex", registers its main window in slot 0 of the handle table and prints
// "lista"; each window message it receives is printed as "mensaje <number> <wParam>".
// It ends when its input ends.
#include "ipc/SharedRecords.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <iostream>
#include <string>

#include <unistd.h>

#include "winipc/NamedMutex.h"

using namespace sa::storeadmin;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    sa::win::NamedMutex mutex(kMercaloMutex);
    if (!mutex.tryLock()) {
        std::cout << "ocupado" << std::endl;
        return 1;
    }
    sa::win::MessageEndpoint endpoint;
    HandleTable handles;
    endpoint.registerWindow(sa::win::kMainWindow, [](const sa::win::Message& m) {
        std::cout << "mensaje " << m.message << ' ' << m.wParam << std::endl;
        return std::int64_t(0);
    });
    handles.setOwnSlot(Program::StoreAdmin, static_cast<std::uint32_t>(::getpid()));
    QSocketNotifier entrada(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&entrada, &QSocketNotifier::activated, &app, [&] {
        char c;
        if (::read(STDIN_FILENO, &c, 1) <= 0)
            app.quit();
    });
    std::cout << "lista" << std::endl;
    return app.exec();
}
