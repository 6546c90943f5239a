#pragma once
// A test installation of StoreAdmin and a fixture ERP beside it, for the tests that
// run the real ERP stack: the ERP program folder holds the ERP's libraries copied from
// the build and the fixture's program and company 1.

#include "erpfixture/ErpFixture.h"
#include "mkinstall/Installation.h"
#include "principal/MPrincipal.h"
#include "testsupport/TestSupport.h"

#include <filesystem>

namespace pruebas {

inline const char* const kPilaErp[] = {"libErpFiles.so", "libErpBase.so",      "libErpProc.so",
                                       "libErpEnv.so",   "libErpLibShared.so", "libErpLink.so"};

class VentanaPrincipal : public sa::storeadmin::MainWindowLink {
public:
    std::int64_t EnviaMensaje(std::uint32_t, std::uint64_t, std::int64_t) override { return 0; }
    void PublicaMensaje(std::uint32_t, std::uint64_t, std::int64_t) override {}
    void PonTitulo(const QString&) override {}
};

// The ERP program folder `erp` with company 1 whose data are in `datos`.
inline void CreaErp(const std::filesystem::path& erp, const std::filesystem::path& datos) {
    std::filesystem::create_directories(erp);
    for (const char* nombre : kPilaErp)
        std::filesystem::copy_file(sa::test::buildBinDir() / nombre, erp / nombre);
    sa::erpfixture::Options opciones;
    opciones.programDir = erp;
    opciones.dataDir = datos;
    sa::erpfixture::build(opciones);
}

inline void CreaInstalacion(const std::filesystem::path& raiz) {
    sa::install::buildInstallation(
        {raiz, sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
}

inline QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

}  // namespace pruebas
