#pragma once
// The users' login passwords as salted hashes (see Contrasena.h).
//
// Stored form (it fits the 128 characters of Usuarios.CONTRASENA):
//     pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>
// PBKDF2 with HMAC-SHA256 over the password's UTF-8 bytes, a 16-byte random salt
// from the system's secure generator and a 32-byte derived key; new hashes use
// 100,000 iterations. A check reads the iterations from the stored text, so hashes
// made with another count keep working, and compares the keys in constant time.
//
// A stored text that is not such a hash (empty, a scrambled password of an earlier
// installation, a count outside 1..10,000,000, bad base64, a salt or key of the wrong
// length) never matches any password.

#include <QString>

namespace sa::storeadmin {

inline constexpr int kIteracionesContrasena = 100000;

// A new hash of `contrasena` with a fresh salt.
QString HashContrasena(const QString& contrasena, int iteraciones = kIteracionesContrasena);
// Whether `contrasena` is the password that `hash` was made from.
bool VerificaContrasena(const QString& contrasena, const QString& hash);
// Whether `texto` has the form of a stored hash.
bool EsHashContrasena(const QString& texto);

}  // namespace sa::storeadmin
