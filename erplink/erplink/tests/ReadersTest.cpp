// The readers (operations 2, 4, 11, 18, 21) on the fixture company, through the static
// library: walks, searches, documents with their lines, the old layouts, invoice
// receivables.
#include "ErpLinkTesting.h"

#include <functional>

#include "ErpRecords.h"
#include "erplink/LecturaDatos.h"
#include "erpproc/ErpProc.h"

namespace erplinktest {
namespace {

// The tests drive the readers through `act` and then look at `last`. Since `act` starts `last`
// afresh, a number, error or record pointer must be used or copied before the next action.
class ErpReaders : public FixtureErp {
protected:
    // The version in the connection record chooses the layout handed out later: with 3.0 sales
    // records come 260 bytes wide, with 2.6 they come 189 wide. It must be set before `conecta`. A
    // failed ASSERT here ends this helper, not the test that called it.
    void connect(std::int16_t major = 3, std::int16_t minor = 0) {
        PARAM_CONEXION record = conexion();
        record.version[0] = major;
        record.version[1] = minor;
        ASSERT_EQ(conecta(record), 1) << (record.message ? record.message : "");
    }
    // Closing runs over entities 1 to 13 whether or not a test opened them, so the answers are
    // ignored. It comes before the base teardown.
    void TearDown() override {
        // The kept readers outlive connections: close them for the next test.
        for (std::int16_t e = 1; e <= 13; ++e)
            act(e, 2);
        FixtureErp::TearDown();
    }
    // One reader action; the record of the call in `last`.
    std::int32_t act(std::int16_t entity, std::int16_t action, const char* key = nullptr,
                     std::int16_t subkind = 0) {
        // Clearing the whole record keeps the key, subkind or line count of an earlier action from
        // leaking into this one.
        last = PARAM_LECTURA{};
        last.entity = entity;
        last.action = action;
        last.subkind = subkind;
        last.key = key;
        // The pointer starts as a non-null dummy, so a call that clears it can be told from one
        // that leaves it alone. It must not be read through unless the action handed out a record.
        last.record = reinterpret_cast<void*>(1);
        return query(ERPLINK_OP_READER_ACTION, &last);
    }
    // Copies `width` bytes from the record handed out by the latest action. Call it directly after
    // a successful read (3) or find (7), since a step such as 4 leaves no record to rely on.
    std::string current(std::size_t width) const {
        return std::string(static_cast<const char*>(last.record), width);
    }
    fs::path file(const char* name) const { return m_data / name; }
    // Record 0 is the control record, so the first document is at n = 1. The bytes come from the
    // file itself and serve as the expected value for what the readers answer.
    std::string sales(unsigned n) const { return recordOf(file("FACT.D01"), 260, n); }

    PARAM_LECTURA last{};
};

// Action 13 gives the count, 3 hands out the current record, 4 and 10 step forward and back, 5 and
// 11 go to the first and last, and 12 tells the current record number.
TEST_F(ErpReaders, WalkTheCustomersInKeyOrderBothWays) {
    connect();
    ASSERT_EQ(act(3, 1), 1);
    ASSERT_EQ(act(3, 13), 1);
    EXPECT_EQ(last.number, 6);
    std::vector<std::string> keys;
    ASSERT_EQ(act(3, 3), 1);
    keys.push_back(current(5));
    // A step moves the cursor without the test relying on a record, so each one is followed by a
    // read. The step that answers 0 ends the loop and leaves the cursor on MOSTR, which is why one
    // step back then lands on customer 5.
    while (act(3, 4) == 1) {
        ASSERT_EQ(act(3, 3), 1);
        keys.push_back(current(5));
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"    1", "    2", "    3", "    4", "    5", "MOSTR"}));
    ASSERT_EQ(act(3, 12), 1);
    EXPECT_EQ(last.number, 6) << "the end of the walk keeps the last record";
    ASSERT_EQ(act(3, 10), 1);
    ASSERT_EQ(act(3, 3), 1);
    EXPECT_EQ(current(5), "    5");
    ASSERT_EQ(act(3, 5), 1);
    ASSERT_EQ(act(3, 3), 1);
    EXPECT_EQ(current(66), recordOf(file("CLIE.D01"), 580, 1).substr(0, 66));
    EXPECT_EQ(act(3, 10), 0) << "nothing before the first";
    ASSERT_EQ(act(3, 11), 1);
    ASSERT_EQ(act(3, 12), 1);
    EXPECT_EQ(last.number, 6);
}

