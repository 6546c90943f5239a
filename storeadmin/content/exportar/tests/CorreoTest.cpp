/*
 * Tests how a mail is turned into a mailto URL and handed to the desktop. The UrlCorreo tests look
 * only at the URL that is built, where an empty URL means the mail was refused. The AbreCorreo
 * tests go one step further and read two recorders, one for opened URLs and one for message boxes,
 * which stand in for the real desktop while they are in scope.
 */
#include "exportar/Correo.h"

#include "messages/testing/ScriptedMessages.h"
#include "ui/testing/RecordingDesktop.h"

#include <gtest/gtest.h>

namespace {

using namespace sa::exportar;

// The body carries text shaped like further mail fields; its "&", "=" and "@" must come out as
// %26, %3D and %40 so it stays body text. The blank copy address is dropped.
TEST(UrlCorreo, EachPartIsEncodedOnItsOwn) {
    const QUrl url =
        UrlCorreo({QStringLiteral("tienda@ejemplo.mx")}, QStringLiteral("Aviso & más"),
                  QStringLiteral("Hola\r\nbcc=x@y.z&to=z@w.q"),
                  {QStringLiteral("ana@a.mx"), QStringLiteral(" "), QStringLiteral("luis+1@b.mx")});
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:tienda@ejemplo.mx?bcc=ana@a.mx,luis%2B1@b.mx"
                             "&subject=Aviso%20%26%20m%C3%A1s"
                             "&body=Hola%0D%0Abcc%3Dx%40y.z%26to%3Dz%40w.q"));
}

// Each address is tried as recipient and then as blind copy beside a good recipient, since one bad
// address must void the whole URL.
TEST(UrlCorreo, HostileAddressesAreRefused) {
    const char* hostiles[] = {
        "a@b.mx?bcc=spy@x.mx",
        "a@b.mx&cc=spy@x.mx",
        "a@b.mx,spy@x.mx",
        "a@b.mx;spy@x.mx",
        "a@b.mx\r\nBcc: spy@x",
        "a@b.mx\nspy@x.mx",
        "a@b.mx#frag",
        "a%0A@b.mx",
        "a b@c.mx",
        "sin-arroba",
        "a@b.mx\x01",
        "<a@b.mx>",
    };
    for (const char* hostil : hostiles) {
        EXPECT_TRUE(UrlCorreo({QString::fromUtf8(hostil)}).isEmpty()) << hostil;
        EXPECT_TRUE(
            UrlCorreo({QStringLiteral("ok@b.mx")}, {}, {}, {QString::fromUtf8(hostil)}).isEmpty())
            << hostil;
    }
    EXPECT_TRUE(UrlCorreo({}).isEmpty());
    EXPECT_TRUE(UrlCorreo({QStringLiteral("  ")}).isEmpty());
}

TEST(AbreCorreo, OpensTheUrlThroughTheDesktop) {
    sa::ui::ScriptedMessages boxes;
    sa::ui::RecordingDesktop desktop;
    EXPECT_TRUE(AbreCorreo({QStringLiteral("a@b.mx")}, QStringLiteral("Aviso")));
    ASSERT_EQ(desktop.opened().size(), 1);
    EXPECT_EQ(desktop.opened().front().toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:a@b.mx?subject=Aviso"));
    EXPECT_EQ(boxes.count(), 0u);
}

TEST(AbreCorreo, RefusedOrUnhandledMailIsReported) {
    sa::ui::ScriptedMessages boxes;
    sa::ui::RecordingDesktop desktop;
    EXPECT_FALSE(AbreCorreo({QStringLiteral("a@b.mx?cc=x@y.mx")}));
    EXPECT_TRUE(desktop.opened().isEmpty());
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().kind, sa::ui::MessageKind::Warning);

    // The address is valid this time, so the failure comes from the desktop; the count rises from
    // 1 to 2.
    desktop.setSucceed(false);
    EXPECT_FALSE(AbreCorreo({QStringLiteral("a@b.mx")}));
    EXPECT_EQ(boxes.count(), 2u);
}

}  // namespace
