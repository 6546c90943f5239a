// Test helper: another station of the installation.
//   storeadmin_controlarchivos_estacion tienda CARPETA
//       holds the store in CARPETA open (its in-use marker) until its input ends;
//       prints "listo" once it holds it.
//   storeadmin_controlarchivos_estacion reconstruye REGISTRO CARPETA TABLA
//       rebuilds TABLA of the store in CARPETA from the dictionary of REGISTRO and,
//       half-way through the rows, prints "mitad" and waits for its input to end
//       (the test kills it there); prints "fin" if the rebuild ever ends.
#include "controlarchivos/Verificacion.h"
#include "tabledb/TableDb.h"

#include <QString>

#include <iostream>
#include <string>

namespace {
void esperaEntrada() {
    std::string linea;
    while (std::getline(std::cin, linea)) {
    }
}
}  // namespace

int main(int argc, char** argv) {
    using namespace sa::tabledb;
    if (argc < 3)
        return 2;
    const std::string modo = argv[1];
    try {
        Session sesion(QStringLiteral("Estacion"));
        if (modo == "tienda") {
            InUseMarker enUso(sesion, QString::fromLocal8Bit(argv[2]));
            std::cout << "listo" << std::endl;
            esperaEntrada();
            return 0;
        }
        if (modo == "reconstruye" && argc == 5) {
            Database registro(sesion, QString::fromLocal8Bit(argv[2]));
            sa::storeadmin::TVerificacionLogica logica(sesion, registro);
            bool avisado = false;
            const auto r = logica.Reconstruye(QString::fromLocal8Bit(argv[3]),
                                              QString::fromLocal8Bit(argv[4]), [&](int p) {
                                                  if (p >= 50 && !avisado) {
                                                      avisado = true;
                                                      std::cout << "mitad" << std::endl;
                                                      esperaEntrada();
                                                  }
                                              });
            std::cout << (r.hecha ? "fin" : "fallo") << std::endl;
            return 0;
        }
    } catch (const std::exception& e) {
        std::cout << "fallo " << e.what() << std::endl;
        return 1;
    }
    return 2;
}