// A document is handed out as one block of 260-byte slots: the full header, then one slot per line
// holding 163 bytes of the line and 97 zeros. With two lines that makes 3 * 260 = 780 bytes.
TEST_F(ErpReaders, ReadADocumentAsItsHeaderFollowedByItsLines) {
    connect();
    ASSERT_EQ(act(1, 1), 1);
    ASSERT_EQ(act(1, 3), 1);
    EXPECT_EQ(last.lines, 2);
    // The invoice comes first in type-and-number order.
    std::string expected = sales(4);
    for (unsigned n = 5; n <= 6; ++n)
        expected += sales(n).substr(0, 163) + std::string(97, '\0');
    EXPECT_EQ(current(3 * 260), expected);
    // Dropping the first byte leaves the type and the seven-character number, and the line count
    // is appended. So "P      21" is order 2 with one line, and "P      12" is order 1 with two.
    std::vector<std::string> documents{current(9).substr(1) + std::to_string(last.lines)};
    while (act(1, 4) == 1) {
        ASSERT_EQ(act(1, 3), 1);
        documents.push_back(current(9).substr(1) + std::to_string(last.lines));
    }
    EXPECT_EQ(documents, (std::vector<std::string>{"F      12", "P      12", "P      21"}))
        << "each with its line count";

    // By customer, type and number.
    ASSERT_EQ(act(1, 2), 1);
    // The reader was closed first, so this opening with subkind 'i' starts one that walks in the
    // other order.
    ASSERT_EQ(act(1, 1, nullptr, 'i'), 1);
    ASSERT_EQ(act(1, 11), 1);
    ASSERT_EQ(act(1, 3), 1);
    // The 14 bytes are one leading byte, the type, seven for the number and five for the customer.
    // Customer 2 sorts after customer 1, so this order is the last in this walk.
    EXPECT_EQ(current(14), "1P      2    2");
}

TEST_F(ErpReaders, ReadADocumentWithMoreLinesThanOneReadTakes) {
    // The header and up to fifteen lines come in one read, the rest in a second.
    connect();
    // The counts sit on both sides of the limit: 15 lines just fit the first read, 16 leave one
    // for the second, and 40 leave 25.
    for (int lines : {15, 16, 40}) {
        SCOPED_TRACE(lines);
        std::vector<Line> given;
        // Each line's quantity is its own position, so a line that is lost, repeated or out of
        // order shows up in the check at offset 25 below.
        for (int n = 1; n <= lines; ++n)
            given.push_back({n % 2 == 0 ? "B002" : "A001", static_cast<double>(n), 10.0});
        std::string image = salesDocument('P', "2", date(3, 5, 2024), given);
        PARAM_DOCTO d{};
        d.record = image.data();
        ASSERT_EQ(query(ERPLINK_OP_WRITE_SALES_DOCUMENT, &d), 1) << d.error;
        // The writer answers the number it gave the document in `d.key`. It differs on each turn,
        // so the test takes it from there instead of assuming one.
        const std::string number(d.key);
        // The index is searched directly, without a reader, for an eight-character key of type and
        // number. Zero means not found, which cannot be confused with a document because record 0
        // is the control record.
        const unsigned header = findKey(file("FACT1.X01"), 8, "P" + number);
        ASSERT_NE(header, 0u);
        std::string expected = sales(header);
        for (int n = 1; n <= lines; ++n) {
            const std::string line = sales(header + static_cast<unsigned>(n));
            ASSERT_EQ(at<double>(line, 25), static_cast<double>(n)) << "written in its place";
            expected += line.substr(0, 163) + std::string(97, '\0');
        }
        // The same document is fetched twice, by the one-shot read and by a kept reader, and both
        // must give the block built from the file.
        PARAM_CONSULTA c{};
        const std::string key = "P" + number;
        c.key = key.c_str();
        ASSERT_EQ(query(ERPLINK_OP_READ_SALES_DOCUMENT, &c), 1);
        EXPECT_EQ(std::string(static_cast<const char*>(c.record), expected.size()), expected);

        ASSERT_EQ(act(1, 1), 1);
        ASSERT_EQ(act(1, 7, key.c_str()), 1);
        EXPECT_EQ(last.lines, lines);
        EXPECT_EQ(current(expected.size()), expected);
        // Closing here makes the next turn open a new reader after its own document has been
        // written.
        ASSERT_EQ(act(1, 2), 1);
    }
}

