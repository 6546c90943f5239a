/*
 * Builds the help window around the shared collection's Qt help engine and keeps one window per
 * help file in a map. Links from the contents, index, search results and page all meet in
 * openLink, which loads help addresses into the browser and passes the rest to the desktop.
 * showTopic picks a page or tab first and then calls present, which settles the window's parent,
 * place and visibility in that order. While a modal dialog is active the window is its child, and
 * an event filter on the dialog releases it when the dialog hides.
 */
#include "ui/HelpWindow.h"

#include "ui/DesktopOpener.h"
#include "ui/HelpBrowser.h"
#include "ui/HelpCollection.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <map>

namespace sa::ui {
namespace {

const char* const kHomePage = "portada.htm";

// Kept on the heap and emptied when the application quits, before the widgets'
// application object goes.
// A window that went with a dialog it belonged to (one deleted while still shown)
// is a null pointer here and is made anew.
std::map<QString, QPointer<HelpWindow>>& windows() {
    static auto* open = new std::map<QString, QPointer<HelpWindow>>;
    return *open;
}

}  // namespace

// Returns the kept window while its help file is unchanged, otherwise builds a new one. The map
// owns the windows, so a caller should ask again each time instead of holding the pointer: a
// changed file makes the next call delete the old window.
HelpWindow* HelpWindow::of(const QString& compiledFile) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    auto& open = windows();
    const auto found = open.find(compiledFile);
    if (found != open.end()) {
        if (found->second && found->second->collection().isCurrent())
            return found->second;
        // The pointer may already be null here, and deleting null does nothing.
        delete found->second.data();
        open.erase(found);
    }
    std::shared_ptr<HelpCollection> collection = HelpCollection::open(compiledFile);
    if (!collection)
        return nullptr;
    // HelpCollection::open has made its own quit connection by now, so the collections' map is
    // emptied first. The windows' shares keep their collections alive until this handler deletes
    // the windows.
    static bool connected = false;
    if (!connected) {
        connected = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         [] { HelpWindow::closeAll(); });
    }
    auto* window = new HelpWindow(std::move(collection));
    open[compiledFile] = window;
    return window;
}

void HelpWindow::closeAll() {
    auto& open = windows();
    // Deleting a window does not alter the map, so the loop stays valid; the QPointers merely turn
    // null until the clear.
    for (auto& [file, window] : open)
        delete window.data();
    open.clear();
}

