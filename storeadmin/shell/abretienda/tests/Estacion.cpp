// Test helper: another station that holds a store open. It keeps the store folder's
// in-use marker, as a StoreAdmin with that store open does, says "ready", and lets it
// go when its input ends.
//
//   storeadmin_abretienda_estacion FOLDER
#include "tabledb/TableDb.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: storeadmin_abretienda_estacion FOLDER\n";
        return 2;
    }
    try {
        sa::tabledb::Session sesion(QStringLiteral("Estacion"));
        sa::tabledb::InUseMarker marcador(sesion, QString::fromLocal8Bit(argv[1]));
        std::cout << "ready" << std::endl;
        std::string linea;
        while (std::getline(std::cin, linea)) {
        }
    } catch (const std::exception& e) {
        std::cout << "error: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
