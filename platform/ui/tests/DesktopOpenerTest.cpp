#include "DesktopOpener.h"
#include "RecordingDesktop.h"
#include "TestSupport.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace sa::ui;

TEST(DesktopOpener, OpensOnlyWebAndMailAddressesAndExistingLocalFiles) {
    sa::test::TempDir dir("open");
    sa::test::writeFile(dir / "Lista de precios.htm", "<html></html>");
    const QString file = QString::fromStdString((dir / "Lista de precios.htm").string());
    const QString folder = QString::fromStdString(dir.path().string());

    struct Case {
        QString text;
        bool opens;
    };
    const Case cases[] = {
        {"http://www.example.com/tienda", true},
        {"https://example.com/", true},
        {"HTTP://EXAMPLE.COM", true},
        {"mailto:ventas@example.com", true},
        {file, true},
        {folder, true},
        {QUrl::fromLocalFile(file).toString() + "#precios", true},
        {folder + "/no existe.htm", false},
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
    int expected = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(openableUrl(c.text).has_value(), c.opens) << c.text.toStdString();
        EXPECT_EQ(openDocument(c.text), c.opens) << c.text.toStdString();
        expected += c.opens ? 1 : 0;
    }
    const QList<QUrl> opened = desktop.opened();
    ASSERT_EQ(opened.size(), expected);
    EXPECT_EQ(opened.at(4), QUrl::fromLocalFile(file));
    EXPECT_EQ(opened.at(6).fragment(), "precios");
}

TEST(DesktopOpener, AFailingDesktopIsReportedAndTheHandlerIsRestoredAfterwards) {
    {
        RecordingDesktop desktop(false);
        EXPECT_FALSE(openDocument("https://example.com"));
        EXPECT_EQ(desktop.opened().size(), 1);
        {
            RecordingDesktop inner;
            EXPECT_TRUE(openDocument("https://example.com"));
            EXPECT_EQ(inner.opened().size(), 1);
        }
        EXPECT_FALSE(openDocument("https://example.com"));
        EXPECT_EQ(desktop.opened().size(), 2);
    }
}
