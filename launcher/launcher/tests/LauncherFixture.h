#pragma once
// A small suite on disk for the Launcher's tests, in a temporary folder:
//   bin/       the Launcher's folder: suiteconfig.ini (verfile merc1_50.ver, exename
//              ProductoPrueba) and the stand-in product ProductoPrueba, which writes
//              producto-iniciado.txt beside itself when started
//   suite/     the suite launcher's folder with the stand-ins SuiteLauncher and
//              SuiteUpdate (its App Paths entry points here)
//   temp/      TempDir: the answer file and the stand-ins' suite.log
//   versiones/ VersionDir: the version files of an update
// The registry is the test's sandbox (SA_REGISTRY), which the stand-ins inherit.

#include "testsupport/TestSupport.h"

#include <QString>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

struct SuiteFolders {
    sa::test::TempDir root{"suite"};
    fs::path bin = root / "bin";
    fs::path suite = root / "suite";
    fs::path temp = root / "temp";
    fs::path versions = root / "versiones";

    static constexpr const char* kProductKey = "SOFTWARE\\SuiteLauncherX\\merc1_50.ver";

    SuiteFolders();

    QString binDir() const { return QString::fromStdString(bin.string()); }
    QString productPath() const {
        return QString::fromStdString((bin / "ProductoPrueba").string());
    }

    // The product is updated through the suite launcher (OrigenActualizacion), with an
    // installed stamp when given.
    void updatedThroughSuite(const std::string& origen = "URED",
                             const std::optional<std::string>& stamp = std::nullopt);
    void setSuiteStamp(const std::string& stamp);
    // A version file of six lines whose line 6 is "CRC= " + stamp.
    static void writeVersionFile(const fs::path& file, const std::string& stamp);
    // The suite launcher's own version file name in the update folder.
    std::string suiteVersionFileName() const;

    // Waits (bounded) for the product's record of its start.
    bool productStarted() const;
    void removeProduct();
    // The lines of the stand-ins' suite.log.
    std::vector<std::string> log() const;
    std::optional<std::string> machineString(const std::string& key, const std::string& name) const;
};
