/*
 * Checks the settings that building an installation leaves in the INI files and in the machine
 * registry hive. Built runs a complete build in temporary folders, and the tests then open the
 * resulting files from disk. One test looks at the values after a first build; the other edits
 * them and builds again over the same folders to see which edits last.
 */
#include "mkinstall/Installation.h"
#include "testsupport/TestSupport.h"
#include "win/IniFile.h"
#include "win/Registry.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using sa::test::TempDir;
using sa::win::RegistryHiveFile;
using sa::win::RegistryValue;

namespace {

const char* const kInstallKey =
    "Software\\TOLVANE\\TOLVANE-Mercalo Comercio Electrónico 2.0\\2.00.0.0";

// The build's bin folder must hold its program file before install() runs, so the constructor
// writes one first. build/data is named in the options but never created.
struct Built {
    TempDir build{"build"};
    TempDir inst{"inst"};
    Built() {
        sa::test::writeFile(build / "bin/StoreAdmin", "binary");
        install();
    }
    // Can be called again on the same folders, which is how the rebuild test gets its second run.
    void install() { sa::install::buildInstallation({inst.path(), build / "bin", build / "data"}); }
    RegistryHiveFile hive() const {
        return RegistryHiveFile(inst / "registry/HKEY_LOCAL_MACHINE.reg");
    }
};

}  // namespace

TEST(InstallationSettings, SeedsTheSettingsFilesAndTheMachineHive) {
    Built b;
    const std::string bin = (b.inst / "bin").string();
    const std::string erp = (b.inst / "erp").string();

    sa::win::IniFile storeAdmin(b.inst / "bin/STOREADMIN.Ini");
    EXPECT_EQ(storeAdmin.readString("TOLVANE_VARO", "DIREXEVARO"), erp);
    EXPECT_EQ(storeAdmin.readString("TOLVANE_VARO", "VERSIONREAL"), "30");
    // The default passed is true, so a missing key would fail here: the false has to come from the
    // file.
    EXPECT_FALSE(storeAdmin.readBool("TOLVANE_VARO", "BUFFERVARO25", true));
    EXPECT_EQ(storeAdmin.readString("ADMINISTRADOR", "CLAVEACCESO"), "KESTO4");
    EXPECT_EQ(storeAdmin.readString("ADMINISTRADOR", "CONTRASENA"), "KESTO4");
    // The migration of an earlier version gives its stores the simulated web store.
    EXPECT_EQ(
        sa::win::IniFile(b.inst / "bin/DbTranslate.ini").readString("configuracion", "SERVIDOR"),
        (b.inst / "web").string());
    sa::win::IniFile suite(b.inst / "bin/SuiteConfig.Ini");
    EXPECT_EQ(suite.readString("REGISTRO", "raiz"), "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(suite.readString("REGISTRO", "llave"), kInstallKey);

    sa::win::RegistryHive hive = b.hive().load();
    struct Case {
        const char* key;
        const char* name;
        std::string value;
    };
    // The Borland keys begin with a backslash here and without one in the rebuild test, so the
    // lookup has to accept both spellings. The expected paths depend on the temporary folder and
    // are therefore worked out at run time.
    const Case cases[] = {
        {"\\Software\\Borland\\BLW32", "BLAPIPATH", bin},
        {"\\Software\\Borland\\Database Engine", "DLLPATH", bin},
        {"\\Software\\Borland\\Database Engine\\Settings\\System\\init", "Local share", "FALSE"},
        {kInstallKey, "RutaSistema", bin},
        {kInstallKey, "PrimeraVez", "1"},
        {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\erpwin.exe", "PATH", erp},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hive.value(c.key, c.name), RegistryValue::string(c.value))
            << c.key << " " << c.name;
}

TEST(InstallationSettings, ARebuildKeepsWhatTheUserChanged) {
    Built b;
    sa::win::IniFile(b.inst / "bin/STOREADMIN.Ini")
        .writeString("TOLVANE_VARO", "DIREXEVARO", "/otra");
    // Two different edits: PrimeraVez goes from "1" to "0" and must stay so, while BLAPIPATH is
    // removed and must be seeded again.
    b.hive().update([](sa::win::RegistryHive& h) {
        h.setValue(kInstallKey, "PrimeraVez", RegistryValue::string("0"));
        h.deleteValue("Software\\Borland\\BLW32", "BLAPIPATH");
    });
    b.install();
    EXPECT_EQ(
        sa::win::IniFile(b.inst / "bin/STOREADMIN.Ini").readString("TOLVANE_VARO", "DIREXEVARO"),
        "/otra");
    // Loaded only after the second build, so that it shows what that build wrote.
    sa::win::RegistryHive hive = b.hive().load();
    EXPECT_EQ(hive.value(kInstallKey, "PrimeraVez"), RegistryValue::string("0"));
    EXPECT_EQ(hive.value("Software\\Borland\\BLW32", "BLAPIPATH"),
              RegistryValue::string((b.inst / "bin").string()));  // a missing value comes back
}
