#pragma once
// A store database from the shipped dictionary, with a change log bound to it and its
// logs open, and helpers to read and seed log rows.

#include "StoreFixture.h"
#include "changelog/MBitacora.h"
#include "testsupport/TestSupport.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace changelog_test {

QString qpath(const std::filesystem::path& path);

// A log row as the tests compare it.
struct Entry {
    std::string movimiento;  // "true"/"false" in a whole-table log
    bool precio = false;
    bool producto = false;
    bool imagen = false;
    bool fresh = false;  // ULTIMAACT is this test's time, not the seeded one
    friend bool operator==(const Entry&, const Entry&) = default;
};
std::ostream& operator<<(std::ostream& out, const Entry& entry);

// The ULTIMAACT given to seeded rows: long before any test runs.
QDateTime seededTime();

struct ChangeLogTest : ::testing::Test {
    // An installation's program folder with the store 1 in its Tiendas folder.
    sa::test::TempDir dir{"inst"};
    std::filesystem::path programFolder = dir / "bin";
    std::filesystem::path folder = programFolder / "Tiendas" / "Tienda1";
    std::unique_ptr<sa::tabledb::Session> session;
    std::unique_ptr<sa::tabledb::Database> db;
    std::unique_ptr<sa::changelog::TdtmBitacora> log;
    QDateTime started;

    ChangeLogTest();
    ~ChangeLogTest() override;

    // The entry of `key` (primary index values) in `table`, if any; the first row of
    // a whole-table log.
    std::optional<Entry> entry(const char* table, const QVariantList& key);
    long long count(const char* table);
    // Every row of every log, in the order of the logs and of their primary index:
    // "TABLE|field|field|..." without ULTIMAACT (Booleans as T/F), or with it.
    std::vector<std::string> dump(bool withTime = false);
    // A pending entry written straight into a log, dated seededTime().
    void seed(const char* table, const QVariantList& key, const char* movimiento,
              bool producto = false, bool precio = false, bool imagen = false);
};

}  // namespace changelog_test
