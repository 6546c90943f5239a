#pragma once
// The users' classifications and the rights string that the users editor writes.
//
// Layout. A user's PERFIL holds 180 positions (0..179, login/Perfiles.h reads them).
// The editor shows ten menu groups ("Arc&hivo" ... "Admon. &Envios"), each a check
// list whose items are consecutive positions (GruposPerfil). The string written for
// a user:
//   administrator ("A"): "V" in all 180 positions;
//   any other classification: "V" at position 0 (create a store), "V" or "F" at each
//   position of a check item, a blank at every position that no item covers.
//
// Invariants: CadenaPerfil always answers 180 characters; the positions of the items
// never overlap and never include position 0; an administrator's string does not
// depend on the marks.

#include <QList>
#include <QSet>
#include <QString>

#include <span>

namespace sa::storeadmin::usuarios {

inline constexpr int kPosiciones = 180;
inline constexpr int kLargoClave = 10;  // access keys and typed passwords
inline constexpr int kLargoNombre = 30;
inline constexpr int kMaximoUsuarios = 999;  // numbers "000" .. "999"
inline constexpr const char* kUsuarioAdministrador = "000";

enum class Clasificacion { Ninguna, Administrador, Vendedor, Supervisor, Otro };

// "A", "V", "S", "O" (empty for Ninguna) and back; an unknown letter is Otro.
QString LetraClasificacion(Clasificacion c);
Clasificacion ClasificacionDeLetra(const QString& letra);
// The list's text: "Administrador", "Vendedor", "Supervisor", else "Otro".
QString TextoClasificacion(const QString& letra);
// The editor's item texts, in the order of its list (index 0 = Administrador).
QList<QString> TextosClasificacion();

struct ItemPerfil {
    const char* texto;
    int posicion;
};

struct GrupoPerfil {
    const char* menu;  // the radio item's caption
    std::span<const ItemPerfil> items;
};

// The ten groups, in the order of the radio group "Menus ".
std::span<const GrupoPerfil> GruposPerfil();
// Every position that a check item covers, ascending.
QList<int> PosicionesMarcables();

// The marks that choosing `c` puts into the check lists (Ninguna and Administrador:
// none; the page is hidden for Administrador).
QSet<int> MarcasPorOmision(Clasificacion c);

// The 180-character string written for a user of classification `c` with `marcas`
// ticked (positions that no item covers are ignored; a dependent item counts only
// while its governor is ticked).
QString CadenaPerfil(Clasificacion c, const QSet<int>& marcas);
// The ticked positions of a stored string ("V" at an item's position).
QSet<int> MarcasDeCadena(const QString& perfil);

// The dependent items: unticking the first leaves the second unticked and disabled.
struct Dependencia {
    int gobierna;
    int depende;
};
std::span<const Dependencia> Dependencias();
// `marcas` with every dependent item of an unticked governor removed.
QSet<int> AplicaDependencias(QSet<int> marcas);

// Whether a character may be typed into an access key or a password: blanks, the
// punctuation ! " # $ % & ' ( ) * + , . / ? @ [ \ ] { } and the inverted marks
// (Latin-1 161 and 191) are refused.
bool CaracterAdmitido(QChar c);
// Whether every character of `texto` is admitted.
bool TextoAdmitido(const QString& texto);

}  // namespace sa::storeadmin::usuarios
