/*
 * Checks how record files, line-based text files and numbered text files lie on disk, by running
 * the file classes in temporary directories and comparing bytes and results. Opening, creating,
 * reading and writing return 0 on success, and a file has to be created or opened before records
 * move. Errors reported as message boxes land in a recorder, so a test can check both the return
 * code and the box. The resource tests build an executable and point BaseLib's static settings at
 * it, so those settings are state shared between tests.
 */
#include "erpfiles/ZubDat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ErpTestSupport.h"
#include "erpfiles/BaseLib.h"
#include "erpfixture/ErpFixture.h"
#include "pewriter/PeWriter.h"
#include "testsupport/TestSupport.h"

namespace {

using erptest::BoxRecorder;
namespace fixture = sa::erpfixture;

constexpr short kLen = 16;

// Copies the number in the machine's own byte order, as the memcpy into the control record below
// does. On a little-endian machine 2 becomes 02 00 00 00.
std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

struct DataFiles : testing::Test {
    // Has to stay above path, since members are initialised in order of declaration and path is
    // built from dir.
    sa::test::TempDir dir{"dat"};
    std::string path = (dir / "CLIE.D01").string();
    BoxRecorder boxes;
};

TEST_F(DataFiles, ANewFileHoldsOnlyItsEmptyControlRecordAndOpens) {
    ZubDat file(path.c_str(), kLen);
    ASSERT_EQ(file.Crea(ZUB_MODE_SHARED_RW), 0);
    file.Cierra(0);
    // The control record is record 0. Its zero count asks for no further records, so these 16
    // bytes are a complete file and the Abre below accepts it.
    EXPECT_EQ(sa::test::readFile(path), std::string(kLen, '\0'));
    EXPECT_EQ(file.Abre(), 0);
    EXPECT_EQ(file.TipoFile(), ZUB_KIND_DAT);
    EXPECT_EQ(file.LongReg(), kLen);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(DataFiles, RecordsLieAtTheirNumberTimesTheLengthAfterTheControlRecord) {
    ZubDat file(path.c_str(), kLen);
    ASSERT_EQ(file.Crea(ZUB_MODE_SHARED_RW), 0);
    char record[kLen];
    std::memset(record, 'B', kLen);
    // Record 2 goes first, at offset 2 * 16 = 32, so the test shows that the number sets the place
    // and not the order of writing.
    ASSERT_EQ(file.Esc(2, record, 1, 0), 0);
    std::memset(record, 'A', kLen);
    ASSERT_EQ(file.Esc(1, record, 1, 0), 0);
    char control[kLen] = {};
    // The count takes bytes 0 to 3 of the control record and the last key bytes 4 to 7; the other
    // 8 stay zero.
    std::int32_t count = 2, lastKey = 17;
    std::memcpy(control, &count, 4);
    std::memcpy(control + 4, &lastKey, 4);
    ASSERT_EQ(file.Esc(0, control, 1, 0), 0);
    file.Cierra(0);

    std::string expected = le32(2) + le32(17) + std::string(kLen - 8, '\0') +
                           std::string(kLen, 'A') + std::string(kLen, 'B');
    EXPECT_EQ(sa::test::readFile(path), expected);
    EXPECT_EQ(file.Abre(), 0);
}

// An open needs (count + 1) * length bytes, the extra one being the control record. Five records
// of 16 need 96 bytes but the first case has 80; two need 48 but the second has 35. The last count
// is -16 as a signed number, and (-16 + 1) * 16 = -240 would be below any file size, so a plain
// signed comparison would let it through.
TEST_F(DataFiles, AFileShorterThanItsControlRecordSaysDoesNotOpen) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"five records said, four there",
         le32(5) + std::string(kLen - 4, '\0') + std::string(4 * kLen, 'x')},
        {"the last record cut short",
         le32(2) + std::string(kLen - 4, '\0') + std::string(kLen + 3, 'x')},
        {"a control record cut short", std::string(5, '\0')},
        {"an impossible count", le32(0xFFFFFFF0u) + std::string(kLen - 4, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder lives as long as the test, so without this the box of one case would be
        // counted in the next.
        boxes.clear();
        sa::test::writeFile(path, c.bytes);
        ZubDat file(path.c_str(), kLen);
        EXPECT_EQ(file.Abre(), 1);
        EXPECT_EQ(file.GetHandle(), 0) << "stays closed";
        // An assertion that stops the test, because the lines after it index the first box.
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, "Error de lectura en  " + path);
        EXPECT_EQ(boxes.boxes()[0].caption, "Fin de archivo");
    }
}

