/*
 * Turns recipients, subject and body into a mailto: URL and passes it to the desktop opener.
 * Addresses are checked first, then every part is encoded, and only then are the separators added,
 * so the separators in the URL are the ones put there by this code. An empty URL is the sign of
 * refusal that AbreCorreo turns into a warning.
 */
#include "exportar/Correo.h"

#include "messages/MessageService.h"
#include "ui/DesktopOpener.h"

namespace sa::exportar {

namespace {

// Blank entries are no address; anything else is checked as it stands.
QStringList direcciones(const QStringList& lista, bool& valida) {
    QStringList resultado;
    for (const QString& entrada : lista) {
        if (entrada.trimmed().isEmpty())
            continue;
        if (!DireccionValida(entrada)) {
            // Only ever cleared here, never set, so one flag can serve several lists in a row.
            valida = false;
            return {};
        }
        resultado << entrada;
    }
    return resultado;
}

QString codifica(const QString& texto) {
    // The encoded form is plain ASCII, so Latin-1 loses nothing: "a&b" becomes "a%26b".
    return QString::fromLatin1(QUrl::toPercentEncoding(texto));
}

// Keeps "@" readable and joins with "," after encoding.
QString codificaDirecciones(const QStringList& lista) {
    QStringList partes;
    for (const QString& direccion : lista)
        partes << QString::fromLatin1(QUrl::toPercentEncoding(direccion, "@"));
    return partes.join(QLatin1Char(','));
}

}  // namespace

QString TextoDireccionInvalida() {
    return QStringLiteral("Favor de verificar la dirección de correo electrónico");
}

bool DireccionValida(const QString& direccion) {
    if (direccion.isEmpty() || !direccion.contains(QLatin1Char('@')))
        return false;
    // Blanks count at the ends too: an address with a leading space is refused, not trimmed.
    for (const QChar c : direccion) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || c.isSpace())
            return false;
        switch (u) {
            case u'?':
            case u'&':
            case u'#':
            case u',':
            case u';':
            case u'%':
            case u'<':
            case u'>':
            case u'"':
                return false;
            default:
                break;
        }
    }
    return true;
}

QUrl UrlCorreo(const QStringList& para, const QString& asunto, const QString& cuerpo,
               const QStringList& copiaOculta) {
    bool valida = true;
    const QStringList destinatarios = direcciones(para, valida);
    const QStringList ocultos = direcciones(copiaOculta, valida);
    // Blind copies alone are enough; the path is then empty.
    if (!valida || (destinatarios.isEmpty() && ocultos.isEmpty()))
        return {};

    QStringList consulta;
    if (!ocultos.isEmpty())
        consulta << QStringLiteral("bcc=") + codificaDirecciones(ocultos);
    if (!asunto.isEmpty())
        consulta << QStringLiteral("subject=") + codifica(asunto);
    if (!cuerpo.isEmpty())
        consulta << QStringLiteral("body=") + codifica(cuerpo);

    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // Every part is already percent-encoded: tolerant mode keeps the escapes as they are.
    url.setPath(codificaDirecciones(destinatarios), QUrl::TolerantMode);
    if (!consulta.isEmpty())
        url.setQuery(consulta.join(QLatin1Char('&')), QUrl::TolerantMode);
    return url;
}

bool AbreCorreo(const QStringList& para, const QString& asunto, const QString& cuerpo,
                const QStringList& copiaOculta) {
    const QUrl url = UrlCorreo(para, asunto, cuerpo, copiaOculta);
    if (url.isEmpty()) {
        ui::showWarning(TextoDireccionInvalida());
        return false;
    }
    if (!ui::openUrl(url)) {
        // Names only the scheme, so the whole mail text does not land in the box.
        ui::showWarning(ui::cannotOpenText(QStringLiteral("mailto:")));
        return false;
    }
    return true;
}

}  // namespace sa::exportar
