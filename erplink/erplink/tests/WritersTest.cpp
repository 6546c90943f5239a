// The record writers (operations 6-10, 12, 26) on a fixture company, through the
// static library: the records, keys, numbers, stock and balances they leave in the
// company's files, checked against bytes worked out from the record layouts.
#include <sys/resource.h>

#include <csignal>
#include <ctime>
#include <set>
#include <sstream>
#include <stdexcept>

#include "ErpLinkTesting.h"
#include "ErpRecords.h"
#include "erpbase/Base.h"
#include "erpfiles/ZubActualiza.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubIdx.h"
#include "erplibshared/LstZubFil.h"
#include "erpproc/ErpProc.h"
#include "testsupport/ChildProcess.h"

namespace erplinktest {
namespace {

// Runs the ERP's record writers against a company of test files and compares what they leave on
// disk with values worked out by hand. A test usually connects, builds a record image, wraps it in
// a PARAM_DOCTO and sends it through query; it then reads records and index keys straight from the
// files instead of asking the library. The shared state is the company directory, so record
// numbers and counters follow from what the fixture holds and from the writes made earlier in the
// same test. Parameters, folios and counters are changed before connecting. The tests that limit
// file growth or write from two stations do so in child processes, which report failure by
// throwing.
class ErpWriters : public FixtureErp {
protected:
    // A failed ASSERT in here leaves this helper but not the calling test, which goes on without a
    // connection. Versions 2.5 and 2.6 select the narrower old record layouts; the default 3.0
    // takes the current ones.
    void connect(std::int16_t major = 3, std::int16_t minor = 0) {
        PARAM_CONEXION record = conexion();
        record.version[0] = major;
        record.version[1] = minor;
        ASSERT_EQ(conecta(record), 1) << (record.message ? record.message : "");
    }
    // The result points into the caller's string, so the string must outlive it and must not be
    // reallocated before the write. The error starts at -1, so that a 0 read after the call was
    // put there by the writer and is not a leftover.
    static PARAM_DOCTO docto(std::string& image) {
        PARAM_DOCTO d{};
        d.record = image.data();
        d.error = -1;
        return d;
    }
    fs::path file(const char* name) const { return m_data / name; }
    // Record n stands at byte n times the record length, and record 0 is the control record with
    // the counts and last numbers. The three lengths here, 260, 361 and 580, are those of the
    // current layout, whichever version the test connected with.
    std::string sales(unsigned n) const { return recordOf(file("FACT.D01"), 260, n); }
    std::string productRecord(unsigned n) const { return recordOf(file("INVE.D01"), 361, n); }
    std::string customerRecord(unsigned n) const { return recordOf(file("CLIE.D01"), 580, n); }
    // An observation record is its text field plus 5 bytes, with the text starting at byte 4; the
    // width is 30 for documents and products and 255 for customers. A missing record comes back
    // empty and is returned as it is, since stepping 4 bytes into an empty string would read
    // outside it.
    std::string observation(const char* name, unsigned n, std::size_t width) const {
        std::string r = recordOf(file(name), width + 5, n);
        return r.empty() ? r : std::string(r.c_str() + 4);
    }
    std::int32_t write(int operation, PARAM_DOCTO& d) { return query(operation, &d); }
};

// ---- Sales documents -------------------------------------------------------------------

TEST_F(ErpWriters, WritesAnOrderThatTheErpNumbersWithItsLinesObservationsKeysAndStock) {
    connect();
    // An order of customer 3 (seller 1, 30 days of credit) of 20 March 2024.
    std::string image = salesDocument('P', "3", date(20, 3, 2024),
                                      {{"A001", 3, 10.0}, {"C003", 1, 120.0}}, "", 150.004);
    // The writer changes the caller's buffer, as the check of the line's commission rate below
    // shows, so the expected records are built from a copy taken before the call.
    const std::string given = image;
    PARAM_DOCTO d = docto(image);
    d.observation1 = "Entregar por la tarde";
    d.observation2 = "Bodega norte, anden 3";
    const char lineTexts[] = "Fr\xE1gil\0";
    d.lineObservations = lineTexts;
    ASSERT_EQ(write(ERPLINK_OP_WRITE_SALES_DOCUMENT, d), 1)
        << d.error << " " << (d.message ? d.message : "");
    EXPECT_EQ(d.error, 0);
    EXPECT_EQ(std::string(d.key), "      3") << "the orders' last number was 2";

    // The header, at the record after the fixture's 8, as worked out from the layout.
    std::string header = given.substr(0, 260);
    // The number takes 7 places from byte 2, right-aligned and padded with blanks, behind the type
    // letter at byte 1. The index keys below repeat these same 8 bytes.
    header.replace(2, 7, "      3");
    header.replace(16, 5, "    1");            // the customer's seller, the order naming none
    header.replace(34, 3, date(19, 4, 2024));  // 20 March + 30 days of credit
    put(header, 37, 150.0);                    // amounts rounded to cents
    put(header, 53, 24.0);                     // 150.004 * 0.16 rounded
    put(header, 77, 150.0 * 2.5 * 0.01);       // the seller's 2.5 % of amount - discount
    put<std::int32_t>(header, 110, 2);         // second observation
    put<std::int32_t>(header, 114, 1);         // first observation
    put<std::int32_t>(header, 118, 0);         // no third
    EXPECT_EQ(sales(9), header);
    // Its lines follow it.
    // Operation 6 takes the lines at their 163 bytes, right after the header: two
    // lines make a block of 260 + 2 x 163 bytes.
    ASSERT_EQ(given.size(), 586u);
    // A stored line is the caller's 163 bytes followed by 97 zero bytes, which fill the 260 of the
    // record the lines share with the header. Line n goes to record 9 + n, directly behind its
    // header.
    for (int n = 1; n <= 2; ++n) {
        const std::size_t at163 = 260 + 163 * static_cast<std::size_t>(n - 1);
        std::string line = given.substr(at163, 163) + std::string(97, '\0');
        line.replace(2, 7, "      3");
        put(line, 77, 2.5f);  // the seller's commission rate
        line[111] = 'A';      // stock moved
        put<std::int32_t>(line, 124, n == 1 ? 3 : 0);
        EXPECT_EQ(sales(9 + n), line) << "line " << n;
        EXPECT_EQ(at<float>(std::string(image.data() + at163, 163), 77), 2.5f)
            << "the caller's line carries the rate";
    }
    // The control record: the count, the last order number, the latest order date.
    const std::string control = sales(0);
    // The fixture's 8 records plus one header and two lines give 11. The last order number goes
    // from 2 to 3 in its own slot at byte 16, apart from the invoices' slot at byte 8.
    EXPECT_EQ(at<std::int32_t>(control, 0), 11);
    EXPECT_EQ(at<std::int32_t>(control, 16), 3);
    EXPECT_EQ(control.substr(45, 3), date(20, 3, 2024));
    EXPECT_EQ(at<std::int32_t>(control, 8), 1) << "the invoices' number stays";
    // The keys: by type and number, by customer, by date.
    EXPECT_EQ(findKey(file("FACT1.X01"), 8, "P      3"), 9u);
    EXPECT_EQ(findKey(file("FACT2.X01"), 13, "    3P      3"), 9u);
    // The date in this key is year less 1900, month, day: 2024 gives 124 or 7C, March 03, the 20th
    // 14 in hexadecimal. Records hold the day first; with the year first, comparing keys byte by
    // byte puts them in date order.
    EXPECT_EQ(findKey(file("FACT3.X01"), 11, std::string("P\x7C\x03\x14") + "      3"), 9u);
    // The texts.
    EXPECT_EQ(observation("OBFA.D01", 1, 30), "Entregar por la tarde");
    EXPECT_EQ(observation("OBFA.D01", 2, 30), "Bodega norte, anden 3");
    EXPECT_EQ(observation("OBFA.D01", 3, 30), "Fr\xE1gil");
    // Orders add to the products' quantities to deliver (stock mode 'A').
    EXPECT_EQ(at<double>(productRecord(1), 171), 3.0);
    EXPECT_EQ(at<double>(productRecord(3), 171), 1.0);
    EXPECT_EQ(at<double>(productRecord(1), 179), 98.0) << "the stock itself is the invoice's";
}

TEST_F(ErpWriters, NumbersOrdersFromTheCurrentFolioAndPlainlyOnceTheFolioIsUsedUp) {
    // Orders (type position 2) number from their second folio, which leaves one digit.
    sa::erpfixture::setSalesFolios(m_erp, 1, 2, 2, {"A001", "ABCDEF8"});
    connect();
    std::vector<std::string> numbers;
    for (int i = 0; i < 3; ++i) {
        std::string image = salesDocument('P', "1", date(21, 3, 2024), {{"B002", 1, 25.0}});
        PARAM_DOCTO d = docto(image);
        ASSERT_EQ(write(ERPLINK_OP_WRITE_SALES_DOCUMENT, d), 1) << d.error;
        numbers.emplace_back(d.key);
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"ABCDEF8", "ABCDEF9", "      3"}))
        << "the folio's tenth number does not fit: the plain rule follows the last order";
    const std::string control = sales(0);
    // The counters start at byte 60, with 12 bytes for a document type and 2 for a folio within
    // it. Type position 2 and the second folio, index 1, give 60 + 24 + 2 = byte 86.
    EXPECT_EQ(at<std::int16_t>(control, 60 + 12 * 2 + 2 * 1), 3) << "the folio's use counter";
    // The two folio numbers left the plain counter at the fixture's 2; the third order, numbered
    // by the plain rule, took it to 3.
    EXPECT_EQ(at<std::int32_t>(control, 16), 3);
    // An order of one line takes two records, so the first order fills 9 and 10 and the second has
    // its header at 11.
    EXPECT_EQ(findKey(file("FACT1.X01"), 8, "PABCDEF9"), 11u);
    EXPECT_EQ(sales(11).substr(2, 7), "ABCDEF9");
}

