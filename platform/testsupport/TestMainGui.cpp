// GoogleTest main for tests of code that draws or loads pictures without widgets:
// runs the tests inside a private sandbox with a QGuiApplication on the offscreen
// platform. No widget message service is registered: boxes go to a test double or,
// without one, to the console.
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    sa::test::setUpSandbox();
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int rc = 0;
    {
        QGuiApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    sa::test::tearDownSandbox(rc != 0);
    return rc;
}
