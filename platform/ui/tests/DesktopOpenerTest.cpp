/*
 * Checks which texts may be opened, using a temporary program folder with documents, links and
 * files outside it. RecordingDesktop stands in for the desktop, so nothing is started and the URLs
 * that got through can be compared. openableUrl gives the decision alone, openDocument decides and
 * hands over, and openInstallationDocument accepts existing local paths outside the program folder
 * too. The program folder and the handler are shared state, so Installation clears the one and
 * RecordingDesktop restores the other when they go out of scope.
 */
#include "testsupport/TestSupport.h"
#include "ui/DesktopOpener.h"
#include "ui/Help.h"
#include "ui/testing/RecordingDesktop.h"

#include "ui/testing/QtPrinters.h"

#include <gtest/gtest.h>

using namespace sa::ui;

namespace {

QString qs(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// A program folder with its help and report folders, and files elsewhere that shared
// data could name.
struct Installation {
    sa::test::TempDir bin{"bin"};
    sa::test::TempDir elsewhere{"elsewhere"};
    Installation() {
        sa::test::writeFile(bin / "help/merc15/Lista de precios.htm", "<html></html>");
        sa::test::writeFile(bin / "reportes/Inventario.pdf", "%PDF");
        sa::test::writeFile(bin / "STOREADMIN.Ini", "[ENUSO]");
        sa::test::writeFile(bin / "fuera.htm", "<html></html>");
        sa::test::writeFile(elsewhere / "pedido.htm", "<html></html>");
        sa::test::writeFile(elsewhere / "lanza.desktop", "[Desktop Entry]\nExec=sh\n");
        // Both links lie inside the help folder but lead to `elsewhere`, so a check of the path
        // text alone would accept them; the links have to be resolved first.
        std::filesystem::create_symlink(elsewhere / "lanza.desktop", bin / "help/lanza.desktop");
        std::filesystem::create_directory_symlink(elsewhere.path(), bin / "help/enlace");
        // The web store simulated beside the program folder.
        sa::test::writeFile(web / "demo/paquete.txt", "paquete");
        sa::test::writeFile(web / "demo/lanza.desktop", "[Desktop Entry]\nExec=sh\n");
        std::filesystem::create_directory_symlink(elsewhere.path(), web / "enlace");
        setHelpProgramFolder(qs(bin.path()));
    }
    ~Installation() {
        setHelpProgramFolder({});
        // remove_all deletes the link web/enlace itself and does not follow it, so the files in
        // `elsewhere` stay for their own TempDir.
        std::filesystem::remove_all(web);
    }
    // Computed from `bin`, so it must be declared after it. The folder lies beside `bin` and not
    // in it, and the destructor removes it explicitly.
    std::filesystem::path web = bin.path().parent_path() / "web";
};

}  // namespace

TEST(DesktopOpener, OpensWebAndMailAddressesAndOnlyTheInstallationsDocuments) {
    Installation inst;
    const QString page = qs(inst.bin / "help/merc15/Lista de precios.htm");
    const QString report = qs(inst.bin / "reportes/Inventario.pdf");
    const QString bin = qs(inst.bin.path());
    const QString other = qs(inst.elsewhere / "pedido.htm");

    struct Case {
        QString text;
        bool opens;
    };
    const Case cases[] = {
        {"http://www.example.com/tienda", true},
        {"https://example.com/", true},
        {"HTTP://EXAMPLE.COM", true},
        {"mailto:ventas@example.com", true},
        {page, true},  // a help page
        {QUrl::fromLocalFile(page).toString() + "#precios", true},
        {report, true},         // a report, the folder's name in any case
        {bin + "/help", true},  // the document folders themselves
        {bin + "/help/merc15", true},
        {bin + "/reportes", true},
        {qs(inst.web / "demo"), true},  // a store's folder of the simulated web store
        {QUrl::fromLocalFile(qs(inst.web / "demo")).toString(), true},
        {qs(inst.web / "demo/paquete.txt"), false},  // never its files
        {qs(inst.web / "demo/lanza.desktop"), false},
        {qs(inst.web / "enlace"), false},  // nor a link out of it
        {other, false},                    // a file outside the installation
        {QUrl::fromLocalFile(other).toString(), false},
        {qs(inst.elsewhere.path()), false},  // and a folder
        {bin + "/STOREADMIN.Ini", false},    // the program folder is no document folder
        {bin + "/fuera.htm", false},
        {bin, false},
        {bin + "/help/../fuera.htm", false},   // ".." out of the help folder
        {bin + "/help/lanza.desktop", false},  // links that lead out of it
        {bin + "/help/enlace/pedido.htm", false},
        {bin + "/help/enlace", false},
        {"file:///etc/passwd", false},
        {"/etc/passwd", false},
        {bin + "/help/merc15/no existe.htm", false},
        {"file:///no/existe.htm", false},
        {"Lista de precios.htm", false},  // relative: never resolved against anything
        {"C:\\Tiendas\\Tienda1\\pedido.htm", false},
        {"ftp://example.com/pub", false},
        {"javascript:alert(1)", false},
        {"smb://servidor/tiendas", false},
        {"http://", false},
        {"mailto:", false},
        {"", false},
    };
    RecordingDesktop desktop;
    QList<QUrl> expected;
    // Both functions must agree on each text. The accepted URLs are collected in case order, so
    // comparing the lists afterwards also shows that no refused text reached the handler.
    for (const Case& c : cases) {
        EXPECT_EQ(openableUrl(c.text).has_value(), c.opens) << c.text.toStdString();
        EXPECT_EQ(openDocument(c.text), c.opens) << c.text.toStdString();
        if (c.opens)
            expected << *openableUrl(c.text);
    }
    EXPECT_EQ(desktop.opened(), expected);
    // The first six cases all open, so the positions match the table: 4 is the help page given as
    // a path, 5 the same page as a file URL with an anchor.
    EXPECT_EQ(desktop.opened().at(4), QUrl::fromLocalFile(page));
    EXPECT_EQ(desktop.opened().at(5).fragment(), "precios");
    // openUrl makes the check as well: it refuses the outside file, and the unchanged size shows
    // that the handler was not called.
    EXPECT_FALSE(openUrl(QUrl::fromLocalFile(other)));
    EXPECT_EQ(desktop.opened().size(), expected.size());
}

TEST(DesktopOpener, APageTheInstallationNamesItselfOpensWhereverItLies) {
    Installation inst;
    RecordingDesktop desktop;
    const QString other = qs(inst.elsewhere / "pedido.htm");
    EXPECT_TRUE(openInstallationDocument(other));
    EXPECT_TRUE(openInstallationDocument(qs(inst.elsewhere.path())));
    // Lying anywhere is allowed, but the path must exist and be absolute, and a web address is no
    // installation document.
    EXPECT_FALSE(openInstallationDocument(qs(inst.elsewhere / "falta.htm")));
    EXPECT_FALSE(openInstallationDocument("pedido.htm"));
    EXPECT_FALSE(openInstallationDocument("https://example.com/"));
    EXPECT_EQ(desktop.opened(), (QList<QUrl>{QUrl::fromLocalFile(other),
                                             QUrl::fromLocalFile(qs(inst.elsewhere.path()))}));
}

TEST(DesktopOpener, AFailingDesktopIsReportedAndTheHandlerIsRestoredAfterwards) {
    {
        RecordingDesktop desktop(false);
        EXPECT_FALSE(openDocument("https://example.com"));
        // The URL is recorded even though the handler answers false, so the failure came from the
        // handler and not from the check before it.
        EXPECT_EQ(desktop.opened().size(), 1);
        {
            RecordingDesktop inner;
            EXPECT_TRUE(openDocument("https://example.com"));
            EXPECT_EQ(inner.opened().size(), 1);
        }
        // Fails again because the destructor of `inner` put the failing handler back. A size of 2
        // and not 3 shows that the inner call went past the outer recorder.
        EXPECT_FALSE(openDocument("https://example.com"));
        EXPECT_EQ(desktop.opened().size(), 2);
    }
}
