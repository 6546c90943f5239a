// The update hand-over against the stand-in suite launcher and update program: the
// stamps, the pending decision, and the passes over the answer file.
#include "LauncherFixture.h"

#include "error/Error.h"
#include "launcher/LauncherStartUp.h"
#include "launcher/UpdateHandOver.h"
#include "messages/testing/ScriptedMessages.h"
#include "win/Registry.h"

#include <gtest/gtest.h>

using sa::launcher::LauncherStartUp;
using sa::launcher::LauncherValues;
using sa::launcher::UpdateHandOver;
using sa::ui::ScriptedMessages;
using sa::win::RootKey;

namespace {

// Offers two ways in: run() goes through the whole start-up as the program does, while parts()
// gives the hand-over alone so that its steps can be called and their results inspected.
struct HandOver : ::testing::Test {
    SuiteFolders suite;
    ScriptedMessages boxes;
    std::vector<QString> splashes;

    void run() {
        LauncherStartUp startUp(suite.binDir(),
                                [this](const QString& t) { splashes.push_back(t); });
        startUp.Ejecuta();
    }
    // A hand-over on the configuration, for calling its operations one by one.
    struct Parts {
        // Declared before handOver because members are built in this order and the hand-over is
        // given this object. It works on it directly: folders and stamps it reads appear here.
        LauncherValues values;
        int productStarts = 0;
        // Stands in for starting the product: it counts the calls and reports success, so no
        // process is started.
        UpdateHandOver handOver{values, [this] {
                                    ++productStarts;
                                    return true;
                                }};
    };
    // Returned by pointer so that the object never moves. The hand-over works on values inside it
    // and the callback holds its address, and both would be left behind by a move.
    std::unique_ptr<Parts> parts() {
        auto p = std::make_unique<Parts>();
        LauncherStartUp startUp(suite.binDir(), {});
        EXPECT_TRUE(startUp.LeeConfiguracion());
        // The hand-over already exists at this point; assigning fills the very object it works on.
        p->values = startUp.values();
        return p;
    }
    // The text "(none)" keeps a missing value apart from one that is recorded but empty.
    std::string productStamp() {
        return suite.machineString(SuiteFolders::kProductKey, "merc1_50.crc").value_or("(none)");
    }
};

}  // namespace

TEST(VersionFileStamp, IsLineSixAfterItsFirstFiveCharacters) {
    sa::test::TempDir dir("ver");
    // The prefix is dropped only from a line longer than five characters. "CRC= 0A1B2C3D" has
    // thirteen and leaves eight, "ABCDEF" leaves "F", but "ABCDE" is returned whole. Line ends do
    // not count, so CR LF gives the same stamp as LF.
    const struct {
        const char* what;
        std::string text;
        const char* stamp;
    } cases[] = {
        {"thirteen characters give the last eight", "1\n2\n3\n4\n5\nCRC= 0A1B2C3D\n", "0A1B2C3D"},
        {"a CR LF line", "1\r\n2\r\n3\r\n4\r\n5\r\nCRC= 0A1B2C3D\r\n", "0A1B2C3D"},
        {"five characters are taken whole", "1\n2\n3\n4\n5\nABCDE\n", "ABCDE"},
        {"six characters give the last one", "1\n2\n3\n4\n5\nABCDEF\n", "F"},
        {"a last line without a break", "1\n2\n3\n4\n5\nCRC= 12345678", "12345678"},
        {"exactly five lines give nothing", "1\n2\n3\n4\n5\n", ""},
        {"an empty sixth line gives nothing", "1\n2\n3\n4\n5\n\n7\n", ""},
    };
    for (const auto& c : cases) {
        sa::test::writeFile(dir / "p.ver", c.text);
        EXPECT_EQ(UpdateHandOver::LeeLineaVersion(QString::fromStdString((dir / "p.ver").string())),
                  c.stamp)
            << c.what;
    }
    // A file that does not exist gives an empty stamp and no error, unlike one that exists but
    // fails while being read.
    EXPECT_EQ(UpdateHandOver::LeeLineaVersion(QString::fromStdString((dir / "no.ver").string())),
              "");
}

