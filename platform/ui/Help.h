#pragma once
// Help: the one helper that StoreAdmin, WebSync and ErpSync open their help with.
//
// A help file "X.chm" is the compiled help "X.qch" beside the program (Qt's help
// format, built from the pages of data/help/X; the file name's case does not matter:
// "Merc15.chm" and "merc15.chm" are both merc15.qch). A help reference
// "X.chm::/page#anchor" names page `page` of that file, opened at its anchor in the
// program's own help window (HelpWindow.h: contents, index and full-text search beside
// the page). The help file exists when its .qch exists. The contents, index and search
// commands show the window at its contents, index or search tab.
//
// The routines with the system's names keep its behaviour and messages:
// - AbreAyuda / MuestraAyuda (the "A&yuda" buttons) open "<topic>.htm", or
//   "portada.htm" for topic -1, and say "No se pudo cargar el archivo de ayuda" when
//   the page cannot be opened (a missing file included: the button always tries);
// - showWindowHelp (F1 in a window) and showApplicationHelp (the main window's help
//   requests, with its mapping of context numbers to pages) first check that the help
//   file exists and warn "No se encontró el archivo de ayuda." / "No se encontró el
//   archivo de ayuda" when it does not; a page that then fails to open gives the
//   buttons' message;
// - HtmlHelp opens a reference and says nothing; it answers whether the page opened.
//
// What shows a topic is the help viewer: the help window by default; tests install a
// recording one (ui/testing/RecordingHelp.h). The program folder is the running
// program's unless a test sets another. Call from the GUI thread.

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace sa::ui {

inline const QString kMainHelpFile = QStringLiteral("merc15.chm");

enum class HelpCommand { DisplayTopic = 0, TableOfContents = 1, Index = 2, Search = 3 };

// One request to the help viewer: the compiled help file (absolute path of the .qch),
// the page and anchor for DisplayTopic (empty for the other commands).
struct HelpTopic {
    QString compiledFile;
    QString page;
    QString anchor;
    HelpCommand command = HelpCommand::DisplayTopic;
    bool operator==(const HelpTopic&) const = default;
};

// Shows a topic; true when the page (or the window, for the other commands) opened.
using HelpViewer = std::function<bool(const HelpTopic&)>;
// Installs the viewer (an empty one brings back the help window) and returns the one
// it replaces.
HelpViewer installHelpViewer(HelpViewer viewer);

// The folder that help files are looked up in; empty sets back the running program's
// folder.
QString helpProgramFolder();
void setHelpProgramFolder(const QString& folder);

// The compiled help of a help file ("merc15.chm", or a path ending in it: the .qch
// beside that path), and whether it exists.
QString compiledHelpFile(const QString& helpFile);
bool helpFileExists(const QString& helpFile = kMainHelpFile);

// The topic that a help reference "X.chm::/page#anchor" asks for with a command;
// nothing when the reference names no ".chm" file or, for DisplayTopic, no page.
std::optional<HelpTopic> helpTopic(const QString& reference,
                                   HelpCommand command = HelpCommand::DisplayTopic);

// The address of a page inside its compiled help ("qthelp://<namespace>/<folder>/page"
// with the anchor as fragment), and whether the compiled help holds the page; both
// read the .qch.
std::optional<QUrl> helpPageUrl(const HelpTopic& topic);
bool helpPageExists(const QString& reference);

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