TEST_F(ErpWriters, NumbersFromAFolioRightAlignedAsTheErpsDocumentNumbers) {
    // Here the first folio is current and its prefix and digits fill 4 of the 7 places. The key
    // must be padded on the left like a plain number, or a search by the ERP's form of the number
    // would miss it.
    sa::erpfixture::setSalesFolios(m_erp, 1, 2, 1, {"A001"});
    connect();
    std::string image = salesDocument('P', "1", date(21, 3, 2024), {{"B002", 1, 25.0}});
    PARAM_DOCTO d = docto(image);
    ASSERT_EQ(write(ERPLINK_OP_WRITE_SALES_DOCUMENT, d), 1) << d.error;
    EXPECT_EQ(std::string(d.key), "   A001");
    EXPECT_EQ(findKey(file("FACT1.X01"), 8, "P   A001"), 9u);
    EXPECT_EQ(at<std::int32_t>(sales(0), 16), 2) << "a folio number is no plain number";
}

TEST_F(ErpWriters, KeepsTheCallersNumberAndNeverTakesTheOrdersCounterBack) {
    connect();
    // Writes a one-line order and gives back the number it was stored under, or an empty string
    // when it was refused. A given number is sent with keepKey set; an empty one leaves the
    // numbering to the writer.
    auto order = [&](const std::string& number, std::int32_t& error) {
        std::string image = salesDocument('P', "2", date(22, 3, 2024), {{"D004", 2, 85.5}}, number);
        PARAM_DOCTO d = docto(image);
        d.keepKey = number.empty() ? 0 : 1;
        const std::int32_t result = write(ERPLINK_OP_WRITE_SALES_DOCUMENT, d);
        error = d.error;
        return result == 1 ? std::string(d.key) : std::string();
    };
    std::int32_t error = 0;
    EXPECT_EQ(order("W    45", error), "W    45");
    EXPECT_EQ(at<std::int32_t>(sales(0), 16), 2) << "a number with letters counts nothing";
    // The control record is taken after the first W    45 went in, so comparing it again after the
    // duplicate shows that the refusal changed neither the record count nor the last number.
    const std::string before = sales(0);
    EXPECT_EQ(order("W    45", error), "");
    EXPECT_EQ(error, ERPLINK_ERR_DUPLICATE_KEY);
    EXPECT_EQ(sales(0), before) << "nothing counted";
    // A kept number that is purely numeric and above the counter raises it, here from 2 to 10.
    // Without that, automatic numbering would later run into 10 and be refused as a duplicate. The
    // lower 7 leaves the counter at 10, so the next free number is 11.
    EXPECT_EQ(order("     10", error), "     10");
    EXPECT_EQ(at<std::int32_t>(sales(0), 16), 10);
    EXPECT_EQ(order("      7", error), "      7");
    EXPECT_EQ(at<std::int32_t>(sales(0), 16), 10) << "a lower kept number leaves the counter";
    EXPECT_EQ(order("", error), "     11") << "numbering goes on past every number in use";
}

TEST_F(ErpWriters, NegatesTheQuantitiesOfOtherDocumentsAndNeverLeavesStockBelowZero) {
    connect();
    // A return dated 31 December 2029, the ERP's date of "no date".
    std::string image = salesDocument('D', "1", date(31, 12, 2029), {{"A001", 2, 10.0}});
    PARAM_DOCTO d = docto(image);
    ASSERT_EQ(write(ERPLINK_OP_WRITE_SALES_DOCUMENT, d), 1) << d.error;
    // The caller passes the quantity as a positive 2 and the line, record 10 behind the header at
    // 9, stores it as -2 at byte 25.
    EXPECT_EQ(at<double>(sales(10), 25), -2.0);
    EXPECT_EQ(at<double>(productRecord(1), 171), 0.0) << "0 - 2 is below zero: 0";
    // 31 December 2029 is later than the fixture's latest date, yet it means that there is no
    // date, so it must not replace 11 March 2024 in the control record.
    EXPECT_EQ(sales(0).substr(45, 3), date(11, 3, 2024)) << "the latest date stays";
    EXPECT_EQ(std::string(d.key), "      3") << "the orders' counter numbers documents";
}

