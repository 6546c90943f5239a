// bench_erplink: the main road's ERP end, a web order becoming an ERP order document.
//
// Ours: a fixture ERP company (tools/erpfixture) is copied into a fresh folder and
// connected (not timed); then 10,000 orders of 5 lines each are written through
// operation 6 of EjecutaQueryVaro (the ERP numbers them: control record and folio
// counter under the reservation of record 0, keys in three indexes, the customer's due
// date and seller, the seller's commission, stock to deliver moved for each line
// under the product file's reservation) and read back through the readers (operation
// 11 on entity 1: first, then next and read to the end, each document with its lines).
// The baseline writes the same 60,000 records of 260 bytes as plain appends to a data
// file, one write per record, and reads them back in order, one read per record,
// without index, numbering or locking work. (Ours writes a document's lines in one
// write once their stock has moved, and reads a header with the lines after it in one
// read; the baseline keeps one call per record.) Neither side syncs to disk. The sides
// run in turns, each run on fresh files; the best run of each counts.
//
// Output ends with
//     ratio write-read: X.XX   (ours / baseline)
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchcommon/BenchRatio.h"
#include "erpfixture/ErpFixture.h"
#include "erplink/ErpLinkApi.h"

namespace {

namespace fs = std::filesystem;

constexpr int kOrders = 10000;
constexpr int kLines = 5;
constexpr std::size_t kRecord = 260;
constexpr std::size_t kLine = 163;  // a line as operation 6 takes it
constexpr int kRounds = 3;

template <typename T>
void put(std::string& record, std::size_t at, T value) {
    std::memcpy(record.data() + at, &value, sizeof value);
}

void text(std::string& record, std::size_t at, std::size_t width, const std::string& value,
          bool right = false) {
    std::string field = value.substr(0, width);
    field = right ? std::string(width - field.size(), ' ') + field
                  : field + std::string(width - field.size(), ' ');
    record.replace(at, width, field);
}

// Order i as the store hands it over: blank number, customer 1 to 5, five lines of
// the fixture's products, each line's 163 bytes right after the header.
std::string order(int i) {
    static const char* const products[kLines] = {"A001", "B002", "C003", "D004", "A001"};
    std::string image(kRecord + kLines * kLine, '\0');
    std::string h(kRecord, '\0');
    h[0] = '1';
    h[1] = 'P';
    text(h, 2, 7, "");
    text(h, 9, 5, std::to_string(1 + i % 5), true);
    h[14] = ' ';
    h[15] = 'A';
    text(h, 16, 5, "");
    text(h, 21, 7, std::to_string(i + 1), true);
    const char day[] = {static_cast<char>(1 + i % 28), 5, 124};
    h.replace(28, 3, day, 3);
    h.replace(31, 3, day, 3);
    double subtotal = 0;
    for (int n = 0; n < kLines; ++n)
        subtotal += (n + 1) * 10.0;
    put(h, 37, subtotal);
    put(h, 53, subtotal * 0.16);
    text(h, 85, 25, "Tarjeta");
    put<std::int16_t>(h, 122, kLines);
    text(h, 124, 44, "");
    text(h, 168, 9, "");
    text(h, 177, 2, "1", true);
    put(h, 179, 1.0);
    image.replace(0, kRecord, h);
    for (int n = 0; n < kLines; ++n) {
        std::string p(kLine, '\0');
        p[0] = '2';
        p[1] = 'P';
        text(p, 2, 7, "");
        text(p, 9, 16, products[n]);
        put(p, 25, 1.0 + n);
        put(p, 33, 1.0 + n);
        put(p, 41, 10.0);
        put(p, 61, 16.0f);
        p[111] = ' ';
        p[112] = 1;
        p[138] = 'I';
        image.replace(kRecord + n * kLine, kLine, p);
    }
    return image;
}

void copyTree(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
}

struct Ours {
    fs::path root;
    std::vector<std::string> orders;
    double writing = 0;  // seconds of the last run's writes

    void prepare(const fs::path& templateErp) {
        copyTree(templateErp, root / "erp");
        PARAM_CONEXION c{};
        const std::string program = (root / "erp").string() + "/";
        const std::string data = (root / "erp" / "datos01").string() + "/";
        std::snprintf(c.programDir, sizeof c.programDir, "%s", program.c_str());
        std::snprintf(c.dataDir, sizeof c.dataDir, "%s", data.c_str());
        c.company = 1;
        c.version[0] = 3;
        if (EjecutaQueryVaro(ERPLINK_OP_CONNECT, &c, nullptr) != 1)
            throw std::runtime_error(std::string("cannot connect: ") +
                                     (c.message ? c.message : ""));
    }

