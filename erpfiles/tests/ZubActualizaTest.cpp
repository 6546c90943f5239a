// The record update within one station: insert with and without numbering, modify and
// delete, and the undo of what a failed step leaves behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "ErpTestSupport.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubActualiza.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubIdx.h"
#include "testsupport/TestSupport.h"

namespace {

using erptest::BoxRecorder;

// Records are 32 bytes, so record n starts at byte 32 * n, with the control record at 0.
constexpr short kLen = 32;
constexpr short kKey = 6;
const std::string kCaption = "Actualización de archivos";

// Puts the key over the first bytes and fills the rest with one letter, so a test can tell two
// versions of a record with the same key apart. The key must not be longer than the record, or the
// result would grow.
std::string recordWithKey(const std::string& key, char fill = 'r') {
    std::string bytes(static_cast<std::size_t>(kLen), fill);
    bytes.replace(0, key.size(), key);
    return bytes;
}

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A data file whose control record holds `count` and `lastKey`, with records 1 to
// count, and an empty unique index beside it.
struct RecordUpdate : testing::Test {
    // Declared first and so destroyed last: the data and index objects are gone before the
    // directory is removed.
    sa::test::TempDir dir{"act"};
    std::filesystem::path dataPath = dir / "CLIE.D01";
    std::filesystem::path indexPath = dir / "CLIE1.X01";
    BoxRecorder boxes;
    std::unique_ptr<ZubDat> data;
    std::unique_ptr<ZubIdx> index;

    void SetUp() override { make(41, 17); }

    // Starts a case from known files, and can be called again within one test. Both objects are
    // dropped first so that none stays open on files that are being rewritten.
    void make(std::int32_t count, std::int32_t lastKey) {
        index.reset();
        data.reset();
        std::string bytes(static_cast<std::size_t>(kLen), '\0');
        std::memcpy(bytes.data(), &count, 4);
        std::memcpy(bytes.data() + 4, &lastKey, 4);
        for (int n = 1; n <= count; ++n) {
            char key[16];
            // Record n carries the key n + 100, so record 12 holds "   112". None of these keys
            // enters the index; a test that needs one there adds it with Alta.
            std::snprintf(key, sizeof key, "%6d", n + 100);
            bytes += recordWithKey(key);
        }
        std::ofstream(dataPath, std::ios::binary | std::ios::trunc) << bytes;
        {
            ZubIdx fresh(indexPath.c_str(), kKey);
            ASSERT_EQ(fresh.Crea(ZUB_MODE_SHARED_RW), 0);
            fresh.Cierra(0);
        }
        data = std::make_unique<ZubDat>(dataPath.c_str(), kLen);
        index = std::make_unique<ZubIdx>(indexPath.c_str(), kKey);
        ASSERT_EQ(data->Abre(), 0);
        ASSERT_EQ(index->Abre(), 0);
    }

    // Reads the file itself and not the ZubDat object, so the checks see what was really written.
    std::pair<std::int32_t, std::int32_t> control() {
        std::string bytes = slurp(dataPath);
        std::int32_t count = 0, last = 0;
        std::memcpy(&count, bytes.data(), 4);
        std::memcpy(&last, bytes.data() + 4, 4);
        return {count, last};
    }

    std::string stored(unsigned n) { return slurp(dataPath).substr(n * kLen, kLen); }

    // Answers 0 for a key that is not found, which is unambiguous because record 0 is the control
    // record and carries no key.
    unsigned keyRecord(const std::string& key) {
        unsigned record = 0;
        return index->Busca(key.c_str(), &record, 0) ? record : 0;
    }

    // The key is passed as writable memory because a numbered insert writes the key it gave back
    // into it.
    unsigned insert(std::string& rec, std::string& key, short numbering, ZubIdx* idx) {
        return g_actualiza(data.get(), idx, 0, rec.data(), key.data(), kKey, ZUB_ACT_ALTA,
                           numbering, nullptr);
    }

