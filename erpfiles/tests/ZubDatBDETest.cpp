// ERP files kept on the database engine: records as rows, the control row and its
// reservation between stations, key and mask indexes, filters and sort orders.
#include "erpfiles/ZubDatBDE.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ErpTestSupport.h"
#include "StatementCutter.h"
#include "bde/BdeEngine.h"
#include "bde/tests/BdeTestSupport.h"
#include "erpfiles/ArchBDE.h"
#include "erpfiles/ArchControl.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/BdeCampos.h"
#include "erpfiles/ZubActualiza.h"
#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubExcepBDE.h"
#include "erpfiles/ZubFlat.h"
#include "erpfiles/ZubIdxBDE.h"
#include "erpfiles/ZubUtil.h"
#include "erpfixture/ErpFixture.h"
#include "pewriter/PeWriter.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fixture = sa::erpfixture;
using erptest::BoxRecorder;
using erptest::controlLayout;
using erptest::Station;
namespace fs = std::filesystem;

// Resource numbers that SetUp stores in the program file. kLayout holds the record layout, kLayout
// + 1 the same with two fields more and kLayout + 2 one with an unusable type; kControl and
// kControl + 1 hold the shorter and the longer control layout.
constexpr short kLayout = 100;
// Must equal the sum of the lengths in layout(), RESERVA's byte included: 5 + 10 + 3 + 8 + 2 + 4 +
// 1 + 1 = 34. Record, the stack buffers and the kNewer constants build on it, so a field added to
// layout() has to change it too.
constexpr short kLength = 34;
constexpr short kControl = 200;

// CLAVE text 5, NOMBRE text 10, FECHA date, SALDO double, CANT int16, NUM int32,
// LETRA char: 5 + 10 + 3 + 8 + 2 + 4 + 1 = 33 bytes, and one spare for a field kept
// blank.
fixture::FieldLayout layout() {
    // The order of the fields fixes their offsets: 0, 5, 15, 18, 26, 28, 32 and 33. Record and
    // several tests repeat these offsets by hand, so moving a field means changing them as well.
    return {"CLIE",
            {{"CLAVE", 2, 0, 5, false},
             {"NOMBRE", 2, 0, 10, false},
             {"FECHA", 3, 0, 3, false},
             {"SALDO", 11, 0, 8, false},
             {"CANT", 7, 0, 2, false},
             {"NUM", 36, 0, 4, false},
             {"LETRA", 1, 0, 1, false},
             {"RESERVA", 39, 0, 1, false}}};
}

// The bytes of one record laid out as in layout(): texts padded with blanks, numbers copied in the
// machine's own byte order, and RESERVA at byte 33 left NUL.
struct Record {
    std::string bytes = std::string(kLength, '\0');
    // A key may have at most 5 characters and a name at most 10. The pad lengths are unsigned
    // subtractions, so a longer text would wrap to a huge count and the string constructor would
    // throw.
    Record(const std::string& key, const std::string& name, fech date, double saldo,
           std::int16_t cant, std::int32_t num, char letra) {
        std::string k = key + std::string(5 - key.size(), ' ');
        std::string n = name + std::string(10 - name.size(), ' ');
        // Each padded text replaces exactly as many bytes as it has, so the string stays 34 bytes
        // long and the later offsets hold.
        bytes.replace(0, 5, k);
        bytes.replace(5, 10, n);
        // A fech is day, month and years since 1900 in three single bytes: {5, 3, 124} is 5 March
        // 2024.
        std::memcpy(bytes.data() + 15, &date, 3);
        std::memcpy(bytes.data() + 18, &saldo, 8);
        std::memcpy(bytes.data() + 26, &cant, 2);
        std::memcpy(bytes.data() + 28, &num, 4);
        bytes[32] = letra;
    }
};

// Gives each test a temporary folder of its own, with a program file that carries the layouts as
// resources and an empty data folder. The BaseLib settings are static, so SetUp writes them again
// for every test.
struct EngineTables : testing::Test {
    // Declared before the two paths because their initialisers read it; members are built in the
    // order they are declared.
    sa::test::TempDir dir{"bdt"};
    // This one ends in a slash and goes into BaseLib::SubdirExe as it is. data has no slash at its
    // end, because path() puts its own.
    std::string program = (dir / "prog").string() + "/";
    std::string data = (dir / "datos").string();

    void SetUp() override {
        std::filesystem::create_directories(dir / "prog");
        std::filesystem::create_directories(dir / "datos");
        // Together with the stem "ErpWin." in ArchIni this names the ErpWin.exe that SetUp writes
        // last, where the layout numbers are looked up. Change the file name in both places or in
        // neither.
        std::snprintf(BaseLib::SubdirExe, sizeof BaseLib::SubdirExe, "%s", program.c_str());
        std::snprintf(BaseLib::ArchIni, sizeof BaseLib::ArchIni, "ErpWin.");
        BaseLib::num_emp = 1;
        sa::pewriter::PeWriter writer;
        writer.add(sa::pe::ResourceType::RcData, kLayout, fixture::encodeFieldLayout(layout()));
        // A newer layout with two fields more at its end, one of them numeric.
        fixture::FieldLayout newer = layout();
        // EXTRA takes 8 bytes and NOTA 4, so a record of this layout is kLength + 12 bytes: EXTRA
        // at 34 and NOTA at 42. The tests that use it spell that length as kNewer.
        newer.fields.push_back({"EXTRA", 11, 0, 8, false});
        newer.fields.push_back({"NOTA", 2, 0, 4, false});
        writer.add(sa::pe::ResourceType::RcData, kLayout + 1, fixture::encodeFieldLayout(newer));
        // A layout with a field of a type no column can hold (38).
        writer.add(sa::pe::ResourceType::RcData, kLayout + 2,
                   fixture::encodeFieldLayout(
                       {"RARO", {{"CLAVE", 2, 0, 5, false}, {"VALOR", 38, 0, 4, false}}}));
        // Control layouts: the two counters, and the same with a rate and a date more.
        writer.add(sa::pe::ResourceType::RcData, kControl,
                   controlLayout({{"NUM_REGS", 35, 4}, {"ULT_CLV", 35, 4}}));
        // The fields take 4 + 4 + 8 + 3 = 19 bytes: the counters at 0 and 4, TASA at 8 and ALTA at
        // 16. The tests that open this layout directly pass a length of 20, where byte 19 is
        // BLOQUEO's.
        writer.add(sa::pe::ResourceType::RcData, kControl + 1,
                   controlLayout(
                       {{"NUM_REGS", 35, 4}, {"ULT_CLV", 35, 4}, {"TASA", 9, 8}, {"ALTA", 3, 3}}));
        writer.write(dir / "prog" / "ErpWin.exe");
    }
    // The locals of a test body are destroyed before TearDown runs, so the table objects in them
    // are gone by this call. A fixture that keeps a table as a member has to let go of it first,
    // as QueryMode does.
    void TearDown() override { BaseLib::DescargaBDE(); }

    std::string path(const std::string& table) const { return data + "/" + table; }
    // Only builds the object; the table is neither made nor opened. Tests use it for a second
    // object on a table that exists already, or to try an open by itself.
    std::unique_ptr<ZubDatBDE> table(const std::string& name = "CLIE01") {
        return std::make_unique<ZubDatBDE>(path(name).c_str(), "", ZUB_DRV_PARADOX, kLength,
                                           kLayout, 0);
    }
    // Uses EXPECT and not ASSERT because an ASSERT returns without a value, which gtest allows
    // only in functions that return void. After a failure here the test goes on with a table that
    // may not be open.
    std::unique_ptr<ZubDatBDE> created(const std::string& name = "CLIE01") {
        auto t = table(name);
        EXPECT_EQ(t->Crea(ZUB_MODE_SHARED_RW), 0);
        EXPECT_EQ(t->Abre(), 0);
        return t;
    }
};

// Writes three records, closes the table and reads them in reverse, then does the same round trip
// for the control row, which answers to record number 0.
TEST_F(EngineTables, RecordsReadBackAsWrittenAndRecordZeroIsTheControlRow) {
    auto t = created();
    EXPECT_EQ(t->TipoFile(), ZUB_KIND_DAT_BDE);
    EXPECT_TRUE(t->ExisteArchivo());
    char buffer[kLength];
    ASSERT_EQ(t->Lee(0, buffer, 1, 0), 0);
    // The nine bytes are the two 4-byte counters and the BLOQUEO byte after them.
    EXPECT_EQ(std::string(buffer, 9), std::string(9, '\0')) << "a fresh control record";

    // The values sit at the edges of their types: a leap day, a date before 2000, a negative and a
    // zero number, a large double and a blank character.
    std::vector<Record> records = {
        {"1", "Uno", {5, 3, 124}, 10.25, -3, 70000, 'A'},
        {"2", "Dos", {29, 2, 124}, -0.5, 12, -1, 'B'},
        {"ABC", "Tres", {31, 12, 99}, 1e9, 0, 0, ' '},
    };
    for (std::size_t i = 0; i < records.size(); ++i)
        ASSERT_EQ(t->Esc(static_cast<unsigned>(i + 1), records[i].bytes.data(), 1, 1), 0);
    // There is no Abre before the reads that follow, so they also show that Lee works on a table
    // that was closed.
    t->Cierra(0);
    // The test before the decrement makes i run 2, 1, 0 without the unsigned index wrapping.
    // Reading backwards needs each Lee to find its row by number and not by stepping on from the
    // last one.
    for (std::size_t i = records.size(); i-- > 0;) {
        ASSERT_EQ(t->Lee(static_cast<unsigned>(i + 1), buffer, 1, 0), 0) << i;
        EXPECT_EQ(std::string(buffer, kLength), records[i].bytes) << i;
    }

    char control[kLength] = {};
    std::int32_t count = 3, last = 7;
    std::memcpy(control, &count, 4);
    std::memcpy(control + 4, &last, 4);
    // Sets the BLOQUEO byte, so that the 0 read back below shows that the column is left out of
    // the record and was not just empty.
    control[8] = 1;
    ASSERT_EQ(t->Esc(0, control, 1, 0), 0);
    char back[kLength];
    // Filled with a value that no expected byte has, so a byte that Lee leaves alone shows up in
    // the comparison.
    std::memset(back, 'x', sizeof back);
    ASSERT_EQ(t->Lee(0, back, 1, 0), 0);
    EXPECT_EQ(std::string(back, 8), std::string(control, 8));
    EXPECT_EQ(back[8], 0) << "BLOQUEO never reaches the record";
}

// Separates two ways of reading. Lee must give back the record byte for byte, even where its bytes
// have no exact column value, while LeeCampo must give what the column holds after conversion.
TEST_F(EngineTables, FieldsConvertByTheirTypeCode) {
    auto t = created();
    struct Case {
        const char* what;
        Record written;
        Record read;
    };
    // The double is rounded at the eighth decimal, 1.123456789 to 1.12345679. Month 13 makes the
    // whole date zeros, "AB\0CD" becomes "AB" padded with blanks, and a NUL character becomes a
    // blank. The text is built with an explicit length because a plain literal would end at its
    // NUL.
    const std::vector<Case> cases = {
        {"a double keeps 8 decimals",
         {"1", "", {1, 1, 124}, 1.123456789, 0, 0, 'A'},
         {"1", "", {1, 1, 124}, 1.12345679, 0, 0, 'A'}},
        {"an impossible date is blank",
         {"2", "", {0, 13, 131}, 0, 0, 0, 'A'},
         {"2", "", {0, 0, 0}, 0, 0, 0, 'A'}},
        {"a text stops at its first NUL",
         {"3", std::string("AB\0CD", 5), {1, 1, 124}, 0, 0, 0, 'A'},
         {"3", "AB", {1, 1, 124}, 0, 0, 0, 'A'}},
        {"a blank character is a blank",
         {"4", "", {1, 1, 124}, 0, 0, 0, '\0'},
         {"4", "", {1, 1, 124}, 0, 0, 0, ' '}},
    };
    // Offsets of the eight fields in the order of layout(), used to cut the expected bytes of one
    // field out of a Record.
    const short offsets[] = {0, 5, 15, 18, 26, 28, 32, 33};
    unsigned n = 0;
    for (const Case& c : cases) {
        ++n;
        // Esc takes a pointer to writable bytes and the case is const, so it gets a copy and the
        // comparison uses the untouched original.
        Record w = c.written;
        ASSERT_EQ(t->Esc(n, w.bytes.data(), 1, 0), 0) << c.what;
        char buffer[kLength];
        // Closing makes the next Lee start from the table and not from a row still open from the
        // write.
        t->Cierra(0);
        ASSERT_EQ(t->Lee(n, buffer, 1, 0), 0) << c.what;
        EXPECT_EQ(std::string(buffer, kLength), c.written.bytes)
            << c.what << ": the record reads back as written";
        // The fields' columns hold the converted values.
        for (short i = 0; i < 8; ++i) {
            const short length = t->GetCampos()[i].longitud;
            // One byte more than the field, which leaves room for a terminator; the comparison
            // takes just the field's own length.
            std::vector<char> field(static_cast<std::size_t>(length) + 1, 0);
            // LeeCampo takes no record number. It reads from the row that the Lee above left
            // current, so the two must stay in this order.
            ASSERT_EQ(t->LeeCampo(field.data(), i), 0);
            EXPECT_EQ(std::string(field.data(), static_cast<std::size_t>(length)),
                      c.read.bytes.substr(static_cast<std::size_t>(offsets[i]),
                                          static_cast<std::size_t>(length)))
                << c.what << ", field " << i;
        }
    }
}

// Writes two rows under the short layout, then adds the columns through an object of the longer
// one. The old rows must keep their key, and the added fields must read as the empty value of
// their type.
TEST_F(EngineTables, RestructuringAddsTheNewFieldsAndKeepsEveryRow) {
    auto t = created();
    for (unsigned n = 1; n <= 2; ++n) {
        Record r(std::to_string(n), "x", {1, 1, 124}, n, 0, 0, 'A');
        ASSERT_EQ(t->Esc(n, r.bytes.data(), 1, 0), 0);
    }
    t->Cierra(0);
    // The object of the old layout is destroyed before the restructuring, so nothing in this test
    // still has the table open.
    t.reset();
    constexpr short kNewer = kLength + 12;
    BoxRecorder boxes;
    ZubDatBDE newer(path("CLIE01").c_str(), "", ZUB_DRV_PARADOX, kNewer, kLayout + 1, 0);
    ASSERT_EQ(newer.Reestructura(), 0);
    // A second run answers 2, not 0, when no column is missing. ArchControl::Reestructura differs:
    // it answers 0 in that case.
    EXPECT_EQ(newer.Reestructura(), 2) << "nothing more to add";
    ASSERT_EQ(newer.Abre(), 0);
    EXPECT_TRUE(boxes.boxes().empty()) << "every field has its column";
    for (unsigned n = 1; n <= 2; ++n) {
        std::string buffer(kNewer, 'x');
        ASSERT_EQ(newer.Lee(n, buffer.data(), 1, 0), 0);
        EXPECT_EQ(buffer.substr(0, 1), std::to_string(n));
        // EXTRA begins where the old record ended, at byte 34, and NOTA follows its 8 bytes at 42.
        EXPECT_EQ(buffer.substr(kLength, 8), std::string(8, '\0')) << "the new number is 0";
        EXPECT_EQ(buffer.substr(kLength + 8, 4), "    ") << "the new text is blank";
    }
    newer.Cierra(0);
}

