// The flat C interface: the objects it makes raise their file errors, and no error
// crosses one of its functions: each answers its failure value, shows no box, leaves
// the manager's cause for the caller and leaves no lock behind.
#include "erpfiles/ZubFlat.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ErpTestSupport.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubExcep.h"
#include "erpfiles/ZubIdx.h"
#include "erpfiles/ZubUtil.h"
#include "erpfixture/ErpFixture.h"
#include "pewriter/PeWriter.h"
#include "testsupport/TestSupport.h"

namespace {

using erptest::BoxRecorder;
namespace fs = std::filesystem;

constexpr short kLen = 16;
constexpr short kKey = 6;

std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

// A control record counting `count` records, then `records` records of 'A' + n.
std::string dataFile(std::uint32_t count, int records) {
    // Record 0 is the count padded with zeros to 16 bytes, and data record n starts at n * 16.
    // Record 1 is filled with B and record 2 with C. Count and records are separate arguments so
    // that a file can claim more than it holds.
    std::string bytes = le32(count) + std::string(kLen - 4, '\0');
    for (int n = 1; n <= records; ++n)
        bytes += std::string(kLen, static_cast<char>('A' + n));
    return bytes;
}

// Reading the cause does not clear it; some tests ask twice in a row and expect the same code.
short cause() {
    return ZubMngFil::Instance().GetCause();
}

// The text stays in the table's Windows-1252 bytes, ready to be compared with exception texts
// without conversion. A code that is not found gives an empty string.
std::string operationText(short code) {
    char* operation = nullptr;
    char* causeText = nullptr;
    CargaStrError(ZUB_ERROR_TABLE, code, &operation, &causeText);
    std::string text = operation ? operation : "";
    ZubFarFree(operation);
    ZubFarFree(causeText);
    return text;
}

// The descriptors of this process that name the file.
int descriptorsOn(const fs::path& file) {
    int found = 0;
    // The links under /proc hold resolved paths, so the name has to be resolved too. The weak form
    // also accepts a file that does not exist.
    const fs::path target = fs::weakly_canonical(file);
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // The error_code form skips an entry that cannot be read instead of throwing. Pipes and
        // sockets read as other names and do not match.
        const fs::path named = fs::read_symlink(entry.path(), error);
        if (!error && named == target)
            ++found;
    }
    return found;
}

struct FlatInterface : testing::Test {
    sa::test::TempDir dir{"flat"};
    fs::path data = dir / "MINV.D01";
    fs::path index = dir / "MINV1.X01";
    BoxRecorder boxes;

    void TearDown() override {
        EXPECT_TRUE(boxes.boxes().empty()) << "the flat interface shows no box";
    }
};

// Three kind numbers with different record lengths lead to the same throwing data kind. Neither
// file exists on disk, so making the objects does not open them.
TEST_F(FlatInterface, MakesTheOwnFileKindsWhoseErrorsRaise) {
    struct Case {
        short kind;
        short length;
    } cases[] = {{0, 200}, {1, 16}, {2, 361}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ZubFil* file = NewZubDat(data.c_str(), "", c.length, c.kind, 0, 0, nullptr);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->TipoFile(), ZUB_KIND_DAT_EXCEP);
        EXPECT_EQ(file->LongReg(), c.length);
        ZubFil* keys = NewZubIdx(file, index.c_str(), "CVE_ART", kKey);
        ASSERT_NE(keys, nullptr);
        EXPECT_EQ(keys->TipoFile(), ZUB_KIND_IDX_EXCEP);
        EXPECT_EQ(DelZubFil(&keys), 1);
        EXPECT_EQ(DelZubFil(&file), 1);
    }
    // The flat calls above do not yield the kind for duplicate keys, so its object is made
    // directly.
    EXPECT_EQ(ZubIdxDupExcep(index.c_str(), kKey).TipoFile(), ZUB_KIND_IDX_DUP_EXCEP);
}