HelpWindow::HelpWindow(std::shared_ptr<HelpCollection> collection, QWidget* parent)
    : QWidget(parent, Qt::Window), m_collection(std::move(collection)) {
    setObjectName(QStringLiteral("frmAyuda"));
    setWindowTitle(QStringLiteral("Ayuda"));
    // The program ends with its own windows; an open help window does not keep it.
    setAttribute(Qt::WA_QuitOnClose, false);
    QHelpEngine& engine = m_collection->engine();

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    auto* barra = new QToolBar(this);
    barra->setObjectName(QStringLiteral("barraAyuda"));
    barra->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    capa->addWidget(barra);

    auto* division = new QSplitter(Qt::Horizontal, this);
    capa->addWidget(division, 1);
    m_tabs = new QTabWidget(division);
    m_tabs->setObjectName(QStringLiteral("pestanasAyuda"));

    QHelpContentWidget* contenido = engine.contentWidget();
    m_contentsTab = contenido;
    m_tabs->addTab(contenido, QStringLiteral("Contenido"));
    connect(contenido, &QHelpContentWidget::linkActivated, this,
            [this](const QUrl& url) { openLink(url); });
    // The contents are one level of topics under one heading: shown unfolded.
    connect(engine.contentModel(), &QHelpContentModel::contentsCreated, contenido,
            [contenido] { contenido->expandToDepth(0); });
    // Covers contents that were already built before the connection above was made.
    contenido->expandToDepth(0);

    m_indexTab = new QWidget(m_tabs);
    auto* capaIndice = new QVBoxLayout(m_indexTab);
    auto* etiqueta = new QLabel(QStringLiteral("&Buscar la palabra clave:"), m_indexTab);
    m_indexFilter = new QLineEdit(m_indexTab);
    m_indexFilter->setObjectName(QStringLiteral("edtIndice"));
    etiqueta->setBuddy(m_indexFilter);
    QHelpIndexWidget* indice = engine.indexWidget();
    capaIndice->addWidget(etiqueta);
    capaIndice->addWidget(m_indexFilter);
    capaIndice->addWidget(indice, 1);
    m_tabs->addTab(m_indexTab, QStringLiteral("Índice"));
    connect(m_indexFilter, &QLineEdit::textChanged, indice,
            [indice](const QString& texto) { indice->filterIndices(texto); });
    connect(m_indexFilter, &QLineEdit::returnPressed, indice,
            &QHelpIndexWidget::activateCurrentItem);
    connect(indice, &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink& documento, const QString&) { openLink(documento.url); });
    connect(indice, &QHelpIndexWidget::documentsActivated, this,
            [this](const QList<QHelpLink>& documentos, const QString&) {
                // A keyword may lead to several pages; the first is opened without asking which.
                if (!documentos.isEmpty())
                    openLink(documentos.front().url);
            });

    QHelpSearchEngine* busqueda = engine.searchEngine();
    m_searchTab = new QWidget(m_tabs);
    auto* capaBusqueda = new QVBoxLayout(m_searchTab);
    capaBusqueda->addWidget(busqueda->queryWidget());
    capaBusqueda->addWidget(busqueda->resultWidget(), 1);
    m_tabs->addTab(m_searchTab, QStringLiteral("Búsqueda"));
    // The index is requested before the query runs, for a search that starts without the tab
    // change below having done so.
    connect(busqueda->queryWidget(), &QHelpSearchQueryWidget::search, this, [this, busqueda] {
        indexForSearch();
        busqueda->search(busqueda->queryWidget()->searchInput());
    });
    connect(busqueda->resultWidget(), &QHelpSearchResultWidget::requestShowLink, this,
            [this](const QUrl& url) { openLink(url); });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        if (m_tabs->currentWidget() == m_searchTab)
            indexForSearch();
    });

    m_browser = new HelpBrowser(m_collection, division);
    division->addWidget(m_tabs);
    division->addWidget(m_browser);
    division->setStretchFactor(0, 0);
    division->setStretchFactor(1, 1);
    // The two widths add up to the 900 of the initial size. With the stretch factors above, extra
    // width goes to the page and not to the tabs.
    division->setSizes({260, 640});
    connect(m_browser, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { openLink(url); });
    // The title follows every page change, including Back and Forward, which do not pass through
    // openLink.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString titulo = m_browser->documentTitle();
        setWindowTitle(titulo.isEmpty() ? QStringLiteral("Ayuda")
                                        : titulo + QStringLiteral(" - Ayuda"));
    });

    QAction* atras = barra->addAction(style()->standardIcon(QStyle::SP_ArrowBack),
                                      QStringLiteral("&Atrás"), m_browser, &QTextBrowser::backward);
    QAction* adelante =
        barra->addAction(style()->standardIcon(QStyle::SP_ArrowForward),
                         QStringLiteral("A&delante"), m_browser, &QTextBrowser::forward);
    barra->addAction(
        style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("&Inicio"), this, [this] {
            // Without a home page the address is empty, which openLink ignores, so the button does
            // nothing.
            openLink(m_collection->pageUrl(QString::fromLatin1(kHomePage)).value_or(QUrl()));
        });
    // There is no history yet; from here on the browser's signals switch both buttons.
    atras->setEnabled(false);
    adelante->setEnabled(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, atras, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, adelante, &QAction::setEnabled);

    resize(900, 620);
}

HelpWindow::~HelpWindow() = default;

QHelpSearchEngine* HelpWindow::searchEngine() const {
    return m_collection->engine().searchEngine();
}

void HelpWindow::indexForSearch() {
    if (m_indexed)
        return;
    // Marked before the work starts, so the tab change and the query handler together ask for one
    // indexing per window. A window made anew for a changed file starts unmarked and indexes
    // again.
    m_indexed = true;
    searchEngine()->reindexDocumentation();
}

