/*
 * Checks how folder paths recorded on a Windows machine are turned into folders that exist here.
 * The first test goes through the registry and real folders: the fixture creates both, then a
 * table of recorded paths is run against them, with nullopt where no local folder answers. The
 * second passes its share table as an argument and so needs neither files nor registry.
 */
#include "testsupport/TestSupport.h"
#include "win/NetworkPaths.h"
#include "win/Registry.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using sa::test::TempDir;
using namespace sa::win;

namespace {

// A program folder holding the stores of an earlier installation, a share mounted
// beside it, and one drive letter kept mapped to that share.
struct Maquina {
    TempDir dir{"rutas"};
    fs::path programa = dir / "inst" / "bin";
    fs::path montaje = dir / "montaje";
    Maquina() {
        fs::create_directories(programa / "Tiendas" / "Tienda1");
        // Tienda7 exists only on the mounted share and Tienda1 only below the program folder, so
        // the result shows which route found it.
        fs::create_directories(montaje / "Mercalo" / "Tiendas" / "Tienda7");
        setRegistryValue(RootKey::LocalMachine, kSharesKey, "\\\\SRV\\Datos",
                         RegistryValue::string(montaje.string()));
        // Spelt unlike the \\SRV\Datos entry above: M: leads to the mount only if server and share
        // are matched without regard to case.
        setRegistryValue(RootKey::CurrentUser, "Network\\M", "RemotePath",
                         RegistryValue::string("\\\\srv\\datos"));
    }
};

}  // namespace

TEST(NetworkPaths, ARecordedWindowsFolderIsFoundWhereThisMachineKeepsIt) {
    Maquina m;
    // The "way out" case names a folder that does exist: from inst/bin/Tiendas, three steps up
    // reach the temporary folder, where montaje/Mercalo lies. It must be refused all the same.
    const struct {
        const char* que;
        std::string registrada;
        std::optional<fs::path> esperada;
    } casos[] = {
        {"below the old program folder", "C:\\Archivos de programa\\Mercalo\\Tiendas\\Tienda1",
         m.programa / "Tiendas" / "Tienda1"},
        {"any case and a trailing separator", "c:\\MERCALO\\tiendas\\TIENDA1\\",
         m.programa / "Tiendas" / "Tienda1"},
        {"a network folder through its mapped share", "\\\\srv\\DATOS\\Mercalo\\Tiendas\\Tienda7",
         m.montaje / "Mercalo" / "Tiendas" / "Tienda7"},
        {"a drive letter mapped to that share", "M:\\Mercalo\\Tiendas\\Tienda7",
         m.montaje / "Mercalo" / "Tiendas" / "Tienda7"},
        {"a local folder as it is", (m.programa / "Tiendas" / "Tienda1").string(),
         m.programa / "Tiendas" / "Tienda1"},
        {"a folder copied nowhere", "C:\\Mercalo\\Tiendas\\Tienda9", std::nullopt},
        {"a drive that is not mapped, outside the program folder", "N:\\Mercalo\\Tienda7",
         std::nullopt},
        {"a share that is not mapped", "\\\\otro\\datos\\Mercalo\\Tiendas\\Tienda7", std::nullopt},
        {"a way out of the program folder", "C:\\Tiendas\\..\\..\\..\\montaje\\Mercalo",
         std::nullopt},
        {"nothing", "  ", std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(localFolderOf(c.registrada, m.programa), c.esperada) << c.que;
}

TEST(NetworkPaths, ANetworkPathKeepsWhatFollowsItsShare) {
    const std::vector<ShareMapping> shares = {{"//srv/datos/", "/mnt/datos/"}};
    EXPECT_EQ(mappedNetworkPath("\\\\SRV\\datos\\a\\b", shares), "/mnt/datos/a/b");
    EXPECT_EQ(mappedNetworkPath("//srv/datos", shares), "/mnt/datos");
    // A share matches only as a whole name: datosx begins with datos but is another share.
    EXPECT_EQ(mappedNetworkPath("//srv/datosx/a", shares), std::nullopt);
    EXPECT_EQ(mappedNetworkPath("C:\\datos", shares), std::nullopt);
}
