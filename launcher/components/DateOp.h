#pragma once
// TDateOp: dates held as year, month and day, with the ERP's adjustment months.
//
// It keeps one working date and today's date. Months run from 1 to 12, and, when
// `AdjMonth` is set, also 13 (the adjustment month, 31 days) and 14 (the year, 31
// days), which count after December when a day of the year is worked out. A date is
// valid with a year from 1000 to 9999, a month in range and a day from 1 to the
// month's days (February 29 in a leap year). The working date is stored as given, also
// when it is invalid; `Datetxt` then still shows it. Only `fSetDate` reports an
// invalid date (NotValidDate); `fJulianoToDate` answers false silently.

#include "components/Notices.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace sa::launcher {

struct SFecha {
    std::uint32_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    bool operator==(const SFecha&) const = default;
};

class TDateOp {
public:
    // Today from the system clock.
    TDateOp();
    // Today as given (tests, and callers that keep their own clock).
    explicit TDateOp(SFecha today);
    virtual ~TDateOp() = default;

    QStringList Days() const { return m_days; }
    void setDays(const QStringList& days) { m_days = days; }
    QStringList Months() const { return m_months; }
    void setMonths(const QStringList& months) { m_months = months; }

    bool IsValidDate() const { return m_valid; }
    bool IsLeapYear() const { return m_leap; }
    bool AdjMonth = false;
    bool WantEvents = true;
    QString Datetxt() const { return m_datetxt; }
    QString Todaytxt() const { return m_todaytxt; }
    int DateDayOfWeek() const { return m_dateDayOfWeek; }
    int TodayDayOfWeek() const { return m_todayDayOfWeek; }
    NotifyEvent OnNotValidDate;
    NotifyEvent OnInvalidLabels;

    void fSetDate(std::uint32_t year, std::uint8_t month, std::uint8_t day);
    void fSetDate(SFecha date) { fSetDate(date.year, date.month, date.day); }
    SFecha fGetDate() const { return {m_year, m_month, m_day}; }
    SFecha fGetToday() const { return m_today; }
    void fDecodeDate(std::uint32_t& year, std::uint8_t& month, std::uint8_t& day) const;
    void fDecodeToday(std::uint32_t& year, std::uint8_t& month, std::uint8_t& day) const;
    bool fIsLeapYear() const;
    // Validity of the working date; refreshes the leap flag too.
    bool fIsValidDate();
    // Day of the year of the working date; 0 when it is invalid.
    int fDateToJuliano() const;
    // Sets the working date to day `n` of `year`.
    bool fJulianoToDate(int n, std::uint32_t year);

    // Days of a month 1..14 in a year (February 29 in a leap year).
    static int daysOfMonth(int month, std::uint32_t year);
    static bool leapYear(std::uint32_t year);
    // 1 (Sunday) to 7 (Saturday) of a valid date of months 1 to 12.
    static int dayOfWeek(SFecha date);

protected:
    virtual void NotValidDate();
    virtual void InvalidLabels();

private:
    void setDatetxt();

    QStringList m_days;
    QStringList m_months;
    SFecha m_today;
    std::uint32_t m_year = 0;
    std::uint8_t m_month = 0;
    std::uint8_t m_day = 0;
    bool m_valid = true;
    bool m_leap = false;
    QString m_datetxt;
    QString m_todaytxt;
    int m_dateDayOfWeek = 1;
    int m_todayDayOfWeek = 1;
};

}  // namespace sa::launcher
