#pragma once
// The web-store access of a person (customer, visitor, seller): the rules its detail
// window checks before the access key, the password and the e-mail are written, shared
// by the customers, visitors and sellers windows.
//
// Passwords. The web store reads the password in clear from the transmitted row, so
// the table keeps it as typed; but it never leaves the table towards the screen: the
// password boxes start with the placeholder (ten asterisks, a character the boxes
// refuse as typed), and only a box whose text holds no asterisk replaces the stored
// value. The access key is written whether or not the password was typed again.
//
// Access keys. A key must be unique among visitors, customers and sellers without
// regard to case. Only a new or changed key is checked, so keys already stored (which
// may clash in case) are left as they are until someone changes them.

#include <QString>

#include <functional>

namespace sa::tabledb {
class Database;
class Table;
}  // namespace sa::tabledb

namespace sa::storeadmin {

namespace accesoweb {
inline constexpr const char* kMarcador = "**********";
inline constexpr int kLargoMaximo = 16;
inline constexpr const char* kClaveCorta = "La clave debe ser mayor a tres caracteres.";
inline constexpr const char* kClaveEnUso =
    "La clave de acceso a la tienda virtual que escribió ya está en uso.";
inline constexpr const char* kContrasenaCorta =
    "Por favor, escriba una contraseña mayor a tres caracteres.";
inline constexpr const char* kIgualesVendedor =
    "La clave de acceso y la contraseña deben ser diferentes.";
// The visitors window's own text, as the system shows it.
inline constexpr const char* kIgualesVisitante =
    "La clave de acceso y la contraseña deden ser diferentes.";
inline constexpr const char* kNoCoinciden = "Las contraseñas no coinciden.";
inline constexpr const char* kCorreoInvalido =
    "Favor de verificar la dirección de correo electrónico";
inline constexpr const char* kNoSePudoGrabar =
    "No se pudo grabar, el registro se encuentra bloqueado por otro usuario en la red.";
inline constexpr const char* kNoSePudoBorrar =
    "No se pudo borrar, el registro se encuentra bloqueado por otro usuario en la red.";
// Posts and deletes are tried this many times while the engine reports an error.
inline constexpr int kIntentosGrabar = 99;
inline constexpr int kIntentosBorrar = 100;
}  // namespace accesoweb

// Who the access belongs to: its table, key field and own key.
enum class Persona { Visitante, Cliente, Vendedor };

// A character the access key and password boxes refuse as typed: blank,
// ! " # $ % & ' ( ) * + / ? @ \ and the inverted marks.
bool CaracterRechazado(QChar c);
// `texto` without the refused characters.
QString SinRechazados(const QString& texto);

// True when a password box holds something typed (not the placeholder).
bool ContrasenaEscrita(const QString& caja);

enum class FallaAcceso {
    Ninguna,
    ClaveCorta,
    ClaveEnUso,
    ContrasenaCorta,
    ContrasenaIgualClave,
    NoCoinciden,
    CorreoInvalido,
};

struct DatosAcceso {
    QString clave;          // the access key box
    QString claveGuardada;  // the key stored in the row
    QString contrasena;     // the password box
    QString confirmacion;   // the confirmation box
    QString correo;         // the e-mail box
};

// The web-access check in the windows' order: key length, key in use (asked only for
// a new or changed key), password length (only when both boxes are short), password
// equal to the key, password and confirmation different, e-mail without "@".
FallaAcceso ChecaAcceso(const DatosAcceso& datos,
                        const std::function<bool(const QString& clave)>& claveEnUso);
// The box text of a failure, for the customers, visitors or sellers window.
QString TextoFalla(FallaAcceso falla, Persona quien);

// True when another visitor, customer or seller than (quien, propia) has `clave` as
// its access key, compared without regard to case. An empty or blank key is never in
// use.
bool ClaveAccesoEnUso(sa::tabledb::Database& tienda, const QString& clave, Persona quien,
                      const QString& propia);

// Runs `accion` up to `intentos` times while the engine reports an error; after the
// last failure throws sa::UserError(mensaje), with the engine's text as its detail.
void Reintenta(const std::function<void()>& accion, int intentos, const char* mensaje);
// Posts the row in edit or insert, tried accesoweb::kIntentosGrabar times, with the
// lock text when it gives up; the row is then not left in edit or insert.
void GrabaConReintentos(sa::tabledb::Table& t);

}  // namespace sa::storeadmin
