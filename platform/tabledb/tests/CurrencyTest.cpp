#include "tabledb/TableDb.h"

#include <gtest/gtest.h>

#include <limits>

using sa::tabledb::Currency;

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
    for (const char* bad : {"", "abc", "1,5", "1.2.3", "-", "."})
        EXPECT_FALSE(Currency::parse(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(Currency, DoublesBecomeTheNearestTenThousandth) {
    EXPECT_EQ(Currency::fromDouble(12.3456).units(), 123456);
    EXPECT_EQ(Currency::fromDouble(0.1 + 0.2).units(), 3000);
    EXPECT_EQ(Currency::fromDouble(-1.99999).units(), -20000);
    EXPECT_THROW(Currency::fromDouble(std::nan("")), sa::tabledb::ValueError);
    EXPECT_THROW(Currency::fromDouble(1e300), sa::tabledb::ValueError);
}

TEST(Currency, SumsStayExactAndPrintFourDecimals) {
    Currency total;
    for (int i = 0; i < 10; ++i)
        total += *Currency::parse(QStringLiteral("0.1"));
    EXPECT_EQ(total, Currency::fromUnits(10000));
    EXPECT_EQ(total.toString(), QStringLiteral("1.0000"));
    EXPECT_EQ(Currency::fromUnits(-50).toString(), QStringLiteral("-0.0050"));
    EXPECT_EQ((Currency::fromUnits(5) - Currency::fromUnits(7)).toString(),
              QStringLiteral("-0.0002"));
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
