#pragma once
// Money as the engine kept it: a signed 64-bit count of ten-thousandths. Values are
// exact at four decimals; sums and differences stay exact. A double becomes a
// Currency by rounding half to even on the fourth decimal, as the engine's money
// type did; texts are read and written with a '.' and up to four decimals.

#include <QMetaType>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

namespace sa::tabledb {

class Currency {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromUnits(std::int64_t units) { return Currency(units); }
    // Rounds half to even on the fourth decimal; throws ValueError for NaN, infinity
    // or a value beyond the range of the type.
    static Currency fromDouble(double value);
    // "12", "-3.5", "0.1234"; more than four decimals round half to even. Nothing
    // for a text that is not a plain decimal number.
    static std::optional<Currency> parse(const QString& text);

    constexpr std::int64_t units() const { return m_units; }
    double toDouble() const { return static_cast<double>(m_units) / Scale; }
    // Always four decimals: "12.3400", "-0.0050".
    QString toString() const;

    friend constexpr Currency operator+(Currency a, Currency b) {
        return Currency(a.m_units + b.m_units);
    }
    friend constexpr Currency operator-(Currency a, Currency b) {
        return Currency(a.m_units - b.m_units);
    }
    constexpr Currency operator-() const { return Currency(-m_units); }
    Currency& operator+=(Currency other) {
        m_units += other.m_units;
        return *this;
    }
    Currency& operator-=(Currency other) {
        m_units -= other.m_units;
        return *this;
    }
    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr auto operator<=>(Currency a, Currency b) = default;

private:
    constexpr explicit Currency(std::int64_t units) : m_units(units) {}
    std::int64_t m_units = 0;
};

}  // namespace sa::tabledb

Q_DECLARE_METATYPE(sa::tabledb::Currency)
