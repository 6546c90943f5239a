// Test helper: another station of the installation.
//   storeadmin_controlarchivos_estacion tienda CARPETA
//       holds the store in CARPETA open (its in-use marker) until its input ends;
//       prints "listo" once it holds it.
//   storeadmin_controlarchivos_estacion reconstruye REGISTRO CARPETA TABLA
//       rebuilds TABLA of the store in CARPETA from the dictionary of REGISTRO and,
//       half-way through the rows, prints "mitad" and waits for its input to end
//       (the test kills it there); prints "fin" if the rebuild ever ends.
//   storeadmin_controlarchivos_estacion reconstruyeLotes REGISTRO CARPETA TABLA
//       the same with the store opening's rebuild, whose rows are committed in batches.
#include "controlarchivos/Verificacion.h"
#include "reconstruccion/ReconstruccionLogica.h"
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
        if ((modo == "reconstruye" || modo == "reconstruyeLotes") && argc == 5) {
            Database registro(sesion, QString::fromLocal8Bit(argv[2]));
            bool avisado = false;
            const auto mitad = [&](int p) {
                if (p >= 50 && !avisado) {
                    avisado = true;
                    std::cout << "mitad" << std::endl;
                    esperaEntrada();
                }
            };
            const QString carpeta = QString::fromLocal8Bit(argv[3]);
            const QString tabla = QString::fromLocal8Bit(argv[4]);
            bool hecha = false;
            if (modo == "reconstruye") {
                hecha = sa::storeadmin::TVerificacionLogica(sesion, registro)
                            .Reconstruye(carpeta, tabla, mitad)
                            .hecha;
            } else {
                using sa::storeadmin::ResultadoReconstruccion;
                hecha = sa::storeadmin::TReconstruccionLogica(sesion, registro, QString())
                            .ReconstruccionLogica(carpeta, tabla,
                                                  sa::storeadmin::EscrituraReconstruccion::PorLotes,
                                                  mitad)
                            .estado == ResultadoReconstruccion::Estado::Hecha;
            }
            std::cout << (hecha ? "fin" : "fallo") << std::endl;
            return 0;
        }
    } catch (const std::exception& e) {
        std::cout << "fallo " << e.what() << std::endl;
        return 1;
    }
    return 2;
}
