// A store's creation in a process of its own that dies at a chosen write, as a station
// dies (killed, power cut) in the middle of the wizard's "Crear tienda":
//   storeadmin_creacion_corte BIN NUMBER WRITE
// creates store NUMBER (folder BIN/Tiendas/Tienda<NUMBER>, no ERP company: the ERP's
// catalogues only warn) and ends the process (exit code 0, nothing flushed, nothing
// undone) right after its WRITE-th write to a file. With WRITE 0 the creation runs
// whole and prints "FIN <writes>", the number of writes it made. Prints "ERROR <text>"
// when the creation failed. With a negative WRITE the process stays alive at write
// -WRITE instead: it prints "PUNTO" and waits for its input to end, then ends there.
//
// Every write this program makes through write, pwrite and pwrite64 is counted (the
// table database's pages, its journal, the settings files, copied files; see
// CorteEscrituras.h).
#include "catalogo/CatalogueData.h"
#include "changelog/MBitacora.h"
#include "creacion/CreacionTienda.h"
#include "principal/MEliminacion.h"
#include "principal/MPrincipal.h"

#include "CorteEscrituras.h"

#include <filesystem>
#include <iostream>
#include <string>

using namespace sa::storeadmin;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: storeadmin_creacion_corte BIN NUMBER WRITE\n";
        return 2;
    }
    const std::filesystem::path bin = argv[1];
    const int numero = std::stoi(argv[2]);
    try {
        sa::changelog::TdtmBitacora bitacora;
        TdtmEliminar eliminar;
        TdtmPrincipal principal(QString::fromStdString(bin.string()));
        principal.PonBitacora(&bitacora);
        principal.PonEliminar(&eliminar);
        TCreacionTienda c(principal, [&](const QString& nombre, int padre) {
            CatalogueData catalogo(*principal.BDStoreAdminTiendas(), QString());
            return catalogo.AgregaCategoria(nombre, padre, true);
        });
        DatosNuevaTienda d;
        d.numero = numero;
        d.nombre = QStringLiteral("Ferretería del Centro");
        d.carpeta = QString::fromStdString(
            (bin / "Tiendas" / ("Tienda" + std::to_string(numero))).string());
        d.correo = QStringLiteral("ventas@example.com");
        d.versionVaro = QStringLiteral("30");
        // Counting starts with the creation: what the program's start-up writes is not
        // the creation's.
        // A negative WRITE: stop there alive (see above).
        const long corte = std::stol(argv[3]);
        creacion_test::CuentaDesdeAqui(corte < 0 ? -corte : corte, corte < 0);
        c.CreaTiendaLocal(d);
        const long hechas = creacion_test::Escrituras();
        creacion_test::CuentaDesdeAqui(0);
        principal.AbreTienda(-1);
        principal.CreandoTienda = false;
        std::cout << "FIN " << hechas << std::endl;
    } catch (const std::exception& e) {
        std::cout << "ERROR " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
