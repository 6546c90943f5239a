// Number and text helpers, as tables of cases.
#include "erplibshared/VaroUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The double for 2.675 lies slightly below the half, yet it must give 2.68 because its decimal
// form counts. A unit of 0 returns the value as it is.
TEST(Rounding, RoundsToTheNearestMultipleOfTheUnitHalvesAwayFromZero) {
    struct Case {
        double value, unit, rounded;
    };
    const Case cases[] = {
        {2.675, 0.01, 2.68},
        {2.674, 0.01, 2.67},
        {-2.675, 0.01, -2.68},
        {1.5, 1.0, 2.0},
        {2.5, 1.0, 3.0},
        {-0.5, 1.0, -1.0},
        {1.234565, 0.00001, 1.23457},
        {0.1 + 0.2, 0.01, 0.3},
        {7.0, 0.0, 7.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(g_redo(c.value, c.unit), c.rounded) << c.value << " by " << c.unit;
    // EXPECT_DOUBLE_EQ above accepts neighbouring doubles; this comparison accepts only the exact
    // one.
    EXPECT_EQ(g_redo(0.1 + 0.2, 0.01), 0.3) << "the nearest double, not 0.30000000000000004";
}

// A value is the decimal it reads as: just below a half rounds down however close it
// comes, a half (as written, though binary fractions cannot hold it) rounds away from
// zero, and the result is the double nearest to the rounded decimal.
TEST(Rounding, ValuesNearAHalfRoundByTheirDecimalForm) {
    struct Case {
        double value, unit, rounded;
    };
    // The cases come in near pairs around a half, such as 1.00499999999 to 1.0 and 1.005 to 1.01,
    // with negative twins for the sign. 99.995 carries through all its digits to 100.
    const Case cases[] = {
        {2.4999999, 1.0, 2.0},
        {-2.4999999, 1.0, -2.0},
        {2.49999995, 1.0, 2.0},
        {0.4999999, 1.0, 0.0},
        {2.5000001, 1.0, 3.0},
        {2.5, 1.0, 3.0},
        {-2.5, 1.0, -3.0},
        {-1.5, 1.0, -2.0},
        {1234567.5, 1.0, 1234568.0},
        {1.00499999999, 0.01, 1.0},
        {-1.00499999999, 0.01, -1.0},
        {1.005, 0.01, 1.01},
        {-1.005, 0.01, -1.01},
        {0.125, 0.01, 0.13},
        {-0.125, 0.01, -0.13},
        {99.995, 0.01, 100.0},
        {-99.995, 0.01, -100.0},
        {0.004, 0.01, 0.0},
        {0.005, 0.01, 0.01},
        {1.2345649999999, 0.00001, 1.23456},
        {-1.2345649999999, 0.00001, -1.23456},
        {-1.234565, 0.00001, -1.23457},
        {0.0000049999, 0.00001, 0.0},
        {0.000005, 0.00001, 0.00001},
        {-0.000005, 0.00001, -0.00001},
        {12.34, 0.01, 12.34},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g_redo(c.value, c.unit), c.rounded) << c.value << " by " << c.unit;
}

TEST(Rounding, AFloatReadsAsItsShortDecimalForm) {
    // Plain widening of 0.1f gives about 0.10000000149, which would fail here; 17.5 and 16 are
    // exact in binary and stay as they are.
    EXPECT_EQ(g_ftod(0.1f), 0.1);
    EXPECT_EQ(g_ftod(17.5f), 17.5);
    EXPECT_EQ(g_ftod(16.0f), 16.0);
}

TEST(Justification, NumbersAndReferencesTakeTheirPlaceInTheWidth) {
    struct Case {
        const char* text;
        short width, numbers, others;
        const char* justified;
    };
    // Blanks are trimmed before the text is judged, so "  42 " counts as digits and moves right.
    // "A12" moves right only because `others` is 2, and "123456" loses its last digit in a width
    // of 5.
    const Case cases[] = {
        {"42", 5, 1, 1, "   42"},   {"  42 ", 5, 1, 1, "   42"},    {"AB", 5, 1, 1, "AB   "},
        {" X12", 5, 1, 1, "X12  "}, {"1234", 9, 2, 2, "     1234"}, {"A12", 9, 2, 2, "      A12"},
        {"", 5, 1, 1, "     "},     {"123456", 5, 1, 1, "12345"},   {"42", 5, 0, 1, "42   "},
    };
    for (const Case& c : cases) {
        // The result is written into the text passed in, so the literal is copied to a buffer with
        // room for the width and a zero byte.
        char text[32];
        std::snprintf(text, sizeof text, "%s", c.text);
        EXPECT_STREQ(JustCad(text, c.width, c.numbers, c.others), c.justified) << c.text;
    }
    char number[16] = "A001";
    EXPECT_STREQ(g_justifica(number, 7), "   A001");
    std::snprintf(number, sizeof number, "  12   ");
    EXPECT_STREQ(g_justifica(number, 7), "     12");
}

TEST(CompanyNames, TheNameRecordKeepsItsPaddingAsAtSigns) {
    std::string record(666, '\0');
    // The name has 23 characters, so 37 blanks pad it to 60. The blanks between its words must
    // stay blanks.
    std::string name = "Distribuidora del Baj\xEDo";
    record.replace(3, 60, name + std::string(60 - name.size(), ' '));
    arroba(record.data(), 1);
    EXPECT_EQ(record.substr(3, 60), name + std::string(60 - name.size(), '@'));
    // Offsets 2 and 63 lie just outside the name and must not change.
    EXPECT_EQ(record[2], '\0');
    EXPECT_EQ(record[63], '\0');
    arroba(record.data(), -1);
    EXPECT_EQ(record.substr(3, 60), name + std::string(60 - name.size(), ' '));
}

}  // namespace