// Action 7 takes a whole key and hands out the record, 16 moves to a key, and 17 and 18 move to
// the first and last record whose key starts with the given text.
TEST_F(ErpReaders, FindByKeyAndByTheStartOfAKeyAndKeepTheirPlaceWhenNotFound) {
    connect();
    ASSERT_EQ(act(1, 1), 1);
    ASSERT_EQ(act(1, 7, "P      2"), 1);
    EXPECT_EQ(last.lines, 1);
    // The first 260 bytes are the header, so 260 + 9 is offset 9 of the first line, where its
    // product key of 16 characters starts.
    EXPECT_EQ(current(260 + 25).substr(260 + 9, 16), "C003            ");
    EXPECT_EQ(act(1, 7, "P      9"), 0);
    EXPECT_EQ(last.error, ERPLINK_ERR_NOT_FOUND);
    // The place is asked for with a separate action 12, because the record of a failed find is not
    // where the cursor's number is looked for.
    ASSERT_EQ(act(1, 12), 1);
    EXPECT_EQ(last.number, 7) << "not found leaves the cursor";
    ASSERT_EQ(act(1, 16, "P      1"), 1);
    EXPECT_EQ(last.number, 1);
    EXPECT_EQ(act(1, 16, "X      1"), 0);
    ASSERT_EQ(act(1, 12), 1);
    EXPECT_EQ(last.number, 1);
    ASSERT_EQ(act(1, 17, "P"), 1);
    EXPECT_EQ(last.number, 1) << "the first order";
    ASSERT_EQ(act(1, 18, "P"), 1);
    EXPECT_EQ(last.number, 7) << "the last order";
    // The step follows the keys and not the file: from order 2 at record 7 it goes to order 1 at
    // record 1, past the line records between them.
    ASSERT_EQ(act(1, 10), 1) << "the walk goes on from a partial find";
    ASSERT_EQ(act(1, 12), 1);
    EXPECT_EQ(last.number, 1);
    EXPECT_EQ(act(1, 17, "R"), 0);
    ASSERT_EQ(act(1, 12), 1);
    EXPECT_EQ(last.number, 1);
    // Without an index there is nothing to find.
    ASSERT_EQ(act(9, 1), 1);
    // The reader is open and has records, so these zeros come from the missing index and not from
    // a closed or empty entity.
    for (std::int16_t action : {7, 16, 17, 18})
        EXPECT_EQ(act(9, action, " 1"), 0) << action;
}

// The function is static and works from the length alone, so no fixture or connection is needed.
// Mode 0 stands for lengths that choose nothing, and the next test shows that the reader then
// keeps its former mode.
TEST(ErpReaderPartialKeys, TheKeysLengthChoosesTheSearchModeOrKeepsTheLastOne) {
    using sa::erplink::LecturaDatos;
    const std::vector<std::pair<std::size_t, short>> cases = {
        {1, 1}, {5, 1},  {16, 1}, {2, 2}, {6, 2}, {8, 2}, {32, 2},
        {3, 3}, {13, 3}, {4, 0},  {7, 0}, {9, 0}, {0, 0}};
    for (const auto& [length, mode] : cases)
        EXPECT_EQ(LecturaDatos::modoParcial(length), mode) << length;
}

TEST_F(ErpReaders, SearchWithThePartialModeOfTheKeyAndKeepItForOtherLengths) {
    connect();
    // The reader is used directly because its mode is not among the answers checked through the
    // operations. `PreparaLectura` answers 0 for success, whereas the operations answer 1.
    sa::erplink::LecturaDatos reader(1, false);
    ASSERT_EQ(reader.PreparaLectura('i'), 0);
    EXPECT_TRUE(reader.BuscaParcial("    1P      1", false));
    EXPECT_EQ(reader.modo(), 3) << "13 characters";
    EXPECT_EQ(reader.registro(), 1u);
    EXPECT_TRUE(reader.BuscaParcial("    1P", false));
    EXPECT_EQ(reader.modo(), 2);
    // Seven characters give mode 0 in the table above, so mode 2 stays from the six-character
    // search before it. The search itself still moves, from customer 1 to the order of customer 2
    // at record 7.
    EXPECT_TRUE(reader.BuscaParcial("    2P ", false));
    EXPECT_EQ(reader.modo(), 2) << "7 characters keep the last mode";
    EXPECT_EQ(reader.registro(), 7u);
}

