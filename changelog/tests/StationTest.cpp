// Two stations logging the same keys at the same moment: two helper processes
// (changelog_log_helper) started together on one store.
#include "ChangeLogFixture.h"

#include "testsupport/ChildProcess.h"

using namespace changelog_test;
using sa::test::ChildProcess;

namespace {

std::string line(ChildProcess& station) {
    return station.readLine(std::chrono::seconds(20)).value_or("<nothing>");
}

struct StationCase {
    const char* name;
    const char* first;  // what each station logs
    const char* second;
    const char* seeded;  // the entry pending for every key before, or nullptr
    const char* table;
    long long rows;          // rows of the log afterwards
    const char* movimiento;  // of every row (nullptr: not checked)
};

constexpr int kKeys = 20;

const StationCase kCases[] = {
    // Both add every key: one entry each, none lost to a key violation.
    {"both add", "alta", "alta", nullptr, "BCLIENTES", kKeys, "+"},
    // One deletes what the other changes: whatever the order, each key ends deleted
    // ('*' after '-' is nothing, '-' after '*' replaces it); a change slipping in
    // between the delete and the append of the deletion would lose it.
    {"delete against change", "baja", "cambio", "*", "BCLIENTES", kKeys, "-"},
    {"both change products", "producto", "producto", nullptr, "BPRODUCTOS", kKeys, "*"},
    // Both mark an empty whole-table log: one row.
    {"whole table", "politicas", "politicas", nullptr, "BPOLITICAS", 1, nullptr},
};

TEST_F(ChangeLogTest, TwoStationsLoggingTheSameKeysNeverDuplicateOrLoseAnEntry) {
    for (const StationCase& c : kCases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < sa::changelog::kBitacoras; ++i) {
            sa::tabledb::Table& t = log->tabla(static_cast<sa::changelog::Bitacora>(i));
            t.close();
            db->emptyTable(t.name());
        }
        if (c.seeded)
            for (int i = 0; i < kKeys; ++i)
                seed(c.table, {QStringLiteral("K%1").arg(i)}, c.seeded);

        const std::string store = folder.string();
        ChildProcess a(CHANGELOG_LOG_HELPER, {store, c.first, std::to_string(kKeys)});
        ChildProcess b(CHANGELOG_LOG_HELPER, {store, c.second, std::to_string(kKeys)});
        ASSERT_EQ(line(a), "ready");
        ASSERT_EQ(line(b), "ready");
        a.writeLine("go");
        b.writeLine("go");
        EXPECT_EQ(line(a), "done");
        EXPECT_EQ(line(b), "done");
        EXPECT_EQ(a.wait(), 0);
        EXPECT_EQ(b.wait(), 0);

        EXPECT_EQ(count(c.table), c.rows);
        if (c.movimiento) {
            for (int i = 0; i < kKeys; ++i) {
                QVariantList key{QStringLiteral("K%1").arg(i)};
                if (QLatin1String(c.table) == QLatin1String("BPRODUCTOS"))
                    key << 0;
                auto e = entry(c.table, key);
                ASSERT_TRUE(e) << i;
                EXPECT_EQ(e->movimiento, c.movimiento) << i;
            }
        }
    }
}

}  // namespace
