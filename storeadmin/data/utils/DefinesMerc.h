#pragma once
// Small helpers used across StoreAdmin and its companions: opening a document or
// address with the desktop's handler, deleting the database engine's lock files
// from a folder, the keyboard filters of key edits, a number parser that does not
// depend on the locale, and the last element of a slash-separated path.
//
// The key filters are plain functions over the state of an edit (its text, the
// caret, the selection's length) that answer whether a key may pass; the forms call
// them from their key handlers (estadoDe reads a QLineEdit). Their rule: an access
// key never starts with a digit, neither by typing nor by deleting what stood before
// a digit.

#include <QChar>
#include <QString>

#include <stdexcept>

class QLineEdit;

namespace sa::storeadmin {

// Opens a file or an internet address with the desktop's default handler; false when
// it was refused or could not be opened. Only http, https and mailto addresses and
// the installation's own documents (help pages, reports) are ever opened
// (DesktopOpener.h).
bool AbreDocumento(const QString& destino);

// Deletes every "*.LCK" file and then every "*.NET" file of the folder (names
// compared without regard to case). A pass that cannot delete a file shows "Error al
// intentar borrar en " + folder and the other pass still runs.
void BorraArchivosBloqueo(const QString& carpeta);

// The state of an edit as the key filters see it.
struct EstadoEdicion {
    QString texto;
    int inicio = 0;     // the caret, or the start of the selection
    int seleccion = 0;  // the length of the selection
};
EstadoEdicion estadoDe(const QLineEdit& edit);

inline constexpr QChar kRetroceso{u'\b'};
inline constexpr int kTeclaSuprimir = 46;

// Key-press filter of access keys: at the first position only letters A-Z and a-z,
// "-", "_" and Backspace pass; elsewhere digits pass too.
bool FiltraTeclaClave(QChar tecla, const EstadoEdicion& edicion);
// Key-press filter: letters, digits, "-", "_" and Backspace pass.
bool FiltraTeclaAlfanumerica(QChar tecla, const EstadoEdicion& edicion);
// Key-down filter: Delete at the first position is refused when it would bring a
// digit to the front.
bool FiltraSuprimirClave(int codigoTecla, const EstadoEdicion& edicion);

// A text that is not a number.
class EConversion : public std::runtime_error {
public:
    explicit EConversion(const QString& mensaje) : std::runtime_error(mensaje.toStdString()) {}
};

// The number of a text whose decimal point is "." whatever the locale (the first "."
// becomes the locale's decimal separator before the locale parses it); throws
// EConversion ("'<text>' no es un valor de punto flotante válido") otherwise.
double ConvierteTextoAFlotante(const QString& texto);

// The part after the last "/"; a text without "/" comes back unchanged.
QString ExtraeNombreDeRuta(const QString& ruta);

}  // namespace sa::storeadmin