TEST_F(ErpReaders, HandOutObservationsOfTheEntitiesThatHaveThem) {
    connect();
    ASSERT_EQ(act(4, 1), 1);
    ASSERT_EQ(act(4, 7, "A001            "), 1);
    // The product holds the number of its observation as a 32-bit value at offset 219. It is
    // copied out before `last` is cleared for the next call.
    const std::int32_t number = at<std::int32_t>(current(361), 219);
    ASSERT_EQ(number, 1);
    last = PARAM_LECTURA{};
    last.entity = 4;
    last.action = 6;
    // Action 6 takes the observation number in `lines`, a field `act` does not fill, so the record
    // is built by hand.
    last.lines = number;
    ASSERT_EQ(query(ERPLINK_OP_READER_ACTION, &last), 1);
    EXPECT_STREQ(last.observation, "Producto de temporada");
    ASSERT_EQ(act(6, 1), 1);
    EXPECT_EQ(act(6, 6), 0) << "sellers have no observations";
}

TEST_F(ErpReaders, AnObservationThatCannotBeReadIsAnErrorNotAnEmptyText) {
    connect();
    ASSERT_EQ(act(4, 1), 1);
    ASSERT_EQ(act(4, 7, "A001            "), 1);
    const std::int32_t number = at<std::int32_t>(current(361), 219);
    ASSERT_EQ(number, 1);
    // The products' observation file cut to its control record while connected.
    fs::resize_file(file("OBIN.D01"), 35);
    last = PARAM_LECTURA{};
    last.entity = 4;
    last.action = 6;
    last.lines = number;
    EXPECT_EQ(query(ERPLINK_OP_READER_ACTION, &last), 0);
    EXPECT_EQ(last.error, ERPLINK_ERR_DAMAGED);
    // Even on an error the text is an empty string and not null, so a caller that prints it
    // without looking at the error has something valid to read.
    ASSERT_NE(last.observation, nullptr);
    EXPECT_STREQ(last.observation, "");
    // A number past the file's count names no observation: an empty text, no error.
    last = PARAM_LECTURA{};
    last.entity = 4;
    last.action = 6;
    last.lines = 50;
    EXPECT_EQ(query(ERPLINK_OP_READER_ACTION, &last), 1);
    EXPECT_STREQ(last.observation, "");
}

// Entity 9 has two records and no index, so stepping just adds or subtracts one. A step beyond
// either end answers 0 and leaves the number at 2 or 1.
TEST_F(ErpReaders, StepTheRecordNumberOfAnEntityWithoutAnIndex) {
    connect();
    ASSERT_EQ(act(9, 1), 1);
    ASSERT_EQ(act(9, 3), 1);
    // The two bytes before the name are dropped, which leaves the 20 characters of a name padded
    // with spaces.
    EXPECT_EQ(current(22).substr(2), "Pesos               ");
    ASSERT_EQ(act(9, 4), 1);
    EXPECT_EQ(act(9, 4), 0);
    ASSERT_EQ(act(9, 12), 1);
    EXPECT_EQ(last.number, 2) << "past the last stays on the count";
    ASSERT_EQ(act(9, 10), 1);
    EXPECT_EQ(act(9, 10), 0);
    ASSERT_EQ(act(9, 12), 1);
    EXPECT_EQ(last.number, 1) << "before the first stays on 1";
    ASSERT_EQ(act(9, 11), 1);
    ASSERT_EQ(act(9, 12), 1);
    EXPECT_EQ(last.number, 2);
    ASSERT_EQ(act(9, 3), 1);
    // The text is in a single-byte encoding where 0xF3 is an accented o, so the name is still 20
    // bytes long. In UTF-8 that letter would take two bytes and the comparison would fail.
    EXPECT_EQ(current(22).substr(2), "D\xF3lares             ");
}

