/*
 * Checks text, number, date, period, file-scan, sorting and drawing helpers against tables of
 * inputs with expected results. A typical test walks a local array of cases, passes each to the
 * helper and compares the return value as well as the buffer or variable that was changed. Numeric
 * values travel as an untyped pointer plus a type code, so what one helper stores is read back
 * through another with the same code. Dates are three bytes, the year counted from 1900, and are
 * compared as text. Some helpers keep settings between calls (decimals, current drive, the list
 * and comparison for sorting), so the tests that change them set them first and, for decimals and
 * drive, put them back.
 */
#include "erpfiles/ZubUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport/TestSupport.h"

namespace {

// Takes the full calendar year and stores it less 1900 in one byte, so 2004 becomes 104 and the
// usable range is 1900 to 2155. Cases that need an impossible day or month, or a raw year byte,
// build the fech directly.
fech F(int day, int month, int year) {
    return fech{static_cast<unsigned char>(day), static_cast<unsigned char>(month),
                static_cast<unsigned char>(year - 1900)};
}

// Joins all three fields, so comparing two texts compares whole dates and a failure prints them
// readably. The year is shown in full: byte 104 gives 2004.
std::string text(const fech& d) {
    return std::to_string(d.dia) + "/" + std::to_string(d.mes) + "/" +
           std::to_string(1900 + d.anio);
}

// ---- Texts ----------------------------------------------------------------------------

TEST(ZubTexts, BlanksFillFromTheEndOfTheTextAndTerminateAtN) {
    struct Case {
        const char* in;
        int n;
        const char* out;
    } cases[] = {{"AB", 5, "AB   "}, {"", 3, "   "}, {"ABCDEFG", 3, "ABC"}, {"ABC", 3, "ABC"}};
    for (const auto& c : cases) {
        char buffer[16];
        // The filler makes a missing terminator visible: without the zero written at position n,
        // the text would run on into the x characters.
        std::memset(buffer, 'x', sizeof buffer);
        // The terminator is copied too, since u_blancos is given no length for the text and has to
        // find its end. For "AB" with n = 5, positions 2 to 4 become blanks and position 5 becomes
        // zero.
        std::memcpy(buffer, c.in, std::strlen(c.in) + 1);
        EXPECT_EQ(u_blancos(buffer, c.n), 1);
        EXPECT_STREQ(buffer, c.out) << c.in;
        EXPECT_EQ(buffer[c.n], 0);
    }
}

TEST(ZubTexts, TrailingAndLeadingBlanksAreRemoved) {
    struct Case {
        const char* in;
        // Index of the last character that is not a blank, which is what u_bcos_der returns; -1
        // means nothing is left. " A B " becomes " A B", whose B stands at index 3.
        int last;
        const char* right;
        const char* left;
    } cases[] = {{"AB  ", 1, "AB", "AB  "},
                 {"   ", -1, "", ""},
                 {"", -1, "", ""},
                 {" A B ", 3, " A B", "A B "},
                 {"X", 0, "X", "X"}};
    for (const auto& c : cases) {
        // Both functions change the text in place, so each gets its own copy of the input.
        char right[16], left[16];
        std::strcpy(right, c.in);
        std::strcpy(left, c.in);
        EXPECT_EQ(u_bcos_der(right), c.last) << '"' << c.in << '"';
        EXPECT_STREQ(right, c.right);
        u_bcos_izq(left);
        EXPECT_STREQ(left, c.left);
    }
}

TEST(ZubTexts, BlanksAndNullsAreRecognisedOverNBytes) {
    EXPECT_TRUE(EsBlancos("   x", 3));
    EXPECT_FALSE(EsBlancos("   x", 4));
    // There is no terminator after the x, so the check must rely on the count alone: three bytes
    // are zero, the fourth is not.
    const char zeros[4] = {0, 0, 0, 'x'};
    EXPECT_TRUE(EsNulos(zeros, 3));
    EXPECT_FALSE(EsNulos(zeros, 4));
}

TEST(ZubTexts, CopiesAreNewAndFreeingClearsThePointer) {
    char* copy = ZubStrDup("Clientes");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "Clientes");
    // The pointer variable itself is set to null, not just the memory released, so a second
    // release such as the ZubFreeNull call below meets a null pointer.
    ZubFarFree(copy);
    EXPECT_EQ(copy, nullptr);
    ZubFreeNull(copy);
    EXPECT_EQ(ZubStrDup(nullptr), nullptr);
}

TEST(ZubTexts, SpanishLettersSwapBetweenTheWindowsAndTheDosCodePage) {
    // The escape ends at the o because o is not a hexadecimal digit; a letter from a to f there
    // would be read as part of the number.
    char ano[] = "A\xF1o";
    ZubAnsiToOem(ano);
    EXPECT_EQ(std::string(ano), std::string("A\xA4o"));
    // Every letter of the pair table and back; other letters stay.
    char all[] = "\xE1\xE9\xED\xF3\xFA\xF1\xD1\xFC";
    ZubAnsiToOem(all);
    EXPECT_EQ(std::string(all), std::string("\xA0\x82\xA1\xA2\xA3\xA4\xA5\xFC"));
    ZubOemToAnsi(all);
    EXPECT_EQ(std::string(all), std::string("\xE1\xE9\xED\xF3\xFA\xF1\xD1\xFC"));
}

