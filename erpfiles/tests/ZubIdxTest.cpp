/*
 * Checks a page-based tree index by its answers and by the exact bytes it leaves on disk. Small
 * helpers build page images, some damaged on purpose, which are compared with the file or written
 * to it before an index opens it. The usual path is Crea or Abre, then Alta and Baja to change
 * entries, then Busca to take a place and Mueve to step from it, a record of 0 starting a new
 * walk. A randomised test compares the same calls with an in-memory model. Work for another
 * process goes into the steps of a Station, run by step and ended by join.
 */
#include "erpfiles/ZubIdx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ErpTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using erptest::BoxRecorder;
using erptest::Station;

// Copies the value in the machine's own byte order, so the result is little-endian, as the
// expected page images need, on a little-endian machine.
std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

// Builds page 0: the last page number, the root page number, the check bytes 00 03 and zeros, 4 +
// 4 + 2 + 1014 = 1024 bytes. The length 2 is passed because the literal begins with a zero byte,
// which would otherwise end the string at once. A root of 0 stands for an empty tree.
std::string header(std::uint32_t last, std::uint32_t root) {
    return le32(last) + le32(root) + std::string("\x00\x03", 2) + std::string(1014, '\0');
}

// The zero padding makes byte order agree with number order, so ascending n gives ascending keys.
// The result is 10 characters for n from 0 to 999999999, for example K000000030 for 30.
std::string key10(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "K%09d", n);
    return text;
}

// Gives a test its own directory and index path. The path is built from dir, so dir must stay
// declared before it. The two aliases below share this fixture and only sort the tests into two
// suites.
struct IndexFile : testing::Test {
    sa::test::TempDir dir{"idx"};
    std::string path = (dir / "CLIE1.X01").string();
    BoxRecorder boxes;
    // Reads the page from disk and not through the index object, so it shows what was really
    // written. Page 0 is the header, and tree pages start at 1.
    std::string page(int n) { return sa::test::readFile(path).substr(std::size_t(n) * 1024, 1024); }
};

using IndexLayout = IndexFile;
using IndexSearch = IndexFile;

TEST_F(IndexLayout, ANewIndexIsAHeaderWithAnEmptyTree) {
    ZubIdx index(path.c_str(), 10);
    ASSERT_EQ(index.Crea(ZUB_MODE_SHARED_RW), 0);
    EXPECT_EQ(sa::test::readFile(path), header(0, 0));
    // Preset to a value the search cannot leave by accident: the 0 expected below proves that a
    // failed search writes the record.
    unsigned record = 99;
    EXPECT_FALSE(index.Busca("K000000001", &record, 0));
    EXPECT_EQ(record, 0u);
    record = 0;
    EXPECT_FALSE(index.Mueve(&record, 1));
    EXPECT_FALSE(index.Mueve(&record, 0));
    EXPECT_TRUE(boxes.boxes().empty());
}

