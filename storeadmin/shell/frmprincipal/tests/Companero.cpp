// Test helper: a companion program (ErpSync or WebSync) as StoreAdmin's main window
// sees it. It takes its slot of the handle table with its main window, prints "listo",
// and then:
//   - prints "msg N W L" for every message its window receives; on WM_TERMINAR it
//     clears its slot and ends;
//   - runs the commands of its input, one a line, each answered by one line:
//       post N W L     posts to StoreAdmin's main window (slot 0)       -> "posted"
//       sendself N     sends N to StoreAdmin with its own window as wParam
//                                                                        -> "answer X"
//       erp TEXT / web TEXT   writes ErpSync's / WebSync's status line  -> "written"
//       login USER PASSWORD   writes the ERP login                      -> "written"
//       abre FOLDER    holds the store in FOLDER open (its in-use marker), as a
//                      companion does with StoreAdmin's store, until it has handled
//                      WM_TIENDA_CERRADA; letting it go takes a moment, as ErpSync's
//                      close does (it stops its run, saves, leaves the ERP)
//                                                                        -> "held"
//   - ends when its input ends.
//
//   storeadmin_principal_companero SLOT
#include "ipc/Messages.h"
#include "ipc/SharedRecords.h"
#include "tabledb/TableDb.h"

#include <QCoreApplication>

#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

using namespace sa::storeadmin;

namespace {

// The store this companion holds open.
struct Tienda {
    std::unique_ptr<sa::tabledb::Session> sesion;
    std::unique_ptr<sa::tabledb::InUseMarker> enUso;
};

void ejecuta(const std::string& linea, sa::win::WindowHandle propia, OpenStoreBlock& registro,
             HandleTable& handles, Tienda& tienda) {
    std::istringstream in(linea);
    std::string orden;
    in >> orden;
    const auto principal = handles.window(Program::StoreAdmin);
    if (orden == "post") {
        std::uint32_t n = 0;
        std::uint64_t w = 0;
        std::int64_t l = 0;
        in >> n >> w >> l;
        sa::win::postMessage(principal, n, w, l);
        std::cout << "posted" << std::endl;
    } else if (orden == "sendself") {
        std::uint32_t n = 0;
        in >> n;
        const auto r = sa::win::sendMessage(principal, n, propia, 0);
        std::cout << "answer " << (r ? std::to_string(*r) : std::string("none")) << std::endl;
    } else if (orden == "erp" || orden == "web") {
        std::string texto;
        std::getline(in >> std::ws, texto);
        if (orden == "erp")
            registro.writeErpSyncStatus(texto);
        else
            registro.writeWebSyncStatus(texto);
        std::cout << "written" << std::endl;
    } else if (orden == "login") {
        std::string usuario, contrasena;
        in >> usuario >> contrasena;
        registro.writeErpLogin(usuario, contrasena);
        std::cout << "written" << std::endl;
    } else if (orden == "abre") {
        std::string carpeta;
        std::getline(in >> std::ws, carpeta);
        tienda.sesion = std::make_unique<sa::tabledb::Session>(QStringLiteral("Companero"));
        tienda.enUso = std::make_unique<sa::tabledb::InUseMarker>(*tienda.sesion,
                                                                  QString::fromStdString(carpeta));
        std::cout << "held" << std::endl;
    } else {
        std::cout << "unknown" << std::endl;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: storeadmin_principal_companero SLOT\n";
        return 2;
    }
    const auto propio = static_cast<Program>(std::stoi(argv[1]));
    sa::win::MessageEndpoint endpoint;
    HandleTable handles;
    OpenStoreBlock registro;
    Tienda tienda;
    const auto ventana =
        endpoint.registerWindow(sa::win::kMainWindow, [&](const sa::win::Message& m) {
            std::cout << "msg " << m.message << ' ' << m.wParam << ' ' << m.lParam << std::endl;
            if (m.message == WM_TIENDA_CERRADA && tienda.enUso) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                tienda.enUso.reset();
                tienda.sesion.reset();
            }
            if (m.message == WM_TERMINAR) {
                handles.clearOwnSlot(propio);
                app.quit();
            }
            return std::int64_t(0);
        });
    handles.setOwnSlot(propio, static_cast<std::uint32_t>(::getpid()));
    std::cout << "listo" << std::endl;

    std::thread lector([&] {
        std::string linea;
        while (std::getline(std::cin, linea))
            QMetaObject::invokeMethod(
                &app, [&, linea] { ejecuta(linea, ventana, registro, handles, tienda); },
                Qt::BlockingQueuedConnection);
        QMetaObject::invokeMethod(
            &app, [&] { app.quit(); }, Qt::QueuedConnection);
    });
    lector.detach();
    const int r = app.exec();
    handles.clearOwnSlot(propio);
    std::_Exit(r);
}