TEST_F(FlatInterface, MakesTheEnginesTableAndIndexKindsOfTheParadoxKind) {
    const fs::path table = dir / "MINV";
    ZubFil* file = NewZubDat(table.c_str(), "MINVD", 121, 3, 0, 0, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->TipoFile(), ZUB_KIND_DAT_BDE_EXCEP);
    EXPECT_EQ(file->LongReg(), 121);
    struct Case {
        const char* description;
        short kind;
    } cases[] = {{"CVE_ART+CVE_ALM", ZUB_KIND_IDX_BDE_EXCEP},
                 {"mascara", ZUB_KIND_IDX_MASC_BDE_EXCEP},
                 {"MASCARA", ZUB_KIND_IDX_MASC_BDE_EXCEP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        ZubFil* keys = NewZubIdx(file, (dir / "MINV1").c_str(), c.description, 25);
        ASSERT_NE(keys, nullptr);
        EXPECT_EQ(keys->TipoFile(), c.kind);
        EXPECT_EQ(DelZubFil(&keys), 1);
    }
    // No such table: the moves fail, and say so by their answer alone.
    EXPECT_EQ(Primero(file), 0u);
    EXPECT_EQ(Ultimo(file), 0u);
    EXPECT_EQ(RegAntSig(file, 1), 0u);
    EXPECT_EQ(RegAntSig(file, 0), 0u);
    EXPECT_EQ(DelZubFil(&file), 1);
}

TEST_F(FlatInterface, MakesTheEnginesObjectsOfEveryKindAndTellsTheCauseAndTextOfARefusal) {
    // A dBASE folder is a table of the engine like a Paradox one.
    ZubFil* dbase = NewZubDat((dir / "MINV").c_str(), "MINVE", 121, 4, 0, 0, nullptr);
    ASSERT_NE(dbase, nullptr);
    EXPECT_EQ(dbase->TipoFile(), ZUB_KIND_DAT_BDE_EXCEP);
    // The object's kind is the same as for kind 3, so this driver number is what still tells the
    // two apart.
    EXPECT_EQ(dbase->GetTipoDrv(), 4);
    EXPECT_EQ(ZubUltimoError(), 0) << "the call ended well";
    ZubFil* keys = NewZubIdx(dbase, (dir / "MINV1").c_str(), "CVE_ART", 16);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->TipoFile(), ZUB_KIND_IDX_BDE_EXCEP);
    DelZubFil(&keys);
    DelZubFil(&dbase);

    // A server's kind whose folder is no alias of the engine: its database is missing,
    // which the object raises while it is made.
    for (short kind : {5, 7}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(
            NewZubDat((dir / "SERVIDOR" / "MINV").c_str(), "CONTROL", kLen, kind, 1, 2, nullptr),
            nullptr);
        EXPECT_EQ(ZubUltimoError(), ZUB_ERR_DATABASE_MISSING);
        char text[200];
        const int32_t length = ZubTextoError(text, sizeof text);
        EXPECT_GT(length, 0);
        // rfind with position 0 tests whether the text starts with the operation's words; the rest
        // of the text is left open.
        EXPECT_EQ(std::string(text).rfind(operationText(ZUB_ERR_DATABASE_MISSING), 0), 0u) << text;
        char small[6];
        // The answer is the full length even when the text is cut, so a caller can see that its
        // buffer was too small. Of the six bytes, five hold text and one the terminator.
        EXPECT_EQ(ZubTextoError(small, sizeof small), length) << "the whole length";
        EXPECT_EQ(std::strlen(small), 5u) << "cut to the room given";
    }
    ZubFil* table = NewZubDat((dir / "MINV").c_str(), "MINVD", 121, 3, 0, 0, nullptr);
    // The same field was accepted with a length of 16 above; 59 is refused, and the call answers
    // null with the reason in ZubUltimoError.
    EXPECT_EQ(NewZubIdx(table, (dir / "MINV1").c_str(), "CVE_ART", 59), nullptr);
    EXPECT_EQ(ZubUltimoError(), ZUB_ERR_DESCRIPTION) << "a key that cannot fit";
    DelZubFil(&table);

    EXPECT_EQ(NewZubIdx(nullptr, index.c_str(), "mascara", kKey), nullptr);
    sa::test::writeFile(data, dataFile(1, 1));
    ZubFil* own = NewZubDat(data.c_str(), "", kLen, 0, 0, 0, nullptr);
    // The file does hold a record, so the 0 does not come from an empty table: this kind has no
    // rows to walk by the engine.
    EXPECT_EQ(Primero(own), 0u) << "no table of the engine";
    DelZubFil(&own);
    EXPECT_EQ(RegAntSig(nullptr, 1), 0u);
    EXPECT_EQ(Primero(nullptr), 0u);
    EXPECT_EQ(Ultimo(nullptr), 0u);
}

