// GoogleTest main for tests of widgets and of code that needs a Qt application: runs
// the tests inside a private sandbox with a QApplication on the offscreen platform,
// with the widget message service registered as a program registers it (a box that
// no test double takes then stops the test loudly).
#include "testsupport/TestSupport.h"
#include "ui/WidgetMessages.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    sa::test::setUpSandbox();
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int rc = 0;
    {
        QApplication app(argc, argv);
        sa::ui::installWidgetMessages();
        rc = RUN_ALL_TESTS();
    }
    sa::test::tearDownSandbox(rc != 0);
    return rc;
}