TEST_F(ErpWriters, MarksADocumentWithAThirdObservationAndStoresTheSecondAlone) {
    connect();
    std::string image = salesDocument('P', "1", date(21, 3, 2024), {{"B002", 1, 25.0}});
    // The first observation is left null. Observation numbers go to the texts that exist, in
    // order, so the second text becomes number 1 and the third number 2, while the header's field
    // for the first, at byte 114, stays 0.
    PARAM_DOCTO d = docto(image);
    d.observation2 = "Entrega: Av. Central 5";
    d.observation3 = "Mostrador: Juan P\xE9rez";
    ASSERT_EQ(write(ERPLINK_OP_WRITE_SALES_DOCUMENT, d), 1) << d.error;
    const std::string header = sales(9);
    // This mark at byte 14 is what tells a header with a third observation, whose number stands at
    // byte 118.
    EXPECT_EQ(header[14], 'M');
    EXPECT_EQ(at<std::int32_t>(header, 114), 0);
    EXPECT_EQ(at<std::int32_t>(header, 110), 1);
    EXPECT_EQ(at<std::int32_t>(header, 118), 2);
    EXPECT_EQ(observation("OBFA.D01", 1, 30), "Entrega: Av. Central 5");
}

// ---- Customers, products, purchases ----------------------------------------------------

TEST_F(ErpWriters, NumbersACustomerAndFindsItByKeyByNameAndItsObservation) {
    connect();
    std::string record = customer("", "Nueva Tienda del Baj\xEDo");
    PARAM_DOCTO d = docto(record);
    d.observation1 = "Cliente preferente";
    ASSERT_EQ(write(ERPLINK_OP_WRITE_CUSTOMER, d), 1) << d.error;
    EXPECT_EQ(std::string(d.key), "    6");
    // The new customer has key 6 but stands in record 7, because the fixture's file counts 6
    // records while its last customer number is 5. Key and record number must not be taken for one
    // another.
    std::string expected = customer("6", "Nueva Tienda del Baj\xEDo");
    put<std::int32_t>(expected, 268, 1);
    EXPECT_EQ(customerRecord(7), expected);
    const std::string control = customerRecord(0);
    EXPECT_EQ(at<std::int32_t>(control, 0), 7);
    EXPECT_EQ(at<std::int32_t>(control, 4), 6);
    EXPECT_EQ(findKey(file("CLIE1.X01"), 5, "    6"), 7u);
    // The name index has one entry for a word, made of its first four letters in capitals. The
    // accented letter is raised too, from ED to CD in the single-byte character set, so a
    // capitalisation that knew plain ASCII alone would fail the second search.
    EXPECT_EQ(findKey(file("CLIE2.X01"), 4, "NUEV"), 7u);
    EXPECT_EQ(findKey(file("CLIE2.X01"), 4, "BAJ\xCD"), 7u);
    EXPECT_EQ(observation("OBCL.D01", 1, 255), "Cliente preferente");

    // A key the caller keeps stays, and leaves the counter.
    std::string kept = customer("ABCDE", "Cliente con clave");
    // Building the parameter record afresh clears the key, error and observation of the previous
    // write, which would otherwise go along with this customer.
    d = docto(kept);
    d.keepKey = 1;
    ASSERT_EQ(write(ERPLINK_OP_WRITE_CUSTOMER, d), 1) << d.error;
    EXPECT_EQ(std::string(d.key), "ABCDE");
    EXPECT_EQ(at<std::int32_t>(customerRecord(0), 4), 6);
    EXPECT_EQ(findKey(file("CLIE1.X01"), 5, "ABCDE"), 8u);
}

TEST_F(ErpWriters, AnOrderFindsACustomerWrittenSinceTheLastOrder) {
    // The writers keep the files' record counts from one write to the next: a customer
    // beyond the count they know makes them read the count again.
    connect();
    // This first order makes the writers learn the customer file's count while it is still 6.
    // Without it the second order would read a fresh count and the test would prove nothing.
    std::string first = salesDocument('P', "1", date(2, 5, 2024), {{"A001", 1, 10.0}});
    PARAM_DOCTO d = docto(first);
    ASSERT_EQ(write(ERPLINK_OP_WRITE_SALES_DOCUMENT, d), 1) << d.error;
    std::string added = customer("", "Abarrotes del Puerto");
    PARAM_DOCTO c = docto(added);
    ASSERT_EQ(write(ERPLINK_OP_WRITE_CUSTOMER, c), 1) << c.error;
    ASSERT_EQ(std::string(c.key), "    6");
    ASSERT_EQ(findKey(file("CLIE1.X01"), 5, "    6"), 7u) << "past the count of the first order";

    std::string second = salesDocument('P', "6", date(2, 5, 2024), {{"A001", 1, 10.0}});
    d = docto(second);
    ASSERT_EQ(write(ERPLINK_OP_WRITE_SALES_DOCUMENT, d), 1) << d.error;
    // The header is looked up by the number just given, so the check does not depend on how many
    // records the earlier order took. Both the due date, 2 May plus 15 days, and the seller can
    // come only from reading the new customer's record.
    const unsigned header = findKey(file("FACT1.X01"), 8, "P" + std::string(d.key));
    ASSERT_NE(header, 0u);
    EXPECT_EQ(sales(header).substr(34, 3), date(17, 5, 2024)) << "its 15 days of credit";
    EXPECT_EQ(sales(header).substr(16, 5), "    2") << "its seller";
}

TEST_F(ErpWriters, RefusesACustomerWhenTheCounterIsAtItsLastNumber) {
    // The customers' counter (second int32 of record 0) at 99999.
    std::string all = slurp(file("CLIE.D01"));
    // A customer key has 5 places, so 99999 is the last number that fits; 100000 would need a
    // sixth. The file is rewritten before connecting, so the library meets the full counter from
    // the start.
    put<std::int32_t>(all, 4, 99999);
    sa::test::writeFile(file("CLIE.D01"), all);
    connect();
    std::string record = customer("", "Sin lugar");
    PARAM_DOCTO d = docto(record);
    EXPECT_EQ(write(ERPLINK_OP_WRITE_CUSTOMER, d), 0);
    EXPECT_EQ(d.error, ERPLINK_ERR_KEY_NOT_ADDED);
    // The record count is still 6 and the counter still 99999: the refusal comes without a record
    // added and without the counter wrapping or moving on.
    EXPECT_EQ(at<std::int32_t>(customerRecord(0), 0), 6);
    EXPECT_EQ(at<std::int32_t>(customerRecord(0), 4), 99999);
}

TEST_F(ErpWriters, RefusesACustomerWithoutAKeyWhenTheErpDoesNotNumberCustomers) {
    // Parameter 35 set to N turns off automatic numbering, so an empty key has nothing to be
    // replaced with and the write is refused with the same error as a used-up counter.
    sa::erpfixture::setParameter(m_erp, 1, 35, 'N');
    connect();
    std::string record = customer("", "Sin clave");
    PARAM_DOCTO d = docto(record);
    EXPECT_EQ(write(ERPLINK_OP_WRITE_CUSTOMER, d), 0);
    EXPECT_EQ(d.error, ERPLINK_ERR_KEY_NOT_ADDED);
    EXPECT_EQ(at<std::int32_t>(customerRecord(0), 0), 6);
}

