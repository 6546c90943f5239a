// File lists: which files a program part uses, objects made on demand by dictionary
// number, and closing them together.
#include "erpfiles/ZubIdxBDE.h"
#include "erpfiles/ZubLstZubFil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ErpTestSupport.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubFil.h"
#include "erpfixture/ErpFixture.h"
#include "pewriter/PeWriter.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fixture = sa::erpfixture;
using erptest::BoxRecorder;

// Entries: 0 index on 3 (unique), 1 index on 3 (duplicates), 2 index on 4, 3 an own
// data file, 4 a Paradox table, 5 to 9 own data files.
std::vector<fixture::DictionaryEntry> dictionary() {
    // The loop gives each entry the shape of a plain 16-byte data file, and the lines after it
    // turn some of them into indexes or a Paradox table.
    std::vector<fixture::DictionaryEntry> d(10);
    for (int n = 0; n < 10; ++n) {
        d[n].name = "ARCH" + std::to_string(n);
        d[n].length = 16;
        d[n].description = "Archivo";
    }
    // The size of indexOf is the number of the data file and its sign tells the kind: -3 is a
    // unique index on entry 3, while 3 on the next entry is an index on the same file that allows
    // duplicates.
    d[0].indexOf = -3;
    d[0].length = 5;
    d[1].indexOf = 3;
    d[1].length = 5;
    d[2].indexOf = -4;
    d[2].length = 5;
    d[4].kind = ZUB_DRV_PARADOX;
    return d;
}

// A list whose own flat files are plain data files of the dictionary.
class OwnFiles : public ZubLstZubFil {
public:
    using ZubLstZubFil::ZubLstZubFil;
    bool ReadyArchs(ZubLstZubFil*, unsigned char, int, short) override { return true; }
    bool ReadyArchs(ZubLstZubFil*, unsigned char, int, short, char*, short) override {
        return true;
    }
    // The folder comes straight from the entry in arch_sys, so n must be a valid entry of a loaded
    // dictionary.
    void IniNameArch(char* name, unsigned short n) override {
        BaseLib::DameNombreCompleto(name, *BaseLib::arch_sys[n].dir, n);
    }
    void IniNameArch(char* name, char* controlName, unsigned short n) override {
        IniNameArch(name, n);
        controlName[0] = 0;
    }
    // Kinds from ZUB_DRV_PARADOX up are answered as flat, which leaves their creation to the base
    // class; data files of lower kinds come to CreaArchNoPlanos.
    bool EsArchivoPlano(short n) override { return BaseLib::arch_sys[n].tipo >= ZUB_DRV_PARADOX; }
    // The new object has to be stored under n before returning, because callers fetch it
    // afterwards with SacaLst.
    void CreaArchNoPlanos(short n) override {
        char name[ZUB_MAX_PATH];
        IniNameArch(name, static_cast<unsigned short>(n));
        ++made;
        MeteLst(new ZubDat(name, BaseLib::arch_sys[n].longitud), static_cast<unsigned short>(n));
    }
    // Counts only objects made by CreaArchNoPlanos, so indexes and engine tables leave it
    // unchanged.
    int made = 0;
};

// A list that names its files by the dictionary's own naming, as the ERP's list does.
class DictionaryNamed : public ZubLstZubFil {
public:
    using ZubLstZubFil::ZubLstZubFil;
    bool ReadyArchs(ZubLstZubFil*, unsigned char, int, short) override { return true; }
    bool ReadyArchs(ZubLstZubFil*, unsigned char, int, short, char*, short) override {
        return true;
    }
    // The qualified call runs the base class's own naming; without the qualifier it would call
    // this override again without end.
    void IniNameArch(char* name, unsigned short n) override { ZubLstZubFil::IniNameArch(name, n); }
    void IniNameArch(char* name, char* controlName, unsigned short n) override {
        ZubLstZubFil::IniNameArch(name, controlName, n);
    }
};