    std::string lastBox() { return boxes.boxes().empty() ? "" : boxes.boxes().back().text; }
};

TEST_F(RecordUpdate, ANumberedInsertTakesTheNextKeyAndSaysSoWhenTheKeyChanged) {
    struct Case {
        std::string typed;
        bool boxShown;
    };
    // The last key is 17, so numbering gives 18 in all three cases. Only a caller who already had
    // 18 sees no box; a used number or a blank key is replaced and reported.
    const Case cases[] = {{"    18", false}, {"    17", true}, {"      ", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        make(41, 17);
        boxes.clear();
        std::string rec = recordWithKey(c.typed), key = c.typed;
        EXPECT_EQ(insert(rec, key, 1, index.get()), 42u);
        EXPECT_EQ(control(), std::make_pair(42, 18));
        EXPECT_EQ(key, "    18");
        EXPECT_EQ(stored(42), recordWithKey("    18"));
        EXPECT_EQ(keyRecord("    18"), 42u);
        if (c.boxShown) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, "Por actualización en red la clave cambió a :     18");
            EXPECT_EQ(boxes.boxes()[0].caption, kCaption);
            EXPECT_EQ(boxes.boxes()[0].flags, MB_ICONWARNING);
        } else {
            EXPECT_TRUE(boxes.boxes().empty());
        }
    }
}

