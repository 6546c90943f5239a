// A station killed at any write of a posting: an order (operation 6), a payment
// (operation 9) or a visitor made a customer (operation 8). For every write the
// posting makes, a child process posts on the company as it was and is stopped right
// after that write (WriteCutter.h); then a station connects and does what the store's
// poster does with a posting left unfinished: it looks in the ERP for what the dead
// station wrote, adopts it when found and otherwise posts again; and it goes on with a
// next posting. The company's files, read directly, must then show one whole posting:
// the control record never counting more records than the file holds, exactly one
// document (customer, movement), reached through each of its keys exactly once, no key
// leading past the count or to a record that is not its own, the stock or the balance
// moved exactly once, and the next posting numbered as if nothing had happened. The
// station that finishes a dead one's posting at its connection is itself killed at each
// of its writes too.
//
// The same file holds what the numbering does with a key left behind by a station
// that died between a key and its count (earlier writers wrote keys first), and what a
// connection answers for a data file whose count already exceeds its records.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "ErpLinkTesting.h"
#include "ErpRecords.h"
#include "WriteCutter.h"
#include "erpfiles/ZubIdx.h"
#include "erpfixture/ErpFixture.h"
#include "erplink/RedoRecord.h"
#include "testsupport/ChildProcess.h"

namespace erplinktest {
namespace {

enum class Kind { OrderNumberedByTheErp, OrderWithItsNumber, Payment, Customer };

struct Case {
    const char* name;
    Kind kind;
};
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// The entries of an index file in key order: (key, record).
std::vector<std::pair<std::string, unsigned>> entries(const fs::path& file, short keyLength) {
    std::vector<std::pair<std::string, unsigned>> all;
    ZubIdx index(file.c_str(), keyLength);
    if (index.Abre() != 0)
        throw std::runtime_error("cannot open " + file.string());
    unsigned record = 0;
    while (index.Mueve(&record, 1))
        all.emplace_back(std::string(index.RetCve(), static_cast<std::size_t>(keyLength)), record);
    index.Cierra(0);
    return all;
}

// Whether a redo file holds a record that a station would finish (RedoRecord.h).
bool holdsRedoRecord(const fs::path& file) {
    return fs::exists(file) && sa::erplink::RedoRecord::decode(slurp(file)).has_value();
}

// The control record and the records a data file counts: what its readers see (records
// beyond the count are nobody's).
std::string countedPart(const std::string& bytes, std::size_t length) {
    if (bytes.size() < length)
        return bytes;
    const auto count = static_cast<std::size_t>(std::max(at<std::int32_t>(bytes, 0), 0));
    return bytes.substr(0, std::min(bytes.size(), (count + 1) * length));
}

// The observation files of the postings: sales documents', customers', receivables'.
struct ObservationFile {
    const char* name;
    std::size_t length;
};
constexpr ObservationFile kObservationFiles[] = {
    {"OBFA.D01", 35}, {"OBCL.D01", 260}, {"OBCU.D01", 260}};

// What a company's data file shows: its count and the records it counts.
struct DataFile {
    std::int32_t count = 0;
    std::vector<std::string> records;  // 1..count, index 0 unused
};

DataFile dataFile(const fs::path& file, std::size_t length) {
    const std::string bytes = slurp(file);
    DataFile d;
    if (bytes.size() < length)
        throw std::runtime_error("no control record in " + file.string());
    d.count = at<std::int32_t>(bytes, 0);
    if (d.count < 0 || (static_cast<std::size_t>(d.count) + 1) * length > bytes.size())
        throw std::runtime_error(file.filename().string() + " counts " + std::to_string(d.count) +
                                 " records and holds " + std::to_string(bytes.size() / length - 1));
    d.records.resize(static_cast<std::size_t>(d.count) + 1);
    for (std::int32_t n = 1; n <= d.count; ++n)
        d.records[static_cast<std::size_t>(n)] =
            bytes.substr(static_cast<std::size_t>(n) * length, length);
    return d;
}

// Every entry of the index leads to a counted record that carries the entry's key
// (keyOf gives a record's key, empty for records the index does not hold), and every
// such record is reached by exactly one entry.
void expectEveryKeyLeadsToItsOwnRecordOnce(
    const fs::path& index, short keyLength, const DataFile& data,
    const std::function<std::string(const std::string&)>& keyOf) {
    std::map<unsigned, int> reached;
    for (const auto& [key, record] : entries(index, keyLength)) {
        ASSERT_GE(record, 1u) << index.filename();
        ASSERT_LE(record, static_cast<unsigned>(data.count))
            << index.filename() << ": a key leads past the count: " << key;
        EXPECT_EQ(keyOf(data.records[record]), key)
            << index.filename() << ": a key leads to a record that is not its own: " << record;
        ++reached[record];
    }
    for (std::int32_t n = 1; n <= data.count; ++n) {
        const std::string key = keyOf(data.records[static_cast<std::size_t>(n)]);
        if (key.empty())
            continue;
        EXPECT_EQ(reached[static_cast<unsigned>(n)], 1)
            << index.filename() << ": record " << n << " (" << key << ") reached by "
            << reached[static_cast<unsigned>(n)] << " keys";
    }
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    ::localtime_r(&now, &day);
    return date(day.tm_mday, day.tm_mon + 1, day.tm_year + 1900);
}

class PostingCrash : public FixtureErp, public testing::WithParamInterface<Case> {
protected:
    fs::path file(const char* name) const { return m_data / name; }
    Kind kind() const { return GetParam().kind; }

