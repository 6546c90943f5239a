/*
 * Checks INI reading and writing at two levels. IniDocument is tested in memory, where a text is
 * parsed, edited and compared byte for byte with the text expected; IniFile is tested on files in
 * a temporary folder, where the encoding, the defaults, the refusal to overwrite and the saving
 * itself come into play. Further tests run child processes against one file to show that
 * concurrent changes are not lost, and that the sidecar lock behind a file keeps a second holder
 * out. Random texts and a chain of edits check that a document always agrees with its own bytes.
 */
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"
#include "win/Cp1252.h"
#include "win/FileLock.h"
#include "win/IniFile.h"
#include "win/WinText.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <functional>
#include <random>

namespace fs = std::filesystem;
using sa::test::TempDir;
using namespace sa::win;

namespace {

// Each odd line is there for a check: blanks around names and values, paired and unpaired quotes,
// a line without "=", a header without "]", a repeated key and a repeated section. The two repeats
// differ from the first only in case, so they also show that duplicates are found without regard
// to case.
const char* const kSample =
    "; settings of the program\r\n"
    "[TOLVANE_VARO]\r\n"
    "VERSIONREAL=30\r\n"
    "  DirExeVaro = /srv/erp  \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "this line is not a key\r\n"
    "[broken header\r\n"
    "Empty=\r\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    "\r\n"
    "[Numbers]\r\n"
    "Ten=10\r\n"
    "Neg=-7\r\n"
    "Hex=$1F\r\n"
    "CHex=0x10\r\n"
    "Word=True\r\n"
    "Big=99999999999\r\n"
    "Zero=0\r\n"
    "[tolvane_varo]\r\n"
    "Later=never read\r\n";

}  // namespace

TEST(IniRead, FindsSectionsAndKeysLikeTheProfileFunctions) {
    IniDocument doc = IniDocument::parse(kSample, Encoding::Utf8);
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"TOLVANE_VARO", "VERSIONREAL", "30"},
        {"tolvane_varo", "versionreal", "30"},       // case of names
        {" Tolvane_Varo ", " VersionReal ", "30"},   // blanks around names
        {"TOLVANE_VARO", "DIREXEVARO", "/srv/erp"},  // blanks around the value
        {"TOLVANE_VARO", "Quoted", "  spaced  "},    // quotes stripped, inside kept
        {"TOLVANE_VARO", "Single", "x"},
        {"TOLVANE_VARO", "Half", "\"open"},  // one quote is not a pair
        {"TOLVANE_VARO", "Empty", ""},
        {"TOLVANE_VARO", "Dup", "first"},         // the first key of a name counts
        {"TOLVANE_VARO", "Later", std::nullopt},  // so does the first section
        {"TOLVANE_VARO", "this line is not a key", std::nullopt},
        {"broken header", "Empty", std::nullopt},  // malformed header is no section
        {"Numbers", "Ten", "10"},
        {"Missing", "Ten", std::nullopt},
        {"Numbers", "Missing", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc.value(c.section, c.key), c.value) << c.section << "/" << c.key;

    // Names come in file order, in the spelling of the file, and a repeated section is listed
    // once.
    EXPECT_EQ(doc.sectionNames(), (std::vector<std::string>{"TOLVANE_VARO", "Numbers"}));
    // "Empty" is still listed under this section: the malformed header before it neither opens a
    // section nor ends the current one. The line without "=" and the second "dup" are left out.
    EXPECT_EQ(doc.keyNames("tolvane_varo"),
              (std::vector<std::string>{"VERSIONREAL", "DirExeVaro", "Quoted", "Single", "Half",
                                        "Empty", "Dup"}));
}