TEST(ZubTexts, SixteenBitTextsGiveTheirLengthAndLowBytes) {
    // Each character takes two bytes with the low byte first, and a zero pair ends the text.
    // strlenU counts bytes, so three characters give 6, while strtransU returns the number of
    // characters written, 3.
    const char wide[] = {'A', 0, 'B', 0, 'C', 0, 0, 0};
    EXPECT_EQ(strlenU(wide), 6);
    char out[8];
    EXPECT_EQ(strtransU(wide, out), 3);
    EXPECT_STREQ(out, "ABC");
}

// ---- Numbers --------------------------------------------------------------------------

TEST(ZubNumbers, ValuesAreReadByTypeCodeAndImpossibleOnesMended) {
    // Codes 0 and 8 read 16 bits, 1 reads 8 bits, 2 and 9 read 32 bits, 3 is a double and 4 a
    // float. A code with no numeric meaning here, such as 5, yields 0 whatever the storage holds.
    std::int16_t i16 = -5;
    std::int8_t i8 = -3;
    std::int32_t i32 = 123456;
    EXPECT_EQ(u_numtod(0, &i16), -5);
    EXPECT_EQ(u_numtod(8, &i16), -5);
    EXPECT_EQ(u_numtod(1, &i8), -3);
    EXPECT_EQ(u_numtod(2, &i32), 123456);
    EXPECT_EQ(u_numtod(9, &i32), 123456);
    EXPECT_EQ(u_numtod(5, &i32), 0);

    // Not-a-number, infinity and huge magnitudes become 999999999999 with the sign kept where
    // there is one, and magnitudes close to zero become 0. The replacement is also written back to
    // the caller's variable, so reading a value can change it and the storage must be writable.
    struct Case {
        double in;
        double mended;
    } doubles[] = {{NAN, 999999999999.0},
                   {2e290, 999999999999.0},
                   {-2e290, -999999999999.0},
                   {1e-300, 0.0},
                   {-1e-300, 0.0},
                   {12.5, 12.5},
                   {INFINITY, 999999999999.0}};
    for (const auto& c : doubles) {
        double v = c.in;
        EXPECT_EQ(static_cast<double>(u_numtod(3, &v)), c.mended) << c.in;
        EXPECT_EQ(v, c.mended) << "mended in place";
    }
    // Eight bytes of 0xFF form a not-a-number in the IEEE double layout, so storage filled with
    // them is mended like NAN.
    unsigned char ones[8];
    std::memset(ones, 0xFF, 8);
    EXPECT_EQ(static_cast<double>(u_numtod(3, ones)), 999999999999.0);

    float f = 2e30f;
    // A float cannot hold 999999999999: at that size neighbouring floats lie 65536 apart, and the
    // nearest one is 999999995904.
    EXPECT_EQ(static_cast<float>(u_numtod(4, &f)), 999999995904.0f);
    f = -2e30f;
    EXPECT_EQ(static_cast<float>(u_numtod(4, &f)), -999999995904.0f);
    f = 1e-35f;
    EXPECT_EQ(static_cast<float>(u_numtod(4, &f)), 0.0f);
    std::memset(ones, 0xFF, 4);
    EXPECT_EQ(static_cast<float>(u_numtod(4, ones)), 999999995904.0f);
}

TEST(ZubNumbers, StoringTruncatesIntegersAndSkipsOtherTypes) {
    unsigned char buffer[8];
    // Each value is stored by u_dtonum and read back by u_numtod with the same type. Integers are
    // cut toward zero, so -3.9 comes back as -3, not -4.
    struct Case {
        short type;
        double x;
        double back;
    } cases[] = {{0, -3.9, -3},           {8, 32000.7, 32000}, {1, 100.5, 100}, {2, 7.99, 7},
                 {9, -123456.9, -123456}, {3, 2.25, 2.25},     {4, 0.5, 0.5}};
    for (const auto& c : cases) {
        std::memset(buffer, 0, sizeof buffer);
        EXPECT_EQ(u_dtonum(c.type, c.x, buffer), 1);
        EXPECT_EQ(static_cast<double>(u_numtod(c.type, buffer)), c.back) << c.type;
    }
    // Types without a numeric form still return 1 but write nothing, which the untouched 0xAB
    // shows. The return value therefore does not tell a caller whether anything was stored.
    for (short type : {5, 6, 7, 10, -1}) {
        std::memset(buffer, 0xAB, sizeof buffer);
        EXPECT_EQ(u_dtonum(type, 1.0, buffer), 1);
        EXPECT_EQ(buffer[0], 0xAB) << type;
    }
}

