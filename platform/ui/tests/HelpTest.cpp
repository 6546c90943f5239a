#include "messages/testing/ScriptedMessages.h"
#include "testsupport/TestSupport.h"
#include "ui/Help.h"
#include "ui/testing/RecordingDesktop.h"

#include "ui/testing/QtPrinters.h"

#include <gtest/gtest.h>

using namespace sa::ui;

namespace {

// A program folder with help/merc15 holding a few pages.
struct HelpFolder {
    sa::test::TempDir bin{"bin"};
    QString folder = QString::fromStdString(bin.path().string());
    HelpFolder() {
        for (const char* page :
             {"portada.htm", "162.htm", "3.htm", "39.htm", "Tradevo.htm", "Grabar como cliente.htm",
              "42.htm", "57.htm", "index.htm", "indice.htm", "busqueda.htm"})
            sa::test::writeFile(bin / (std::string("help/merc15/") + page), "<html></html>");
        setHelpProgramFolder(folder);
    }
    ~HelpFolder() { setHelpProgramFolder({}); }
    QUrl page(const QString& name, const QString& anchor = {}) const {
        QUrl url = QUrl::fromLocalFile(folder + "/help/merc15/" + name);
        if (!anchor.isEmpty())
            url.setFragment(anchor);
        return url;
    }
};

}  // namespace

TEST(Help, AWindowTopicOpensItsPageAtItsAnchor) {
    HelpFolder help;
    RecordingDesktop desktop;
    ScriptedMessages boxes;
    EXPECT_TRUE(showWindowHelp(162, "Zonas_de_entrega"));
    EXPECT_TRUE(showWindowHelp(42));
    EXPECT_EQ(desktop.opened(),
              (QList<QUrl>{help.page("162.htm", "Zonas_de_entrega"), help.page("42.htm")}));
    EXPECT_EQ(desktop.opened().front().toString(QUrl::FullyEncoded),
              "file://" + help.folder + "/help/merc15/162.htm#Zonas_de_entrega");
    EXPECT_EQ(boxes.count(), 0u);
}

TEST(Help, ApplicationContextsMapToTheirPages) {
    HelpFolder help;
    struct Case {
        int context;
        const char* page;
        const char* anchor;
    };
    const Case cases[] = {
        {0, "portada.htm", ""},
        {400, "3.htm", "eliminarprod"},
        {401, "39.htm", "cancelarpedido"},
        {402, "Tradevo.htm", ""},
        {403, "Grabar como cliente.htm", ""},
        {404, "39.htm", "botongrabar_pedido_en_varo"},
        {57, "57.htm", ""},
    };
    for (const Case& c : cases) {
        RecordingDesktop desktop;
        ScriptedMessages boxes;
        EXPECT_TRUE(showApplicationHelp(c.context)) << c.context;
        ASSERT_EQ(desktop.opened().size(), 1) << c.context;
        EXPECT_EQ(desktop.opened().front(), help.page(c.page, c.anchor)) << c.context;
    }
    // The page name is encoded in the URL handed to the desktop.
    EXPECT_TRUE(helpUrl(kMainHelpFile + "::/" + applicationHelpPage(403))
                    ->toString(QUrl::FullyEncoded)
                    .endsWith("/help/merc15/Grabar%20como%20cliente.htm"));
}

TEST(Help, HelpButtonsOpenTheTopicOrTheFrontPageWhateverTheFileNamesCase) {
    HelpFolder help;
    RecordingDesktop desktop;
    ScriptedMessages boxes;
    EXPECT_TRUE(MuestraAyuda(42));
    EXPECT_TRUE(MuestraAyuda(-1));
    EXPECT_TRUE(AbreAyuda("MERC15.CHM", 3));
    EXPECT_EQ(desktop.opened(),
              (QList<QUrl>{help.page("42.htm"), help.page("portada.htm"), help.page("3.htm")}));
}

TEST(Help, ContentsIndexAndSearchOpenTheirPages) {
    HelpFolder help;
    RecordingDesktop desktop;
    ScriptedMessages boxes;
    EXPECT_TRUE(showHelpContents());
    EXPECT_TRUE(showHelpIndex());
    EXPECT_TRUE(showHelpSearch());
    EXPECT_EQ(desktop.opened(), (QList<QUrl>{help.page("index.htm"), help.page("indice.htm"),
                                             help.page("busqueda.htm")}));
}

TEST(Help, AReferenceWithAPathLooksBesideThatPath) {
    HelpFolder help;
    EXPECT_EQ(helpUrl(help.folder + "/merc15.chm::/3.htm#eliminarprod"),
              help.page("3.htm", "eliminarprod"));
    EXPECT_EQ(helpUrl("/otra/instalacion/bin/Editor.chm::/660.htm"),
              QUrl::fromLocalFile("/otra/instalacion/bin/help/Editor/660.htm"));
    EXPECT_EQ(helpUrl("merc15.htm::/3.htm"), std::nullopt);
    EXPECT_EQ(helpUrl("merc15.chm"), std::nullopt);
    EXPECT_TRUE(helpFileExists());
    EXPECT_FALSE(helpFileExists("Editor.chm"));
}

TEST(Help, MissingHelpGivesTheWindowsWarningAndOpensNothing) {
    sa::test::TempDir bin("bin");
    setHelpProgramFolder(QString::fromStdString(bin.path().string()));
    RecordingDesktop desktop;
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
        ScriptedMessages boxes;
        EXPECT_FALSE(c.open());
        ASSERT_EQ(boxes.count(), 1u) << c.text;
        EXPECT_EQ(boxes.last().kind, c.kind);
        EXPECT_EQ(boxes.last().caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(boxes.last().text, QString::fromUtf8(c.text));
    }
    EXPECT_TRUE(desktop.opened().isEmpty());
    EXPECT_FALSE(HtmlHelp("merc15.chm::/60.htm"));
    setHelpProgramFolder({});
}

TEST(Help, APageThatCannotBeOpenedGivesTheLoadMessage) {
    HelpFolder help;
    ScriptedMessages boxes;
    {
        RecordingDesktop failing(false);
        EXPECT_FALSE(showWindowHelp(162));
        EXPECT_EQ(failing.opened().size(), 1);
    }
    RecordingDesktop desktop;
    EXPECT_FALSE(showWindowHelp(999));  // the folder exists, the page does not
    EXPECT_TRUE(desktop.opened().isEmpty());
    ASSERT_EQ(boxes.count(), 2u);
    for (const RecordedBox& box : boxes.boxes()) {
        EXPECT_EQ(box.kind, MessageKind::Error);
        EXPECT_EQ(box.text, "No se pudo cargar el archivo de ayuda");
    }
}