TEST_F(ErpWriters, WritesAProductWithItsKeyDescriptionMasksAndObservation) {
    connect();
    std::string record = product("E005", "Escoba de mijo", 0.0f, 16.0f);
    PARAM_DOCTO d = docto(record);
    d.observation1 = "Temporada de lluvias";
    ASSERT_EQ(write(ERPLINK_OP_WRITE_PRODUCT, d), 1) << d.error;
    // A product key is padded with blanks on the right to 16 places, unlike document and customer
    // numbers, which are padded on the left. Searches must use the padded form.
    EXPECT_EQ(std::string(d.key), "E005            ");
    std::string expected = record;
    put<std::int32_t>(expected, 219, 2);  // the fixture's product holds observation 1
    EXPECT_EQ(productRecord(5), expected);
    EXPECT_EQ(findKey(file("INVE1.X01"), 16, "E005            "), 5u);
    // The description is indexed by the first four letters of its words in capitals, so both
    // Escoba and mijo lead to record 5, the one after the fixture's four products.
    EXPECT_EQ(findKey(file("INVE2.X01"), 4, "ESCO"), 5u);
    EXPECT_EQ(findKey(file("INVE2.X01"), 4, "MIJO"), 5u);
    EXPECT_EQ(observation("OBIN.D01", 2, 30), "Temporada de lluvias");
    EXPECT_EQ(at<std::int32_t>(productRecord(0), 0), 5);
}

TEST_F(ErpWriters, WritesAPurchaseDocumentThatAddsToTheQuantitiesOnOrder) {
    connect();
    std::string image = purchaseDocument('O', "1", date(25, 3, 2024), {{"B002", 5, 20.0}});
    PARAM_DOCTO d = docto(image);
    d.observation2 = "Pedido 8812 del proveedor";
    const char lineTexts[] = "Caja cerrada\0";
    d.lineObservations = lineTexts;
    ASSERT_EQ(write(ERPLINK_OP_WRITE_PURCHASE_DOCUMENT, d), 1) << d.error;
    EXPECT_EQ(std::string(d.key), "      1");
    const std::string header = recordOf(file("COMP.D01"), 197, 1);
    // In the purchases' records the number starts at byte 3, one further than in sales, so offsets
    // cannot be carried over from one layout to the other.
    EXPECT_EQ(header.substr(3, 7), "      1");
    // The second observation of a purchase is stored as text inside the header, 25 bytes from byte
    // 89, not as a number pointing to the observation file. That is why the line's text below gets
    // observation 1.
    EXPECT_EQ(header.substr(89, 25), "Pedido 8812 del proveedor");
    const std::string line = recordOf(file("COMP.D01"), 197, 2);
    EXPECT_EQ(line[99], 'A');
    EXPECT_EQ(at<std::int32_t>(line, 109), 1);
    EXPECT_EQ(observation("OBCO.D01", 1, 30), "Caja cerrada") << "the purchases' own file";
    // Quantities on order are kept at byte 160, apart from the quantities to deliver at byte 171
    // that sales orders change.
    EXPECT_EQ(at<double>(productRecord(2), 160), 5.0);
    const std::string control = recordOf(file("COMP.D01"), 197, 0);
    EXPECT_EQ(at<std::int32_t>(control, 0), 2);
    // Purchases keep a 4-byte last number and a 3-byte latest date for a document type, from bytes
    // 8 and 20. This type is at position 1, hence bytes 12 and 23.
    EXPECT_EQ(at<std::int32_t>(control, 8 + 4 * 1), 1);
    EXPECT_EQ(control.substr(20 + 3 * 1, 3), date(25, 3, 2024));
    EXPECT_EQ(findKey(file("COMP1.X01"), 8, "O      1"), 1u);
    EXPECT_EQ(findKey(file("COMP2.X01"), 13, "    1O      1"), 1u);
}

// ---- Receivable movements --------------------------------------------------------------

TEST_F(ErpWriters, WritesAPaymentThatLowersTheCustomersBalanceAndTakesASecondOfTheSameConcept) {
    connect();
    // A payment of 10.0 by customer 1 with concept 10 on document 1; the S marks a payment, where
    // charges carry N. It becomes record 3, after the fixture's two movements.
    std::string payment = receivable("1", 10, "1", 10.0, date(20, 3, 2024), 'S');
    PARAM_DOCTO d = docto(payment);
    ASSERT_EQ(write(ERPLINK_OP_WRITE_RECEIVABLE, d), 1) << d.error;
    EXPECT_EQ(std::string(d.key), "        1");
    std::string expected = payment;
    expected.replace(43, 3, date(19, 4, 2024));  // 30 days of credit
    const std::string stored = recordOf(file("CUEN.D01"), 89, 3);
    EXPECT_EQ(stored, expected);
    // The balance goes from 32.2 to 22.2 and then to 17.2. These sums are not exact in binary
    // doubles, so they are compared within a small tolerance.
    EXPECT_NEAR(at<double>(customerRecord(1), 252), 32.2 - 10.0, 1e-9);
    // Two payments of one invoice with one concept share their key in the index of
    // duplicates.
    std::string second = receivable("1", 10, "1", 5.0, date(21, 3, 2024), 'S');
    d = docto(second);
    ASSERT_EQ(write(ERPLINK_OP_WRITE_RECEIVABLE, d), 1) << d.error;
    EXPECT_NEAR(at<double>(customerRecord(1), 252), 32.2 - 15.0, 1e-9);
    EXPECT_EQ(at<std::int32_t>(recordOf(file("CUEN.D01"), 89, 0), 0), 4);
}

TEST_F(ErpWriters, TakesTheCurrencysRateInOperationNineAndTheCallersInOperationTwentySix) {
    connect();
    // Dollars (currency 2) stand at 17.5.
    std::string payment = receivable("1", 10, "1", 0.0, date(20, 3, 2024), 'S', " 2", 17.5f);
    // The amount in pesos is passed as 0.0 and the amount in dollars, at byte 71, as 1.0.
    // Operation 9 works out the first from the second and the rate, 1.0 x 17.5 = 17.5, and stores
    // it at byte 32.
    put(payment, 71, 1.0);
    PARAM_DOCTO d = docto(payment);
    ASSERT_EQ(write(ERPLINK_OP_WRITE_RECEIVABLE, d), 1) << d.error;
    EXPECT_EQ(at<double>(recordOf(file("CUEN.D01"), 89, 3), 32), 17.5);

    std::string other = receivable("1", 10, "1", 2.0, date(20, 3, 2024), 'S', " 2", 17.0f);
    d = docto(other);
    EXPECT_EQ(write(ERPLINK_OP_WRITE_RECEIVABLE, d), 0);
    EXPECT_EQ(d.error, ERPLINK_ERR_RATE);
    // The same record refused for its rate of 17.0 is sent again through operation 26, which keeps
    // both the rate and the amount of 2.0 as given. It lands in record 4, so the refused attempt
    // used up no record.
    d = docto(other);
    ASSERT_EQ(write(ERPLINK_OP_WRITE_RECEIVABLE_NO_RATE_CHECK, d), 1) << d.error;
    const std::string stored = recordOf(file("CUEN.D01"), 89, 4);
    EXPECT_EQ(at<float>(stored, 67), 17.0f);
    EXPECT_EQ(at<double>(stored, 32), 2.0);
}

