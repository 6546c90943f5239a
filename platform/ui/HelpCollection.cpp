/*
 * Opens a compiled help file through a writable collection in a temporary folder and shares the
 * result through a map keyed by path. A kept entry is reused only while the file on disk still
 * matches the size and time recorded when it was opened. The constructor reads the namespace and
 * virtual folder that pageUrl needs for its addresses, and fileData serves both as reader and as
 * the test that a page exists.
 */
#include "ui/HelpCollection.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHelpEngine>

#include <map>

namespace sa::ui {
namespace {

// Kept on the heap and emptied when the application quits: the engines hold database
// connections that must close while the application object still exists.
std::map<QString, std::shared_ptr<HelpCollection>>& kept() {
    static auto* collections = new std::map<QString, std::shared_ptr<HelpCollection>>;
    return *collections;
}

void closeWhenTheApplicationQuits() {
    static bool connected = false;
    if (connected || !QCoreApplication::instance())
        return;
    connected = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { HelpCollection::closeAll(); });
}

}  // namespace

std::shared_ptr<HelpCollection> HelpCollection::open(const QString& compiledFile) {
    auto& collections = kept();
    const auto found = collections.find(compiledFile);
    if (found != collections.end()) {
        if (found->second->isCurrent())
            return found->second;
        // This drops only the map's share: a window still holding the old collection keeps it open
        // until it lets go.
        collections.erase(found);
    }
    if (!QFileInfo(compiledFile).isFile())
        return nullptr;
    auto collection = std::make_shared<HelpCollection>(compiledFile);
    if (!collection->isValid())
        return nullptr;
    closeWhenTheApplicationQuits();
    collections[compiledFile] = collection;
    return collection;
}

void HelpCollection::closeAll() {
    kept().clear();
}

HelpCollection::HelpCollection(const QString& compiledFile) : m_compiledFile(compiledFile) {
    const QFileInfo info(compiledFile);
    m_size = info.size();
    m_modified = info.lastModified();
    // Each early return leaves m_valid false, and here the engine is still null, so engine() must
    // not be called on an invalid collection.
    if (!m_folder.isValid())
        return;
    m_namespace = QHelpEngineCore::namespaceName(compiledFile);
    if (m_namespace.isEmpty())
        return;
    m_engine = std::make_unique<QHelpEngine>(m_folder.filePath(QStringLiteral("ayuda.qhc")));
    m_engine->setReadOnly(false);
    if (!m_engine->setupData() || !m_engine->registerDocumentation(compiledFile) ||
        !m_engine->setupData())
        return;
    // The pages lie in one virtual folder, named in the help file.
    const QList<QUrl> files = m_engine->files(m_namespace, QString(), QStringLiteral("htm"));
    if (files.isEmpty())
        return;
    // The path starts with a slash, so section 0 is empty and section 1 is the folder:
    // "/doc/a.htm" gives "doc".
    m_virtualFolder = files.front().path().section(QLatin1Char('/'), 1, 1);
    m_valid = !m_virtualFolder.isEmpty();
}

// Defined here because destroying the unique_ptr needs the complete QHelpEngine type, which the
// header only declares.
HelpCollection::~HelpCollection() = default;

std::optional<QUrl> HelpCollection::pageUrl(const QString& page, const QString& anchor) const {
    if (!m_valid || page.isEmpty())
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("qthelp"));
    url.setHost(m_namespace);
    url.setPath(QLatin1Char('/') + m_virtualFolder + QLatin1Char('/') + page, QUrl::DecodedMode);
    // A page of zero bytes counts as missing too.
    if (fileData(url).isEmpty())
        return std::nullopt;
    if (!anchor.isEmpty())
        url.setFragment(anchor, QUrl::DecodedMode);
    return url;
}

QByteArray HelpCollection::fileData(const QUrl& url) const {
    if (!m_valid)
        return {};
    return m_engine->fileData(url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery));
}

bool HelpCollection::isCurrent() const {
    const QFileInfo info(m_compiledFile);
    return info.isFile() && info.size() == m_size && info.lastModified() == m_modified;
}

}  // namespace sa::ui