TEST(IniRead, IntegersAndBooleansFallBackToTheDefault) {
    TempDir dir("ini");
    sa::test::writeFile(dir / "a.ini", kSample);
    IniFile ini(dir / "a.ini");
    struct Case {
        const char* key;
        // No key in the section holds 5, so a 5 can only be the default.
        int withDefault5;
        // Each key is read with both defaults. Equal answers mean the value was used, as for
        // "Ten"; answers that follow the default mean it was not a number, as for "Word" and for
        // "Big", which does not fit in an int.
        bool boolDefaultTrue;
        bool boolDefaultFalse;
    };
    const Case cases[] = {
        {"Ten", 10, true, true},  {"Neg", -7, true, true},   {"Hex", 31, true, true},
        {"CHex", 16, true, true}, {"Word", 5, true, false},  // "True" is no number
        {"Big", 5, true, false},  {"Zero", 0, false, false}, {"Missing", 5, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.readInteger("numbers", c.key, 5), c.withDefault5) << c.key;
        EXPECT_EQ(ini.readBool("numbers", c.key, true), c.boolDefaultTrue) << c.key;
        EXPECT_EQ(ini.readBool("numbers", c.key, false), c.boolDefaultFalse) << c.key;
    }
    // Hex digits are taken as a 32-bit pattern, so all ones give -1. A decimal number must lie in
    // the signed range: 2147483648 is one above the maximum and is refused, while -2147483648 is
    // just inside.
    EXPECT_EQ(parseIniInteger("$FFFFFFFF"), -1);
    EXPECT_EQ(parseIniInteger("2147483648"), std::nullopt);
    EXPECT_EQ(parseIniInteger("-2147483648"), INT32_MIN);
    // Digits followed by anything else are refused as a whole, not read as 12.
    EXPECT_EQ(parseIniInteger("12a"), std::nullopt);
}

TEST(IniWrite, ChangesOnlyTheLinesItMustAndKeepsTheRest) {
    struct Case {
        const char* name;
        std::string before;
        // Works on the parsed document; some edits also check the answer of the remove call, so a
        // failure may come from inside the edit.
        std::function<void(IniDocument&)> edit;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"new file, new section", "", [](IniDocument& d) { d.setValue("ENUSO", "Tienda1", "1"); },
         "[ENUSO]\nTienda1=1\n"},
        {"changed key keeps its line, spelling and neighbours",
         "; c\r\n[A]\r\n  Key = old \r\nnot a key\r\n[B]\r\nx=1\r\n",
         [](IniDocument& d) { d.setValue("a", "KEY", "new"); },
         "; c\r\n[A]\r\nKey=new\r\nnot a key\r\n[B]\r\nx=1\r\n"},
        {"new key after the last key of its section", "[A]\nx=1\n; note\n\n[B]\ny=2\n",
         [](IniDocument& d) { d.setValue("A", "z", "3"); }, "[A]\nx=1\nz=3\n; note\n\n[B]\ny=2\n"},
        {"new key in an empty section", "[A]\n[B]\n",
         [](IniDocument& d) { d.setValue("A", "k", "v"); }, "[A]\nk=v\n[B]\n"},
        {"missing final break is kept when appending inside", "[A]\nx=1\n[B]\ny=2",
         [](IniDocument& d) { d.setValue("A", "z", "3"); }, "[A]\nx=1\nz=3\n[B]\ny=2"},
        {"appending at the end adds the break", "[A]\nx=1",
         [](IniDocument& d) { d.setValue("B", "y", "2"); }, "[A]\nx=1\n[B]\ny=2\n"},
        {"delete a key", "[A]\nx=1\ny=2\n",
         [](IniDocument& d) { EXPECT_TRUE(d.removeKey("a", "X")); }, "[A]\ny=2\n"},
        {"erase a section with its comments, keep the next", "[A]\nx=1\n;c\n[B]\ny=2\n",
         [](IniDocument& d) { EXPECT_TRUE(d.removeSection("A")); }, "[B]\ny=2\n"},
        {"booleans as 1 and 0; a byte-order mark stays", "\xEF\xBB\xBF[A]\n",
         [](IniDocument& d) {
             // The document stores text only, so the booleans are given here as "1" and "0". The
             // byte-order mark stands right before "[A]" and must not hide that header, or a
             // second [A] would be appended.
             d.setValue("A", "t", "1");
             d.setValue("A", "f", "0");
         },
         "\xEF\xBB\xBF[A]\nt=1\nf=0\n"},
        {"a value that equals the old one writes the same bytes", "[A]\nx = 1\n",
         [](IniDocument& d) { d.setValue("A", "x", "1"); }, "[A]\nx=1\n"},
    };
    for (const Case& c : cases) {
        IniDocument doc = IniDocument::parse(c.before, Encoding::Utf8);
        c.edit(doc);
        EXPECT_EQ(doc.bytes(), c.after) << c.name;
        // An unedited parse must give back the same bytes, so a difference in the check above
        // comes from the edit and not from parsing.
        EXPECT_EQ(IniDocument::parse(c.before, Encoding::Utf8).bytes(), c.before) << c.name;
    }
}