struct FileLists : testing::Test {
    sa::test::TempDir dir{"lst"};
    // The trailing slash matters because file names are appended directly, as in data +
    // "ARCH3.D01".
    std::string program = (dir / "prog").string() + "/";
    std::string data = (dir / "datos").string() + "/";
    char savedSystem[4] = {};

    void SetUp() override {
        std::filesystem::create_directories(dir / "prog");
        std::filesystem::create_directories(dir / "datos");
        // Saved before the name is overwritten below, so that TearDown can put the global back for
        // other tests.
        std::memcpy(savedSystem, BaseLib::nomSistema, sizeof savedSystem);
        std::snprintf(BaseLib::SubdirExe, sizeof BaseLib::SubdirExe, "%s", program.c_str());
        std::snprintf(BaseLib::ArchIni, sizeof BaseLib::ArchIni, "ErpWin.");
        std::snprintf(BaseLib::nomSistema, sizeof BaseLib::nomSistema, "Var");
        // This points into the fixture's own string, so data must not be changed or destroyed
        // while BaseLib still uses it; TearDown clears the pointer first.
        BaseLib::subdir = data.data();
        BaseLib::num_emp = 1;
        // The dictionary is stored as a resource of ErpWin.exe, in the folder and under the stem
        // set above, and must be on disk before LoadFileDescription runs.
        sa::pewriter::PeWriter writer;
        writer.add(sa::pe::ResourceType::RcData, ZUB_DICCIONARIO,
                   fixture::encodeDictionary(dictionary()));
        writer.write(dir / "prog" / "ErpWin.exe");
        ASSERT_TRUE(BaseLib::LoadFileDescription(ZUB_DICCIONARIO));
        // Only the own data files are created on disk, empty and closed again, so that tests can
        // open them; indexes and the Paradox table are left out.
        for (short n : {3, 5, 6, 7, 8, 9}) {
            char name[ZUB_MAX_PATH];
            BaseLib::DameNombreCompleto(name, BaseLib::subdir, static_cast<unsigned short>(n));
            ZubDat file(name, 16);
            ASSERT_EQ(file.Crea(ZUB_MODE_SHARED_RW), 0);
            file.Cierra(0);
        }
    }
    void TearDown() override {
        BaseLib::UnLoadFileDescription();
        BaseLib::subdir = nullptr;
        std::memcpy(BaseLib::nomSistema, savedSystem, sizeof savedSystem);
    }
};

// 255 ends the list and is not an entry itself.
const short kThreeAndSeven[] = {3, 7, 255};

TEST_F(FileLists, MarksExactlyTheListedFilesAsInUseAndClosesOnlyThose) {
    OwnFiles list(kThreeAndSeven);
    ASSERT_EQ(list.Count(), 10);
    for (unsigned short n = 0; n < 10; ++n)
        EXPECT_EQ(list.EnUso(n), n == 3 || n == 7) << n;
    // Entry 5 is made and opened although the list does not name it, as the contrast for the
    // closing check.
    for (short n : {3, 7, 5})
        list.CreaArchivos(n);
    for (unsigned short n : {3, 7, 5})
        ASSERT_EQ(list.SacaLst(n)->Abre(), 0) << n;

    list.CierraTodo(nullptr);
    EXPECT_EQ(list.SacaLst(3)->GetHandle(), 0);
    EXPECT_EQ(list.SacaLst(3)->StatFile(), ZUB_ST_CLOSED) << "reopened on next use";
    EXPECT_EQ(list.SacaLst(7)->GetHandle(), 0);
    EXPECT_NE(list.SacaLst(5)->GetHandle(), 0) << "not in use by the list";
    char record[16];
    EXPECT_EQ(list.SacaLst(3)->Lee(0, record, 1, 0), 0) << "a closed file reopens";
}

