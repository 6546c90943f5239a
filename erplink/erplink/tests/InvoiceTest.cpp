// The invoice writer (operation 20) on a fixture company: the invoice, its stock and
// sales figures, its customer's balance and its charge, checked against bytes worked
// out from the record layouts; and an invoice that cannot be finished leaving nothing.
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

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

class ErpInvoices : public FixtureErp {
protected:
    void connect() {
        PARAM_CONEXION record = conexion();
        ASSERT_EQ(conecta(record), 1) << (record.message ? record.message : "");
    }
    static PARAM_DOCTO docto(std::string& image) {
        PARAM_DOCTO d{};
        d.record = image.data();
        d.error = -1;
        return d;
    }
    fs::path file(const char* name) const { return m_data / name; }
    std::string sales(unsigned n) const { return recordOf(file("FACT.D01"), 260, n); }
    std::string productRecord(unsigned n) const { return recordOf(file("INVE.D01"), 361, n); }
    std::string customerRecord(unsigned n) const { return recordOf(file("CLIE.D01"), 580, n); }
    std::string receivableRecord(unsigned n) const { return recordOf(file("CUEN.D01"), 89, n); }
    static ZubFil* open(short n) { return Base::LstArchs->SacaLst(static_cast<unsigned short>(n)); }
    static std::int32_t invoice(PARAM_DOCTO& d) { return query(ERPLINK_OP_WRITE_INVOICE, &d); }

    // An invoice of customer 3 (no balance, last sale 1 January 2024) of 20 March 2024.
    static std::string anInvoice(const std::vector<Line>& lines, double rate = 1.0) {
        std::string image = salesRecords('F', "3", date(20, 3, 2024), lines);
        put(image, 179, rate);
        return image;
    }
};

TEST_F(ErpInvoices, WritesAnInvoiceNumberedFromTheInvoiceFoliosWithItsStockBalanceAndCharge) {
    connect();
    std::string image = anInvoice({{"A001", 3, 10.0}, {"C003", 1, 120.0}});
    put(image, 260 + 65, 10.0f);  // the first line's first discount: 10 %
    image.replace(34, 3, date(19, 4, 2024));
    const std::string given = image;
    PARAM_DOCTO d = docto(image);
    d.observation1 = "Factura de contado";
    const char lineTexts[] =
        "\0Con garant\xED"
        "a\0";
    d.lineObservations = lineTexts;
    ASSERT_EQ(invoice(d), 1) << d.error << " " << (d.message ? d.message : "");
    EXPECT_EQ(d.error, 0);
    EXPECT_EQ(std::string(d.key), "      2") << "the invoices' last number was 1";
    EXPECT_EQ(image.substr(2, 7), "      2") << "the caller's header takes the number";

    // The header at the record after the fixture's 8: no rounding, due date or
    // commission of the invoice's own.
    std::string header = given.substr(0, 260);
    header.replace(2, 7, "      2");
    put<std::int32_t>(header, 114, 1);
    EXPECT_EQ(sales(9), header);
    for (int n = 1; n <= 2; ++n) {
        std::string line = given.substr(260 * n, 260);
        line.replace(2, 7, "      2");
        line[111] = 'A';
        put<std::int32_t>(line, 124, n == 2 ? 2 : 0);
        EXPECT_EQ(sales(9 + n), line) << "line " << n << ": its quantity as given";
    }
    const std::string control = sales(0);
    EXPECT_EQ(at<std::int32_t>(control, 0), 11);
    EXPECT_EQ(at<std::int32_t>(control, 8), 2) << "the invoices' last number";
    EXPECT_EQ(control.substr(39, 3), date(20, 3, 2024));
    EXPECT_EQ(at<std::int32_t>(control, 16), 2) << "the orders' stays";
    EXPECT_EQ(findKey(file("FACT1.X01"), 8, "F      2"), 9u);
    EXPECT_EQ(findKey(file("FACT2.X01"), 13, "    3F      2"), 9u);

    // Stock and sales: A001 (98 in stock) sells 3 at 10 less 10 %, C003 (12) one at 120.
    struct Sold {
        unsigned record;
        double stock;
        double units;
        double amount;
    };
    for (const Sold& s : {Sold{1, 95, 3, 27}, Sold{3, 11, 1, 120}}) {
        const std::string p = productRecord(s.record);
        EXPECT_DOUBLE_EQ(at<double>(p, 179), s.stock) << s.record;
        EXPECT_DOUBLE_EQ(at<double>(p, 203), s.units) << s.record;
        EXPECT_DOUBLE_EQ(at<double>(p, 211), s.amount) << s.record;
        EXPECT_EQ(p.substr(168, 3), date(20, 3, 2024)) << s.record;
        EXPECT_EQ(at<double>(p, 171), 0.0) << "nothing to deliver";
    }
    EXPECT_EQ(productRecord(2).substr(168, 3), date(5, 3, 2024)) << "B002 not sold";

    // The customer: balance and sales of 150 + 24 of tax, the invoice's date.
    const std::string c = customerRecord(3);
    EXPECT_DOUBLE_EQ(at<double>(c, 252), 174.0);
    EXPECT_DOUBLE_EQ(at<double>(c, 260), 150.0);
    EXPECT_EQ(c.substr(232, 3), date(20, 3, 2024));

    // The charge, after the fixture's two movements.
    EXPECT_EQ(at<std::int32_t>(receivableRecord(0), 0), 3);
    std::string charge(89, '\0');
    text(charge, 0, 5, "3", true);
    charge[5] = 'A';
    charge[6] = 1;
    charge.replace(7, 7, "      2");
    charge.replace(14, 9, "        2");
    charge.replace(23, 9, "        2");
    put(charge, 32, 174.0);
    charge.replace(40, 3, date(20, 3, 2024));
    charge.replace(43, 3, date(19, 4, 2024));
    char user[16];
    std::snprintf(user, sizeof user, "USR%02d", at<std::int16_t>(std::string(GetParamEmp(), 8), 3));
    charge.replace(46, 5, user);
    charge[51] = 'A';
    charge.replace(60, 5, given.substr(16, 5));
    charge.replace(65, 2, " 1");
    put(charge, 67, 1.0f);
    put(charge, 71, 174.0);
    charge[79] = 'N';  // the invoice concept's reference flag
    EXPECT_EQ(receivableRecord(3), charge);
    EXPECT_EQ(findKey(file("CUEN1.X01"), 16, "    3        2\x01N"), 3u);
}

