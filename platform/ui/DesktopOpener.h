#pragma once
// Opening documents and addresses with the desktop's default handler.
//
// Only four kinds are ever opened: http and https addresses (with a host), mailto
// addresses, and local files or folders that exist (an absolute path, or a file: URL
// whose path exists; its fragment is kept for the handler). Anything else, a relative
// path, another scheme or a Windows path, is refused without reaching the desktop.
//
// The handler itself (QDesktopServices by default) can be replaced, so that tests
// record what would have been opened instead of starting programs. Call from the GUI
// thread.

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

// Whether a URL is one of the four kinds that may be opened.
bool isOpenable(const QUrl& url);
// The URL that a document path or an address stands for, when it may be opened.
std::optional<QUrl> openableUrl(const QString& documentOrAddress);

// Opens a URL / a document path or address; false when it was refused or the
// desktop could not open it.
bool openUrl(const QUrl& url);
bool openDocument(const QString& documentOrAddress);

}  // namespace sa::ui
