/*
 * Builds a throwaway suite on disk and in the test's registry, lets a test change single facts
 * about it, and reads back what the programs did. The constructor leaves a suite that can start
 * its product: folders, program files, configuration and the three suite-wide registry values. The
 * product's own key stays unset, so no update is handed over until updatedThroughSuite writes
 * OrigenActualizacion. Results come from traces the programs leave behind: the product's record
 * file, suite.log and the registry.
 */
#include "LauncherFixture.h"

#include "launcher/LauncherStartUp.h"
#include "launcher/UpdateHandOver.h"
#include "mkinstall/Installation.h"
#include "win/Registry.h"

#include <chrono>
#include <fstream>
#include <thread>

using sa::win::RegistryValue;
using sa::win::RootKey;

SuiteFolders::SuiteFolders() {
    for (const fs::path& dir : {bin, suite, temp, versions})
        fs::create_directories(dir);
    sa::install::placeProgramFile(LAUNCHER_PRODUCTO_PRUEBA, bin / "ProductoPrueba");
    for (const char* program : {"SuiteLauncher", "SuiteUpdate"})
        sa::install::placeProgramFile(sa::test::buildBinDir() / program, suite / program);
    sa::test::writeFile(bin / "SuiteConfig.ini",
                        "[GENERAL]\nverfile=merc1_50.ver\nexename=ProductoPrueba\n");
    // The empty name addresses the key's default value. The path ends in suitelauncher.exe
    // although the file on disk is SuiteLauncher; the tests get the folder from it all the same.
    sa::win::setRegistryValue(RootKey::LocalMachine, sa::launcher::UpdateHandOver::kAppPathKey, "",
                              RegistryValue::string((suite / "suitelauncher.exe").string()));
    sa::win::setRegistryValue(RootKey::LocalMachine, sa::launcher::UpdateHandOver::kSuiteKey,
                              "TempDir", RegistryValue::string(temp.string()));
    sa::win::setRegistryValue(RootKey::LocalMachine, sa::launcher::UpdateHandOver::kSuiteKey,
                              "VersionDir", RegistryValue::string(versions.string()));
}

void SuiteFolders::updatedThroughSuite(const std::string& origen,
                                       const std::optional<std::string>& stamp) {
    sa::win::setRegistryValue(RootKey::LocalMachine, kProductKey, "OrigenActualizacion",
                              RegistryValue::string(origen));
    // Without a stamp nothing is written or removed, so a stamp from an earlier call stays
    // recorded.
    if (stamp)
        sa::win::setRegistryValue(RootKey::LocalMachine, kProductKey, "merc1_50.crc",
                                  RegistryValue::string(*stamp));
}

void SuiteFolders::setSuiteStamp(const std::string& stamp) {
    sa::win::setRegistryValue(RootKey::LocalMachine, sa::launcher::UpdateHandOver::kSuiteKey, "CRC",
                              RegistryValue::string(stamp));
}

void SuiteFolders::writeVersionFile(const fs::path& file, const std::string& stamp) {
    // "CRC= " is five characters, the part LeeLineaVersion drops, so the stamp 33333333 reads back
    // as 33333333.
    sa::test::writeFile(file,
                        "Producto\r\n2.00\r\n20261217\r\nMercalo\r\n-\r\nCRC= " + stamp + "\r\n");
}

std::string SuiteFolders::suiteVersionFileName() const {
    QString version = sa::launcher::LauncherStartUp::ObtenVersionProducto(
        QString::fromStdString((suite / "SuiteLauncher").string()));
    version.replace(version.indexOf(u'.'), 1, u'_');
    return "suitelauncher" + version.toStdString() + ".ver";
}

bool SuiteFolders::productStarted() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // Whole once its line has ended: the file appears before the product writes it.
        const fs::path record = bin / "producto-iniciado.txt";
        if (fs::exists(record)) {
            const std::string text = sa::test::readFile(record);
            if (!text.empty() && text.back() == '\n')
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void SuiteFolders::removeProduct() {
    fs::remove(bin / "ProductoPrueba");
}

std::vector<std::string> SuiteFolders::log() const {
    std::vector<std::string> lines;
    std::ifstream in(temp / "suite.log");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::optional<std::string> SuiteFolders::machineString(const std::string& key,
                                                       const std::string& name) const {
    return sa::win::registryString(RootKey::LocalMachine, key, name);
}