TEST_F(ErpReaders, ReadTheControlRecordAndAnswerForEmptyAndUnknownEntities) {
    connect();
    ASSERT_EQ(act(1, 1), 1);
    // The control record is copied into the caller's own buffer, which must hold 260 bytes.
    // Filling it with 'x' first shows that the call really wrote it.
    std::string control(260, 'x');
    last = PARAM_LECTURA{};
    last.entity = 1;
    last.action = 9;
    last.control = control.data();
    ASSERT_EQ(query(ERPLINK_OP_READER_ACTION, &last), 1);
    EXPECT_EQ(control, sales(0));

    // Entity 14 is just past the last one the teardown closes. The dummy pointer set by `act` must
    // come back as null.
    EXPECT_EQ(act(14, 1), 0);
    EXPECT_EQ(last.record, nullptr) << "an unknown entity clears the record";
    EXPECT_EQ(act(0, 3), 0);
    EXPECT_EQ(act(2, 3), 0) << "no reader open";
    // Opening depends on the file being there and not on its having records. The empty state shows
    // at the first read, as its own error.
    ASSERT_EQ(act(7, 1), 1) << "no price policies: open all the same";
    EXPECT_EQ(act(7, 3), 0);
    EXPECT_EQ(last.error, ERPLINK_ERR_EMPTY);
    EXPECT_EQ(act(7, 5), 0);
    EXPECT_EQ(act(7, 19), 0);
    EXPECT_EQ(act(7, 2), 1);
    EXPECT_EQ(act(7, 3), 0) << "closed";
}

// The missing file is noticed at the opening, and that failure leaves no reader behind, so the
// count answers 0. Once the file is back, a new opening succeeds on the same connection.
TEST_F(ErpReaders, AnswerThatAFileIsMissingAndStartAgainAtTheNextOpening) {
    connect();
    fs::rename(file("POLI.D01"), file("POLI.bak"));
    EXPECT_EQ(act(7, 1), 0);
    EXPECT_EQ(last.error, ERPLINK_ERR_FILE_MISSING);
    EXPECT_EQ(act(7, 13), 0) << "the reader was deleted";
    fs::rename(file("POLI.bak"), file("POLI.D01"));
    EXPECT_EQ(act(7, 1), 1);
}

// The kept reader stands on the invoice while a one-shot read and a write use the same index. If
// they shared its cursor, the walk would go on from order 2 or from the new order, and order 1
// would be skipped.
TEST_F(ErpReaders, KeepTheirPlaceWhileOthersSearchAndWriteTheSameIndex) {
    connect();
    ASSERT_EQ(act(1, 1), 1);
    ASSERT_EQ(act(1, 5), 1);
    // Another caller finds the last order, and an order is written.
    PARAM_CONSULTA c{};
    c.key = "P      2";
    ASSERT_EQ(query(ERPLINK_OP_READ_SALES_DOCUMENT, &c), 1);
    std::string image = salesDocument('P', "4", date(2, 4, 2024), {{"D004", 1, 85.5}});
    PARAM_DOCTO d{};
    d.record = image.data();
    ASSERT_EQ(query(ERPLINK_OP_WRITE_SALES_DOCUMENT, &d), 1) << d.error;
    std::vector<std::string> documents;
    while (act(1, 4) == 1) {
        ASSERT_EQ(act(1, 3), 1);
        documents.push_back(current(9).substr(1));
    }
    // The invoice is missing because the loop steps before it reads. Order 3 is there although it
    // was written after the reader was opened, so the walk sees keys added meanwhile.
    EXPECT_EQ(documents, (std::vector<std::string>{"P      1", "P      2", "P      3"}));
}

// The reader is left on customer 3 across a disconnect. Reading without a company fails but does
// not close it, and after the new connection one step gives customer 4, where a fresh reader would
// have given customer 2.
TEST_F(ErpReaders, KeptAcrossANewConnectionWorkOnTheFilesConnectedThen) {
    connect();
    ASSERT_EQ(act(3, 1), 1);
    ASSERT_EQ(act(3, 16, "    3"), 1);
    desconecta();
    EXPECT_EQ(act(3, 3), 0) << "no company";
    EXPECT_EQ(last.error, ERP_ERR_ARCHIVOS);
    connect();
    EXPECT_EQ(act(3, 1), 1) << "still open";
    ASSERT_EQ(act(3, 4), 1);
    ASSERT_EQ(act(3, 3), 1);
    EXPECT_EQ(current(5), "    4");
}