TEST_F(ErpWriters, RefusesAPaymentOnAnInvoiceAlreadyPaid) {
    connect();
    // The first payment covers the whole 32.2 of the invoice, so nothing remains for a second one
    // to lower. The count of 3 at the end, two fixture movements and this one, shows that the
    // refused payment was not stored.
    std::string payment = receivable("1", 10, "1", 32.2, date(20, 3, 2024), 'S');
    PARAM_DOCTO d = docto(payment);
    ASSERT_EQ(write(ERPLINK_OP_WRITE_RECEIVABLE, d), 1) << d.error;
    std::string more = receivable("1", 10, "1", 1.0, date(21, 3, 2024), 'S');
    d = docto(more);
    EXPECT_EQ(write(ERPLINK_OP_WRITE_RECEIVABLE, d), 0);
    EXPECT_EQ(d.error, ERP_ERR_SALDADO);
    EXPECT_EQ(at<std::int32_t>(recordOf(file("CUEN.D01"), 89, 0), 0), 3);
}

// ---- The 2.5 and 2.6 layouts -----------------------------------------------------------

TEST_F(ErpWriters, WidensAnOrderOfTheOldLayoutIntoTheCurrentRecords) {
    connect(2, 6);
    const std::string current =
        salesRecords('P', "3", date(20, 3, 2024), {{"A001", 2, 10.0}}, "", 20.0);
    // The old layout has header and lines at 189 bytes, so the line starts at byte 189 of the
    // block and its field 61 at byte 250.
    std::string old = oldSalesDocument(current);
    // The old line keeps at 61 what the current one holds at 155.
    put<std::int32_t>(old, 189 + 61, 77);
    PARAM_DOCTO d = docto(old);
    ASSERT_EQ(write(ERPLINK_OP_WRITE_SALES_DOCUMENT, d), 1) << d.error;

    // The expected header is the old 189 bytes with 71 zero bytes added to reach 260. Some of the
    // added fields are not zero when empty: two are filled with blanks and the one at byte 234
    // holds -2.
    std::string header = current.substr(0, 189) + std::string(71, '\0');
    header.replace(195, 5, "     ");
    header.replace(224, 10, std::string(10, ' '));
    put<std::int16_t>(header, 234, -2);
    // The tax of 20.0 x 0.16 = 3.2 is moved, not copied: byte 53 means something else in the
    // current layout and must end as 0, or the old tax would be read as that other amount.
    put(header, 244, 20.0 * 0.16);  // the old tax at 53 moves to 244
    put(header, 53, 0.0);
    header.replace(2, 7, "      3");
    header.replace(16, 5, "    1");
    header.replace(34, 3, date(19, 4, 2024));
    put(header, 77, 20.0 * 2.5 * 0.01);
    put<std::int32_t>(header, 110, 0);
    put<std::int32_t>(header, 114, 0);
    put<std::int32_t>(header, 118, 0);
    EXPECT_EQ(sales(9), header);

    std::string line = old.substr(189, 189) + std::string(71, '\0');
    // Beyond the added 71 bytes, fields inside the old 189 must be cleared as well, because the
    // two layouts use those places differently. The value 77 moves from byte 61 to byte 155, and
    // 61 is left at 0.
    for (std::size_t at : {143, 147, 151})
        put<std::int32_t>(line, at, 0);
    line.replace(159, 3, std::string(3, '\0'));
    put<std::int32_t>(line, 155, 77);
    put<std::int32_t>(line, 61, 0);
    line[162] = 1;
    line.replace(2, 7, "      3");
    put(line, 77, 2.5f);
    line[111] = 'A';
    put<std::int32_t>(line, 124, 0);
    EXPECT_EQ(sales(10), line);
}

TEST_F(ErpWriters, GivesAProductOfTheOldLayoutTheTaxSchemeOfItsRates) {
    connect(2, 5);
    // Rates 0 and 16: the fixture's scheme 1 (0, 0, 0, 16).
    std::string plain = product("E005", "Escoba de mijo", 0.0f, 16.0f).substr(0, 263);
    PARAM_DOCTO d = docto(plain);
    ASSERT_EQ(write(ERPLINK_OP_WRITE_PRODUCT, d), 1) << d.error;
    std::string stored = productRecord(5);
    EXPECT_EQ(stored.substr(0, 219), plain.substr(0, 219));
    EXPECT_EQ(stored.substr(263, 16), std::string(16, '\0'));
    EXPECT_EQ(stored.substr(279, 50), std::string(50, ' '));
    EXPECT_EQ(stored.substr(329, 30), std::string(30, '\0'));
    EXPECT_EQ(stored.substr(359, 2), "1 ");

    // Rates 8 and 16: no scheme has them, one is added.
    std::string taxed = product("F006", "Refresco de cola", 8.0f, 16.0f).substr(0, 263);
    d = docto(taxed);
    ASSERT_EQ(write(ERPLINK_OP_WRITE_PRODUCT, d), 1) << d.error;
    EXPECT_EQ(productRecord(6).substr(359, 2), "2 ");
    const std::string scheme = recordOf(file("IMPU.D01"), 62, 2);
    EXPECT_EQ(scheme.substr(0, 2), "2 ");
    // The description of an added scheme is put together from its rates and names and cut at the
    // field's 40 characters, which here leaves just the first digit of the last rate, 16.0.
    EXPECT_EQ(scheme.substr(2, 40), "8.0 IEPS 0.0 Impuesto 2 0.0 Impuesto 3 1");
    // The four rates are floats 5 bytes apart, from byte 42. The product's first rate, 8, goes to
    // the first place and its second, 16, to the last, with zeros between them.
    EXPECT_EQ(at<float>(scheme, 42), 8.0f);
    EXPECT_EQ(at<float>(scheme, 47), 0.0f);
    EXPECT_EQ(at<float>(scheme, 52), 0.0f);
    EXPECT_EQ(at<float>(scheme, 57), 16.0f);
}

