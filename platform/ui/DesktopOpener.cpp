#include "ui/DesktopOpener.h"

#include "ui/Help.h"
#include "winqt/QtPaths.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace sa::ui {
namespace {

std::mutex g_mutex;
DesktopHandler g_handler;

const char* const kDocumentFolders[] = {"help", "Reportes"};

bool openWithDesktop(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool handToDesktop(const QUrl& url) {
    DesktopHandler handler;
    {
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
        const QString folder =
            canonical(sa::win::resolvedNoCase(QDir(program).filePath(QString::fromLatin1(name))));
        if (QFileInfo(folder).isDir() && isInside(target, folder))
            return true;
    }
    return false;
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
    const QUrl url = text.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(text)
                                                       : QUrl(text, QUrl::TolerantMode);
    if (!isOpenable(url))
        return std::nullopt;
    return url;
}

bool openUrl(const QUrl& url) {
    return isOpenable(url) && handToDesktop(url);
}

bool openDocument(const QString& documentOrAddress) {
    const std::optional<QUrl> url = openableUrl(documentOrAddress);
    return url && openUrl(*url);
}

bool openInstallationDocument(const QString& path) {
    const QString text = path.trimmed();
    if (!text.startsWith(QLatin1Char('/')) || !QFileInfo::exists(text))
        return false;
    return handToDesktop(QUrl::fromLocalFile(text));
}

}  // namespace sa::ui