TEST(ZubNumbers, TextsAreConvertedUpToNCharactersAndFifty) {
    // Reading stops at n characters or at the first one that does not belong to a number: "1234"
    // with n = 2 gives 12, "12.5xyz" gives 12.5, and "abc" gives 0 while still returning 1.
    struct Case {
        short type;
        const char* text;
        short n;
        double value;
    } cases[] = {{3, "12.5xyz", 7, 12.5}, {2, "  -42", 5, -42}, {2, "1234", 2, 12},
                 {0, "77.9", 4, 77},      {3, "abc", 3, 0},     {3, "-0.25", 5, -0.25},
                 {3, "1e3", 3, 1000},     {4, "+3.5", 4, 3.5}};
    for (const auto& c : cases) {
        // A double is large and aligned enough for each of the types tested, so one buffer serves
        // them all.
        double buffer[1] = {0};
        EXPECT_EQ(u_atonum(c.type, c.text, buffer, c.n), 1);
        EXPECT_EQ(static_cast<double>(u_numtod(c.type, buffer)), c.value) << c.text;
    }
    // Fifty ones make about 1.11e49, so dividing by 1e49 gives 1.11. If all sixty counted, the
    // quotient would be ten thousand million times larger.
    std::string sixty(60, '1');
    double big = 0;
    u_atonum(3, sixty.c_str(), &big, 60);
    EXPECT_NEAR(big / 1e49, 1.1111111111, 1e-9) << "only the first 50 digits count";
}

