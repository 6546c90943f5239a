// The mask index: every word of a text leads to its record.
#include "erplibshared/ZubMasc.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "ErpTestBoxes.h"
#include "erpfiles/ZubIdx.h"
#include "testsupport/TestSupport.h"

namespace {

// Each test gets its own temporary folder and a fresh index file, created and opened for shared
// writing. The 4 agrees with the four characters that entries() reads from a key.
struct Masks : testing::Test {
    sa::test::TempDir dir{"masc"};
    std::string path = (dir / "CLIE2.X01").string();
    std::unique_ptr<ZubIdxDup> index;
    void SetUp() override {
        index = std::make_unique<ZubIdxDup>(path.c_str(), 4);
        ASSERT_EQ(index->Crea(ZUB_MODE_SHARED_RW), 0);
    }
    // Every (mask, record) of the index, in order.
    std::set<std::pair<std::string, unsigned>> entries() {
        // The set sorts the pairs, so a comparison doesn't depend on the order in which the index
        // returns records of one mask.
        std::set<std::pair<std::string, unsigned>> all;
        unsigned record = 0;
        for (bool more = index->Mueve(&record, 1); more; more = index->Mueve(&record, 1))
            all.insert({std::string(index->RetCve(), 4), record});
        return all;
    }
};

TEST_F(Masks, TheMasksOfATextAreTheFirstFourLettersOfEachWordUpperCased) {
    ZubMasc masks(index.get(), 60, 5);
    struct Case {
        std::string text;
        std::set<std::string> masks;
    };
    // Literals are split after a hex escape because a following a or e would be read as one more
    // hex digit.
    const Case cases[] = {
        {"Abarrotes La Esperanza", {"ABAR", "LA  ", "ESPE"}},
        {"Papeler\xED"
         "a N\xFA\xF1"
         "ez",
         {"PAPE",
          "N\xDA\xD1"
          "E"}},
        {"  S.A. de C.V.", {"S   ", "A   ", "DE  ", "C   ", "V   "}},
        {"Mercer\xED"
         "a mercer\xED"
         "a",
         {"MERC"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(masks.Mascaras(c.text.c_str()), c.masks) << c.text;
    // Eight characters reach only "Abarrote", so neither LA nor ESPE is seen.
    ZubMasc narrow(index.get(), 8, 5);
    EXPECT_EQ(narrow.Mascaras("Abarrotes La Esperanza"), std::set<std::string>{"ABAR"})
        << "only the first eight characters";
}

TEST_F(Masks, KeepTheRecordsEntriesInStepWithItsText) {
    ZubMasc masks(index.get(), 60, 5);
    ASSERT_TRUE(masks.Actualiza(7, "Abarrotes La Esperanza", "Abarrotes La Esperanza", 1));
    ASSERT_TRUE(masks.Actualiza(9, "Ferreteria del Centro", "Ferreteria del Centro", 1));
    using E = std::set<std::pair<std::string, unsigned>>;
    EXPECT_EQ(entries(),
              (E{{"ABAR", 7}, {"CENT", 9}, {"DEL ", 9}, {"ESPE", 7}, {"FERR", 9}, {"LA  ", 7}}));

    // With 0 in place of 1 the old text matters: LA and ESPE go, EL and CENT come, and ABAR,
    // common to both texts, stays.
    ASSERT_TRUE(masks.Actualiza(7, "Abarrotes La Esperanza", "Abarrotes El Centro", 0));
    EXPECT_EQ(entries(),
              (E{{"ABAR", 7}, {"CENT", 7}, {"CENT", 9}, {"DEL ", 9}, {"EL  ", 7}, {"FERR", 9}}));
    // Two records now share CENT, and either one is a right answer.
    unsigned record = 0;
    index->Busca("CENT", &record, 0);
    EXPECT_TRUE(record == 7 || record == 9);
}

// A mask index whose errors go nowhere, as the ERP link keeps it.
class Silent : public ZubMasc {
public:
    using ZubMasc::ZubMasc;

protected:
    void ErrorMascara(const char*, unsigned) override { ++errors; }

public:
    int errors = 0;
};

TEST_F(Masks, AnEntryThatCannotBeWrittenIsReportedThroughTheOverridableError) {
    // The index is opened again read-only, so that each write of an entry fails.
    ASSERT_EQ(index->Abre(ZUB_MODE_SHARED_RO), 0);
    erptest::Boxes boxes;
    Silent silent(index.get(), 60, 5);
    EXPECT_FALSE(silent.Actualiza(3, "Uno Dos", "Uno Dos", 1));
    // One error for each mask, "UNO " and "DOS ".
    EXPECT_EQ(silent.errors, 2);
    // Boxes shown so far are the baseline; the base class must add to them.
    std::size_t fileErrors = boxes.texts.size();

    ZubMasc loud(index.get(), 60, 5);
    EXPECT_FALSE(loud.Actualiza(3, "Uno", "Uno", 1));
    ASSERT_GT(boxes.texts.size(), fileErrors);
    EXPECT_EQ(boxes.captions.back(), "Máscaras");
}

}  // namespace