TEST(LauncherVersions, CompareAsOlderEqualNewerOrNotComparable) {
    // The results are 0 for older, 1 for equal, 2 for newer and 3 for not comparable. Parts
    // compare as numbers, so 1.00.8 is older than 1.0.10 although the text "8" sorts after "10",
    // and 00 equals 0. Missing parts count as zero, which makes an empty version equal to 0.0. A
    // part that is no number gives 3.
    const struct {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"1.00.8", "1.0.10", 0}, {"2", "1.9", 2},           {"1.00.10", "1.00.8", 2},
        {"1.00.7", "1.00.8", 0}, {"1.0.x", "1.00.8", 3},    {"1.00.8", "1.0.8", 1},
        {"", "0.0", 1},          {"1.0.10.0", "1.00.8", 2}, {"a", "1", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateHandOver::ComparaVersiones(c.a, c.b), c.result) << c.a << " / " << c.b;
}

// The value is compared as it stands: lower case or a trailing space already means that the
// product is not updated through the suite launcher.
TEST_F(HandOver, OnlyOrigenUredExactlyHandsOver) {
    const struct {
        std::optional<std::string> origen;
        bool handOver;
    } cases[] = {
        {std::nullopt, false}, {"ured", false}, {"URED ", false}, {"LOCAL", false}, {"URED", true}};
    // The case without a value has to come first, because nothing in this loop removes the value
    // once a later case has written it.
    for (const auto& c : cases) {
        if (c.origen)
            suite.updatedThroughSuite(*c.origen);
        auto p = parts();
        EXPECT_EQ(p->handOver.VerificaActualizacion(), c.handOver) << c.origen.value_or("(none)");
        // The folders are filled in whatever the answer is, each with a slash at its end, so file
        // names can be appended directly.
        EXPECT_EQ(p->values.DirTemporal.toStdString(), suite.temp.string() + "/");
        EXPECT_EQ(p->values.DirVersiones.toStdString(), suite.versions.string() + "/");
    }
}

TEST_F(HandOver, MissingStampsReadAndAreRecordedAsZeros) {
    // Creates the product's key through OrigenActualizacion but gives no stamp, so both stamps are
    // missing while both keys exist.
    suite.updatedThroughSuite();
    auto p = parts();
    p->handOver.LeeSellosActualizacion();
    EXPECT_EQ(p->values.SelloSuite, "00000000");
    EXPECT_EQ(p->values.SelloProducto, "00000000");
    // The zeros are not just a default in memory: reading also writes them back, so the registry
    // holds a stamp afterwards.
    EXPECT_EQ(suite.machineString(UpdateHandOver::kSuiteKey, "CRC"), "00000000");
    EXPECT_EQ(productStamp(), "00000000");
}

// The product's key is never created here. Its absence has to be told apart from a missing stamp,
// where zeros would be recorded.
TEST_F(HandOver, WithoutTheProductsKeyItsStampStaysEmptyAndNothingIsCreated) {
    auto p = parts();
    p->handOver.LeeSellosActualizacion();
    EXPECT_TRUE(p->values.SelloProducto.isEmpty());
    EXPECT_FALSE(sa::win::registryKeyExists(RootKey::LocalMachine, SuiteFolders::kProductKey));
}

