// The checks on the open company: the credit check, the sales accumulators, the
// invoices of an order, the test for server files and the record update by kind.
#include "ErpLinkTesting.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "erpbase/Base.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubActualiza.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubFil.h"
#include "erpfiles/ZubIdx.h"
#include "erpfiles/ZubUtil.h"
#include "erplibshared/Llaves.h"
#include "erplibshared/LstZubFil.h"
#include "erplibshared/VaroLib.h"
#include "erpproc/ErpProc.h"

namespace erplinktest {
namespace {

// A record being built: texts blank-padded, numbers little-endian.
class Record {
public:
    // Bytes that no setter touches stay zero, so an omitted amount reads as 0.0 and an omitted
    // flag as a null character, not a blank.
    explicit Record(std::size_t length) : m_bytes(length, '\0') {}
    // The whole width is written: shorter text gets blanks on its right, so an empty string clears
    // the field to blanks, and longer text is cut. The field must end inside the record, because a
    // replace that runs past the end would lengthen m_bytes.
    Record& text(int at, int width, const std::string& bytes) {
        std::string field(static_cast<std::size_t>(width), ' ');
        field.replace(0, std::min(bytes.size(), field.size()), bytes.substr(0, field.size()));
        m_bytes.replace(static_cast<std::size_t>(at), field.size(), field);
        return *this;
    }
    Record& byte(int at, char value) {
        m_bytes[static_cast<std::size_t>(at)] = value;
        return *this;
    }
    // The argument's type sets how many bytes are written: 1.0f takes four, 2.2 takes eight, and a
    // two-byte field needs an explicit std::int16_t. memcpy is used because offsets such as 37 and
    // 61 are not aligned for a double.
    template <typename T>
    Record& number(int at, T value) {
        std::memcpy(m_bytes.data() + at, &value, sizeof value);
        return *this;
    }
    char* data() { return m_bytes.data(); }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Right-aligned in seven characters, so 9 becomes six blanks and "9". A number of eight digits
// would come out wider and lose its last digit in a seven-character text field.
std::string docNumber(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%7d", n);
    return text;
}

// Copies the value out, since a record offset may not be aligned for T. The caller must keep at +
// sizeof(T) within the record; nothing here checks it.
template <typename T>
T field(const std::string& record, int at) {
    T value;
    std::memcpy(&value, record.data() + at, sizeof value);
    return value;
}

class CompanyChecks : public FixtureErp {
protected:
    void SetUp() override {
        FixtureErp::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // test the connection would be tried on a half-built fixture.
        if (HasFatalFailure())
            return;
        PARAM_CONEXION record = conexion();
        ASSERT_EQ(conecta(record), 1);
    }
    ZubFil* file(short n) { return Base::LstArchs->SacaLst(static_cast<unsigned short>(n)); }
    // The buffer takes its size from the file's own record length. A failed read is reported but
    // does not stop the test, so the caller still gets a buffer of that size and its later
    // comparisons run.
    std::string read(short n, unsigned record) {
        std::string bytes(static_cast<std::size_t>(file(n)->LongReg()), '\0');
        EXPECT_EQ(file(n)->Lee(record, bytes.data(), 1, 0), 0) << n << " " << record;
        return bytes;
    }
    // Record 0 is the file's own header; its first four bytes are taken as the number of records
    // in use.
    std::int32_t count(short n) { return field<std::int32_t>(read(n, 0), 0); }