    void connect() {
        PARAM_CONEXION record = conexion();
        if (conecta(record) != 1)
            throw std::runtime_error("the company does not open: " + std::to_string(record.error) +
                                     " " + (record.message ? record.message : ""));
    }

    // ---- The posting, as its caller hands it over ---------------------------------------

    // The order of the store (key "  W0717" at 21) of customer 3, three lines of
    // products that carry stock (orders add to their quantity to deliver).
    std::string order(const std::string& number) const {
        std::string image = salesDocument(
            'P', "3", m_day, {{"A001", 2, 10.0}, {"B002", 1, 25.0}, {"C003", 4, 120.0}}, number);
        text(image, 21, 7, "W0717", true);
        return image;
    }
    std::string payment() const { return receivable("1", 10, "1", 10.0, m_day, 'S'); }
    std::string visitor() const {
        std::string r = customer("",
                                 "Papeler\xED"
                                 "a La Estrella del Norte");
        text(r, 317, 60, "estrella@ejemplo.mx");
        return r;
    }

    // Posts it (stopping the process after `dieAfter` writes when not 0): the key given.
    std::string post(long dieAfter = 0, const fs::path& writes = {}) {
        std::string image = kind() == Kind::Payment ? payment()
                            : kind() == Kind::Customer
                                ? visitor()
                                : order(kind() == Kind::OrderWithItsNumber ? "50" : "");
        PARAM_DOCTO d{};
        d.record = image.data();
        d.keepKey = kind() == Kind::OrderWithItsNumber ? 1 : 0;
        d.observation1 = kind() == Kind::Payment ? nullptr : "Entregar en bodega";
        const int operation = kind() == Kind::Payment    ? ERPLINK_OP_WRITE_RECEIVABLE
                              : kind() == Kind::Customer ? ERPLINK_OP_WRITE_CUSTOMER
                                                         : ERPLINK_OP_WRITE_SALES_DOCUMENT;
        const long before = erptest::writesMade();
        erptest::dieAfterWrites(dieAfter);
        const std::int32_t result = query(operation, &d);
        erptest::dieAfterWrites(0);
        if (result != 1)
            throw std::runtime_error("the posting was refused: " + std::to_string(d.error) + " " +
                                     (d.message ? d.message : ""));
        if (!writes.empty())
            sa::test::writeFile(writes, std::to_string(erptest::writesMade() - before));
        return d.key;
    }

