/*
 * Checks the rounding and the tolerant comparisons against tables of literal values. The rounding
 * test calls Redondea once per row and compares with a tiny absolute margin, while a separate test
 * covers whole amounts above the signed 32-bit range. The comparison test sends each row to the
 * five functions of its family, so that equal, strict and "or equal" answers are checked together
 * for the same pair. The tests share no state and can run in any order.
 */
#include "redondeo/Matematicas.h"

#include <gtest/gtest.h>

#include <string>

namespace sa::storeadmin {
namespace {

struct Redondeo {
    double valor;
    int decimales;
    double esperado;
};

TEST(Redondea, RoundsHalvesAwayFromZeroOnBothSides) {
    // Rows with both signs show that the magnitude is what gets rounded: 2.5 + 0.5 floors to 3 and
    // the sign makes it -3, whereas flooring -2.5 + 0.5 would give -2. With -2 decimals the step
    // is 100, so 1250 becomes 12.5, then 13, then 1300, and 1249 becomes 12.49, then 12, then
    // 1200. The last row scales to 2147483600, just under the largest signed 32-bit integer.
    const Redondeo casos[] = {
        {2.5, 0, 3.0},
        {-2.5, 0, -3.0},
        {0.5, 0, 1.0},
        {-0.5, 0, -1.0},
        {1.5, 0, 2.0},
        {-1.5, 0, -2.0},
        {2.4999, 0, 2.0},
        {-2.4999, 0, -2.0},
        {1.234, 2, 1.23},
        {-1.234, 2, -1.23},
        {1.236, 2, 1.24},
        {-1.236, 2, -1.24},
        {0.1234567, 5, 0.12346},
        {-0.1234567, 5, -0.12346},
        {0.0, 2, 0.0},
        {1250.0, -2, 1300.0},
        {-1250.0, -2, -1300.0},
        {1249.0, -2, 1200.0},
        {99.96, 1, 100.0},
        {-99.96, 1, -100.0},
        {21474836.0, 2, 21474836.0},
    };
    for (const Redondeo& c : casos)
        EXPECT_NEAR(Redondea(c.valor, c.decimales), c.esperado, 1e-12)
            << c.valor << " to " << c.decimales << " decimals";
}

// EXPECT_DOUBLE_EQ allows a few units in the last place, which suits this size: neighbouring
// doubles near 3000000000 are about 0.0000005 apart, so a margin of 1e-12 would amount to exact
// equality.
TEST(Redondea, KeepsLargeAmountsBeyondThirtyTwoBits) {
    EXPECT_DOUBLE_EQ(Redondea(3000000000.4, 0), 3000000000.0);
    EXPECT_DOUBLE_EQ(Redondea(-3000000000.5, 0), -3000000001.0);
}

enum class Familia { Seis, Tres, Dos };

// Rows fill the fields by position, and the five answers are all bool, so reordering them would
// still compile but change what every row expects. In each row exactly one of igual, mayor and
// menor is true.
struct Comparacion {
    Familia familia;
    double a;
    double b;
    bool igual, mayor, menor, mayorIgual, menorIgual;
};

TEST(ComparacionesTolerantes, TreatAmountsWithinTheToleranceAsEqual) {
    const Comparacion casos[] = {
        // a, b: equal, greater, less, greater-or-equal, less-or-equal
        {Familia::Dos, 10.00, 10.01, true, false, false, true, true},
        {Familia::Dos, 10.01, 10.00, true, false, false, true, true},
        {Familia::Dos, 10.00, 10.02, false, false, true, false, true},
        {Familia::Dos, 10.02, 10.00, false, true, false, true, false},
        {Familia::Dos, -10.00, -10.01, true, false, false, true, true},
        {Familia::Dos, -10.02, -10.00, false, false, true, false, true},
        {Familia::Dos, -10.00, -10.02, false, true, false, true, false},
        {Familia::Dos, 0.005, -0.005, true, false, false, true, true},
        {Familia::Tres, 1.000, 1.001, true, false, false, true, true},
        {Familia::Tres, 1.000, 1.002, false, false, true, false, true},
        {Familia::Tres, -1.002, -1.000, false, false, true, false, true},
        {Familia::Tres, -1.001, -1.000, true, false, false, true, true},
        {Familia::Seis, 5.0000005, 5.0, true, false, false, true, true},
        {Familia::Seis, 5.000002, 5.0, false, true, false, true, false},
        {Familia::Seis, -5.000002, -5.0, false, false, true, false, true},
        {Familia::Seis, 5.0, 5.0, true, false, false, true, true},
    };
    for (const Comparacion& c : casos) {
        // std::to_string prints six decimals, so the label of the 5.0000005 row cannot show its
        // last digit.
        const std::string caso = std::to_string(c.a) + " vs " + std::to_string(c.b);
        switch (c.familia) {
            case Familia::Seis:
                EXPECT_EQ(Igual6Dec(c.a, c.b), c.igual) << caso;
                EXPECT_EQ(Mayor6Dec(c.a, c.b), c.mayor) << caso;
                EXPECT_EQ(Menor6Dec(c.a, c.b), c.menor) << caso;
                EXPECT_EQ(MayorIgual6Dec(c.a, c.b), c.mayorIgual) << caso;
                EXPECT_EQ(MenorIgual6Dec(c.a, c.b), c.menorIgual) << caso;
                break;
            case Familia::Tres:
                EXPECT_EQ(Igual3Dec(c.a, c.b), c.igual) << caso;
                EXPECT_EQ(Mayor3Dec(c.a, c.b), c.mayor) << caso;
                EXPECT_EQ(Menor3Dec(c.a, c.b), c.menor) << caso;
                EXPECT_EQ(MayorIgual3Dec(c.a, c.b), c.mayorIgual) << caso;
                EXPECT_EQ(MenorIgual3Dec(c.a, c.b), c.menorIgual) << caso;
                break;
            case Familia::Dos:
                EXPECT_EQ(Igual2Dec(c.a, c.b), c.igual) << caso;
                EXPECT_EQ(Mayor2Dec(c.a, c.b), c.mayor) << caso;
                EXPECT_EQ(Menor2Dec(c.a, c.b), c.menor) << caso;
                EXPECT_EQ(MayorIgual2Dec(c.a, c.b), c.mayorIgual) << caso;
                EXPECT_EQ(MenorIgual2Dec(c.a, c.b), c.menorIgual) << caso;
                break;
        }
    }
}

}  // namespace
}  // namespace sa::storeadmin
