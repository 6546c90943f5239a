// One million fixed-width keys (10 bytes, in random order) inserted into an ERP B-tree
// index and into an SQLite table that is itself one B-tree keyed the same way (a
// WITHOUT ROWID table whose primary key is the key, holding the record number), then
// one million random searches in both. Both sides keep pages between calls in a cache
// of the same size, and neither trusts it past another station's change: every ERP
// operation first takes in the kernel's reports of writes to the index; every SQLite
// statement is its own transaction, which checks the WAL index before it trusts its
// cache. Neither side syncs to disk: SQLite runs in WAL mode with synchronous OFF, its
// quickest setting in which every statement's change is seen by another process at
// its next statement. SQLite's connection is opened without its per-call mutex (one
// thread, as ours), and both sides open their files and prepare outside the clock.
//
// The inserts keep the shape of ours: an ERP insert is in the file when it returns
// (another station finds the key at its next search, and the death of the inserting
// process loses nothing), so each SQLite insert is its own transaction too. For
// comparison only, the output also shows SQLite committing every 1,000 inserts and
// committing once for all of them: both do less than ours (a station sees no key of
// a batch before its commit, and a death loses the batch).
//
// Each side runs several times, ours and the baseline's in turn, each insert run into
// a new file; the best run of each counts.
//
// Output ends with
//     ratio search: X.XX   (ERP time / SQLite time for the searches)
//     ratio insert: X.XX   (the same for the inserts, each SQLite insert committed)

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchcommon/BenchRatio.h"
#include "benchcommon/BenchScale.h"
#include "erpfiles/IndexPageCache.h"
#include "erpfiles/ZubIdx.h"

namespace {

namespace fs = std::filesystem;

// The short mode (BenchScale.h): 2,000 keys and searches, one round.
const int kKeys = sa::bench::sized(1000000, 2000);
const int kSearches = sa::bench::sized(1000000, 2000);
constexpr short kKeyLength = 10;
const int kRounds = sa::bench::rounds(3);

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
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    explicit Sqlite(const std::string& path) {
        check(sqlite3_open_v2(path.c_str(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                              nullptr),
              db, "open");
        const std::string pragmas =
            "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF; PRAGMA cache_size=-" +
            std::to_string(sa::erpfiles::IndexPageCache::kBudgetPages *
                           sa::erpfiles::IndexPageCache::kPage / 1024);
        check(sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr), db, "pragma");
        check(sqlite3_exec(db,
                           "CREATE TABLE claves (clave BLOB PRIMARY KEY NOT NULL, "
                           "registro INTEGER) WITHOUT ROWID",
                           nullptr, nullptr, nullptr),
              db, "create");
        check(sqlite3_prepare_v2(db, "INSERT INTO claves (clave, registro) VALUES (?, ?)", -1,
                                 &insert, nullptr),
              db, "prepare");
        check(sqlite3_prepare_v2(db, "SELECT registro FROM claves WHERE clave = ?", -1, &search,
                                 nullptr),
              db, "prepare");
        check(sqlite3_prepare_v2(db, "BEGIN", -1, &begin, nullptr), db, "prepare");
        check(sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr), db, "prepare");
    }
    ~Sqlite() {
        sqlite3_finalize(insert);
        sqlite3_finalize(search);
        sqlite3_finalize(begin);
        sqlite3_finalize(commit);
        sqlite3_close(db);
    }
    void run(sqlite3_stmt* statement, const char* what) {
        check(sqlite3_step(statement), db, what);
        sqlite3_reset(statement);
    }
    // Inserts every key, committing after every `batch` of them (1: each its own
    // transaction, without BEGIN).
    void insertAll(const std::vector<std::string>& keys, int batch) {
        const int count = static_cast<int>(keys.size());
        for (int i = 0; i < count; ++i) {
            if (batch > 1 && i % batch == 0)
                run(begin, "begin");
            sqlite3_bind_blob(insert, 1, keys[static_cast<std::size_t>(i)].data(), kKeyLength,
                              SQLITE_STATIC);
            sqlite3_bind_int(insert, 2, i + 1);
            run(insert, "insert");
            if (batch > 1 && (i % batch == batch - 1 || i == count - 1))
                run(commit, "commit");
        }
    }
};

double seconds(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

void removeSqlite(const fs::path& file) {
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(file.string() + suffix);
}

}  // namespace

int main() {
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

        const fs::path indexFile = dir / "CLAVES.X01";
        const fs::path sqliteFile = dir / "claves.sqlite";
        std::unique_ptr<ZubIdx> index;
        std::unique_ptr<Sqlite> sqlite;

        // Inserts, each run into a new file; the last run's files serve the searches.
        const fs::path batchFile = dir / "lotes.sqlite";
        double oursInsert = 1e300, sqliteInsert = 1e300;
        double sqliteThousands = 1e300, sqliteOnce = 1e300;
        for (int round = 0; round < kRounds; ++round) {
            if (index)
                index->Cierra(0);
            index.reset();
            fs::remove(indexFile);
            index = std::make_unique<ZubIdx>(indexFile.c_str(), kKeyLength);
            if (index->Crea(ZUB_MODE_SHARED_RW) != 0)
                throw std::runtime_error("cannot create the index");
            oursInsert =
                std::min(oursInsert, seconds([&] {
                             for (int i = 0; i < kKeys; ++i)
                                 if (!index->Alta(keys[i].c_str(), static_cast<unsigned>(i + 1)))
                                     throw std::runtime_error("insert refused: " + keys[i]);
                         }));

            sqlite.reset();
            removeSqlite(sqliteFile);
            sqlite = std::make_unique<Sqlite>(sqliteFile.string());
            sqliteInsert = std::min(sqliteInsert, seconds([&] { sqlite->insertAll(keys, 1); }));

            for (const int batch : {1000, kKeys}) {
                removeSqlite(batchFile);
                Sqlite batched(batchFile.string());
                const double took = seconds([&] { batched.insertAll(keys, batch); });
                double& best = batch == 1000 ? sqliteThousands : sqliteOnce;
                best = std::min(best, took);
            }
            removeSqlite(batchFile);
        }

        double oursSearch = 1e300, sqliteSearch = 1e300;
        for (int round = 0; round < kRounds; ++round) {
            long found = 0;
            oursSearch = std::min(
                oursSearch, seconds([&] {
                    for (int p : probes) {
                        unsigned record = 0;
                        if (index->Busca(keys[p].c_str(), &record, 0) && record == unsigned(p + 1))
                            ++found;
                    }
                }));
            sqliteSearch = std::min(sqliteSearch, seconds([&] {
                                        for (int p : probes) {
                                            sqlite3_bind_blob(sqlite->search, 1, keys[p].data(),
                                                              kKeyLength, SQLITE_STATIC);
                                            if (sqlite3_step(sqlite->search) == SQLITE_ROW &&
                                                sqlite3_column_int(sqlite->search, 0) == p + 1)
                                                ++found;
                                            sqlite3_reset(sqlite->search);
                                        }
                                    }));
            if (found != 2L * kSearches)
                throw std::runtime_error("a search missed a key");
        }
        index->Cierra(0);

        sa::bench::printTiming("insert", oursInsert, sqliteInsert);
        std::printf("insert against SQLite committing every 1,000: baseline %.3f s, %.2f\n",
                    sqliteThousands, oursInsert / sqliteThousands);
        std::printf("insert against SQLite committing once: baseline %.3f s, %.2f\n", sqliteOnce,
                    oursInsert / sqliteOnce);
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
