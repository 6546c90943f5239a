#pragma once
// Help: the one helper that StoreAdmin, WebSync and ErpSync open their help with.
//
// A help file "X.chm" is the folder help/X/ of the program folder (the file name's
// case does not matter: "Merc15.chm" and "merc15.chm" are the same folder). A help
// reference "X.chm::/page#anchor" names the file help/X/page, opened at its anchor
// with the desktop's handler (DesktopOpener.h) as a file: URL, the page name encoded
// there ("Grabar como cliente.htm" becomes "Grabar%20como%20cliente.htm"). The help
// file exists when its folder exists. The contents, index and search commands open
// the pages "index.htm", "indice.htm" and "busqueda.htm" of the folder.
//
// The routines with the system's names keep its behaviour and messages:
// - AbreAyuda / MuestraAyuda (the "A&yuda" buttons) open "<topic>.htm", or
//   "portada.htm" for topic -1, and say "No se pudo cargar el archivo de ayuda" when
//   the page cannot be opened (a missing folder included: the button always tries);
// - showWindowHelp (F1 in a window) and showApplicationHelp (the main window's help
//   requests, with its mapping of context numbers to pages) first check that the help
//   file exists and warn "No se encontró el archivo de ayuda." / "No se encontró el
//   archivo de ayuda" when it does not; a page that then fails to open gives the
//   buttons' message;
// - HtmlHelp opens a reference and says nothing; it answers whether the page opened.
//
// The program folder is the running program's unless a test sets another.

#include <QString>
#include <QUrl>
#include <optional>

namespace sa::ui {

inline const QString kMainHelpFile = QStringLiteral("merc15.chm");

enum class HelpCommand { DisplayTopic = 0, TableOfContents = 1, Index = 2, Search = 3 };

// The folder that help files are looked up in ("help/" below it); empty sets back
// the running program's folder.
QString helpProgramFolder();
void setHelpProgramFolder(const QString& folder);

// The folder of a help file ("merc15.chm" or a path ending in it: the folder "help/X"
// beside that path), and whether it exists.
QString helpFolder(const QString& helpFile);
bool helpFileExists(const QString& helpFile = kMainHelpFile);

// The URL that a help reference "X.chm::/page#anchor" opens for a command (the
// contents, index and search pages for the other commands); nothing when the
// reference names no ".chm" file or, for DisplayTopic, no page.
std::optional<QUrl> helpUrl(const QString& reference,
                            HelpCommand command = HelpCommand::DisplayTopic);

// Opens a help reference; true when the page opened. Shows nothing.
bool HtmlHelp(const QString& reference, HelpCommand command = HelpCommand::DisplayTopic);

// The help buttons: opens "<topic>.htm" ("portada.htm" for -1) of `fileName`.
bool AbreAyuda(const QString& fileName, int topic);
bool MuestraAyuda(int topic);

// F1 in a window with help context `context`: its page "<context>.htm", at `anchor`
// when one is given.
bool showWindowHelp(int context, const QString& anchor = {},
                    const QString& helpFile = kMainHelpFile);

// The page of an application help context: 0 "portada.htm", 400 "3.htm#eliminarprod",
// 401 "39.htm#cancelarpedido", 402 "Tradevo.htm", 403 "Grabar como cliente.htm",
// 404 "39.htm#botongrabar_pedido_en_varo", any other n "<n>.htm".
QString applicationHelpPage(int context);
bool showApplicationHelp(int context);

// The help menu of the main window.
bool showHelpContents();
bool showHelpIndex();
bool showHelpSearch();

}  // namespace sa::ui