    void run() {
        const auto start = std::chrono::steady_clock::now();
        for (std::string image : orders) {
            PARAM_DOCTO d{};
            d.record = image.data();
            if (EjecutaQueryVaro(ERPLINK_OP_WRITE_SALES_DOCUMENT, &d, nullptr) != 1)
                throw std::runtime_error("an order was not written: " + std::to_string(d.error));
        }
        writing = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        PARAM_LECTURA l{};
        l.entity = 1;
        l.action = 1;
        if (ProcesoLectura(&l) != 1)
            throw std::runtime_error("no reader");
        int documents = 0, lines = 0;
        double sum = 0;
        l.action = 5;
        for (bool more = ProcesoLectura(&l) == 1; more;) {
            l.action = 3;
            if (ProcesoLectura(&l) != 1)
                throw std::runtime_error("a document was not read");
            ++documents;
            lines += l.lines;
            double quantity;
            std::memcpy(&quantity, static_cast<const char*>(l.record) + kRecord + 25,
                        sizeof quantity);
            sum += quantity;
            l.action = 4;
            more = ProcesoLectura(&l) == 1;
        }
        l.action = 2;
        ProcesoLectura(&l);
        // The fixture's three documents (5 lines) and the orders.
        if (documents != kOrders + 3 || lines != kOrders * kLines + 5 || sum <= 0)
            throw std::runtime_error("read back " + std::to_string(documents) + " documents");
    }

    void finish() { EjecutaQueryVaro(ERPLINK_OP_DISCONNECT, nullptr, nullptr); }
};

struct Baseline {
    fs::path file;
    std::vector<std::string> orders;

    void run() {
        const int fd = ::open(file.c_str(), O_CREAT | O_TRUNC | O_RDWR | O_APPEND, 0644);
        if (fd < 0)
            throw std::runtime_error("cannot create the baseline file");
        for (const std::string& image : orders)
            for (std::size_t r = 0; r * kRecord < image.size(); ++r)
                if (::write(fd, image.data() + r * kRecord, kRecord) !=
                    static_cast<ssize_t>(kRecord))
                    throw std::runtime_error("baseline write");
        ::lseek(fd, 0, SEEK_SET);
        char record[kRecord];
        int documents = 0;
        double sum = 0;
        for (int i = 0; i < kOrders; ++i) {
            for (int r = 0; r <= kLines; ++r)
                if (::read(fd, record, kRecord) != static_cast<ssize_t>(kRecord))
                    throw std::runtime_error("baseline read");
            ++documents;
            double quantity;
            std::memcpy(&quantity, record + 25, sizeof quantity);
            sum += quantity;
        }
        ::close(fd);
        if (documents != kOrders || sum <= 0)
            throw std::runtime_error("baseline read back");
    }
};

}  // namespace

int main() {
    char pattern[] = "/tmp/bench_erplinkXXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    try {
        const fs::path templateErp = root / "template";
        sa::erpfixture::build({templateErp, templateErp / "datos01", 1});

        std::vector<std::string> orders;
        orders.reserve(kOrders);
        for (int i = 0; i < kOrders; ++i)
            orders.push_back(order(i));

        Ours ours{root / "ours", orders};
        Baseline baseline{root / "baseline.D01", orders};
        fs::create_directories(ours.root);
        double best = 1e300, bestBaseline = 1e300, bestWriting = 0;
        for (int round = 0; round < kRounds; ++round) {
            const double seconds =
                sa::bench::bestSeconds([&] { ours.run(); }, 1, [&] { ours.prepare(templateErp); });
            if (seconds < best) {
                best = seconds;
                bestWriting = ours.writing;
            }
            ours.finish();
            bestBaseline =
                std::min(bestBaseline, sa::bench::bestSeconds([&] { baseline.run(); }, 1));
        }
        std::printf("%d orders of %d lines written and read back\n", kOrders, kLines);
        std::printf("ours: writing %.3f s, reading %.3f s\n", bestWriting, best - bestWriting);
        sa::bench::printTiming("write-read", best, bestBaseline);
        sa::bench::printRatio("write-read", best, bestBaseline);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_erplink: %s\n", e.what());
        fs::remove_all(root);
        return 1;
    }
    fs::remove_all(root);
    return 0;
}