    // What the store's poster looks for before posting again: a document of this
    // customer with the store's order key and date; a movement of this customer on
    // this invoice with this concept, amount and date; a customer with this name and
    // e-mail. Walked through the readers (operation 11), as the poster does.
    bool posted() {
        const std::int16_t entity = kind() == Kind::Payment ? 5 : kind() == Kind::Customer ? 3 : 1;
        const std::string wanted = kind() == Kind::Payment    ? payment()
                                   : kind() == Kind::Customer ? visitor()
                                                              : order("");
        auto matches = [&](const char* r) {
            switch (kind()) {
                case Kind::Payment:
                    return std::memcmp(r, wanted.data(), 5) == 0 && r[6] == wanted[6] &&
                           std::memcmp(r + 23, wanted.data() + 23, 9) == 0 &&
                           std::memcmp(r + 40, wanted.data() + 40, 3) == 0 &&
                           at<double>(std::string(r, 89), 32) == 10.0;
                case Kind::Customer:
                    return std::memcmp(r + 6, wanted.data() + 6, 60) == 0 &&
                           std::memcmp(r + 317, wanted.data() + 317, 60) == 0;
                default:
                    return r[0] == '1' && r[1] == 'P' &&
                           std::memcmp(r + 9, wanted.data() + 9, 5) == 0 &&
                           std::memcmp(r + 21, wanted.data() + 21, 7) == 0 &&
                           std::memcmp(r + 28, wanted.data() + 28, 3) == 0;
            }
        };
        bool found = false;
        if (act(entity, 1) == 1 && act(entity, 5) == 1) {
            do {
                if (act(entity, 3) != 1 || m_reader.record == nullptr)
                    throw std::runtime_error("a record could not be read");
                found = matches(static_cast<const char*>(m_reader.record));
            } while (!found && act(entity, 4) == 1);
        }
        act(entity, 2);
        return found;
    }
    std::int32_t act(std::int16_t entity, std::int16_t action) {
        m_reader = PARAM_LECTURA{};
        m_reader.entity = entity;
        m_reader.action = action;
        return query(ERPLINK_OP_READER_ACTION, &m_reader);
    }

    // The poster's repetition, then a next posting of the same kind whose key is kept.
    void repeatAndGoOn(const fs::path& keys) {
        connect();
        std::string given = "adopted";
        if (!posted())
            given = post();
        if (!posted())
            throw std::runtime_error("posted, and not found afterwards");
        std::string next;
        if (kind() == Kind::Payment) {
            std::string second = receivable("2", 10, "     3", 1.0, m_day, 'N');
            PARAM_DOCTO d{};
            d.record = second.data();
            if (query(ERPLINK_OP_WRITE_RECEIVABLE, &d) != 1)
                throw std::runtime_error("the next payment was refused");
            next = d.key;
        } else if (kind() == Kind::Customer) {
            std::string other = customer("", "Abarrotes Siguiente");
            PARAM_DOCTO d{};
            d.record = other.data();
            if (query(ERPLINK_OP_WRITE_CUSTOMER, &d) != 1)
                throw std::runtime_error("the next customer was refused");
            next = d.key;
        } else {
            std::string other = salesDocument('P', "2", m_day, {{"D004", 1, 85.5}});
            PARAM_DOCTO d{};
            d.record = other.data();
            if (query(ERPLINK_OP_WRITE_SALES_DOCUMENT, &d) != 1)
                throw std::runtime_error("the next order was refused");
            next = d.key;
        }
        desconecta();
        sa::test::writeFile(keys, given + "\n" + next);
    }

    // ---- What the files must show ------------------------------------------------------

