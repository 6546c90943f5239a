#pragma once
// Opening documents and addresses with the desktop's default handler.
//
// What text from data may open (openDocument, openUrl, isOpenable): a store row's web
// column, an address typed into a setting or received from the web store can name
// anything, so only these kinds are ever opened:
// - http and https addresses with a host, and mailto addresses;
// - documents of the installation: an existing file or folder, given as an absolute
//   path or a file: URL (whose fragment is kept for the handler), that lies in one of
//   the program folder's document folders "help" (the help pages) and "Reportes" (the
//   reports), each name in any case, or is one of those folders;
// - the folders (never the files) of the web store that an installation simulates
//   beside its program folder ("../web"), which a store's address names there.
// The test is made on the path with "." and ".." and every symbolic link resolved, so
// neither ".." nor a link leads out of a document folder. The program folder is
// Help.h's helpProgramFolder(): the running program's folder unless a test sets
// another.
// Anything else is refused without reaching the desktop: any other local file or
// folder (a launcher, a script, a document elsewhere on the disk or a share), a
// relative path, a Windows path, another scheme.
//
// openInstallationDocument is for the one page that the installation names itself
// outside the program folder, never for text from data: the suite's assistance centre
// page, whose path the suite's common library builds from the machine's settings. It
// opens any existing file or folder given as an absolute path.
//
// The handler itself can be replaced, so that tests record what would have been
// opened instead of starting programs. The default handler runs the desktop's opener
// "xdg-open" and watches how it ends: on a machine without a browser or a program for
// the document it fails, and the user is told which address could not be opened
// ("No se pudo abrir la dirección " + address) instead of nothing happening. That
// answer comes later than the call, from the event loop. Call from the GUI thread.

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace sa::ui {

// Opens an already checked URL; true when the desktop took it.
using DesktopHandler = std::function<bool(const QUrl&)>;

// Installs the handler (an empty one brings back QDesktopServices) and returns the
// one it replaces.
DesktopHandler installDesktopHandler(DesktopHandler handler);

class ScopedDesktopHandler {
public:
    explicit ScopedDesktopHandler(DesktopHandler handler)
        : m_previous(installDesktopHandler(std::move(handler))) {}
    ~ScopedDesktopHandler() { installDesktopHandler(std::move(m_previous)); }
    ScopedDesktopHandler(const ScopedDesktopHandler&) = delete;
    ScopedDesktopHandler& operator=(const ScopedDesktopHandler&) = delete;

private:
    DesktopHandler m_previous;
};

// Whether a URL is one of the kinds above that may be opened.
bool isOpenable(const QUrl& url);
// The URL that a document path or an address stands for, when it may be opened.
std::optional<QUrl> openableUrl(const QString& documentOrAddress);

// Opens a URL / a document path or address; false when it was refused or the
// desktop could not open it.
bool openUrl(const QUrl& url);
bool openDocument(const QString& documentOrAddress);

// Opens a document path or an address as openDocument does, and tells the user when
// it cannot be opened: "No se pudo abrir la dirección " + the text (a warning).
bool showDocument(const QString& documentOrAddress);
// The text of that warning.
QString cannotOpenText(const QString& documentOrAddress);

// Opens a file or folder that the installation names itself (see above), given as an
// absolute path; false when it does not exist or the desktop could not open it.
bool openInstallationDocument(const QString& path);

}  // namespace sa::ui