TEST_F(FlatInterface, TheObjectRaisesAReadBeyondTheEndWithTheReadErrorText) {
    sa::test::writeFile(data, dataFile(2, 2));
    // Used directly, without a flat function around it, the object lets its exception reach the
    // caller.
    ZubDatExcep file(data.c_str(), kLen);
    char record[kLen];
    try {
        // The file has records 0 to 2, 48 bytes in all, and record 5 would start at byte 80.
        file.Lee(5, record, 1, 0);
        FAIL() << "no exception";
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Error de lectura en ", 0), 0u) << error.what();
        EXPECT_EQ(error.number(), static_cast<unsigned short>(ZUB_ERR_READ_EOF));
    }
    EXPECT_EQ(file.StatFile(), ZUB_ST_ERROR);
    EXPECT_EQ(file.Lee(1, record, 1, 0), 0) << "the next read starts afresh";
    file.Cierra(0);
}

TEST_F(FlatInterface, AnswersZeroForAFailedReadAndKeepsItsCause) {
    sa::test::writeFile(data, dataFile(2, 2));
    ZubFil* file = NewZubDat(data.c_str(), "", kLen, 0, 0, 0, nullptr);
    ASSERT_NE(file, nullptr);
    char record[kLen] = {};
    EXPECT_EQ(LeeZubDat(file, 2, record), 1) << "opened on first use";
    // Record 2 is filled with 'A' + 2, so the sixteen letters C prove that the right offset was
    // read.
    EXPECT_EQ(std::string(record, kLen), std::string(kLen, 'C'));
    EXPECT_EQ(LeeZubDat(file, 5, record), 0);
    EXPECT_EQ(cause(), ZUB_ERR_READ_EOF);
    EXPECT_EQ(operationText(cause()), "Error de lectura en ");
    EXPECT_EQ(LeeZubDat(file, 1, record), 1);
    // A negative number and null pointers get the same 0 as a failed read and must not throw or
    // crash.
    EXPECT_EQ(LeeZubDat(file, -1, record), 0);
    EXPECT_EQ(LeeZubDat(nullptr, 1, record), 0);
    EXPECT_EQ(LeeZubDat(file, 1, nullptr), 0);
    DelZubFil(&file);
}

TEST_F(FlatInterface, ACallerLearnsTheCauseAndTheTextOfTheErrorACallCaught) {
    sa::test::writeFile(data, dataFile(2, 2));
    ZubFil* file = NewZubDat(data.c_str(), "", kLen, 0, 0, 0, nullptr);
    ASSERT_NE(file, nullptr);
    char record[kLen];
    ASSERT_EQ(LeeZubDat(file, 1, record), 1);
    EXPECT_EQ(ZubUltimoError(), 0);
    // No buffer with a size of 0 is a valid way to ask, and 0 is the answer while no error is
    // pending.
    EXPECT_EQ(ZubTextoError(nullptr, 0), 0) << "no error, no text";
    EXPECT_EQ(LeeZubDat(file, 5, record), 0);
    EXPECT_EQ(ZubUltimoError(), ZUB_ERR_READ_EOF);
    char text[300];
    ASSERT_GT(ZubTextoError(text, sizeof text), 0);
    const std::string said = text;
    EXPECT_EQ(said.rfind("Error de lectura en ", 0), 0u) << said;
    EXPECT_NE(said.find("MINV.D01"), std::string::npos) << "the file's name: " << said;
    EXPECT_EQ(LeeZubDat(file, 1, record), 1);
    // A successful call resets the last error, so it has to be asked for right after the call that
    // failed.
    EXPECT_EQ(ZubUltimoError(), 0) << "the next call ended well";
    DelZubFil(&file);
}

