// mkinstall10: writes a small installation of the earlier version (its Paradox tables,
// Instalacion10.h) into a program folder, for the demo and for trying the migration.
//
//   mkinstall10 [--servidor SERVER] [--tienda N]... FOLDER
//
// FOLDER is a program folder, for instance the "bin" folder of an installation that
// mkinstall built: the old stores are written beside its files (store numbers that
// do not clash with its own stores: 7 by default), and when the installation's
// registry has the product's install key, its "done" value is set to pending so the
// next start of StoreAdmin shows the migration window. The migration then puts the
// old stores registry in place of the installation's (which it keeps aside as
// "Tiendas_anterior" until it succeeds, then drops, lending the migrated table the
// columns the old one lacks), as it does on a real upgrade: use a scratch installation.
#include "oldfixture/Instalacion10.h"
#include "settings/StoreAdminRegistry.h"

#include <QString>

#include <cstdlib>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    sa::oldfixture::OpcionesInstalacion10 opciones;
    opciones.tiendas.clear();
    std::string carpeta;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--servidor" && i + 1 < argc) {
            opciones.servidorNuevo = QString::fromUtf8(argv[++i]);
        } else if (arg == "--tienda" && i + 1 < argc) {
            opciones.tiendas.push_back(std::atoi(argv[++i]));
        } else if (!arg.empty() && arg[0] != '-' && carpeta.empty()) {
            carpeta = arg;
        } else {
            std::cerr << "usage: mkinstall10 [--servidor SERVER] [--tienda N]... FOLDER\n";
            return 2;
        }
    }
    if (carpeta.empty()) {
        std::cerr << "usage: mkinstall10 [--servidor SERVER] [--tienda N]... FOLDER\n";
        return 2;
    }
    if (opciones.tiendas.empty())
        opciones.tiendas.push_back(7);
    try {
        const std::filesystem::path programa = std::filesystem::absolute(carpeta);
        const QString programaQ = QString::fromStdString(programa.string());
        sa::oldfixture::EscribeInstalacion10(programaQ, opciones);
        const std::filesystem::path registro = programa.parent_path() / "registry";
        if (std::filesystem::is_directory(registro)) {
            ::setenv("SA_REGISTRY", registro.c_str(), 1);
            sa::storeadmin::InstallKey llave(programaQ);
            if (llave.Existe() && llave.SetCambiaFormatoBD(QStringLiteral("1")))
                std::cout << "mkinstall10: the next start of StoreAdmin migrates "
                          << programa.string() << "\n";
        }
        std::cout << "mkinstall10: old installation written in " << programa.string() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "mkinstall10: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
