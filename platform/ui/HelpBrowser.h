#pragma once
// HelpBrowser: the page pane of the help window, a QTextBrowser that reads
// "qthelp://" addresses (pages and their pictures) from a compiled help file. It does
// not follow links itself: the help window decides where a link goes (a page of the
// help file here, a web address to the desktop).

#include <QTextBrowser>

#include <memory>

namespace sa::ui {

class HelpCollection;

class HelpBrowser : public QTextBrowser {
public:
    HelpBrowser(std::shared_ptr<HelpCollection> collection, QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;

private:
    std::shared_ptr<HelpCollection> m_collection;
};

}  // namespace sa::ui
