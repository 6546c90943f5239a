// One million fixed-width keys (10 bytes, in random order) inserted into an ERP B-tree
// index and into an SQLite table with an index on the key, then one million random
// searches in both. Neither side keeps pages across calls that another station's
// change could make stale: every ERP search reads the header and its pages from the
// file; every SQLite statement is its own transaction, which checks the file's change
// counter before it trusts its cache. Neither side syncs to disk: SQLite runs in WAL
// mode with synchronous OFF, its quickest setting in which every statement's change is
// seen by another process at its next statement.
//
// Output ends with
//     ratio search: X.XX   (ERP time / SQLite time for the searches)
//     ratio insert: X.XX   (the same for the inserts)

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "ZubIdx.h"

namespace {

constexpr int kKeys = 1000000;
constexpr int kSearches = 1000000;
constexpr short kKeyLength = 10;

std::vector<std::string> makeKeys() {
    std::vector<std::string> keys(kKeys);
    for (int i = 0; i < kKeys; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%010d", i * 7 + 3);
        keys[i] = text;
    }
    std::mt19937 rng(12345);
    std::shuffle(keys.begin(), keys.end(), rng);
    return keys;
}

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

struct Sqlite {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* search = nullptr;
    explicit Sqlite(const std::string& path) {
        check(sqlite3_open(path.c_str(), &db), db, "open");
        check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF", nullptr, nullptr,
                           nullptr),
              db, "pragma");
        check(sqlite3_exec(db, "CREATE TABLE claves (clave TEXT NOT NULL, registro INTEGER)",
                           nullptr, nullptr, nullptr),
              db, "create");
        check(sqlite3_exec(db, "CREATE UNIQUE INDEX claves_clave ON claves (clave)", nullptr,
                           nullptr, nullptr),
              db, "index");
        check(sqlite3_prepare_v2(db, "INSERT INTO claves (clave, registro) VALUES (?, ?)", -1,
                                 &insert, nullptr),
              db, "prepare");
        check(sqlite3_prepare_v2(db, "SELECT registro FROM claves WHERE clave = ?", -1, &search,
                                 nullptr),
              db, "prepare");
    }
    ~Sqlite() {
        sqlite3_finalize(insert);
        sqlite3_finalize(search);
        sqlite3_close(db);
    }
};

}  // namespace

int main() {
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_btree-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir(buffer.data());
    int status = 0;
    try {
        const std::vector<std::string> keys = makeKeys();
        std::vector<int> probes(kSearches);
        std::mt19937 rng(777);
        std::uniform_int_distribution<int> pick(0, kKeys - 1);
        for (int& p : probes)
            p = pick(rng);

        ZubIdx index((dir / "CLAVES.X01").c_str(), kKeyLength);
        if (index.Crea(ZUB_MODE_SHARED_RW) != 0)
            throw std::runtime_error("cannot create the index");
        Sqlite sqlite((dir / "claves.sqlite").string());

        double oursInsert = sa::bench::bestSeconds(
            [&] {
                for (int i = 0; i < kKeys; ++i)
                    if (!index.Alta(keys[i].c_str(), static_cast<unsigned>(i + 1)))
                        throw std::runtime_error("insert refused: " + keys[i]);
            },
            1);
        double sqliteInsert = sa::bench::bestSeconds(
            [&] {
                for (int i = 0; i < kKeys; ++i) {
                    sqlite3_bind_text(sqlite.insert, 1, keys[i].data(), kKeyLength, SQLITE_STATIC);
                    sqlite3_bind_int(sqlite.insert, 2, i + 1);
                    check(sqlite3_step(sqlite.insert), sqlite.db, "insert");
                    sqlite3_reset(sqlite.insert);
                }
            },
            1);

        long found = 0;
        double oursSearch = sa::bench::bestSeconds(
            [&] {
                for (int p : probes) {
                    unsigned record = 0;
                    if (index.Busca(keys[p].c_str(), &record, 0) && record == unsigned(p + 1))
                        ++found;
                }
            },
            1);
        double sqliteSearch = sa::bench::bestSeconds(
            [&] {
                for (int p : probes) {
                    sqlite3_bind_text(sqlite.search, 1, keys[p].data(), kKeyLength, SQLITE_STATIC);
                    if (sqlite3_step(sqlite.search) == SQLITE_ROW &&
                        sqlite3_column_int(sqlite.search, 0) == p + 1)
                        ++found;
                    sqlite3_reset(sqlite.search);
                }
            },
            1);
        if (found != 2L * kSearches)
            throw std::runtime_error("a search missed a key");
        index.Cierra(0);

        sa::bench::printTiming("insert", oursInsert, sqliteInsert);
        sa::bench::printTiming("search", oursSearch, sqliteSearch);
        sa::bench::printRatio("search", oursSearch, sqliteSearch);
        sa::bench::printRatio("insert", oursInsert, sqliteInsert);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_btree: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return status;
}
