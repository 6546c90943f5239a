// The Launcher's start-up: its configuration, the common-files check, the product
// start with and without a product, and the program itself on an installation.
#include "LauncherFixture.h"

#include "components/Crc32.h"
#include "components/Lstdir.h"
#include "launcher/LauncherStartUp.h"
#include "launcher/UpdateHandOver.h"
#include "messages/testing/ScriptedMessages.h"
#include "mkinstall/Installation.h"
#include "testsupport/ChildProcess.h"
#include "win/IniFile.h"
#include "win/Registry.h"
#include "win/WinPaths.h"

#include <gtest/gtest.h>

#include <chrono>

using sa::launcher::LauncherStartUp;
using sa::ui::MessageKind;
using sa::ui::ScriptedMessages;
using sa::win::RegistryValue;
using sa::win::RootKey;

namespace {

// The title that titleOf gives for StoreAdmin, the one product here that is excused from the
// profiles check.
const QString kMercalo = QStringLiteral("Tolvane-Mercalo Comercio Electrónico");

// Each test gets a new fixture, so it begins with fresh folders and empty lists. Message boxes and
// splash texts are collected here instead of appearing on screen.
struct StartUp : ::testing::Test {
    SuiteFolders suite;
    ScriptedMessages boxes;
    std::vector<QString> splashes;

    // The callback keeps a pointer to the fixture, so the returned object must not outlive the
    // test. It only stores the text, and Ejecuta therefore comes back without waiting for a
    // window.
    LauncherStartUp make() {
        return LauncherStartUp(suite.binDir(), [this](const QString& t) { splashes.push_back(t); });
    }
    // Replaces the configuration under another spelling of its name, which also makes the lookup
    // prove that it ignores case. The original has to go first: where file names are
    // case-sensitive both would exist and either could be found.
    void config(const std::string& text) {
        fs::remove(suite.bin / "SuiteConfig.ini");
        sa::test::writeFile(suite.bin / "suiteconfig.INI", text);
    }
    void commonDir(const std::string& value) {
        sa::win::setRegistryValue(RootKey::LocalMachine, "SOFTWARE\\Tolvane", "TOLVANEComunDir",
                                  RegistryValue::string(value));
    }
};

}  // namespace

TEST(ProductTable, TheTitleComesFromTheWholeProgramNameInAnyCase) {
    // The whole name has to match, apart from case. A folder in front or one more character behind
    // makes it an unknown name, and unknown or empty names give an empty title.
    const std::pair<const char*, QString> cases[] = {
        {"StoreAdmin", kMercalo},
        {"STOREADMIN", kMercalo},
        {"ErpWin.exe", QStringLiteral("Tolvane-Varo")},
        {"sub/StoreAdmin", {}},
        {"StoreAdmin2", {}},
        {"", {}},
    };
    for (const auto& [exename, title] : cases)
        EXPECT_EQ(LauncherStartUp::titleOf(QString::fromUtf8(exename)), title) << exename;
}

TEST_F(StartUp, TheConfigurationGivesThePathsAndTheSplashText) {
    config("[GENERAL]\nverfile=merc1_50.ver\nexename=ProductoPrueba\n[REGISTRO]\nraiz=x\n");
    LauncherStartUp startUp = make();
    ASSERT_TRUE(startUp.LeeConfiguracion());
    const auto& v = startUp.values();
    EXPECT_EQ(v.RutaVersion, suite.binDir() + "/merc1_50.ver");
    EXPECT_EQ(v.RutaProducto, suite.productPath());
    // ProductoPrueba has no entry in the title table, so the default title is used. The splash
    // text is then built from title, space and version.
    EXPECT_EQ(v.title, sa::launcher::kDefaultTitle);
    EXPECT_EQ(v.TextoSplash, "Launcher 2.0.1.0");  // the product's ProductVersion
}

TEST_F(StartUp, AMissingProductStillSetsTheTitleAndLeavesTheVersionEmpty) {
    config("[GENERAL]\nverfile=merc1_50.ver\nexename=StoreAdmin\n");
    LauncherStartUp startUp = make();
    ASSERT_TRUE(startUp.LeeConfiguracion());
    EXPECT_EQ(startUp.values().title, kMercalo);
    // The separating space is added even when there is no version to follow it, so the text ends
    // in a space.
    EXPECT_EQ(startUp.values().TextoSplash, kMercalo + " ");
}

