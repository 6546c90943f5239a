#include "ui/HelpBrowser.h"

#include "ui/HelpCollection.h"

namespace sa::ui {

HelpBrowser::HelpBrowser(std::shared_ptr<HelpCollection> collection, QWidget* parent)
    : QTextBrowser(parent), m_collection(std::move(collection)) {
    setObjectName(QStringLiteral("browser"));
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    if (name.scheme() == QLatin1String("qthelp"))
        return m_collection->fileData(name);
    // Nothing outside the help file is read into the pane.
    Q_UNUSED(type);
    return {};
}

}  // namespace sa::ui
