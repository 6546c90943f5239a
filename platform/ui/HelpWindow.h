#pragma once
// HelpWindow: the program's own help window for one compiled help file.
//
// Layout: a tool bar ("Atrás", "Adelante", "Inicio"); on the left three tabs,
// "Contenido" (the help file's table of contents), "Índice" (its keywords, filtered
// by what is typed above them) and "Búsqueda" (full-text search over every page, the
// index built the first time the tab is used); on the right the page
// (HelpBrowser.h). A link to another page of the help file opens here; any other link
// goes to the desktop (DesktopOpener.h), which says which address it could not open.
//
// One window per help file and process, made on first use, placed over the window
// that is active then and kept (hidden when closed) until the program ends; an open
// help window does not keep the program running when its last own window closes.
// Help asked for from a modal dialog or box (its F1, its "Ayuda" button) would open
// behind that dialog's modality and take no input: while a modal dialog is in front,
// the window is that dialog's own window, which the dialog does not block, and it
// becomes a window of its own again when the dialog goes. GUI thread only.

#include "ui/Help.h"

#include <QWidget>

#include <memory>

class QHelpSearchEngine;
class QLineEdit;
class QTabWidget;

namespace sa::ui {

class HelpBrowser;
class HelpCollection;

class HelpWindow : public QWidget {
public:
    // The window of `compiledFile`; nullptr when the file cannot be read as help.
    static HelpWindow* of(const QString& compiledFile);
    // Closes and frees every help window (at the end of the program).
    static void closeAll();

    explicit HelpWindow(std::shared_ptr<HelpCollection> collection, QWidget* parent = nullptr);
    ~HelpWindow() override;

    // Shows the window at a topic (page and anchor) or at the tab of a command; false
    // when the help file has no such page.
    bool showTopic(const HelpTopic& topic);

    HelpBrowser* browser() const { return m_browser; }
    QTabWidget* tabs() const { return m_tabs; }
    QLineEdit* indexFilter() const { return m_indexFilter; }
    QHelpSearchEngine* searchEngine() const;
    HelpCollection& collection() const { return *m_collection; }

    // Follows a link of a page, of the contents, the index or the search results.
    void openLink(const QUrl& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void present();
    void joinModalDialog();
    void leaveModalDialog();
    void indexForSearch();

    std::shared_ptr<HelpCollection> m_collection;
    HelpBrowser* m_browser = nullptr;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_contentsTab = nullptr;
    QWidget* m_indexTab = nullptr;
    QWidget* m_searchTab = nullptr;
    QLineEdit* m_indexFilter = nullptr;
    bool m_indexed = false;
    bool m_placed = false;
};

}  // namespace sa::ui
