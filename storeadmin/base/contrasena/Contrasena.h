#pragma once
// Passwords of StoreAdmin and its companions.
//
// - CodificaContrasena.h: the reversible scrambler of short texts that StoreAdmin and
//   WebSync share, used for the store's transmission password (the web store needs
//   it back in clear). It works on Windows-1252 bytes 32..253 and keeps trailing
//   blanks as byte 254 so that a field that trims blanks cannot shorten it.
// - HashContrasena.h: the users' login passwords, stored only as salted PBKDF2-SHA256
//   hashes "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>" and checked
//   against them; they are never recoverable.
//
// Neither ever logs, prints or keeps a password.

#include "contrasena/CodificaContrasena.h"
#include "contrasena/HashContrasena.h"