TEST(IniWrite, RefusesNamesAndValuesThatWouldBreakTheFile) {
    IniDocument doc;
    // The first "=" ends a key, so "a=b" could not be read back under its own name. The keys below
    // fail for a like reason: nothing before the "=", or a first character that marks a header or
    // a comment.
    EXPECT_THROW(doc.setValue("A", "a=b", "v"), IniError);
    EXPECT_THROW(doc.setValue("A", "", "v"), IniError);
    EXPECT_THROW(doc.setValue("A", "[x", "v"), IniError);
    EXPECT_THROW(doc.setValue("A", ";x", "v"), IniError);
    EXPECT_THROW(doc.setValue("A]", "k", "v"), IniError);
    // A line break in a value would start a new line, which could pass for another key or a
    // header.
    EXPECT_THROW(doc.setValue("A", "k", "two\r\nlines"), IniError);
    EXPECT_THROW(doc.setValue("A\n", "k", "v"), IniError);
    // Also fails if a refused call had already added its section before the key or value was
    // checked.
    EXPECT_TRUE(doc.empty());
}

TEST(IniFile1252, ReadsAndWritesWindows1252AndKeepsEveryByte) {
    TempDir dir("ini");
    // Every byte from 0x20 to 0xFF in a comment and in an untouched value.
    std::string all;
    // Starting at 0x20 leaves out CR and LF, which would split the comment and the value into
    // several lines.
    for (int b = 0x20; b < 0x100; ++b)
        all += static_cast<char>(b);
    std::string before = ";" + all +
                         "\r\n[Empresa]\r\nNombre=Electr\xF3nica S\xE9ptima\r\n"
                         "Todo=" +
                         all + "\r\n";
    sa::test::writeFile(dir / "erp.ini", before);
    IniFile ini(dir / "erp.ini", {Encoding::Windows1252});

    EXPECT_EQ(ini.readString("EMPRESA", "nombre"), "Electr\xC3\xB3nica S\xC3\xA9ptima");
    ini.writeString("Empresa", "Ciudad", "Le\xC3\xB3n \xE2\x82\xAC");
    EXPECT_EQ(sa::test::readFile(dir / "erp.ini"), before + "Ciudad=Le\xF3n \x80\r\n");
    // The run begins with a space, which reading trims away. What is left starts with "!" and ends
    // with "ÿ", so the quotes inside it are not a surrounding pair and stay.
    EXPECT_EQ(ini.readString("Empresa", "Todo"), std::string(trimBlanks(cp1252::toUtf8(all))));

    // A character with no 1252 byte: an error, the file unchanged; or '?' when chosen.
    EXPECT_THROW(ini.writeString("Empresa", "Ciudad", "\xE6\x9D\xB1\xE4\xBA\xAC"),
                 IniEncodingError);
    // The old value is still there, so the text was encoded before the file was touched.
    EXPECT_EQ(ini.readString("Empresa", "Ciudad"), "Le\xC3\xB3n \xE2\x82\xAC");
    IniFile lenient(dir / "erp.ini", {Encoding::Windows1252, Unmappable::Replace});
    lenient.writeString("Empresa", "Ciudad", "\xE6\x9D\xB1x");
    // The three UTF-8 bytes of the first character give a single "?".
    EXPECT_EQ(ini.readString("Empresa", "Ciudad"), "?x");
}