TEST_F(ErpWriters, WidensACustomerAndAPurchaseWithTheEmptyFieldsOfTheirLayouts) {
    connect(2, 6);
    std::string old = customer("", "Cliente de la 2.6").substr(0, 317);
    PARAM_DOCTO d = docto(old);
    ASSERT_EQ(write(ERPLINK_OP_WRITE_CUSTOMER, d), 1) << d.error;
    // The old customer record ends at byte 317 and the remaining 263 bytes up to 580 are expected
    // to be zero, with no fields that need blanks as in products and sales.
    std::string expected =
        customer("6", "Cliente de la 2.6").substr(0, 317) + std::string(580 - 317, '\0');
    EXPECT_EQ(customerRecord(7), expected);

    // The purchases' layout has a date and a date and time beyond the old 145 bytes:
    // they take the first of January of 2001.
    std::string purchase = purchaseDocument('O', "1", date(25, 3, 2024), {{"B002", 5, 20.0}});
    // Dropping bytes 145 to 196 from both the header and the line turns the current 197-byte
    // records into the old 145-byte ones, laid end to end.
    std::string narrow = purchase.substr(0, 145) + purchase.substr(197, 145);
    d = docto(narrow);
    ASSERT_EQ(write(ERPLINK_OP_WRITE_PURCHASE_DOCUMENT, d), 1) << d.error;
    for (unsigned n = 1; n <= 2; ++n) {
        const std::string stored = recordOf(file("COMP.D01"), 197, n);
        EXPECT_EQ(stored.substr(145, 3), date(1, 1, 2001)) << n;
        EXPECT_EQ(stored.substr(148, 3), date(1, 1, 2001)) << n;
        EXPECT_EQ(stored.substr(155, 42), std::string(42, '\0')) << n;
    }
}

TEST_F(ErpWriters, ExpandsAKitLineIntoOneLinePerComponent) {
    connect();
    std::string kit = product("K005", "Paquete despensa", 0.0f, 16.0f);
    PARAM_DOCTO d = docto(kit);
    ASSERT_EQ(write(ERPLINK_OP_WRITE_PRODUCT, d), 1) << d.error;
    // Its components: two of A001 and one of B002, each carrying half the price.
    auto* components = dynamic_cast<ZubDat*>(Base::LstArchs->SacaLst(38));
    auto* byKit = dynamic_cast<ZubIdx*>(Base::LstArchs->SacaLst(18));
    ASSERT_TRUE(components && byKit);
    // A component record holds the kit's key, the component's key, its share of the price at byte
    // 32 and its quantity per kit at byte 56. The index key is the first 32 bytes, both product
    // keys together, so the components of one kit stand next to each other.
    for (const auto& [part, quantity] : {std::pair{"A001", 2.0}, std::pair{"B002", 1.0}}) {
        std::string c(66, '\0');
        text(c, 0, 16, "K005");
        text(c, 16, 16, part);
        put(c, 32, 0.5);
        put(c, 56, quantity);
        std::string key = c.substr(0, 32);
        ASSERT_NE(
            ZubActualiza(components, byKit, 0, c.data(), key.data(), 32, ZUB_ACT_ALTA, 0, nullptr)
                .registro,
            0u);
    }
    std::string image = salesDocument('P', "1", date(5, 4, 2024), {{"K005", 3, 100.0, 'K'}});
    d = docto(image);
    ASSERT_EQ(write(ERPLINK_OP_WRITE_SALES_DOCUMENT, d), 1) << d.error;
    EXPECT_EQ(at<std::int16_t>(sales(9), 122), 3) << "the kit line and its two components";
    // The 8 records of the fixture, the header, the kit line and two component lines make 12,
    // although the caller passed a single line.
    EXPECT_EQ(at<std::int32_t>(sales(0), 0), 12);
    EXPECT_EQ(at<float>(sales(10), 116), 1.0f) << "the kit line takes the exchange rate";
    struct Expected {
        unsigned record;
        const char* product;
        double quantity;
        double price;
    };
    // Three kits at 100 take 3 x 2 = 6 of A001 and 3 x 1 = 3 of B002. Half the price spread over
    // two units gives 100 x 0.5 / 2 = 25, and over one unit 50. The components add up to 6 x 25 +
    // 3 x 50 = 300, the same as the three kits.
    for (const Expected& e : {Expected{11, "A001", 6.0, 25.0}, Expected{12, "B002", 3.0, 50.0}}) {
        const std::string line = sales(e.record);
        EXPECT_EQ(line.substr(0, 9), "2P      3") << e.product;
        EXPECT_EQ(line.substr(9, 16), std::string(e.product) + std::string(12, ' '));
        EXPECT_EQ(at<double>(line, 25), e.quantity) << e.product;
        EXPECT_EQ(at<double>(line, 41), e.price) << e.product;
        // The 2 at byte 138 marks a line that came from a kit's expansion.
        EXPECT_EQ(line[138], '2') << e.product;
        EXPECT_EQ(line[111], 'A') << e.product;
    }
    EXPECT_EQ(at<double>(productRecord(1), 171), 6.0);
    EXPECT_EQ(at<double>(productRecord(2), 171), 3.0);
    EXPECT_EQ(at<double>(productRecord(5), 171), 3.0) << "the kit itself";
}

// ---- A failed write, and stations writing at once --------------------------------------

// A write of an order whose second line cannot be written (no file may grow past the
// data file's size with the header and first line) takes back what it did: no key, no
// count, no stock, no sales accumulated.
TEST_F(ErpWriters, AnOrderWhoseLineCannotBeWrittenLeavesNothingBehind) {
    sa::erpfixture::setParameter(m_erp, 1, 39, 'S');  // sales accumulated
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    ::localtime_r(&now, &today);
    // Today's date is used because the accumulators must already hold the month of the failing
    // order. Otherwise that order would first have to extend their file, and the comparison would
    // not be about taking a sale back.
    const std::string day = date(today.tm_mday, today.tm_mon + 1, today.tm_year + 1900);
    // Five orders first: the data file outgrows the other files and the accumulators
    // hold this month.
    connect();
    for (int i = 0; i < 5; ++i) {
        std::string image = salesDocument('P', "1", day,
                                          {{"B002", 1, 25.0},
                                           {"B002", 1, 25.0},
                                           {"B002", 1, 25.0},
                                           {"B002", 1, 25.0},
                                           {"B002", 1, 25.0}});
        PARAM_DOCTO d = docto(image);
        ASSERT_EQ(write(ERPLINK_OP_WRITE_SALES_DOCUMENT, d), 1) << d.error;
    }
    desconecta();
    // These copies are taken once the five orders, numbers 3 to 7, are on disk. The failing order
    // must leave the files equal to them byte for byte.
    const std::string controlBefore = sales(0);
    const std::string productBefore = productRecord(1);
    const std::string accumulatorsBefore = slurp(file("ACUM.D01"));
    ASSERT_GT(accumulatorsBefore.size(), 203u) << "the months up to this one";
    const std::uintmax_t size = fs::file_size(file("FACT.D01"));
    // The limit set below is measured from the sales file, so that file has to be the larger one;
    // otherwise the write to the accumulators could fail first and the test would exercise a
    // different failure.
    ASSERT_GT(size, accumulatorsBefore.size());
    // The size limit holds for a whole process and its hard value cannot be raised again without
    // privileges, so it is set in a child. A failed expectation recorded there would not reach the
    // parent's test results, hence the exceptions.
    sa::test::runInChildren(1, [&](int) {
        PARAM_CONEXION record = conexion();
        if (conecta(record) != 1)
            throw std::runtime_error("no connection");
        // Going past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
        // the write return an error that the library can act on.
        std::signal(SIGXFSZ, SIG_IGN);
        // Two more records of 260 bytes fit, the header and the first line, so the failure comes
        // at the second line, when the first has already changed the stock of A001.
        const rlim_t most = static_cast<rlim_t>(size + 2 * 260);
        const rlimit limit{most, most};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string image =
            salesDocument('P', "1", day, {{"A001", 1, 10.0}, {"A001", 4, 10.0}, {"B002", 1, 25.0}});
        PARAM_DOCTO d = docto(image);
        d.observation1 = "Pedido que no cabe";
        const std::int32_t result = query(ERPLINK_OP_WRITE_SALES_DOCUMENT, &d);
        if (result != 0 || d.error != ERPLINK_ERR_NOT_WRITTEN)
            throw std::runtime_error("the write did not fail");
        desconecta();
    });
    EXPECT_EQ(sales(0), controlBefore) << "count, last number and latest date as they were";
    EXPECT_EQ(findKey(file("FACT1.X01"), 8, "P      8"), 0u);
    EXPECT_EQ(findKey(file("FACT2.X01"), 13, "    1P      8"), 0u);
    // The day string is day, month, year; read backwards it gives the year, month, day order of
    // the key by date.
    EXPECT_EQ(
        findKey(file("FACT3.X01"), 11, "P" + std::string(day.rbegin(), day.rend()) + "      8"),
        0u);
    EXPECT_EQ(productRecord(1), productBefore) << "the first line's stock taken back";
    EXPECT_EQ(slurp(file("ACUM.D01")), accumulatorsBefore) << "the sale taken back";

    // The number was not used up: the same order goes in as order 8.
    connect();
    std::string image = salesDocument('P', "1", day, {{"A001", 1, 10.0}});
    PARAM_DOCTO d = docto(image);
    ASSERT_EQ(write(ERPLINK_OP_WRITE_SALES_DOCUMENT, d), 1) << d.error;
    // The five orders took 3 to 7, so 8 is the number the failed order would have had. The 1.0 to
    // deliver comes from this order alone: anything left from the failed one would add to it.
    EXPECT_EQ(std::string(d.key), "      8");
    EXPECT_EQ(at<double>(productRecord(1), 171), 1.0);
}

