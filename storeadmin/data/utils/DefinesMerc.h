#pragma once
// UDefinesMerc, small helpers used across StoreAdmin and its companions: deleting
// the database engine's lock files from a folder, the keyboard filters of key edits,
// a number parser that does not depend on the locale, the last element of a
// slash-separated path, and a store's address on the web. The helpers that need the desktop or a
// widget (opening a document, reading an edit's state) are the windows'
// (windowutils/WindowUtils.h).
//
// The key filters are plain functions over the state of an edit (its text, the
// caret, the selection's length) that answer whether a key may pass; the forms call
// them from their key handlers (editStateOf reads a QLineEdit). Their rule: an
// access key never starts with a digit, neither by typing nor by deleting what stood
// before a digit.

#include <QChar>
#include <QString>

#include "error/Error.h"

#include <stdexcept>

namespace sa::storeadmin {

// Deletes every "*.LCK" file and then every "*.NET" file of the folder (names
// compared without regard to case). A pass that cannot delete a file shows "Error al
// intentar borrar en " + folder and the other pass still runs.
void BorraArchivosBloqueo(const QString& carpeta);

// The state of an edit as the key filters see it.
struct EditState {
    QString text;
    int start = 0;      // the caret, or the start of the selection
    int selection = 0;  // the length of the selection
};

inline constexpr QChar kRetroceso{u'\b'};
inline constexpr int kTeclaSuprimir = 46;

// Key-press filter of access keys: at the first position only letters A-Z and a-z,
// "-", "_" and Backspace pass; elsewhere digits pass too.
bool FiltraTeclaClave(QChar tecla, const EditState& edicion);
// Key-press filter: letters, digits, "-", "_" and Backspace pass.
bool FiltraTeclaAlfanumerica(QChar tecla, const EditState& edicion);
// Key-down filter: Delete at the first position is refused when it would bring a
// digit to the front.
bool FiltraSuprimirClave(int codigoTecla, const EditState& edicion);

// A text that is not a number.
class ConversionError : public sa::UserError {
public:
    explicit ConversionError(const QString& mensaje) : sa::UserError(mensaje.toStdString()) {}
};

// The number of a text whose decimal point is "." whatever the locale (the first "."
// becomes the locale's decimal separator before the locale parses it); throws
// ConversionError ("'<text>' no es un valor de punto flotante válido") otherwise.
double ConvierteTextoAFlotante(const QString& texto);

// The part after the last "/"; a text without "/" comes back unchanged.
QString ExtraeNombreDeRuta(const QString& ruta);

// The address of a store on the web from its SERVIDOR (the server and folder the web
// store gave it at its first connection): "http://" + SERVIDOR. A store not yet
// connected has none: its "0" (a new store's value) or nothing gives an empty text.
// The web store simulated in a local folder gives an absolute folder instead, whose
// address is that folder's "file:" address.
QString DireccionWebTienda(const QString& servidor);

}  // namespace sa::storeadmin