TEST(IniFileUtf8, ReadsBytesOfAWrongEncodingAs1252AndKeepsThem) {
    TempDir dir("ini");
    std::string before = "[REGISTRO]\nllave=Comercio Electr\xF3nico\nraiz=HKEY_USERS\n";
    sa::test::writeFile(dir / "SuiteConfig.Ini", before);
    IniFile ini(dir / "SuiteConfig.Ini");
    // F3 announces a four-byte sequence, but "n" is no continuation byte, so the file is not UTF-8
    // and F3 is read as the 1252 "ó".
    EXPECT_EQ(ini.readString("REGISTRO", "llave"), "Comercio Electr\xC3\xB3nico");
    ini.writeString("REGISTRO", "raiz", "HKEY_LOCAL_MACHINE");
    // The line of "llave" keeps its single byte F3: writing one key must not convert the others to
    // UTF-8.
    EXPECT_EQ(sa::test::readFile(dir / "SuiteConfig.Ini"),
              "[REGISTRO]\nllave=Comercio Electr\xF3nico\nraiz=HKEY_LOCAL_MACHINE\n");
    // Values passed in must be valid UTF-8 whatever the file holds; FF never occurs in UTF-8.
    EXPECT_THROW(ini.writeString("REGISTRO", "x", "bad\xFF"), IniEncodingError);
}

TEST(IniFileUtf8, AFileThatIsNotUtf8AsAWholeIsReadAndWrittenAs1252OnEveryLine) {
    TempDir dir("ini");
    // "CAF\xC9\xAE Y T\xC9\x99" is "CAFÉ® Y TÉ™" in 1252, and its bytes happen to form
    // valid UTF-8 too ("CAFɮ Y Tə"); the next line ("León") is no UTF-8 at all.
    const std::string before = "[Tienda]\r\nNombre=CAF\xC9\xAE Y T\xC9\x99\r\nCiudad=Le\xF3n\r\n";
    sa::test::writeFile(dir / "Tienda.ini", before);
    IniFile ini(dir / "Tienda.ini");
    // C9 reads as "É", AE as "®" and 99 as "™". Choosing the encoding line by line would give "ɮ"
    // and "ə" here, since this line alone is valid UTF-8.
    EXPECT_EQ(ini.readString("Tienda", "Nombre"), "CAF\xC3\x89\xC2\xAE Y T\xC3\x89\xE2\x84\xA2");
    EXPECT_EQ(ini.readString("Tienda", "Ciudad"), "Le\xC3\xB3n");
    // A value written goes in as 1252 bytes ("Méx™"), the other lines untouched.
    ini.writeString("Tienda", "Estado", "M\xC3\xA9x\xE2\x84\xA2");
    EXPECT_EQ(sa::test::readFile(dir / "Tienda.ini"), before + "Estado=M\xE9x\x99\r\n");
    // Read once more because the write saved the file anew: the same encoding must be found again,
    // or the name would change its meaning after an unrelated write.
    EXPECT_EQ(ini.readString("Tienda", "Nombre"), "CAF\xC3\x89\xC2\xAE Y T\xC3\x89\xE2\x84\xA2");

    // A file that is UTF-8 as a whole stays UTF-8, and so does one with the mark.
    const std::string utf8 = "[Tienda]\nNombre=Le\xC3\xB3n\n";
    sa::test::writeFile(dir / "Propio.ini", utf8);
    IniFile propio(dir / "Propio.ini");
    propio.writeString("Tienda", "Estado", "M\xC3\xA9x");
    EXPECT_EQ(sa::test::readFile(dir / "Propio.ini"), utf8 + "Estado=M\xC3\xA9x\n");
    sa::test::writeFile(dir / "Marca.ini", "\xEF\xBB\xBF[A]\nx=Le\xC3\xB3n \xE9\n");
    IniFile marcado(dir / "Marca.ini");
    // The mark settles the encoding, so "ó" is read from its two bytes even though the lone E9 is
    // not valid UTF-8. Only that byte falls back to 1252 and reads as "é".
    EXPECT_EQ(marcado.readString("A", "x"), "Le\xC3\xB3n \xC3\xA9");
    marcado.writeString("A", "y", "\xC3\xB1");
    // The new "ñ" goes in as two UTF-8 bytes, while the stray E9 stays a single byte.
    EXPECT_EQ(sa::test::readFile(dir / "Marca.ini"),
              "\xEF\xBB\xBF[A]\nx=Le\xC3\xB3n \xE9\ny=\xC3\xB1\n");
}