// The open checks the control record under the reservation of record 0; the error it
// raises there must not leave the reservation for other stations to wait on.
TEST_F(FlatInterface, AnErrorInsideTheOpenLeavesNoReservationBehind) {
    // The control record claims nine records where three exist, so the check during the open runs
    // past the end of the file.
    sa::test::writeFile(data, dataFile(9, 3));
    ZubFil* file = NewZubDat(data.c_str(), "", kLen, 0, 0, 0, nullptr);
    ASSERT_NE(file, nullptr);
    char record[kLen];
    // Record 1 itself is present at byte 16, so the failure can only come from the open and not
    // from this read.
    EXPECT_EQ(LeeZubDat(file, 1, record), 0);
    EXPECT_EQ(cause(), ZUB_ERR_READ_EOF);
    EXPECT_EQ(erptest::lockSeenByOthers(data, 0, kLen), F_UNLCK);
    EXPECT_EQ(file->GetReservas(), 0);
    // Mended, the file opens at the next read.
    sa::test::writeFile(data, dataFile(3, 3));
    EXPECT_EQ(LeeZubDat(file, 3, record), 1);
    DelZubFil(&file);
}

TEST_F(FlatInterface, AFileThatIsMissingOpensOnceItIsThere) {
    ZubFil* file = NewZubDat(data.c_str(), "", kLen, 0, 0, 0, nullptr);
    ASSERT_NE(file, nullptr);
    char record[kLen];
    EXPECT_EQ(LeeZubDat(file, 1, record), 0);
    EXPECT_NE(cause(), ZUB_ERR_NONE);
    sa::test::writeFile(data, dataFile(1, 1));
    // The same object succeeds now, so the failed open left nothing in it that blocks another try.
    EXPECT_EQ(LeeZubDat(file, 1, record), 1);
    DelZubFil(&file);
}

TEST_F(FlatInterface, SearchesAndWalksAnIndexAndCopiesItsCurrentKey) {
    {
        ZubIdx keys(index.c_str(), kKey);
        ASSERT_EQ(keys.Crea(ZUB_MODE_SHARED_RW), 0);
        // The entries are KEY002, KEY004 and KEY006 with records 10, 20 and 30. The gaps allow a
        // search for a key that is missing between two others.
        for (unsigned n = 1; n <= 3; ++n)
            ASSERT_TRUE(keys.Alta(("KEY00" + std::to_string(2 * n)).c_str(), 10 * n));
        // Closed before the flat object opens the same index, which then works from what is on
        // disk.
        keys.Cierra(0);
    }
    sa::test::writeFile(data, dataFile(0, 0));
    ZubFil* file = NewZubDat(data.c_str(), "", kLen, 0, 0, 0, nullptr);
    ZubFil* keys = NewZubIdx(file, index.c_str(), "CVE", kKey);
    ASSERT_NE(keys, nullptr);
    std::uint32_t record = 0;
    EXPECT_EQ(BuscaZubIdx(keys, "KEY004", &record), 1);
    EXPECT_EQ(record, 20u);
    char key[kKey + 2];
    // The buffer is two bytes longer than the key and filled with a marker, so a terminator or a
    // further byte written after the key would show.
    std::memset(key, '#', sizeof key);
    DameClaveZubIdx(keys, key);
    EXPECT_EQ(std::string(key, kKey), "KEY004");
    EXPECT_EQ(key[kKey], '#') << "the key's length, no more";
    // A missing key answers 0 but still moves: the record is that of the next greater entry,
    // KEY004.
    EXPECT_EQ(BuscaZubIdx(keys, "KEY003", &record), 0);
    EXPECT_EQ(record, 20u) << "the next entry's record";
    std::vector<std::uint32_t> walked;
    // The record is both input and output: 0 starts at the end of the index from which the
    // direction leads away, and each answer is the start of the next step. The loop ends when a
    // step no longer answers 1.
    for (record = 0; MueveZubIdx(keys, &record, 1) == 1;)
        walked.push_back(record);
    EXPECT_EQ(walked, (std::vector<std::uint32_t>{10, 20, 30}));
    walked.clear();
    for (record = 0; MueveZubIdx(keys, &record, 0) == 1;)
        walked.push_back(record);
    EXPECT_EQ(walked, (std::vector<std::uint32_t>{30, 20, 10}));
    EXPECT_EQ(MueveZubIdx(nullptr, &record, 1), 0);
    EXPECT_EQ(BuscaZubIdx(keys, nullptr, &record), 0);
    DelZubFil(&keys);
    DelZubFil(&file);
}