TEST(ZubNumbers, ValidNumberTextsAreDigitsWithOnePointAndALeadingSign) {
    // Stricter than u_atonum: leading blanks pass but a trailing blank does not, a sign may stand
    // only in front, and an exponent is refused, so "1e3" is 1000 there and invalid here.
    struct Case {
        const char* text;
        int valid;
        double value;
    } cases[] = {{" 12.5", 1, 12.5}, {"-3", 1, -3}, {"+7.", 1, 7}, {".5", 1, 0.5}, {"1.2.3", 0, 0},
                 {"12 ", 0, 0},      {"+-1", 0, 0}, {"1-", 0, 0},  {"abc", 0, 0},  {"1e3", 0, 0}};
    for (const auto& c : cases) {
        double value = 0;
        EXPECT_EQ(u_valnum(c.text, &value, 3), c.valid) << c.text;
        // On a refused text only the return value is checked; callers should not count on what the
        // variable then holds.
        if (c.valid) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(ZubNumbers, NumbersAreWrittenWithTheDecimalsSetting) {
    // With the setting at 5 decimals, a value that is whole after rounding is written without a
    // point: 0.999999 rounds to 1.00000 and gives "1". A tiny negative value rounds to "0" and
    // loses its sign.
    struct Case {
        double value;
        const char* text;
    } cases[] = {{123.45, "123.45000"},
                 {123.0, "123"},
                 {-1.5, "-1.50000"},
                 {0.5, "0.50000"},
                 {0.001, "0.00100"},
                 {-0.0000001, "0"},
                 {0.0, "0"},
                 {-42.0, "-42"},
                 {999999999999.0, "999999999999"},
                 {0.999999, "1"}};
    for (const auto& c : cases) {
        double v = c.value;
        char out[ZUB_NUMTOA_SIZE];
        EXPECT_STREQ(u_numtoa(3, &v, out), c.text) << c.value;
    }
    float f = 2.5f;
    char out[ZUB_NUMTOA_SIZE];
    EXPECT_STREQ(u_numtoa(4, &f, out), "2.50000");
    std::int16_t i16 = -7;
    EXPECT_STREQ(u_numtoa(0, &i16, out), "-7");
    std::int32_t i32 = 2147483647;
    EXPECT_STREQ(u_numtoa(2, &i32, out), "2147483647");
    std::int8_t i8 = -128;
    EXPECT_STREQ(u_numtoa(1, &i8, out), "-128");

    // The number of decimals stays in force for later calls, so it is put back to 5 after each
    // change; the cases above depend on that value.
    CambiaDecimalesFCVT(2);
    double v = 1.5;
    EXPECT_STREQ(u_numtoa(3, &v, out), "1.50");
    CambiaDecimalesFCVT(5);

    CambiaDecimalesFCVT(10);
    // Fifteen digits, the point and ten decimals would need 26 characters, so only eight decimals
    // are kept: 15 + 1 + 8 = 24.
    double huge = 123456789012345.5;
    EXPECT_STREQ(u_numtoa(3, &huge, out), "123456789012345.50000000") << "at most 24 characters";
    CambiaDecimalesFCVT(5);
}

TEST(ZubNumbers, RoundingIsHalfAwayFromZeroOnTheDecimalValue) {
    // e is the power of ten to round to: -2 means hundredths, 2 means hundreds, so 1250 becomes
    // 1300. The double nearest to 1.005 lies slightly below it, and plain binary rounding would
    // give 1.00; the expected 1.01 requires rounding the decimal digits instead.
    struct Case {
        short e;
        short type;
        double in;
        double out;
    } cases[] = {{-2, 3, 2.345, 2.35}, {-2, 3, -2.345, -2.35}, {-2, 3, 1.005, 1.01},
                 {0, 3, 2.5, 3},       {0, 3, -2.5, -3},       {-1, 3, 0.04, 0},
                 {-2, 3, 0.005, 0.01}, {2, 3, 1250, 1300},     {-3, 3, 999.9995, 1000},
                 {-2, 3, 12.3, 12.3}};
    for (const auto& c : cases) {
        double v = c.in;
        EXPECT_EQ(u_redo(c.e, c.type, &v), 1);
        EXPECT_DOUBLE_EQ(v, c.out) << c.in << " at 10^" << c.e;
    }
    float f = 0.25f;
    EXPECT_EQ(u_redo(-1, 4, &f), 1);
    EXPECT_FLOAT_EQ(f, 0.3f);

    // Integers are rounded in place, halves away from zero, so -1250 at 2 becomes -1300. At 0 the
    // value stays as it is, and type 9 also accepts -1 and leaves the value alone, unlike type 2
    // below.
    struct IntCase {
        short e;
        short type;
        std::int32_t in;
        std::int32_t out;
    } ints[] = {{2, 2, 1250, 1300},
                {2, 2, -1250, -1300},
                {1, 2, 1234, 1230},
                {0, 2, 17, 17},
                {-1, 9, 17, 17}};
    for (const auto& c : ints) {
        std::int32_t v = c.in;
        EXPECT_EQ(u_redo(c.e, c.type, &v), 1);
        EXPECT_EQ(v, c.out) << c.in;
    }
    // A return of 0 marks a refused combination: a negative power for types 2, 0 and 1, or 10^3
    // for the one-byte type 1, whose largest value is 127.
    std::int32_t n = 5;
    EXPECT_EQ(u_redo(-1, 2, &n), 0);
    std::int16_t s = 5;
    EXPECT_EQ(u_redo(-2, 0, &s), 0);
    std::int8_t b = 5;
    EXPECT_EQ(u_redo(3, 1, &b), 0);
    EXPECT_EQ(u_redo(-1, 1, &b), 0);
}

TEST(ZubNumbers, PictureMasksPlaceDigitsSignsAndFillers) {
    // A # gives a digit or, in front of the number, a blank; a 0 forces a digit; a leading $ fills
    // the unused places. Separators before the first digit turn into filler and the minus stands
    // directly before that digit. Values are rounded to the mask's decimals, so 12.5 in "####"
    // gives 13. When the digits do not fit, as with 1234567 in six places, asterisks replace the
    // digits but the comma and point stay.
    struct Case {
        const char* mask;
        double value;
        const char* out;
    } cases[] = {{"###,###.##", 1234.5, "  1,234.50"},
                 {"###,###.##", 1234567.0, "***,***.**"},
                 {"###,###.##", -12.5, "    -12.50"},
                 {"000,000.00", 1234.5, "001,234.50"},
                 {"##.###", 1.2345, " 1.235"},
                 {"####", 12.5, "  13"},
                 {"#.##", 0.5, "0.50"},
                 {"$###.##", 5.0, "$$$5.00"}};
    for (const auto& c : cases) {
        double v = c.value;
        char out[32];
        ASSERT_NE(u_picmasc(c.mask, 3, &v, out), nullptr) << c.mask;
        EXPECT_STREQ(out, c.out) << c.mask << " " << c.value;
    }
    std::int32_t n = 1234;
    char out[32];
    EXPECT_STREQ(u_picmasc("#,###", 2, &n, out), "1,234");
    EXPECT_EQ(u_picmasc("#,###.##", 2, &n, out), nullptr) << "decimals refused for integers";
    double v = 1;
    // A null output buffer is answered with null instead of being written to.
    EXPECT_EQ(u_picmasc("##", 3, &v, nullptr), nullptr);
}

// ---- Dates ------------------------------------------------------------------------------

TEST(ZubDates, DayNumbersCountFromTheFirstOf1930AndGoPast2019) {
    // 17/9/2019 is day 32767, the largest signed 16-bit number, so the cases on either side of it
    // show that day numbers are carried in something wider.
    struct Case {
        fech date;
        int day;
    } cases[] = {{F(1, 1, 1930), 1},      {F(5, 3, 2004), 27093}, {F(17, 9, 2019), 32767},
                 {F(18, 9, 2019), 32768}, {F(1, 1, 2020), 32873}, {F(31, 12, 2030), 36890},
                 {F(31, 12, 2099), 62092}};
    for (const auto& c : cases) {
        EXPECT_EQ(u_fecha_dia(c.date), c.day) << text(c.date);
        fech back{};
        EXPECT_EQ(u_dia_fecha(c.day, &back), 1);
        EXPECT_EQ(text(back), text(c.date));
    }
    // Out-of-range parts count as the nearest valid ones; the year byte 0 as 1930.
    EXPECT_EQ(u_fecha_dia(fech{0, 0, 0}), 1);
    // Month 14 is treated as month 12, giving the same day number as 5/12/2004.
    EXPECT_EQ(u_fecha_dia(fech{5, 14, 104}), u_fecha_dia(F(5, 12, 2004)));
}

TEST(ZubDates, EveryDayNumberMatchesTheCalendarUntil2100AndRoundTripsTo2155) {
    using namespace std::chrono;
    // Day 1 is the origin itself, so day n corresponds to the origin plus n - 1 days.
    const sys_days origin = sys_days(year(1930) / January / 1);
    // The year byte ends at 255, which is 2155, so this is the highest day number that can be
    // turned back into a date.
    const int last = u_fecha_dia(F(31, 12, 2155));
    // The ERP counts 2100 as a leap year; the calendar does not.
    const int erpLeapDay2100 = u_fecha_dia(F(29, 2, 2100));
    for (int n = 1; n <= last; ++n) {
        fech d{};
        ASSERT_EQ(u_dia_fecha(n, &d), 1) << n;
        ASSERT_EQ(u_fecha_dia(d), n) << n;
        ASSERT_GE(d.dia, 1);
        ASSERT_LE(d.dia, _DaUltimoDiaDelMes(&d));
        // From 29/2/2100 on, the two calendars are one day apart, so beyond that point only the
        // round trip and the day range are checked.
        if (n < erpLeapDay2100) {
            year_month_day civil(origin + days(n - 1));
            ASSERT_EQ(static_cast<int>(civil.year()) - 1900, d.anio) << n;
            ASSERT_EQ(static_cast<unsigned>(civil.month()), d.mes) << n;
            ASSERT_EQ(static_cast<unsigned>(civil.day()), d.dia) << n;
        }
    }
    fech past{};
    fech unchanged = F(1, 1, 2000);
    // Starting from a known date shows that a refused day number leaves the output as it was.
    past = unchanged;
    EXPECT_EQ(u_dia_fecha(last + 1, &past), 0) << "a date beyond the year byte 255";
    EXPECT_EQ(text(past), text(unchanged));
    EXPECT_EQ(u_dia_fecha(-1, &past), 0);
    EXPECT_EQ(text(past), text(unchanged));
}

TEST(ZubDates, AddingDaysCrossesTheOld2019LimitAndStopsAtTheFormatsEnd) {
    // The result is held within the format: adding a day to 31/12/2155, or taking five from
    // 1/1/1930, leaves the date unchanged. Adding 30000 to 5/3/2004 passes through day 27093 +
    // 30000 = 57093, well above the 16-bit limit.
    struct Case {
        fech from;
        short days;
        fech to;
    } cases[] = {{F(17, 9, 2019), 1, F(18, 9, 2019)},    {F(31, 12, 2019), 1, F(1, 1, 2020)},
                 {F(1, 3, 2024), -1, F(29, 2, 2024)},    {F(1, 1, 2030), 365, F(1, 1, 2031)},
                 {F(5, 3, 2004), 30000, F(24, 4, 2086)}, {F(28, 2, 2100), 1, F(29, 2, 2100)},
                 {F(31, 12, 2155), 1, F(31, 12, 2155)},  {F(1, 1, 1930), -5, F(1, 1, 1930)}};
    for (const auto& c : cases) {
        fech d = c.from;
        u_addfe(c.days, &d);
        EXPECT_EQ(text(d), text(c.to)) << text(c.from) << " + " << c.days;
    }
    // The result is the first date minus the second in days, not just a sign: ten years with the
    // leap days of 2020, 2024 and 2028 give 3650 + 3 = 3653.
    EXPECT_EQ(u_comfe(F(1, 1, 2020), F(31, 12, 2019)), 1);
    EXPECT_EQ(u_comfe(F(1, 1, 2030), F(1, 1, 2020)), 3653);
}

TEST(ZubDates, DatesAreFormattedWithShortSpanishMonthNames) {
    // The day is padded to two places with a blank. Month 13 and month 99 have names of their own,
    // while 0 and 14 give nine blanks. The text is cut at nine characters, so day 200 pushes out
    // the last digit of the year and "200/Ene/10" ends as "200/Ene/1".
    struct Case {
        fech date;
        const char* out;
    } cases[] = {{F(5, 3, 2004), " 5/Mar/04"},       {F(25, 12, 2030), "25/Dic/30"},
                 {fech{1, 99, 110}, " 1/A\xF1o/10"}, {fech{1, 13, 110}, " 1/Ajt/10"},
                 {fech{1, 14, 110}, "         "},    {fech{1, 0, 110}, "         "},
                 {fech{200, 1, 110}, "200/Ene/1"}};
    for (const auto& c : cases) {
        char out[ZUB_FORFE_SIZE];
        EXPECT_STREQ(u_forfe(out, &c.date), c.out);
    }
}

TEST(ZubDates, ValidDatesIncludeEveryYearFrom1929On) {
    // The parts are checked separately: day 1 to 31, month 1 to 12, year from 1929. The day is not
    // compared with the month's length, so 31/2/2004 passes.
    struct Case {
        fech date;
        bool valid;
    } cases[] = {{F(31, 2, 2004), true},    {F(1, 1, 2031), true},     {F(31, 12, 2155), true},
                 {F(1, 1, 1929), true},     {F(31, 12, 1928), false},  {fech{0, 1, 104}, false},
                 {fech{32, 1, 104}, false}, {fech{1, 13, 104}, false}, {fech{1, 0, 104}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(FechaValida(&c.date), c.valid) << text(c.date);
}

TEST(ZubDates, MonthsAreAddedWithTheDayCutOrKeptAtTheMonthsEnd) {
    // Without keepLast the day is only cut when the target month is shorter: 31/1/2004 plus one
    // month is 29/2/2004. With it, a date on the last day of its month lands on the last day of
    // the target month, so 30/4 becomes 31/5 and 28/2/2027 plus twelve months becomes 29/2/2028.
    struct Case {
        fech from;
        short months;
        unsigned char keepLast;
        fech to;
    } cases[] = {
        {F(31, 1, 2004), 1, 0, F(29, 2, 2004)},    {F(30, 4, 2004), 1, 1, F(31, 5, 2004)},
        {F(30, 4, 2004), 1, 0, F(30, 5, 2004)},    {F(15, 1, 2004), -1, 0, F(15, 12, 2003)},
        {F(15, 3, 2004), -15, 0, F(15, 12, 2002)}, {F(31, 3, 2004), -1, 0, F(29, 2, 2004)},
        {F(15, 11, 2019), 3, 0, F(15, 2, 2020)},   {F(29, 2, 2024), 12, 1, F(28, 2, 2025)},
        {F(28, 2, 2025), 12, 1, F(28, 2, 2026)},   {F(28, 2, 2027), 12, 1, F(29, 2, 2028)},
        {F(7, 7, 2007), 0, 1, F(7, 7, 2007)}};
    for (const auto& c : cases) {
        fech r = _SumMesFec(c.from, c.months, c.keepLast);
        EXPECT_EQ(text(r), text(c.to)) << text(c.from) << " + " << c.months;
    }
    EXPECT_EQ(_DaUltimoDiaDelMes(&cases[0].to), 29);
    fech feb23 = F(1, 2, 2023), apr = F(1, 4, 2023);
    EXPECT_EQ(_DaUltimoDiaDelMes(&feb23), 28);
    EXPECT_EQ(_DaUltimoDiaDelMes(&apr), 30);
    // Only month and year decide equality here; the days 1 and 30 are ignored.
    EXPECT_TRUE(_FecIguales(F(1, 4, 2023), F(30, 4, 2023)));
    EXPECT_FALSE(_FecIguales(F(1, 4, 2023), F(1, 4, 2024)));
}

TEST(ZubPeriods, PeriodTextsAreMonthThenYearWithYearsBelow30InThe2000s) {
    // The text must be four digits, month then year: "0105" gives month 1 and year byte 105, while
    // "0185" gives byte 85. Both functions accept months 1 to 12 and 99 and refuse 0 and 14; only
    // FunValidaPeriodoQem also accepts 13.
    struct Case {
        const char* text;
        short valid;
        short validQem;
        int month;
        int yearByte;
    } cases[] = {{"0105", 1, 1, 1, 105}, {"1305", 0, 1, 13, 105}, {"9999", 1, 1, 99, 99},
                 {"0185", 1, 1, 1, 85},  {"105", 0, 0, 0, 0},     {"0005", 0, 0, 0, 0},
                 {"1429", 0, 0, 0, 0},   {"ab05", 0, 0, 0, 0}};
    for (const auto& c : cases) {
        fech out{9, 9, 9};
        EXPECT_EQ(_FunValidaPeriodo(c.text, &out), c.valid) << c.text;
        fech qem{9, 9, 9};
        EXPECT_EQ(FunValidaPeriodoQem(c.text, &qem), c.validQem) << c.text;
        // The date produced for an accepted period has day 1, replacing the 9 it was filled with.
        if (c.validQem) {
            EXPECT_EQ(qem.dia, 1);
            EXPECT_EQ(qem.mes, c.month);
            EXPECT_EQ(qem.anio, c.yearByte);
        }
    }
    struct Format {
        fech date;
        const char* out;
        const char* outQem;
    } formats[] = {{fech{1, 1, 105}, "Ene/05", "Ene/05"},
                   {fech{1, 99, 105}, "A\xF1o/05", "A\xF1o/05"},
                   {fech{1, 13, 105}, "      ", "Ajt/05"},
                   {fech{1, 0, 105}, "      ", "      "}};
    // Both functions write six characters and return the text; they differ only for month 13,
    // which _FunFormatPeriodo leaves blank.
    for (const auto& f : formats) {
        char out[8];
        EXPECT_STREQ(_FunFormatPeriodo(out, &f.date), f.out);
        EXPECT_STREQ(FunFormatPeriodoQem(out, &f.date), f.outQem);
    }
}

TEST(ZubPeriods, PeriodsCompareByYearThenMonth) {
    EXPECT_EQ(_FunCompPeriodo(fech{1, 1, 105}, fech{1, 12, 99}), 1);
    EXPECT_EQ(_FunCompPeriodo(fech{1, 5, 25}, fech{9, 5, 125}), 0) << "year byte 25 is 2025";
    EXPECT_EQ(_FunCompPeriodo(fech{1, 4, 120}, fech{1, 5, 120}), -1);
    // Periods are numbered in months with January 1930 as 1. March 2004 is (104 - 30) * 12 + 3 =
    // 891, and year byte 5 is first read as 105, giving 75 * 12 + 1 = 901.
    EXPECT_EQ(_FunPeriodoxFecha(fech{1, 1, 30}), 1);
    EXPECT_EQ(_FunPeriodoxFecha(fech{5, 3, 104}), 891);
    EXPECT_EQ(_FunPeriodoxFecha(fech{5, 1, 5}), 901);
    EXPECT_EQ(_FunPeriodoxFecha(fech{5, 99, 104}), 900) << "the annual period counts as 12";
    EXPECT_EQ(_FunCompPeriod2(fech{1, 1, 121}, fech{1, 12, 120}), 1);
}

TEST(ZubDates, MonthTablesAndNames) {
    // These two tables count months from 0, so 1 is February and 11 December, and hold a common
    // year's lengths. GetUDiaAccMes gives the days before the month: 31 + 28 = 59 before March.
    // Index 12 is outside the table and yields 0.
    EXPECT_EQ(GetUDiaPorMes(1), 28);
    EXPECT_EQ(GetUDiaPorMes(11), 31);
    EXPECT_EQ(GetUDiaAccMes(2), 59);
    EXPECT_EQ(GetUDiaAccMes(11), 334);
    EXPECT_EQ(GetUDiaPorMes(12), 0);
    struct Case {
        short index;
        short form;
        char language;
        const char* name;
    } cases[] = {{3, 1, 'E', "Mar"},        {14, 1, 'E', "A\xF1o"}, {0, 2, 'E', "Inv\xE1lido"},
                 {9, 2, 'E', "Septiembre"}, {14, 2, 'E', "Anual"},  {13, 1, 'I', "Agr"},
                 {13, 2, 'I', "Agreement"}, {14, 2, 'I', "Annual"}, {20, 1, 'E', "A\xF1o"},
                 {0, 2, 'X', "Invalid"},    {12, 1, 'E', "Dic"}};
    for (const auto& c : cases)
        EXPECT_STREQ(GetUNombreMes(c.index, c.form, c.language), c.name) << c.index;
}

TEST(ZubDates, TodayIsGivenWithTheTime) {
    StFechaHora now{};
    GetFechaYHora(now);
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The year is counted from 1900, just as in std::tm, so the two compare directly.
    EXPECT_EQ(now.anio, tm.tm_year);
    EXPECT_GE(now.mes, 1);
    EXPECT_LE(now.hora, 23);
    EXPECT_LE(now.centesimas, 99);
}

// ---- Files and sorting ------------------------------------------------------------------

TEST(ZubFiles, ScansFindFilesByPatternWithoutRegardToCase) {
    sa::test::TempDir dir("scan");
    for (const char* name : {"CLIE.D01", "clie1.x01", "OTHER.TXT"})
        sa::test::writeFile(dir / name, "x");
    // The folder's name matches "*.D01" as well, so finding only CLIE.D01 shows that scans skip
    // folders.
    std::filesystem::create_directory(dir / "CLIEDIR.D01");

    // u_dir starts the scan and u_dirsig continues it from the same block, so the block must live
    // through the whole loop and each name must be copied before the next call overwrites it.
    auto scan = [&](const std::string& pattern) {
        std::vector<std::string> names;
        ffblk block{};
        for (int found = u_dir((dir.path().string() + "/" + pattern).c_str(), &block); found;
             found = u_dirsig(&block))
            names.push_back(block.ff_name);
        return names;
    };
    EXPECT_EQ(scan("*.D01"), std::vector<std::string>({"CLIE.D01"}));
    EXPECT_EQ(scan("clie*"), std::vector<std::string>({"CLIE.D01", "clie1.x01"}));
    EXPECT_EQ(scan("*.zzz"), std::vector<std::string>());
    EXPECT_EQ(u_dir("x", nullptr), 0);
    EXPECT_EQ(u_dirsig(nullptr), 0);

    EXPECT_TRUE(u_existe_prog((dir.path() / "CLIE.D01").c_str()));
    // A pattern also counts as existing when some file matches it, again ignoring case: "*.X01"
    // finds clie1.x01.
    EXPECT_TRUE(u_existe_prog((dir.path() / "*.X01").c_str()));
    EXPECT_FALSE(u_existe_prog((dir.path() / "nope").c_str()));
    EXPECT_FALSE(u_existe_prog((dir.path() / "CLIEDIR.D01").c_str())) << "folders are no files";
}

TEST(ZubFiles, DriveLettersSetTheCurrentDrive) {
    // The drive number is the letter's place in the alphabet, C being 3, and it is remembered for
    // GetUnid. A path without a letter sets it to 0.
    EXPECT_EQ(u_unidsk("C:\\DATOS"), 3);
    EXPECT_EQ(GetUnid(), 3);
    EXPECT_EQ(u_unidsk("/datos"), 0);
    EXPECT_EQ(GetUnid(), 0);
    SetUnid(4);
    EXPECT_EQ(GetUnid(), 4);
    SetUnid(0);
    EXPECT_GT(u_espdk(0), 0);
    EXPECT_EQ(u_espdk(3), 0);
}

// The sort passes the list entries themselves, not pointers to them as qsort does, so each
// argument is already a text.
short compareTexts(void* a, void* b) {
    return static_cast<short>(std::strcmp(static_cast<char*>(a), static_cast<char*>(b)));
}

TEST(ZubSort, QuickSortOrdersTheRangeOfTheListWithTheComparison) {
    // The vector owns the characters and the list only points into it. Resizing words after the
    // list is built could move the strings and leave those pointers dangling.
    std::vector<std::string> words = {"pera", "uva", "manzana", "kiwi", "fresa", "lima", "coco"};
    std::vector<char*> list;
    for (auto& w : words)
        list.push_back(w.data());
    // u_quick takes only two indexes; the list and the comparison come from these shared settings
    // and must be in place before the call.
    SetLista(list.data());
    SetUQComp(compareTexts);
    EXPECT_EQ(GetLista(), list.data());
    // Both indexes are inclusive, so "pera" at 0 and "coco" at 6 keep their places while entries 1
    // to 5 are ordered.
    u_quick(1, 5);
    std::vector<std::string> sorted(list.begin(), list.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"pera", "fresa", "kiwi", "lima", "manzana", "uva",
                                                "coco"}));
    u_quick(0, 6);
    sorted.assign(list.begin(), list.end());
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
}

}  // namespace

#include "erpfiles/ZubGdi.h"

namespace {

// Sizes are points turned into pixels at 96 per inch: 12 * 96 / 72 = 16, and 10 gives 13.3, kept
// as 13. The negative sign asks Windows for character height rather than cell height, and angles
// are in tenths of a degree. Styles are separate codes, not bits to combine: 4 is light and
// turned, while 5 is light but not turned.
TEST(ZubDrawing, FontsAreArialOfTheirSizeLightOrTurnedByStyle) {
    struct Case {
        unsigned short style;
        short size;
        int height;
        int weight;
        int angle;
    } cases[] = {{0, 12, -16, 400, 0},
                 {1, 9, -12, 200, 0},
                 {5, 9, -12, 200, 0},
                 {4, 10, -13, 200, 2700},
                 {2, 24, -32, 400, 0}};
    for (const auto& c : cases) {
        ZubFnt font(c.style, c.size);
        EXPECT_STREQ(font.GethFnt()->face, "Arial");
        EXPECT_EQ(font.GethFnt()->height, c.height) << c.size;
        EXPECT_EQ(font.GethFnt()->weight, c.weight) << c.style;
        EXPECT_EQ(font.GethFnt()->escapement, c.angle);
        EXPECT_EQ(font.GethFnt()->orientation, c.angle);
    }
    // Fonts compare by their properties, so two separately built objects with the same style and
    // size are equal.
    ZubFnt a(1, 9), b(1, 9), c(1, 10);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
}

// Colours hold red in the lowest byte, so 0x0000FF is red. A type outside the known ones, such as
// 0 or 20, falls back to white, and GetBrush then reports 4 instead of the number passed in.
TEST(ZubDrawing, BrushesAreStockGraysSolidColoursOrWhite) {
    struct Case {
        unsigned short type;
        unsigned long colour;
        unsigned short typeAfter;
    } cases[] = {{1, 0xC0C0C0, 1}, {2, 0x808080, 2}, {3, 0x404040, 3},   {5, 0, 5},
                 {6, 0x0000FF, 6}, {9, 0x00FFFF, 9}, {12, 0xC0FFFF, 12}, {13, 0xFFFFC0, 13},
                 {4, 0xFFFFFF, 4}, {0, 0xFFFFFF, 4}, {20, 0xFFFFFF, 4}};
    for (const auto& c : cases) {
        ZubBrsh brush(c.type);
        EXPECT_EQ(brush.GethBr()->colour, c.colour) << c.type;
        EXPECT_EQ(brush.GetBrush(), c.typeAfter) << c.type;
    }
    // A colour of one's own is taken with type 14 but not with 13, which ends as white type 4 even
    // though 13 without a colour has its own shade.
    ZubBrsh own(14, 0x123456), low(13, 0x123456);
    EXPECT_EQ(own.GethBr()->colour, 0x123456u);
    EXPECT_EQ(low.GethBr()->colour, 0xFFFFFFu);
    EXPECT_EQ(low.GetBrush(), 4);
    // Brushes compare by the underlying brush, not by colour, so two red ones differ while the two
    // stock grays share one.
    ZubBrsh gray1(2), gray2(2), red1(6), red2(6);
    EXPECT_TRUE(gray1 == gray2) << "one stock brush";
    EXPECT_FALSE(red1 == red2) << "each solid brush is its own";
}

}  // namespace