TEST_F(FileLists, TheDictionarysNamingPutsAFileInItsFolderAndAnUnconfiguredOneBesideTheProgram) {
    // Changes only the loaded dictionary, which TearDown unloads and the next SetUp loads afresh.
    BaseLib::arch_sys[5].tipo = ZUB_DRV_NO_CONFIG;
    DictionaryNamed list(kThreeAndSeven);
    struct Case {
        unsigned short n;
        std::string name;
    };
    // Only the ERP's own kind (0) carries the ".D"/".X" extension in its disk name.
    for (const Case& c : {Case{3, data + "ARCH3.D01"}, Case{0, data + "ARCH0.X01"},
                          Case{4, data + "ARCH401"}, Case{5, program + "ARCH501"}, Case{10, ""}}) {
        // Both buffers start non-empty, so an empty result proves that the call wrote it, also for
        // 10, one past the last entry.
        char name[ZUB_MAX_PATH] = "x";
        char controlName[ZUB_MAX_PATH] = "x";
        list.IniNameArch(name, controlName, c.n);
        EXPECT_EQ(std::string(name), c.name) << c.n;
        EXPECT_STREQ(controlName, "") << c.n;
    }
}

TEST_F(FileLists, HandsOutAndStoresObjectsOnlyWithinTheDictionary) {
    OwnFiles list(kThreeAndSeven);
    ZubDat stray((data + "X.D01").c_str(), 16);
    list.MeteLst(&stray, 10);
    EXPECT_EQ(list.SacaLst(10), nullptr);
    list.MeteLst(&stray, 9);
    EXPECT_EQ(list.SacaLst(9), &stray);
    EXPECT_EQ(list.SacaLst(65535), nullptr);
    // The slot must be emptied here: stray is declared after the list and so dies before it, and
    // the list's destructor would otherwise meet a dead object.
    list.MeteLst(nullptr, 9);
}

TEST_F(FileLists, AnIndexEntryMakesItsDataFileFirstAndOnlyOnce) {
    BoxRecorder boxes;
    OwnFiles list(kThreeAndSeven);
    list.CreaArchivos(0);
    ASSERT_NE(list.SacaLst(3), nullptr) << "the data file of index 0";
    EXPECT_EQ(list.made, 1);
    ZubFil* first = list.SacaLst(3);
    list.CreaArchivos(1);
    EXPECT_EQ(list.SacaLst(3), first);
    EXPECT_EQ(list.made, 1);
    list.CreaArchivos(3);
    EXPECT_EQ(list.made, 1) << "an object that exists is not made again";
}

TEST_F(FileLists, ATableOfAServerKindWhoseFolderIsNoAliasSaysItsDatabaseIsMissing) {
    BoxRecorder boxes;
    BaseLib::arch_sys[4].tipo = ZUB_DRV_MSSQL;
    OwnFiles list(kThreeAndSeven);
    list.CreaArchivos(4);
    // The cast gives null both for an empty slot and for an object of another class, so one check
    // covers both.
    auto* table = dynamic_cast<ZubDatBDE*>(list.SacaLst(4));
    ASSERT_NE(table, nullptr) << "the engine serves the server kinds";
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find("Error al abrir la base de datos"), std::string::npos)
        << boxes.boxes()[0].text;
    EXPECT_EQ(table->GetDBHandle(), nullptr);
}

TEST_F(FileLists, AParadoxEntryMakesAnEngineTableAndItsIndexOnIt) {
    BoxRecorder boxes;
    OwnFiles list(kThreeAndSeven);
    // Only the index is asked for; its indexOf of -4 brings in table 4 as well.
    list.CreaArchivos(2);
    auto* table = dynamic_cast<ZubDatBDE*>(list.SacaLst(4));
    auto* index = dynamic_cast<ZubIdxBDE*>(list.SacaLst(2));
    ASSERT_NE(table, nullptr);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(table->TipoFile(), ZUB_KIND_DAT_BDE);
    EXPECT_EQ(index->TipoFile(), ZUB_KIND_IDX_BDE);
    EXPECT_EQ(index->GetDataTable(), table);
    EXPECT_STREQ(table->GetTableName(), "ARCH401");
    EXPECT_EQ(list.made, 0) << "no own file is made for it";
    EXPECT_TRUE(boxes.boxes().empty());
    // Both slots are emptied before the deletes so that the list keeps no pointer to a destroyed
    // object. The index goes first because it refers to the table.
    list.MeteLst(nullptr, 2);
    list.MeteLst(nullptr, 4);
    delete index;
    delete table;
}

