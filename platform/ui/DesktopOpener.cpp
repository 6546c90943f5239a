/*
 * Decides whether a document path or address may be opened and hands it to the desktop. Text
 * passes through openableUrl and isOpenable, then openUrl gives the URL to handToDesktop, which
 * calls the installed handler or, without one, starts xdg-open. openInstallationDocument skips
 * isOpenable and checks just for an existing absolute path. A failure to start is returned to the
 * caller; a failure of the started opener shows up later through a timer, which needs a running
 * event loop.
 */
#include "ui/DesktopOpener.h"

#include "messages/MessageService.h"
#include "ui/Help.h"
#include "winqt/QtPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <mutex>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace sa::ui {
namespace {

// Guards g_handler.
std::mutex g_mutex;
DesktopHandler g_handler;

const char* const kDocumentFolders[] = {"help", "Reportes"};
const QString kWebStore = QStringLiteral("../web");

// Watches a started opener from the event loop and tells the user when it failed.
void watchOpener(pid_t pid, const QString& shown) {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pid, shown] {
        int status = 0;
        // WNOHANG keeps the event loop running: 0 means the opener is still at work. Any other
        // result ends the watch, and a finished opener is reaped here.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == 0)
            return;
        // Stopped before the warning, so that an event loop run by the message box cannot fire
        // this timer again for a pid that is already reaped.
        timer->stop();
        timer->deleteLater();
        if (done == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return;
        showWarning(cannotOpenText(shown));
    });
    timer->start();
}

// The desktop's opener: started by its absolute path, never waited for here (it may
// run the browser in the foreground); how it ends is watched from the event loop.
bool openWithDesktop(const QUrl& url) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // The application object is needed as the parent of the watching timer.
    if (opener.isEmpty() || !QCoreApplication::instance())
        return false;
    const QByteArray program = QFile::encodeName(opener);
    // A local file is passed as a plain path in the file system's encoding, another address in its
    // percent-encoded form. The byte arrays must outlive argv, which points into them.
    const QByteArray target =
        url.isLocalFile() ? QFile::encodeName(url.toLocalFile()) : url.toEncoded();
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(target.constData()),
                    nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, environ) != 0)
        return false;
    watchOpener(pid, url.isLocalFile() ? url.toLocalFile() : url.toString());
    // True means that the opener was started, not that it has shown the document.
    return true;
}

bool handToDesktop(const QUrl& url) {
    DesktopHandler handler;
    {
        // The handler is copied under the lock and called outside it, so it may itself call
        // installDesktopHandler without a deadlock.
        std::lock_guard lock(g_mutex);
        handler = g_handler;
    }
    return handler ? handler(url) : openWithDesktop(url);
}

// `path` with every link, "." and ".." resolved; empty when it does not exist.
QString canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

bool isInside(const QString& path, const QString& folder) {
    // Expects canonical paths. The added slash keeps a sibling out: "/opt/sa/helpers" is not
    // inside "/opt/sa/help". An empty folder, the canonical form of a missing one, would otherwise
    // become "/" and match every absolute path.
    return !folder.isEmpty() && (path == folder || path.startsWith(folder + QLatin1Char('/')));
}

// An existing absolute path inside one of the program folder's document folders.
bool isInstallationDocument(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return false;
    const QString target = canonical(path);
    if (target.isEmpty())
        return false;
    const QString program = helpProgramFolder();
    if (program.isEmpty())
        return false;
    for (const char* name : kDocumentFolders) {
        // The folder is made canonical like the target, so an installation reached through a link
        // still compares equal.
        const QString folder =
            canonical(sa::win::resolvedNoCase(QDir(program).filePath(QString::fromLatin1(name))));
        if (QFileInfo(folder).isDir() && isInside(target, folder))
            return true;
    }
    // The simulated web store beside the program folder, which a store's address names:
    // its folders only, which the desktop shows and never runs.
    const QString web = canonical(sa::win::resolvedNoCase(QDir(program).filePath(kWebStore)));
    return QFileInfo(target).isDir() && QFileInfo(web).isDir() && isInside(target, web);
}

}  // namespace

DesktopHandler installDesktopHandler(DesktopHandler handler) {
    std::lock_guard lock(g_mutex);
    DesktopHandler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

bool isOpenable(const QUrl& url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    if (scheme == QLatin1String("file"))
        return isInstallationDocument(url.toLocalFile());
    return false;
}

std::optional<QUrl> openableUrl(const QString& documentOrAddress) {
    const QString text = documentOrAddress.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // A leading slash marks a file path, in which '#', '?' and '%' are ordinary characters of the
    // name. Other text is parsed as an address; "pagina.htm" has no scheme and is therefore
    // refused by isOpenable.
    const QUrl url = text.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(text)
                                                       : QUrl(text, QUrl::TolerantMode);
    if (!isOpenable(url))
        return std::nullopt;
    return url;
}

bool openUrl(const QUrl& url) {
    // The check is repeated here because callers can reach openUrl without openableUrl.
    return isOpenable(url) && handToDesktop(url);
}

bool openDocument(const QString& documentOrAddress) {
    const std::optional<QUrl> url = openableUrl(documentOrAddress);
    return url && openUrl(*url);
}

QString cannotOpenText(const QString& documentOrAddress) {
    return QStringLiteral("No se pudo abrir la dirección ") + documentOrAddress.trimmed();
}

bool showDocument(const QString& documentOrAddress) {
    // Blank text returns false without a warning, as there is no address to name.
    if (documentOrAddress.trimmed().isEmpty())
        return false;
    if (openDocument(documentOrAddress))
        return true;
    showWarning(cannotOpenText(documentOrAddress));
    return false;
}

bool openInstallationDocument(const QString& path) {
    const QString text = path.trimmed();
    if (!text.startsWith(QLatin1Char('/')) || !QFileInfo::exists(text))
        return false;
    return handToDesktop(QUrl::fromLocalFile(text));
}

}  // namespace sa::ui
