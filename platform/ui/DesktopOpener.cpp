#include "DesktopOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <mutex>

namespace sa::ui {
namespace {

std::mutex g_mutex;
DesktopHandler g_handler;

bool openWithDesktop(const QUrl& url) {
    return QDesktopServices::openUrl(url);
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
    if (scheme == QLatin1String("file")) {
        const QString path = url.toLocalFile();
        return !path.isEmpty() && QFileInfo(path).isAbsolute() && QFileInfo::exists(path);
    }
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
    if (!isOpenable(url))
        return false;
    DesktopHandler handler;
    {
        std::lock_guard lock(g_mutex);
        handler = g_handler;
    }
    return handler ? handler(url) : openWithDesktop(url);
}

bool openDocument(const QString& documentOrAddress) {
    const std::optional<QUrl> url = openableUrl(documentOrAddress);
    return url && openUrl(*url);
}

}  // namespace sa::ui
