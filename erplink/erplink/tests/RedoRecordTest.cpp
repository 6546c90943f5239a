// The redo record of a write (RedoRecord.h): its bytes against a layout worked out by
// hand, and the records it refuses to read.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "erplink/RedoRecord.h"

namespace {

using sa::erplink::RedoRecord;

// An order of three records from record 9, its key by type and number, and the stock
// to deliver of product 1 going from 0 to 2.
RedoRecord anOrder() {
    RedoRecord r;
    r.file = 24;
    r.recordLength = 260;
    r.first = 9;
    r.records = 3;
    r.recordsHash = 0x0102030405060708ull;
    r.keys.push_back({2, "P      3", 9});
    r.changes.push_back({27, 1, 171, 0.0, 2.0});
    return r;
}

// The same order with an observation text: the observation file's count (46, record 0,
// offset 0) going from 7 to 8.
RedoRecord anOrderWithItsText() {
    RedoRecord r = anOrder();
    const std::int32_t from = 7, to = 8;
    r.changes.insert(r.changes.begin(), sa::erplink::RedoChange::ofBytes(46, 0, 0, 4, &from, &to));
    return r;
}

TEST(RedoRecord, LaysOutItsFieldsLittleEndianEndedByTheHashOfThem) {
    const std::string expected = std::string("ERPREDO2") +
                                 std::string("\x18\x00", 2) +          // data file 24
                                 std::string("\x04\x01", 2) +          // record length 260
                                 std::string("\x09\x00\x00\x00", 4) +  // first record
                                 std::string("\x03\x00\x00\x00", 4) +  // three records
                                 std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8) +
                                 std::string("\x01\x00", 2) +               // one key
                                 std::string("\x02\x00", 2) +               // two changes
                                 std::string("\x02\x00", 2) +               // index 2
                                 std::string("\x08\x00", 2) + "P      3" +  // its key
                                 std::string("\x09\x00\x00\x00", 4) +       // to record 9
                                 std::string("\x2E\x00", 2) +               // file 46
                                 std::string("\x00\x00\x00\x00", 4) +       // record 0
                                 std::string("\x00\x00", 2) +               // offset 0
                                 std::string("\x04\x00", 2) +               // 4 bytes
                                 std::string("\x07\0\0\0\0\0\0\0", 8) +    // 7
                                 std::string("\x08\0\0\0\0\0\0\0", 8) +    // 8
                                 std::string("\x1B\x00", 2) +               // file 27
                                 std::string("\x01\x00\x00\x00", 4) +       // record 1
                                 std::string("\xAB\x00", 2) +               // offset 171
                                 std::string("\x08\x00", 2) +               // a double
                                 std::string(8, '\0') +                     // 0.0
                                 std::string("\0\0\0\0\0\0\0\x40", 8);      // 2.0
    const std::string bytes = anOrderWithItsText().encode();
    ASSERT_EQ(bytes.size(), expected.size() + 8);
    EXPECT_EQ(bytes.substr(0, expected.size()), expected);
    const std::uint64_t hash = sa::erplink::redoHash(expected.data(), expected.size());
    EXPECT_EQ(bytes.substr(expected.size()), std::string(reinterpret_cast<const char*>(&hash), 8));
}

// A record a station of the earlier layout left (no widths: every change a double) is
// still read, so that its write is finished.
TEST(RedoRecord, ReadsARecordOfTheEarlierLayoutAsDoubles) {
    std::string earlier = std::string("ERPREDO1") + std::string("\x18\x00\x04\x01", 4) +
                          std::string("\x09\x00\x00\x00\x03\x00\x00\x00", 8) +
                          std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8) +
                          std::string("\x00\x00\x01\x00", 4) +      // no key, one change
                          std::string("\x1B\x00\x01\x00\x00\x00", 6) +  // file 27, record 1
                          std::string("\xAB\x00", 2) + std::string(8, '\0') +
                          std::string("\0\0\0\0\0\0\0\x40", 8);
    const std::uint64_t hash = sa::erplink::redoHash(earlier.data(), earlier.size());
    earlier += std::string(reinterpret_cast<const char*>(&hash), 8);
    const auto back = RedoRecord::decode(earlier);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->changes.size(), 1u);
    EXPECT_EQ(back->changes[0].width, 8);
    EXPECT_EQ(back->changes[0].at, 171);
    EXPECT_EQ(back->changes[0].after, 2.0);
}