// Without a control row, record 0 can be neither read nor written, yet Reserva still reports
// success, so callers that reserve before writing work unchanged.
TEST_F(EngineTables, ATableWithoutControlRecordHasNoRecordZeroAndReservesNothing) {
    ZubDatBDENoRegCtl t(path("NOTA01").c_str(), ZUB_DRV_PARADOX, kLength, kLayout);
    ASSERT_EQ(t.Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(t.Abre(ZUB_MODE_SHARED_RW), 0);
    // Asking for another mode on an open table is no error, but the mode is not changed either. A
    // caller that needs the new mode has to close the table first.
    EXPECT_EQ(t.Abre(ZUB_MODE_SHARED_RO), 0) << "an open table stays as it is";
    EXPECT_EQ(t.GetModo(), ZUB_MODE_SHARED_RW);
    char buffer[kLength] = {};
    EXPECT_EQ(t.Lee(0, buffer, 1, 0), 1);
    EXPECT_EQ(t.Esc(0, buffer, 1, 0), 1);
    EXPECT_TRUE(t.Reserva(0, 1, 0));
    Record r("1", "uno", {1, 1, 124}, 1, 0, 0, 'A');
    ASSERT_EQ(t.Esc(1, r.bytes.data(), 1, 0), 0);
    ASSERT_EQ(t.Lee(1, buffer, 1, 1), 0);
    EXPECT_EQ(std::string(buffer, kLength), r.bytes);
    t.Cierra(0);
}

// ArchBDE takes its fields from an array and not from a resource. Its Crea and AgregaReg answer 1
// for success, while First and Next answer 0 for success and an engine code otherwise.
TEST_F(EngineTables, ADescribedTableAppendsReadsAndWrapsInTableOrder) {
    char a[] = "A", b[] = "B";
    // A text of 5 bytes and an int32 of 4 make the 9-byte record that the buffers below assume.
    const DESC_CAMPOS fields[] = {{a, 2, 0, 5, 0}, {b, 36, 0, 4, 0}};
    ArchBDE t(path("DESC01").c_str(), 2, fields);
    ASSERT_EQ(t.Crea(4), 1);
    EXPECT_STREQ(t.GetTableType(), "DBASE");
    // The number is written lowest byte first, so E8 03 00 00 is 1000 and four FF bytes are -1.
    // The explicit length 4 keeps the NUL bytes in the string.
    std::string first = std::string("ABCDE") + std::string("\xE8\x03\0\0", 4);
    std::string second = std::string("FGHIJ") + std::string("\xFF\xFF\xFF\xFF", 4);
    ASSERT_EQ(t.AgregaReg(first.data()), 1);
    ASSERT_EQ(t.AgregaReg(second.data()), 1);
    char record[9];
    ASSERT_EQ(t.First(), 0);
    ASSERT_TRUE(t.LeeReg(record));
    EXPECT_EQ(std::string(record, 9), first);
    ASSERT_EQ(t.Next(), 0);
    // 0x2202 is the answer when there is no next row. The cursor does not move, so LeeReg still
    // reads the last row, and it takes one more Next to come round to the first.
    EXPECT_EQ(t.Next(), 0x2202);
    ASSERT_TRUE(t.LeeReg(record)) << "the cursor stays on the last row";
    EXPECT_EQ(std::string(record, 9), second);
    ASSERT_EQ(t.Next(), 0);
    ASSERT_TRUE(t.LeeReg(record));
    EXPECT_EQ(std::string(record, 9), first) << "and the next step starts over";
    // Crea on a table that exists replaces it, so the two rows above are gone and First finds
    // nothing.
    ASSERT_EQ(t.Crea(3), 1) << "made anew";
    EXPECT_NE(t.First(), 0) << "empty";
}

// Esc inserts a record number that has no row, Baja takes one away, and the walk then goes 1, 3,
// end, 1. A loop over Next must stop at the end code, or it would go round again.
TEST_F(EngineTables, DeletingNavigatingAndWrappingAtTheEnds) {
    auto t = created();
    for (unsigned n = 1; n <= 3; ++n) {
        Record r(std::to_string(n), "x", {1, 1, 124}, n, 0, 0, 'A');
        ASSERT_EQ(t->Esc(n, r.bytes.data(), 1, 0), 0) << "a missing row is inserted";
    }
    // The row is found by its record number alone; no key is given.
    EXPECT_TRUE(t->Baja(nullptr, 2));
    char buffer[kLength];
    EXPECT_EQ(t->Lee(2, buffer, 1, 0), 1);
    ASSERT_EQ(t->First(), 0);
    EXPECT_EQ(t->GetNumReg(1), 1);
    ASSERT_EQ(t->Next(), 0);
    EXPECT_EQ(t->GetNumReg(1), 3);
    EXPECT_EQ(t->Next(), 0x2202);
    ASSERT_EQ(t->Next(), 0) << "the navigation wraps to the first row";
    EXPECT_EQ(t->GetNumReg(1), 1);
}

// Record numbers and key order differ on purpose, so a search that confused the two would fail. In
// key order A, B, C, D, E the records are 2, 4, 1, 5, 3.
TEST_F(EngineTables, AKeyIndexFindsStepsAndSearchesPartialKeys) {
    auto t = created();
    const char* keys[] = {"C", "A", "E", "B", "D"};
    for (unsigned n = 1; n <= 5; ++n) {
        Record r(keys[n - 1], "x", {1, 1, 124}, 0, 0, 0, 'A');
        ASSERT_EQ(t->Esc(n, r.bytes.data(), 1, 1), 0);
    }
    // The key joins CLAVE's 5 bytes and the record number's 4, hence the length 9. The column is
    // named in lower case here, so the name must be matched without regard to case.
    ZubIdxBDE index(t.get(), path("CLIE101").c_str(), "clave+NUM_REG", 9);
    ASSERT_EQ(index.Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(index.Abre(), 0);
    EXPECT_EQ(index.TipoFile(), ZUB_KIND_IDX_BDE);

    std::string order;
    // Mueve with 1 steps forward, stores the record number and leaves the key in the current
    // entry, where RetCve finds it. It answers false after the last key.
    unsigned record = 0;
    while (index.Mueve(&record, 1))
        order += index.RetCve()[0];
    EXPECT_EQ(order, "ABCDE");

    // In the key the record number stands highest byte first, 00 00 00 05, so that comparing bytes
    // also orders the numbers. In the record itself it would be the other way round.
    std::string key = std::string("D    ") + std::string("\0\0\0\x05", 4);
    record = 0;
    EXPECT_TRUE(index.Busca(key.c_str(), &record, 0));
    EXPECT_EQ(record, 5u);
    EXPECT_EQ(std::string(index.RetCve(), 5), "D    ");
    // X_ent is a static member of ZubFil, so it is one entry shared by all the objects. A key must
    // be used or copied before another index moves.
    EXPECT_EQ(std::memcmp(ZubFil::X_ent, key.data(), 9), 0) << "the record number comes last, "
                                                               "most significant byte first";

    struct Case {
        const char* partial;
        bool first;
        bool found;
        unsigned record;
    };
    // When a partial key has no match, the answer is false but the record is still that of the
    // next key: "BB" lies between B and C and gives record 1, which is C. Blanks sort before A and
    // give record 2. Callers have to look at the answer, not just at the number.
    for (const Case& c : {Case{"B    ", true, true, 4}, Case{"BB   ", true, false, 1},
                          Case{"D    ", false, true, 5}, Case{"     ", true, false, 2}}) {
        record = 0;
        bool found = c.first ? index.BuscaPrimeraParcial(c.partial, &record, 1)
                             : index.BuscaUltimaParcial(c.partial, &record, 1);
        EXPECT_EQ(found, c.found) << c.partial;
        EXPECT_EQ(record, c.record) << c.partial;
    }
    const std::string missing = std::string("BB   ") + std::string(4, '\0');
    // Starts at 7 so that the 0 expected below can only come from the search itself.
    record = 7;
    // The last argument 1 asks for an exact match and 0 accepts the nearest key. With 1 a miss
    // sets the record to 0; with 0 the same key gives record 1, the C that follows it.
    EXPECT_FALSE(index.Busca(missing.c_str(), &record, 1));
    EXPECT_EQ(record, 0u) << "an exact search reads no other row";
    EXPECT_FALSE(index.Busca(missing.c_str(), &record, 0));
    EXPECT_EQ(record, 1u) << "the nearest one is the next in key order";
    record = 0;
    EXPECT_TRUE(index.Busca(key.c_str(), &record, 1));
    EXPECT_EQ(record, 5u);
    record = 0;
    index.Busca("         ", &record, 0);
    EXPECT_EQ(record, 2u) << "a blank key is the first row in key order";
    unsigned any = 0;
    // 2 is no direction that Mueve knows, and it reports no move.
    EXPECT_FALSE(index.Mueve(&any, 2));
    EXPECT_FALSE(index.Alta(key.c_str(), 5)) << "the key is there";
    index.Cierra(0);
}

// Adds two records through g_actualiza with record number 0 and a blank key. The update then picks
// the number and the key, writes row and key, and brings the counters of the control row up to
// date.
TEST_F(EngineTables, TheRecordUpdateNumbersKeysAndCountsOnTheEngine) {
    auto t = created();
    ZubIdxBDE index(t.get(), path("CLIE101").c_str(), "CLAVE", 5);
    ASSERT_EQ(index.Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(index.Abre(), 0);
    for (const char* name : {"Uno", "Dos"}) {
        Record r("", name, {1, 1, 124}, 0, 0, 0, 'A');
        // The key has to be a writable buffer of its own for each record and start blank. Together
        // with the 1 after ZUB_ACT_ALTA, blanks ask for the next number as the key.
        std::string key(5, ' ');
        EXPECT_NE(g_actualiza(t.get(), &index, 0, r.bytes.data(), key.data(), 5, ZUB_ACT_ALTA, 1,
                              nullptr),
                  0u);
    }
    char control[kLength];
    ASSERT_EQ(t->Lee(0, control, 1, 0), 0);
    // The first counter is the number of records and the second the last key handed out. Both are
    // 2 after two additions that started from an empty table.
    std::int32_t count = 0, last = 0;
    std::memcpy(&count, control, 4);
    std::memcpy(&last, control + 4, 4);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(last, 2);
    unsigned record = 0;
    // A numbered key is set to the right in its 5 bytes, so the second one is four blanks and a 2.
    EXPECT_TRUE(index.Busca("    2", &record, 0));
    EXPECT_EQ(record, 2u);
    char buffer[kLength];
    ASSERT_EQ(t->Lee(2, buffer, 1, 0), 0);
    EXPECT_EQ(std::string(buffer + 5, 3), "Dos");
    index.Cierra(0);
}

// Keeps pairs of a 4-character mask and a record number, ordered by mask and then by number. The
// same mask may stand with several records, but the same pair may not be added twice.
TEST_F(EngineTables, AMaskIndexKeepsPairsInMaskOrder) {
    ZubIdxMascBDE masks(path("CLIE201").c_str(), ZUB_DRV_PARADOX, 4, 0);
    ASSERT_EQ(masks.Crea(ZUB_MODE_CREATE), 0);
    struct Pair {
        const char* mask;
        unsigned record;
    };
    for (const Pair& p : {Pair{"PERE", 3}, Pair{"ABAR", 1}, Pair{"LOPE", 2}, Pair{"ABAR", 4}})
        EXPECT_TRUE(masks.Alta(p.mask, p.record)) << p.mask << p.record;
    EXPECT_FALSE(masks.Alta("ABAR", 1)) << "the same pair twice";

    struct Case {
        const char* searched;
        unsigned record;
    };
    // The record given is that of the first pair at or after the mask: "B" falls on LOPE and "MAR"
    // on PERE. Past the last mask it is -1 as an unsigned number, not 0.
    for (const Case& c : {Case{"ABAR", 1}, Case{"B   ", 2}, Case{"LOPE", 2}, Case{"MAR ", 3},
                          Case{"ZZZZ", static_cast<unsigned>(-1)}}) {
        unsigned record = 0;
        // Busca answers false even for ABAR and LOPE, which are in the index, so for a mask index
        // the record number carries the result and not the return value.
        EXPECT_FALSE(masks.Busca(c.searched, &record, 0));
        EXPECT_EQ(record, c.record) << c.searched;
        EXPECT_EQ(std::string(masks.RetCve()), c.searched) << "the key text is the mask searched";
    }
    std::string walked;
    unsigned record = 0;
    // The order is ABAR 1, ABAR 4, LOPE 2, PERE 3. It starts at the first pair although the search
    // before it ran past the end.
    while (masks.Mueve(&record, 1))
        walked += std::to_string(record);
    EXPECT_EQ(walked, "1423");
    EXPECT_TRUE(masks.Mueve(&record, 1)) << "the next step starts over";
    // The step after a finished walk gives ABAR with record 4, the second pair in order, and not
    // ABAR with record 1.
    EXPECT_EQ(record, 4u);
    // Both mask and number must match for a pair to go, so ABAR with record 1 stays; a second try
    // finds nothing and answers false.
    EXPECT_TRUE(masks.Baja("ABAR", 4));
    EXPECT_FALSE(masks.Baja("ABAR", 4));
    masks.Cierra(0);
}

// Compares the statement that ArmaStrQuery builds with the exact text expected, blanks included,
// so a change in spacing also fails here.
TEST_F(EngineTables, TheSelectTextOfAFilter) {
    auto t = created();
    char abc[] = "ABC", nombre[] = "NOMBRE", clave[] = "CLAVE", join[] = "o.VEND01",
         cve[] = "CVE_VEND";
    struct Case {
        std::vector<DAT_FILTRO> filters;
        const char* order;
        std::string text;
    };
    // Fills an entry with no condition text yet, type code 0 and the entry switched on. The last
    // number ties an entry to the one before it: 1 gives OR and 0 gives AND, as the second and
    // third cases show.
    auto entry = [](char* field, char* joined, E_OPERADOR op, void* value, unsigned char u) {
        return DAT_FILTRO{field, joined, nullptr, op, 0, value, 1, u};
    };
    std::vector<Case> cases;
    cases.push_back({{entry(nombre, nullptr, OP_IGUAL, abc, 0)},
                     "CLAVE",
                     "SELECT * FROM CLIE01  WHERE (NOMBRE = 'ABC') ORDER BY CLAVE ASC "});
    cases.push_back(
        {{entry(nombre, nullptr, OP_IGUAL, abc, 0), entry(nombre, nullptr, OP_MAYOR, abc, 1)},
         nullptr,
         "SELECT * FROM CLIE01  WHERE (NOMBRE = 'ABC') OR (NOMBRE > 'ABC') "});
    cases.push_back(
        {{entry(nombre, nullptr, OP_IGUAL, abc, 0), entry(nombre, nullptr, OP_MAYOR, abc, 0)},
         nullptr,
         "SELECT * FROM CLIE01  WHERE (NOMBRE = 'ABC') AND (NOMBRE > 'ABC') "});
    // With a joined table the two entries also supply the join. CLAVE of the second entry is taken
    // on CLIE01 and CVE_VEND of the first on VEND01, giving CLIE01.CLAVE = VEND01.CVE_VEND. Each
    // entry then still adds its own condition on its own table.
    cases.push_back({{entry(cve, nullptr, OP_IGUAL, abc, 0), entry(clave, join, OP_IGUAL, abc, 0)},
                     nullptr,
                     "SELECT * FROM CLIE01 CLIE01, o.VEND01 VEND01 WHERE CLIE01.CLAVE = "
                     "VEND01.CVE_VEND AND (CLIE01.CVE_VEND = 'ABC') AND (VEND01.CLAVE = 'ABC') "});
    // A field this table lacks keeps the type code its entry came with.
    cases[3].filters[0].tipo = 2;
    for (Case& c : cases) {
        t->ArmaStrQuery(c.filters.data(), static_cast<short>(c.filters.size()),
                        const_cast<char*>(c.order));
        EXPECT_EQ(std::string(t->GetLastQuery()), c.text);
        // ArmaStrQuery leaves a text in each entry's condicion, and releasing it is the caller's
        // task.
        for (DAT_FILTRO& f : c.filters)
            ZubFarFree(f.condicion);
    }
}

// In the ERP's masks one sign serves both purposes. Question marks at the end of the value become
// a single % for any rest, and those before another character become _ for exactly one character.
TEST_F(EngineTables, LikeValuesTurnTheErpWildcardIntoSqlOnes) {
    auto t = created();
    struct Case {
        const char* value;
        const char* pattern;
    };
    for (const Case& c : {Case{"'AB?'", "'AB%'"}, Case{"'A?C'", "'A_C'"},
                          Case{"'A?"
                               "?'",
                               "'A%'"},
                          Case{"'?"
                               "?B?"
                               "?'",
                               "'__B%'"},
                          Case{"'ABC'", "'ABC'"}}) {
        // FormateaValor rewrites the text where it stands, so it needs a writable buffer and not
        // the literal itself.
        char text[32];
        std::strcpy(text, c.value);
        t->FormateaValor(text);
        EXPECT_STREQ(text, c.pattern) << c.value;
    }
}

// Runs real filters over five rows: C, E and D are "impar" with 10, 30 and 50, while A and B are
// "par" with 20 and 40. Ordena selects and sorts, LeeSigSort hands out the rows, and afterwards
// the object must read the whole table again.
TEST_F(EngineTables, ASortedFilterHandsOutTheMatchingRecordsThenTheTableComesBack) {
    auto t = created();
    const char* keys[] = {"C", "A", "E", "B", "D"};
    for (unsigned n = 1; n <= 5; ++n) {
        Record r(keys[n - 1], n % 2 ? "impar" : "par", {1, 1, 124}, n * 10.0, 0, 0, 'A');
        ASSERT_EQ(t->Esc(n, r.bytes.data(), 1, 1), 0);
    }
    // In "?a?" the first mark stands for one character and the last for any rest, so it matches
    // "par" but not "impar". The list names a key Z that no row has, and the quoted text would
    // match every row if it ever became part of the statement.
    char impar[] = "impar", nombre[] = "NOMBRE", saldo[] = "SALDO", clave[] = "CLAVE",
         pattern[] = "?a?", quote[] = "x' OR 'a'='a", list[] = "D,A,Z";
    double twenty = 20;
    struct Case {
        std::vector<DAT_FILTRO> filters;
        std::string rows;
    };
    // Two rows to trace: "impar" with a SALDO above 20 leaves E with 30 and D with 50, sorted to
    // "DE". The third case has its switch at 0, so the condition does not count and all five rows
    // come.
    std::vector<Case> cases = {
        {{{nombre, nullptr, nullptr, OP_IGUAL, 0, impar, 1, 0}}, "CDE"},
        {{{nombre, nullptr, nullptr, OP_IGUAL, 0, impar, 1, 0},
          {saldo, nullptr, nullptr, OP_MAYOR, 0, &twenty, 1, 0}},
         "DE"},
        {{{nombre, nullptr, nullptr, OP_IGUAL, 0, impar, 0, 0}}, "ABCDE"},
        {{{nombre, nullptr, nullptr, OP_LIKE, 0, pattern, 1, 0}}, "AB"},
        {{{nombre, nullptr, nullptr, OP_IGUAL, 0, quote, 1, 0}}, ""},
        {{{clave, nullptr, nullptr, OP_IN, 0, list, 1, 0}}, "AD"},
    };
    for (Case& c : cases) {
        std::string rows;
        // Ordena answers 1 when there are rows and 2 when there are none. Only after a 1 is there
        // a result for LeeSigSort to read.
        short sorted = t->Ordena(c.filters.data(), static_cast<short>(c.filters.size()), clave);
        if (sorted == 1) {
            char buffer[kLength];
            while (t->LeeSigSort(buffer))
                rows += buffer[0];
        }
        EXPECT_EQ(sorted, c.rows.empty() ? 2 : 1) << c.rows;
        EXPECT_EQ(rows, c.rows);
        for (DAT_FILTRO& f : c.filters)
            ZubFarFree(f.condicion);
        char buffer[kLength];
        // Record 3 is missing from several of the results, so reading it shows that the object no
        // longer looks at the sorted rows.
        ASSERT_EQ(t->Lee(3, buffer, 1, 0), 0) << "the table is back";
        EXPECT_EQ(buffer[0], 'E');
    }
}

// Two processes hand the count over to each other. This station writes 41 while it holds record 0,
// and the other, which has been waiting, must read 41 and write 42. A reservation that did not
// keep them apart would show as a wrong number.
TEST_F(EngineTables, ASecondStationWaitsForTheReservationAndCannotWriteTheControlRowMeanwhile) {
    auto t = created();
    // Closed before the Station is made, so that the other process does not start out with this
    // table open.
    t->Cierra(0);
    // The other station opens the folder by another spelling of its path, so that it
    // has engine databases of its own after the fork.
    const std::string theirPath = data + "/./CLIE01";
    // The steps capture by copy, so the object that the first step makes is held behind a shared
    // pointer; every copy then reaches the same table in the later steps.
    auto theirs = std::make_shared<std::unique_ptr<ZubDatBDE>>();
    Station other({
        [=] {
            BoxRecorder quiet;
            *theirs = std::make_unique<ZubDatBDE>(theirPath.c_str(), "", ZUB_DRV_PARADOX, kLength,
                                                  kLayout, 0);
            char control[kLength] = {};
            // Record 0 is reserved by the first station: its row cannot be written.
            return (*theirs)->Abre() == 0 && (*theirs)->Esc(0, control, 1, 0) == 1;
        },
        [=] { return (*theirs)->Reserva(0, 1, 0); },
        [=] {
            // Runs after the wait, while this station holds the reservation. A count other than 41
            // would mean that it read the row before the first station wrote it.
            char control[kLength] = {};
            if ((*theirs)->Lee(0, control, 1, 0) != 0)
                return false;
            std::int32_t count = 0;
            std::memcpy(&count, control, 4);
            if (count != 41)
                return false;
            count = 42;
            std::memcpy(control, &count, 4);
            bool written = (*theirs)->Esc(0, control, 1, 0) == 0;
            // The release stands on the left of the &&, so the reservation is given back even when
            // the write failed and the first station is not left waiting.
            return (*theirs)->Reserva(0, 0, 0) && written;
        },
    });
    ASSERT_EQ(t->Abre(), 0);
    // The middle argument is 1 to reserve and 0 to release.
    ASSERT_TRUE(t->Reserva(0, 1, 0));
    ASSERT_TRUE(other.step()) << "the row is the reservation";
    // start lets the step run without waiting for it, unlike step. A Reserva that blocks here
    // would otherwise stop both processes for good, since this one has yet to release the row.
    other.start();
    EXPECT_FALSE(other.finished(300)) << "the second station waits";
    char control[kLength] = {};
    std::int32_t count = 41;
    std::memcpy(control, &count, 4);
    ASSERT_EQ(t->Esc(0, control, 1, 0), 0);
    ASSERT_TRUE(t->Reserva(0, 0, 0));
    EXPECT_TRUE(other.finished()) << "and gets it once released";
    ASSERT_TRUE(other.step());
    EXPECT_TRUE(other.join());
    ASSERT_EQ(t->Lee(0, control, 1, 0), 0);
    std::memcpy(&count, control, 4);
    EXPECT_EQ(count, 42);
}

// The other station takes the reservation in its first step and gives it back in its second, so it
// holds it during the whole first g_actualiza call. That call must give up, tell the user and
// leave both tables as they were.
TEST_F(EngineTables, AStationGivesUpAReservationAnotherHoldsPastTheBoundAndWritesNothing) {
    auto t = created();
    t->Cierra(0);
    // The bound of the wait, from the engine's configuration.
    sa::bde::test::configureAliases(dir.path(), {});
    {
        // Opened to append, so the configuration already in the file stays. The block around it
        // closes the stream, which puts the text on disk before the engine needs it.
        std::ofstream out(dir / "engine.cfg", std::ios::app);
        out << "[SYSTEM\\INIT]\nRESERVATION WAIT=0.5\n";
    }
    const std::string theirPath = data + "/./CLIE01";
    auto theirs = std::make_shared<std::unique_ptr<ZubDatBDE>>();
    Station other({
        [=] {
            BoxRecorder quiet;
            *theirs = std::make_unique<ZubDatBDE>(theirPath.c_str(), "", ZUB_DRV_PARADOX, kLength,
                                                  kLayout, 0);
            return (*theirs)->Abre() == 0 && (*theirs)->Reserva(0, 1, 0);
        },
        [=] { return (*theirs)->Reserva(0, 0, 0); },
    });
    ASSERT_TRUE(other.step());
    BoxRecorder boxes;
    ASSERT_EQ(t->Abre(), 0);
    Record r("1", "Uno", {1, 1, 124}, 1, 0, 0, 'A');
    char key[] = "1    ";
    // 0 is the answer for an update that was not done; the same call answers 1, the number of the
    // new record, once the reservation is free.
    EXPECT_EQ(g_actualiza(t.get(), nullptr, 0, r.bytes.data(), key, 5, ZUB_ACT_ALTA, 0, nullptr),
              0u);
    ASSERT_FALSE(boxes.boxes().empty());
    EXPECT_EQ(
        boxes.boxes()[0].text,
        "El archivo CLIE01D est\xC3\xA1 reservado por otra estaci\xC3\xB3n, intente de nuevo");
    EXPECT_EQ(boxes.boxes()[0].caption, "RESERVA");
    ASSERT_TRUE(other.step());
    EXPECT_TRUE(other.join());
    char control[kLength] = {};
    // Checks the control row and the data row separately: an addition stopped halfway could have
    // counted a record that has no row, or the reverse.
    ASSERT_EQ(t->Lee(0, control, 1, 0), 0);
    EXPECT_EQ(std::string(control, 8), std::string(8, '\0')) << "nothing written";
    char row[kLength];
    EXPECT_EQ(t->Lee(1, row, 1, 0), 1);
    EXPECT_EQ(g_actualiza(t.get(), nullptr, 0, r.bytes.data(), key, 5, ZUB_ACT_ALTA, 0, nullptr),
              1u)
        << "once released";
}

// A key is copied into a current entry of fixed size, so the length is checked where the index is
// declared. An index with too long a key fails in every call, and the flat interface hands out no
// object at all.
TEST_F(EngineTables, AKeyLongerThanTheCurrentEntryIsRefusedWhereItIsDeclared) {
    auto t = created();
    BoxRecorder boxes;
    ZubIdxBDE tooLong(t.get(), path("CLIE101").c_str(), "NOMBRE", 120);
    EXPECT_EQ(tooLong.Crea(ZUB_MODE_SHARED_RW), 1);
    EXPECT_EQ(tooLong.Abre(), 1);
    unsigned record = 0;
    EXPECT_FALSE(tooLong.Mueve(&record, 1)) << "no key is ever copied into the current entry";
    const std::string key(120, 'A');
    EXPECT_FALSE(tooLong.Busca(key.c_str(), &record, 0));
    ASSERT_FALSE(boxes.boxes().empty());
    EXPECT_EQ(boxes.boxes()[0].text.rfind("Error al leer la descripci", 0), 0u)
        << boxes.boxes()[0].text;

    // The length that counts is the declared one. NOMBRE has just 10 bytes, and the largest length
    // allowed is accepted for it all the same.
    ZubIdxBDE longest(t.get(), path("CLIE102").c_str(), "NOMBRE", ZubIdxBDE::kMaxKey);
    EXPECT_EQ(longest.Crea(ZUB_MODE_SHARED_RW), 0) << "58 bytes and the NUL fill the entry";
    EXPECT_EQ(longest.Abre(), 0);
    longest.Cierra(0);

    ZubFil* flat =
        NewZubDat(path("FLAT01").c_str(), "", kLength, ZUB_DRV_PARADOX, kLayout, 0, nullptr);
    ASSERT_NE(flat, nullptr);
    // The cause stays set from one call to the next, so it is cleared here to make sure that the
    // one read below belongs to this NewZubIdx.
    ZubMngFil::Instance().SetCause(ZUB_ERR_NONE);
    EXPECT_EQ(NewZubIdx(flat, path("FLAT101").c_str(), "NOMBRE", 120), nullptr);
    EXPECT_EQ(ZubMngFil::Instance().GetCause(), ZUB_ERR_DESCRIPTION);
    ZubFil* fits = NewZubIdx(flat, path("FLAT101").c_str(), "NOMBRE", ZubIdxBDE::kMaxKey);
    EXPECT_NE(fits, nullptr);
    // The index was made on the data file, so it is deleted before the file.
    DelZubFil(&fits);
    DelZubFil(&flat);
}

// The record length may be given apart from the fields. Less than the 9 bytes the fields need is
// refused, since reading a row would write past the caller's buffer; more is allowed, and the rest
// reads as NUL.
TEST_F(EngineTables, ADescribedTableWhoseRecordIsShorterThanItsFieldsIsRefused) {
    char a[] = "A", b[] = "B";
    const DESC_CAMPOS fields[] = {{a, 2, 0, 5, 0}, {b, 36, 0, 4, 0}};
    BoxRecorder boxes;
    ArchBDE shorter(path("DESC02").c_str(), 2, fields, 5);
    EXPECT_EQ(shorter.Crea(3), 0);
    EXPECT_EQ(shorter.Abre(), 0);
    // Two calls failed, yet there is one message.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text.rfind("Error al leer la descripci", 0), 0u);

    // 12 bytes for 9 bytes of fields: the "xyz" at the end of the row has no column, so it is not
    // stored and comes back as three NULs.
    ArchBDE longer(path("DESC03").c_str(), 2, fields, 12);
    ASSERT_EQ(longer.Crea(3), 1);
    std::string row = std::string("ABCDE") + std::string("\x07\0\0\0", 4) + "xyz";
    ASSERT_EQ(longer.AgregaReg(row.data()), 1);
    std::string back(12, 'x');
    ASSERT_EQ(longer.First(), 0);
    ASSERT_TRUE(longer.LeeReg(back.data()));
    EXPECT_EQ(back.substr(0, 9), row.substr(0, 9));
    EXPECT_EQ(back.substr(9), std::string(3, '\0')) << "past the fields the record is empty";
}

// Takes the flat interface's way, where NewZubDat and NewZubIdx hand out base pointers and the
// index is of the kind that raises exceptions. Data row and key must change together, and each
// addition must be counted a single time.
TEST_F(EngineTables, TheFlatInterfacesIndexesInsertAndDeleteRowsThroughTheRecordUpdate) {
    BoxRecorder boxes;
    ZubFil* file =
        NewZubDat(path("FLAT01").c_str(), "", kLength, ZUB_DRV_PARADOX, kLayout, 0, nullptr);
    ASSERT_NE(file, nullptr);
    auto* data = dynamic_cast<ZubDatBDE*>(file);
    ASSERT_EQ(data->Crea(ZUB_MODE_SHARED_RW), 0);
    ZubFil* keys = NewZubIdx(file, path("FLAT101").c_str(), "CLAVE", 5);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->TipoFile(), ZUB_KIND_IDX_BDE_EXCEP);
    ASSERT_EQ(keys->Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(keys->Abre(), 0);
    auto* index = dynamic_cast<ZubIdx*>(keys);
    for (const char* name : {"Uno", "Dos", "Tres"}) {
        Record r("", name, {1, 1, 124}, 0, 0, 0, 'A');
        std::string key(5, ' ');
        EXPECT_NE(
            g_actualiza(data, index, 0, r.bytes.data(), key.data(), 5, ZUB_ACT_ALTA, 1, nullptr),
            0u)
            << name;
    }
    char control[kLength];
    ASSERT_EQ(data->Lee(0, control, 1, 0), 0);
    std::int32_t count = 0;
    std::memcpy(&count, control, 4);
    EXPECT_EQ(count, 3) << "every insert counted once";

    // The deletion gets the record as it is stored, so it is read first; passing made-up bytes
    // would not be the same case.
    char stored[kLength];
    ASSERT_EQ(data->Lee(2, stored, 1, 0), 0);
    char key[] = "    2";
    // A deletion answers with the number of the record it took away.
    EXPECT_EQ(g_actualiza(data, index, 2, stored, key, 5, ZUB_ACT_BAJA, 0, nullptr), 2u);
    char buffer[kLength];
    EXPECT_EQ(data->Lee(2, buffer, 1, 0), 1) << "the row went with its key";
    unsigned record = 0;
    EXPECT_FALSE(index->Busca(key, &record, 1));
    // Other messages would not fail the test; just the one with these words must not appear.
    for (const auto& box : boxes.boxes())
        EXPECT_EQ(box.text.find("no pueden ser"), std::string::npos) << box.text;
    DelZubFil(&keys);
    DelZubFil(&file);
}

// Opening in create mode empties the table, so it needs the table to itself. The other station
// keeps it open over two steps, and the refused open must harm neither its row nor this station's.
TEST_F(EngineTables, ACreateModeOpenIsRefusedWhileAnotherStationReadsTheTable) {
    auto t = created();
    Record one("1", "uno", {1, 1, 124}, 1, 0, 0, 'A');
    ASSERT_EQ(t->Esc(1, one.bytes.data(), 1, 1), 0);
    t->Cierra(0);
    const std::string theirPath = data + "/./CLIE01";
    auto theirs = std::make_shared<std::unique_ptr<ZubDatBDE>>();
    const std::string expected = one.bytes;
    // Used twice: at the end of the first step to show that the row is there, and as the whole
    // second step, after the refused open, to show that it still is.
    auto readsTheRow = [=] {
        char buffer[kLength];
        return (*theirs)->Lee(1, buffer, 1, 1) == 0 && std::string(buffer, kLength) == expected;
    };
    Station reader({
        [=] {
            BoxRecorder quiet;
            *theirs = std::make_unique<ZubDatBDE>(theirPath.c_str(), "", ZUB_DRV_PARADOX, kLength,
                                                  kLayout, 0);
            return (*theirs)->Abre() == 0 && readsTheRow();
        },
        readsTheRow,
        [=] {
            (*theirs)->Cierra(0);
            return true;
        },
    });
    ASSERT_TRUE(reader.step());
    BoxRecorder boxes;
    // t was closed above, so this is a real open in the new mode and not a call on a table that is
    // already open.
    EXPECT_EQ(t->Abre(ZUB_MODE_CREATE), 1) << "the table is in use";
    EXPECT_FALSE(boxes.boxes().empty());
    ASSERT_TRUE(reader.step()) << "the reader still reads its row";
    char buffer[kLength];
    ASSERT_EQ(t->Lee(1, buffer, 1, 0), 0) << "and so does this station";
    // The last step closes the other station's table, and that alone makes the same create-mode
    // open succeed afterwards.
    ASSERT_TRUE(reader.step());
    EXPECT_TRUE(reader.join());
    t->Cierra(0);
    ASSERT_EQ(t->Abre(ZUB_MODE_CREATE), 0) << "nobody else reads it now";
    EXPECT_EQ(t->Lee(1, buffer, 1, 0), 1) << "emptied";
}

// Starts from a control table with the two counters and adds a double and a date through an object
// of the longer layout. The new columns must go in before BLOQUEO and then carry values like the
// others.
TEST_F(EngineTables, AFloatColumnAddedToAControlTableByRestructuringReadsBack) {
    ZubDatBDE t(path("CTL01").c_str(), "CTL01D", ZUB_DRV_PARADOX, kLength, kLayout, kControl);
    ASSERT_EQ(t.Crea(ZUB_MODE_SHARED_RW), 0);
    BoxRecorder boxes;
    ArchControl newer(t.GetDBHandle(), ZUB_DRV_PARADOX, "CTL01D", 20, kControl + 1);
    ASSERT_EQ(newer.Reestructura(), 0);
    std::vector<sa::bde::FieldDesc> columns;
    ASSERT_EQ(sa::bde::tableFields(t.GetDBHandle(), "CTL01D", columns), 0);
    std::string names;
    for (const auto& c : columns)
        names += c.name + " ";
    EXPECT_EQ(names, "NUM_REGS ULT_CLV TASA ALTA BLOQUEO ") << "BLOQUEO stays last";
    EXPECT_EQ(newer.Reestructura(), 0) << "nothing more to add";
    ASSERT_EQ(newer.Abre(ZUB_MODE_SHARED_RW), 0);
    // A message box is not a failed call, so any that came up is turned into a failure here, with
    // its text.
    for (const auto& box : boxes.boxes())
        ADD_FAILURE() << box.caption << ": " << box.text;
    // The offsets follow the longer control layout: counters at 0 and 4, rate at 8, date at 16,
    // and byte 19 for BLOQUEO, which is left at 0.
    char record[20] = {};
    std::int32_t count = 3, last = 4;
    double rate = 2.5;
    fech date{5, 3, 124};
    std::memcpy(record, &count, 4);
    std::memcpy(record + 4, &last, 4);
    std::memcpy(record + 8, &rate, 8);
    std::memcpy(record + 16, &date, 3);
    ASSERT_EQ(newer.Esc(record), 0);
    newer.Cierra(0);
    char back[20];
    std::memset(back, 'x', sizeof back);
    ASSERT_EQ(newer.Lee(back), 0);
    EXPECT_EQ(std::string(back, 19), std::string(record, 19));
    EXPECT_EQ(back[19], 0) << "BLOQUEO never reaches the record";
    newer.Cierra(0);
}

// Both objects live in one process and reserve the same row, and the second gets it without
// waiting. A file lock of this kind belongs to the process, not to an object, so closing the first
// object must not take away what the second still holds.
TEST_F(EngineTables, ClosingOneObjectOnAControlTableKeepsTheReservationAnotherHolds) {
    auto a = created();
    auto b = table();
    ASSERT_EQ(b->Abre(), 0);
    ASSERT_TRUE(a->Reserva(0, 1, 0));
    ASSERT_TRUE(b->Reserva(0, 1, 0));
    // The control row is the control table's first row: rowid 1 of its lock file.
    const fs::path lockFile = fs::path(data) / "CLIE01D.bdelock";
    // Asks how the lock looks to another process, because a process never sees its own locks as a
    // conflict.
    EXPECT_EQ(erptest::lockSeenByOthers(lockFile, 1, 1), F_WRLCK);
    a->Cierra(0);
    EXPECT_EQ(erptest::lockSeenByOthers(lockFile, 1, 1), F_WRLCK)
        << "the other object still holds the reservation";
    ASSERT_TRUE(b->Reserva(0, 0, 0));
    EXPECT_EQ(erptest::lockSeenByOthers(lockFile, 1, 1), F_UNLCK);
    b->Cierra(0);
}

// Size, date and time come from the list of tables. The two texts are allocated for the caller,
// who releases them with ZubFarFree.
TEST_F(EngineTables, TheTableListGivesTheTablesSizeDateAndTime) {
    auto t = created();
    ASSERT_TRUE(t->ExisteArchivo());
    EXPECT_GT(t->DameSize(), 0);
    char* date = t->DameFecha();
    char* time = t->DameHora();
    ASSERT_NE(date, nullptr);
    ASSERT_NE(time, nullptr);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Turns the system's date into the ERP's: tm_mon counts from 0, so it needs 1 added, while
    // tm_year already counts from 1900 as fech does.
    fech today{static_cast<unsigned char>(local.tm_mday),
               static_cast<unsigned char>(local.tm_mon + 1),
               static_cast<unsigned char>(local.tm_year)};
    char expected[ZUB_FORFE_SIZE];
    u_forfe(expected, &today);
    EXPECT_STREQ(date, expected) << "made today";
    // Just the shape hh:mm is checked, five characters with the colon in the middle, because the
    // minute itself may change during the test.
    EXPECT_EQ(std::strlen(time), 5u);
    EXPECT_EQ(time[2], ':');
    ZubFarFree(date);
    ZubFarFree(time);
}

// While another station holds record 1 for a change, g_actualiza cannot read it and must answer 0
// with a message. Once that station closes, the same call succeeds and leaves no lock behind.
TEST_F(EngineTables, AParadoxChangeReadsItsRecordLockedUntilItWritesIt) {
    auto t = created();
    Record one("1", "uno", {1, 1, 124}, 1, 0, 0, 'A');
    ASSERT_EQ(t->Esc(1, one.bytes.data(), 1, 1), 0);
    t->Cierra(0);
    const std::string theirPath = data + "/./CLIE01";
    auto theirs = std::make_shared<std::unique_ptr<ZubDatBDE>>();
    Station other({
        [=] {
            BoxRecorder quiet;
            *theirs = std::make_unique<ZubDatBDE>(theirPath.c_str(), "", ZUB_DRV_PARADOX, kLength,
                                                  kLayout, 0);
            char buffer[kLength];
            // A switch for the whole process: reads made while it is on lock their row. It is
            // turned off right after the read, and the lock taken still stays until the table is
            // closed in the next step.
            BloqueRegistroparaActualizacion(true);
            const bool read = (*theirs)->Abre() == 0 && (*theirs)->Lee(1, buffer, 1, 1) == 0;
            BloqueRegistroparaActualizacion(false);
            return read;
        },
        [=] {
            (*theirs)->Cierra(0);
            return true;
        },
    });
    ASSERT_TRUE(other.step()) << "the other station reads record 1 for a change";
    auto mine = table();
    ASSERT_EQ(mine->Abre(), 0);
    Record changed("1", "cambiado", {1, 1, 124}, 1, 0, 0, 'A');
    BoxRecorder boxes;
    // The last argument is the record as it was before the change, here the bytes written at the
    // start.
    EXPECT_EQ(g_actualiza(mine.get(), nullptr, 1, changed.bytes.data(), nullptr, 0,
                          ZUB_ACT_MODIFICA, 0, one.bytes.data()),
              0u);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text.rfind("Error al acceder a la informaci", 0), 0u)
        << "the record could not be read for the change: " << boxes.boxes()[0].text;
    ASSERT_TRUE(other.step());
    EXPECT_TRUE(other.join());
    boxes.clear();
    EXPECT_EQ(g_actualiza(mine.get(), nullptr, 1, changed.bytes.data(), nullptr, 0,
                          ZUB_ACT_MODIFICA, 0, one.bytes.data()),
              1u);
    EXPECT_TRUE(boxes.boxes().empty());
    // Record 1 is the table's first row, so its lock is looked for at position 1 with length 1.
    EXPECT_EQ(erptest::lockSeenByOthers(fs::path(data) / "CLIE01.bdelock", 1, 1), F_UNLCK)
        << "the write let go of the lock";
    char buffer[kLength];
    ASSERT_EQ(t->Lee(1, buffer, 1, 1), 0);
    EXPECT_EQ(std::string(buffer, kLength), changed.bytes);
}

// ---- dBASE folders ----------------------------------------------------------------------

TEST_F(EngineTables, ADbaseTableReadsItsRecordsBackAndKeepsItsIntegersAsNumbers) {
    // A folder apart from the data folder, so the dBASE table has an engine file of its own.
    const std::string folder = (dir / "dbf").string();
    std::filesystem::create_directories(folder);
    ZubDatBDE t((folder + "/CLIE01").c_str(), "", ZUB_DRV_DBASE, kLength, kLayout, 0);
    ASSERT_EQ(t.Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(t.Abre(), 0);
    EXPECT_STREQ(t.GetTableType(), "DBASE");
    EXPECT_EQ(t.GetTableLevel(), 5);
    Record one("1", "Uno", {5, 3, 124}, 10.25, -3, 70000, 'A');
    Record two("2", "Dos", {29, 2, 124}, -0.5, 12, -1, 'B');
    ASSERT_EQ(t.Esc(1, one.bytes.data(), 1, 1), 0);
    ASSERT_EQ(t.Esc(2, two.bytes.data(), 1, 1), 0);
    t.Cierra(0);
    char buffer[kLength];
    // Record 2 is read before record 1, so the rows have to be found by number and not in the
    // order they were written.
    ASSERT_EQ(t.Lee(2, buffer, 1, 0), 0);
    EXPECT_EQ(std::string(buffer, kLength), two.bytes);
    ASSERT_EQ(t.Lee(1, buffer, 1, 0), 0);
    EXPECT_EQ(std::string(buffer, kLength), one.bytes);
    // Every integer column of a level 5 table holds a number (a float).
    std::vector<sa::bde::FieldDesc> columns;
    ASSERT_EQ(sa::bde::tableFields(t.GetDBHandle(), "CLIE01", columns), 0);
    for (const char* name : {"NUM_REG", "CANT", "NUM"}) {
        auto it = std::find_if(columns.begin(), columns.end(),
                               [&](const auto& c) { return c.name == name; });
        ASSERT_NE(it, columns.end()) << name;
        EXPECT_EQ(it->type, sa::bde::FieldType::Float) << name;
    }
    sa::bde::Value value;
    // GetColumna turns a field's place in the layout, counted from 0, into its column in the
    // table. Field 5 is NUM, which was written as 70000.
    ASSERT_EQ(t.GetHandle()->getField(t.GetColumna(5), value), 0);
    EXPECT_DOUBLE_EQ(std::get<double>(value), 70000.0);
    // Its primary index is the tag PRIMARIO of its production index.
    std::vector<sa::bde::IndexDesc> indexes;
    ASSERT_EQ(sa::bde::tableIndexes(t.GetDBHandle(), "CLIE01", indexes), 0);
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(indexes[0].tag, "PRIMARIO");
    EXPECT_TRUE(std::filesystem::exists(folder + "/CLIE01.MDX"));
    // A Paradox table of another name in the same folder is no dBASE one.
    ZubDatBDE paradox((folder + "/CLIE01").c_str(), "", ZUB_DRV_PARADOX, kLength, kLayout, 0);
    EXPECT_FALSE(paradox.ExisteArchivo()) << "CLIE01.DB is not CLIE01.DBF";
    t.Cierra(0);
}

// Puts single fields through bdeEscCampo and bdeLeeCampo for each kind of table. The column may
// hold the number in another type or with another sign, but the bytes must come back as they went
// in.
TEST_F(EngineTables, IntegersGoToEachKindAsItsTablesKeepThem) {
    // code, bytes written, the value the column holds on Paradox, dBASE level 5, dBASE
    // level 7 (floats marked by a double).
    struct Case {
        short code;
        std::string bytes;
        sa::bde::Value paradox, dbase5, dbase7;
    };
    // Takes the first n bytes of the number as they lie in memory, which on a little-endian
    // machine are its lowest: 0xFFFE with n = 2 gives FE FF.
    auto le = [](std::uint32_t v, int n) {
        return std::string(reinterpret_cast<const char*>(&v), static_cast<std::size_t>(n));
    };
    // Where the column has as many bits as the field, the upper half of an unsigned range turns
    // negative: 65535 is stored as -1, and 4000000000 as 4000000000 - 4294967296 = -294967296. A
    // float column holds the true value.
    const std::vector<Case> cases = {
        {4, le(200, 1), std::int64_t{200}, 200.0, 200.0},
        {6, le(0xFE, 1), std::int64_t{-2}, -2.0, -2.0},
        {5, le(65535, 2), std::int64_t{-1}, 65535.0, 65535.0},
        {7, le(0xFFFE, 2), std::int64_t{-2}, -2.0, -2.0},
        {35, le(4000000000u, 4), std::int64_t{-294967296}, 4000000000.0, std::int64_t{-294967296}},
        {36, le(0xFFFFFFFFu, 4), std::int64_t{-1}, -1.0, std::int64_t{-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        struct Kind {
            short kind;
            int level;
            sa::bde::Value expected;
        };
        for (const Kind& k : {Kind{ZUB_DRV_PARADOX, 0, c.paradox}, Kind{ZUB_DRV_DBASE, 5, c.dbase5},
                              Kind{ZUB_DRV_DBASE, 7, c.dbase7}}) {
            SCOPED_TRACE(k.kind * 10 + k.level);
            sa::test::TempDir folder("kind");
            sa::bde::Database* db = nullptr;
            ASSERT_EQ(sa::bde::openDatabase(folder.path().string(), &db), 0);
            sa::bde::FieldDesc column;
            // Gives the column in general terms; physicalFields then turns it into what the kind
            // and level of table can really hold, which is why the same code ends up with
            // different types.
            ASSERT_TRUE(sa::erpfiles::bdeColumna("N", c.code, static_cast<short>(c.bytes.size()),
                                                 true, column));
            const std::string type = k.kind == ZUB_DRV_DBASE ? "DBASE" : "PARADOX";
            ASSERT_EQ(
                sa::bde::createTable(db, "T", sa::bde::physicalFields(type, k.level, {column}), {},
                                     {type, k.level}),
                0);
            std::unique_ptr<sa::bde::Cursor> cursor;
            ASSERT_EQ(sa::bde::Cursor::open(db, "T", false, cursor), 0);
            const sa::erpfiles::BdeReglas rules{k.kind, k.level, true};
            std::vector<char> bytes(c.bytes.begin(), c.bytes.end());
            bytes.push_back(0);
            ASSERT_EQ(
                sa::erpfiles::bdeEscCampo(*cursor, 1, c.code, static_cast<short>(c.bytes.size()),
                                          rules, bytes.data()),
                0);
            ASSERT_EQ(cursor->insert(), 0);
            // Reads the row again after the insert, so that the value checked is the stored one
            // and not what was put into the cursor.
            ASSERT_EQ(cursor->reread(), 0);
            sa::bde::Value stored;
            cursor->getField(1, stored);
            // Compares type as well as value: 200 as an integer and 200.0 as a double are
            // different Values.
            EXPECT_EQ(stored, k.expected);
            std::vector<char> back(c.bytes.size() + 1, 'x');
            ASSERT_TRUE(sa::erpfiles::bdeLeeCampo(
                *cursor, 1, c.code, static_cast<short>(c.bytes.size()), rules, back.data()));
            EXPECT_EQ(std::string(back.data(), c.bytes.size()), c.bytes) << "read back whole";
            // The cursor works on the database, so it has to go before the database is closed.
            cursor.reset();
            sa::bde::closeDatabase(db);
        }
    }
}

// The same date goes to a timestamp column on Paradox and a date column on dBASE, and reads back
// as the same bytes. Code 40 carries a time of day as well.
TEST_F(EngineTables, DatesGoToEachKindAsADateOrATimestamp) {
    struct Case {
        short kind;
        short code;
        std::string bytes;          // the field
        std::int32_t milliseconds;  // the time of day the column holds
        sa::bde::FieldType column;  // made for the kind
    };
    // After the date, the bytes of code 40 are minute, hour, hundredths and second: 1E 0E 32 2D is
    // 30, 14, 50 and 45, that is 14:30:45.50 or 52245500 milliseconds.
    const std::vector<Case> cases = {
        {ZUB_DRV_PARADOX, 3, std::string("\x05\x03\x7C", 3), 0, sa::bde::FieldType::Timestamp},
        {ZUB_DRV_DBASE, 3, std::string("\x05\x03\x7C", 3), 0, sa::bde::FieldType::Date},
        {ZUB_DRV_PARADOX, 40, std::string("\x05\x03\x7C\x1E\x0E\x32\x2D", 7),
         (14 * 3600 + 30 * 60 + 45) * 1000 + 500, sa::bde::FieldType::Timestamp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 100 + c.code);
        sa::test::TempDir folder("date");
        sa::bde::Database* db = nullptr;
        ASSERT_EQ(sa::bde::openDatabase(folder.path().string(), &db), 0);
        sa::bde::FieldDesc column;
        ASSERT_TRUE(sa::erpfiles::bdeColumna("F", c.code, static_cast<short>(c.bytes.size()), true,
                                             column));
        const std::string type = c.kind == ZUB_DRV_DBASE ? "DBASE" : "PARADOX";
        const auto physical = sa::bde::physicalFields(type, 5, {column});
        EXPECT_EQ(physical[0].type, c.column);
        ASSERT_EQ(sa::bde::createTable(db, "T", physical, {}, {type, 5}), 0);
        std::unique_ptr<sa::bde::Cursor> cursor;
        ASSERT_EQ(sa::bde::Cursor::open(db, "T", false, cursor), 0);
        const sa::erpfiles::BdeReglas rules{c.kind, 5, true};
        std::vector<char> bytes(c.bytes.begin(), c.bytes.end());
        bytes.push_back(0);
        ASSERT_EQ(sa::erpfiles::bdeEscCampo(*cursor, 1, c.code, static_cast<short>(c.bytes.size()),
                                            rules, bytes.data()),
                  0);
        ASSERT_EQ(cursor->insert(), 0);
        ASSERT_EQ(cursor->reread(), 0);
        sa::bde::Value stored;
        cursor->getField(1, stored);
        // ms starts at -1, a value no time of day has, so an expected 0 must come from the
        // decoding.
        std::int32_t day = 0, ms = -1;
        // The cursor hands over a Timestamp for the dBASE date column too, so one way of decoding
        // serves every case.
        ASSERT_TRUE(sa::bde::decodeTimestamp(std::get<sa::bde::Timestamp>(stored).value, day, ms));
        EXPECT_EQ(day, sa::bde::encodeDate(2024, 3, 5));
        EXPECT_EQ(ms, c.milliseconds);
        std::vector<char> back(c.bytes.size() + 1, 'x');
        ASSERT_TRUE(sa::erpfiles::bdeLeeCampo(
            *cursor, 1, c.code, static_cast<short>(c.bytes.size()), rules, back.data()));
        EXPECT_EQ(std::string(back.data(), c.bytes.size()), c.bytes);
        cursor.reset();
        sa::bde::closeDatabase(db);
    }
}

// Deletes the index file under a finished table. A shared open must refuse it, while an exclusive
// one goes on without indexes, so that the primary index can be made again and the table then
// opens as usual.
TEST_F(EngineTables, ADbaseTableWithoutItsProductionIndexOpensDetachedOnlyWhenOpenedAlone) {
    const std::string folder = (dir / "dbf").string();
    std::filesystem::create_directories(folder);
    {
        // The block ends the life of this object, so nothing holds the table when its index file
        // is removed below.
        ZubDatBDE t((folder + "/CLIE01").c_str(), "", ZUB_DRV_DBASE, kLength, kLayout, 0);
        ASSERT_EQ(t.Crea(ZUB_MODE_SHARED_RW), 0);
        Record one("1", "Uno", {5, 3, 124}, 10.25, -3, 70000, 'A');
        ASSERT_EQ(t.Esc(1, one.bytes.data(), 1, 1), 0);
        t.Cierra(0);
    }
    std::filesystem::remove(folder + "/CLIE01.MDX");
    BoxRecorder boxes;
    ZubDatBDE t((folder + "/CLIE01").c_str(), "", ZUB_DRV_DBASE, kLength, kLayout, 0);
    EXPECT_EQ(t.Abre(ZUB_MODE_SHARED_RW), 1) << "a shared open fails";
    ASSERT_FALSE(boxes.boxes().empty());
    EXPECT_EQ(boxes.boxes()[0].text, "Falta archivo .MDX, regenere sus \xC3\xADndices");
    EXPECT_EQ(boxes.boxes()[0].caption, "Error en Archivo");
    boxes.clear();
    // Any answer but 1 will do: the open still shows a message, and the table can be used
    // afterwards.
    EXPECT_NE(t.Abre(ZUB_MODE_EXCLUSIVE), 1) << "an exclusive open detaches the table";
    ASSERT_FALSE(boxes.boxes().empty());
    EXPECT_EQ(boxes.boxes()[0].caption, "Error en Archivo");
    EXPECT_TRUE(t.GetHandle()->indexes().empty());
    // Closed so that the index is rebuilt on a table nobody has open, and so that the shared open
    // below is a real one.
    t.Cierra(0);
    EXPECT_TRUE(t.CreaIdxPrimario()) << "the index is made again";
    boxes.clear();
    ASSERT_EQ(t.Abre(ZUB_MODE_SHARED_RW), 0);
    EXPECT_TRUE(boxes.boxes().empty());
    char buffer[kLength];
    EXPECT_EQ(t.Lee(1, buffer, 1, 0), 0);
    t.Cierra(0);
}

TEST_F(EngineTables, ADbaseKeyIndexIsATagOverItsKeyExpression) {
    const std::string folder = (dir / "dbf").string();
    std::filesystem::create_directories(folder);
    ZubDatBDE t((folder + "/CLIE01").c_str(), "", ZUB_DRV_DBASE, kLength, kLayout, 0);
    ASSERT_EQ(t.Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(t.Abre(), 0);
    const char* keys[] = {"C", "A", "E", "B", "D"};
    for (unsigned n = 1; n <= 5; ++n) {
        Record r(keys[n - 1], "x", {1, 1, 124}, 0, 0, 0, 'A');
        ASSERT_EQ(t.Esc(n, r.bytes.data(), 1, 1), 0);
    }
    // Holds two key texts with a tab between them, and the table's index ends up with the second,
    // where STR makes the number a text. The key handed to Busca is still the 9 bytes with a
    // binary number.
    ZubIdxBDE index(&t, (folder + "/CLIE101").c_str(), "CLAVE+NUM_REG\tCLAVE+STR(NUM_REG)", 9);
    ASSERT_EQ(index.Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(index.Abre(), 0);
    EXPECT_STREQ(index.GetIndexTag(), "CLIE101") << "the name holds the company already";
    std::vector<sa::bde::IndexDesc> indexes;
    ASSERT_EQ(sa::bde::tableIndexes(t.GetDBHandle(), "CLIE01", indexes), 0);
    // The first index is the primary one made with the table and the second is the tag just added.
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_EQ(indexes[1].expression, "CLAVE+STR(NUM_REG)");
    EXPECT_FALSE(indexes[1].unique) << "a dBASE expression index repeats";
    std::string order;
    unsigned record = 0;
    while (index.Mueve(&record, 1))
        order += index.RetCve()[0];
    EXPECT_EQ(order, "ABCDE");
    const std::string key = std::string("D    ") + std::string("\0\0\0\x05", 4);
    EXPECT_TRUE(index.Busca(key.c_str(), &record, 1));
    EXPECT_EQ(record, 5u);
    index.Cierra(0);
    // The mask index of a dBASE folder repeats its pairs.
    ZubIdxMascBDE masks((folder + "/CLIE201").c_str(), ZUB_DRV_DBASE, 4, 0);
    ASSERT_EQ(masks.Crea(ZUB_MODE_CREATE), 0);
    EXPECT_TRUE(masks.Alta("ABAR", 1));
    EXPECT_TRUE(masks.Alta("ABAR", 1)) << "the dBASE expression index is not unique";
    unsigned found = 0;
    masks.Busca("ABAR", &found, 0);
    EXPECT_EQ(found, 1u);
    masks.Cierra(0);
    // A dBASE table renamed: its control table takes the new name and the letter E.
    ASSERT_EQ(t.Renombra("VEND02"), 0);
    EXPECT_EQ(sa::bde::tableExists(t.GetDBHandle(), "VEND02E"), 0);
    EXPECT_EQ(sa::bde::tableExists(t.GetDBHandle(), "CLIE01E"), sa::bde::kTableNotFound);
}

// ---- The query mode -----------------------------------------------------------------------

// Runs SQL on a folder's engine file through a connection of its own, as another
// program working on the same tables would.
void otherProgram(const std::string& folder, const std::string& sql) {
    // Opened without the create flag, so a wrong folder makes the helper fail and does not leave
    // an empty database there.
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2((folder + "/bde.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    // Waits up to two seconds for a lock that the engine's own connection may hold, and does not
    // fail at once.
    sqlite3_busy_timeout(db, 2000);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// The number a statement that counts answers.
std::int64_t countOf(sa::bde::Database* db, const std::string& statement) {
    std::unique_ptr<sa::bde::Cursor> c;
    EXPECT_EQ(sa::bde::Cursor::openStatement(db, statement, {}, c), 0);
    sa::bde::Value v;
    // -1 stands for no answer. No count can be negative, so a failed statement cannot pass for a
    // result.
    if (!c || c->next() != 0 || c->getField(1, v) != 0)
        return -1;
    // The same count may arrive as a float or as an integer, so both are taken.
    if (const auto* d = std::get_if<double>(&v))
        return static_cast<std::int64_t>(*d);
    const auto* n = std::get_if<std::int64_t>(&v);
    return n ? *n : -1;
}

// One column of record 1 of a table as the table holds it.
sa::bde::Value columnOf(sa::bde::Database* db, const char* table, const char* name) {
    std::unique_ptr<sa::bde::Cursor> c;
    EXPECT_EQ(sa::bde::Cursor::open(db, table, true, c), 0);
    // A table that cannot be read gives an empty Value, which differs from anything the tests
    // expect.
    if (!c || c->next() != 0)
        return {};
    sa::bde::Value v;
    // Column numbers start at 1 while the list of fields starts at 0. Names are compared without
    // regard to case, and an unknown name leaves the Value empty.
    for (std::size_t i = 0; i < c->fields().size(); ++i)
        if (::strcasecmp(c->fields()[i].name.c_str(), name) == 0)
            c->getField(static_cast<int>(i + 1), v);
    return v;
}

// In every round another program changes four columns after our read, and we then write our old
// copy of the record with just LETRA changed. Writing all columns would bring back the old values,
// so the write may touch only what differs from what was read.
TEST_F(EngineTables, AnotherProgramsChangesBetweenOurReadAndOurWriteAreNeverWrittenOver) {
    struct Case {
        const char* what;
        const char* name;
        bool ownBytes;
    };
    for (const Case& c : {Case{"a table made here", "CLIE01", true},
                          Case{"a table another program made", "CLIE02", false}}) {
        SCOPED_TRACE(c.what);
        // Crea runs in both cases because it also makes the control table, which the update needs.
        // The second case then replaces the data table alone.
        auto t = table(c.name);
        ASSERT_EQ(t->Crea(ZUB_MODE_SHARED_RW), 0);
        if (!c.ownBytes) {
            // The same table with the fields' columns only.
            std::vector<sa::bde::FieldDesc> fields = {{"NUM_REG", sa::bde::FieldType::Int32, 0}};
            for (const auto& f : layout().fields) {
                sa::bde::FieldDesc column;
                ASSERT_TRUE(
                    sa::erpfiles::bdeColumna(f.name.c_str(), f.type, f.length, true, column));
                fields.push_back(column);
            }
            ASSERT_EQ(
                sa::bde::createTable(t->GetDBHandle(), c.name, fields, {{"", {1}, true, true}}), 0);
        }
        ASSERT_EQ(t->Abre(), 0);
        Record written("1", std::string("AB\0CD", 5), {5, 3, 124}, 1.0, 2, 3, 'A');
        ASSERT_EQ(t->Esc(1, written.bytes.data(), 1, 1), 0);
        // Stays below 26 so that 'A' + round is still a letter; the last one is 'U'. The minute in
        // the UPDATE has room for two digits.
        constexpr int kRounds = 20;
        char buffer[kLength];
        for (int round = 1; round <= kRounds; ++round) {
            // This read is the copy that the write is compared with, so it must come before the
            // other program's change.
            ASSERT_EQ(t->Lee(1, buffer, 1, 0), 0);
            // Between our read and our write another program changes a text (without
            // the blanks our records pad it with), a time of day, a float of more
            // decimals than a record keeps, and a number.
            const std::string n = std::to_string(round);
            otherProgram(data, std::string("UPDATE ") + c.name + " SET NOMBRE = 'N" + n +
                                   "', FECHA = '2024-03-05 10:" + (round < 10 ? "0" : "") + n +
                                   ":00.000', SALDO = " + n + ".123456789123, NUM = NUM + 1 " +
                                   "WHERE NUM_REG = 1");
            std::string changed(buffer, kLength);
            changed[32] = static_cast<char>('A' + round);
            char key[] = "1    ";
            ASSERT_EQ(g_actualiza(t.get(), nullptr, 1, changed.data(), key, 5, ZUB_ACT_MODIFICA, 0,
                                  nullptr),
                      1u)
                << round;
        }
        sa::bde::Database* db = t->GetDBHandle();
        // "N20" without blanks is the other program's own text. A NOMBRE that went through our
        // record would be padded to 10 characters.
        EXPECT_EQ(columnOf(db, c.name, "NOMBRE"), sa::bde::Value(std::string("N20")));
        const auto stamp = columnOf(db, c.name, "FECHA");
        std::int32_t day = 0, milliseconds = 0;
        ASSERT_TRUE(std::holds_alternative<sa::bde::Timestamp>(stamp));
        ASSERT_TRUE(
            sa::bde::decodeTimestamp(std::get<sa::bde::Timestamp>(stamp).value, day, milliseconds));
        // 10:20 is 620 minutes, or 37200000 milliseconds. A record keeps the date alone, so a date
        // written from it would have set the time to 0.
        EXPECT_EQ(milliseconds, (10 * 60 + 20) * 60 * 1000) << "the time of day stays";
        EXPECT_EQ(columnOf(db, c.name, "SALDO"), sa::bde::Value(20.123456789123));
        // The number started at 3 and the other program added 1 in each of the 20 rounds. One
        // write of our stale copy would leave it below 23.
        EXPECT_EQ(columnOf(db, c.name, "NUM"), sa::bde::Value(std::int64_t{3 + kRounds}));
        EXPECT_EQ(columnOf(db, c.name, "LETRA"), sa::bde::Value(std::string(1, 'A' + kRounds)));
        t->Cierra(0);
        // A new object has no earlier read of this record, so what it returns comes from the
        // columns.
        auto fresh = table(c.name);
        char back[kLength];
        ASSERT_EQ(fresh->Lee(1, back, 1, 0), 0);
        double saldo = 0;
        std::memcpy(&saldo, back + 18, 8);
        EXPECT_EQ(std::string(back + 5, 10), "N20       ");
        EXPECT_EQ(saldo, 20.123456789123);
        EXPECT_EQ(back[32], 'A' + kRounds);
        fresh->Cierra(0);
    }
}

// The object that writes has no copy of the record as it was read, so it must compare against what
// the table holds. A column whose value already reads as the same bytes has to stay as it is, even
// if writing those bytes would change it.
TEST_F(EngineTables, AModifyWithoutItsReadAtHandNeverWritesBackWhatAnotherProgramWrote) {
    // A record whose copy as read is not at hand when it is written: read before a
    // walk over more records than an object keeps, or read through another object.
    // Its columns hold what another program wrote, which reads as the record's bytes
    // only after a conversion.
    struct Case {
        const char* what;
        bool walk;
    };
    for (const Case& c :
         {Case{"read before a long walk", true}, Case{"read through another object", false}}) {
        SCOPED_TRACE(c.what);
        auto t = created();
        Record written("1", "ANA", {5, 3, 124}, 1.0, 2, 3, 'A');
        ASSERT_EQ(t->Esc(1, written.bytes.data(), 1, 1), 0);
        // Ten more than the number of reads an object keeps, so the walk pushes out the copy of
        // record 1.
        const int last = static_cast<int>(ZubDatBDE::kImages) + 10;
        // Inserts all the rows from 2 to last in one statement, with just their number and key
        // filled in, which is enough for a walk that only reads.
        otherProgram(data,
                     "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n "
                     "WHERE i < " +
                         std::to_string(last) +
                         ") INSERT INTO CLIE01 (NUM_REG, CLAVE) SELECT i, i FROM n");
        // Each value reads as plain record bytes but loses something when written from them: the
        // text would gain blanks, the date lose its time, the double its decimals past the eighth,
        // and the NULL become a 0.
        otherProgram(data,
                     "UPDATE CLIE01 SET NOMBRE = 'N1', FECHA = '2024-03-05 10:30:00.000', "
                     "SALDO = 1.123456789123, CANT = NULL WHERE NUM_REG = 1");
        auto reader = c.walk ? nullptr : table();
        if (reader) {
            ASSERT_EQ(reader->Abre(), 0);
        }
        // Either the second object or t itself does the read, but the write below always goes
        // through t.
        ZubDatBDE& reads = reader ? *reader : *t;
        char buffer[kLength];
        ASSERT_EQ(reads.Lee(1, buffer, 1, 0), 0);
        char other[kLength];
        for (int n = 2; c.walk && n <= last; ++n)
            ASSERT_EQ(t->Lee(static_cast<unsigned>(n), other, 1, 0), 0) << n;
        buffer[32] = 'Z';
        ASSERT_EQ(t->Esc(1, buffer, 1, 0), 0);

        sa::bde::Database* db = t->GetDBHandle();
        EXPECT_EQ(columnOf(db, "CLIE01", "NOMBRE"), sa::bde::Value(std::string("N1")));
        const auto stamp = columnOf(db, "CLIE01", "FECHA");
        std::int32_t day = 0, milliseconds = 0;
        ASSERT_TRUE(std::holds_alternative<sa::bde::Timestamp>(stamp));
        ASSERT_TRUE(
            sa::bde::decodeTimestamp(std::get<sa::bde::Timestamp>(stamp).value, day, milliseconds));
        EXPECT_EQ(milliseconds, (10 * 60 + 30) * 60 * 1000) << "the time of day stays";
        EXPECT_EQ(columnOf(db, "CLIE01", "SALDO"), sa::bde::Value(1.123456789123));
        // Counted in SQL because an empty Value from columnOf would not tell a NULL from a table
        // that could not be read.
        EXPECT_EQ(countOf(db, "SELECT COUNT(*) FROM CLIE01 WHERE NUM_REG = 1 AND CANT IS NULL"), 1)
            << "the NULL stays";
        EXPECT_EQ(columnOf(db, "CLIE01", "LETRA"), sa::bde::Value(std::string("Z")));
        if (reader)
            reader->Cierra(0);
        t->Cierra(0);
        // Removes the table so that the second case makes its own and finds none of the inserted
        // rows.
        ASSERT_EQ(t->Borra(), 0);
    }
}

// The same rule for the control record: its date is kept as three bytes, so a writer that never
// read the row must still not cut the time from a date it does not change.
TEST_F(EngineTables, AControlRecordWrittenWithoutItsReadKeepsTheTimeOfDayAnotherProgramWrote) {
    // Given no control table, because here the object only lends its database to the ArchControl
    // objects, which make and use the control table themselves.
    ZubDatBDE t(path("CTL01").c_str(), nullptr, ZUB_DRV_PARADOX, kLength, kLayout, 0);
    const char* control = "CTL01D";
    ArchControl made(t.GetDBHandle(), ZUB_DRV_PARADOX, control, 20, kControl + 1);
    ASSERT_EQ(made.Crea(ZUB_MODE_SHARED_RW), 0);
    made.Cierra(0);
    otherProgram(data, std::string("UPDATE ") + control + " SET ALTA = '2024-03-05 10:30:00.000'");
    // One object reads the control record; another, which never read it, writes it
    // back with its count changed.
    ArchControl reader(t.GetDBHandle(), ZUB_DRV_PARADOX, control, 20, kControl + 1);
    ArchControl writer(t.GetDBHandle(), ZUB_DRV_PARADOX, control, 20, kControl + 1);
    ASSERT_EQ(reader.Abre(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(writer.Abre(ZUB_MODE_SHARED_RW), 0);
    char record[20] = {};
    ASSERT_EQ(reader.Lee(record), 0);
    // The count is the one thing changed between the read and the write; the date goes back just
    // as it was read.
    const std::int32_t count = 25;
    std::memcpy(record, &count, 4);
    ASSERT_EQ(writer.Esc(record), 0);
    EXPECT_EQ(columnOf(t.GetDBHandle(), control, "NUM_REGS"), sa::bde::Value(std::int64_t{25}));
    const auto stamp = columnOf(t.GetDBHandle(), control, "ALTA");
    std::int32_t day = 0, milliseconds = 0;
    ASSERT_TRUE(std::holds_alternative<sa::bde::Timestamp>(stamp));
    ASSERT_TRUE(
        sa::bde::decodeTimestamp(std::get<sa::bde::Timestamp>(stamp).value, day, milliseconds));
    // 10:30 is 630 minutes, or 37800000 milliseconds.
    EXPECT_EQ(milliseconds, (10 * 60 + 30) * 60 * 1000) << "the time of day stays";
    reader.Cierra(0);
    writer.Cierra(0);
}

// Stops the rebuild after its first statement step, then after its second, and so on until a run
// gets to its end. After each stop the next opener must be able to finish the work and find the
// counters 25 and 7.
TEST_F(EngineTables, AControlTableRebuiltByAStationStoppedAtAnyStatementKeepsItsCounters) {
    BoxRecorder boxes;
    bool completed = false;
    // Ends when the child was not stopped any more. The limit of 2000 keeps a rebuild that never
    // finishes from looping for ever, and the check after the loop then reports it.
    for (long cut = 1; !completed && cut < 2000; cut += 1) {
        SCOPED_TRACE(cut);
        {
            // A control table of the older layout, its counters 25 and 7.
            ZubDatBDE t(path("CTL01").c_str(), "CTL01D", ZUB_DRV_PARADOX, kLength, kLayout,
                        kControl);
            // Makes the older table anew on each round, so every cut starts from the same state.
            ASSERT_EQ(t.Crea(ZUB_MODE_SHARED_RW), 0);
            char control[kLength] = {};
            const std::int32_t count = 25, last = 7;
            std::memcpy(control, &count, 4);
            std::memcpy(control + 4, &last, 4);
            ASSERT_EQ(t.Esc(0, control, 1, 0), 0);
            t.Cierra(0);
        }
        // Closes the engine's databases before the fork, because an SQLite connection must not be
        // carried over into a child process.
        ZubCierraBasesDatos();
        // The station rebuilding it for the newer layout stops right after statement
        // step number `cut`.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            BoxRecorder quiet;
            ZubDatBDE theirs(path("CTL01").c_str(), nullptr, ZUB_DRV_PARADOX, kLength, kLayout, 0);
            ArchControl newer(theirs.GetDBHandle(), ZUB_DRV_PARADOX, "CTL01D", 20, kControl + 1);
            newer.Abre(ZUB_MODE_SHARED_RW);
            // Armed after the open, so the steps counted belong to the rebuild and cut 1 is its
            // first.
            erptest::dieAfterStatements(cut);
            const bool rebuilt = newer.RestEstruc();
            erptest::dieAfterStatements(0);
            // Leaves at once, without the destructors and exit handlers the child inherited from
            // the test program. 10 means rebuilt and 11 means that the rebuild reported a failure.
            std::_Exit(rebuilt ? 10 : 11);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        completed = WEXITSTATUS(status) == 10;
        // A child stopped at its cut ends with status 0. Any other value except 10, such as the 11
        // above, fails the test.
        ASSERT_TRUE(WEXITSTATUS(status) == 0 || completed) << WEXITSTATUS(status);

        ZubDatBDE t(path("CTL01").c_str(), nullptr, ZUB_DRV_PARADOX, kLength, kLayout, 0);
        ArchControl newer(t.GetDBHandle(), ZUB_DRV_PARADOX, "CTL01D", 20, kControl + 1);
        // 0 and 2 are both fine, since the table may be already rebuilt or still lack its new
        // columns; 1 would mean that it cannot be opened.
        ASSERT_NE(newer.Abre(ZUB_MODE_SHARED_RW), 1);
        // Runs whether or not the child finished, so it must succeed on a rebuilt table as well as
        // on a half-done one.
        ASSERT_TRUE(newer.RestEstruc());
        char back[20] = {};
        ASSERT_EQ(newer.Lee(back), 0);
        std::int32_t count = 0, last = 0;
        std::memcpy(&count, back, 4);
        std::memcpy(&last, back + 4, 4);
        EXPECT_EQ(count, 25);
        EXPECT_EQ(last, 7);
        newer.Cierra(0);
        t.Cierra(0);
        // Closed again so that the next round, which forks too, starts with no open connection.
        ZubCierraBasesDatos();
    }
    EXPECT_TRUE(completed) << "the rebuild runs to its end once it is not stopped";
}

// Reads in binary mode, so that the comparison of two contents is byte for byte.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives the names in no fixed order, so they are sorted before any
    // comparison.
    std::sort(names.begin(), names.end());
    return names;
}

// Building an object, asking whether a table exists and a failed open must leave the folder's
// files as they were. The engine's file appears with the first Crea, and an object made before
// that must then see it too.
TEST_F(EngineTables, LookingAtAFolderMakesNoEngineFileThereOnlyMakingATableDoes) {
    // An ERP folder with the ERP's own files only.
    const fs::path erp = dir / "erp";
    fs::create_directories(erp);
    { std::ofstream(erp / "CLIE.D01") << "datos del ERP"; }
    BoxRecorder boxes;
    const std::string table = (erp / "CLIE01").string();
    ZubDatBDE t(table.c_str(), "", ZUB_DRV_PARADOX, kLength, kLayout, 0);
    ZubDatBDENoRegCtl notes((erp / "NOTA01").string().c_str(), ZUB_DRV_PARADOX, kLength, kLayout);
    // The folder has a usable database handle even while it has no engine file.
    ASSERT_NE(t.GetDBHandle(), nullptr);
    EXPECT_FALSE(t.ExisteArchivo());
    EXPECT_EQ(notes.ExisteTabla(), sa::bde::kTableNotFound);
    EXPECT_EQ(t.Abre(), 1);
    EXPECT_EQ(sa::bde::tableExists(t.GetDBHandle(), "CLIE01D"), sa::bde::kTableNotFound);
    EXPECT_EQ(filesIn(erp), std::vector<std::string>{"CLIE.D01"}) << "nothing made by a look";

    ASSERT_EQ(t.Crea(ZUB_MODE_SHARED_RW), 0);
    EXPECT_TRUE(fs::exists(erp / "bde.sqlite")) << "made with the first table";
    EXPECT_TRUE(t.ExisteArchivo());
    EXPECT_EQ(notes.ExisteTabla(), sa::bde::kTableNotFound);
    ASSERT_EQ(notes.Crea(ZUB_MODE_SHARED_RW), 0);
    EXPECT_EQ(notes.ExisteTabla(), 0) << "another object on the folder sees the file made";
}

// A bde.sqlite that the engine did not make must not be taken for an empty folder. Open and create
// both fail with the message for a damaged file, and the file keeps its bytes.
TEST_F(EngineTables, ADamagedOrForeignEngineFileIsNamedAsDamagedAndNeverMadeAnew) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    // The first file is not SQLite at all. The second is a sound SQLite database that simply lacks
    // what the engine puts in its own, so a check of the file format alone would not be enough.
    const std::vector<Case> cases = {
        {"not a database",
         [](const fs::path& file) { std::ofstream(file) << std::string(2048, 'x'); }},
        {"another program's database",
         [](const fs::path& file) {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
             ASSERT_EQ(
                 sqlite3_exec(db, "CREATE TABLE clientes (clave TEXT)", nullptr, nullptr, nullptr),
                 SQLITE_OK);
             sqlite3_close(db);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a folder of its own, so no database opened for one case serves the other.
        const fs::path folder = dir / ("caso" + std::to_string(++n));
        fs::create_directories(folder);
        c.make(folder / "bde.sqlite");
        const std::string before = slurp(folder / "bde.sqlite");
        const std::string table = (folder / "CLIE01").string();
        // The literal is cut after \xB1 because a hexadecimal escape takes in all the hex digits
        // that follow, and the "ad" of "ado" would count as such.
        const std::string damaged = "El archivo " + table +
                                    " est\xC3\xA1 da\xC3\xB1"
                                    "ado, utilice el proceso de recuperaci\xC3\xB3n para "
                                    "restaurarlo.";
        BoxRecorder boxes;
        ZubDatBDE t(table.c_str(), "", ZUB_DRV_PARADOX, kLength, kLayout, 0);
        EXPECT_FALSE(t.ExisteArchivo());
        EXPECT_EQ(t.Abre(), 1);
        EXPECT_EQ(t.Crea(ZUB_MODE_SHARED_RW), 1);
        // Abre and Crea give one message each; ExisteArchivo answers false without one.
        ASSERT_EQ(boxes.boxes().size(), 2u);
        for (const auto& box : boxes.boxes()) {
            EXPECT_EQ(box.text, damaged);
            EXPECT_EQ(box.caption, "Error");
        }
        EXPECT_EQ(slurp(folder / "bde.sqlite"), before) << "never made anew";
        // Not even a side file of the database may stay behind in the folder.
        EXPECT_EQ(filesIn(folder), std::vector<std::string>{"bde.sqlite"});

        // The flat interface's kind raises it.
        ZubDatBDEExcep flat(table.c_str(), "", ZUB_DRV_PARADOX, kLength, kLayout, 0);
        // The exception kind raises where the plain kind shows a box. ADD_FAILURE marks the case
        // in which the open came back normally.
        try {
            flat.Abre();
            ADD_FAILURE() << "no exception";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), damaged);
        }
    }
}

// The first look finds no engine file. What was learnt then must not be kept as the answer,
// because a file that turns up later and is damaged would be reported as a missing table.
TEST_F(EngineTables, AnEngineFileFoundDamagedAfterTheFoldersFirstLookIsNamedNeverMissing) {
    // The folder is looked at while it has no engine file; then another station's
    // damaged one appears there.
    const fs::path folder = dir / "tarde";
    fs::create_directories(folder);
    const std::string table = (folder / "CLIE01").string();
    BoxRecorder boxes;
    ZubDatBDE t(table.c_str(), "", ZUB_DRV_PARADOX, kLength, kLayout, 0);
    EXPECT_FALSE(t.ExisteArchivo());
    { std::ofstream(folder / "bde.sqlite") << std::string(2048, 'x'); }
    EXPECT_EQ(t.ExisteTabla(), sa::bde::kTableCorrupt) << "not a folder without tables";
    EXPECT_EQ(sa::bde::tableExists(t.GetDBHandle(), "CLIE01"), sa::bde::kTableCorrupt);
    // Drops whatever the checks above may have shown, so that the one box counted belongs to the
    // open.
    boxes.clear();
    EXPECT_EQ(t.Abre(), 1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "El archivo " + table +
                                         " est\xC3\xA1 da\xC3\xB1"
                                         "ado, utilice el proceso de recuperaci\xC3\xB3n para "
                                         "restaurarlo.");
}

// A table that lacks columns of its layout can be opened, with one message for each missing field,
// but it takes no writes: part of the record would be lost without notice. The plain kind answers
// 1 with a box and the other kind raises an exception.
TEST_F(EngineTables, AFieldWithoutColumnIsToldAtTheOpenAndRefusesEveryWrite) {
    // The temporary object makes the table with the older layout and is destroyed at the end of
    // the statement.
    ASSERT_EQ(created()->Cierra(0), 0);
    // The newer layout's EXTRA and NOTA have no column in the table.
    for (short kind : {ZUB_KIND_DAT_BDE, ZUB_KIND_DAT_BDE_EXCEP}) {
        SCOPED_TRACE(kind);
        constexpr short kNewer = kLength + 12;
        BoxRecorder boxes;
        // Both kinds are held as the base type, so the same calls serve both and only the way of
        // failing differs.
        std::unique_ptr<ZubDatBDE> t =
            kind == ZUB_KIND_DAT_BDE
                ? std::make_unique<ZubDatBDE>(path("CLIE01").c_str(), "", ZUB_DRV_PARADOX, kNewer,
                                              kLayout + 1, 0)
                : std::make_unique<ZubDatBDEExcep>(path("CLIE01").c_str(), "", ZUB_DRV_PARADOX,
                                                   kNewer, kLayout + 1, 0);
        ASSERT_EQ(t->Abre(), 0);
        ASSERT_EQ(boxes.boxes().size(), 2u);
        EXPECT_EQ(boxes.boxes()[0].text, "El campo EXTRA no existe");
        EXPECT_EQ(boxes.boxes()[1].text, "El campo NOTA no existe");
        EXPECT_EQ(boxes.boxes()[0].caption, "Error en la descripci\xC3\xB3n del Archivo");
        boxes.clear();
        std::string r(kNewer, ' ');
        if (kind == ZUB_KIND_DAT_BDE) {
            EXPECT_EQ(t->Esc(1, r.data(), 1, 1), 1);
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, "Faltan campos en el archivo CLIE01");
            EXPECT_EQ(boxes.boxes()[0].caption, "Error al escribir");
        } else {
            try {
                t->Esc(1, r.data(), 1, 1);
                ADD_FAILURE() << "no exception";
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "Error al escribir, faltan campos en el archivo CLIE01");
            }
            EXPECT_TRUE(boxes.boxes().empty());
        }
        char back[kNewer];
        // Closed first so that the read looks for the row in the table itself.
        t->Cierra(0);
        EXPECT_EQ(t->Lee(1, back, 1, 0), 1) << "no row written";
        t->Cierra(0);
    }
}

// The data table and its control table come and go together: Borra removes both, and a Crea that
// fails on a field type leaves neither.
TEST_F(EngineTables, DeletingATableDeletesItsControlTableAndATypeWithoutColumnMakesNone) {
    auto t = created();
    ASSERT_EQ(t->Borra(), 0);
    EXPECT_FALSE(t->ExisteArchivo());
    EXPECT_EQ(sa::bde::tableExists(t->GetDBHandle(), "CLIE01"), sa::bde::kTableNotFound);
    EXPECT_EQ(sa::bde::tableExists(t->GetDBHandle(), "CLIE01D"), sa::bde::kTableNotFound);
    EXPECT_EQ(t->Borra(), 1) << "nothing left to delete";

    BoxRecorder boxes;
    // The length 9 is CLAVE's 5 bytes and VALOR's 4. VALOR has the type that no column can hold,
    // which is what makes Crea fail.
    ZubDatBDE odd(path("RARO01").c_str(), "", ZUB_DRV_PARADOX, 9, kLayout + 2, 0);
    EXPECT_EQ(odd.Crea(ZUB_MODE_SHARED_RW), 1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Tipo inv\xC3\xA1lido: Error al crear  " + path("RARO01"));
    EXPECT_EQ(ZubMngFil::Instance().GetReported(), ZUB_ERR_CREATE_TYPE);
    EXPECT_EQ(sa::bde::tableExists(odd.GetDBHandle(), "RARO01"), sa::bde::kTableNotFound);
    EXPECT_EQ(sa::bde::tableExists(odd.GetDBHandle(), "RARO01D"), sa::bde::kTableNotFound);
}

// Opens a control table of the shorter layout with the longer description. The open works but
// answers 2, and RestEstruc adds the missing columns without touching the two counters.
TEST_F(EngineTables, AControlTableMissingAColumnIsToldOnceAndRebuiltKeepingItsCounters) {
    {
        ZubDatBDE old(path("CTL02").c_str(), "CTL02D", ZUB_DRV_PARADOX, kLength, kLayout, kControl);
        ASSERT_EQ(old.Crea(ZUB_MODE_SHARED_RW), 0);
        char control[kLength] = {};
        std::int32_t count = 25, last = 7;
        std::memcpy(control, &count, 4);
        std::memcpy(control + 4, &last, 4);
        ASSERT_EQ(old.Esc(0, control, 1, 0), 0);
        old.Cierra(0);
    }
    BoxRecorder boxes;
    ZubDatBDE t(path("CTL02").c_str(), "CTL02D", ZUB_DRV_PARADOX, kLength, kLayout, kControl + 1);
    ASSERT_EQ(t.Abre(), 2) << "a column of the description is missing";
    t.Cierra(0);
    ASSERT_EQ(t.Abre(), 2);
    // The second open answers 2 again but shows no second message.
    ASSERT_EQ(boxes.boxes().size(), 1u) << "told once";
    EXPECT_EQ(boxes.boxes()[0].text, "Falta alg\xC3\xBAn campo en el archivo: CTL02D");
    EXPECT_EQ(boxes.boxes()[0].caption, "Error en la estructura");
    EXPECT_TRUE(t.RestEstruc());
    std::vector<sa::bde::FieldDesc> columns;
    ASSERT_EQ(sa::bde::tableFields(t.GetDBHandle(), "CTL02D", columns), 0);
    ASSERT_FALSE(columns.empty());
    EXPECT_EQ(columns.back().name, "BLOQUEO");
    // Closed and opened again, so the answer 0 comes from looking at the rebuilt table.
    t.Cierra(0);
    ASSERT_EQ(t.Abre(), 0);
    char back[kLength];
    std::memset(back, 'x', sizeof back);
    ASSERT_EQ(t.Lee(0, back, 1, 0), 0);
    std::int32_t count = 0, last = 0;
    std::memcpy(&count, back, 4);
    std::memcpy(&last, back + 4, 4);
    EXPECT_EQ(count, 25);
    EXPECT_EQ(last, 7);
    // The eleven bytes are the rate's 8 and the date's 3, straight after the two counters.
    EXPECT_EQ(std::string(back + 8, 11), std::string(11, '\0')) << "the new columns hold 0";
    t.Cierra(0);
}

// Removes the Paradox lock files from a folder. Files that are not there count as success; one
// that cannot be removed gives 0 and a message asking the user to do it by hand.
TEST_F(EngineTables, ParadoxControlFilesGoUnlessOneCannot) {
    const fs::path folder = dir / "pdx";
    fs::create_directories(folder);
    auto t = created();
    BoxRecorder boxes;
    EXPECT_EQ(t->EliminaArchsPdx(folder.c_str()), 1) << "none there is no failure";
    { std::ofstream(folder / "Paradox.lck") << "x"; }
    { std::ofstream(folder / "Pdoxusrs.lck") << "x"; }
    EXPECT_EQ(t->EliminaArchsPdx(folder.c_str()), 1);
    EXPECT_FALSE(fs::exists(folder / "Paradox.lck"));
    EXPECT_FALSE(fs::exists(folder / "Pdoxusrs.lck"));
    EXPECT_TRUE(boxes.boxes().empty());
    // One that cannot go (here a folder of that name).
    fs::create_directories(folder / "Pdoxusrs.lck" / "x");
    // The folder has another one inside it, so a plain remove fails on it whatever rights the user
    // has.
    EXPECT_EQ(t->EliminaArchsPdx(folder.c_str()), 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              "No fue posible corregir el problema; por favor elimine los archivos *.lck de su "
              "directorio de datos");
    t->Cierra(0);
}

// Objects on one folder share its database. CloseDataBase lets go of one object's share, and the
// database itself closes with its last user.
TEST_F(EngineTables, ClosingTheDatabaseOfOneObjectKeepsItForTheOthers) {
    auto t = created();
    auto other = table("CLIE02");
    ASSERT_EQ(other->GetDBHandle(), t->GetDBHandle());
    t->CloseDataBase();
    EXPECT_EQ(t->GetDBHandle(), nullptr);
    EXPECT_FALSE(t->IsOpen());
    BoxRecorder boxes;
    // Without a database the object stays unusable: Abre fails and does not connect again by
    // itself.
    EXPECT_EQ(t->Abre(), 1) << "nothing opens after";
    EXPECT_EQ(other->Crea(ZUB_MODE_SHARED_RW), 0) << "the other object keeps the database";
    ASSERT_EQ(other->Abre(), 0);
    other->CloseDataBase();
    EXPECT_EQ(other->GetDBHandle(), nullptr);
    // The last user closed it: a new object opens the folder anew.
    auto again = table("CLIE02");
    ASSERT_NE(again->GetDBHandle(), nullptr);
    EXPECT_TRUE(again->ExisteArchivo());
}

// Adds five rows to the plain fixture, with keys C, A, E, B, D, SALDO ten times the record number
// and NUM equal to it. With these values a result shows at once which records it holds.
struct QueryMode : EngineTables {
    std::unique_ptr<ZubDatBDE> t;
    void SetUp() override {
        // The base SetUp must run first, because created() needs the folders and the layouts it
        // makes.
        EngineTables::SetUp();
        t = created();
        const char* keys[] = {"C", "A", "E", "B", "D"};
        for (unsigned n = 1; n <= 5; ++n) {
            Record r(keys[n - 1], n % 2 ? "impar" : "par", {1, 1, 124}, n * 10.0, 0,
                     static_cast<std::int32_t>(n), 'A');
            ASSERT_EQ(t->Esc(n, r.bytes.data(), 1, 1), 0);
        }
    }
    void TearDown() override {
        // t may be null when SetUp failed before making the table, and the base TearDown must
        // still run.
        if (t)
            t->Cierra(0);
        // The table is a member and would outlive TearDown, so it is destroyed here, before the
        // base class unloads the engine.
        t.reset();
        EngineTables::TearDown();
    }
    // Copies the bytes because the field begins at offset 18, which is not aligned for a double.
    static double saldo(const char* record) {
        double d = 0;
        std::memcpy(&d, record + 18, 8);
        return d;
    }
};

// Goes through the stages of the query mode. EjecutaSQL runs a statement while reads still go to
// the table, ActivaSQL puts the result in its place, and then reads see just the result's rows
// while writes reach the real table.
TEST_F(QueryMode, AStatementsResultStandsInTheTablesPlaceAndWritesGoThroughTheTable) {
    // SALDO above 20 leaves records 3, 4 and 5, which in key order come as B, D, E, that is 4, 5,
    // 3.
    char sql[] = "SELECT * FROM CLIE01 WHERE SALDO > 20 ORDER BY CLAVE";
    t->EjecutaSQL(sql);
    EXPECT_TRUE(t->IsSQL());
    EXPECT_FALSE(t->queryActive()) << "run, not yet in the table's place";
    char buffer[kLength];
    ASSERT_EQ(t->Lee(1, buffer, 1, 0), 0) << "the table still answers";
    t->ActivaSQL();
    ASSERT_TRUE(t->queryActive());
    EXPECT_EQ(t->GetNumReg(1), 4) << "the result's first row: B";
    ASSERT_EQ(t->Lee(5, buffer, 1, 0), 0);
    EXPECT_EQ(buffer[0], 'D');
    EXPECT_EQ(t->Lee(1, buffer, 1, 0), 1) << "record 1 is not in the result";
    // A read that finds nothing clears the buffer, so the record read just before cannot be taken
    // for record 1.
    EXPECT_EQ(std::string(buffer, kLength), std::string(kLength, '\0'));

    ASSERT_EQ(t->Lee(4, buffer, 1, 0), 0);
    std::memcpy(buffer + 5, "cambiado  ", 10);
    ASSERT_EQ(t->Esc(4, buffer, 1, 0), 0) << "written through the table";
    // 2 ends the query mode; 3, used below, runs a statement and puts its result in the table's
    // place in one call.
    t->OperaSQL(2, nullptr);
    EXPECT_FALSE(t->IsSQL());
    ASSERT_EQ(t->Lee(4, buffer, 1, 1), 0);
    EXPECT_EQ(std::string(buffer + 5, 10), "cambiado  ");

    // A result that lacks fields: a write keeps what the table holds for them.
    char narrow[] = "SELECT NUM_REG, CLAVE, NOMBRE FROM CLIE01";
    t->OperaSQL(3, narrow);
    ASSERT_TRUE(t->queryActive());
    ASSERT_EQ(t->Lee(3, buffer, 1, 0), 0);
    EXPECT_EQ(buffer[0], 'E');
    // A field the result does not have reads as blanks, even a number. Those eight blanks are no
    // real SALDO, and the write that follows must not store them.
    EXPECT_EQ(std::string(buffer + 18, 8), std::string(8, ' ')) << "the result has no SALDO";
    std::memcpy(buffer + 5, "otro      ", 10);
    ASSERT_EQ(t->Esc(3, buffer, 1, 0), 0);
    // Back to the table, since the narrow result could not show whether SALDO kept its 30.
    t->RestableceSTD();
    ASSERT_EQ(t->Lee(3, buffer, 1, 1), 0);
    EXPECT_EQ(std::string(buffer + 5, 10), "otro      ");
    EXPECT_EQ(saldo(buffer), 30.0) << "kept";
}

// ValidaSQL only tests a statement, while EjecutaSQL runs it. Each has its own message for a bad
// one, and a refused statement leaves the object out of the query mode.
TEST_F(QueryMode, StatementsAreValidatedAndARefusedOneSaysSo) {
    BoxRecorder boxes;
    char good[] = "SELECT * FROM CLIE01", bad[] = "SELEC * FROM CLIE01";
    EXPECT_EQ(t->ValidaSQL(good), 1);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(t->ValidaSQL(bad), 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, "Sentencia SQL Inv\xC3\xA1lida");
    EXPECT_EQ(boxes.boxes()[0].text, "Error de sint\xC3\xA1xis o nombre de campo inv\xC3\xA1lido");
    EXPECT_EQ(t->ValidaSQL(nullptr), 0);
    boxes.clear();
    t->EjecutaSQL(bad);
    EXPECT_FALSE(t->IsSQL());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "No se puede ejecutar la sentencia SQL");
    EXPECT_EQ(boxes.boxes()[0].caption, "Error de sint\xC3\xA1xis");
}

// Ordena also takes a whole statement as text. The rows then come through LeeSigSort as with a
// filter, and the object goes back to its table after the last one.
TEST_F(QueryMode, ATextQuerySortsAndAnEmptyOneIsToldFromAFailure) {
    char query[] = "SELECT * FROM CLIE01 WHERE NOMBRE = 'par       ' ORDER BY CLAVE";
    // NOMBRE keeps its blanks as bytes: the query compares them as written.
    ASSERT_EQ(t->Ordena(query), 1);
    std::string rows;
    char buffer[kLength];
    while (t->LeeSigSort(buffer))
        rows += buffer[0];
    EXPECT_EQ(rows, "AB") << "records 2 and 4";
    ASSERT_EQ(t->Lee(1, buffer, 1, 0), 0) << "the table is back";
    char none[] = "SELECT * FROM CLIE01 WHERE SALDO > 1000";
    EXPECT_EQ(t->Ordena(none), 2) << "no rows";
    char wrong[] = "SELECT * FROM NADA";
    EXPECT_EQ(t->Ordena(wrong), 2);
}

// The joined table has the keys B, C and Z, so B and C are the ones both share. The later runs put
// SQL text into a value and into a field name, and neither may change what the statement means.
TEST_F(QueryMode, AJoinRunsAsAJoinWithItsValuesBound) {
    auto other = created("CLIE02");
    for (unsigned n = 1; n <= 3; ++n) {
        const char* keys[] = {"B", "C", "Z"};
        Record r(keys[n - 1], "x", {1, 1, 124}, 0, 0, 0, 'A');
        ASSERT_EQ(other->Esc(n, r.bytes.data(), 1, 1), 0);
    }
    other->Cierra(0);
    char clave[] = "CLAVE", joined[] = "CLIE02", a[] = "A    ", quote[] = "x' OR 'a'='a";
    // The first entry is switched off, so it adds no condition but still names this table's side
    // of the join. The second names the joined table and asks for keys above A.
    std::vector<DAT_FILTRO> filters = {{clave, nullptr, nullptr, OP_IGUAL, 0, a, 0, 0},
                                       {clave, joined, nullptr, OP_MAYOR, 2, a, 1, 0}};
    char order[] = "CLIE01.CLAVE";
    ASSERT_EQ(t->Ordena(filters.data(), 2, order), 1);
    std::string rows;
    char buffer[kLength];
    while (t->LeeSigSort(buffer))
        rows += buffer[0];
    EXPECT_EQ(rows, "BC") << "this table's rows whose key the joined table has";
    // Ordena leaves condition texts in the entries, so they are released after each run, before
    // the same entries are used again.
    for (DAT_FILTRO& f : filters)
        ZubFarFree(f.condicion);
    filters[1].valor = quote;
    EXPECT_EQ(t->Ordena(filters.data(), 2, order), 2) << "a value is never SQL";
    for (DAT_FILTRO& f : filters)
        ZubFarFree(f.condicion);
    // Pasted into the statement as it is, this name would close the bracket and add a condition
    // that is true for every row.
    char evil[] = "CLAVE) OR (1=1";
    filters[1].campo = evil;
    filters[1].valor = a;
    EXPECT_EQ(t->Ordena(filters.data(), 2, order), 2) << "nor a name";
    for (DAT_FILTRO& f : filters)
        ZubFarFree(f.condicion);
}

// While a result stands in the table's place, the index searches and walks that result and not its
// own keys. Ending the query mode gives the index back.
TEST_F(QueryMode, AKeyIndexScansAResultInThePlaceOfTheTable) {
    ZubIdxBDE index(t.get(), path("CLIE101").c_str(), "CLAVE", 5);
    ASSERT_EQ(index.Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(index.Abre(), 0);
    char sql[] = "SELECT * FROM CLIE01 WHERE SALDO >= 20 ORDER BY CLAVE";
    t->OperaSQL(3, sql);
    ASSERT_TRUE(t->queryActive());
    unsigned record = 0;
    EXPECT_TRUE(index.Busca("D    ", &record, 0));
    EXPECT_EQ(record, 5u);
    // The third argument is 0, which on the table would settle for the nearest key. In a result
    // the record is left out of the check, and only the answer false is looked at.
    EXPECT_FALSE(index.Busca("BB   ", &record, 0)) << "not in the result";
    std::string walk;
    record = 0;
    while (index.Mueve(&record, 1))
        walk += index.RetCve()[0];
    // C is missing because its SALDO is 10; the others have 20 or more.
    EXPECT_EQ(walk, "ABDE") << "the result's rows in the result's order";
    record = 0;
    // No fields given: the last row of the result.
    EXPECT_TRUE(index.BuscaParcialPrimitiva("E    ", &record, 0, 1));
    EXPECT_EQ(record, 3u) << "E, record 3";
    EXPECT_EQ(index.RetCve()[0], 'E');
    t->RestableceSTD();
    record = 0;
    // A was in the result as well, so the check here is that the search still works and finds
    // record 2 once the index is back on the table.
    EXPECT_TRUE(index.Busca("A    ", &record, 0)) << "the table's own index again";
    EXPECT_EQ(record, 2u);
    index.Cierra(0);
}

}  // namespace
