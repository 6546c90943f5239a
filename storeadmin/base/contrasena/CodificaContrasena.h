#pragma once
// CodificaContrasena: the password scrambler (see Contrasena.h).
//
// Layout. The text is taken as Windows-1252 bytes, at most 80 of them (longer texts
// are cut). Each byte c of 32..253 at position i (1, 2, ...) becomes
//     32 + (c - 32 + s * k[(i - 1) mod 6] + r) mod 222
// with s = +1 at odd positions and -1 at even ones, k the six-entry key table
// {47, 13, 91, 5, 68, 29}, and r a running value modulo 11 built from the clear
// bytes before it: r starts at 7 and becomes (7 * r + c) mod 11 after each byte.
// Every output byte therefore lies in 32..253; then trailing blanks (32) of the
// scrambled text are written as byte 254. Unscrambling turns trailing bytes 254
// back into blanks and applies the inverse.
//
// Invariants: unscramble(scramble(t)) == t for every t of 0..80 bytes in 32..253;
// equal texts scramble equally; a scrambled text never holds a NUL, and 254 appears
// only at its end. The same arithmetic must be used by every program that shares
// scrambled texts (StoreAdmin and WebSync).
//
// Texts that the scrambler cannot carry (a byte outside 32..253, a character that
// has no Windows-1252 byte, or a scrambled text with a byte outside 32..254 or a 254
// before its end) raise ContrasenaError; nothing is ever silently changed.

#include <QString>
#include "error/Error.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace sa::storeadmin {

class ContrasenaError : public sa::UserError {
public:
    using sa::UserError::UserError;
};

// The routine's modes: -1 scrambles, 1 unscrambles.
enum class ModoContrasena : int { Codifica = -1, Decodifica = 1 };

inline constexpr int kLongitudMaximaContrasena = 80;
inline constexpr unsigned char kMinimoCodificable = 32;
inline constexpr unsigned char kMaximoCodificable = 253;
inline constexpr unsigned char kBlancoFinal = 254;

// On Windows-1252 bytes.
std::string CodificaBytes(std::string_view texto, ModoContrasena modo);
// On text: converted to Windows-1252, scrambled or unscrambled, and back.
QString CodificaContrasena(const QString& texto, ModoContrasena modo);
// Whether `texto` can be scrambled (every character has a 1252 byte in 32..253).
bool EsCodificable(const QString& texto);

}  // namespace sa::storeadmin