// A movement whose customer's balance cannot be written (the customer lies past what
// the files may grow to) is refused and taken back, not reported as written.
TEST_F(ErpWriters, AMovementWhoseBalanceCannotBeKeptIsTakenBack) {
    // Customer 5 starts at byte 5 x 580 = 2900, past the 2100 limit, while the movement and its
    // key are written below it. The movement therefore goes in first and has to be undone when the
    // balance fails.
    const std::string controlBefore = recordOf(file("CUEN.D01"), 89, 0);
    const std::string customerBefore = customerRecord(5);
    sa::test::runInChildren(1, [&](int) {
        PARAM_CONEXION record = conexion();
        if (conecta(record) != 1)
            throw std::runtime_error("no connection");
        std::signal(SIGXFSZ, SIG_IGN);
        // The receivables and their index stay below, customer 5 (at 2900) above.
        const rlimit limit{2100, 2100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string charge = receivable("5", 1, "7", 40.0, date(2, 4, 2024), 'N');
        PARAM_DOCTO d = docto(charge);
        if (query(ERPLINK_OP_WRITE_RECEIVABLE_NO_RATE_CHECK, &d) != 0 ||
            d.error != ERPLINK_ERR_NOT_WRITTEN)
            throw std::runtime_error("the movement was reported written");
        desconecta();
    });
    EXPECT_EQ(recordOf(file("CUEN.D01"), 89, 0), controlBefore);
    // The 16 bytes of this key are the customer in 5 places, the document in 9, the concept as one
    // byte and the N of a charge.
    EXPECT_EQ(findKey(file("CUEN1.X01"), 16, "    5        7\x01N"), 0u);
    EXPECT_EQ(customerRecord(5), customerBefore);
}

TEST_F(ErpWriters, TwoStationsWritingOrdersAtOnceNeverGetTheSameNumber) {
    constexpr int kOrders = 15;
    sa::test::runInChildren(2, [&](int station) {
        PARAM_CONEXION record = conexion();
        if (conecta(record) != 1)
            throw std::runtime_error("no connection");
        std::string numbers;
        for (int i = 0; i < kOrders; ++i) {
            // The stations order for different customers but for the same two products, so they
            // compete for the document number, the record count and the same product records.
            std::string image = salesDocument('P', station == 0 ? "1" : "2", date(24, 3, 2024),
                                              {{"A001", 1, 10.0}, {"B002", 2, 25.0}});
            PARAM_DOCTO d = docto(image);
            if (query(ERPLINK_OP_WRITE_SALES_DOCUMENT, &d) != 1)
                throw std::runtime_error("an order was not written");
            numbers += std::string(d.key) + "\n";
        }
        desconecta();
        // The children share no memory with the parent, so the numbers come back through a file of
        // their own for each station, read once both have finished.
        sa::test::writeFile(m_dir / ("numbers" + std::to_string(station)), numbers);
    });
    std::set<std::string> numbers;
    for (int station = 0; station < 2; ++station) {
        std::istringstream in(slurp(m_dir / ("numbers" + std::to_string(station))));
        for (std::string number; std::getline(in, number);)
            numbers.insert(number);
    }
    // A number given to both stations would collapse into one entry of the set, so a size of 30
    // shows that none was repeated. Comparing with 3 to 32 also shows that none was skipped.
    ASSERT_EQ(numbers.size(), 2u * kOrders) << "every number once";
    std::set<std::string> expected;
    for (int n = 3; n < 3 + 2 * kOrders; ++n) {
        char text[8];
        // Seven places padded on the left is the form of the stored key, and the buffer of 8
        // leaves room for the closing NUL.
        std::snprintf(text, sizeof text, "%7d", n);
        expected.insert(text);
    }
    EXPECT_EQ(numbers, expected);
    // Each header stands where its key says, its two lines after it.
    for (const std::string& number : numbers) {
        // Which station comes first is not known, so the header's place is looked up by its key.
        // Finding both lines right behind it shows that the other station's records did not get in
        // between.
        const unsigned header = findKey(file("FACT1.X01"), 8, "P" + number);
        ASSERT_NE(header, 0u) << number;
        EXPECT_EQ(sales(header).substr(1, 8), "P" + number);
        EXPECT_EQ(sales(header + 1).substr(0, 9), "2P" + number);
        EXPECT_EQ(sales(header + 2).substr(0, 9), "2P" + number);
    }
    // 30 orders of 3 records after the fixture's 8 make 98. The quantities to deliver, 30 and 60,
    // would come out lower if one station had written over the other's update.
    EXPECT_EQ(at<std::int32_t>(sales(0), 0), 8 + 3 * 2 * kOrders);
    EXPECT_EQ(at<double>(productRecord(1), 171), 2.0 * kOrders);
    EXPECT_EQ(at<double>(productRecord(2), 171), 4.0 * kOrders);
}

// ---- The kept writer ---------------------------------------------------------------------

TEST_F(ErpWriters, KeepsOneWriterPerKindFromItsFirstActionToItsSecond) {
    connect();
    // The kept writer gets the records made by salesRecords, not the block of salesDocument, whose
    // lines are packed at 163 bytes for operation 6.
    std::string image = salesRecords('P', "1", date(21, 3, 2024), {{"B002", 1, 25.0}});
    PARAM_DOCTO d = docto(image);
    d.kind = 1;
    d.action = 8;
    EXPECT_EQ(query(ERPLINK_OP_WRITER_ACTION, &d), 0) << "no writer yet";
    // Action 1 makes the writer and answers 1 again if it exists; action 8 writes with it and
    // needs it made first. The same parameter record serves for all the steps, with just its
    // action changed.
    d.action = 1;
    EXPECT_EQ(query(ERPLINK_OP_WRITER_ACTION, &d), 1);
    EXPECT_EQ(query(ERPLINK_OP_WRITER_ACTION, &d), 1) << "already made";
    d.action = 8;
    EXPECT_EQ(ProcesoEscritura(&d), 1) << d.error;
    EXPECT_EQ(std::string(d.key), "      3");
    EXPECT_EQ(findKey(file("FACT1.X01"), 8, "P      3"), 9u);
    // Action 2 answers 0 when it deletes a writer and 1 when there was none to delete, so its
    // result does not read like that of actions 1 and 8, where 1 is success.
    d.action = 2;
    EXPECT_EQ(query(ERPLINK_OP_WRITER_ACTION, &d), 0) << "deleted";
    EXPECT_EQ(query(ERPLINK_OP_WRITER_ACTION, &d), 1) << "there was none";
    d.action = 5;
    EXPECT_EQ(query(ERPLINK_OP_WRITER_ACTION, &d), 0);
    // An unknown kind is refused even with action 1, which succeeded for kind 1 above.
    d.kind = 6;
    d.action = 1;
    EXPECT_EQ(query(ERPLINK_OP_WRITER_ACTION, &d), 0);
}

// ---- Errors ------------------------------------------------------------------------------

TEST_F(ErpWriters, AnswersTheErrorNumbersOfTheirPartsAndChangeNothing) {
    connect();
    struct Case {
        const char* what;
        int operation;
        std::string record;
        bool keepKey;
        std::int32_t error;
    };
    // The cases run one after another in the same company, which works because each one is
    // refused: a case that did write would change the counts compared at the end.
    const std::vector<Case> cases = {
        {"an order numbered as one there is", ERPLINK_OP_WRITE_SALES_DOCUMENT,
         salesDocument('P', "1", date(1, 4, 2024), {{"A001", 1, 10.0}}, "1"), true,
         ERPLINK_ERR_DUPLICATE_KEY},
        {"a product there is", ERPLINK_OP_WRITE_PRODUCT, product("A001", "Otro arroz", 0, 16),
         false, ERPLINK_ERR_DUPLICATE_KEY},
        {"a customer key there is", ERPLINK_OP_WRITE_CUSTOMER, customer("1", "Otro"), true,
         ERPLINK_ERR_DUPLICATE_KEY},
        {"a rate that is not the currency's", ERPLINK_OP_WRITE_RECEIVABLE,
         receivable("1", 10, "1", 1.0, date(1, 4, 2024), 'S', " 2", 18.0f), false,
         ERPLINK_ERR_RATE},
        {"a movement without concept", ERPLINK_OP_WRITE_RECEIVABLE_NO_RATE_CHECK,
         receivable("1", 0, "1", 1.0, date(1, 4, 2024), 'N'), false, ERPLINK_ERR_NO_CONCEPT},
        {"a payment of an invoice the customer does not have", ERPLINK_OP_WRITE_RECEIVABLE,
         receivable("1", 10, "9", 1.0, date(1, 4, 2024), 'S'), false, ERP_ERR_SIN_CXC},
        {"a payment of another customer's invoice", ERPLINK_OP_WRITE_RECEIVABLE,
         receivable("2", 10, "1", 1.0, date(1, 4, 2024), 'S'), false, ERP_ERR_SIN_CXC},
    };
    // Record 0 holds a file's record count and last numbers, so comparing it before and after
    // shows whether a refused write left anything counted in the four files.
    const std::string sales0 = sales(0), customers0 = customerRecord(0),
                      products0 = productRecord(0),
                      receivables0 = recordOf(file("CUEN.D01"), 89, 0);
    for (const Case& c : cases) {
        // The writer takes a pointer to a buffer it may change, so it gets a copy and not the
        // constant case.
        std::string record = c.record;
        PARAM_DOCTO d = docto(record);
        d.keepKey = c.keepKey ? 1 : 0;
        EXPECT_EQ(query(c.operation, &d), 0) << c.what;
        EXPECT_EQ(d.error, c.error) << c.what;
        ASSERT_NE(d.message, nullptr) << c.what;
        EXPECT_STREQ(d.message, GetUlError(c.error)) << c.what;
    }
    EXPECT_EQ(sales(0), sales0);
    EXPECT_EQ(customerRecord(0), customers0);
    EXPECT_EQ(productRecord(0), products0);
    EXPECT_EQ(recordOf(file("CUEN.D01"), 89, 0), receivables0);
}

TEST_F(ErpWriters, AnswerThatTheFilesAreNotOpenWithoutACompany) {
    // This test does not connect, so the refusal must come from the missing company. The sales
    // image serves the other writers too, since the answer expected does not depend on what the
    // record holds.
    std::string image = salesDocument('P', "1", date(21, 3, 2024), {{"B002", 1, 25.0}});
    for (int operation : {ERPLINK_OP_WRITE_SALES_DOCUMENT, ERPLINK_OP_WRITE_PURCHASE_DOCUMENT,
                          ERPLINK_OP_WRITE_CUSTOMER, ERPLINK_OP_WRITE_PRODUCT,
                          ERPLINK_OP_WRITE_RECEIVABLE_NO_RATE_CHECK}) {
        std::string record = operation == ERPLINK_OP_WRITE_RECEIVABLE_NO_RATE_CHECK
                                 ? receivable("1", 10, "1", 1.0, date(1, 4, 2024), 'N')
                                 : image;
        PARAM_DOCTO d = docto(record);
        EXPECT_EQ(query(operation, &d), 0) << operation;
        EXPECT_EQ(d.error, ERPLINK_ERR_EMPTY) << operation;
    }
    // With a null record there is no place to put an error number, so the result of 0 is the whole
    // answer. This list also takes in operation 9 and the kept writer, which the loop above leaves
    // out.
    for (int operation :
         {ERPLINK_OP_WRITE_SALES_DOCUMENT, ERPLINK_OP_WRITE_PURCHASE_DOCUMENT,
          ERPLINK_OP_WRITE_CUSTOMER, ERPLINK_OP_WRITE_RECEIVABLE, ERPLINK_OP_WRITE_PRODUCT,
          ERPLINK_OP_WRITER_ACTION, ERPLINK_OP_WRITE_RECEIVABLE_NO_RATE_CHECK})
        EXPECT_EQ(query(operation, nullptr), 0) << "a null record: " << operation;
}

}  // namespace
}  // namespace erplinktest
