/*
 * Checks the two start-up steps that deal with the database engine's registry keys: VerificaBDE,
 * which decides whether the engine's folders exist, and ActivaLocalShare, which changes one
 * setting. The tests write the keys they need, call the function and look at its answer or at the
 * value left behind. They share the registry's Borland branch, so a test that depends on missing
 * keys clears it first with limpia.
 */
#include "startup/VerificaBDE.h"

#include "settings/StoreAdminRegistry.h"
#include "testsupport/TestSupport.h"
#include "winqt/RegistryKey.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sa::storeadmin;
using sa::win::RegistryKey;
using sa::win::RootKey;

namespace {

const QString kBlw32 = QString::fromLatin1(kLlaveBdeBlw32);
const QString kMotor = QString::fromLatin1(kLlaveBde);
const QString kInit = QString::fromLatin1(kLlaveBdeInit);

// Removes the whole branch, and with it the three keys named above, so no value of an earlier case
// remains.
void limpia() {
    RegistryKey(RootKey::LocalMachine, "Software\\Borland").remove();
}

}  // namespace

TEST(VerificaBDE, ChecksTheEngineFoldersNamedInTheRegistry) {
    sa::test::TempDir motor("bde");
    const QString existe = QString::fromStdString(motor.path().string());
    QString conBarras = existe;
    // The same existing folder spelled with backslashes, which the check must accept as well.
    conBarras.replace(u'/', u'\\');
    const QString falta = existe + "/falta";
    struct Caso {
        const char* what;
        std::function<void()> prepara;
        bool pasa;
    };
    auto blapipath = [](const QString& v) {
        RegistryKey::create(RootKey::LocalMachine, kBlw32).writeString("BLAPIPATH", v);
    };
    auto dllpath = [](const QString& v) {
        RegistryKey::create(RootKey::LocalMachine, kMotor).writeString("DLLPATH", v);
    };
    // BLAPIPATH is required and passes if its first or second folder exists. An empty entry still
    // takes a place: in "falta;;existe" the existing folder is third and does not count. The
    // engine key is optional, but once present its DLLPATH must pass too.
    const std::vector<Caso> casos = {
        {"one folder that exists", [&] { blapipath(existe); }, true},
        {"the first of two missing, the second there", [&] { blapipath(falta + ";" + existe); },
         true},
        {"the first there, the second missing", [&] { blapipath(existe + ";" + falta); }, true},
        {"a path written with backslashes", [&] { blapipath(conBarras); }, true},
        {"two missing folders", [&] { blapipath(falta + ";" + falta + "2"); }, false},
        {"only a third folder exists", [&] { blapipath(falta + ";;" + existe); }, false},
        {"no BLW32 key", [] {}, false},
        {"a BLW32 key without BLAPIPATH",
         [] { RegistryKey::create(RootKey::LocalMachine, kBlw32); }, false},
        {"an engine key with a missing folder",
         [&] {
             blapipath(existe);
             dllpath(falta);
         },
         false},
        {"an engine key whose second folder exists",
         [&] {
             blapipath(existe);
             dllpath(falta + ";" + existe);
         },
         true},
        {"an engine key without DLLPATH",
         [&] {
             // The key without its value fails, although the earlier cases pass with no engine key
             // at all.
             blapipath(existe);
             RegistryKey::create(RootKey::LocalMachine, kMotor);
         },
         false},
        {"a good engine key but no BLW32 key", [&] { dllpath(existe); }, false},
    };
    for (const Caso& c : casos) {
        // Cleared before each case, because several of them rely on a key being absent.
        limpia();
        c.prepara();
        EXPECT_EQ(VerificaBDE(), c.pasa) << c.what;
    }
    limpia();
}

// The comparison heeds case and blanks: "FALSE" becomes "TRUE", while "false" and "FALSE " with
// its trailing blank stay as written.
TEST(ActivaLocalShare, SwitchesOnlyTheExactTextFalse) {
    const struct {
        const char* antes;
        const char* despues;
    } casos[] = {{"FALSE", "TRUE"},
                 {"false", "false"},
                 {"False", "False"},
                 {"TRUE", "TRUE"},
                 {"FALSE ", "FALSE "}};
    for (const auto& c : casos) {
        RegistryKey::create(RootKey::LocalMachine, kInit).writeString("LOCAL SHARE", c.antes);
        ActivaLocalShare();
        // Read under another spelling than it was written with, since value names do not depend on
        // case.
        EXPECT_EQ(RegistryKey(RootKey::LocalMachine, kInit).readString("Local share"),
                  QString::fromLatin1(c.despues))
            << c.antes;
    }
}

// A missing key is not created, and an existing key without the value gets none.
TEST(ActivaLocalShare, LeavesAMissingKeyOrValueAlone) {
    limpia();
    ActivaLocalShare();
    EXPECT_FALSE(RegistryKey(RootKey::LocalMachine, kInit).exists());
    RegistryKey::create(RootKey::LocalMachine, kInit);
    ActivaLocalShare();
    EXPECT_TRUE(RegistryKey(RootKey::LocalMachine, kInit).valueNames().isEmpty());
}
