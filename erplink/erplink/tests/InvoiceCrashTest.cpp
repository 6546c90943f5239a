// A station that dies while it writes an invoice: the customer is charged only for an
// invoice whose every line is written, the invoice counts with its stock, sales, charge,
// balance and texts or not at all once the next station has finished what it left, and
// the company goes on taking invoices. The dying station is a child process stopped
// right after each write of the invoice in turn (WriteCutter.h), each time on the
// company as it was before the invoice.
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "ErpLinkTesting.h"
#include "ErpRecords.h"
#include "WriteCutter.h"
#include "erplink/RedoRecord.h"
#include "testsupport/ChildProcess.h"

namespace erplinktest {
namespace {

class InvoiceCrash : public FixtureErp {
protected:
    fs::path file(const char* name) const { return m_data / name; }
    std::string sales(unsigned n) const { return recordOf(file("FACT.D01"), 260, n); }

    // Connects, lets the n-th write from the invoice's start end the process (0: none)
    // and writes the invoice (with an observation text and a line's text when `texts`);
    // the writes it made go to `count` when given.
    void writeInvoice(long dieAfter, const fs::path& count = {}, bool texts = false) {
        PARAM_CONEXION record = conexion();
        if (conecta(record) != 1)
            throw std::runtime_error("no connection");
        std::string image =
            salesRecords('F', "3", date(20, 3, 2024), {{"A001", 3, 10.0}, {"C003", 1, 120.0}});
        PARAM_DOCTO d{};
        d.record = image.data();
        static const char lineTexts[] = "\0Con garant\xED"
                                        "a\0";
        if (texts) {
            d.observation1 = "Factura de contado";
            d.lineObservations = lineTexts;
        }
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

// The control record and the records a data file counts: what its readers see (records
// beyond the count are nobody's).
std::string countedPart(const std::string& bytes, std::size_t length) {
    if (bytes.size() < length)
        return bytes;
    const auto count = static_cast<std::size_t>(std::max(at<std::int32_t>(bytes, 0), 0));
    return bytes.substr(0, std::min(bytes.size(), (count + 1) * length));
}

class InvoiceKilled : public InvoiceCrash {
protected:
    // What an invoice changes, as readers see it: the documents, receivables and
    // observation texts counted; products, customers and accumulators whole.
    std::map<std::string, std::string> company() const {
        std::map<std::string, std::string> files;
        for (const auto& [name, length] : {std::pair<const char*, std::size_t>{"FACT.D01", 260},
                                           {"CUEN.D01", 89},
                                           {"OBFA.D01", 35}})
            files[name] = countedPart(slurp(file(name)), length);
        for (const char* name : {"INVE.D01", "CLIE.D01", "ACUM.D01"})
            files[name] = slurp(file(name));
        return files;
    }
    // A station connects and disconnects: it finishes what a dead one left.
    void finish() {
        sa::test::runInChildren(1, [&](int) {
            PARAM_CONEXION record = conexion();
            if (conecta(record) != 1)
                throw std::runtime_error("no connection");
            desconecta();
        });
    }
    // The key of the charge (the receivables' last counted record) and where it leads.
    unsigned chargeKeyLeadsTo() const {
        const std::string moves = slurp(file("CUEN.D01"));
        const auto count = static_cast<unsigned>(at<std::int32_t>(moves, 0));
        const std::string r = recordOf(file("CUEN.D01"), 89, count);
        return findKey(file("CUEN1.X01"), 16, r.substr(0, 5) + r.substr(23, 9) + r[6] + r[79]);
    }
};

TEST_F(InvoiceKilled, AtAnyWriteLeavesTheInvoiceWithItsStockChargeBalanceAndTextsOrNothing) {
    // Sales accumulated: a first invoice makes the month, so that the one under test
    // only adds to it; it takes number 2 and records 9 to 11.
    sa::erpfixture::setParameter(m_erp, 1, 39, 'S');
    sa::test::runInChildren(1, [&](int) { writeInvoice(0); });
    const fs::path snapshot = m_dir / "antes";
    fs::copy(m_data, snapshot, fs::copy_options::recursive);
    const auto before = company();

    const fs::path count = m_dir / "writes";
    sa::test::runInChildren(1, [&](int) { writeInvoice(0, count, true); });
    const long writes = std::stol(sa::test::readFile(count));
    finish();
    const auto after = company();
    for (const auto& [name, bytes] : after)
        ASSERT_NE(bytes, before.at(name)) << name << ": the invoice changes it";
    ASSERT_EQ(at<std::int32_t>(after.at("CUEN.D01"), 0),
              at<std::int32_t>(before.at("CUEN.D01"), 0) + 1)
        << "one charge";
    ASSERT_EQ(findKey(file("FACT1.X01"), 8, "F      3"), 12u);
    const unsigned charge = chargeKeyLeadsTo();
    ASSERT_EQ(charge, static_cast<unsigned>(at<std::int32_t>(after.at("CUEN.D01"), 0)));

    for (long n = 1; n <= writes; ++n) {
        SCOPED_TRACE("stopped after write " + std::to_string(n) + " of " + std::to_string(writes));
        fs::remove_all(m_data);
        fs::copy(snapshot, m_data, fs::copy_options::recursive);
        sa::test::runInChildren(1, [&](int) {
            writeInvoice(n, {}, true);
            throw std::runtime_error("the station did not stop");
        });
        finish();
        const auto now = company();
        const bool whole = now.at("FACT.D01") == after.at("FACT.D01");
        ASSERT_TRUE(whole || now.at("FACT.D01") == before.at("FACT.D01"))
            << "the invoice's records half counted";
        const auto& expected = whole ? after : before;
        for (const auto& [name, bytes] : now)
            EXPECT_EQ(bytes, expected.at(name))
                << name << (whole ? ": the invoice counts without it" : ": moved without the invoice");
        EXPECT_EQ(findKey(file("FACT1.X01"), 8, "F      3"), whole ? 12u : 0u);
        if (whole) {
            EXPECT_EQ(chargeKeyLeadsTo(), charge);
        }
        // The company goes on: the next invoice is written.
        sa::test::runInChildren(1, [&](int) { writeInvoice(0); });
        if (HasFailure())
            break;
    }
}

// A station that finishes (at its connection) an invoice a dead one counted dies itself
// at any of its writes: the next station finishes it the same way.
TEST_F(InvoiceKilled, AStationKilledAtAnyWriteWhileFinishingAnInvoiceLeavesItWhole) {
    const fs::path snapshot = m_dir / "antes";
    fs::copy(m_data, snapshot, fs::copy_options::recursive);
    const auto before = company();
    sa::test::runInChildren(1, [&](int) { writeInvoice(0, {}, true); });
    const auto after = company();
    const std::int32_t documents = at<std::int32_t>(before.at("FACT.D01"), 0);
    auto restore = [&] {
        fs::remove_all(m_data);
        fs::copy(snapshot, m_data, fs::copy_options::recursive);
    };
    auto redoStays = [&] {
        const fs::path redo = m_data / "FACT.D01.redo";
        return fs::exists(redo) && sa::erplink::RedoRecord::decode(slurp(redo)).has_value();
    };
    long committed = 0;
    for (long n = 1; n <= 40 && committed == 0; ++n) {
        restore();
        sa::test::runInChildren(1, [&](int) {
            writeInvoice(n, {}, true);
            throw std::runtime_error("the station did not stop");
        });
        if (redoStays() && at<std::int32_t>(slurp(file("FACT.D01")), 0) > documents)
            committed = n;
    }
    ASSERT_NE(committed, 0) << "no write leaves the invoice counted with its redo record";
    const fs::path count = m_dir / "finishing";
    sa::test::runInChildren(1, [&](int) {
        const long start = erptest::writesMade();
        PARAM_CONEXION record = conexion();
        if (conecta(record) != 1)
            throw std::runtime_error("no connection");
        sa::test::writeFile(count, std::to_string(erptest::writesMade() - start));
        desconecta();
    });
    const long finishing = std::stol(sa::test::readFile(count));
    ASSERT_GE(finishing, 3) << "the changes, the keys and the redo record cleared";
    for (long m = 1; m <= finishing; ++m) {
        SCOPED_TRACE("the finisher stopped after write " + std::to_string(m) + " of " +
                     std::to_string(finishing));
        restore();
        sa::test::runInChildren(1, [&](int) {
            writeInvoice(committed, {}, true);
            throw std::runtime_error("the station did not stop");
        });
        sa::test::runInChildren(1, [&](int) {
            erptest::dieAfterWrites(m);
            PARAM_CONEXION record = conexion();
            conecta(record);
            throw std::runtime_error("the finishing station did not stop");
        });
        finish();
        for (const auto& [name, bytes] : company())
            EXPECT_EQ(bytes, after.at(name)) << name;
        EXPECT_EQ(findKey(file("FACT1.X01"), 8, "F      2"), 9u);
        EXPECT_FALSE(redoStays());
        if (HasFailure())
            break;
    }
}

// A station connected before another died right after counting its invoice (its
// charge, balance and stock not yet made) changes what the invoice changes through
// another file before anybody finishes the invoice: it finishes the invoice first, so
// that the invoice's changes are not lost under its own. The dead station's invoice and
// the other station's act (`act`, run in the station connected before).
class InvoiceCountedByADeadStation : public InvoiceKilled {
protected:
    void SetUp() override {
        InvoiceKilled::SetUp();
        if (HasFatalFailure())
            return;
        m_documents = at<std::int32_t>(slurp(file("FACT.D01")), 0);
        m_moves = at<std::int32_t>(slurp(file("CUEN.D01")), 0);
        m_balance = at<double>(recordOf(file("CLIE.D01"), 580, 3), 252);
        m_stock = at<double>(recordOf(file("INVE.D01"), 361, 1), 179);
    }
    static bool holdsRecord(const fs::path& f) {
        return fs::exists(f) && sa::erplink::RedoRecord::decode(slurp(f)).has_value();
    }
    void whileTheInvoicesStationDies(const std::function<void()>& act) {
        const fs::path snapshot = m_dir / "antes";
        fs::copy(m_data, snapshot, fs::copy_options::recursive);
        const fs::path redo = m_data / "FACT.D01.redo";
        // The write after which the invoice counts and its redo record stays.
        long committed = 0;
        for (long n = 1; n <= 20 && committed == 0; ++n) {
            fs::remove_all(m_data);
            fs::copy(snapshot, m_data, fs::copy_options::recursive);
            sa::test::runInChildren(1, [&](int) {
                writeInvoice(n);
                throw std::runtime_error("the station did not stop");
            });
            if (holdsRecord(redo) && at<std::int32_t>(slurp(file("FACT.D01")), 0) > m_documents)
                committed = n;
        }
        ASSERT_NE(committed, 0);
        fs::remove_all(m_data);
        fs::copy(snapshot, m_data, fs::copy_options::recursive);

        const fs::path connected = m_dir / "connected";
        auto waitFor = [](const fs::path& f, const std::function<bool(const fs::path&)>& shows) {
            for (int i = 0; i < 2000 && !shows(f); ++i)
                ::usleep(5000);
            if (!shows(f))
                throw std::runtime_error("no " + f.string());
        };
        sa::test::runInChildren(2, [&](int station) {
            PARAM_CONEXION c = conexion();
            if (station == 0) {
                if (conecta(c) != 1)
                    throw std::runtime_error("no connection");
                sa::test::writeFile(connected, "");
                // The invoice's station holds what it changes until it dies.
                waitFor(redo, holdsRecord);
                act();
                desconecta();
            } else {
                waitFor(connected, [](const fs::path& f) { return fs::exists(f); });
                writeInvoice(committed);
                throw std::runtime_error("the station did not stop");
            }
        });
        finish();
        EXPECT_EQ(at<std::int32_t>(slurp(file("FACT.D01")), 0), m_documents + 3) << "the invoice";
        EXPECT_FALSE(holdsRecord(redo));
    }

    std::int32_t m_documents = 0, m_moves = 0;
    double m_balance = 0, m_stock = 0;
};

// A payment of the same customer: the charge keeps its record among the receivables,
// and the balance moves by both.
TEST_F(InvoiceCountedByADeadStation, APaymentOfItsCustomerFinishesItFirst) {
    whileTheInvoicesStationDies([&] {
        std::string payment = receivable("3", 10, "      2", 10.0, date(21, 3, 2024), 'N');
        PARAM_DOCTO d{};
        d.record = payment.data();
        if (query(ERPLINK_OP_WRITE_RECEIVABLE, &d) != 1)
            throw std::runtime_error("the payment was refused: " + std::to_string(d.error));
    });
    const std::string receivables = slurp(file("CUEN.D01"));
    ASSERT_EQ(at<std::int32_t>(receivables, 0), m_moves + 2) << "the charge and the payment";
    const auto first = static_cast<unsigned>(m_moves) + 1;
    const std::string charge = recordOf(file("CUEN.D01"), 89, first);
    const std::string paid = recordOf(file("CUEN.D01"), 89, first + 1);
    EXPECT_EQ(charge[6], 1) << "the charge keeps its record";
    EXPECT_EQ(charge.substr(7, 7), "      2");
    EXPECT_DOUBLE_EQ(at<double>(charge, 32), 174.0);
    EXPECT_EQ(paid[6], 10);
    EXPECT_DOUBLE_EQ(at<double>(paid, 32), 10.0);
    for (unsigned n : {first, first + 1}) {
        const std::string r = recordOf(file("CUEN.D01"), 89, n);
        EXPECT_EQ(findKey(file("CUEN1.X01"), 16, r.substr(0, 5) + r.substr(23, 9) + r[6] + r[79]),
                  n);
    }
    EXPECT_DOUBLE_EQ(at<double>(recordOf(file("CLIE.D01"), 580, 3), 252), m_balance + 174.0 - 10.0)
        << "the balance moved by the invoice and by the payment";
}

// An entry of a product the invoice sells, costed into the inventory movements
// (operation 14): the stock moves by both.
TEST_F(InvoiceCountedByADeadStation, AnEntryOfItsProductCostedFinishesItFirst) {
    whileTheInvoicesStationDies([&] {
        std::string entry(121, '\0');
        text(entry, 0, 16, "A001");
        entry[16] = '1';
        text(entry, 17, 10, "COMPRA");
        entry.replace(32, 3, date(21, 3, 2024));
        put(entry, 39, 5.0);
        put(entry, 55, 10.0);
        put(entry, 63, 10.0);
        entry[71] = '1';
        text(entry, 81, 2, "PZ");
        double out = 0;
        if (query(ERPLINK_OP_COST_MOVEMENT, entry.data(), &out) != 1)
            throw std::runtime_error("the entry was not costed");
    });
    EXPECT_DOUBLE_EQ(at<double>(recordOf(file("INVE.D01"), 361, 1), 179), m_stock - 3.0 + 5.0)
        << "the stock moved by the invoice and by the entry";
}

}  // namespace
}  // namespace erplinktest