TEST_F(StartUp, AConfigurationWithoutItsFilesRefusesTheStart) {
    // In turn: verfile absent, verfile empty, exename absent, and both keys present but in a
    // section that is not read.
    const char* cases[] = {
        "[GENERAL]\nexename=ProductoPrueba\n",
        "[GENERAL]\nverfile=\nexename=ProductoPrueba\n",
        "[GENERAL]\nverfile=merc1_50.ver\n",
        "[OTRA]\nverfile=merc1_50.ver\nexename=ProductoPrueba\n",
    };
    for (const char* text : cases) {
        config(text);
        // A new object per case keeps values read from an earlier text from hiding a refusal.
        EXPECT_FALSE(make().LeeConfiguracion()) << text;
    }
    // The last case is no configuration file at all, which is refused in the same way as an
    // incomplete one.
    fs::remove(suite.bin / "suiteconfig.INI");
    EXPECT_FALSE(make().LeeConfiguracion());
}

TEST_F(StartUp, AMissingConfigurationShowsTheRepairBoxAndStartsNothing) {
    // The file the constructor wrote is removed without calling config(), so no spelling of the
    // name is left to find.
    fs::remove(suite.bin / "SuiteConfig.ini");
    make().Ejecuta();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().kind, MessageKind::Information);
    EXPECT_EQ(boxes.last().caption, "TOLVANE");
    EXPECT_EQ(boxes.last().text,
              "No se encontró el archivo suiteconfig.ini\nUtilice la opción \"Reparar\" del CD "
              "de instalación de su producto TOLVANE.");
    EXPECT_TRUE(splashes.empty());
}

TEST_F(StartUp, TheProductStartsAndTheSplashShowsItsText) {
    make().Ejecuta();
    EXPECT_EQ(boxes.count(), 0u);
    // The product is a separate process and may still be starting when Ejecuta returns, so its
    // record is waited for before it is read.
    EXPECT_TRUE(suite.productStarted());
    EXPECT_EQ(sa::test::readFile(suite.bin / "producto-iniciado.txt"), "iniciado\n")
        << "the product is started without arguments";
    ASSERT_EQ(splashes.size(), 1u);
    EXPECT_EQ(splashes.front(), "Launcher 2.0.1.0");
}

TEST_F(StartUp, AMissingProductIsNamedAndNoSplashShows) {
    // The configuration still names the product, so reading it succeeds and the failure comes at
    // the product start.
    suite.removeProduct();
    make().Ejecuta();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().kind, MessageKind::Error);
    EXPECT_EQ(boxes.last().caption, sa::launcher::kDefaultTitle);
    EXPECT_EQ(boxes.last().text, "No se encuentra el archivo \n" + suite.productPath());
    EXPECT_TRUE(splashes.empty());
}

TEST_F(StartUp, AProductThatCannotRunIsReportedAndNoSplashShows) {
    suite.removeProduct();
    // The file exists but holds plain text, so finding it is not enough: the attempt to run it
    // fails, and the user sees the same box as for a missing product.
    sa::test::writeFile(suite.bin / "ProductoPrueba", "no es un programa");
    make().Ejecuta();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, "No se encuentra el archivo \n" + suite.productPath());
    EXPECT_TRUE(splashes.empty());
}

TEST_F(StartUp, AProductOutsideTheLaunchersFolderIsNeverStarted) {
    fs::create_directories(suite.root / "fuera");
    // A real program that could run stands at the configured path, so the refusal can come from
    // its place alone: bin/../fuera lies outside bin.
    sa::install::placeProgramFile(LAUNCHER_PRODUCTO_PRUEBA, suite.root / "fuera" / "Producto");
    config("[GENERAL]\nverfile=merc1_50.ver\nexename=../fuera/Producto\n");
    make().Ejecuta();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_TRUE(boxes.last().text.startsWith("No se encuentra el archivo \n"));
    EXPECT_TRUE(splashes.empty());
}

