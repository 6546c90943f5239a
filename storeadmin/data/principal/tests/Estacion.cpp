// Test helper: another station working on a store database through the consecutive
// keys and the inventory lock. It says "ready", waits for a line on its input, does
// its work and reports on its output.
//
//   storeadmin_principal_estacion FOLDER consecutivos TABLE FIELD COUNT
//       after "go": draws COUNT keys for FIELD of TABLE, one line each, then "fin"
//   storeadmin_principal_estacion FOLDER inventario
//       takes the inventory lock at once, says "ready" (or "sin renglon", or "error:
//       <text>") and holds it until its input ends
#include "principal/Consecutivos.h"
#include "tabledb/TableDb.h"

#include <iostream>
#include <string>

using namespace sa::tabledb;
using namespace sa::storeadmin;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: storeadmin_principal_estacion FOLDER consecutivos|inventario ...\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const std::string mode = argv[2];
    try {
        Session session(QStringLiteral("Estacion"));
        // Short waits keep the test quick; for the keys the retries still outlast any
        // holder here.
        session.setLockRetries(mode == "consecutivos"
                                   ? LockRetries{400, std::chrono::milliseconds(5)}
                                   : LockRetries{10, std::chrono::milliseconds(5)});
        Database db(session, folder);
        if (mode == "consecutivos" && argc == 6) {
            std::cout << "ready" << std::endl;
            std::string line;
            std::getline(std::cin, line);
            const int count = std::stoi(argv[5]);
            for (int i = 0; i < count; ++i)
                std::cout << ObtenConsecutivo(QString::fromLocal8Bit(argv[4]), db,
                                              QString::fromLocal8Bit(argv[3]))
                          << std::endl;
            std::cout << "fin" << std::endl;
            return 0;
        }
        if (mode == "inventario") {
            TBloqueoInventario lock(db);
            std::cout << (lock.Toma() ? "ready" : "sin renglon") << std::endl;
            std::string line;
            while (std::getline(std::cin, line)) {
            }
            return 0;
        }
    } catch (const excpProducto& e) {
        std::cout << "error: " << e.what() << std::endl;
        return 1;
    } catch (const std::exception& e) {
        std::cout << "error: " << e.what() << std::endl;
        return 1;
    }
    std::cerr << "bad arguments\n";
    return 2;
}
