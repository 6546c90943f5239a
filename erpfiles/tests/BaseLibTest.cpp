/*
 * Checks the ERP's file dictionary, its settings per company and its link to the database engine,
 * using small files built in a temporary folder. ErpProgram points BaseLib's static fields at a
 * program folder and a data folder; a test then writes a program image with a dictionary resource,
 * loads it into arch_sys and lets LoadConfig lay the settings file over the entries. The settings
 * need those entries, so the dictionary load comes first. BaseLib's state is shared by the whole
 * process, so TearDown unloads it. The EngineLiterals and EngineLogin tests call free functions
 * and need no fixture.
 */
#include "erpfiles/BaseLib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <unistd.h>

#include "ErpTestSupport.h"
#include "bde/BdeEngine.h"
#include "bde/tests/BdeTestSupport.h"
#include "erpfixture/ErpFixture.h"
#include "pewriter/PeWriter.h"
#include "testsupport/TestSupport.h"
#include "win/IniFile.h"

namespace {

using erptest::RecordFile;
namespace fixture = sa::erpfixture;

// The dictionary of the tests: an index CLIE1 (unique, key 5) on the customers CLIE.
std::vector<fixture::DictionaryEntry> smallDictionary() {
    fixture::DictionaryEntry index;
    index.name = "CLIE1";
    index.length = 5;
    // The reference is stored negated: -1 points at entry 1, the data file CLIE, while a data file
    // keeps 0.
    index.indexOf = -1;
    index.description = "Clientes por clave";
    index.key = "CCLIE";
    fixture::DictionaryEntry data;
    data.name = "CLIE";
    data.length = 580;
    data.description = "Clientes";
    // Only the first of the five resource ids is set, but the encoder still has to write all five,
    // 10 bytes together.
    data.resources = {100, 0, 0, 0, 0};
    return {index, data};
}

// The same dictionary laid out by hand from the resource's format.
std::string handDictionary() {
    // Each literal is given its length because it holds zero bytes; built from a plain char
    // pointer, the string would end at the first one.
    std::string b;
    b += std::string("\x02\x00", 2);                                   // two files
    b += std::string("CLIE1\0", 6);                                    // name
    b += std::string("\x05\x00", 2);                                   // key length 5
    // 0xFF is -1 as a signed byte. A two-byte -1 would be FF FF, so the second byte is a field of
    // its own.
    b += std::string("\xFF\x00", 2);                                   // index on file 1, unique
    b += std::string("\x00\x00", 2);                                   // kind 0
    b += std::string("Clientes por clave\0", 19);                      // description
    b += std::string("CCLIE\0", 6);                                    // key expression
    b += std::string(10, '\0');                                        // five resource ids
    b += std::string("CLIE\0", 5);                                     //
    // 580 is 0x0244, so the low byte 0x44 comes first and 0x02 second.
    b += std::string("\x44\x02", 2);                                   // record length 580
    b += std::string("\x00\x00\x00\x00", 4);                           // data file, kind 0
    b += std::string("Clientes\0\0", 10);                              // description, no key
    b += std::string("\x64\x00\x00\x00\x00\x00\x00\x00\x00\x00", 10);  // layout 100
    return b;
}

// The member order counts: program and data are built from dir, so dir has to be declared first.
// Both end in a slash because file names are appended to them directly.
struct ErpProgram : testing::Test {
    sa::test::TempDir dir{"erp"};
    std::string program = (dir / "prog").string() + "/";
    std::string data = (dir / "datos").string() + "/";

