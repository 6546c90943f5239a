/*
 * Holds a working date next to a fixed today and converts between year, month and day, day of the
 * year, weekday and eight-digit text. Both ways of setting the date store the fields first and
 * then let fIsValidDate judge them against the month table. The validity flag it yields decides
 * whether the weekday and the day of the year are worked out.
 */
#include "components/DateOp.h"

#include <QDate>
#include <chrono>

namespace sa::launcher {
namespace {

// Indexed by month minus 1. February stands at 28 and daysOfMonth adds the leap day; the last two
// entries serve months 13 and 14.
constexpr int kMonthDays[14] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 31, 31};

// Zero padding fixes the width: 2024, 3, 5 gives 20240305, so texts of four-digit years sort in
// date order.
QString eightDigits(std::uint32_t year, int month, int day) {
    return QStringLiteral("%1%2%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

SFecha systemToday() {
    const QDate d = QDate::currentDate();
    return {static_cast<std::uint32_t>(d.year()), static_cast<std::uint8_t>(d.month()),
            static_cast<std::uint8_t>(d.day())};
}

}  // namespace

TDateOp::TDateOp() : TDateOp(systemToday()) {}

TDateOp::TDateOp(SFecha today)
    : m_days{"Dom", "Lun", "Mar", "Mie", "Jue", "Vie", "Sab"},
      m_months{"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul",
               "Ago", "Sep", "Oct", "Nov", "Dic", "Aju", "Año"},
      m_today(today),
      m_year(today.year),
      m_month(today.month),
      m_day(today.day),
      m_leap(leapYear(today.year)),
      m_todaytxt(eightDigits(today.year, today.month, today.day)) {
    m_todayDayOfWeek = dayOfWeek(today);
    m_dateDayOfWeek = m_todayDayOfWeek;
}

bool TDateOp::leapYear(std::uint32_t year) {
    // 2000 is a leap year, 1900 is not.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int TDateOp::daysOfMonth(int month, std::uint32_t year) {
    // A month out of range has 0 days, so no day can pass as valid in it.
    if (month < 1 || month > 14)
        return 0;
    return month == 2 && leapYear(year) ? 29 : kMonthDays[month - 1];
}

int TDateOp::dayOfWeek(SFecha date) {
    using namespace std::chrono;
    const year_month_day ymd{year(static_cast<int>(date.year)), month(date.month), day(date.day)};
    // Months 13 and 14 fail this test too and get the fallback 1, the same number as Sunday.
    if (!ymd.ok())
        return 1;
    return static_cast<int>(weekday(sys_days(ymd)).c_encoding()) + 1;  // 0 is Sunday
}

void TDateOp::setDatetxt() {
    m_datetxt = eightDigits(m_year, m_month, m_day);
}

bool TDateOp::fIsLeapYear() const {
    return leapYear(m_year);
}

bool TDateOp::fIsValidDate() {
    // Refreshed before the checks, so the leap flag follows the stored year even when the date is
    // refused.
    m_leap = leapYear(m_year);
    if (m_year < 1000 || m_year > 9999)
        return false;
    // AdjMonth is read here, so changing it affects the stored validity only at the next check.
    const int lastMonth = AdjMonth ? 14 : 12;
    if (m_month < 1 || m_month > lastMonth)
        return false;
    return m_day >= 1 && m_day <= daysOfMonth(m_month, m_year);
}

void TDateOp::fSetDate(std::uint32_t year, std::uint8_t month, std::uint8_t day) {
    m_year = year;
    m_month = month;
    m_day = day;
    m_valid = fIsValidDate();
    m_dateDayOfWeek = m_valid && m_month <= 12 ? dayOfWeek({m_year, m_month, m_day}) : 1;
    setDatetxt();
    // Reported last, so a handler already sees the new fields, flag, weekday and text.
    if (!m_valid)
        NotValidDate();
}

void TDateOp::fDecodeDate(std::uint32_t& year, std::uint8_t& month, std::uint8_t& day) const {
    year = m_year;
    month = m_month;
    day = m_day;
}

void TDateOp::fDecodeToday(std::uint32_t& year, std::uint8_t& month, std::uint8_t& day) const {
    year = m_today.year;
    month = m_today.month;
    day = m_today.day;
}

// Adds the full months before the date's own: 5 March 2024 gives 31 + 29 + 5 = 65. With adjustment
// months allowed, day 1 of month 13 in 2024 gives 367.
int TDateOp::fDateToJuliano() const {
    if (!m_valid)
        return 0;
    int days = 0;
    for (int m = 1; m < m_month; ++m)
        days += daysOfMonth(m, m_year);
    return days + m_day;
}

bool TDateOp::fJulianoToDate(int n, std::uint32_t year) {
    // Cleared first, so that each early return leaves the working date marked invalid, at 1
    // January of the given year.
    m_valid = false;
    m_year = year;
    m_month = 1;
    m_day = 1;
    if (year < 1000 || year > 9999)
        return false;
    const int yearDays = leapYear(year) ? 366 : 365;
    if (n < 1 || n > yearDays)
        return false;
    int month = 1;
    // Takes off whole months until the rest fits: 65 in 2024 becomes 34, then 5, in month 3. The
    // range check above makes this stop by December.
    while (n > daysOfMonth(month, year)) {
        n -= daysOfMonth(month, year);
        ++month;
    }
    m_month = static_cast<std::uint8_t>(month);
    m_day = static_cast<std::uint8_t>(n);
    m_valid = fIsValidDate();
    setDatetxt();
    return m_valid;
}

void TDateOp::NotValidDate() {
    notify(OnNotValidDate, WantEvents, sa::ui::MessageKind::Error,
           QStringLiteral("Fecha invalida"));
}

void TDateOp::InvalidLabels() {
    notify(OnInvalidLabels, WantEvents, sa::ui::MessageKind::Error,
           QStringLiteral("Invalid number of labels"));
}

}  // namespace sa::launcher
