/*
 * Exercises the registry kept in text files, at two levels. The RegistryHive tests work in memory:
 * they parse text, change keys and values, and compare what text() writes back, including for
 * damaged, random and oversized input. The RegistryFiles tests go through the free functions,
 * which find the hive file of a root key and read or rewrite it. These share the folder named by
 * SA_REGISTRY, which must be set before they run, and some of them count on a hive that earlier
 * tests have left alone.
 */
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"
#include "win/Registry.h"
#include "win/WinPaths.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <random>

namespace fs = std::filesystem;
using sa::test::TempDir;
using namespace sa::win;

namespace {

// Out of order on purpose: Software\Tolvane comes after its own subkeys, and Software has no
// section at all. The parser must accept both, and the writer must put them right.
const char* const kHandWritten =
    "StoreSuite registry hive 1\n"
    "\n"
    "[Software\\Tolvane\\StoreAdmin]\n"
    "\n"
    "[Software\\Tolvane\\StoreAdmin\\General]\n"
    "@=\"default\"\n"
    "\"Datos\"=hex:00,FF,0A\n"
    "\"ERPSYNC\"=dword:00000001\n"
    "\"Grande\"=qword:0000000100000000\n"
    "\"Ruta\"=expand:\"%HOME%/x\"\n"
    "\"Texto\"=\"a \\\"b\\\" c\\\\d\\ne\\x01\"\n"
    "\n"
    "[Software\\Tolvane]\n";

}  // namespace

TEST(RegistryHive, ParsesTheDocumentedFormat) {
    std::vector<std::string> problems;
    RegistryHive hive = RegistryHive::parse(kHandWritten, &problems);
    EXPECT_TRUE(problems.empty());
    const char* general = "Software\\Tolvane\\StoreAdmin\\General";
    EXPECT_EQ(hive.value(general, ""), RegistryValue::string("default"));
    // The length is given because the data begins with a NUL byte, where a string built from the
    // bare literal would end. The three bytes are 00, FF and 0A.
    EXPECT_EQ(hive.value(general, "Datos"), RegistryValue::binary(std::string("\0\xFF\n", 3)));
    EXPECT_EQ(hive.value(general, "ERPSYNC"), RegistryValue::dword(1));
    // 0000000100000000 is 2 to the power 32, the first number too large for a dword, so a reader
    // that cut it to 32 bits would give 0.
    EXPECT_EQ(hive.value(general, "Grande"), RegistryValue::qword(0x100000000ull));
    EXPECT_EQ(hive.value(general, "Ruta"), RegistryValue::expandString("%HOME%/x"));
    EXPECT_EQ(hive.value(general, "Texto"), RegistryValue::string("a \"b\" c\\d\ne\x01"));
    // No section names this key; it exists because keys below it do.
    EXPECT_TRUE(hive.keyExists("Software"));
    // Written back in the order of folded paths, the same text.
    RegistryHive again = RegistryHive::parse(hive.text());
    EXPECT_EQ(again.text(), hive.text());
    // Compared with the hand-written text, [Software] has been added and [Software\Tolvane] stands
    // before its subkeys.
    EXPECT_EQ(hive.text(),
              "StoreSuite registry hive 1\n\n[Software]\n\n[Software\\Tolvane]\n\n"
              "[Software\\Tolvane\\StoreAdmin]\n\n"
              "[Software\\Tolvane\\StoreAdmin\\General]\n"
              "@=\"default\"\n\"Datos\"=hex:00,FF,0A\n\"ERPSYNC\"=dword:00000001\n"
              "\"Grande\"=qword:0000000100000000\n\"Ruta\"=expand:\"%HOME%/x\"\n"
              "\"Texto\"=\"a \\\"b\\\" c\\\\d\\ne\\x01\"\n");
}