TEST_F(ErpInvoices, WritesTheChargeInItsCurrencyAndKeepsALaterLastSale) {
    connect();
    struct Case {
        const char* what;
        const char* customer;
        unsigned customerRecord;
        std::string day;
        double rate;
        float chargedRate;
        std::string lastSale;  // the customer's afterwards
    };
    const std::vector<Case> cases = {
        {"a rate of 0 charges at 1", "3", 3, date(20, 3, 2024), 0.0, 1.0f, date(20, 3, 2024)},
        {"a rate below 0 charges at 1", "4", 4, date(21, 3, 2024), -2.0, 1.0f, date(21, 3, 2024)},
        {"a rate of 2 halves the foreign amount", "5", 5, date(22, 3, 2024), 2.0, 2.0f,
         date(22, 3, 2024)},
        {"an earlier invoice keeps the last sale", "1", 1, date(1, 3, 2024), 1.0, 1.0f,
         date(5, 3, 2024)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double balance = at<double>(customerRecord(c.customerRecord), 252);
        std::string image = salesRecords('F', c.customer, c.day, {{"B002", 2, 25.0}});
        put(image, 179, c.rate);
        PARAM_DOCTO d = docto(image);
        ASSERT_EQ(invoice(d), 1) << d.error;
        const std::string charge =
            receivableRecord(static_cast<unsigned>(at<std::int32_t>(receivableRecord(0), 0)));
        EXPECT_EQ(at<float>(charge, 67), c.chargedRate);
        EXPECT_DOUBLE_EQ(at<double>(charge, 32), 58.0);
        EXPECT_DOUBLE_EQ(at<double>(charge, 71), 58.0 / c.chargedRate);
        const std::string customer = customerRecord(c.customerRecord);
        EXPECT_DOUBLE_EQ(at<double>(customer, 252), balance + 58.0);
        EXPECT_EQ(customer.substr(232, 3), c.lastSale);
    }
}

TEST_F(ErpInvoices, TwoLinesOfOneProductTakeBothQuantitiesOutOfItsStock) {
    connect();
    std::string image = anInvoice({{"A001", 2, 10.0}, {"A001", 5, 10.0}});
    PARAM_DOCTO d = docto(image);
    ASSERT_EQ(invoice(d), 1) << d.error;
    EXPECT_DOUBLE_EQ(at<double>(productRecord(1), 179), 98.0 - 7.0);
    EXPECT_DOUBLE_EQ(at<double>(productRecord(1), 203), 7.0);
}

// A kit line takes each component's quantity times its own out of the component's
// stock and its warehouse's; a plain line out of its product's stock and warehouse's.
TEST_F(ErpInvoices, AKitLineTakesItsComponentsOutOfTheirStockAndTheirWarehouses) {
    sa::erpfixture::setParameter(m_erp, 1, 34, 'S');
    connect();
    std::string kit = product("K005", "Paquete despensa", 0.0f, 16.0f);
    put(kit, 117, 99.0);
    PARAM_DOCTO k = docto(kit);
    ASSERT_EQ(query(ERPLINK_OP_WRITE_PRODUCT, &k), 1) << k.error;
    auto* components = dynamic_cast<ZubDat*>(open(38));
    auto* byKit = dynamic_cast<ZubIdx*>(open(18));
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
    // Warehouse 1 (the lines' warehouse byte) holds some of each.
    std::vector<unsigned> stock;
    for (const char* part : {"A001", "B002", "D004"}) {
        std::string r(149, ' ');
        text(r, 0, 16, part);
        r[16] = 1;
        put(r, 28, 20.0);
        std::string key = r.substr(0, 17);
        stock.push_back(ZubActualiza(dynamic_cast<ZubDat*>(open(31)),
                                     dynamic_cast<ZubIdx*>(open(9)), 0, r.data(), key.data(), 17,
                                     ZUB_ACT_ALTA, 0, nullptr)
                            .registro);
        ASSERT_NE(stock.back(), 0u);
    }
    std::string image = anInvoice({{"K005", 3, 1.0, 'K'}, {"D004", 2, 85.5}});
    PARAM_DOCTO d = docto(image);
    ASSERT_EQ(invoice(d), 1) << d.error;
    EXPECT_DOUBLE_EQ(at<double>(productRecord(1), 179), 98.0 - 6.0);
    EXPECT_DOUBLE_EQ(at<double>(productRecord(2), 179), 49.0 - 3.0);
    EXPECT_DOUBLE_EQ(at<double>(productRecord(4), 179), 30.0 - 2.0);
    EXPECT_DOUBLE_EQ(at<double>(productRecord(5), 179), 0.0) << "the kit itself keeps none";
    EXPECT_DOUBLE_EQ(at<double>(productRecord(5), 203), 3.0) << "but records its sale";
    for (const auto& [n, left] : {std::pair{0, 14.0}, std::pair{1, 17.0}, std::pair{2, 18.0}})
        EXPECT_DOUBLE_EQ(at<double>(recordOf(file("MULT.D01"), 149, stock[n]), 28), left) << n;
    // The kit line takes its product's price, its components follow it.
    EXPECT_DOUBLE_EQ(at<double>(sales(10), 41), 99.0);
    EXPECT_EQ(at<std::int16_t>(sales(9), 122), 4);
    EXPECT_EQ(sales(11).substr(9, 4), "A001");
    EXPECT_EQ(sales(12).substr(9, 4), "B002");
    EXPECT_EQ(sales(13).substr(9, 4), "D004");
    EXPECT_EQ(at<double>(productRecord(1), 171), 0.0) << "nothing to deliver";
}

// An invoice whose second line cannot be written (the files may not grow past the
// data file's size with its header and first line) takes back what it did, and its
// customer is never charged.
TEST_F(ErpInvoices, AnInvoiceWithAFailingLineLeavesTheBalanceUntouched) {
    connect();
    // Orders first: the sales file outgrows the others.
    for (int i = 0; i < 5; ++i) {
        std::string image = salesDocument('P', "1", date(1, 3, 2024),
                                          {{"B002", 1, 25.0},
                                           {"B002", 1, 25.0},
                                           {"B002", 1, 25.0},
                                           {"B002", 1, 25.0},
                                           {"B002", 1, 25.0}});
        PARAM_DOCTO d = docto(image);
        ASSERT_EQ(query(ERPLINK_OP_WRITE_SALES_DOCUMENT, &d), 1) << d.error;
    }
    desconecta();
    const std::string controlBefore = sales(0), customerBefore = customerRecord(3),
                      productBefore = productRecord(1), receivablesBefore = receivableRecord(0);
    const std::uintmax_t size = fs::file_size(file("FACT.D01"));
    sa::test::runInChildren(1, [&](int) {
        PARAM_CONEXION record = conexion();
        if (conecta(record) != 1)
            throw std::runtime_error("no connection");
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t most = static_cast<rlim_t>(size + 2 * 260);
        const rlimit limit{most, most};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string image = anInvoice({{"A001", 1, 10.0}, {"A001", 4, 10.0}, {"B002", 1, 25.0}});
        PARAM_DOCTO d = docto(image);
        if (invoice(d) != 0 || d.error != ERPLINK_ERR_NOT_WRITTEN)
            throw std::runtime_error("the invoice did not fail");
        desconecta();
    });
    EXPECT_EQ(customerRecord(3), customerBefore) << "no balance, sales or date";
    EXPECT_EQ(receivableRecord(0), receivablesBefore) << "no charge";
    EXPECT_EQ(productRecord(1), productBefore) << "the first line's stock and sale taken back";
    EXPECT_EQ(sales(0), controlBefore);
    EXPECT_EQ(findKey(file("FACT1.X01"), 8, "F      2"), 0u);

    // The number was not used up.
    connect();
    std::string image = anInvoice({{"A001", 1, 10.0}});
    PARAM_DOCTO d = docto(image);
    ASSERT_EQ(invoice(d), 1) << d.error;
    EXPECT_EQ(std::string(d.key), "      2");
}

// The charge goes last: when it cannot be added (here its file is gone from the
// company's list), the customer's balance, the stock and the invoice are taken back.
TEST_F(ErpInvoices, AnInvoiceWhoseChargeCannotBeAddedTakesTheCustomerBack) {
    connect();
    const std::string controlBefore = sales(0), customerBefore = customerRecord(3),
                      productBefore = productRecord(1);
    ZubFil* receivables = open(25);
    Base::LstArchs->MeteLst(nullptr, 25);
    std::string image = anInvoice({{"A001", 2, 10.0}});
    PARAM_DOCTO d = docto(image);
    const std::int32_t result = invoice(d);
    Base::LstArchs->MeteLst(receivables, 25);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(d.error, ERPLINK_ERR_EMPTY);
    EXPECT_EQ(customerRecord(3), customerBefore);
    EXPECT_EQ(productRecord(1), productBefore);
    EXPECT_EQ(sales(0), controlBefore);
    EXPECT_EQ(findKey(file("FACT1.X01"), 8, "F      2"), 0u);
    EXPECT_EQ(findKey(file("FACT2.X01"), 13, "    3F      2"), 0u);
}

TEST_F(ErpInvoices, AnInvoiceWhoseFileCannotBeReservedIsRefusedWith145) {
    connect();
    const std::string customerBefore = customerRecord(3), productBefore = productRecord(1);
    // The invoices' file, closed, is to be opened again at its next use, and is not there.
    open(24)->Cierra(ZUB_ST_CLOSED);
    fs::rename(file("FACT.D01"), file("FACT.aparte"));
    std::string image = anInvoice({{"A001", 2, 10.0}});
    PARAM_DOCTO d = docto(image);
    const std::int32_t result = invoice(d);
    fs::rename(file("FACT.aparte"), file("FACT.D01"));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(d.error, ERPLINK_ERR_RESERVE);
    EXPECT_EQ(customerRecord(3), customerBefore);
    EXPECT_EQ(productRecord(1), productBefore);
}

// A caller of ERP 2.6 hands over its invoice in the old layout: it is widened as an
// order is, and its charge counts the old header's taxes.
TEST_F(ErpInvoices, WidensAnInvoiceOfTheOldLayoutAndChargesItsTaxes) {
    PARAM_CONEXION record = conexion();
    record.version[0] = 2;
    record.version[1] = 6;
    ASSERT_EQ(conecta(record), 1);
    std::string image = oldSalesDocument(anInvoice({{"A001", 2, 10.0}}));
    PARAM_DOCTO d = docto(image);
    ASSERT_EQ(invoice(d), 1) << d.error;
    EXPECT_EQ(std::string(d.key), "      2");
    EXPECT_EQ(image.substr(2, 7), "      2");
    const std::string header = sales(9);
    EXPECT_DOUBLE_EQ(at<double>(header, 244), 3.2) << "the old tax where the ERP keeps it";
    EXPECT_EQ(at<double>(header, 53), 0.0);
    EXPECT_EQ(sales(10).substr(9, 4), "A001");
    EXPECT_DOUBLE_EQ(at<double>(customerRecord(3), 252), 23.2);
    EXPECT_DOUBLE_EQ(at<double>(receivableRecord(3), 32), 23.2);
    EXPECT_DOUBLE_EQ(at<double>(productRecord(1), 179), 96.0);
}

TEST_F(ErpInvoices, AnswersZeroWithoutARecordOrACompany) {
    EXPECT_EQ(query(ERPLINK_OP_WRITE_INVOICE, nullptr), 0);
    std::string image = anInvoice({{"A001", 1, 10.0}});
    PARAM_DOCTO d = docto(image);
    EXPECT_EQ(invoice(d), 0);
    EXPECT_EQ(d.error, ERPLINK_ERR_EMPTY);
}

}  // namespace
}  // namespace erplinktest
