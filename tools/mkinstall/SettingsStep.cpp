#include "mkinstall/SettingsStep.h"

#include "win/IniFile.h"
#include "win/Registry.h"
#include "win/WinPaths.h"

#include <system_error>

namespace fs = std::filesystem;
using sa::win::IniDocument;

namespace sa::install {
namespace {

// Where SuiteConfig.Ini names the product's install key.
const char* const kInstallRoot = "HKEY_LOCAL_MACHINE";
const char* const kInstallKey =
    "Software\\TOLVANE\\TOLVANE-Mercalo Comercio Electrónico 2.0\\2.00.0.0";

// Writes an INI file of the installation unless a file of that name (in any case) is
// there already.
void writeIniIfMissing(const fs::path& file, const std::function<void(IniDocument&)>& fill,
                       Report& report, const fs::path& root) {
    if (sa::win::findNoCase(file))
        return;
    try {
        sa::win::IniFile(file, {sa::win::Encoding::Utf8, sa::win::Unmappable::Fail, false})
            .update(fill);
    } catch (const std::exception& e) {
        throw InstallError("cannot write " + file.string() + ": " + e.what());
    }
    report.lines.push_back("created " + fs::relative(file, root).generic_string());
}

}  // namespace

void writeSettings(const Options& o, Report& report) {
    const fs::path bin = o.target / "bin";
    const std::string binPath = bin.string();
    const std::string erpPath = (o.target / "erp").string();

    writeIniIfMissing(
        bin / "STOREADMIN.Ini",
        [&](IniDocument& doc) {
            doc.setValue("TOLVANE_VARO", "BUFFERVARO25", "0");
            doc.setValue("TOLVANE_VARO", "VERSIONREAL", "30");
            doc.setValue("TOLVANE_VARO", "DIREXEVARO", erpPath);
            // The first administrator that an empty users table gets, with the
            // defaults StoreAdmin uses without them, so that they can be seen and
            // changed before the first start.
            doc.setValue("ADMINISTRADOR", "CLAVEACCESO", "KESTO4");
            doc.setValue("ADMINISTRADOR", "CONTRASENA", "KESTO4");
        },
        report, o.target);
    writeIniIfMissing(
        bin / "SuiteConfig.Ini",
        [&](IniDocument& doc) {
            doc.setValue("REGISTRO", "raiz", kInstallRoot);
            doc.setValue("REGISTRO", "llave", kInstallKey);
        },
        report, o.target);

    // The transmission server that the migration of an earlier installation gives
    // every migrated store and StoreAdmin's new stores: the simulated web store.
    writeIniIfMissing(
        bin / "DbTranslate.ini",
        [&](IniDocument& doc) {
            doc.setValue("configuracion", "SERVIDOR", (o.target / "web").string());
        },
        report, o.target);

    const std::vector<MachineValue> seeds = {
        // The database engine's presence check and its local-share switch at start-up;
        // the engine lives inside our programs, so its folders are the program folder.
        {"Software\\Borland\\BLW32", "BLAPIPATH", binPath},
        {"Software\\Borland\\Database Engine", "DLLPATH", binPath},
        {"Software\\Borland\\Database Engine\\Settings\\System\\init", "LOCAL SHARE", "FALSE"},
        // The product's install key.
        {kInstallKey, "RutaSistema", binPath},
        {kInstallKey, "PrimeraVez", "1"},
        // The ERP program's folder.
        {"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ErpWin.exe", "Path", erpPath},
        {"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ErpWin.exe", "",
         (o.target / "erp" / "ErpWin.exe").string()},
    };
    const int seeded = seedMachineValues(o, seeds);
    if (seeded > 0)
        report.lines.push_back("registry/" + sa::win::rootKeyName(sa::win::RootKey::LocalMachine) +
                               ".reg: " + std::to_string(seeded) + " values seeded");
}

}  // namespace sa::install
