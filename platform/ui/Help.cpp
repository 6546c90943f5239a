/*
 * Turns a help reference into a HelpTopic and hands it to the installed viewer, or to the help
 * window when none is installed. The routines that show messages end in openWithMessages, which
 * calls HtmlHelp: that parses the reference, checks that the compiled file is on disk and runs the
 * viewer. A failure at any of those steps comes back as false and gives the same error message.
 * The viewer and the program folder are shared state behind one mutex.
 */
#include "ui/Help.h"

#include "messages/MessageService.h"
#include "ui/HelpCollection.h"
#include "ui/HelpWindow.h"
#include "winqt/QtPaths.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace sa::ui {
namespace {

const char* const kCannotLoad = "No se pudo cargar el archivo de ayuda";
const char* const kWindowMissing = "No se encontró el archivo de ayuda.";
const char* const kApplicationMissing = "No se encontró el archivo de ayuda";

std::mutex g_mutex;
QString g_programFolder;
HelpViewer g_viewer;

struct Reference {
    QString helpFile;
    QString page;
    QString anchor;
};

// Splits at the first "::", so "merc15.chm::/39.htm#cancelarpedido" gives the file "merc15.chm",
// the page "39.htm" and the anchor "cancelarpedido". Without "::" the page stays empty, which
// helpTopic accepts for every command but DisplayTopic.
std::optional<Reference> parse(const QString& reference) {
    Reference out;
    const qsizetype split = reference.indexOf(QLatin1String("::"));
    out.helpFile = split < 0 ? reference : reference.left(split);
    if (!out.helpFile.endsWith(QLatin1String(".chm"), Qt::CaseInsensitive))
        return std::nullopt;
    QString page = split < 0 ? QString() : reference.mid(split + 2);
    // Leading slashes of either kind go, however many, so a reference ending in "::/" has an empty
    // page and is refused for DisplayTopic.
    while (page.startsWith(QLatin1Char('/')) || page.startsWith(QLatin1Char('\\')))
        page.remove(0, 1);
    const qsizetype hash = page.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        out.anchor = page.mid(hash + 1);
        page.truncate(hash);
    }
    out.page = page;
    return out;
}

QString topicPage(int topic) {
    return topic == -1 ? QStringLiteral("portada.htm") : QString::number(topic) + ".htm";
}

bool showInWindow(const HelpTopic& topic) {
    HelpWindow* window = HelpWindow::of(topic.compiledFile);
    return window && window->showTopic(topic);
}

bool view(const HelpTopic& topic) {
    // A help file that is not there is never handed to a viewer.
    if (!QFileInfo(topic.compiledFile).isFile())
        return false;
    HelpViewer viewer;
    {
        // The viewer is copied under the lock and called after its release: the mutex is not
        // recursive, so a viewer that called helpProgramFolder or installHelpViewer would
        // otherwise deadlock.
        std::lock_guard lock(g_mutex);
        viewer = g_viewer;
    }
    return viewer ? viewer(topic) : showInWindow(topic);
}

bool openWithMessages(const QString& reference, HelpCommand command) {
    if (HtmlHelp(reference, command))
        return true;
    showError(QString::fromUtf8(kCannotLoad));
    return false;
}

// The check is on kMainHelpFile, whatever the reference names, so callers must pass references
// into that file. Returning after the warning keeps the user from getting a second message.
bool openApplicationHelp(const QString& reference, HelpCommand command) {
    if (!helpFileExists(kMainHelpFile)) {
        showWarning(QString::fromUtf8(kApplicationMissing));
        return false;
    }
    return openWithMessages(reference, command);
}

}  // namespace

HelpViewer installHelpViewer(HelpViewer viewer) {
    std::lock_guard lock(g_mutex);
    HelpViewer previous = std::move(g_viewer);
    g_viewer = std::move(viewer);
    return previous;
}

QString helpProgramFolder() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_programFolder.isEmpty())
            return g_programFolder;
    }
    return sa::win::programFolder();
}

void setHelpProgramFolder(const QString& folder) {
    std::lock_guard lock(g_mutex);
    g_programFolder = folder;
}

