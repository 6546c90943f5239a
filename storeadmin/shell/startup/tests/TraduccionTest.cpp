// The start-up's call of the real libDbTranslate.so, put into a program folder of the
// test's own (a link to the build's file; nothing is written into build/bin).
#include "startup/Traduccion.h"

#include "settings/StoreAdminRegistry.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace sa::storeadmin;
using sa::win::RegistryKey;
using sa::win::RootKey;

namespace {

// A link to a build file, or a copy where no link can be made.
void enlaza(const fs::path& desde, const fs::path& a) {
    std::error_code ec;
    fs::create_hard_link(desde, a, ec);
    if (ec)
        fs::copy_file(desde, a);
}

struct Programa {
    Programa() {
        SuiteConfigIni(carpeta()).GrabaInstalacion("HKEY_LOCAL_MACHINE", llave);
        RegistryKey(RootKey::LocalMachine, llave).remove();
    }
    ~Programa() { RegistryKey(RootKey::LocalMachine, llave).remove(); }
    QString carpeta() const { return QString::fromStdString(bin.path().string()); }
    void ponBiblioteca(const char* desde = kBibliotecaTraduccion) {
        enlaza(sa::test::buildBinDir() / desde, bin / kBibliotecaTraduccion);
    }
    std::optional<QString> valor() const {
        return InstallKey(InstallKeyPath{RootKey::LocalMachine, llave}).CambiaFormatoBD();
    }

    sa::test::TempDir bin{"bin"};
    const QString llave = SuiteConfigIni::LlavePredeterminada();
};

}  // namespace

TEST(LlamaTraduceDatos, GoesOnWhenTheRealLibraryFindsNothingToMigrate) {
    Programa p;
    p.ponBiblioteca();
    RegistryKey::create(RootKey::LocalMachine, p.llave);
    EXPECT_TRUE(LlamaTraduceDatos(p.carpeta()));
    EXPECT_EQ(p.valor(), QStringLiteral("0"));
}

TEST(LlamaTraduceDatos, StopsWhenTheLibraryRefuses) {
    Programa p;
    p.ponBiblioteca();
    // No install key: DbTranslate shows its error (on the console here) and refuses.
    EXPECT_FALSE(LlamaTraduceDatos(p.carpeta()));
    // Old stores waiting for a migration that this version cannot run.
    RegistryKey::create(RootKey::LocalMachine, p.llave);
    fs::create_directories(p.bin / "Tiendas");
    sa::test::writeFile(p.bin / "Tiendas" / "Tiendas.db", "old");
    EXPECT_FALSE(LlamaTraduceDatos(p.carpeta()));
    EXPECT_EQ(p.valor(), QStringLiteral("1"));
}

TEST(LlamaTraduceDatos, StopsWithoutTheLibraryOrItsExport) {
    Programa p;
    RegistryKey::create(RootKey::LocalMachine, p.llave);
    EXPECT_FALSE(LlamaTraduceDatos(p.carpeta()));
    p.ponBiblioteca("libDbCreate.so");  // loads, but has no TraduceDatos
    EXPECT_FALSE(LlamaTraduceDatos(p.carpeta()));
    EXPECT_EQ(p.valor(), std::nullopt);
}

TEST(LlamaTraduceDatos, NeverLoadsTheLibraryFromTheCurrentFolder) {
    Programa p;
    RegistryKey::create(RootKey::LocalMachine, p.llave);
    sa::test::TempDir actual("cwd");
    enlaza(sa::test::buildBinDir() / kBibliotecaTraduccion, actual / kBibliotecaTraduccion);
    const fs::path antes = fs::current_path();
    fs::current_path(actual.path());
    const bool resultado = LlamaTraduceDatos(p.carpeta());
    fs::current_path(antes);
    EXPECT_FALSE(resultado);
}
