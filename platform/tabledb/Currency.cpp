#include "tabledb/Currency.h"

#include "tabledb/Errors.h"

#include <cfenv>
#include <cmath>

namespace sa::tabledb {

Currency Currency::fromDouble(double value) {
    // The product is formed in extended precision and rounded to the nearest integer,
    // ties to even (the default rounding mode), as the engine's money conversion did.
    //
    // Most amounts are far from a tie, and then the double product already tells the
    // answer: below 2^40 it lies within 2^-12 of the exact product, so when it is more
    // than 2^-11 away from the middle between two integers the exact product (and its
    // extended-precision rounding) is on the same side, whatever the rounding mode.
    // Amounts are converted by the thousand (a catalogue compared with the ERP's), and
    // the extended-precision path costs several times as much.
    const double product = value * Scale;
    if (std::fabs(product) < 0x1p40) {
        const double nearest = std::floor(product + 0.5);
        if (std::fabs(product - nearest) < 0.5 - 0x1p-11)
            return Currency(static_cast<std::int64_t>(nearest));
    }
    long double scaled = static_cast<long double>(value) * Scale;
    if (!std::isfinite(value) || std::fabs(scaled) >= 9.2e18L)
        throw ValueError(QStringLiteral("%1 is not a valid money amount").arg(value));
    if (std::fegetround() != FE_TONEAREST) {
        int saved = std::fegetround();
        std::fesetround(FE_TONEAREST);
        long double r = std::nearbyintl(scaled);
        std::fesetround(saved);
        return Currency(static_cast<std::int64_t>(r));
    }
    return Currency(static_cast<std::int64_t>(std::nearbyintl(scaled)));
}

std::optional<Currency> Currency::parse(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    int i = 0;
    if (t[0] == u'-' || t[0] == u'+') {
        negative = t[0] == u'-';
        ++i;
    }
    std::int64_t whole = 0;
    int wholeDigits = 0;
    for (; i < t.size() && t[i].isDigit(); ++i, ++wholeDigits) {
        if (whole > 922337203685476LL)
            return std::nullopt;
        whole = whole * 10 + t[i].digitValue();
    }
    QString decimals;
    if (i < t.size() && t[i] == u'.') {
        for (++i; i < t.size() && t[i].isDigit(); ++i)
            decimals += t[i];
    }
    if (i != t.size() || (wholeDigits == 0 && decimals.isEmpty()))
        return std::nullopt;
    std::int64_t fraction = 0;
    for (int d = 0; d < 4; ++d)
        fraction = fraction * 10 + (d < decimals.size() ? decimals[d].digitValue() : 0);
    if (decimals.size() > 4) {
        // Half to even on what lies beyond the fourth decimal.
        int first = decimals[4].digitValue();
        bool restNonZero = false;
        for (int d = 5; d < decimals.size(); ++d)
            restNonZero = restNonZero || decimals[d] != u'0';
        bool up = first > 5 || (first == 5 && (restNonZero || (fraction % 2) == 1));
        if (up)
            ++fraction;
    }
    std::int64_t units = whole * Scale + fraction;
    return Currency(negative ? -units : units);
}

QString Currency::toString() const {
    std::uint64_t magnitude =
        m_units < 0 ? 0 - static_cast<std::uint64_t>(m_units) : static_cast<std::uint64_t>(m_units);
    // Written digit by digit: amounts are turned into text by the thousand (a package
    // of products), where formatting through arguments shows.
    char text[32];
    char* end = text + sizeof text;
    char* p = end;
    std::uint64_t fraction = magnitude % Scale;
    for (int i = 0; i < 4; ++i) {
        *--p = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    *--p = '.';
    std::uint64_t whole = magnitude / Scale;
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (m_units < 0)
        *--p = '-';
    return QString::fromLatin1(p, end - p);
}

}  // namespace sa::tabledb