// Values worked out apart from the code (the formula of RedoRecord.h, step by step).
TEST(RedoRecord, HashesEightBytesAStepAsTheLayoutGivesIt) {
    struct Case {
        std::string bytes;
        std::uint64_t hash;
    } cases[] = {
        {"", 0x2e72b465594082e3ull},
        {"a", 0xc9b431b402ce53dcull},
        {"ERPREDO1", 0xc3ec9262c5b54d80ull},
        {std::string("ERPREDO1\x18\x00\x04\x01P", 13), 0xf276ff91fe327e95ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sa::erplink::redoHash(c.bytes.data(), c.bytes.size()), c.hash) << c.bytes.size();
}

TEST(RedoRecord, ReadsBackWhatItWroteAndNothingCutShortOrChanged) {
    const auto withText = RedoRecord::decode(anOrderWithItsText().encode());
    ASSERT_TRUE(withText.has_value());
    ASSERT_EQ(withText->changes.size(), 2u);
    EXPECT_EQ(withText->changes[0].file, 46);
    EXPECT_EQ(withText->changes[0].record, 0u);
    EXPECT_EQ(withText->changes[0].width, 4);
    std::int32_t count = 0;
    std::memcpy(&count, &withText->changes[0].after, sizeof count);
    EXPECT_EQ(count, 8);

    const std::string bytes = anOrder().encode();
    const auto back = RedoRecord::decode(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->file, 24);
    EXPECT_EQ(back->recordLength, 260);
    EXPECT_EQ(back->first, 9u);
    EXPECT_EQ(back->records, 3u);
    EXPECT_EQ(back->recordsHash, 0x0102030405060708ull);
    ASSERT_EQ(back->keys.size(), 1u);
    EXPECT_EQ(back->keys[0].index, 2);
    EXPECT_EQ(back->keys[0].key, "P      3");
    EXPECT_EQ(back->keys[0].record, 9u);
    ASSERT_EQ(back->changes.size(), 1u);
    EXPECT_EQ(back->changes[0].file, 27);
    EXPECT_EQ(back->changes[0].record, 1u);
    EXPECT_EQ(back->changes[0].at, 171);
    EXPECT_EQ(back->changes[0].before, 0.0);
    EXPECT_EQ(back->changes[0].after, 2.0);

    for (std::size_t length : {std::size_t{0}, std::size_t{12}, bytes.size() - 1})
        EXPECT_FALSE(RedoRecord::decode(bytes.substr(0, length)).has_value()) << length;
    for (std::size_t at : {std::size_t{3}, std::size_t{14}, bytes.size() / 2, bytes.size() - 1}) {
        std::string changed = bytes;
        changed[at] = static_cast<char>(changed[at] ^ 0x20);
        EXPECT_FALSE(RedoRecord::decode(changed).has_value()) << at;
    }
}

// The file keeps whatever an earlier, longer record left after the one written last,
// and a finished write overwrites the start with "ERPREDO0".
TEST(RedoRecord, EndsWhereItsCountsSayAndIsNoneOnceClearedOrCutShortBeforeOldBytes) {
    RedoRecord longer = anOrder();
    longer.keys.push_back({16, "    3P      3", 9});
    longer.changes.push_back({27, 2, 171, 1.0, 5.0});
    const std::string earlier = longer.encode();
    const std::string bytes = anOrder().encode();
    ASSERT_LT(bytes.size(), earlier.size());

    std::string file = earlier;
    file.replace(0, bytes.size(), bytes);
    const auto back = RedoRecord::decode(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->keys.size(), 1u);
    EXPECT_EQ(back->changes.size(), 1u);

    std::string cleared = file;
    cleared.replace(0, 8, "ERPREDO0");
    EXPECT_FALSE(RedoRecord::decode(cleared).has_value());

    // The new record's first half over the earlier one: its hash does not match.
    std::string cut = earlier;
    cut.replace(0, bytes.size() / 2, bytes, 0, bytes.size() / 2);
    EXPECT_FALSE(RedoRecord::decode(cut).has_value());
}

}  // namespace
