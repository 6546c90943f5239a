#include "erplibshared/VaroUtil.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "erpfiles/ZubUtil.h"

namespace {

constexpr int kNombre = 3, kLargoNombre = 60;

std::string trimmed(const char* text, short width) {
    std::string value(text, ::strnlen(text, static_cast<std::size_t>(width)));
    std::size_t first = value.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    std::size_t last = value.find_last_not_of(' ');
    return value.substr(first, last - first + 1);
}

char* place(char* text, short width, const std::string& value, bool right) {
    std::string field(static_cast<std::size_t>(width), ' ');
    std::size_t size = std::min(value.size(), field.size());
    field.replace(right ? field.size() - size : 0, size, value, 0, size);
    std::memcpy(text, field.data(), field.size());
    text[width] = 0;
    return text;
}

bool isDigits(const std::string& value) {
    return !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

double g_redo(double value, double unit) {
    if (!(unit > 0))
        return value;
    // The units used are powers of ten: the value is rounded as the decimal it reads as,
    // by the ERP files' own decimal rounding, so a half written in decimal rounds away
    // from zero though binary cannot hold it, and anything below a half rounds down
    // however close it comes.
    // The powers of ten as a decimal reads them, worked out once.
    static const std::array<double, 61> powers = [] {
        std::array<double, 61> table{};
        for (int e = -30; e <= 30; ++e)
            table[static_cast<std::size_t>(e + 30)] =
                std::strtod(("1e" + std::to_string(e)).c_str(), nullptr);
        return table;
    }();
    const long exponent = std::lround(std::log10(unit));
    if (exponent >= -30 && exponent <= 30 &&
        unit == powers[static_cast<std::size_t>(exponent + 30)]) {
        u_redo(static_cast<short>(exponent), ZUB_NUM_DOUBLE, &value);
        return value;
    }
    return std::round(value / unit) * unit;
}

double g_ftod(float value) {
    // The float's seven significant digits as printf's "%.7g" writes them, read back
    // as a double (to_chars and from_chars give the same digits and the same reading,
    // without the locale).
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                       std::chars_format::general, 7);
    double back = 0;
    if (written.ec != std::errc() || std::from_chars(text, written.ptr, back).ec != std::errc())
        return static_cast<double>(value);
    return back;
}

char* JustCad(char* text, short width, short numbers, short others) {
    if (text == nullptr || width < 0)
        return text;
    std::string value = trimmed(text, width);
    bool right = isDigits(value) ? numbers != 0 : others == 2;
    return place(text, width, value, right);
}

char* g_justifica(char* text, short width) {
    if (text == nullptr || width < 0)
        return text;
    return place(text, width, trimmed(text, width), true);
}

void arroba(char* record, short direction) {
    if (record == nullptr)
        return;
    char* name = record + kNombre;
    if (direction < 0) {
        for (int i = 0; i < kLargoNombre; ++i)
            if (name[i] == '@')
                name[i] = ' ';
        return;
    }
    for (int i = kLargoNombre - 1; i >= 0 && (name[i] == ' ' || name[i] == 0); --i)
        name[i] = '@';
}