TEST(IniFileOnDisk, MissingFileReadsEmptyAndIsCreatedOnFirstWrite) {
    TempDir dir("ini");
    IniFile ini(dir / "STOREADMIN.Ini");
    // A missing file is no error for a reader: the default given comes back.
    EXPECT_EQ(ini.readString("Configuracion", "SERVIDOR", "0"), "0");
    EXPECT_FALSE(ini.sectionExists("Configuracion"));
    ini.deleteKey("ENUSO", "Tienda1");
    ini.eraseSection("ENUSO");
    EXPECT_FALSE(fs::exists(dir / "STOREADMIN.Ini")) << "deleting nothing creates nothing";

    ini.writeBool("CONTROL_ARCHIVOS", "CONTRASENA", true);
    // A file created from nothing gets "\n" line ends, and true is stored as 1.
    EXPECT_EQ(sa::test::readFile(dir / "STOREADMIN.Ini"), "[CONTROL_ARCHIVOS]\nCONTRASENA=1\n");
    EXPECT_TRUE(ini.readBool("control_archivos", "contrasena", false));
    ini.writeInteger("ENUSO", "Tienda3", -1);
    // The section was written as "ENUSO" and is asked for as "enuso"; the values come back as
    // text, so the integer reads "-1".
    EXPECT_EQ(ini.readSectionValues("enuso"),
              (std::vector<std::pair<std::string, std::string>>{{"Tienda3", "-1"}}));
    EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"CONTROL_ARCHIVOS", "ENUSO"}));

    // Saved by rename: no temporary file stays; only the lock sidecar remains.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".STOREADMIN.Ini.lock", "STOREADMIN.Ini"}));
}

TEST(IniFileOnDisk, AFileThatCannotBeReadIsNeverOverwritten) {
    TempDir dir("ini");
    fs::create_directories(dir / "Tienda.ini");  // exists, cannot be read as a file
    IniFile ini(dir / "Tienda.ini");
    // Reading hides the failure behind the default, but a write must not: it would save a document
    // that lacks everything it could not read.
    EXPECT_EQ(ini.readInteger("IMPORTARPRODUCTOS", "PrecioStoreAdmin", 0), 0);
    EXPECT_THROW(ini.writeString("TEMP", "SOLO_INV", "1"), IniError);
    EXPECT_TRUE(fs::is_directory(dir / "Tienda.ini"));
    // Only the file is created on a first write, not its folder, so a missing folder is an error.
    EXPECT_THROW(IniFile(dir / "missing/x.ini").writeString("A", "b", "c"), IniError);
}

namespace {}  // namespace

TEST(IniFileConcurrency, TwoProcessesWritingTheSameFileLoseNoKey) {
    TempDir dir("ini");
    fs::path file = dir / "STOREADMIN.Ini";
    const int perProcess = 40;
    // Each child builds its own IniFile, so the two share nothing but the file on disk. The
    // argument tells them apart, 0 or 1, and goes into the key names to keep the two sets of keys
    // separate.
    sa::test::runInChildren(2, [&](int who) {
        IniFile ini(file);
        for (int i = 0; i < perProcess; ++i)
            ini.writeString(who == 0 ? "NUEVATIENDA_REGISTRO" : "nuevatienda_registro",
                            "K" + std::to_string(who) + "_" + std::to_string(i), std::to_string(i));
    });
    IniFile ini(file);
    // A write replaces the whole file. If one child saved a document read before the other's last
    // save, that key would vanish and fewer than 80 would be left.
    EXPECT_EQ(ini.readSection("NUEVATIENDA_REGISTRO").size(), 2u * perProcess);
    // The children spell the section in different cases, so one section also shows that the second
    // child found the first one's instead of adding its own.
    EXPECT_EQ(ini.readSections().size(), 1u);
    for (int who = 0; who < 2; ++who)
        for (int i = 0; i < perProcess; ++i)
            EXPECT_EQ(ini.readInteger("NUEVATIENDA_REGISTRO",
                                      "K" + std::to_string(who) + "_" + std::to_string(i), -1),
                      i);
}

