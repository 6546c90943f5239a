#include "ui/Help.h"

#include "messages/MessageService.h"
#include "ui/DesktopOpener.h"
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

struct Reference {
    QString helpFile;
    QString page;
    QString anchor;
};

std::optional<Reference> parse(const QString& reference) {
    Reference out;
    const qsizetype split = reference.indexOf(QLatin1String("::"));
    out.helpFile = split < 0 ? reference : reference.left(split);
    if (!out.helpFile.endsWith(QLatin1String(".chm"), Qt::CaseInsensitive))
        return std::nullopt;
    QString page = split < 0 ? QString() : reference.mid(split + 2);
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

QString pageOfCommand(HelpCommand command) {
    switch (command) {
        case HelpCommand::TableOfContents:
            return QStringLiteral("index.htm");
        case HelpCommand::Index:
            return QStringLiteral("indice.htm");
        case HelpCommand::Search:
            return QStringLiteral("busqueda.htm");
        case HelpCommand::DisplayTopic:
            break;
    }
    return {};
}

QString topicPage(int topic) {
    return topic == -1 ? QStringLiteral("portada.htm") : QString::number(topic) + ".htm";
}

bool openWithMessages(const QString& reference, HelpCommand command) {
    if (HtmlHelp(reference, command))
        return true;
    showError(QString::fromUtf8(kCannotLoad));
    return false;
}

bool openApplicationHelp(const QString& reference, HelpCommand command) {
    if (!helpFileExists(kMainHelpFile)) {
        showWarning(QString::fromUtf8(kApplicationMissing));
        return false;
    }
    return openWithMessages(reference, command);
}

}  // namespace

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

QString helpFolder(const QString& helpFile) {
    const QFileInfo info(sa::win::normalizedPath(helpFile));
    const QString base = info.completeBaseName();
    const QString parent = info.isAbsolute() ? info.absolutePath() : helpProgramFolder();
    return sa::win::resolvedNoCase(QDir(parent).filePath(QStringLiteral("help/") + base));
}

bool helpFileExists(const QString& helpFile) {
    return QFileInfo(helpFolder(helpFile)).isDir();
}

std::optional<QUrl> helpUrl(const QString& reference, HelpCommand command) {
    std::optional<Reference> ref = parse(reference);
    if (!ref)
        return std::nullopt;
    QString page = ref->page;
    QString anchor = ref->anchor;
    if (command != HelpCommand::DisplayTopic) {
        page = pageOfCommand(command);
        anchor.clear();
    }
    if (page.isEmpty())
        return std::nullopt;
    const QString file = sa::win::resolvedNoCase(QDir(helpFolder(ref->helpFile)).filePath(page));
    QUrl url = QUrl::fromLocalFile(file);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return url;
}

bool HtmlHelp(const QString& reference, HelpCommand command) {
    const std::optional<QUrl> url = helpUrl(reference, command);
    return url && openUrl(*url);
}

bool AbreAyuda(const QString& fileName, int topic) {
    return openWithMessages(fileName + "::/" + topicPage(topic), HelpCommand::DisplayTopic);
}

bool MuestraAyuda(int topic) {
    return AbreAyuda(QStringLiteral("Merc15.chm"), topic);
}

bool showWindowHelp(int context, const QString& anchor, const QString& helpFile) {
    if (!helpFileExists(helpFile)) {
        showWarning(QString::fromUtf8(kWindowMissing));
        return false;
    }
    QString reference = helpFile + "::/" + QString::number(context) + ".htm";
    if (!anchor.isEmpty())
        reference += "#" + anchor;
    return openWithMessages(reference, HelpCommand::DisplayTopic);
}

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
    return openApplicationHelp(kMainHelpFile, HelpCommand::TableOfContents);
}

bool showHelpIndex() {
    return openApplicationHelp(kMainHelpFile, HelpCommand::Index);
}

bool showHelpSearch() {
    return openApplicationHelp(kMainHelpFile, HelpCommand::Search);
}

}  // namespace sa::ui
