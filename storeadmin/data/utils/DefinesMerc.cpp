/*
 * Helpers for lock files, key filters, number parsing, paths and store addresses. The three key
 * filters look only at the edit's state before the key acts and share the test for a digit that
 * would come to the front. The other functions are independent of each other and keep no state.
 */
#include "utils/DefinesMerc.h"

#include "messages/MessageService.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QUrl>

namespace sa::storeadmin {
namespace {

// Plain ASCII ranges: "Ñ" and accented letters do not count as letters here, as they would with
// QChar::isLetter.
bool esLetra(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool esDigito(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Backspace is refused when it would bring a digit to the front.
bool retrocesoPermitido(const EditState& e) {
    const bool quitaPrimero =
        (e.start == 1 && e.selection == 0) || (e.start == 0 && e.selection > 0);
    if (!quitaPrimero)
        return true;
    // The first character that remains after the deletion. In "A1" with the caret at 1 it is index
    // 1 + 0 = 1, a digit, so Backspace is refused; in "AB" it is a letter and the key passes.
    const int siguiente = e.start + e.selection;
    return siguiente >= e.text.size() || !esDigito(e.text[siguiente]);
}

// Deletes the files whose name ends in `extension` (any case); false when one stays.
bool borraExtension(const QDir& dir, const QString& extension) {
    bool bien = true;
    for (const QString& nombre : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // A failed removal is only noted, and the loop goes on with the other files.
        if (nombre.endsWith(extension, Qt::CaseInsensitive) && !QFile::remove(dir.filePath(nombre)))
            bien = false;
    }
    return bien;
}

}  // namespace

void BorraArchivosBloqueo(const QString& carpeta) {
    const QDir dir(carpeta);
    for (const char* extension : {".LCK", ".NET"})
        if (!borraExtension(dir, QString::fromLatin1(extension)))
            ui::showError(QStringLiteral("Error al intentar borrar en ") + carpeta);
}

bool FiltraTeclaClave(QChar tecla, const EditState& edicion) {
    if (tecla == kRetroceso)
        return retrocesoPermitido(edicion);
    if (esLetra(tecla) || tecla == u'-' || tecla == u'_')
        return true;
    return edicion.start != 0 && esDigito(tecla);
}

bool FiltraTeclaAlfanumerica(QChar tecla, const EditState& edicion) {
    // Backspace keeps the leading-digit rule here too, although this filter lets a digit be typed
    // first.
    if (tecla == kRetroceso)
        return retrocesoPermitido(edicion);
    return esLetra(tecla) || esDigito(tecla) || tecla == u'-' || tecla == u'_';
}

bool FiltraSuprimirClave(int codigoTecla, const EditState& edicion) {
    if (codigoTecla != kTeclaSuprimir || edicion.start != 0)
        return true;
    // Without a selection Delete removes one character: in "A1" index 1 comes to the front and the
    // key is refused.
    const int siguiente = edicion.selection > 0 ? edicion.selection : 1;
    return siguiente >= edicion.text.size() || !esDigito(edicion.text[siguiente]);
}

double ConvierteTextoAFlotante(const QString& texto) {
    QLocale local;
    // Thousands separators are not accepted, so where the comma groups digits "1,234" throws
    // instead of giving 1234.
    local.setNumberOptions(QLocale::RejectGroupSeparator);
    QString t = texto.trimmed();
    const QString separador = local.decimalPoint();
    if (separador != QLatin1String(".")) {
        // With a decimal comma "1.5" becomes "1,5" before parsing.
        const qsizetype punto = t.indexOf(u'.');
        if (punto >= 0)
            t.replace(punto, 1, separador);
    }
    bool ok = false;
    const double valor = local.toDouble(t, &ok);
    if (!ok)
        throw ConversionError(
            QStringLiteral("'%1' no es un valor de punto flotante válido").arg(texto));
    return valor;
}

QString ExtraeNombreDeRuta(const QString& ruta) {
    // A path that ends in "/" gives an empty text.
    const qsizetype barra = ruta.lastIndexOf(u'/');
    return barra < 0 ? ruta : ruta.mid(barra + 1);
}

QString DireccionWebTienda(const QString& servidor) {
    const QString s = servidor.trimmed();
    if (s.isEmpty() || s == u"0")
        return {};
    if (s.startsWith(u'/'))
        return QUrl::fromLocalFile(QDir::cleanPath(s)).toString();
    return QStringLiteral("http://") + s;
}

}  // namespace sa::storeadmin
