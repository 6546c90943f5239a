/*
 * Encodes and decodes passwords byte by byte over Windows-1252 text, as a shift within the range
 * of encodable bytes. The shift joins a fixed key, chosen by position, with a running value fed by
 * the clear bytes before it. Decoding therefore has to go from left to right, recovering each
 * clear byte before it can treat the next. The QString functions convert to and from the byte form
 * around CodificaBytes().
 */
#include "contrasena/CodificaContrasena.h"

#include "win/Cp1252.h"

#include <array>
#include <optional>

namespace sa::storeadmin {
namespace {

constexpr int kRango = kMaximoCodificable - kMinimoCodificable + 1;  // 222
constexpr std::array<int, 6> kLlave = {47, 13, 91, 5, 68, 29};
constexpr int kInicioCorrida = 7;

// The % operator keeps the sign of the dividend, so a negative result is lifted into 0..base-1: -4
// with base 222 gives 218.
int modulo(int valor, int base) {
    const int r = valor % base;
    return r < 0 ? r + base : r;
}

// Stays within 0..10 for a start of 7. After 'A' (65) it becomes (49 + 65) % 11 = 4.
int siguienteCorrida(int corrida, unsigned char claro) {
    return (7 * corrida + claro) % 11;
}

// The key added (odd positions) or subtracted (even positions) at 0-based index i.
int desplazamiento(std::size_t i) {
    // The key has an even length, so an entry keeps its sign on every pass: 47, 91 and 68 are
    // added, 13, 5 and 29 subtracted.
    const int llave = kLlave[i % kLlave.size()];
    return i % 2 == 0 ? llave : -llave;
}

bool codificable(unsigned char c) {
    return c >= kMinimoCodificable && c <= kMaximoCodificable;
}

[[noreturn]] void noCodificable() {
    throw ContrasenaError("La contraseña contiene caracteres que no se pueden codificar.");
}

std::string codifica(std::string_view claro) {
    std::string salida(claro.size(), '\0');
    int corrida = kInicioCorrida;
    for (std::size_t i = 0; i < claro.size(); ++i) {
        const auto c = static_cast<unsigned char>(claro[i]);
        if (!codificable(c))
            noCodificable();
        // For a first byte at offset 0 of the range: 0 + 47 + 7 = 54. For a second byte at offset
        // 5 with a running value of 4: 5 - 13 + 4 = -4, which wraps to 218.
        const int v = modulo(c - kMinimoCodificable + desplazamiento(i) + corrida, kRango);
        salida[i] = static_cast<char>(kMinimoCodificable + v);
        corrida = siguienteCorrida(corrida, c);
    }
    // Runs backwards and stops at the first byte that is not a space, so spaces inside the text
    // stay. decodifica() turns the trailing marks back.
    for (std::size_t i = salida.size(); i > 0 && salida[i - 1] == ' '; --i)
        salida[i - 1] = static_cast<char>(kBlancoFinal);
    return salida;
}

std::string decodifica(std::string_view codificado) {
    std::string texto(codificado);
    // Has to precede the decoding, which needs the spaces that codifica() had produced.
    for (std::size_t i = texto.size();
         i > 0 && static_cast<unsigned char>(texto[i - 1]) == kBlancoFinal; --i)
        texto[i - 1] = ' ';
    int corrida = kInicioCorrida;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const auto c = static_cast<unsigned char>(texto[i]);
        if (!codificable(c))
            noCodificable();
        const int v = modulo(c - kMinimoCodificable - desplazamiento(i) - corrida, kRango);
        const auto claro = static_cast<unsigned char>(kMinimoCodificable + v);
        texto[i] = static_cast<char>(claro);
        // Fed with the recovered clear byte, not the coded one, so it follows the same sequence as
        // in codifica().
        corrida = siguienteCorrida(corrida, claro);
    }
    return texto;
}

std::optional<std::string> bytesDe(const QString& texto) {
    return sa::win::cp1252::fromUtf8Exact(texto.toStdString());
}

}  // namespace

std::string CodificaBytes(std::string_view texto, ModoContrasena modo) {
    // Longer input is cut without an error, in both directions; an empty text passes through as
    // empty.
    texto = texto.substr(0, kLongitudMaximaContrasena);
    return modo == ModoContrasena::Codifica ? codifica(texto) : decodifica(texto);
}

QString CodificaContrasena(const QString& texto, ModoContrasena modo) {
    // The whole text is converted before the cut, so a character outside Windows-1252 throws even
    // beyond the maximum length.
    auto bytes = bytesDe(texto);
    if (!bytes)
        noCodificable();
    return QString::fromStdString(sa::win::cp1252::toUtf8(CodificaBytes(*bytes, modo)));
}

// Answers false where CodificaContrasena() would throw for a character, and checks the full text,
// not just the part within the maximum length. An empty text has no byte to fail on.
bool EsCodificable(const QString& texto) {
    auto bytes = bytesDe(texto);
    if (!bytes)
        return false;
    for (char c : *bytes)
        if (!codificable(static_cast<unsigned char>(c)))
            return false;
    return true;
}

}  // namespace sa::storeadmin