// With 3-byte keys an entry takes 4 + 3 + 4 = 11 bytes: the child to its left, the key, the
// record. One more child follows the last entry. The keys go in out of order, so the ascending
// image shows that Alta shifts entries to make room.
TEST_F(IndexLayout, EntriesSitInAscendingOrderWithTheirChildrenAndRecords) {
    ZubIdx index(path.c_str(), 3);
    ASSERT_EQ(index.Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_TRUE(index.Alta("BBB", 20));
    ASSERT_TRUE(index.Alta("AAA", 10));
    ASSERT_TRUE(index.Alta("CCC", 30));
    EXPECT_EQ(page(0), header(1, 1));
    std::string node = std::string(1, '\x03') + le32(0) + "AAA" + le32(10) + le32(0) + "BBB" +
                       le32(20) + le32(0) + "CCC" + le32(30) + le32(0);
    EXPECT_EQ(page(1), node + std::string(1024 - node.size(), '\0'));
}

// A page has 1024 - 1 - 4 = 1019 bytes for entries of 10 + 8, so it holds 56 and the 57th key
// splits it into 29 + 1 + 27. The old leaf stays page 1, the new right page is 2 and the new root
// is 3.
TEST_F(IndexLayout, TheFirstSplitKeepsTwentyNineLeftMovesOneUpAndTwentySevenRight) {
    ZubIdx index(path.c_str(), 10);
    ASSERT_EQ(index.Crea(ZUB_MODE_SHARED_RW), 0);
    for (int n = 1; n <= 57; ++n)
        ASSERT_TRUE(index.Alta(key10(n).c_str(), static_cast<unsigned>(100 + n)));
    EXPECT_EQ(page(0), header(3, 3));
    // The count bytes are 29 and 27 in hexadecimal.
    std::string left(1, '\x1D'), right(1, '\x1B');
    for (int n = 1; n <= 29; ++n)
        left += le32(0) + key10(n) + le32(100 + n);
    left += le32(0);
    for (int n = 31; n <= 57; ++n)
        right += le32(0) + key10(n) + le32(100 + n);
    right += le32(0);
    std::string root = std::string(1, '\x01') + le32(1) + key10(30) + le32(130) + le32(2);
    // The comparison includes the zeros after the last child, so the bytes of the entries that
    // moved out of page 1 must have been cleared as well.
    EXPECT_EQ(page(1), left + std::string(1024 - left.size(), '\0'));
    EXPECT_EQ(page(2), right + std::string(1024 - right.size(), '\0'));
    EXPECT_EQ(page(3), root + std::string(1024 - root.size(), '\0'));
}

TEST_F(IndexLayout, AWrongCheckValueFailsTheOpenWithoutABox) {
    sa::test::writeFile(path,
                        le32(0) + le32(0) + std::string("\x01\x03", 2) + std::string(1014, '\0'));
    ZubIdx index(path.c_str(), 10);
    EXPECT_EQ(index.Abre(), 1);
    EXPECT_EQ(index.GetHandle(), 0);
    EXPECT_TRUE(boxes.boxes().empty());
    unsigned record = 0;
    EXPECT_FALSE(index.Busca("K000000001", &record, 0));
}

TEST_F(IndexLayout, DamagedPagesFailTheSearchWithoutReadingPastThePage) {
    struct Case {
        const char* what;
        // Just the leading bytes of the page; the loop below pads them with zeros to 1024.
        std::string page1;
        // Goes into the header as the last page number. With 0, the root number 1 already lies
        // beyond it.
        std::uint32_t last;
    } cases[] = {
        {"count 0", std::string(1, '\0'), 1},
        {"count above the page's maximum", std::string(1, '\x39'), 1},
        {"negative count", std::string(1, '\x80'), 1},
        {"a child beyond the last page",
         std::string(1, '\x01') + le32(9) + key10(5) + le32(1) + le32(0), 1},
        {"a child pointing at its own page",
         std::string(1, '\x01') + le32(1) + key10(5) + le32(1) + le32(0), 1},
        {"a root beyond the last page",
         std::string(1, '\x01') + le32(0) + key10(5) + le32(1) + le32(0), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sa::test::writeFile(path,
                            header(c.last, 1) + c.page1 + std::string(1024 - c.page1.size(), '\0'));
        ZubIdx index(path.c_str(), 10);
        // The answer is left unchecked on purpose: damage may be noticed at the open or later, and
        // in both cases the calls below must fail. The key searched, number 1, is smaller than the
        // stored number 5, so the search goes down through the first child, the one that is
        // damaged in the child cases.
        index.Abre();
        unsigned record = 0;
        EXPECT_FALSE(index.Busca(key10(1).c_str(), &record, 0));
        record = 0;
        EXPECT_FALSE(index.Mueve(&record, 1));
        EXPECT_FALSE(index.Alta(key10(1).c_str(), 1));
    }
}

// The header is a good one, so it is the key length alone that makes the open fail. Alta must then
// refuse too, as the object has no open index.
TEST_F(IndexLayout, AKeyLongerThanFiftyBytesIsRefused) {
    sa::test::writeFile(path, header(0, 0));
    ZubIdx index(path.c_str(), 51);
    EXPECT_EQ(index.Abre(), 1);
    EXPECT_FALSE(index.Alta(std::string(51, 'x').c_str(), 1));
}

// A failed Busca still takes a place: CCC is missing, so the object stands on DDD and answers
// record 4, and the next Mueve goes on to FFF. When no greater key exists the record becomes 0.
TEST_F(IndexSearch, FindsExactKeysAndStopsAtTheNextGreaterOne) {
    ZubIdx index(path.c_str(), 3);
    ASSERT_EQ(index.Crea(ZUB_MODE_SHARED_RW), 0);
    for (auto [k, r] : {std::pair<const char*, unsigned>{"BBB", 2}, {"DDD", 4}, {"FFF", 6}})
        ASSERT_TRUE(index.Alta(k, r));
    unsigned record = 0;
    EXPECT_TRUE(index.Busca("DDD", &record, 0));
    EXPECT_EQ(record, 4u);
    EXPECT_STREQ(index.RetCve(), "DDD");
    EXPECT_FALSE(index.Busca("CCC", &record, 0));
    EXPECT_EQ(record, 4u) << "the first greater key";
    EXPECT_TRUE(index.Mueve(&record, 1));
    EXPECT_EQ(record, 6u);
    EXPECT_FALSE(index.Busca("ZZZ", &record, 0));
    EXPECT_EQ(record, 0u) << "every key is smaller";

    EXPECT_FALSE(index.Alta("DDD", 9)) << "a unique index refuses a key it holds";
    EXPECT_TRUE(index.Busca("DDD", &record, 0));
    EXPECT_EQ(record, 4u);
}

// Baja needs the key and its record to match, and it marks the entry by setting the record to 0
// while the key stays in the page. Hence 0 cannot serve as a live record number, and Busca for the
// deleted BBB moves on to CCC and answers false with record 3.
TEST_F(IndexSearch, ADeletedEntryStaysButIsNeitherFoundNorWalked) {
    ZubIdx index(path.c_str(), 3);
    ASSERT_EQ(index.Crea(ZUB_MODE_SHARED_RW), 0);
    for (auto [k, r] : {std::pair<const char*, unsigned>{"AAA", 1}, {"BBB", 2}, {"CCC", 3}})
        ASSERT_TRUE(index.Alta(k, r));
    EXPECT_FALSE(index.Baja("BBB", 7)) << "another record";
    EXPECT_FALSE(index.Baja("BBB", 0));
    EXPECT_TRUE(index.Baja("BBB", 2));
    std::string node = page(1);
    // The second entry starts at byte 1 + 11 = 12. Its key follows the 4-byte child, at 16, and
    // its record follows the 3-byte key, at 19.
    EXPECT_EQ(node.substr(1 + 11 + 4, 3), "BBB");
    EXPECT_EQ(node.substr(1 + 11 + 7, 4), le32(0));
    unsigned record = 0;
    EXPECT_FALSE(index.Busca("BBB", &record, 0));
    EXPECT_EQ(record, 3u);
    std::vector<unsigned> forward, backward;
    for (record = 0; index.Mueve(&record, 1);)
        forward.push_back(record);
    for (record = 0; index.Mueve(&record, 0);)
        backward.push_back(record);
    EXPECT_EQ(forward, (std::vector<unsigned>{1, 3}));
    EXPECT_EQ(backward, (std::vector<unsigned>{3, 1}));
    EXPECT_TRUE(index.Alta("BBB", 8)) << "a deleted key does not block";
    EXPECT_TRUE(index.Busca("BBB", &record, 0));
    EXPECT_EQ(record, 8u);
}

TEST_F(IndexSearch, AWalkOverDeletedEntriesLeavesTheRecordOfTheLastEntryReached) {
    ZubIdx index(path.c_str(), 3), other(path.c_str(), 3);
    ASSERT_EQ(index.Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(other.Abre(), 0);
    for (auto [k, r] : {std::pair<const char*, unsigned>{"AAA", 1}, {"BBB", 2}, {"CCC", 3}})
        ASSERT_TRUE(index.Alta(k, r));
    ASSERT_TRUE(index.Baja("BBB", 2));
    ASSERT_TRUE(index.Baja("CCC", 3));

    // Set to a number no entry has, so that the 0 checked next must have been written by the
    // search.
    unsigned record = 9;
    EXPECT_FALSE(index.Busca("BBB", &record, 0));
    EXPECT_EQ(record, 0u) << "the walk from the deleted BBB ended on the deleted CCC";
    record = 9;
    EXPECT_FALSE(index.Busca("CCC", &record, 0));
    EXPECT_EQ(record, 0u) << "the deleted CCC is the last entry: every live key is smaller";
    ASSERT_TRUE(index.Busca("AAA", &record, 0));
    EXPECT_EQ(record, 1u);
    EXPECT_FALSE(index.Mueve(&record, 1));
    EXPECT_EQ(record, 0u) << "the walk past the end reached the deleted BBB and CCC";

    // The other object's failed search leaves nothing to restore after an insert: its
    // next walk is refused instead of starting again at the first key.
    EXPECT_FALSE(other.Busca("BBB", &record, 0));
    ASSERT_TRUE(index.Alta("ABB", 4));
    ASSERT_EQ(other.StatFile(), ZUB_ST_CHANGED);
    record = 7;
    EXPECT_FALSE(other.Mueve(&record, 1));
    EXPECT_EQ(other.StatFile(), 1);
    // Neither the first key's record nor that of the new ABB may appear, which rules out a walk
    // that silently began again.
    EXPECT_NE(record, 1u);
    EXPECT_NE(record, 4u);
}

TEST_F(IndexSearch, AWalkOverALeafRootGoesBothWaysAndEndsAtBothEnds) {
    ZubIdx index(path.c_str(), 3);
    ASSERT_EQ(index.Crea(ZUB_MODE_SHARED_RW), 0);
    for (auto [k, r] : {std::pair<const char*, unsigned>{"MMM", 2}, {"AAA", 1}, {"ZZZ", 3}})
        ASSERT_TRUE(index.Alta(k, r));
    unsigned record = 0;
    std::string keys;
    while (index.Mueve(&record, 1))
        keys += index.RetCve();
    EXPECT_EQ(keys, "AAAMMMZZZ");
    EXPECT_TRUE(index.Mueve(&record, 1)) << "past the end the next walk starts at the first key";
    EXPECT_EQ(record, 1u);
    keys.clear();
    // The object still stands on the last key it reached; setting the record to 0 makes Mueve
    // ignore that place and start from the far end, here the greatest key.
    for (record = 0; index.Mueve(&record, 0);)
        keys += index.RetCve();
    EXPECT_EQ(keys, "ZZZMMMAAA");
    ASSERT_TRUE(index.Busca("MMM", &record, 0));
    ASSERT_TRUE(index.Mueve(&record, 0));
    EXPECT_EQ(record, 1u);
    EXPECT_FALSE(index.Mueve(&record, 0));
}

// Bytes FF sort after the characters used in the keys, so AB followed by FF FF lies just past the
// keys that begin with AB, and the last of them, AB07, is the answer. For AA no key has the
// prefix, and the call answers false instead of settling for a neighbour.
TEST_F(IndexSearch, TheLastKeyWithAPrefixIsFoundWithTheRestOfTheKeyAllOnes) {
    ZubIdx index(path.c_str(), 4);
    ASSERT_EQ(index.Crea(ZUB_MODE_SHARED_RW), 0);
    for (auto [k, r] : {std::pair<const char*, unsigned>{"AB01", 1}, {"AB07", 2}, {"AC00", 3}})
        ASSERT_TRUE(index.Alta(k, r));
    unsigned record = 0;
    EXPECT_TRUE(index.BuscaUltimaParcial("AB\xFF\xFF", &record, 1));
    EXPECT_EQ(record, 2u);
    EXPECT_FALSE(index.BuscaUltimaParcial("AA\xFF\xFF", &record, 1));
    EXPECT_TRUE(index.BuscaPrimeraParcial("AB07", &record, 1));
    EXPECT_EQ(record, 2u);
}

// A new entry goes before its equals, so inserting records 1, 2, 3 gives the walk 3, 2, 1. Since
// the key alone does not tell the entries apart, Baja picks the one whose record matches.
TEST_F(IndexSearch, DuplicatesGoBeforeTheEqualKeysAndAreDeletedOneByOne) {
    ZubIdxDup index(path.c_str(), 3);
    ASSERT_EQ(index.Crea(ZUB_MODE_SHARED_RW), 0);
    EXPECT_EQ(index.TipoFile(), ZUB_KIND_IDX_DUP);
    ASSERT_TRUE(index.Alta("AAA", 1));
    ASSERT_TRUE(index.Alta("AAA", 2));
    ASSERT_TRUE(index.Alta("AAA", 3));
    std::vector<unsigned> records;
    for (unsigned r = 0; index.Mueve(&r, 1);)
        records.push_back(r);
    EXPECT_EQ(records, (std::vector<unsigned>{3, 2, 1}));
    EXPECT_TRUE(index.Baja("AAA", 2));
    records.clear();
    for (unsigned r = 0; index.Mueve(&r, 1);)
        records.push_back(r);
    EXPECT_EQ(records, (std::vector<unsigned>{3, 1}));
    unsigned r = 0;
    EXPECT_TRUE(index.Busca("AAA", &r, 0));
    EXPECT_EQ(r, 3u);
    EXPECT_TRUE(index.Baja("AAA", 3));
    EXPECT_TRUE(index.Busca("AAA", &r, 0)) << "the search goes past deleted equal keys";
    EXPECT_EQ(r, 1u);
}

// Random work against a model of the index: inserts, deletes and searches on keys drawn
// from a small or a large pool (many or few duplicates), with short keys (small pages,
// deep trees) and long ones. After each round the whole index is walked both ways and
// every live key is searched.
struct ModelCase {
    short keyLength;
    // The number of operations, deletes included, not the number of different keys.
    int keys;
    // Keys are made from numbers below this, so a small pool brings many repeats.
    int pool;
    bool duplicates;
    // Fixes the random sequence, so a failing case can be run again exactly.
    unsigned seed;
};

void PrintTo(const ModelCase& c, std::ostream* out) {
    *out << "key " << c.keyLength << ", " << c.keys << " operations on " << c.pool << " keys"
         << (c.duplicates ? " with duplicates" : "");
}

class IndexModel : public testing::TestWithParam<ModelCase> {};

// Writes n at the right end of a field of spaces, keeping just the last digits if it is too long,
// then overwrites the first character with a letter chosen by n % 3. For example n = 17 and length
// 10 give C, seven spaces and 17. Different numbers give different keys as long as the digits fit
// in length - 1.
std::string makeKey(int n, short length) {
    std::string key(static_cast<std::size_t>(length), ' ');
    std::string digits = std::to_string(n);
    key.replace(key.size() - std::min(digits.size(), key.size()),
                std::min(digits.size(), key.size()),
                digits.substr(digits.size() - std::min(digits.size(), key.size())));
    // Spreads neighbouring numbers over three separate key ranges, so the order of the keys
    // differs from that of the numbers.
    key[0] = static_cast<char>('A' + n % 3);
    return key;
}

TEST_P(IndexModel, AgreesWithAReferenceModel) {
    const ModelCase c = GetParam();
    sa::test::TempDir dir("model");
    std::string path = (dir / "IDX.X01").string();
    std::unique_ptr<ZubIdx> index(c.duplicates ? new ZubIdxDup(path.c_str(), c.keyLength)
                                               : new ZubIdx(path.c_str(), c.keyLength));
    ASSERT_EQ(index->Crea(ZUB_MODE_SHARED_RW), 0);
    std::map<std::string, std::deque<unsigned>> model;  // records in walk order
    std::mt19937 rng(c.seed);
    // Starts at 1 because a record of 0 marks a deleted entry.
    unsigned nextRecord = 1;
    // Holds the same pairs as the model in a flat list, so that a victim can be drawn by position.
    // Both must change together, or the find below would miss its record.
    std::vector<std::pair<std::string, unsigned>> live;

    for (int op = 0; op < c.keys; ++op) {
        std::string key =
            makeKey(static_cast<int>(rng() % static_cast<unsigned>(c.pool)), c.keyLength);
        // About one operation in five is a delete. An entry is drawn from the live ones, so Baja
        // must succeed.
        if (!live.empty() && rng() % 5 == 0) {
            std::size_t victim = rng() % live.size();
            auto [k, r] = live[victim];
            ASSERT_TRUE(index->Baja(k.c_str(), r)) << k;
            auto& records = model[k];
            records.erase(std::find(records.begin(), records.end(), r));
            live.erase(live.begin() + static_cast<long>(victim));
            continue;
        }
        unsigned record = nextRecord++;
        // A unique index accepts a key that has no live record, including one whose entry was
        // deleted. Looking the key up also creates an empty list for it, so the final searches
        // check deleted keys too.
        bool expected = c.duplicates || model[key].empty();
        ASSERT_EQ(index->Alta(key.c_str(), record), expected) << key;
        if (expected) {
            // Put at the front because a new duplicate goes before its equals in the index.
            model[key].push_front(record);
            live.emplace_back(key, record);
        }
    }

    std::vector<std::pair<std::string, unsigned>> expectedWalk, walk;
    for (const auto& [key, records] : model)
        for (unsigned r : records)
            expectedWalk.emplace_back(key, r);
    for (unsigned r = 0; index->Mueve(&r, 1);)
        walk.emplace_back(std::string(index->RetCve(), static_cast<std::size_t>(c.keyLength)), r);
    ASSERT_EQ(walk, expectedWalk);
    walk.clear();
    for (unsigned r = 0; index->Mueve(&r, 0);)
        walk.emplace_back(std::string(index->RetCve(), static_cast<std::size_t>(c.keyLength)), r);
    std::reverse(walk.begin(), walk.end());
    ASSERT_EQ(walk, expectedWalk);

    // With duplicates the search must stop at the first live entry of the run, which is the newest
    // record. A key whose list is empty must not be found, although its deleted entries are still
    // in the pages.
    for (const auto& [key, records] : model) {
        unsigned r = 0;
        bool found = index->Busca(key.c_str(), &r, 0);
        EXPECT_EQ(found, !records.empty()) << key;
        if (!records.empty()) {
            EXPECT_EQ(r, records.front()) << key;
        }
    }
    // The tree grew several levels deep.
    std::string bytes = sa::test::readFile(path);
    std::uint32_t last;
    std::memcpy(&last, bytes.data(), 4);
    EXPECT_GT(last, 20u);
}

INSTANTIATE_TEST_SUITE_P(
    RandomKeys, IndexModel,
    testing::Values(ModelCase{50, 2500, 100000, false, 1},   // 17 per page: four levels
                    ModelCase{42, 2500, 400, true, 2},       // many duplicates
                    ModelCase{42, 2500, 12, true, 3},        // few keys, long runs of equals
                    ModelCase{10, 6000, 1000000, false, 4},  // 56 per page
                    ModelCase{50, 3000, 3, true, 5}),        // three keys only
    [](const testing::TestParamInfo<ModelCase>& info) {
        // Test names must differ and hold only letters, digits and underscores. The seed is not
        // part of the name, so two cases that differ only in the seed would clash.
        return "Key" + std::to_string(info.param.keyLength) + "Pool" +
               std::to_string(info.param.pool) + (info.param.duplicates ? "Dup" : "Unique");
    });

// Fills 50 characters with the letter and writes n over the end. Digits sort before letters, so
// numbers with the same digit count sort by value, but 10 would sort before 9. The uses here keep
// to one digit.
std::string key50(char first, int n) {
    std::string key(50, first);
    std::string digits = std::to_string(n);
    key.replace(50 - digits.size(), digits.size(), digits);
    return key;
}

// Builds a tree page image from entries already in key order. There must be one child more than
// there are entries, and the whole must fit in 1024 bytes: 17 entries with 50-byte keys take 1 +
// 17 * 58 + 4 = 991.
std::string node(const std::vector<std::pair<std::string, std::uint32_t>>& entries,
                 const std::vector<std::uint32_t>& children) {
    std::string page(1, static_cast<char>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i)
        page += le32(children[i]) + entries[i].first + le32(entries[i].second);
    page += le32(children[entries.size()]);
    return page + std::string(1024 - page.size(), '\0');
}

TEST_F(IndexSearch, ASplitAmongEqualKeysPutsTheKeyThatGoesUpBesideItsOwnPage) {
    // As the ERP program may leave it: a run of equal keys B right of the root's B, in a
    // full leaf (K = 50: 17 entries a page, the split takes the 10th up).
    const std::string b(50, 'B');
    std::vector<std::pair<std::string, std::uint32_t>> left, run;
    for (int n = 1; n <= 3; ++n)
        left.emplace_back(key50('A', n), n);
    for (int n = 1; n <= 17; ++n)
        run.emplace_back(b, 100 + n);
    // Page 1 is the leaf of A keys, page 2 the full run of B with records 101 to 117, and page 3
    // the root, whose B has record 100 and the children 1 and 2.
    sa::test::writeFile(path, header(3, 3) + node(left, {0, 0, 0, 0}) +
                                  node(run, std::vector<std::uint32_t>(18, 0)) +
                                  node({{b, 100}}, {1, 2}));
    ZubIdxDup index(path.c_str(), 50);
    ASSERT_EQ(index.Abre(), 0);
    // The new greater key lands in the full leaf, which splits and sends a B up: it must
    // go right of the root's B, beside the pointer to the page it left.
    const std::string c = key50('C', 1);
    // The B with record 110 goes up and page 4 takes the entries after it, C included. The root
    // must read 1, B100, 2, B110, 4. With B110 placed first it would read 1, B110, 4, B100, 2, and
    // a search for C would go down to page 2 and miss it.
    ASSERT_TRUE(index.Alta(c.c_str(), 500));
    unsigned record = 0;
    EXPECT_TRUE(index.Busca(c.c_str(), &record, 0)) << "the new key can be found";
    EXPECT_EQ(record, 500u);
    std::string root = page(3);
    EXPECT_EQ(root[0], 2);
    EXPECT_EQ(root.substr(1, 4), le32(1));
    EXPECT_EQ(root.substr(5 + 50, 4), le32(100)) << "the root's own B stays first";
    EXPECT_EQ(root.substr(59, 4), le32(2));
    // The root's second entry starts at byte 59, and its child, key and record take 4 + 50 + 4
    // bytes, so the last child is at 117.
    EXPECT_EQ(root.substr(59 + 4 + 50 + 4, 4), le32(4))
        << "the new page right of the B that went up";
    std::vector<std::string> keys;
    for (record = 0; index.Mueve(&record, 1);)
        keys.emplace_back(index.RetCve(), 50);
    ASSERT_EQ(keys.size(), 3u + 17u + 1u + 1u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(keys.back(), c);
}

// A crafted index whose pages each lead, through every child, to the same next page:
// within the depth limit, yet unfolded as a tree it holds 114^7 entries.
std::string sharedChildIndex(std::uint32_t record) {
    constexpr int kLevels = 8;
    // With 1-byte keys an entry takes 9 bytes and a page holds 113, which gives it 114 children.
    constexpr int kEntries = 1019 / (1 + 8);
    std::string file = header(kLevels, 1);
    for (int level = 1; level <= kLevels; ++level) {
        // The last level gets child 0 and so is made of leaves; the levels above point to the page
        // right after their own.
        std::uint32_t child = level < kLevels ? static_cast<std::uint32_t>(level + 1) : 0;
        std::string page(1, static_cast<char>(kEntries));
        for (int i = 0; i < kEntries; ++i)
            page += le32(child) + "A" + le32(record);
        page += le32(child);
        file += page + std::string(1024 - page.size(), '\0');
    }
    return file;
}

TEST_F(IndexLayout, PagesSharedByManyParentsEndTheWalkAsDamaged) {
    // Every entry deleted: one walk would skip them all. The walks run in a second
    // process so that a walk that does not end fails the test instead of hanging it.
    sa::test::writeFile(path, sharedChildIndex(0));
    // A plain "not found" also answers false, so the state 1 is needed to tell damage from a
    // search that ended normally.
    auto damaged = [](ZubIdx& index, bool answer) { return !answer && index.StatFile() == 1; };
    // A new object is opened in each step, so damage noticed by one call cannot make the next one
    // fail at once.
    Station walker({[&] {
                        ZubIdx index(path.c_str(), 1);
                        unsigned record = 0;
                        return index.Abre() == 0 && damaged(index, index.Mueve(&record, 1));
                    },
                    [&] {
                        ZubIdx index(path.c_str(), 1);
                        unsigned record = 0;
                        return index.Abre() == 0 && damaged(index, index.Mueve(&record, 0));
                    },
                    [&] {
                        ZubIdx index(path.c_str(), 1);
                        unsigned record = 0;
                        return index.Abre() == 0 && damaged(index, index.Busca("A", &record, 0)) &&
                               record == 0;
                    },
                    [&] {
                        ZubIdx index(path.c_str(), 1);
                        // No entry has record 5, so without a limit the delete would compare it
                        // with one equal key after another through the whole unfolded tree.
                        return index.Abre() == 0 && damaged(index, index.Baja("A", 5));
                    }});
    EXPECT_TRUE(walker.step(30000)) << "forward walk";
    EXPECT_TRUE(walker.step(30000)) << "backward walk";
    EXPECT_TRUE(walker.step(30000)) << "search";
    EXPECT_TRUE(walker.step(30000)) << "delete";
    EXPECT_TRUE(walker.join());
}

TEST_F(IndexLayout, AWalkThroughPagesSharedByManyParentsEndsAsDamaged) {
    // Every entry live: each step answers at once, but a walk over the whole index must
    // still end, at most after as many entries as its pages can hold.
    sa::test::writeFile(path, sharedChildIndex(5));
    Station walker({[&] {
        ZubIdx index(path.c_str(), 1);
        if (index.Abre() != 0)
            return false;
        long steps = 0;
        unsigned record = 0;
        // The limit is 9 pages, header included, times 113 entries, which is 1017. If the walk is
        // still giving entries after that, steps reaches 1018, the loop stops and the step answers
        // false.
        while (index.Mueve(&record, 1) && steps <= 9 * 113)
            ++steps;
        return steps <= 9 * 113 && index.StatFile() == 1;
    }});
    EXPECT_TRUE(walker.step(30000));
    EXPECT_TRUE(walker.join());
}

// The reader stands on CCC when DDD is inserted right behind it. Its next Mueve must find CCC
// again in the changed page before stepping, so it answers DDD and not EEE, and the changed state
// is back to 0 afterwards.
TEST_F(IndexSearch, AnInsertThroughOneObjectMovesTheOtherToRestoreItsPlace) {
    ZubIdx writer(path.c_str(), 3), reader(path.c_str(), 3);
    ASSERT_EQ(writer.Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_EQ(reader.Abre(), 0);
    for (auto [k, r] : {std::pair<const char*, unsigned>{"AAA", 1}, {"CCC", 3}, {"EEE", 5}})
        ASSERT_TRUE(writer.Alta(k, r));
    unsigned record = 0;
    ASSERT_TRUE(reader.Busca("CCC", &record, 0));
    ASSERT_TRUE(writer.Alta("DDD", 4));
    EXPECT_EQ(reader.StatFile(), ZUB_ST_CHANGED);
    EXPECT_TRUE(reader.Mueve(&record, 1));
    EXPECT_EQ(record, 4u);
    EXPECT_STREQ(reader.RetCve(), "DDD");
    EXPECT_EQ(reader.StatFile(), 0);
}

TEST_F(IndexSearch, AnotherStationsInsertIsSeenByTheNextSearch) {
    {
        ZubIdx index(path.c_str(), 10);
        ASSERT_EQ(index.Crea(ZUB_MODE_SHARED_RW), 0);
        index.Cierra(0);
    }
    // The path is copied into the step, since a lambda cannot capture a fixture member by its
    // plain name and would otherwise hold the fixture's address.
    Station other({[path = path] {
        ZubIdx theirs(path.c_str(), 10);
        if (theirs.Abre() != 0)
            return false;
        for (int n = 1; n <= 300; ++n)
            if (!theirs.Alta(key10(n).c_str(), static_cast<unsigned>(n)))
                return false;
        return true;
    }});
    ZubIdx mine(path.c_str(), 10);
    ASSERT_EQ(mine.Abre(), 0);
    unsigned record = 0;
    // Searching before the insert makes this object read the still empty index, so the later
    // success shows that it did not rely on what it had read.
    EXPECT_FALSE(mine.Busca(key10(250).c_str(), &record, 0));
    ASSERT_TRUE(other.step());
    EXPECT_TRUE(mine.Busca(key10(250).c_str(), &record, 0));
    EXPECT_EQ(record, 250u);
    int walked = 0;
    for (record = 0; mine.Mueve(&record, 1);)
        ++walked;
    EXPECT_EQ(walked, 300);
    EXPECT_TRUE(other.join());
}

TEST_F(IndexSearch, EveryInsertOfAnotherStationIsSeenByTheSearchThatFollowsIt) {
    // Pages are kept between searches; each insert of the other station, one page
    // rewritten, drops them again.
    ZubIdx mine(path.c_str(), 10);
    ASSERT_EQ(mine.Crea(ZUB_MODE_SHARED_RW), 0);
    // This first key creates the root page. The 40 that follow fit beside it, as a page holds 56,
    // so none of them splits a page or needs a new one.
    ASSERT_TRUE(mine.Alta(key10(0).c_str(), 1000));
    std::vector<std::function<bool()>> steps;
    for (int n = 1; n <= 40; ++n)
        steps.push_back([path = path, n] {
            ZubIdx theirs(path.c_str(), 10);
            return theirs.Abre() == 0 && theirs.Alta(key10(n).c_str(), static_cast<unsigned>(n));
        });
    Station other(steps);
    unsigned record = 0;
    for (int n = 1; n <= 40; ++n) {
        // Both searches read the page just before the other station changes it, so an outdated
        // copy would make the search after the step fail.
        ASSERT_TRUE(mine.Busca(key10(0).c_str(), &record, 0));
        EXPECT_FALSE(mine.Busca(key10(n).c_str(), &record, 0)) << n;
        ASSERT_TRUE(other.step());
        EXPECT_TRUE(mine.Busca(key10(n).c_str(), &record, 0)) << n;
        EXPECT_EQ(record, static_cast<unsigned>(n));
    }
    EXPECT_TRUE(other.join());
}

TEST_F(IndexSearch, ASearchOnAnotherThreadSeesAnotherStationsInsert) {
    ZubIdx mine(path.c_str(), 10);
    ASSERT_EQ(mine.Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_TRUE(mine.Alta(key10(1).c_str(), 1));
    unsigned record = 0;
    ASSERT_FALSE(mine.Busca(key10(2).c_str(), &record, 0));
    Station other({[path = path] {
        ZubIdx theirs(path.c_str(), 10);
        return theirs.Abre() == 0 && theirs.Alta(key10(2).c_str(), 2);
    }});
    ASSERT_TRUE(other.step());
    bool found = false;
    std::thread searching([&] { found = mine.Busca(key10(2).c_str(), &record, 0); });
    // The join must come before found and record are read, as the other thread writes both.
    searching.join();
    EXPECT_TRUE(found);
    EXPECT_EQ(record, 2u);
    EXPECT_TRUE(other.join());
}

TEST_F(IndexSearch, AnotherStationsChangeOfOnePageIsSeenByTheNextSearchAndWalk) {
    // Pages read by one operation may be kept for the next: a change by another
    // process that rewrites a single page (no split, the header unchanged), or that
    // makes the index anew, must be seen all the same.
    ZubIdx mine(path.c_str(), 10);
    ASSERT_EQ(mine.Crea(ZUB_MODE_SHARED_RW), 0);
    // At 56 entries a page, 300 keys need several pages, so a delete rewrites one leaf and leaves
    // the others alone.
    for (int n = 1; n <= 300; ++n)
        ASSERT_TRUE(mine.Alta(key10(n).c_str(), static_cast<unsigned>(n)));
    // Starts from record 0 each time, so it counts the live entries of the whole index wherever
    // the object stood before.
    auto walked = [&mine] {
        int count = 0;
        for (unsigned r = 0; mine.Mueve(&r, 1);)
            ++count;
        return count;
    };
    unsigned record = 0;
    ASSERT_TRUE(mine.Busca(key10(150).c_str(), &record, 0));
    ASSERT_EQ(walked(), 300);
    const std::string before = sa::test::readFile(path).substr(0, 1024);
    std::string fresh;
    {
        // The replacement is built under another name, so that the index under test stays
        // untouched until the third step copies these bytes over it.
        const std::string other = (dir / "OTRO.X01").string();
        ZubIdx anew(other.c_str(), 10);
        ASSERT_EQ(anew.Crea(ZUB_MODE_SHARED_RW), 0);
        ASSERT_TRUE(anew.Alta(key10(5).c_str(), 55));
        anew.Cierra(0);
        fresh = sa::test::readFile(other);
    }

    Station other({[path = path] {
                       ZubIdx theirs(path.c_str(), 10);
                       return theirs.Abre() == 0 && theirs.Baja(key10(150).c_str(), 150);
                   },
                   [path = path] {
                       ZubIdx theirs(path.c_str(), 10);
                       // The key is free again after the first step, so the unique index takes it.
                       // The new record 777 tells this entry from the old one with 150.
                       return theirs.Abre() == 0 && theirs.Alta(key10(150).c_str(), 777);
                   },
                   [path = path, fresh] {
                       sa::test::writeFile(path, fresh);
                       return true;
                   }});
    ASSERT_TRUE(other.step());
    EXPECT_EQ(sa::test::readFile(path).substr(0, 1024), before) << "the header is unchanged";
    EXPECT_FALSE(mine.Busca(key10(150).c_str(), &record, 0));
    EXPECT_EQ(walked(), 299);
    ASSERT_TRUE(other.step());
    EXPECT_TRUE(mine.Busca(key10(150).c_str(), &record, 0));
    EXPECT_EQ(record, 777u);
    EXPECT_EQ(walked(), 300);
    ASSERT_TRUE(other.step());
    // The new file holds key 5 alone. Finding 150 here, or counting more than one entry, would
    // mean that pages of the old tree were still in use.
    EXPECT_FALSE(mine.Busca(key10(150).c_str(), &record, 0));
    EXPECT_TRUE(mine.Busca(key10(5).c_str(), &record, 0));
    EXPECT_EQ(record, 55u);
    EXPECT_EQ(walked(), 1);
    EXPECT_TRUE(other.join());

    // Another object of this process deletes: the first one sees it too.
    ZubIdx second(path.c_str(), 10);
    ASSERT_EQ(second.Abre(), 0);
    ASSERT_TRUE(second.Baja(key10(5).c_str(), 55));
    EXPECT_FALSE(mine.Busca(key10(5).c_str(), &record, 0));
    EXPECT_EQ(walked(), 0);
}

// Assigning and stepping keep the value within the limits, although a new counter starts at 0 even
// when its lower limit is 1.
TEST(BoundedCounter, StaysWithinItsBounds) {
    ZubIdxLim counter(1, 5);
    EXPECT_TRUE(counter == 0) << "starts at 0";
    counter = 9;
    EXPECT_TRUE(counter == 5);
    EXPECT_TRUE(counter.IsMax());
    ++counter;
    EXPECT_TRUE(counter == 5);
    counter = 0;
    EXPECT_TRUE(counter == 1);
    EXPECT_TRUE(counter.IsMin());
    counter--;
    EXPECT_TRUE(counter == 1);
    counter = 3;
    EXPECT_TRUE(counter == 3);
    // An upper limit of 0 would lie below the lower limit 1, so it is refused. The limit 2 is
    // accepted and pulls the value down from 3 to 2. In the same way a lower limit of 3 is refused
    // and 0 is accepted, which leaves the limits 0 to 2.
    EXPECT_FALSE(counter.ModSup(0));
    EXPECT_TRUE(counter.ModSup(2));
    EXPECT_TRUE(counter == 2);
    EXPECT_FALSE(counter.ModInf(3));
    EXPECT_TRUE(counter.ModInf(0));
    ZubIdxLim other(10, 20);
    // Assigning another counter copies its limits along with its value: 2 lies outside 10 to 20,
    // yet it is kept and counts as the maximum.
    other = counter;
    EXPECT_TRUE(other == 2);
    EXPECT_TRUE(other.IsMax());
}

}  // namespace
