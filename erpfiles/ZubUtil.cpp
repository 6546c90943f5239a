#include "erpfiles/ZubUtil.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>

namespace {

// Numbers in records may sit at any offset: always go through memcpy.
template <typename T>
T load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
void store(void* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

int g_decimals = 5;
unsigned char g_drive = 0;
char** g_list = nullptr;
short (*g_compare)(void*, void*) = nullptr;

const short kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const short kDaysBefore[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// Month names in Windows-1252: short Spanish, long Spanish, short English, long English.
const char* const kMonthNames[60] = {
    "Inv",      "Ene",         "Feb",       "Mar",        "Abr",     "May",       "Jun",
    "Jul",      "Ago",         "Sep",       "Oct",        "Nov",     "Dic",       "Ajt",
    "A\xF1o",   "Inv\xE1lido", "Enero",     "Febrero",    "Marzo",   "Abril",     "Mayo",
    "Junio",    "Julio",       "Agosto",    "Septiembre", "Octubre", "Noviembre", "Diciembre",
    "Ajuste",   "Anual",       "Inv",       "Jan",        "Feb",     "Mar",       "Apr",
    "May",      "Jun",         "Jul",       "Aug",        "Sep",     "Oct",       "Nov",
    "Dec",      "Agr",         "Ann",       "Invalid",    "January", "February",  "March",
    "April",    "May",         "June",      "July",       "August",  "September", "October",
    "November", "December",    "Agreement", "Annual"};

// The Spanish letters of Windows-1252 and their DOS code page 850 partners.
const unsigned char kAnsi[7] = {0xE1, 0xE9, 0xED, 0xF3, 0xFA, 0xF1, 0xD1};
const unsigned char kOem[7] = {0xA0, 0x82, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};

void translate(char* text, const unsigned char* from, const unsigned char* to) {
    if (text == nullptr)
        return;
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
        for (int i = 0; i < 7; ++i) {
            if (*p == from[i]) {
                *p = to[i];
                break;
            }
        }
    }
}

bool isIntegerType(short type) {
    return type == 0 || type == 1 || type == 2 || type == 8 || type == 9;
}

// Parses a decimal number the way the C library's atof does, but always with a point
// as the decimal separator, whatever the process locale: leading blanks, a sign,
// digits, a point, an exponent; whatever follows is ignored.
double parseDecimal(const char* begin, const char* end) {
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    double value = 0;
    if (begin < end && *begin != '+' && *begin != '-') {
        auto result = std::from_chars(begin, end, value, std::chars_format::general);
        if (result.ec == std::errc::result_out_of_range)
            value = std::numeric_limits<double>::infinity();
        else if (result.ec != std::errc())
            value = 0;
    }
    return negative ? -value : value;
}

// Truncates toward zero into an integer of type T, wrapping as a C conversion of an
// in-range value would; values outside 64 bits are clamped first so nothing is
// undefined.
template <typename T>
T truncateTo(double x) {
    if (std::isnan(x))
        return 0;
    double t = std::trunc(x);
    long long wide;
    if (t >= 9.2e18)
        wide = std::numeric_limits<long long>::max();
    else if (t <= -9.2e18)
        wide = std::numeric_limits<long long>::min();
    else
        wide = static_cast<long long>(t);
    return static_cast<T>(wide);
}

// Rounds |x| to a multiple of 10^e, half away from zero, on the shortest decimal form
// of x: 2.345 is rounded as the 2.345 it was typed as, not as the binary fraction
// 2.34499999... that holds it. Returns the decimal text of the result.
template <typename F>
F roundDecimal(F x, int e) {
    if (!std::isfinite(x) || x == 0)
        return x;
    bool negative = x < 0;
    char buf[64];
    auto res =
        std::to_chars(buf, buf + sizeof buf, negative ? -x : x, std::chars_format::scientific);
    std::string text(buf, res.ptr);
    std::size_t ePos = text.find('e');
    std::string digits;
    for (std::size_t i = 0; i < ePos; ++i)
        if (text[i] != '.')
            digits += text[i];
    int exponent = std::atoi(text.c_str() + ePos + 1);
    // Digit i stands for 10^(exponent - i); the digits kept are those down to 10^e.
    int keep = exponent - e + 1;
    if (keep >= static_cast<int>(digits.size()))
        return x;
    std::string kept;
    if (keep < 0) {
        kept = "0";
    } else {
        kept = keep == 0 ? std::string("0") : digits.substr(0, keep);
        if (digits[keep] >= '5') {
            int i = static_cast<int>(kept.size()) - 1;
            while (i >= 0 && kept[i] == '9')
                kept[i--] = '0';
            if (i < 0)
                kept.insert(kept.begin(), '1');
            else
                ++kept[i];
        }
    }
    std::string scaled = kept + "e" + std::to_string(e);
    F out = 0;
    std::from_chars(scaled.data(), scaled.data() + scaled.size(), out);
    return negative ? -out : out;
}

long long powerOfTen(int e) {
    long long p = 1;
    for (int i = 0; i < e; ++i)
        p *= 10;
    return p;
}

long long roundInteger(long long v, int e) {
    if (e <= 0)
        return v;
    if (e > 18)
        return 0;
    long long p = powerOfTen(e);
    long long q = v / p;
    long long r = v % p;
    if (r >= 0 ? 2 * r >= p : -2 * r >= p)
        q += v >= 0 ? 1 : -1;
    return q * p;
}

bool isLeapYearByte(int y) {
    return y % 4 == 0;
}

// Periods count a year byte below 30 as the years 2000 to 2029.
int periodYear(int y) {
    return y < 30 ? y + 100 : y;
}

char* formatPeriod(char* out, const fech* d, int lastMonth) {
    int month = d->mes;
    if (month == 99) {
        month = 14;
    } else if (month < 1 || month > lastMonth) {
        std::memset(out, ' ', 6);
        out[6] = 0;
        return out;
    }
    std::snprintf(out, 7, "%3s/%02d", kMonthNames[month], d->anio % 100);
    return out;
}

short validatePeriod(const char* text, fech* out, int lastMonth) {
    if (text == nullptr || out == nullptr || std::strlen(text) != 4)
        return 0;
    int month = 0, year = 0;
    if (std::sscanf(text, "%2d%2d", &month, &year) != 2)
        return 0;
    if (year < 30)
        year += 100;
    if (!((month >= 1 && month <= lastMonth) || month == 99) || year < 0 || year > 255)
        return 0;
    out->dia = 1;
    out->mes = static_cast<unsigned char>(month);
    out->anio = static_cast<unsigned char>(year);
    return 1;
}

// Splits a path into its folder and its last part.
std::pair<std::string, std::string> splitPath(const char* path) {
    std::string_view p(path);
    std::size_t slash = p.find_last_of('/');
    if (slash == std::string_view::npos)
        return {std::string("."), std::string(p)};
    std::string_view folder = slash == 0 ? std::string_view("/") : p.substr(0, slash);
    return {std::string(folder), std::string(p.substr(slash + 1))};
}

// The regular files of dir whose names match pattern without regard to case, sorted.
std::vector<std::string> matchingFiles(const std::string& dir, const std::string& pattern) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr)
        return names;
    while (dirent* e = ::readdir(d)) {
        if (::fnmatch(pattern.c_str(), e->d_name, FNM_CASEFOLD | FNM_PERIOD) != 0)
            continue;
        struct stat st {};
        std::string full = dir + "/" + e->d_name;
        if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

bool fillBlock(ffblk* block) {
    auto names = matchingFiles(block->ff_dir, block->ff_pattern);
    if (block->ff_index < 0 || block->ff_index >= static_cast<int>(names.size()))
        return false;
    const std::string& name = names[block->ff_index++];
    std::string full = std::string(block->ff_dir) + "/" + name;
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0)
        return false;
    std::tm tm{};
    ::localtime_r(&st.st_mtime, &tm);
    block->ff_attrib = 0x20;
    block->ff_ftime =
        static_cast<unsigned short>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    block->ff_fdate =
        static_cast<unsigned short>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    block->ff_fsize = static_cast<long>(st.st_size);
    std::snprintf(block->ff_name, sizeof block->ff_name, "%s", name.c_str());
    return true;
}

}  // namespace