TEST_F(FlatInterface, AnIndexThatCannotOpenAnswersFalse) {
    ZubFil* file = NewZubDat(data.c_str(), "", kLen, 0, 0, 0, nullptr);
    ZubFil* keys = NewZubIdx(file, index.c_str(), "CVE", kKey);
    ASSERT_NE(keys, nullptr);
    // Starts at a value other than 0, so the check below proves that a failed search sets the
    // record to 0.
    std::uint32_t record = 7;
    EXPECT_EQ(BuscaZubIdx(keys, "KEY002", &record), 0);
    EXPECT_EQ(record, 0u);
    EXPECT_EQ(MueveZubIdx(keys, &record, 1), 0);
    EXPECT_NE(cause(), ZUB_ERR_NONE);
    DelZubFil(&keys);
    DelZubFil(&file);
}

TEST_F(FlatInterface, DelZubFilClosesTheFileAndItsReservationBeforeItDestroys) {
    sa::test::writeFile(data, dataFile(2, 2));
    ZubFil* file = NewZubDat(data.c_str(), "", kLen, 0, 0, 0, nullptr);
    char record[kLen];
    ASSERT_EQ(LeeZubDat(file, 1, record), 1);
    ASSERT_TRUE(file->Reserva(0, 1, 0));
    ASSERT_EQ(erptest::lockSeenByOthers(data, 0, kLen), F_WRLCK);
    // There may be more than one descriptor on the file, but after the deletion none may remain.
    EXPECT_GE(descriptorsOn(data), 1);
    EXPECT_EQ(DelZubFil(&file), 1);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(descriptorsOn(data), 0);
    EXPECT_EQ(erptest::lockSeenByOthers(data, 0, kLen), F_UNLCK);
    // Nothing left of it: the file opens exclusively.
    ZubDat again(data.c_str(), kLen);
    // An exclusive open is refused while another object has the file, so success shows that the
    // deleted one is no longer registered.
    EXPECT_EQ(again.Abre(ZUB_MODE_EXCLUSIVE), 0);
    again.Cierra(0);

    ZubFil* none = nullptr;
    // A null object and a null address both count as done, so callers can delete twice without
    // checking.
    EXPECT_EQ(DelZubFil(&none), 1);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(DelZubFil(nullptr), 1);
}

TEST_F(FlatInterface, KeepsTheFirstFolderAndModule) {
    // These are static and shared by the whole process. They are set to null so that this test's
    // values count as the first ones, and put back at the end for the tests that follow.
    char* const savedSubdir = BaseLib::subdir;
    char* const savedModule = BaseLib::dllArchSys;
    BaseLib::subdir = nullptr;
    BaseLib::dllArchSys = nullptr;
    char* folder = SetSubdir("/datos/empresa01/");
    ASSERT_NE(folder, nullptr);
    EXPECT_STREQ(folder, "/datos/empresa01/");
    // The second folder is ignored and the pointer to the first comes back.
    EXPECT_EQ(SetSubdir("/otros/"), folder);
    ZubFil* file = NewZubDat(data.c_str(), "", kLen, 0, 0, 0, "/erp/ErpWin.exe");
    ZubFil* other = NewZubDat(data.c_str(), "", kLen, 0, 0, 0, "/otro/Otro.exe");
    EXPECT_STREQ(BaseLib::dllArchSys, "/erp/ErpWin.exe");
    DescargaBDE();
    // Unloading the engine forgets the module, so a table made afterwards can name a new one.
    EXPECT_EQ(BaseLib::dllArchSys, nullptr);
    DelZubFil(&file);
    DelZubFil(&other);
    // The string must be freed before the saved pointer overwrites the last reference to it.
    ZubFarFree(BaseLib::subdir);
    BaseLib::subdir = savedSubdir;
    BaseLib::dllArchSys = savedModule;
}