TEST_F(StartUp, TheCommonFilesFolderPassesWhenUnsetOrBlank) {
    // LeeConfiguracion is not called here; the check works on the values of a new object.
    LauncherStartUp startUp = make();
    EXPECT_TRUE(startUp.VerificaDirComun());
    // Blanks alone count as no folder at all, so nothing is looked up and no box appears.
    commonDir("   ");
    EXPECT_TRUE(startUp.VerificaDirComun());
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(StartUp, TheCommonFilesFolderNeedsItsProfilesUnlessTheProductIsMercalo) {
    const fs::path comun = suite.root / "comun";
    fs::create_directories(comun);
    commonDir(comun.string());
    // The configuration is deliberately not read yet, so the product does not count as Mercalo and
    // the profiles are required.
    LauncherStartUp startUp = make();
    EXPECT_FALSE(startUp.VerificaDirComun());
    ASSERT_EQ(boxes.count(), 1u);
    // The checks run from the folder to the file and stop at the first failure, with one box each.
    // The missing Roster folder is reported before its library is looked for.
    EXPECT_EQ(boxes.last().text.toStdString(),
              "El directorio \n" + comun.string() + "/Roster/\nNo se encuentra disponible");

    fs::create_directories(comun / "Roster");
    EXPECT_FALSE(startUp.VerificaDirComun());
    EXPECT_EQ(
        boxes.last().text.toStdString(),
        "El archivo \n" + comun.string() + "/Roster/libRoster.so\nNo se encuentra disponible");

    // An empty file is enough: the check asks whether the library is there and does not load it.
    sa::test::writeFile(comun / "Roster" / "libRoster.so", "");
    EXPECT_TRUE(startUp.VerificaDirComun());

    // This brings back the state that failed first. The check can now pass only because the
    // configuration read next makes the product Mercalo.
    fs::remove_all(comun / "Roster");
    config("[GENERAL]\nverfile=merc1_50.ver\nexename=StoreAdmin\n");
    ASSERT_TRUE(startUp.LeeConfiguracion());
    EXPECT_TRUE(startUp.VerificaDirComun());
    // Still the two boxes of the failures above: neither passing check added one.
    EXPECT_EQ(boxes.count(), 2u);
}

TEST_F(StartUp, ANetworkCommonFolderMustLieOnAMappedShare) {
    // With Mercalo the profiles are not asked for, so the result depends on the network folder
    // alone.
    config("[GENERAL]\nverfile=merc1_50.ver\nexename=StoreAdmin\n");
    LauncherStartUp startUp = make();
    ASSERT_TRUE(startUp.LeeConfiguracion());
    commonDir("\\\\srv\\datos\\comun");
    EXPECT_FALSE(startUp.VerificaDirComun());
    ASSERT_EQ(boxes.count(), 1u);
    // The box shows the path as it is checked: backslashes turned into slashes and one slash added
    // at the end.
    EXPECT_EQ(boxes.last().text,
              "La unidad de red \n//srv/datos/comun/\nNo se encuentra disponible");

    // With the share \\SRV\Datos mapped to root/datos, \\srv\datos\comun becomes root/datos/comun,
    // which has to exist. The different spelling shows that server and share match in any case.
    fs::create_directories(suite.root / "datos" / "comun");
    sa::win::setRegistryValue(RootKey::LocalMachine, sa::launcher::TLstdir::kSharesKey,
                              "\\\\SRV\\Datos",
                              RegistryValue::string((suite.root / "datos").string()));
    EXPECT_TRUE(startUp.VerificaDirComun());
    EXPECT_EQ(boxes.count(), 1u);
}

// A path whose drive has no entry under Network, a path without a drive letter and a path that
// already names a share all come back unchanged.
TEST(NetworkPath, OnlyAPersistentlyMappedDriveLetterTurnsIntoItsShare) {
    // The recorded share ends in a backslash and the rest of the path begins with one; the result
    // must hold a single one between apps and prog.
    sa::win::setRegistryValue(RootKey::CurrentUser, "Network\\X", "RemotePath",
                              RegistryValue::string("\\\\srv\\apps\\"));
    EXPECT_EQ(LauncherStartUp::ConvierteRutaRed("X:\\prog\\p.exe"), "\\\\srv\\apps\\prog\\p.exe");
    EXPECT_EQ(LauncherStartUp::ConvierteRutaRed("C:\\prog\\p.exe"), "C:\\prog\\p.exe");
    EXPECT_EQ(LauncherStartUp::ConvierteRutaRed("/opt/suite/bin/StoreAdmin"),
              "/opt/suite/bin/StoreAdmin");
    EXPECT_EQ(LauncherStartUp::ConvierteRutaRed("\\\\srv\\apps\\p.exe"), "\\\\srv\\apps\\p.exe");
}

// The program itself on an installation that mkinstall builds, with the stand-in
// product in place of StoreAdmin: it starts the product, shows the splash for its five
// ticks and ends.
TEST(LauncherProgram, StartsTheProductOfAnInstallationAndEnds) {
    sa::test::TempDir inst("inst");
    sa::install::buildInstallation(
        {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
    const fs::path bin = inst / "bin";
    ASSERT_TRUE(fs::exists(bin / "Launcher"));
    ASSERT_TRUE(fs::exists(bin / "SuiteLauncher"));
    sa::install::placeProgramFile(LAUNCHER_PRODUCTO_PRUEBA, bin / "ProductoPrueba");
    const auto config = sa::win::findNoCase(bin / "suiteconfig.ini");
    ASSERT_TRUE(config);
    // Checked before it is overwritten, because this is the value a user's installation starts
    // with.
    EXPECT_EQ(sa::win::IniFile(*config).readString("GENERAL", "exename"), "StoreAdmin");
    sa::win::IniFile(*config).writeString("GENERAL", "exename", "ProductoPrueba");
    // The installation records its common-files folder, where a product other than
    // Mercalo needs the suite's profiles library: the stand-in product is one.
    sa::test::writeFile(inst / "comun" / "Roster" / "libRoster.so", "");

    ::setenv("SA_REGISTRY", (inst / "registry").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The child takes over the environment as it is at this moment, so the registry folder and the
    // offscreen platform have to be set before it is created.
    sa::test::ChildProcess launcher(bin / "Launcher", {});
    // The splash alone takes about five seconds, five ticks of 1000 ms, so the limit leaves ample
    // time for a slow start.
    EXPECT_EQ(launcher.wait(std::chrono::seconds(30)), 0);
    EXPECT_TRUE(fs::exists(bin / "producto-iniciado.txt"));
}

// What mkinstall puts in place for the Launcher: the configuration, the installed
// product's version file with its stamp, the suite's folders and registry values, all
// of it once.
TEST(LauncherInstallation, RecordsTheProductsStampAndLeavesNothingPending) {
    sa::test::TempDir inst("inst");
    const sa::install::Options options{inst.path(), sa::test::buildBinDir(),
                                       sa::install::defaultDataDir(), false};
    sa::install::buildInstallation(options);
    const fs::path bin = inst / "bin";
    const auto config = sa::win::findNoCase(bin / "suiteconfig.ini");
    ASSERT_TRUE(config);
    EXPECT_EQ(sa::win::IniFile(*config).readString("GENERAL", "verfile"), "merc1_50.ver");

    // The stamp is computed from the installed program itself, so the version file and the
    // registry are each compared with the program and not merely with one another.
    sa::launcher::TCrc32 crc;
    crc.WantEvents = false;
    crc.SetFileName(bin / "StoreAdmin");
    const QString version = QString::fromStdString((bin / "merc1_50.ver").string());
    EXPECT_EQ(sa::launcher::UpdateHandOver::LeeLineaVersion(version), crc.CrcHX());

    ::setenv("SA_REGISTRY", (inst / "registry").c_str(), 1);
    EXPECT_EQ(
        sa::win::registryString(RootKey::LocalMachine, SuiteFolders::kProductKey, "merc1_50.crc"),
        crc.CrcHX().toStdString());
    // The empty splash callback is enough because Ejecuta is not called; this object only reads
    // the configuration.
    LauncherStartUp startUp(QString::fromStdString(bin.string()), {});
    ASSERT_TRUE(startUp.LeeConfiguracion());
    sa::launcher::UpdateHandOver handOver(startUp.values(), [] { return true; });
    // This call has to come first: it also reads the folders in which the pending check looks for
    // version files.
    EXPECT_TRUE(handOver.VerificaActualizacion());
    EXPECT_FALSE(handOver.HayActualizacionPendiente());
    // In an installation the suite launcher lies in bin next to the Launcher, unlike the test
    // fixture with its separate suite folder.
    EXPECT_EQ(handOver.ObtenDirLanzadorSuite().toStdString(), bin.string() + "/");
    EXPECT_TRUE(handOver.ValidaLanzadorSuite(handOver.ObtenDirLanzadorSuite()));

    // A second build over the same folder reports what it does. No line may mention the Launcher's
    // items, which shows that they were complete after the first build.
    const auto again = sa::install::buildInstallation(options);
    for (const std::string& line : again.lines)
        for (const char* mine : {"Launcher", "merc1_50", "suite/"})
            EXPECT_EQ(line.find(mine), std::string::npos) << line;
}