TEST(RegistryHive, KeysAndValuesAreFoundWithoutRegardToCase) {
    RegistryHive hive;
    // Leading, doubled and trailing backslashes are ignored, so this is the same key as
    // Software\Tolvane\StoreAdmin\General.
    hive.setValue("\\Software\\TOLVANE\\StoreAdmin\\\\General\\", "ERPSYNC",
                  RegistryValue::dword(0));
    // Replaces the 0 written above instead of adding a second value. The data becomes 1, while the
    // name stays ERPSYNC as first written.
    hive.setValue("software\\tolvane\\storeadmin\\general", "erpsync", RegistryValue::dword(1));
    hive.setValue("Software\\Tolvane\\StoreAdmin\\General", "WebSync", RegistryValue::dword(1));
    hive.createKey("SOFTWARE\\Tolvane\\StoreAdmin\\Principal");

    EXPECT_EQ(hive.value("SOFTWARE\\tolvane\\STOREADMIN\\general", "ErpSync"),
              RegistryValue::dword(1));
    EXPECT_EQ(hive.valueNames("Software\\Tolvane\\StoreAdmin\\General"),
              (std::vector<std::string>{"ERPSYNC", "WebSync"}));  // first spelling kept
    EXPECT_EQ(hive.subKeyNames("software\\tolvane\\storeadmin"),
              (std::vector<std::string>{"General", "Principal"}));
    // The empty path is the root of the hive, and its subkeys are the top-level keys.
    EXPECT_EQ(hive.subKeyNames(""), std::vector<std::string>{"Software"});
    EXPECT_TRUE(hive.keyExists("Software\\Tolvane"));  // parents are created

    EXPECT_TRUE(hive.deleteValue("Software\\Tolvane\\StoreAdmin\\General", "WEBSYNC"));
    // The result tells whether something was removed, so the same call gives false the second
    // time.
    EXPECT_FALSE(hive.deleteValue("Software\\Tolvane\\StoreAdmin\\General", "WEBSYNC"));
    EXPECT_TRUE(hive.deleteKey("software\\TOLVANE"));
    EXPECT_FALSE(hive.keyExists("Software\\Tolvane\\StoreAdmin\\General"));
    // Deleting a key takes what is below it but leaves its parent, even one that is now empty.
    EXPECT_TRUE(hive.keyExists("Software"));
    // The root holds keys only; a value must belong to a named key.
    EXPECT_THROW(hive.setValue("", "x", RegistryValue::string("y")), RegistryError);
}

