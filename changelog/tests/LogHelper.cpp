// Test helper: another station logging changes into a store's change log. It opens
// the store, says "ready", waits for a line on stdin (so that two helpers start
// together), logs, and says "done" or "error: <text>".
//
//   changelog_log_helper FOLDER alta|cambio|baja COUNT      RegistraCliente of keys 0..COUNT-1
//   changelog_log_helper FOLDER producto COUNT              RegistraProducto '*' of keys 0..COUNT-1
//   changelog_log_helper FOLDER politicas COUNT             RegistraPoliticas COUNT times
#include "changelog/MBitacora.h"

#include <iostream>
#include <string>

using namespace sa::tabledb;
using sa::changelog::TdtmBitacora;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: changelog_log_helper FOLDER SCENARIO COUNT\n";
        return 2;
    }
    const std::string scenario = argv[2];
    const int count = std::stoi(argv[3]);
    try {
        Session session(QStringLiteral("Estacion"));
        Database db(session, QString::fromLocal8Bit(argv[1]));
        TdtmBitacora log(db);
        log.AbreBitacoras();
        std::cout << "ready" << std::endl;
        std::string go;
        std::getline(std::cin, go);
        for (int i = 0; i < count; ++i) {
            const QString key = QStringLiteral("K%1").arg(i);
            if (scenario == "alta")
                log.RegistraCliente(key, '+');
            else if (scenario == "cambio")
                log.RegistraCliente(key, '*');
            else if (scenario == "baja")
                log.RegistraCliente(key, '-');
            else if (scenario == "producto")
                log.RegistraProducto(key, '*', true);
            else if (scenario == "politicas")
                log.RegistraPoliticas();
            else
                throw std::runtime_error("unknown scenario " + scenario);
        }
        std::cout << "done" << std::endl;
    } catch (const std::exception& e) {
        std::cout << "error: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