// ---- One record by key (operations 2 and 4) ----------------------------------------------

TEST_F(ErpReaders, ReadOneOrderWithItsLinesAndOneProduct) {
    connect();
    PARAM_CONSULTA c{};
    c.key = "P      1";
    // The error starts at -1 so that the 0 checked below must have been written by the successful
    // call.
    c.error = -1;
    ASSERT_EQ(query(ERPLINK_OP_READ_SALES_DOCUMENT, &c), 1);
    EXPECT_EQ(c.error, 0);
    std::string expected = sales(1);
    for (unsigned n = 2; n <= 3; ++n)
        expected += sales(n).substr(0, 163) + std::string(97, '\0');
    EXPECT_EQ(std::string(static_cast<const char*>(c.record), 3 * 260), expected);

    c = PARAM_CONSULTA{};
    c.key = "B002            ";
    ASSERT_EQ(query(ERPLINK_OP_READ_PRODUCT, &c), 1);
    EXPECT_EQ(std::string(static_cast<const char*>(c.record), 361),
              recordOf(file("INVE.D01"), 361, 2));

    c = PARAM_CONSULTA{};
    c.key = "P      9";
    EXPECT_EQ(query(ERPLINK_OP_READ_SALES_DOCUMENT, &c), 0);
    EXPECT_EQ(c.error, ERPLINK_ERR_NOT_FOUND);
    EXPECT_EQ(query(ERPLINK_OP_READ_SALES_DOCUMENT, nullptr), 0);
    EXPECT_EQ(query(ERPLINK_OP_READ_PRODUCT, nullptr), 0);
}

TEST_F(ErpReaders, NarrowWhatTheyReadForACallerOfTheOldLayout) {
    // The product A001 carries rate 5 where its scheme (1) says 0.
    std::string products = slurp(file("INVE.D01"));
    // Record 1 starts at byte 361, after the control record, and its rate is at offset 79. The
    // value 5 matches neither rate of the scheme, so an answer copied from the product would be
    // noticed. The file is changed before connecting.
    put(products, 361 + 79, 5.0f);
    sa::test::writeFile(file("INVE.D01"), products);
    connect(2, 6);
    PARAM_CONSULTA c{};
    c.key = "P      1";
    ASSERT_EQ(query(ERPLINK_OP_READ_SALES_DOCUMENT, &c), 1);
    // A narrowed header is the first 189 bytes of the wide one, with the eight bytes at 53 taken
    // from offset 244, which lies beyond the cut.
    std::string header = sales(1).substr(0, 189);
    header.replace(53, 8, sales(1).substr(244, 8));
    std::string expected = header;
    for (unsigned n = 2; n <= 3; ++n) {
        // A narrowed line keeps 143 bytes, takes the four at 61 from offset 155, and is padded
        // with 46 zeros, so that lines fill the same 189-byte slots as the header (143 + 46).
        std::string line = sales(n).substr(0, 143);
        line.replace(61, 4, sales(n).substr(155, 4));
        expected += line + std::string(46, '\0');
    }
    EXPECT_EQ(std::string(static_cast<const char*>(c.record), 3 * 189), expected);

    c = PARAM_CONSULTA{};
    c.key = "A001            ";
    ASSERT_EQ(query(ERPLINK_OP_READ_PRODUCT, &c), 1);
    // The old product layout is 263 bytes instead of 361. Its rates at 79 and 83 come from the tax
    // scheme, while the bytes before them are copied unchanged.
    std::string product(static_cast<const char*>(c.record), 263);
    EXPECT_EQ(at<float>(product, 79), 0.0f) << "the first rate of scheme 1";
    EXPECT_EQ(at<float>(product, 83), 16.0f) << "its fourth";
    EXPECT_EQ(product.substr(0, 79), recordOf(file("INVE.D01"), 361, 1).substr(0, 79));
}

// ---- Invoice receivables (operations 18 and 21) ------------------------------------------