// Unlike the test above, both processes change the same key, and each new value depends on the old
// one.
TEST(IniFileConcurrency, CounterIncrementsFromTwoProcessesAreAllCounted) {
    TempDir dir("ini");
    fs::path file = dir / "STOREADMIN.Ini";
    const int perProcess = 30;
    sa::test::runInChildren(2, [&](int) {
        IniFile ini(file);
        for (int i = 0; i < perProcess; ++i)
            ini.update([](IniDocument& doc) {
                // Reading and adding happen inside one update() call. With a separate read and
                // write, both processes could read 7 and both store 8, losing a count. A missing
                // or unreadable counter starts at 0.
                int n = parseIniInteger(doc.value("ENUSO", "Tienda1").value_or("0")).value_or(0);
                doc.setValue("ENUSO", "Tienda1", std::to_string(n + 1));
            });
    });
    EXPECT_EQ(IniFile(file).readInteger("ENUSO", "Tienda1", 0), 2 * perProcess);
}

TEST(SidecarLock, ExcludesASecondHolderUntilReleased) {
    TempDir dir("lock");
    fs::path file = dir / "x.ini";
    // Two pipes set the order: a byte in "go" tells the child that the parent holds the lock, and
    // a byte in "got" tells the parent that the child has obtained it.
    int go[2], got[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(got), 0);
    // The child is forked before the lock is taken: a forked copy of the descriptor
    // would share the parent's lock.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The alarm ends the child after 20 seconds, so waitpid below cannot hang if the lock is never
    // granted. _exit leaves without running the exit handlers and buffered output copied from the
    // parent.
    if (pid == 0) {
        ::alarm(20);
        char c;
        if (::read(go[0], &c, 1) != 1)
            ::_exit(2);
        SidecarLock second(file);  // waits for the parent
        (void)!::write(got[1], &c, 1);
        ::_exit(0);
    }
    ::close(got[1]);
    // Held in an optional so that it can be released in the middle of the test, by reset(), while
    // the child waits.
    std::optional<SidecarLock> held(std::in_place, file);
    char c = 'L';
    ASSERT_EQ(::write(go[1], &c, 1), 1);
    pollfd p{got[0], POLLIN, 0};
    // Nothing may arrive within 200 ms, as the child writes to the pipe only after its lock has
    // been granted.
    EXPECT_EQ(::poll(&p, 1, 200), 0) << "the child took a held lock";
    held.reset();
    EXPECT_EQ(::poll(&p, 1, 10000), 1) << "the child never got the released lock";
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (int fd : {go[0], go[1], got[0]})
        ::close(fd);
    // poll also returns 1 when the pipe is closed by a child that died, so the exit status is
    // needed to show that it got the lock and finished normally.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

namespace {

// Random text made mostly of the characters that give an INI or hive file its shape.
std::string randomText(std::mt19937& rng, std::size_t maxLength) {
    // Built from a C string, the alphabet ends before the closing NUL, so its size does not count
    // it. pick therefore runs one past the last index, and that extra index is turned into a NUL
    // below. "\n" stands in it twice and so comes up twice as often as the others. The two bytes
    // of "é" are drawn separately, which makes broken UTF-8 common.
    static const std::string alphabet = "[]=;\"'\\@:,\r\n\n \tabAB01x\xC3\xA9\xFF\x80\x00";
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size());  // last: NUL
    std::string out;
    for (std::size_t n = length(rng); n > 0; --n) {
        std::size_t i = pick(rng);
        out += i < alphabet.size() ? alphabet[i] : '\0';
    }
    return out;
}

}  // namespace