TEST(RegistryHive, DamagedTextIsReadAsFarAsItCanBe) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<RegistryValue> ok;  // value "ok" of key "K"
        std::size_t problems;
    };
    // The six problems of the mixed case are the bad dword, the string without its closing quote,
    // the name without data, the hex list ending in a comma, the unclosed [broken, and the value
    // "e" after it. That last line is well formed, but a broken key line leaves no current key, so
    // it must not land in K. A missing header costs one problem and the rest is still read, yet an
    // empty text has none.
    const std::vector<Case> cases = {
        {"no header", "[K]\n\"ok\"=\"1\"\n", RegistryValue::string("1"), 1},
        {"garbage bytes", std::string("\x00\xFF\xFE[[[\n", 7) + "[K]\n\"ok\"=\"1\"\n",
         RegistryValue::string("1"), 2},
        {"bad lines among good ones",
         "StoreSuite registry hive 1\n[K]\n\"a\"=dword:xyz\n\"b\"=\"unterminated\n"
         "\"c\"\n\"d\"=hex:01,\n\"ok\"=dword:00000002\n[broken\n\"e\"=\"1\"\n",
         RegistryValue::dword(2), 6},
        {"a value outside any key", "StoreSuite registry hive 1\n\"x\"=\"1\"\n[K]\n", {}, 1},
        {"truncated", "StoreSuite registry hive 1\n[K]\n\"ok\"=\"1", {}, 1},
        {"empty file", "", {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        RegistryHive hive = RegistryHive::parse(c.text, &problems);
        EXPECT_EQ(hive.value("K", "ok"), c.ok) << c.name;
        EXPECT_EQ(problems.size(), c.problems) << c.name;
    }
}

TEST(RegistryFiles, HivesLiveInTheRegistryFolderOrTheUsersProfile) {
    std::string sandbox = std::getenv("SA_REGISTRY");
    EXPECT_EQ(hiveFile(RootKey::LocalMachine), fs::path(sandbox) / "HKEY_LOCAL_MACHINE.reg");
    EXPECT_EQ(hiveFile(RootKey::CurrentUser), fs::path(sandbox) / "HKEY_CURRENT_USER.reg");
    EXPECT_EQ(hiveFile(RootKey::ClassesRoot), fs::path(sandbox) / "HKEY_LOCAL_MACHINE.reg");

    // hiveFile follows the environment at each call, so both paths are taken while the variable is
    // unset. It is put back before anything is checked, as later tests in this process would
    // otherwise write outside the sandbox.
    unsetenv("SA_REGISTRY");
    fs::path user = hiveFile(RootKey::CurrentUser);
    fs::path machine = hiveFile(RootKey::Users);
    setenv("SA_REGISTRY", sandbox.c_str(), 1);
    EXPECT_EQ(user, fs::path(std::getenv("XDG_CONFIG_HOME")) /
                        "StoreSuite/registry/HKEY_CURRENT_USER.reg");
    // Without the variable, the hives other than the user's own lie in a registry folder beside
    // the program folder, not inside it.
    EXPECT_EQ(machine, programDir().parent_path() / "registry/HKEY_USERS.reg");

    EXPECT_EQ(rootKeyFromName("hkey_current_user"), RootKey::CurrentUser);
    // A root name outside the supported set gives no key and does not fall back to another.
    EXPECT_EQ(rootKeyFromName("HKEY_DYN_DATA"), std::nullopt);
}

TEST(RegistryFiles, ValuesRoundTripThroughTheHiveFile) {
    const char* key = "Software\\Tolvane\\StoreAdmin\\Principal";
    setRegistryValue(RootKey::CurrentUser, key, "frmEstado", RegistryValue::string("wsMaximized"));
    setRegistryValue(RootKey::CurrentUser, key, "frmAlto", RegistryValue::dword(462));
    EXPECT_EQ(registryString(RootKey::CurrentUser, "SOFTWARE\\tolvane\\storeadmin\\principal",
                             "FRMESTADO"),
              "wsMaximized");
    EXPECT_EQ(registryString(RootKey::CurrentUser, key, "frmAlto"), std::nullopt);  // a number
    EXPECT_EQ(registryValue(RootKey::CurrentUser, key, "frmAlto"), RegistryValue::dword(462));
    EXPECT_FALSE(registryKeyExists(RootKey::LocalMachine, key));  // another hive

    // HKEY_CLASSES_ROOT is the machine's Software\Classes.
    setRegistryValue(RootKey::ClassesRoot, "htmlfile\\shell\\Edit\\Command", "",
                     RegistryValue::string("editor %1"));
    // The empty value name is the key's default value, written as @ in the file.
    EXPECT_EQ(registryString(RootKey::LocalMachine,
                             "SOFTWARE\\Classes\\htmlfile\\shell\\Edit\\Command", ""),
              "editor %1");

    EXPECT_TRUE(deleteRegistryValue(RootKey::CurrentUser, key, "FRMALTO"));
    EXPECT_EQ(registryValueNames(RootKey::CurrentUser, key), std::vector<std::string>{"frmEstado"});
    // Takes the whole branch, and with it the value still left in Principal.
    EXPECT_TRUE(deleteRegistryKey(RootKey::CurrentUser, "Software\\Tolvane"));
    EXPECT_FALSE(registryKeyExists(RootKey::CurrentUser, key));
}

TEST(RegistryFiles, NothingIsWrittenWhenNothingChanges) {
    // Deleting from a hive that has no file must not create one. The check on the file holds only
    // as long as no other test writes to the Users hive.
    EXPECT_FALSE(deleteRegistryValue(RootKey::Users, "A", "b"));
    EXPECT_FALSE(deleteRegistryKey(RootKey::Users, "A"));
    EXPECT_FALSE(fs::exists(hiveFile(RootKey::Users)));
}

TEST(RegistryFiles, ADamagedHiveIsReadSafelyAndKeptAsideWhenRewritten) {
    fs::path file = hiveFile(RootKey::CurrentConfig);
    std::string damaged = "StoreSuite registry hive 1\n[Keep]\n\"a\"=\"1\"\n\x01\x02garbage\n";
    sa::test::writeFile(file, damaged);
    EXPECT_EQ(registryString(RootKey::CurrentConfig, "Keep", "a"), "1");
    // The first write after damage rewrites the file from what could be parsed, which drops the
    // garbage line. The old bytes are therefore kept beside it, in a file with .damaged added to
    // the name.
    setRegistryValue(RootKey::CurrentConfig, "Keep", "b", RegistryValue::string("2"));
    EXPECT_EQ(registryString(RootKey::CurrentConfig, "Keep", "a"), "1");
    EXPECT_EQ(registryString(RootKey::CurrentConfig, "Keep", "b"), "2");
    EXPECT_EQ(sa::test::readFile(fs::path(file.string() + ".damaged")), damaged);

    // A hive that cannot be read at all is not replaced.
    fs::remove(file);
    // A folder in the place of the hive file makes reading fail in a way that differs from having
    // no file.
    fs::create_directories(file);
    // Reading from such a hive finds nothing but does not throw, whereas writing must throw: going
    // on from an empty hive would replace contents that were never read.
    EXPECT_FALSE(registryKeyExists(RootKey::CurrentConfig, "Keep"));
    EXPECT_THROW(setRegistryValue(RootKey::CurrentConfig, "Keep", "c", RegistryValue::dword(1)),
                 RegistryError);
    EXPECT_TRUE(fs::is_directory(file));
}

TEST(RegistryFiles, TwoProcessesWritingOneHiveLoseNoValue) {
    const int perProcess = 25;
    // A write reads the hive, changes it and stores it whole. If two processes did this at once
    // without excluding each other, the later one would put back a hive lacking the other's newest
    // value. The names carry the child's number, so none overwrites another and 2 x 25 = 50 must
    // remain.
    sa::test::runInChildren(2, [&](int who) {
        for (int i = 0; i < perProcess; ++i)
            setRegistryValue(RootKey::CurrentUser, "Software\\Tolvane\\StoreAdmin\\websync",
                             "v" + std::to_string(who) + "_" + std::to_string(i),
                             RegistryValue::dword(static_cast<std::uint32_t>(i)));
    });
    EXPECT_EQ(
        registryValueNames(RootKey::CurrentUser, "Software\\Tolvane\\StoreAdmin\\WebSync").size(),
        2u * perProcess);
}

TEST(RegistryHive, AnyTextParsesWithoutHarmAndWritesAStableHive) {
    // The fixed seed gives the same texts on every run, so the round number in a message is enough
    // to repeat a failure.
    std::mt19937 rng(7);
    // Made of the format's own punctuation, the letters of its type words, line ends and non-ASCII
    // bytes. Bytes are picked one by one, so the two of an é mostly come apart and give invalid
    // UTF-8.
    static const std::string alphabet = "[]=\"\\@:,;xdwordhexpanq0129AF\n\n \t\xC3\xA9\xFF";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int round = 0; round < 2000; ++round) {
        // Odd rounds start with a valid header, even ones without, followed by 0 to 149 random
        // bytes.
        std::string text = round % 2 ? "StoreSuite registry hive 1\n" : "";
        for (int n = static_cast<int>(rng() % 150); n > 0; --n)
            text += alphabet[pick(rng)];
        RegistryHive hive = RegistryHive::parse(text);
        std::vector<std::string> problems;
        // Problems in the random text are expected and not looked at. What the hive writes,
        // however, must parse without any and come out the same again.
        RegistryHive again = RegistryHive::parse(hive.text(), &problems);
        // The message is evaluated only on failure, so front() is not called on an empty list.
        ASSERT_TRUE(problems.empty()) << "round " << round << ": " << problems.front();
        ASSERT_EQ(again.text(), hive.text()) << "round " << round;
    }
}