// A table of the engine, whose field descriptions the module named at its making
// holds, walked by its rows' record numbers.
struct FlatEngineTable : testing::Test {
    sa::test::TempDir dir{"flatbde"};
    BoxRecorder boxes;
    char* const savedModule = BaseLib::dllArchSys;
    char savedExe[sizeof BaseLib::SubdirExe] = {};

    void SetUp() override {
        std::memcpy(savedExe, BaseLib::SubdirExe, sizeof savedExe);
        fs::create_directories(dir / "datos");
        // The two fields take 6 and 8 bytes, which gives the 14 that the test passes as record
        // length. Layout, length and row buffer have to change together.
        sa::erpfixture::FieldLayout layout{"MOVS",
                                           {{"CLAVE", 2, 0, 6, false}, {"CANT", 11, 0, 8, false}}};
        sa::pewriter::PeWriter writer;
        writer.add(sa::pe::ResourceType::RcData, 100, sa::erpfixture::encodeFieldLayout(layout));
        writer.write(dir / "ErpWin.exe");
        std::snprintf(BaseLib::SubdirExe, sizeof BaseLib::SubdirExe, "%s/", dir.path().c_str());
        // The first module named is the one kept, so an earlier one would hide the executable
        // written here.
        BaseLib::dllArchSys = nullptr;
    }
    void TearDown() override {
        // Has to come before the restore: it clears the module pointer and would otherwise wipe
        // out the saved value.
        DescargaBDE();
        BaseLib::dllArchSys = savedModule;
        std::memcpy(BaseLib::SubdirExe, savedExe, sizeof savedExe);
        EXPECT_TRUE(boxes.boxes().empty());
    }
};

TEST_F(FlatEngineTable, WalksTheRowsByTheirRecordNumbers) {
    const std::string module = (dir / "ErpWin.exe").string();
    // The 100 is the resource number under which SetUp stored the field layout in the module named
    // last.
    ZubFil* file = NewZubDat((dir / "datos" / "MOVS").c_str(), "", 14, 3, 100, 0, module.c_str());
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->Crea(ZUB_MODE_SHARED_RW), 0);
    for (unsigned n : {1u, 2u, 3u}) {
        // FILA1 and a blank fill the 6 bytes of the first field, and eight zero bytes fill the
        // second.
        std::string row = "FILA" + std::to_string(n) + " " + std::string(8, '\0');
        ASSERT_EQ(file->Esc(n, row.data(), 1, 1), 0) << n;
    }
    EXPECT_EQ(Primero(file), 1u);
    // Each move starts from the row the previous call reached, so the order of these calls
    // matters: 1, 2, 3 going forward, then 3, 2, 1 and 0 going back.
    EXPECT_EQ(RegAntSig(file, 1), 2u);
    EXPECT_EQ(RegAntSig(file, 1), 3u);
    EXPECT_EQ(Ultimo(file), 3u);
    EXPECT_EQ(RegAntSig(file, 0), 2u);
    EXPECT_EQ(RegAntSig(file, -1), 1u) << "any direction but 1 goes back";
    EXPECT_EQ(RegAntSig(file, 0), 0u) << "before the first row";
    char row[14];
    EXPECT_EQ(LeeZubDat(file, 2, row), 1);
    EXPECT_EQ(std::string(row, 6), "FILA2 ");
    EXPECT_EQ(LeeZubDat(file, 7, row), 0) << "no such row";
    EXPECT_EQ(DelZubFil(&file), 1);
}

TEST(FlatInterfaceLibrary, TheRealLibraryExportsTheFunctionsByTheirPlainNames) {
    auto library = sa::test::buildBinDir() / "libErpFiles.so";
    // RTLD_NOW resolves the library's function references at load time, so one that is undefined
    // fails here and not at a later call.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    for (const char* name :
         {"NewZubDat", "NewZubIdx", "DelZubFil", "LeeZubDat", "MueveZubIdx", "BuscaZubIdx",
          "DameClaveZubIdx", "RegAntSig", "Primero", "Ultimo", "InicializaBDE", "DescargaBDE",
          "SetSubdir", "ZubUltimoError", "ZubTextoError"})
        EXPECT_NE(::dlsym(handle, name), nullptr) << name;
    ::dlclose(handle);
}

}  // namespace
