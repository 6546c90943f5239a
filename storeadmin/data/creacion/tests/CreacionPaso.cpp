// A store's creation in a process of its own, for the tests that kill it half-way:
//   storeadmin_creacion_paso BIN ERP DATA NUMBER STEP [traduccion]
// creates store NUMBER (folder BIN/Tiendas/Tienda<NUMBER>) with the fixture ERP
// company 1; before STEP (1-12) it prints "PUNTO" and waits for its input to end (the
// test kills it there). Prints "FIN" when the creation ended, "ERROR <text>" when it
// failed. With "traduccion" the creation is a translation's, on the store's existing
// row.
#include "catalogo/CatalogueData.h"
#include "changelog/MBitacora.h"
#include "creacion/CreacionTienda.h"
#include "interfaz/Interfaz.h"
#include "principal/MEliminacion.h"
#include "principal/MPrincipal.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

using namespace sa::storeadmin;

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::cerr << "usage: storeadmin_creacion_paso BIN ERP DATA NUMBER STEP [traduccion]\n";
        return 2;
    }
    const std::filesystem::path bin = argv[1];
    const int numero = std::stoi(argv[4]);
    const int alto = std::stoi(argv[5]);
    try {
        sa::changelog::TdtmBitacora bitacora;
        TdtmEliminar eliminar;
        TdtmPrincipal principal(QString::fromStdString(bin.string()));
        principal.PonBitacora(&bitacora);
        principal.PonEliminar(&eliminar);
        TInterfaz interfaz(1, argv[2], argv[3], bin / "STOREADMIN.Ini");
        TCreacionTienda c(principal, [&](const QString& nombre, int padre) {
            CatalogueData catalogo(*principal.BDStoreAdminTiendas(), QString());
            return catalogo.AgregaCategoria(nombre, padre, true);
        });
        c.PonInterfaz(&interfaz);
        if (argc == 7 && std::string(argv[6]) == "traduccion")
            c.PonTraduccion({});
        c.PonAntesDePaso([alto](int paso) {
            if (paso != alto)
                return;
            std::cout << "PUNTO" << std::endl;
            std::string linea;
            while (std::getline(std::cin, linea)) {
            }
            std::_Exit(0);
        });
        DatosNuevaTienda d;
        d.numero = numero;
        d.nombre = QStringLiteral("Ferretería del Centro");
        d.carpeta = QString::fromStdString(
            (bin / "Tiendas" / ("Tienda" + std::to_string(numero))).string());
        d.dirExeVaro = QString::fromLocal8Bit(argv[2]);
        d.dirBdVaro = QString::fromLocal8Bit(argv[3]);
        d.empresa = 1;
        d.correo = QStringLiteral("ventas@example.com");
        d.moneda = QStringLiteral("1. Pesos");
        d.versionVaro = QStringLiteral("30");
        c.CreaTiendaLocal(d);
        principal.AbreTienda(-1);
    } catch (const std::exception& e) {
        std::cout << "ERROR " << e.what() << std::endl;
        return 1;
    }
    std::cout << "FIN" << std::endl;
    return 0;
}
