// The real libDbTranslate.so, loaded from the build's program folder and called as
// StoreAdmin calls it at start-up.
#include "settings/StoreAdminRegistry.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace sa::storeadmin;
using sa::win::RegistryKey;
using sa::win::RootKey;

namespace {

using TraduceDatosFn = bool (*)(const char*);

class Library {
public:
    Library() {
        // RTLD_NOW resolves the functions the library needs at load time, so an unresolved one
        // gives a null handle here instead of failing in the middle of a test.
        m_handle = ::dlopen((sa::test::buildBinDir() / "libDbTranslate.so").c_str(),
                            RTLD_NOW | RTLD_LOCAL);
        // After a failed load dlsym is not called: traduce stays null, and the ASSERT_NE that
        // opens each test prints the dlopen error.
        if (m_handle)
            traduce = reinterpret_cast<TraduceDatosFn>(::dlsym(m_handle, "TraduceDatos"));
    }
    ~Library() {
        if (m_handle)
            ::dlclose(m_handle);
    }
    TraduceDatosFn traduce = nullptr;

private:
    void* m_handle = nullptr;
};

// A program folder whose SuiteConfig.Ini names the default install key, which exists.
struct ProgramaInstalado {
    ProgramaInstalado() {
        SuiteConfigIni(carpeta).GrabaInstalacion("HKEY_LOCAL_MACHINE", llave);
        RegistryKey::create(RootKey::LocalMachine, llave);
    }
    ~ProgramaInstalado() { RegistryKey(RootKey::LocalMachine, llave).remove(); }
    // Order matters: carpeta is built from bin, and all three members are ready before the
    // constructor's body uses them. The destructor's body removes the key while llave still
    // exists.
    sa::test::TempDir bin{"bin"};
    const QString carpeta = QString::fromStdString(bin.path().string());
    const QString llave = SuiteConfigIni::LlavePredeterminada();
};

}  // namespace

TEST(DbTranslateLibrary, LetsTheStartGoOnWhenThereIsNothingToMigrate) {
    Library library;
    ASSERT_NE(library.traduce, nullptr) << ::dlerror();
    ProgramaInstalado p;

    // The folder is passed with a closing slash here and without one below; both must be taken.
    // The second call also runs with the flag already at "0".
    EXPECT_TRUE(library.traduce((p.bin.path().string() + "/").c_str()));
    EXPECT_EQ(InstallKey(p.carpeta).CambiaFormatoBD(), QStringLiteral("0"));
    EXPECT_TRUE(library.traduce(p.bin.path().string().c_str()));
}

TEST(DbTranslateLibrary, OldStoresWithoutAWindowToShowLeaveTheMigrationPending) {
    Library library;
    ASSERT_NE(library.traduce, nullptr) << ::dlerror();
    ProgramaInstalado p;
    std::filesystem::create_directories(p.bin.path() / "Tiendas");
    sa::test::writeFile(p.bin.path() / "Tiendas" / "Tiendas.DB", "old registry table");

    // No QApplication in this process: the migration window cannot be shown.
    EXPECT_FALSE(library.traduce(p.bin.path().string().c_str()));
    // The flag at "1" keeps the migration pending, and the old table must keep its bytes.
    EXPECT_EQ(InstallKey(p.carpeta).CambiaFormatoBD(), QStringLiteral("1"));
    EXPECT_EQ(sa::test::readFile(p.bin.path() / "Tiendas" / "Tiendas.DB"), "old registry table");
}

TEST(DbTranslateLibrary, RefusesTheStartWithoutTheInstallKey) {
    Library library;
    ASSERT_NE(library.traduce, nullptr) << ::dlerror();
    sa::test::TempDir bin("bin");
    EXPECT_FALSE(library.traduce(bin.path().string().c_str()));
    EXPECT_FALSE(library.traduce(nullptr));
}

TEST(DbTranslateLibrary, ExportsOnlyTraduceDatos) {
    Library library;
    ASSERT_NE(library.traduce, nullptr) << ::dlerror();
    // RTLD_NOLOAD loads nothing: it gives a handle only if the library is already in the process.
    // That handle counts as one more reference, hence its own dlclose.
    void* handle =
        ::dlopen((sa::test::buildBinDir() / "libDbTranslate.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    // The mangled C++ name of TraduceDatos taking a QString; dlsym finds it only if the library
    // exports it.
    EXPECT_EQ(::dlsym(handle, "_ZN2sa11dbtranslate12TraduceDatosERK7QString"), nullptr);
    ::dlclose(handle);
}