// ---- Texts --------------------------------------------------------------------------

int u_blancos(char* text, int n) {
    if (text == nullptr || n < 0)
        return 1;
    const void* zero = std::memchr(text, 0, static_cast<std::size_t>(n));
    int from = zero ? static_cast<int>(static_cast<const char*>(zero) - text) : n;
    std::memset(text + from, ' ', static_cast<std::size_t>(n - from));
    text[n] = 0;
    return 1;
}

int u_bcos_der(char* text) {
    if (text == nullptr)
        return -1;
    int i = static_cast<int>(std::strlen(text)) - 1;
    while (i >= 0 && text[i] == ' ')
        --i;
    text[i + 1] = 0;
    return i;
}

void u_bcos_izq(char* text) {
    if (text == nullptr)
        return;
    std::size_t lead = std::strspn(text, " ");
    if (lead > 0)
        std::memmove(text, text + lead, std::strlen(text + lead) + 1);
}

bool EsBlancos(const char* data, short n) {
    for (short i = 0; i < n; ++i)
        if (data[i] != ' ')
            return false;
    return true;
}

bool EsNulos(const char* data, short n) {
    for (short i = 0; i < n; ++i)
        if (data[i] != 0)
            return false;
    return true;
}

char* ZubStrDup(const char* text) {
    if (text == nullptr)
        return nullptr;
    std::size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

void ZubFarFree(char*& text) {
    delete[] text;
    text = nullptr;
}

void ZubFreeNull(char*& text) {
    ZubFarFree(text);
}

void ZubAnsiToOem(char* text) {
    translate(text, kAnsi, kOem);
}

void ZubOemToAnsi(char* text) {
    translate(text, kOem, kAnsi);
}

short strlenU(const char* wide) {
    if (wide == nullptr)
        return 0;
    short n = 0;
    while (wide[n] != 0 && n < std::numeric_limits<short>::max() - 2)
        n = static_cast<short>(n + 2);
    return n;
}

short strtransU(const char* wide, char* out) {
    if (wide == nullptr || out == nullptr)
        return 0;
    short count = 0;
    while (wide[2 * count] != 0 && count < std::numeric_limits<short>::max() / 2 - 1) {
        out[count] = wide[2 * count];
        ++count;
    }
    out[count] = 0;
    return count;
}

// ---- Numbers ------------------------------------------------------------------------

long double u_numtod(short type, void* value) {
    if (value == nullptr)
        return 0;
    switch (type) {
        case 0:
        case 8:
            return load<std::int16_t>(value);
        case 1:
            return load<std::int8_t>(value);
        case 2:
        case 9:
            return load<std::int32_t>(value);
        case 3: {
            static const unsigned char allOnes[8] = {0xFF, 0xFF, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0xFF};
            double v = load<double>(value);
            if (std::memcmp(value, allOnes, 8) == 0 || std::isnan(v) || v > 1e290)
                v = 999999999999.0;
            else if (v < -1e290)
                v = -999999999999.0;
            else if (std::fabs(v) < 1e-290)
                v = 0;
            store(value, v);
            return v;
        }
        case 4: {
            static const unsigned char allOnes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
            float v = load<float>(value);
            if (std::memcmp(value, allOnes, 4) == 0 || std::isnan(v) || v > 1e30f)
                v = 999999995904.0f;
            else if (v < -1e30f)
                v = -999999995904.0f;
            else if (std::fabs(v) < 1e-30f)
                v = 0;
            store(value, v);
            return v;
        }
        default:
            return 0;
    }
}

int u_dtonum(short type, double x, void* value) {
    if (value == nullptr)
        return 1;
    switch (type) {
        case 0:
        case 8:
            store(value, truncateTo<std::int16_t>(x));
            break;
        case 1:
            store(value, truncateTo<std::int8_t>(x));
            break;
        case 2:
        case 9:
            store(value, truncateTo<std::int32_t>(x));
            break;
        case 3:
            store(value, x);
            break;
        case 4:
            store(value, static_cast<float>(x));
            break;
        default:
            break;
    }
    return 1;
}

int u_atonum(short type, const char* text, void* value, short n) {
    if (text == nullptr)
        return 1;
    int limit = std::clamp<int>(n, 0, 50);
    int len = 0;
    while (len < limit && text[len] != 0)
        ++len;
    return u_dtonum(type, parseDecimal(text, text + len), value);
}

int u_valnum(const char* text, void* value, short type) {
    if (text == nullptr)
        return 0;
    const char* p = text;
    while (*p == ' ')
        ++p;
    if (*p == '+' || *p == '-')
        ++p;
    int points = 0;
    for (; *p; ++p) {
        if (*p == '.') {
            if (++points > 1)
                return 0;
        } else if (*p < '0' || *p > '9') {
            return 0;
        }
    }
    u_atonum(type, text, value, static_cast<short>(std::min<std::size_t>(std::strlen(text), 50)));
    return 1;
}

char* u_numtoa(short type, const void* value, char* out) {
    if (out == nullptr)
        return nullptr;
    out[0] = 0;
    if (value == nullptr)
        return out;
    if (isIntegerType(type)) {
        long long v = 0;
        if (type == 1)
            v = load<std::int8_t>(value);
        else if (type == 0 || type == 8)
            v = load<std::int16_t>(value);
        else
            v = load<std::int32_t>(value);
        auto res = std::to_chars(out, out + ZUB_NUMTOA_SIZE - 1, v);
        *res.ptr = 0;
        return out;
    }
    if (type != 3 && type != 4)
        return out;
    // u_numtod mends impossible values in place, as every reader of the number does.
    double v = static_cast<double>(u_numtod(type, const_cast<void*>(value)));
    bool negative = v < 0 && std::fabs(v) > 0.000001;
    char digits[400];
    auto res = std::to_chars(digits, digits + sizeof digits, std::fabs(v), std::chars_format::fixed,
                             g_decimals);
    std::string text(digits, res.ec == std::errc() ? res.ptr : digits);
    std::size_t point = text.find('.');
    if (point != std::string::npos && text.find_first_not_of('0', point + 1) == std::string::npos)
        text.erase(point);
    if (negative)
        text.insert(text.begin(), '-');
    if (text.size() > ZUB_NUMTOA_SIZE - 1)
        text.resize(ZUB_NUMTOA_SIZE - 1);
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

int u_redo(short e, short type, void* value) {
    if (value == nullptr)
        return 0;
    if (e < 0 && (type == 0 || type == 1 || type == 2))
        return 0;
    if (e == 3 && type == 1)
        return 0;
    switch (type) {
        case 0:
        case 8:
            store(value, static_cast<std::int16_t>(roundInteger(load<std::int16_t>(value), e)));
            break;
        case 1:
            store(value, static_cast<std::int8_t>(roundInteger(load<std::int8_t>(value), e)));
            break;
        case 2:
        case 9:
            store(value, static_cast<std::int32_t>(roundInteger(load<std::int32_t>(value), e)));
            break;
        case 3:
            store(value, roundDecimal(load<double>(value), e));
            break;
        case 4:
            store(value, roundDecimal(load<float>(value), e));
            break;
        default:
            break;
    }
    return 1;
}

char* u_picmasc(const char* mask, short type, void* value, char* out) {
    if (out == nullptr || mask == nullptr)
        return nullptr;
    int length = static_cast<int>(std::strlen(mask));
    const char* lastPoint = std::strrchr(mask, '.');
    int pointPos = lastPoint ? static_cast<int>(lastPoint - mask) : length;
    int decimals = lastPoint ? length - pointPos - 1 : 0;
    std::memcpy(out, mask, static_cast<std::size_t>(length) + 1);

    if (!u_redo(static_cast<short>(-decimals), type, value))
        return nullptr;
    double x = static_cast<double>(u_numtod(type, value));
    char text[ZUB_NUMTOA_SIZE + 1];
    u_numtoa(3, &x, text);
    std::string t(text);
    bool negative = !t.empty() && t[0] == '-';
    if (negative)
        t.erase(0, 1);
    if (t.find('.') == std::string::npos)
        t += '.';
    std::size_t textPoint = t.find('.');
    std::string intDigits = t.substr(0, textPoint);
    std::string decDigits = t.substr(textPoint + 1);

    for (int i = 0; i < decimals; ++i)
        out[pointPos + 1 + i] = i < static_cast<int>(decDigits.size()) ? decDigits[i] : '0';

    char fill = mask[0] == '#' ? ' ' : mask[0];
    int k = static_cast<int>(intDigits.size()) - 1;
    bool signPlaced = false;
    for (int j = pointPos - 1; j >= 0; --j) {
        if (k >= 0) {
            if (mask[j] != ',')
                out[j] = intDigits[k--];
        } else if (negative && !signPlaced) {
            out[j] = '-';
            signPlaced = true;
        } else {
            out[j] = fill;
        }
    }
    if (k >= 0) {
        for (int j = 0; j < length; ++j)
            if (out[j] != ',' && out[j] != '.')
                out[j] = '*';
    }
    return out;
}

void CambiaDecimalesFCVT(int n) {
    g_decimals = std::clamp(n, 0, 30);
}

// ---- Dates and periods --------------------------------------------------------------

int u_fecha_dia(fech d) {
    int day = d.dia < 1 ? 1 : d.dia;
    int month = std::clamp<int>(d.mes, 1, 12);
    int y = d.anio == 0 ? 30 : d.anio;
    int n = (y - 30) * 365 + kDaysBefore[month - 1];
    if (isLeapYearByte(y) && month > 2)
        n += 1;
    return n + day + (y - 29) / 4;
}

int u_dia_fecha(int n, fech* d) {
    if (n < 0 || d == nullptr)
        return 0;
    int years = n / 365;
    int remaining = n - years * 365 - (years + 1) / 4;
    if (remaining < 1) {
        --years;
        remaining = n - years * 365 - (years + 1) / 4;
    }
    int y = years + 30;
    if (y < 0 || y > 255)
        return 0;
    int leap = isLeapYearByte(y) ? 1 : 0;
    for (int m = 0; m < 12; ++m) {
        int through = kDaysBefore[m + 1] + (m >= 1 ? leap : 0);
        if (through >= remaining) {
            d->dia = static_cast<unsigned char>(remaining - kDaysBefore[m] - (m >= 2 ? leap : 0));
            d->mes = static_cast<unsigned char>(m + 1);
            d->anio = static_cast<unsigned char>(y);
            return 1;
        }
    }
    return 0;
}

void u_addfe(short days, fech* d) {
    if (d == nullptr)
        return;
    u_dia_fecha(u_fecha_dia(*d) + days, d);
}

int u_comfe(fech a, fech b) {
    return u_fecha_dia(a) - u_fecha_dia(b);
}

char* u_forfe(char* out, const fech* d) {
    if (out == nullptr)
        return nullptr;
    int month = d ? d->mes : 0;
    if (month == 99) {
        month = 14;
    } else if (month < 1 || month > 13) {
        std::memset(out, ' ', 9);
        out[9] = 0;
        return out;
    }
    // A day above 99 would make the text longer than its field: it is cut there.
    char text[32];
    std::snprintf(text, sizeof text, "%2d/%3s/%02d", d->dia, kMonthNames[month], d->anio % 100);
    std::snprintf(out, ZUB_FORFE_SIZE, "%.9s", text);
    return out;
}

void GetFechaYHora(StFechaHora& out) {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    std::tm tm{};
    ::localtime_r(&now.tv_sec, &tm);
    out.dia = static_cast<unsigned char>(tm.tm_mday);
    out.mes = static_cast<unsigned char>(tm.tm_mon + 1);
    out.anio = static_cast<unsigned char>(tm.tm_year);
    out.minuto = static_cast<unsigned char>(tm.tm_min);
    out.hora = static_cast<unsigned char>(tm.tm_hour);
    out.centesimas = static_cast<unsigned char>(now.tv_usec / 10000);
    out.segundo = static_cast<unsigned char>(tm.tm_sec);
}

bool FechaValida(const fech* date) {
    return date != nullptr && date->dia >= 1 && date->dia <= 31 && date->mes >= 1 &&
           date->mes <= 12 && date->anio >= 29;
}

short _DaUltimoDiaDelMes(const fech* d) {
    int month = std::clamp<int>(d->mes, 1, 12);
    short days = kDaysPerMonth[month - 1];
    if (month == 2 && isLeapYearByte(d->anio))
        ++days;
    return days;
}

bool _FecIguales(fech a, fech b) {
    return a.mes == b.mes && a.anio == b.anio;
}

fech _SumMesFec(fech d, short months, unsigned char keepLastDay) {
    if (months == 0)
        return d;
    int year = d.anio;
    int month = d.mes;
    if (months > 0) {
        int t = months + month - 1;
        year += t / 12;
        month = t % 12 + 1;
    } else {
        int t = months + month;
        if (t > 0) {
            month = t;
        } else {
            year += t / 12 - 1;
            month = t % 12 + 12;
        }
    }
    bool wasLastDay = d.dia == _DaUltimoDiaDelMes(&d);
    fech r{d.dia, static_cast<unsigned char>(month), static_cast<unsigned char>(year)};
    short last = _DaUltimoDiaDelMes(&r);
    if (r.dia > last || (keepLastDay && wasLastDay))
        r.dia = static_cast<unsigned char>(last);
    return r;
}

short _FunValidaPeriodo(const char* text, fech* out) {
    return validatePeriod(text, out, 12);
}

short FunValidaPeriodoQem(const char* text, fech* out) {
    return validatePeriod(text, out, 13);
}

char* _FunFormatPeriodo(char* out, const fech* d) {
    return formatPeriod(out, d, 12);
}

char* FunFormatPeriodoQem(char* out, const fech* d) {
    return formatPeriod(out, d, 13);
}

short _FunCompPeriodo(fech a, fech b) {
    int ya = periodYear(a.anio), yb = periodYear(b.anio);
    if (ya != yb)
        return ya < yb ? -1 : 1;
    if (a.mes != b.mes)
        return a.mes < b.mes ? -1 : 1;
    return 0;
}

short _FunPeriodoxFecha(fech d) {
    return static_cast<short>(12 * periodYear(d.anio) + std::min<int>(d.mes, 12) - 360);
}

short _FunCompPeriod2(fech a, fech b) {
    return static_cast<short>(_FunPeriodoxFecha(a) - _FunPeriodoxFecha(b));
}

short GetUDiaPorMes(short m) {
    return m >= 0 && m < 12 ? kDaysPerMonth[m] : 0;
}

short GetUDiaAccMes(short m) {
    return m >= 0 && m < 12 ? kDaysBefore[m] : 0;
}

const char* GetUNombreMes(short index, short form, char language) {
    int i = std::clamp<int>(index, 0, 14);
    int table = (language == 'E' ? 0 : 2) + (form == 1 ? 0 : 1);
    return kMonthNames[table * 15 + i];
}

// ---- Files and sorting --------------------------------------------------------------

bool u_existe_prog(const char* path) {
    if (path == nullptr || *path == 0)
        return false;
    struct stat st {};
    if (std::strpbrk(path, "*?") == nullptr && ::stat(path, &st) == 0)
        return S_ISREG(st.st_mode);
    auto [dir, name] = splitPath(path);
    return !matchingFiles(dir, name).empty();
}

int u_dir(const char* pattern, ffblk* block) {
    if (block == nullptr || pattern == nullptr)
        return 0;
    auto [dir, name] = splitPath(pattern);
    if (dir.size() >= sizeof block->ff_dir || name.size() >= sizeof block->ff_pattern) {
        block->ff_dir[0] = 0;
        block->ff_pattern[0] = 0;
        block->ff_index = -1;
        return 0;
    }
    std::memcpy(block->ff_dir, dir.c_str(), dir.size() + 1);
    std::memcpy(block->ff_pattern, name.c_str(), name.size() + 1);
    block->ff_index = 0;
    return fillBlock(block) ? 1 : 0;
}

int u_dirsig(ffblk* block) {
    if (block == nullptr || block->ff_index < 0)
        return 0;
    return fillBlock(block) ? 1 : 0;
}

long u_espdk(unsigned char drive) {
    // There are no drive letters here: only the current drive (0) names a file system,
    // the one of the current folder.
    if (drive != 0)
        return 0;
    struct statvfs vfs {};
    if (::statvfs(".", &vfs) != 0)
        return 0;
    return static_cast<long>(vfs.f_bavail) * static_cast<long>(vfs.f_frsize);
}

int u_unidsk(const char* path) {
    if (path != nullptr && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        g_drive =
            static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(path[0])) - 'A' + 1);
        return g_drive;
    }
    g_drive = 0;
    return 0;
}

void SetUnid(unsigned char drive) {
    g_drive = drive;
}

unsigned char GetUnid() {
    return g_drive;
}

void u_quick(int first, int last) {
    if (g_list == nullptr || g_compare == nullptr || first >= last)
        return;
    int i = first, j = last;
    char* pivot = g_list[(first + last) / 2];
    while (i <= j) {
        while (g_compare(g_list[i], pivot) < 0)
            ++i;
        while (g_compare(g_list[j], pivot) > 0)
            --j;
        if (i <= j) {
            std::swap(g_list[i], g_list[j]);
            ++i;
            --j;
        }
    }
    if (first < j)
        u_quick(first, j);
    if (i < last)
        u_quick(i, last);
}

void SetLista(char** list) {
    g_list = list;
}

char** GetLista() {
    return g_list;
}

void SetUQComp(short (*compare)(void*, void*)) {
    g_compare = compare;
}
