/*
 * Checks the way from a help request to a page: contexts, topic numbers and commands become a
 * HelpTopic, which the installed viewer or the help window then shows. Mapping tests use an empty
 * help file with RecordingHelp, window tests the compiled help with HelpWindow itself.
 * ScriptedMessages collects the message boxes so that they can be counted and compared. Folder,
 * viewer and windows are shared state: HelpFolder clears the folder, RecordingHelp restores the
 * viewer, and the tests that look a window up with HelpWindow::of end with closeAll.
 */
#include "messages/testing/ScriptedMessages.h"
#include "testsupport/TestSupport.h"
#include "ui/Help.h"
#include "ui/HelpBrowser.h"
#include "ui/HelpCollection.h"
#include "ui/HelpWindow.h"
#include "ui/Translations.h"
#include "ui/testing/RecordingHelp.h"

#include "ui/testing/QtPrinters.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QHelpEngine>
#include <QHelpSearchEngine>
#include <QHelpSearchResult>
#include <QHelpSearchResultWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

using namespace sa::ui;

namespace {

QString qs(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// A program folder with merc15.qch: an empty stand-in for the tests of the mapping
// (which record what the viewer is asked for), or the help file that the build
// compiled from data/help for the tests of the window.
struct HelpFolder {
    sa::test::TempDir bin{"bin"};
    // Computed from `bin`, so it must stay declared after it.
    QString folder = qs(bin.path());
    explicit HelpFolder(bool compiled = false) {
        if (compiled)
            std::filesystem::copy_file(SA_HELP_QCH, bin / "merc15.qch");
        else
            sa::test::writeFile(bin / "merc15.qch", "");
        setHelpProgramFolder(folder);
    }
    // The destructor body runs before the members are destroyed, so the shared folder setting is
    // cleared before `bin` goes.
    ~HelpFolder() { setHelpProgramFolder({}); }
    QString qch() const { return folder + "/merc15.qch"; }
};

// Runs the event loop until `done` holds (the help engine indexes and searches in
// threads of its own and reports through signals).
template <typename Done>
void waitUntil(Done done) {
    // A condition that already holds returns at once; otherwise events are handled in slices of at
    // most 50 ms and the condition is asked again. There is no time limit, so callers connect the
    // finishing signal before they start the work.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

}  // namespace

TEST(Help, AWindowTopicOpensItsPageAtItsAnchor) {
    HelpFolder help;
    RecordingHelp viewer;
    ScriptedMessages boxes;
    EXPECT_TRUE(showWindowHelp(162, "Zonas_de_entrega"));
    EXPECT_TRUE(showWindowHelp(42));
    // A topic number becomes "<number>.htm"; a call without an anchor adds no "#".
    EXPECT_EQ(viewer.pages(), (QStringList{"162.htm#Zonas_de_entrega", "42.htm"}));
    EXPECT_EQ(viewer.shown().front().compiledFile, help.qch());
    EXPECT_EQ(viewer.shown().front().command, HelpCommand::DisplayTopic);
    EXPECT_EQ(boxes.count(), 0u);
}

TEST(Help, ApplicationContextsMapToTheirPages) {
    HelpFolder help;
    struct Case {
        int context;
        const char* page;
    };
    // Contexts 400 to 404 have pages or anchors of their own and 0 gives the front page, while 57
    // shows the plain rule of number plus ".htm".
    const Case cases[] = {
        {0, "portada.htm"},
        {400, "3.htm#eliminarprod"},
        {401, "39.htm#cancelarpedido"},
        {402, "Tradevo.htm"},
        {403, "Grabar como cliente.htm"},
        {404, "39.htm#botongrabar_pedido_en_varo"},
        {57, "57.htm"},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so that pages() holds this case's page alone.
        RecordingHelp viewer;
        ScriptedMessages boxes;
        EXPECT_TRUE(showApplicationHelp(c.context)) << c.context;
        EXPECT_EQ(viewer.pages(), QStringList{QString::fromUtf8(c.page)}) << c.context;
        EXPECT_EQ(boxes.count(), 0u);
    }
}

TEST(Help, HelpButtonsOpenTheTopicOrTheFrontPageWhateverTheFileNamesCase) {
    HelpFolder help;
    RecordingHelp viewer;
    ScriptedMessages boxes;
    EXPECT_TRUE(MuestraAyuda(42));
    // A topic of -1 names no page and gives the front page.
    EXPECT_TRUE(MuestraAyuda(-1));
    // The name is given in capitals but must lead to merc15.qch, which matters where file names
    // are case-sensitive.
    EXPECT_TRUE(AbreAyuda("MERC15.CHM", 3));
    EXPECT_EQ(viewer.pages(), (QStringList{"42.htm", "portada.htm", "3.htm"}));
    for (const HelpTopic& t : viewer.shown())
        EXPECT_EQ(t.compiledFile, help.qch());
}

TEST(Help, ContentsIndexAndSearchOpenTheirTabs) {
    HelpFolder help;
    RecordingHelp viewer;
    ScriptedMessages boxes;
    EXPECT_TRUE(showHelpContents());
    EXPECT_TRUE(showHelpIndex());
    EXPECT_TRUE(showHelpSearch());
    ASSERT_EQ(viewer.shown().size(), 3);
    EXPECT_EQ(viewer.shown()[0].command, HelpCommand::TableOfContents);
    EXPECT_EQ(viewer.shown()[1].command, HelpCommand::Index);
    EXPECT_EQ(viewer.shown()[2].command, HelpCommand::Search);
    // These commands ask for a tab and not for a page, so the page stays empty.
    for (const HelpTopic& t : viewer.shown())
        EXPECT_TRUE(t.page.isEmpty());
}

TEST(Help, AHelpFileIsTheCompiledHelpBesideTheProgramOrBesideAGivenPath) {
    HelpFolder help;
    EXPECT_EQ(compiledHelpFile("merc15.chm"), help.qch());
    EXPECT_EQ(compiledHelpFile("Merc15.CHM"), help.qch());
    EXPECT_EQ(compiledHelpFile(help.folder + "/merc15.chm"), help.qch());
    // A path with a folder keeps its folder and the case of its name, and only the extension
    // becomes ".qch". A bare name, as in the first two checks, is placed in the program folder.
    EXPECT_EQ(compiledHelpFile("/otra/instalacion/bin/Editor.chm"),
              "/otra/instalacion/bin/Editor.qch");
    // The reference splits at "::" into help file and page, and the page at "#" into page and
    // anchor.
    const std::optional<HelpTopic> topic =
        helpTopic(help.folder + "/merc15.chm::/3.htm#eliminarprod");
    ASSERT_TRUE(topic);
    EXPECT_EQ(*topic, (HelpTopic{help.qch(), "3.htm", "eliminarprod", HelpCommand::DisplayTopic}));
    // No topic results when the file is not a .chm, nor when no page follows it.
    EXPECT_EQ(helpTopic("merc15.htm::/3.htm"), std::nullopt);
    EXPECT_EQ(helpTopic("merc15.chm"), std::nullopt);
    EXPECT_TRUE(helpFileExists());
    EXPECT_FALSE(helpFileExists("Editor.chm"));
}

TEST(Help, MissingHelpGivesTheWindowsWarningAndShowsNothing) {
    // A plain TempDir, because HelpFolder would create the very help file that has to be missing
    // here.
    sa::test::TempDir bin("bin");
    setHelpProgramFolder(qs(bin.path()));
    RecordingHelp viewer;
    struct Case {
        std::function<bool()> open;
        MessageKind kind;
        const char* caption;
        const char* text;
    };
    const Case cases[] = {
        {[] { return showWindowHelp(38); }, MessageKind::Warning, "Mercalo2.0 Precaución",
         "No se encontró el archivo de ayuda."},
        {[] { return showApplicationHelp(401); }, MessageKind::Warning, "Mercalo2.0 Precaución",
         "No se encontró el archivo de ayuda"},
        {[] { return showHelpIndex(); }, MessageKind::Warning, "Mercalo2.0 Precaución",
         "No se encontró el archivo de ayuda"},
        // The help buttons try anyway and report that the page could not be opened.
        {[] { return MuestraAyuda(60); }, MessageKind::Error, "Mercalo2.0 Error",
         "No se pudo cargar el archivo de ayuda"},
    };
    for (const Case& c : cases) {
        // A new collector for each case, so that exactly one box per request can be demanded.
        ScriptedMessages boxes;
        EXPECT_FALSE(c.open());
        ASSERT_EQ(boxes.count(), 1u) << c.text;
        EXPECT_EQ(boxes.last().kind, c.kind);
        EXPECT_EQ(boxes.last().caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(boxes.last().text, QString::fromUtf8(c.text));
    }
    // The recorder was installed during all the cases, so even the help button's attempt ended
    // before a viewer was asked.
    EXPECT_TRUE(viewer.shown().isEmpty());
    setHelpProgramFolder({});
    // Without a viewer of its own, a missing file shows no window either.
    installHelpViewer({});
    setHelpProgramFolder(qs(bin.path()));
    EXPECT_FALSE(HtmlHelp("merc15.chm::/60.htm"));
    // Cleared by hand, as no HelpFolder does it in this test.
    setHelpProgramFolder({});
}

TEST(Help, APageThatCannotBeOpenedGivesTheLoadMessage) {
    // The compiled help is needed, because the last request must fail for its page and not for an
    // unreadable help file.
    HelpFolder help(true);
    ScriptedMessages boxes;
    {
        // The block ends the recorder's life, which puts the earlier viewer back for the request
        // for page 999.
        RecordingHelp failing(false);
        EXPECT_FALSE(showWindowHelp(162));
        // The topic did reach the viewer, so the failure is the viewer's answer and not a missing
        // file.
        EXPECT_EQ(failing.shown().size(), 1);
    }
    // The help window itself: the help file exists, the page does not.
    EXPECT_FALSE(showWindowHelp(999));
    // One box from each of the two failed requests, the recorder's and the window's.
    ASSERT_EQ(boxes.count(), 2u);
    for (const RecordedBox& box : boxes.boxes()) {
        EXPECT_EQ(box.kind, MessageKind::Error);
        EXPECT_EQ(box.text, "No se pudo cargar el archivo de ayuda");
    }
}

TEST(HelpWindow, OpensAtTheTopicAndAnchorOfAReference) {
    HelpFolder help(true);
    ScriptedMessages boxes;
    ASSERT_TRUE(showApplicationHelp(401));  // "39.htm#cancelarpedido"
    // The window is looked up by its help file. Later requests reuse it, which is why this pointer
    // serves for the rest of the test.
    HelpWindow* window = HelpWindow::of(help.qch());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Without this attribute an open help window does not keep the application running once its
    // other windows are closed.
    EXPECT_FALSE(window->testAttribute(Qt::WA_QuitOnClose));
    const QUrl source = window->browser()->source();
    EXPECT_EQ(source.scheme(), "qthelp");
    // Only the end of the path is compared, as a qthelp URL carries the help file's virtual folder
    // before the page.
    EXPECT_TRUE(source.path().endsWith("/39.htm")) << source.toString().toStdString();
    EXPECT_EQ(source.fragment(), "cancelarpedido");
    EXPECT_EQ(window->browser()->documentTitle(), "Detalle de pedido");
    EXPECT_EQ(window->windowTitle(), "Detalle de pedido - Ayuda");
    EXPECT_EQ(boxes.count(), 0u);

    // The orders frame's context opens the orders page.
    ASSERT_TRUE(showApplicationHelp(3));
    EXPECT_EQ(window->browser()->documentTitle(), "Administrador de pedidos");

    // A page whose name has blanks, and a link followed to another page.
    ASSERT_TRUE(showApplicationHelp(403));
    EXPECT_EQ(window->browser()->documentTitle(), "Grabar como cliente");
    // resolved() replaces the last part of the current URL, as a relative link in the page would:
    // "Grabar como cliente.htm" gives way to "portada.htm", with "bloquear" as the fragment.
    window->openLink(window->browser()->source().resolved(QUrl("portada.htm#bloquear")));
    EXPECT_EQ(window->browser()->documentTitle(), "Mercalo Comercio Electrónico");
    EXPECT_EQ(window->browser()->source().fragment(), "bloquear");

    // The commands show their tabs.
    ASSERT_TRUE(showHelpIndex());
    EXPECT_EQ(window->tabs()->tabText(window->tabs()->currentIndex()), "Índice");
    ASSERT_TRUE(showHelpSearch());
    EXPECT_EQ(window->tabs()->tabText(window->tabs()->currentIndex()), "Búsqueda");
    ASSERT_TRUE(showHelpContents());
    EXPECT_EQ(window->tabs()->tabText(window->tabs()->currentIndex()), "Contenido");
    EXPECT_EQ(boxes.count(), 0u);
    // Closes the window while `help` still exists, so that it does not stay open on a folder that
    // is about to go.
    HelpWindow::closeAll();
}

TEST(HelpWindow, EveryPageTheProgramsNameIsInTheCompiledHelp) {
    HelpFolder help(true);
    QStringList pages{"portada.htm",
                      "index.htm",
                      "indice.htm",
                      "Tradevo.htm",
                      "Grabar como cliente.htm",
                      "Configuracion del sincronizador.htm"};
    // Each number is checked as "<number>.htm", so 162 stands for "162.htm". A page is covered
    // only if it is listed here or among the names above.
    for (int topic :
         {1,   3,   4,   6,   16,  18,  25,  26,  30,  36,  38,  39,  42,  43,  44,  47,
          60,  61,  70,  71,  81,  89,  90,  95,  98,  101, 104, 110, 111, 113, 114, 115,
          116, 119, 125, 128, 131, 156, 157, 158, 161, 162, 167, 170, 177, 178, 179, 200})
        pages << QString::number(topic) + ".htm";
    for (const QString& page : pages)
        EXPECT_TRUE(helpPageExists("merc15.chm::/" + page)) << page.toStdString();
    // A page that does not exist must be refused, or the checks above would prove nothing.
    EXPECT_FALSE(helpPageExists("merc15.chm::/999.htm"));
}

TEST(HelpWindow, TheFullTextSearchFindsThePagesOfAWord) {
    HelpFolder help(true);
    // The search engine belongs to the collection's help engine, so this pointer has to be kept as
    // long as `search` is used.
    std::shared_ptr<HelpCollection> collection = HelpCollection::open(help.qch());
    ASSERT_TRUE(collection);
    QHelpSearchEngine* search = collection->engine().searchEngine();
    bool indexed = false;
    // Connected before the indexing starts, so that the signal cannot be missed and leave
    // waitUntil waiting.
    QObject::connect(search, &QHelpSearchEngine::indexingFinished, [&] { indexed = true; });
    search->reindexDocumentation();
    waitUntil([&] { return indexed; });

    bool found = false;
    QObject::connect(search, &QHelpSearchEngine::searchingFinished, [&] { found = true; });
    // The search runs over the index, so it may start only after the indexing has finished.
    search->search(QStringLiteral("respaldos"));
    waitUntil([&] { return found; });
    QStringList pages;
    // The last part of each result's path is the page's file name, which is all that the check
    // compares.
    for (const QHelpSearchResult& r : search->searchResults(0, search->searchResultCount()))
        pages << r.url().path().section('/', -1);
    EXPECT_TRUE(pages.contains("94.htm")) << pages.join(", ").toStdString();
}

TEST(HelpWindow, ASearchThatFindsNothingSaysSoInSpanish) {
    HelpFolder help(true);
    ScriptedMessages boxes;
    // Installed before the help window is asked for, so that the texts are looked up in Spanish
    // from the start.
    installSpanishTranslations(*QCoreApplication::instance());
    ASSERT_TRUE(showHelpSearch());
    HelpWindow* window = HelpWindow::of(help.qch());
    ASSERT_NE(window, nullptr);
    // The window's own engine has to be used, since the result widget read below belongs to it.
    QHelpSearchEngine* search = window->searchEngine();
    bool indexed = false;
    QObject::connect(search, &QHelpSearchEngine::indexingFinished, [&] { indexed = true; });
    search->reindexDocumentation();
    waitUntil([&] { return indexed; });
    bool done = false;
    QObject::connect(search, &QHelpSearchEngine::searchingFinished, [&] { done = true; });
    search->search(QStringLiteral("xyzzyplugh"));
    waitUntil([&] { return done; });
    QStringList texts;
    // The result widget shows its text in a QTextBrowser child and has no accessor for it, so the
    // child is found by its type.
    for (const QTextBrowser* results : search->resultWidget()->findChildren<QTextBrowser*>())
        texts << results->toPlainText();
    const QString shown = texts.join(u'\n');
    EXPECT_TRUE(shown.contains(QStringLiteral("no encontró"))) << shown.toStdString();
    // This is part of Qt's English text for a search without results; finding it would mean that
    // the translation was not applied.
    EXPECT_FALSE(shown.contains(QStringLiteral("did not match"))) << shown.toStdString();
    HelpWindow::closeAll();
}

TEST(HelpWindow, HelpAskedForFromAModalDialogIsNotBlockedByItAndOutlivesIt) {
    HelpFolder help(true);
    ScriptedMessages boxes;
    auto dialogo = std::make_unique<QDialog>();
    dialogo->setWindowModality(Qt::ApplicationModal);
    dialogo->show();
    // Makes sure that the dialog really is the active modal one, as otherwise the parent check
    // below would not test the modal case.
    ASSERT_EQ(QApplication::activeModalWidget(), dialogo.get());
    ASSERT_TRUE(MuestraAyuda(1));
    HelpWindow* window = HelpWindow::of(help.qch());
    ASSERT_NE(window, nullptr);
    // A window of the modal dialog, which the dialog does not block.
    EXPECT_EQ(window->parentWidget(), dialogo.get());
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    // The dialog closes and goes; the help stays open on its own.
    dialogo->hide();
    // Qt deletes child widgets with their parent, so the help window must have been detached by
    // the time the dialog is destroyed; otherwise the pointer used below would dangle.
    dialogo.reset();
    EXPECT_EQ(window->parentWidget(), nullptr);
    EXPECT_TRUE(window->isVisible());
    // The page is still loaded, so the window was kept as it was and not merely left visible.
    EXPECT_EQ(window->browser()->documentTitle(), "Abrir tienda");
    HelpWindow::closeAll();
}