QString compiledHelpFile(const QString& helpFile) {
    const QFileInfo info(sa::win::normalizedPath(helpFile));
    // Only the last suffix is replaced: "a.b.chm" becomes "a.b.qch".
    const QString name = info.completeBaseName() + QStringLiteral(".qch");
    const QString folder = info.isAbsolute() ? info.absolutePath() : helpProgramFolder();
    return sa::win::resolvedNoCase(QDir(folder).filePath(name));
}

bool helpFileExists(const QString& helpFile) {
    return QFileInfo(compiledHelpFile(helpFile)).isFile();
}

std::optional<HelpTopic> helpTopic(const QString& reference, HelpCommand command) {
    std::optional<Reference> ref = parse(reference);
    if (!ref)
        return std::nullopt;
    HelpTopic topic;
    topic.compiledFile = compiledHelpFile(ref->helpFile);
    topic.command = command;
    // The other commands leave page and anchor empty even if the reference names them, so equal
    // requests compare equal.
    if (command == HelpCommand::DisplayTopic) {
        if (ref->page.isEmpty())
            return std::nullopt;
        topic.page = ref->page;
        topic.anchor = ref->anchor;
    }
    return topic;
}

// Asks the collection directly, past the viewer, so helpPageExists can test a page without a
// viewer being called.
std::optional<QUrl> helpPageUrl(const HelpTopic& topic) {
    const std::shared_ptr<HelpCollection> collection = HelpCollection::open(topic.compiledFile);
    if (!collection)
        return std::nullopt;
    return collection->pageUrl(topic.page, topic.anchor);
}

bool helpPageExists(const QString& reference) {
    const std::optional<HelpTopic> topic = helpTopic(reference);
    return topic && helpPageUrl(*topic).has_value();
}

bool HtmlHelp(const QString& reference, HelpCommand command) {
    const std::optional<HelpTopic> topic = helpTopic(reference, command);
    return topic && view(*topic);
}

bool AbreAyuda(const QString& fileName, int topic) {
    return openWithMessages(fileName + "::/" + topicPage(topic), HelpCommand::DisplayTopic);
}

bool MuestraAyuda(int topic) {
    return AbreAyuda(QStringLiteral("Merc15.chm"), topic);
}

bool showWindowHelp(int context, const QString& anchor, const QString& helpFile) {
    // Tested before opening so that a missing file gives its own warning; openWithMessages would
    // report it with the general loading error.
    if (!helpFileExists(helpFile)) {
        showWarning(QString::fromUtf8(kWindowMissing));
        return false;
    }
    QString reference = helpFile + "::/" + QString::number(context) + ".htm";
    if (!anchor.isEmpty())
        reference += "#" + anchor;
    return openWithMessages(reference, HelpCommand::DisplayTopic);
}

// The result is joined after "::/" and parsed again, so a "#" in it becomes the anchor: context
// 401 opens "39.htm" at "cancelarpedido", and an unlisted 12 opens "12.htm".
QString applicationHelpPage(int context) {
    switch (context) {
        case 0:
            return QStringLiteral("portada.htm");
        case 400:
            return QStringLiteral("3.htm#eliminarprod");
        case 401:
            return QStringLiteral("39.htm#cancelarpedido");
        case 402:
            return QStringLiteral("Tradevo.htm");
        case 403:
            return QStringLiteral("Grabar como cliente.htm");
        case 404:
            return QStringLiteral("39.htm#botongrabar_pedido_en_varo");
        default:
            return QString::number(context) + ".htm";
    }
}

bool showApplicationHelp(int context) {
    return openApplicationHelp(kMainHelpFile + "::/" + applicationHelpPage(context),
                               HelpCommand::DisplayTopic);
}

bool showHelpContents() {
    // A bare file name is enough here, as in the index and search calls below, because only
    // DisplayTopic needs a page.
    return openApplicationHelp(kMainHelpFile, HelpCommand::TableOfContents);
}

bool showHelpIndex() {
    return openApplicationHelp(kMainHelpFile, HelpCommand::Index);
}

bool showHelpSearch() {
    return openApplicationHelp(kMainHelpFile, HelpCommand::Search);
}

}  // namespace sa::ui