// As in the registry: a key name of at most 255 characters (not bytes), a path of at
// most 512 keys. A file line beyond them is a problem and names no key; a call beyond
// them throws. A deep path once kept every one of its prefixes twice, a hive of 60 KB
// taking gigabytes.
TEST(RegistryHive, KeyNamesAndPathsStayWithinTheRegistrysBounds) {
    // Repeats one name to the given depth: path(3, "a") is a\a\a.
    const auto path = [](std::size_t depth, const std::string& name) {
        std::string p = name;
        for (std::size_t i = 1; i < depth; ++i)
            p += "\\" + name;
        return p;
    };
    const std::string n255(255, 'k');
    // 510 bytes but 255 characters, so a limit counted in bytes would wrongly refuse it.
    const std::string e255 = [] {  // 255 characters of two bytes each
        std::string s;
        for (int i = 0; i < 255; ++i)
            s += "\xC3\xB1";
        return s;
    }();
    // Outer backslashes do not count towards the 512 keys, and the name limit applies to each part
    // of the path: after "x\" comes a name of 256 characters, which is refused.
    const struct {
        std::string key;
        bool fits;
    } cases[] = {
        {path(512, "a"), true},
        {"\\\\" + path(512, "a") + "\\", true},
        {path(513, "a"), false},
        {n255, true},
        {e255, true},
        {"x\\" + n255 + "k", false},
        {e255 + "\xC3\xB1", false},
        {path(30000, "a"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.substr(0, 40) + " (" + std::to_string(c.key.size()) + " bytes)");
        std::vector<std::string> problems;
        RegistryHive hive = RegistryHive::parse(
            "StoreSuite registry hive 1\n[" + c.key + "]\n\"v\"=dword:00000001\n", &problems);
        EXPECT_EQ(problems.size(), c.fits ? 0u : 2u);  // the key line and its value line
        EXPECT_EQ(hive.keyExists(c.key), c.fits);
        EXPECT_EQ(hive.value(c.key, "v"),
                  c.fits ? std::optional(RegistryValue::dword(1)) : std::nullopt);
        // Asks for the first key of the path. After a refused line not even that may exist, so no
        // prefix is left behind. For the path with leading backslashes the part cut out is empty,
        // which is the root, and that exists.
        EXPECT_EQ(hive.keyExists(c.key.substr(0, c.key.find('\\'))), c.fits);
        RegistryHive made;
        if (c.fits) {
            made.setValue(c.key, "v", RegistryValue::dword(1));
            EXPECT_EQ(RegistryHive::parse(made.text()).text(), hive.text());
        } else {
            EXPECT_THROW(made.setValue(c.key, "v", RegistryValue::dword(1)), RegistryError);
            EXPECT_THROW(made.createKey(c.key), RegistryError);
            // A call that throws leaves the hive as it was, without parents created on the way.
            EXPECT_EQ(made.text(), RegistryHive().text());
        }
    }
}

TEST(RegistryHive, DeletingAKeyTakesItsSubkeysAndLeavesItsSiblings) {
    RegistryHive hive;
    // The three paths begin alike as text: A\B is a prefix of A\B2, and A of A1. Deleting A\B must
    // therefore compare whole key names, or B2 would go with it.
    hive.setValue("A\\B\\C", "v", RegistryValue::dword(1));
    hive.setValue("A\\B2", "v", RegistryValue::dword(2));
    hive.setValue("A1", "v", RegistryValue::dword(3));
    EXPECT_FALSE(hive.deleteKey("A\\X"));
    // The root cannot be deleted.
    EXPECT_FALSE(hive.deleteKey(""));
    EXPECT_TRUE(hive.deleteKey("a\\b"));
    EXPECT_FALSE(hive.keyExists("A\\B\\C"));
    EXPECT_EQ(hive.subKeyNames("A"), std::vector<std::string>{"B2"});
    EXPECT_EQ(hive.subKeyNames(""), (std::vector<std::string>{"A", "A1"}));
    EXPECT_FALSE(hive.deleteValue("", "v"));
    EXPECT_TRUE(hive.deleteValue("a1", "V"));
    // Keys are ordered name by name, not by the bytes of the whole path: in plain byte order A1
    // would come before A\B2, since "1" sorts before the backslash. A1 stays as a key after losing
    // its only value.
    EXPECT_EQ(hive.text(),
              "StoreSuite registry hive 1\n\n[A]\n\n[A\\B2]\n\"v\"=dword:00000002\n"
              "\n[A1]\n");
}