    void expectOneWholeOrder(const std::string& next) {
        const DataFile docs = dataFile(file("FACT.D01"), 260);
        const std::string number = kind() == Kind::OrderWithItsNumber ? "     50" : "      4";
        int ours = 0;
        for (std::int32_t n = 1; n <= docs.count; ++n) {
            const std::string& r = docs.records[static_cast<std::size_t>(n)];
            if (r[0] != '1' || r.compare(21, 7, "  W0717") != 0)
                continue;
            ++ours;
            EXPECT_EQ(r.substr(1, 8), "P" + number);
            ASSERT_EQ(at<std::int16_t>(r, 122), 3);
            // Its observation text, counted.
            const DataFile texts = dataFile(file("OBFA.D01"), 35);
            const std::int32_t text = at<std::int32_t>(r, 114);
            ASSERT_GE(text, 1);
            ASSERT_LE(text, texts.count) << "an observation past the count";
            EXPECT_EQ(texts.records[static_cast<std::size_t>(text)].substr(4, 18),
                      "Entregar en bodega");
            for (unsigned l = 1; l <= 3; ++l) {
                ASSERT_LE(static_cast<std::int32_t>(n + l), docs.count) << "a line past the count";
                EXPECT_EQ(docs.records[static_cast<std::size_t>(n) + l].substr(0, 9), "2P" + number)
                    << "line " << l;
            }
        }
        EXPECT_EQ(ours, 1) << "documents of the order";
        auto header = [](const std::string& r) { return r[0] == '1'; };
        expectEveryKeyLeadsToItsOwnRecordOnce(
            file("FACT1.X01"), 8, docs,
            [&](const std::string& r) { return header(r) ? r.substr(1, 8) : std::string(); });
        expectEveryKeyLeadsToItsOwnRecordOnce(
            file("FACT2.X01"), 13, docs, [&](const std::string& r) {
                return header(r) ? r.substr(9, 5) + r[1] + r.substr(2, 7) : std::string();
            });
        expectEveryKeyLeadsToItsOwnRecordOnce(
            file("FACT3.X01"), 11, docs, [&](const std::string& r) {
                return header(r) ? std::string{r[1], r[30], r[29], r[28]} + r.substr(2, 7)
                                 : std::string();
            });
        // Stock to deliver moved once for each line.
        const DataFile products = dataFile(file("INVE.D01"), 361);
        EXPECT_EQ(at<double>(products.records[1], 171), 2.0) << "A001";
        EXPECT_EQ(at<double>(products.records[2], 171), 1.0) << "B002";
        EXPECT_EQ(at<double>(products.records[3], 171), 4.0) << "C003";
        EXPECT_EQ(at<double>(products.records[4], 171), 2.0)
            << "D004: the first order and the next";
        // The next order takes the number after it.
        EXPECT_EQ(next, kind() == Kind::OrderWithItsNumber ? "     51" : "      5");
    }

    void expectOnePayment(const std::string& next) {
        const DataFile moves = dataFile(file("CUEN.D01"), 89);
        const std::string wanted = payment();
        int ours = 0;
        for (std::int32_t n = 1; n <= moves.count; ++n) {
            const std::string& r = moves.records[static_cast<std::size_t>(n)];
            ours += r.compare(0, 5, wanted, 0, 5) == 0 && r[6] == wanted[6] &&
                    r.compare(23, 9, wanted, 23, 9) == 0 && at<double>(r, 32) == 10.0;
        }
        EXPECT_EQ(ours, 1) << "movements of the payment";
        EXPECT_EQ(moves.count, 4) << "the fixture's two, the payment and the next";
        expectEveryKeyLeadsToItsOwnRecordOnce(
            file("CUEN1.X01"), 16, moves,
            [](const std::string& r) { return r.substr(0, 5) + r.substr(23, 9) + r[6] + r[79]; });
        const DataFile customers = dataFile(file("CLIE.D01"), 580);
        EXPECT_NEAR(at<double>(customers.records[1], 252), m_balance - 10.0, 1e-9)
            << "the balance moved once";
        EXPECT_EQ(next, "        3");
    }

    void expectOneCustomer(const std::string& next) {
        const DataFile customers = dataFile(file("CLIE.D01"), 580);
        const std::string wanted = visitor();
        std::vector<std::int32_t> ours;
        for (std::int32_t n = 1; n <= customers.count; ++n) {
            const std::string& r = customers.records[static_cast<std::size_t>(n)];
            if (r.compare(6, 60, wanted, 6, 60) == 0)
                ours.push_back(n);
        }
        ASSERT_EQ(ours.size(), 1u) << "customers of the visitor";
        EXPECT_EQ(customers.records[static_cast<std::size_t>(ours[0])].substr(0, 5), "    6");
        EXPECT_EQ(customers.count, 8) << "the fixture's six, the visitor and the next";
        EXPECT_EQ(at<std::int32_t>(slurp(file("CLIE.D01")), 4), 7) << "the last number given";
        expectEveryKeyLeadsToItsOwnRecordOnce(file("CLIE1.X01"), 5, customers,
                                              [](const std::string& r) { return r.substr(0, 5); });
        // The name's masks lead to it once each, and no mask leads past the count.
        std::map<std::string, int> masks;
        for (const auto& [mask, record] : entries(file("CLIE2.X01"), 4)) {
            EXPECT_LE(record, static_cast<unsigned>(customers.count)) << "mask " << mask;
            if (record == static_cast<unsigned>(ours[0]))
                ++masks[mask];
        }
        const std::map<std::string, int> expected = {
            {"PAPE", 1}, {"LA  ", 1}, {"ESTR", 1}, {"DEL ", 1}, {"NORT", 1}};
        EXPECT_EQ(masks, expected);
        EXPECT_EQ(next, "    7");
    }