TEST_F(ErpReaders, FollowAnOrderToItsInvoiceAndHandOutThePaymentsWithTheirSum) {
    connect();
    std::string order = sales(1);
    PARAM_DOCTO d{};
    d.record = order.data();
    double total = 0;
    // The answer is the number of payments and `total` receives their sum. The charge, receivable
    // 1, is neither counted nor handed out.
    ASSERT_EQ(query(ERPLINK_OP_INVOICE_RECEIVABLES, &d, &total), 1) << d.error;
    EXPECT_EQ(d.error, 0);
    EXPECT_DOUBLE_EQ(total, 20.0);
    ASSERT_NE(d.receivables, nullptr);
    const char* movements = static_cast<const char*>(d.receivables);
    EXPECT_EQ(std::string(movements, 89), recordOf(file("CUEN.D01"), 89, 2)) << "the payment";
    // An all-zero record closes the list, so a caller can walk it in steps of 89 bytes without
    // knowing the count.
    EXPECT_EQ(std::string(movements + 89, 89), std::string(89, '\0')) << "then an empty one";

    // A second payment; a second call hands out both.
    std::string payment = receivable("1", 11, "1", 7.5, date(16, 3, 2024), 'S');
    PARAM_DOCTO w{};
    w.record = payment.data();
    ASSERT_EQ(query(ERPLINK_OP_WRITE_RECEIVABLE, &w), 1) << w.error;
    total = 0;
    // The second call reads the payments again instead of repeating its earlier answer: two
    // movements, with 20 + 7.5 = 27.5. The same `d` can be used for both calls.
    ASSERT_EQ(query(ERPLINK_OP_INVOICE_RECEIVABLES, &d, &total), 2);
    EXPECT_DOUBLE_EQ(total, 27.5);
}

TEST_F(ErpReaders, AnswerThatAnOrderWithoutPaymentsHasNoReceivables) {
    connect();
    std::string order = sales(7);  // order 2: never invoiced
    PARAM_DOCTO d{};
    d.record = order.data();
    double total = 0;
    EXPECT_EQ(query(ERPLINK_OP_INVOICE_RECEIVABLES, &d, &total), 0);
    EXPECT_EQ(d.error, ERPLINK_ERR_NO_RECEIVABLES);
    EXPECT_EQ(d.receivables, nullptr);
    // The seven bytes at offset 2 are the document number. An order that does not exist gets
    // another error than one that exists without payments, though both answer 0.
    order.replace(2, 7, "      9");
    EXPECT_EQ(query(ERPLINK_OP_INVOICE_RECEIVABLES, &d, &total), 0);
    EXPECT_EQ(d.error, ERPLINK_ERR_NOT_FOUND);
    EXPECT_EQ(query(ERPLINK_OP_INVOICE_RECEIVABLES, nullptr, &total), 0);
}

TEST_F(ErpReaders, AnInvoiceOrReceivableThatCannotBeReadIsAnErrorNotNoPayments) {
    // Order 1 (record 1, lines 2 and 3) was invoiced by the document at record 4, whose
    // charge and payment are receivables 1 and 2.
    struct Case {
        const char* what;
        const char* file;
        std::uintmax_t size;
    };
    // The sizes leave whole records. 89 bytes keep record 0 alone, 2 * 89 = 178 keep the charge
    // but lose the payment, and 4 * 260 = 1040 keep the order at records 1 to 3 but lose the
    // invoice at record 4.
    const Case cases[] = {{"the receivables cut to their control record", "CUEN.D01", 89},
                          {"the payment cut off", "CUEN.D01", 2 * 89},
                          {"the invoice cut off", "FACT.D01", 4 * 260}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect();
        // The file's contents and the order are taken before the cut. The disconnect at the end
        // comes before the file is written back, so each turn connects to whole files.
        const std::string whole = sa::test::readFile(file(c.file));
        std::string order = sales(1);
        fs::resize_file(file(c.file), c.size);
        PARAM_DOCTO d{};
        d.record = order.data();
        // A starting value other than zero tells an untouched total from one that was reset.
        double total = 5;
        EXPECT_EQ(query(ERPLINK_OP_INVOICE_RECEIVABLES, &d, &total), 0);
        EXPECT_EQ(d.error, ERPLINK_ERR_DAMAGED);
        EXPECT_EQ(d.receivables, nullptr);
        EXPECT_EQ(total, 5) << "the caller's total is left as it was";
        desconecta();
        sa::test::writeFile(file(c.file), whole);
    }
}