// An update is pending when a version file in the update folder holds a stamp other than the
// recorded one: 22222222 against 33333333 is pending, 22222222 against itself is not. A missing
// version file decides nothing. A suite stamp of zeros takes the suite launcher out of the
// comparison, and the product's stamps then decide alone.
TEST_F(HandOver, PendingDecisions) {
    const struct {
        const char* what;
        std::optional<std::string> suiteStamp;    // recorded
        std::optional<std::string> suiteFile;     // the suite launcher's version file
        std::optional<std::string> productStamp;  // recorded
        std::optional<std::string> productFile;   // the product's version file
        bool pending;
    } cases[] = {
        {"nothing in the update folder", "11111111", std::nullopt, "22222222", std::nullopt, false},
        {"the same product stamp", "11111111", std::nullopt, "22222222", "22222222", false},
        {"another product stamp", "11111111", std::nullopt, "22222222", "33333333", true},
        {"a product stamp missing everywhere", std::nullopt, std::nullopt, std::nullopt, "33333333",
         true},
        {"another suite stamp", "11111111", "44444444", "22222222", std::nullopt, true},
        {"a suite stamp of zeros never counts", "00000000", "44444444", "22222222", std::nullopt,
         false},
        {"a suite stamp of zeros, then the product", "00000000", "44444444", "22222222", "33333333",
         true},
        {"the same suite stamp", "11111111", "11111111", "22222222", "22222222", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Deleting the whole key drops the suite stamp of the case before. VersionDir goes with it
        // and has to be written again, or the version files would not be found.
        sa::win::deleteRegistryKey(RootKey::LocalMachine, UpdateHandOver::kSuiteKey);
        sa::win::setRegistryValue(RootKey::LocalMachine, UpdateHandOver::kSuiteKey, "VersionDir",
                                  sa::win::RegistryValue::string(suite.versions.string()));
        // Version files of the case before must not remain, since the mere presence of one can
        // make an update pending.
        fs::remove_all(suite.versions);
        fs::create_directories(suite.versions);
        if (c.suiteStamp)
            suite.setSuiteStamp(*c.suiteStamp);
        suite.updatedThroughSuite("URED", c.productStamp);
        if (c.suiteFile)
            SuiteFolders::writeVersionFile(suite.versions / suite.suiteVersionFileName(),
                                           *c.suiteFile);
        if (c.productFile)
            SuiteFolders::writeVersionFile(suite.versions / "merc1_50.ver", *c.productFile);
        // Created after the registry and the files are in place, so that the hand-over sees this
        // case and not the last one.
        auto p = parts();
        // Besides its answer, this call reads VersionDir into the values, and the pending check
        // needs that folder.
        ASSERT_TRUE(p->handOver.VerificaActualizacion());
        EXPECT_EQ(p->handOver.HayActualizacionPendiente(), c.pending);
    }
}

// A version file whose reading fails (even for root: its bytes are the process's
// unmapped first page) holds no stamp to compare: it starts no update.
TEST_F(HandOver, AVersionFileThatCannotBeReadIsNoPendingUpdate) {
    // The reading itself throws. The pending check below meets the same failure and has to turn it
    // into "not pending" instead of letting it stop the start-up.
    EXPECT_THROW(UpdateHandOver::LeeLineaVersion(QStringLiteral("/proc/self/mem")), sa::Error);
    for (const bool deLaSuite : {false, true}) {
        SCOPED_TRACE(deLaSuite ? "the suite launcher's" : "the product's");
        sa::win::deleteRegistryKey(RootKey::LocalMachine, UpdateHandOver::kSuiteKey);
        sa::win::setRegistryValue(RootKey::LocalMachine, UpdateHandOver::kSuiteKey, "VersionDir",
                                  sa::win::RegistryValue::string(suite.versions.string()));
        fs::remove_all(suite.versions);
        fs::create_directories(suite.versions);
        // The stamp must not be zeros: the suite launcher's file would then not count, and its
        // case would pass without testing a failed reading.
        suite.setSuiteStamp("11111111");
        suite.updatedThroughSuite("URED", std::string("22222222"));
        // The link gives the version file its expected name, so it is found like any other and
        // fails only when its bytes are read.
        fs::create_symlink("/proc/self/mem",
                           suite.versions / (deLaSuite ? suite.suiteVersionFileName()
                                                       : std::string("merc1_50.ver")));
        auto p = parts();
        ASSERT_TRUE(p->handOver.VerificaActualizacion());
        EXPECT_FALSE(p->handOver.HayActualizacionPendiente());
    }
}

TEST_F(HandOver, TheSuiteLauncherIsValidFromVersion1_00_8) {
    auto p = parts();
    const QString dir = p->handOver.ObtenDirLanzadorSuite();
    EXPECT_EQ(dir.toStdString(), suite.suite.string() + "/");
    EXPECT_TRUE(p->handOver.ValidaLanzadorSuite(dir)) << "the stand-in is 1.0.10.0";
    // Without the program there is no version to compare, and the folder stops being valid
    // although its path has not changed.
    fs::remove(suite.suite / "SuiteLauncher");
    EXPECT_FALSE(p->handOver.ValidaLanzadorSuite(dir));
}

TEST_F(HandOver, WithoutItsAppPathTheSuiteFolderIsEmpty) {
    auto p = parts();
    // In turn: no value, a file name without a folder, a relative path, and an absolute path whose
    // folder does not exist. Each gives an empty folder, which callers can take as "no suite
    // launcher".
    const char* values[] = {"", "suitelauncher.exe", "relativa/suitelauncher.exe",
                            "/no/existe/suitelauncher.exe"};
    for (const char* value : values) {
        sa::win::setRegistryValue(RootKey::LocalMachine, UpdateHandOver::kAppPathKey, "",
                                  sa::win::RegistryValue::string(value));
        EXPECT_TRUE(p->handOver.ObtenDirLanzadorSuite().isEmpty()) << value;
    }
}

TEST_F(HandOver, WithNothingPendingTheProductStartsWithItsSplash) {
    suite.updatedThroughSuite("URED", "22222222");
    // The file carries the recorded stamp, so the product is updated through the suite but has
    // nothing to fetch, and the start goes the ordinary way with its splash.
    SuiteFolders::writeVersionFile(suite.versions / "merc1_50.ver", "22222222");
    run();
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_TRUE(suite.productStarted());
    EXPECT_EQ(splashes.size(), 1u);
    EXPECT_TRUE(suite.log().empty()) << "the suite launcher did not run";
}

TEST_F(HandOver, ASuccessfulUpdateStartsTheProductWithoutSplash) {
    suite.updatedThroughSuite("URED", "22222222");
    // A suite stamp is recorded but the update folder has no version file for the suite launcher,
    // so the product's stamp alone makes the update pending.
    suite.setSuiteStamp("11111111");
    SuiteFolders::writeVersionFile(suite.versions / "merc1_50.ver", "33333333");
    // Taken for the new answer, this numero=1 would lead to a run of SuiteUpdate. The single line
    // in the log shows that it was not.
    sa::test::writeFile(suite.temp / "launchparams.ini", "[ERROR]\nnumero=1\n");  // an old answer
    run();
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(suite.log(), std::vector<std::string>({"SuiteLauncher merc1_50.ver@"}));
    EXPECT_EQ(productStamp(), "33333333") << "the stand-in recorded the new stamp";
    EXPECT_TRUE(suite.productStarted());
    // The splash belongs to the direct start; after a hand-over the product is started without it.
    EXPECT_TRUE(splashes.empty());
    EXPECT_FALSE(fs::exists(suite.temp / "launchparams.ini")) << "the answer is deleted after use";
}

TEST_F(HandOver, ThreeFailedUpdatesInARowEndWithoutTheProduct) {
    // The suite launcher's own update is pending, but the update folder lacks the
    // product's version file, so every run of the stand-in answers numero=1.
    suite.updatedThroughSuite("URED", "22222222");
    suite.setSuiteStamp("11111111");
    SuiteFolders::writeVersionFile(suite.versions / suite.suiteVersionFileName(), "44444444");
    suite.removeProduct();  // any attempt to start it would show a box
    run();
    // The first run fails, and each of three retries runs the update program and then the suite
    // launcher again. That makes four runs of SuiteLauncher and three of SuiteUpdate; the failure
    // of the fourth run ends the loop without starting the product.
    EXPECT_EQ(suite.log(), std::vector<std::string>({
                               "SuiteLauncher merc1_50.ver@",
                               "SuiteUpdate #",
                               "SuiteLauncher merc1_50.ver@",
                               "SuiteUpdate #",
                               "SuiteLauncher merc1_50.ver@",
                               "SuiteUpdate #",
                               "SuiteLauncher merc1_50.ver@",
                           }));
    EXPECT_EQ(boxes.count(), 0u) << "the product was never started";
    EXPECT_TRUE(splashes.empty());
    EXPECT_EQ(suite.machineString(UpdateHandOver::kSuiteKey, "CRC"), "44444444")
        << "the update program recorded the suite's stamp";
    EXPECT_FALSE(fs::exists(suite.temp / "launchparams.ini"));
}

TEST_F(HandOver, ARetryThatSucceedsStartsTheProduct) {
    // First run answers 1 (no product version file yet); the update program then
    // brings it, as a real update would, so the retry answers 0.
    suite.updatedThroughSuite("URED", "22222222");
    suite.setSuiteStamp("11111111");
    SuiteFolders::writeVersionFile(suite.versions / suite.suiteVersionFileName(), "44444444");
    // The answer file of a first pass, as a suite launcher that failed once leaves it.
    auto p = parts();
    // Needed for its side effect too: it reads TempDir, where the answer file is looked for.
    ASSERT_TRUE(p->handOver.VerificaActualizacion());
    sa::test::writeFile(suite.temp / "launchparams.ini", "[ERROR]\nnumero=1\n");
    // Already in place before the answer is processed, so the suite launcher finds it on the retry
    // and succeeds.
    SuiteFolders::writeVersionFile(suite.versions / "merc1_50.ver", "33333333");
    // Enters at the answer, as if the first run had just ended. The log therefore begins with
    // SuiteUpdate and has no earlier SuiteLauncher line.
    p->handOver.ProcesaResultadoActualizacion();
    EXPECT_EQ(suite.log(),
              std::vector<std::string>({"SuiteUpdate #", "SuiteLauncher merc1_50.ver@"}));
    // One start in total: the failed first answer did not start the product, the good second one
    // did.
    EXPECT_EQ(p->productStarts, 1);
}

// A retry needs numero=1 in the section ERROR. Any other number, a text that is no number, a
// missing section or a missing file all lead straight to the product.
TEST_F(HandOver, WithoutAnAnswerFileTheProductStarts) {
    const struct {
        const char* what;
        std::string text;
        bool present;
    } cases[] = {{"no answer file", "", false},
                 {"numero 0", "[ERROR]\nnumero=0\n", true},
                 {"numero 2", "[ERROR]\nnumero=2\n", true},
                 {"no number", "[ERROR]\nnumero=uno\n", true},
                 {"no section", "[OTRA]\nnumero=1\n", true}};
    for (const auto& c : cases) {
        auto p = parts();
        // False because OrigenActualizacion was never written. The folders are read regardless,
        // and the answer file is found through them.
        ASSERT_FALSE(p->handOver.VerificaActualizacion());  // reads the folders
        // Clears what an earlier case may have left, so that a case without a file really has
        // none.
        fs::remove(suite.temp / "launchparams.ini");
        if (c.present)
            sa::test::writeFile(suite.temp / "launchparams.ini", c.text);
        p->handOver.ProcesaResultadoActualizacion();
        EXPECT_EQ(p->productStarts, 1) << c.what;
    }
    // Checked once after the loop: none of the cases ran the suite launcher or the update program.
    EXPECT_TRUE(suite.log().empty());
}

TEST_F(HandOver, AMissingSuiteFolderIsReportedAndTheProductStillStarts) {
    suite.updatedThroughSuite("URED", "22222222");
    SuiteFolders::writeVersionFile(suite.versions / "merc1_50.ver", "33333333");
    // Removes the default value that leads to the suite folder. The update stays pending, so the
    // hand-over begins and fails at finding the suite launcher.
    sa::win::deleteRegistryValue(RootKey::LocalMachine, UpdateHandOver::kAppPathKey, "");
    run();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, "No se encuentra el archivo SuiteLauncher.exe");
    EXPECT_EQ(boxes.last().caption, sa::launcher::kDefaultTitle);
    // A failed hand-over must not keep the user from working: after the box the product starts,
    // without a splash as on the other paths through the hand-over.
    EXPECT_TRUE(suite.productStarted());
    EXPECT_TRUE(splashes.empty());
}