TEST_F(DataFiles, ARecordNumberBeyondTheFileIsAReadError) {
    sa::test::writeFile(path, le32(1) + std::string(kLen - 4, '\0') + std::string(kLen, 'x'));
    ZubDat file(path.c_str(), kLen);
    ASSERT_EQ(file.Abre(), 0);
    char record[kLen];
    // The file is 32 bytes long and record 2 would start at 32, exactly at its end.
    EXPECT_EQ(file.Lee(2, record, 1, 0), 1);
    // The offset, 4000000000 * 16 = 64000000000, does not fit in 32 bits; cut down to them it
    // would point somewhere else.
    EXPECT_EQ(file.Lee(4000000000u, record, 1, 0), 1);
    EXPECT_EQ(boxes.boxes().size(), 2u);
    // A failed read must not spoil the file object: record 1 is still readable after two errors.
    EXPECT_EQ(file.Lee(1, record, 1, 0), 0);
}

TEST_F(DataFiles, ConsecutiveRecordsGoInAndOutTogetherAsOneByOne) {
    ZubDat file(path.c_str(), kLen);
    ASSERT_EQ(file.Crea(ZUB_MODE_SHARED_RW), 0);
    const std::string three =
        std::string(kLen, 'A') + std::string(kLen, 'B') + std::string(kLen, 'C');
    // Starting at 2 leaves record 1 as a gap, which the single write below fills without moving
    // the other three.
    ASSERT_EQ(file.EscSeguidos(2, three.data(), 3), 0);
    // The last record moved is 2 + 3 - 1 = 4. Reading records 3 and 4 further down has to end on
    // the same number.
    EXPECT_EQ(file.RetReg(), 4u) << "placed after the last one, as after writing it";
    ASSERT_EQ(file.EscSeguidos(1, std::string(kLen, 'Z').data(), 1), 0);
    EXPECT_EQ(sa::test::readFile(path), std::string(kLen, '\0') + std::string(kLen, 'Z') + three);

    std::string back(2 * kLen, '\0');
    ASSERT_EQ(file.LeeSeguidos(3, back.data(), 2), 0);
    EXPECT_EQ(back, std::string(kLen, 'B') + std::string(kLen, 'C'));
    EXPECT_EQ(file.RetReg(), 4u);
    EXPECT_TRUE(boxes.boxes().empty());
}

// A class of its own reads and writes record by record: its Lee and Esc are called.
class CountingData : public ZubDat {
public:
    using ZubDat::ZubDat;
    // Counts the call and hands it on. The qualified name is needed, since a plain Lee would call
    // this override again without end.
    short Lee(unsigned record, void* buffer, short count, unsigned char lock) override {
        ++reads;
        return ZubDat::Lee(record, buffer, count, lock);
    }
    short Esc(unsigned record, void* buffer, short count, unsigned char flag) override {
        ++writes;
        return ZubDat::Esc(record, buffer, count, flag);
    }
    int reads = 0;
    int writes = 0;
};

TEST_F(DataFiles, ADerivedClassTakesConsecutiveRecordsThroughItsOwnLeeAndEsc) {
    CountingData file(path.c_str(), kLen);
    ASSERT_EQ(file.Crea(ZUB_MODE_SHARED_RW), 0);
    const std::string two = std::string(kLen, 'A') + std::string(kLen, 'B');
    ASSERT_EQ(file.EscSeguidos(1, two.data(), 2), 0);
    // Crea writes the control record through the virtual Esc too, so the count is 1 + 2. The reads
    // below stay at 2 because creating the file does not go through Lee.
    EXPECT_EQ(file.writes, 3) << "the control record and the two";
    std::string back(2 * kLen, '\0');
    ASSERT_EQ(file.LeeSeguidos(1, back.data(), 2), 0);
    EXPECT_EQ(file.reads, 2);
    EXPECT_EQ(back, two);
}