// When the document exists, the answer depends on whether the caller's `receivables` pointer is
// set: null gives the error number itself as the result, not 0, and any buffer gives 1. A missing
// document answers 0 even with the buffer set.
TEST_F(ErpReaders, FindADocumentAndAnswerByTheCallersOwnPointer) {
    connect();
    std::string invoice = sales(4);
    PARAM_DOCTO d{};
    d.record = invoice.data();
    EXPECT_EQ(query(ERPLINK_OP_FIND_SALES_DOCUMENT, &d), ERPLINK_ERR_NO_RECEIVABLES);
    EXPECT_EQ(d.error, ERPLINK_ERR_NO_RECEIVABLES);
    char movements[89] = {};
    d.receivables = movements;
    EXPECT_EQ(query(ERPLINK_OP_FIND_SALES_DOCUMENT, &d), 1);
    invoice.replace(2, 7, "      8");
    EXPECT_EQ(query(ERPLINK_OP_FIND_SALES_DOCUMENT, &d), 0);
    EXPECT_EQ(d.error, ERPLINK_ERR_NOT_FOUND);
}

// ---- Errors --------------------------------------------------------------------------

TEST_F(ErpReaders, AnswerTheErrorNumbersOfTheirParts) {
    connect();
    // The two records for missing documents are copies of real ones with just the number changed,
    // so the number alone makes the search fail.
    std::string order2 = sales(7), order9 = sales(7), invoice8 = sales(4);
    order9.replace(2, 7, "      9");
    invoice8.replace(2, 7, "      8");
    struct Case {
        const char* what;
        // Each case is a callable run later in the loop, and gives back the result together with
        // the error. The lambdas capture the records above by reference, so those must outlive the
        // table.
        std::function<std::pair<std::int32_t, std::int32_t>()> run;
        std::int32_t result;
        std::int32_t error;
    };
    auto consulta = [this](int operation, const char* key) {
        PARAM_CONSULTA c{};
        c.key = key;
        const std::int32_t result = query(operation, &c);
        return std::pair{result, c.error};
    };
    // The record is taken by reference because `d.record` points straight into the string.
    auto docto = [this](int operation, std::string& record) {
        PARAM_DOCTO d{};
        d.record = record.data();
        double total = 0;
        const std::int32_t result = query(operation, &d, &total);
        return std::pair{result, d.error};
    };
    auto lectura = [this](std::int16_t entity, std::int16_t action) {
        // The entity is opened first, so that entity 2 fails for having no records and not for
        // having no reader. The earlier test of action 3 on it, unopened, checks the other case.
        act(entity, 1);
        const std::int32_t result = act(entity, action);
        return std::pair{result, last.error};
    };
    const std::vector<Case> cases = {
        {"an order not there", [&] { return consulta(ERPLINK_OP_READ_SALES_DOCUMENT, "P      9"); },
         0, ERPLINK_ERR_NOT_FOUND},
        {"a product not there",
         [&] { return consulta(ERPLINK_OP_READ_PRODUCT, "Z999            "); }, 0,
         ERPLINK_ERR_NOT_FOUND},
        {"no current record", [&] { return lectura(2, 3); }, 0, ERPLINK_ERR_EMPTY},
        {"a key not there",
         [&] {
             act(3, 1);
             last = PARAM_LECTURA{};
             last.entity = 3;
             last.action = 7;
             last.key = "    9";
             // Values in braces are evaluated from left to right, so `last.error` is read after
             // the query has filled it. With parentheses that order would not be guaranteed.
             return std::pair{query(ERPLINK_OP_READER_ACTION, &last), last.error};
         },
         0, ERPLINK_ERR_NOT_FOUND},
        {"an order never invoiced", [&] { return docto(ERPLINK_OP_INVOICE_RECEIVABLES, order2); },
         0, ERPLINK_ERR_NO_RECEIVABLES},
        {"receivables of an order not there",
         [&] { return docto(ERPLINK_OP_INVOICE_RECEIVABLES, order9); }, 0, ERPLINK_ERR_NOT_FOUND},
        {"a document not there", [&] { return docto(ERPLINK_OP_FIND_SALES_DOCUMENT, invoice8); }, 0,
         ERPLINK_ERR_NOT_FOUND},
    };
    for (const Case& c : cases) {
        const auto [result, error] = c.run();
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

}  // namespace
}  // namespace erplinktest
