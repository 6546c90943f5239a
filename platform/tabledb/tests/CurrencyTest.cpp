/*
 * Checks the fixed-point Currency type, which counts ten-thousandths in a 64-bit integer, through
 * its conversions from text and from double, its sums and its printed form. Texts are compared
 * with units worked out by hand. Doubles are compared with extendedRounding(), a reference that
 * computes in long double, over chosen ties, a repeatable pseudo-random sweep and several rounding
 * modes.
 */
#include "tabledb/TableDb.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using sa::tabledb::Currency;

// The fifth decimal decides: 0.00015 is 1.5 units and goes to the even 2, 0.00025 is 2.5 and goes
// to 2 as well, while 0.000251 is past the tie and gives 3. The last case is an odd count above
// 2^53, which a double could not hold.
TEST(Currency, TextsRoundHalfToEvenOnTheFourthDecimal) {
    struct Case {
        const char* text;
        std::int64_t units;
    } cases[] = {
        {"12", 120000},  {"-3.5", -35000}, {"0.1234", 1234},
        {"0.00005", 0},  {"0.00015", 2},   {"0.00025", 2},
        {"0.000251", 3}, {"-0.00015", -2}, {"1.00035", 10004},
        {"+7.", 70000},  {".5", 5000},     {"922337203685.4775", 9223372036854775},
    };
    for (const auto& c : cases) {
        auto parsed = Currency::parse(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->units(), c.units) << c.text;
    }
    // A digit is needed on at least one side of the point, so "+7." and ".5" pass above while "-"
    // and "." fail here.
    for (const char* bad : {"", "abc", "1,5", "1.2.3", "-", "."})
        EXPECT_FALSE(Currency::parse(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(Currency, DoublesBecomeTheNearestTenThousandth) {
    EXPECT_EQ(Currency::fromDouble(12.3456).units(), 123456);
    EXPECT_EQ(Currency::fromDouble(0.1 + 0.2).units(), 3000);
    EXPECT_EQ(Currency::fromDouble(-1.99999).units(), -20000);
    // NaN and values beyond the 64-bit range have no unit count, so they must throw instead of
    // being converted.
    EXPECT_THROW(Currency::fromDouble(std::nan("")), sa::tabledb::ValueError);
    EXPECT_THROW(Currency::fromDouble(1e300), sa::tabledb::ValueError);
}

// The conversion as the engine made it: the product in extended precision, rounded
// to the nearest integer, ties to even.
std::int64_t extendedRounding(double value) {
    // Widening comes before the product. As 10000 is 16 * 625, the product needs at most 63
    // significant bits, so it is exact where long double carries 64. nearbyintl follows the
    // current rounding mode, so this must be called in the default one.
    return static_cast<std::int64_t>(std::nearbyintl(static_cast<long double>(value) * 10000));
}

TEST(Currency, DoublesRoundInExtendedPrecisionNearTiesAndFarFromThem) {
    // Ties and near-ties of the fourth decimal, where the double product is not enough,
    // and values far from them, of every size below and above 2^40 units.
    const double cases[] = {
        0.00005,       0.00015,          0.00025,        1.23455,        -1.23455,
        2.00005,       -7.00015,         123456.78905,   0.000049999,    0.000050001,
        1.0 / 3,       -2.0 / 3,         99999999.99995, 109951162.7776, 109951162.77765,
        -109951162.78, 1234567890.12345, 3e13,           -0.0,           5e-324,
    };
    for (double v : cases)
        EXPECT_EQ(Currency::fromDouble(v).units(), extendedRounding(v)) << v;
    // A sweep of prices with up to six decimals, and of arbitrary doubles.
    std::uint64_t state = 20261218;
    // A linear congruential generator from a fixed start, so a failing value can be met again. The
    // shift leaves 53 bits, which a double holds exactly.
    const auto next = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 11;
    };
    for (int i = 0; i < 200000; ++i) {
        const double price = static_cast<double>(next() % 100000000000ULL) / 1e6;
        // Up to about 90 million in size, with the sign alternating; dividing by 1 to 1000 fills
        // the low bits of the double.
        const double any = static_cast<double>(static_cast<std::int64_t>(next())) / 1e8 *
                           (i % 2 ? 1 : -1) / static_cast<double>(1 + next() % 1000);
        ASSERT_EQ(Currency::fromDouble(price).units(), extendedRounding(price)) << price;
        ASSERT_EQ(Currency::fromDouble(any).units(), extendedRounding(any)) << any;
    }
}

TEST(Currency, DoublesRoundToNearestWhateverTheRoundingMode) {
    const double values[] = {12.3456, 0.00015, -1.99999, 1.23455, 0.1 + 0.2, -0.00049};
    std::vector<std::int64_t> expected;
    // Computed before the mode changes, since the reference itself would round differently
    // afterwards.
    for (double v : values)
        expected.push_back(extendedRounding(v));
    const int saved = std::fegetround();
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        std::fesetround(mode);
        std::vector<std::int64_t> got;
        for (double v : values)
            got.push_back(Currency::fromDouble(v).units());
        // Restored before the check, so that nothing but the conversion runs in the foreign mode.
        // Rounding -4.9 units upward, for example, would give -4 where -5 is expected.
        std::fesetround(saved);
        EXPECT_EQ(got, expected) << "rounding mode " << mode;
    }
}

TEST(Currency, SumsStayExactAndPrintFourDecimals) {
    Currency total;
    // Each step adds exactly 1000 units; ten additions of the double 0.1 would miss 1.
    for (int i = 0; i < 10; ++i)
        total += *Currency::parse(QStringLiteral("0.1"));
    EXPECT_EQ(total, Currency::fromUnits(10000));
    EXPECT_EQ(total.toString(), QStringLiteral("1.0000"));
    EXPECT_EQ(Currency::fromUnits(-50).toString(), QStringLiteral("-0.0050"));
    EXPECT_EQ((Currency::fromUnits(5) - Currency::fromUnits(7)).toString(),
              QStringLiteral("-0.0002"));
    // The smallest value matters because its magnitude does not fit in a signed 64-bit integer, so
    // printing cannot just negate it.
    const std::pair<std::int64_t, const char*> casos[] = {
        {0, "0.0000"},
        {123456789, "12345.6789"},
        {-10000, "-1.0000"},
        {std::numeric_limits<std::int64_t>::max(), "922337203685477.5807"},
        {std::numeric_limits<std::int64_t>::min(), "-922337203685477.5808"},
    };
    for (const auto& [unidades, texto] : casos)
        EXPECT_EQ(Currency::fromUnits(unidades).toString(), QLatin1String(texto)) << unidades;
}
