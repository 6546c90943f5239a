#pragma once
// What the common services' tests share: a common-files folder in a scratch folder,
// recorded in the sandbox's machine registry, with the suite's items put in it on
// demand, and a mapping of a network share to a local folder.
#include "components/Lstdir.h"
#include "testsupport/TestSupport.h"
#include "win/Registry.h"

#include <QString>

#include <filesystem>
#include <fstream>
#include <string>

namespace prueba {

namespace fs = std::filesystem;

inline QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

inline void registraComun(const std::string& valor) {
    sa::win::setRegistryValue(sa::win::RootKey::LocalMachine, "SOFTWARE\\TOLVANE",
                              "TOLVANEComunDir", sa::win::RegistryValue::string(valor));
}

inline void quitaComun() {
    sa::win::deleteRegistryKey(sa::win::RootKey::LocalMachine, "SOFTWARE\\TOLVANE");
}

inline void mapeaRecurso(const std::string& raiz, const fs::path& carpeta) {
    sa::win::setRegistryValue(sa::win::RootKey::LocalMachine, sa::launcher::TLstdir::kSharesKey,
                              raiz, sa::win::RegistryValue::string(carpeta.string()));
}

inline void creaArchivo(const fs::path& archivo, const std::string& bytes = "x") {
    fs::create_directories(archivo.parent_path());
    std::ofstream(archivo, std::ios::binary) << bytes;
}

// A complete common-files folder: the suite launcher, the icon library and the
// assistant (a copy of the HelpdeskKit stand-in).
inline void llenaComun(const fs::path& comun) {
    creaArchivo(comun / "SUITE-LAUNCHER/SuiteLauncher");
    creaArchivo(comun / "Extensiones/libPictaux.so");
    fs::create_directories(comun / "Asistente");
    fs::copy_file(HELPDESKKIT_LIBRARY, comun / "Asistente/libHelpdeskKit.so",
                  fs::copy_options::overwrite_existing);
}

}  // namespace prueba
