#pragma once
// Mail through the desktop's mail program: a mailto: URL (RFC 6068) built part by part.
//
// UrlCorreo puts the addresses of `para` in the URL's path separated by ",", and the
// blind copies, subject and body in its query ("bcc", "subject", "body"), each part
// percent-encoded on its own, so no text from data can add a header, a recipient or
// a query item. Blank entries are skipped. An address holding a character that could
// (?, &, #, ",", ";", "%", a blank, CR, LF or any control character) or without an
// "@" makes the whole URL empty: it is refused rather than mended. With no address
// at all the URL is empty too.
// AbreCorreo opens the URL through the desktop opener (ui/DesktopOpener.h, which
// tests replace) and tells the user when it was refused or no program took it.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace sa::exportar {

// The text shown when an address is refused.
QString TextoDireccionInvalida();

QUrl UrlCorreo(const QStringList& para, const QString& asunto = {}, const QString& cuerpo = {},
               const QStringList& copiaOculta = {});

// Whether one address may go into a mail URL (see above).
bool DireccionValida(const QString& direccion);

// Opens the mail; false, after a box, when the URL was refused or could not be opened.
bool AbreCorreo(const QStringList& para, const QString& asunto = {}, const QString& cuerpo = {},
                const QStringList& copiaOculta = {});

}  // namespace sa::exportar

using sa::exportar::AbreCorreo;
using sa::exportar::UrlCorreo;
