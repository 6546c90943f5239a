// Helper program of the winipc tests, started by them as a second process:
//   winipc_peer mutex NAME        takes the named mutex, prints "held" or "busy",
//                                 keeps it until its input ends
//   winipc_peer shm NAME SIZE [TEXT]  opens the block (writing TEXT at 0), prints
//                                 "mapped" or "refused", keeps it until its input ends
//   winipc_peer endpoint          opens its endpoint with the main window of
//                                 PeerProtocol.h, prints "ready", runs until kQuit
#include <QCoreApplication>
#include <iostream>
#include <string>
#include <thread>

#include "PeerProtocol.h"
#include "winipc/NamedMutex.h"
#include "winipc/NamedSharedMemory.h"
#include "winipc/WindowMessages.h"

using namespace sa::win;

namespace {

void waitForEndOfInput() {
    std::string line;
    while (std::getline(std::cin, line)) {
    }
}

int runEndpoint(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    MessageEndpoint endpoint;
    endpoint.registerWindow(kMainWindow, [&](const Message& m) -> std::int64_t {
        switch (m.message) {
            case peer::kEcho:
                return std::int64_t(m.wParam) * 1000 + m.lParam;
            case peer::kPostBack:
                postMessage(m.wParam, peer::kPosted, 0, m.lParam + 1);
                return 0;
            case peer::kSendBack: {
                const std::optional<std::int64_t> answer = sendMessage(m.wParam, peer::kEcho, 7, 8);
                return answer ? *answer + 1 : -1;
            }
            case peer::kSlowEcho:
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return std::int64_t(m.wParam) * 1000 + m.lParam;
            case peer::kSendAndReport: {
                const std::optional<std::int64_t> answer =
                    sendMessage(m.wParam, peer::kSlowEcho, 7, 8, std::chrono::milliseconds(3000));
                postMessage(WindowHandle(m.lParam), peer::kPosted, 0, answer.value_or(-1));
                return 0;
            }
            case peer::kHang:
                std::this_thread::sleep_for(std::chrono::milliseconds(m.lParam));
                return 1;
            case peer::kQuit:
                app.quit();
                return 0;
            default:
                return -1;
        }
    });
    std::cout << "ready" << std::endl;
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "mutex" && argc == 3) {
        NamedMutex mutex(argv[2]);
        std::cout << (mutex.tryLock() ? "held" : "busy") << std::endl;
        waitForEndOfInput();
        return 0;
    }
    if (mode == "shm" && argc >= 4) {
        try {
            NamedSharedMemory block(argv[2], std::stoul(argv[3]));
            if (argc > 4)
                block.write(0, argv[4]);
            std::cout << "mapped" << std::endl;
            waitForEndOfInput();
        } catch (const IpcError&) {
            std::cout << "refused" << std::endl;
        }
        return 0;
    }
    if (mode == "endpoint")
        return runEndpoint(argc, argv);
    std::cerr << "usage: winipc_peer mutex NAME | shm NAME SIZE [TEXT] | endpoint\n";
    return 2;
}
