#include "DefinesMerc.h"

#include "DesktopOpener.h"
#include "MessageService.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>

namespace sa::storeadmin {
namespace {

bool esLetra(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool esDigito(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Backspace is refused when it would bring a digit to the front.
bool retrocesoPermitido(const EstadoEdicion& e) {
    const bool quitaPrimero =
        (e.inicio == 1 && e.seleccion == 0) || (e.inicio == 0 && e.seleccion > 0);
    if (!quitaPrimero)
        return true;
    const int siguiente = e.inicio + e.seleccion;
    return siguiente >= e.texto.size() || !esDigito(e.texto[siguiente]);
}

// Deletes the files whose name ends in `extension` (any case); false when one stays.
bool borraExtension(const QDir& dir, const QString& extension) {
    bool bien = true;
    for (const QString& nombre : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (nombre.endsWith(extension, Qt::CaseInsensitive) && !QFile::remove(dir.filePath(nombre)))
            bien = false;
    }
    return bien;
}

}  // namespace

bool AbreDocumento(const QString& destino) {
    try {
        return ui::openDocument(destino);
    } catch (...) {
        return false;
    }
}

void BorraArchivosBloqueo(const QString& carpeta) {
    const QDir dir(carpeta);
    for (const char* extension : {".LCK", ".NET"})
        if (!borraExtension(dir, QString::fromLatin1(extension)))
            ui::showError(QStringLiteral("Error al intentar borrar en ") + carpeta);
}

EstadoEdicion estadoDe(const QLineEdit& edit) {
    EstadoEdicion e;
    e.texto = edit.text();
    if (edit.hasSelectedText()) {
        e.inicio = edit.selectionStart();
        e.seleccion = static_cast<int>(edit.selectedText().size());
    } else {
        e.inicio = edit.cursorPosition();
    }
    return e;
}

bool FiltraTeclaClave(QChar tecla, const EstadoEdicion& edicion) {
    if (tecla == kRetroceso)
        return retrocesoPermitido(edicion);
    if (esLetra(tecla) || tecla == u'-' || tecla == u'_')
        return true;
    return edicion.inicio != 0 && esDigito(tecla);
}

bool FiltraTeclaAlfanumerica(QChar tecla, const EstadoEdicion& edicion) {
    if (tecla == kRetroceso)
        return retrocesoPermitido(edicion);
    return esLetra(tecla) || esDigito(tecla) || tecla == u'-' || tecla == u'_';
}

bool FiltraSuprimirClave(int codigoTecla, const EstadoEdicion& edicion) {
    if (codigoTecla != kTeclaSuprimir || edicion.inicio != 0)
        return true;
    const int siguiente = edicion.seleccion > 0 ? edicion.seleccion : 1;
    return siguiente >= edicion.texto.size() || !esDigito(edicion.texto[siguiente]);
}

double ConvierteTextoAFlotante(const QString& texto) {
    QLocale local;
    local.setNumberOptions(QLocale::RejectGroupSeparator);
    QString t = texto.trimmed();
    const QString separador = local.decimalPoint();
    if (separador != QLatin1String(".")) {
        const qsizetype punto = t.indexOf(u'.');
        if (punto >= 0)
            t.replace(punto, 1, separador);
    }
    bool ok = false;
    const double valor = local.toDouble(t, &ok);
    if (!ok)
        throw EConversion(
            QStringLiteral("'%1' no es un valor de punto flotante válido").arg(texto));
    return valor;
}

QString ExtraeNombreDeRuta(const QString& ruta) {
    const qsizetype barra = ruta.lastIndexOf(u'/');
    return barra < 0 ? ruta : ruta.mid(barra + 1);
}

}  // namespace sa::storeadmin
