/*
 * Checks the engine's start and stop, what its lookups answer when no configuration is set up, and
 * the conversion of dates and timestamps to numbers and back.
 */
#include "bde/BdeEngine.h"

#include <gtest/gtest.h>

namespace {

TEST(BdeEngine, StartsAndStopsAndWithoutAConfigurationKnowsNoAlias) {
    EXPECT_TRUE(sa::bde::startEngine("/datos/", "0009"));
    EXPECT_TRUE(sa::bde::engineStarted());
    EXPECT_EQ(sa::bde::engineWorkDir(), "/datos/");
    EXPECT_EQ(sa::bde::driverNames()->front(), "PARADOX");
    // Starts as something other than null, so that the check for nullptr below shows that the
    // failed open cleared it.
    sa::bde::Database* db = reinterpret_cast<sa::bde::Database*>(1);
    EXPECT_EQ(sa::bde::openDatabase("ALIAS", &db), 0x0904) << "no folder";
    EXPECT_EQ(db, nullptr);
    EXPECT_EQ(sa::bde::openAlias("ALIAS", "", &db), sa::bde::kUnknownAlias);
    EXPECT_TRUE(sa::bde::aliasNames()->empty());
    EXPECT_FALSE(sa::bde::aliasDriverType("ALIAS").has_value());
    sa::bde::stopEngine();
    EXPECT_FALSE(sa::bde::engineStarted());
}

TEST(BdeEngine, DatesCountDaysFromTheFirstOfTheYearOneAndRoundTrip) {
    EXPECT_EQ(sa::bde::encodeDate(1, 1, 1), 1);
    EXPECT_EQ(sa::bde::encodeDate(1, 12, 31), 365);
    EXPECT_EQ(sa::bde::encodeDate(2004, 3, 5), 731645);
    EXPECT_EQ(sa::bde::encodeDate(2004, 2, 30), 0) << "an impossible date";
    int y = 0, m = 0, d = 0;
    ASSERT_TRUE(sa::bde::decodeDate(731645, y, m, d));
    EXPECT_EQ(y * 10000 + m * 100 + d, 20040305);
    std::int32_t date = 0, ms = 0;
    // 45296789 milliseconds are 12:34:56.789, so the day and the time of day must both survive the
    // trip.
    ASSERT_TRUE(sa::bde::decodeTimestamp(sa::bde::encodeTimestamp(731645, 45296789), date, ms));
    EXPECT_EQ(date, 731645);
    EXPECT_EQ(ms, 45296789);
}

}  // namespace