void HelpWindow::openLink(const QUrl& url) {
    if (!url.isValid() || url.isEmpty())
        return;
    if (url.scheme() == QLatin1String("qthelp")) {
        m_browser->setSource(url);
        return;
    }
    showDocument(url.toString());
}

// A missing page returns before anything is touched: the window is neither shown nor moved, and
// the page it had stays. The tab commands always return true.
bool HelpWindow::showTopic(const HelpTopic& topic) {
    switch (topic.command) {
        case HelpCommand::DisplayTopic: {
            const std::optional<QUrl> url = m_collection->pageUrl(topic.page, topic.anchor);
            if (!url)
                return false;
            m_browser->setSource(*url);
            break;
        }
        case HelpCommand::TableOfContents:
            m_tabs->setCurrentWidget(m_contentsTab);
            break;
        case HelpCommand::Index:
            m_tabs->setCurrentWidget(m_indexTab);
            // The window may still be hidden at this point; Qt remembers the focus widget and
            // gives it the keyboard once the window is activated.
            m_indexFilter->setFocus();
            break;
        case HelpCommand::Search:
            m_tabs->setCurrentWidget(m_searchTab);
            searchEngine()->queryWidget()->setSearchInput(QString());
            searchEngine()->queryWidget()->setFocus();
            break;
    }
    // A window first opened at a tab would have an empty page pane, so the home page fills it. A
    // page already being read is left alone, and a missing home page just leaves the pane empty.
    if (topic.command != HelpCommand::DisplayTopic && m_browser->source().isEmpty())
        if (const auto portada = m_collection->pageUrl(QString::fromLatin1(kHomePage)))
            m_browser->setSource(*portada);
    present();
    return true;
}

// Makes the window a child of the active modal dialog, which is what lets it take input. Nothing
// happens without such a dialog or when the window already belongs to it. The window comes out
// hidden, so present must show it afterwards.
void HelpWindow::joinModalDialog() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == this || modal == parentWidget())
        return;
    // Leaving first takes the event filter off the previous dialog; otherwise that dialog would
    // keep sending its events here.
    if (parentWidget())
        leaveModalDialog();
    // setParent hides the window and may lose its position, so the geometry is saved before and
    // restored after.
    const QRect place = geometry();
    setParent(modal, Qt::Window);
    setGeometry(place);
    modal->installEventFilter(this);
}

void HelpWindow::leaveModalDialog() {
    QWidget* dialog = parentWidget();
    if (!dialog)
        return;
    dialog->removeEventFilter(this);
    // Read before setParent, which hides the window. A help window the user had closed therefore
    // stays closed when its dialog goes.
    const bool shown = isVisible();
    const QRect place = geometry();
    setParent(nullptr, Qt::Window);
    setGeometry(place);
    if (shown)
        show();
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
    // The dialog hides before it goes: the window leaves it then, never with it.
    if (watched == parentWidget() && event->type() == QEvent::Hide)
        leaveModalDialog();
    // The dialog's event is only watched, not consumed, so its own hiding goes on as usual.
    return QWidget::eventFilter(watched, event);
}

void HelpWindow::present() {
    joinModalDialog();
    if (!m_placed) {
        // Placed only once, so later calls keep the position the user gave the window.
        m_placed = true;
        // Over the window the user works in, else in the middle of its screen.
        const QWidget* activa = QApplication::activeWindow();
        const QRect sobre = activa && activa != this ? activa->frameGeometry()
                            : screen()               ? screen()->availableGeometry()
                                                     : QRect();
        if (sobre.isValid()) {
            // The rectangle is centred at the window's current size. For 900 by 620 over an area
            // of 1920 by 1040 at the origin, the centre is (959, 519) and the top left corner
            // becomes (510, 210).
            QRect marco(QPoint(), size());
            marco.moveCenter(sobre.center());
            move(marco.topLeft());
        }
    }
    // Clears only the minimized bit, so a window that was maximized before comes back maximized.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

}  // namespace sa::ui