    // ---- Runs ---------------------------------------------------------------------

    const char* dataName() const {
        return kind() == Kind::Payment    ? "CUEN.D01"
               : kind() == Kind::Customer ? "CLIE.D01"
                                          : "FACT.D01";
    }
    std::size_t dataLength() const {
        return kind() == Kind::Payment ? 89 : kind() == Kind::Customer ? 580 : 260;
    }

    // Keeps the company as it is (restore() puts it back), posts undisturbed, has the
    // poster repeat (it adopts the posting) and go on, and keeps the files the posting
    // moves as they must end up: the writes the posting made.
    long undisturbed() {
        m_snapshot = m_dir / "antes";
        fs::copy(m_data, m_snapshot, fs::copy_options::recursive);
        const fs::path count = m_dir / "writes";
        sa::test::runInChildren(1, [&](int) {
            connect();
            post(0, count);
            desconecta();
        });
        const long writes = std::stol(sa::test::readFile(count));
        EXPECT_FALSE(repeat().empty());
        for (const char* name : {"INVE.D01", "ACUM.D01", "CLIE.D01"})
            m_moved[name] = slurp(file(name));
        for (const ObservationFile& o : kObservationFiles)
            m_moved[o.name] = countedPart(slurp(file(o.name)), o.length);
        return writes;
    }
    void restore() {
        fs::remove_all(m_data);
        fs::copy(m_snapshot, m_data, fs::copy_options::recursive);
    }
    // The poster's repetition and the next posting in a station of their own: the next
    // posting's key, empty when they failed.
    std::string repeat() {
        const fs::path keys = m_dir / "keys";
        fs::remove(keys);
        sa::test::runInChildren(1, [&](int) {
            try {
                repeatAndGoOn(keys);
            } catch (const std::exception& e) {
                sa::test::writeFile(keys, std::string("failed: ") + e.what());
                throw;
            }
        });
        if (!fs::exists(keys))
            return std::string();
        const std::string answers = sa::test::readFile(keys);
        if (answers.rfind("failed: ", 0) == 0) {
            ADD_FAILURE() << answers;
            return std::string();
        }
        return answers.substr(answers.find('\n') + 1);
    }
    // After a death: the repetition, then the files show one whole posting.
    void expectOneWholePostingOnceRepeated() {
        const std::string next = repeat();
        ASSERT_FALSE(next.empty()) << "the posting could not be repeated";
        switch (kind()) {
            case Kind::Payment:
                expectOnePayment(next);
                break;
            case Kind::Customer:
                expectOneCustomer(next);
                break;
            default:
                expectOneWholeOrder(next);
                EXPECT_EQ(slurp(file("ACUM.D01")), m_moved["ACUM.D01"]) << "sales accumulated once";
                EXPECT_EQ(slurp(file("INVE.D01")), m_moved["INVE.D01"]) << "stock moved once";
                break;
        }
        if (kind() == Kind::Payment) {
            EXPECT_EQ(slurp(file("CLIE.D01")), m_moved["CLIE.D01"]) << "the balance moved once";
        }
        // The texts of the posting counted once: none of a posting that was cut.
        for (const ObservationFile& o : kObservationFiles)
            EXPECT_EQ(countedPart(slurp(file(o.name)), o.length), m_moved[o.name])
                << o.name << ": observation texts that no posting owns";
        for (const char* name : {"FACT.D01", "CUEN.D01", "CLIE.D01"})
            EXPECT_FALSE(holdsRedoRecord(file(name).string() + ".redo")) << "a redo record stays";
    }

