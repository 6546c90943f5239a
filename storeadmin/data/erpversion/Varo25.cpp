/*
 * Converts and compares the raw bytes of ERP records. The date routines read through byte(), and
 * FechaAFechaVaro writes the layout that FechaVaroAFecha reads. Callers must supply buffers that
 * are long enough, because the pointer arguments carry no length.
 */
#include "erpversion/Varo25.h"

#include <cstring>

#include "error/Error.h"

namespace sa::storeadmin {
namespace {

// Plain char may be signed; without the cast a year byte of 200 could become -56.
unsigned byte(const char* p, int i) {
    return static_cast<unsigned char>(p[i]);
}

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}

}  // namespace

std::chrono::year_month_day FechaVaroAFecha(const char* fechaVaro) {
    const std::chrono::year_month_day fecha{
        std::chrono::year{1900 + static_cast<int>(byte(fechaVaro, 2))},
        std::chrono::month{byte(fechaVaro, 1)}, std::chrono::day{byte(fechaVaro, 0)}};
    // Building the date checks nothing, so 31 February is only caught here.
    if (!fecha.ok())
        throw sa::UserError(kFechaInvalida);
    return fecha;
}

std::array<unsigned char, 4> FechaAFechaVaro(std::chrono::year_month_day fecha) {
    // The year 2200 gives 300, or 0x012C, stored as 0x2C and then 0x01.
    const int anio = static_cast<int>(fecha.year()) - 1900;
    return {static_cast<unsigned char>(static_cast<unsigned>(fecha.day())),
            static_cast<unsigned char>(static_cast<unsigned>(fecha.month())),
            static_cast<unsigned char>(anio & 0xFF),
            static_cast<unsigned char>((anio >> 8) & 0xFF)};
}

bool FechaVaroVacia(const char* fechaVaro) {
    for (int i = 0; i < 3; ++i)
        if (byte(fechaVaro, i) == 0x20 || byte(fechaVaro, i) == 0)
            return true;
    return false;
}

void CopiaCampo(char* destino, const char* origen, std::size_t n) {
    std::memcpy(destino, origen, n);
}

bool ComparaMascara(std::string_view mascara, std::string_view texto) {
    for (std::size_t i = 0; i < mascara.size(); ++i) {
        if (mascara[i] == '?')
            continue;
        // The length is tested first so that texto is not read past its end.
        if (i >= texto.size() || mascara[i] != texto[i])
            return false;
    }
    return true;
}

short IndiceArchivoVaro(std::string_view nombre) {
    // Starts at 1 because 0 is the answer for a name not found.
    for (std::size_t i = 1; i < kArchivosVaro.size(); ++i)
        if (equalNoCase(kArchivosVaro[i], nombre))
            return static_cast<short>(i);
    return 0;
}

}  // namespace sa::storeadmin