    void SetUp() override {
        std::filesystem::create_directories(dir / "prog");
        std::filesystem::create_directories(dir / "datos");
        // SubdirExe and ArchIni lead to both files the tests write here: ErpWin.exe as the program
        // and, with the company number 1 as a two-digit extension, ErpWin.01 as the settings.
        std::snprintf(BaseLib::SubdirExe, sizeof BaseLib::SubdirExe, "%s", program.c_str());
        std::snprintf(BaseLib::ArchIni, sizeof BaseLib::ArchIni, "ErpWin.");
        std::snprintf(BaseLib::nomSistema, sizeof BaseLib::nomSistema, "Var");
        // subdir points into the fixture's own string, so data must not be changed while BaseLib
        // uses it.
        BaseLib::subdir = data.data();
        BaseLib::num_emp = 1;
    }
    // Runs even when a test stops at an ASSERT. The pointer is cleared last, after the table and
    // the engine are done with, and before the characters of data go away with the fixture.
    void TearDown() override {
        BaseLib::UnLoadFileDescription();
        BaseLib::DescargaBDE();
        BaseLib::subdir = nullptr;
    }
    // Writes an image whose only resource is the dictionary. Tests call it again to put another
    // dictionary behind a table that is already loaded.
    void writeProgram(const std::string& dictionary) {
        sa::pewriter::PeWriter writer;
        writer.add(sa::pe::ResourceType::RcData, ZUB_DICCIONARIO, dictionary);
        writer.write(dir / "prog" / "ErpWin.exe");
    }
    std::string settingsPath() const { return (dir / "prog" / "ErpWin.01").string(); }
};

using Dictionary = ErpProgram;
using CompanySettings = ErpProgram;

// The tests below load the bytes laid out by hand, so the loader is not checked merely against an
// encoder that could share its mistakes.
TEST_F(Dictionary, TheEncoderLaysOutTheResourceAsTheFormatSays) {
    EXPECT_EQ(fixture::encodeDictionary(smallDictionary()), handDictionary());
}

TEST_F(Dictionary, IsReadFromTheProgramImageWithDiskNamesPerCompany) {
    writeProgram(handDictionary());
    ASSERT_TRUE(BaseLib::LoadFileDescription(ZUB_DICCIONARIO));
    ASSERT_EQ(BaseLib::TotArchs, 2);
    const DescArch& index = BaseLib::arch_sys[0];
    const DescArch& file = BaseLib::arch_sys[1];
    EXPECT_STREQ(index.nombre, "CLIE1");
    EXPECT_EQ(index.longitud, 5);
    EXPECT_EQ(index.indiceDe, -1);
    EXPECT_EQ(index.tipo, 0);
    EXPECT_STREQ(index.descripcion, "Clientes por clave");
    EXPECT_STREQ(index.llave, "CCLIE");
    EXPECT_STREQ(file.nombre, "CLIE");
    EXPECT_EQ(file.longitud, 580);
    EXPECT_EQ(file.indiceDe, 0);
    EXPECT_EQ(file.recursos[0], 100);
    // The disk name is the dictionary name plus the marker ee. DameNomArch turns the marker into
    // an extension: .D for a data file or .X for an index, then the company number in two digits,
    // so CLIEee becomes CLIE.D01 for company 1.
    EXPECT_STREQ(file.nomDisco, "CLIEee");
    // The entry holds the address of subdir and not a copy of the path, so it follows a later
    // change of the shared folder.
    EXPECT_EQ(file.dir, &BaseLib::subdir);

    char name[ZUB_MAX_PATH];
    BaseLib::DameNomArch(name, 1);
    EXPECT_STREQ(name, "CLIE.D01");
    BaseLib::DameNomArch(name, 0);
    EXPECT_STREQ(name, "CLIE1.X01");
    BaseLib::DameNombreCompleto(name, BaseLib::subdir, 1);
    EXPECT_EQ(std::string(name), data + "CLIE.D01");
    EXPECT_STREQ(BaseLib::DameExtArch(1), ".D");
    // Only entries 0 and 1 exist, so 5 is out of range and gives an empty extension.
    EXPECT_STREQ(BaseLib::DameExtArch(5), "");
    // The dictionary is not loaded again: the company number is applied when a name is built, not
    // when the table is read.
    BaseLib::num_emp = 12;
    BaseLib::DameNomArch(name, 1);
    EXPECT_STREQ(name, "CLIE.D12");
}

// A good dictionary is loaded first; the failing loads after it must leave its two entries in
// place, which the last checks confirm.
TEST_F(Dictionary, AMissingOrShortResourceLeavesTheDictionaryAsItWas) {
    writeProgram(handDictionary());
    ASSERT_TRUE(BaseLib::LoadFileDescription(ZUB_DICCIONARIO));
    EXPECT_FALSE(BaseLib::LoadFileDescription(4321)) << "no such resource";

    std::string full = handDictionary();
    // The full resource is 80 bytes. A cut at 1 splits the file count, one at 3 ends inside the
    // first name, and one at 79 loses just the last byte of the last resource id.
    for (std::size_t cut : {std::size_t(1), std::size_t(3), full.size() - 1}) {
        writeProgram(full.substr(0, cut));
        EXPECT_FALSE(BaseLib::LoadFileDescription(ZUB_DICCIONARIO)) << cut;
    }
    std::string longName = full;
    // Offset 2 is just past the count, and the 5 characters replaced are CLIE1. The zero after
    // them stays, so the 40-character name is the only thing wrong.
    longName.replace(2, 5, std::string(40, 'N'));
    writeProgram(longName);
    EXPECT_FALSE(BaseLib::LoadFileDescription(ZUB_DICCIONARIO)) << "a name too long for its field";
    std::filesystem::remove(dir / "prog" / "ErpWin.exe");
    EXPECT_FALSE(BaseLib::LoadFileDescription(ZUB_DICCIONARIO)) << "no program";
    // Here the file exists but is no program image, which is a different failure from the missing
    // file above.
    sa::test::writeFile(dir / "prog" / "ErpWin.exe", "not a program");
    EXPECT_FALSE(BaseLib::LoadFileDescription(ZUB_DICCIONARIO));

    ASSERT_EQ(BaseLib::TotArchs, 2);
    EXPECT_STREQ(BaseLib::arch_sys[1].nombre, "CLIE");
}

TEST_F(Dictionary, TheProgramIsFoundWithoutRegardToTheCaseOfItsExtension) {
    writeProgram(handDictionary());
    // Both the stem and the extension change case, so on a file system that tells the cases apart
    // an exact name lookup would miss the file.
    std::filesystem::rename(dir / "prog" / "ErpWin.exe", dir / "prog" / "ERPWIN.EXE");
    EXPECT_TRUE(BaseLib::LoadFileDescription(ZUB_DICCIONARIO));
}

TEST_F(Dictionary, ThePositionsTableIsCountedPairs) {
    sa::pewriter::PeWriter writer;
    // The first number counts pairs, not values: 2 pairs mean 4 more numbers, so the table is 5
    // values of two bytes, 10 bytes in all.
    writer.add(sa::pe::ResourceType::RcData, 300,
               std::string("\x02\x00\x01\x00\x02\x00\x03\x00\x04\x00", 10));
    // This table also announces 2 pairs but holds only one, 6 bytes where 10 are needed.
    writer.add(sa::pe::ResourceType::RcData, 301, std::string("\x02\x00\x01\x00\x02\x00", 6));
    writer.write(dir / "prog" / "ErpWin.exe");
    ASSERT_TRUE(BaseLib::LoadFilePosition(300));
    ASSERT_NE(BaseLib::Pstpos, nullptr);
    // Pstpos keeps the count as its first element, so the pairs begin at Pstpos[1].
    EXPECT_EQ(std::vector<short>(BaseLib::Pstpos, BaseLib::Pstpos + 5),
              (std::vector<short>{2, 1, 2, 3, 4}));
    EXPECT_FALSE(BaseLib::LoadFilePosition(301)) << "a table cut short";
    EXPECT_EQ(BaseLib::Pstpos[0], 2);
}

// Case does not matter when a text becomes a kind, and an unknown or empty text gives 13. The
// other way round both 0 and 13 give TOLVANE, so 13 does not survive a trip through its text.
TEST_F(Dictionary, DriverKindTextsMapBothWays) {
    struct Case {
        const char* text;
        short kind;
    } cases[] = {{"paradox", 3},   {"DBase", 4},   {"INTRBASE", 5}, {"oracle", 6},
                 {"MSSQL", 7},     {"sybase", 8},  {"DB2", 9},      {"informix", 10},
                 {"PROGRESS", 12}, {"Tolvane", 0}, {"otro", 13},    {"", 13}};
    for (const auto& c : cases) {
        char text[32];
        std::strcpy(text, c.text);
        EXPECT_EQ(BaseLib::DameTipoArchInt(text), c.kind) << c.text;
    }
    writeProgram(handDictionary());
    ASSERT_TRUE(BaseLib::LoadFileDescription(ZUB_DICCIONARIO));
    for (auto [kind, text] : {std::pair<unsigned char, const char*>{0, "TOLVANE"},
                              {3, "PARADOX"},
                              {4, "DBASE"},
                              {5, "INTRBASE"},
                              {6, "ORACLE"},
                              {7, "MSSQL"},
                              {12, "PROGRESS"},
                              {13, "TOLVANE"}}) {
        BaseLib::arch_sys[1].tipo = kind;
        // The argument is the entry's position in arch_sys, not the kind. The result is a string
        // the caller has to release with ZubFarFree.
        char* name = BaseLib::DameTipoArchStr(1);
        EXPECT_STREQ(name, text) << int(kind)
                                 << ": an alias the engine does not know keeps its server kind";
        ZubFarFree(name);
    }
}

// One section, named after the data file, changes both entries: the folder and the kind reach the
// index too, while the disk name applies to the data file alone.
TEST_F(CompanySettings, OverlayFoldersKindsDiskNamesAndDescriptions) {
    writeProgram(handDictionary());
    ASSERT_TRUE(BaseLib::LoadFileDescription(ZUB_DICCIONARIO));
    // The escapes F3 and F1 are the single Windows-1252 bytes of ó and ñ.
    sa::test::writeFile(settingsPath(),
                        "[CLIE]\r\nruta=D:\\OTRA\r\ntipo=paradox\r\nnombre=CLIENTES\r\n"
                        "descripci\xF3n=Clientes del a\xF1o\r\n");
    ASSERT_TRUE(BaseLib::LoadConfig());
    const DescArch& file = BaseLib::arch_sys[1];
    const DescArch& index = BaseLib::arch_sys[0];
    // Backslashes become slashes and a closing one is added.
    EXPECT_STREQ(*file.dir, "D:/OTRA/");
    EXPECT_EQ(file.tipo, ZUB_DRV_PARADOX);
    EXPECT_STREQ(file.nomDisco, "CLIENTES");
    EXPECT_EQ(file.nomConfig, 1);
    EXPECT_EQ(std::string(file.descripcion), "Clientes del a\xF1o");
    EXPECT_EQ(file.descCambiada, 1);
    EXPECT_STREQ(*index.dir, "D:/OTRA/") << "an index lives with its data file";
    EXPECT_EQ(index.tipo, ZUB_DRV_PARADOX);
    EXPECT_STREQ(index.nomDisco, "CLIE1ee") << "the index keeps its own name";

    // The settings are laid over the same entries again without reading the dictionary. Folder and
    // disk name fall back to their defaults but the kind keeps its last value, so a load does not
    // start from blank entries.
    sa::test::writeFile(settingsPath(), "[CLIE]\r\nruta=\r\n");
    ASSERT_TRUE(BaseLib::LoadConfig());
    EXPECT_EQ(file.dir, &BaseLib::subdir) << "an empty folder is the shared one again";
    EXPECT_EQ(file.tipo, ZUB_DRV_PARADOX) << "without tipo the ERP keeps its kind";
    EXPECT_STREQ(file.nomDisco, "CLIEee");
}

TEST_F(CompanySettings, AFolderTooLongForItsFieldFailsTheLoad) {
    writeProgram(handDictionary());
    ASSERT_TRUE(BaseLib::LoadFileDescription(ZUB_DICCIONARIO));
    // The slash and 78 letters are 79 characters, and the closing slash that gets added makes 80,
    // one too many. With 77 letters the result is 79, the longest folder accepted.
    sa::test::writeFile(settingsPath(), "[CLIE]\r\nruta=/" + std::string(78, 'r') + "\r\n");
    EXPECT_FALSE(BaseLib::LoadConfig());
    EXPECT_EQ(BaseLib::arch_sys[1].dir, &BaseLib::subdir);
    sa::test::writeFile(settingsPath(), "[CLIE]\r\nruta=/" + std::string(77, 'r') + "\r\n");
    EXPECT_TRUE(BaseLib::LoadConfig()) << "78 characters and the slash fit";
}

TEST_F(CompanySettings, SavingAfterLoadingDropsDefaultsAndWritesEveryKind) {
    writeProgram(handDictionary());
    ASSERT_TRUE(BaseLib::LoadFileDescription(ZUB_DICCIONARIO));
    // clieEE differs from the default CLIEee only in case, so it counts as the default: the save
    // drops the key and nomConfig ends at 0.
    sa::test::writeFile(settingsPath(), "[CLIE]\r\nnombre=clieEE\r\n");
    ASSERT_TRUE(BaseLib::LoadConfig());
    ASSERT_TRUE(BaseLib::GuardaConfig());
    sa::win::IniFile::Options options;
    options.encoding = sa::win::Encoding::Windows1252;
    sa::win::IniFile ini(settingsPath(), options);
    EXPECT_FALSE(ini.valueExists("CLIE", "nombre"));
    EXPECT_FALSE(ini.valueExists("CLIE", "descripción"));
    EXPECT_FALSE(ini.valueExists("CLIE", "ruta"));
    // The kind is written even at its default value, unlike the name, the description and the
    // folder.
    EXPECT_EQ(ini.readString("CLIE", "tipo"), "TOLVANE");
    EXPECT_FALSE(ini.sectionExists("CLIE1")) << "indexes have no section";
    EXPECT_EQ(BaseLib::arch_sys[1].nomConfig, 0);

    // A description and a folder of their own are written back, in Windows-1252.
    BaseLib::arch_sys[1].descCambiada = 1;
    // The entry owns its description, so the old text is released before it is replaced. The new
    // one has to come from ZubStrDup, because the entry will own it in turn.
    ZubFarFree(BaseLib::arch_sys[1].descripcion);
    BaseLib::arch_sys[1].descripcion = ZubStrDup("Clientes del a\xF1o");
    ASSERT_TRUE(BaseLib::GuardaConfig());
    // The raw bytes are searched, not a parsed value: each accented letter must be one byte, where
    // UTF-8 would write two.
    EXPECT_NE(sa::test::readFile(settingsPath()).find("descripci\xF3n=Clientes del a\xF1o"),
              std::string::npos);
}

TEST_F(CompanySettings, AServerKindIsWrittenBackAsItself) {
    writeProgram(handDictionary());
    ASSERT_TRUE(BaseLib::LoadFileDescription(ZUB_DICCIONARIO));
    // This test configures no alias VENTAS, so the kind has to come from the tipo key and not from
    // the engine.
    sa::test::writeFile(settingsPath(), "[CLIE]\r\nruta=VENTAS\r\ntipo=MSSQL\r\n");
    ASSERT_TRUE(BaseLib::LoadConfig());
    EXPECT_EQ(BaseLib::arch_sys[1].tipo, ZUB_DRV_MSSQL);
    ASSERT_TRUE(BaseLib::GuardaConfig());
    ASSERT_TRUE(BaseLib::LoadConfig());
    EXPECT_EQ(BaseLib::arch_sys[1].tipo, ZUB_DRV_MSSQL) << "the kind survives the round trip";
    sa::win::IniFile::Options options;
    options.encoding = sa::win::Encoding::Windows1252;
    sa::win::IniFile ini(settingsPath(), options);
    // A load without tipo keeps the old kind, so the check after reloading would pass even if the
    // key had been lost. Reading the key itself settles that it was written.
    EXPECT_EQ(ini.readString("CLIE", "tipo"), "MSSQL");
}

TEST_F(CompanySettings, ValuesAreReadAsTheFilesOwnBytesUpTo160Characters) {
    sa::test::writeFile(settingsPath(), "[CLIE]\r\ndescripci\xF3n=Se\xF1or\r\nlargo=" +
                                            std::string(200, 'x') + "\r\n");
    // Room for 160 characters and the end zero. GetValEtiq is given no buffer size, so its caller
    // has to bring at least this much.
    char value[161];
    // The result is the length in bytes: 5 here, where the same word in UTF-8 would give 6.
    EXPECT_EQ(BaseLib::GetValEtiq(settingsPath().c_str(), "CLIE", "descripci\xF3n", value), 5);
    EXPECT_STREQ(value, "Se\xF1or");
    // A value of 200 characters is cut to 160 rather than refused.
    EXPECT_EQ(BaseLib::GetValEtiq(settingsPath().c_str(), "CLIE", "largo", value), 160);
    // A missing key gives 0 and empties the buffer, so the text of the call before does not
    // linger.
    EXPECT_EQ(BaseLib::GetValEtiq(settingsPath().c_str(), "CLIE", "falta", value), 0);
    EXPECT_STREQ(value, "");
}

TEST_F(ErpProgram, TheEngineStartsOnceAndStoppingItClosesEveryFile) {
    erptest::writeRecords(dir / "datos" / "X.D01", 2, 10);
    RecordFile file((dir / "datos" / "X.D01").string(), 10);
    // The file is opened before the engine starts, so stopping the engine has to reach files that
    // were already open.
    ASSERT_EQ(file.Abre(), 0);
    BaseLib::InicializaBDE();
    EXPECT_TRUE(BaseLib::BDECargado);
    EXPECT_EQ(sa::bde::engineWorkDir(), data);
    char* drivers = DameDrvsBDE();
    EXPECT_STREQ(drivers,
                 "TOLVANE\tPARADOX\tDBASE\tINTRBASE\tORACLE\tMSSQL\tSYBASE\tDB2\tINFORMIX\t"
                 "PROGRESS")
        << "the ERP's own files, then every driver the engine serves";
    ZubFarFree(drivers);
    char* aliases = DameAliasBDE();
    EXPECT_STREQ(aliases, "");
    ZubFarFree(aliases);
    // TearDown stops the engine once more, so a second stop has to do no harm.
    BaseLib::DescargaBDE();
    EXPECT_FALSE(BaseLib::BDECargado);
    EXPECT_EQ(file.GetHandle(), 0);
}

// A file kind needs a folder that exists. ORACLE is a server kind, for which a plain folder will
// not do, and SQL SERVER is not a kind name at all; the name for it is MSSQL.
TEST_F(ErpProgram, PathsAreValidForFileKindsWhenTheFolderExists) {
    // The current folder belongs to the whole process, so a check that moved it would change how
    // relative paths resolve everywhere else.
    auto cwd = std::filesystem::current_path();
    EXPECT_TRUE(IsValidPath(data.c_str(), "paradox"));
    EXPECT_TRUE(IsValidPath(data.c_str(), "TOLVANE"));
    EXPECT_FALSE(IsValidPath(data.c_str(), "ORACLE"));
    EXPECT_FALSE(IsValidPath((dir / "nada").c_str(), "DBASE"));
    EXPECT_FALSE(IsValidPath(data.c_str(), "SQL SERVER"));
    EXPECT_EQ(std::filesystem::current_path(), cwd) << "the current folder stays";
}

TEST_F(ErpProgram, TheAliasesOfTheEnginesConfigurationAreListedAndCheckedByType) {
    sa::bde::test::configureAliases(dir.path(), {{"ERP", "MSSQL", "DSN=nada", "ADMIN", {}},
                                                 {"LOCAL", "STANDARD", data, "", {}}});
    char* aliases = DameAliasBDE();
    EXPECT_STREQ(aliases, "ERP\tLOCAL");
    ZubFarFree(aliases);
    struct Case {
        const char* path;
        const char* type;
        bool valid;
    };
    // An alias is matched without regard to case or a closing backslash. The STANDARD alias is a
    // folder of files and so takes PARADOX and DBASE as well as its own name, while the MSSQL
    // alias refuses other kinds.
    for (const Case& c : {Case{"ERP", "MSSQL", true}, Case{"erp\\", "mssql", true},
                          Case{"ERP", "ORACLE", false}, Case{"ERP", "PARADOX", false},
                          Case{"LOCAL", "PARADOX", true}, Case{"LOCAL", "DBASE", true},
                          Case{"LOCAL", "STANDARD", true}, Case{"LOCAL", "MSSQL", false}})
        EXPECT_EQ(IsValidPath(c.path, c.type), c.valid) << c.path << " " << c.type;
    // A file whose folder is an alias is of the alias's driver type.
    writeProgram(handDictionary());
    ASSERT_TRUE(BaseLib::LoadFileDescription(ZUB_DICCIONARIO));
    char* erp = ZubStrDup("ERP/");
    BaseLib::arch_sys[1].dir = &erp;
    // The entry says ORACLE while the alias says MSSQL, so the answer shows that the alias wins
    // over the kind in the entry.
    BaseLib::arch_sys[1].tipo = ZUB_DRV_ORACLE;
    char* type = BaseLib::DameTipoArchStr(1);
    EXPECT_STREQ(type, "MSSQL");
    ZubFarFree(type);
    // The entry must let go of the local pointer before the test ends, because TearDown still
    // unloads the table.
    BaseLib::arch_sys[1].dir = &BaseLib::subdir;
    ZubFarFree(erp);
}

TEST(EngineLiterals, DatesAreWrittenInEachDialect) {
    // Years count from 1900, so 104 is 2004. Day 5 and month 3 could each pass for the other, so a
    // swapped order yields a different text that still looks like a date.
    fech date{5, 3, 104};
    // Kinds 4 and 5 put the month first, 6 and 7 the day; 3 and 9 put the year first, and 8 and 0
    // share the ODBC date escape in braces.
    struct Case {
        short kind;
        const char* text;
    } cases[] = {{3, "'2004-03-05'"},     {4, "'03/05/2004'"},
                 {5, "'03/05/2004'"},     {6, "'05/03/2004'"},
                 {7, "'05/03/2004'"},     {9, "TIMESTAMP_ISO('2004-03-05')"},
                 {8, "{d '2004-03-05'}"}, {0, "{d '2004-03-05'}"}};
    for (const auto& c : cases) {
        char out[40];
        FormateaFecha(&date, out, c.kind);
        EXPECT_STREQ(out, c.text) << c.kind;
    }
}

TEST(EngineLiterals, DatesAndTimesRoundTripThroughTheEngineEncoding) {
    // The values after the year are minutes, hours, hundredths and seconds, in that order.
    StFechaHora when{5, 3, 124, 5, 9, 25, 7};  // 5 March 2024, 9:05:07.25
    unsigned char value[8] = {};
    // The last argument tells whether a time comes along: 1 here, 0 for the plain dates below.
    // With 1 the pointer must lead to a whole StFechaHora, as a bare fech has no time fields to
    // read.
    FechaZubToFechaBDE(value, reinterpret_cast<fech*>(&when), 3, 1);
    double stamp;
    std::memcpy(&stamp, value, 8);
    // The time goes in as milliseconds: 9:05:07 is 32707 seconds and 25 hundredths are 250
    // milliseconds, which makes 32707250.
    EXPECT_DOUBLE_EQ(stamp, sa::bde::encodeTimestamp(sa::bde::encodeDate(2024, 3, 5),
                                                     ((9 * 60 + 5) * 60 + 7) * 1000 + 250));
    StFechaHora back{};
    FechaBDEToFechaZub(reinterpret_cast<fech*>(&back), value, 3, 1);
    EXPECT_EQ(std::memcmp(&back, &when, sizeof when), 0);

    fech day{5, 3, 104};
    unsigned char dbase[8] = {};
    FechaZubToFechaBDE(dbase, &day, 4, 0);
    std::int32_t number;
    std::memcpy(&number, dbase, 4);
    // For kind 4 the date is a four-byte day number in which 1 January of year 1 is day 1. 1
    // January 2004 is 731581, and 31 + 29 + 4 days more give 731645.
    EXPECT_EQ(number, 731645);
    fech decoded{};
    FechaBDEToFechaZub(&decoded, dbase, 4, 0);
    EXPECT_EQ(decoded.dia, 5);
    EXPECT_EQ(decoded.mes, 3);
    EXPECT_EQ(decoded.anio, 104);

    unsigned char untouched[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // 31 February does not exist. The function reports nothing here, so a caller sees the refusal
    // only by its value staying as it was.
    fech impossible{31, 2, 104};
    FechaZubToFechaBDE(untouched, &impossible, 3, 0);
    EXPECT_EQ(untouched[0], 9) << "a date the engine refuses leaves the value";
}

TEST(EngineLiterals, NumbersAreDoublesForShortDbaseAndOracleFieldsElseFourBytes) {
    double value = 123.9;
    std::uint32_t number = 0;
    // A last argument of 1 reads the value into number, and 0 writes number into the value. The
    // fraction is dropped, not rounded: 123.9 gives 123.
    FormateaNumero(&value, number, 6, 4, 1);
    EXPECT_EQ(number, 123u);
    number = 77;
    FormateaNumero(&value, number, 6, 6, 0);
    EXPECT_EQ(value, 77.0);
    std::uint32_t raw = 0x01020304;
    double holder = 0;
    // Here the double is only storage: the four bytes of raw are copied in as they are, without
    // conversion, so the test looks at bytes and not at the double's value.
    FormateaNumero(&holder, raw, 8, 4, 0);
    std::uint32_t firstFour;
    std::memcpy(&firstFour, &holder, 4);
    EXPECT_EQ(firstFour, 0x01020304u);
    number = 0;
    // Kind 3 takes back the same four bytes that kind 8 stored, so both use the raw form.
    FormateaNumero(&holder, number, 3, 3, 1);
    EXPECT_EQ(number, 0x01020304u);
}

// Plays the host: notes the database name and the user offered, then writes its answers into the
// request's buffers, bounded by capacity. The result 1 accepts the login.
int loginAnswer(ZubHostRequest* request, void* context) {
    if (request->kind != ZUB_HOST_LOGIN)
        return IDOK;
    *static_cast<std::string*>(context) = std::string(request->text) + "|" + request->user;
    std::snprintf(request->user, static_cast<size_t>(request->capacity), "José");
    std::snprintf(request->password, static_cast<size_t>(request->capacity), "contraseña");
    return 1;
}

TEST(EngineLogin, GoesToTheHostAndComesBackInWindows1252) {
    std::string seen;
    ZubSetHostCallback(&loginAnswer, &seen);
    char user[80] = "admin";
    char password[80] = "";
    // user and password go both ways: admin is offered to the host, and the answers replace the
    // contents. The database name goes in as Windows-1252 and reaches the host as UTF-8.
    EXPECT_EQ(Login("Compa\xF1\x69\x61", user, password), 1);
    ZubSetHostCallback(nullptr, nullptr);
    EXPECT_EQ(seen, "Compañia|admin");
    EXPECT_STREQ(user, "Jos\xE9");
    // The final a is written as an escape because a hex escape swallows every hex digit after it;
    // a plain a would join the F1.
    EXPECT_STREQ(password, "contrase\xF1\x61");
    EXPECT_EQ(Login("x", user, password), 0) << "without a host the login is cancelled";
    EXPECT_STREQ(user, "Jos\xE9");
}

}  // namespace
