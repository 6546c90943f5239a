// The date operations against dates worked out by hand from the calendar.
#include "components/DateOp.h"
#include "messages/testing/ScriptedMessages.h"

#include <gtest/gtest.h>

using sa::launcher::SFecha;
using sa::launcher::TDateOp;

namespace {

// Handed to each TDateOp as its today, so the results do not depend on the clock of the machine.
const SFecha kToday{2026, 12, 17};  // a Thursday

// One call of fSetDate and what must follow from it. Month and day are int here so that the trace
// prints them as numbers; the call narrows them to eight bits.
struct SetCase {
    std::uint32_t year;
    int month;
    int day;
    bool adjMonth;
    bool valid;
    int julian;     // day of the year, 0 when invalid
    int dayOfWeek;  // 1 Sunday .. 7 Saturday; 1 for months 13 and 14 and invalid dates
    const char* text;
};

}  // namespace

TEST(DateOp, SetDateGivesValidityDayOfYearWeekdayAndText) {
    // 5 March 2005 is day 31 + 28 + 5 = 64. With adjMonth, months 13 and 14 go on after December
    // with up to 31 days each: 2005-13-31 is 365 + 31 = 396, 2005-14-31 is 365 + 62 = 427, and
    // 2004-13-1 is 366 + 1 = 367. Years must lie in 1000 to 9999. The text is written for invalid
    // dates too, with the year padded to four digits, so year 10000 gives nine characters.
    const SetCase cases[] = {
        {2005, 3, 5, false, true, 64, 7, "20050305"},
        {2004, 12, 31, false, true, 366, 6, "20041231"},
        {2005, 3, 1, false, true, 60, 3, "20050301"},
        {2000, 2, 29, false, true, 60, 3, "20000229"},
        {1900, 2, 29, false, false, 0, 1, "19000229"},
        {2005, 13, 31, true, true, 396, 1, "20051331"},
        {2005, 14, 31, true, true, 427, 1, "20051431"},
        {2004, 13, 1, true, true, 367, 1, "20041301"},
        {2005, 13, 1, false, false, 0, 1, "20051301"},
        {2005, 15, 1, true, false, 0, 1, "20051501"},
        {2005, 13, 32, true, false, 0, 1, "20051332"},
        {999, 1, 1, false, false, 0, 1, "09990101"},
        {10000, 1, 1, false, false, 0, 1, "100000101"},
        {1000, 1, 1, false, true, 1, 4, "10000101"},
        {9999, 12, 31, false, true, 365, 6, "99991231"},
        {2005, 4, 31, false, false, 0, 1, "20050431"},
        {2005, 1, 0, false, false, 0, 1, "20050100"},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                     std::to_string(c.day));
        TDateOp op(kToday);
        // Without this each invalid row would show its error box.
        op.WantEvents = false;
        // Set before the date, since it decides whether months 13 and 14 pass as valid.
        op.AdjMonth = c.adjMonth;
        op.fSetDate(c.year, static_cast<std::uint8_t>(c.month), static_cast<std::uint8_t>(c.day));
        EXPECT_EQ(op.IsValidDate(), c.valid);
        EXPECT_EQ(op.fDateToJuliano(), c.julian);
        EXPECT_EQ(op.DateDayOfWeek(), c.dayOfWeek);
        EXPECT_EQ(op.Datetxt().toStdString(), c.text);
        // The date is kept as it was given even when it is invalid, so a caller has to ask
        // IsValidDate and cannot judge by the fields.
        EXPECT_EQ(op.fGetDate(), (SFecha{c.year, static_cast<std::uint8_t>(c.month),
                                         static_cast<std::uint8_t>(c.day)}));
    }
}

TEST(DateOp, LeapYearsAreEveryFourthExceptCenturiesNotDivisibleBy400) {
    // 1900 and 2100 divide by 100 but not by 400, so they are common years; 2000 and 2400 divide
    // by 400 and are leap years.
    const std::pair<std::uint32_t, bool> cases[] = {{2004, true}, {2005, false}, {1900, false},
                                                    {2000, true}, {2100, false}, {2400, true}};
    for (const auto& [year, leap] : cases) {
        TDateOp op(kToday);
        op.fSetDate(year, 1, 1);
        EXPECT_EQ(op.IsLeapYear(), leap) << year;
        EXPECT_EQ(op.fIsLeapYear(), leap) << year;
    }
}

