/*
 * Sets up what the Launcher reads: two folders under suite, missing keys in SuiteConfig.Ini, the
 * version file, then machine registry values. The version file has to come before the registry,
 * because its sixth line is read back and supplies one of the seeded values. Folder and file
 * writing failures are raised as InstallError. New folders, a new version file and seeded values
 * add report lines; the INI update adds none.
 */
#include "mkinstall/LauncherStep.h"

#include "components/Crc32.h"
#include "win/AtomicFile.h"
#include "win/IniFile.h"
#include "win/Registry.h"
#include "win/WinPaths.h"

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace sa::install {
namespace {

const char* const kVersionFile = "merc1_50.ver";
const char* const kProduct = "StoreAdmin";

std::string stampOf(const fs::path& file) {
    sa::launcher::TCrc32 crc;
    crc.WantEvents = false;
    crc.SetFileName(file);
    return crc.CrcHX().toStdString();
}

}  // namespace

void installLauncher(const Options& o, Report& report) {
    const fs::path bin = o.target / "bin";
    const fs::path temp = o.target / "suite" / "temp";
    const fs::path versions = o.target / "suite" / "versiones";
    for (const fs::path& dir : {temp, versions}) {
        std::error_code ec;
        if (!fs::is_directory(dir)) {
            fs::create_directories(dir, ec);
            if (ec)
                throw InstallError("cannot create " + dir.string() + ": " + ec.message());
            report.lines.push_back("created " + fs::relative(dir, o.target).generic_string() + "/");
        }
    }

    // Looked up without regard to letter case, so an existing file spelled differently is updated
    // instead of gaining a twin on a case-sensitive file system.
    const fs::path config = sa::win::resolveNoCase(bin / "SuiteConfig.Ini");
    try {
        sa::win::IniFile(config, {sa::win::Encoding::Utf8, sa::win::Unmappable::Fail, false})
            .update([](sa::win::IniDocument& doc) {
                // Each key is tested on its own: a file that has verfile but no exename gains only
                // exename.
                if (!doc.hasKey("GENERAL", "verfile"))
                    doc.setValue("GENERAL", "verfile", kVersionFile);
                if (!doc.hasKey("GENERAL", "exename"))
                    doc.setValue("GENERAL", "exename", kProduct);
            });
    } catch (const std::exception& e) {
        throw InstallError("cannot write " + config.string() + ": " + e.what());
    }

    const fs::path versionFile = bin / kVersionFile;
    if (!sa::win::findNoCase(versionFile)) {
        // The order and number of these lines matter: the code below counts to the sixth and skips
        // the five characters of "CRC= ".
        const std::string text = "Tolvane-Mercalo Comercio Electrónico\r\n2.00.0.0\r\n" +
                                 std::string(kProduct) + "\r\n" + kVersionFile +
                                 "\r\n-\r\nCRC= " + stampOf(bin / kProduct) + "\r\n";
        try {
            sa::win::writeFileAtomically(versionFile, text);
        } catch (const std::exception& e) {
            throw InstallError("cannot write " + versionFile.string() + ": " + e.what());
        }
        report.lines.push_back("created bin/" + std::string(kVersionFile));
    }
    // Taken from the file even when it was just written, so a version file that was already there
    // seeds the registry with its own stamp, not with a fresh checksum.
    std::string productStamp;
    {
        // Line 6 after its five first characters, as the Launcher reads it.
        std::ifstream in(*sa::win::findNoCase(versionFile));
        std::string line;
        for (int n = 0; n < 6 && std::getline(in, line); ++n) {
        }
        // getline removes the line feed but leaves the carriage return, which would otherwise end
        // up in the registry value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // For example "CRC= 1A2B3C4D" yields "1A2B3C4D"; a line of five characters or fewer is
        // taken whole.
        productStamp = line.size() > 5 ? line.substr(5) : line;
    }

    const std::string productKey = std::string("SOFTWARE\\SuiteLauncherX\\") + kVersionFile;
    const std::vector<MachineValue> seeds = {
        {"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\suitelauncher.exe", "",
         (bin / "suitelauncher.exe").string()},
        {"SOFTWARE\\SuiteLauncherX", "TempDir", temp.string()},
        {"SOFTWARE\\SuiteLauncherX", "VersionDir", versions.string()},
        {productKey, "OrigenActualizacion", "URED"},
        {productKey, "merc1_50.crc", productStamp},
    };
    const int seeded = seedMachineValues(o, seeds);
    if (seeded > 0)
        report.lines.push_back("registry/" + sa::win::rootKeyName(sa::win::RootKey::LocalMachine) +
                               ".reg: " + std::to_string(seeded) +
                               " values of the Launcher seeded");
}

}  // namespace sa::install
