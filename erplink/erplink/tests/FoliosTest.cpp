// Document folios (Datos_Folio): numbers made from a folio and a counter, their fit,
// the first number free in an index, and the list box of a type's folios.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "erpfiles/ZubIdx.h"
#include "erplibshared/VaroLib.h"
#include "erplink/DatosFolio.h"
#include "testsupport/TestSupport.h"

namespace {

// The folio table of the parameter record as a test sets it; restored afterwards.
class FolioTable : public testing::Test {
protected:
    void SetUp() override { std::memcpy(m_saved, VaroLib::parm, sizeof m_saved); }
    // VaroLib::parm is shared by the whole process, so a folio table left behind would reach the
    // tests that run next.
    void TearDown() override { std::memcpy(VaroLib::parm, m_saved, sizeof m_saved); }
    // Sales type position t: current folio and folio texts.
    static void folios(int t, short current, const std::vector<std::string>& texts) {
        // Each type has a 50-byte block: two bytes for the current folio, then six 8-byte text
        // slots (2 + 6 * 8 = 50). Type 2 starts at 537 + 100 = 637.
        char* block = VaroLib::parm + 537 + 50 * t;
        // The texts are copied without their terminator, so these zeros end them, and slots not
        // given read as empty. A text may have at most seven characters, and a type at most six
        // texts, or the copy runs into the next slot or block.
        std::memset(block, 0, 50);
        std::memcpy(block, &current, 2);
        for (std::size_t f = 0; f < texts.size(); ++f)
            std::memcpy(block + 2 + 8 * f, texts[f].data(), texts[f].size());
    }

private:
    char m_saved[VARO_PARM_SIZE];
};

// Returns the number made and leaves the outcome in result. The zeroed buffer keeps the returned
// text terminated even if no number is written.
std::string numero(const char* folio, std::int32_t counter, unsigned char check, short* result) {
    Datos_Folio f(1);
    f.InicializaDatos();
    char out[8] = {};
    *result = f.GeneraDocumento(folio, out, counter, check);
    return out;
}

TEST(DocumentFolios, MakeTheNumbersOfAFolioRightAlignedInSevenCharacters) {
    struct Case {
        const char* folio;
        std::int32_t counter;
        unsigned char check;
        short result;
        const char* number;
    };
    // Counter 1 is the folio's own number, so A001 with 5 gives 1 + 5 - 1 = 5. A folio without
    // digits takes the counter itself: ABC with 5 gives ABC5. ABCDEF1 with 10 needs two digits
    // where one is left, which is result 2 when checked.
    const Case cases[] = {
        {"A001", 1, 1, 0, "   A001"},    {"A001", 5, 1, 0, "   A005"},
        {"A001", 1000, 1, 0, "  A1000"}, {"ABCDEF1", 9, 1, 0, "ABCDEF9"},
        {"ABCDEF1", 10, 1, 2, ""},       {"ABCDEF1", 10, 0, 0, "ABCDEF1"},
        {"ABC", 5, 1, 0, "   ABC5"},     {"0000100", 1, 1, 0, "0000100"},
        {"0000100", 2, 1, 0, "0000101"}, {" B07 ", 3, 1, 0, "    B09"},
        {"W", 123456, 1, 0, "W123456"},  {"W", 1234567, 1, 2, ""},
    };
    for (const Case& c : cases) {
        short result = -1;
        const std::string n = numero(c.folio, c.counter, c.check, &result);
        EXPECT_EQ(result, c.result) << c.folio << " " << c.counter;
        // Rows with another result, or with the check off, pin the result alone and not the text.
        if (c.result == 0 && c.check != 0) {
            EXPECT_EQ(n, c.number) << c.folio << " " << c.counter;
        }
    }
    short result = -1;
    numero(nullptr, 1, 1, &result);
    EXPECT_EQ(result, 1) << "no folio";
}

TEST(DocumentFolios, TellWhetherANumberFitsTheDigitsThePrefixLeaves) {
    struct Case {
        const char* folio;
        std::int32_t fits;
        std::int32_t fitsNot;
    };
    // ABCDE01 leaves two of the seven characters, hence 99. A folio with no prefix still stops at
    // six digits, as A000001 does.
    const Case cases[] = {{"ABCDEFG", 0, 1},
                          {"ABCDEF1", 9, 10},
                          {"ABCDE01", 99, 100},
                          {"ABCD001", 999, 1000},
                          {"ABC0001", 9999, 10000},
                          {"AB00001", 99999, 100000},
                          {"A000001", 999999, 1000000},
                          {"0000001", 999999, 1000000}};
    for (const Case& c : cases) {
        Datos_Folio f(1);
        f.InicializaDatos();
        char out[8];
        // ChecaLongFolio is given only a number, so the folio has to be worked through first for
        // its prefix to count.
        f.GeneraDocumento(c.folio, out, 1, 0);
        EXPECT_TRUE(f.ChecaLongFolio(c.fits)) << c.folio;
        EXPECT_FALSE(f.ChecaLongFolio(c.fitsNot)) << c.folio;
    }
}

TEST_F(FolioTable, FindsTheFirstNumberOfAFolioNotYetInTheIndex) {
    sa::test::TempDir dir("folios");
    const std::string name = (dir / "FACT1.X01").string();
    ZubIdx index(name.c_str(), 8);
    ASSERT_EQ(index.Crea(ZUB_MODE_SHARED_RW), 0);
    // The key is the document type followed by the seven characters of the number, eight in all.
    ASSERT_TRUE(index.Alta("P   A001", 1));
    ASSERT_TRUE(index.Alta("P   A002", 5));
    Datos_Folio f(1);
    f.InicializaDatos();
    char out[8] = {};
    EXPECT_TRUE(f.ArmaDocumento(out, "A001", &index, 'P'));
    EXPECT_STREQ(out, "   A003");

    // With 8 and 9 taken, the next number would be 10, which the single digit after ABCDEF cannot
    // hold.
    ASSERT_TRUE(index.Alta("PABCDEF8", 7));
    ASSERT_TRUE(index.Alta("PABCDEF9", 8));
    Datos_Folio full(1);
    full.InicializaDatos();
    EXPECT_FALSE(full.ArmaDocumento(out, "ABCDEF8", &index, 'P')) << "no number of it is free";
    index.Cierra(0);
}

// A list box in memory. It accepts a selection that is not among its items, which the test uses to
// select an unknown folio.
struct ListBox : FolioListBox {
    std::vector<std::string> items;
    std::string chosen;
    void clear() override { items.clear(), chosen.clear(); }
    void add(const std::string& text) override { items.push_back(text); }
    void select(const std::string& text) override { chosen = text; }
    std::string selected() const override { return chosen; }
};

TEST_F(FolioTable, ListsATypesFoliosAndTellsWhichOneIsSelected) {
    // The current folio is stored counting from 1, so 3 is B100, with the empty second slot
    // counted.
    folios(2, 3, {"A001", "", "B100", "C7"});
    ListBox box;
    box.items = {"old"};
    Datos_Folio f(1);
    f.IniciaComboFolios(box, 2);
    EXPECT_EQ(box.items, (std::vector<std::string>{"A001", "B100", "C7"})) << "no empty folio";
    EXPECT_EQ(box.chosen, "B100") << "the current folio, the third";
    // The answer is the slot in the table counted from 0, not the place in the box, where B100
    // comes second.
    EXPECT_EQ(f.GetIdxCmbFol(box, 2), 2);
    box.chosen = "C7";
    EXPECT_EQ(f.GetIdxCmbFol(box, 2), 3);
    box.chosen = "Z9";
    // Slots run from 0 to 5, so 6 means that no folio matches.
    EXPECT_EQ(f.GetIdxCmbFol(box, 2), 6);
    box.chosen.clear();
    EXPECT_EQ(f.GetIdxCmbFol(box, 2), 6);
    EXPECT_EQ(f.GetIdxCmbFol(box, 5), 6) << "sales have five types";
    EXPECT_EQ(f.GetFolActStr(5, 0), nullptr);
    EXPECT_EQ(f.GetFolActStr(2, 6), nullptr);
    EXPECT_STREQ(f.GetFolActStr(2, 2), "B100");
    f.ActualizaIdxActual(2);
    // This one keeps the stored count from 1, unlike GetIdxCmbFol, which gave 2 for the same
    // folio.
    EXPECT_EQ(f.GetIndexFolioActual(), 3);
}

TEST_F(FolioTable, ReadsTheOtherKindsTableOfFourTypes) {
    // This table begins right after the five sales blocks: 537 + 5 * 50 = 787.
    char* block = VaroLib::parm + 787 + 50 * 3;
    const short current = 1;
    std::memcpy(block, &current, 2);
    std::memcpy(block + 2, "X10", 3);
    // Built with 0 the object reads this table, with 1 the sales one.
    Datos_Folio f(0);
    f.ActualizaIdxActual(3);
    EXPECT_EQ(f.GetIndexFolioActual(), 1);
    EXPECT_STREQ(f.GetFolActStr(3, 0), "X10");
    EXPECT_EQ(f.GetFolActStr(4, 0), nullptr);
}

}  // namespace