TEST(DateOp, DayOfYearTurnsBackIntoADate) {
    struct Case {
        int n;
        std::uint32_t year;
        bool ok;
        SFecha date;
    };
    // January and February have 31 + 29 = 60 days in 2004, so day 60 is 29 February; in 2005 they
    // have 59 and day 60 is 1 March. Days 0 and 366 do not exist in 2005: the call answers false
    // and the date held becomes 1 January of that year.
    const Case cases[] = {
        {60, 2004, true, {2004, 2, 29}},   {60, 2005, true, {2005, 3, 1}},
        {1, 2005, true, {2005, 1, 1}},     {365, 2005, true, {2005, 12, 31}},
        {366, 2004, true, {2004, 12, 31}}, {366, 2005, false, {2005, 1, 1}},
        {0, 2005, false, {2005, 1, 1}},    {32, 2005, true, {2005, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " of " + std::to_string(c.year));
        TDateOp op(kToday);
        EXPECT_EQ(op.fJulianoToDate(c.n, c.year), c.ok);
        EXPECT_EQ(op.IsValidDate(), c.ok);
        EXPECT_EQ(op.fGetDate(), c.date);
    }
}

// Year 999 is below the range, so the call fails and the date becomes invalid with day of year 0,
// yet Datetxt still shows the last date set with fSetDate. Text and date can therefore differ
// after a failure.
TEST(DateOp, DayOfYearOutsideTheYearsRangeLeavesTheTextAlone) {
    TDateOp op(kToday);
    op.fSetDate(2005, 3, 5);
    EXPECT_FALSE(op.fJulianoToDate(10, 999));
    EXPECT_FALSE(op.IsValidDate());
    EXPECT_EQ(op.Datetxt(), "20050305");
    EXPECT_EQ(op.fDateToJuliano(), 0);
}

TEST(DateOp, AnInvalidDateShowsItsBoxOrFiresItsEvent) {
    sa::ui::ScriptedMessages boxes;
    TDateOp op(kToday);
    op.fSetDate(1900, 2, 29);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, "Fecha invalida");
    EXPECT_EQ(boxes.last().kind, sa::ui::MessageKind::Error);

    int events = 0;
    // Once a handler is set it takes the place of the box: the next invalid date raises the
    // counter while the number of boxes stays at one.
    op.OnNotValidDate = [&] { ++events; };
    op.fSetDate(2005, 2, 29);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(boxes.count(), 1u);

    // fJulianoToDate answers false without any notice.
    op.fJulianoToDate(400, 2005);
    EXPECT_EQ(events, 1);
}

TEST(DateOp, ANewComponentHoldsTodayAndTheSpanishNames) {
    TDateOp op(kToday);
    EXPECT_TRUE(op.IsValidDate());
    EXPECT_EQ(op.Todaytxt(), "20261217");
    // The component starts with today as its date, but the text stays empty until a date is set.
    EXPECT_TRUE(op.Datetxt().isEmpty());
    // Days count from 1 for Sunday, so Thursday is 5.
    EXPECT_EQ(op.TodayDayOfWeek(), 5);
    EXPECT_EQ(op.DateDayOfWeek(), 5);
    EXPECT_EQ(op.fGetDate(), kToday);
    EXPECT_EQ(op.fGetToday(), kToday);
    EXPECT_FALSE(op.AdjMonth);
    EXPECT_EQ(op.Days(), QStringList({"Dom", "Lun", "Mar", "Mie", "Jue", "Vie", "Sab"}));
    ASSERT_EQ(op.Months().size(), 14);
    // The list counts from zero: positions 12 and 13 name months 13 and 14, the ones that AdjMonth
    // admits.
    EXPECT_EQ(op.Months().at(12), "Aju");
    EXPECT_EQ(op.Months().at(13), "Año");
    std::uint32_t y = 0;
    std::uint8_t m = 0, d = 0;
    op.fDecodeToday(y, m, d);
    EXPECT_EQ(y, 2026u);
    EXPECT_EQ(m, 12);
    EXPECT_EQ(d, 17);
}
