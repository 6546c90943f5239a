// A station that dies while it writes an invoice: the customer is charged only for an
// invoice whose every line is written, and the company goes on taking invoices. The
// dying station is a child process stopped right after each write of the invoice in
// turn (WriteCutter.h), each time on the company as it was before the invoice.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "ErpLinkTesting.h"
#include "ErpRecords.h"
#include "WriteCutter.h"
#include "testsupport/ChildProcess.h"

namespace erplinktest {
namespace {

class InvoiceCrash : public FixtureErp {
protected:
    fs::path file(const char* name) const { return m_data / name; }
    std::string sales(unsigned n) const { return recordOf(file("FACT.D01"), 260, n); }

    // Connects, lets the n-th write from the invoice's start end the process (0: none)
    // and writes the invoice; the writes it made go to `count` when given.
    void writeInvoice(long dieAfter, const fs::path& count = {}) {
        PARAM_CONEXION record = conexion();
        if (conecta(record) != 1)
            throw std::runtime_error("no connection");
        std::string image =
            salesRecords('F', "3", date(20, 3, 2024), {{"A001", 3, 10.0}, {"C003", 1, 120.0}});
        PARAM_DOCTO d{};
        d.record = image.data();
        const long before = erptest::writesMade();
        erptest::dieAfterWrites(dieAfter);
        const std::int32_t result = query(ERPLINK_OP_WRITE_INVOICE, &d);
        erptest::dieAfterWrites(0);
        if (result != 1)
            throw std::runtime_error("the invoice was not written: " + std::to_string(d.error));
        if (!count.empty())
            sa::test::writeFile(count, std::to_string(erptest::writesMade() - before));
        desconecta();
    }
};

TEST_F(InvoiceCrash, ACustomerIsChargedOnlyForAnInvoiceWhoseEveryLineIsWritten) {
    const fs::path snapshot = m_dir / "antes";
    fs::copy(m_data, snapshot, fs::copy_options::recursive);
    const std::string customerBefore = recordOf(file("CLIE.D01"), 580, 3);
    const std::string receivablesBefore = recordOf(file("CUEN.D01"), 89, 0);

    const fs::path count = m_dir / "writes";
    sa::test::runInChildren(1, [&](int) { writeInvoice(0, count); });
    const long writes = std::stol(sa::test::readFile(count));
    ASSERT_GT(writes, 5);

    for (long n = 1; n <= writes; ++n) {
        SCOPED_TRACE("stopped after write " + std::to_string(n));
        fs::remove_all(m_data);
        fs::copy(snapshot, m_data, fs::copy_options::recursive);
        sa::test::runInChildren(1, [&](int) {
            writeInvoice(n);
            throw std::runtime_error("the station did not stop");
        });
        auto line = [&](unsigned record, const char* product) {
            const std::string r = sales(record);
            return r.size() == 260 && r.compare(1, 8, "F      2") == 0 &&
                   r.compare(9, 4, product) == 0;
        };
        const bool everyLine = line(10, "A001") && line(11, "C003");
        const bool charged = recordOf(file("CLIE.D01"), 580, 3) != customerBefore;
        const bool chargeWritten = recordOf(file("CUEN.D01"), 89, 0) != receivablesBefore;
        EXPECT_TRUE(!charged || everyLine) << "a balance without the invoice's lines";
        EXPECT_TRUE(!chargeWritten || everyLine) << "a charge without the invoice's lines";
        // The company goes on: the next invoice is written.
        sa::test::runInChildren(1, [&](int) { writeInvoice(0); });
    }
}

}  // namespace
}  // namespace erplinktest