TEST_F(DataFiles, ConsecutiveRecordsPastTheEndAreOneReadErrorAsOneByOne) {
    sa::test::writeFile(path, le32(2) + std::string(kLen - 4, '\0') + std::string(2 * kLen, 'x'));
    ZubDat file(path.c_str(), kLen);
    ASSERT_EQ(file.Abre(), 0);
    std::string back(3 * kLen, '\0');
    // Three records from number 1 reach byte 64 of a 48-byte file. The whole call fails with a
    // single box, however many records were asked for.
    EXPECT_EQ(file.LeeSeguidos(1, back.data(), 3), 1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Error de lectura en  " + path);
    EXPECT_EQ(boxes.boxes()[0].caption, "Fin de archivo");
    EXPECT_EQ(file.LeeSeguidos(1, back.data(), 2), 0) << "the next read works";
    EXPECT_EQ(back.substr(0, 2 * kLen), std::string(2 * kLen, 'x'));
}

TEST_F(DataFiles, TheOpenWaitsForTheReservationOfRecordZeroAndLeavesItFree) {
    sa::test::writeFile(path, std::string(kLen, '\0'));
    ZubDat file(path.c_str(), kLen);
    ASSERT_EQ(file.Abre(), 0);
    EXPECT_EQ(file.GetReservas(), 0);
    // F_UNLCK is the fcntl answer for a range without a conflicting lock, here the 16 bytes of
    // record 0 once the open is over.
    EXPECT_EQ(erptest::lockSeenByOthers(path, 0, kLen), F_UNLCK);
}

struct ProgramResources : testing::Test {
    sa::test::TempDir dir{"res"};
    std::string program = (dir / "prog").string() + "/";
    sa::pewriter::PeWriter writer;

    void SetUp() override {
        std::filesystem::create_directories(dir / "prog");
        // The trailing slash of the directory and the trailing dot of the name matter: joined and
        // followed by exe they give the path that write() uses. Both are set anew for each test
        // because the directory changes.
        std::snprintf(BaseLib::SubdirExe, sizeof BaseLib::SubdirExe, "%s", program.c_str());
        std::snprintf(BaseLib::ArchIni, sizeof BaseLib::ArchIni, "ErpWin.");
    }
    // The loaded dictionary is static, so it is dropped here; otherwise files constructed in a
    // later test could still find layouts in it.
    void TearDown() override { BaseLib::UnLoadFileDescription(); }
    // Call it after the last add and before anything is loaded, as the resources are looked up in
    // the file it makes.
    void write() { writer.write(dir / "prog" / "ErpWin.exe"); }
};

// A layout of two fields and a skipped one, laid out by hand.
std::string handLayout() {
    // Each piece gives its length explicitly, because a string built from a bare literal would
    // stop at the first zero byte. Numbers are two bytes, low byte first.
    std::string b;
    b += std::string("\x01\x00", 2);                   // one layout
    b += std::string("CLIE\0\0", 6);                   // file name, second text
    b += std::string("\x03\x00", 2);                   // three fields
    b += std::string(6, '\0');                         // three values not used here
    b += std::string("cclie\0\0\0", 8);                // name (lower case), two texts
    b += std::string("\x02\x00\x00\x00\x05\x00", 6);   // type 2, 0, length 5
    b += std::string(5, '\0') + std::string(1, '\0');  // unused, not skipped
    b += std::string("reserva\0\0\0", 10);
    b += std::string("\x02\x00\x00\x00\x0A\x00", 6);
    b += std::string(5, '\0') + std::string(1, '\x01');  // skipped
    b += std::string("saldo\0\0\0", 8);
    b += std::string("\x0B\x00\x07\x00\x08\x00", 6);  // type 11, 7, length 8
    b += std::string(6, '\0');
    return b;
}

TEST_F(ProgramResources, FieldLayoutsAreReadSkippingMarkedFields) {
    fixture::FieldLayout layout{
        "CLIE", {{"cclie", 2, 0, 5}, {"reserva", 2, 0, 10, true}, {"saldo", 11, 7, 8}}};
    // Ties the fixture's encoder to bytes written by hand, so the tests that use the encoder do
    // not merely agree with themselves.
    EXPECT_EQ(fixture::encodeFieldLayout(layout), handLayout());
    writer.add(sa::pe::ResourceType::RcData, 100, handLayout());
    write();
    ZubDat file((dir / "CLIE.D01").c_str(), 21);
    ASSERT_TRUE(file.LoadFileDescription(100));
    // Three fields are stored and two kept. The skipped one leaves no gap, so SALDO moves up to
    // index 1, and names come out in upper case.
    ASSERT_EQ(file.GetNumCampos(), 2);
    EXPECT_STREQ(file.GetCampos()[0].nombre, "CCLIE");
    EXPECT_EQ(file.GetCampos()[0].tipo, 2);
    EXPECT_EQ(file.GetCampos()[0].longitud, 5);
    EXPECT_STREQ(file.GetCampos()[1].nombre, "SALDO");
    EXPECT_EQ(file.GetCampos()[1].tipo, 11);
    EXPECT_EQ(file.GetCampos()[1].valor2, 7);
    EXPECT_EQ(file.GetCampos()[1].longitud, 8);
}

TEST_F(ProgramResources, AFileOfTheDictionaryGetsItsLayoutWhenMade) {
    writer.add(sa::pe::ResourceType::RcData, ZUB_DICCIONARIO,
               fixture::encodeDictionary(fixture::fixtureDictionary()));
    for (const auto& l : fixture::fixtureLayouts())
        writer.add(sa::pe::ResourceType::RcData, l.id, fixture::encodeFieldLayout(l.layout));
    write();
    // Has to come before the files below are constructed, since they get their layout in the
    // constructor. Neither file exists on disk; the path is enough.
    ASSERT_TRUE(BaseLib::LoadFileDescription(ZUB_DICCIONARIO));
    ZubDat customers((dir / "datos" / "CLIE.D01").c_str(), 580);
    // Compares with the full field list, so it holds while the first fixture layout is the one for
    // CLIE and marks no field as skipped.
    ASSERT_EQ(customers.GetNumCampos(),
              static_cast<short>(fixture::fixtureLayouts().front().layout.fields.size()));
    EXPECT_STREQ(customers.GetCampos()[2].nombre, "NOMBRE");
    ZubDat other((dir / "datos" / "PROV.D01").c_str(), 400);
    EXPECT_EQ(other.GetNumCampos(), 0) << "its entry names no layout";
}

TEST_F(ProgramResources, AMissingOrShortLayoutLoadsNothing) {
    std::string full = handLayout();
    // One byte less takes away the skip mark of the last field. The 9 bytes of resource 101 end
    // halfway through the field count, after 2 + 6 bytes of header.
    writer.add(sa::pe::ResourceType::RcData, 100, full.substr(0, full.size() - 1));
    writer.add(sa::pe::ResourceType::RcData, 101, full.substr(0, 9));
    write();
    ZubDat file((dir / "CLIE.D01").c_str(), 21);
    EXPECT_FALSE(file.LoadFileDescription(100));
    EXPECT_FALSE(file.LoadFileDescription(101));
    EXPECT_FALSE(file.LoadFileDescription(102));
    EXPECT_FALSE(file.LoadFileDescription(0));
    EXPECT_EQ(file.GetNumCampos(), 0);
}

TEST_F(ProgramResources, TheNextToLastValueOfAListResource) {
    // A count of 3, then 7, 8 and 9, so the next to last is 8. Resource 201 has one value and
    // therefore none before its last, which gives 0, as does the number 203 that was never added.
    writer.add(sa::pe::ResourceType::RcData, 200,
               std::string("\x03\x00\x07\x00\x08\x00\x09\x00", 8));
    writer.add(sa::pe::ResourceType::RcData, 201, std::string("\x01\x00\x07\x00", 4));
    writer.add(sa::pe::ResourceType::RcData, 202, std::string("\x03\x00\x07\x00", 4));
    write();
    ZubDat file((dir / "X.D01").c_str(), 21);
    EXPECT_EQ(file.GetNoPlanoRes(200), 8);
    EXPECT_EQ(file.GetNoPlanoRes(201), 0);
    EXPECT_EQ(file.GetNoPlanoRes(202), 0) << "a list cut short";
    EXPECT_EQ(file.GetNoPlanoRes(203), 0);
}

struct TextFiles : testing::Test {
    sa::test::TempDir dir{"txt"};
    std::string path = (dir / "TEXTO.TXT").string();
    std::vector<std::string> readAll(short lineLength) {
        ZubDatTxt file(path.c_str(), lineLength);
        std::vector<std::string> lines;
        if (file.Abre() != 0)
            return {"<no abre>"};
        std::vector<char> buffer(static_cast<std::size_t>(lineLength) + 1, 0);
        // Stops a reader that never reports the end; the cases below need far fewer than 100
        // lines.
        for (int guard = 0; guard < 100; ++guard) {
            // If Lee did not terminate its text, the # signs would show up in the line, and the
            // zero at the end keeps the string within the buffer.
            std::fill(buffer.begin(), buffer.end(), '#');
            buffer[lineLength] = 0;
            if (file.Lee(0, buffer.data(), 1, 0) != 0)
                break;
            lines.emplace_back(buffer.data());
        }
        return lines;
    }
};

// The literals are split after some hex escapes because an escape swallows every hex digit that
// follows, such as the C and D after \x8D. By the expected lines, \x8D alone breaks a line, \x8A
// disappears and \x1A ends the file, so TRES is never read.
TEST_F(TextFiles, LinesAreReadUpToTheirBreakOrInPiecesOfTheLineLength) {
    struct Case {
        std::string bytes;
        short length;
        std::vector<std::string> lines;
    } cases[] = {
        {"AB\r\nCD", 10, {"AB", "CD"}},
        {"ABCDEFGHIJKL\r\n", 10, {"ABCDEFGHIJ", "KL"}},
        {"AB\x8D"
         "CD\r\n",
         10,
         {"AB", "CD"}},
        {"A\x8A"
         "B\r\n",
         10,
         {"AB"}},
        {"UNO\r\nDOS\x1A"
         "TRES\r\n",
         10,
         {"UNO", "DOS"}},
        {"", 10, {}},
        {"\r\n\r\nX", 10, {"", "", "X"}},
        // A line that fills its pieces exactly leaves its line break as an empty line.
        {std::string(600, 'z') + "\r\nfin",
         300,
         {std::string(300, 'z'), std::string(300, 'z'), "", "fin"}},
    };
    for (const auto& c : cases) {
        sa::test::writeFile(path, c.bytes);
        EXPECT_EQ(readAll(c.length), c.lines) << c.bytes.substr(0, 20);
    }
}

TEST_F(TextFiles, LinesAreAppendedWithCrLfAndTheCallersTextIsLeftAlone) {
    ZubDatTxt file(path.c_str(), 20);
    ASSERT_EQ(file.Crea(ZUB_MODE_SHARED_RW), 0);
    char line[6] = "Hola";
    // Hola and its zero fill indexes 0 to 4. A CR LF added in place would overwrite 4 and 5, which
    // the two checks on this buffer would notice.
    line[5] = '!';
    EXPECT_EQ(file.Esc(0, line, 1, 0), 0);
    EXPECT_EQ(file.Esc(0, const_cast<char*>("A\xF1o"), 1, 0), 0);
    EXPECT_EQ(line[4], 0);
    EXPECT_EQ(line[5], '!');
    file.Cierra(0);
    EXPECT_EQ(sa::test::readFile(path), "Hola\r\nA\xF1o\r\n");
    EXPECT_EQ(readAll(20), (std::vector<std::string>{"Hola", "A\xF1o"}));
}

TEST_F(TextFiles, SeekingStartsTheNextLineAtTheNewPlace) {
    sa::test::writeFile(path, "0123456789\r\nABCDE\r\n");
    ZubDatTxt file(path.c_str(), 12);
    ASSERT_EQ(file.Abre(), 0);
    char buffer[13];
    ASSERT_EQ(file.Lee(0, buffer, 1, 0), 0);
    EXPECT_STREQ(buffer, "0123456789");
    // The first line comes back whole, so the 4 does not shift the start. Text already buffered
    // from the earlier read must be dropped, or ABCDE would follow.
    file.Seek(0, 4, SEEK_SET);
    ASSERT_EQ(file.Lee(0, buffer, 1, 0), 0);
    EXPECT_STREQ(buffer, "0123456789");
}

TEST(NumberedTextRecords, OpenPositionedAfterTheRecordThatRecordOneNames) {
    sa::test::TempDir dir("tzub");
    std::string path = (dir / "FOLIOS.TXT").string();
    sa::test::writeFile(path,
                        "00003xxx"
                        "22222222"
                        "33333333"
                        "44444444");
    ZubDatTxtZub file(path.c_str(), 8);
    ASSERT_EQ(file.Abre(), 0);
    // Record 1 starts with 00003, so the open leaves the position behind record 3, at 3 * 8 = 24.
    // Here record 1 lies at offset 0, with no control record before it.
    EXPECT_EQ(file.Seek(0, 0, SEEK_CUR), 24);
    char record[8];
    ASSERT_EQ(file.Lee(1, record, 1, 0), 0);
    // The record fills all 8 bytes and has no terminating zero, so the length is given.
    EXPECT_EQ(std::string(record, 5), "00003");
    EXPECT_EQ(file.TipoFile(), ZUB_KIND_DAT_TXT_ZUB);
}

}  // namespace