    // A sales document header: its type and number, the document it names next and
    // its instalments.
    void addDocument(char type, int number, char nextType, int nextNumber,
                     std::int16_t instalments = 0) {
        Record h(260);
        h.byte(0, '1').byte(1, type).text(2, 7, docNumber(number)).text(9, 5, "    1");
        h.byte(15, 'A').byte(168, nextType);
        h.text(169, 7, nextNumber > 0 ? docNumber(nextNumber) : "");
        h.number<std::int16_t>(187, instalments);
        // The key is built from the finished header, so type and number must be set before this
        // call. The header goes to file 24 and its key to index 2 in one update, which is what
        // lets a walk find the document by the number another one names.
        std::string key(8, ' ');
        llave_fact(key.data(), 0, h.data());
        key.resize(8);
        auto outcome = ZubActualiza(dynamic_cast<ZubDat*>(file(24)), dynamic_cast<ZubIdx*>(file(2)),
                                    0, h.data(), key.data(), 8, ZUB_ACT_ALTA, 0, nullptr);
        ASSERT_EQ(outcome.causa, ZubActCausa::Hecho);
    }
};

// ---- AutorizaCre -------------------------------------------------------------------------

std::string creditHeader(const std::string& customer, char type, double amount, double discount,
                         double financial) {
    Record h(260);
    h.byte(0, '1').byte(1, type).text(2, 7, docNumber(9)).text(9, 5, customer);
    h.number(37, amount).number(61, discount).number(69, financial);
    return h.bytes();
}

TEST_F(CompanyChecks, AuthorisesCreditUpToTheLimitWithinItsTolerance) {
    // Customer 1: limit 5000.00, balance 32.20; the counter-sale customer has no limit.
    struct Case {
        const char* what;
        std::string customer;
        char type;
        double amount, discount, financial;
        std::uint8_t over;
    };
    // 4967.80, the most customer 1 may still be charged. The tolerance lies between the two near
    // misses: 0.000005 over is accepted, 0.01 over is not. Discounts come off first: room + 30 -
    // 20 - 10 is exactly the room, while 9.99 in place of 10 leaves 0.01 too much.
    const double room = 5000.0 - 32.2;
    const Case cases[] = {
        {"well inside", "    1", 0, 100, 0, 0, 0},
        {"exactly to the limit", "    1", 0, room, 0, 0, 0},
        {"past it by 0.000005", "    1", 0, room + 0.000005, 0, 0, 0},
        {"past it by 0.01", "    1", 0, room + 0.01, 0, 0, 1},
        {"past it, type 1", "    1", 1, room + 1, 0, 0, 1},
        {"discounts bring it back", "    1", 0, room + 30, 20, 10, 0},
        {"discounts not quite", "    1", 0, room + 30, 20, 9.99, 1},
        {"any other type byte", "    1", 'F', room + 1000, 0, 0, 0},
        {"a customer without a limit", "MOSTR", 0, 1e9, 0, 0, 0},
        {"an unknown customer", "   99", 0, 1e9, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::string header = creditHeader(c.customer, c.type, c.amount, c.discount, c.financial);
        EXPECT_EQ(AutorizaCre(header.data()), c.over) << c.what;
    }
    // A null header answers 0, the same as a credit that fits.
    EXPECT_EQ(AutorizaCre(nullptr), 0);
}

// ---- Acumula -----------------------------------------------------------------------------

std::string saleHeader(int day, int month, int year) {
    Record h(260);
    h.byte(0, '1').byte(1, 'F').text(2, 7, docNumber(1)).text(9, 5, "    1");
    h.byte(28, static_cast<char>(day)).byte(29, static_cast<char>(month));
    h.byte(30, static_cast<char>(year));
    h.number(37, 100.0).number(45, 16.0).number(53, 2.0).number(61, 10.0).number(69, 5.0);
    h.number(77, 2.5);
    return h.bytes();
}

TEST_F(CompanyChecks, AccumulatesASaleInItsMonthAddingTheMonthsItsYearNeeds) {
    StFechaHora today{};
    GetFechaYHora(today);
    // The year travels in a single byte, at 30 in the sale and at 202 in the month record. It is
    // read back as unsigned char because a plain char may be signed and turn values above 127
    // negative.
    const int year = today.anio;
    ASSERT_EQ(count(42), 0);
    std::string sale = saleHeader(5, 3, year);
    EXPECT_EQ(Acumula(sale.data()), 1);

    // Without months the file starts two years back: three years of months.
    ASSERT_EQ(count(42), 36);
    // Record n holds month (n - 1) % 12 + 1 of year - 2 + (n - 1) / 12. So 13 is January of last
    // year, 36 is December of this year, and this year's March is 24 + 3 = 27.
    for (unsigned n : {1u, 12u, 13u, 36u}) {
        const std::string month = read(42, n);
        EXPECT_EQ(month[200], 1);
        EXPECT_EQ(month[201], static_cast<char>((n - 1) % 12 + 1));
        EXPECT_EQ(static_cast<unsigned char>(month[202]), year - 2 + static_cast<int>(n - 1) / 12);
    }
    // In the order the month record keeps them: amount 100, the two discounts 10 and 5, then 18,
    // which is the sum of the 16 at 45 and the 2 at 53, and last the 2.5 from 77.
    const double figures[5] = {100.0, 10.0, 5.0, 18.0, 2.5};
    std::string march = read(42, 27);
    // The 25 doubles fill the 200 bytes before the flag. This sale may touch just numbers 15 to
    // 19, bytes 120 to 159; the other four groups of five must stay zero.
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(field<double>(march, 8 * i), i >= 15 && i < 20 ? figures[i - 15] : 0.0) << i;

    // The same sale again adds to the month instead of replacing it: byte 120 is double 15, now
    // 200, and byte 144 is double 18, now 36. No month is added.
    EXPECT_EQ(Acumula(sale.data()), 1);
    march = read(42, 27);
    EXPECT_EQ(field<double>(march, 120), 200.0);
    EXPECT_EQ(field<double>(march, 144), 36.0);
    EXPECT_EQ(count(42), 36);

    // Before the first year nothing changes; a later year adds its months first.
    const std::string before = sa::test::readFile(m_data / "ACUM.D01");
    for (int earlier : {year - 3, year - 4}) {
        std::string old = saleHeader(1, 6, earlier);
        EXPECT_EQ(Acumula(old.data()), 1);
    }
    std::string badMonth = saleHeader(1, 13, year);
    EXPECT_EQ(Acumula(badMonth.data()), 1);
    EXPECT_EQ(sa::test::readFile(m_data / "ACUM.D01"), before);

    // Twelve months are appended, 36 + 12 = 48, and January of the new year is record 37. Existing
    // months keep their place, so March is still record 27 with its 200.
    std::string next = saleHeader(2, 1, year + 1);
    EXPECT_EQ(Acumula(next.data()), 1);
    EXPECT_EQ(count(42), 48);
    EXPECT_EQ(field<double>(read(42, 37), 120), 100.0);
    EXPECT_EQ(field<double>(read(42, 27), 120), 200.0);
}

TEST_F(CompanyChecks, AccumulatesNothingWithoutACompanyAndStillAnswersOne) {
    desconecta();
    std::string sale = saleHeader(5, 3, 124);
    EXPECT_EQ(Acumula(sale.data()), 1);
    EXPECT_EQ(Acumula(nullptr), 1);
}

// ---- CuantasFactsAsoc --------------------------------------------------------------------

TEST_F(CompanyChecks, CountsTheInvoicesThatCameFromAnOrder) {
    // The fixture's order 1 names invoice 1, which names nothing.
    EXPECT_EQ(CuantasFactsAsoc("1", 0, 0), 1);
    EXPECT_EQ(CuantasFactsAsoc("      1", 0, 0), 1);
    // Order 3: a remission, then two invoices.
    addDocument('P', 3, 'R', 30);
    addDocument('R', 30, 'F', 31);
    addDocument('F', 31, 'F', 32);
    addDocument('F', 32, ' ', 0);
    // The remission is walked through without being counted, which leaves invoices 31 and 32.
    EXPECT_EQ(CuantasFactsAsoc("3", 0, 0), 2);
    // Order 4: an invoice in instalments.
    addDocument('P', 4, 'F', 41);
    addDocument('F', 41, 'F', 42, 0);
    addDocument('F', 42, ' ', 0, 3);
    // Invoice 42 has 3 instalments, and that makes the whole answer 0: invoice 41, met earlier
    // with none, does not stay counted.
    EXPECT_EQ(CuantasFactsAsoc("4", 0, 0), 0);
    // Order 5: a chain that comes back on itself ends.
    addDocument('P', 5, 'F', 51);
    addDocument('F', 51, 'F', 52);
    addDocument('F', 52, 'F', 51);
    // 51 names 52 and 52 names 51 again; both are counted once and the walk must not go round a
    // second time.
    EXPECT_EQ(CuantasFactsAsoc("5", 0, 0), 2);
    // Order 6 names the next order: the walk stops there.
    addDocument('P', 6, 'F', 61);
    addDocument('F', 61, 'P', 3);
    // Order 3 leads to two invoices of its own, so a walk that went on through it would answer 3
    // instead of 1.
    EXPECT_EQ(CuantasFactsAsoc("6", 0, 0), 1);
    // Order 7 names a remission only.
    addDocument('P', 7, 'R', 71);
    addDocument('R', 71, ' ', 0);
    EXPECT_EQ(CuantasFactsAsoc("7", 0, 0), 0);
    // Order 2 of the fixture names nothing; order 99 does not exist.
    EXPECT_EQ(CuantasFactsAsoc("2", 0, 0), 0);
    EXPECT_EQ(CuantasFactsAsoc("99", 0, 0), 0);
    // A null number, an unknown order and a closed company all answer 0, so a caller cannot tell
    // them from an order without invoices.
    EXPECT_EQ(CuantasFactsAsoc(nullptr, 0, 0), 0);
    desconecta();
    EXPECT_EQ(CuantasFactsAsoc("1", 0, 0), 0);
}

// ---- ExisteAliasSQL ----------------------------------------------------------------------

TEST_F(CompanyChecks, TellsWhetherACompanyKeepsAFileOnADatabaseServer) {
    // The check finds the ERP's folder through this entry; once it is removed below, the answer
    // falls back to 0.
    setAppPath(m_erp.string());
    EXPECT_EQ(ExisteAliasSQL(1), 0);
    // Kept so that the company's own settings can be put back after the variants below have
    // overwritten them.
    const std::string settings = sa::test::readFile(m_erp / "ErpWin.01");
    writeSettings(m_erp, 1, "[ARCH40]\r\ntipo=PARADOX\r\n[CLIE]\r\ntipo=DBASE\r\n");
    EXPECT_EQ(ExisteAliasSQL(1), 0) << "Paradox and dBASE tables are files";
    writeSettings(m_erp, 1, "[ARCH12]\r\ntipo=ORACLE\r\n");
    EXPECT_EQ(ExisteAliasSQL(1), 1);
    EXPECT_EQ(ExisteAliasSQL(2), 0) << "no such company";
    sa::test::writeFile(m_erp / "ErpWin.01", settings);
    removeAppPath();
    EXPECT_EQ(ExisteAliasSQL(1), 0) << "no ERP program";

    // The open company is as it was.
    EXPECT_EQ(std::string(BaseLib::SubdirExe), programDir());
    EXPECT_EQ(std::string(BaseLib::subdir), dataDir());
    EXPECT_EQ(BaseLib::arch_sys[12].tipo, ZUB_DRV_TOLVANE);
    char customer[ERP_OBTEN_CLIENTE] = {};
    EXPECT_EQ(ObtenCliente("    2", customer), 0);
}

// ---- GActualiza --------------------------------------------------------------------------

TEST_F(CompanyChecks, UpdatesARecordOfAKindThroughErpProcOrTheFileLayer) {
    // A new customer numbered by the ERP (parameter 35 'S'): the next key is 6.
    Record customer(580);
    // The key is left blank on purpose: the update writes the assigned one back into the caller's
    // record.
    customer.text(0, 5, "").byte(5, 'A').text(6, 60, "Nuevo cliente");
    EXPECT_EQ(GActualiza(3, nullptr, customer.data(), ZUB_ACT_ALTA, 0), 0);
    EXPECT_EQ(std::string(customer.data(), 5), "    6");
    char found[ERP_OBTEN_CLIENTE] = {};
    ASSERT_EQ(ObtenCliente("    6", found), 0);
    EXPECT_EQ(std::string(found + 4, 13), "Nuevo cliente");

    // A product changed as it was read, then with a stale image.
    unsigned number = 0;
    char key[64] = "A001            ";
    ASSERT_TRUE(file(5)->Busca(key, &number, 0));
    // This local hides the fixture's read(), hence the this-> in the later calls.
    const std::string read = this->read(27, number);
    std::string changed = read;
    changed.replace(17, 10, "Arroz fino");
    EXPECT_EQ(GActualiza(4, const_cast<char*>(read.data()), changed.data(), ZUB_ACT_MODIFICA, 0),
              0);
    EXPECT_EQ(this->read(27, number).substr(17, 10), "Arroz fino");
    std::string again = changed;
    again.replace(17, 10, "Arroz malo");
    // The file now holds "Arroz fino", so the first image no longer matches and the change is
    // refused. The next call passes the current image and goes through.
    EXPECT_EQ(GActualiza(4, const_cast<char*>(read.data()), again.data(), ZUB_ACT_MODIFICA, 0),
              ERP_ERR_MODIFICADO);
    // Through the file layer the answer is the record's number.
    EXPECT_EQ(GActualiza(4, changed.data(), again.data(), ZUB_ACT_MODIFICA, 0x101),
              static_cast<std::int32_t>(number));
    EXPECT_EQ(this->read(27, number).substr(17, 10), "Arroz malo");

    // A payment of 2.20 on invoice 1, keyed by document in the receivable index.
    Record payment(89);
    payment.text(0, 5, "    1").byte(5, 'A').byte(6, 10).text(7, 7, docNumber(1));
    payment.text(14, 9, "  " + docNumber(1)).text(23, 9, "  " + docNumber(1));
    payment.number(32, 2.2).byte(40, 20).byte(41, 3).byte(42, 124).text(46, 5, "USR00");
    // The 1.0f fills bytes 67 to 70, so the amount can start at 71; a double there would run into
    // it.
    payment.text(60, 5, "    1").text(65, 2, " 1").number(67, 1.0f).number(71, 2.2);
    payment.byte(79, 'S');
    EXPECT_EQ(GActualiza(5, nullptr, payment.data(), ZUB_ACT_ALTA, 0), 0);
    // The balance was 32.20, less 2.20. It is compared with a margin because neither figure is
    // exact in binary.
    EXPECT_NEAR(CXCSaldo("    1", "      1"), 30.0, 1e-9);

    // Kinds without an index are not served.
    for (std::int16_t kind : {0, 7, 8, 9, 10, 13}) {
        EXPECT_EQ(GActualiza(kind, nullptr, again.data(), ZUB_ACT_MODIFICA, 0), 141) << kind;
        EXPECT_EQ(GActualiza(kind, nullptr, again.data(), ZUB_ACT_MODIFICA, 1), 0) << kind;
    }
    EXPECT_EQ(GActualiza(4, nullptr, nullptr, ZUB_ACT_MODIFICA, 0), 141);
    desconecta();
    EXPECT_EQ(GActualiza(4, nullptr, again.data(), ZUB_ACT_MODIFICA, 0), 141) << "no company";
}

}  // namespace
}  // namespace erplinktest