TEST_F(RecordUpdate, ATypedKeyRaisesTheLastKeyGivenButNeverLowersIt) {
    struct Case {
        std::string typed;
        std::int32_t lastKey;
    };
    // Only a key that reads as a whole number above 17 moves the last key: 25 does, 5 and 17 do
    // not. Letters, or a blank between digits as in "  12 3", leave it alone, though the record is
    // inserted all the same.
    const Case cases[] = {
        {"     5", 17}, {"    17", 17}, {"    25", 25}, {"  ABC1", 17}, {"  12 3", 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        make(41, 17);
        std::string rec = recordWithKey(c.typed), key = c.typed;
        EXPECT_EQ(insert(rec, key, 0, index.get()), 42u);
        EXPECT_EQ(control(), std::make_pair(42, c.lastKey));
        EXPECT_EQ(keyRecord(c.typed), 42u);
    }
    // Numbering after a typed key below the last one never meets a key in use.
    make(41, 17);
    // Typing 18 raises the last key to 18 and typing 5 leaves it there, so the numbered insert
    // gets 19. Had 5 lowered it, numbering would in time run into 18 again.
    std::string rec = recordWithKey("    18"), key = "    18";
    ASSERT_EQ(insert(rec, key, 0, index.get()), 42u);
    rec = recordWithKey("     5"), key = "     5";
    ASSERT_EQ(insert(rec, key, 0, index.get()), 43u);
    rec = recordWithKey("      "), key = "      ";
    EXPECT_EQ(insert(rec, key, 1, index.get()), 44u);
    EXPECT_EQ(key, "    19");
}

TEST_F(RecordUpdate, AKeyAlreadyInAUniqueIndexWritesNothing) {
    // Only the index gets this key, which is enough for the insert to be refused. Comparing the
    // whole file shows that neither the record nor the control record was touched.
    ASSERT_TRUE(index->Alta("    30", 30));
    const std::string before = slurp(dataPath);
    std::string rec = recordWithKey("    30"), key = "    30";
    EXPECT_EQ(insert(rec, key, 0, index.get()), 0u);
    EXPECT_EQ(lastBox(), "Los datos no pueden ser registrados");
    EXPECT_EQ(slurp(dataPath), before);
    EXPECT_EQ(keyRecord("    30"), 30u);
}

TEST_F(RecordUpdate, AnIndexOfDuplicatesTakesARepeatedKey) {
    std::filesystem::path dupPath = dir / "CLIE2.X01";
    ZubIdxDup dup(dupPath.c_str(), kKey);
    ASSERT_EQ(dup.Crea(ZUB_MODE_SHARED_RW), 0);
    ASSERT_TRUE(dup.Alta("    30", 30));
    std::string rec = recordWithKey("    30"), key = "    30";
    EXPECT_EQ(insert(rec, key, 0, &dup), 42u);
    unsigned found = 0;
    ASSERT_TRUE(dup.Busca("    30", &found, 0));
    ASSERT_TRUE(dup.Mueve(&found, 1));
    // Either record may come here, since the test does not fix the order among equal keys.
    EXPECT_TRUE((found == 30 || found == 42)) << found;
}

TEST_F(RecordUpdate, AnInsertWithoutIndexOnlyCountsTheRecord) {
    std::string rec = recordWithKey("obs"), key = "      ";
    // With no index and a null key of length 0 the update only appends the record and raises the
    // count from 41 to 42; the last key stays 17.
    EXPECT_EQ(g_actualiza(data.get(), nullptr, 0, rec.data(), nullptr, 0, ZUB_ACT_ALTA, 0, nullptr),
              42u);
    EXPECT_EQ(control(), std::make_pair(42, 17));
    EXPECT_EQ(stored(42), rec);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(RecordUpdate, AModifyWritesOnlyWhenTheRecordIsAsTheCallerReadIt) {
    struct Case {
        const char* name;
        bool giveOld;
        bool changeOld;
        unsigned result;
    };
    // The old record given by the caller is compared with the stored one. One changed bit in byte
    // 20 makes the update refuse with 0, while a null old record skips the comparison and writes.
    const Case cases[] = {{"same", true, false, 12},
                          {"changed by another station", true, true, 0},
                          {"no check", false, false, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make(41, 17);
        boxes.clear();
        const std::string before = stored(12);
        std::string old = before;
        if (c.changeOld)
            old[20] ^= 1;
        // The key stays the same and only the fill changes from r to m, so the stored bytes show
        // whether the modify took place.
        std::string rec = recordWithKey("   112", 'm');
        std::string key = "   112";
        EXPECT_EQ(g_actualiza(data.get(), index.get(), 12, rec.data(), key.data(), kKey,
                              ZUB_ACT_MODIFICA, 0, c.giveOld ? old.data() : nullptr),
                  c.result);
        EXPECT_EQ(stored(12), c.result ? rec : before);
        EXPECT_EQ(lastBox(), c.result ? "" : "Datos previamente modificados, intente de nuevo");
        EXPECT_EQ(control(), std::make_pair(41, 17)) << "a modify leaves the count alone";
    }
}

TEST_F(RecordUpdate, ADeleteTakesTheKeyOutAndLeavesTheRecordInItsPlace) {
    struct Case {
        short operation;
        std::string written;
    };
    // The plain delete stores the record the caller passes; the other one stores 32 blanks
    // whatever the caller passes. In both, the count stays 41, so a deleted record keeps its place
    // and later numbers do not shift.
    const Case cases[] = {{ZUB_ACT_BAJA, recordWithKey("   112", 'd')},
                          {ZUB_ACT_BAJA_BLANCOS, std::string(kLen, ' ')}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        make(41, 17);
        ASSERT_TRUE(index->Alta("   112", 12));
        std::string rec = recordWithKey("   112", 'd'), key = "   112";
        EXPECT_EQ(g_actualiza(data.get(), index.get(), 12, rec.data(), key.data(), kKey,
                              c.operation, 0, nullptr),
                  12u);
        EXPECT_EQ(keyRecord("   112"), 0u);
        EXPECT_EQ(stored(12), c.written);
        EXPECT_EQ(control(), std::make_pair(41, 17));
    }
}

TEST_F(RecordUpdate, AnUnknownOperationChangesNothingAndAnswersTheRecord) {
    const std::string before = slurp(dataPath);
    std::string rec = recordWithKey("   999"), key = "   999";
    // Operation 7 matches none of the tested ones. It answers the record number it was given, 12,
    // so a nonzero answer alone does not prove that something was written.
    EXPECT_EQ(g_actualiza(data.get(), index.get(), 12, rec.data(), key.data(), kKey, 7, 0, nullptr),
              12u);
    EXPECT_EQ(slurp(dataPath), before);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(RecordUpdate, AnInsertWhoseKeyCannotBeAddedIsNotCounted) {
    // Reopening the index read-only makes adding the key fail while the data file can still be
    // written, which isolates the failure of that step.
    ASSERT_EQ(index->Abre(ZUB_MODE_SHARED_RO), 0);
    std::string rec = recordWithKey("    50"), key = "    50";
    EXPECT_EQ(insert(rec, key, 0, index.get()), 0u);
    EXPECT_EQ(lastBox(), "Los datos no pueden ser registrados");
    EXPECT_EQ(control(), std::make_pair(41, 17));
    EXPECT_EQ(keyRecord("    50"), 0u);

    // The next insert takes the same record number.
    ASSERT_EQ(index->Abre(ZUB_MODE_SHARED_RW), 0);
    // The failed insert left the count at 41, so the retry gets number 42 again and leaves no gap.
    // The typed key 50 then raises the last key from 17.
    EXPECT_EQ(insert(rec, key, 0, index.get()), 42u);
    EXPECT_EQ(keyRecord("    50"), 42u);
    EXPECT_EQ(control(), std::make_pair(42, 50));
}

TEST_F(RecordUpdate, AnInsertWhoseRecordCannotBeWrittenLeavesNoKey) {
    // Now the data file is the one that refuses writes while the index accepts them, so a key
    // added for the record must be taken out again.
    ASSERT_EQ(data->Abre(ZUB_MODE_SHARED_RO), 0);
    std::string rec = recordWithKey("    50"), key = "    50";
    EXPECT_EQ(insert(rec, key, 0, index.get()), 0u);
    EXPECT_EQ(lastBox(), "Los datos no pueden ser registrados");
    EXPECT_EQ(keyRecord("    50"), 0u);
    EXPECT_EQ(control(), std::make_pair(41, 17));
    // The control record and 41 records make 42 * 32 = 1344 bytes: no part of a new record was
    // left at the end.
    EXPECT_EQ(std::filesystem::file_size(dataPath), 42u * kLen);
}

TEST_F(RecordUpdate, ADeleteWhoseRecordCannotBeWrittenKeepsItsKey) {
    ASSERT_TRUE(index->Alta("   112", 12));
    // The index can still be written, so the key could go although the record stays. The test
    // requires the key to point at record 12 again after the failure; otherwise a live record
    // could no longer be found by its key.
    ASSERT_EQ(data->Abre(ZUB_MODE_SHARED_RO), 0);
    const std::string before = stored(12);
    std::string rec = recordWithKey("   112", 'd'), key = "   112";
    EXPECT_EQ(g_actualiza(data.get(), index.get(), 12, rec.data(), key.data(), kKey,
                          ZUB_ACT_BAJA_BLANCOS, 0, nullptr),
              0u);
    EXPECT_EQ(lastBox(), "Los datos no pueden ser eliminados");
    EXPECT_EQ(keyRecord("   112"), 12u);
    EXPECT_EQ(stored(12), before);
}

TEST_F(RecordUpdate, ANumberWiderThanTheKeyIsNotCutIntoAnotherKey) {
    // The next number, 1000000, has seven digits and the key six. Cutting it would give a key that
    // belongs to another number, so the insert is refused and the last key stays 999999.
    make(41, 999999);
    std::string rec = recordWithKey("      "), key = "      ";
    EXPECT_EQ(insert(rec, key, 1, index.get()), 0u);
    EXPECT_EQ(control(), std::make_pair(41, 999999));
    EXPECT_EQ(std::filesystem::file_size(dataPath), 42u * kLen);
}

// At the top of the range a new record number or key cannot be counted: the insert
// fails as any refused insert does and the control record stays as it was.
TEST_F(RecordUpdate, AnInsertPastTheLargestRecordNumberOrKeyFails) {
    constexpr std::int32_t kMax = INT32_MAX;
    // The largest 32-bit key, 2147483647, has ten digits. A six-byte key would be refused for its
    // width before the limit of the range was reached.
    constexpr short kWideKey = 12;
    struct Case {
        const char* name;
        std::int32_t count, lastKey;
        short numbering;
        std::string typed;
        ZubActCausa cause;
        std::string keyAfter;
    };
    // A last key that cannot grow is reported as a rejected key, and a count that cannot grow as a
    // record not written, even when numbering was asked for. The last case stands one below the
    // limit and must still succeed.
    const Case cases[] = {
        {"last key at its largest", 41, kMax, 1, "            ", ZubActCausa::LlaveRechazada, ""},
        {"count at its largest", kMax, 17, 0, "          18", ZubActCausa::NoEscrito, ""},
        {"count at its largest, numbered", kMax, 17, 1, "            ", ZubActCausa::NoEscrito, ""},
        {"the largest key is still given", 41, kMax - 1, 1, "            ", ZubActCausa::Hecho,
         "  2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is opened empty and its control record set behind the object's
        // back, as another station would: opening checks that the last record counted
        // is there.
        make(0, 0);
        std::string control0(8, '\0');
        std::memcpy(control0.data(), &c.count, 4);
        std::memcpy(control0.data() + 4, &c.lastKey, 4);
        // Opening for both input and output keeps the file's length and overwrites just the first
        // 8 bytes; an output-only stream would empty it.
        std::fstream(dataPath, std::ios::binary | std::ios::in | std::ios::out) << control0;
        // Each refused case runs twice on the same files, first through the quiet call and then
        // through the one that shows a box. That works because a refusal changes nothing.
        for (const bool quiet : {true, false}) {
            boxes.clear();
            std::string rec = recordWithKey(c.typed), key = c.typed;
            if (quiet) {
                ZubActResultado outcome =
                    ZubActualiza(data.get(), nullptr, 0, rec.data(), key.data(), kWideKey,
                                 ZUB_ACT_ALTA, c.numbering, nullptr);
                EXPECT_EQ(outcome.causa, c.cause);
                EXPECT_TRUE(boxes.boxes().empty());
                // A success changes the control record, so the loop stops after the quiet call and
                // does not insert a second time.
                if (c.cause == ZubActCausa::Hecho) {
                    EXPECT_EQ(outcome.registro, 42u);
                    EXPECT_EQ(key, c.keyAfter);
                    EXPECT_EQ(control(), std::make_pair(42, kMax));
                    // Record 42 starts at byte 1344, far beyond the 32 bytes the file had, so its
                    // place follows from the count and not from the file's size.
                    EXPECT_EQ(stored(42), recordWithKey(c.keyAfter));
                    break;
                }
            } else {
                EXPECT_EQ(g_actualiza(data.get(), nullptr, 0, rec.data(), key.data(), kWideKey,
                                      ZUB_ACT_ALTA, c.numbering, nullptr),
                          0u);
                ASSERT_EQ(boxes.boxes().size(), 1u);
                EXPECT_EQ(boxes.boxes()[0].text, "Los datos no pueden ser registrados");
                EXPECT_EQ(boxes.boxes()[0].caption, kCaption);
            }
            EXPECT_EQ(control(), std::make_pair(c.count, c.lastKey));
            // The file still holds just its control record, so a refused insert wrote nothing at
            // the offset of the new record either.
            EXPECT_EQ(std::filesystem::file_size(dataPath), std::uintmax_t(kLen));
        }
    }
}

// Sets the short system name for the scope of a test.
struct SystemName {
    explicit SystemName(const char* name) {
        std::memcpy(m_saved, BaseLib::nomSistema, sizeof m_saved);
        std::snprintf(BaseLib::nomSistema, sizeof BaseLib::nomSistema, "%s", name);
    }
    // Restoring in the destructor also covers a test that returns early on a failed assertion, so
    // that the name does not leak into the tests that follow.
    ~SystemName() { std::memcpy(BaseLib::nomSistema, m_saved, sizeof m_saved); }
    char m_saved[4];
};

TEST_F(RecordUpdate, TheBankingProductNumbersWithinTwoDigitsAndKeepsTypedKeysUnique) {
    // Stays alive for the whole test, so every case runs under this system name.
    SystemName banking("VUK");
    struct Case {
        const char* name;
        std::int32_t count;
        short numbering;
        bool withIndex;
        std::string typed;
        unsigned result;
        std::string key;
    };
    // With 99 records the next would be 100, so the insert is refused and the blank key stays
    // blank. Numbering 2 keeps the typed key but needs an index: without one, or with the key
    // already there, the insert is refused.
    const Case cases[] = {
        {"numbered within 99", 41, 1, true, "      ", 42, "    18"},
        {"numbered past 99", 99, 1, true, "      ", 0, "      "},
        {"typed, free", 41, 2, true, "    77", 42, "    77"},
        {"typed, in use", 41, 2, true, "    30", 0, "    30"},
        {"typed, no index", 41, 2, false, "    77", 0, "    77"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.count, 17);
        // Takes key 30 for the case that types a key in use; the other cases never meet it.
        ASSERT_TRUE(index->Alta("    30", 30));
        std::string rec = recordWithKey(c.typed), key = c.typed;
        EXPECT_EQ(insert(rec, key, c.numbering, c.withIndex ? index.get() : nullptr), c.result);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(control().first, c.result ? c.count + 1 : c.count);
    }
}

TEST_F(RecordUpdate, TheQuietUpdateAnswersWhyItFailedAndShowsNothing) {
    struct Case {
        const char* name;
        short operation;
        unsigned record;
        std::string key;
        short numbering;
        bool changeOld;
        ZubActCausa cause;
        bool keyChanged;
    };
    // One success and three kinds of refusal, each with its own cause. The last one deletes key
    // 999, which was never added: the index holds only key 30.
    const Case cases[] = {
        {"numbered", ZUB_ACT_ALTA, 0, "      ", 1, false, ZubActCausa::Hecho, true},
        {"key in use", ZUB_ACT_ALTA, 0, "    30", 0, false, ZubActCausa::LlaveRechazada, false},
        {"changed meanwhile", ZUB_ACT_MODIFICA, 12, "   112", 0, true, ZubActCausa::Modificado,
         false},
        {"key not in the index", ZUB_ACT_BAJA, 12, "   999", 0, false, ZubActCausa::LlaveNoBorrada,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(41, 17);
        boxes.clear();
        ASSERT_TRUE(index->Alta("    30", 30));
        // For an insert the record is 0, so this reads the control record; it goes unused, because
        // the call below passes null as the old record.
        std::string rec = recordWithKey(c.key), key = c.key, old = stored(c.record);
        if (c.changeOld)
            old[20] ^= 1;
        ZubActResultado outcome =
            ZubActualiza(data.get(), index.get(), c.record, rec.data(), key.data(), kKey,
                         c.operation, c.numbering, c.record ? old.data() : nullptr);
        EXPECT_EQ(outcome.causa, c.cause);
        // The changed key is reported in the result instead of a box, so a quiet caller has to
        // look at this flag to learn that numbering replaced the key.
        EXPECT_EQ(outcome.llaveCambiada, c.keyChanged);
        EXPECT_EQ(outcome.registro, c.cause == ZubActCausa::Hecho ? 42u : 0u);
        EXPECT_TRUE(boxes.boxes().empty());
    }
}

}  // namespace
