// bench_erplink: the main road's ERP end, a web order becoming an ERP order document.
//
// Ours: a fixture ERP company (tools/erpfixture) is copied into a fresh folder and
// connected (not timed); then 10,000 orders of 5 lines each are written through
// operation 6 of EjecutaQueryVaro (the ERP numbers them: control record and folio
// counter under the reservation of record 0, keys in three indexes, the customer's due
// date and seller, the seller's commission, stock to deliver moved for each line
// under the product file's reservation, a redo record that lets the next station
// finish a write cut short) and read back through the readers (operation 11 on entity
// 1: first, then next and read to the end, each document with its lines).
// The baseline is the plain version of the same bytes: each document's records (the
// header and its five lines, 260 bytes each, as ours lays them out) written in one
// write at the end of a data file opened beforehand, and read back in order, one read
// per document, without index, numbering, locking or redo work. Ours writes a document
// in one call and reads a header with its lines in one read, so each side makes one
// call per document for the records. Neither side syncs to disk; opening and
// connecting are outside the clock. The sides run in turns, each run on fresh files;
// the best run of each counts, and the output shows the spread of the runs.
//
// An optional argument sets the number of orders (for profiling a smaller run).
//
// Output ends with
//     ratio write-read: X.XX   (ours / baseline)
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchcommon/BenchRatio.h"
#include "benchcommon/BenchScale.h"
#include "erpfixture/ErpFixture.h"
#include "erplink/ErpLinkApi.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultOrders = 10000;
constexpr int kLines = 5;
constexpr std::size_t kRecord = 260;
constexpr std::size_t kLine = 163;  // a line as operation 6 takes it
const int kRounds = sa::bench::rounds(5);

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
        const int written = static_cast<int>(orders.size());
        if (documents != written + 3 || lines != written * kLines + 5 || sum <= 0)
            throw std::runtime_error("read back " + std::to_string(documents) + " documents");
    }

    void finish() { EjecutaQueryVaro(ERPLINK_OP_DISCONNECT, nullptr, nullptr); }
};

// A document as ours lays it out in the data file: the header, then each line's bytes
// in a record of its own (zeros past them).
std::string documentRecords(const std::string& image) {
    std::string records((kLines + 1) * kRecord, '\0');
    records.replace(0, kRecord, image, 0, kRecord);
    for (int n = 0; n < kLines; ++n)
        records.replace((n + 1) * kRecord, kLine, image, kRecord + n * kLine, kLine);
    return records;
}

struct Baseline {
    fs::path file;
    std::vector<std::string> documents;
    int fd = -1;

    void prepare() {
        finish();
        fd = ::open(file.c_str(), O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC, 0644);
        if (fd < 0)
            throw std::runtime_error("cannot create the baseline file");
    }

    void run() {
        off_t at = 0;
        for (const std::string& records : documents) {
            if (::pwrite(fd, records.data(), records.size(), at) !=
                static_cast<ssize_t>(records.size()))
                throw std::runtime_error("baseline write");
            at += static_cast<off_t>(records.size());
        }
        const std::size_t size = (kLines + 1) * kRecord;
        std::vector<char> buffer(size);
        int documentsRead = 0;
        double sum = 0;
        for (off_t from = 0; from < at; from += static_cast<off_t>(size)) {
            if (::pread(fd, buffer.data(), size, from) != static_cast<ssize_t>(size))
                throw std::runtime_error("baseline read");
            ++documentsRead;
            double quantity;
            std::memcpy(&quantity, buffer.data() + kRecord + 25, sizeof quantity);
            sum += quantity;
        }
        if (documentsRead != static_cast<int>(documents.size()) || sum <= 0)
            throw std::runtime_error("baseline read back");
    }

    void finish() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void printSpread(const char* side, const std::vector<double>& seconds) {
    std::printf("%s: min %.3f s, median %.3f s, max %.3f s over %zu runs\n", side,
                *std::min_element(seconds.begin(), seconds.end()), median(seconds),
                *std::max_element(seconds.begin(), seconds.end()), seconds.size());
}

}  // namespace

int main(int argc, char** argv) {
    // 100 orders in the short mode (BenchScale.h).
    const int count = argc > 1 ? std::atoi(argv[1]) : sa::bench::sized(kDefaultOrders, 100);
    if (count < 1) {
        std::fprintf(stderr, "usage: bench_erplink [orders]\n");
        return 2;
    }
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
        std::vector<std::string> documents;
        orders.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            orders.push_back(order(i));
            documents.push_back(documentRecords(orders.back()));
        }

        Ours ours{root / "ours", orders};
        Baseline baseline{root / "baseline.D01", documents};
        fs::create_directories(ours.root);
        std::vector<double> oursRuns, baselineRuns;
        double bestWriting = 0;
        for (int round = 0; round < kRounds; ++round) {
            const double seconds =
                sa::bench::bestSeconds([&] { ours.run(); }, 1, [&] { ours.prepare(templateErp); });
            if (oursRuns.empty() || seconds < *std::min_element(oursRuns.begin(), oursRuns.end()))
                bestWriting = ours.writing;
            oursRuns.push_back(seconds);
            ours.finish();
            baselineRuns.push_back(
                sa::bench::bestSeconds([&] { baseline.run(); }, 1, [&] { baseline.prepare(); }));
            baseline.finish();
        }
        const double best = *std::min_element(oursRuns.begin(), oursRuns.end());
        const double bestBaseline = *std::min_element(baselineRuns.begin(), baselineRuns.end());
        std::printf("%d orders of %d lines written and read back\n", count, kLines);
        std::printf("ours: writing %.3f s, reading %.3f s\n", bestWriting, best - bestWriting);
        printSpread("ours", oursRuns);
        printSpread("baseline", baselineRuns);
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