TEST(IniDocument, AnyTextIsWrittenBackByteForByteAroundAChange) {
    // A fixed seed gives the same texts on each run with the same library, so the round number in
    // a failure is enough to find its text again.
    std::mt19937 rng(20240131);
    for (int round = 0; round < 2000; ++round) {
        std::string text = randomText(rng, 120);
        for (Encoding encoding : {Encoding::Utf8, Encoding::Windows1252}) {
            IniDocument doc = IniDocument::parse(text, encoding);
            ASSERT_EQ(doc.bytes(), text) << "round " << round;
            // "N", "u" and "e" are not in the alphabet of randomText, so no random text can
            // already hold this section, and it is added as a new one.
            doc.setValue("Nueva seccion", "clave", "valor");
            std::string after = doc.bytes();
            // Only a text that is empty or ends its last line is compared as a prefix; otherwise
            // the last line still needs a break before the new header.
            if (text.empty() || text.back() == '\n') {
                ASSERT_EQ(after.compare(0, text.size(), text), 0) << "round " << round;
            }
            // Parsed afresh and asked in another case: whatever random headers and quotes come
            // before it, the new section must be found.
            ASSERT_EQ(IniDocument::parse(after, encoding).value("nueva SECCION", "CLAVE"), "valor")
                << "round " << round;
        }
    }
}

TEST(IniDocument, MixedLineEndingsAreKeptPerLine) {
    std::string text = "[A]\nx=1\r\ny=2\n";
    IniDocument doc = IniDocument::parse(text, Encoding::Utf8);
    doc.setValue("A", "x", "3");
    doc.setValue("A", "z", "4");
    // The changed line keeps its own CRLF, and "z" ends in "\n" like "y" above it.
    EXPECT_EQ(doc.bytes(), "[A]\nx=3\r\ny=2\nz=4\n");
}

// Whatever a document was changed by, it answers as its own bytes read again do: the
// first section and key of a name, in file order, with keys added after the last key
// of their section, also between sections and beside later duplicates.
TEST(IniDocument, AfterEveryChangeItAnswersAsItsBytesReadAgain) {
    // Lists each section with its entries in order, so comparing two such lists catches a wrong
    // order as well as a missing or extra key.
    const auto vista = [](const IniDocument& doc) {
        std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> v;
        for (const std::string& s : doc.sectionNames())
            v.emplace_back(s, doc.entries(s));
        return v;
    };
    // The changes run one after another on the same document, so their order matters. Removing the
    // first TOLVANE_VARO uncovers the later section of that name, and "Tras" then has to go there;
    // "Numbers" is removed and then made anew behind "Otra".
    const std::function<void(IniDocument&)> cambios[] = {
        [](IniDocument& d) { d.setValue("tolvane_varo", "Nueva", "1"); },
        [](IniDocument& d) { d.setValue("Numbers", "Nueva", "2"); },
        [](IniDocument& d) { d.setValue("NUMBERS", "ten", "11"); },
        [](IniDocument& d) { d.removeKey("TOLVANE_VARO", "DirExeVaro"); },
        [](IniDocument& d) { d.removeSection("TOLVANE_VARO"); },
        [](IniDocument& d) { d.setValue("Otra", "a", "1"); },
        [](IniDocument& d) { d.setValue("Otra", "b", "2"); },
        [](IniDocument& d) { d.setValue("tolvane_varo", "Tras", "3"); },
        [](IniDocument& d) { d.removeSection("Numbers"); },
        [](IniDocument& d) { d.setValue("Numbers", "Ten", "10"); },
    };
    IniDocument doc = IniDocument::parse(kSample, Encoding::Utf8);
    int n = 0;
    for (const auto& cambia : cambios) {
        SCOPED_TRACE(n++);
        cambia(doc);
        const IniDocument leido = IniDocument::parse(doc.bytes(), Encoding::Utf8);
        // Compared after each change and not only at the end, so that SCOPED_TRACE names the step
        // where the document and its bytes part.
        EXPECT_EQ(vista(doc), vista(leido));
        for (const std::string& s : leido.sectionNames())
            for (const auto& [clave, valor] : leido.entries(s))
                EXPECT_EQ(doc.value(s, clave), valor) << s << "/" << clave;
    }
    // This "10" comes from the last change: the "11" set earlier went away with the removed
    // section.
    EXPECT_EQ(doc.value("numbers", "TEN"), "10");
    EXPECT_EQ(doc.value("Otra", "b"), "2");
    EXPECT_EQ(doc.value("TOLVANE_VARO", "Tras"), "3");
    // With the first section of the name gone, the later one counts.
    EXPECT_EQ(doc.value("TOLVANE_VARO", "Later"), "never read");
}
