// Test helper: another station of the installation. It holds, until its input ends,
//   storeadmin_frmprincipal_estacion tienda FOLDER    the in-use marker of a store folder
//                                                   (as a program with the store open)
//   storeadmin_frmprincipal_estacion control FOLDER   the file control lock (lock file 2)
//                                                   of the program folder FOLDER
// and prints "listo" once it holds it, "fallo" when it cannot.
#include "ipc/USRControl.h"
#include "tabledb/TableDb.h"

#include <QString>

#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "uso: storeadmin_frmprincipal_estacion tienda|control CARPETA\n";
        return 2;
    }
    const std::string modo = argv[1];
    const QString carpeta = QString::fromLocal8Bit(argv[2]);
    std::unique_ptr<sa::tabledb::Session> sesion;
    std::unique_ptr<sa::tabledb::InUseMarker> enUso;
    sa::storeadmin::TUSRControl control;
    try {
        if (modo == "tienda") {
            sesion = std::make_unique<sa::tabledb::Session>(QStringLiteral("Estacion"));
            enUso = std::make_unique<sa::tabledb::InUseMarker>(*sesion, carpeta);
        } else {
            control.SetPathName(carpeta);
            control.SetId(2);
            if (!control.Lock())
                throw std::runtime_error("lock file 2 is held");
        }
    } catch (const std::exception& e) {
        std::cout << "fallo " << e.what() << std::endl;
        return 1;
    }
    std::cout << "listo" << std::endl;
    std::string linea;
    while (std::getline(std::cin, linea)) {
    }
    return 0;
}