TEST_F(FileLists, ClosingWithAnotherListForgetsTheOthersObjects) {
    OwnFiles mine(kThreeAndSeven);
    const short all[] = {3, 5, 255};
    OwnFiles other(all);
    mine.CreaArchivos(3);
    // Both lists now hold the same object for entry 3, while the object for entry 5 is held by the
    // second list alone.
    other.MeteLst(mine.SacaLst(3), 3);
    other.CreaArchivos(5);
    mine.CierraTodo(&other);
    EXPECT_EQ(other.SacaLst(3), nullptr);
    EXPECT_EQ(other.SacaLst(5), nullptr);
    EXPECT_FALSE(other.EnUso(3));
    EXPECT_FALSE(other.EnUso(5));
    EXPECT_NE(mine.SacaLst(3), nullptr);
}

TEST_F(FileLists, OnlyTheProductionProductDestroysTheObjectsWithItsList) {
    struct Case {
        const char* system;
        bool destroyed;
    };
    for (const Case& c : {Case{"Var", false}, Case{"jat", true}}) {
        SCOPED_TRACE(c.system);
        std::snprintf(BaseLib::nomSistema, sizeof BaseLib::nomSistema, "%s", c.system);
        // Making a file object raises this count by one and destroying it lowers it again, so the
        // count shows whether the object outlived its list.
        short before = ZubMngFil::Instance().Count();
        ZubFil* object = nullptr;
        {
            OwnFiles list(kThreeAndSeven);
            list.CreaArchivos(3);
            object = list.SacaLst(3);
            // Opened so that a handle of 0 later shows that the list's destructor closed it.
            ASSERT_EQ(object->Abre(), 0);
        }
        EXPECT_EQ(ZubMngFil::Instance().Count(), c.destroyed ? before : before + 1);
        // Only in this case does the pointer still refer to a live object, which the test must
        // then delete itself.
        if (!c.destroyed) {
            EXPECT_EQ(object->GetHandle(), 0) << "left closed";
            delete object;
        }
    }
}

TEST_F(FileLists, ACurrentRecordIsInsideTheFileOnlyUpToItsCount) {
    OwnFiles list(kThreeAndSeven);
    list.CreaArchivos(3);
    ZubFil* file = list.SacaLst(3);
    char record[16] = {};
    // The first four bytes of record 0 hold the count, here 2, so records 1 and 2 are inside and
    // record 3 is not.
    std::int32_t count = 2;
    std::memcpy(record, &count, 4);
    ASSERT_EQ(file->Esc(0, record, 1, 0), 0);
    ASSERT_EQ(file->Esc(1, record, 1, 0), 0);
    ASSERT_EQ(file->Esc(2, record, 1, 0), 0);
    // Record 3 really exists on disk, so its rejection below comes from the count and not from the
    // end of the file.
    ASSERT_EQ(file->Esc(3, record, 1, 0), 0);
    // BuscaReg is given no record number; it judges the record that the last read made current.
    ASSERT_EQ(file->Lee(2, record, 1, 0), 0);
    EXPECT_TRUE(list.BuscaReg(3)) << "current record 2 of 2";
    ASSERT_EQ(file->Lee(3, record, 1, 0), 0);
    EXPECT_FALSE(list.BuscaReg(3)) << "record 3 lies past the count";
    EXPECT_FALSE(list.BuscaReg(6)) << "no object";
}

}  // namespace
