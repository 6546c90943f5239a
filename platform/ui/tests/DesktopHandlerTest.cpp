// The desktop's default handler: the desktop's opener "xdg-open" started for an
// address, and the user told which address could not be opened when it fails.
#include "messages/testing/ScriptedMessages.h"
#include "testsupport/TestSupport.h"
#include "ui/DesktopOpener.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace sa::ui;

namespace {

// PATH set to one folder for the life of the object.
struct OnlyPath {
    std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    explicit OnlyPath(const std::filesystem::path& folder) { ::setenv("PATH", folder.c_str(), 1); }
    ~OnlyPath() { ::setenv("PATH", saved.c_str(), 1); }
};

}  // namespace

TEST(DesktopHandler, AnOpenerThatFailsIsReportedWithTheAddress) {
    sa::test::TempDir bin("opener");
    const std::filesystem::path marker = bin / "ran";
    sa::test::writeFile(bin / "xdg-open", "#!/bin/sh\necho \"$1\" > '" + marker.string() +
                                              ".tmp'\n/bin/mv '" + marker.string() + ".tmp' '" +
                                              marker.string() + "'\nexit 3\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    OnlyPath path(bin.path());
    ScriptedMessages boxes;
    EXPECT_TRUE(openDocument(QStringLiteral("https://example.com/tienda")));
    while (boxes.count() == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(sa::test::readFile(marker), "https://example.com/tienda\n");
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().kind, MessageKind::Warning);
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("No se pudo abrir la dirección https://example.com/tienda"));
}

TEST(DesktopHandler, WithoutAnOpenerTheAddressIsNamedAtOnce) {
    sa::test::TempDir empty("sin-opener");
    OnlyPath path(empty.path());
    ScriptedMessages boxes;
    EXPECT_FALSE(showDocument(QStringLiteral("mailto:ventas@example.com")));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("No se pudo abrir la dirección mailto:ventas@example.com"));
    // What is refused is named too, an empty text is not.
    EXPECT_FALSE(showDocument(QStringLiteral("ftp://example.com/")));
    EXPECT_FALSE(showDocument(QStringLiteral("  ")));
    EXPECT_EQ(boxes.count(), 2u);
}
