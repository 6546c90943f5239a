// A station that dies in the middle of an insert that splits pages must leave an index
// that the next station can go on using: every key inserted before is still found with
// its record, the walk gives the keys in order, and later inserts and deletes work.
// The dying station is a child process stopped right after each write of the split in
// turn (WriteCutter.h); another child then inserts and deletes, and the test checks
// the whole index against the keys and records it should hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ErpTestSupport.h"
#include "WriteCutter.h"
#include "erpfiles/ZubIdx.h"
#include "testsupport/TestSupport.h"

namespace {

using erptest::Station;

// Long keys: 17 entries a page, so splits come quickly and the tree grows deep.
constexpr short kKey = 50;

std::string key(int n) {
    char digits[64];
    std::snprintf(digits, sizeof digits, "K%049d", n);
    return std::string(digits, kKey);
}

// Whether the index's redo file holds a record for the next station to look at (a
// finished insert leaves the file, its record overwritten at the start).
bool holdsRedoRecord(const std::string& redo) {
    return std::filesystem::exists(redo) && sa::test::readFile(redo).rfind("ZIDXREDO", 0) == 0;
}

std::uint32_t headerRoot(const std::string& file) {
    std::uint32_t root = 0;
    std::memcpy(&root, file.data() + 4, 4);
    return root;
}

// An index holding key(4 * i) with record i for i = 1 .. count, inserted in ascending
// order, so that the rightmost pages are full and the next greater key splits them.
std::string ascendingIndex(const std::filesystem::path& file, int count) {
    ZubIdx index(file.c_str(), kKey);
    if (index.Crea(ZUB_MODE_SHARED_RW) != 0)
        return {};
    for (int i = 1; i <= count; ++i)
        if (!index.Alta(key(4 * i).c_str(), static_cast<unsigned>(i)))
            return {};
    index.Cierra(0);
    return sa::test::readFile(file);
}

struct Split {
    int keysBefore;  // the insert of key number keysBefore + 1 splits
    long writes;
    bool newRoot;
};

// The different splits met while inserting ascending keys: a leaf split taken in by
// its parent, splits of two and three levels, and each growth of the tree by a new
// root, each as the first insert that makes it.
std::vector<Split> splitsToTry(const std::filesystem::path& file) {
    std::vector<Split> found;
    std::set<std::pair<long, bool>> seen;
    ZubIdx index(file.c_str(), kKey);
    if (index.Crea(ZUB_MODE_SHARED_RW) != 0)
        return found;
    std::uint32_t root = 0;
    int newRoots = 0;
    for (int i = 1; i <= 4000 && newRoots < 3; ++i) {
        long before = erptest::writesMade();
        if (!index.Alta(key(4 * i).c_str(), static_cast<unsigned>(i)))
            return {};
        long writes = erptest::writesMade() - before;
        std::uint32_t nowRoot = headerRoot(sa::test::readFile(file));
        bool newRoot = nowRoot != root && root != 0;
        root = nowRoot;
        newRoots += newRoot;
        if (writes > 2 && seen.insert({writes, newRoot}).second)
            found.push_back({i - 1, writes, newRoot});
    }
    index.Cierra(0);
    return found;
}

// What the index should hold after the other station's work, the key being inserted
// when the first station died aside (it may be there or not).
struct Expected {
    std::map<std::string, unsigned> entries;
    std::string pending;
    unsigned pendingRecord = 0;
};

// The x-th of 40 keys put between the keys 4, 8, .. 4 * keysBefore (none equal).
int betweenKey(int x, int keysBefore) {
    if (keysBefore >= 40)
        return 4 * (1 + x * keysBefore / 40) + 1;
    return 4 * (1 + x % keysBefore) + 1 + x / keysBefore;
}

// Inserts keys between and after the existing ones (enough for several splits) and
// deletes every seventh key of those inserted before; answers whether all went well.
bool otherStationWork(ZubIdx& index, int keysBefore) {
    for (int x = 0; x < 40; ++x) {
        int between = betweenKey(x, keysBefore);
        if (!index.Alta(key(between).c_str(), 100000u + static_cast<unsigned>(between)))
            return false;
        int after = keysBefore + 2 + x;
        if (!index.Alta(key(4 * after).c_str(), static_cast<unsigned>(after)))
            return false;
    }
    for (int i = 3; i <= keysBefore; i += 7)
        if (!index.Baja(key(4 * i).c_str(), static_cast<unsigned>(i)))
            return false;
    return true;
}

Expected expectedAfter(int keysBefore) {
    Expected e;
    for (int i = 1; i <= keysBefore; ++i)
        if (i < 3 || (i - 3) % 7 != 0)
            e.entries[key(4 * i)] = static_cast<unsigned>(i);
    for (int x = 0; x < 40; ++x) {
        int between = betweenKey(x, keysBefore);
        e.entries[key(between)] = 100000u + static_cast<unsigned>(between);
        int after = keysBefore + 2 + x;
        e.entries[key(4 * after)] = static_cast<unsigned>(after);
    }
    e.pending = key(4 * (keysBefore + 1));
    e.pendingRecord = static_cast<unsigned>(keysBefore + 1);
    return e;
}

// Right after the death, before anyone finishes the split: every key inserted before
// is found with its record.
void checkSearches(const std::string& path, int keysBefore) {
    ZubIdx index(path.c_str(), kKey);
    ASSERT_EQ(index.Abre(), 0);
    for (int i = 1; i <= keysBefore; ++i) {
        unsigned found = 0;
        ASSERT_TRUE(index.Busca(key(4 * i).c_str(), &found, 0)) << "lost " << key(4 * i);
        ASSERT_EQ(found, static_cast<unsigned>(i));
    }
}

// Every expected key found with its record, and both walks give exactly the expected
// entries in key order (the pending key, when there, with its own record).
void checkIndex(const std::string& path, const Expected& expected) {
    ZubIdx index(path.c_str(), kKey);
    ASSERT_EQ(index.Abre(), 0);
    for (const auto& [k, record] : expected.entries) {
        unsigned found = 0;
        ASSERT_TRUE(index.Busca(k.c_str(), &found, 0)) << "lost " << k;
        ASSERT_EQ(found, record) << k;
    }
    std::vector<std::pair<std::string, unsigned>> forward, backward;
    for (unsigned r = 0; index.Mueve(&r, 1) && forward.size() < 10000;)
        forward.emplace_back(std::string(index.RetCve(), kKey), r);
    for (unsigned r = 0; index.Mueve(&r, 0) && backward.size() < 10000;)
        backward.emplace_back(std::string(index.RetCve(), kKey), r);
    std::map<std::string, unsigned> want = expected.entries;
    for (const auto& [k, r] : forward)
        if (k == expected.pending)
            want[k] = expected.pendingRecord;
    std::vector<std::pair<std::string, unsigned>> inOrder(want.begin(), want.end());
    EXPECT_EQ(forward, inOrder);
    std::vector<std::pair<std::string, unsigned>> reversed(inOrder.rbegin(), inOrder.rend());
    EXPECT_EQ(backward, reversed);
}

TEST(IndexSplitCrash, EveryKeySurvivesAStationDyingAtAnyWriteOfASplit) {
    sa::test::TempDir scan("scan");
    const std::vector<Split> splits = splitsToTry(scan / "SCAN.X01");
    ASSERT_GE(splits.size(), 4u) << "a leaf split, a two-level split and new roots";
    for (const Split& split : splits) {
        sa::test::TempDir baseDir("base");
        const std::string base = ascendingIndex(baseDir / "BASE.X01", split.keysBefore);
        ASSERT_FALSE(base.empty());
        const Expected expected = expectedAfter(split.keysBefore);
        bool completed = false;
        for (long cut = 1; !completed && cut <= 4 * split.writes + 8; ++cut) {
            SCOPED_TRACE("split after " + std::to_string(split.keysBefore) + " keys (" +
                         std::to_string(split.writes) + " writes" +
                         (split.newRoot ? ", new root" : "") + "), dying after write " +
                         std::to_string(cut));
            sa::test::TempDir dir("crash");
            const std::string path = (dir / "CLAVES.X01").string();
            sa::test::writeFile(path, base);
            // The next station either starts after the death, or was already working
            // on the index before it (then it has changed the index already, and must
            // notice that another station's split was left half done). A station that
            // was working keeps the redo file open (left cleared by earlier splits), and
            // must find the dying station's record written into it.
            const bool alreadyWorking = cut % 2 == 0;
            if (alreadyWorking)
                sa::test::writeFile(path + ".redo", "ZIDXDONE" + std::string(2000, '\0'));
            std::unique_ptr<ZubIdx> theirs;
            Station other({[&] {
                               theirs = std::make_unique<ZubIdx>(path.c_str(), kKey);
                               return theirs->Abre() == 0 && !theirs->Baja(key(3).c_str(), 3) &&
                                      theirs->StatFile() == 0;
                           },
                           [&] { return otherStationWork(*theirs, split.keysBefore); }});
            if (alreadyWorking) {
                ASSERT_TRUE(other.step(20000));
            }
            {
                Station dying({[&] {
                    ZubIdx index(path.c_str(), kKey);
                    if (index.Abre() != 0)
                        return false;
                    erptest::dieAfterWrites(cut);
                    bool inserted = index.Alta(expected.pending.c_str(), expected.pendingRecord);
                    erptest::dieAfterWrites(0);
                    return inserted;
                }});
                completed = dying.step(20000);
                dying.join();
            }
            checkSearches(path, split.keysBefore);
            if (!alreadyWorking) {
                ASSERT_TRUE(other.step(20000));
            }
            ASSERT_TRUE(other.step(20000)) << "the next station's inserts and deletes";
            ASSERT_TRUE(other.join());
            checkIndex(path, expected);
            if (HasFailure())
                return;
        }
        EXPECT_TRUE(completed) << "the insert never completed";
    }
}

TEST(IndexSplitCrash, ARedoRecordCutShortOrSpoiltIsDroppedUnused) {
    // The station died while writing its redo record (or the record was spoilt): the
    // index had not been touched, and the record must not be written into it.
    struct Case {
        const char* what;
        void (*spoil)(std::string&);
    } cases[] = {
        {"cut short", [](std::string& r) { r.resize(r.size() - 100); }},
        {"a page byte changed", [](std::string& r) { r[200] ^= 0x55; }},
        {"empty", [](std::string& r) { r.clear(); }},
        // What a death half-way through writing over an earlier, longer record leaves.
        {"cut short before an earlier record's bytes",
         [](std::string& r) {
             r.resize(r.size() - 100);
             r.append(3000, 'x');
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sa::test::TempDir dir("spoilt");
        const std::string path = (dir / "CLAVES.X01").string();
        const std::string redo = path + ".redo";
        const std::string base = ascendingIndex(path, 17);
        ASSERT_FALSE(base.empty());
        const Expected pending = expectedAfter(17);
        {
            Station dying({[&] {
                ZubIdx index(path.c_str(), kKey);
                if (index.Abre() != 0)
                    return false;
                erptest::dieAfterWrites(1);
                return index.Alta(pending.pending.c_str(), pending.pendingRecord);
            }});
            EXPECT_FALSE(dying.step(20000)) << "the station died";
            dying.join();
        }
        ASSERT_EQ(sa::test::readFile(path), base) << "nothing reached the index";
        std::string record = sa::test::readFile(redo);
        ASSERT_GT(record.size(), 1024u);
        c.spoil(record);
        sa::test::writeFile(redo, record);

        ZubIdx next(path.c_str(), kKey);
        ASSERT_EQ(next.Abre(), 0);
        ASSERT_TRUE(next.Alta(key(2).c_str(), 200));
        EXPECT_FALSE(holdsRedoRecord(redo));
        std::vector<std::pair<std::string, unsigned>> walk, want;
        for (unsigned r = 0; next.Mueve(&r, 1);)
            walk.emplace_back(std::string(next.RetCve(), kKey), r);
        want.emplace_back(key(2), 200);
        for (int i = 1; i <= 17; ++i)
            want.emplace_back(key(4 * i), static_cast<unsigned>(i));
        EXPECT_EQ(walk, want);
    }
}

TEST(IndexSplitCrash, ARedoRecordIsDroppedWhenAnotherProgramChangedTheIndexSince) {
    // The dying station got as far as its redo record; then a program that knows
    // nothing of the record (the ERP program) inserted a key that split the same page.
    // Writing the record's images now would throw that key away.
    sa::test::TempDir dir("foreign");
    const std::string path = (dir / "CLAVES.X01").string();
    const std::string redo = path + ".redo";
    ASSERT_FALSE(ascendingIndex(path, 17).empty());
    const Expected pending = expectedAfter(17);
    {
        Station dying({[&] {
            ZubIdx index(path.c_str(), kKey);
            if (index.Abre() != 0)
                return false;
            erptest::dieAfterWrites(1);
            return index.Alta(pending.pending.c_str(), pending.pendingRecord);
        }});
        EXPECT_FALSE(dying.step(20000)) << "the station died";
        dying.join();
    }
    ASSERT_TRUE(holdsRedoRecord(redo));
    std::filesystem::rename(redo, redo + ".aside");
    {
        ZubIdx erp(path.c_str(), kKey);
        ASSERT_EQ(erp.Abre(), 0);
        ASSERT_TRUE(erp.Alta(key(30).c_str(), 3000)) << "splits the full root leaf too";
        erp.Cierra(0);
    }
    std::filesystem::rename(redo + ".aside", redo);

    ZubIdx next(path.c_str(), kKey);
    ASSERT_EQ(next.Abre(), 0);
    ASSERT_TRUE(next.Alta(key(2).c_str(), 200));
    EXPECT_FALSE(holdsRedoRecord(redo));
    std::vector<std::pair<std::string, unsigned>> walk, want;
    for (unsigned r = 0; next.Mueve(&r, 1);)
        walk.emplace_back(std::string(next.RetCve(), kKey), r);
    for (int i = 1; i <= 17; ++i)
        want.emplace_back(key(4 * i), static_cast<unsigned>(i));
    want.emplace_back(key(30), 3000);
    want.emplace_back(key(2), 200);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(walk, want);
}

}  // namespace