TEST_F(HandOver, ASuiteLauncherThatCannotRunIsReportedByTheVersionFile) {
    suite.updatedThroughSuite("URED", "22222222");
    SuiteFolders::writeVersionFile(suite.versions / "merc1_50.ver", "33333333");
    auto p = parts();
    ASSERT_TRUE(p->handOver.VerificaActualizacion());
    // A copy of its own, not the link into the build, loses its execute bits.
    const fs::path launcher = suite.suite / "SuiteLauncher";
    // Has to go before the copy, because copy_file refuses a target that exists. Changing
    // permissions through a link would moreover change the file it points to.
    fs::remove(launcher);
    fs::copy_file(sa::test::buildBinDir() / "SuiteLauncher", launcher);
    // The file can still be found and read; it is running it that fails, which separates this case
    // from a missing suite launcher.
    fs::permissions(launcher, fs::perms::owner_read | fs::perms::group_read);
    p->handOver.EjecutaLanzadorSuite(p->values.TextoSplash);
    ASSERT_EQ(boxes.count(), 1u);
    // The box names the product's version file, not the program that failed to run, and its text
    // ends in a full stop unlike the box for a missing suite folder.
    EXPECT_EQ(boxes.last().text, "No se encuentra el archivo merc1_50.ver.");
}