    void SetUp() override {
        FixtureErp::SetUp();
        if (HasFatalFailure())
            return;
        m_day = today();
        if (kind() == Kind::OrderNumberedByTheErp || kind() == Kind::OrderWithItsNumber) {
            // Sales accumulated: the order adds to its month too. A first order makes the
            // months up to this one, so that the order under test only adds.
            sa::erpfixture::setParameter(m_erp, 1, 39, 'S');
            sa::test::runInChildren(1, [&](int) {
                connect();
                std::string first = salesDocument('P', "1", m_day, {{"D004", 1, 85.5}});
                PARAM_DOCTO d{};
                d.record = first.data();
                if (query(ERPLINK_OP_WRITE_SALES_DOCUMENT, &d) != 1)
                    throw std::runtime_error("the first order was refused");
                desconecta();
            });
        }
        m_balance = at<double>(recordOf(file("CLIE.D01"), 580, 1), 252);
    }

    std::string m_day;
    double m_balance = 0;
    PARAM_LECTURA m_reader{};
    fs::path m_snapshot;
    std::map<std::string, std::string> m_moved;
};

TEST_P(PostingCrash, AStationKilledAtAnyWriteLeavesOneWholePostingOnceItIsRepeated) {
    // Undisturbed: the posting with the writes it makes, then the poster's repetition
    // (which adopts it) and the next posting. The files the posting moves must end up
    // as these.
    const long writes = undisturbed();
    ASSERT_GE(writes, 4);
    for (long n = 1; n <= writes; ++n) {
        SCOPED_TRACE("stopped after write " + std::to_string(n) + " of " + std::to_string(writes));
        restore();
        sa::test::runInChildren(1, [&](int) {
            connect();
            post(n);
            throw std::runtime_error("the station did not stop");
        });
        expectOneWholePostingOnceRepeated();
        if (HasFailure())
            break;
    }
}

// A station that finishes what a dead one left (at its connection) dies itself at any
// of its writes: the next station finishes it the same way.
TEST_P(PostingCrash, AStationKilledAtAnyWriteWhileFinishingADeadOnesPostingLeavesItWhole) {
    const long writes = undisturbed();
    // The first write after which the posting counts and its redo record stays: the
    // control record, after which the keys and the changes are still to be made.
    const std::int32_t counted = dataFile(m_snapshot / dataName(), dataLength()).count;
    long committed = 0;
    for (long n = 1; n <= writes && committed == 0; ++n) {
        restore();
        sa::test::runInChildren(1, [&](int) {
            connect();
            post(n);
            throw std::runtime_error("the station did not stop");
        });
        if (holdsRedoRecord(file(dataName()).string() + ".redo") &&
            dataFile(file(dataName()), dataLength()).count > counted)
            committed = n;
    }
    ASSERT_NE(committed, 0) << "no write leaves the posting counted with its redo record";
    ASSERT_LT(committed, writes) << "nothing left to finish";

    // The writes the finishing connection makes.
    const fs::path count = m_dir / "finishing";
    sa::test::runInChildren(1, [&](int) {
        const long before = erptest::writesMade();
        connect();
        sa::test::writeFile(count, std::to_string(erptest::writesMade() - before));
        desconecta();
    });
    const long finishing = std::stol(sa::test::readFile(count));
    ASSERT_GE(finishing, 2) << "a key or a change, and the redo record cleared";

    for (long m = 1; m <= finishing; ++m) {
        SCOPED_TRACE("the finisher stopped after write " + std::to_string(m) + " of " +
                     std::to_string(finishing));
        restore();
        sa::test::runInChildren(1, [&](int) {
            connect();
            post(committed);
            throw std::runtime_error("the station did not stop");
        });
        sa::test::runInChildren(1, [&](int) {
            erptest::dieAfterWrites(m);
            connect();
            throw std::runtime_error("the finishing station did not stop");
        });
        expectOneWholePostingOnceRepeated();
        if (HasFailure())
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Postings, PostingCrash,
                         testing::Values(Case{"OrderNumberedByTheErp", Kind::OrderNumberedByTheErp},
                                         Case{"OrderWithItsNumber", Kind::OrderWithItsNumber},
                                         Case{"Payment", Kind::Payment},
                                         Case{"Customer", Kind::Customer}),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// ---- A station connected before another died -------------------------------------------

// The documents' reader of a station connected before another station died finishes
// the dead station's order, counted but without its keys yet, before it reads: the
// poster's search finds it and does not write it again.
// Whether the connected station wrote an order of its own first, so that it keeps the
// redo file open (RedoRecord.h) when the other station writes its record into it.
struct Before {
    const char* name;
    bool wroteFirst;
};
void PrintTo(const Before& before, std::ostream* out) {
    *out << before.name;
}

class StationConnectedBefore : public FixtureErp, public testing::WithParamInterface<Before> {};

TEST_P(StationConnectedBefore, FindsTheOrderOfAStationThatDiedRightAfterCountingIt) {
    const bool wroteFirst = GetParam().wroteFirst;
    const fs::path connected = m_dir / "connected";
    const fs::path found = m_dir / "found";
    const fs::path redo = m_data / "FACT.D01.redo";
    auto waitFor = [](const fs::path& file, const std::function<bool(const fs::path&)>& shows) {
        for (int i = 0; i < 2000 && !shows(file); ++i)
            ::usleep(5000);
        if (!shows(file))
            throw std::runtime_error("no " + file.string());
    };
    auto exists = [](const fs::path& file) { return fs::exists(file); };
    std::string image = salesDocument('P', "3", date(20, 3, 2024), {{"A001", 2, 10.0}});
    text(image, 21, 7, "W0718", true);
    sa::test::runInChildren(2, [&](int station) {
        PARAM_CONEXION c = conexion();
        if (station == 0) {
            if (conecta(c) != 1)
                throw std::runtime_error("no connection");
            if (wroteFirst) {
                std::string own = salesDocument('P', "2", date(20, 3, 2024), {{"B002", 1, 25.0}});
                PARAM_DOCTO d{};
                d.record = own.data();
                if (query(ERPLINK_OP_WRITE_SALES_DOCUMENT, &d) != 1)
                    throw std::runtime_error("the first order was refused");
            }
            sa::test::writeFile(connected, "");
            // The other station is in the middle of its order; the reader waits for
            // its reservation, which its death lets go.
            waitFor(redo, holdsRedoRecord);
            PARAM_LECTURA r{};
            auto act = [&](std::int16_t action) {
                r = PARAM_LECTURA{};
                r.entity = 1;
                r.action = action;
                return query(ERPLINK_OP_READER_ACTION, &r);
            };
            std::string number;
            if (act(1) == 1 && act(5) == 1) {
                do {
                    if (act(3) == 1 && r.record != nullptr &&
                        std::memcmp(static_cast<const char*>(r.record) + 21, image.data() + 21,
                                    7) == 0)
                        number.assign(static_cast<const char*>(r.record) + 2, 7);
                } while (number.empty() && act(4) == 1);
            }
            act(2);
            desconecta();
            sa::test::writeFile(found, number);
        } else {
            waitFor(connected, exists);
            if (conecta(c) != 1)
                throw std::runtime_error("no connection");
            PARAM_DOCTO d{};
            d.record = image.data();
            // The records, the redo record, the count: then it dies.
            erptest::dieAfterWrites(3);
            query(ERPLINK_OP_WRITE_SALES_DOCUMENT, &d);
            throw std::runtime_error("the station did not stop");
        }
    });
    // The fixture's documents take records 1 to 8; a first order takes 9 and 10.
    EXPECT_EQ(sa::test::readFile(found), wroteFirst ? "      4" : "      3");
    EXPECT_EQ(findKey(m_data / "FACT1.X01", 8, wroteFirst ? "P      4" : "P      3"),
              wroteFirst ? 11u : 9u);
    EXPECT_EQ(at<double>(recordOf(m_data / "INVE.D01", 361, 1), 171), 2.0);
    EXPECT_FALSE(holdsRedoRecord(redo));
}

INSTANTIATE_TEST_SUITE_P(Stations, StationConnectedBefore,
                         testing::Values(Before{"WithoutARedoFileYet", false},
                                         Before{"KeepingTheRedoFileOpen", true}),
                         [](const testing::TestParamInfo<Before>& info) {
                             return info.param.name;
                         });

// ---- A key left behind, a count beyond the records --------------------------------------

struct LeftKey {
    const char* name;
    const char* index;  // the index file
    short keyLength;
    bool duplicates;
    std::string key;  // the key the posting gives
    unsigned record;  // where the key was left: past the count
};

void PrintTo(const LeftKey& left, std::ostream* out) {
    *out << left.name;
}

class KeyLeftBehind : public FixtureErp, public testing::WithParamInterface<LeftKey> {};

// A station of an earlier writer died between a key and its count: the key leads past
// the count, to the record the next posting takes (the fixture's payment shares its key
// with the payment written here, in the receivables' index of duplicates). The numbering takes the
// key out instead of refusing the number for ever (unique index) or keying the record twice (index
// of duplicates).
TEST_P(KeyLeftBehind, IsTakenOutByTheNextNumberingOfTheSameKey) {
    const LeftKey& left = GetParam();
    {
        std::unique_ptr<ZubIdx> index =
            left.duplicates
                ? std::make_unique<ZubIdxDup>((m_data / left.index).c_str(), left.keyLength)
                : std::make_unique<ZubIdx>((m_data / left.index).c_str(), left.keyLength);
        ASSERT_EQ(index->Abre(), 0);
        std::string key = left.key;
        key.resize(100, '\0');
        ASSERT_TRUE(index->Alta(key.c_str(), left.record));
        index->Cierra(0);
    }
    PARAM_CONEXION c = conexion();
    ASSERT_EQ(conecta(c), 1) << (c.message ? c.message : "");
    std::string image;
    int operation = 0;
    if (std::string(left.index) == "FACT1.X01") {
        image = salesDocument('P', "3", date(20, 3, 2024), {{"A001", 1, 10.0}});
        operation = ERPLINK_OP_WRITE_SALES_DOCUMENT;
    } else if (std::string(left.index) == "CLIE1.X01") {
        image = customer("", "Abarrotes La Llave");
        operation = ERPLINK_OP_WRITE_CUSTOMER;
    } else {
        image = receivable("1", 10, "1", 10.0, date(20, 3, 2024), 'S');
        operation = ERPLINK_OP_WRITE_RECEIVABLE;
    }
    PARAM_DOCTO d{};
    d.record = image.data();
    ASSERT_EQ(query(operation, &d), 1) << d.error << " " << (d.message ? d.message : "");
    desconecta();
    std::vector<unsigned> leading;
    for (const auto& [key, record] : entries(m_data / left.index, left.keyLength))
        if (key == left.key)
            leading.push_back(record);
    EXPECT_EQ(std::count(leading.begin(), leading.end(), left.record), 1)
        << "one key to the record written";
}

INSTANTIATE_TEST_SUITE_P(Postings, KeyLeftBehind,
                         testing::Values(LeftKey{"Order", "FACT1.X01", 8, false, "P      3", 9},
                                         LeftKey{"Customer", "CLIE1.X01", 5, false, "    6", 7},
                                         LeftKey{"Payment", "CUEN1.X01", 16, true,
                                                 std::string("    1        1\x0A") + "S", 3}),
                         [](const testing::TestParamInfo<LeftKey>& info) {
                             return info.param.name;
                         });

// A data file whose control record counts more records than it holds (what a station
// of an earlier writer left when it died between the count and the records) is not
// guessed at: the company is refused, with the damaged file's error and no other box.
class CountBeyondRecords : public FixtureErp {};

TEST_F(CountBeyondRecords, RefuseTheCompanyAsDamagedWithNoOtherBox) {
    const fs::path documents = m_data / "FACT.D01";
    std::string bytes = slurp(documents);
    ASSERT_EQ(bytes.size(), 9u * 260) << "eight documents' records";
    put<std::int32_t>(bytes, 0, 11);
    sa::test::writeFile(documents, bytes);
    Boxes boxes;
    PARAM_CONEXION c = conexion();
    EXPECT_EQ(conecta(c), 0);
    EXPECT_EQ(c.error, ERPLINK_ERR_DAMAGED);
    EXPECT_STREQ(c.message,
                 "El archivo se encuentra da\xF1"
                 "ado o es de una versi\xF3n incorrecta.");
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
}

}  // namespace
}  // namespace erplinktest
